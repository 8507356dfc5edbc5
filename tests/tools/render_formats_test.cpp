// Sound files: which format an output gets, stem names, and outputs that
// carry their final name only once complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/tools/render_test_files.h"
#include "tools/render/audio_files.h"
#include "tools/render/render_command.h"
#include "tools/render/render_error.h"

namespace {

// chooseOutputFormat takes the input's libsndfile format, the output path and the optional
// --format and --encoding texts, and returns the format to write.
TEST(RenderOutputFormat, KeepsTheInputsUnlessAskedOtherwise) {
  struct Case {
    int input;
    const char* output;
    std::optional<std::string> container;
    std::optional<std::string> encoding;
    int expected;
  };
  // A name with no extension, a dot only in a folder, "-" or a leading dot keeps the input's
  // format; FLAC takes no float, so float becomes PCM_24 there, Vorbis into WAV becomes float, and
  // names match regardless of case (.AIFF, AIFF).
  const Case cases[] = {
      // the input's container and encoding, when the name says nothing else
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", {}, {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out", {}, {}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "some.dir/out", {}, {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "-", {}, {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, ".hidden", {}, {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      // the extension names the container; the encoding stays where it fits
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.wav", {}, {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, "dir.x/out.AIFF", {}, {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", {}, {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.ogg", {}, {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", {}, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.mp3", {}, {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.opus", {}, {}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
      // asked for; --format wins over any extension
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.unknown", "wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.wav", "flac", "pcm16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", {}, "pcm24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {}, "double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", "AIFF", "float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      // an input container we do not write becomes WAV
      {SF_FORMAT_W64 | SF_FORMAT_PCM_16, "out", {}, {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooseOutputFormat(c.input, c.output, c.container, c.encoding), c.expected) << c.output;
}

// Refused: unknown container and encoding names, and an encoding the chosen container does not
// take: float in FLAC, Vorbis in WAV, Vorbis in a .opus output.
TEST(RenderOutputFormat, RefusesUnknownNamesAndImpossiblePairs) {
  const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  EXPECT_THROW(chooseOutputFormat(wav, "o.wav", std::string("mp4"), {}), UsageError);
  EXPECT_THROW(chooseOutputFormat(wav, "o.wav", {}, std::string("pcm12")), UsageError);
  EXPECT_THROW(chooseOutputFormat(wav, "o.flac", {}, std::string("float")), UsageError);
  EXPECT_THROW(chooseOutputFormat(wav, "o.wav", {}, std::string("vorbis")), UsageError);
  EXPECT_THROW(chooseOutputFormat(wav, "o.opus", {}, std::string("vorbis")), UsageError);
  // An extension that names nothing written is an error that lists what is.
  for (const char* name : {"o.xyz", "o.mp4", "dir/o.wav.bak"}) {
    // Only the last extension counts, so o.wav.bak is refused for .bak; the message must contain
    // the run "wav, flac".
    try {
      chooseOutputFormat(wav, name, {}, {});
      ADD_FAILURE() << name << ": no error";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find("wav, flac"), std::string::npos) << error.what();
    }
  }
}

// stemPath(output, input, stem, extension): an output naming a file gets -stem before its
// extension; one ending in '/' or naming an existing folder gets the input's base name with -stem,
// keeping the input's extension unless one is given.
TEST(RenderStems, NamesFollowTheOutputOrTheInput) {
  ScratchFolder scratch;
  struct Case {
    std::string output;
    std::string input;
    std::string extension;
    std::string expected;
  };
  const std::string folder = scratch.path("");  // an existing folder, ends in '/'
  // Without the trailing slash, this path is a folder only by existing on disk.
  const std::string folderNoSlash = folder.substr(0, folder.size() - 1);
  const Case cases[] = {
      {"out/a.wav", "in.flac", "", "out/a-stochastic.wav"},
      {"a", "in.flac", "", "a-stochastic"},
      {"some.dir/a", "in.flac", "", "some.dir/a-stochastic"},
      {"new/", "music/song.flac", "", "new/song-stochastic.flac"},
      {folderNoSlash, "music/song.flac", "", folder + "song-stochastic.flac"},
      {folderNoSlash, "song.flac", ".wav", folder + "song-stochastic.wav"},
      {"new/", "noextension", "", "new/noextension-stochastic"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stemPath(c.output, c.input, "stochastic", c.extension), c.expected) << c.output;
}

// While writing, the folder holds only the temporary file; commit gives it the final name, and
// float WAV samples read back equal to those written.
TEST(RenderPendingFile, AppearsUnderItsNameOnlyWhenCommitted) {
  ScratchFolder scratch;
  const std::string path = scratch.path("out.wav");
  const std::vector<float> samples = testSignal(500, 2);
  {
    PendingAudioFile pending(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100);
    pending.write(samples.data(), 500);
    // temporaryPath is a full path; dropping the folder prefix leaves the name names() lists, so
    // the temporary file sits in the output's own folder.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{
                                   pending.temporaryPath().substr(scratch.path("").size())});
    pending.commit();
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.wav"});
  const Sound written = readSound(path);
  EXPECT_EQ(written.samples, samples);
  // stat must succeed on the final path, and its mode must grant group read.
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IRGRP, 0u) << "the finished file is not left private";
}

// A pending file dropped without commit removes its temporary file and leaves the earlier output
// and its text in place.
TEST(RenderPendingFile, AnAbandonedFileLeavesNothingAndKeepsAnOldOutput) {
  ScratchFolder scratch;
  const std::string path = scratch.path("out.wav");
  { std::ofstream(path) << "an earlier result"; }
  {
    PendingAudioFile pending(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000);
    const std::vector<float> samples(100, 0.25f);
    pending.write(samples.data(), 100);
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.wav"});
  std::ifstream kept(path);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "an earlier result");
}

// A folder, a path in a missing folder and a channel count FLAC cannot hold each fail at
// construction, and none leaves a temporary file behind.
TEST(RenderPendingFile, RefusesFoldersAndMissingFolders) {
  ScratchFolder scratch;
  EXPECT_THROW(PendingAudioFile(scratch.path(""), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100),
               RenderError);
  EXPECT_THROW(PendingAudioFile(scratch.path("missing/out.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2,
                                44100),
               RenderError);
  // 300 channels do not fit a FLAC file.
  EXPECT_THROW(PendingAudioFile(scratch.path("o.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 300, 44100),
               RenderError);
  EXPECT_TRUE(scratch.names().empty());
}

// AudioReader refuses a missing file, a folder and a text file that has a .wav name.
TEST(RenderInput, RefusesMissingFoldersAndNonSound) {
  ScratchFolder scratch;
  { std::ofstream(scratch.path("text.wav")) << "not a sound file at all"; }
  for (const std::string& path : {scratch.path("missing.wav"), scratch.path(""), scratch.path("text.wav")})
    EXPECT_THROW(AudioReader{path}, RenderError) << path;
}

}  // namespace
