// tovrask-render: a command-line VST 2 host that renders sound files.
#include <csignal>
#include <cstdio>
#include <exception>

#include "tools/render/audio_files.h"
#include "tools/render/command_line.h"
#include "tools/render/render_command.h"
#include "tools/render/render_error.h"

#ifndef TOVRASK_VERSION_TEXT
#define TOVRASK_VERSION_TEXT "unknown"
#endif

int main(int argc, char** argv) {
  try {
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.help) {
      std::fputs(helpText(), stdout);
      return 0;
    }
    if (line.version) {
      std::printf("tovrask-render %s\n", TOVRASK_VERSION_TEXT);
      return 0;
    }
    if (line.listPresets) {
      listPresets();
      return 0;
    }
    installCleanupHandlers();
    // A reader that goes away makes the write fail with EPIPE, reported as an
    // error, rather than killing the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    if (line.list)
      listParameters(line);
    else
      runRenderCommand(line);
    return 0;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tovrask-render: %s (see tovrask-render --help)\n", error.what());
    return 2;
  } catch (const RenderError& error) {
    std::fprintf(stderr, "tovrask-render: %s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tovrask-render: %s\n", error.what());
    return 1;
  }
}
