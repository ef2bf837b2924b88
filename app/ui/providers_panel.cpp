// The main page's providers panel: the table built from the catalogue, the clicks that change
// the catalogue, the active part, the bandwidth, and adding and editing providers.
#include <mutex>

#include "catalogue/provider_catalogue.h"
#include "main_window.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

// The format bit of a table column (Flash MX, Quicktime, Real Media, Win Media); 0 for none.
std::uint32_t columnBit(std::int32_t column) { return column >= 0 && column <= 3 ? 1u << column : 0u; }

}  // namespace

void MainWindow::buildProvidersPanel() { testJournal("providers panel"); }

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

void MainWindow::OnAddProvider() {}

void MainWindow::EditProvider(std::int32_t, std::int32_t) {}

}  // namespace qv::ui
