// Failures the command line reports as one line of text before it exits.
#pragma once

#include <stdexcept>
#include <string>

// Something the run could not do: a file, the plug-in or a setting.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line itself is wrong; the user is pointed at --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
