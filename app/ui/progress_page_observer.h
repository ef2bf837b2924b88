// What the test coordinator shows of a run, as calls of the progress page's functions. While a
// run begins the calls are gathered and run as one script; a page other than the progress page
// gets none.
#pragma once

#include <functional>
#include <string>

#include "engine/run_coordinator.h"
#include "html_dialog.h"

namespace qv::ui {

class ProgressPageObserver : public engine::RunObserver {
 public:
  // onProgressPage: whether the dialog shows the progress page now.
  // addressOf: the address shown under a row's name (a further address of a host), or empty.
  ProgressPageObserver(HtmlDialog& dialog, std::function<bool()> onProgressPage,
                       std::function<std::string(std::int32_t guid)> addressOf = {})
      : dialog_(dialog), onProgressPage_(std::move(onProgressPage)), addressOf_(std::move(addressOf)) {}

  void insertProgress(const std::string& name, std::int32_t guid, bool lastRow) override;
  void enableTestParams(bool enabled) override;
  void enableViewResults(bool enabled) override;
  void enableCancel(std::int32_t guid, bool enabled) override;

  // Between these two the calls are gathered; the second runs them.
  void beginBatch() { batching_ = true; }
  void endBatch();

 private:
  void call(const std::string& script);

  HtmlDialog& dialog_;
  std::function<bool()> onProgressPage_;
  std::function<std::string(std::int32_t guid)> addressOf_;
  bool batching_ = false;
  std::string batch_;
};

}  // namespace qv::ui
