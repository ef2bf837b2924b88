// The results of one provider's test as an XML document: the input of the report stylesheet.
// Element and attribute names, their order and their values are the contract with it.
#pragma once

#include <string_view>

#include "catalogue/xml_document.h"
#include "engine/job_record.h"

namespace qv::reports {

// "ok", "failed", "cancel" or "undone" for a stored stage status.
std::string_view statusWord(engine::StageStatus status);

// Fills the job's TCP port names, then builds the document's "root" element from the job and
// makes it the document element. Empty when the document could not be built.
xml::Node buildResultsDocument(engine::TestJob& job, xml::Document& document);

}  // namespace qv::reports
