// The float values every input path must give a defined answer for.
#pragma once

#include <limits>

namespace test_support {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
inline constexpr float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();
inline constexpr float kLargest = std::numeric_limits<float>::max();

// NaN, both infinities, both zeros, the smallest subnormal and the largest float.
inline constexpr float kSpecialFloats[] = {kNaN,  kInfinity,          -kInfinity, 0.0f,
                                           -0.0f, kSmallestSubnormal, kLargest};

}  // namespace test_support
