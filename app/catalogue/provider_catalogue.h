// The process's catalogue of providers and the bandwidth that the tests require.
#pragma once

#include <list>
#include <memory>
#include <mutex>

#include "provider.h"

namespace qv::catalogue {

inline constexpr std::int32_t kDefaultBandwidth = 128;

class ProviderCatalogue {
 public:
  using Providers = std::list<std::unique_ptr<Provider>>;

  // The one catalogue of the process, made on first use.
  static ProviderCatalogue& instance();

  ProviderCatalogue() = default;
  ProviderCatalogue(const ProviderCatalogue&) = delete;
  ProviderCatalogue& operator=(const ProviderCatalogue&) = delete;

  // Re-entrant for the thread that holds it.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

  Provider* find(std::int32_t guid);
  void remove(std::int32_t guid);
  void removeDerived();
  void removePredefined();
  // A blank provider with the next guid, at the front or the back.
  Provider& addFront();
  Provider& addBack();

  std::int32_t bandwidth() const { return bandwidth_; }
  void setBandwidth(std::int32_t kbps) { bandwidth_ = kbps; }

  // In display and file order; walk it holding the lock.
  const Providers& providers() const { return providers_; }
  std::size_t size() const { return providers_.size(); }

 private:
  std::recursive_mutex mutex_;
  Providers providers_;
  std::int32_t bandwidth_ = kDefaultBandwidth;
};

// Draws the next guid from the process-wide counter, which starts at 1 and never repeats.
std::int32_t nextGuid();

}  // namespace qv::catalogue
