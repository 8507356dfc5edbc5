// The level loops behind nspsWtDecompose and nspsWtReconstruct, one build per
// instruction set (see cpu_features.h). They expect a state that nspsWtInit
// accepted; the public calls check that and pick one build, the tests call both
// to check that they agree bit for bit.
#pragma once

#include "signal/signal_library.h"

namespace signal_wavelet {

void decomposePortable(const NSPWtState& state, const float* source, float* target);
void decomposeAvx2(const NSPWtState& state, const float* source, float* target);
void reconstructPortable(const NSPWtState& state, const float* coefficients, float* target);
void reconstructAvx2(const NSPWtState& state, const float* coefficients, float* target);
void decomposeAvx512(const NSPWtState& state, const float* source, float* target);
void reconstructAvx512(const NSPWtState& state, const float* coefficients, float* target);

}  // namespace signal_wavelet
