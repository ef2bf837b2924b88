#include "engine/run_records.h"

namespace qv::engine {

TestRun::~TestRun() {
  std::lock_guard guard(mutex_);
  jobs_.clear();
}

TestJob* TestRun::find(std::int32_t guid) const {
  const auto it = jobs_.find(guid);
  return it == jobs_.end() ? nullptr : it->second.get();
}

bool TestRun::insert(std::int32_t guid, std::unique_ptr<TestJob> job) {
  if (!job) return false;
  return jobs_.try_emplace(guid, std::move(job)).second;
}

}  // namespace qv::engine
