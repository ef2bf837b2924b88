// The results rows of a run, as the results page lists them: latency, bandwidth and ports for
// each tested provider, in the catalogue's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/provider_catalogue.h"
#include "engine/run_records.h"
#include "engine/stage_status.h"

namespace qv::engine {

struct ResultsRow {
  std::string name;
  std::int32_t guid = 0;
  StageStatus latency = RES_NOT_PERFORMED;
  StageStatus bandwidth = RES_NOT_PERFORMED;
  std::int32_t measuredBandwidth = 0;
  bool bandwidthAtLeast = false;  // measuredBandwidth is a lower bound
  std::int32_t requiredBandwidth = 0;
  StageStatus ports = RES_NOT_PERFORMED;
};

// Single-host runs: the single host, then the derived entries; otherwise the selected entries.
// The list stops at the first entry without a test record.
std::vector<ResultsRow> resultsRows(TestRun& run, const catalogue::ProviderCatalogue& catalogue, bool singleHostMode,
                                    std::int32_t singleHostGuid);

ResultsRow resultsRow(const TestJob& job, std::int32_t guid);

// "OK", "Failed", "Cancelled", "Not performed".
std::string_view resultWord(StageStatus result);

}  // namespace qv::engine
