// How tovrask-render reads its command line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/render/command_line.h"
#include "tools/render/render_error.h"

namespace {

// Builds argv as main receives it: the program name first and a null pointer last, not counted in
// argc; the pointers point into words, which lives until the parse returns.
CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tovrask-render");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

// Operands are taken by position wherever options fall: p.so, in.wav and out.flac become plugin,
// input and output. --set-text marks its pair textOnly, and pairs keep the order given.
TEST(RenderCommandLine, ReadsOperandsAndOptionsInAnyOrder) {
  const CommandLine line = parse({"--set", "Method=Fourier", "p.so", "in.wav", "-b", "256",
                                  "out.flac", "--set-text", "Param 1=3", "--stems",
                                  "--no-latency-compensation", "--tail", "1.5s", "--preroll",
                                  "100", "--format", "flac", "--encoding", "pcm24", "--channels",
                                  "1", "-q"});
  EXPECT_EQ(line.plugin, "p.so");
  EXPECT_EQ(line.input, "in.wav");
  EXPECT_EQ(line.output, "out.flac");
  ASSERT_EQ(line.parameters.size(), 2u);
  EXPECT_EQ(line.parameters[0].key, "Method");
  EXPECT_EQ(line.parameters[0].value, "Fourier");
  EXPECT_FALSE(line.parameters[0].textOnly);
  EXPECT_EQ(line.parameters[1].key, "Param 1");
  EXPECT_EQ(line.parameters[1].value, "3");
  EXPECT_TRUE(line.parameters[1].textOnly);
  EXPECT_EQ(line.blockSize, 256);
  EXPECT_TRUE(line.stems);
  EXPECT_FALSE(line.compensateLatency);
  EXPECT_EQ(line.tail, "1.5s");
  EXPECT_EQ(line.preroll, "100");
  EXPECT_EQ(line.format, "flac");
  EXPECT_EQ(line.encoding, "pcm24");
  EXPECT_EQ(line.channels, 1);
  EXPECT_EQ(line.progress, ProgressBar::Mode::Never);
}

TEST(RenderCommandLine, DefaultsAndTheListForm) {
  const CommandLine plain = parse({"p.so", "in.wav", "out.wav"});
  EXPECT_EQ(plain.blockSize, 1024);
  EXPECT_TRUE(plain.compensateLatency);
  EXPECT_FALSE(plain.stems);
  EXPECT_EQ(plain.progress, ProgressBar::Mode::Automatic);
  EXPECT_FALSE(plain.channels.has_value());

  const CommandLine list = parse({"--list", "--set", "0=0.5", "p.so"});
  EXPECT_TRUE(list.list);
  EXPECT_EQ(list.plugin, "p.so");
  EXPECT_EQ(parse({"--progress", "p", "i", "o"}).progress, ProgressBar::Mode::Always);
  // With more than one input, every operand after the plug-in but the last is an input, input
  // holds the first of them, and the last operand is the output folder.
  const CommandLine batch = parse({"-j", "3", "--preset", "x", "p", "a.wav", "b.wav", "dir"});
  EXPECT_EQ(batch.inputs, (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(batch.input, "a.wav");
  EXPECT_EQ(batch.output, "dir");
  EXPECT_EQ(batch.jobs, 3);
  EXPECT_EQ(batch.preset, "x");
  EXPECT_TRUE(parse({"--list", "--json", "p"}).json);
  EXPECT_TRUE(parse({"--list-presets"}).listPresets);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
}

// Refused: too few operands, --json without --list, --list-presets with an operand, --list with
// none or two, a job count of 0 or a word, unknown options, --set with no argument, no '=' or an
// empty key, block sizes 0, 65537 and 12x, and durations that are negative, fractional without s,
// or lack a number.
TEST(RenderCommandLine, RefusesWhatItCannotUnderstand) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"p.so", "in.wav"},
      {"--json", "p", "i", "o"},
      {"--list-presets", "p"},
      {"-j", "0", "p", "i", "o"},
      {"--jobs", "many", "p", "i", "o"},
      {"--list"},
      {"--list", "p.so", "in.wav"},
      {"--bogus", "p", "i", "o"},
      {"-x", "p", "i", "o"},
      {"p", "i", "o", "--set"},
      {"--set", "NoEquals", "p", "i", "o"},
      {"--set", "=0.5", "p", "i", "o"},
      {"-b", "0", "p", "i", "o"},
      {"-b", "65537", "p", "i", "o"},
      {"-b", "12x", "p", "i", "o"},
      {"--channels", "0", "p", "i", "o"},
      {"--tail", "-1", "p", "i", "o"},
      {"--tail", "1.5", "p", "i", "o"},
      {"--preroll", "s", "p", "i", "o"},
      {"--preroll", "abc", "p", "i", "o"},
  };
  for (const auto& words : cases) {
    // The words joined, so that a failing case names itself.
    std::string shown;
    for (const auto& word : words) shown += word + " ";
    EXPECT_THROW(parse(words), UsageError) << shown;
  }
}

TEST(RenderCommandLine, DurationsAreSamplesOrSeconds) {
  struct Case {
    const char* text;
    double rate;
    int64_t frames;
  };
  // A bare integer is a count of frames; a trailing s multiplies by the rate: 0.5s at 48000 is
  // 24000 frames, 2.5s at 8000 is 20000.
  const Case cases[] = {{"0", 44100.0, 0},       {"2048", 44100.0, 2048}, {"1s", 44100.0, 44100},
                        {"0.5s", 48000.0, 24000}, {"2.5s", 8000.0, 20000}, {"0s", 44100.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(durationInFrames(c.text, c.rate, "--tail"), c.frames) << c.text;
  // Refused: empty text, a negative count, a value too large to count (1e99), nan, infinite
  // seconds, a fraction without s and a doubled s.
  for (const char* bad : {"", "-5", "1e99", "nan", "infs", "3.2", "1ss"})
    EXPECT_THROW(durationInFrames(bad, 44100.0, "--tail"), UsageError) << bad;
}

std::string fileText(const std::string& path) {
  // A file that cannot be opened reads as empty, which the ASSERT_FALSE below reports.
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The help, the manual page and the shell completion each know every option.
TEST(RenderCommandLine, TheHelpManualAndCompletionNameEveryOption) {
  const std::string sources = std::string(TOVRASK_SOURCE_DIR) + "/tools/render/";
  struct Case {
    const char* what;
    std::string text;
    std::string dashes;
  };
  const Case cases[] = {
      {"help", helpText(), "--"},
      {"manual page", fileText(sources + "tovrask-render.1"), "\\-\\-"},
      {"completion", fileText(sources + "tovrask-render.bash"), "--"},
  };
  const std::vector<std::string> names = longOptionNames();
  // A lower bound, so that an empty list cannot pass the loop below with nothing checked.
  EXPECT_GE(names.size(), 10u);
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.what;
    for (const std::string& name : names) {
      // roff writes every hyphen of an option as "\-".
      const std::string hyphen = c.dashes.substr(0, c.dashes.size() / 2);
      // Half the dashes is one hyphen as that text writes it: "-" for the help and completion,
      // "\-" for the manual, so no-latency-compensation is sought there as
      // \-\-no\-latency\-compensation.
      std::string written = c.dashes;
      for (char letter : name) written += letter == '-' ? hyphen : std::string(1, letter);
      EXPECT_NE(c.text.find(written), std::string::npos) << c.what << ": " << name;
    }
  }
}

}  // namespace
