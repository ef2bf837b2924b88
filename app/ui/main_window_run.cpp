// The main window's test run and reports: the progress page (105) and the results page (106),
// the run's notifications, cancelling, the report view, and saving and opening reports.
#include "main_window.h"

namespace qv::ui {

void MainWindow::FillTestsTable() {
  allowNavigation_ = false;  // the progress page has loaded: nothing may leave it but a page switch
}

void MainWindow::DisplayGeneralResults() {
  allowNavigation_ = false;  // the results page has loaded
}

void MainWindow::CancelTests(std::int32_t) {}

void MainWindow::OnCancelAllTests() {}

void MainWindow::ShowReport(std::int32_t) {}

void MainWindow::OnViewReport() {}

void MainWindow::OnSaveReport() {}

void MainWindow::OnOpenReport() {}

LResult MainWindow::OnTestMessage(std::uint32_t, WParam, LParam) { return 0; }

void MainWindow::endTestRun() {}

}  // namespace qv::ui
