// The host's normalized parameter values in [0, 1] and the engine settings they
// become. Every product is rounded to 32 bits before it is stored or used again,
// so the settings are the same whatever the compiler keeps in wider registers.
#include "engine/decompose_effect.h"
#include "params/value_conversion.h"

void DecomposeEffect::setParameterValue(int32_t index, float v) {
  switch (index) {
    case 0:
      deterministicThreshold = mapThreshold(v);
      deterministicThresholdValue = v;
      break;
    case 1:
      stochasticThreshold = mapThreshold(v);
      stochasticThresholdValue = v;
      break;
    case 2:
      // Both thresholds follow the new multiplier from their unchanged values,
      // and the host hears of both.
      thresholdMultiplierValue = mapThresholdMultiplier(v);
      setParameterValueAndNotify(0, deterministicThresholdValue);
      setParameterValueAndNotify(1, stochasticThresholdValue);
      break;
    case 3: originalGain = v; break;
    case 4: deterministicGain = v; break;
    case 5: stochasticGain = v; break;
    case 6: scaleValue = mapScale(v); break;
    case 7:
      ratioValue = v;
      thresholdShape = mapRatio(v);
      break;
    case 8: levelSense = v > 0.5f ? 1.0f : 0.0f; break;
    // The stepped choices depend on one another: each change re-applies the
    // choices below it with their stored values, telling the host of each.
    case 9:
      methodValue = mapMethod(v);
      setParameterValueAndNotify(12, param1Value);
      break;
    case 10:
      waveletValue = mapWavelet(v);
      setParameterValueAndNotify(12, param1Value);
      break;
    case 11: overlapValue = mapOverlap(v); break;
    case 12:
      param1Value = mapParam1(v);
      setParameterValueAndNotify(13, param2Value);
      break;
    case 13: param2Value = mapParam2(v); break;
    default: break;
  }
}

float DecomposeEffect::getParameterValue(int32_t index) {
  switch (index) {
    case 0: return deterministicThresholdValue;
    case 1: return stochasticThresholdValue;
    case 2: return thresholdMultiplierValue;
    case 3: return originalGain;
    case 4: return deterministicGain;
    case 5: return stochasticGain;
    case 6: return scaleValue;
    case 7: return ratioValue;
    case 8: return levelSense;
    case 9: return methodValue;
    case 10: return waveletValue;
    case 11: return overlapValue;
    case 12: return param1Value;
    case 13: return param2Value;
    default: return 0.0f;
  }
}

float DecomposeEffect::mapThreshold(float v) { return v * thresholdMultiplier; }

float DecomposeEffect::mapThresholdMultiplier(float v) {
  const float tenV = 10.0f * v;
  thresholdMultiplier = tenV * v;
  return v;
}

float DecomposeEffect::mapScale(float v) {
  // A tenth of the frame's octaves at least; NaN counts as below.
  const float s = static_cast<double>(v) >= 0.1 ? v : 0.1f;
  // A frame of 2^FftOrder samples halves at most FftOrder times, whatever the value.
  waveletLevels = params::truncateWithin(static_cast<float>(FftOrder) * s, 1, FftOrder);
  return s;
}

float DecomposeEffect::mapRatio(float v) {
  // Below 0.01 (the 32-bit 0.01 included) and NaN: values shift by the threshold.
  if (!(static_cast<double>(v) >= 0.01)) return kShapeShift;
  float t = static_cast<float>(static_cast<double>(v) + 0.99);
  t = t * t;
  t = t * t;
  return t > 15.5f ? kShapeHard : t;
}
