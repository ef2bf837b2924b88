// The program's main window: the main page, the testing progress page and the results page,
// one after the other, under a header with a close and a minimize button.
//
// Its sources, by job: main_window.cpp (the window, the dispatcher of page commands and
// external methods, the page states and switches, the start of a test run),
// providers_panel.cpp (the main page's providers panel, its clicks, the bandwidth, adding and
// editing providers) and main_window_run.cpp (the test run's pages and the reports).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/provider.h"
#include "engine/run_coordinator.h"
#include "html_dialog.h"
#include "progress_page_observer.h"
#include "qv/platform/thread.h"

namespace qv::ui {

enum PageState { PageNone = 0, PageUpdating = 1, PageMain = 2, PageTesting = 3, PageResults = 4 };

class MainWindow : public HtmlDialog {
 public:
  // catalogueFile: where the catalogue is saved when the window closes.
  explicit MainWindow(std::filesystem::path catalogueFile);
  ~MainWindow() override;

  PageState pageState() const { return pageState_; }
  int activePart() const { return activePart_; }
  const catalogue::Provider& singleHost() const { return singleHost_; }
  bool singleHostMode() const { return singleHostMode_; }

 protected:
  void initDialog() override;
  void showWhenReady() override {}  // the main page shows the window itself when it has loaded
  void OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  bool callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) override;
  LResult windowProc(std::uint32_t id, WParam wParam, LParam lParam) override;
  std::optional<Rect> closeButtonRect() const override { return mainCloseButton(width()); }
  std::optional<Rect> minimizeButtonRect() const override { return mainMinimizeButton(width()); }
  FrameMetrics frameMetrics() const override { return kMainMetrics; }
  void paintFrame(cairo_t* cr) override;
  void onEnterKey() override;
  void onClose() override;
  void onDestroy() override;

 private:
  // The window and its page flow (main_window.cpp).
  void OnMainPageLoad();
  void OnViewResults();
  void OnTestParams();
  // Every switch to another page: navigation allowed for the one load, the new state, the page.
  void switchPage(PageState state, int page);
  void StartTests(std::int32_t bandwidth);
  void StartTestExclusive(const std::vector<std::string>& arguments);
  void startRun(std::int32_t bandwidth);
  void OnSkipUpdate();
  void noteUpdateResult(int result);

  // The providers panel (providers_panel.cpp).
  void buildProvidersPanel();
  // The script that installs the table fragment; ends the process when the fragment is missing.
  void buildPanelScript();
  void FormatCheck(std::int32_t checked, std::int32_t guid, std::int32_t column);
  void ProvCheck(std::int32_t guid, std::int32_t checked);
  void UpdateChecksInfo(std::int32_t guid, std::int32_t checks);
  void SaveBandwidth(std::int32_t bandwidth);
  void OnActivateUp() { activePart_ = 1; }
  void OnActivateDown() { activePart_ = 0; }
  void OnAddProvider();
  void EditProvider(std::int32_t row, std::int32_t guid);

  // ---- The test run and the reports (main_window_run.cpp) ----------------------------------
  // The progress page has loaded: fill its table and begin the run.
  void FillTestsTable();
  // The results page has loaded: fill it.
  void DisplayGeneralResults();
  void CancelTests(std::int32_t guid);
  void OnCancelAllTests();
  void ShowReport(std::int32_t guid);
  void OnViewReport();
  void OnSaveReport();
  void OnOpenReport();
  // The test messages of the coordinator and the workers (WM_TEST_PROGRESS to WM_TEST_ASK_ERROR).
  LResult OnTestMessage(std::uint32_t id, WParam wParam, LParam lParam);
  // At the window's end: a running test run is cancelled and every thread of it has ended.
  void endTestRun();
  // The worker records and the results store, freed with the window.
  void releaseTestRun();
  bool onProgressPage() const { return pageState_ == PageTesting; }
  // What an error question of the run is about: its provider, address and figures.
  std::string errorSubjectOfRun(std::int32_t code) const;

  std::unique_ptr<ProgressPageObserver> runObserver_;
  std::unique_ptr<engine::TestCoordinator> coordinator_;  // made with the first run
  bool endingRun_ = false;  // the window is closing: no more page calls, no more questions
  // ---- end of the test run's section --------------------------------------------------------

  bool firstLoad_ = true;
  PageState pageState_ = PageNone;
  std::filesystem::path catalogueFile_;
  CreatedThread updateThread_;  // its identifier is cleared when the update's result arrives
  bool updateSkipped_ = false;
  std::string updateNote_;  // why the update failed, shown under the main page; empty when it did not
  bool closing_ = false;

  std::string panelScript_;
  int activePart_ = 1;              // 1: the providers of the catalogue, 0: the single host
  catalogue::Provider singleHost_;  // blank, all four formats ticked, until a single-host run
  bool singleHostMode_ = false;
};

}  // namespace qv::ui
