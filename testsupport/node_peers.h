#pragma once

// Finding the independent npm peers (@canboat/canboatjs, @canboat/pgns) that the test set-up installs into
// build/peers, and running node on them.

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/build_paths.h"

namespace tidewell::test {

// The node_modules folder holding both canboat packages; nothing when they are not installed.
std::optional<std::filesystem::path> FindPeerModules();
// The node to run the peers with, ready for a shell command line.
std::string NodeCommand();
// node can be run.
bool HaveNode();
// The path in single quotes for a shell command line.
std::string ShellQuoted(const std::filesystem::path& p);
// Gateway bytes a port sent, decoded by canboatjs (node/tests/canboat_actisense_decode.js): the JSON text of
// an array with one object per message; nothing, with the command line in error, when the decoder fails. (Text,
// not a parsed document: the callers parse it, and this library stays free of the JSON headers' cost.)
std::optional<std::string> CanboatDecodeCaptureText(const std::string& bytes, const std::filesystem::path& modules,
                                                    std::string& error);

}  // namespace tidewell::test
