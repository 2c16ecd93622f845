// Reading tables from markup: implicit rows and cells, nested tables up to the nesting limit, content between
// rows, alignment precedence, column specifications and their occupancy, footer rows, rules and borders,
// groups and captions.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "htmlview/document/font_obj.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/tests/tree_nodes.h"
#include "platform/color.h"

namespace tidewell::htmlview {
namespace {

class TableParseTest : public test::TableTest {};

TEST_F(TableParseTest, TagSoupGrids) {
  struct Case {
    const char16_t* html;
    const char* grid;
  };
  const Case cases[] = {
      {u"<table><tr><td>a<td>b<tr><td>c<td>d</table>", "a|b\nc|d\n"},
      {u"<table><td>a<td>b</table>", "a|b\n"},
      {u"<table><tr><th>h<td>x</td></tr><tbody><tr><td>y</table>", "h|x\ny\n"},
      // The bit-flag shape: a nested table opens a row inside an unclosed row.
      {u"<table><tr><td>Status<td><table><tr><td>bit0<tr><td>bit1</table><tr><td>Next<td>v</table>",
       "Status|[table]\nNext|v\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    ASSERT_FALSE(Tables().empty()) << test::Utf8(c.html);
    EXPECT_EQ(Grid(Table()), c.grid) << test::Utf8(c.html);
  }
}

// A page that breaks off with an error inside a table (a comment still open at its end) keeps the table as
// far as it was read, nested ones and the caption included, and the document lays out and paints.
TEST_F(TableParseTest, APageBrokenOffInsideATableKeepsTheTable) {
  struct Case {
    const char16_t* html;
    const char* grid;  // the outermost table
    const char* inner;  // the last nested table, or nothing
  };
  const Case cases[] = {
      {u"<p>before<table><tr><td>a<td>1<<!", "a|1\n", ""},
      {u"<table><tr><td>a<td><b>b</b><!-- open", "a|b\n", ""},
      {u"<table><tr><td>out<td><table><td>in<td><i>x</i><!-- open", "out|[table]\n", "in|x\n"},
      {u"<table><caption>cap<!-- open", "", ""},
      {u"<table><tr><td>a</td></tr>loose<!-- open", "a\n", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    const auto tables = Tables();
    ASSERT_FALSE(tables.empty()) << test::Utf8(c.html);
    EXPECT_EQ(Grid(*tables.front()->Table), c.grid) << test::Utf8(c.html);
    if (*c.inner) {
      ASSERT_GE(tables.size(), 2u) << test::Utf8(c.html);
      EXPECT_EQ(Grid(*tables.back()->Table), c.inner) << test::Utf8(c.html);
    }
    EXPECT_GT(Layout(300), 0) << test::Utf8(c.html);
    test::NullCanvas canvas;
    doc->Draw(&canvas, ThtRect{0, 0, 300, 300}, 300, 0, 0, 0, 0);
  }
  // The text in front of the table stays too.
  SetUp();
  Parse(u"<p>before<table><tr><td><b>a</b><!-- open");
  Layout(300);
  doc->SelB = 0;
  doc->SelE = doc->Len;
  char16_t text[64] = {};
  doc->GetSelTextBuf(text, 64);
  EXPECT_NE(std::u16string(text).find(u"before"), std::u16string::npos) << test::Utf8(text);
  EXPECT_NE(std::u16string(text).find(u"a"), std::u16string::npos) << test::Utf8(text);
}

// The slots each row holds once the table is initialised: a cell's text, or "." for a slot a span keeps.
TEST_F(TableParseTest, SpansReserveTheSlotsTheyCover) {
  struct Case {
    const char16_t* html;
    const char* slots;
  };
  const Case cases[] = {
      {u"<table><tr><td>a<td>b<tr><td>c<td>d</table>", "a b\nc d\n"},
      {u"<table><tr><td>a<td rowspan=2>b<tr><td>c</table>", "a b\nc .\n"},
      {u"<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", "a b\n. c\n"},
      // A cell spanning both ways reserves its whole rectangle.
      {u"<table><tr><td colspan=2 rowspan=2>a<td>b<tr><td>c</table>", "a . b\n. . c\n"},
      // A span in a later row only, after many rows without any.
      {u"<table><tr><td>a<td>b<tr><td>c<td>d<tr><td>e<td rowspan=2>f<tr><td>g</table>",
       "a b\nc d\ne f\ng .\n"},
      // A row span reaching past the last row ends with the table.
      {u"<table><tr><td>a<td>b<tr><td rowspan=3>c<td>d</table>", "a b\nc d\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    THtmlTable& t = Table();
    t.InitializeTable();
    std::string out;
    for (auto& row : t.Rows) {
      std::string line;
      for (int i = 0; i < row->Count(); ++i) {
        if (i > 0) line += " ";
        line += (*row)[i]->Cell() ? CellText(*(*row)[i]->Cell()) : ".";
        EXPECT_LE((*row)[i]->FRowSpan, static_cast<int>(t.Rows.size()));
      }
      out += line + "\n";
    }
    EXPECT_EQ(out, c.slots) << test::Utf8(c.html);
  }
}

TEST_F(TableParseTest, MessagePageShape) {
  // The style element is read by the head layer; the cell rule is given as a style attribute here.
  Parse(u"<!DOCTYPE HTML><html><body><h2>PGN 129029</h2><table><tr><td class=\"b\">Source</td><td>1</td></tr>"
        u"<tr><td class=\"b topic\" colspan=2 style=\"vertical-align: text-top\">Fields:</td></tr>"
        u"<tr><td  colspan=\"2\"><table><tr><td>SID<td colspan=2>7<td>x<td>y</tr>"
        u"<tr><td colspan=\"4\">hex 00 01</td></tr></table></td></tr></table></body></html>");
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  THtmlTable& outer = *tables[0]->Table;
  EXPECT_EQ(Grid(outer), "Source|1\nFields:\n[table]\n");
  auto* topic = dynamic_cast<TCellObj*>((*outer.Rows[1])[0]);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->FColSpan, 2);
  EXPECT_EQ(topic->FVAlign, aTop);  // "text-top" from the td rule
  // No border: unset border widths become 3, no border style, so the cell draws no border.
  EXPECT_EQ(topic->MargArrayO[BorderTopWidth], TPropValue(int64_t{3}));
  EXPECT_FALSE(topic->FHasBorderStyle);
  EXPECT_EQ(topic->FBrd[0] + topic->FBrd[1] + topic->FBrd[2] + topic->FBrd[3], 0);
  THtmlTable& inner = *tables[1]->Table;
  EXPECT_EQ(Grid(inner), "SID|7|x|y\nhex 00 01\n");
  EXPECT_EQ(dynamic_cast<TCellObj*>((*inner.Rows[1])[0])->FColSpan, 4);
  Layout(600);
  EXPECT_EQ(outer.NumCols, 2);
  EXPECT_EQ(inner.NumCols, 5);
}

TEST_F(TableParseTest, FiftyTwoNestedTablesBuildFiftyOne) {
  std::u16string html;
  for (int i = 0; i < 52; ++i) html += u"<table><tr><td>";
  html += u"x";
  for (int i = 0; i < 52; ++i) html += u"</td></tr></table>";
  Parse(html);
  EXPECT_EQ(Tables().size(), 51u);
  // The ignored tag's row and cell are read in the innermost table built.
  EXPECT_EQ(Grid(*Tables().back()->Table), "\nx\n");
}

TEST_F(TableParseTest, TextBetweenRowsShowsAboveTheTable) {
  Parse(u"<table><tr><td>a</td></tr>stray<tr><td>b</td></tr></table>");
  TBlock* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->MyCell->Count(), 2);
  EXPECT_EQ(CellText(*body->MyCell), "stray [table]");
  EXPECT_EQ(Grid(Table()), "a\nb\n");
}

// An inline element opened by text between the table's parts styles that text (shown in front of the table)
// and, left open, the text after the table; the cells, the caption and the rows start from the table's own
// style. A browser ends a span there at the next row; a formatting element such as b it also brings back after
// the table, which is what is kept here for every inline element.
TEST_F(TableParseTest, AnElementLeftOpenBetweenTablePartsGoesOnAfterTheTable) {
  const char16_t* const pages[] = {
      u"<table><span style='color:#008000'>note<tr><td>one<td>two</table>after",
      u"<table><tr><td>one</td></tr><span style='color:#008000'>note<tr><td>two</table>after",
      u"<table><caption>cap</caption><b style='color:#008000'>note<tr><td>one<td>two</table>after",
      u"<table><span style='color:#008000'>note<caption>cap</caption><tr><td>one<td>two</table>after",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(test::Utf8(page));
    SetUp();
    Parse(page);
    std::map<std::string, TColor> colours;
    for (TSection* s : test::AllNodes<TSection>(*doc, true)) {
      const std::u16string text = s->BuffS.substr(0, s->BuffS.find_last_not_of(u' ') + 1);
      if (const TFontObj* run = s->Fonts.GetFontObjAt(0)) colours[test::Utf8(text)] = run->TheFont->Color;
    }
    ASSERT_EQ(colours.count("note") + colours.count("after") + colours.count("one"), 3u) << colours.size();
    EXPECT_EQ(colours["note"], TColor{0x008000});
    EXPECT_EQ(colours["after"], TColor{0x008000});
    for (const char* cell : {"one", "two", "cap"})
      if (colours.count(cell)) EXPECT_NE(colours[cell], TColor{0x008000}) << cell;
  }
}

ThtJustify CellJustify(const TCellObjBase* e) {
  auto* s = dynamic_cast<TSection*>((*e->Cell())[0]);
  return s ? s->Justify : NoJustify;
}

TEST_F(TableParseTest, AlignmentPrecedence) {
  Parse(u"<table><colgroup align=right><col></colgroup>"
        u"<tr><td align=center>a</td><th>b</th></tr></table>"
        u"<table><tr><th>h</th><td>d</td><td style=\"text-align:right\" align=center>s</td></tr></table>");
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  // The column group wins over the cell's own ALIGN; the second column has no specification: TH centred.
  EXPECT_EQ(CellJustify((*tables[0]->Table->Rows[0])[0]), Right);
  EXPECT_EQ(CellJustify((*tables[0]->Table->Rows[0])[1]), Centered);
  EXPECT_EQ(CellJustify((*tables[1]->Table->Rows[0])[0]), Centered);
  EXPECT_EQ(CellJustify((*tables[1]->Table->Rows[0])[1]), Left);
  EXPECT_EQ(CellJustify((*tables[1]->Table->Rows[0])[2]), Right);  // the style over the attribute
}

TEST_F(TableParseTest, AlignWordsMeanTheSameOnColumnsAndCells) {
  // The words that name the middle centre the text, whether a column, a column group or the cell says so.
  const struct {
    const char16_t* page;
    ThtJustify justify;
  } cases[] = {
      {u"<table><col align=center><tr><td>a</table>", Centered},
      {u"<table><col align=middle><tr><td>a</table>", Centered},
      {u"<table><col align=ABSMIDDLE><tr><td>a</table>", Centered},
      {u"<table><colgroup align=middle><col></colgroup><tr><td>a</table>", Centered},
      {u"<table><colgroup align=absmiddle span=2></colgroup><tr><td>a</table>", Centered},
      {u"<table><col align=right><tr><td>a</table>", Right},
      {u"<table><col align=justify><tr><td>a</table>", FullJustify},
      {u"<table><col align=bottom><tr><td>a</table>", Left},
      {u"<table><tr><td align=middle>a</table>", Centered},
      {u"<table><tr><td align=center>a</table>", Centered},
  };
  for (const auto& c : cases) {
    SetUp();
    Parse(c.page);
    EXPECT_EQ(CellJustify((*Table().Rows[0])[0]), c.justify) << test::Utf8(c.page);
  }
}

TEST_F(TableParseTest, ColumnSpecificationsAndOccupancy) {
  Parse(u"<table><col width=\"30%\"><col width=\"2*\" align=right><col span=3 width=40>"
        u"<tr><td rowspan=2>a<td>b<tr><td>c</table>");
  THtmlTable& t = Table();
  ASSERT_EQ(t.FColSpecs.size(), 5u);
  EXPECT_EQ(t.FColSpecs[0]->FWidth, (TSpecWidth{300, wtPercent}));
  EXPECT_EQ(t.FColSpecs[1]->FWidth, (TSpecWidth{2, wtRelative}));
  EXPECT_EQ(t.FColSpecs[4]->FWidth, (TSpecWidth{40, wtAbsolute}));
  // The row span keeps column 1 taken in the second row: "c" lands in column 2, which aligns right.
  EXPECT_EQ(CellJustify((*t.Rows[1])[0]), Right);
  EXPECT_EQ(CellJustify((*t.Rows[0])[1]), Right);
  t.DoColumns(20000, {}, aNone, u"");
  EXPECT_EQ(t.FColSpecs.size(), 10000u);
  // A row left out (display none) still keeps the slots its row span takes: "a" lands in column 1, which aligns
  // right, and "b" spans the three columns left.
  SetUp();
  Parse(u"<table><col><col align=right><col span=2><tr style=\"display:none\"><td rowspan=3>h<tr><td>a"
        u"<tr><td colspan=4>b</table>");
  THtmlTable& u = Table();
  ASSERT_EQ(u.Rows.size(), 2u);
  EXPECT_EQ(CellJustify((*u.Rows[0])[0]), Right);
  EXPECT_EQ((*u.Rows[1])[0]->FColSpan, 3);
}

TEST_F(TableParseTest, FooterRowsEndLastAndLateHeadIsBody) {
  Parse(u"<table><tfoot><tr><td>f</tfoot><tbody><tr><td>b1<tr><td>b2</tbody><thead><tr><td>h</table>");
  THtmlTable& t = Table();
  EXPECT_EQ(Grid(t), "b1\nb2\nh\nf\n");
  EXPECT_EQ(t.Rows[0]->RowType, TBody);
  EXPECT_EQ(t.Rows[2]->RowType, TBody);  // the head came after rows
  EXPECT_EQ(t.Rows[3]->RowType, TFoot);
}

TEST_F(TableParseTest, ColumnsHoldWhereverTheFootIsWritten) {
  // Each row as "text:alignment/column span" per cell, in the order the table shows them.
  auto rows = [&](const THtmlTable& t) {
    std::string r;
    for (const auto& row : t.Rows) {
      for (const auto& e : row->Items) {
        const ThtJustify j = CellJustify(e.get());
        const auto* s = dynamic_cast<const TSection*>((*e->Cell())[0]);
        std::string text = s ? test::Utf8(s->BuffS) : std::string("?");
        text.erase(text.find_last_not_of(' ') + 1);
        const char* align = j == Right ? "right" : j == Centered ? "center" : "left";
        r += text + ":" + align + "/" + std::to_string(e->FColSpan) + " ";
      }
      r += "\n";
    }
    return r;
  };
  const struct {
    const char16_t* page;
    const char* rows;
  } cases[] = {
      // A foot before the body numbers its rows before the body's.
      {u"<table><col align=right><col align=center><tfoot><tr><td>f1<td>f2</tfoot>"
       u"<tbody><tr><td>b1<td>b2<tr><td>c1<td>c2</tbody></table>",
       "b1:right/1 b2:center/1 \nc1:right/1 c2:center/1 \nf1:right/1 f2:center/1 \n"},
      {u"<table><col align=right><col align=center><tbody><tr><td>b1<td>b2<tr><td>c1<td>c2</tbody>"
       u"<tfoot><tr><td>f1<td>f2</tfoot></table>",
       "b1:right/1 b2:center/1 \nc1:right/1 c2:center/1 \nf1:right/1 f2:center/1 \n"},
      // A foot of two rows: the second is a row of its own.
      {u"<table><col align=right><col align=center><tbody><tr><td>b1<td>b2</tbody>"
       u"<tfoot><tr><td>f1<td>f2<tr><td>g1<td>g2</tfoot></table>",
       "b1:right/1 b2:center/1 \nf1:right/1 f2:center/1 \ng1:right/1 g2:center/1 \n"},
      // The foot's row span reaches the foot's next row, shown below it, not the body's first: the body's wide
      // cell keeps its span.
      {u"<table><col><col align=center><tfoot><tr><td rowspan=2>f1<td>f2<tr><td>g</tfoot>"
       u"<tbody><tr><td>b1<td>b2<tr><td colspan=2>wide</tbody></table>",
       "b1:left/1 b2:center/1 \nwide:left/2 \nf1:left/1 f2:center/1 \ng:center/1 \n"},
      // Within the body a row span keeps its slots.
      {u"<table><col align=right><col align=center><tbody><tr><td rowspan=2>a<td>b<tr><td>c</tbody></table>",
       "a:right/1 b:center/1 \nc:center/1 \n"},
  };
  for (const auto& c : cases) {
    SetUp();
    Parse(c.page);
    EXPECT_EQ(rows(Table()), c.rows) << test::Utf8(c.page);
  }
}

TEST_F(TableParseTest, RulesAndBorderGiveCellBorders) {
  Parse(u"<table rules=rows><tr><td>r</table><table border=1><tr><td>b</table><table><tr><td>n</table>");
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 3u);
  auto cell = [&](size_t i) { return dynamic_cast<TCellObj*>((*tables[i]->Table->Rows[0])[0]); };
  EXPECT_EQ(cell(0)->MargArray[BorderTopStyle], bssSolid);
  EXPECT_EQ(cell(0)->MargArray[BorderBottomStyle], bssSolid);
  EXPECT_EQ(cell(0)->MargArray[BorderLeftStyle], bssNone);
  EXPECT_EQ(cell(1)->FBrd[0], 1);
  EXPECT_EQ(cell(1)->MargArray[BorderLeftStyle], bssInset);
  EXPECT_EQ(cell(1)->MargArrayO[BorderLeftWidth], TPropValue(int64_t{1}));
  EXPECT_EQ(cell(2)->MargArrayO[BorderLeftWidth], TPropValue(int64_t{3}));
  EXPECT_EQ(cell(2)->MargArray[BorderLeftStyle], bssNone);
  EXPECT_EQ(cell(2)->FBrd[0], 0);
}

TEST_F(TableParseTest, StrayCaptionEndEndsTheTable) {
  Parse(u"<table><tr><td>a</caption>after");
  TBlock* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CellText(*body->MyCell), "[table] after");
  EXPECT_EQ(Grid(Table()), "a\n");
}

TEST_F(TableParseTest, CaptionJoinsTheTableAndTheIdStaysOnTheTableBlock) {
  Parse(u"<table id=t1><caption>Cap</caption><tr><td>a</table><table id=t2><tr><td>b</table>");
  TBlock* body = dynamic_cast<TBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  auto* joined = dynamic_cast<TTableAndCaptionBlock*>((*body->MyCell)[0]);
  ASSERT_NE(joined, nullptr);
  EXPECT_TRUE(joined->TopCaption);
  EXPECT_TRUE(joined->TableBlock->HasCaption);
  EXPECT_EQ(joined->MyCell->Count(), 2);
  EXPECT_EQ((*joined->MyCell)[1], joined->TableBlock);
  auto* plain = dynamic_cast<TTableBlock*>((*body->MyCell)[1]);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(doc->IDNameList->Find(u"t2"), plain);
  EXPECT_EQ(Layout(600) > 0, true);
}

TEST_F(TableParseTest, CaptionAlignBottomPutsItBelowInAnyCase) {
  struct Case {
    const char16_t* attr;
    bool onTop;
  };
  const Case cases[] = {
      {u"", true},           {u" align=bottom", false}, {u" align=BOTTOM", false}, {u" align=Bottom", false},
      {u" align=top", true}, {u" align=left", true},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<table><caption" + std::u16string(c.attr) + u">Cap</caption><tr><td>a</table>");
    TBlock* body = dynamic_cast<TBlock*>((*doc)[0]);
    ASSERT_NE(body, nullptr);
    auto* joined = dynamic_cast<TTableAndCaptionBlock*>((*body->MyCell)[0]);
    ASSERT_NE(joined, nullptr) << test::Utf8(c.attr);
    EXPECT_EQ(joined->TopCaption, c.onTop) << test::Utf8(c.attr);
    // The caption block comes first when on top, after the table otherwise.
    EXPECT_EQ((*joined->MyCell)[c.onTop ? 1 : 0], joined->TableBlock) << test::Utf8(c.attr);
  }
}

TEST_F(TableParseTest, AListInACellCountsItsNestingAnew) {
  Parse(u"<ul><li>top</ul><ul><li><ul><li>deep<table><tr><td><ul><li>inner</ul></table></ul></ul>");
  std::map<std::string, const TBlockLI*> items;
  for (const TBlockLI* li : test::AllNodes<TBlockLI>(*doc, true))
    for (const TSectionBase* s : *li->MyCell)
      if (auto* t = dynamic_cast<const TSection*>(s))
        items.emplace(test::Utf8(t->BuffS.substr(0, t->BuffS.find_last_not_of(u' ') + 1)), li);
  ASSERT_TRUE(items.count("top") && items.count("deep") && items.count("inner")) << items.size();
  // A list in a cell is the first level of the cell, whatever lists hold the table.
  EXPECT_EQ(items["inner"]->ListLevel, items["top"]->ListLevel);
  EXPECT_EQ(items["inner"]->FListStyleType, items["top"]->FListStyleType);
  EXPECT_NE(items["deep"]->ListLevel, items["top"]->ListLevel);
}

TEST_F(TableParseTest, RowWithDisplayNoneIsDropped) {
  Parse(u"<table><tr style=\"display:none\"><td>gone<tr><td>kept</table>");
  EXPECT_EQ(Grid(Table()), "kept\n");
}

}  // namespace
}  // namespace tidewell::htmlview

namespace tidewell::htmlview {
namespace {

// The window hands its page over as UTF-16LE without a byte-order mark: the buffer recognises it and the
// page builds and lays out with the field table nested in the "Fields:" row and the hex rows below.
class MessagePageTest : public test::TableTest {};

TEST_F(MessagePageTest, Utf16PageWithoutMarkBuildsAndLaysOut) {
  const std::u16string page =
      u"<!DOCTYPE HTML><html><head><style>body {font-size: 80%;} td {vertical-align: text-top;}</style></head>"
      u"<body><h2>NMEA2000 message</h2><table>"
      u"<tr><td class=\"b\">PGN:</td><td>127250 (0x1F112)</td></tr>"
      u"<tr><td class=\"b\">Description:</td><td>Heading</td></tr>"
      u"<tr><td class=\"b\">Fields:</td><td><table><tr><td class=\"rt b\">1:</td><td>SID</td><td>0</td></tr>"
      u"<tr><td class=\"rt b\">2:</td><td>heading</td><td>57.3</td></tr></table>"
      u"<tr><td class=\"b\">Data<td class=\"hex\">0001020304050607 08090A0B0C0D0E0F </td></tr>"
      u"<tr><td class=\"b\"><td class=\"hex\">10</td></tr>"
      u"<tr><td  colspan=\"2\">NA</td></tr></table></body></html>";
  const std::vector<uint8_t> bytes = test::Utf16Le(page);
  buffer = TBuffer::CreateFromStream(bytes, u"page");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(Grid(*tables[0]->Table),
            "PGN:|127250 (0x1F112)\nDescription:|Heading\nFields:|[table]\nData|0001020304050607 08090A0B0C0D0E0F\n"
            "|10\nNA\n");
  EXPECT_EQ(Grid(*tables[1]->Table), "1:|SID|0\n2:|heading|57.3\n");
  EXPECT_GT(Layout(600), 0);
  THtmlTable& outer = *tables[0]->Table;
  EXPECT_EQ(outer.NumCols, 2);
  EXPECT_EQ(outer.Heights.size(), 6u);
  // The nested table sits in the value column, inside it.
  THtmlTable& inner = *tables[1]->Table;
  EXPECT_LE(inner.TableWidth, outer.Widths[1]);
  EXPECT_GE(inner.YDraw, outer.YDraw + outer.Heights[0] + outer.Heights[1]);
  // The widest value fits on one line at 600 px: both columns at their maximums.
  EXPECT_EQ(outer.Widths, outer.MaxWidths);
}

}  // namespace
}  // namespace tidewell::htmlview

namespace tidewell::htmlview {
namespace {

// Random tag soup of table parts (fixed seed): every document builds and lays out at two widths, twice, and
// every row of every table holds exactly one entry per column after layout.
// A bordered inline element left open in a cell (or a nested table's cell) ends its box where the cell ends:
// a record never closed would draw its border to the end of the document.
TEST_F(TableParseTest, ABorderedElementLeftOpenInACellEndsItsBoxWithTheCell) {
  const char16_t* const pages[] = {
      u"<table><tr><td><span style='border:1px solid'>one<td>two</table>after",
      u"<table><tr><td><span style='border:1px solid'>one</td></tr><tr><td>two</table>after",
      u"<table><tr><td><table><tr><td><i style='border:1px solid'>in</table>out</table>after",
  };
  for (const char16_t* const& page : pages) {
    SCOPED_TRACE(testing::Message() << "page " << (&page - pages));
    SetUp();
    Parse(page);
    const TInlineList& list = *doc->InlineList;
    ASSERT_GE(list.Count(), 1);
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_NE(list[i].EndBDoc, INT_MAX) << "record " << i << " never closed";
    }
  }
}

// A bordered element opened between a table's parts frames the text shown in front of the table and goes on
// after it; the table breaks its box, which would otherwise frame the cells it does not hold.
TEST_F(TableParseTest, TheTableBreaksTheBoxOfAnElementLeftOpenBetweenItsParts) {
  Parse(u"<table><span style='border:1px solid'>note<tr><td>one</table>after</span>");
  const TInlineList& list = *doc->InlineList;
  ASSERT_EQ(list.Count(), 1);
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_TRUE(tables[0]->BreaksInline(list[0].IDB));
}

class TableSoupTest : public test::TableTest {};

TEST_F(TableSoupTest, RandomTableSoupBuildsAndLaysOut) {
  const char16_t* parts[] = {u"<table>", u"</table>", u"<tr>", u"</tr>", u"<td>", u"</td>", u"<th>",
                             u"<td colspan=3>", u"<td rowspan=4>", u"<td colspan=0 rowspan=0>", u"<caption>",
                             u"</caption>", u"<thead>", u"<tbody>", u"<tfoot>", u"</tbody>", u"<col span=2>",
                             u"<colgroup>", u"x", u" ", u"<div>", u"</div>", u"<p>", u"<table border=3 cellspacing=-1>",
                             u"<td width=\"40%\">", u"<td width=30>", u"<tr height=\"50%\">", u"<col width=\"2*\">"};
  uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int doc_i = 0; doc_i < 150; ++doc_i) {
    std::u16string html;
    const int n = 5 + static_cast<int>(next() % 60);
    for (int k = 0; k < n; ++k) html += parts[next() % std::size(parts)];
    SetUp();
    Parse(html);
    for (int width : {300, 40, 300}) Layout(width);
    for (TTableBlock* tb : Tables()) {
      const THtmlTable& t = *tb->Table;
      for (auto& row : t.Rows) {
        EXPECT_LE(row->Count(), t.NumCols) << test::Utf8(html);
        for (int i = 0; i < row->Count(); ++i) {
          EXPECT_GE((*row)[i]->FColSpan, 0);
          EXPECT_LE(i + (*row)[i]->FColSpan, t.NumCols) << test::Utf8(html);
        }
      }
      EXPECT_EQ(t.Widths.size(), static_cast<size_t>(t.NumCols));
      for (int w : t.Widths) EXPECT_GE(w, -1) << test::Utf8(html);
    }
  }
}

}  // namespace
}  // namespace tidewell::htmlview
