// The library's one effect: splits each channel, frame by frame, into a
// deterministic and a stochastic part and mixes them back with the original.
//
// Life of an object. The exported entry constructs it (host/effect_factory.h):
// every buffer is allocated and cleared, the Fourier plans of its frame size are
// prepared, the Hann window is built, and the defaults of the stepped parameters
// are applied through the parameter operations, so the host already hears two
// notifications while the constructor runs. The host then reaches it only through
// its record (host/record_entries.cpp): dispatcher requests, the parameter setter
// and getter, and processBlock, which decomposes a frame whenever one completes
// (engine/frame_scheduler.cpp). Switching on clears the frames; idle requests
// append the last frame's spectra to the diagnostic file. Opcode 1 (close)
// destroys it, releasing every buffer. docs/architecture.md follows one sample
// through all of this.
//
// Threads. The effect starts none and takes no lock. Who writes and who reads
// each group of members is written above the group; in short:
//  - Settings and the values the parameters were last set to: written by the
//    parameter operations on whatever thread the host uses (its interface,
//    automation, a project being loaded), read by the audio thread. Each is one
//    relaxed 32-bit word, and a frame reads each once at its start
//    (readFrameSettings), so a change lands between frames, never inside one.
//  - The frames, the scheduler's state and the work buffers: the audio thread.
//  - Texts: made when read, on the dispatcher's thread, from the settings' words.
// The real exceptions, each deliberate:
//  - The Combined method writes thresholdShape (to Shift) from the audio thread:
//    its residual is always shrunk, and the setting then says so.
//  - Switching on (opcode 12) clears the frame buffers from the dispatcher's
//    thread; hosts do not process while they switch an effect on or off.
//  - The diagnostic dump reads the last frame's magnitude, model and frequency
//    buffers on the dispatcher's thread after the audio thread raised
//    spectrumReady; a frame completing meanwhile may show in the block. It is a
//    diagnostic: the audio never depends on it.
//  - programName is written and read by the dispatcher only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/aligned_buffer.h"
#include "engine/frame_constants.h"
#include "engine/frame_steps.h"
#include "engine/peak_picking.h"
#include "engine/relaxed.h"
#include "engine/setting_codes.h"
#include "host/effect_base_ex.h"
#include "host/part_lanes_request.h"
#include "signal/signal_library.h"

// The diagnostic dump stops adding blocks once the next one could take its file
// past 64 MiB. A block of the long build is about 25 KiB (at most 80 KiB), so
// the file still holds the last thousands of frames, minutes of audio, before it
// stops: far more than anyone reads by hand. Without a bound, a host that sends
// idle calls after every frame fills /tmp (often a RAM disk) for as long as the
// session runs. Removing or emptying the file lets the dumps start again.
inline constexpr int64_t kSpectrumDumpLimit = int64_t{64} << 20;

// Members are public: the host reaches the object only through its record, and
// the tests read the engine's state directly.
class DecomposeEffect final : public EffectBaseEx {
 public:
  explicit DecomposeEffect(HostCallback callback);
  ~DecomposeEffect() override;

  // Inherited operations this effect overrides. processBlock and
  // processAccumulating run on the audio thread; the parameter operations on any
  // thread; the rest on the dispatcher's thread.
  void setParameterValue(int32_t index, float value) override;
  float getParameterValue(int32_t index) override;
  void processAccumulating(float** inputs, float** outputs, int32_t sampleCount) override;
  void processBlock(float** inputs, float** outputs, int32_t sampleCount) override;
  void renameProgram(char* text) override;
  void copyProgramName(char* text) override;
  void copyParameterLabel(int32_t index, char* text) override;
  void copyParameterText(int32_t index, char* text) override;
  void copyParameterName(int32_t index, char* text) override;
  void onResume() override;
  int32_t onIdle() override;
  // Answers the part-lanes request (host/part_lanes_request.h) and nothing else.
  intptr_t vendorRequest(int32_t index, intptr_t value, void* pointer, float option) override;

  // The effect's own operations. The decomposition methods, the shaping rules
  // and the peak model run on the audio thread, inside processBlock; the
  // mappings, formatters and choices on the thread of the parameter operation or
  // text request that calls them.
  virtual void decomposeWavelet(float* frame);
  virtual void decomposeFourier(float* frame);
  virtual void decomposeCombined(float* frame, float* derivative);
  virtual float mapScale(float v);
  virtual float mapThreshold(float v);
  virtual float mapRatio(float v);
  virtual void formatRatio(char* text);
  virtual void formatOnOff(char* text, float value);
  virtual float shapeBelowThreshold(float c, float threshold);
  virtual float shapeAboveThreshold(float c, float threshold);
  virtual float mapWavelet(float v);
  virtual float mapThresholdMultiplier(float v);
  virtual float mapOverlap(float v);
  virtual float mapParam1(float v);
  virtual float mapParam2(float v);
  virtual int32_t orderFromValue(float v, int32_t maxOrder);
  virtual int32_t splineSecondOrder(float v, int32_t firstOrder);
  virtual float splineSecondOrderValue(int32_t firstOrder, int32_t secondOrder);
  virtual void setupWindow(int32_t factor);
  virtual float mapMethod(float v);
  virtual void pickPeaks(float* X, const float* DX, float* A, float* F);
  virtual float estimateFrequency(float* X, const float* DX, int32_t k);
  virtual float peakAmplitude(float f, const float* X, int32_t k);
  virtual float lobeAmplitude(float f, float a, int32_t j);
  virtual float shrinkCoefficient(float c, float threshold);
  virtual float expandCoefficient(float c, float threshold, float limit);

  // A wavelet order as "Param 1" and "Param 2" show it: right-aligned in seven
  // characters, or "NA" for kNoOrderShown.
  void formatOrder(int32_t order, char* text);
  // The names of the method, family ("NA" under Fourier) and overlap choices in force.
  const char* methodChoiceText() const;
  const char* waveletChoiceText() const;
  const char* overlapChoiceText() const;

  // Several mixes of the parts from one pass (host/part_lanes_request.h), as a
  // plain call for front ends that link the effect: makes room for `laneCount`
  // lanes (1 .. part_lanes::kMaxLanes; allocates, so never on the audio thread)
  // and answers false, changing nothing, for a count outside that range or when
  // memory runs out.
  bool preparePartLanes(int32_t laneCount);
  int32_t partLaneCount() const { return laneCount; }
  // Like processBlock, but the samples of lane i go to outputs[i] (two channels)
  // mixed at gains[i] instead of the effect's own gains: bit for bit what an
  // effect with those gains and otherwise the same settings would give. Does
  // nothing before preparePartLanes.
  void processPartLanes(float** inputs, float** const* outputs,
                        const part_lanes::LaneGains* gains, int32_t sampleCount);

  // Every setting a frame reads, read once at its start, so that a change from
  // another thread lands between frames, never inside one.
  struct FrameSettings {
    int32_t windowMode;
    float dThreshold;
    float sThreshold;
    bool levelSense;
    float shape;
    frame_steps::Gains gains;
    frame_steps::WaveletChoice wavelet;
  };
  FrameSettings readFrameSettings() const;

  // The peak model at this build's bin geometry and the given D threshold, and
  // the peak picker's work arrays.
  peak_picking::PeakModel peakModel(float threshold) const;
  peak_picking::PeakWorkspace peakWorkspace();

  SCplx* spectrum() { return reinterpret_cast<SCplx*>(spectrumBuffer.data()); }
  SCplx* derivativeSpectrum() { return reinterpret_cast<SCplx*>(derivativeSpectrumBuffer.data()); }

  // Settings: written by the parameter operations on any thread, read by the
  // audio thread (once per frame; overlapFactor once per sample and methodKind
  // once per boundary) and by the getter and the texts.
  Relaxed<float> deterministicThreshold{0.0f};
  // The stored S value 1.0 at the default multiplier 0.5: a new effect and one
  // restored from its own saved values hold the same threshold.
  Relaxed<float> stochasticThreshold{0.5f};
  Relaxed<float> thresholdMultiplier{0.5f};
  Relaxed<float> originalGain{0.0f};
  Relaxed<float> deterministicGain{0.0f};
  Relaxed<float> stochasticGain{0.0f};
  Relaxed<float> scaleValue{0.1f};
  Relaxed<float> thresholdShape{kShapeHard};
  Relaxed<float> levelSense{1.0f};
  Relaxed<float> methodValue{0.25f};
  Relaxed<float> waveletValue{1.0f};
  Relaxed<float> overlapValue{0.0f};
  Relaxed<float> param1Value{0.0f};
  Relaxed<float> param2Value{0.0f};
  char programName[32] = "Default";

  // 16 signal frames and 16 derivative frames: [stream][bank][channel]. Audio
  // thread only (cleared when switched on, see above).
  AlignedBuffer signalFrame[build::StreamCount][2][2];
  AlignedBuffer derivativeFrame[build::StreamCount][2][2];

  // Work buffers shared by the three methods: audio thread only, except that
  // the dump reads magnitudeBuffer, modelMagnitudeBuffer and peakFrequencyBuffer.
  // windowBuffer is written once, by the constructor, and only read afterwards.
  AlignedBuffer coefficientBuffer;
  AlignedBuffer stochasticCoefficientBuffer;
  AlignedBuffer deterministicBuffer;
  AlignedBuffer stochasticBuffer;
  AlignedBuffer windowBuffer;
  AlignedBuffer phaseBuffer;
  AlignedBuffer magnitudeBuffer;
  AlignedBuffer stochasticMagnitudeBuffer;
  AlignedBuffer derivativeMagnitudeBuffer;
  AlignedBuffer modelMagnitudeBuffer;
  AlignedBuffer peakFrequencyBuffer;
  AlignedBuffer spectrumBuffer;            // BinCount complex values
  AlignedBuffer derivativeSpectrumBuffer;  // BinCount complex values
  AlignedBuffer waveletWorkspace;          // scratch of the wavelet transforms

  // The peak picker's work arrays: a frequency estimate and a peak flag per bin,
  // the bins of the accepted peaks, and five lobe distances and lobe values per peak.
  AlignedBuffer frequencyEstimateBuffer;
  AlignedBuffer lobeDistanceBuffer;
  AlignedBuffer lobeValueBuffer;
  std::unique_ptr<std::uint8_t[]> peakFlags;
  std::unique_ptr<int32_t[]> peakBins;

  // Float constants of the engine, tied to the fixed rate whatever the host runs at.
  const float pi = 3.14159274f;
  const float twoPi = 6.28318548f;
  const float fixedSampleRate = fixed_rate::kSampleRate;
  const float binWidth = build::BinWidth;
  const float binsPerHertz = build::BinsPerHertz;
  const float halfBinWidth = build::HalfBinWidth;
  const float rateOverPi = fixed_rate::kRateOverPi;

  // Normalized values last set for the threshold parameters: written by the
  // parameter operations, read back by the getter.
  Relaxed<float> deterministicThresholdValue{0.0f};
  Relaxed<float> stochasticThresholdValue{1.0f};
  Relaxed<float> ratioValue{1.0f};
  Relaxed<float> thresholdMultiplierValue{0.2236068f};

  // Thresholds in force for the frame being decomposed (audio thread only).
  float effectiveDThreshold = 0.0f;
  float effectiveSThreshold = 0.0f;

  // The last input sample of each channel, for the derivative (audio thread only).
  float previousLeft = 0.0f;
  float previousRight = 0.0f;

  // The wavelet family and orders, the choices behind the stepped parameters'
  // texts: written by the parameter operations, read by the audio thread and the
  // text requests.

  Relaxed<int32_t> waveletKind{NSP_Haar};
  // The display texts of the stepped parameters are made when a host asks for
  // them, from single words: the method and family kinds, the overlap choice (the
  // row of its table, 0 for "off") and the orders "Param 1" and "Param 2" show
  // (kNoOrderShown for "NA"). A reader on another thread thus meets one whole
  // choice, never a text or a pair of settings half rewritten.
  Relaxed<int32_t> overlapChoice{0};
  Relaxed<int32_t> param1Shown{kNoOrderShown};
  Relaxed<int32_t> param2Shown{kNoOrderShown};
  Relaxed<int32_t> waveletParam1{0};
  Relaxed<int32_t> waveletParam2{0};

  // Scheduler state (audio thread only).
  int32_t playingBank[build::StreamCount] = {0, 0, 0, 0};
  int32_t frameCounter = 0;
  int32_t streamCursor[build::StreamCount] = {
      build::initialStreamCursor(0), build::initialStreamCursor(1), build::initialStreamCursor(2),
      build::initialStreamCursor(3)};

  const int32_t FrameSize = build::FrameSize;
  const int32_t TripleFrameSize = build::TripleFrameSize;
  const int32_t BinCount = build::BinCount;
  const int32_t FftOrder = build::FftOrder;

  Relaxed<int32_t> waveletLevels{1};
  Relaxed<int32_t> overlapFactor{1};
  Relaxed<int32_t> windowMode{kWindowNone};
  Relaxed<int32_t> methodKind{kMethodCombined};

  // Set by every decomposed frame (audio thread), cleared by the spectrum dump
  // (dispatcher's thread).
  std::atomic<uint8_t> spectrumReady{0};
  // Set up and released within each wavelet frame (audio thread only).
  NSPWtState waveletState{};

  // Part lanes (audio thread only, but for preparePartLanes): each lane's mix of
  // the last frame decomposed in each stream, [lane][stream][channel]; whether a
  // stream's playing frame was decomposed (else every lane plays it as collected);
  // while a frame is decomposed for lanes, where each lane's mix goes and at
  // which gains (null targets: the frame is mixed in place as usual).
  int32_t laneCount = 0;
  std::unique_ptr<AlignedBuffer[]> laneFrames;
  bool laneFrameDecomposed[build::StreamCount] = {false, false, false, false};
  float* laneTargets[part_lanes::kMaxLanes] = {nullptr, nullptr, nullptr, nullptr};
  const part_lanes::LaneGains* laneGains = nullptr;
  float* laneFrame(int32_t lane, int32_t stream, int32_t channel) {
    return laneFrames[(lane * build::StreamCount + stream) * 2 + channel].data();
  }
  // The end of every method's frame: the parts mixed into the frame at the
  // frame's gains, or into each lane's target at the lane's gains.
  void finishFrame(float* frame, const FrameSettings& settings);
  // The scheduler behind processBlock and processPartLanes: `lanes` output
  // pairs, or the effect's one output pair when kPartLanes is false.
  template <bool kPartLanes>
  void schedule(float** inputs, float** const* outputs, int32_t lanes, int32_t sampleCount);

  // Where the diagnostic dump appends; fixed at build time, read by the dump.
  const char* spectrumDumpPath;
  // The size the dump file never grows past (tests lower it).
  int64_t spectrumDumpLimit = kSpectrumDumpLimit;
};
