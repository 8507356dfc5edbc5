// Discrete wavelet transforms with periodic boundary ("periodization").
//
// One analysis level over M samples (filter length F, c = F/2, indices mod M):
//   a[k] = sum_j decLo[j] * x[2k + c - j],  d[k] = the same with decHi,
// and one synthesis level:
//   x[2k + j - c + 1] += a[k] * recLo[j] + d[k] * recHi[j].
// The coefficients are laid out [A_L | D_L | ... | D_1], PyWavelets' wavedec order.
//
// How the work is arranged:
// - Each analysis level first splits its input into even and odd samples in the
//   workspace; then a[k] and d[k] read both halves at k plus a fixed offset per
//   tap, so the inner loops run over consecutive k and vectorise. Each output sums
//   its taps in order j = 0 .. F-1 in float, the same order at the edges (where
//   the index wraps) as inside, so the result does not depend on where a value
//   lies or which instruction set ran.
// - Each synthesis level copies its approximation and detail inputs into the
//   workspace and gathers every output from them: even and odd outputs each take
//   half the taps, one float sum per output.
// - Because every level reads its input only from the workspace once the first
//   copy is made, source and target may be the same array.
// The workspace (2^order floats, attached by the owner) is the only scratch:
// nothing is allocated here.
//
// Bad requests (documented on nspsWtInit's statuses in wavelet_status.h): a state
// that is not valid, or whose workspace has since been replaced by a smaller one,
// transforms as the identity (source copied to target) when its order is within
// kMinWaveletOrder..kMaxWaveletOrder, and writes nothing otherwise; a null target
// is left alone; a null source gives zeros.
#include <algorithm>
#include <cstring>

#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "signal/wavelet_filters.h"
#include "signal/wavelet_kernels.h"
#include "signal/wavelet_status.h"

namespace {

// Outputs computed together, their sums kept in two small arrays on the stack.
constexpr int kBlock = 256;

// The index brought into 0 .. period-1. Edge outputs are within a filter length
// of the ends, so a few additions do it (a division would cost more than the
// products it serves).
inline int wrap(int index, int period) {
  while (index < 0) index += period;
  while (index >= period) index -= period;
  return index;
}

// The inner loops, with the promise that the running sums and the inputs never
// share memory, so that they compile to straight vector code.
[[gnu::always_inline]] inline void addTap(float* __restrict a, float* __restrict d,
                                          const float* __restrict x, float lo, float hi, int count) {
  for (int i = 0; i < count; ++i) {
    a[i] += lo * x[i];
    d[i] += hi * x[i];
  }
}

[[gnu::always_inline]] inline void addSynthesisTap(float* __restrict sum, const float* __restrict a,
                                                   const float* __restrict d, float lo, float hi,
                                                   int count) {
  for (int i = 0; i < count; ++i) sum[i] += a[i] * lo + d[i] * hi;
}

struct Tap {
  const float* source;  // the even or the odd half
  int offset;           // input index = output index + offset
  float lo;
  float hi;
};

// a[k], d[k] for k = 0 .. half-1 from the split input (even[], odd[], each half long).
[[gnu::always_inline]] inline void analyseLevel(const float* even, const float* odd, int half,
                                                const float* decLo, const float* decHi, int length,
                                                float* approximation, float* detail) {
  const int centre = length / 2;
  Tap taps[kWaveletMaxTaps];
  int lowest = 0;
  int highest = 0;
  for (int j = 0; j < length; ++j) {
    const int shift = centre - j;  // input index 2k + shift
    const bool evenTap = (shift % 2) == 0;
    taps[j] = Tap{evenTap ? even : odd, evenTap ? shift / 2 : (shift - 1) / 2, decLo[j], decHi[j]};
    lowest = std::min(lowest, taps[j].offset);
    highest = std::max(highest, taps[j].offset);
  }
  const int begin = std::min(-lowest, half);
  const int end = std::max(begin, half - highest);

  auto edge = [&](int k) {
    float a = 0.0f;
    float d = 0.0f;
    for (int j = 0; j < length; ++j) {
      const float x = taps[j].source[wrap(k + taps[j].offset, half)];
      a += taps[j].lo * x;
      d += taps[j].hi * x;
    }
    approximation[k] = a;
    detail[k] = d;
  };
  for (int k = 0; k < begin; ++k) edge(k);
  for (int k0 = begin; k0 < end; k0 += kBlock) {
    const int count = std::min(kBlock, end - k0);
    float a[kBlock];
    float d[kBlock];
    for (int i = 0; i < count; ++i) a[i] = 0.0f;
    for (int i = 0; i < count; ++i) d[i] = 0.0f;
    for (int j = 0; j < length; ++j) {
      addTap(a, d, taps[j].source + k0 + taps[j].offset, taps[j].lo, taps[j].hi, count);
    }
    for (int i = 0; i < count; ++i) approximation[k0 + i] = a[i];
    for (int i = 0; i < count; ++i) detail[k0 + i] = d[i];
  }
  for (int k = end; k < half; ++k) edge(k);
}

struct SynthesisTap {
  int offset;  // input index = output index - offset
  float lo;
  float hi;
};

// out[0 .. 2*half-1] from a[] and d[], each half long.
[[gnu::always_inline]] inline void synthesiseLevel(const float* approximation, const float* detail,
                                                   int half, const float* recLo, const float* recHi,
                                                   int length, float* out) {
  const int centre = length / 2;
  // Output 2m takes the taps with j - c + 1 even, output 2m + 1 those with j - c even.
  SynthesisTap evenTaps[kWaveletMaxTaps / 2];
  SynthesisTap oddTaps[kWaveletMaxTaps / 2];
  int evenCount = 0;
  int oddCount = 0;
  int lowest = 0;
  int highest = 0;
  for (int j = 0; j < length; ++j) {
    const int shift = j - centre + 1;  // output index 2k + shift
    if (shift % 2 == 0) {
      evenTaps[evenCount++] = SynthesisTap{shift / 2, recLo[j], recHi[j]};
      lowest = std::min(lowest, shift / 2);
      highest = std::max(highest, shift / 2);
    } else {
      oddTaps[oddCount++] = SynthesisTap{(shift - 1) / 2, recLo[j], recHi[j]};
      lowest = std::min(lowest, (shift - 1) / 2);
      highest = std::max(highest, (shift - 1) / 2);
    }
  }
  const int begin = std::min(highest, half);
  const int end = std::max(begin, half + lowest);

  auto edge = [&](int m) {
    float even = 0.0f;
    for (int t = 0; t < evenCount; ++t) {
      const int k = wrap(m - evenTaps[t].offset, half);
      even += approximation[k] * evenTaps[t].lo + detail[k] * evenTaps[t].hi;
    }
    float odd = 0.0f;
    for (int t = 0; t < oddCount; ++t) {
      const int k = wrap(m - oddTaps[t].offset, half);
      odd += approximation[k] * oddTaps[t].lo + detail[k] * oddTaps[t].hi;
    }
    out[2 * m] = even;
    out[2 * m + 1] = odd;
  };
  for (int m = 0; m < begin; ++m) edge(m);
  for (int m0 = begin; m0 < end; m0 += kBlock) {
    const int count = std::min(kBlock, end - m0);
    float even[kBlock];
    float odd[kBlock];
    for (int i = 0; i < count; ++i) even[i] = 0.0f;
    for (int i = 0; i < count; ++i) odd[i] = 0.0f;
    for (int t = 0; t < evenCount; ++t) {
      const int at = m0 - evenTaps[t].offset;
      addSynthesisTap(even, approximation + at, detail + at, evenTaps[t].lo, evenTaps[t].hi, count);
    }
    for (int t = 0; t < oddCount; ++t) {
      const int at = m0 - oddTaps[t].offset;
      addSynthesisTap(odd, approximation + at, detail + at, oddTaps[t].lo, oddTaps[t].hi, count);
    }
    float* o = out + 2 * m0;
    for (int i = 0; i < count; ++i) {
      o[2 * i] = even[i];
      o[2 * i + 1] = odd[i];
    }
  }
  for (int m = end; m < half; ++m) edge(m);
}

[[gnu::always_inline]] inline void decomposeLevels(const NSPWtState& state, const float* source,
                                                   float* target) {
  const int n = 1 << state.order;
  float* work = state.workspace;
  const float* input = source;
  for (int level = 0, length = n; level < state.levels; ++level, length /= 2) {
    const int half = length / 2;
    for (int i = 0; i < half; ++i) work[i] = input[2 * i];
    for (int i = 0; i < half; ++i) work[half + i] = input[2 * i + 1];
    analyseLevel(work, work + half, half, state.decLo, state.decHi, state.filterLength, target,
                 target + half);
    input = target;
  }
}

[[gnu::always_inline]] inline void reconstructLevels(const NSPWtState& state,
                                                     const float* coefficients, float* target) {
  const int n = 1 << state.order;
  float* work = state.workspace;
  const float* approximation = coefficients;
  for (int half = n >> state.levels; half < n; half *= 2) {
    std::memmove(work, approximation, sizeof(float) * static_cast<std::size_t>(half));
    std::memmove(work + half, coefficients + half, sizeof(float) * static_cast<std::size_t>(half));
    synthesiseLevel(work, work + half, half, state.recLo, state.recHi, state.filterLength, target);
    approximation = target;
  }
}

}  // namespace

namespace signal_wavelet {

void decomposePortable(const NSPWtState& state, const float* source, float* target) {
  decomposeLevels(state, source, target);
}
[[gnu::target("avx2")]] void decomposeAvx2(const NSPWtState& state, const float* source,
                                           float* target) {
  decomposeLevels(state, source, target);
}
void reconstructPortable(const NSPWtState& state, const float* coefficients, float* target) {
  reconstructLevels(state, coefficients, target);
}
[[gnu::target("avx2")]] void reconstructAvx2(const NSPWtState& state, const float* coefficients,
                                             float* target) {
  reconstructLevels(state, coefficients, target);
}

}  // namespace signal_wavelet

namespace {

bool orderInRange(int order) { return order >= kMinWaveletOrder && order <= kMaxWaveletOrder; }

// Everything a transform relies on, checked again on every call: the state may
// have been changed (a new workspace attached) since nspsWtInit accepted it.
bool usable(const NSPWtState& state) {
  return state.valid == 1 && orderInRange(state.order) && state.levels >= 0 &&
         state.levels <= state.order && state.filterLength >= 2 &&
         state.filterLength <= kWaveletMaxTaps && state.filterLength % 2 == 0 &&
         state.workspace != nullptr && state.workspaceLength >= (1 << state.order);
}

// The answer for a state that cannot transform: the identity over 2^order samples
// when that length is known, nothing otherwise.
void passThrough(const NSPWtState* state, const float* source, float* target) {
  if (state == nullptr || !orderInRange(state->order)) return;
  const std::size_t n = std::size_t{1} << state->order;
  if (source == nullptr) {
    std::memset(target, 0, n * sizeof(float));
  } else {
    std::memmove(target, source, n * sizeof(float));
  }
}

}  // namespace

const WaveletFilterBank* findWaveletFilterBank(int family, int param1, int param2) {
  const bool pairs = family == NSP_BSpline || family == NSP_BSplineDual;
  const bool orders = family == NSP_Daublet || family == NSP_Symmlet || family == NSP_Coiflet;
  for (int i = 0; i < kWaveletFilterBankCount; ++i) {
    const WaveletFilterBank& bank = kWaveletFilterBanks[i];
    if (bank.family != family) continue;
    if (pairs && (bank.param1 != param1 || bank.param2 != param2)) continue;
    if (orders && bank.param1 != param1) continue;
    return &bank;
  }
  return nullptr;
}

void nspsWtAttachWorkspace(NSPWtState* state, float* workspace, int length) {
  if (state == nullptr) return;
  state->workspace = workspace;
  state->workspaceLength = (workspace == nullptr || length < 0) ? 0 : length;
}

int nspsWtInit(int param1, int param2, int order, int levels, NSPWtState* state, int family) {
  if (state == nullptr) return kWtNoState;
  state->valid = 0;
  state->family = family;
  state->param1 = param1;
  state->param2 = param2;
  state->order = order;
  state->levels = levels;
  state->filterLength = 0;
  if (!orderInRange(order)) return kWtBadOrder;
  if (levels < 0 || levels > order) return kWtBadLevels;
  const WaveletFilterBank* bank = findWaveletFilterBank(family, param1, param2);
  if (bank == nullptr) return kWtBadWavelet;
  if (state->workspace == nullptr || state->workspaceLength < (1 << order)) return kWtNoWorkspace;
  state->filterLength = bank->length;
  for (int j = 0; j < kWaveletMaxTaps; ++j) {
    const bool tap = j < bank->length;
    state->decLo[j] = tap ? static_cast<float>(bank->decLo[j]) : 0.0f;
    state->decHi[j] = tap ? static_cast<float>(bank->decHi[j]) : 0.0f;
    state->recLo[j] = tap ? static_cast<float>(bank->recLo[j]) : 0.0f;
    state->recHi[j] = tap ? static_cast<float>(bank->recHi[j]) : 0.0f;
  }
  state->valid = 1;
  return kWtOk;
}

void nspsWtDecompose(const NSPWtState* state, const float* source, float* target) {
  if (target == nullptr) return;
  if (state == nullptr || source == nullptr || !usable(*state) || state->levels == 0) {
    passThrough(state, source, target);
    return;
  }
  if (signal_cpu::hasAvx2()) {
    signal_wavelet::decomposeAvx2(*state, source, target);
  } else {
    signal_wavelet::decomposePortable(*state, source, target);
  }
}

void nspsWtReconstruct(const NSPWtState* state, const float* coefficients, float* target) {
  if (target == nullptr) return;
  if (state == nullptr || coefficients == nullptr || !usable(*state) || state->levels == 0) {
    passThrough(state, coefficients, target);
    return;
  }
  if (signal_cpu::hasAvx2()) {
    signal_wavelet::reconstructAvx2(*state, coefficients, target);
  } else {
    signal_wavelet::reconstructPortable(*state, coefficients, target);
  }
}

void nspWtFree(NSPWtState* state) {
  // nspsWtInit takes nothing that needs giving back; the state just stops being
  // usable until the next nspsWtInit. The attached workspace stays attached.
  if (state != nullptr) state->valid = 0;
}
