#include "engine/bandwidth_basis.h"

#include "qvapi.h"

namespace qv::engine {

BandwidthBasis bandwidthBasis(std::intptr_t resultParameter) {
  const auto l = static_cast<unsigned long long>(resultParameter);
  BandwidthBasis basis;
  basis.atLeast = QvPathcharAtLeast(l) != 0;
  basis.sizes = static_cast<std::int32_t>(QvPathcharSizes(l));
  basis.fit = QvPathcharFit(l) / 10000.0;
  basis.slopeMicrosPerByte = static_cast<double>(QvPathcharSlopePs(l)) / 1e6;
  return basis;
}

std::string bandwidthFigure(std::int32_t kbps, bool atLeast) {
  return (atLeast ? "at least " : "") + std::to_string(kbps);
}

}  // namespace qv::engine
