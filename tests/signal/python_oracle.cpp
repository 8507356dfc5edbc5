/*
 * PythonOracle batches reference computations for a Python script. Each queuing call writes the
 * job's inputs to raw binary files in a temporary directory owned by this instance, and records
 * one command line naming those inputs and the output files the script is to write. run() writes
 * every queued line to jobs.txt and starts the interpreter once through std::system, with stderr
 * captured to a file. result() then reads one output file as doubles. The order is queue, run,
 * read; the destructor deletes the directory with all its files.
 */
#include "tests/signal/python_oracle.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef TOVRASK_ORACLE_PYTHON
// Default interpreter path; defining the macro at build time replaces it.
#define TOVRASK_ORACLE_PYTHON "/usr/bin/python3"
#endif

namespace {

// Numbers each oracle made in this process, so two oracles in process 4242 get directories ending
// "-4242-0" and "-4242-1"; the process id keeps parallel test processes apart.
std::atomic<int> gDirectoryCount{0};

// Bytes are written as they lie in memory, with no header; a failed open or write is not reported.
void writeBytes(const std::filesystem::path& path, const void* data, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

}  // namespace

PythonOracle::PythonOracle() {
  directory_ = std::filesystem::temp_directory_path() /
               ("tovrask-signal-oracle-" + std::to_string(::getpid()) + "-" +
                std::to_string(gDirectoryCount++));
  // This overload throws std::filesystem::filesystem_error if the directory cannot be made.
  std::filesystem::create_directories(directory_);
}

PythonOracle::~PythonOracle() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(directory_, ignored);
}

std::filesystem::path PythonOracle::file(int job, const std::string& role, int index) const {
  // Job 3, output 1 becomes "job3-out1.bin"; inputs use the role "in".
  return directory_ / ("job" + std::to_string(job) + "-" + role + std::to_string(index) + ".bin");
}

int PythonOracle::add(const std::string& command, const std::vector<const void*>& inputs,
                      const std::vector<std::size_t>& inputBytes, int outputs) {
  // A job's number is its index in jobs_, and outputCounts_ grows in step, so both are indexed by
  // the same number.
  const int job = static_cast<int>(jobs_.size());
  std::ostringstream line;
  line << command;
  // inputs and inputBytes are paired by index; inputs are written now, so the caller's vectors
  // need not outlive the call.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto path = file(job, "in", static_cast<int>(i));
    writeBytes(path, inputs[i], inputBytes[i]);
    line << ' ' << path.string();
  }
  // Output paths follow the inputs, e.g. "cart job0-in0.bin job0-in1.bin job0-out0.bin".
  for (int i = 0; i < outputs; ++i) line << ' ' << file(job, "out", i).string();
  jobs_.push_back(line.str());
  outputCounts_.push_back(outputs);
  return job;
}

int PythonOracle::rfft(const std::vector<float>& samples) {
  return add("rfft " + std::to_string(samples.size()), {samples.data()},
             {samples.size() * sizeof(float)}, 1);
}

// The command carries the signal length because 513 bins fit both n = 1024 and n = 1025.
int PythonOracle::irfft(const std::vector<SCplx>& spectrum, int n) {
  return add("irfft " + std::to_string(n), {spectrum.data()}, {spectrum.size() * sizeof(SCplx)},
             1);
}

int PythonOracle::polar(const std::vector<SCplx>& values) {
  return add("polar", {values.data()}, {values.size() * sizeof(SCplx)}, 1);
}

int PythonOracle::cart(const std::vector<float>& magnitudes, const std::vector<float>& phases) {
  return add("cart", {magnitudes.data(), phases.data()},
             {magnitudes.size() * sizeof(float), phases.size() * sizeof(float)}, 1);
}

int PythonOracle::wavedec(int family, int param1, int param2, int levels,
                          const std::vector<float>& samples) {
  std::ostringstream command;
  command << "wavedec " << family << ' ' << param1 << ' ' << param2 << ' ' << levels;
  // Two outputs: the coefficients and the rounding-error scale.
  return add(command.str(), {samples.data()}, {samples.size() * sizeof(float)}, 2);
}

bool PythonOracle::run() {
  const auto jobsPath = directory_ / "jobs.txt";
  {
    // Scoped so the file is flushed and closed before the script reads it.
    std::ofstream jobs(jobsPath);
    for (const std::string& line : jobs_) jobs << line << '\n';
  }
  // TOVRASK_SOURCE_DIR has no fallback here and must be defined at build time.
  const std::string command = std::string(TOVRASK_ORACLE_PYTHON) + " " + TOVRASK_SOURCE_DIR +
                              "/scripts/signal_oracle.py " + jobsPath.string() + " 2>" +
                              (directory_ / "stderr.txt").string();
  const int status = std::system(command.c_str());
  // Any nonzero status, a failed launch included, counts as failure; the message carries the
  // command and whatever the script wrote to stderr.
  if (status != 0) {
    std::ifstream err(directory_ / "stderr.txt");
    std::ostringstream text;
    text << "oracle failed (" << command << "):\n" << err.rdbuf();
    error_ = text.str();
    return false;
  }
  return true;
}

std::vector<double> PythonOracle::result(int job, int which) const {
  std::vector<double> values;
  // An unknown job, or an output index at or past the job's count, gives an empty vector.
  if (job < 0 || job >= static_cast<int>(jobs_.size()) || which >= outputCounts_[job]) return values;
  // Opening at the end makes tellg return the file's size.
  std::ifstream in(file(job, "out", which), std::ios::binary | std::ios::ate);
  if (!in) return values;
  const std::streamsize bytes = in.tellg();
  in.seekg(0);
  // Only whole doubles are kept: a 20-byte file gives 2 values.
  values.resize(static_cast<std::size_t>(bytes) / sizeof(double));
  in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
  return values;
}
