#include "main_window.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_takeover.h"
#include "catalogue/catalogue_updater.h"
#include "catalogue/update_messages.h"
#include "dialog_resources.h"
#include "frame_images.h"
#include "qvapi.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

constexpr int kHeaderWidth = 762;
constexpr int kMainHeight = 563;

GdkPixbuf* buttonImage(bool close, ButtonLook look) {
  switch (look) {
    case ButtonLook::Hot: return frameImage(close ? "main_close_hot.png" : "minimize_hot.png");
    case ButtonLook::Pressed: return frameImage(close ? "main_close_pressed.png" : "minimize_pressed.png");
    case ButtonLook::Normal: break;
  }
  return frameImage(close ? "main_close.png" : "minimize.png");
}

}  // namespace

MainWindow::MainWindow(std::filesystem::path catalogueFile)
    : HtmlDialog(kMainTemplate, kMainPage, nullptr), catalogueFile_(std::move(catalogueFile)) {
  allowNavigation_ = true;  // so that the first page can load
}

MainWindow::~MainWindow() {
  // The test run's worker records and results store are freed here once test runs exist.
  if (updateThread_.handle != 0) closeThreadHandle(updateThread_.handle);
  QvCleanup();
}

void MainWindow::initDialog() {
  buttons_ = FrameButtons(true, true);
  HtmlDialog::initDialog();
  GList* icons = nullptr;
  icons = g_list_append(icons, frameImage("icon_16.png"));
  icons = g_list_append(icons, frameImage("icon_32.png"));
  gtk_window_set_icon_list(window(), icons);
  g_list_free(icons);
  gtk_window_resize(window(), kHeaderWidth, kMainHeight);
  gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
  QvInitialize();  // a failure shows nothing: the probes report their own failures later
}

void MainWindow::paintFrame(cairo_t* cr) {
  paintEdges(cr);
  const int w = width();
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, kMainMetrics.top);
  cairo_clip(cr);
  paintImage(cr, frameImage("header.png"), 0, 0);
  const Rect close = mainCloseButton(w);
  const Rect minimize = mainMinimizeButton(w);
  paintImage(cr, buttonImage(true, buttons_.closeLook()), close.left, close.top);
  paintImage(cr, buttonImage(false, buttons_.minimizeLook()), minimize.left, minimize.top);
  cairo_restore(cr);
}

// The main page's, the progress page's and the results page's commands are dispatched here
// by exact name; until their handlers exist, every command is ignored.
void MainWindow::OnPageCommand(const std::string&, const std::vector<std::string>&) {}

bool MainWindow::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  if (name == "OnMainPageLoad") {
    OnMainPageLoad();
    return true;
  }
  // OnOpenReport, OnAddProvider, OnSaveReport, OnActivateUp, OnActivateDown, OnViewReport,
  // OnViewResults, OnTestParams, CancelTests, ShowReport, EditProvider and OnCancelAllTests
  // join the table here with the panel, the test run and the reports.
  return HtmlDialog::callExternal(name, arguments);
}

void MainWindow::OnMainPageLoad() {
  allowNavigation_ = false;  // no link or stray navigation may leave the page
  if (firstLoad_) {
    show();
    firstLoad_ = false;
    pageState_ = PageUpdating;
    updateThread_ = catalogue::startCatalogueUpdate(handle());
    return;
  }
  runScript("DeleteProgress();");
  show();
  gtk_widget_queue_draw(GTK_WIDGET(window()));
  pageState_ = PageMain;
  buildProvidersPanel();
}

void MainWindow::buildProvidersPanel() {
  // The providers panel fills the page here from the catalogue.
  testJournal("providers panel");
}

LResult MainWindow::windowProc(std::uint32_t id, WParam wParam, LParam lParam) {
  switch (id) {
    case catalogue::WM_UPDATESTATUS:
      if (pageState_ == PageUpdating) runScript(ScriptCall("UpdateFtpStatus").number(static_cast<std::int64_t>(wParam)).str());
      return 0;
    case catalogue::WM_UPDATEDATA:
      updateThread_.id = 0;
      catalogue::takeOverCatalogue(catalogue::ProviderCatalogue::instance(),
                                   reinterpret_cast<const std::uint8_t*>(lParam), static_cast<std::size_t>(wParam));
      return 0;
    case catalogue::WM_UPDATEDONE:
      pageState_ = PageMain;
      buildProvidersPanel();
      return 0;
    default:
      return HtmlDialog::windowProc(id, wParam, lParam);
  }
}

void MainWindow::onEnterKey() {
  switch (pageState_) {
    case PageMain: runScript("StartTestClicked();"); break;
    case PageTesting: runScript("ShowResultsIfFinished();"); break;
    default: break;  // the results page's Enter views the reports, with the reports
  }
}

void MainWindow::onClose() {
  if (closing_) return;
  // The page hands over a typed bandwidth first, and the window ends once that has arrived.
  if (pageState_ == PageMain) {
    closing_ = true;
    runScript("RaiseSaveBWidth();", [this] { endDialog(kDialogCancel); });
    return;
  }
  endDialog(kDialogCancel);
}

void MainWindow::onDestroy() {
  if (updateThread_.id != 0) catalogue::stopCatalogueUpdate(updateThread_.id);
  // A running test run is cancelled here, as the cancel-all command does, once test runs exist.
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  {
    std::lock_guard lock(catalogue);
    catalogue.removeDerived();
  }
  catalogue::saveCatalogue(catalogue, catalogueFile_);  // a failed save is not reported
  testJournal("catalogue saved");
}

}  // namespace qv::ui
