// The counting allocator behind heapUseOf.
#include "tests/support/heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// The C library's own allocator entry points, called directly so that the replacements below pass
// through to it without calling themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Shared by every thread: while counting is set, each allocation and release on any thread is
// counted, not only those on the thread running the work.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// A place for a debugger's breakpoint: its callers are the culprits.
[[gnu::noinline]] void heapUsedOnTheAudioPath() { asm volatile(""); }

// Counts before the allocation is attempted, so a request that then fails still counts as one.
inline void countAllocation() {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    heapUsedOnTheAudioPath();
  }
}
// Freeing a null pointer is no release and is not counted.
inline void countRelease(void* pointer) {
  if (pointer != nullptr && counting.load(std::memory_order_relaxed)) {
    releases.fetch_add(1, std::memory_order_relaxed);
    heapUsedOnTheAudioPath();
  }
}

// Plain operator new passes an alignment of 0, which takes the malloc branch, so only over-aligned
// requests go to memalign. A size of 0 becomes 1 so that new still gets a distinct pointer rather
// than a possible null.
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  countAllocation();
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t) ? __libc_malloc(size)
                                                   : __libc_memalign(alignment, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// The C allocator. The build hides symbols by default; these must be seen by the
// shared libraries (FFTW allocates through memalign).
#define VISIBLE __attribute__((visibility("default")))
extern "C" {
VISIBLE void* malloc(std::size_t size) {
  countAllocation();
  return __libc_malloc(size);
}
VISIBLE void* calloc(std::size_t count, std::size_t size) {
  countAllocation();
  return __libc_calloc(count, size);
}
// Each realloc counts as one allocation and no release, whatever it does to the block.
VISIBLE void* realloc(void* pointer, std::size_t size) {
  countAllocation();
  return __libc_realloc(pointer, size);
}
VISIBLE void free(void* pointer) {
  countRelease(pointer);
  __libc_free(pointer);
}
VISIBLE void* memalign(std::size_t alignment, std::size_t size) {
  countAllocation();
  return __libc_memalign(alignment, size);
}
VISIBLE void* aligned_alloc(std::size_t alignment, std::size_t size) {
  countAllocation();
  return __libc_memalign(alignment, size);
}
VISIBLE int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  countAllocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}
}

// The C++ allocator.
VISIBLE void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
VISIBLE void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
VISIBLE void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
VISIBLE void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
// The nothrow forms turn the bad_alloc from allocateOrThrow into a null return.
VISIBLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocateOrThrow(size, 0);
  } catch (...) {
    return nullptr;
  }
}
VISIBLE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocateOrThrow(size, 0);
  } catch (...) {
    return nullptr;
  }
}
// Every delete goes through the replaced free, so each non-null one counts as a release; the size
// and alignment are not needed to free.
VISIBLE void operator delete(void* p) noexcept { free(p); }
VISIBLE void operator delete[](void* p) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::size_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::size_t) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }

// The counters are reset before counting starts and read after it stops, so only what happens
// between the two stores, on any thread, is in the result; the caller's building of work is
// outside it.
HeapUse heapUseOf(const std::function<void()>& work) {
  allocations = 0;
  releases = 0;
  counting = true;
  work();
  counting = false;
  return {allocations.load(), releases.load()};
}
