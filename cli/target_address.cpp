#include "target_address.h"

#include <arpa/inet.h>

#include <iostream>

#include "probe_listener.h"
#include "probe_messages.h"
#include "qv/platform/ipv6_text.h"
#include "qv/platform/probe_mode.h"
#include "qvapi.h"

namespace qv::cli {

std::optional<std::string> resolveTarget(const std::string& host, ProbeListener& listener) {
  in_addr parsed{};
  if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) return host;
  // An IPv6 literal is its own address, in its compressed form; -4 refuses it, as a look-up
  // for IPv4 addresses would.
  if (const std::string literal = compressedIpv6(host); !literal.empty()) {
    if (threadResolveFamilies() != ResolveFamilies::Ipv4) return literal;
    std::cerr << "quorvane-cli: " << host << " is an IPv6 address, and IPv4 was asked for\n";
    return std::nullopt;
  }
  const int handle = QvResolveDNS(host.c_str(), listener.window(), 0);
  if (handle == 0) {
    std::cerr << "quorvane-cli: cannot look " << host << " up\n";
    return std::nullopt;
  }
  std::optional<std::string> first;
  Message message;
  while (listener.next(message, -1)) {
    if (message.id == PM_RESOLVE_ADDRESS && !first) first = dottedAddress(static_cast<std::uint32_t>(message.wParam));
    if (message.id == PM_RESOLVE_ADDRESS6 && !first && !listener.addressText().empty()) first = listener.addressText();
    if (message.id != PM_RESOLVE_DONE) continue;
    if (message.wParam != 1) {
      std::cerr << "quorvane-cli: " << host << ": " << describeError(static_cast<int>(message.lParam)) << "\n";
      return std::nullopt;
    }
    if (!first) std::cerr << "quorvane-cli: " << host << " has no address\n";
    return first;
  }
  return std::nullopt;
}

}  // namespace qv::cli
