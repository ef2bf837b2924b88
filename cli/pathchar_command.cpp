#include <unistd.h>

#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "family_option.h"
#include "overlap_option.h"
#include "probe_listener.h"
#include "probe_messages.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"
#include "target_address.h"

namespace qv::cli {
namespace {

constexpr const char* kUsage =
    "Usage: quorvane-cli pathchar HOST [-4|-6] [--timeout MS] [--overlap] [--json]\n"
    "Estimates the bandwidth of the path to HOST from the round-trip times of 1440 ICMP echo\n"
    "requests of 64 to 1472 bytes (over IPv6 44 to 1452, for its longer header), sent one after\n"
    "another.\n"
    "\n"
    "  --timeout MS   how long one request waits for its answer (default 1000)\n"
    "  --overlap      end the series once its estimate is stable (after 3 of its 32 passes at the\n"
    "                 earliest): the same figure, sooner (the setting overlapProbes=1 in\n"
    "                 settings.ini does the same)\n" QV_CLI_FAMILY_HELP
    "  --json         print each message of the probe as one JSON object per line\n"
    "  --help         show this help\n";

}  // namespace

int runPathchar(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(
      args, {{"--json", "--help", kOverlapFlag, kIpv4Flag, kIpv6Flag}, {"--timeout"}});
  if (auto status = helpOrUsageError(parsed, "pathchar", kUsage)) return *status;
  if (!applyFamilies(parsed)) return usageError("pathchar", kFamiliesExclusive);
  if (parsed.positional.size() != 1) return usageError("pathchar", "pathchar takes exactly one HOST");
  const auto timeout = optionNumber(parsed, "--timeout", 1000, 1, 3600000);
  if (!timeout) return usageError("pathchar", "--timeout takes a number of milliseconds from 1");
  const bool json = parsed.has("--json");
  const bool showProgress = !json && isatty(STDERR_FILENO);

  const bool shortSeries = overlapChosen(parsed);
  setThreadProbeMode(shortSeries ? ProbeMode::Overlapped : ProbeMode::OneAtATime);
  ProbeListener listener;
  const auto address = resolveTarget(parsed.positional[0], listener);
  if (!address) return kExitFailed;
  const int handle = QvDoPathchar(address->c_str(), static_cast<int>(*timeout), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: the path characterisation could not be started\n";
    return kExitFailed;
  }
  // Over IPv6 the ICMP part is 20 bytes shorter, for the header 20 bytes longer.
  const bool ipv6 = address->find(':') != std::string::npos;
  if (!json)
    std::cout << "pathchar to " << *address << ": " << (shortSeries ? "up to " : "") << "1440 requests of "
              << (ipv6 ? "44 to 1452" : "64 to 1472") << " bytes"
              << (shortSeries ? ", until the estimate is stable" : "") << std::endl;
  Message message;
  while (listener.next(message, -1)) {
    if (json) std::cout << jsonLine(message) << std::endl;
    const auto first = static_cast<std::uint32_t>(message.wParam);
    const auto second = static_cast<std::uint32_t>(message.lParam);
    if (message.id == PM_PROGRESS && showProgress) {
      std::cerr << "\rprogress " << second << "%" << (second == 100 ? "\n" : "") << std::flush;
    } else if (message.id == PM_PATHCHAR_RESULT && !json) {
      std::cout << pathcharResultText(message) << std::endl;
    } else if (message.id == PM_PATHCHAR_DONE) {
      if (!json && first != 1) std::cout << "pathchar failed: " << describeError(static_cast<int>(second)) << "\n";
      return first == 1 ? kExitFinished : kExitFailed;
    }
  }
  return kExitFailed;
}

}  // namespace qv::cli
