// The main page's providers panel: the table built from the catalogue, the clicks that change
// the catalogue, the active part, the bandwidth, and adding and editing providers.
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "add_provider_dialog.h"
#include "catalogue/provider_catalogue.h"
#include "dialog_resources.h"
#include "edit_provider_dialog.h"
#include "main_window.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "panel_script.h"
#include "resource_address.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

constexpr int kMissingFragmentExit = 700;

// The format bit of a table column (Flash MX, Quicktime, Real Media, Win Media); 0 for none.
std::uint32_t columnBit(std::int32_t column) { return column >= 0 && column <= 3 ? 1u << column : 0u; }

}  // namespace

void MainWindow::buildPanelScript() {
  const std::string name = pageName(kProvidersTableFragment);
  GBytes* bytes = testHidesResource(name) ? nullptr
                                          : g_resources_lookup_data((std::string(kResourcePrefix) + name).c_str(),
                                                                    G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) {
    // Without its table the main page is no use: say so and end at once, saving nothing.
    showMessageDialog(
        window(), "Failed load providers table source: " + std::to_string(ENOENT) + ".\nProgram will exit now", MB_OK);
    _exit(kMissingFragmentExit);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  panelScript_ = panelScriptFor(std::string_view(data, size));
  g_bytes_unref(bytes);
}

void MainWindow::buildProvidersPanel() {
  if (panelScript_.empty()) buildPanelScript();
  runScript(panelScript_);
  std::string script;
  {
    auto& catalogue = catalogue::ProviderCatalogue::instance();
    std::lock_guard lock(catalogue);
    catalogue.removeDerived();
    script = panelFillScript(catalogue.providers(), singleHost_, catalogue.bandwidth(), activePart_);
  }
  if (!updateNote_.empty()) script += ScriptCall("ShowUpdateNote").text(updateNote_).str();
  testJournal("providers panel");
  if (!testControlEnabled()) {
    runScript(script);
    return;
  }
  // For the benchmark: when the table has been laid out, after the work the fill left queued.
  runScript(script + "queueMicrotask(function () { document.getElementById('ProvsTable').offsetHeight; });",
            [] { testJournal("timing panel-drawn " + std::to_string(g_get_monotonic_time() / 1000)); });
}

void MainWindow::FormatCheck(std::int32_t checked, std::int32_t guid, std::int32_t column) {
  const std::uint32_t bit = columnBit(column);
  if (bit == 0) return;
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  std::lock_guard lock(catalogue);
  catalogue::Provider* provider = catalogue.find(guid);
  if (!provider) return;
  if (checked == 1) provider->checks |= bit;
  else provider->checks &= ~bit;
}

void MainWindow::ProvCheck(std::int32_t guid, std::int32_t checked) {
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  std::lock_guard lock(catalogue);
  for (const auto& p : catalogue.providers()) {
    if (p->guid != guid) continue;
    if (checked != 0) p->checks |= catalogue::CHK_SELF;
    else p->checks &= ~catalogue::CHK_SELF;
  }
}

void MainWindow::UpdateChecksInfo(std::int32_t guid, std::int32_t checks) {
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  std::lock_guard lock(catalogue);
  if (catalogue::Provider* provider = catalogue.find(guid)) provider->checks = static_cast<std::uint32_t>(checks);
}

void MainWindow::SaveBandwidth(std::int32_t bandwidth) {
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  std::lock_guard lock(catalogue);
  catalogue.setBandwidth(bandwidth);
}

void MainWindow::OnAddProvider() {
  AddProviderDialog dialog(window());
  if (dialog.runModal() != kAddProviderResult) return;
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  std::lock_guard lock(catalogue);
  catalogue::Provider& provider = catalogue.addBack();
  provider.name = dialog.result().name;
  provider.host = dialog.result().host;
  provider.address = dialog.result().address;
  provider.formats = catalogue::kAllFormats;
  provider.checks = catalogue::kAllFormats | catalogue::CHK_SELF;
  provider.editable = true;
  runScript(providerRowScript(provider, -1));
}

void MainWindow::EditProvider(std::int32_t row, std::int32_t guid) {
  // A row below 0 names no row of the table (-1 would ask the page for a free one, and the
  // provider would show twice).
  if (row < 0) return;
  auto& catalogue = catalogue::ProviderCatalogue::instance();
  // Held while the dialog runs: nothing else changes the provider under it.
  std::lock_guard lock(catalogue);
  catalogue::Provider* provider = catalogue.find(guid);
  if (!provider) return;
  EditProviderDialog dialog(*provider, window());
  switch (dialog.runModal()) {
    case kDeleteProviderResult:
      runScript(ScriptCall("DeleteProvider").number(row).str());
      catalogue.remove(guid);
      break;
    case kUpdateProviderResult:
      provider->name = dialog.result().name;
      provider->host = dialog.result().host;
      provider->address = dialog.result().address;
      runScript(providerRowScript(*provider, row));
      break;
    default: break;
  }
}

}  // namespace qv::ui
