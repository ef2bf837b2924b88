#include "peer_address.h"

#include <arpa/inet.h>

#include "qv/platform/ipv6_text.h"

namespace qv::probe {

void PeerAddress::setPort(std::uint16_t port) {
  if (ipv6()) {
    reinterpret_cast<sockaddr_in6&>(storage).sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in&>(storage).sin_port = htons(port);
  }
}

bool parsePeerAddress(const char* text, PeerAddress& peer) {
  peer = PeerAddress{};
  if (text == nullptr) return false;
  in_addr v4{};
  if (inet_pton(AF_INET, text, &v4) == 1) {
    auto& a = reinterpret_cast<sockaddr_in&>(peer.storage);
    a.sin_family = AF_INET;
    a.sin_addr = v4;
    peer.length = sizeof a;
    peer.family = AF_INET;
    return true;
  }
  if (const auto v6 = parseIpv6Literal(text)) {
    auto& a = reinterpret_cast<sockaddr_in6&>(peer.storage);
    a.sin6_family = AF_INET6;
    a.sin6_addr = *v6;
    peer.length = sizeof a;
    peer.family = AF_INET6;
    return true;
  }
  return false;
}

int familyOfHost(const char* text) {
  return text != nullptr && parseIpv6Literal(text).has_value() ? AF_INET6 : AF_INET;
}

}  // namespace qv::probe
