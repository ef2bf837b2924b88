#include "startup_checks.h"

namespace qv::ui {

bool engineRecentEnough(unsigned major, unsigned minor) {
  return major > kEngineMajor || (major == kEngineMajor && minor >= kEngineMinor);
}

std::string reportFileArgument(const std::vector<std::string>& arguments) {
  bool optionsEnded = false;
  for (const auto& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.empty() || argument[0] != '-') return argument;
  }
  return {};
}

}  // namespace qv::ui
