// The steps every method's frame is made of. Each takes its arrays, lengths and
// settings as arguments and touches nothing else, so a method reads as the list
// of its steps:
//
//   window the input -> select the thresholds -> transform -> shape the parts
//   -> transform back -> mix the parts into the frame (and window the output)
//
// All of them run on the audio thread, inside processBlock, and none allocates.
#pragma once

#include <cstdint>

#include "signal/signal_library.h"

namespace frame_steps {

// The Hann window every overlapped frame is weighed with: built once, when an
// effect is made, and only read afterwards.
void buildHannWindow(float* window, int32_t n);

// Multiplies the frame by the window where the frame's window mode asks for it
// on input.
void windowInput(float* frame, const float* window, int32_t n, int32_t mode);

// The thresholds in force for one frame: D for the deterministic part, S for the
// stochastic part, already scaled to the method's transform values.
struct Thresholds {
  float d;
  float s;
};

// A frame's level for thresholds that follow it: e = mean |frame| x d x scale,
// and e / d, the level the S threshold is scaled by.
struct FrameLevel {
  float e;
  float perThreshold;
};
// The level from the frame's mean absolute value (as nspsMean gives it).
FrameLevel levelFromMean(float mean, float d, float scale);
// windowInput, then the level of the windowed frame, in one pass over it.
FrameLevel windowAndSenseLevel(float* frame, const float* window, int32_t n, int32_t mode,
                               float d, float scale);

// What a method's transform gives: sizes that are never negative (Fourier
// magnitudes), or coefficients whose sign is kept (wavelet coefficients). The
// rules measure, shrink and expand the two differently.
enum class ValueKind { Magnitudes, SignedCoefficients };

// Shapes two copies of a frame's transform values by the threshold shape: the
// deterministic copy keeps what is at least D in size, the stochastic copy what
// is at most S; values on the wrong side of a threshold are removed (Hard),
// moved by the threshold (Shift) or moved by the ratio (any shape in between).
// A shape that is none of these (NaN) leaves both copies as they are.
void shapeParts(ValueKind kind, float* deterministic, float* stochastic, int32_t n,
                Thresholds thresholds, float shape);

// Soft thresholding: values under the threshold in size become 0, the rest move
// towards 0 by it (the deterministic side of the Shift shape).
void shrinkSmallValues(ValueKind kind, float* values, int32_t n, float threshold);

// The gains of the three parts, read once for the frame, and the factors that
// bring each part to the frame's level before its gain: 1 once the inverse
// transform has scaled it, 1/n where the mix does that for it.
struct Gains {
  float original;
  float deterministic;
  float stochastic;
  float deterministicScale = 1.0f;
  float stochasticScale = 1.0f;
};

// The end of every frame: the deterministic and stochastic parts and the frame
// itself, each at its gain, summed into the frame, which then takes the window
// where the mode asks for it on output. The parts are only read.
void mixParts(float* frame, float* deterministic, float* stochastic, int32_t n, Gains gains,
              const float* window, int32_t mode);

// The same mix into `target`, leaving the frame and both parts as they are, so
// that one decomposed frame can be mixed at several gains: `target` then holds
// bit for bit what mixParts would have left in the frame.
void mixPartsInto(float* target, const float* frame, const float* deterministic,
                  const float* stochastic, int32_t n, Gains gains, const float* window,
                  int32_t mode);

// The mix loops once per instruction set (see signal/cpu_features.h); the calls
// above pick one. The tests call each to check that they agree bit for bit.
using MixKernel = void(float* frame, float* deterministic, float* stochastic, int32_t n,
                       Gains gains, const float* window, int32_t mode);
using MixIntoKernel = void(float* target, const float* frame, const float* deterministic,
                           const float* stochastic, int32_t n, Gains gains, const float* window,
                           int32_t mode);
MixKernel mixPartsPortable;
MixKernel mixPartsAvx2;
MixKernel mixPartsAvx512;
MixIntoKernel mixPartsIntoPortable;
MixIntoKernel mixPartsIntoAvx2;
MixIntoKernel mixPartsIntoAvx512;

// The shaping loops once per instruction set, as the mix's.
using ShapeKernel = void(ValueKind kind, float* deterministic, float* stochastic, int32_t n,
                         Thresholds thresholds, float shape);
using ShrinkKernel = void(ValueKind kind, float* values, int32_t n, float threshold);
extern ShapeKernel* const shapePartsPortable;
extern ShapeKernel* const shapePartsAvx2;
extern ShapeKernel* const shapePartsAvx512;
extern ShrinkKernel* const shrinkSmallValuesPortable;
extern ShrinkKernel* const shrinkSmallValuesAvx2;
extern ShrinkKernel* const shrinkSmallValuesAvx512;

// The wavelet transform for one frame: set up from the frame's choices when made
// (a change of family, order or depth is heard from the next frame on), released
// when it goes out of scope. Setting up fills the state in place and takes no memory.
struct WaveletChoice {
  int32_t kind;
  int32_t firstOrder;
  int32_t secondOrder;
  int32_t levels;
};
class FrameWavelet {
 public:
  FrameWavelet(NSPWtState* state, WaveletChoice choice, int32_t order);
  ~FrameWavelet();
  FrameWavelet(const FrameWavelet&) = delete;
  FrameWavelet& operator=(const FrameWavelet&) = delete;

  // False for a combination the transform does not take: nothing is transformed.
  bool ready() const { return ready_; }
  void decompose(const float* samples, float* coefficients) const;
  void reconstruct(const float* coefficients, float* samples) const;

 private:
  NSPWtState* state_;
  bool ready_;
};

}  // namespace frame_steps
