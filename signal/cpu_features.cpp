#include "signal/cpu_features.h"

namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before libgcc's own initialiser
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

bool detectAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
#else
  return false;
#endif
}

// Set during static initialisation, before any effect can be constructed.
const bool gHasAvx2 = detectAvx2();
const bool gHasAvx512 = detectAvx512();

}  // namespace

namespace signal_cpu {

bool hasAvx2() { return gHasAvx2; }
bool hasAvx512() { return gHasAvx512; }

}  // namespace signal_cpu
