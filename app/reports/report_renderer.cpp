#include "reports/report_renderer.h"

#include "catalogue/xml_document.h"
#include "reports/report_stylesheet.h"
#include "reports/results_document.h"

namespace qv::reports {

std::string renderReport(engine::TestJob& job) {
  auto results = xml::Document::create();
  if (!results || !buildResultsDocument(job, *results)) return {};
  // Parsed for each report: a report is made on demand, and nothing is kept between them.
  auto stylesheet = xml::Stylesheet::fromText(reportStylesheetText());
  if (!stylesheet) return {};
  return stylesheet->apply(*results).value_or(std::string());
}

}  // namespace qv::reports
