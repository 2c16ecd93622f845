// The HTML tokenizer: the symbol trace of an information page, and the edge cases of characters, line ends,
// comments, tags, attribute values, references and DOCTYPEs.

#include "htmlview/parser/html_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "htmlview/css/css_units.h"
#include "htmlview/input/code_page_registry.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/token_dump.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace {

using test::Bytes;
using test::Utf16Le;
using test::Utf8;

class TokenizerTest : public test::HtmlViewTest {};

// The file is opened in binary so that line ends and multi-byte characters arrive unchanged, which
// an exact comparison with a stored trace needs. A file that can't be opened gives an empty string
// and no error, so a caller has to check for that itself.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture beside the test.
std::string DataPath(const char* name) {
  return (tidewell::test::TestDataDir() / name).string();
}

std::u16string FromUtf8(const std::string& s) {
  return TBuffer::Convert(Bytes(s), 65001);
}

TEST_F(TokenizerTest, InformationPageGivesItsTrace) {
  const std::u16string page = FromUtf8(ReadFile(DataPath("info_page.htm")));
  // ReadFile returns an empty string for a missing fixture, so the test stops here instead of
  // comparing the trace of an empty page.
  ASSERT_FALSE(page.empty());
  auto buffer = TBuffer::CreateFromStream(Utf16Le(page), u"");
  // The stream is passed without naming a code page, and the buffer has to arrive at 1200 (UTF-16
  // little-endian) by itself. A fatal assertion fits here because a trace of wrongly decoded text
  // would only bury the cause.
  ASSERT_EQ(buffer->CodePage(), 1200);
  TSimpleParserContext context(1200);
  const std::string dump = test::DumpTokens(*buffer, context);
  const std::string expected = ReadFile(DataPath("info_page.tokens"));
  EXPECT_EQ(dump, expected);
  // The comparison above is not fatal, so this line still runs after a mismatch and leaves the
  // actual trace beside the expected one for a diff.
  if (dump != expected) std::ofstream(DataPath("info_page.tokens.actual")) << dump;
}

// The text of all StringSy symbols of a fragment, with "|" between runs.
std::u16string TextOf(std::u16string_view html, int codePage = 0) {
  auto buffer = TBuffer::CreateFromText(html, 1200, u"");
  // The codePage argument goes to the context alone, while the buffer is always created with 1200.
  // A case such as "&#150;" therefore tests the page that the properties hold, not the one the
  // input is decoded with.
  TSimpleParserContext context(codePage);
  THtmlTokenizer t(*buffer, context);
  std::u16string out;
  try {
    // Next works on from the character already in LCh, so GetCh has to load the first one before
    // the loop starts. The other tests that call Next do the same.
    t.GetCh();
    for (t.Next(); t.Sy != EofSy; t.Next()) {
      if (t.Sy == StringSy) {
        // The bar is added only once there is some output, so an empty run at the very start
        // leaves no trace, while an empty run later shows as two bars in a row.
        if (!out.empty()) out.push_back(u'|');
        out += t.LCToken.S();
      }
    }
  } catch (const EParseError&) {
    // Document building keeps what was read before an unterminated comment.
  }
  return out;
}

// Without a semicolon a reference is decoded only when its value is below 256: "&nbspb" gives
// U+00A0 and a "b", but "&hellipb" (U+2026) stays as written. "&notit;" decodes its beginning,
// "&not", and keeps "it;" as text. Numbers that don't fit 16 bits, such as 1F600 hex, become
// U+FFFD, and references without digits or with unknown names are left alone.
TEST_F(TokenizerTest, CharacterReferences) {
  const struct {
    const char16_t* html;
    const char16_t* text;
    int codePage;
  } cases[] = {
      {u"a&nbsp;b", u"a\u00A0b", 0},
      {u"a&nbspb", u"a\u00A0b", 0},
      {u"a&nbsp b", u"a\u00A0 b", 0},
      {u"a&hellip;b", u"a\u2026b", 0},
      {u"a&hellipb", u"a&hellipb", 0},
      {u"&#65;&#x41;&#X41", u"AAA", 0},
      {u"&#;", u"&#;", 0},
      {u"&#x;", u"&#x;", 0},
      {u"&#150;", u"\u2013", 0},
      {u"&#150;", u"\u2013", 1252},
      {u"&#9;x", u" x", 0},
      {u"&#7;", u"?", 0},
      {u"&notit;", u"\u00ACit;", 0},
      {u"&zzzz;", u"&zzzz;", 0},
      {u"&amp;&lt;&gt;&quot;", u"&<>\"", 0},
      {u"&apos;", u"'", 0},
      {u"&#x1F600;", u"\uFFFD", 0},
      {u"&#99999999999;", u"\uFFFD", 0},
      {u"&Alpha;&alpha;", u"\u0391\u03B1", 0},
      {u"&abcdefghijklmnop;", u"&abcdefghijklmnop;", 0},
      {u"&amp", u"&", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(TextOf(c.html, c.codePage)), Utf8(c.text)) << Utf8(c.html);
  }
}

TEST_F(TokenizerTest, LineEndsTabsAndControlCharacters) {
  // Either character alone and both two-character orders count as one line end, and the reader
  // hands out a single CR for each. The loop below ends at LCh 0, which marks the end of input.
  for (const char16_t* html : {u"a\r\nb", u"a\nb", u"a\rb", u"a\n\rb"}) {
    auto buffer = TBuffer::CreateFromText(html, 1200, u"");
    TSimpleParserContext context;
    THtmlTokenizer t(*buffer, context);
    std::u16string chars;
    for (t.GetCh(); t.LCh != 0; t.GetCh()) chars.push_back(t.LCh);
    EXPECT_EQ(Utf8(chars), "a\rb") << Utf8(html);
  }
  {
    // The line ends pair off from the left: "\r\n" and "\n" after "a" give two CRs, then "\n\r"
    // and "\r\n" after "c" give two more. The tab comes out as a space already at the level of
    // GetCh.
    auto buffer = TBuffer::CreateFromText(u"a\r\n\nb\tc\n\r\r\nd", 1200, u"");
    TSimpleParserContext context;
    THtmlTokenizer t(*buffer, context);
    std::u16string chars;
    for (t.GetCh(); t.LCh != 0; t.GetCh()) chars.push_back(t.LCh);
    EXPECT_EQ(Utf8(chars), "a\r\rb c\r\rd");
  }
  // Each control character ends the run and shows as "?" at the start of the next one.
  EXPECT_EQ(Utf8(TextOf(u"a\x01"
                        u"b\x08")),
            "a||?b||?");
  // White space runs become one space; a form feed after text is an ordinary character.
  EXPECT_EQ(Utf8(TextOf(u"a \r\n\t\f b\fc")), "a b\fc");
}

// Comments, declarations and server blocks vanish below the level of symbols, so the text on both
// sides joins into one run, "ab". A "<" that no tag name follows is different: it becomes a run of
// its own, which is why "a< b" gives three runs.
TEST_F(TokenizerTest, CommentsDeclarationsAndServerBlocks) {
  const struct {
    const char16_t* html;
    const char16_t* text;
  } cases[] = {
      {u"a<!-- x -->b", u"ab"},
      {u"a<!-- x -- >b", u"ab"},
      {u"a<!-- x --!>b", u"ab"},
      {u"a<!-- x ---->b", u"ab"},
      {u"a<!-- x -- y -->b", u"ab"},
      {u"a<!-- x --y-->b", u"ab"},
      {u"a<!DOCTYPE html>b", u"ab"},
      {u"a<!- x >b", u"ab"},
      {u"a<% if (x > 1) %>b", u"ab"},
      {u"a< b", u"a|<| b"},
      {u"a<1b", u"a|<|1b"},
      // An unterminated comment ends the document where the run it interrupts began.
      {u"a<!-- never ends", u""},
      {u"a<b><!-- never ends", u"a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(TextOf(c.html)), Utf8(c.text)) << Utf8(c.html);
}

TEST_F(TokenizerTest, UnterminatedCommentRaisesInTheReader) {
  auto buffer = TBuffer::CreateFromText(u"<!-- x", 1200, u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  // Comments are skipped inside GetCh, so the very first read runs to the end of input in search
  // of the close and throws. Code that reads single characters has to expect EParseError just as
  // code that calls Next does.
  EXPECT_THROW(t.GetCh(), EParseError);
}

struct TagResult {
  TElemSymb sy;
  bool xhtmlEnd;
  std::vector<std::u16string> attrs;  // NAME=value
  std::vector<int> values;
};

// Only the first symbol is read, so the fragment has to begin with its tag; leading text would
// come back as a StringSy. The results are copied out because the tokenizer and its attribute list
// end with this function.
TagResult FirstTag(std::u16string_view html) {
  auto buffer = TBuffer::CreateFromText(html, 1200, u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  t.GetCh();
  t.Next();
  TagResult r{t.Sy, t.IsXhtmlEndSy, t.Attributes.CreateStringList(), {}};
  for (int i = 0; i < t.Attributes.Count(); ++i) r.values.push_back(t.Attributes[i].Value);
  return r;
}

TEST_F(TokenizerTest, TagsAndAttributeNames) {
  EXPECT_EQ(FirstTag(u"<td>").sy, TDSy);
  EXPECT_EQ(FirstTag(u"</TD>").sy, TDEndSy);
  // "</br>" has no end symbol of its own and falls back to CommandSy, the same symbol that an
  // unknown element such as "<blink>" gets.
  EXPECT_EQ(FirstTag(u"</br>").sy, CommandSy);
  EXPECT_EQ(FirstTag(u"<blink>").sy, CommandSy);
  EXPECT_EQ(FirstTag(u"<?xml version=\"1.0\"?>").sy, XmlSy);
  auto br = FirstTag(u"<br/>");
  EXPECT_EQ(br.sy, BRSy);
  EXPECT_TRUE(br.xhtmlEnd);
  // In an unquoted value the slash belongs to the value, so it ends up in SRC and the tag does not
  // count as closed, unlike "<br/>" above.
  auto img = FirstTag(u"<img src=a.png/>");
  EXPECT_FALSE(img.xhtmlEnd);
  EXPECT_EQ(img.attrs, std::vector<std::u16string>{u"SRC=a.png/"});
  // Names take "$ - : digits letters"; "_" and "." end them.
  EXPECT_EQ(FirstTag(u"<p data-x:y$1=v>").attrs, std::vector<std::u16string>{u"DATA-X:Y$1=v"});
  // The name stops at the underscore and the attribute is stored with an empty value; the
  // remaining "_b=v" yields no second attribute.
  EXPECT_EQ(FirstTag(u"<p a_b=v>").attrs, (std::vector<std::u16string>{u"A="}));
  // A line end inside a quoted value is stored as CR LF, whichever quote is used, but in a class
  // value it becomes a space, so that "p" and "q" stay two separate class names.
  auto quoted = FirstTag(u"<img alt=\"two\nlines\" title='x\ny' class=\"p\nq\">");
  EXPECT_EQ(quoted.attrs, (std::vector<std::u16string>{u"ALT=two\r\nlines", u"TITLE=x\r\ny", u"CLASS=p q"}));
  EXPECT_EQ(FirstTag(u"<a href=\"?a=1&amp;b=2\" title=x&lt;y>").attrs,
            (std::vector<std::u16string>{u"HREF=?a=1&b=2", u"TITLE=x<y"}));
}

// Next stops on the closing bracket for these two tags, so that whoever reads the raw content
// fetches its first character with its own GetCh. Each fragment ends with its tag, so reading one
// character further would leave 0 in LCh and fail the test.
TEST_F(TokenizerTest, StyleAndScriptLeaveTheClosingBracketCurrent) {
  for (const char16_t* html : {u"<style media=screen>", u"<script>"}) {
    auto buffer = TBuffer::CreateFromText(html, 1200, u"");
    TSimpleParserContext context;
    THtmlTokenizer t(*buffer, context);
    t.GetCh();
    t.Next();
    EXPECT_EQ(t.LCh, u'>') << Utf8(html);
  }
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and .5 gives 0. Trailing text such
// as "px" or "%" is ignored, and a lone "*" counts as 1. For border, a missing, empty or
// non-numeric value means 1, except "none" in either case, which means 0. Values out of range are
// clamped symmetrically, so the lowest list number is -2147483647.
TEST_F(TokenizerTest, AttributeValuesAsNumbers) {
  const struct {
    const char16_t* html;
    int value;
  } cases[] = {
      {u"<td width=\"50%\">", 50},
      {u"<td width=2.5>", 2},
      {u"<td width=3.5>", 4},
      {u"<td width=\"100px\">", 100},
      {u"<td width=*>", 1},
      {u"<td width=\"3*\">", 3},
      {u"<table border>", 1},
      {u"<table border=none>", 0},
      {u"<table border=NONE>", 0},
      {u"<table border=thick>", 1},
      {u"<table border=\"\">", 1},
      {u"<td width=abc>", 0},
      {u"<td width=-7>", -7},
      {u"<td width=+7>", 7},
      {u"<td width=.5>", 0},
      {u"<td width=1e3>", 1000},
      // Lengths, counts and sizes are kept to what the layout can add up; list numbers use all of int.
      {u"<td width=99999999999>", kMaxLengthPx},
      {u"<td width=-1e30>", -kMaxLengthPx},
      {u"<td width=NaN>", 0},
      {u"<td width=+nan>", 0},
      {u"<ol start=99999999999>", 2147483647},
      {u"<li value=-99999999999>", -2147483647},
  };
  for (const auto& c : cases) {
    auto r = FirstTag(c.html);
    // This has to be fatal, since the next line indexes the first value.
    ASSERT_EQ(r.values.size(), 1u) << Utf8(c.html);
    EXPECT_EQ(r.values[0], c.value) << Utf8(c.html);
  }
}

TEST_F(TokenizerTest, IdsAreRegisteredAtTheirPosition) {
  auto buffer = TBuffer::CreateFromText(u"<p id=First>x<a ID=\"Two\">", 1200, u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  t.GetCh();
  // The loop body is empty because the ids are registered as a side effect of Next reading the
  // tags. The attribute name matches in any case, while the id itself keeps its case.
  for (t.Next(); t.Sy != EofSy; t.Next()) {
  }
  ASSERT_EQ(context.Ids.size(), 2u);
  EXPECT_EQ(context.Ids[0].first, u"First");
  EXPECT_EQ(context.Ids[1].first, u"Two");
  EXPECT_GT(context.Ids[1].second, context.Ids[0].second);
}

// An unknown system identifier on its own asks for quirks mode, while HTML 4.01 Transitional
// counts as standards even without one. In the last case the DOCTYPE starts like a standards one,
// but the comment opened inside it never ends, and that failure is answered with quirks mode
// instead of an exception.
TEST_F(TokenizerTest, DoctypeDecidesQuirksMode) {
  const struct {
    const char* html;
    bool quirks;
  } cases[] = {
      {"<html><body>x", true},
      {"<!DOCTYPE html><html>", false},
      {"<!DOCTYPE HTML><html lang=\"en\">", false},
      {"<!DOCTYPE HTML >x", false},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", false},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", false},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", true},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
       false},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.1//EN\">", false},
      {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", false},
      {"<!DOCTYPE html SYSTEM \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">", false},
      {"<!DOCTYPE html SYSTEM \"http://example.com/my.dtd\">", true},
      {"<!-- c --><!DOCTYPE html>", false},
      {"<!-- never ends", true},
      {"<!DOCTYPE html <!-- never ends", true},
  };
  for (const auto& c : cases) {
    auto buffer = TBuffer::CreateFromStream(Bytes(c.html), u"");
    const int position = buffer->Position();
    TSimpleParserContext context;
    THtmlTokenizer t(*buffer, context);
    EXPECT_EQ(t.ShouldUseQuirksMode(), c.quirks) << c.html;
    // The document is read from the start after this test, so the look ahead has to leave the
    // buffer where it was, also when it ran into an unterminated comment.
    EXPECT_EQ(buffer->Position(), position) << c.html;
  }
}

// Byte B1 shows which page is in force: it is U+00B1 in windows-1252 but a different letter in ISO
// 8859-2, whose code page number is 28592.
TEST_F(TokenizerTest, DeclaredCharsetSwitchesTheBufferAndTheProperties) {
  // windows-1252 up to the declaration, ISO 8859-2 after it.
  auto buffer = TBuffer::CreateFromStream(Bytes("\xB1<meta charset=iso-8859-2>\xB1"), u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  t.GetCh();
  t.Next();
  EXPECT_EQ(t.LCToken.S(), u"\u00B1");
  t.Next();
  ASSERT_EQ(t.Sy, MetaSy);
  EXPECT_TRUE(t.SwitchCodePage(t.Attributes[0].Name));
  EXPECT_EQ(context.CodePage(), 28592);
  // The character after ">" was read before the switch; the next one is decoded with the new page.
  EXPECT_EQ(buffer->CodePage(), 28592);
  EXPECT_FALSE(t.SwitchCodePage(u"no-such-page"));
  EXPECT_EQ(buffer->CodePage(), 28592);

  // The UTF-8 byte order mark fixes this buffer's page at 65001. The switch still succeeds and
  // changes the context to 1252, but leaves the buffer alone. The argument is a whole content type
  // here, so the charset is also found behind "charset=".
  auto locked = TBuffer::CreateFromStream(Bytes("\xEF\xBB\xBFx"), u"");
  THtmlTokenizer u(*locked, context);
  EXPECT_TRUE(u.SwitchCodePage(u"text/html; charset=windows-1252"));
  EXPECT_EQ(context.CodePage(), 1252);
  EXPECT_EQ(locked->CodePage(), 65001);
}

TEST_F(TokenizerTest, XhtmlPreScanTakesTheXmlEncoding) {
  auto buffer = TBuffer::CreateFromStream(Bytes("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><p>\xB1"), u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  t.PreScanXhtmlEncoding();
  EXPECT_EQ(buffer->CodePage(), 28592);
  EXPECT_EQ(buffer->Position(), 0);
  // The declaration lies inside a comment that never ends, so it must not be found. The scan
  // swallows the parse error, restores the position and leaves the code page at 0, as it was
  // before.
  auto broken = TBuffer::CreateFromStream(Bytes("<!-- never <?xml encoding=\"utf-8\"?>"), u"");
  THtmlTokenizer b(*broken, context);
  b.PreScanXhtmlEncoding();
  EXPECT_EQ(broken->CodePage(), 0);
  EXPECT_EQ(broken->Position(), 0);
}

// The scan reads on over other processing instructions and elements until the page's html, head or body tag
// or a DOCTYPE; an XML declaration before then gives the encoding, one after it does not.
TEST_F(TokenizerTest, XhtmlPreScanReadsOnToThePagesOwnTags) {
  const struct {
    const char* page;
    int codePage;
  } cases[] = {
      {"<?php echo 1; ?><?xml version=\"1.0\" encoding=\"iso-8859-2\"?><html>", 28592},
      {"<?xml-stylesheet href=\"a.css\"?><?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", 28592},
      {"<x:note/><?xml encoding=\"iso-8859-2\"?><p>", 28592},
      {"<?xml version='1.0'?> <?xml encoding=\"iso-8859-2\"?>", 28592},
      {"<html><?xml encoding=\"iso-8859-2\"?>", 0},
      {"<?xml version=\"1.0\"?><HEAD><?xml encoding=\"iso-8859-2\"?>", 0},
      {"<body><?xml encoding=\"iso-8859-2\"?>", 0},
      {"<!DOCTYPE html><?xml encoding=\"iso-8859-2\"?>", 0},
  };
  // A declaration without an encoding does not end the scan, so the one after it still counts, and
  // "xml-stylesheet" is not mistaken for "xml". The stopping tags match in any case, as "<HEAD>"
  // shows. A code page of 0 means that nothing was switched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    auto buffer = TBuffer::CreateFromStream(Bytes(c.page), u"");
    TSimpleParserContext context;
    THtmlTokenizer t(*buffer, context);
    t.PreScanXhtmlEncoding();
    EXPECT_EQ(buffer->CodePage(), c.codePage);
    EXPECT_EQ(buffer->Position(), 0);
  }
}

TEST_F(TokenizerTest, TitleDecodesItsReferences) {
  auto buffer = TBuffer::CreateFromText(u"<title>A &amp; B</title>", 1200, u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  t.GetCh();
  t.Next();
  // The start has to be taken right after the title tag, before the next call of Next moves the
  // source position on to the text.
  t.TitleStart = context.SIndex();
  t.Next();
  t.Next();
  ASSERT_EQ(t.Sy, TitleEndSy);
  // TagIndex gives the place where the end tag begins; the reader itself is already past that tag,
  // so its own position would take "</title>" into the title. GetTitle then decodes the source
  // between the two marks, and equal marks give an empty title.
  t.TitleEnd = t.TagIndex;
  EXPECT_EQ(t.GetTitle(), u"A & B");
  t.TitleEnd = t.TitleStart;
  EXPECT_EQ(t.GetTitle(), u"");
}

TEST_F(TokenizerTest, IncludeDirectivesReadTheHandlersBufferAndStopNesting) {
  auto buffer = TBuffer::CreateFromText(u"a<!--#include file=\"x.htm\" -->b", 1200, u"");
  TSimpleParserContext context;
  THtmlTokenizer t(*buffer, context);
  std::vector<std::u16string> commands;
  int calls = 0;
  int deepest = 0;
  t.IncludeEvent = [&](const std::u16string& command, const std::vector<std::u16string>& params,
                       std::unique_ptr<TBuffer>& included) {
    commands.push_back(command);
    // Only the outer directive carries a parameter, whose quotes are dropped on the way to the
    // handler; the nested ones are plain "#include", so the check is limited to the first call.
    if (calls++ == 0) {
      EXPECT_EQ(params, std::vector<std::u16string>{u"file=x.htm"});
    }
    deepest = std::max(deepest, t.IncludeDepth());
    // Every included text includes itself again.
    included = TBuffer::CreateFromText(u"[<!--#include-->]", 1200, u"");
  };
  t.GetCh();
  std::u16string text;
  for (t.Next(); t.Sy != EofSy; t.Next()) text += t.LCToken.S();
  EXPECT_EQ(commands.front(), u"include");
  EXPECT_EQ(deepest, THtmlTokenizer::kMaxIncludeDepth);
  // Each of the 16 levels prints "[" on the way in and "]" once the level below it has been read
  // to its end. The directive in the innermost text is ignored, which is what ends the recursion,
  // and reading then resumes in the outer buffer with "b".
  EXPECT_EQ(Utf8(text), "a" + std::string(16, '[') + std::string(16, ']') + "b");
}

// A context with a document: progress goes to the viewer every 4096 characters and at the end.
class TDocumentContext : public TSimpleParserContext {
 public:
  bool HasDocument() const override { return true; }
};

TEST_F(TokenizerTest, ProgressIsReportedEvery4096CharactersAndAtTheEnd) {
  const std::u16string page(10000, u'x');
  auto buffer = TBuffer::CreateFromText(page, 1200, u"");
  TDocumentContext context;
  THtmlTokenizer t(*buffer, context);
  std::vector<int> reports;
  t.OnProgress = [&](int value) { reports.push_back(value); };
  t.GetCh();
  for (t.Next(); t.Sy != EofSy; t.Next()) {
  }
  // Characters 4096 and 8192, then the end: the position times 75 over the size.
  ASSERT_EQ(reports.size(), 3u);
  // The position counts bytes, two per character, so the 10000 characters make a size of 20000.
  // Integer division gives 614400 / 20000 = 30 here and 61 for the next report; a third multiple
  // of 4096 would lie past the end.
  EXPECT_EQ(reports[0], 4096 * 2 * 75 / 20000);
  EXPECT_EQ(reports[1], 8192 * 2 * 75 / 20000);
  EXPECT_EQ(reports[2], 75);

  // The counting pass reports nothing.
  auto again = TBuffer::CreateFromText(page, 1200, u"");
  THtmlTokenizer quiet(*again, context);
  // With LinkSearch set the symbols still come one after another, but their text is not stored, so
  // LCToken stays empty throughout the loop.
  quiet.LinkSearch = true;
  quiet.OnProgress = [&](int) { ADD_FAILURE() << "progress during the counting pass"; };
  quiet.GetCh();
  for (quiet.Next(); quiet.Sy != EofSy; quiet.Next()) {
    EXPECT_EQ(quiet.LCToken.Count(), 0);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
