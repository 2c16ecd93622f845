// The code-page registry, the charset aliases and the converters' edge cases.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "htmlview/input/buffer.h"
#include "htmlview/input/code_page_converters.h"
#include "htmlview/input/code_page_registry.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace {

using test::Bytes;
using test::Utf8;

class CodePageTest : public test::HtmlViewTest {};

TEST_F(CodePageTest, RegistryRowsAreAscendingAndEveryAliasHasARow) {
  ASSERT_EQ(kBuffConvInfoCount, 162);
  for (int i = 1; i < kBuffConvInfoCount; ++i) {
    EXPECT_LT(kBuffConvInfoRows[i - 1].CodePage, kBuffConvInfoRows[i].CodePage);
  }
  EXPECT_EQ(kBuffConvInfoRows[0].CodePage, -1);
  EXPECT_EQ(kBuffConvInfoRows[kBuffConvInfoCount - 1].CodePage, 65001);
  ASSERT_EQ(kBuffCodePageNameCount, 407);
  std::set<std::string> seen;
  for (const auto& alias : kBuffCodePageNameRows) {
    const std::string name = alias.Name;
    EXPECT_TRUE(seen.insert(name).second) << name;
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
    EXPECT_NE(FindBuffConvInfo(alias.CodePage), nullptr) << name;
  }
}

// The registry's lists on their own: rows added out of order are found before and after sorting, and an
// addition leaves the list unsorted again; an alias is found in any letter case, and a longer name (a whole
// content type) by the last alias it holds.
TEST_F(CodePageTest, RegistryListsFindTheirRows) {
  TBuffConvInfoList rows;
  rows.Add({1252, "b", 0, TConverterKind::BuffConvHighMap});
  rows.Add({437, "a", 0, TConverterKind::BuffConvHighMap});
  EXPECT_FALSE(rows.Sorted());
  EXPECT_EQ(rows.Find(437), 1);
  rows.Sort();
  EXPECT_TRUE(rows.Sorted());
  EXPECT_EQ(rows.Items(0).CodePage, 437);
  EXPECT_EQ(rows.GetItem(rows.Find(1252)).Name, std::string("b"));
  EXPECT_EQ(rows.Find(850), -1);
  rows.Add({850, "c", 0, TConverterKind::BuffConvHighMap});
  EXPECT_FALSE(rows.Sorted());
  EXPECT_EQ(rows.Find(850), 2);

  TBuffCodePageNameList names;
  for (const TBuffCodePageName& row : {TBuffCodePageName{"utf-8", 65001}, TBuffCodePageName{"latin1", 28591},
                                       TBuffCodePageName{"koi8-r", 20866}, TBuffCodePageName{"koi8", 20866}}) {
    names.Add(row);
  }
  names.Sort();
  ASSERT_EQ(names.Count(), 4);
  EXPECT_EQ(names.GetItem(names.IndexOf("UTF-8")).CodePage, 65001);
  EXPECT_EQ(names.Items(names.IndexOf("text/html; charset=KOI8-R")).Name, std::string("koi8-r"));
  EXPECT_EQ(names.IndexOf("cp1252"), -1);
}

TEST_F(CodePageTest, ConverterClassesFollowTheRows) {
  EXPECT_EQ(ConverterClassOf(65001), &TBuffConvUTF8::Create);
  EXPECT_EQ(ConverterClassOf(1200), &TBuffConverter::Create);
  EXPECT_EQ(ConverterClassOf(28591), &TBuffConverter::Create);
  EXPECT_EQ(ConverterClassOf(50220), &TBuffConvISO2022JP::Create);
  EXPECT_EQ(ConverterClassOf(1252), &TBuffConvHighMap::Create);
  EXPECT_EQ(ConverterClassOf(0), &TBuffConvSingleByte::Create);
  EXPECT_EQ(ConverterClassOf(28602), &TBuffConvSingleByte::Create);  // no row: the "Unknown" row's class
  EXPECT_EQ(CodePageToCharSet(932), 128);
  EXPECT_EQ(CodePageToCharSet(21027), 1);
  EXPECT_EQ(CodePageToCharSet(12345), 1);
  EXPECT_EQ(CodePageToCharSet(1), 255);
}

TEST_F(CodePageTest, CharsetNames) {
  const struct {
    const char* name;
    int codePage;
  } cases[] = {
      {"shift_jis", 932},     {"SHIFT_JIS", 932}, {"Shift_Jis", 932},      {"latin1", 28591},
      {"l5", 28599},          {"cp437", 437},     {"UTF-8", 65001},        {"text/html; charset=utf-8", 65001},
      {"windows-1252", 1252}, {"gb18030", 54936}, {"no-such-charset", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CharSetToCodePage(c.name), c.codePage) << c.name;
  EXPECT_EQ(CharSetToCodePage(std::u16string_view(u"ISO-8859-2")), 28592);
}

struct ConvCase {
  int codePage;
  std::string bytes;
  std::u16string expected;
};

TEST_F(CodePageTest, ConverterEdgeCases) {
  const std::vector<ConvCase> cases = {
      // UTF-8: U+FFFF marks every malformed form (overlong forms and surrogates too); a sequence cut short by the
      // end of the text ends it.
      {65001, "\xE2\x82\xAC", u"\u20AC"},
      {65001,
       "\xF0\x9F\x98\x80"
       "a",
       u"\uFFFFa"},
      {65001, "\xC3\x41", u"\uFFFFA"},
      {65001, "a\xC3", u"a"},
      {65001, "a\xE2\x82", u"a"},
      {65001, "\x80", u"\uFFFF"},
      {65001,
       "\xFF\xFE"
       "c",
       u"\uFFFF\uFFFFc"},
      {65001,
       "\xF8\x88\x80\x80\x80"
       "d",
       u"\uFFFFd"},
      {65001,
       "\xC0\x80"
       "b",
       u"\uFFFFb"},
      {65001, "\xE0\x80\xAF", u"\uFFFF"},
      {65001, "\xED\xA0\x80", u"\uFFFF"},
      {65001, "\xEF\xBF\xBF", u"\uFFFF"},
      {65001, "\xC3\xA9\xE4\xB8\x80", u"\u00E9\u4E00"},
      // UTF-7; a run broken inside a character gives U+FFFD, and the minus sign closing it goes with it
      {65000, "+AGE-x", u"ax"},
      {65000, "+-", u"+"},
      {65000, "~", u"\uFFFD"},
      {65000, "a+ZeVnLIqe-b", u"a\u65E5\u672C\u8A9Eb"},
      {65000, "+AGEAYQ-", u"aa"},
      {65000, "+AG-x", u"\uFFFDx"},
      {65000, "+2D3eAA-y", u"\uFFFDy"},
      {65000, "+AG x", u"\uFFFD x"},
      // a plus sign that ends the text starts a run with nothing in it: the text ends there
      {65000, "a+", u"a"},
      {65000, "+", u""},
      // single-byte pages
      {28605, "\xA4", u"\u20AC"},
      {1252, "\x80\x81", u"\u20AC\uFFFD"},
      {0, "\x80\x81\xE9", u"\u20AC\uFFFD\u00E9"},
      {20866, "\xC1", u"\u0430"},
      {28591, "\xE9", u"\u00E9"},
      {28592, "\xB1", u"\u0105"},
      {28595, "\xB0\xF0", u"\u0410\u2116"},
      {28597, "\xC1\xAE", u"\u0391\uFFFF"},
      {28598, "\xE0", u"\u05D0"},
      {28599, "\xD0", u"\u011E"},
      {858, "\xD5\x82", u"\u20AC\u00E9"},
      {437, "\x82", u"\u00E9"},
      // Shift_JIS
      {932, "\x82\xA0", u"\u3042"},
      // Shift_JIS: an invalid trail, or a pair without a character, gives the lead byte; a trail byte above
      // ASCII goes with it, an ASCII one is read again.
      {932,
       "\x81\x30"
       "a",
       u"\u00810a"},
      {932,
       "\x81\xFF"
       "a",
       u"\u0081a"},
      {932,
       "\x85\x40"
       "Z",
       u"\u0085@Z"},
      {932,
       "\x87\xFC"
       "A",
       u"\u0087A"},
      {932, "\xEA\xA5", u"\u00EA"},
      {932, "\xF0\x40", u"\uE000"},
      {932, "\xA1", u"\uFF61"},
      {932, "\x81\x60\x81\x7C\x81\x91", u"\u301C\u2212\u00A2"},
      {932, "\x87\x40", u"\u2460"},
      // EUC-JP
      {51932, "\x8E\xB1", u"\uFF71"},
      {51932, "\xA4\xA2", u"\u3042"},
      {51932, "\xA8\xA1", u"\u2500"},
      {51932, "\x8F\xB0\xA1", u"\u4E02"},
      // GBK and GB 18030
      {936, "\x80", u"\u20AC"},
      {936, "\xAA\xA1", u"\uE000"},
      {936, "\xA1\x40", u"\uE4C6"},
      {936, "\x81\x40", u"\u4E02"},
      {936, "\xB0\xA1", u"\u554A"},
      {936, "\xA1\xA4", u"\u00B7"},
      {54936, "\x81\x30\x81\x30", u"\u0080"},
      {54936, "\x84\x31\xA4\x39", u"\uFFFF"},
      {54936, "\x84\x31\xA5\x30", u"\uFFFD"},
      {54936, "\x90\x30\x81\x30", u"\uFFFD"},
      {54936, "\xA2\xE3\xFE\x50", u"\u20AC\u2E81"},
      {54936, "\xB0\xA1", u"\u554A"},
      // the two-byte codes the later edition gives these characters read as the characters too
      {54936, "\xFE\x59\xA6\xD9\xA8\xBC\xFE\xA0", u"\u9FB4\uFE10\u1E3F\u9FBB"},
      // EBCDIC pages the system cannot convert read no byte as ASCII
      {20833,
       "\xC1"
       "A",
       u"\uFFFD\uFFFD"},
      {20924, "\x41", u"\uFFFD"},
      // " A1" in this page: its space is no "@", nor its letters and digits the bytes' ASCII meanings
      {20924, "\x40\xC1\xF1", u"\uFFFD\uFFFD\uFFFD"},
      {37, "\xC1\x81", u"Aa"},
      // Korean, Big5, EUC-CN
      {949, "\xB0\xA1", u"\uAC00"},
      {949, "\x81\x41", u"\uAC02"},
      {949, "\xFE\xA1", u"\uE000"},
      {51949, "\xB0\xA1", u"\uAC00"},
      {51936, "\xB0\xA1", u"\u554A"},
      {950, "\xA4\x40", u"\u4E00"},
      {950, "\xA3\xE1", u"\u20AC"},
      {950, "\xC8\x40", u"\uFFFD@"},
      // ISO-2022
      {50220, "\x1B$B0!\x1B(BA", u"\u4E9C\u0041"},
      {50220, "\x1Bx", u"\u001Bx"},
      {50220, "\x1B(Jab\\~", u"ab\u00A5\u203E"},
      {50220, "\x1B$B0", u""},
      {50225,
       "\x1B$)C\x0E\x30\x21\x0F"
       "a",
       u"\uAC00a"},
      {50225,
       "\x0E"
       "a",
       u"\x0E"
       "a"},
      {50227,
       "\x1B$)A\x0E\x30\x21\x0F"
       "a",
       u"\u554Aa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8(TBuffer::Convert(Bytes(c.bytes), c.codePage)), Utf8(c.expected));
  }
}

// The other sets ISO-2022 escapes designate (glibc's iconv reads the same characters from the same codes), and
// what each state does with bytes of its own: 8-bit bytes in the ASCII state are no characters; a line end in the
// Korean and Chinese forms drops the designation, so a later shift-out is a plain character.
TEST_F(CodePageTest, Iso2022DesignationsAndStates) {
  const std::vector<ConvCase> cases = {
      {50220, "\x1B$A\x30\x21\x1B(BA", u"\u554AA"},   // GB 2312
      {50221, "\x1B$(C\x30\x21\x1B(BA", u"\uAC00A"},  // KS C 5601
      {50222, "\x1B$(D\x22\x2F\x1B(BA", u"\u02D8A"},  // JIS X 0212
      {50220, "\x1B$@\x30\x21", u"\u4E9C"},           // JIS C 6226-1978
      {50220, "\x1B.A\xE9z", u"\u00E9z"},             // ISO 8859-1: the byte as it is
      {50220, "\x1B.F\xC1\xA4", u"\u0391\u20AC"},     // ISO 8859-7
      {50220, "a\xE9", u"a\uFFFD"},                   // ASCII: no 8-bit bytes
      {50220, "\x1B(J\xB1\x80", u"\uFF71\uFFFD"},     // JIS X 0201: katakana, nothing else
      {50220, "\x1B$B\x30\x7F", u"\uFFFD"},           // a second byte outside 0x21 to 0x7E
      {50220, "\x1B", u"\x1B"},                       // an escape cut by the end
      {50220, "\x1B$Z", u"\x1B$Z"},                   // an escape not known: read as text
      {50225, "\x1B$)C\x0E\x30\x21\x0F\n\x0E", u"\uAC00\n\x0E"},
      {50225, "\x1B$)C\xB0", u"\uFFFD"},
      {50227,
       "\x1B$)G\x0E\x44\x21\x0F"
       "a",
       u"\u4E00a"},  // CNS 11643 plane 1
      {50227,
       "\x1B$*H\x1BN\x21\x21"
       "a",
       u"\u4E42a"},  // plane 2 through single shift 2
      {50227, "\x1B$)A\r\x0E", u"\r\x0E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8(TBuffer::Convert(Bytes(c.bytes), c.codePage)), Utf8(c.expected));
  }
}

TEST_F(CodePageTest, PeekingNeverDisturbsTheDecodingState) {
  for (auto [cp, text, expected] : std::initializer_list<std::tuple<int, const char*, std::u16string>>{
           {50220, "\x1B$B0!0!\x1B(BA", u"\u4E9C\u4E9CA"},
           {65000, "a+ZeVnLIqe-b", u"a\u65E5\u672C\u8A9Eb"},
           // UTF-8 peeks by stepping back: multi-byte forms, a broken sequence read again unit by unit, a
           // sequence cut by the end (the text ends there).
           {65001, "a\xC3\xA9\xE2\x82\xAC\xC3z\xE2\x82", u"a\u00E9\u20AC\uFFFFz"},
           {1252,
            "a\x80"
            "b",
            u"a\u20ACb"},
           {28592, "\xB1z", u"\u0105z"},
       }) {
    auto b = TBuffer::CreateFromBytes(Bytes(text), cp, u"p");
    std::u16string got;
    for (;;) {
      const int before = b->Position();
      const char16_t peeked = b->PeekChar();
      EXPECT_EQ(b->Position(), before);
      const char16_t c = b->NextChar();
      EXPECT_EQ(peeked, c);
      if (c == 0) break;
      got.push_back(c);
    }
    EXPECT_EQ(Utf8(got), Utf8(expected)) << cp;
  }
}

TEST_F(CodePageTest, SwitchingToAnotherPageOfTheSameClassSelectsItsTable) {
  auto b = TBuffer::CreateFromBytes(Bytes("\xC0\xC0"), 1251, u"p");
  EXPECT_EQ(b->NextChar(), u'\u0410');
  b->SetCodePages(1253, 1253);
  EXPECT_EQ(b->NextChar(), u'\u0390');
}

// Pages the system's converter does not know read their letters from tables of their own (the Macintosh
// Hebrew and Thai pages) or from the system page that has them at the same places (Arabic 708).
TEST_F(CodePageTest, PagesWithoutASystemConverterReadTheirLetters) {
  const struct {
    const char* charset;
    std::vector<uint8_t> bytes;
    std::u16string text;
  } cases[] = {
      {"x-mac-hebrew", {0xE0, 0xE1, 0xFA, 0xA6, 0x41}, u"\u05D0\u05D1\u05EA\u20AAA"},
      {"x-mac-thai", {0xA1, 0xDF, 0xE0, 0xF9, 0x41}, u"\u0E01\u0E3F\u0E40\u0E59A"},
      {"asmo-708", {0xC7, 0xE4, 0xAC, 0x41}, u"\u0627\u0644\u060CA"},
  };
  for (const auto& c : cases) {
    auto b = TBuffer::CreateFromBytes(c.bytes, CharSetToCodePage(std::string_view(c.charset)), u"");
    std::u16string got;
    while (const char16_t ch = b->NextChar()) got.push_back(ch);
    EXPECT_EQ(Utf8(got), Utf8(c.text)) << c.charset;
  }
}

}  // namespace
}  // namespace tidewell::htmlview
