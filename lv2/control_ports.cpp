/*
 * Describes the LV2 control ports of the fourteen parameters and turns each port value into the
 * normalised value the effect's parameter operations take. sanitisePortValue first makes a raw
 * host value usable. normalisedValue then maps it by parameter index: passed through, converted
 * from dB, found by a bisection that inverts a setting curve, or picked from a table of row
 * values. The setting curves and the dB conversions are also exposed, so stored values can be
 * shown again in port units.
 */
#include "lv2/control_ports.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "params/value_conversion.h"

namespace lv2ports {

namespace {

constexpr ScalePoint kSilencePoint[] = {{kDecibelFloor, "-inf"}};
// Only Ratio's two ends carry labels; values between them are the ratio itself.
constexpr ScalePoint kRatioPoints[] = {{0.0f, "Shift"}, {16.0f, "Hard"}};
constexpr ScalePoint kMethodPoints[] = {{0.0f, "Combined"}, {1.0f, "Fourier"}, {2.0f, "Wavelet"}};
constexpr ScalePoint kWaveletPoints[] = {{0.0f, "Haar"},    {1.0f, "Daub"}, {2.0f, "Symlet"},
                                         {3.0f, "Coifman"}, {4.0f, "Vaid"}, {5.0f, "Spline"},
                                         {6.0f, "SplneD"}};
constexpr ScalePoint kOverlapPoints[] = {{0.0f, "off"},      {1.0f, "(2) ip"}, {2.0f, "(2) op"},
                                         {3.0f, "(2) both"}, {4.0f, "(4) ip"}, {5.0f, "(4) op"},
                                         {6.0f, "(4) both"}};

// The value each row of a stepped parameter reads back as, in its labels' order;
// each lies inside its own band, so setting it selects that row.
constexpr float kMethodValues[] = {0.25f, 0.5f, 0.75f};
// Wavelet rows read back from 1 down to 0, so Haar, the first label, is the top value; the overlap
// rows rise instead.
constexpr float kWaveletValues[] = {1.0f, 0.835f, 0.668f, 0.501f, 0.334f, 0.167f, 0.0f};
constexpr float kOverlapValues[] = {0.0f, 0.19f, 0.33f, 0.49f, 0.65f, 0.81f, 1.0f};

bool roundsToSteps(PortKind kind) {
  // Ratio is left out: between its labelled ends it can hold any value, such as 2.7.
  return kind == PortKind::Levels || kind == PortKind::Choice || kind == PortKind::Order;
}

// The v in [0, 1] whose setting f(v) lies nearest to `target`, the smaller v on
// a tie. f never decreases with v, and non-negative floats are ordered like
// their bit patterns, so a bisection over the patterns finds the first v that
// reaches the target in 30 steps, without allocation.
template <typename Setting>
float nearestValueFor(float target, Setting f) {
  // The search covers only the bit patterns from 0.0f up to 1.0f; negative patterns never enter
  // it.
  uint32_t low = 0;
  uint32_t high = std::bit_cast<uint32_t>(1.0f);
  // A target that no setting exceeds, a NaN included, gets 1. With Ratio at 16,
  // thresholdShapeOf(1) is 16, which is not above the target, so the answer is 1.
  if (!(f(1.0f) > target)) return 1.0f;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (f(std::bit_cast<float>(middle)) >= target) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const float reaching = std::bit_cast<float>(low);
  // When even v = 0 reaches the target there is no smaller value to compare with. For example,
  // with Ratio 0, thresholdShapeOf(0) is already 0.
  if (low == 0) return reaching;
  const float below = std::bit_cast<float>(low - 1);
  return target - f(below) <= f(reaching) - target ? below : reaching;
}

float choiceValue(std::span<const float> values, float row) {
  // The row is clamped into the table and then truncated; sanitised rows are already whole
  // numbers.
  const auto index = static_cast<std::size_t>(std::clamp(row, 0.0f, float(values.size() - 1)));
  return values[index];
}

}  // namespace

std::array<ControlPort, kControlCount> controlPorts(int32_t fftOrder) {
  const auto levels = static_cast<float>(fftOrder);
  return {{
      {"d_threshold", "D Threshold", PortKind::Fraction, 0.0f, 1.0f, 0.0f,
       "Deterministic threshold as a fraction of Thresh Mult: transform values at or above "
       "it form the deterministic part.",
       {}},
      {"s_threshold", "S Threshold", PortKind::Fraction, 0.0f, 1.0f, 1.0f,
       "Stochastic threshold as a fraction of Thresh Mult: transform values at or below it "
       "form the stochastic part.",
       {}},
      {"thresh_mult", "Thresh Mult", PortKind::Multiplier, 0.0f, 10.0f, 0.5f,
       "The largest threshold: both thresholds are their fraction of it.", {}},
      {"original", "Original", PortKind::Decibels, kDecibelFloor, 0.0f, kDecibelFloor,
       "Gain of the unprocessed frame in the output; the lowest value is silence.",
       kSilencePoint},
      {"deterministic", "Deterministic", PortKind::Decibels, kDecibelFloor, 0.0f, kDecibelFloor,
       "Gain of the deterministic part; the lowest value is silence.", kSilencePoint},
      {"stochastic", "Stochastic", PortKind::Decibels, kDecibelFloor, 0.0f, kDecibelFloor,
       "Gain of the stochastic part; the lowest value is silence.", kSilencePoint},
      {"scale", "Scale", PortKind::Levels, 1.0f, levels, 1.0f,
       "Wavelet levels (iterations) of the Wavelet and Combined methods.", {}},
      {"ratio", "Ratio", PortKind::Ratio, 0.0f, 16.0f, 16.0f,
       "What happens to a value on the wrong side of a threshold: Shift (0) moves it by the "
       "threshold, Hard (16) removes it, a ratio from 1 to 15.5 scales its distance from the "
       "threshold.",
       kRatioPoints},
      {"level_sense", "Level Sense", PortKind::Toggle, 0.0f, 1.0f, 1.0f,
       "On: the thresholds follow each frame's mean level.", {}},
      {"method", "Method", PortKind::Choice, 0.0f, 2.0f, 0.0f,
       "How each frame is split: modelled sinusoidal peaks (Combined), Fourier magnitudes or "
       "wavelet coefficients.",
       kMethodPoints},
      {"wavelet", "Wavelet", PortKind::Choice, 0.0f, 6.0f, 0.0f,
       "Wavelet family of the Wavelet and Combined methods.", kWaveletPoints},
      {"overlap", "Overlap", PortKind::Choice, 0.0f, 6.0f, 0.0f,
       "Two or four overlapping frame streams, with a Hann window on the input (ip), the "
       "output (op) or both.",
       kOverlapPoints},
      {"param_1", "Param 1", PortKind::Order, 1.0f, 10.0f, 1.0f,
       "First order of the wavelet family: Daub 1-10, Symlet 1-7, Coifman 1-5, Spline and "
       "SplneD 1-3 (a larger value takes the family's largest); the other families have none.",
       {}},
      {"param_2", "Param 2", PortKind::Order, 1.0f, 9.0f, 1.0f,
       "Second order of the spline families: 1, 3, 5 for first order 1; 2, 4, 6, 8 for 2; "
       "1, 3, 5, 7, 9 for 3. The largest order at or below the value is taken, the smallest "
       "when none is.",
       {}},
  }};
}

float sanitisePortValue(const ControlPort& port, float value, float previous) {
  // A NaN from the host keeps the last applied value instead of reaching the clamp.
  if (std::isnan(value)) return previous;
  // A toggle is on above zero, as hosts treat toggled ports.
  if (port.kind == PortKind::Toggle) return value > 0.0f ? 1.0f : 0.0f;
  const float x = std::clamp(value, port.minimum, port.maximum);
  // The step kinds have whole-number bounds, so rounding after the clamp stays in range: 2.5
  // becomes 3 and 0.4 becomes 0.
  return roundsToSteps(port.kind) ? std::floor(x + 0.5f) : x;
}

float thresholdMultiplierOf(float v) {
  // The product is formed as (10 v) times v in float; v = 0.5 gives 5, then 2.5.
  const float tenV = 10.0f * v;
  return tenV * v;
}

float thresholdShapeOf(float v) {
  // The test is negated so that a NaN also gives 0 (Shift).
  if (!(static_cast<double>(v) >= 0.01)) return 0.0f;
  float t = static_cast<float>(static_cast<double>(v) + 0.99);
  t = t * t;
  // Squaring twice gives the fourth power. v = 1 gives 1.99^4, about 15.68, which is above 15.5
  // and so becomes 16 (Hard); v = 0.01 gives 1.
  t = t * t;
  return t > 15.5f ? 16.0f : t;
}

int32_t waveletLevelsOf(float v, int32_t fftOrder) {
  // A small or NaN value still takes a tenth of the octaves before the bounds of 1 and fftOrder
  // are applied.
  const float s = static_cast<double>(v) >= 0.1 ? v : 0.1f;
  return params::truncateWithin(static_cast<float>(fftOrder) * s, 1, fftOrder);
}

float decibelsOfGain(float gain) {
  // Zero, negative and NaN gains all show as the floor.
  if (!(gain > 0.0f)) return kDecibelFloor;
  const auto nearest = static_cast<float>(20.0 * std::log10(static_cast<double>(gain)));
  if (!(nearest > kDecibelFloor)) return kDecibelFloor;
  if (nearest >= 0.0f) return 0.0f;
  // Where 32-bit dB values lie closer together than the gains (from about -8 dB
  // up), one of the values next to the nearest gives the gain exactly.
  float decibels = nearest;
  // Each step moves the dB value by one float toward the side where the gain lies, at most 16
  // times. If no value within that reach gives the gain back exactly, the nearest value is kept.
  for (int step = 0; step < 16 && gainOfDecibels(decibels) != gain; ++step)
    decibels = std::nextafter(decibels, gainOfDecibels(decibels) < gain ? 1.0f : -100.0f);
  return gainOfDecibels(decibels) == gain ? decibels : nearest;
}

float gainOfDecibels(float decibels) {
  // The floor and anything below it, a NaN included, give silence; 0 dB and above give unity.
  if (!(decibels > kDecibelFloor)) return 0.0f;
  if (decibels >= 0.0f) return 1.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(decibels) / 20.0));
}

std::span<const float> choiceValues(uint32_t index) {
  switch (index) {
    case 9: return kMethodValues;
    case 10: return kWaveletValues;
    case 11: return kOverlapValues;
    // Only the three stepped parameters have tables; any other index gets an empty span.
    default: return {};
  }
}

float normalisedValue(uint32_t index, float x, int32_t fftOrder) {
  switch (index) {
    case 0:
    case 1: return std::clamp(x, 0.0f, 1.0f);
    // Inverts the 10 v^2 curve, giving the v whose multiplier lies nearest the port value.
    case 2: return nearestValueFor(x, thresholdMultiplierOf);
    case 3:
    case 4:
    case 5: return gainOfDecibels(x);
    case 6: {
      // The middle of the level's band of values, the top level at 1 itself.
      const int32_t level = std::clamp(static_cast<int32_t>(x), 1, fftOrder);
      if (level >= fftOrder) return 1.0f;
      // With fftOrder 12, level 3 gives 3.5 / 12, about 0.2917. Twelve times that is 3.5, which
      // lies inside level 3's band.
      return static_cast<float>((level + 0.5) / fftOrder);
    }
    case 7: return nearestValueFor(x, thresholdShapeOf);
    case 8: return x > 0.0f ? 1.0f : 0.0f;
    case 9:
    case 10:
    case 11: return choiceValue(choiceValues(index), x);
    case 12:
    case 13:
      // An order n reads back as n tenths, the 32-bit value of the 64-bit product.
      return static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32_t>(x))) * 0.1);
    default: return 0.0f;
  }
}

}  // namespace lv2ports
