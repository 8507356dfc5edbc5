// Small helpers shared by the signal layer's tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/aligned_buffer.h"
#include "signal/signal_library.h"
#include "tests/support/bit_equality.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

// Float storage on the engine's cache-line boundary, optionally shifted by
// `offset` floats so a test can hand the transforms an array that is not SIMD
// aligned; zeroed, as the tests expect.
class TestBuffer {
 public:
  explicit TestBuffer(std::size_t count, std::size_t offset = 0)
      : storage_(count + offset), data_(storage_.data() + offset), size_(count) {
    for (std::size_t i = 0; i < count; ++i) data_[i] = 0.0f;
  }

  float* data() { return data_; }
  SCplx* complex() { return reinterpret_cast<SCplx*>(data_); }
  std::size_t size() const { return size_; }
  float& operator[](std::size_t i) { return data_[i]; }
  std::vector<float> values() const { return std::vector<float>(data_, data_ + size_); }

 private:
  AlignedBuffer storage_;
  float* data_;
  std::size_t size_;
};

// Distance of a float result from the exact value, in units of the spacing of
// floats at the exact value rounded to float (so 0.5 is the best a correctly
// rounded result can be off by).
inline double ulpError(float value, double exact) {
  const float rounded = static_cast<float>(exact);
  const float magnitude = std::fabs(rounded);
  const double spacing = static_cast<double>(std::nextafter(magnitude, std::numeric_limits<float>::infinity())) -
                         static_cast<double>(magnitude);
  return std::fabs(static_cast<double>(value) - exact) / spacing;
}
