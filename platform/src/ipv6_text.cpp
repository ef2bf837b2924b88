#include "qv/platform/ipv6_text.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>

namespace qv {

std::optional<in6_addr> parseIpv6Literal(std::string_view text) {
  // inet_pton already refuses zones, brackets and blanks; the character check keeps that true
  // whatever the C library, and the length bound covers the longest mixed form.
  if (text.empty() || text.size() > 45) return std::nullopt;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return std::nullopt;
  }
  const std::string copy(text);
  in6_addr address{};
  if (inet_pton(AF_INET6, copy.c_str(), &address) != 1) return std::nullopt;
  return address;
}

std::string compressedIpv6(const in6_addr& address) {
  std::uint16_t groups[8];
  for (int i = 0; i < 8; ++i)
    groups[i] = static_cast<std::uint16_t>((address.s6_addr[2 * i] << 8) | address.s6_addr[2 * i + 1]);

  const bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 && groups[4] == 0 &&
                      groups[5] == 0xFFFF;
  const int hexGroups = mapped ? 6 : 8;

  int bestStart = -1, bestLength = 0;
  for (int i = 0; i < hexGroups;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < hexGroups && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  if (bestLength < 2) bestStart = -1;  // a single zero group stays "0"

  std::string out;
  char piece[8];
  for (int i = 0; i < hexGroups; ++i) {
    if (i == bestStart) {
      out += "::";
      i += bestLength - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(piece, sizeof piece, "%x", groups[i]);
    out += piece;
  }
  if (mapped) {
    if (out.back() != ':') out += ':';
    std::snprintf(piece, sizeof piece, "%u", address.s6_addr[12]);
    out += piece;
    for (int i = 13; i < 16; ++i) {
      std::snprintf(piece, sizeof piece, ".%u", address.s6_addr[i]);
      out += piece;
    }
  }
  return out;
}

std::string compressedIpv6(std::string_view literal) {
  const auto address = parseIpv6Literal(literal);
  return address ? compressedIpv6(*address) : std::string();
}

}  // namespace qv
