// Counts what a piece of work takes from the heap. Linking heap_counter.cpp into
// a test replaces the global operator new and delete and the C allocator's entry
// points with counting ones that pass through to the C library; sanitizers bring
// allocators of their own, so such tests are built without them.
#pragma once

#include <functional>

struct HeapUse {
  long allocations;
  long releases;
};

HeapUse heapUseOf(const std::function<void()>& work);

// Keeps the compiler from proving an allocation unused and leaving it out, as it
// may when the counting allocator is defined in another translation unit.
inline void keepAllocation(const void* pointer) { asm volatile("" : : "g"(pointer) : "memory"); }
