// Construction, switching on and destruction of the effect, and its programme name.
#include "engine/decompose_effect.h"

#include <cstring>

#include "host/effect_factory.h"

#ifndef TOVRASK_DUMP_PATH
#define TOVRASK_DUMP_PATH "/tmp/tovrask-spectrum.txt"
#endif

DecomposeEffect::DecomposeEffect(HostCallback callback)
    : EffectBaseEx(callback, 1, kParameterCount), spectrumDumpPath(TOVRASK_DUMP_PATH) {
  // Settings, texts, constants and the scheduler's starting state carry their
  // values from the member initialisers; the record learns the latency first.
  setLatency(FrameSize);

  // Bring the stepped parameters' defaults in through the parameter operations,
  // so the host hears of them as of any other change.
  setParameterValueAndNotify(10, 1.0f);
  setParameterValueAndNotify(9, 0.25f);

  setInputCount(2);
  setOutputCount(2);
  setEffectId(build::EffectId);
  setMonoFlag(true);
  setReplacingFlag(true);

  for (auto& stream : signalFrame)
    for (auto& bank : stream)
      for (AlignedBuffer& channel : bank) channel.allocate(FrameSize);
  for (auto& stream : derivativeFrame)
    for (auto& bank : stream)
      for (AlignedBuffer& channel : bank) channel.allocate(FrameSize);

  spectrumBuffer.allocate(2 * BinCount);
  derivativeSpectrumBuffer.allocate(2 * BinCount);
  for (AlignedBuffer* bins : {&phaseBuffer, &magnitudeBuffer, &stochasticMagnitudeBuffer,
                              &derivativeMagnitudeBuffer, &modelMagnitudeBuffer,
                              &peakFrequencyBuffer})
    bins->allocate(BinCount);
  for (AlignedBuffer* samples : {&windowBuffer, &coefficientBuffer, &stochasticCoefficientBuffer,
                                 &deterministicBuffer, &stochasticBuffer})
    samples->allocate(FrameSize);
  waveletWorkspace.allocate(nspsWtWorkspaceLength(FftOrder));
  const int32_t maxPeaks = peak_picking::maxPeaks(BinCount);
  frequencyEstimateBuffer.allocate(BinCount);
  lobeDistanceBuffer.allocate(5 * maxPeaks);
  lobeValueBuffer.allocate(5 * maxPeaks);
  peakFlags = std::make_unique<std::uint8_t[]>(BinCount);
  peakBins = std::make_unique<int32_t[]>(maxPeaks);

  // A host may process before it switches the effect on, and a dump may come
  // before the first frame: both must meet silence, not leftover memory.
  onResume();
  for (AlignedBuffer* work : {&spectrumBuffer, &derivativeSpectrumBuffer,
                              &phaseBuffer, &magnitudeBuffer, &stochasticMagnitudeBuffer,
                              &derivativeMagnitudeBuffer, &modelMagnitudeBuffer,
                              &peakFrequencyBuffer, &coefficientBuffer,
                              &stochasticCoefficientBuffer, &deterministicBuffer,
                              &stochasticBuffer, &waveletWorkspace, &frequencyEstimateBuffer,
                              &lobeDistanceBuffer, &lobeValueBuffer})
    nspsbZero(*work, static_cast<int>(work->size()));
  // The window is built once here, so it holds the Hann window whenever this
  // object's overlap factor asks for it.
  frame_steps::buildHannWindow(windowBuffer, FrameSize);

  // Transform plans and wavelet scratch are prepared now, never on the audio path.
  nspsFftPrepare(FftOrder);
  nspsWtAttachWorkspace(&waveletState, waveletWorkspace,
                        static_cast<int>(waveletWorkspace.size()));

  mapOverlap(0.0f);
}

DecomposeEffect::~DecomposeEffect() = default;

// The library's one effect class, for the exported entry (host/effect_factory.h).
EffectBase* createEffect(HostCallback callback) { return new DecomposeEffect(callback); }

DecomposeEffect::FrameSettings DecomposeEffect::readFrameSettings() const {
  return {windowMode,
          deterministicThreshold,
          stochasticThreshold,
          levelSense > 0.5f,
          thresholdShape,
          {originalGain, deterministicGain, stochasticGain},
          {waveletKind, waveletParam1, waveletParam2, waveletLevels}};
}

void DecomposeEffect::onResume() {
  for (auto* frames : {&signalFrame, &derivativeFrame})
    for (auto& stream : *frames)
      for (auto& bank : stream)
        for (AlignedBuffer& channel : bank) nspsbZero(channel, FrameSize);
  // Part lanes play the cleared frames until their streams decompose again.
  for (bool& decomposed : laneFrameDecomposed) decomposed = false;
}

void DecomposeEffect::renameProgram(char* text) {
  if (text == nullptr) return;
  // Names longer than the 31 characters the programme holds keep their first 31.
  std::strncpy(programName, text, sizeof programName - 1);
  programName[sizeof programName - 1] = '\0';
}

void DecomposeEffect::copyProgramName(char* text) {
  if (text == nullptr) return;
  std::strcpy(text, programName);
}
