// The input buffer: encoding detection, positions, strings, code-page switches and the replacement of
// characters that could end a document early.

#include "htmlview/input/buffer.h"

#include <gtest/gtest.h>

#include "htmlview/input/code_page_registry.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace {

using test::Bytes;
using test::Utf16Le;
using test::Utf8;

class BufferTest : public test::HtmlViewTest {};

// Reads from the current position until NextChar gives 0. Zero units inside the text do not cut
// this short, because the buffer delivers them as U+FFFD.
std::u16string ReadAll(TBuffer& b) {
  std::u16string s;
  for (char16_t c; (c = b.NextChar()) != 0;) s.push_back(c);
  return s;
}

struct DetectCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int codePage;
  bool locked;
  int bomLength;
};

// Page 0 means that nothing was recognised. Without a mark, a zero in one of the first two bytes
// decides the byte order, so little-endian text starting at U+4E00 (00 4E) is expected as 1201,
// while 01 4E stays undecided although a zero follows later. The ISO-2022-JP cases need an escape
// into the double-byte set and, after it, one that leads back.
TEST_F(BufferTest, DetectEncodingChoosesThePageFromTheFirstBytes) {
  const std::vector<DetectCase> cases = {
      {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'a'}, 65001, true, 3},
      {"UTF-16 LE mark", {0xFF, 0xFE, 'a', 0}, 1200, true, 2},
      {"UTF-16 BE mark", {0xFE, 0xFF, 0, 'a'}, 1201, true, 2},
      {"UTF-16 LE without mark", {'<', 0, 'a', 0}, 1200, true, 0},
      {"UTF-16 BE without mark", {0, '<', 0, 'a'}, 1201, true, 0},
      {"EF BB alone", {0xEF, 0xBB}, 0, false, 0},
      {"EF BB and another byte", {0xEF, 0xBB, 'x'}, 0, false, 0},
      {"UTF-16 LE starting at U+4E00", {0x00, 0x4E, '<', 0}, 1201, true, 0},
      {"UTF-16 LE starting at U+0100 and above", {0x01, 0x4E, '<', 0}, 0, false, 0},
      {"one byte", {'a'}, 0, false, 0},
      {"empty", {}, 0, false, 0},
      {"ISO-2022-JP escapes", Bytes("ab\x1b$B0!\x1b(Bc"), 50220, true, 0},
      {"ISO-2022-JP escape back to Roman", Bytes("ab\x1b$@0!\x1b(Jc"), 50220, true, 0},
      {"ISO-2022-JP without the way back", Bytes("ab\x1b$B0!c"), 0, false, 0},
      {"way back before the escape only", Bytes("\x1b(Bab\x1b$B0!c"), 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = TBuffer::CreateFromStream(c.bytes, u"t");
    EXPECT_EQ(b->CodePage(), c.codePage);
    EXPECT_EQ((b->State() & bsFixedCodePage) != 0, c.locked);
    EXPECT_EQ(b->BomLength(), c.bomLength);
    // Reading starts right after the mark, or at 0 when there is none.
    EXPECT_EQ(b->Position(), c.bomLength);
  }
}

TEST_F(BufferTest, Utf16PageIsReadUnitByUnitAndLocked) {
  const std::u16string page = u"<html>caf\u00E9 \u4E00</html>";
  auto b = TBuffer::CreateFromStream(Utf16Le(page), u"info");
  EXPECT_EQ(b->CodePage(), 1200);
  EXPECT_EQ(b->Position(), 0);
  EXPECT_EQ(b->NextChar(), u'<');
  // Positions count bytes, so one UTF-16 unit moves the position by 2.
  EXPECT_EQ(b->Position(), 2);
  EXPECT_EQ(u'<' + ReadAll(*b), page);
  // A declared charset never switches a locked page.
  b->SetCodePage(1252);
  EXPECT_EQ(b->CodePage(), 1200);
}

TEST_F(BufferTest, MarkedUtf8PageKeepsUtf8AndStartsAfterTheMark) {
  // The literal is split because a hex escape takes in as many hex digits as follow, and "a" is
  // one: unsplit, \xBFa would be read as a single escape.
  auto b = TBuffer::CreateFromStream(Bytes("\xEF\xBB\xBF"
                                           "a\xE2\x82\xAC"),
                                     u"u8");
  b->SetCodePage(CharSetToCodePage("windows-1252"));
  EXPECT_EQ(b->CodePage(), 65001);
  EXPECT_EQ(ReadAll(*b), u"a\u20AC");
}

// The three bytes are the same, so the change of result shows where the switch takes effect: the
// first is read under page 0 as U+00B1, the other two under 28592 as U+0105. What was already read
// is not decoded again.
TEST_F(BufferTest, DeclaredCharsetSwitchesAnEightBitPageFromThatPoint) {
  // 0xB1 is the plus-minus sign in windows-1252 and a-ogonek in ISO 8859-2.
  auto b = TBuffer::CreateFromStream(Bytes("\xB1\xB1\xB1"), u"p");
  EXPECT_EQ(b->CodePage(), 0);
  EXPECT_EQ(b->NextChar(), u'\u00B1');
  b->SetCodePage(CharSetToCodePage("iso-8859-2"));
  EXPECT_EQ(b->CodePage(), 28592);
  EXPECT_EQ(b->NextChar(), u'\u0105');
  EXPECT_EQ(b->NextChar(), u'\u0105');
  EXPECT_EQ(b->NextChar(), 0);
}

// The document declares UTF-16 but was recognised as bytes, so it must not be read in pairs.
// CodePage reports the declared 1200 while InitialCodePage stays 0, and 0x80 comes out as U+0080,
// not as the euro sign of windows-1252.
TEST_F(BufferTest, Utf16DeclaredInAnEightBitPageReadsBytesAsLatin1) {
  auto b = TBuffer::CreateFromStream(Bytes("a\x80"), u"p");
  b->SetCodePage(CharSetToCodePage("utf-16"));
  EXPECT_EQ(b->CodePage(), 1200);
  EXPECT_EQ(b->InitialCodePage(), 0);
  EXPECT_EQ(ReadAll(*b), u"a\u0080");
}

TEST_F(BufferTest, SetCodePagesDoesNothingWhenThePageIsUnchanged) {
  auto b = TBuffer::CreateFromBytes(Bytes("ab"), 1252, u"p");
  // The first argument equals the current page, so the second, 1200, must not reach
  // InitialCodePage either.
  b->SetCodePages(1252, 1200);
  EXPECT_EQ(b->InitialCodePage(), 1252);
}

TEST_F(BufferTest, PeekingUtf16ShowsTheNextUnitAndKeepsThePosition) {
  // The explicit length of 4 keeps the zero unit and what follows it; built from the pointer
  // alone, the string would stop after "<a".
  auto b = TBuffer::CreateFromStream(Utf16Le(std::u16string(u"<a\0\u00E9", 4)), u"p");
  std::u16string got;
  for (;;) {
    const int before = b->Position();
    const char16_t peeked = b->PeekChar();
    // A second peek must give the same unit, which shows that the first one consumed nothing. The
    // checks also run at the end of the text, where the loop leaves only after comparing a peeked
    // 0 with a read 0.
    EXPECT_EQ(b->PeekChar(), peeked);
    EXPECT_EQ(b->Position(), before);
    const char16_t c = b->NextChar();
    EXPECT_EQ(peeked, c);
    if (c == 0) break;
    got.push_back(c);
  }
  EXPECT_EQ(got, u"<a\uFFFD\u00E9");
}

TEST_F(BufferTest, EndAndZeroUnits) {
  auto b = TBuffer::CreateFromStream(Bytes("a"), u"p");
  EXPECT_EQ(b->NextChar(), u'a');
  const int end = b->Position();
  EXPECT_EQ(b->PeekChar(), 0);
  EXPECT_EQ(b->Position(), end);
  EXPECT_EQ(b->NextChar(), 0);
  EXPECT_EQ(b->NextChar(), 0);
  // Reading past the end keeps giving 0 and leaves the position where the text ended.
  EXPECT_EQ(b->Position(), end);

  // A zero unit inside the text is not the end: it is read as a replacement character.
  auto z = TBuffer::CreateFromStream(Utf16Le(std::u16string(u"a\0b", 3)), u"z");
  EXPECT_EQ(ReadAll(*z), u"a\uFFFDb");
  auto z8 = TBuffer::CreateFromBytes(std::vector<uint8_t>{'a', 0, 'b'}, 1252, u"z");
  EXPECT_EQ(ReadAll(*z8), u"a\uFFFDb");
}

// The 7 units of the opening tag put from at byte 14, the 12 of the title put until at 38, and one
// more read puts here at 40. An empty or reversed range gives an empty string, and an end beyond
// the data is cut to it. AsString starts at the current position, so the "<" already read is
// missing. The 27 units make 54 bytes.
TEST_F(BufferTest, GetStringAndAsStringKeepThePosition) {
  auto b = TBuffer::CreateFromStream(Utf16Le(u"<title>Message info</title>"), u"p");
  for (int i = 0; i < 7; ++i) b->NextChar();
  const int from = b->Position();
  for (int i = 0; i < 12; ++i) b->NextChar();
  const int until = b->Position();
  b->NextChar();
  const int here = b->Position();
  EXPECT_EQ(b->GetString(from, until), u"Message info");
  EXPECT_EQ(b->Position(), here);
  EXPECT_EQ(b->GetString(from, from), u"");
  EXPECT_EQ(b->GetString(until, from), u"");
  EXPECT_EQ(b->GetString(from, 10000), u"Message info</title>");
  EXPECT_EQ(b->AsString(), u"/title>");
  EXPECT_EQ(b->Position(), here);
  EXPECT_EQ(b->Size(), 54);
}

// Each unit of the text stands for one byte of the given page, so U+00C3 U+00A9 become the bytes
// C3 A9, which UTF-8 decodes to U+00E9. In windows-1252, 0x80 is the euro sign and 0x81 has no
// character, hence U+FFFD.
TEST_F(BufferTest, TextBuffersAreLockedAndReadThroughTheirPage) {
  auto b = TBuffer::CreateFromText(u"a\u00E9", 65001, u"s");
  EXPECT_TRUE(b->State() & bsFixedCodePage);
  EXPECT_EQ(b->InitialCodePage(), 1200);
  // The name may come before the code page.
  auto n = TBuffer::CreateFromText(u"\u00C3\u00A9", u"named", 65001);
  EXPECT_EQ(n->Name(), u"named");
  EXPECT_TRUE(n->State() & bsFixedCodePage);
  EXPECT_EQ(n->AsString(), u"\u00E9");
  // U+00C3 U+00A9 as units are the UTF-8 bytes of e-acute.
  EXPECT_EQ(TBuffer::Convert(u"\u00C3\u00A9x", 65001), u"\u00E9x");
  EXPECT_EQ(TBuffer::Convert(Bytes("\x80\x81"), 1252), u"\u20AC\uFFFD");
}

// The source has moved on to byte 4, yet the copy starts at 3, just after the mark. AssignTo
// returns the whole data, mark included.
TEST_F(BufferTest, CopyReadsFromTheStartWithTheMarkSkipped) {
  auto b = TBuffer::CreateFromStream(Bytes("\xEF\xBB\xBFxy"), u"n");
  b->NextChar();
  auto c = TBuffer::CreateCopy(*b);
  EXPECT_EQ(c->Name(), u"n");
  EXPECT_EQ(c->Position(), 3);
  EXPECT_EQ(ReadAll(*c), u"xy");
  EXPECT_EQ(c->AssignTo(), Bytes("\xEF\xBB\xBFxy"));
}

TEST_F(BufferTest, UnknownPagesUseThePlatformConversion) {
  // 28602 has no row; the platform conversion of the number (none here) still reads ASCII.
  auto b = TBuffer::CreateFromBytes(Bytes("ab"), 28602, u"p");
  EXPECT_EQ(b->CodePage(), 28602);
  EXPECT_EQ(ReadAll(*b), u"ab");
  // An IBM EBCDIC page through iconv: 0xC1 is "A".
  EXPECT_EQ(TBuffer::Convert(std::vector<uint8_t>{0xC1, 0x81}, 37), u"Aa");
}

// A plain TEST, since this case takes the registry down itself. With no rows to find, the buffer
// reports page -1 and yields no characters, and the look-ups give their fallbacks.
TEST(BufferWithoutRegistry, NoConverterAndNoCharacters) {
  FinalizeHtmlView();
  auto b = TBuffer::CreateFromStream(Bytes("abc"), u"p");
  EXPECT_EQ(b->CodePage(), -1);
  EXPECT_EQ(b->NextChar(), 0);
  EXPECT_EQ(CharSetToCodePage("utf-8"), -1);
  EXPECT_EQ(CodePageToCharSet(932), 1);
  // Builds the registry again so that later code in this process finds it, and shows that set-up
  // works after a release.
  InitHtmlView();
  EXPECT_EQ(CharSetToCodePage("utf-8"), 65001);
}

// A charset name: an alias in any letter case; a longer text that holds aliases (a whole content type, say)
// resolves to the one that sorts last, wherever it stands in the text; a name holding none is unknown.
TEST_F(BufferTest, CharsetNamesByAliasOrByTheAliasTheyHold) {
  const std::pair<const char*, int> cases[] = {
      {"UTF-8", 65001},
      {"Windows-1250", 1250},
      {"charset=utf-8;", 65001},
      {"x-mac-utf-8", 65001},  // "mac" stands first but "utf-8" sorts last
      {"text/html; charset=windows-1251", 1251},
      {"x-iso-8859-2-ish", 28592},
      {"no-such-charset", -1},
      {"", -1},
  };
  for (auto [name, codePage] : cases) {
    EXPECT_EQ(CharSetToCodePage(std::string_view(name)), codePage) << name;
    // The same name goes through the 16-bit overload, widened character by character, and must
    // give the same page.
    EXPECT_EQ(CharSetToCodePage(std::u16string(name, name + std::char_traits<char>::length(name))), codePage) << name;
  }
  const TBuffCodePageName* row = FindCodePageName(std::string_view("x-mac-utf-8"));
  ASSERT_NE(row, nullptr);
  // The row carries the alias that matched, not the text that was asked for.
  EXPECT_STREQ(row->Name, "utf-8");
  EXPECT_EQ(FindCodePageName(std::string_view("no-such-charset")), nullptr);
}

}  // namespace
}  // namespace tidewell::htmlview
