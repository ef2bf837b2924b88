#include "progress_page_observer.h"

#include "run_page_calls.h"
#include "test_hooks.h"

namespace qv::ui {

void ProgressPageObserver::insertProgress(const std::string& name, std::int32_t guid, bool lastRow) {
  call(insertProgressCall(name, guid, lastRow, addressOf_ ? addressOf_(guid) : std::string()));
}

void ProgressPageObserver::enableTestParams(bool enabled) { call(enableTestParamsCall(enabled)); }

void ProgressPageObserver::enableViewResults(bool enabled) { call(enableViewResultsCall(enabled)); }

void ProgressPageObserver::enableCancel(std::int32_t guid, bool enabled) { call(enableCancelCall(guid, enabled)); }

void ProgressPageObserver::call(const std::string& script) {
  if (batching_) {
    batch_ += script;
    return;
  }
  if (!onProgressPage_()) return;
  testJournal("run call " + script);
  dialog_.runScript(script);
}

void ProgressPageObserver::endBatch() {
  batching_ = false;
  std::string script;
  script.swap(batch_);
  if (script.empty() || !onProgressPage_()) return;
  testJournal("run call " + script);
  dialog_.runScript(script);
}

}  // namespace qv::ui
