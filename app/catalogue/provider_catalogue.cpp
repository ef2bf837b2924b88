#include "provider_catalogue.h"

#include <atomic>

namespace qv::catalogue {

std::int32_t nextGuid() {
  static std::atomic<std::int32_t> counter{1};
  return counter.fetch_add(1);
}

ProviderCatalogue& ProviderCatalogue::instance() {
  static ProviderCatalogue catalogue;
  return catalogue;
}

Provider* ProviderCatalogue::find(std::int32_t guid) {
  std::lock_guard lock(mutex_);
  for (auto& p : providers_)
    if (p->guid == guid) return p.get();
  return nullptr;
}

void ProviderCatalogue::remove(std::int32_t guid) {
  std::lock_guard lock(mutex_);
  for (auto it = providers_.begin(); it != providers_.end(); ++it) {
    if ((*it)->guid == guid) {
      providers_.erase(it);
      return;
    }
  }
}

void ProviderCatalogue::removeDerived() {
  std::lock_guard lock(mutex_);
  providers_.remove_if([](const auto& p) { return p->derived; });
}

void ProviderCatalogue::removePredefined() {
  std::lock_guard lock(mutex_);
  providers_.remove_if([](const auto& p) { return !p->editable; });
}

Provider& ProviderCatalogue::addFront() {
  std::lock_guard lock(mutex_);
  auto provider = std::make_unique<Provider>();
  provider->guid = nextGuid();
  providers_.push_front(std::move(provider));
  return *providers_.front();
}

Provider& ProviderCatalogue::addBack() {
  std::lock_guard lock(mutex_);
  auto provider = std::make_unique<Provider>();
  provider->guid = nextGuid();
  providers_.push_back(std::move(provider));
  return *providers_.back();
}

}  // namespace qv::catalogue
