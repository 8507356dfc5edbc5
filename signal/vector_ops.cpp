// Vector arithmetic and the Hann window.
//
// The element-wise calls are plain loops that the compiler turns into SIMD code;
// each element gets exactly one IEEE single-precision operation, so results do not
// depend on the instruction set the loop was compiled for.
//
// Shared rules: n <= 0 or a null pointer does nothing (reductions answer 0).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "signal/cpu_features.h"
#include "signal/signal_library.h"

namespace {

bool usable(const void* pointer, int n) { return pointer != nullptr && n > 0; }

}  // namespace

void nspsbZero(float* buffer, int n) {
  if (!usable(buffer, n)) return;
  for (int i = 0; i < n; ++i) buffer[i] = 0.0f;
}

void nspsbSet(float value, float* buffer, int n) {
  if (!usable(buffer, n)) return;
  for (int i = 0; i < n; ++i) buffer[i] = value;
}

void nspsbCopy(const float* source, float* target, int n) {
  if (!usable(source, n) || target == nullptr) return;
  // Overlapping ranges copy as if through a temporary.
  std::memmove(target, source, static_cast<std::size_t>(n) * sizeof(float));
}

// The element-wise loops once per instruction set (see cpu_features.h), picked at
// load time: the same single operation on each element, so the same bits.
namespace {

#define TOVRASK_ELEMENTWISE_BUILD(suffix, attributes)                                  \
  attributes void add2##suffix(const float* source, float* target, int n) {            \
    for (int i = 0; i < n; ++i) target[i] += source[i];                                 \
  }                                                                                     \
  attributes void sub2##suffix(const float* source, float* target, int n) {            \
    for (int i = 0; i < n; ++i) target[i] -= source[i];                                 \
  }                                                                                     \
  attributes void mpy1##suffix(float value, float* target, int n) {                    \
    for (int i = 0; i < n; ++i) target[i] *= value;                                     \
  }                                                                                     \
  attributes void mpy2##suffix(const float* source, float* target, int n) {            \
    for (int i = 0; i < n; ++i) target[i] *= source[i];                                 \
  }                                                                                     \
  /* fabsf clears the sign bit: -0 becomes +0 and a NaN stays a NaN. */                \
  attributes void abs2##suffix(const float* source, float* target, int n) {            \
    for (int i = 0; i < n; ++i) target[i] = std::fabs(source[i]);                       \
  }

TOVRASK_ELEMENTWISE_BUILD(Portable, )
TOVRASK_ELEMENTWISE_BUILD(Avx2, [[gnu::target("avx2")]])
TOVRASK_ELEMENTWISE_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]])
#undef TOVRASK_ELEMENTWISE_BUILD

}  // namespace

void nspsbAdd2(const float* source, float* target, int n) {
  if (!usable(source, n) || target == nullptr) return;
  signal_cpu::bestKernel(add2Avx512, add2Avx2, add2Portable)(source, target, n);
}

void nspsbSub2(const float* source, float* target, int n) {
  if (!usable(source, n) || target == nullptr) return;
  signal_cpu::bestKernel(sub2Avx512, sub2Avx2, sub2Portable)(source, target, n);
}

void nspsbMpy1(float value, float* target, int n) {
  if (!usable(target, n)) return;
  signal_cpu::bestKernel(mpy1Avx512, mpy1Avx2, mpy1Portable)(value, target, n);
}

void nspsbMpy2(const float* source, float* target, int n) {
  if (!usable(source, n) || target == nullptr) return;
  signal_cpu::bestKernel(mpy2Avx512, mpy2Avx2, mpy2Portable)(source, target, n);
}

void nspsbAbs2(const float* source, float* target, int n) {
  if (!usable(source, n) || target == nullptr) return;
  signal_cpu::bestKernel(abs2Avx512, abs2Avx2, abs2Portable)(source, target, n);
}

// The sum is kept in double: every float converts exactly, and for the frame
// lengths the engine uses (a few thousand values) the accumulated error stays far
// below half a float ulp of the mean, so the answer is the correctly rounded mean
// except in contrived cases of heavy cancellation. Four partial sums let the loop
// run without waiting on one chain of additions.
float nspsMean(const float* buffer, int n) {
  if (!usable(buffer, n)) return 0.0f;
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    sums[0] += buffer[i];
    sums[1] += buffer[i + 1];
    sums[2] += buffer[i + 2];
    sums[3] += buffer[i + 3];
  }
  for (; i < n; ++i) sums[0] += buffer[i];
  const double total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  return static_cast<float>(total / static_cast<double>(n));
}

// NaN entries are skipped; the answer is NaN only when every entry is NaN. The
// comparison "x > best" is false for a NaN, so the main loop ignores them without
// a branch; -0 and +0 compare equal, and whichever is met first is kept.
float nspsMax(const float* buffer, int n) {
  if (!usable(buffer, n)) return 0.0f;
  constexpr float kNegInf = -std::numeric_limits<float>::infinity();
  float best[8] = {kNegInf, kNegInf, kNegInf, kNegInf, kNegInf, kNegInf, kNegInf, kNegInf};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int lane = 0; lane < 8; ++lane) {
      const float x = buffer[i + lane];
      best[lane] = x > best[lane] ? x : best[lane];
    }
  }
  for (; i < n; ++i) best[0] = buffer[i] > best[0] ? buffer[i] : best[0];
  float result = best[0];
  for (int lane = 1; lane < 8; ++lane) result = best[lane] > result ? best[lane] : result;
  if (result == kNegInf) {
    // Either a real -inf or nothing but NaNs.
    for (int j = 0; j < n; ++j) {
      if (!std::isnan(buffer[j])) return kNegInf;
    }
    return std::numeric_limits<float>::quiet_NaN();
  }
  return result;
}

// Periodic Hann window, w[k] = 0.5 - 0.5 cos(2 pi k / n). The window value and the
// product are formed in double and rounded once, so each element is the float
// nearest to buffer[k] * w[k]. The angle is reduced to the first half period
// (w[k] = w[n - k]) so that mirrored elements get bit-identical weights.
void nspsWinHann(float* buffer, int n) {
  if (!usable(buffer, n)) return;
  constexpr double kTwoPi = 6.283185307179586476925286766559;
  const double length = static_cast<double>(n);
  for (int k = 0; k < n; ++k) {
    const int folded = (2 * static_cast<long long>(k) <= n) ? k : n - k;
    const double weight = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(folded) / length);
    buffer[k] = static_cast<float>(static_cast<double>(buffer[k]) * weight);
  }
}
