// The thread that tests one provider: name resolution when needed, echo test, route trace,
// bandwidth estimate and port probe, one after another through the probe library, each stage's
// outcome reported to the run's window, failures put to the user, and a cancel obeyed at every
// wait.
#pragma once

#include <cstdint>

#include "engine/worker_entry.h"

namespace qv::engine {

// Exit codes of a worker thread.
inline constexpr int kWorkerDone = 0;  // went through its last stage
inline constexpr int kWorkerNoParameter = 1;
inline constexpr int kWorkerNoRecord = 300;  // no run, or no test record for the guid
inline constexpr int kWorkerCancelled = 301;
inline constexpr int kWorkerUnresolved = 303;  // the name did not resolve and the user went on
inline constexpr int kWorkerSkipped = 308;     // the user skipped this provider
inline constexpr int kWorkerNeverRan = -700;   // ended by a cancel before it started

// The answers to WM_TEST_ASK_ERROR.
inline constexpr int kAnswerRestart = 125;
inline constexpr int kAnswerSkip = 126;
inline constexpr int kAnswerContinue = 127;

// Errors the worker raises itself, besides the probe library's.
inline constexpr int kErrorProbeNotStarted = 22;
inline constexpr int kErrorNoEchoReply = 25;
inline constexpr int kErrorBandwidthTooLow = 26;
inline constexpr int kErrorNoFormat = 27;

inline constexpr const char* kInternalError = "Internal application error. Tests for this provider cannot continue";

// The thread procedure; the entry stays owned by the coordinator.
int runTestWorker(WorkerEntry* entry);

}  // namespace qv::engine
