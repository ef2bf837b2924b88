// The main window's test run and reports: the progress page (105) and the results page (106),
// the run's notifications, cancelling, the error question, the report view, and saving and
// opening reports.
#include <mutex>

#include "common/ipv4_text.h"
#include "engine/provider_worker.h"
#include "engine/results_rows.h"
#include "engine/test_messages.h"
#include "error_dialog.h"
#include "main_window.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "qv/platform/ipv6_text.h"
#include "report_file_chooser.h"
#include "report_view_dialog.h"
#include "reports/report_collection.h"
#include "reports/report_renderer.h"
#include "run_page_calls.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

// The address of a host's further address, shown on its rows (its name says only "[IP n]").
std::string furtherAddressOf(std::int32_t guid) {
  const catalogue::Provider* entry = catalogue::ProviderCatalogue::instance().find(guid);
  if (!entry || !entry->derived) return {};
  if (entry->address != 0) return dottedAddress(entry->address);
  // A further IPv6 address is its entry's host, in its compressed form.
  return compressedIpv6(entry->host).empty() ? std::string() : entry->host;
}

}  // namespace

void MainWindow::FillTestsTable() {
  // Once per load of the progress page: the command again on the same page begins nothing.
  if (pageState_ != PageTesting || !allowNavigation_) return;
  allowNavigation_ = false;  // the progress page has loaded: nothing may leave it but a page switch
  gtk_widget_queue_draw(GTK_WIDGET(window()));
  if (!coordinator_) {
    runObserver_ = std::make_unique<ProgressPageObserver>(
        *this, [this] { return onProgressPage(); }, [](std::int32_t guid) { return furtherAddressOf(guid); });
    coordinator_ = std::make_unique<engine::TestCoordinator>(handle(), *runObserver_);
  }
  // The rows and the two buttons reach the page as one script, before any notification.
  runObserver_->beginBatch();
  const bool begun = coordinator_->beginRun(catalogue::ProviderCatalogue::instance(),
                                            singleHostMode_ ? &singleHost_ : nullptr);
  runObserver_->endBatch();
  testJournal(begun ? "run begun" : "run not begun");
  // Without its threads the run cannot go on; the page offers the way back at once.
  if (!begun) coordinator_->cancelAll();
}

void MainWindow::DisplayGeneralResults() {
  if (pageState_ != PageResults || !allowNavigation_) return;  // once per load of the results page
  allowNavigation_ = false;                                    // the results page has loaded
  gtk_widget_queue_draw(GTK_WIDGET(window()));
  engine::TestRun* run = coordinator_ ? coordinator_->results() : nullptr;
  if (!run) return;
  const auto rows = engine::resultsRows(*run, catalogue::ProviderCatalogue::instance(), coordinator_->singleHostMode(),
                                        singleHost_.guid);
  for (const auto& row : rows) runScript(addResultsRowCall(row, furtherAddressOf(row.guid)));
  testJournal("results rows " + std::to_string(rows.size()));
}

void MainWindow::CancelTests(std::int32_t guid) {
  if (coordinator_) coordinator_->cancelTest(guid);
}

void MainWindow::OnCancelAllTests() {
  if (coordinator_) coordinator_->cancelAll();
}

void MainWindow::ShowReport(std::int32_t guid) {
  engine::TestRun* run = coordinator_ ? coordinator_->results() : nullptr;
  if (!run) return;
  std::string html;
  {
    std::lock_guard lock(*run);  // the record cannot go while it is rendered
    engine::TestJob* job = run->find(guid);
    if (!job) return;
    html = reports::renderReport(*job);
  }
  testJournal("report view " + std::to_string(guid));
  ReportViewDialog dialog(std::move(html), window());
  dialog.runModal();
}

void MainWindow::OnViewReport() {
  engine::TestRun* run = coordinator_ ? coordinator_->results() : nullptr;
  if (!run) return;
  std::string text = reports::collectReportText(*run, catalogue::ProviderCatalogue::instance(),
                                                coordinator_->singleHostMode(), singleHost_.guid);
  testJournal("report view all");
  ReportViewDialog dialog(std::move(text), window());
  dialog.runModal();
}

void MainWindow::OnSaveReport() {
  const auto path = chooseReportToSave(window());
  if (!path) return;
  engine::TestRun* run = coordinator_ ? coordinator_->results() : nullptr;
  const std::string text = run ? reports::collectReportText(*run, catalogue::ProviderCatalogue::instance(),
                                                            coordinator_->singleHostMode(), singleHost_.guid)
                               : std::string();
  if (!reports::writeReportFile(*path, text)) {
    showMessageDialog(window(), reports::kFailedToSave, MB_ICONSTOP);
    return;
  }
  testJournal("report saved " + path->string());
}

void MainWindow::OnOpenReport() {
  const auto path = chooseReportToOpen(window());
  if (!path) return;
  auto text = readReportFile(path->string());
  if (!text) {
    showMessageDialog(window(), reports::kFailedToLoad, MB_ICONSTOP);
    return;
  }
  testJournal("report opened " + path->string());
  ReportViewDialog dialog(std::move(*text), window());
  dialog.runModal();
}

LResult MainWindow::OnTestMessage(std::uint32_t id, WParam wParam, LParam lParam) {
  using namespace engine;
  switch (id) {
    case WM_TEST_ASK_ERROR:
      // A worker still winding down while the window closes is not put to the user.
      if (endingRun_) return kAnswerSkip;
      return askAboutError(static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)), window(),
                           errorSubjectOfRun(static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam))));
    case WM_TEST_ALL_DONE:
      // Only from the progress page: a user who has gone back to the parameters stays there.
      if (pageState_ == PageTesting && !endingRun_) OnViewResults();
      return 0;
    default: break;
  }
  if (pageState_ != PageTesting || endingRun_) return 0;
  if (auto call = progressPageCall(id, wParam, lParam)) {
    testJournal("run call " + *call);
    runScript(*call);
  }
  return 0;
}

// The asking worker is the one that runs (one at a time); it waits for the answer, so its record
// holds still meanwhile.
std::string MainWindow::errorSubjectOfRun(std::int32_t code) const {
  engine::TestRun* run = coordinator_ ? coordinator_->results() : nullptr;
  if (!run) return {};
  std::lock_guard lock(*run);
  const engine::TestJob* job = run->find(run->currentGuid);
  if (!job) return {};
  return errorSubject(code, job->displayName, job->ipText.empty() ? job->hostName : job->ipText, job->measuredBandwidth,
                      job->requiredBandwidth);
}

void MainWindow::endTestRun() {
  endingRun_ = true;
  if (!coordinator_) return;
  if (coordinator_->running()) {
    testJournal("cancelling the run");
    coordinator_->cancelAll();
  }
  // Every thread of the run ends before the catalogue is saved; their last sends are answered
  // meanwhile.
  coordinator_->release();
  testJournal("run ended");
}

void MainWindow::releaseTestRun() {
  coordinator_.reset();
  runObserver_.reset();
}

}  // namespace qv::ui
