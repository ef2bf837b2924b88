#include "main_window.h"

#include <arpa/inet.h>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_takeover.h"
#include "catalogue/catalogue_updater.h"
#include "catalogue/provider_input.h"
#include "catalogue/update_messages.h"
#include "common/settings_store.h"
#include "dialog_resources.h"
#include "engine/test_messages.h"
#include "frame_images.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "qv/platform/ipv6_text.h"
#include "qvapi.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

constexpr int kHeaderWidth = 762;
constexpr int kMainHeight = 563;
constexpr const char* kNoProvidersSelected = "Cannot start tests. No providers selected.";

cairo_surface_t* buttonImage(bool close, ButtonLook look, int scale) {
  switch (look) {
    case ButtonLook::Hot: return frameBitmap(close ? "main_close_hot.png" : "minimize_hot.png", scale);
    case ButtonLook::Pressed: return frameBitmap(close ? "main_close_pressed.png" : "minimize_pressed.png", scale);
    case ButtonLook::Normal: break;
  }
  return frameBitmap(close ? "main_close.png" : "minimize.png", scale);
}

}  // namespace

MainWindow::MainWindow(std::filesystem::path catalogueFile)
    : HtmlDialog(kMainTemplate, kMainPage, nullptr), catalogueFile_(std::move(catalogueFile)) {
  allowNavigation_ = true;  // so that the first page can load
  singleHost_.checks = catalogue::kAllFormats;
}

MainWindow::~MainWindow() {
  releaseTestRun();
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
  paintImage(cr, frameBitmap("header.png", scale()), 0, 0);
  const Rect close = mainCloseButton(w);
  const Rect minimize = mainMinimizeButton(w);
  paintImage(cr, buttonImage(true, buttons_.closeLook(), scale()), close.left, close.top);
  paintImage(cr, buttonImage(false, buttons_.minimizeLook(), scale()), minimize.left, minimize.top);
  cairo_restore(cr);
}

namespace {

// A command's argument i read as a decimal integer; a missing one reads as 0.
std::int32_t integerArgument(const std::vector<std::string>& arguments, std::size_t i) {
  return i < arguments.size() ? commandInteger(arguments[i]) : 0;
}

bool allIntegers(const std::vector<ScriptValue>& arguments, std::size_t count) {
  if (arguments.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (arguments[i].kind != ScriptValue::Kind::Int32) return false;
  return true;
}

}  // namespace

// The pages' commands, by exact name; other names are ignored.
void MainWindow::OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) {
  struct Route {
    const char* name;
    void (*handler)(MainWindow&, const std::vector<std::string>&);
  };
  static const Route routes[] = {
      {"FormatCheck",
       [](MainWindow& w, const auto& a) {
         w.FormatCheck(integerArgument(a, 0), integerArgument(a, 1), integerArgument(a, 2));
       }},
      {"UpdateChecksInfo",
       [](MainWindow& w, const auto& a) { w.UpdateChecksInfo(integerArgument(a, 0), integerArgument(a, 1)); }},
      {"ProvCheck", [](MainWindow& w, const auto& a) { w.ProvCheck(integerArgument(a, 0), integerArgument(a, 1)); }},
      {"FillTestsTable", [](MainWindow& w, const auto&) { w.FillTestsTable(); }},
      {"StartTests", [](MainWindow& w, const auto& a) { w.StartTests(integerArgument(a, 0)); }},
      {"StartTestExclusive", [](MainWindow& w, const auto& a) { w.StartTestExclusive(a); }},
      {"SaveBandwidth", [](MainWindow& w, const auto& a) { w.SaveBandwidth(integerArgument(a, 0)); }},
      {"DisplayGeneralResults", [](MainWindow& w, const auto&) { w.DisplayGeneralResults(); }},
  };
  for (const auto& route : routes)
    if (name == route.name) return route.handler(*this, arguments);
}

// window.external's methods, in the order of the window's table, then the base's CustomMsgBox.
// The methods that take numbers do nothing when a value of another type arrives.
bool MainWindow::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  struct Route {
    const char* name;
    void (*handler)(MainWindow&, const std::vector<ScriptValue>&);
  };
  static const Route routes[] = {
      {"OnMainPageLoad", [](MainWindow& w, const auto&) { w.OnMainPageLoad(); }},
      {"OnOpenReport", [](MainWindow& w, const auto&) { w.OnOpenReport(); }},
      {"OnAddProvider", [](MainWindow& w, const auto&) { w.OnAddProvider(); }},
      {"OnSaveReport", [](MainWindow& w, const auto&) { w.OnSaveReport(); }},
      {"OnActivateUp", [](MainWindow& w, const auto&) { w.OnActivateUp(); }},
      {"OnActivateDown", [](MainWindow& w, const auto&) { w.OnActivateDown(); }},
      {"OnViewReport", [](MainWindow& w, const auto&) { w.OnViewReport(); }},
      {"OnViewResults", [](MainWindow& w, const auto&) { w.OnViewResults(); }},
      {"OnTestParams", [](MainWindow& w, const auto&) { w.OnTestParams(); }},
      {"CancelTests",
       [](MainWindow& w, const auto& a) {
         if (allIntegers(a, 1)) w.CancelTests(a[0].number);
       }},
      {"ShowReport",
       [](MainWindow& w, const auto& a) {
         if (allIntegers(a, 1)) w.ShowReport(a[0].number);
       }},
      {"EditProvider",
       [](MainWindow& w, const auto& a) {
         if (allIntegers(a, 2)) w.EditProvider(a[0].number, a[1].number);
       }},
      {"OnCancelAllTests", [](MainWindow& w, const auto&) { w.OnCancelAllTests(); }},
      {"OnSkipUpdate", [](MainWindow& w, const auto&) { w.OnSkipUpdate(); }},
  };
  for (const auto& route : routes) {
    if (name == route.name) {
      route.handler(*this, arguments);
      return true;
    }
  }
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

// The user ends the update at once: the catalogue stays as it was, and the table comes.
void MainWindow::OnSkipUpdate() {
  if (pageState_ != PageUpdating || updateThread_.id == 0 || updateSkipped_) return;
  updateSkipped_ = true;
  testJournal("update skipped");
  catalogue::stopCatalogueUpdate(updateThread_.id);
}

// A failed update is told in one quiet line under the page, not in a message box; one that the
// user skipped, or that had no server to ask, is not a failure.
void MainWindow::noteUpdateResult(int result) {
  if (result != catalogue::kUpdateFailed || updateSkipped_) return;
  if (SettingsStore::readText("updateServer").empty()) return;
  const std::string why = catalogue::lastUpdateRefusal();
  updateNote_ = "The providers list was not updated: " +
                (why.empty() ? std::string("the update server could not be reached or did not answer in time") : why) +
                ".";
  testJournal("update note " + updateNote_);
}

void MainWindow::switchPage(PageState state, int page) {
  allowNavigation_ = true;
  pageState_ = state;
  testJournal("page " + std::to_string(page));
  loadPage(page);
}

void MainWindow::OnViewResults() {
  // Only the progress page leads to the results: a click on it while the results page is
  // already loading (the run's end came first) switches nothing twice.
  if (pageState_ != PageTesting) return;
  switchPage(PageResults, kResultsPage);
}

void MainWindow::OnTestParams() { switchPage(PageMain, kMainPage); }

void MainWindow::StartTests(std::int32_t bandwidth) {
  singleHostMode_ = false;
  startRun(bandwidth);
}

// name, host (empty for an address), dotted address (empty for a name), formats, checks, bandwidth.
void MainWindow::StartTestExclusive(const std::vector<std::string>& a) {
  auto text = [&a](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
  singleHost_.name = text(0);
  singleHost_.host = text(1);
  if (singleHost_.host.find(':') != std::string::npos) {
    // The page has checked it; a page cannot be trusted to, and the host is kept compressed.
    singleHost_.host = compressedIpv6(catalogue::trimBlanks(singleHost_.host));
    if (singleHost_.host.empty()) {
      showMessageDialog(window(), catalogue::kEnterValidHost, MB_ICONSTOP);
      return;
    }
    // The typed host is the row's name too: shown as every address is.
    if (!compressedIpv6(singleHost_.name).empty()) singleHost_.name = singleHost_.host;
  }
  // A text the parser rejects gives its "none" value, as the platform's conversion does.
  singleHost_.address = text(2).empty() ? 0 : inet_addr(text(2).c_str());
  singleHost_.formats = static_cast<std::uint32_t>(integerArgument(a, 3));
  singleHost_.checks = static_cast<std::uint32_t>(integerArgument(a, 4));
  singleHost_.guid = catalogue::nextGuid();
  singleHostMode_ = true;
  startRun(integerArgument(a, 5));
}

void MainWindow::startRun(std::int32_t bandwidth) {
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  catalogue.setBandwidth(bandwidth);
  if (!singleHostMode_) {
    bool selected = false;
    for (const auto& p : catalogue.providers())
      if (p->checks & catalogue::CHK_SELF) selected = true;
    if (!selected) {
      showMessageDialog(window(), kNoProvidersSelected, MB_ICONSTOP);
      return;
    }
  }
  switchPage(PageTesting, kProgressPage);
}

LResult MainWindow::windowProc(std::uint32_t id, WParam wParam, LParam lParam) {
  switch (id) {
    case catalogue::WM_UPDATESTATUS:
      if (pageState_ == PageUpdating)
        runScript(ScriptCall("UpdateFtpStatus").number(static_cast<std::int64_t>(wParam)).str());
      return 0;
    case catalogue::WM_UPDATEDATA:
      updateThread_.id = 0;
      catalogue::takeOverCatalogue(catalogue::ProviderCatalogue::instance(),
                                   reinterpret_cast<const std::uint8_t*>(lParam), static_cast<std::size_t>(wParam));
      return 0;
    case catalogue::WM_UPDATEDONE:
      testJournal("timing update-done " + std::to_string(g_get_monotonic_time() / 1000));
      noteUpdateResult(static_cast<int>(static_cast<std::intptr_t>(wParam)));
      pageState_ = PageMain;
      buildProvidersPanel();
      return 0;
    default:
      if (id >= engine::WM_TEST_PROGRESS && id <= engine::WM_TEST_ASK_ERROR) return OnTestMessage(id, wParam, lParam);
      return HtmlDialog::windowProc(id, wParam, lParam);
  }
}

void MainWindow::onEnterKey() {
  switch (pageState_) {
    case PageMain: runScript("StartTestClicked();"); break;
    case PageTesting: runScript("ShowResultsIfFinished();"); break;
    case PageResults: OnViewReport(); break;
    default: break;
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
  endTestRun();
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  {
    std::lock_guard lock(catalogue);
    catalogue.removeDerived();
  }
  catalogue::saveCatalogue(catalogue, catalogueFile_);  // a failed save is not reported
  testJournal("catalogue saved");
}

}  // namespace qv::ui
