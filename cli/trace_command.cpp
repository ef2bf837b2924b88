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
    "Usage: quorvane-cli trace HOST [-4|-6] [--probes N] [--timeout MS] [--max-hops N] [--overlap] [--json]\n"
    "Traces the route to HOST hop by hop with ICMP echo requests of growing time-to-live (hop\n"
    "limit over IPv6).\n"
    "\n"
    "  --probes N     requests per hop (default 3)\n"
    "  --timeout MS   how long one request waits for its answer (default 1000)\n"
    "  --max-hops N   hops to try at most, 1 to 255 (default 30)\n" QV_CLI_OVERLAP_HELP QV_CLI_FAMILY_HELP
    "  --json         print each message of the probe as one JSON object per line\n"
    "  --help         show this help\n";

}  // namespace

int runTrace(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(
      args, {{"--json", "--help", kOverlapFlag, kIpv4Flag, kIpv6Flag}, {"--probes", "--timeout", "--max-hops"}});
  if (auto status = helpOrUsageError(parsed, "trace", kUsage)) return *status;
  if (!applyFamilies(parsed)) return usageError("trace", kFamiliesExclusive);
  if (parsed.positional.size() != 1) return usageError("trace", "trace takes exactly one HOST");
  const auto probes = optionNumber(parsed, "--probes", 3, 1, 100);
  const auto timeout = optionNumber(parsed, "--timeout", 1000, 1, 3600000);
  const auto maxHops = optionNumber(parsed, "--max-hops", 30, 1, 255);
  if (!probes) return usageError("trace", "--probes takes a number from 1 to 100");
  if (!timeout) return usageError("trace", "--timeout takes a number of milliseconds from 1");
  if (!maxHops) return usageError("trace", "--max-hops takes a number from 1 to 255");
  const bool json = parsed.has("--json");

  ProbeListener listener;
  const auto address = resolveTarget(parsed.positional[0], listener);
  if (!address) return kExitFailed;
  setThreadProbeMode(overlapChosen(parsed) ? ProbeMode::Overlapped : ProbeMode::OneAtATime);
  const int handle = QvDoTracert(address->c_str(), static_cast<int>(*probes), static_cast<int>(*timeout),
                                 static_cast<int>(*maxHops), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: the trace could not be started\n";
    return kExitFailed;
  }
  if (!json)
    std::cout << "trace to " << *address << ", at most " << *maxHops << " hops, " << *probes << " requests per hop\n";
  bool reached = false;
  Message message;
  while (listener.next(message, -1)) {
    if (json) std::cout << jsonLine(message, listener.addressText()) << std::endl;
    const auto first = static_cast<std::uint32_t>(message.wParam);
    const auto second = static_cast<std::uint32_t>(message.lParam);
    if (message.id == PM_TRACE_HOP || message.id == PM_TRACE_HOP6) {
      const std::uint32_t ttl = first & 0xFFFF, mean = first >> 16;
      const std::string responder = second == 0                   ? ""
                                    : message.id == PM_TRACE_HOP6 ? listener.addressText()
                                                                  : dottedAddress(second);
      reached = reached || responder == *address;
      if (!json) {
        std::cout << (ttl < 10 ? " " : "") << ttl << "  ";
        if (second == 0) {
          std::cout << "*";
        } else {
          std::cout << responder << "  " << mean << " ms";
        }
        std::cout << std::endl;
      }
    } else if (message.id == PM_TRACE_DONE) {
      if (!json) {
        if (first != 1) {
          std::cout << "trace failed: " << describeError(static_cast<int>(second)) << "\n";
        } else if (reached) {
          std::cout << "reached " << *address << " at hop " << second << "\n";
        } else {
          std::cout << *address << " not reached within " << second << " hops\n";
        }
      }
      return first == 1 ? kExitFinished : kExitFailed;
    }
  }
  return kExitFailed;
}

}  // namespace qv::cli
