// A setting shared between the audio thread and the threads that change it.
// Every setting is a single 32-bit word with no ordering against the others,
// so relaxed loads and stores are all it needs; they compile to plain moves.
#pragma once

#include <atomic>

template <typename T>
class Relaxed {
 public:
  Relaxed() : value_(T{}) {}
  Relaxed(T initial) : value_(initial) {}  // NOLINT: reads like the plain value it stands for
  Relaxed(const Relaxed&) = delete;
  Relaxed& operator=(const Relaxed&) = delete;

  operator T() const { return value_.load(std::memory_order_relaxed); }
  T load() const { return value_.load(std::memory_order_relaxed); }
  Relaxed& operator=(T next) {
    value_.store(next, std::memory_order_relaxed);
    return *this;
  }

 private:
  static_assert(std::atomic<T>::is_always_lock_free);
  std::atomic<T> value_;
};
