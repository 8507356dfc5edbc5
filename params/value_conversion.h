// How a parameter value meets its band edges and becomes a count or an index.
#pragma once

#include <cmath>
#include <cstdint>

namespace params {

// The value a band edge is compared with: the 32-bit value widened, so the edge
// 0.3 lies below the 32-bit 0.3 (0.30000001). A NaN from the host counts as 0
// and so selects the row that 0 selects.
inline double bandValue(float v) { return std::isnan(v) ? 0.0 : static_cast<double>(v); }

// The truncation of p toward zero, kept within [low, high]. NaN gives low. The
// range is tested on the float, before any conversion could overflow.
inline int32_t truncateWithin(float p, int32_t low, int32_t high) {
  if (!(p > static_cast<float>(low))) return low;
  if (p >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(p);
}

}  // namespace params
