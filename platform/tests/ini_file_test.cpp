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
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(IniWriteString(file, c.section, c.key, c.value, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind("Cannot save the setting [", 0), 0u) << error;
    EXPECT_NE(error.find(" in " + file.string() + ": "), std::string::npos) << error;
  }
  EXPECT_EQ(TempDir::Read(file), "[S]\nk=old\n");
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
  std::string error;
  EXPECT_FALSE(IniWriteString(folder, "Opts", "Port", "/dev/ttyS0", error));
  EXPECT_EQ(error,
            "Cannot save the setting [Opts] Port in " + folder.string() + ": the file cannot be read: Is a directory");
  const auto missing = dir / "no" / "t.ini";
  EXPECT_FALSE(IniWriteString(missing, "Opts", "Port", "/dev/ttyS0", error));
  EXPECT_EQ(error.rfind("Cannot save the setting [Opts] Port: ", 0), 0u) << error;
  EXPECT_NE(error.find(missing.string() + ": No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tidewell
