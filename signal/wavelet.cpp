// Discrete wavelet transforms with periodic boundary ("periodization").
//
// One analysis level over M samples (filter length F, c = F/2, indices mod M):
//   a[k] = sum_j decLo[j] * x[2k + c - j],  d[k] = the same with decHi,
// and one synthesis level:
//   x[2k + j - c + 1] += a[k] * recLo[j] + d[k] * recHi[j].
// The coefficients are laid out [A_L | D_L | ... | D_1], PyWavelets' wavedec order.
//
// How the work is arranged:
// - Each analysis level splits its input into even and odd samples in the
//   workspace; then a[k] and d[k] read both halves at k plus a fixed offset per
//   tap, so the inner loops run over consecutive k and vectorise. Each synthesis
//   level copies its approximation and detail inputs into the workspace and
//   gathers every output from them: even and odd outputs each take half the taps.
// - The arrays in the workspace are extended periodically on both sides, a few
//   samples further than any tap reaches, so every output reads its inputs in
//   place, however often they wrap: the outputs at the ends and all of a level
//   shorter than the filter are summed by the same vector code as the middle.
// - Each output sums its non-zero taps in order j = 0 .. F-1 in float, a multiply
//   then an add (never fused), the same order wherever it lies, so the result does
//   not depend on which instruction set ran or how the outputs were grouped.
// Zero taps are skipped, so a NaN or infinite sample reaches only the outputs
// that a non-zero tap connects it to (PyWavelets, multiplying by the zeros too,
// spreads NaN a little further).
// - Because every level reads its input only from the workspace once the first
//   copy is made, source and target may be the same array.
// The workspace (nspsWtWorkspaceLength(order) floats, attached by the owner) is
// the only scratch: nothing is allocated here.
//
// Bad requests (documented on nspsWtInit's statuses in wavelet_status.h): a state
// that is not valid, or whose workspace has since been replaced by a smaller one,
// transforms as the identity (source copied to target) when its order is within
// kMinWaveletOrder..kMaxWaveletOrder, and writes nothing otherwise; a null target
// is left alone; a null source gives zeros.
#include <algorithm>
#include <cstring>
#include <utility>

#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "signal/wavelet_filters.h"
#include "signal/wavelet_kernels.h"
#include "signal/wavelet_status.h"

namespace {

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

// A tap made concrete for one level: output k reads source[k + offset].
struct Term {
  const float* source;
  int offset;
  float weight;
};

[[gnu::always_inline]] inline void resolve(const NSPWtTapList& list, const float* input0,
                                           const float* input1, Term* terms) {
  for (int t = 0; t < list.count; ++t) {
    const NSPWtTap& tap = list.taps[t];
    terms[t] = Term{tap.input == 0 ? input0 : input1, tap.offset, tap.weight};
  }
}

// A level's arrays in the workspace: index i of an array of `count` samples, for
// -kLead <= i < count + kTail, holds sample i mod count. The lead covers the
// furthest a tap reaches back (kWaveletMaxTaps / 4); the tail the furthest it
// reaches forward plus a whole vector of outputs past a level shorter than one.
// Both are multiples of 16 floats, so arrays of such lengths stay 64-byte apart.
constexpr int kLead = 16;
constexpr int kTail = 32;
constexpr int kPadding = kLead + kTail;
constexpr int kWidest = 16;  // floats in the widest vector any build uses
static_assert(kWaveletMaxTaps / 4 <= kLead);
static_assert(kWaveletMaxTaps / 4 + kWidest <= kTail);
// Two padded arrays of half a signal each.
static_assert(2 * kPadding <= kWaveletWorkspacePadding);

// Fills the lead and the tail of array[0 .. count-1]; count is a power of two.
// A short level repeats its samples as often as the lead and tail need, each
// copy read from inside the array (not from a copy just written, which would
// chain every store to the one before).
[[gnu::always_inline]] inline void extendPeriodically(float* array, int count) {
  if (count >= kTail) {
    for (int i = 0; i < kTail; ++i) array[count + i] = array[i];
    for (int i = 1; i <= kLead; ++i) array[-i] = array[count - i];
    return;
  }
  const int mask = count - 1;
  for (int i = 0; i < kTail; ++i) array[count + i] = array[i & mask];
  for (int i = 1; i <= kLead; ++i) array[-i] = array[(count - i) & mask];
}

// The vector types below never cross a call (every function using them is
// inlined into one instruction-set build), so their argument-passing ABI is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

// W consecutive outputs in one vector; each output's sum starts at +0 and adds
// weight * input term by term in list order, a float multiply then a float add
// (never fused), so lane i of a vector rounds exactly as a scalar sum of output i
// would, whatever W the build uses.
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
  // e[0] o[0] e[1] o[1] ... : the first W into p, the rest after them.
  template <std::size_t... I>
  [[gnu::always_inline]] static void storeInterleaved(float* p, const Vector& e, const Vector& o,
                                                      std::index_sequence<I...>) {
    store(p, __builtin_shufflevector(e, o, (I % 2 == 0 ? I / 2 : W + I / 2)...));
    store(p + W, __builtin_shufflevector(e, o, (I % 2 == 0 ? W / 2 + I / 2 : W + W / 2 + I / 2)...));
  }
  [[gnu::always_inline]] static void storeInterleaved(float* p, const Vector& e, const Vector& o) {
    storeInterleaved(p, e, o, std::make_index_sequence<W>{});
  }
};

// The sums of U vectors of outputs k .. k + U*W - 1 of both term lists into a[]
// and b[]. When the lists read the same inputs in the same order (`shared`), each
// input vector is loaded once for both.
template <int W, int U>
[[gnu::always_inline]] inline void groupSums(const TapPair& pair, const Term* first,
                                             const Term* second, int k,
                                             typename Lanes<W>::Vector (&a)[U],
                                             typename Lanes<W>::Vector (&b)[U]) {
  using L = Lanes<W>;
  for (int u = 0; u < U; ++u) a[u] = typename L::Vector{};
  for (int u = 0; u < U; ++u) b[u] = typename L::Vector{};
  if (pair.shared) {
    for (int t = 0; t < pair.first.count; ++t) {
      const float* x = first[t].source + (k + first[t].offset);
      const float wa = first[t].weight;
      const float wb = second[t].weight;
      for (int u = 0; u < U; ++u) {
        typename L::Vector v = L::load(x + u * W);
        // Held in a register for both products: left to itself, GCC loads it
        // again as the second multiplication's operand, and the doubled
        // unaligned loads cost more than the arithmetic.
        __asm__("" : "+v"(v));
        a[u] = a[u] + wa * v;
        b[u] = b[u] + wb * v;
      }
    }
    return;
  }
  for (int t = 0; t < pair.first.count; ++t) {
    const float* x = first[t].source + (k + first[t].offset);
    const float w = first[t].weight;
    for (int u = 0; u < U; ++u) a[u] = a[u] + w * L::load(x + u * W);
  }
  for (int t = 0; t < pair.second.count; ++t) {
    const float* x = second[t].source + (k + second[t].offset);
    const float w = second[t].weight;
    for (int u = 0; u < U; ++u) b[u] = b[u] + w * L::load(x + u * W);
  }
}

// Where a level's outputs go: the analysis writes the two kinds of output to two
// arrays, the synthesis interleaves them into one.
struct SeparateOutputs {
  float* first;
  float* second;
  template <int W, int U>
  [[gnu::always_inline]] void store(int k, const typename Lanes<W>::Vector (&a)[U],
                                    const typename Lanes<W>::Vector (&b)[U]) const {
    for (int u = 0; u < U; ++u) Lanes<W>::store(first + k + u * W, a[u]);
    for (int u = 0; u < U; ++u) Lanes<W>::store(second + k + u * W, b[u]);
  }
  void storeOne(int k, float a, float b) const {
    first[k] = a;
    second[k] = b;
  }
};

struct InterleavedOutputs {
  float* out;
  template <int W, int U>
  [[gnu::always_inline]] void store(int k, const typename Lanes<W>::Vector (&a)[U],
                                    const typename Lanes<W>::Vector (&b)[U]) const {
    for (int u = 0; u < U; ++u) Lanes<W>::storeInterleaved(out + 2 * (k + u * W), a[u], b[u]);
  }
  void storeOne(int k, float a, float b) const {
    out[2 * k] = a;
    out[2 * k + 1] = b;
  }
};

// Outputs k .. k + U*W - 1 of both lists into the outputs, for k = 0, U*W, ...
// up to count (a multiple of U*W: levels are powers of two).
template <int W, int U, typename Outputs>
[[gnu::always_inline]] inline void groupsOfVectors(const TapPair& pair, const Term* first,
                                                   const Term* second, int count,
                                                   const Outputs& outputs) {
  using Vector = typename Lanes<W>::Vector;
  for (int k = 0; k < count; k += U * W) {
    Vector a[U];
    Vector b[U];
    groupSums<W, U>(pair, first, second, k, a, b);
    outputs.template store<W, U>(k, a, b);
  }
}

// Outputs 0 .. count-1 of both lists, in vectors of W, as many vectors at a time
// as the level has, up to MaxU: the more sums in flight, the better the
// additions' latency is hidden and the less each tap's bookkeeping weighs. A
// level shorter than one vector is summed as one whole vector (the outputs past
// it read the periodic extension and are left unused).
template <int W, int MaxU, typename Outputs>
[[gnu::always_inline]] inline void levelSums(const TapPair& pair, const Term* first,
                                             const Term* second, int count,
                                             const Outputs& outputs) {
  using Vector = typename Lanes<W>::Vector;
  if (count < W) {
    Vector a[1];
    Vector b[1];
    groupSums<W, 1>(pair, first, second, 0, a, b);
    for (int i = 0; i < count; ++i) outputs.storeOne(i, a[0][i], b[0][i]);
  } else if (count >= MaxU * W) {
    groupsOfVectors<W, MaxU>(pair, first, second, count, outputs);
  } else if (count >= 4 * W) {
    groupsOfVectors<W, 4>(pair, first, second, count, outputs);
  } else {
    groupsOfVectors<W, 1>(pair, first, second, count, outputs);
  }
}

// Short levels are chains of dependent additions more than they are work: they
// run in the build's narrower vectors, whose additions finish sooner.
constexpr int kShortLevel = 64;

// The narrower vector a build uses for short levels: 8 floats (AVX) at most.
constexpr int narrowWidth(int w) { return w > 8 ? 8 : w; }

// Eight vectors of both lists take 16 sums and a loaded vector: registers the
// AVX-512 build has (32) and the others (16) do not.
constexpr int maxUnroll(int buildWidth) { return buildWidth >= 16 ? 8 : 4; }

template <int W, typename Outputs>
[[gnu::always_inline]] inline void anyLevelSums(const TapPair& pair, const Term* first,
                                                const Term* second, int count,
                                                const Outputs& outputs) {
  if (count < kShortLevel) {
    levelSums<narrowWidth(W), maxUnroll(W)>(pair, first, second, count, outputs);
  } else {
    levelSums<W, maxUnroll(W)>(pair, first, second, count, outputs);
  }
}

// The two padded arrays of every level in the workspace, at most half the
// signal long each. They stay in place from level to level, so each transform
// resolves its taps once.
struct LevelArrays {
  float* first;
  float* second;
  LevelArrays(float* workspace, int n)
      : first(workspace + kLead), second(workspace + kLead + n / 2 + kPadding) {}
};

// Short levels in the AVX-512 build. A level whose two arrays hold 16 samples or
// fewer each keeps each array in one vector; its periodic extension, and each
// tap's inputs, are shuffles of that vector, with no trip through memory, which
// would otherwise cost more than these levels' few additions. The sums are the
// same: each output adds weight * input tap by tap in list order, multiply then
// add, starting at +0, eight outputs a vector (whose additions finish sooner).
namespace short_levels {

typedef float Floats16 __attribute__((vector_size(16 * sizeof(float))));
typedef int Lanes16 __attribute__((vector_size(16 * sizeof(int))));
typedef float Floats8 __attribute__((vector_size(8 * sizeof(float))));

constexpr Lanes16 kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// A level is short enough when both of its arrays fit a vector.
constexpr int kMostSamples = 16;
// The frame lengths from which the loads below, 16 floats from the start of a
// level's array (and 32 at the first analysis level), stay within the arrays.
constexpr int kLeastSignal = 32;

[[gnu::always_inline]] inline Floats16 load16(const float* p) {
  Floats16 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline Floats8 low8(const Floats16& v) {
  return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Floats8 high8(const Floats16& v) {
  return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The first `count` floats (a power of two up to 16) of low then high.
[[gnu::always_inline]] inline void storeFirst(float* p, const Floats8& low, const Floats8& high,
                                              int count) {
  switch (count) {
    case 16:
      __builtin_memcpy(p + 8, &high, 8 * sizeof(float));
      [[fallthrough]];
    case 8:
      __builtin_memcpy(p, &low, 8 * sizeof(float));
      break;
    case 4:
      __builtin_memcpy(p, &low, 4 * sizeof(float));
      break;
    case 2:
      __builtin_memcpy(p, &low, 2 * sizeof(float));
      break;
    default:
      __builtin_memcpy(p, &low, sizeof(float));
  }
}

// Outputs 0 .. period-1 of both term lists over two periodic vectors: lane k of
// a tap's inputs is sample (k + offset) mod period of its array. Lists that read
// the same inputs (`shared`) shuffle them once for both.
struct ShortSums {
  Floats8 firstLow, firstHigh, secondLow, secondHigh;
};

[[gnu::always_inline]] inline Floats16 tapInputs(const NSPWtTap& tap, const Floats16& input0,
                                                 const Floats16& input1, const Lanes16& wrap) {
  return __builtin_shuffle(tap.input == 0 ? input0 : input1, (kLane + tap.offset) & wrap);
}

[[gnu::always_inline]] inline void addTerms(const NSPWtTapList& list, const Floats16& input0,
                                            const Floats16& input1, int period, Floats8& low,
                                            Floats8& high) {
  const Lanes16 wrap = Lanes16{} + (period - 1);
  for (int t = 0; t < list.count; ++t) {
    const Floats16 inputs = tapInputs(list.taps[t], input0, input1, wrap);
    low = low + list.taps[t].weight * low8(inputs);
    if (period > 8) high = high + list.taps[t].weight * high8(inputs);
  }
}

[[gnu::always_inline]] inline ShortSums sums(const TapPair& pair, const Floats16& input0,
                                             const Floats16& input1, int period) {
  ShortSums s{};
  if (!pair.shared) {
    addTerms(pair.first, input0, input1, period, s.firstLow, s.firstHigh);
    addTerms(pair.second, input0, input1, period, s.secondLow, s.secondHigh);
    return s;
  }
  const Lanes16 wrap = Lanes16{} + (period - 1);
  for (int t = 0; t < pair.first.count; ++t) {
    const Floats16 inputs = tapInputs(pair.first.taps[t], input0, input1, wrap);
    const float wa = pair.first.taps[t].weight;
    const float wb = pair.second.taps[t].weight;
    s.firstLow = s.firstLow + wa * low8(inputs);
    s.secondLow = s.secondLow + wb * low8(inputs);
    if (period > 8) {
      s.firstHigh = s.firstHigh + wa * high8(inputs);
      s.secondHigh = s.secondHigh + wb * high8(inputs);
    }
  }
  return s;
}

// One analysis level of 2 * half <= 32 samples at `input`, into approximation[]
// and detail[].
[[gnu::always_inline]] inline void analyse(const TapPair& taps, const float* input, int half,
                                           float* approximation, float* detail) {
  const int length = 2 * half;
  const Floats16 first = load16(input);
  const Floats16 second = length > 16 ? load16(input + 16) : first;
  // Lane i: sample 2i mod length, and the one after it.
  const Lanes16 evenIndex = (kLane * 2) & (Lanes16{} + (length - 1));
  const Floats16 even = __builtin_shuffle(first, second, evenIndex);
  const Floats16 odd = __builtin_shuffle(first, second, evenIndex + 1);
  const ShortSums s = sums(taps, even, odd, half);
  storeFirst(approximation, s.firstLow, s.firstHigh, half);
  storeFirst(detail, s.secondLow, s.secondHigh, half);
}

// One synthesis level of half <= 16 approximation and detail coefficients,
// into out[0 .. 2*half-1].
[[gnu::always_inline]] inline void synthesise(const TapPair& taps, const float* approximation,
                                              const float* detail, int half, float* out) {
  const Lanes16 period = kLane & (Lanes16{} + (half - 1));
  const Floats16 a = __builtin_shuffle(load16(approximation), period);
  const Floats16 d = __builtin_shuffle(load16(detail), period);
  const ShortSums s = sums(taps, a, d, half);
  const Floats16 low = __builtin_shufflevector(s.firstLow, s.secondLow, 0, 8, 1, 9, 2, 10, 3, 11,
                                               4, 12, 5, 13, 6, 14, 7, 15);
  if (half > 8) {
    const Floats16 high = __builtin_shufflevector(s.firstHigh, s.secondHigh, 0, 8, 1, 9, 2, 10, 3,
                                                  11, 4, 12, 5, 13, 6, 14, 7, 15);
    __builtin_memcpy(out, &low, sizeof low);
    __builtin_memcpy(out + 16, &high, sizeof high);
  } else {
    storeFirst(out, low8(low), high8(low), 2 * half);
  }
}

}  // namespace short_levels

template <int W>
[[gnu::always_inline]] inline void decomposeLevels(const NSPWtState& state, const float* source,
                                                   float* target) {
  const int n = 1 << state.order;
  const TapPair& taps = state.analysisTaps;
  const float* input = source;
  const LevelArrays split(state.workspace, n);
  Term lo[kWaveletMaxTaps];
  Term hi[kWaveletMaxTaps];
  resolve(taps.first, split.first, split.second, lo);
  resolve(taps.second, split.first, split.second, hi);
  for (int level = 0, length = n; level < state.levels; ++level, length /= 2) {
    const int half = length / 2;
    if constexpr (W == 16) {
      if (half <= short_levels::kMostSamples && n >= short_levels::kLeastSignal) {
        short_levels::analyse(taps, input, half, target, target + half);
        input = target;
        continue;
      }
    }
    for (int i = 0; i < half; ++i) split.first[i] = input[2 * i];
    for (int i = 0; i < half; ++i) split.second[i] = input[2 * i + 1];
    extendPeriodically(split.first, half);
    extendPeriodically(split.second, half);
    anyLevelSums<W>(taps, lo, hi, half, SeparateOutputs{target, target + half});
    input = target;
  }
}

template <int W>
[[gnu::always_inline]] inline void reconstructLevels(const NSPWtState& state,
                                                     const float* coefficients, float* target) {
  const int n = 1 << state.order;
  const TapPair& taps = state.synthesisTaps;
  const float* approximation = coefficients;
  const LevelArrays inputs(state.workspace, n);
  Term even[kWaveletMaxTaps];
  Term odd[kWaveletMaxTaps];
  resolve(taps.first, inputs.first, inputs.second, even);
  resolve(taps.second, inputs.first, inputs.second, odd);
  for (int half = n >> state.levels; half < n; half *= 2) {
    if constexpr (W == 16) {
      if (half <= short_levels::kMostSamples && n >= short_levels::kLeastSignal) {
        short_levels::synthesise(taps, approximation, coefficients + half, half, target);
        approximation = target;
        continue;
      }
    }
    std::memmove(inputs.first, approximation, sizeof(float) * static_cast<std::size_t>(half));
    std::memmove(inputs.second, coefficients + half, sizeof(float) * static_cast<std::size_t>(half));
    extendPeriodically(inputs.first, half);
    extendPeriodically(inputs.second, half);
    anyLevelSums<W>(taps, even, odd, half, InterleavedOutputs{target});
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
         state.workspace != nullptr && state.workspaceLength >= nspsWtWorkspaceLength(state.order);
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
  state->listedBank = 0;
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
  if (state->workspace == nullptr || state->workspaceLength < nspsWtWorkspaceLength(order)) {
    return kWtNoWorkspace;
  }
  state->filterLength = bank->length;
  const int bankNumber = static_cast<int>(bank - kWaveletFilterBanks) + 1;
  if (state->listedBank != bankNumber) {
    for (int j = 0; j < kWaveletMaxTaps; ++j) {
      const bool tap = j < bank->length;
      state->decLo[j] = tap ? static_cast<float>(bank->decLo[j]) : 0.0f;
      state->decHi[j] = tap ? static_cast<float>(bank->decHi[j]) : 0.0f;
      state->recLo[j] = tap ? static_cast<float>(bank->recLo[j]) : 0.0f;
      state->recHi[j] = tap ? static_cast<float>(bank->recHi[j]) : 0.0f;
    }
    listAnalysisTaps(state->decLo, state->decHi, bank->length, state->analysisTaps);
    listSynthesisTaps(state->recLo, state->recHi, bank->length, state->synthesisTaps);
    state->listedBank = bankNumber;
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
