// Runs scripts/signal_oracle.py (NumPy and PyWavelets under /usr/bin/python3) for
// a batch of jobs: queue them, run once, read each job's float64 outputs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "signal/signal_library.h"

class PythonOracle {
 public:
  PythonOracle();
  ~PythonOracle();
  PythonOracle(const PythonOracle&) = delete;
  PythonOracle& operator=(const PythonOracle&) = delete;

  // Each returns the job's number.
  int rfft(const std::vector<float>& samples);
  int irfft(const std::vector<SCplx>& spectrum, int n);
  int polar(const std::vector<SCplx>& values);
  int cart(const std::vector<float>& magnitudes, const std::vector<float>& phases);
  int wavedec(int family, int param1, int param2, int levels, const std::vector<float>& samples);

  // Runs every queued job; false (with a message in error()) if Python failed.
  bool run();
  const std::string& error() const { return error_; }

  // Output `which` of job `job` (wavedec: 0 coefficients, 1 rounding-error scale).
  std::vector<double> result(int job, int which = 0) const;

 private:
  int add(const std::string& command, const std::vector<const void*>& inputs,
          const std::vector<std::size_t>& inputBytes, int outputs);
  std::filesystem::path file(int job, const std::string& role, int index) const;

  std::filesystem::path directory_;
  std::vector<std::string> jobs_;
  std::vector<int> outputCounts_;
  std::string error_;
};
