// When the progress bar shows itself, and what it draws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/render/progress_bar.h"

namespace {

using namespace std::chrono_literals;

// Checks when ProgressBar starts drawing and the exact text it writes, with a temporary file as
// the stream and a fake clock the test moves by hand. The bar reads the time through the Clock
// function, so advancing FakeClock::now moves the bar's time. The rate of 100.0 turns frames into
// seconds, so 200 frames show as 2.0 s.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  ProgressBar::Clock function() {
    return [this] { return now; };
  }
};

// Returns everything written to the file so far, read from its start.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(RenderProgress, ShowsOnATerminalOnlyOnceARenderTakesAWhile) {
  struct Case {
    ProgressBar::Mode mode;
    bool terminal;
    bool drawnAtOnce;
    bool drawnLater;
  };
  const Case cases[] = {
      {ProgressBar::Mode::Automatic, true, false, true},
      {ProgressBar::Mode::Automatic, false, false, false},
      {ProgressBar::Mode::Always, false, true, true},
      {ProgressBar::Mode::Always, true, true, true},
      {ProgressBar::Mode::Never, true, false, false},
  };
  for (const Case& c : cases) {
    std::FILE* stream = std::tmpfile();
    FakeClock clock;
    ProgressBar bar(stream, c.mode, c.terminal, 100.0, 500ms, clock.function());
    bar.update(10, 1000);
    EXPECT_EQ(!contents(stream).empty(), c.drawnAtOnce);
    // 600 ms passes the 500 ms wait given to the bar.
    clock.now += 600ms;
    bar.update(20, 1000);
    EXPECT_EQ(!contents(stream).empty(), c.drawnLater);
    std::fclose(stream);
  }
}

TEST(RenderProgress, RedrawsOnlyWhenThePercentageMovesAndEndsItsLine) {
  std::FILE* stream = std::tmpfile();
  ProgressBar bar(stream, ProgressBar::Mode::Always, false, 100.0);
  bar.update(0, 200);
  // 1 of 200 frames is 0.5%, shown as 0%, so nothing is redrawn.
  bar.update(1, 200);  // still 0%
  bar.update(100, 200);
  bar.update(500, 200);  // past the end counts as done
  bar.finish();
  const std::string text = contents(stream);
  EXPECT_EQ(text,
            "\r[>                             ]   0%  0.0 s of 2.0 s"
            "\r[===============>              ]  50%  1.0 s of 2.0 s"
            "\r[==============================] 100%  2.0 s of 2.0 s\n");
  std::fclose(stream);
}

}  // namespace
