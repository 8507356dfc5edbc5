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

// One term of a filtered output: weight * source[(output index + offset) mod length].
struct Term {
  const float* source;
  int offset;
  float weight;
};

// The terms of one kind of output, in the order they are summed. Taps that are
// exactly zero (the padding of the spline families' short filters) are left out:
// for finite samples they add nothing, and dropping them saves up to half the work.
struct TermList {
  Term terms[2 * kWaveletMaxTaps];
  int count = 0;
  int lowest = 0;   // smallest offset
  int highest = 0;  // largest offset

  void add(const float* source, int offset, float weight) {
    if (weight == 0.0f) return;
    terms[count++] = Term{source, offset, weight};
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
  }
};

// The sum and the inputs never share memory, so the loops compile to plain
// vector code. Four terms per pass add in the same order, with the same
// roundings, as four passes of one, but store the running sums a quarter as often.
[[gnu::always_inline]] inline void addTerm(float* __restrict sum, const float* __restrict x,
                                           float weight, int count) {
  for (int i = 0; i < count; ++i) sum[i] += weight * x[i];
}

[[gnu::always_inline]] inline void addFourTerms(float* __restrict sum, const Term* terms, int k0,
                                                int count) {
  const float* __restrict x0 = terms[0].source + k0 + terms[0].offset;
  const float* __restrict x1 = terms[1].source + k0 + terms[1].offset;
  const float* __restrict x2 = terms[2].source + k0 + terms[2].offset;
  const float* __restrict x3 = terms[3].source + k0 + terms[3].offset;
  const float w0 = terms[0].weight;
  const float w1 = terms[1].weight;
  const float w2 = terms[2].weight;
  const float w3 = terms[3].weight;
  for (int i = 0; i < count; ++i) {
    sum[i] = (((sum[i] + w0 * x0[i]) + w1 * x1[i]) + w2 * x2[i]) + w3 * x3[i];
  }
}

// Outputs k0 .. k0+count-1 whose inputs lie in place (k0 + lowest offset >= 0,
// k0 + count - 1 + highest offset < the length): each sums its terms in list
// order, all outputs of the block at once.
[[gnu::always_inline]] inline void blockSum(const TermList& list, int k0, int count,
                                            float* __restrict sum) {
  for (int i = 0; i < count; ++i) sum[i] = 0.0f;
  int t = 0;
  for (; t + 4 <= list.count; t += 4) addFourTerms(sum, list.terms + t, k0, count);
  for (; t < list.count; ++t) {
    addTerm(sum, list.terms[t].source + k0 + list.terms[t].offset, list.terms[t].weight, count);
  }
}

// Outputs near the ends read inputs whose index wraps around; at the deepest
// levels, where a level is shorter than the filter, every output does, some
// inputs many times over. Such outputs are computed in runs of at most kRun:
// the samples a run reads are first laid out in order, wrapped, in a short array
// per input, and the run is then summed like the interior, term by term in the
// same order, so every output is the same float as if it were read in place.
constexpr int kRun = 16;
// A run reads its outputs' span plus the reach of the taps: for filters of up to
// kWaveletMaxTaps taps every offset lies within -kWaveletMaxTaps/4 .. kWaveletMaxTaps/4.
constexpr int kRunSpan = kRun + kWaveletMaxTaps;

struct WrappedRun {
  float samples[2][kRunSpan];
  int first;  // the input index samples[.][0] stands for, before wrapping
};

// Lays out inputs first .. first+span-1 of both sources, their indices taken
// modulo the period.
[[gnu::always_inline]] inline void gatherWrapped(const float* source0, const float* source1,
                                                 int period, int first, int span,
                                                 WrappedRun& run) {
  run.first = first;
  int index = first % period;
  if (index < 0) index += period;
  for (int i = 0; i < span; ++i) {
    run.samples[0][i] = source0[index];
    run.samples[1][i] = source1[index];
    if (++index == period) index = 0;
  }
}

// The same terms reading the run's arrays: output k of the level is output
// k - k0 of the run.
[[gnu::always_inline]] inline void pointIntoRun(const TermList& list, const float* source0,
                                                const WrappedRun& run, int k0,
                                                TermList& local) {
  local.count = list.count;
  for (int t = 0; t < list.count; ++t) {
    const Term& term = list.terms[t];
    const int which = term.source == source0 ? 0 : 1;
    local.terms[t] = Term{run.samples[which], k0 + term.offset - run.first, term.weight};
  }
}

// Outputs k0 .. k0+count-1 (count <= kRun) of two term lists over the same two
// sources, each source periodic with the given period.
[[gnu::always_inline]] inline void wrappedSums(const TermList& first, const TermList& second,
                                               const float* source0, const float* source1,
                                               int period, int k0, int count,
                                               float* __restrict firstSum,
                                               float* __restrict secondSum) {
  const int lowest = std::min(first.lowest, second.lowest);
  const int highest = std::max(first.highest, second.highest);
  WrappedRun run;
  gatherWrapped(source0, source1, period, k0 + lowest, count + highest - lowest, run);
  TermList local;
  pointIntoRun(first, source0, run, k0, local);
  blockSum(local, 0, count, firstSum);
  pointIntoRun(second, source0, run, k0, local);
  blockSum(local, 0, count, secondSum);
}

// Analysis outputs from .. to-1 whose inputs wrap around, in runs.
[[gnu::always_inline]] inline void analyseWrapped(const TermList& lo, const TermList& hi,
                                                  const float* even, const float* odd, int half,
                                                  int from, int to, float* approximation,
                                                  float* detail) {
  for (int k0 = from; k0 < to; k0 += kRun) {
    // The sums go straight to the outputs: they never share memory with the
    // run's arrays on the stack.
    wrappedSums(lo, hi, even, odd, half, k0, std::min(kRun, to - k0), approximation + k0,
                detail + k0);
  }
}

// Synthesis outputs 2m, 2m + 1 for m = from .. to-1 whose inputs wrap around, in runs.
[[gnu::always_inline]] inline void synthesiseWrapped(const TermList& even, const TermList& odd,
                                                     const float* approximation,
                                                     const float* detail, int half, int from,
                                                     int to, float* out) {
  for (int m0 = from; m0 < to; m0 += kRun) {
    const int count = std::min(kRun, to - m0);
    float e[kRun];
    float o[kRun];
    wrappedSums(even, odd, approximation, detail, half, m0, count, e, o);
    for (int i = 0; i < count; ++i) {
      out[2 * (m0 + i)] = e[i];
      out[2 * (m0 + i) + 1] = o[i];
    }
  }
}

// a[k], d[k] for k = 0 .. half-1 from the split input (even[], odd[], each half
// long): input index 2k + c - j is even[k + (c - j)/2] or odd[k + (c - j - 1)/2].
[[gnu::always_inline]] inline void analyseLevel(const float* even, const float* odd, int half,
                                                const float* decLo, const float* decHi, int length,
                                                float* approximation, float* detail) {
  const int centre = length / 2;
  TermList lo;
  TermList hi;
  for (int j = 0; j < length; ++j) {
    const int shift = centre - j;
    const bool evenInput = shift % 2 == 0;
    const float* source = evenInput ? even : odd;
    const int offset = evenInput ? shift / 2 : (shift - 1) / 2;
    lo.add(source, offset, decLo[j]);
    hi.add(source, offset, decHi[j]);
  }
  const int begin = std::min(-std::min(lo.lowest, hi.lowest), half);
  const int end = std::max(begin, half - std::max(lo.highest, hi.highest));
  analyseWrapped(lo, hi, even, odd, half, 0, begin, approximation, detail);
  for (int k0 = begin; k0 < end; k0 += kBlock) {
    const int count = std::min(kBlock, end - k0);
    float a[kBlock];
    float d[kBlock];
    blockSum(lo, k0, count, a);
    blockSum(hi, k0, count, d);
    for (int i = 0; i < count; ++i) approximation[k0 + i] = a[i];
    for (int i = 0; i < count; ++i) detail[k0 + i] = d[i];
  }
  analyseWrapped(lo, hi, even, odd, half, end, half, approximation, detail);
}

// out[0 .. 2*half-1] from a[] and d[], each half long. Tap j adds a[k] recLo[j]
// and d[k] recHi[j] to output 2k + j - c + 1: even outputs 2m take the taps with
// j - c + 1 even (k = m - (j - c + 1)/2), odd outputs 2m + 1 the others
// (k = m - (j - c)/2). Each output sums its approximation terms, then its detail
// terms, in tap order.
[[gnu::always_inline]] inline void synthesiseLevel(const float* approximation, const float* detail,
                                                   int half, const float* recLo, const float* recHi,
                                                   int length, float* out) {
  const int centre = length / 2;
  TermList even;
  TermList odd;
  for (const bool detailPart : {false, true}) {
    const float* source = detailPart ? detail : approximation;
    const float* filter = detailPart ? recHi : recLo;
    for (int j = 0; j < length; ++j) {
      const int shift = j - centre + 1;
      if (shift % 2 == 0) {
        even.add(source, -shift / 2, filter[j]);
      } else {
        odd.add(source, -(shift - 1) / 2, filter[j]);
      }
    }
  }
  const int begin = std::min(-std::min(even.lowest, odd.lowest), half);
  const int end = std::max(begin, half - std::max(even.highest, odd.highest));
  synthesiseWrapped(even, odd, approximation, detail, half, 0, begin, out);
  for (int m0 = begin; m0 < end; m0 += kBlock) {
    const int count = std::min(kBlock, end - m0);
    float e[kBlock];
    float o[kBlock];
    blockSum(even, m0, count, e);
    blockSum(odd, m0, count, o);
    float* target = out + 2 * m0;
    for (int i = 0; i < count; ++i) {
      target[2 * i] = e[i];
      target[2 * i + 1] = o[i];
    }
  }
  synthesiseWrapped(even, odd, approximation, detail, half, end, half, out);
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
[[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]] void decomposeAvx512(
    const NSPWtState& state, const float* source, float* target) {
  decomposeLevels(state, source, target);
}
[[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]] void reconstructAvx512(
    const NSPWtState& state, const float* coefficients, float* target) {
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
