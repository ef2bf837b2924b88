// IPv4 addresses as the program shows them: dotted text of an address held in network byte order.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <string>

namespace qv {

inline std::string dottedAddress(std::uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

}  // namespace qv
