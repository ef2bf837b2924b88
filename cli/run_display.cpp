#include "run_display.h"

#include <iostream>

#include "terminal_text.h"

namespace qv::cli {

std::string progressLine(const ProviderView& view) {
  static const char* kStages[] = {"latency", "bandwidth", "ports"};
  const std::string name = cutText(terminalText(view.name), 28);
  std::string line = name + std::string(30 - textColumns(name), ' ');
  for (int s = 0; s < 3; ++s) {
    const StageView& stage = view.stages[s];
    std::string state;
    switch (stage.outcome) {
      case engine::RES_OK: state = "ok"; break;
      case engine::RES_FAIL: state = "failed"; break;
      case engine::RES_CANCELLED: state = "cancelled"; break;
      default: state = stage.percent > 0 ? std::to_string(stage.percent) + "%" : "-"; break;
    }
    const std::string cell = std::string(kStages[s]) + " " + state;
    line += cell + std::string(cell.size() < 20 ? 20 - cell.size() : 1, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void RunDisplay::insertProgress(const std::string& name, std::int32_t guid, bool) {
  rows_.push_back(ProviderView{name, guid, {}});
  redraw();
}

void RunDisplay::setTitle(const std::string& title) {
  title_ = title;
  redraw();
}

ProviderView* RunDisplay::find(std::int32_t guidBits) {
  for (auto& row : rows_)
    if ((static_cast<std::uint32_t>(row.guid) & 0xFFFF) == (static_cast<std::uint32_t>(guidBits) & 0xFFFF)) return &row;
  return nullptr;
}

void RunDisplay::setProgress(std::int32_t guidBits, int stage, int percent) {
  ProviderView* row = find(guidBits);
  if (!row || stage < 1 || stage > 3) return;
  StageView& view = row->stages[stage - 1];
  view.percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (view.percent < 100) view.outcome = 0;  // a restarted stage runs again
  redraw();
}

void RunDisplay::setOutcome(std::int32_t guid, int stage, int outcome) {
  ProviderView* row = find(guid);
  if (!row || stage < 1 || stage > 3) return;
  row->stages[stage - 1].outcome = outcome;
  redraw();
}

void RunDisplay::pause() {
  paused_ = true;
  drawnLines_ = 0;  // what follows is written below the lines drawn so far
}

void RunDisplay::resume() {
  paused_ = false;
  redraw();
}

void RunDisplay::redraw() {
  if (!live_ || paused_) return;
  std::string out;
  if (drawnLines_ > 0) out += "\x1b[" + std::to_string(drawnLines_) + "F";  // back to the first line drawn
  out += "\x1b[2K" + terminalText(title_) + "\n";
  for (const auto& row : rows_) out += "\x1b[2K" + progressLine(row) + "\n";
  drawnLines_ = static_cast<int>(rows_.size()) + 1;
  std::cout << out << std::flush;
}

}  // namespace qv::cli
