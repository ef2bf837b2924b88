// One test run from the command line, as `test` and `stream` run it: the coordinator behind a
// window of this thread, the run's lines on a terminal, the error questions answered as the
// user chose, Ctrl+C as cancel-all. The results are read while the run's records still live.
#pragma once

#include <functional>
#include <iosfwd>

#include "catalogue/provider.h"
#include "catalogue/provider_catalogue.h"
#include "engine/run_coordinator.h"
#include "engine/run_records.h"

namespace qv::cli {

enum class OnError { Ask, Continue, Skip, Restart };

struct SessionOptions {
  bool json = false;  // the run's talk then goes to standard error
  OnError onError = OnError::Continue;
  // Called before the run begins, to set what the coordinator is to do.
  std::function<void(engine::TestCoordinator&)> prepare;
};

inline constexpr int kSessionNotStarted = -1;

// Runs the test and returns what `results` returns (given the finished run and whether it was
// cancelled); kSessionNotStarted, after saying so, when the tests could not be started.
int runTestSession(catalogue::ProviderCatalogue& catalogue, const catalogue::Provider* singleHost,
                   const SessionOptions& options, const std::function<int(engine::TestRun&, bool cancelled)>& results);

}  // namespace qv::cli
