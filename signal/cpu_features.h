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

}  // namespace signal_cpu
