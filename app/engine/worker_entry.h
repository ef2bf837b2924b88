// What a worker thread is started with; the coordinator owns these records.
#pragma once

#include <cstdint>

#include "qv/platform/types.h"

namespace qv::engine {

class TestRun;

struct WorkerEntry {
  TestRun* run = nullptr;  // not owned
  std::int32_t guid = 0;
  ThreadHandle thread = 0;
  ThreadId threadId = 0;
};

}  // namespace qv::engine
