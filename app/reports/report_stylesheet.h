// The report stylesheet, built into the library from app/resources/report.xsl.
#pragma once

#include <string_view>

namespace qv::reports {

std::string_view reportStylesheetText();

}  // namespace qv::reports
