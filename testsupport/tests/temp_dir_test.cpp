/*
 * Checks that a temp folder gives back the bytes written, an embedded NUL included, and disappears
 * with its scope, and that a missing file reads as empty.
 */
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

namespace tidewell::test {

TEST(TempDir, WritesReadsAndRemovesEverything) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.Path();
    auto f = dir.Write("sub/a.bin", std::string("x\0y", 3));
    EXPECT_EQ(TempDir::Read(f), std::string("x\0y", 3));
    EXPECT_TRUE(std::filesystem::is_directory(kept));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TempDir, MissingFileReadsEmpty) { EXPECT_EQ(TempDir::Read("/nonexistent/nothing"), ""); }

}  // namespace tidewell::test
