// One time-to-live of a route trace.
#pragma once

#include <cstdint>
#include <string>

namespace qv::engine {

struct HopEntry {
  std::int32_t rttMs = 0;  // mean round-trip time the trace reported
  std::string responder;   // dotted address of the router; empty when none answered
};

}  // namespace qv::engine
