#pragma once

// Finds a Python interpreter for the peer-based tests.

#include <cstdlib>
#include <string>

namespace tidewell::test {

// The first interpreter that can import `module`: the distribution's own first (its python3-* packages live
// there, and it starts fastest), then whatever "python3" the PATH offers. Empty when none can.
inline std::string PythonWith(const std::string& module) {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(py) + " -c 'import " + module + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return py;
  }
  return {};
}

}  // namespace tidewell::test
