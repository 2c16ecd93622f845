// Line breaking and section layout, checked through DumpLayout against layouts worked out by hand with the
// fake metrics: a 20 px font, every character 10 px wide, cell height 20 with descent 4 (baseline 16).

#include <gtest/gtest.h>

#include <vector>

#include "htmlview/document/tests/doc_builder.h"

namespace tidewell::htmlview {
namespace {

using test::DocTest;
using test::Utf8;

class LineBreakingTest : public DocTest {
 protected:
  std::string LayOut(std::u16string_view text, int width, std::u16string_view style = u"") {
    Paragraph(text, style);
    Layout(width);
    return DumpLayout(*doc);
  }
};

TEST_F(LineBreakingTest, LinesOfAParagraph) {
  struct Case {
    const char* name;
    std::u16string text;
    int width;
    const char16_t* style;
    std::string expected;
  };
  const Case cases[] = {
      {"two lines at the space", u"aaaa bbbb cccc", 100, u"",
       "text p.# curs=0 len=15 y=0 top=0 bot=40 rect=(0,0,100,40)\n"
       "  line 0+10 x=0 w=90 h=20 base=16\n"
       "  line 10+5 x=0 w=40 h=20 base=16\n"},
      {"a-b may break after the hyphen", u"aa-bb", 40, u"",
       "text p.# curs=0 len=6 y=0 top=0 bot=40 rect=(0,0,40,40)\n"
       "  line 0+3 x=0 w=30 h=20 base=16\n"
       "  line 3+3 x=0 w=20 h=20 base=16\n"},
      {"a-1 is one word, overlong, widening MaxWidth", u"aa-11", 40, u"",
       "text p.# curs=0 len=6 y=0 top=0 bot=20 rect=(0,0,50,20)\n"
       "  line 0+6 x=0 w=50 h=20 base=16\n"},
      {"an overlong word gets a line of its own", u"a bbbbbb c", 40, u"",
       "text p.# curs=0 len=11 y=0 top=0 bot=60 rect=(0,0,60,60)\n"
       "  line 0+2 x=0 w=10 h=20 base=16\n"
       "  line 2+7 x=0 w=60 h=20 base=16\n"
       "  line 9+2 x=0 w=10 h=20 base=16\n"},
      {"break-word cuts the word", u"bbbbbb", 40, u"word-wrap: break-word",
       "text p.# curs=0 len=7 y=0 top=0 bot=40 rect=(0,0,40,40)\n"
       "  line 0+4 x=0 w=40 h=20 base=16\n"
       "  line 4+3 x=0 w=20 h=20 base=16\n"},
      {"no-break spaces join", u"aa\u00A0bb cc", 40, u"",
       "text p.# curs=0 len=9 y=0 top=0 bot=40 rect=(0,0,50,40)\n"
       "  line 0+6 x=0 w=50 h=20 base=16\n"
       "  line 6+3 x=0 w=20 h=20 base=16\n"},
      {"right and centre", u"aa bb", 100, u"text-align: right",
       "text p.# curs=0 len=6 y=0 top=0 bot=20 rect=(0,0,100,20)\n"
       "  line 0+6 x=50 w=50 h=20 base=16\n"},
      {"centre", u"aa bb", 100, u"text-align: center",
       "text p.# curs=0 len=6 y=0 top=0 bot=20 rect=(0,0,100,20)\n"
       "  line 0+6 x=25 w=50 h=20 base=16\n"},
      {"text-indent on the first line", u"aaaa bbbb", 100, u"text-indent: 30px",
       "text p.# curs=0 len=10 y=0 top=0 bot=40 rect=(0,0,100,40)\n"
       "  line 0+5 x=30 w=40 h=20 base=16\n"
       "  line 5+5 x=0 w=40 h=20 base=16\n"},
      {"a taller line-height puts the surplus above the text", u"aa", 100, u"line-height: 30px",
       "text p.# curs=0 len=3 y=0 top=0 bot=30 rect=(0,0,100,30)\n"
       "  line 0+3 x=0 w=20 h=30 base=26\n"},
      {"a smaller one shares the shortfall", u"aa", 100, u"line-height: 15px",
       "text p.# curs=0 len=3 y=0 top=0 bot=15 rect=(0,0,100,15)\n"
       "  line 0+3 x=0 w=20 h=15 base=14\n"},
      {"nowrap is one line however long", u"aaaa bbbb cccc", 50, u"white-space: nowrap",
       "text p.# curs=0 len=15 y=0 top=0 bot=20 rect=(0,0,140,20)\n"
       "  line 0+15 x=0 w=140 h=20 base=16\n"},
      {"pre-line wraps and keeps its breaks",
       u"aaaa bbbb cccc\x08"
       u"dd",
       100, u"white-space: pre-line",
       "text p.# curs=0 len=18 y=0 top=0 bot=60 rect=(0,0,100,60)\n"
       "  line 0+10 x=0 w=90 h=20 base=16\n"
       "  line 10+5 x=0 w=40 h=20 base=16\n"
       "  line 15+3 x=0 w=20 h=20 base=16\n"},
      {"pre-wrap spaces after a full line and the line end after them stay on that line",
       u"aaaa bbbb   \x08"
       u"cc",
       90, u"white-space: pre-wrap",
       "text p.# curs=0 len=15 y=0 top=0 bot=40 rect=(0,0,90,40)\n"
       "  line 0+13 x=0 w=90 h=20 base=16\n"
       "  line 13+2 x=0 w=20 h=20 base=16\n"},
      {"an overlong line starts at the left edge when centred", u"a bbbbbb c", 40, u"text-align: center",
       "text p.# curs=0 len=11 y=0 top=0 bot=60 rect=(0,0,60,60)\n"
       "  line 0+2 x=15 w=10 h=20 base=16\n"
       "  line 2+7 x=0 w=60 h=20 base=16\n"
       "  line 9+2 x=15 w=10 h=20 base=16\n"},
      {"an overlong line starts at the left edge when right-aligned", u"bbbbbb", 40, u"text-align: right",
       "text p.# curs=0 len=7 y=0 top=0 bot=20 rect=(0,0,60,20)\n"
       "  line 0+7 x=0 w=60 h=20 base=16\n"},
      {"a line end after an overlong word ends that word's line",
       u"bbbbbb\x08"
       u"cc",
       40, u"",
       "text p.# curs=0 len=10 y=0 top=0 bot=40 rect=(0,0,60,40)\n"
       "  line 0+7 x=0 w=60 h=20 base=16\n"
       "  line 7+3 x=0 w=20 h=20 base=16\n"},
      {"vertical-align: top puts the line-height surplus below the text", u"aa", 100,
       u"vertical-align: top; line-height: 30px",
       "text p.# curs=0 len=3 y=0 top=0 bot=30 rect=(0,0,100,30)\n"
       "  line 0+3 x=0 w=20 h=30 base=16\n"},
      {"vertical-align: middle splits it, the odd pixel below", u"aa", 100,
       u"vertical-align: middle; line-height: 31px",
       "text p.# curs=0 len=3 y=0 top=0 bot=31 rect=(0,0,100,31)\n"
       "  line 0+3 x=0 w=20 h=31 base=21\n"},
      {"a lone line break is one line of its font", std::u16string(1, BreakMark), 100, u"",
       "text p.# curs=0 len=1 y=0 top=0 bot=20 rect=(0,0,100,20)\n"
       "  line 0+1 x=0 w=0 h=20 base=16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(LayOut(c.text, c.width, c.style), c.expected);
  }
}

TEST_F(LineBreakingTest, SoftHyphenUsedAsTheBreakShowsAHyphen) {
  TSection* s = Paragraph(u"aaaa\u00ADbbbb");
  ASSERT_TRUE(s);
  Layout(60);
  EXPECT_EQ(DumpLayout(*doc),
            "text p.# curs=0 len=9 y=0 top=0 bot=40 rect=(0,0,60,40)\n"
            "  line 0+4 x=0 w=40 h=20 base=16\n"
            "  line 4+5 x=0 w=40 h=20 base=16\n");
  EXPECT_TRUE(s->Lines[0].Shy);
  EXPECT_FALSE(s->Lines[1].Shy);
  EXPECT_EQ(s->TextWidth, 50);  // the hyphen counts
  // It also counts in the minimum width: "aaaa-" is the widest word.
  int mn = 0, mx = 0;
  s->MinMaxWidth(nullptr, mn, mx, 60, 0);
  EXPECT_EQ(mn, 50);
  EXPECT_EQ(mx, 80);
  // In 45 px "aaaa-" does not fit, so the fit stops before the hyphen's character; the word is then too
  // long for the line and is cut at its first break, the soft hyphen, all the same.
  SetUp();
  Paragraph(u"aaaa\u00ADbbbb");
  Layout(45);
  EXPECT_EQ(DumpLayout(*doc),
            "text p.# curs=0 len=9 y=0 top=0 bot=40 rect=(0,0,45,40)\n"
            "  line 0+4 x=0 w=40 h=20 base=16\n"
            "  line 4+5 x=0 w=40 h=20 base=16\n");
}

TEST_F(LineBreakingTest, FullJustification) {
  TSection* s = Paragraph(u"aa bb cc dd", u"text-align: justify");
  ASSERT_TRUE(s);
  Layout(60);
  ASSERT_EQ(s->Lines.size(), 2u);
  EXPECT_EQ(s->Lines[0].Extra, 10);
  EXPECT_EQ(s->Lines[0].Spaces, 1);
  EXPECT_EQ(s->Lines[0].LineIndent, 0);
  EXPECT_EQ(s->Lines[1].Extra, 0);  // the last line stays left
  EXPECT_EQ(s->Lines[1].Spaces, 0);

  // A no-break space is stretched like a space: the 20 px left over go half to each.
  SetUp();
  s = Paragraph(u"aa\u00A0bb cc dd", u"text-align: justify");
  ASSERT_TRUE(s);
  Layout(100);
  ASSERT_EQ(s->Lines.size(), 2u);
  EXPECT_EQ(s->Lines[0].Ln, 9);
  EXPECT_EQ(s->Lines[0].Extra, 20);
  EXPECT_EQ(s->Lines[0].Spaces, 2);

  // A line wider than its room (words joined by a no-break space) is not squeezed: pulled together, the
  // second word would be drawn over the first and left of the block.
  SetUp();
  s = Paragraph(u"aa\u00A0bbbbbb cc dd", u"text-align: justify");
  ASSERT_TRUE(s);
  Layout(40);
  ASSERT_GE(s->Lines.size(), 2u);
  EXPECT_EQ(s->Lines[0].Ln, 10);
  EXPECT_GE(s->Lines[0].Extra, 0);
  int prevX = -1000, x = 0, y = 0;
  for (int i : {0, 1, 2, 3, 8}) {  // "a", "a", the no-break space, "b", last "b"
    SCOPED_TRACE(i);
    ASSERT_TRUE(s->CursorToXY(nullptr, s->StartCurs + i, x, y));
    EXPECT_GE(x, 0);
    EXPECT_GT(x, prevX);
    prevX = x;
  }
}

TEST_F(LineBreakingTest, FloatsBesideTheText) {
  // Nothing fits beside a float that leaves 5 px: a spacer line down to where the float ends.
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"ab");
  s->ProcessText(0);
  TIndentManager im;
  im.Init(0, 100);
  im.AddLeft(0, 50, 95);
  int mw = 0, curs = 0;
  EXPECT_EQ(s->DrawLogic1(nullptr, 0, 0, 0, 0, 100, 0, 0, &im, mw, curs), 70);
  ASSERT_EQ(s->Lines.size(), 2u);
  EXPECT_EQ(s->Lines[0].Ln, 0);
  EXPECT_EQ(s->Lines[0].LineHt, 50);
  EXPECT_EQ(s->Lines[1].Ln, 3);
  EXPECT_EQ(curs, 3);
  s.reset();  // (a section goes before its document)

  // A float met in the middle of a line: the line is fitted again beside it (and the space after the
  // float's mark is gone).
  SetUp();
  Push(PSy);
  auto t = NewSection();
  Text(*t, u"aaa");
  auto obj = std::make_unique<TSizeableObj>(doc.get());
  obj->FFloating = aLeft;
  obj->SetClientWidth(30);
  obj->SetClientHeight(30);
  TFloatingObj* f = t->AddObject(std::move(obj), 3);
  Text(*t, u" bbb ccc", 4);
  AddSection(std::move(t));
  Layout(100);
  EXPECT_EQ(DumpLayout(*doc),
            "text p.# curs=0 len=12 y=0 top=0 bot=40 rect=(0,0,100,40)\n"
            "  line 0+8 x=30 w=60 h=20 base=16\n"
            "  line 8+4 x=30 w=30 h=20 base=16\n");
  EXPECT_EQ(f->DrawXX, 0);
  EXPECT_EQ(f->DrawYY, 0);
  EXPECT_EQ(Layout(100), 40);
}

// A line break after floats alone ends a line as high as its font: the text after it starts one line down,
// beside the float. A line of floats alone, without a break, still takes no height.
// Beside a float that leaves no room, the spaces that start a pre-wrap paragraph take one line together, and the
// text after them goes below the float.
TEST_F(LineBreakingTest, LeadingPreWrapSpacesBesideAFullFloatTakeOneLine) {
  Push(PSy, u"white-space: pre-wrap");
  auto s = NewSection();
  Text(*s, u"   ab");
  s->ProcessText(0);
  TIndentManager im;
  im.Init(0, 100);
  im.AddLeft(0, 50, 95);
  int mw = 0, curs = 0;
  EXPECT_EQ(s->DrawLogic1(nullptr, 0, 0, 0, 0, 100, 0, 0, &im, mw, curs), 70);
  ASSERT_EQ(s->Lines.size(), 3u);
  EXPECT_EQ(s->Lines[0].Ln, 3);
  EXPECT_EQ(s->Lines[0].LineHt, 20);
  EXPECT_EQ(s->Lines[1].Ln, 0);  // down to the float's end
  EXPECT_EQ(s->Lines[1].LineHt, 30);
  EXPECT_EQ(s->Lines[2].Start, 3);
  s.reset();
}

// A picture alone on its line, middle-aligned: the line is as high as the font at least, as a line of text
// beside a small picture would be.
TEST_F(LineBreakingTest, AMiddleAlignedPictureAloneOnItsLineKeepsTheFontsHeight) {
  for (const int h : {10, 40}) {
    SCOPED_TRACE(h);
    SetUp();
    Push(PSy);
    auto t = NewSection();
    auto obj = std::make_unique<TSizeableObj>(doc.get());
    obj->VertAlign = aMiddle;
    obj->SetClientWidth(30);
    obj->SetClientHeight(h);
    t->AddObject(std::move(obj), 0);
    AddSection(std::move(t));
    EXPECT_EQ(Layout(100), std::max(h, 20));
  }
}

TEST_F(LineBreakingTest, ALineOfFloatsAndABreakIsALineOfTheFont) {
  Push(PSy);
  auto t = NewSection();
  auto obj = std::make_unique<TSizeableObj>(doc.get());
  obj->FFloating = aLeft;
  obj->SetClientWidth(30);
  obj->SetClientHeight(50);
  TFloatingObj* f = t->AddObject(std::move(obj), 0);
  Text(*t, std::u16string(1, BreakMark) + u"bb", 1);
  AddSection(std::move(t));
  Layout(100);
  EXPECT_EQ(DumpLayout(*doc),
            "text p.# curs=0 len=5 y=0 top=0 bot=40 rect=(0,0,100,50)\n"
            "  line 0+2 x=30 w=0 h=20 base=16\n"
            "  line 2+3 x=30 w=20 h=20 base=16\n");
  EXPECT_EQ(f->DrawYY, 0);
}

TEST_F(LineBreakingTest, ARunOfFloatsAtTheStartOfALine) {
  // Each float placed narrows the line, which is fitted again: the floats go side by side on their sides until
  // a row is full, the next one below them, and the text starts beside them.
  struct Float {
    ThtAlignmentStyle side;
    int x, y;
  };
  const std::vector<Float> floats = {{aLeft, 0, 0},   {aLeft, 20, 0},  {aRight, 80, 0}, {aLeft, 40, 0},
                                     {aRight, 60, 0}, {aLeft, 0, 20}, {aLeft, 20, 20}};
  Push(PSy);
  auto t = NewSection();
  std::vector<TFloatingObj*> objs;
  for (size_t i = 0; i < floats.size(); ++i) {
    auto obj = std::make_unique<TSizeableObj>(doc.get());
    obj->FFloating = floats[i].side;
    obj->SetClientWidth(20);
    obj->SetClientHeight(20);
    objs.push_back(t->AddObject(std::move(obj), static_cast<int>(i)));
  }
  Text(*t, u"aaa bbb", static_cast<int>(floats.size()));
  AddSection(std::move(t));
  for (int pass = 0; pass < 2; ++pass) {  // a second layout places them the same way
    Layout(100);
    for (size_t i = 0; i < floats.size(); ++i) {
      EXPECT_EQ(objs[i]->DrawXX, floats[i].x) << "float " << i << ", layout " << pass;
      EXPECT_EQ(objs[i]->DrawYY, floats[i].y) << "float " << i << ", layout " << pass;
    }
    // No room beside the first row: the text goes below it, into the 60 px right of the second row's two left
    // floats, then below those.
    EXPECT_EQ(DumpLayout(*doc),
              "text p.# curs=0 len=15 y=0 top=0 bot=60 rect=(0,0,100,60)\n"
              "  line 0+7 x=60 w=0 h=0 base=0\n"
              "  line 7+0 x=0 w=0 h=20 base=0\n"
              "  line 7+4 x=40 w=30 h=20 base=16\n"
              "  line 11+4 x=0 w=30 h=20 base=16\n");
  }
}

TEST_F(LineBreakingTest, MinAndMaxWidths) {
  struct Case {
    std::u16string text;
    const char16_t* style;
    int min, max;
  };
  const Case cases[] = {
      {u"aa bbbb c", u"", 40, 90},
      {u"aa\u00A0bbbb c", u"", 70, 90},
      {u"aaa-bb cc", u"", 40, 90},
      {u"aaa-11 cc", u"", 60, 90},
      {u"aa bbbb\x08"
       u"ccccccc dd",
       u"", 70, 100},  // the widest line after a forced break
      {u"aa bbbb", u"white-space: nowrap", 70, 70},
      {u"aa bbbb", u"word-wrap: break-word", 10, 70},
      {u"aa bbbb", u"text-indent: 25px", 45, 95},
      // A percentage indent: the first line must leave it room, so its words count 100 / 80 as wide.
      {u"aaaaaaaa bb", u"text-indent: 20%", 100, 137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " " + Utf8(c.style));
    SetUp();
    TSection* s = Paragraph(c.text, c.style);
    ASSERT_TRUE(s);
    int mn = -1, mx = -1;
    s->MinMaxWidth(nullptr, mn, mx, 500, 0);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
    doc->MinMaxWidth(nullptr, mn, mx, 500, 0);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }
}

// Characters beyond the basic plane reach a section as two halves (UTF-16), 10 px each here. A line may end
// before or after such a character, never between its halves, and the minimum width holds it whole.
TEST_F(LineBreakingTest, ALineNeverEndsBetweenTheHalvesOfACharacter) {
  const std::u16string face = u"\U0001F600";
  struct Case {
    std::u16string text;
    int width;
    std::vector<int> lengths;  // of the lines (the last one with the section's final space)
    int min, max;
  };
  const Case cases[] = {
      {face + face + face, 35, {2, 2, 3}, 20, 60},
      {face + face + face, 50, {4, 3}, 20, 60},
      {u"aa" + face + u"bb", 35, {2, 2, 3}, 20, 60},
      {u"aa " + face + face, 45, {3, 5}, 20, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " in " + std::to_string(c.width));
    SetUp();
    TSection* s = Paragraph(c.text);
    ASSERT_TRUE(s);
    Layout(c.width);
    std::vector<int> lengths;
    for (const ThtLineRec& l : s->Lines) lengths.push_back(l.Ln);
    EXPECT_EQ(lengths, c.lengths);
    int mn = -1, mx = -1;
    s->MinMaxWidth(nullptr, mn, mx, 500, 0);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }

  // Cutting words at any character (break-word) still keeps each character whole, and the narrowest the
  // section goes is one whole character.
  const Case breakWordCases[] = {
      {face + face, 15, {2, 3}, 20, 40},
      {u"a" + face, 25, {1, 3}, 20, 30},
  };
  for (const Case& c : breakWordCases) {
    SCOPED_TRACE("break-word " + Utf8(c.text) + " in " + std::to_string(c.width));
    SetUp();
    TSection* s = Paragraph(c.text, u"word-wrap: break-word");
    ASSERT_TRUE(s);
    Layout(c.width);
    std::vector<int> lengths;
    for (const ThtLineRec& l : s->Lines) lengths.push_back(l.Ln);
    EXPECT_EQ(lengths, c.lengths);
    int mn = -1, mx = -1;
    s->MinMaxWidth(nullptr, mn, mx, 500, 0);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }
}

TEST_F(LineBreakingTest, ProgressOnEveryFiftiethSectionOncePerCycle) {
  std::vector<int> reports;
  doc->OnProgress = [&](int percent) { reports.push_back(percent); };
  for (int i = 0; i < 120; ++i) Paragraph(u"a");
  ASSERT_EQ(doc->SectionCount, 120);
  Layout(100);
  EXPECT_EQ(reports, (std::vector<int>{50 * 100 / 120, 100 * 100 / 120}));
  // A second layout of the same section in the same cycle (as tables do) reports nothing more.
  auto* s50 = dynamic_cast<TSection*>((*doc)[49]);
  int mw = 0, curs = 0;
  s50->DrawLogic1(nullptr, 0, 0, 0, 0, 100, 0, 0, doc->IMgr, mw, curs);
  EXPECT_EQ(reports.size(), 2u);
  Layout(100);
  EXPECT_EQ(reports.size(), 4u);
}

TEST_F(LineBreakingTest, RelayoutReplacesTheLines) {
  // A resize from several lines to one and back: each layout leaves exactly its own lines, none of an
  // earlier layout's (the first line is kept in the section, the others apart).
  const std::string narrow = LayOut(u"aaaa bbbb cccc", 50);
  const std::string threeLines =
      "text p.# curs=0 len=15 y=0 top=0 bot=60 rect=(0,0,50,60)\n"
      "  line 0+5 x=0 w=40 h=20 base=16\n"
      "  line 5+5 x=0 w=40 h=20 base=16\n"
      "  line 10+5 x=0 w=40 h=20 base=16\n";
  EXPECT_EQ(narrow, threeLines);
  Layout(200);
  EXPECT_EQ(DumpLayout(*doc),
            "text p.# curs=0 len=15 y=0 top=0 bot=20 rect=(0,0,200,20)\n"
            "  line 0+15 x=0 w=140 h=20 base=16\n");
  Layout(50);
  EXPECT_EQ(DumpLayout(*doc), threeLines);
}

}  // namespace
}  // namespace tidewell::htmlview
