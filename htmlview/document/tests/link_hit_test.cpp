// The document's link hit test (GetURL) after a paint, with the fake fonts (characters 10 px wide, lines 20 px
// high): links in text and in table cells, titles of runs and blocks, the link records the parser makes (one
// id per link, the attribute lines, the link text's source range), link hover with LinksActive, and the
// sections a table lists for positions.

#include <gtest/gtest.h>

#include "htmlview/control/scroll_geometry.h"
#include "htmlview/document/block.h"
#include "htmlview/document/table.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/tests/tree_nodes.h"

namespace tidewell::htmlview {
namespace {

using test::NullCanvas;

class LinkHitTest : public test::DocTest {
 protected:
  void Load(std::u16string_view html, int width = 600) {
    source = html;
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    Layout(width);
    NullCanvas canvas;
    doc->Draw(&canvas, ThtRect{0, 0, width, 2000}, 100000, 0, 0, 0, 0);
  }
  // The first character of `text` as a document point (x, y in the middle of its line).
  void Where(std::u16string_view text, int& x, int& y) {
    const int pos = doc->FindString(0, std::u16string(text), true);
    ASSERT_GE(pos, 0) << test::Utf8(std::u16string(text));
    ASSERT_TRUE(doc->CursorToXY(nullptr, pos, x, y));
    x += 2;
    y += 10;
  }
  unsigned Hit(std::u16string_view text, ThtUrlHit& hit, int dx = 0) {
    int x = 0, y = 0;
    Where(text, x, y);
    return doc->GetURL(nullptr, x + dx, y, hit);
  }
  std::unique_ptr<TBuffer> buffer;
  std::u16string source;
};

TEST_F(LinkHitTest, CellsOwnTitleAndLink) {
  Load(u"<table><tr><td title=\"Tip\" href=\"cell.htm\" target=\"side\" id=\"named\">alpha</td>"
       u"<td>beta</td></tr></table>");
  ThtUrlHit hit;
  EXPECT_EQ(Hit(u"alpha", hit), unsigned{guUrl | guTitle});
  EXPECT_EQ(hit.UrlTarg.URL, u"cell.htm");
  EXPECT_EQ(hit.UrlTarg.Target, u"side");
  EXPECT_EQ(hit.Title, u"Tip");
  EXPECT_EQ(Hit(u"beta", hit), 0u);
  EXPECT_TRUE(hit.UrlTarg.URL.empty());
  EXPECT_TRUE(hit.Title.empty());
  const std::string dump = DumpLayout(*doc);
  EXPECT_NE(dump.find("cell 0 #named "), std::string::npos) << dump;
  EXPECT_EQ(dump.find("cell 1 #"), std::string::npos) << dump;
}

// A link is found over its text, not in the room a tall picture makes above the text of its line.
TEST_F(LinkHitTest, ALinkIsFoundOverItsTextNotOverTheRoomAboveIt) {
  Load(u"<p><a href=\"one.htm\">link</a><img width=10 height=60 src=\"none.png\"></p>");
  int x = 0, top = 0;
  Where(u"link", x, top);
  top -= 10;  // the line's top
  const TSection* text = test::AllNodes<TSection>(*doc).front();
  const ThtLineRec& line = text->Lines[0];
  ASSERT_EQ(line.SpaceBefore, 60 + 4 - 20);  // the picture stands on the baseline
  ASSERT_EQ(line.DrawY, top + line.SpaceBefore);
  ThtUrlHit hit;
  EXPECT_EQ(doc->GetURL(nullptr, x, top + 10, hit), 0u);
  EXPECT_EQ(doc->GetURL(nullptr, x, line.DrawY, hit), 0u);
  EXPECT_EQ(doc->GetURL(nullptr, x, line.DrawY + 1, hit), unsigned{guUrl});
  EXPECT_EQ(hit.UrlTarg.URL, u"one.htm");
  EXPECT_EQ(doc->GetURL(nullptr, x, line.DrawY + line.LineHt, hit), unsigned{guUrl});
  EXPECT_EQ(doc->GetURL(nullptr, x, line.DrawY + line.LineHt + 1, hit), 0u);
}

TEST_F(LinkHitTest, LinksInTextAndCellsWithTheirRecordsAndTitles) {
  Load(u"<p title=\"Para\">plain <a href=\"one.htm\" target=\"main\" class=\"k\">first link</a> gap "
       u"<a href=\"two.htm\">second</a></p>"
       u"<table><tr><td>cell</td><td><a href=\"#c\">in cell</a></td></tr></table>"
       u"<div title=\"Block title\"><p>inner text</p></div>");
  ThtUrlHit hit;
  EXPECT_EQ(Hit(u"first", hit), unsigned{guUrl | guTitle});
  EXPECT_EQ(hit.UrlTarg.URL, u"one.htm");
  EXPECT_EQ(hit.UrlTarg.Target, u"main");
  EXPECT_EQ(hit.Title, u"Para");
  EXPECT_NE(hit.UrlTarg.Attr.find(u"TARGET=main\n"), std::u16string::npos);
  EXPECT_NE(hit.UrlTarg.Attr.find(u"CLASS=k\n"), std::u16string::npos);
  // The link text's source range: "first link".
  ASSERT_GE(hit.UrlTarg.utStart, 0);
  ASSERT_GT(hit.UrlTarg.utLast, hit.UrlTarg.utStart);
  // Source positions count bytes of the buffer's UTF-16 text: two per character.
  EXPECT_EQ(source.substr(static_cast<size_t>(hit.UrlTarg.utStart / 2),
                          static_cast<size_t>((hit.UrlTarg.utLast - hit.UrlTarg.utStart) / 2)),
            u"first link</a>");
  const int firstId = hit.UrlTarg.ID;

  EXPECT_EQ(Hit(u"second", hit), unsigned{guUrl | guTitle});
  EXPECT_EQ(hit.UrlTarg.URL, u"two.htm");
  EXPECT_GT(hit.UrlTarg.ID, firstId) << "each link its own id";
  EXPECT_EQ(Hit(u"gap", hit), unsigned{guTitle});
  EXPECT_TRUE(hit.UrlTarg.URL.empty());

  EXPECT_EQ(Hit(u"in cell", hit) & guUrl, unsigned{guUrl});
  EXPECT_EQ(hit.UrlTarg.URL, u"#c");
  EXPECT_EQ(Hit(u"cell", hit), 0u);

  EXPECT_EQ(Hit(u"inner", hit), unsigned{guTitle});
  EXPECT_EQ(hit.Title, u"Block title");
  // Right of the text: no link, but still inside the paragraph, whose title covers its whole box.
  int x = 0, y = 0;
  Where(u"plain", x, y);
  EXPECT_EQ(doc->GetURL(nullptr, 590, y, hit), unsigned{guTitle});
  EXPECT_EQ(hit.Title, u"Para");
  Where(u"cell", x, y);
  EXPECT_EQ(doc->GetURL(nullptr, 590, y, hit), 0u);
}

TEST_F(LinkHitTest, ActiveLinksHoverAsOneAndTheHoverMovesOn) {
  doc->LinksActive = true;
  int invalidated = 0;
  doc->InvalidatePanel = [&](const CanvasRect*) { ++invalidated; };
  Load(u"<p><a href=\"a.htm\">one <b>bold</b></a> <a href=\"b.htm\">two</a></p>");
  ThtUrlHit hit;
  ASSERT_EQ(Hit(u"bold", hit), unsigned{guUrl});
  const TLinkList& links = *doc->LinkList;
  int hovered = 0;
  for (TFontObj* r : links) hovered += r->Hover() ? 1 : 0;
  EXPECT_GE(hovered, 2) << "every run of the covered link";
  EXPECT_FALSE(links.back()->Hover());
  EXPECT_GT(invalidated, 0);
  ASSERT_EQ(Hit(u"two", hit), unsigned{guUrl});
  EXPECT_TRUE(links.back()->Hover());
  EXPECT_FALSE(links.front()->Hover());
  doc->CancelActives();
  for (TFontObj* r : links) EXPECT_FALSE(r->Hover());
  EXPECT_EQ(doc->ActiveLink, nullptr);
}

TEST_F(LinkHitTest, ATableListsItsCellsSectionsForPositions) {
  Load(u"<p>before</p><table><tr><td>a1</td><td>b1</td></tr><tr><td>a2<p>a2 more</p></td><td>b2</td></tr></table>"
       u"<p>after</p>");
  ASSERT_TRUE(doc->PositionList);
  std::vector<std::u16string> texts;
  for (TSectionBase* s : *doc->PositionList)
    if (auto* t = dynamic_cast<TSection*>(s)) texts.push_back(t->BuffS.substr(0, t->BuffS.find(u' ')));
  const std::vector<std::u16string> want = {u"before", u"a1", u"b1", u"a2", u"a2", u"b2", u"after"};
  EXPECT_EQ(texts, want);
  // A place anywhere on the page reads as a section and an offset and comes back to the same pixel (a cell
  // that sits lower in its row may come after a taller one: the last section above the place is taken).
  for (int y = 0; y < 150; y += 7) {
    const int value = ReadDocumentPosition(*doc, y);
    int back = -1;
    ASSERT_TRUE(DecodeDocumentPosition(*doc, value, back));
    EXPECT_EQ(back, y);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
