// Bit-for-bit comparison of sample arrays: what "unchanged output" means here.
// NaNs compare by their bits and +0 differs from -0, unlike ==.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same bits, or NaN both: for results where which NaN comes out is the
// compiler's or the instruction set's choice (a sum of two NaNs keeps either
// operand's payload), not the code's.
inline bool sameBitsOrBothNaN(float a, float b) {
  return sameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

// An empty vector's data() may be null, which memcmp must not be given even for
// zero bytes.
inline bool sameBits(const float* a, const float* b, std::size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0;
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && sameBits(a.data(), b.data(), a.size());
}

// The first index whose bits differ, or n when none does.
inline std::size_t firstBitDifference(const float* a, const float* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::memcmp(a + i, b + i, sizeof(float)) != 0) return i;
  return n;
}

// The first index whose bits differ, the shorter length where one array ends
// first, or -1 where the two are the same.
inline int64_t firstBitDifference(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  const std::size_t i = firstBitDifference(a.data(), b.data(), common);
  if (i == common && a.size() == b.size()) return -1;
  return static_cast<int64_t>(i);
}

}  // namespace test_support
