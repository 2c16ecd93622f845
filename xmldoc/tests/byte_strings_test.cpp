// Byte-string helpers, the string stream, code pages, integers, format settings and the library base.

#include "xmldoc/strings/byte_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/leak_check_pause.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/format_settings.h"
#include "xmldoc/strings/streams.h"
#include "xmldoc/strings/string_list.h"
#include "xmldoc/strings/xd_base.h"

namespace tidewell {
namespace {

class ByteStrings : public ::testing::Test {
  TXdLibraryScope lib_;
};

TEST_F(ByteStrings, ComparisonFoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareBytesFolded("abc", "ABC"), 0);
  EXPECT_LT(CompareBytesFolded("abc", "abd"), 0);
  EXPECT_LT(CompareBytesFolded("ab", "abc"), 0);
  // Bytes above 127 are not folded: e-acute (C3 A9) and E-acute (C3 89) differ.
  EXPECT_NE(CompareBytesFolded("\xC3\xA9", "\xC3\x89"), 0);
  // "[" (0x5B) sorts after "Z" but before "a" unfolded; folded, "a" counts as "A" and comes first.
  EXPECT_GT(CompareBytes("a", "["), 0);
  EXPECT_LT(CompareBytesFolded("a", "["), 0);
  // Bytes compare as unsigned.
  EXPECT_GT(CompareBytes("\x80", "a"), 0);
  // The result is the difference itself: of the first differing bytes, else of the lengths.
  EXPECT_EQ(CompareBytes("ab", "abcd"), -2);
  EXPECT_EQ(CompareBytesFolded("ABCDE", "abc"), 2);
  EXPECT_EQ(CompareBytes("a", "c"), -2);
  EXPECT_EQ(CompareBytesFolded("z", "A"), 25);
  EXPECT_TRUE(SameBytesFolded("Trkpt", "TRKPT"));
  EXPECT_FALSE(SameBytes("Trkpt", "TRKPT"));
}

TEST_F(ByteStrings, PositionsAreOneBased) {
  struct Case {
    const char* sub;
    const char* s;
    int offset;
    int expected;
  } cases[] = {
      {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"", "abc", 1, 0},
      {"a", "", 1, 0},     {"a", "abc", 0, 0},  {"bc", "abc", 3, 0}, {"bc", "abc", 2, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(PosFrom(c.sub, c.s, c.offset), c.expected) << c.sub << " in " << c.s;
  EXPECT_EQ(CopyBytes("abcdef", 0, 2), "ab");
  EXPECT_EQ(CopyBytes("abcdef", 5, 10), "ef");
  EXPECT_EQ(CopyBytes("abcdef", 7, 1), "");
  EXPECT_EQ(CopyBytes("abcdef", 2, 0), "");
  EXPECT_EQ(FirstOf(" =", "ab=c d", 1), 3);
  EXPECT_EQ(FirstOf(" =", "ab=c d", 4), 5);
  EXPECT_EQ(FirstOf(" =", "abc", 1), 0);
  EXPECT_EQ(TrimBytes("\t\r\n x y \x01"), "x y");
  EXPECT_EQ(TrimRightBytes("  x  \n"), "  x");
}

TEST_F(ByteStrings, QuotingRoundTrips) {
  EXPECT_EQ(QuotedText("it's", '\''), "'it''s'");
  const std::string text = "'it''s' rest";
  int p = 1;
  EXPECT_EQ(UnquotedText(text, p, '\''), "it's");
  EXPECT_EQ(p, 8);  // after the closing quote
  int q = 2;
  EXPECT_EQ(UnquotedText(text, q, '\''), "");  // not at a quote: nothing, position kept
  EXPECT_EQ(q, 2);
  const std::string open = "\"abc";
  int r = 1;
  EXPECT_EQ(UnquotedText(open, r, '"'), "abc");
  EXPECT_EQ(r, 5);
}

TEST_F(ByteStrings, SplitFieldsKeepsQuotedStretchesTogether) {
  TXdStringList out;
  SplitFields("\t\n\r ", "\t\n\r ", "\"'", "a=\"x y\"  b='z' c=\"it's\"", out, false, false);
  EXPECT_EQ(out.ToStringArray(), (std::vector<std::string>{"a=\"x y\"", "b='z'", "c=\"it's\""}));

  out.Clear();
  SplitFields(",", " ", "\"", "a,,b, \"c,d\"", out, false, true);
  EXPECT_EQ(out.ToStringArray(), (std::vector<std::string>{"a", "", "b", "c,d"}));

  out.Clear();
  SplitFields(" ", " ", "\"", "name=\"v\" x%41+y", out, true, true);
  EXPECT_EQ(out.ToStringArray(), (std::vector<std::string>{"name=v", "xA y"}));
}

// Quotes come off a field in pairs: a quote ending the field with the nearest same quote before it; then, unless
// that one began the field, a leading quote with the next same quote after it.
TEST_F(ByteStrings, SplitFieldsStripsQuotePairs) {
  struct Case {
    const char* field;
    const char* stripped;
  } cases[] = {
      {"\"abc\"", "abc"}, {"name=\"v\"", "name=v"}, {"\"'x'\"", "'x'"}, {"'\"x\"'", "\"x\""},
      {"'a'\"b\"", "ab"}, {"\"a\"b", "ab"},         {"''", ""},         {"a'b'c", "a'b'c"},
  };
  for (const Case& c : cases) {
    TXdStringList out;
    SplitFields(" ", " ", "\"'", std::string(c.field) + " tail", out, false, true);
    EXPECT_EQ(out.ToStringArray(), (std::vector<std::string>{c.stripped, "tail"})) << c.field;
  }
}

TEST_F(ByteStrings, UrlDecoding) {
  EXPECT_EQ(UrlDecode("a+b%41%zz%"), "a bA%zz%");
  EXPECT_EQ(UrlDecode("100%%"), "100%");
  EXPECT_EQ(UrlDecode("%4"), "%4");
}

TEST_F(ByteStrings, ParseInteger) {
  struct Case {
    const char* text;
    int32_t value;
    int code;
  } cases[] = {
      {" -$1F", -31, 0},
      {"12a", 0, 3},
      {"0x10", 16, 0},
      {"X10", 16, 0},
      {"+7", 7, 0},
      {"", 0, 1},
      {"-", 0, 2},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", 0, 10},
      {"$", 0, 2},
      {"  42 ", 0, 5},
  };
  for (const Case& c : cases) {
    int code = -1;
    const int32_t v = ParseInteger(c.text, code);
    EXPECT_EQ(code, c.code) << '"' << c.text << '"';
    if (c.code == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int32_t v = 0;
  EXPECT_TRUE(TryParseInteger("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(TryParseInteger("1.5", v));
}

TEST_F(ByteStrings, CodePagesAndConversions) {
  EXPECT_EQ(CodePageOf("utf-8"), 65001);
  EXPECT_EQ(CodePageOf("UTF-8"), 65001);
  EXPECT_EQ(CodePageOf("ISO-8859-1"), 28591);
  EXPECT_EQ(CodePageOf("windows-1252"), 1252);
  EXPECT_EQ(CodePageOf(""), 0);
  EXPECT_EQ(CodePageOf("no-such-set"), 0);
  EXPECT_EQ(ToUtf8("caf\xE9", 28591), "caf\xC3\xA9");
  EXPECT_EQ(FromUtf8("caf\xC3\xA9", 28591), "caf\xE9");
  EXPECT_EQ(ToUtf8("\x80", 1252), "\xE2\x82\xAC");  // the euro sign of Windows-1252
  EXPECT_EQ(FromUtf8("\xE2\x82\xAC", 28591), "?");  // Latin-1 has no euro sign
  EXPECT_EQ(ToUtf8("x\xFFy", 65001), "x\xFFy");     // UTF-8 passes through untouched
  EXPECT_TRUE(HasUtf8Bom("\xEF\xBB\xBFx", 4));
  EXPECT_FALSE(HasUtf8Bom("\xEF\xBB", 2));
}

TEST_F(ByteStrings, StringStreamReadsWritesSeeks) {
  TXdStringStream s("abc");
  EXPECT_EQ(s.Seek(1, soEnd), 2);
  char buf[10];
  EXPECT_EQ(s.Read(buf, 10), 1);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(s.Seek(-5, soCurrent), 0);    // clamped to the start
  EXPECT_EQ(s.Seek(99, soBeginning), 3);  // and to the end

  TXdStringStream w("abc");
  w.Seek(2, soBeginning);
  EXPECT_EQ(w.Write("WXYZ", 4), 4);
  EXPECT_EQ(w.DataString(), "abWXYZ");
  EXPECT_EQ(w.Position(), 6);

  TXdStringStream r("hello");
  r.Seek(1, soBeginning);
  EXPECT_EQ(r.ReadString(3), "ell");
  EXPECT_EQ(r.ReadString(9), "o");
  r.SetSize(2);
  EXPECT_EQ(r.Position(), 2);
  EXPECT_EQ(r.DataString(), "he");
  r.WriteString("y!");
  EXPECT_EQ(r.DataString(), "hey!");
}

TEST_F(ByteStrings, TablesAndDefaultsAfterInitialisation) {
  ASSERT_NE(XdUpperCaseTable(), nullptr);
  EXPECT_EQ((*XdUpperCaseTable())['q'], 'Q');
  EXPECT_EQ((*XdUpperCaseTable())[0xE9], 0xE9);
  const auto& b64 = *XdBase64DecodeTable();
  EXPECT_EQ(b64['A'], 0);
  EXPECT_EQ(b64['/'], 63);
  EXPECT_EQ(b64['='], 254);
  EXPECT_EQ(b64['*'], 255);

  const TXdFormatSettings* fs = DefaultFormatSettings();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(fs->LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(fs->ShortMonthNames[4], "May");
  EXPECT_EQ(fs->LongMonthNames[4], "May");
  EXPECT_EQ(fs->LongDayNames[0], "Sunday");
  EXPECT_EQ(fs->DecimalSeparator, '.');
  EXPECT_EQ(fs->ListSeparator, ';');
  EXPECT_EQ(fs->TwoDigitYearCenturyWindow, 50);
}

TEST_F(ByteStrings, FormatSettingsFromTheCLocale) {
  const TXdFormatSettings fs = TXdFormatSettings::Create("C");
  EXPECT_EQ(fs.LongMonthNames[0], "January");
  EXPECT_EQ(fs.ShortDayNames[6], "Sat");
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yy");
  EXPECT_EQ(fs.LongTimeFormat, "HH:mm:ss");
  EXPECT_EQ(fs.ShortTimeFormat, "HH:mm");
  // An unknown locale falls back to "C" rather than failing.
  EXPECT_EQ(TXdFormatSettings::Create("xx_NOWHERE").LongMonthNames[11], "December");

  TXdFormatSettings eras;
  eras.EraInfo = {{"Heisei", 1988, 0, 0}, {"Reiwa", 2018, 0, 0}, {"", 0, 0, 0}, {"Later", 5, 0, 0}};
  EXPECT_EQ(eras.GetEraYearOffset("Reiwa 3"), 2018);
  EXPECT_EQ(eras.GetEraYearOffset("Later"), 0);  // scanning stops at the unnamed era
}

// A locale that counts years in eras, by its name, by its Windows identifier and by the name Windows gives it.
// The system need not have it installed: it is built from the C library's locale sources into a folder of
// the test's own.
TEST_F(ByteStrings, FormatSettingsOfANamedLocaleWithItsEras) {
  test::TempDir dir;
  const std::string cmd = "localedef -i ja_JP -f UTF-8 '" + (dir / "ja_JP.UTF-8").string() + "' >/dev/null 2>&1";
  (void)std::system(cmd.c_str());  // warnings give a non-zero status with a usable locale
  if (!std::filesystem::exists(dir / "ja_JP.UTF-8")) TW_PEER_MISSING() << "localedef cannot build ja_JP";
  test::ScopedEnv locpath("LOCPATH", dir.Path().string());
  // The C library keeps a few bytes of the search path LOCPATH names for good, with each locale it opens.
  [[maybe_unused]] const test::LeakCheckPause pause;

  const TXdFormatSettings byName = TXdFormatSettings::Create("ja_JP.UTF-8");
  EXPECT_EQ(byName.LongMonthNames[0], "1\xE6\x9C\x88");  // "1" and the month sign
  const char* names[] = {"\xE8\xA5\xBF\xE6\x9A\xA6", "\xE6\x98\x8E\xE6\xB2\xBB", "\xE5\xA4\xA7\xE6\xAD\xA3",
                         "\xE6\x98\xAD\xE5\x92\x8C", "\xE5\xB9\xB3\xE6\x88\x90", "\xE4\xBB\xA4\xE5\x92\x8C"};
  const int offsets[] = {0, 1867, 1911, 1925, 1988, 2018};
  ASSERT_EQ(byName.EraInfo.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(byName.EraInfo[i].EraName, names[i]) << i;
    EXPECT_EQ(byName.EraInfo[i].EraOffset, offsets[i]) << i;
  }
  // Heisei ran from 8 January 1989 to 30 April 2019; Reiwa began on 1 May 2019 and still runs.
  EXPECT_EQ(byName.EraInfo[4].EraStart, 32516);
  EXPECT_EQ(byName.EraInfo[4].EraEnd, 43585);
  EXPECT_EQ(byName.EraInfo[5].EraStart, 43586);
  EXPECT_EQ(byName.EraInfo[5].EraEnd, 2958465);
  EXPECT_EQ(byName.GetEraYearOffset(std::string(names[5]) + "3\xE5\xB9\xB4"), 2018);

  for (const TXdFormatSettings& same : {TXdFormatSettings::Create(0x0411), TXdFormatSettings::Create("ja-JP")}) {
    EXPECT_EQ(same.LongMonthNames, byName.LongMonthNames);
    EXPECT_EQ(same.LongDateFormat, byName.LongDateFormat);
    EXPECT_EQ(same.EraInfo.size(), byName.EraInfo.size());
  }
  // An identifier we do not know gives the "C" locale, the defaults the user's own.
  EXPECT_EQ(TXdFormatSettings::Create(0x7777).LongMonthNames[0], "January");
  EXPECT_TRUE(TXdFormatSettings::Create(0x7777).EraInfo.empty());
  EXPECT_EQ(TXdFormatSettings::Create(0x0400).LongMonthNames, TXdFormatSettings::Create().LongMonthNames);
}

struct Counted : TXdObject {
  explicit Counted(int& n) : alive(n) { ++alive; }
  ~Counted() override { --alive; }
  int& alive;
};

TEST_F(ByteStrings, FreeAndClearAndTheLibraryException) {
  int alive = 0;
  Counted* p = new Counted(alive);
  FreeAndClear(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(alive, 0);
  FreeAndClear(p);  // nothing for a null reference

  // A delayed release goes to the hook when one is installed.
  std::vector<TXdObject*> handed;
  SetDelayedReleaseHook([&](TXdObject* o) { handed.push_back(o); });
  Counted* q = new Counted(alive);
  FreeAndClear(q, true);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(alive, 1);
  delete handed[0];
  SetDelayedReleaseHook(nullptr);

  try {
    throw EXdException("Wrong HEX-character found");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Wrong HEX-character found");
  }
  EXPECT_EQ(XdFormat("List index out of bounds (%d)", -1), "List index out of bounds (-1)");
  try {
    throw EXdException::CreateFmt("Node \"%s\" not found at %d", "trkpt", 7);
  } catch (const EXdException& e) {
    EXPECT_STREQ(e.what(), "Node \"trkpt\" not found at 7");
  }
  ASSERT_NE(XdLogQueue(), nullptr);
  EXPECT_TRUE(XdLogQueue()->empty());
  EXPECT_TRUE(XdCallStackLog()->empty());
}

TEST(XdLibrary, InitialisationNests) {
  EXPECT_EQ(XdUpperCaseTable(), nullptr);
  XdLibraryInitialize();
  XdLibraryInitialize();
  XdLibraryFinalize();
  EXPECT_NE(XdUpperCaseTable(), nullptr);  // still held by the outer initialisation
  XdLibraryFinalize();
  EXPECT_EQ(XdUpperCaseTable(), nullptr);
  EXPECT_EQ(DefaultFormatSettings(), nullptr);
}

}  // namespace
}  // namespace tidewell
