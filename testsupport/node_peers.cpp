/*
 * Looks for the installed npm peers, picks the node program to run them with and decodes captured
 * bytes through a script. The bytes and the result travel as files in a temp folder, and each path
 * is quoted because the command goes through a shell.
 */
#include "testsupport/node_peers.h"

#include "testsupport/temp_dir.h"

#include <cstdlib>

namespace tidewell::test {

namespace fs = std::filesystem;

std::optional<fs::path> FindPeerModules() {
  for (const fs::path& p : {SourceDir() / "build/peers/node_modules", BinaryDir() / "../peers/node_modules"}) {
    std::error_code ec;
    // Both packages must be in the same folder. The error_code overloads make an unreadable path
    // count as absent instead of throwing.
    if (fs::exists(p / "@canboat/canboatjs/package.json", ec) && fs::exists(p / "@canboat/pgns/canboat.json", ec))
      return fs::weakly_canonical(p, ec);
  }
  return std::nullopt;
}

std::string NodeCommand() {
  // The test set-up links the node the peers need (20 or later) beside them; else the one on the PATH.
  if (const auto modules = FindPeerModules()) {
    std::error_code ec;
    const fs::path linked = modules->parent_path() / "bin/node";
    if (fs::exists(linked, ec)) return ShellQuoted(linked);
  }
  return "node";
}

bool HaveNode() {
  return std::system((NodeCommand() + " --version > /dev/null 2>&1").c_str()) == 0;
}

std::string ShellQuoted(const fs::path& p) {
  std::string s = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, a quote added
  // and the string reopened: it's becomes 'it'\''s'.
  for (const char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

std::optional<std::string> CanboatDecodeCaptureText(const std::string& bytes, const fs::path& modules,
                                                    std::string& error) {
  TempDir dir;
  const fs::path capture = dir.Write("capture.bin", bytes);
  const fs::path output = dir / "decoded.json";
  const fs::path script = SourceDir() / "node/tests/canboat_actisense_decode.js";
  std::string command = NodeCommand();
  // The script gets its arguments in this order: modules, capture, output.
  for (const fs::path& argument : {script, modules, capture, output}) {
    command += ' ';
    command += ShellQuoted(argument);
  }
  if (std::system(command.c_str()) != 0) {
    error = command;
    return std::nullopt;
  }
  return TempDir::Read(output);
}

}  // namespace tidewell::test
