#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::TempDir;

struct ReadCase {
  const char* what;
  const char* file;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

TEST(IniReadString, FollowsThePrivateProfileRules) {
  const ReadCase cases[] = {
      {"plain", "[A]\nk=v\n", "A", "k", "v"},
      {"section and key ignore case", "[Options]\nMaxSaved=5\n", "oPTIONS", "maxsaved", "5"},
      {"names and value are trimmed", "  [ Sec ]  \n  key  =  some value \t\n", "Sec", "key", "some value"},
      {"double quotes stripped", "[A]\nk= \"x y \" \n", "A", "k", "x y "},
      {"apostrophes stripped", "[A]\nk='x'\n", "A", "k", "x"},
      {"unmatched quotes kept", "[A]\nk=\"x'\n", "A", "k", "\"x'"},
      {"lone quote kept", "[A]\nk=\"\n", "A", "k", "\""},
      {"value keeps inner '='", "[A]\nk=a=b\n", "A", "k", "a=b"},
      {"empty value", "[A]\nk=\n", "A", "k", ""},
      {"comment is no key", "[A]\n;k=v\n", "A", ";k", std::nullopt},
      {"first section wins", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", std::nullopt},
      {"first key wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
      {"key of another section", "[A]\n[B]\nk=1\n", "A", "k", std::nullopt},
      {"key before any section", "k=1\n[A]\n", "A", "k", std::nullopt},
      {"CR LF lines", "[A]\r\nk=v\r\n", "A", "k", "v"},
      {"byte order mark", "\xEF\xBB\xBF[A]\nk=v", "A", "k", "v"},
      {"UTF-8 value", "[A]\nk=\xC3\xA5r\n", "A", "k", "\xC3\xA5r"},
      {"missing section", "[A]\nk=v\n", "B", "k", std::nullopt},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    auto file = dir.Write("t.ini", c.file);
    EXPECT_EQ(IniReadString(file, c.section, c.key), c.expected) << c.what;
  }
  EXPECT_EQ(IniReadString(dir / "missing.ini", "A", "k"), std::nullopt);
}

TEST(IniReadString, SeesChangesMadeBehindItsBack) {
  TempDir dir;
  auto file = dir.Write("t.ini", "[A]\nk=1\n");
  EXPECT_EQ(IniReadString(file, "A", "k"), "1");
  dir.Write("t.ini", "[A]\nk=22\n");
  EXPECT_EQ(IniReadString(file, "A", "k"), "22");
  std::filesystem::remove(file);
  EXPECT_EQ(IniReadString(file, "A", "k"), std::nullopt);
}

TEST(IniReadKeys, ListsEachNameOnceInFileOrder) {
  TempDir dir;
  auto file = dir.Write("t.ini", "[V]\nU=uI\n; note\n\"X=1\nu=2\nnot a key\n[W]\nz=3\n");
  EXPECT_EQ(IniReadKeys(file, "v"), (std::vector<std::string>{"U", "\"X"}));
  EXPECT_TRUE(IniReadKeys(file, "none").empty());
}

TEST(IniWriteString, KeepsEverythingElseInTheFile) {
  TempDir dir;
  auto file = dir.Write("t.ini", "; settings\r\n[First]\r\nOne=1\r\n; keep me\r\n\r\n[Second]\r\nTwo = 2\r\n");
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "first", "Three", "3", error)) << error;
  ASSERT_TRUE(IniWriteString(file, "SECOND", "two", "22", error)) << error;
  ASSERT_TRUE(IniWriteString(file, "Third", "Four", "4", error)) << error;
  EXPECT_EQ(TempDir::Read(file),
            "; settings\r\n[First]\r\nOne=1\r\nThree=3\r\n; keep me\r\n\r\n[Second]\r\nTwo=22\r\n\r\n[Third]\r\n"
            "Four=4\r\n");
}

TEST(IniWriteString, CreatesTheFileAndLeavesNoTemporaryFiles) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(IniWriteString(dir / "new.ini", "S", "k", "v", error)) << error;
  EXPECT_EQ(TempDir::Read(dir / "new.ini"), "[S]\nk=v\n");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST(IniWriteString, EveryValueReadsBackAsWritten) {
  const std::string values[] = {"",   " leading",  "trailing ", "\"quoted\"", "'single'",
                                "\"", "a \"b\" c", "x=y;z",     "\xC3\xA5",   std::string(40000, 'w')};
  TempDir dir;
  for (const std::string& v : values) {
    std::string error;
    ASSERT_TRUE(IniWriteString(dir / "t.ini", "S", "k", v, error)) << error;
    EXPECT_EQ(IniReadString(dir / "t.ini", "S", "k"), v) << v.substr(0, 20);
  }
}

TEST(IniWriteString, RefusesWhatWouldBreakTheFile) {
  struct Case {
    const char *section, *key, *value;
  };
  const Case cases[] = {{"S", "k", "a\nb"}, {"S", "k", "a\r"}, {"S\n[T]", "k", "v"}, {"S]", "k", "v"},
                        {"S", "k=x", "v"},  {"S", "[k", "v"},  {"", "k", "v"},       {"S", " ", "v"}};
  TempDir dir;
  auto file = dir.Write("t.ini", "[S]\nk=old\n");
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(IniWriteString(file, c.section, c.key, c.value, error)) << c.section << "/" << c.key;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\n");
}

TEST(IniWriteString, ReportsAFolderThatDoesNotExist) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(IniWriteString(dir / "no" / "t.ini", "S", "k", "v", error));
  EXPECT_NE(error.find("t.ini"), std::string::npos) << error;
}

}  // namespace
}  // namespace tidewell
