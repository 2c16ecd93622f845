#pragma once

// Finds a Python interpreter for the peer-based tests, and runs scripts with it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// Runs `python` with a script file and its arguments (each passed as it is, whatever its bytes); its standard
// output goes to `out`. True when it ended with status 0.
inline bool RunPython(const std::string& python, const std::filesystem::path& script,
                      const std::vector<std::string>& args, std::string& out) {
  const auto quoted = [](std::string_view arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string cmd = python + " " + quoted(script.string());
  for (const std::string& a : args) cmd += " " + quoted(a);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  out.clear();
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return pclose(p) == 0;
}

// The bytes in lower-case hexadecimal, as Python's bytes.hex() writes them.
inline std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
  return hex;
}

}  // namespace tidewell::test
