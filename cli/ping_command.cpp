#include <algorithm>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "family_option.h"
#include "probe_listener.h"
#include "probe_messages.h"
#include "qvapi.h"
#include "target_address.h"

namespace qv::cli {
namespace {

constexpr const char* kUsage =
    "Usage: quorvane-cli ping HOST [-4|-6] [--count N] [--timeout MS] [--json]\n"
    "Sends N ICMP echo requests to HOST, one after another, and prints each reply or time-out.\n"
    "\n"
    "  --count N      requests to send (default 4)\n"
    "  --timeout MS   how long one request waits for its reply (default 1000)\n" QV_CLI_FAMILY_HELP
    "  --json         print each message of the probe as one JSON object per line\n"
    "  --help         show this help\n";

}  // namespace

int runPing(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(args,
                                                {{"--json", "--help", kIpv4Flag, kIpv6Flag}, {"--count", "--timeout"}});
  if (auto status = helpOrUsageError(parsed, "ping", kUsage)) return *status;
  if (!applyFamilies(parsed)) return usageError("ping", kFamiliesExclusive);
  if (parsed.positional.size() != 1) return usageError("ping", "ping takes exactly one HOST");
  const auto count = optionNumber(parsed, "--count", 4, 1, 1000000);
  const auto timeout = optionNumber(parsed, "--timeout", 1000, 0, 3600000);
  if (!count) return usageError("ping", "--count takes a number of requests from 1");
  if (!timeout) return usageError("ping", "--timeout takes a number of milliseconds");
  const bool json = parsed.has("--json");

  ProbeListener listener;
  const auto address = resolveTarget(parsed.positional[0], listener);
  if (!address) return kExitFailed;
  const int handle = QvDoPing(address->c_str(), static_cast<int>(*timeout), static_cast<int>(*count), listener.window(),
                              0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: the ping could not be started\n";
    return kExitFailed;
  }
  if (!json) std::cout << "PING " << *address << ": " << *count << " requests, time-out " << *timeout << " ms\n";
  int replies = 0;
  std::uint32_t minimum = UINT32_MAX, maximum = 0;
  std::uint64_t total = 0;
  int sent = 0;
  Message message;
  while (listener.next(message, -1)) {
    if (json) std::cout << jsonLine(message) << std::endl;
    const auto first = static_cast<std::uint32_t>(message.wParam);
    const auto second = static_cast<std::uint32_t>(message.lParam);
    switch (message.id) {
      case PM_PING_SENT: sent = static_cast<int>(first); break;
      case PM_PING_REPLY:
        ++replies;
        minimum = std::min(minimum, second);
        maximum = std::max(maximum, second);
        total += second;
        if (!json) std::cout << "reply " << first << " from " << *address << ": time=" << second << " ms" << std::endl;
        break;
      case PM_PING_TIMEOUT:
        if (!json) std::cout << "request " << first << ": no reply within " << *timeout << " ms" << std::endl;
        break;
      case PM_PING_DONE:
        if (!json) {
          if (first != 1) std::cout << "ping failed: " << describeError(static_cast<int>(second)) << "\n";
          const int lost = sent == 0 ? 0 : (sent - replies) * 100 / sent;
          std::cout << "--- " << *address << ": " << sent << " sent, " << replies << " replies, " << lost << "% lost";
          if (replies > 0)
            std::cout << ", round trip min/avg/max " << minimum << "/" << total / static_cast<std::uint64_t>(replies)
                      << "/" << maximum << " ms";
          std::cout << std::endl;
        }
        return first == 1 ? kExitFinished : kExitFailed;
      default: break;
    }
  }
  return kExitFailed;
}

}  // namespace qv::cli
