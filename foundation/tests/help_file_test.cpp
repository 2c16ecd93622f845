/*
 * Runs the help file code against a temporary data folder and checks where the file is expected,
 * when it is written from the HelpChm resource and what text explains a failure. The fixture
 * resets the help state around each test, because the first PrepareHelpFile answer is kept until
 * ResetHelpFile. A test therefore registers the resource and puts any existing file in place
 * before its first PrepareHelpFile call. Whether an existing file is kept or replaced is tested by
 * dating it after or before the running executable.
 */
#include "foundation/help_file.h"

#include "foundation/resources.h"
#include "foundation/version.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

const uint8_t kHelp[] = {'I', 'T', 'S', 'F', ' ', 'h', 'e', 'l', 'p'};

// The data folder, the help state and the help resource are the process's: each test puts them back.
class HelpFile : public ::testing::Test {
 protected:
  void SetUp() override { ResetHelpFile(); }
  void TearDown() override { ResetHelpFile(); }

  // Built from the test executable's own name: a binary called foo gives Morrow/foo/foo.chm under
  // the temporary folder.
  std::filesystem::path Expected() const {
    std::string program = ExecutablePath().stem().string();
    return dir_.Path() / "Morrow" / program / (program + ".chm");
  }
  static auto ProgramDate() { return std::filesystem::last_write_time(ExecutablePath()); }

  TempDir dir_;
  // Must stay declared after dir_, whose path its initializer reads; members are built in
  // declaration order.
  test::ScopedEnv dataHome_{"XDG_DATA_HOME", dir_.Path().string()};
};

// The shipped program carries no help resource.
TEST_F(HelpFile, WithoutHelpContentThereIsNoHelpAndNoRetry) {
  ASSERT_FALSE(FindResource("HelpChm")) << "a test before this one left its help resource registered";
  EXPECT_EQ(HelpFilePath(), Expected());
  EXPECT_FALSE(PrepareHelpFile());
  EXPECT_FALSE(std::filesystem::exists(Expected())) << "no help file written";
  EXPECT_EQ(HelpFileProblem(),
            "There is no help file, and this program carries no help to write there.\nLooked for: " + Expected().string());
  test::ScopedResource help("HelpChm", kHelp);
  EXPECT_FALSE(PrepareHelpFile()) << "the answer of the first request stands for the run";
  ResetHelpFile();
  EXPECT_TRUE(PrepareHelpFile()) << "a reset asks again";
}

TEST_F(HelpFile, IsWrittenWithTheProgramsDate) {
  test::ScopedResource help("HelpChm", kHelp);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(ReadyHelpFile(), Expected());
  EXPECT_EQ(HelpFileProblem(), "");
  // kHelp has no terminating zero, so the expected string is built from the array's bounds.
  EXPECT_EQ(TempDir::Read(Expected()), std::string(std::begin(kHelp), std::end(kHelp)));
  EXPECT_EQ(std::filesystem::last_write_time(Expected()), ProgramDate());
}

TEST_F(HelpFile, ANewerHelpFileIsUsedAsItIs) {
  test::ScopedResource help("HelpChm", kHelp);
  dir_.Write(Expected().lexically_relative(dir_.Path()).string(), "edited by hand");
  // Set after the write, which would otherwise leave the current time as the file's date.
  std::filesystem::last_write_time(Expected(), ProgramDate() + 1h);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(TempDir::Read(Expected()), "edited by hand");
}

TEST_F(HelpFile, AnOlderHelpFileIsReplacedAfterTheProgramWasUpdated) {
  test::ScopedResource help("HelpChm", kHelp);
  dir_.Write(Expected().lexically_relative(dir_.Path()).string(), "help of the previous build");
  std::filesystem::last_write_time(Expected(), ProgramDate() - 24h);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(TempDir::Read(Expected()), std::string(std::begin(kHelp), std::end(kHelp)));
  EXPECT_EQ(std::filesystem::last_write_time(Expected()), ProgramDate());
}

TEST_F(HelpFile, AFolderThatCannotBeMadeMeansNoHelp) {
  test::ScopedResource help("HelpChm", kHelp);
  auto blocker = dir_.Write("blocker", "a file where a folder should be");
  // The data home is now a regular file, so no folder can be created beneath it.
  test::ScopedEnv blocked("XDG_DATA_HOME", blocker.string());
  EXPECT_FALSE(PrepareHelpFile());
  EXPECT_TRUE(ReadyHelpFile().empty());
  const std::string problem = HelpFileProblem();
  EXPECT_NE(problem.find("its folder cannot be made"), std::string::npos) << problem;
  // Expected() still points into dir_, so the path comes from HelpFilePath() here.
  EXPECT_NE(problem.find("Looked for: " + HelpFilePath().string()), std::string::npos) << problem;
}

}  // namespace
}  // namespace tidewell
