// The words that the worker, the coordinator and the pages share about a provider's test: how
// each stage stands, and which of the three progress bars a notification is about.
#pragma once

#include <cstdint>

namespace qv::engine {

// The names are those of the results page script.
enum StageStatus : std::int32_t {
  RES_OK = 1,             // the stage ran to its end
  RES_FAIL = 2,           // the stage is running, or it failed
  RES_CANCELLED = 3,      // the user cancelled the stage
  RES_NOT_PERFORMED = 4,  // the stage has not run
  RES_LFAIL = 5,          // ran to its end but missed its pass mark; only computed, never stored
};

enum Stage : std::int32_t {
  STAGE_LATENCY = 1,    // name resolution and echo test
  STAGE_BANDWIDTH = 2,  // route trace, then bandwidth estimate
  STAGE_PORTS = 3,      // port probe and format decision
};

}  // namespace qv::engine
