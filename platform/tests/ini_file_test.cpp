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
    std::string section, key, value;
    const char* error;  // a part of the reason
  };
  const Case cases[] = {{"S", "k", "a\nb", "value holds a line feed (0x0A)"},
                        {"S", "k", "a\r", "value holds a carriage return (0x0D)"},
                        {"S", "k", std::string("/dev/\0ttyS0", 11), "value holds a NUL byte (0x00)"},
                        {"S\n[T]", "k", "v", "section name holds a line feed"},
                        {"S", std::string("k\0", 2), "v", "key name holds a NUL byte"},
                        {"S", "k\xFF", "v", "key name is not text"},
                        {"S", "k\x1B", "v", "key name is not text"},
                        {"S]", "k", "v", "Not a valid"},
                        {"S", "k=x", "v", "Not a valid"},
                        {"S", "[k", "v", "Not a valid"},
                        {"", "k", "v", "needs a section"},
                        {"S", " ", "v", "needs a section"}};
  TempDir dir;
  auto file = dir.Write("t.ini", "[S]\nk=old\n");
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(IniWriteString(file, c.section, c.key, c.value, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
  EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\n");
}

// What a damaged file holds: every unsound line is listed with its number, its start and what is wrong; lines
// that cannot be read leave their setting absent, everything readable still reads.
TEST(IniFileProblems, ListsEveryUnsoundLineAndReadsTheRest) {
  const std::string text = std::string(
      "[Opts\n"                                   // 1 header without ']'
      "Port=/dev/\xFF\xFE\0ttyS0\n"              // 2 NUL in a value
      "Path=/home/j\xF6rg/x.ini\n"                // 3 Latin-1 value: sound
      "=novalue\n"                                // 4 no name
      "\x85\x12\xFF=v\n"                          // 5 a name of binary bytes
      "Tab=\tkept\t\n"                            // 6 sound
      "just some words\n"                         // 7 no '='
      "\xA5M\xCA\x18%0\n"                         // 8 binary, no '='
      "In=a\rb\n"                                 // 9 CR inside a line
      "; comment\n"                               // 10 sound
      "[[[\n",                                    // 11 header without ']'
      117);
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  const std::vector<TIniProblem> problems = IniFileProblems(file);
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "the section header has no closing ']' (it is read as [Opts])"},
      {2, "holds a NUL byte (0x00): the line is not read, and it is left out when the file is next written"},
      {4, "has no name before its '=': the line is not read"},
      {5, "its name is not text: the line is not read, and it is left out when the file is next written"},
      {7, "is not a setting (name=value), a section header or a comment: the line is not read"},
      {8, "is not a setting (name=value), a section header or a comment: the line is not read, and it is left out "
          "when the file is next written"},
      {9, "holds a carriage return (0x0D): the line is not read"},
      {11, "the section header has no closing ']' (it is read as [[[])"}};
  ASSERT_EQ(problems.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(problems[i].Line, expected[i].first);
    EXPECT_EQ(problems[i].Text, expected[i].second) << problems[i].Line;
  }
  EXPECT_EQ(problems[1].Excerpt, "Port=/dev/\\xFF\\xFE\\x00ttyS0");
  for (const TIniProblem& p : problems) EXPECT_EQ(p.Binary, p.Line == 2 || p.Line == 5 || p.Line == 8) << p.Line;
  EXPECT_EQ(problems[4].Excerpt, "just some words");

  EXPECT_EQ(IniReadString(file, "Opts", "Port"), std::nullopt);
  EXPECT_EQ(IniReadString(file, "Opts", "Path"), "/home/j\xF6rg/x.ini");
  EXPECT_EQ(IniReadString(file, "Opts", "Tab"), "kept");
  EXPECT_EQ(IniReadString(file, "Opts", "In"), std::nullopt);
  EXPECT_EQ(IniKeyLine(file, "opts", "TAB"), 6);
  EXPECT_EQ(IniKeyLine(file, "Opts", "Port"), 0);
  EXPECT_TRUE(IniFileProblems(dir / "missing.ini").empty());
  EXPECT_TRUE(IniFileProblems(dir.Write("sound.ini", "; fine\r\n[A]\r\nk=v\r\n\r\n")).empty());

  // A long line is cut in the list.
  auto longLine = dir.Write("long.ini", "[A]\n" + std::string(5000, 'x') + "\n");
  ASSERT_EQ(IniFileProblems(longLine).size(), 1u);
  EXPECT_EQ(IniFileProblems(longLine)[0].Excerpt, std::string(40, 'x') + "...");
}

// Writing a damaged file leaves out the lines of binary bytes, keeps every line a person wrote (even those that
// are no setting) and makes the header of the section it writes whole.
TEST(IniWriteString, LeavesOutBinaryLinesAndKeepsTheReadableOnes) {
  const std::string text = std::string(
      "[Opts\r\n"
      "Port=/dev/\xFF\xFE\0ttyS0\r\n"
      "Path=/home/j\xF6rg/x.ini\r\n"
      "=novalue\r\n"
      "\x85\x12\xFF=v\r\n"
      "just some words\r\n"
      "\xA5M\xCA\x18%0\r\n"
      "[Other]\r\n"
      "k=1\r\n",
      106);
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Opts", "Port", "/dev/ttyS0", error)) << error;
  EXPECT_EQ(TempDir::Read(file),
            "[Opts]\r\nPath=/home/j\xF6rg/x.ini\r\nPort=/dev/ttyS0\r\n=novalue\r\njust some words\r\n[Other]\r\nk=1\r\n");
  EXPECT_EQ(IniReadString(file, "Opts", "Port"), "/dev/ttyS0");
  ASSERT_EQ(IniFileProblems(file).size(), 2u);  // the readable ones stay, and are still told
}

TEST(IniWriteString, ReportsAFolderThatDoesNotExist) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(IniWriteString(dir / "no" / "t.ini", "S", "k", "v", error));
  EXPECT_NE(error.find("t.ini"), std::string::npos) << error;
}

}  // namespace
}  // namespace tidewell
