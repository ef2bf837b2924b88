// What quorvane-cli shows of a test run: on a terminal, one line per provider with its three
// stages, redrawn in place, under the status title; on a pipe, nothing until the results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_coordinator.h"
#include "engine/stage_status.h"

namespace qv::cli {

struct StageView {
  int percent = 0;
  int outcome = 0;  // 0 running or not begun; else a RES_* value
};

struct ProviderView {
  std::string name;
  std::int32_t guid = 0;
  StageView stages[3];
};

// One provider's line: its name and each stage's progress or outcome.
std::string progressLine(const ProviderView& view);

class RunDisplay : public engine::RunObserver {
 public:
  explicit RunDisplay(bool live) : live_(live) {}

  void insertProgress(const std::string& name, std::int32_t guid, bool lastRow) override;
  void enableTestParams(bool) override {}
  void enableViewResults(bool) override {}
  void enableCancel(std::int32_t, bool) override {}

  void setTitle(const std::string& title);
  void setProgress(std::int32_t guidBits, int stage, int percent);
  void setOutcome(std::int32_t guid, int stage, int outcome);
  // Before something else is written to the terminal, and after it.
  void pause();
  void resume();

 private:
  ProviderView* find(std::int32_t guidBits);
  void redraw();

  bool live_;
  bool paused_ = false;
  std::string title_ = "Test Running";
  std::vector<ProviderView> rows_;
  int drawnLines_ = 0;
};

}  // namespace qv::cli
