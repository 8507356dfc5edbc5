// The codes the engine's settings take, shared by the engine, the parameters and
// the tests: which method decomposes, where the Hann window is applied, and the
// two threshold shapes that are not a ratio.
#pragma once

#include <climits>
#include <cstdint>

enum MethodKind : int32_t { kMethodCombined = 0, kMethodFourier = 1, kMethodWavelet = 2 };

enum WindowMode : int32_t {
  kWindowNone = 1,
  kWindowInput = 2,
  kWindowOutput = 3,
  kWindowBoth = 4
};

inline bool windowsInput(int32_t mode) { return mode == kWindowInput || mode == kWindowBoth; }
inline bool windowsOutput(int32_t mode) { return mode == kWindowOutput || mode == kWindowBoth; }

// Threshold shapes: values shift by the threshold, are removed outright, or (any
// value from 1 to 15.5 between these) have their distance from it scaled.
inline constexpr float kShapeShift = 0.0f;
inline constexpr float kShapeHard = 16.0f;

inline constexpr int32_t kParameterCount = 14;

// No wavelet order can be this value: "Param 1" and "Param 2" show "NA" for it.
inline constexpr int32_t kNoOrderShown = INT32_MIN;
