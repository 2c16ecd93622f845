#pragma once

// Runs a NumPy script given as text over input on its standard input, for the matrix tests that check their
// numbers with NumPy, and reads the numbers of its output lines.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace tidewell::test {

// True when the script ended with status 0; its standard output goes to output.
inline bool RunNumpyScript(const std::string& python, const char* script, const std::string& input,
                           std::string& output) {
  TempDir dir;
  const auto scriptFile = dir.Write("script.py", script);
  const auto inputFile = dir.Write("input.txt", input);
  // One thread for NumPy's BLAS: on a busy machine its spinning worker threads cost seconds.
  const std::string cmd = "OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 " + python + " '" + scriptFile.string() + "' < '" +
                          inputFile.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return false;
  output.clear();
  char buf[4096];
  while (std::size_t got = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, got);
  return pclose(pipe) == 0;
}

// The numbers of one line, read with strtod, which takes NumPy's "inf" and "nan" too; a first word that is not a
// number (a name) is left out when skipName.
inline std::vector<double> NumpyNumbers(const std::string& line, bool skipName = false) {
  std::istringstream items(line);
  std::vector<double> numbers;
  std::string token;
  if (skipName) items >> token;
  while (items >> token) numbers.push_back(std::strtod(token.c_str(), nullptr));
  return numbers;
}

}  // namespace tidewell::test
