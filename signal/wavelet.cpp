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
//   its non-zero taps in order j = 0 .. F-1 in float, the same order at the edges
//   (where the index wraps) as inside, so the result does not depend on where a
//   value lies or which instruction set ran. Outputs whose inputs wrap around
//   (near the ends, and all of a level shorter than the filter) first copy the
//   few inputs they read, wrapped, into a short array and are then summed the
//   same way, so they vectorise too instead of wrapping one index at a time.
// - Each synthesis level copies its approximation and detail inputs into the
//   workspace and gathers every output from them: even and odd outputs each take
//   half the taps, one float sum per output.
// Zero taps are skipped, so a NaN or infinite sample reaches only the outputs
// that a non-zero tap connects it to (PyWavelets, multiplying by the zeros too,
// spreads NaN a little further).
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

// The taps of one kind of output, in the order they are summed (NSPWtTapList).
// Taps that are exactly zero (the padding of the spline families' short filters)
// are left out: for finite samples they add nothing, and dropping them saves up
// to half the work. Every level uses the same taps, so nspsWtInit lists them once,
// straight into the state (the engine sets a state up for every frame).
void clearTaps(NSPWtTapList& list) {
  list.count = 0;
  list.lowest = 0;
  list.highest = 0;
}

void addTap(NSPWtTapList& list, int input, int offset, float weight) {
  if (weight == 0.0f) return;
  list.taps[list.count++] = NSPWtTap{input, offset, weight};
  list.lowest = std::min(list.lowest, offset);
  list.highest = std::max(list.highest, offset);
}

// The two kinds of output a level computes (lowpass and highpass, or even and
// odd), and whether they read the same inputs in the same order with different
// weights, so that each input vector is loaded once for both.
using TapPair = NSPWtTapPair;

void finishPair(TapPair& pair) {
  int differing = pair.first.count == pair.second.count ? 0 : 1;
  for (int t = 0; t < std::min(pair.first.count, pair.second.count); ++t) {
    differing += pair.first.taps[t].input != pair.second.taps[t].input ||
                         pair.first.taps[t].offset != pair.second.taps[t].offset
                     ? 1
                     : 0;
  }
  pair.shared = differing == 0 ? 1 : 0;
  pair.lowest = std::min(pair.first.lowest, pair.second.lowest);
  pair.highest = std::max(pair.first.highest, pair.second.highest);
}

// a[k], d[k] read input index 2k + c - j through tap j, which is
// even[k + (c - j)/2] or odd[k + (c - j - 1)/2].
void listAnalysisTaps(const float* decLo, const float* decHi, int length, TapPair& pair) {
  const int centre = length / 2;
  clearTaps(pair.first);
  clearTaps(pair.second);
  for (int j = 0; j < length; ++j) {
    const int shift = centre - j;
    const bool evenInput = shift % 2 == 0;
    const int offset = evenInput ? shift / 2 : (shift - 1) / 2;
    addTap(pair.first, evenInput ? 0 : 1, offset, decLo[j]);
    addTap(pair.second, evenInput ? 0 : 1, offset, decHi[j]);
  }
  finishPair(pair);
}

// Tap j adds a[k] recLo[j] and d[k] recHi[j] to output 2k + j - c + 1: even
// outputs 2m take the taps with j - c + 1 even (k = m - (j - c + 1)/2), odd
// outputs 2m + 1 the others (k = m - (j - c)/2). Each output sums its
// approximation terms, then its detail terms, in tap order.
void listSynthesisTaps(const float* recLo, const float* recHi, int length, TapPair& pair) {
  const int centre = length / 2;
  clearTaps(pair.first);
  clearTaps(pair.second);
  for (const int input : {0, 1}) {
    const float* filter = input == 1 ? recHi : recLo;
    for (int j = 0; j < length; ++j) {
      const int shift = j - centre + 1;
      if (shift % 2 == 0) {
        addTap(pair.first, input, -shift / 2, filter[j]);
      } else {
        addTap(pair.second, input, -(shift - 1) / 2, filter[j]);
      }
    }
  }
  finishPair(pair);
}

// A tap made concrete for one stretch of outputs: output k reads source[k + offset].
struct Term {
  const float* source;
  int offset;
  float weight;
};

[[gnu::always_inline]] inline void resolve(const NSPWtTapList& list, const float* input0,
                                           const float* input1, int shift, Term* terms) {
  for (int t = 0; t < list.count; ++t) {
    const NSPWtTap& tap = list.taps[t];
    terms[t] = Term{tap.input == 0 ? input0 : input1, tap.offset + shift, tap.weight};
  }
}

// The vector types below never cross a call (every function using them is
// inlined into one instruction-set build), so their argument-passing ABI is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

// Sums of terms, kept in registers. A vector holds W consecutive outputs; each
// output's sum starts at +0 and adds weight * input term by term in list order,
// a float multiply then a float add (never fused), so lane i of a vector rounds
// exactly as a scalar sum of output i would, whatever W the build uses.
template <int W>
struct Lanes {
  typedef float Vector __attribute__((vector_size(W * sizeof(float))));

  [[gnu::always_inline]] static Vector load(const float* p) {
    Vector v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static void store(float* p, const Vector& v) {
    __builtin_memcpy(p, &v, sizeof v);
  }
};

// U vectors of outputs k0 .. k0 + U*W - 1 of one term list, into sum[].
template <int W, int U>
[[gnu::always_inline]] inline void sumVectors(const Term* terms, int termCount, int k0,
                                              float* sum) {
  using L = Lanes<W>;
  typename L::Vector acc[U] = {};
  for (int t = 0; t < termCount; ++t) {
    const float* x = terms[t].source + (k0 + terms[t].offset);
    const float w = terms[t].weight;
    for (int u = 0; u < U; ++u) acc[u] = acc[u] + w * L::load(x + u * W);
  }
  for (int u = 0; u < U; ++u) L::store(sum + u * W, acc[u]);
}

// The same for two term lists that read the same inputs in the same order with
// different weights: each input vector is loaded once for both sums.
template <int W, int U>
[[gnu::always_inline]] inline void sumVectorPairs(const Term* first, const Term* second,
                                                  int termCount, int k0, float* firstSum,
                                                  float* secondSum) {
  using L = Lanes<W>;
  typename L::Vector a[U] = {};
  typename L::Vector b[U] = {};
  for (int t = 0; t < termCount; ++t) {
    const float* x = first[t].source + (k0 + first[t].offset);
    const float wa = first[t].weight;
    const float wb = second[t].weight;
    for (int u = 0; u < U; ++u) {
      const typename L::Vector v = L::load(x + u * W);
      a[u] = a[u] + wa * v;
      b[u] = b[u] + wb * v;
    }
  }
  for (int u = 0; u < U; ++u) {
    L::store(firstSum + u * W, a[u]);
    L::store(secondSum + u * W, b[u]);
  }
}

// Four vectors at a time while they last, then single vectors. A remainder is
// not summed on its own (a single vector's sums are chains of dependent
// additions, slow to finish): the last group moves back to end with the
// outputs, writing some outputs twice with the same value.
constexpr int kUnroll = 4;

// Outputs k0 .. k0+count-1 (count 0 or at least W) whose inputs lie in place, of
// both lists, into firstSum[] and secondSum[] (output k0 + i at index i).
template <int W, int U>
[[gnu::always_inline]] inline void groupSums(const TapPair& pair, const Term* first,
                                             const Term* second, int k, float* firstSum,
                                             float* secondSum) {
  if (pair.shared) {
    sumVectorPairs<W, U>(first, second, pair.first.count, k, firstSum, secondSum);
  } else {
    sumVectors<W, U>(first, pair.first.count, k, firstSum);
    sumVectors<W, U>(second, pair.second.count, k, secondSum);
  }
}

template <int W>
[[gnu::always_inline]] inline void blockSums(const TapPair& pair, const Term* first,
                                             const Term* second, int k0, int count,
                                             float* firstSum, float* secondSum) {
  constexpr int group = kUnroll * W;
  const int step = count >= group ? group : W;
  for (int i = 0; i < count; i += step) {
    const int at = std::min(i, count - step);
    if (step == group) {
      groupSums<W, kUnroll>(pair, first, second, k0 + at, firstSum + at, secondSum + at);
    } else {
      groupSums<W, 1>(pair, first, second, k0 + at, firstSum + at, secondSum + at);
    }
  }
}

// Outputs near the ends read inputs whose index wraps around; at the deepest
// levels, where a level is shorter than the filter, every output does, some
// inputs many times over. Such outputs are computed in runs of kRun: the samples
// a run reads are first laid out in order, wrapped, in a short array per input,
// and the run is then summed like the interior, term by term in the same order,
// so every output is the same float as if it were read in place. A run is always
// summed whole, as full vectors; outputs past the wanted ones are real outputs
// (their inputs wrapped too) that are then left unused or written twice with the
// same value.
constexpr int kRun = 16;
// A run reads its outputs' span plus the reach of the taps: for filters of up to
// kWaveletMaxTaps taps every offset lies within -kWaveletMaxTaps/4 .. kWaveletMaxTaps/4.
constexpr int kRunSpan = kRun + kWaveletMaxTaps;
// A level's in-place vectors start at output kRun, which the lowest offset keeps in place.
static_assert(kWaveletMaxTaps / 4 <= kRun);

// The wrapped inputs of up to two runs, the start and the end of a level, which
// are summed together: one run alone is a chain of dependent additions per
// output, two side by side keep twice as many additions in flight.
struct WrappedRuns {
  float samples[2][2][kRunSpan];  // [run][input][index]
};
constexpr int kRunStride = 2 * kRunSpan;  // from one run's array of an input to the next run's

// Lays out inputs first .. first+span-1 of both inputs, their indices taken
// modulo the period: at most two stretches of each when the period is at least
// the span, index by index otherwise.
[[gnu::always_inline]] inline void gatherWrapped(const float* input0, const float* input1,
                                                 int period, int first, int span,
                                                 float (&samples)[2][kRunSpan]) {
  int index = first % period;
  if (index < 0) index += period;
  if (period >= span) {
    const int head = std::min(span, period - index);
    for (int i = 0; i < head; ++i) samples[0][i] = input0[index + i];
    for (int i = 0; i < head; ++i) samples[1][i] = input1[index + i];
    for (int i = head; i < span; ++i) samples[0][i] = input0[i - head];
    for (int i = head; i < span; ++i) samples[1][i] = input1[i - head];
    return;
  }
  for (int i = 0; i < span; ++i) {
    samples[0][i] = input0[index];
    samples[1][i] = input1[index];
    if (++index == period) index = 0;
  }
}

// Runs of outputs from both lists: vector u of run r reads
// terms[t].source + r * kRunStride + (offset + u * W) and is stored to
// firstSums[r] + u * W (and secondSums[r] + u * W).
template <int W, int Runs, bool Shared>
[[gnu::always_inline]] inline void runSums(const Term* first, const Term* second, int firstCount,
                                           int secondCount, float* const* firstSums,
                                           float* const* secondSums) {
  using L = Lanes<W>;
  constexpr int U = kRun / W;
  typename L::Vector a[Runs][U] = {};
  typename L::Vector b[Runs][U] = {};
  for (int t = 0; t < firstCount; ++t) {
    const float* x = first[t].source + first[t].offset;
    const float wa = first[t].weight;
    const float wb = Shared ? second[t].weight : 0.0f;
    for (int r = 0; r < Runs; ++r) {
      for (int u = 0; u < U; ++u) {
        const typename L::Vector v = L::load(x + r * kRunStride + u * W);
        a[r][u] = a[r][u] + wa * v;
        if (Shared) b[r][u] = b[r][u] + wb * v;
      }
    }
  }
  if (!Shared) {
    for (int t = 0; t < secondCount; ++t) {
      const float* x = second[t].source + second[t].offset;
      const float wb = second[t].weight;
      for (int r = 0; r < Runs; ++r) {
        for (int u = 0; u < U; ++u) b[r][u] = b[r][u] + wb * L::load(x + r * kRunStride + u * W);
      }
    }
  }
  for (int r = 0; r < Runs; ++r) {
    for (int u = 0; u < U; ++u) {
      L::store(firstSums[r] + u * W, a[r][u]);
      L::store(secondSums[r] + u * W, b[r][u]);
    }
  }
}

// Outputs starts[r] .. starts[r]+kRun-1 of both lists for each of `runs` (1 or
// 2) runs, each input periodic with the given period; run r's sums go to
// firstSums[r] and secondSums[r].
template <int W>
[[gnu::always_inline]] inline void wrappedSums(const TapPair& pair, const float* input0,
                                               const float* input1, int period, int runs,
                                               const int* starts, float* const* firstSums,
                                               float* const* secondSums) {
  static_assert(kRun % W == 0);
  WrappedRuns wrapped;
  const int span = kRun + pair.highest - pair.lowest;
  for (int r = 0; r < runs; ++r) {
    gatherWrapped(input0, input1, period, starts[r] + pair.lowest, span, wrapped.samples[r]);
  }
  // Output starts[r] + i reads index i + offset - lowest of run r's arrays.
  Term first[kWaveletMaxTaps];
  Term second[kWaveletMaxTaps];
  resolve(pair.first, wrapped.samples[0][0], wrapped.samples[0][1], -pair.lowest, first);
  resolve(pair.second, wrapped.samples[0][0], wrapped.samples[0][1], -pair.lowest, second);
  const int a = pair.first.count;
  const int b = pair.second.count;
  if (runs == 2) {
    if (pair.shared) {
      runSums<W, 2, true>(first, second, a, b, firstSums, secondSums);
    } else {
      runSums<W, 2, false>(first, second, a, b, firstSums, secondSums);
    }
  } else if (pair.shared) {
    runSums<W, 1, true>(first, second, a, b, firstSums, secondSums);
  } else {
    runSums<W, 1, false>(first, second, a, b, firstSums, secondSums);
  }
}

// How a level's outputs are divided. Levels shorter than kRun are one run, of
// which only the level's outputs are kept. Longer ones are summed as whole runs
// and whole vectors only, with no single-output remainder: the run of the first
// kRun outputs and the run of the last kRun from wrapped copies, together, and
// between them vectors in place from output kRun for as long as their inputs lie
// in place, the last vector moved back to end there. Where runs and vectors
// overlap, the outputs are written twice with the same value. A level of 32
// outputs or fewer needs no vector in place: its two runs cover it.
struct LevelPlan {
  int interiorBegin;
  int interiorEnd;  // the in-place vectors cover interiorBegin .. interiorEnd-1
};

template <int W>
LevelPlan planLevel(int half, int highest) {
  // Outputs k >= kRun read inputs from k + lowest >= 0 on (offsets are at least
  // -kRun/2); they lie in place up to k + highest < half.
  const int inPlaceEnd = half - highest;
  if (half <= 2 * kRun || inPlaceEnd - kRun < W) return {kRun, kRun};
  return {kRun, inPlaceEnd};
}

// a[k], d[k] for k = 0 .. half-1 from the split input (even[], odd[], each half long).
template <int W>
[[gnu::always_inline]] inline void analyseLevel(const TapPair& taps, const float* even,
                                                const float* odd, int half,
                                                float* approximation, float* detail) {
  if (half < kRun) {
    float a[kRun];
    float d[kRun];
    const int start = 0;
    float* const as[1] = {a};
    float* const ds[1] = {d};
    wrappedSums<W>(taps, even, odd, half, 1, &start, as, ds);
    for (int i = 0; i < half; ++i) approximation[i] = a[i];
    for (int i = 0; i < half; ++i) detail[i] = d[i];
    return;
  }
  // The outputs never share memory with the split input in the workspace.
  const int starts[2] = {0, half - kRun};
  float* const as[2] = {approximation, approximation + starts[1]};
  float* const ds[2] = {detail, detail + starts[1]};
  wrappedSums<W>(taps, even, odd, half, 2, starts, as, ds);
  const LevelPlan plan = planLevel<W>(half, taps.highest);
  const int count = plan.interiorEnd - plan.interiorBegin;
  if (count == 0) return;
  Term lo[kWaveletMaxTaps];
  Term hi[kWaveletMaxTaps];
  resolve(taps.first, even, odd, 0, lo);
  resolve(taps.second, even, odd, 0, hi);
  blockSums<W>(taps, lo, hi, plan.interiorBegin, count, approximation + plan.interiorBegin,
               detail + plan.interiorBegin);
}

// Even outputs e[] and odd outputs o[] of a synthesis level, interleaved.
template <int count>
[[gnu::always_inline]] inline void interleave(const float* e, const float* o, float* out) {
  for (int i = 0; i < count; ++i) {
    out[2 * i] = e[i];
    out[2 * i + 1] = o[i];
  }
}

// out[0 .. 2*half-1] from a[] and d[], each half long.
template <int W>
[[gnu::always_inline]] inline void synthesiseLevel(const TapPair& taps, const float* approximation,
                                                   const float* detail, int half, float* out) {
  float e[kBlock];
  float o[kBlock];
  if (half < kRun) {
    const int start = 0;
    float* const es[1] = {e};
    float* const os[1] = {o};
    wrappedSums<W>(taps, approximation, detail, half, 1, &start, es, os);
    for (int i = 0; i < half; ++i) {
      out[2 * i] = e[i];
      out[2 * i + 1] = o[i];
    }
    return;
  }
  {
    const int starts[2] = {0, half - kRun};
    float* const es[2] = {e, e + kRun};
    float* const os[2] = {o, o + kRun};
    wrappedSums<W>(taps, approximation, detail, half, 2, starts, es, os);
    interleave<kRun>(e, o, out);
    interleave<kRun>(e + kRun, o + kRun, out + 2 * starts[1]);
  }
  const LevelPlan plan = planLevel<W>(half, taps.highest);
  const int count = plan.interiorEnd - plan.interiorBegin;
  if (count == 0) return;
  Term even[kWaveletMaxTaps];
  Term odd[kWaveletMaxTaps];
  resolve(taps.first, approximation, detail, 0, even);
  resolve(taps.second, approximation, detail, 0, odd);
  // Blocks of kBlock, the last moved back to end with the interior.
  for (int m0 = plan.interiorBegin; m0 < plan.interiorEnd; m0 += kBlock) {
    const int blockCount = std::min(kBlock, count);
    const int m = std::min(m0, plan.interiorEnd - blockCount);
    blockSums<W>(taps, even, odd, m, blockCount, e, o);
    float* target = out + 2 * m;
    if (blockCount == kBlock) {
      interleave<kBlock>(e, o, target);
    } else {
      for (int i = 0; i < blockCount; ++i) {
        target[2 * i] = e[i];
        target[2 * i + 1] = o[i];
      }
    }
  }
}

template <int W>
[[gnu::always_inline]] inline void decomposeLevels(const NSPWtState& state, const float* source,
                                                   float* target) {
  const int n = 1 << state.order;
  const TapPair& taps = state.analysisTaps;
  float* work = state.workspace;
  const float* input = source;
  for (int level = 0, length = n; level < state.levels; ++level, length /= 2) {
    const int half = length / 2;
    for (int i = 0; i < half; ++i) work[i] = input[2 * i];
    for (int i = 0; i < half; ++i) work[half + i] = input[2 * i + 1];
    analyseLevel<W>(taps, work, work + half, half, target, target + half);
    input = target;
  }
}

template <int W>
[[gnu::always_inline]] inline void reconstructLevels(const NSPWtState& state,
                                                     const float* coefficients, float* target) {
  const int n = 1 << state.order;
  const TapPair& taps = state.synthesisTaps;
  float* work = state.workspace;
  const float* approximation = coefficients;
  for (int half = n >> state.levels; half < n; half *= 2) {
    std::memmove(work, approximation, sizeof(float) * static_cast<std::size_t>(half));
    std::memmove(work + half, coefficients + half, sizeof(float) * static_cast<std::size_t>(half));
    synthesiseLevel<W>(taps, work, work + half, half, target);
    approximation = target;
  }
}

}  // namespace

namespace signal_wavelet {

void decomposePortable(const NSPWtState& state, const float* source, float* target) {
  decomposeLevels<4>(state, source, target);
}
[[gnu::target("avx2")]] void decomposeAvx2(const NSPWtState& state, const float* source,
                                           float* target) {
  decomposeLevels<8>(state, source, target);
}
void reconstructPortable(const NSPWtState& state, const float* coefficients, float* target) {
  reconstructLevels<4>(state, coefficients, target);
}
[[gnu::target("avx2")]] void reconstructAvx2(const NSPWtState& state, const float* coefficients,
                                             float* target) {
  reconstructLevels<8>(state, coefficients, target);
}
[[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]] void decomposeAvx512(
    const NSPWtState& state, const float* source, float* target) {
  decomposeLevels<16>(state, source, target);
}
[[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]] void reconstructAvx512(
    const NSPWtState& state, const float* coefficients, float* target) {
  reconstructLevels<16>(state, coefficients, target);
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
  listAnalysisTaps(state->decLo, state->decHi, bank->length, state->analysisTaps);
  listSynthesisTaps(state->recLo, state->recHi, bank->length, state->synthesisTaps);
  state->valid = 1;
  return kWtOk;
}

void nspsWtDecompose(const NSPWtState* state, const float* source, float* target) {
  if (target == nullptr) return;
  if (state == nullptr || source == nullptr || !usable(*state) || state->levels == 0) {
    passThrough(state, source, target);
    return;
  }
  signal_cpu::bestKernel(signal_wavelet::decomposeAvx512, signal_wavelet::decomposeAvx2,
                         signal_wavelet::decomposePortable)(*state, source, target);
}

void nspsWtReconstruct(const NSPWtState* state, const float* coefficients, float* target) {
  if (target == nullptr) return;
  if (state == nullptr || coefficients == nullptr || !usable(*state) || state->levels == 0) {
    passThrough(state, coefficients, target);
    return;
  }
  signal_cpu::bestKernel(signal_wavelet::reconstructAvx512, signal_wavelet::reconstructAvx2,
                         signal_wavelet::reconstructPortable)(*state, coefficients, target);
}

void nspWtFree(NSPWtState* state) {
  // nspsWtInit takes nothing that needs giving back; the state just stops being
  // usable until the next nspsWtInit. The attached workspace stays attached.
  if (state != nullptr) state->valid = 0;
}
