#include "engine/results_rows.h"

#include <mutex>

#include "engine/format_rules.h"

namespace qv::engine {

ResultsRow resultsRow(const TestJob& job, std::int32_t guid) {
  ResultsRow row;
  row.name = job.displayName;
  row.guid = guid;
  row.latency = job.pingResult();
  row.bandwidth = job.routeResult();
  row.measuredBandwidth = job.measuredBandwidth;
  row.bandwidthAtLeast = job.bandwidthBasis.atLeast;
  row.requiredBandwidth = job.requiredBandwidth;
  if (job.portsStatus != RES_OK) {
    row.ports = job.portsStatus;
  } else {
    switch (formatsVerdict(job)) {
      case kFormatAvailable: row.ports = RES_OK; break;
      case kNoFormatAvailable: row.ports = RES_FAIL; break;
      case kNoFormatChosen: row.ports = job.portsResult() == RES_OK ? RES_OK : RES_FAIL; break;
    }
  }
  return row;
}

std::vector<ResultsRow> resultsRows(TestRun& run, const catalogue::ProviderCatalogue& catalogue, bool singleHostMode,
                                    std::int32_t singleHostGuid) {
  std::lock_guard lock(run);
  std::vector<std::int32_t> guids;
  if (singleHostMode) {
    guids.push_back(singleHostGuid);
    for (const auto& p : catalogue.providers())
      if (p->derived) guids.push_back(p->guid);
  } else {
    for (const auto& p : catalogue.providers())
      if (p->checks & catalogue::CHK_SELF) guids.push_back(p->guid);
  }
  std::vector<ResultsRow> rows;
  for (std::int32_t guid : guids) {
    const TestJob* job = run.find(guid);
    if (!job) break;
    rows.push_back(resultsRow(*job, guid));
  }
  return rows;
}

std::string_view resultWord(StageStatus result) {
  switch (result) {
    case RES_OK: return "OK";
    case RES_FAIL:
    case RES_LFAIL: return "Failed";
    case RES_CANCELLED: return "Cancelled";
    case RES_NOT_PERFORMED: return "Not performed";
  }
  return {};
}

}  // namespace qv::engine
