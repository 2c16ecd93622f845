#include "foundation/help_file.h"

#include "foundation/resources.h"
#include "foundation/version.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST_F(HelpFile, WithoutHelpContentThereIsNoHelpAndNoRetry) {
  // Only this test runs before a help resource exists (the real program carries none).
  if (FindResource("HelpChm")) GTEST_SKIP() << "a help resource was registered by an earlier test in this process";
  EXPECT_EQ(HelpFilePath(), Expected());
  EXPECT_FALSE(PrepareHelpFile());
  EXPECT_FALSE(std::filesystem::exists(Expected()));
  RegisterResource("HelpChm", kHelp);
  EXPECT_FALSE(PrepareHelpFile());  // the answer of the first request stands for the run
  ResetHelpFile();
  EXPECT_TRUE(PrepareHelpFile());
}

TEST_F(HelpFile, IsWrittenWithTheProgramsDate) {
  RegisterResource("HelpChm", kHelp);
  ASSERT_TRUE(PrepareHelpFile());
  EXPECT_EQ(ReadyHelpFile(), Expected());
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
}

}  // namespace
}  // namespace tidewell
