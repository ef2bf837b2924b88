// What a bandwidth estimate rests on, as the path characterisation reports it beside its figure:
// whether the figure is a lower bound, and the fit of round trip against request size it came from.
#pragma once

#include <cstdint>
#include <string>

namespace qv::engine {

struct BandwidthBasis {
  // The figure is a lower bound: the path is faster than the series resolves ("at least N").
  bool atLeast = false;
  std::int32_t sizes = 0;  // request sizes the fit rests on; 0 when the probe gave no fit
  double slopeMicrosPerByte = 0;
  double fit = 0;  // the share of the minima's spread that the line explains (R²), 0 to 1
};

// From PM_PATHCHAR_RESULT's second parameter (0 from a probe that reports no basis).
BandwidthBasis bandwidthBasis(std::intptr_t resultParameter);

// "N" or "at least N": the figure as the user reads it, in kbit/s.
std::string bandwidthFigure(std::int32_t kbps, bool atLeast);

}  // namespace qv::engine
