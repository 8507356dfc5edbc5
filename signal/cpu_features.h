// Which instruction set the hot loops of the signal layer may use.
//
// The vector kernels are compiled twice, for the x86-64 baseline and for AVX2, and
// chosen per call by a flag read once when the library is loaded (no CPUID on the
// audio path). Both builds do the same IEEE operations in the same order (no
// contraction into fused multiply-adds), so they give bit-identical results.
#pragma once

namespace signal_cpu {

// True when the processor and the operating system support AVX2.
bool hasAvx2();
// True when the processor and the operating system support AVX-512 (F and VL).
bool hasAvx512();

// The widest build of a kernel the processor runs, the baseline build where it
// has neither extension: every caller chooses through these rules.
template <typename Kernel>
Kernel* bestKernel(Kernel* avx2, Kernel* portable) {
  return hasAvx2() ? avx2 : portable;
}
template <typename Kernel>
Kernel* bestKernel(Kernel* avx512, Kernel* avx2, Kernel* portable) {
  return hasAvx512() ? avx512 : bestKernel(avx2, portable);
}

}  // namespace signal_cpu
