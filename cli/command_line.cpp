#include "command_line.h"

#include <cerrno>
#include <cstdlib>

namespace qv::cli {

ParsedArguments parseArguments(const std::vector<std::string>& args, const ArgumentSpec& accepted) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A negative number is a value the command judges ("'-1' is not a port number"), not an option.
    const bool negativeNumber = arg.size() >= 2 && arg[0] == '-' &&
                                arg.find_first_not_of("0123456789", 1) == std::string::npos;
    // A flag the command takes is a flag, even one that looks like a negative number (-4, -6).
    if (!optionsEnded && accepted.flags.count(arg) != 0) {
      parsed.flags.insert(arg);
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || negativeNumber) {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (accepted.flags.count(name) != 0 && equals == std::string::npos) {
      parsed.flags.insert(name);
    } else if (accepted.valueOptions.count(name) != 0) {
      if (equals != std::string::npos) {
        parsed.values[name] = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        parsed.values[name] = args[++i];
      } else {
        parsed.error = "option " + name + " needs a value";
        return parsed;
      }
    } else {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
  }
  return parsed;
}

std::optional<long> parseNumber(const std::string& text, long minimum, long maximum) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < minimum || value > maximum) return std::nullopt;
  return value;
}

std::optional<long> optionNumber(const ParsedArguments& parsed, const std::string& name, long fallback, long minimum,
                                 long maximum) {
  const auto it = parsed.values.find(name);
  if (it == parsed.values.end()) return fallback;
  return parseNumber(it->second, minimum, maximum);
}

}  // namespace qv::cli
