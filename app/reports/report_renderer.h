// A provider's report: its results document turned into an HTML page by the report stylesheet.
#pragma once

#include <string>

#include "engine/job_record.h"

namespace qv::reports {

// The page as UTF-8 HTML; empty when the document or the stylesheet could not be made or the
// transformation failed. Fills the job's port names, as building its results document does.
std::string renderReport(engine::TestJob& job);

}  // namespace qv::reports
