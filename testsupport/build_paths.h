#pragma once

// Where a test program finds its fixtures, the sources and the build, from whatever folder it is run: the
// variable CTest sets for each (TW_TEST_DATA, TW_SOURCE_DIR, TW_BINARY_DIR) when it is set and not empty, else the
// folder of the build that made the program, compiled into it. So `build/release/matrix/matrix_tests` run by
// hand from any folder reads the same files as under CTest, and a variable set by hand still points elsewhere.

#include <filesystem>

namespace tidewell::test {

// The fixtures folder beside the program's test sources ("<folder>/tests/data", "htmlview/parser/tests/data",
// ...), which tw_add_tests compiles into each test program; empty in a program made without it (a benchmark).
std::filesystem::path TestDataDir();
// The top of the source tree.
std::filesystem::path SourceDir();
// The top of the build tree the program belongs to ("build/release", ...).
std::filesystem::path BinaryDir();

}  // namespace tidewell::test
