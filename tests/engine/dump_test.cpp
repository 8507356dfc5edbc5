// The diagnostic spectrum dump: block format, when it writes, and what it refuses
// to write through. Its inputs are written directly: no parameter reaches the
// spectra a frame leaves, the file's path (fixed at build time) or its bound.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "engine/decompose_effect.h"
#include "tests/engine/scheduler_signals.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "tests/support/unusual_floats.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The block the three buffers should give, formatted by the C library itself.
std::string expectedBlock(const DecomposeEffect& e) {
  std::string block;
  char line[128];
  for (int32_t k = 0; k < build::BinCount; ++k) {
    std::snprintf(line, sizeof line, "%g\t%g\t%g\n", static_cast<double>(e.magnitudeBuffer[k]),
                  static_cast<double>(e.modelMagnitudeBuffer[k]),
                  static_cast<double>(e.peakFrequencyBuffer[k]));
    block += line;
  }
  return block + "\n";
}

class SpectrumDump : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovrask-dump-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = (dir / "spectrum.txt").string();
    effect = test_support::makeEffect();
    effect->spectrumDumpPath = path.c_str();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }

  // What a decomposed frame leaves behind: distinct values in every bin.
  void fakeFrame(float seed) {
    for (int32_t k = 0; k < build::BinCount; ++k) {
      effect->magnitudeBuffer[k] = seed * static_cast<float>(k) + 0.125f;
      effect->modelMagnitudeBuffer[k] = seed / static_cast<float>(k + 3);
      effect->peakFrequencyBuffer[k] = k % 5 == 0 ? 0.0f : seed * 1000.0f + static_cast<float>(k);
    }
    effect->spectrumReady = 1;
  }

  RecordingHost host;
  fs::path dir;
  std::string path;
  std::unique_ptr<DecomposeEffect> effect;
};

TEST_F(SpectrumDump, WritesOneBlockOfBinCountLinesAndAnEmptyLine) {
  fakeFrame(1.5f);
  const float nan = test_support::kNaN;
  const float inf = test_support::kInfinity;
  // Values whose spelling matters, bin by bin.
  const struct {
    float value;
    const char* text;
  } spellings[] = {{1234.5678f, "1234.57"}, {0.000012345678f, "1.23457e-05"}, {0.0f, "0"},
                   {-2.5f, "-2.5"},         {1e20f, "1e+20"},                 {100000.0f, "100000"},
                   {1000000.0f, "1e+06"},   {inf, "inf"},                     {-inf, "-inf"},
                   {nan, "nan"},            {-0.0f, "-0"}};
  int32_t k = 0;
  for (const auto& s : spellings) effect->magnitudeBuffer[k++] = s.value;

  const std::string expected = expectedBlock(*effect);
  EXPECT_EQ(effect->onIdle(), 1);
  const std::string text = readAll(path);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(effect->spectrumReady, 0);

  std::istringstream lines(text);
  std::string line;
  for (int32_t bin = 0; bin < build::BinCount; ++bin) {
    ASSERT_TRUE(std::getline(lines, line)) << "bin " << bin;
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << "bin " << bin;
    if (bin < static_cast<int32_t>(std::size(spellings))) {
      EXPECT_EQ(line.substr(0, line.find('\t')), spellings[bin].text) << "bin " << bin;
    }
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(std::getline(lines, line));
}

// The text does not change with the host's locale: a decimal comma would break
// every reader of the file.
TEST_F(SpectrumDump, IgnoresTheProcessLocale) {
  fakeFrame(0.5f);
  const std::string expected = expectedBlock(*effect);  // C locale
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (!comma) {
    // Not installed: build one of our own from the system's locale sources.
    const fs::path locales = dir / "locales";
    fs::create_directories(locales);
    const std::string build = "localedef -i de_DE -f UTF-8 '" +
                              (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) == 0) {
      setenv("LOCPATH", locales.c_str(), 1);
      comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
      unsetenv("LOCPATH");
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma to be had";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 1.5);
  const std::string probeText = probe;
  EXPECT_EQ(effect->onIdle(), 1);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(probeText, "1,5") << "the locale should write a decimal comma";
  EXPECT_EQ(readAll(path), expected);
}

TEST_F(SpectrumDump, WritesOnlyAfterANewFrameAndAppendsInOrder) {
  fakeFrame(1.0f);
  const std::string first = expectedBlock(*effect);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(effect->onIdle(), 1);  // no new frame: nothing more
  EXPECT_EQ(readAll(path), first);

  fakeFrame(2.0f);
  const std::string second = expectedBlock(*effect);
  ASSERT_NE(first, second);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(readAll(path), first + second);
}

TEST_F(SpectrumDump, WithoutAFrameWritesNothingAndCreatesNoFile) {
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SpectrumDump, CreatesTheFileForItsOwnerOnly) {
  fakeFrame(1.0f);
  const mode_t saved = umask(0);
  EXPECT_EQ(effect->onIdle(), 1);
  umask(saved);
  struct stat file {};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
}

// A link planted at the path leads nowhere: the file it names keeps its contents
// (or is never created), and the call still answers 1.
TEST_F(SpectrumDump, DoesNotFollowLinksAtThePath) {
  struct Case {
    const char* name;
    bool targetExists;
    bool hardLink;
  };
  for (const Case c : {Case{"symbolic link to a file", true, false},
                       Case{"dangling symbolic link", false, false},
                       Case{"second name of a file", true, true}}) {
    fs::remove(path);
    const fs::path target = dir / "victim.txt";
    fs::remove(target);
    if (c.targetExists) std::ofstream(target) << "keep me\n";
    if (c.hardLink)
      fs::create_hard_link(target, path);
    else
      fs::create_symlink(target, path);

    fakeFrame(1.0f);
    EXPECT_EQ(effect->onIdle(), 1) << c.name;
    EXPECT_EQ(effect->spectrumReady, 0) << c.name;
    if (c.targetExists)
      EXPECT_EQ(readAll(target), "keep me\n") << c.name;
    else
      EXPECT_FALSE(fs::exists(target)) << c.name;
  }
}

// Paths that cannot take a dump are skipped: answer 1, flag cleared, no hang.
TEST_F(SpectrumDump, SkipsWhatItCannotWrite) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // returns the path to dump to
  };
  const std::string missingFolder = (dir / "missing" / "spectrum.txt").string();
  const Case cases[] = {
      {"folder that does not exist", [&] { return missingFolder; }},
      {"a folder", [&] { return dir.string(); }},
      {"FIFO nobody reads",
       [&] {
         const std::string fifo = (dir / "fifo").string();
         mkfifo(fifo.c_str(), 0600);
         return fifo;
       }},
      {"a device", [] { return std::string("/dev/null"); }},
      {"file that refuses writes",
       [&] {
         // Permissions bind everyone but the superuser; a full disk binds all.
         // The size limit stands in for the full disk.
         std::ofstream(path) << "";
         return path;
       }},
  };
  for (const Case& c : cases) {
    std::string target = c.prepare();
    effect->spectrumDumpPath = target.c_str();
    fakeFrame(1.0f);
    rlimit saved{};
    const bool limitSize = std::string(c.name) == "file that refuses writes";
    if (limitSize) {
      getrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = 100;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    EXPECT_EQ(effect->onIdle(), 1) << c.name;
    if (limitSize) {
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, SIG_DFL);
      EXPECT_LE(fs::file_size(target), 100u) << c.name;
    }
    EXPECT_EQ(effect->spectrumReady, 0) << c.name;
  }
  EXPECT_FALSE(fs::exists(missingFolder));

  effect->spectrumDumpPath = nullptr;
  fakeFrame(1.0f);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(effect->spectrumReady, 0);
}

// Blocks stop before the file could pass its bound, and start again once the
// file is emptied. The bound is lowered to a few blocks' worth.
TEST_F(SpectrumDump, StopsBeforeTheFilePassesItsBound) {
  fakeFrame(1.0f);
  const std::string block = expectedBlock(*effect);
  // What the dump reserves for a block: three 13-character numbers, two tabs and
  // a newline a bin, and the empty line.
  const std::int64_t reserved = std::int64_t{build::BinCount} * 42 + 1;
  ASSERT_GT(reserved, static_cast<std::int64_t>(block.size()));
  const struct {
    const char* name;
    std::int64_t limit;
    int blocks;  // how many fit
  } cases[] = {
      {"room for no block", reserved - 1, 0},
      {"exactly one reserved block", reserved, 1},
      {"three whole blocks and then some",
       static_cast<std::int64_t>(2 * block.size()) + reserved, 3},
  };
  for (const auto& c : cases) {
    fs::remove(path);
    effect->spectrumDumpLimit = c.limit;
    for (int frame = 0; frame < 6; ++frame) {
      fakeFrame(1.0f);
      EXPECT_EQ(effect->onIdle(), 1) << c.name;
      EXPECT_EQ(effect->spectrumReady, 0) << c.name;
    }
    std::string expected;
    for (int b = 0; b < c.blocks; ++b) expected += block;
    EXPECT_EQ(readAll(path), expected) << c.name;
    EXPECT_LE(static_cast<std::int64_t>(expected.size()), c.limit) << c.name;
  }

  // An emptied file takes blocks again.
  fs::resize_file(path, 0);
  fakeFrame(1.0f);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(readAll(path), block);
}

// A file someone else owns is not written into, even when it lets us.
TEST_F(SpectrumDump, LeavesOtherUsersFilesAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  std::ofstream(path) << "theirs\n";
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  fakeFrame(1.0f);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(readAll(path), "theirs\n");
}

// Through the audio path: a decomposed frame raises the flag, one dump takes it.
TEST_F(SpectrumDump, DumpsWhatTheLastDecomposedFrameLeft) {
  using namespace scheduler_test;
  preserveFrames(*effect, 1);
  run(*effect, noise(kFrame + 1, 91), {kFrame + 1});
  ASSERT_EQ(effect->spectrumReady, 1) << "a frame was decomposed";
  const std::string expected = expectedBlock(*effect);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(effect->onIdle(), 1);
  EXPECT_EQ(readAll(path), expected);
}

TEST(SpectrumDumpPath, IsAbsoluteWithA64MiBBound) {
  const test_support::EffectUnderTest effect;
  ASSERT_NE(effect->spectrumDumpPath, nullptr);
  EXPECT_EQ(effect->spectrumDumpPath[0], '/');
  EXPECT_EQ(effect->spectrumDumpLimit, std::int64_t{64} << 20);
}

}  // namespace
