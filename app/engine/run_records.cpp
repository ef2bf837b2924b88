#include "engine/run_records.h"

namespace qv::engine {

TestRun::~TestRun() {
  std::lock_guard guard(mutex_);
  jobs_.clear();
}

TestJob* TestRun::find(std::int32_t guid) const {
  std::lock_guard guard(mutex_);
  const auto it = jobs_.find(guid);
  return it == jobs_.end() ? nullptr : it->second.get();
}

bool TestRun::insert(std::int32_t guid, std::unique_ptr<TestJob> job) {
  if (!job) return false;
  std::lock_guard guard(mutex_);
  return jobs_.try_emplace(guid, std::move(job)).second;
}

std::vector<std::int32_t> TestRun::guids() const {
  std::lock_guard guard(mutex_);
  std::vector<std::int32_t> guids;
  guids.reserve(jobs_.size());
  for (const auto& entry : jobs_) guids.push_back(entry.first);
  return guids;
}

}  // namespace qv::engine
