// Real Fourier transforms of 2^order samples through FFTW (single precision).
//
// Plans are made only in nspsFftPrepare, which effect constructors call; the
// planner is not thread-safe, so planning is serialised by a mutex. The finished
// plans of each order are published once through an atomic pointer and never
// change while the library is loaded, so the transforms read them without a lock.
//
// Each order has two plan pairs: one for arrays at FFTW's SIMD alignment (the
// engine's buffers always are) and one made with FFTW_UNALIGNED for anything else.
// The transforms pick the pair by looking at the arrays they are given.
//
// Answers to bad requests, chosen so that a transform never reads or writes memory
// it was not given and never plans on the caller's thread:
// - order outside kMinFftOrder..kMaxFftOrder, or a null target: nothing is written;
// - order in range but never prepared, a null source, a wrong flag, or source and
//   target overlapping: the target is filled with zeros.
#include <fftw3.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "signal/array_overlap.h"
#include "signal/fourier_limits.h"
#include "signal/signal_library.h"

namespace {

struct PlanSet {
  fftwf_plan forward;
  fftwf_plan forwardUnaligned;
  fftwf_plan inverse;
  fftwf_plan inverseUnaligned;
};

// FFTW_ESTIMATE, chosen by measurement (bench/signal_fourier_benchmark.cpp):
// FFTW_MEASURE takes about 0.5 s (order 10) and 0.9 s (order 12) to make the four
// plans instead of 3-5 ms, and then runs a frame's three transforms about 25%
// faster: some 0.6 us of 2.5 at order 10 and 3 us of 11.7 at order 12, a few
// thousandths of a percent of one core at the engine's frame rates. The first effect of a
// process (and every host scan) would wait that long, other threads constructing
// effects would wait on the planner lock, and measured plans differ from run to
// run, so the same input would not always give the same bits; estimated plans are
// the same in every run.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

std::atomic<const PlanSet*> gPlans[kMaxFftOrder + 1];
std::mutex gPlannerMutex;

void destroyPlans(const PlanSet* set) {
  for (fftwf_plan plan : {set->forward, set->forwardUnaligned, set->inverse, set->inverseUnaligned})
    fftwf_destroy_plan(plan);
  delete set;
}

// A host unloads the library only after it has closed every effect in it, and a
// process ends after its effects: then nothing can be running a plan, and the
// plans go with the library instead of staying behind in a host that may load
// and unload it many times while scanning.
struct PlansReleasedOnUnload {
  ~PlansReleasedOnUnload() {
    std::lock_guard<std::mutex> lock(gPlannerMutex);
    for (auto& slot : gPlans)
      if (const PlanSet* set = slot.exchange(nullptr, std::memory_order_acq_rel)) destroyPlans(set);
  }
} gPlansReleasedOnUnload;

bool orderInRange(int order) { return order >= kMinFftOrder && order <= kMaxFftOrder; }

const PlanSet* preparedPlans(int order) {
  return gPlans[order].load(std::memory_order_acquire);
}

bool aligned(const void* pointer) {
  return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(pointer))) == 0;
}

void zeroSpectrum(SCplx* target, int bins) {
  for (int k = 0; k < bins; ++k) target[k] = SCplx{0.0f, 0.0f};
}

void zeroSamples(float* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = 0.0f;
}

// Makes the four plans of one order on scratch arrays that FFTW allocates with
// its own alignment; the transforms later run them on the caller's arrays
// through the new-array execute calls, so the scratch is released right away.
const PlanSet* makePlans(int order) {
  const int n = 1 << order;
  const int bins = n / 2 + 1;
  float* samples = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(bins));
  if (samples == nullptr || spectrum == nullptr) {
    fftwf_free(samples);
    fftwf_free(spectrum);
    return nullptr;
  }
  // FFTW's inverse plans that keep their input take a heap buffer on every run;
  // the inverse transform therefore runs a plan free to overwrite its input on a
  // copy of the spectrum (see nspsCcsFftNip).
  const unsigned flags = kPlannerFlags | FFTW_PRESERVE_INPUT;
  const unsigned inverseFlags = kPlannerFlags | FFTW_DESTROY_INPUT;
  PlanSet set{};
  set.forward = fftwf_plan_dft_r2c_1d(n, samples, spectrum, flags);
  set.forwardUnaligned = fftwf_plan_dft_r2c_1d(n, samples, spectrum, flags | FFTW_UNALIGNED);
  set.inverse = fftwf_plan_dft_c2r_1d(n, spectrum, samples, inverseFlags);
  set.inverseUnaligned =
      fftwf_plan_dft_c2r_1d(n, spectrum, samples, inverseFlags | FFTW_UNALIGNED);
  fftwf_free(samples);
  fftwf_free(spectrum);
  if (set.forward == nullptr || set.forwardUnaligned == nullptr || set.inverse == nullptr ||
      set.inverseUnaligned == nullptr) {
    for (fftwf_plan plan : {set.forward, set.forwardUnaligned, set.inverse, set.inverseUnaligned}) {
      if (plan != nullptr) fftwf_destroy_plan(plan);
    }
    return nullptr;
  }
  // Published plans stay until the library is unloaded: an effect on another
  // thread may be running them at any moment while the library is in use.
  return new PlanSet(set);
}

}  // namespace

bool nspsFftPrepare(int order) {
  if (!orderInRange(order)) return false;
  if (preparedPlans(order) != nullptr) return true;
  // Our mutex keeps our own effects apart; other plug-ins in the same host may
  // plan with the same FFTW at the same time, and FFTW's own lock keeps us
  // apart from them.
  static const bool plannerShared = (fftwf_make_planner_thread_safe(), true);
  (void)plannerShared;
  std::lock_guard<std::mutex> lock(gPlannerMutex);
  if (gPlans[order].load(std::memory_order_relaxed) != nullptr) return true;
  const PlanSet* plans = makePlans(order);
  if (plans == nullptr) return false;
  gPlans[order].store(plans, std::memory_order_release);
  return true;
}

void nspsRealFftNip(const float* source, SCplx* target, int order, int flag) {
  if (!orderInRange(order) || target == nullptr) return;
  const int n = 1 << order;
  const int bins = n / 2 + 1;
  const PlanSet* plans = preparedPlans(order);
  if (plans == nullptr || source == nullptr || flag != NSP_Forw ||
      arraysOverlap(source, sizeof(float) * static_cast<std::size_t>(n), target,
                    sizeof(SCplx) * static_cast<std::size_t>(bins))) {
    zeroSpectrum(target, bins);
    return;
  }
  float* in = const_cast<float*>(source);  // the forward plans keep their input
  auto* out = reinterpret_cast<fftwf_complex*>(target);
  fftwf_execute_dft_r2c(aligned(in) && aligned(out) ? plans->forward : plans->forwardUnaligned,
                        in, out);
}

namespace {

// FFTW's inverse, unnormalised (n times numpy.fft.irfft), on a spectrum the plan
// may overwrite.
void unscaledInverse(const PlanSet* plans, SCplx* scratch, float* target) {
  auto* in = reinterpret_cast<fftwf_complex*>(scratch);
  fftwf_execute_dft_c2r(aligned(scratch) && aligned(target) ? plans->inverse
                                                             : plans->inverseUnaligned,
                        in, target);
}

// The inverse and its scaling to numpy.fft.irfft's level. 1/n is a power of two,
// so the scaling itself adds no rounding (short of the subnormal range).
void inverseOnScratch(const PlanSet* plans, SCplx* scratch, float* target, int n) {
  unscaledInverse(plans, scratch, target);
  nspsbMpy1(inverseScale(n), target, n);
}

// The plans of an order when a request can be served; zeros in the target (or
// nothing, for an order out of range or no target) otherwise.
const PlanSet* inversePlansFor(const SCplx* source, float* target, int order, int flag) {
  if (!orderInRange(order) || target == nullptr) return nullptr;
  const int n = 1 << order;
  const int bins = n / 2 + 1;
  const PlanSet* plans = preparedPlans(order);
  if (plans == nullptr || source == nullptr || flag != NSP_Inv ||
      arraysOverlap(source, sizeof(SCplx) * static_cast<std::size_t>(bins), target,
                    sizeof(float) * static_cast<std::size_t>(n))) {
    zeroSamples(target, n);
    return nullptr;
  }
  return plans;
}

}  // namespace

void nspsCcsFftNip(const SCplx* source, float* target, int order, int flag) {
  const PlanSet* plans = inversePlansFor(source, target, order, flag);
  if (plans == nullptr) return;
  const int n = 1 << order;
  const int bins = n / 2 + 1;
  // The plan may overwrite its input, and the caller's spectrum must stay as it
  // was: it runs on a copy on the stack (16 KiB at the largest order).
  alignas(64) SCplx copy[(1 << kMaxFftOrder) / 2 + 1];
  for (int k = 0; k < bins; ++k) copy[k] = source[k];
  inverseOnScratch(plans, copy, target, n);
}

void inverseRealFftConsuming(SCplx* spectrum, float* target, int order) {
  const PlanSet* plans = inversePlansFor(spectrum, target, order, NSP_Inv);
  if (plans == nullptr) return;
  inverseOnScratch(plans, spectrum, target, 1 << order);
}

void unscaledInverseRealFftConsuming(SCplx* spectrum, float* target, int order) {
  const PlanSet* plans = inversePlansFor(spectrum, target, order, NSP_Inv);
  if (plans == nullptr) return;
  unscaledInverse(plans, spectrum, target);
}
