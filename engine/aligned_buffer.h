// A fixed-length float array on a cache-line boundary, allocated once and owned.
// The alignment lets the Fourier transforms take their fastest path on every buffer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

class AlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 64;

  AlignedBuffer() = default;
  explicit AlignedBuffer(std::size_t count) { allocate(count); }
  ~AlignedBuffer() { std::free(data_); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  void allocate(std::size_t count) {
    std::free(data_);
    data_ = nullptr;
    const std::size_t bytes = (count * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    data_ = static_cast<float*>(std::aligned_alloc(kAlignment, bytes));
    if (data_ == nullptr) throw std::bad_alloc();
    size_ = count;
  }

  float* data() { return data_; }
  const float* data() const { return data_; }
  std::size_t size() const { return size_; }
  float& operator[](std::size_t i) { return data_[i]; }
  const float& operator[](std::size_t i) const { return data_[i]; }
  operator float*() { return data_; }  // NOLINT: buffers are handed to C-style calls
  operator const float*() const { return data_; }  // NOLINT

 private:
  float* data_ = nullptr;
  std::size_t size_ = 0;
};
