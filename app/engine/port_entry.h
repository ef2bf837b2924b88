// One result of the port probe.
#pragma once

#include <cstdint>
#include <string>

#include "stream/service_answer.h"

namespace qv::engine {

inline constexpr std::int32_t kProtocolTcp = 0;
inline constexpr std::int32_t kProtocolUdp = 1;

struct PortEntry {
  std::int32_t port = 0;
  std::int32_t protocol = kProtocolTcp;
  std::int32_t state = 0;  // as the probe reports it: PORT_OPEN, PORT_CLOSED, PORT_NO_ANSWER
  // What answered behind the port, when service checks are on; `other` names another service.
  stream::ServiceAnswer service = stream::ServiceAnswer::NotChecked;
  std::string other;
};

}  // namespace qv::engine
