// The address a socket probe aims at, from its host text: a dotted IPv4 address or an IPv6
// literal, ready for connect or sendto.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace qv::probe {

struct PeerAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  void setPort(std::uint16_t port);
  bool ipv6() const { return family == AF_INET6; }
};

// False for a text that is neither (the bad-address case).
bool parsePeerAddress(const char* text, PeerAddress& peer);

// The family a host text asks for: AF_INET6 for an IPv6 literal, AF_INET for anything else (so
// that a text that is no address fails as it always has, over IPv4).
int familyOfHost(const char* text);

}  // namespace qv::probe
