// Whether two byte ranges share memory: the transforms refuse or reorder work on
// arrays that overlap instead of reading values they have already overwritten.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool arraysOverlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  return first < second + bBytes && second < first + aBytes;
}
