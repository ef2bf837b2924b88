#include "target_address.h"

#include <arpa/inet.h>

#include <iostream>

#include "probe_listener.h"
#include "probe_messages.h"
#include "qvapi.h"

namespace qv::cli {

std::optional<std::string> resolveTarget(const std::string& host, ProbeListener& listener) {
  in_addr parsed{};
  if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) return host;
  const int handle = QvResolveDNS(host.c_str(), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: cannot look " << host << " up\n";
    return std::nullopt;
  }
  std::optional<std::string> first;
  Message message;
  while (listener.next(message, -1)) {
    if (message.id == PM_RESOLVE_ADDRESS && !first) first = dottedAddress(static_cast<std::uint32_t>(message.wParam));
    if (message.id != PM_RESOLVE_DONE) continue;
    if (message.wParam != 1) {
      std::cerr << "quorvane-cli: " << host << ": " << describeError(static_cast<int>(message.lParam)) << "\n";
      return std::nullopt;
    }
    if (!first) std::cerr << "quorvane-cli: " << host << " has no IPv4 address\n";
    return first;
  }
  return std::nullopt;
}

}  // namespace qv::cli
