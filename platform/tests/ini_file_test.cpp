#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "testsupport/file_events.h"
#include "testsupport/self_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::TempDir;

namespace ini_file_test {

// A batch that ends with the test, however the test ends.
class Batch {
 public:
  Batch() { IniBeginBatch(); }
  ~Batch() {
    if (open_) IniEndBatch();
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  std::vector<std::string> End() {
    open_ = false;
    return IniEndBatch();
  }

 private:
  bool open_ = true;
};

}  // namespace ini_file_test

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
                        {"S\x01", "k", "v", "section name holds the byte 0x01"},
                        {"S", std::string("k\0", 2), "v", "key name holds a NUL byte"},
                        {"S", "k\x1B", "v", "key name holds the byte 0x1B"},
                        {"S", "k\x7F", "v", "key name holds the byte 0x7F"},
                        {"S]", "k", "v", "not a valid ini section name"},
                        {"S", "k=x", "v", "not a valid ini key name"},
                        {"S", "[k", "v", "not a valid ini key name"},
                        {"S", ";k", "v", "not a valid ini key name"},
                        {"S", "#k", "v", "not a valid ini key name"},
                        {"", "k", "v", "needs a section"},
                        {"S", " ", "v", "needs a section"}};
  TempDir dir;
  auto file = dir.Write("t.ini", "[S]\nk=old\n");
  // Refused at once in a save pass's batch too, with the same text.
  for (const bool inBatch : {false, true}) {
    SCOPED_TRACE(inBatch ? "in a batch" : "alone");
    std::optional<ini_file_test::Batch> batch;
    if (inBatch) batch.emplace();
    for (const Case& c : cases) {
      std::string error;
      EXPECT_FALSE(IniWriteString(file, c.section, c.key, c.value, error)) << c.error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.rfind("Cannot save the setting [", 0), 0u) << error;
      EXPECT_NE(error.find(" in " + file.string() + ": "), std::string::npos) << error;
    }
    if (batch) {
      EXPECT_TRUE(batch->End().empty());
    }
    EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\n");
  }
}

// Names in another encoding than UTF-8 are the bytes they are: written, read back and found again.
TEST(IniWriteString, NamesInLatin1AreTheBytesTheyAre) {
  TempDir dir;
  auto file = dir.Write("t.ini", "[S]\nk=old\n");
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Ger\xE4t", "\xD6l", "1", error)) << error;
  ASSERT_TRUE(IniWriteString(file, "S", "k\xFF", "2", error)) << error;
  EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\nk\xFF=2\n\n[Ger\xE4t]\n\xD6l=1\n");
  EXPECT_EQ(IniReadString(file, "Ger\xE4t", "\xD6l"), "1");
  EXPECT_EQ(IniReadString(file, "S", "k\xFF"), "2");
  EXPECT_EQ(IniReadKeys(file, "S"), (std::vector<std::string>{"k", "k\xFF"}));
  EXPECT_TRUE(IniFileProblems(file).empty());
}

// What a damaged file holds: the lines that cannot be text are listed with their number, their start and what
// is wrong; lines a person wrote that are no setting (comments, notes, text in Latin-1) are not damage; lines
// that cannot be read leave their setting absent, everything readable still reads.
TEST(IniFileProblems, ListsOnlyWhatCannotBeReadAsMeant) {
  const std::string text = std::string(
      "[Opts\n"                           // 1 header without ']'
      "Port=/dev/\xFF\xFE\0ttyS0\n"       // 2 NUL in a value
      "Path=/home/j\xF6rg/x.ini\n"        // 3 Latin-1 value: sound
      "=novalue\n"                        // 4 no name: ignored
      "\x85\x12\xFF=v\n"                  // 5 a name of binary bytes
      "Tab=\tkept\t\n"                    // 6 sound
      "just some words\n"                 // 7 free text: ignored
      "\xA5M\xCA\x18%0\n"                 // 8 binary, no '='
      "In=a\rb\n"                         // 9 CR inside a line
      "; comment\n"                       // 10 comment
      "[[[\n"                             // 11 header without ']'
      "# boat options, edited by hand\n"  // 12 comment
      "Notes about the \xE9quipement\n"   // 13 Latin-1 note: ignored
      "\xD6l=1\n"                         // 14 Latin-1 key: read
      "Esc=\x1B[1m\x01\n"                 // 15 control bytes in a value: read as they are
      "; bell \x07\n"                     // 16 a comment holding a control byte
      "; old\rline ends\n",               // 17 a comment with a carriage return inside
      215);
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  const std::vector<TIniProblem> problems = IniFileProblems(file);
  const std::string leftOut = ": the line is not read, and it is left out when the file is next written";
  const std::vector<std::pair<int, std::string>> expected = {
      {1,
       "the section header has no closing ']': it is read as [Opts], and written whole when the file is next "
       "written"},
      {2, "holds a NUL byte (0x00)" + leftOut},
      {5, "holds the byte 0x12" + leftOut},
      {8, "holds the byte 0x18" + leftOut},
      {9, "holds a carriage return (0x0D)" + leftOut},
      {11,
       "the section header has no closing ']': it is read as [[[], and written whole when the file is next "
       "written"},
      {16, "holds the byte 0x07" + leftOut},
      {17, "holds a carriage return (0x0D)" + leftOut}};
  ASSERT_EQ(problems.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TIniProblem& p = problems[i];
    EXPECT_EQ(p.Line, expected[i].first);
    EXPECT_EQ(p.Text, expected[i].second) << p.Line;
    EXPECT_EQ(p.Binary, p.Line != 1 && p.Line != 11) << p.Line;
    EXPECT_EQ(p.NotRead, p.Line != 1 && p.Line != 11) << p.Line;
  }
  EXPECT_EQ(problems[1].Excerpt, "Port=/dev/\\xFF\\xFE\\x00ttyS0");

  EXPECT_EQ(IniReadString(file, "Opts", "Port"), std::nullopt);
  EXPECT_EQ(IniReadString(file, "Opts", "Path"), "/home/j\xF6rg/x.ini");
  EXPECT_EQ(IniReadString(file, "Opts", "Tab"), "kept");
  EXPECT_EQ(IniReadString(file, "Opts", "In"), std::nullopt);
  EXPECT_EQ(IniReadString(file, "[[", "\xD6l"), "1");
  EXPECT_EQ(IniReadString(file, "[[", "Esc"), "\x1B[1m\x01");
  EXPECT_EQ(IniReadString(file, "[[", "# boat options, edited by hand"), std::nullopt);
  EXPECT_EQ(IniReadKeys(file, "[["), (std::vector<std::string>{"\xD6l", "Esc"}));
  EXPECT_EQ(IniKeyLine(file, "opts", "TAB"), 6);
  EXPECT_EQ(IniKeyLine(file, "Opts", "Port"), 0);
  EXPECT_TRUE(IniFileProblems(dir / "missing.ini").empty());
  EXPECT_TRUE(IniFileProblems(dir.Write("sound.ini", "; fine\r\n[A]\r\nk=v\r\n\r\n")).empty());
  EXPECT_TRUE(IniFileProblems(dir.Write("long.ini", "[A]\n" + std::string(5000, 'x') + "\n")).empty());

  // A long line is cut in the list.
  auto longLine = dir.Write("long.ini", "[A]\n" + std::string(5000, 'x') + "\x01\n");
  ASSERT_EQ(IniFileProblems(longLine).size(), 1u);
  EXPECT_EQ(IniFileProblems(longLine)[0].Excerpt, std::string(40, 'x') + "...");
}

// Every line a person wrote survives a write of the program, byte for byte and with its own line break, whatever
// its encoding: comments, notes, Latin-1 keys and text, a '=' without a name.
TEST(IniWriteString, KeepsEveryLineAPersonWroteWhateverItsEncoding) {
  const std::vector<std::string> userLines = {"# boat options, edited by hand",
                                              "; a note",
                                              "Notes about the \xE9quipement",
                                              "\xD6l=1",
                                              "=novalue",
                                              "  indented text \xB0"
                                              "C  ",
                                              "",
                                              "[Ger\xE4te]",
                                              "Anzahl=2"};
  struct Variant {
    const char* what;
    std::string bom, eol;
  };
  for (const Variant& v : {Variant{"LF", "", "\n"}, Variant{"CRLF", "", "\r\n"},
                           Variant{"byte-order mark and CRLF", "\xEF\xBB\xBF", "\r\n"}}) {
    SCOPED_TRACE(v.what);
    std::string text = v.bom + "=before the first section" + v.eol + "[Opts]" + v.eol;
    for (const std::string& l : userLines) text += l + v.eol;
    TempDir dir;
    auto file = dir.Write("t.ini", text);
    EXPECT_TRUE(IniFileProblems(file).empty());
    EXPECT_EQ(IniReadString(file, "opts", "\xD6l"), "1");
    std::string error;
    ASSERT_TRUE(IniWriteString(file, "Other", "k", "v", error)) << error;
    text += v.eol + "[Other]" + v.eol + "k=v" + v.eol;
    EXPECT_EQ(TempDir::Read(file), text);
    // A key of the section the notes stand in goes in after its last key; every other line stays as it is.
    ASSERT_TRUE(IniWriteString(file, "Opts", "New", "1", error)) << error;
    const size_t at = text.find("=novalue");
    EXPECT_EQ(TempDir::Read(file), text.substr(0, at) + "New=1" + v.eol + text.substr(at));
  }
}

// Lines of bytes that cannot be text (a NUL; a control byte other than the tab outside a value) are the only ones
// a write leaves out; a section header without ']' is written whole by any write, to whichever section.
TEST(IniWriteString, LeavesOutBinaryLinesAndMakesEveryBrokenHeaderWhole) {
  const std::string text = std::string(
      "[Opts\r\n"
      "Port=/dev/\xFF\xFE\0ttyS0\r\n"
      "Path=/home/j\xF6rg/x.ini\r\n"
      "=novalue\r\n"
      "\x85\x12\xFF=v\r\n"
      "just some words\r\n"
      "\xA5M\xCA\x18%0\r\n"
      "\xE1:\r\n"
      "Esc=\x1B[1m\r\n"
      "[Other\r\n"
      "k=1\r\n",
      119);
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  ASSERT_EQ(IniFileProblems(file).size(), 5u);
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Third", "x", "1", error)) << error;
  EXPECT_EQ(TempDir::Read(file),
            "[Opts]\r\nPath=/home/j\xF6rg/x.ini\r\n=novalue\r\njust some words\r\n\xE1:\r\nEsc=\x1B[1m\r\n[Other]\r\n"
            "k=1\r\n\r\n[Third]\r\nx=1\r\n");
  EXPECT_TRUE(IniFileProblems(file).empty());
  EXPECT_EQ(IniReadString(file, "Other", "k"), "1");
}

// A file the program wrote comes back byte for byte, and a write changes nothing but the line it writes.
TEST(IniWriteString, AFileTheProgramWroteRoundTripsByteForByte) {
  const std::pair<std::string, std::string> values[] = {{"Plain", "v"},        {"Quoted", "\"x\""},
                                                        {"Blanks", " a "},     {"Path", "/home/j\xF6rg/x.ini"},
                                                        {"Utf8", "\xC3\xA5r"}, {"Controls", "\x01\x1B[1m\x7F"},
                                                        {"Empty", ""},         {"\xD6l", "Latin-1 name"},
                                                        {"Tab", "a\tb"},       {"Equals", "a=b;c"}};
  TempDir dir;
  for (const std::string& start : {std::string(), std::string("\xEF\xBB\xBF[Pos]\r\nFormMain=1,2,3,4\r\n")}) {
    SCOPED_TRACE(start.empty() ? "a new file" : "a CRLF file with a byte-order mark");
    const auto file = dir / "own.ini";
    std::filesystem::remove(file);
    if (!start.empty()) dir.Write("own.ini", start);
    std::string error;
    for (const auto& [key, value] : values) ASSERT_TRUE(IniWriteString(file, "Opts", key, value, error)) << error;
    const std::string written = TempDir::Read(file);
    EXPECT_TRUE(IniFileProblems(file).empty());
    for (const auto& [key, value] : values) {
      EXPECT_EQ(IniReadString(file, "Opts", key), value) << key;
      ASSERT_TRUE(IniWriteString(file, "Opts", key, value, error)) << error;
    }
    EXPECT_EQ(TempDir::Read(file), written);
    ASSERT_TRUE(IniWriteString(file, "Opts", "Plain", "w", error)) << error;
    std::string expected = written;
    expected.replace(expected.find("Plain=v"), 7, "Plain=w");
    EXPECT_EQ(TempDir::Read(file), expected);
  }
}

// A program saves every setting at close, most of them unchanged: a line a person wrote that already reads as the
// value stays as it was written (blanks around '=', quotes, the key's spelling); another value replaces it.
TEST(IniWriteString, AValueALineAlreadyReadsAsLeavesTheLineAsWritten) {
  const std::string text =
      "[Opts]\r\nRapidDelay = 500\r\n  Port=\t/dev/ttyS0 \r\nName=\" a \"\r\nmode='x'\r\nEmpty =\r\nLast=1\r\n";
  const std::pair<std::string, std::string> same[] = {
      {"RapidDelay", "500"}, {"Port", "/dev/ttyS0"}, {"Name", " a "}, {"MODE", "x"}, {"Empty", ""}};
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  std::string error;
  for (const auto& [key, value] : same) ASSERT_TRUE(IniWriteString(file, "opts", key, value, error)) << error;
  EXPECT_EQ(TempDir::Read(file), text);
  ASSERT_TRUE(IniWriteString(file, "Opts", "rapiddelay", "600", error)) << error;
  ASSERT_TRUE(IniWriteString(file, "Opts", "mode", "'x'", error)) << error;
  EXPECT_EQ(
      TempDir::Read(file),
      "[Opts]\r\nRapidDelay=600\r\n  Port=\t/dev/ttyS0 \r\nName=\" a \"\r\nmode=\"'x'\"\r\nEmpty =\r\nLast=1\r\n");
  EXPECT_EQ(IniReadString(file, "Opts", "mode"), "'x'");
}

// A last line without a line break keeps it so until a line follows it; mixed line breaks stay as they are.
TEST(IniWriteString, KeepsEachLinesOwnLineBreak) {
  TempDir dir;
  auto file = dir.Write("t.ini", "[A]\r\nk=1\nj=2");
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "A", "j", "3", error)) << error;
  EXPECT_EQ(TempDir::Read(file), "[A]\r\nk=1\nj=3");
  ASSERT_TRUE(IniWriteString(file, "A", "i", "4", error)) << error;
  EXPECT_EQ(TempDir::Read(file), "[A]\r\nk=1\nj=3\r\ni=4\r\n");
}

// A commented-out setting is a comment, whatever follows its ';' or '#': never read as a key (nor listed, nor told),
// kept as it stands when the setting it names is written.
TEST(IniReadString, ACommentedOutSettingIsAComment) {
  const std::string text =
      "[Opts]\n"
      "#Port=/dev/ttyS0\n"
      ";Baud=4800\n"
      "  # Speed = 5\n"
      "\t; Port = /dev/ttyS1\n"
      "#=\n"
      "Baud=9600\n";
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  for (const char* key : {"#Port", ";Baud", "# Speed", "#", "; Port", "Port", "Speed"})
    EXPECT_EQ(IniReadString(file, "Opts", key), std::nullopt) << key;
  EXPECT_EQ(IniReadString(file, "Opts", "Baud"), "9600");
  EXPECT_EQ(IniReadKeys(file, "Opts"), std::vector<std::string>{"Baud"});
  EXPECT_EQ(IniKeyLine(file, "Opts", "Baud"), 7);
  EXPECT_TRUE(IniFileProblems(file).empty());
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Opts", "Port", "/dev/ttyUSB0", error)) << error;
  EXPECT_EQ(TempDir::Read(file), text + "Port=/dev/ttyUSB0\n");
  EXPECT_EQ(IniReadString(file, "Opts", "Port"), "/dev/ttyUSB0");
}

// A file saved with CR line ends (an old Mac's text file) is read as its lines, and what the program writes into
// it ends its lines the same way; a stray line feed among them makes no other kind of file of it.
TEST(IniReadString, AFileWithCarriageReturnLineEndsIsReadAsItsLines) {
  struct Case {
    const char* what;
    std::string text;
    const char* written;  // after Port=/dev/ttyUSB0 in [Opts], then [New] k=v
  };
  const Case cases[] = {
      {"CR line ends", "; options\r[Opts]\rBaud=9600\rName = \"x y\"\r\r[Other]\rk=1\r",
       "; options\r[Opts]\rBaud=9600\rName = \"x y\"\rPort=/dev/ttyUSB0\r\r[Other]\rk=1\r\r[New]\rk=v\r"},
      {"byte-order mark, no break after the last line", "\xEF\xBB\xBF[Opts]\rBaud=9600\rName=x y",
       "\xEF\xBB\xBF[Opts]\rBaud=9600\rName=x y\rPort=/dev/ttyUSB0\r\r[New]\rk=v\r"},
      {"a line feed at the end", "[Opts]\rBaud=9600\rName=x y\r[Other]\n",
       "[Opts]\rBaud=9600\rName=x y\rPort=/dev/ttyUSB0\r[Other]\r\r[New]\rk=v\r"},
      {"a CR-LF among them", "[Opts]\r\nBaud=9600\rName=x y\r",
       "[Opts]\rBaud=9600\rName=x y\rPort=/dev/ttyUSB0\r\r[New]\rk=v\r"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = dir.Write("mac.ini", c.text);
    EXPECT_EQ(IniReadString(file, "Opts", "Baud"), "9600");
    EXPECT_EQ(IniReadString(file, "Opts", "Name"), "x y");
    EXPECT_EQ(IniReadKeys(file, "Opts"), (std::vector<std::string>{"Baud", "Name"}));
    EXPECT_TRUE(IniFileProblems(file).empty()) << IniFileProblems(file)[0].Text;
    std::string error;
    ASSERT_TRUE(IniWriteString(file, "Opts", "Baud", "9600", error)) << error;
    EXPECT_EQ(TempDir::Read(file), c.text) << "a value the line already reads as changed the file";
    ASSERT_TRUE(IniWriteString(file, "Opts", "Port", "/dev/ttyUSB0", error)) << error;
    ASSERT_TRUE(IniWriteString(file, "New", "k", "v", error)) << error;
    EXPECT_EQ(TempDir::Read(file), c.written);
    EXPECT_EQ(IniReadString(file, "Opts", "Port"), "/dev/ttyUSB0");
    EXPECT_EQ(IniReadString(file, "New", "k"), "v");
    EXPECT_EQ(IniReadString(file, "Opts", "Name"), "x y");
  }
}

// Whatever a file held before, a write that succeeds reads back as written, and writing the same again changes no
// byte. Among the starts: a section header ending in a lone carriage return, in ASCII and in bytes that are not
// UTF-8 (the reader missed that header, the writer's added line feed made it one, and the key went into a second
// section of that name, after the first, empty one), and files whose line ends are mixed.
TEST(IniWriteString, AValueWrittenReadsBackWhateverTheFileHeld) {
  const std::string latinHeader =
      "[\xFF" + std::string(37, '\xE8') + std::string(11, '\xFF') + std::string(15, '\xE8') + "[Settings\xE8\xE8]\r";
  const std::string starts[] = {
      "[S" + std::string(40, 'x') + "]\r",
      "[Se" + std::string(61, '\xD0') + "ttings]\r",
      latinHeader,
      "[A]\nk=1\n[B]\r",
      "[A]\r\nk=1\r\nj=2\r",
      "x\ry\n[S]\nk=1\n",
      "[S]\r\x01\r\x02\rk=1\nj=2\n",
      "[S]\rk=1\rj=2\n",
      "k=1\r[S]\n",
      "\r\r\n\n\r",
      "[S]\n\r",
      "\xEF\xBB\xBF\r[S]",
      "[S",
      "k=v\n[S\r\n",
  };
  TempDir dir;
  for (const std::string& start : starts) {
    SCOPED_TRACE(::testing::PrintToString(start));
    // The section the first line names (as a fuzzer's harness picks it), and a fixed one.
    std::string first = "S";
    if (start[0] == '[' && start.find(']') != std::string::npos) first = start.substr(1, start.find(']') - 1);
    for (const std::string& section : {first, std::string("Settings")}) {
      auto file = dir.Write("t.ini", start);
      std::string error, value;
      for (char c : start.substr(0, 12))
        if (c != '\r' && c != '\n') value += c;
      ASSERT_TRUE(IniWriteString(file, section, "Key", value, error)) << error;
      EXPECT_EQ(IniReadString(file, section, "Key"), value);
      const std::string written = TempDir::Read(file);
      ASSERT_TRUE(IniWriteString(file, section, "Key", value, error)) << error;
      EXPECT_EQ(TempDir::Read(file), written);
      ASSERT_TRUE(IniWriteString(file, section, "Other", "1", error)) << error;
      EXPECT_EQ(IniReadString(file, section, "Key"), value);
      EXPECT_EQ(IniReadString(file, section, "Other"), "1");
      EXPECT_TRUE(IniFileProblems(file).empty()) << IniFileProblems(file)[0].Text;
    }
  }
}

// A carriage return inside a line of a file whose lines end in LF or CR-LF is told once: the line is not read, and
// the next write leaves it out, so that the next start has nothing to tell. The carriage return ending the file is
// the last line's break (a CR-LF cut short), no damage.
TEST(IniWriteString, ACarriageReturnInsideALineIsToldOnceAndLeftOut) {
  const std::string text =
      "[Opts]\r\n"
      "In=a\rb\r\n"
      "; old\rnote\r\n"
      "Kept=1\r\n"
      "[Sec\rtion]\r\n"
      "Last=2\r";
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  std::vector<int> lines;
  for (const TIniProblem& p : IniFileProblems(file)) {
    lines.push_back(p.Line);
    EXPECT_EQ(p.Text,
              "holds a carriage return (0x0D): the line is not read, and it is left out when the file is next "
              "written");
    EXPECT_TRUE(p.Binary && p.NotRead);
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(IniReadString(file, "Opts", "In"), std::nullopt);
  EXPECT_EQ(IniReadString(file, "Opts", "Last"), "2");
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Opts", "Kept", "1", error)) << error;
  EXPECT_EQ(TempDir::Read(file), "[Opts]\r\nKept=1\r\nLast=2\r");
  EXPECT_TRUE(IniFileProblems(file).empty());
  ASSERT_TRUE(IniWriteString(file, "Opts", "Next", "3", error)) << error;
  EXPECT_EQ(TempDir::Read(file), "[Opts]\r\nKept=1\r\nLast=2\r\nNext=3\r\n");
}

// A setting above the first section header is in no section: no read finds it, it is told (with its line), and
// the next write, to any section, makes it a comment, keeping its bytes, so that the file says what the program
// does with it and the next start tells nothing. Other lines above the first header are no settings and are not
// told; one holding a control byte is binary bytes.
TEST(IniFileProblems, ASettingAboveTheFirstSectionIsToldAndMadeAComment) {
  const std::string text =
      "; written by hand\r\n"
      "Port=/dev/ttyUSB0\r\n"
      "  Baud = 4800 \r\n"
      "=no name\r\n"
      "free text\r\n"
      "Esc=\x1B[1m\r\n"
      "[Opts]\r\n"
      "Port=/dev/ttyS1\r\n";
  TempDir dir;
  auto file = dir.Write("t.ini", text);
  const std::vector<TIniProblem> problems = IniFileProblems(file);
  ASSERT_EQ(problems.size(), 3u);
  const std::string outside =
      "is a setting above the first section header, in no section: the line is not read, and it is made a comment "
      "when the file is next written";
  EXPECT_EQ(problems[0], (TIniProblem{2, "Port=/dev/ttyUSB0", outside, false, true}));
  EXPECT_EQ(problems[1], (TIniProblem{3, "  Baud = 4800 ", outside, false, true}));
  EXPECT_EQ(problems[2].Line, 6);
  EXPECT_TRUE(problems[2].Binary);
  EXPECT_EQ(IniReadString(file, "Opts", "Port"), "/dev/ttyS1");
  EXPECT_EQ(IniReadString(file, "Opts", "Baud"), std::nullopt);
  EXPECT_EQ(IniReadString(file, "", "Port"), std::nullopt);
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "Pos", "FormMain", "1,2,3,4", error)) << error;
  EXPECT_EQ(TempDir::Read(file),
            "; written by hand\r\n;Port=/dev/ttyUSB0\r\n;  Baud = 4800 \r\n=no name\r\nfree text\r\n[Opts]\r\n"
            "Port=/dev/ttyS1\r\n\r\n[Pos]\r\nFormMain=1,2,3,4\r\n");
  EXPECT_TRUE(IniFileProblems(file).empty());
  EXPECT_EQ(IniReadString(file, "Opts", "Port"), "/dev/ttyS1");
}

// A file that cannot be read or replaced (here a folder in its place) reads as empty, and a write says which
// setting could not be saved in which file and why, in words, never a library's own text.
TEST(IniWriteString, AFileThatCannotBeReadSaysWhichSettingAndFileAndWhy) {
  TempDir dir;
  const auto folder = dir / "options.ini";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(IniReadString(folder, "Opts", "Port"), std::nullopt);
  EXPECT_TRUE(IniReadKeys(folder, "Opts").empty());
  EXPECT_TRUE(IniFileProblems(folder).empty());
  const auto missing = dir / "no" / "t.ini";
  // In a save pass's batch the write is refused at once, as on its own: the caller can still put the value
  // elsewhere.
  for (const bool inBatch : {false, true}) {
    SCOPED_TRACE(inBatch ? "in a batch" : "alone");
    std::optional<ini_file_test::Batch> batch;
    if (inBatch) batch.emplace();
    std::string error;
    EXPECT_FALSE(IniWriteString(folder, "Opts", "Port", "/dev/ttyS0", error));
    EXPECT_EQ(error, "Cannot save the setting [Opts] Port in " + folder.string() +
                         ": the file cannot be read: Is a directory");
    EXPECT_FALSE(IniWriteString(missing, "Opts", "Port", "/dev/ttyS0", error));
    EXPECT_EQ(error, "Cannot save the setting [Opts] Port in " + missing.string() + ": No such file or directory");
    if (batch) {
      EXPECT_TRUE(batch->End().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  }
}

// ---- Batches: the writes of a save pass are kept and each file is written once, when the pass ends.

namespace ini_file_test {

struct Write {
  std::string Section, Key, Value;
};

// What a save pass writes into a file a person wrote: a value changed, values the lines already read as (a line
// a person wrote with blanks and quotes among them), keys new to a section and sections new to the file, a key
// written twice and under another spelling, values that need quotes, names in Latin-1.
const std::vector<Write>& PassWrites() {
  static const std::vector<Write> writes = {
      {"Opts", "Port", "/dev/ttyUSB0"},
      {"Opts", "RapidDelay", "500"},
      {"opts", "Name", " a "},
      {"Opts", "New", "1"},
      {"Pos", "FormMain", "1,2,3,4"},
      {"Opts", "Quoted", "\"x\""},
      {"Ger\xE4te", "\xD6l", "2"},
      {"Opts", "New", "2"},
      {"Pos", "FORMMAIN", "5,6,7,8"},
      {"Opts", "Path", "/home/j\xF6rg"},
      {"Other", "k", "v"},
      {"Pos", "FormList", "9,9,9,9"},
      {"Opts", "Empty", ""},
      {"Opts", "Tab", "a\tb"},
  };
  return writes;
}

// The folder's entries whose names start with `prefix`.
int FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

}  // namespace ini_file_test

// A batch writes the file once, when the outermost batch ends, and writes the same bytes as the same writes made
// one by one: every line a person wrote kept byte for byte, CR line ends kept, what a damaged file held settled.
// Meanwhile the file is untouched and reads see the batch's values. The same values again change nothing.
TEST(IniBatch, WritesEachFileOnceAsTheWritesOneByOneWould) {
  using ini_file_test::PassWrites;
  using namespace std::string_literals;
  struct Start {
    const char* what;
    std::optional<std::string> text;
  };
  const Start starts[] = {
      {"no file yet", std::nullopt},
      {"CRLF with a byte-order mark, comments, notes and Latin-1",
       "\xEF\xBB\xBF# boat options\r\n[Opts]\r\nRapidDelay = 500\r\n; a note\r\nName=\" a \"\r\nPort=/dev/ttyS0\r\n"
       "Notes about the \xE9quipement\r\n\r\n[Pos]\r\nFormMain=0,0,0,0"},
      {"CR line ends", "; saved on a Mac\r[Opts]\rPort=/dev/ttyS0\rRapidDelay=400\r"},
      {"a first line of binary bytes ending in LF, the others in CR-LF",
       "bin\0ary\n; note\r\n[Opts]\r\nPort=/dev/ttyS0\r\n"s},
      {"damaged: a header without ']', a setting above the first header, binary bytes",
       "Port=/dev/ttyS9\n[Opts\nPort=/dev/ttyS0\nbin\x01"
       "ary\nRapidDelay=500\n[Pos]\nx=\0\n"s},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    TempDir dir;
    const std::filesystem::path alone = dir / "alone.ini", file = dir / "pass" / "options.ini";
    std::filesystem::create_directories(file.parent_path());
    if (start.text) {
      dir.Write("alone.ini", *start.text);
      dir.Write("pass/options.ini", *start.text);
    }
    std::string error;
    for (const auto& w : PassWrites()) ASSERT_TRUE(IniWriteString(alone, w.Section, w.Key, w.Value, error)) << error;

    test::FolderEvents events(file.parent_path());
    ASSERT_TRUE(events.Watching());
    {
      ini_file_test::Batch outer;
      const size_t half = PassWrites().size() / 2;
      for (size_t i = 0; i < half; ++i) {
        const auto& w = PassWrites()[i];
        ASSERT_TRUE(IniWriteString(file, w.Section, w.Key, w.Value, error)) << error;
      }
      {
        ini_file_test::Batch inner;
        for (size_t i = half; i < PassWrites().size(); ++i) {
          const auto& w = PassWrites()[i];
          ASSERT_TRUE(IniWriteString(file, w.Section, w.Key, w.Value, error)) << error;
        }
        EXPECT_TRUE(inner.End().empty());
      }
      EXPECT_EQ(events.RenamedOnto("options.ini"), 0);
      EXPECT_EQ(std::filesystem::exists(file), start.text.has_value());
      if (start.text) {
        EXPECT_EQ(TempDir::Read(file), *start.text);
      }
      // Reads see what the file will hold: the last value of each name, the keys in the order they will stand.
      for (const auto& w : PassWrites())
        EXPECT_EQ(IniReadString(file, w.Section, w.Key), IniReadString(alone, w.Section, w.Key)) << w.Key;
      for (const char* section : {"OPTS", "Pos", "Ger\xE4te", "Other"})
        EXPECT_EQ(IniReadKeys(file, section), IniReadKeys(alone, section)) << section;
      EXPECT_TRUE(outer.End().empty());
    }
    EXPECT_EQ(events.RenamedOnto("options.ini"), 1);
    EXPECT_EQ(TempDir::Read(file), TempDir::Read(alone));
    EXPECT_TRUE(IniFileProblems(file).empty());

    // Written again, nothing changes: the file is left alone.
    {
      ini_file_test::Batch again;
      for (const auto& w : PassWrites()) ASSERT_TRUE(IniWriteString(file, w.Section, w.Key, w.Value, error)) << error;
      EXPECT_TRUE(again.End().empty());
    }
    EXPECT_EQ(events.RenamedOnto("options.ini"), 1);
    EXPECT_FALSE(events.Overflowed());
    EXPECT_EQ(ini_file_test::FilesStartingWith(file.parent_path(), ".options.ini."), 0);
  }
}

// The role this process plays when a batch test started it as a peer, and the file it writes; empty in the test.
std::string IniPeerRole() {
  const char* role = std::getenv("TW_INI_PEER");
  return role ? role : "";
}

std::filesystem::path IniPeerFile() {
  const char* file = std::getenv("TW_INI_PEER_FILE");
  return file ? file : "";
}

bool StartIniPeer(test::SelfPeer& peer, const std::string& test, const std::string& role,
                  const std::filesystem::path& file, const std::filesystem::path& tempDir) {
  return peer.Start("IniBatch." + test, {"TW_INI_PEER=" + role, "TW_INI_PEER_FILE=" + file.string()}, tempDir);
}

// What another instance of the program writes into the file while a batch is open stays: the batch's values are
// set on the file as it is when the batch ends, under the lock another writer takes too.
TEST(IniBatch, KeepsWhatAnotherProcessWroteMeanwhile) {
  if (IniPeerRole() == "other instance") {
    ini_file_test::Batch batch;
    std::string error;
    for (const auto& w : {ini_file_test::Write{"A", "x", "theirs"}, {"A", "w", "5"}, {"B", "y", "3"}})
      EXPECT_TRUE(IniWriteString(IniPeerFile(), w.Section, w.Key, w.Value, error)) << error;
    EXPECT_TRUE(batch.End().empty());
    return;
  }
  TempDir dir;
  const auto file = dir.Write("boat/options.ini", "; mine\n[A]\nx=first\n");
  ini_file_test::Batch batch;
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "A", "x", "ours", error)) << error;
  ASSERT_TRUE(IniWriteString(file, "A", "z", "4", error)) << error;

  test::SelfPeer other;
  ASSERT_TRUE(StartIniPeer(other, "KeepsWhatAnotherProcessWroteMeanwhile", "other instance", file, dir / "peer"));
  ASSERT_EQ(other.Wait(), 0) << other.Output();
  EXPECT_EQ(TempDir::Read(file), "; mine\n[A]\nx=theirs\nw=5\n\n[B]\ny=3\n");
  // Our reads: the batch's own values, the other's fresh ones.
  EXPECT_EQ(IniReadString(file, "A", "x"), "ours");
  EXPECT_EQ(IniReadString(file, "A", "w"), "5");
  EXPECT_EQ(IniReadString(file, "B", "y"), "3");
  EXPECT_EQ(IniReadKeys(file, "A"), (std::vector<std::string>{"x", "w", "z"}));

  EXPECT_TRUE(batch.End().empty());
  EXPECT_EQ(TempDir::Read(file), "; mine\n[A]\nx=ours\nw=5\nz=4\n\n[B]\ny=3\n");
}

// A file that cannot be written when the batch ends is reported once, naming the file and the reason (and the
// setting, when the batch held only one for it); its values are dropped, as a failed write on its own drops its
// value, and the other files of the batch are written.
TEST(IniBatch, AFileThatCannotBeWrittenAtTheEndIsReportedOnceAndTheOthersAreWritten) {
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path& file);
    // The reason, after the head naming the setting or the settings.
    std::string (*reason)(const std::filesystem::path& file);
  };
  const Case cases[] = {
      {"its folder became a file",
       [](const std::filesystem::path& file) {
         std::filesystem::remove_all(file.parent_path());
         std::ofstream(file.parent_path()) << "in the way";
       },
       [](const std::filesystem::path& file) {
         return " in " + file.string() + ": " + std::make_error_code(std::errc::not_a_directory).message();
       }},
      {"a folder took its place",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directories(file);
       },
       [](const std::filesystem::path& file) {
         return " in " + file.string() +
                ": the file cannot be read: " + std::make_error_code(std::errc::is_a_directory).message();
       }},
  };
  for (const Case& c : cases) {
    for (const bool several : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (several ? ", several settings" : ", one setting"));
      TempDir dir;
      const auto spoilt = dir.Write("spoilt/options.ini", "[Opts]\nPort=/dev/ttyS0\n");
      const auto good = dir / "good" / "options.ini";
      std::filesystem::create_directories(good.parent_path());
      ini_file_test::Batch batch;
      std::string error;
      ASSERT_TRUE(IniWriteString(spoilt, "Opts", "Port", "/dev/ttyUSB0", error)) << error;
      if (several) {
        ASSERT_TRUE(IniWriteString(spoilt, "Pos", "FormMain", "1,2,3,4", error)) << error;
      }
      ASSERT_TRUE(IniWriteString(good, "Opts", "Port", "kept", error)) << error;
      c.spoil(spoilt);

      const std::vector<std::string> errors = batch.End();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0],
                (several ? "Cannot save the settings" : "Cannot save the setting [Opts] Port") + c.reason(spoilt));
      EXPECT_EQ(IniReadString(spoilt, "Opts", "Port"), std::nullopt);
      EXPECT_EQ(TempDir::Read(good), "[Opts]\nPort=kept\n");
    }
  }
}

// Threads writing while batches of other threads open and end: every value reaches the file.
TEST(IniBatch, ThreadsWritingWhileBatchesComeAndGoLoseNothing) {
  constexpr int kThreads = 4, kValues = 60;
  TempDir dir;
  const auto file = dir / "options.ini";
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 1 write in batches of ten, the others each value on its own.
      const bool batches = t < 2;
      for (int i = 0; i < kValues; ++i) {
        if (batches && i % 10 == 0) IniBeginBatch();
        std::string error;
        if (!IniWriteString(file, "T" + std::to_string(t), "v" + std::to_string(i), std::to_string(i * t), error))
          failed = true;
        if (batches && i % 10 == 9 && !IniEndBatch().empty()) failed = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(failed);
  // Read as the file stands: a line of its own for each value.
  const std::string text = TempDir::Read(file);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i)
      EXPECT_NE(text.find("\nv" + std::to_string(i) + "=" + std::to_string(i * t) + "\n",
                          text.find("[T" + std::to_string(t) + "]")),
                std::string::npos)
          << t << "/" << i;
}

// A process killed while it writes the file (between creating its new copy and putting it in place) leaves the
// old file or the new one, never a mix: every value of a batch carries the batch's number, and the file must hold
// one batch whole.
TEST(IniBatch, AProcessKilledMidCommitLeavesTheOldFileOrTheNew) {
  constexpr int kValues = 1500;
  const auto writeGeneration = [&](const std::filesystem::path& file, int generation) {
    ini_file_test::Batch batch;
    const std::string padding(120, 'x');
    std::string error;
    for (int i = 0; i < kValues; ++i)
      EXPECT_TRUE(IniWriteString(file, "Crash", "v" + std::to_string(i),
                                 "generation " + std::to_string(generation) + " " + padding, error))
          << error;
    EXPECT_TRUE(batch.End().empty());
  };
  if (IniPeerRole() == "writer") {
    for (int generation = 1;; ++generation) writeGeneration(IniPeerFile(), generation);
  }
  TempDir dir;
  const auto file = dir / "boat" / "options.ini";
  std::filesystem::create_directories(file.parent_path());
  writeGeneration(file, 0);
  // The generation the file holds whole, read line by line; -1 for a file that is not one generation's batch.
  const auto wholeGeneration = [&]() -> int {
    const std::string text = TempDir::Read(file);
    if (text.rfind("[Crash]\n", 0) != 0) return -1;
    std::set<std::string> values;
    int lines = 0;
    for (size_t at = 8; at < text.size(); ++lines) {
      const size_t eol = text.find('\n', at);
      if (eol == std::string::npos) return -1;
      const std::string line = text.substr(at, eol - at);
      if (line != "v" + std::to_string(lines) + line.substr(line.find('='))) return -1;
      values.insert(line.substr(line.find('=') + 1));
      at = eol + 1;
    }
    if (lines != kValues || values.size() != 1) return -1;
    return std::atoi(values.begin()->c_str() + std::string("generation ").size());
  };

  // Rounds until one killed the writer mid-commit (a new copy left behind), each file checked.
  int rounds = 0, midCommit = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((midCommit == 0 || rounds < 3) && std::chrono::steady_clock::now() < deadline) {
    ++rounds;
    test::FolderEvents events(file.parent_path());
    ASSERT_TRUE(events.Watching());
    const int tempsBefore = ini_file_test::FilesStartingWith(file.parent_path(), ".options.ini.");
    test::SelfPeer writer;
    ASSERT_TRUE(StartIniPeer(writer, "AProcessKilledMidCommitLeavesTheOldFileOrTheNew", "writer", file, dir / "peer"));
    // Killed as it writes its first, second or third new copy.
    const size_t killAt = 1 + static_cast<size_t>(rounds % 3);
    while (events.Created().size() < killAt && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    writer.Kill();
    const int generation = wholeGeneration();
    EXPECT_GE(generation, 0) << "round " << rounds << ": the file is no batch's whole file";
    if (generation < 0) break;
    if (ini_file_test::FilesStartingWith(file.parent_path(), ".options.ini.") > tempsBefore) ++midCommit;
  }
  EXPECT_GT(midCommit, 0) << "no round killed the writer while it wrote (" << rounds << " rounds)";
}

}  // namespace
}  // namespace tidewell
