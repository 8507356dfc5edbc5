// Bit-for-bit comparison of sample arrays: what "unchanged output" means here.
// NaNs compare by their bits and +0 differs from -0, unlike ==.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace test_support {

inline bool sameBits(const float* a, const float* b, std::size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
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

}  // namespace test_support
