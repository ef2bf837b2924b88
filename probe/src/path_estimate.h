// The bandwidth of a path from the round trips of sized echo requests, as a pure function of
// the samples.
//
// A request of s bytes that meets no queue takes base + s × (8/C_down + 8/C_up) seconds: it
// crosses the bottleneck whole one way and as a reply of the same size back. So the smallest
// round trip of each size (the one that met no queue) lies on a line whose slope is
// 8 (1/C_down + 1/C_up) seconds per byte, and 16 / slope is the capacity of a symmetric line
// with the same slope. A time-exceeded answer from a router is small: only the request carries
// the size, and the slope is 8 / C of the way out.
//
// What it cannot see: it measures capacity, not what other traffic leaves free, and it cannot
// tell the two directions apart (a 20/2 Mbit/s line reads about 3.6 Mbit/s). A token-bucket
// shaper passes sparse echoes at the line's rate, so the figure is the line's, not the shaper's.
#pragma once

#include <cstdint>
#include <vector>

#include "qv/platform/types.h"

namespace qv::probe {

struct PathSample {
  std::uint16_t size;    // bytes of the ICMP message sent
  std::uint32_t micros;  // its round trip
  bool oneWay = false;   // a router's time-exceeded answer: the size crossed one way only
};

struct PathEstimate {
  std::int32_t kbps = 0;  // the figure; 0 when there is none (no answers, or too few sizes)
  bool atLeast = false;   // kbps is a lower bound: the slope cannot be told from zero
  int sizes = 0;          // sizes whose minima the fit rests on
  double slopeMicrosPerByte = 0;
  double fit = 0;        // the share of the minima's spread that the line explains (R²), 0 to 1
  double halfWidth = 0;  // of the slope's interval, µs per byte (about two standard errors)

  // Whether the interval lies within ±fraction of the figure.
  bool resolvedWithin(double fraction) const;
};

// Sizes the fit needs before it gives any figure.
inline constexpr int kPathMinSizes = 8;

PathEstimate estimatePath(const std::vector<PathSample>& samples);

// Whether a shorter series may stop after this pass: its figure is known within ±10%, or (a
// path faster than the series resolves) it is a lower bound that moved less than 10% since the
// previous pass, or neither pass had answers enough for any figure.
bool pathEstimateStable(const PathEstimate& now, const PathEstimate& previous);

// What PM_PATHCHAR_RESULT's second parameter carries (qvapi.h's QvPathchar* read it back).
LParam encodePathEstimate(const PathEstimate& estimate);

}  // namespace qv::probe
