#include <cstdio>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "family_option.h"
#include "probe_listener.h"
#include "probe_messages.h"
#include "qvapi.h"

namespace qv::cli {
namespace {

constexpr const char* kUsage = "Usage: quorvane-cli resolve HOST [-4|-6] [--json] [--timeout MS]\n"
                               "Looks HOST up and prints each address that the system resolver returns, in its order.\n"
                               "\n" QV_CLI_FAMILY_HELP
                               "  --json         print each message of the probe as one JSON object per line\n"
                               "  --timeout MS   give up after MS milliseconds and cancel the look-up\n"
                               "  --help         show this help\n";

}  // namespace

int runResolve(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(args, {{"--json", "--help", kIpv4Flag, kIpv6Flag}, {"--timeout"}});
  if (auto status = helpOrUsageError(parsed, "resolve", kUsage)) return *status;
  if (!applyFamilies(parsed)) return usageError("resolve", kFamiliesExclusive);
  if (parsed.positional.size() != 1) return usageError("resolve", "resolve takes exactly one HOST");
  const std::string& host = parsed.positional[0];
  if (host.empty() || host.size() > 254) return usageError("resolve", "HOST must be 1 to 254 characters long");
  int timeoutMs = -1;
  if (auto it = parsed.values.find("--timeout"); it != parsed.values.end()) {
    const auto value = parseNumber(it->second, 1, 24L * 3600 * 1000);
    if (!value) return usageError("resolve", "--timeout takes a number of milliseconds");
    timeoutMs = static_cast<int>(*value);
  }
  const bool json = parsed.has("--json");

  ProbeListener listener;
  const int handle = QvResolveDNS(host.c_str(), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: the look-up of " << host << " could not be started\n";
    return kExitFailed;
  }
  int addresses = 0;
  Message message;
  for (;;) {
    if (!listener.next(message, timeoutMs)) {
      QvCancelResolve(handle);
      std::cerr << "quorvane-cli: no answer for " << host << " within " << timeoutMs << " ms; look-up cancelled\n";
      return kExitFailed;
    }
    if (json) std::cout << jsonLine(message, listener.addressText()) << std::endl;
    if (message.id == PM_RESOLVE_ADDRESS6) {
      ++addresses;
      if (!json) std::cout << host << " has IPv6 address " << listener.addressText() << std::endl;
    } else if (message.id == PM_RESOLVE_ADDRESS) {
      ++addresses;
      if (!json)
        std::cout << host << " has address " << dottedAddress(static_cast<std::uint32_t>(message.wParam)) << std::endl;
    } else if (message.id == PM_RESOLVE_DONE) {
      const bool finished = message.wParam == 1;
      if (!json) {
        if (!finished) {
          std::cout << host << ": " << describeError(static_cast<int>(message.lParam)) << std::endl;
        } else if (addresses == 0) {
          std::cout << host << ": no address" << std::endl;
        } else {
          std::cout << host << ": " << addresses << (addresses == 1 ? " address" : " addresses") << std::endl;
        }
      }
      return finished ? kExitFinished : kExitFailed;
    }
  }
}

}  // namespace qv::cli
