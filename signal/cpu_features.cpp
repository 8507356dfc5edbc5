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

// Set during static initialisation, before any effect can be constructed.
const bool gHasAvx2 = detectAvx2();

}  // namespace

namespace signal_cpu {

bool hasAvx2() { return gHasAvx2; }

}  // namespace signal_cpu
