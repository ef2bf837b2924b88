#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "family_option.h"
#include "overlap_option.h"
#include "probe_listener.h"
#include "probe_messages.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"
#include "service_option.h"
#include "stream/service_check.h"
#include "target_address.h"

namespace qv::cli {
namespace {

constexpr const char* kUsage =
    "Usage: quorvane-cli ports HOST PORT... [-4|-6] [--timeout MS] [--overlap] [--service] [--json]\n"
    "Tries a TCP connection to each PORT of HOST, one after another (all at once with\n"
    "--overlap), and prints in their order whether each is open, closed (refused) or gives no\n"
    "answer. No data is sent, unless --service asks what answers behind the open ports.\n"
    "\n"
    "  --timeout MS   how long one connection attempt may take (default 3000)\n" QV_CLI_OVERLAP_HELP QV_CLI_FAMILY_HELP
        QV_CLI_SERVICE_HELP "  --json         print each message of the probe as one JSON object per line\n"
    "  --help         show this help\n";

const char* portState(std::uint32_t result) {
  switch (result) {
    case PORT_OPEN: return "open";
    case PORT_CLOSED: return "closed";
    case PORT_NO_ANSWER: return "no answer";
    default: return "unknown";
  }
}

}  // namespace

int runPorts(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(
      args, {{"--json", "--help", kOverlapFlag, kServiceFlag, kIpv4Flag, kIpv6Flag}, {"--timeout"}});
  if (auto status = helpOrUsageError(parsed, "ports", kUsage)) return *status;
  if (!applyFamilies(parsed)) return usageError("ports", kFamiliesExclusive);
  if (parsed.positional.size() < 2) return usageError("ports", "ports takes a HOST and at least one PORT");
  std::vector<int> ports;
  for (std::size_t i = 1; i < parsed.positional.size(); ++i) {
    const auto port = parseNumber(parsed.positional[i], 1, 65535);
    if (!port) return usageError("ports", "'" + parsed.positional[i] + "' is not a port number from 1 to 65535");
    ports.push_back(static_cast<int>(*port));
  }
  const auto timeout = optionNumber(parsed, "--timeout", 3000, 1, 3600000);
  if (!timeout) return usageError("ports", "--timeout takes a number of milliseconds from 1");
  const bool json = parsed.has("--json");

  ProbeListener listener;
  const auto address = resolveTarget(parsed.positional[0], listener);
  if (!address) return kExitFailed;
  setThreadProbeMode(overlapChosen(parsed) ? ProbeMode::Overlapped : ProbeMode::OneAtATime);
  // The probe borrows the array: `ports` outlives the run, which ends before this returns.
  const int handle = QvDoPortsProbe(address->c_str(), static_cast<int>(*timeout), ports.data(),
                                    static_cast<int>(ports.size()), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: the port probe could not be started\n";
    return kExitFailed;
  }
  if (!json) std::cout << "ports of " << *address << ", time-out " << *timeout << " ms\n";
  int open = 0;
  std::vector<std::pair<std::int32_t, std::uint32_t>> results;
  const bool service = serviceChosen(parsed);
  Message message;
  while (listener.next(message, -1)) {
    if (json) std::cout << jsonLine(message) << std::endl;
    const auto first = static_cast<std::uint32_t>(message.wParam);
    const auto second = static_cast<std::uint32_t>(message.lParam);
    if (message.id == PM_PORT_RESULT) {
      if (second == PORT_OPEN) ++open;
      results.emplace_back(static_cast<std::int32_t>(first), second);
      if (!json) std::cout << "port " << first << ": " << portState(second) << std::endl;
    } else if (message.id == PM_PORTS_DONE) {
      if (first == 1 && service) {
        std::vector<std::int32_t> openPorts;
        for (const auto& [port, state] : results)
          if (state == PORT_OPEN) openPorts.push_back(port);
        for (const auto& r : stream::checkServices(*address, openPorts, static_cast<int>(*timeout))) {
          const std::string text = stream::answerText(r.answer, r.kind, r.other);
          if (json)
            std::cout << "{\"service\":\"" << text << "\",\"port\":" << r.port << "}" << std::endl;  // plain words
          else std::cout << "port " << r.port << ": " << text << std::endl;
        }
      }
      if (!json) {
        if (first != 1) std::cout << "port probe failed: " << describeError(static_cast<int>(second)) << "\n";
        std::cout << open << " of " << ports.size() << (ports.size() == 1 ? " port" : " ports") << " open\n";
      }
      return first == 1 ? kExitFinished : kExitFailed;
    }
  }
  return kExitFailed;
}

}  // namespace qv::cli
