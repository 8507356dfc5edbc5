// The render as a second front end runs it: an effect linked into the
// program, hosted from its entry function, rendering buffers in memory. It
// must give exactly what the tool gives for the library loaded from disk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/effect_factory.h"
#include "tests/support/unusual_floats.h"
#include "tests/tools/render_test_files.h"
#include "tools/render/audio_files.h"
#include "tools/render/effect_library.h"
#include "tools/render/render_error.h"
#include "tools/render/render_session.h"

namespace {

// Renders stereo test audio through Tovrask in two ways, through the entry linked into this
// program with buffers in memory and through the library of the same frame size loaded from disk
// with files, and requires identical samples for the plain output and for the three stems. It also
// checks the stem level the session derives from the overlap mode, and the errors for presets that
// do not fit the effect and for malformed buffers or arguments. Both paths take the same
// RenderSettings, so each settings case drives both.
const std::string kLibrary =
    std::string(TOVRASK_BINARY_DIR) + "/vst/Tovrask-" + std::to_string(TOVRASK_FRAME_SIZE) + ".so";
const std::string kFixtures = TOVRASK_RENDER_FIXTURES;
// Presets carry a frame-size suffix: the one matching TOVRASK_FRAME_SIZE is this build's own, the
// other is refused.
const std::string kOwnPresetSuffix = TOVRASK_FRAME_SIZE == 4096 ? "-4096" : "-1024";
const std::string kOtherPresetSuffix = TOVRASK_FRAME_SIZE == 4096 ? "-1024" : "-4096";

// Hosts the effect through the createEffectRecord entry compiled into this program.
EffectSource linkedEffect() { return EffectSource{&createEffectRecord, "linked", "Tovrask"}; }

InterleavedAudio testAudio(long long frames) { return InterleavedAudio{2, testSignal(frames, 2)}; }

// The same render through the library on disk, from a file into files.
std::vector<Sound> renderFromDisk(const RenderSettings& settings, const InterleavedAudio& input,
                                  bool stems) {
  // Declared first, so the folder outlives the reader and the output files declared after it.
  ScratchFolder scratch;
  writeSound(scratch.path("in.wav"), input.samples, input.channels, 44100);
  AudioReader reader(scratch.path("in.wav"));
  const EffectLibrary library(kLibrary);
  RenderSession session(EffectSource::fromLibrary(library), settings, 44100.0f, stems);
  // files owns one stereo output file per session output; sinks holds the same objects as
  // FrameSink pointers for run.
  std::vector<std::unique_ptr<PendingAudioFile>> files;
  std::vector<FrameSink*> sinks;
  for (size_t i = 0; i < session.outputCount(); ++i) {
    files.push_back(std::make_unique<PendingAudioFile>(scratch.path(std::to_string(i) + ".wav"),
                                                       SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100));
    sinks.push_back(files.back().get());
  }
  ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, 44100.0);
  session.run(reader, sinks, 2, quiet);
  std::vector<Sound> sounds;
  for (size_t i = 0; i < files.size(); ++i) {
    // Each file is committed before it is read back.
    files[i]->commit();
    sounds.push_back(readSound(scratch.path(std::to_string(i) + ".wav")));
  }
  return sounds;
}

struct SettingsCase {
  const char* what;
  RenderSettings settings;
};

// Three cases: parameters alone, a preset alone, and the preset with parameter overrides plus its
// own block size, pre-roll and tail.
std::vector<SettingsCase> settingsCases() {
  RenderSettings plain;
  plain.parameters = {{"Method", "Wavelet"}, {"Deterministic", "1"}, {"D Threshold", "0.3"}};
  RenderSettings preset;
  preset.preset = "fourier-tonal" + kOwnPresetSuffix;
  RenderSettings overridden = preset;
  overridden.parameters = {{"Overlap", "(2) op"}, {"Stochastic", "0.5"}};
  overridden.blockSize = 333;
  overridden.prerollFrames = 123;
  overridden.tailFrames = 77;
  return {{"parameters", plain}, {"preset", preset}, {"preset and overrides", overridden}};
}

TEST(RenderSession, BuffersInMemoryThroughTheLinkedEntryMatchTheLibraryOnDisk) {
  const InterleavedAudio input = testAudio(20000);
  for (const SettingsCase& test : settingsCases()) {
    const InterleavedAudio memory = renderInMemory(linkedEffect(), test.settings, input, 44100.0f);
    const std::vector<Sound> disk = renderFromDisk(test.settings, input, false);
    EXPECT_EQ(memory.channels, 2) << test.what;
    // Pre-roll leaves the length unchanged while the tail adds to it, e.g. 20000 + 77 frames in
    // the third case.
    EXPECT_EQ(memory.frames(), input.frames() + test.settings.tailFrames) << test.what;
    EXPECT_EQ(memory.samples, disk.front().samples) << test.what;

    const std::vector<InterleavedAudio> stems =
        renderStemsInMemory(linkedEffect(), test.settings, input, 44100.0f);
    const std::vector<Sound> diskStems = renderFromDisk(test.settings, input, true);
    // Stem renders here give exactly three buffers.
    ASSERT_EQ(stems.size(), 3u);
    for (size_t i = 0; i < stems.size(); ++i)
      EXPECT_EQ(stems[i].samples, diskStems[i].samples) << test.what << " stem " << i;
  }
}

// Root mean square of samples[from, to); to must be above from, or the division is by zero.
double rms(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Stems come out at the input's level whatever the overlap mode's gain; the
// plain render stays what the effect outputs.
TEST(RenderSession, StemsAreAtTheInputsLevelInEveryOverlapMode) {
  const InterleavedAudio input = testAudio(30000);
  // Skips two effect frames of stereo samples at each end: at a frame size of 4096 that is 16384
  // samples, leaving 60000 - 2 * 16384 = 27232 samples measured.
  const size_t from = 2 * 2 * TOVRASK_FRAME_SIZE;  // past the first frames' fade-in
  const size_t to = input.samples.size() - from;
  struct Mode {
    const char* text;
    float gain;
    bool ripples;
  };
  // gain is the plain render's level against the input; only "(2) both" ripples, and its level is
  // measured near 0.79 instead.
  for (const Mode& mode : {Mode{"off", 1.0f, false}, Mode{"(2) ip", 1.0f, false},
                           Mode{"(2) both", 0.75f, true}, Mode{"(4) ip", 2.0f, false},
                           Mode{"(4) op", 2.0f, false}, Mode{"(4) both", 1.5f, false}}) {
    RenderSettings settings;
    settings.parameters = {{"Overlap", mode.text}, {"Original", "1"}};
    RenderSession session(linkedEffect(), settings, 44100.0f, true);
    EXPECT_EQ(session.stemLevel().overlapText, mode.text);
    // The stem scale undoes the gain, e.g. 1 / 2 = 0.5 for "(4) ip" and "(4) op".
    EXPECT_FLOAT_EQ(session.stemLevel().scale, 1.0f / mode.gain) << mode.text;
    EXPECT_EQ(session.stemLevel().ripples, mode.ripples) << mode.text;

    const std::vector<InterleavedAudio> stems =
        renderStemsInMemory(linkedEffect(), settings, input, 44100.0f);
    const InterleavedAudio plain = renderInMemory(linkedEffect(), settings, input, 44100.0f);
    const double inputLevel = rms(input.samples, from, to);
    // Rippling output is judged loosely, within 0.05 of 0.79; steady modes must hit their gain
    // within 1e-4.
    EXPECT_NEAR(rms(plain.samples, from, to) / inputLevel, mode.ripples ? 0.79 : mode.gain,
                mode.ripples ? 0.05 : 1e-4)
        << mode.text;
    // No sample-by-sample check where the level ripples.
    if (mode.ripples) continue;
    // Steady modes: the original stem is the input again.
    for (size_t i = from; i < to; ++i)
      ASSERT_NEAR(stems[2].samples[i], input.samples[i], 2e-6) << mode.text << " sample " << i;
  }
}

TEST(RenderSession, PresetsAreRefusedWhereTheyDoNotBelong) {
  const InterleavedAudio input = testAudio(100);
  struct Case {
    const char* what;
    EffectSource source;
    std::string preset;
    const char* message;
  };
  const EffectLibrary fixture(kFixtures + "/fixture_gain_delay.so");
  const std::vector<Case> cases = {
      {"another plug-in", EffectSource::fromLibrary(fixture), "fourier-tonal" + kOwnPresetSuffix,
       "is another effect"},
      {"the other frame size", linkedEffect(), "fourier-tonal" + kOtherPresetSuffix,
       "is not made for"},
      {"an unknown name", linkedEffect(), "fourier-tonl" + kOwnPresetSuffix, "unknown preset"},
  };
  for (const Case& test : cases) {
    RenderSettings settings;
    settings.preset = test.preset;
    // A render that returns counts as a failure; the error must also say why.
    try {
      renderInMemory(test.source, settings, input, 44100.0f);
      ADD_FAILURE() << test.what << ": no error";
    } catch (const RenderError& error) {
      EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
          << test.what << ": " << error.what();
    }
  }
}

TEST(RenderSession, BadBuffersAreRefused) {
  const InterleavedAudio input = testAudio(100);
  InterleavedAudio ragged = input;
  // 199 samples cannot split into whole stereo frames.
  ragged.samples.pop_back();
  const InterleavedAudio noChannels{0, {}};
  InterleavedAudio tooWide{3, std::vector<float>(30, 0.0f)};
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"ragged", [&] { renderInMemory(linkedEffect(), {}, ragged, 44100.0f); }},
      {"no channels", [&] { renderInMemory(linkedEffect(), {}, noChannels, 44100.0f); }},
      {"three channels", [&] { renderInMemory(linkedEffect(), {}, tooWide, 44100.0f); }},
      {"zero rate", [&] { renderInMemory(linkedEffect(), {}, input, 0.0f); }},
      {"NaN rate", [&] { renderInMemory(linkedEffect(), {}, input, test_support::kNaN); }},
      {"no entry", [&] { renderInMemory(EffectSource{}, {}, input, 44100.0f); }},
      {"three outputs", [&] { renderInMemory(linkedEffect(), {}, input, 44100.0f, 3); }},
  };
  // Each case must throw RenderError, not any other exception.
  for (const auto& [what, run] : cases) EXPECT_THROW(run(), RenderError) << what;
  // An empty input is no error: nothing comes out.
  EXPECT_EQ(renderInMemory(linkedEffect(), {}, InterleavedAudio{2, {}}, 44100.0f).frames(), 0);
}

}  // namespace
