#include "foundation/help_file.h"

#include "foundation/resources.h"
#include "foundation/version.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

const uint8_t kHelp[] = {'I', 'T', 'S', 'F', ' ', 'h', 'e', 'l', 'p'};

class HelpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    ResetHelpFile();
  }
  void TearDown() override { ResetHelpFile(); }

  std::filesystem::path Expected() const {
    std::string program = ExecutablePath().stem().string();
    return dir_.Path() / "Morrow" / program / (program + ".chm");
  }
  static auto ProgramDate() { return std::filesystem::last_write_time(ExecutablePath()); }

  TempDir dir_;
};

// The shipped program carries no help resource. A registered resource cannot be taken back and other tests
// here register one, so this case runs in a fresh process of this test program (a death test in the
// "threadsafe" style starts the program again for this test alone), whatever order the tests run in.
TEST_F(HelpFile, WithoutHelpContentThereIsNoHelpAndNoRetry) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int failed = 0;
        auto check = [&](bool ok, const char* what) {
          if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failed;
          }
        };
        check(!FindResource("HelpChm"), "no help resource in a fresh process");
        check(HelpFilePath() == Expected(), "help file path");
        check(!PrepareHelpFile(), "no help without content");
        check(!std::filesystem::exists(Expected()), "no help file written");
        check(HelpFileProblem() ==
                  "There is no help file, and this program carries no help to write there.\nLooked for: " +
                      Expected().string(),
              "the problem names the file looked for");
        RegisterResource("HelpChm", kHelp);
        check(!PrepareHelpFile(), "the answer of the first request stands for the run");
        ResetHelpFile();
        check(PrepareHelpFile(), "a reset asks again");
        std::exit(failed);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HelpFile, IsWrittenWithTheProgramsDate) {
  RegisterResource("HelpChm", kHelp);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(ReadyHelpFile(), Expected());
  EXPECT_EQ(HelpFileProblem(), "");
  EXPECT_EQ(TempDir::Read(Expected()), std::string(std::begin(kHelp), std::end(kHelp)));
  EXPECT_EQ(std::filesystem::last_write_time(Expected()), ProgramDate());
}

TEST_F(HelpFile, ANewerHelpFileIsUsedAsItIs) {
  RegisterResource("HelpChm", kHelp);
  dir_.Write(Expected().lexically_relative(dir_.Path()).string(), "edited by hand");
  std::filesystem::last_write_time(Expected(), ProgramDate() + 1h);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(TempDir::Read(Expected()), "edited by hand");
}

TEST_F(HelpFile, AnOlderHelpFileIsReplacedAfterTheProgramWasUpdated) {
  RegisterResource("HelpChm", kHelp);
  dir_.Write(Expected().lexically_relative(dir_.Path()).string(), "help of the previous build");
  std::filesystem::last_write_time(Expected(), ProgramDate() - 24h);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(TempDir::Read(Expected()), std::string(std::begin(kHelp), std::end(kHelp)));
  EXPECT_EQ(std::filesystem::last_write_time(Expected()), ProgramDate());
}

TEST_F(HelpFile, AFolderThatCannotBeMadeMeansNoHelp) {
  RegisterResource("HelpChm", kHelp);
  auto blocker = dir_.Write("blocker", "a file where a folder should be");
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  EXPECT_FALSE(PrepareHelpFile());
  EXPECT_TRUE(ReadyHelpFile().empty());
  const std::string problem = HelpFileProblem();
  EXPECT_NE(problem.find("its folder cannot be made"), std::string::npos) << problem;
  EXPECT_NE(problem.find("Looked for: " + HelpFilePath().string()), std::string::npos) << problem;
}

}  // namespace
}  // namespace tidewell
