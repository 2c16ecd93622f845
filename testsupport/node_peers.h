#pragma once

// Finding the independent npm peers (@canboat/canboatjs, @canboat/pgns) that the test set-up installs into
// build/peers, and running node on them.

#include <filesystem>
#include <optional>
#include <string>

namespace tidewell::test {

// The source folder: TW_SOURCE_DIR, or the folder three levels above the test's data folder (ctest passes
// only the first variable of a test's environment through test discovery).
std::optional<std::filesystem::path> SourceDir();
// The node_modules folder holding both canboat packages; nothing when they are not installed.
std::optional<std::filesystem::path> FindPeerModules();
// The node to run the peers with, ready for a shell command line.
std::string NodeCommand();
// node can be run.
bool HaveNode();
// The path in single quotes for a shell command line.
std::string ShellQuoted(const std::filesystem::path& p);

}  // namespace tidewell::test
