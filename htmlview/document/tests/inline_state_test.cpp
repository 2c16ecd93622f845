// What markup switches on for the text after it: nobr and its end, font sizes inside pre and nobr, code pages
// named by a font tag or an XML declaration, the body tag's link colours, background and quirks-mode table
// colours; and two block rules the parser's order decides: a list item outside a list and the paragraph after a
// floating table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "htmlview/css/css_text.h"
#include "htmlview/document/block.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/tree_nodes.h"

namespace tidewell::htmlview {
namespace inline_state_test {

class InlineStateTest : public test::DocTest {
 protected:
  void Parse(std::u16string_view html) { ParseBuffer(TBuffer::CreateFromText(html, 1252, u"test.htm")); }
  // An 8-bit page as a file or stream gives it: code page 0 until the page names another.
  void ParseBytes(std::string_view bytes) { ParseBuffer(TBuffer::CreateFromBytes(test::Bytes(bytes), 0, u"t.htm")); }
  void ParseBuffer(std::unique_ptr<TBuffer> b) {
    buffer = std::move(b);
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
  }
  // The next document in the same document object, as the viewer loads one after another.
  void Reload(bool quirks = false) {
    doc->FUseQuirksMode = quirks;
    doc->Clear();
    doc->SetFonts(u"Arial", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  }
  template <class T>
  std::vector<T*> All() {
    return test::AllNodes<T>(*doc, true);
  }
  // The section holding `text`, anywhere in the tree; null when none does.
  TSection* Holding(std::u16string_view text) {
    for (TSection* s : All<TSection>())
      if (s->BuffS.find(text) != std::u16string::npos) return s;
    return nullptr;
  }
  // The break flags of `text` inside its section.
  std::vector<ThtTextWrap> Flags(std::u16string_view text) {
    TSection* s = Holding(text);
    if (!s) return {};
    const size_t at = s->BuffS.find(text);
    return {s->Brk.begin() + static_cast<std::ptrdiff_t>(at),
            s->Brk.begin() + static_cast<std::ptrdiff_t>(at + text.size())};
  }
  bool AllWrap(std::u16string_view text) {
    const auto f = Flags(text);
    return !f.empty() && std::all_of(f.begin(), f.end(), [](ThtTextWrap w) { return w == twYes; });
  }
  bool NoneWrap(std::u16string_view text) {
    const auto f = Flags(text);
    return !f.empty() && std::all_of(f.begin(), f.end(), [](ThtTextWrap w) { return w == twNo; });
  }
  // The pixel height of the font at the first character of `text`.
  int FontHeight(std::u16string_view text) {
    TSection* s = Holding(text);
    if (!s) return -1;
    int overhang = 0;
    const ThtFont* f = s->Fonts.GetFontAt(static_cast<int>(s->BuffS.find(text)), overhang);
    return f ? f->Height : -1;
  }

  std::unique_ptr<TBuffer> buffer;
};

TEST_F(InlineStateTest, NoBreakEndsAtTheEndTagAndLaterParagraphsWrap) {
  Parse(u"<p>one <nobr>a b c</nobr> d e</p><p>f g h i</p>");
  EXPECT_TRUE(NoneWrap(u"a b c"));
  EXPECT_TRUE(AllWrap(u" d e"));
  EXPECT_TRUE(AllWrap(u"f g h i"));
  EXPECT_EQ(Holding(u"f g h i")->WhiteSpaceStyle, wsNormal);
  // 10 px characters in 40 px: the last paragraph takes several lines.
  Layout(40);
  EXPECT_GT(Holding(u"f g h i")->Lines.size(), 1);
}

TEST_F(InlineStateTest, TablesKeepTheNoBreakAroundThemAndCaptionsWrap) {
  // Inside an open nobr: the cell decides for itself, the text after the table is still unbroken.
  Parse(u"<nobr>x<table><caption>c d</caption><tr><td>y z</td></tr></table>w v</nobr><p>p q</p>");
  EXPECT_TRUE(AllWrap(u"c d"));
  EXPECT_TRUE(AllWrap(u"y z"));
  EXPECT_TRUE(NoneWrap(u"w v"));
  EXPECT_TRUE(AllWrap(u"p q"));
  // A closed nobr before the table: nothing after it is held.
  Reload();
  Parse(u"<nobr>x</nobr><table><tr><td>y z</td><td nowrap>n m</td></tr></table>w v");
  EXPECT_TRUE(AllWrap(u"y z"));
  EXPECT_TRUE(NoneWrap(u"n m"));
  EXPECT_TRUE(AllWrap(u"w v"));
}

TEST_F(InlineStateTest, ACellsNowrapHoldsItsTextUnlessItsWidthIsInPixels) {
  // A width in pixels is the author's own measure of the cell: the text wraps in it, NOWRAP or not.
  const struct {
    const char16_t* cell;
    bool wraps;
  } cases[] = {
      {u"<td nowrap>", false},
      {u"<td nowrap width=40>", true},
      {u"<td width=40 nowrap>", true},
      {u"<td nowrap width=\"40%\">", false},
      {u"<td nowrap width=\"2*\">", false},
      {u"<td width=40>", true},
  };
  for (const auto& c : cases) {
    Reload();
    Parse(u"<table><tr>" + std::u16string(c.cell) + u"n m o</td></tr></table>");
    EXPECT_EQ(AllWrap(u"n m o"), c.wraps) << test::Utf8(c.cell);
    EXPECT_EQ(NoneWrap(u"n m o"), !c.wraps) << test::Utf8(c.cell);
  }
}

TEST_F(InlineStateTest, EachDocumentStartsWrapping) {
  // A nobr left open at the end of one page holds nothing of the next page, nor of a document built after
  // the page was cleared.
  Parse(u"<nobr>never closed");
  EXPECT_TRUE(NoneWrap(u"never closed"));
  Reload();
  Parse(u"<p>a b c</p>");
  EXPECT_TRUE(AllWrap(u"a b c"));
  Parse(u"<nobr>again");
  Reload();
  TSection* s = Paragraph(u"made by hand");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->WhiteSpaceStyle, wsNormal);
  EXPECT_TRUE(AllWrap(u"made by hand"));
}

TEST_F(InlineStateTest, FontSizesComeFromThePreformattedTableOnlyInsidePre) {
  const ThtFontSizeTables& sizes = doc->Styles->FontSizes();
  ASSERT_NE(sizes.PreFontSizeTable[5], sizes.FontSizeTable[5]);
  auto height = [&](std::u16string_view html, std::u16string_view text) {
    Reload();
    Parse(html);
    return FontHeight(text);
  };
  auto pt = [](double v) {
    const std::string n = std::to_string(v);
    return std::u16string(n.begin(), n.end()) + u"pt";
  };
  const int pre = height(u"<pre><font size=5>x</font></pre>", u"x");
  EXPECT_EQ(pre, height(u"<pre><span style='font-size:" + pt(sizes.PreFontSizeTable[5]) + u"'>x</span></pre>", u"x"));
  const int nobr = height(u"<nobr><font size=5>y</font></nobr>", u"y");
  EXPECT_EQ(nobr, height(u"<span style='font-size:" + pt(sizes.FontSizeTable[5]) + u"'>y</span>", u"y"));
  EXPECT_NE(pre, nobr);
  // A pre element read as ordinary text (WRAP) is no preformatted reading.
  EXPECT_EQ(height(u"<pre wrap><font size=5>z</font></pre>", u"z"), nobr);
}

TEST_F(InlineStateTest, AFontCharsetSwitchesTheCodePageOfTheTextAfterIt) {
  ParseBytes("<p>\xE0<font charset=windows-1251>\xE0</font>\xE0</p><p>\xE0<font charset=no-such-set>\xE0</font></p>");
  TSection* first = Holding(u"\u00E0");
  ASSERT_NE(first, nullptr);
  // Latin-1 before the tag; Cyrillic after it, also after the font ends (the buffer stays switched).
  EXPECT_EQ(test::Utf8(first->BuffS), test::Utf8(u"\u00E0\u0430\u0430 "));
  EXPECT_EQ(test::Utf8(All<TSection>().back()->BuffS), test::Utf8(u"\u0430\u0430 "));
  EXPECT_EQ(buffer->CodePage(), 1251);
}

TEST_F(InlineStateTest, AnXmlDeclarationsEncodingHoldsInAnHtmlPage) {
  ParseBytes("<?xml version=\"1.0\" encoding=\"windows-1251\"?><html><body><p>\xE0</p></body></html>");
  TSection* s = Holding(u"\u0430");
  ASSERT_NE(s, nullptr) << test::Utf8(All<TSection>().front()->BuffS);
  EXPECT_EQ(buffer->CodePage(), 1251);
  // A page whose code page is fixed (text the viewer was handed as a string) keeps it.
  Reload();
  Parse(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><p>\u00E0</p>");
  EXPECT_NE(Holding(u"\u00E0"), nullptr);
  EXPECT_EQ(buffer->CodePage(), 1252);
}

TEST_F(InlineStateTest, TheBodyTagColoursTheLinks) {
  Parse(u"<body link=#ff0000 vlink=#00ff00 olink=#0000ff><p><a href=x>link</a>");
  TSection* s = Holding(u"link");
  ASSERT_NE(s, nullptr);
  TFontObj* run = s->Fonts.GetFontObjAt(0);
  ASSERT_TRUE(run && run->FIArray);
  // TColor is 0x00BBGGRR.
  EXPECT_EQ(run->FIArray->Ar[0].iColor & 0xFFFFFF, TColor(0x0000FF));
  EXPECT_EQ(run->FIArray->Ar[1].iColor & 0xFFFFFF, TColor(0x00FF00));
  // OLINK is the style list's hover colour, turns the hover state on and is the colour of the hovered link's
  // font (covered, and covered once visited).
  const TProperties* hover = doc->Styles->Find(u"::hover");
  ASSERT_NE(hover, nullptr);
  EXPECT_EQ(VarInt(hover->Props[Color]) & 0xFFFFFF, 0xFF0000);
  EXPECT_TRUE(doc->LinksActive);
  EXPECT_EQ(run->FIArray->Ar[2].iColor & 0xFFFFFF, TColor(0xFF0000));
  EXPECT_EQ(run->FIArray->Ar[3].iColor & 0xFFFFFF, TColor(0xFF0000));
  // The page's own style sheet wins over the attribute.
  for (const char16_t* rule : {u"a:hover {color: #00ff00}", u":hover {color: #00ff00}"}) {
    Reload();
    Parse(u"<style>" + std::u16string(rule) + u"</style><body olink=#0000ff><p><a href=x>link</a>");
    run = Holding(u"link")->Fonts.GetFontObjAt(0);
    EXPECT_EQ(run->FIArray->Ar[2].iColor & 0xFFFFFF, TColor(0x00FF00)) << test::Utf8(rule);
  }
  // Without OLINK links have no hover state unless the viewer asks for one.
  Reload();
  Parse(u"<body link=#ff0000><p><a href=x>link</a>");
  EXPECT_FALSE(doc->LinksActive);
  run = Holding(u"link")->Fonts.GetFontObjAt(0);
  EXPECT_EQ(run->FIArray->Ar[0].iColor & 0xFFFFFF, TColor(0x0000FF));
}

TEST_F(InlineStateTest, BgPropertiesFixedKeepsTheBackgroundInPlace) {
  for (const char16_t* value : {u"fixed", u"FIXED", u"scroll"}) {
    Reload();
    Parse(u"<body background=\"pic.png\" bgproperties=" + std::u16string(value) + u">x");
    EXPECT_EQ(doc->BackgroundImagePosition[0].Fixed, std::u16string(value) != u"scroll") << test::Utf8(value);
  }
}

TEST_F(InlineStateTest, TheHtmlElementsBackgroundIsThePages) {
  Parse(u"<html style='background: #00ff00 url(pic.png) fixed'><body><p>x");
  EXPECT_EQ(css::Trim(doc->BackgroundImageName), u"pic.png");
  EXPECT_TRUE(doc->BackgroundImagePosition[0].Fixed);
  EXPECT_EQ(doc->BackGround & 0xFFFFFF, TColor(0x00FF00));
}

TEST_F(InlineStateTest, ALinkLeftOpenInAHeadingEndsWithIt) {
  Parse(u"<h1><a href=x>title</h1><p>after</p>");
  TSection* title = Holding(u"title");
  TSection* after = Holding(u"after");
  ASSERT_TRUE(title && after);
  EXPECT_NE(title->Fonts.GetFontObjAt(0)->FIArray, nullptr);
  EXPECT_EQ(after->Fonts.GetFontObjAt(0)->FIArray, nullptr);
  EXPECT_TRUE(after->Fonts.GetFontObjAt(0)->GetURL().empty());
}

TEST_F(InlineStateTest, QuirksModeTablesTakeTheBodyColour) {
  for (bool quirks : {false, true}) {
    Reload(quirks);
    Parse(u"<body text=#ff0000><table><tr><td>cell</td></tr></table>");
    Layout(400);
    TSection* s = Holding(u"cell");
    ASSERT_NE(s, nullptr);
    int overhang = 0;
    EXPECT_EQ(s->Fonts.GetFontAt(0, overhang)->Color & 0xFFFFFF, TColor(0x0000FF)) << quirks;
  }
}

TEST_F(InlineStateTest, AListItemOutsideAListIsIndented) {
  const struct {
    const char16_t* html;
    int left;
  } cases[] = {
      {u"<li>alone", 16},
      {u"<li style='margin-left:0'>alone", 16},
      {u"<li style='margin-left:30px'>alone", 30},
      {u"<ul><li>inside</ul>", -1},  // the list's own indent, not the lone item's
  };
  for (const auto& c : cases) {
    Reload();
    Parse(c.html);
    Layout(400);
    const auto items = All<TBlockLI>();
    ASSERT_EQ(items.size(), 1u) << test::Utf8(c.html);
    if (c.left >= 0) {
      EXPECT_EQ(items[0]->MargArray[MarginLeft], c.left) << test::Utf8(c.html);
    } else {
      EXPECT_EQ(items[0]->MargArray[MarginLeft], 0) << test::Utf8(c.html);
    }
  }
}

TEST_F(InlineStateTest, AParagraphAfterAFloatingTableStartsAtTheTablesTop) {
  auto paragraphTop = [&](std::u16string_view html) {
    Reload();
    Parse(html);
    Layout(400);
    for (TBlock* b : All<TBlock>())
      if (b->GetSymbol() == PSy) return b->MargArray[MarginTop];
    return -1;
  };
  EXPECT_EQ(paragraphTop(u"<table align=left><tr><td>t</td></tr></table><p>text"), 0);
  EXPECT_EQ(paragraphTop(u"<table align=right><tr><td>t</td></tr></table><p>text"), 0);
  EXPECT_EQ(paragraphTop(u"<table align=left><caption>c</caption><tr><td>t</td></tr></table><p>text"), 0);
  EXPECT_EQ(paragraphTop(u"<table style='float:left'><tr><td>t</td></tr></table><p>text"), 0);
  // A margin the page gives stays; after a table in the flow the automatic margin stays too.
  EXPECT_EQ(paragraphTop(u"<table align=left><tr><td>t</td></tr></table><p style='margin-top:20px'>text"), 20);
  EXPECT_EQ(paragraphTop(u"<table><tr><td>t</td></tr></table><p>text"), 14);

  // Laid out, the paragraph's text starts level with the table's top, beside it.
  Reload();
  Parse(u"<p>before</p><table align=left><tr><td>t</td></tr></table><p>beside");
  Layout(400);
  const auto tables = All<TTableBlock>();
  ASSERT_EQ(tables.size(), 1u);
  TSection* beside = Holding(u"beside");
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->YDraw, tables[0]->YDraw + tables[0]->MargArray[MarginTop]);
  // The floating table keeps its own top margin: the paragraph before it keeps its bottom margin.
  const TBlock* before = nullptr;
  for (TBlock* b : All<TBlock>())
    if (b->GetSymbol() == PSy && b->MyCell->Count() > 0 && (*b->MyCell)[0] == Holding(u"before")) before = b;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->MargArray[MarginBottom], 14);
}

}  // namespace inline_state_test
}  // namespace tidewell::htmlview
