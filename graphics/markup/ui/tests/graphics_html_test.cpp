// The caption markup through the drawing API: embedded form controls, pictures sized in proportion, line
// trimming, the state the API gets back, and the highlight routine on markup.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <sstream>

#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/drawing/ui/tests/api_image_fixture.h"
#include "graphics/json/oziverav.h"
#include "graphics/markup/ui/graphics_html.h"
#include "graphics/pictures/ui/html_picture.h"

namespace tidewell {
namespace {

class GraphicsHtml : public test::ApiImageTest {
 protected:
  TGraphicsHTMLArgs Args(const std::string& text) {
    TGraphicsHTMLArgs a;
    a.Text = text;
    a.Rect = TRectF{10, 10, 190, 110};
    return a;
  }
  float W(const std::string& run) { return g().CalculateText(run, TRectF{0, 0, 10000, 10000}, false, false).Width(); }
};

TEST_F(GraphicsHtml, AnEditControlTakesItsWidthIsReportedAndDrawsNothing) {
  const std::string text = "ab<CONTROL TYPE=\"EDIT\" WIDTH=\"100\" ID=\"name\" VALUE=\"x&amp;y\">cd";
  TGraphicsHTMLResults r;
  TGraphicsHTMLArgs a = Args(text);
  a.XPos = 10 + 1 + static_cast<int>(W("ab")) + 50;
  a.YPos = 20;
  EXPECT_TRUE(GraphicsDrawHTML(g(), a, r));
  EXPECT_EQ(r.AnchorVal, "ctrl");
  EXPECT_EQ(r.ControlType, "EDIT");
  EXPECT_EQ(r.ControlID, "name");
  EXPECT_EQ(r.ControlValue, "x&y");
  EXPECT_FLOAT_EQ(r.ControlRect.Left, 11 + W("ab"));
  EXPECT_FLOAT_EQ(r.ControlRect.Width(), 100);
  EXPECT_FLOAT_EQ(r.XSize, W("ab") + 100 + W("cd") + 2);
  // The run after it starts 100 units further; the control itself paints nothing.
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, 11 + W("ab") + 100);
  EXPECT_TRUE(Calls("fill").empty());
  EXPECT_TRUE(Calls("frame").empty());
  // A point elsewhere reports nothing.
  a.XPos = 5;
  TGraphicsHTMLResults miss;
  EXPECT_FALSE(GraphicsDrawHTML(g(), a, miss));
  EXPECT_EQ(miss.ControlType, "");
  EXPECT_EQ(miss.AnchorVal, "");
}

TEST_F(GraphicsHtml, ACheckControlIsDrawnCheckedByItsValue) {
  for (const char* value : {"true", "TRUE", "false"}) {
    log_.clear();
    TGraphicsHTMLResults r;
    GraphicsDrawHTML(g(), Args(std::string("<CONTROL TYPE=\"CHECK\" ID=\"c\" VALUE=\"") + value + "\">"), r);
    int thick = 0;
    for (const auto& line : Calls("line")) thick += line.Width == 2;
    EXPECT_EQ(thick, std::string(value) == "false" ? 0 : 2) << value;
    EXPECT_FALSE(Calls("frame").empty());  // the box is there either way
  }
}

// A picture of one colour as a data reference.
std::string DataPng(int w, int h, QColor c) {
  return "data:image/png;base64," + ROziVerav::EncodeBytesToBase64(test::SolidPng(w, h, c));
}

TEST_F(GraphicsHtml, BodyPicturesTileAndSitInTheCorners) {
  Reset(false);
  TGraphicsHTMLResults r;
  TGraphicsHTMLArgs a = Args("<BODY BACKGROUND=\"" + DataPng(7, 5, Qt::green) + "\" BGTOPRIGHT=\"" +
                             DataPng(4, 4, Qt::red) + "\">x");
  a.Rect = TRectF{10, 10, 40, 30};
  GraphicsDrawHTML(g(), a, r);
  Done();
  EXPECT_EQ(At(10, 10), QColor(0, 255, 0));
  EXPECT_EQ(At(39, 29), QColor(0, 255, 0));  // the last tiles run past the edge
  EXPECT_EQ(At(9, 10), QColor(Qt::white));
  EXPECT_EQ(Count(QRect(36, 10, 4, 4), QColor(255, 0, 0)), 16);
}

TEST_F(GraphicsHtml, AFloatingPictureNarrowsTheLinesBesideIt) {
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(), Args("<IMG SRC=\"" + DataPng(20, 40, Qt::red) + "\" FLOAT=\"LEFT\">a<BR>b<BR>c<BR>d<BR>e"), r);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 5u);
  for (const auto& run : runs) {
    // Lines that start above the picture's bottom (10 + 40) start beside it; the rest at the left again.
    if (run.Text == "a") continue;
    EXPECT_FLOAT_EQ(run.Rect.Left, run.Rect.Top < 50 ? 31 : 11) << run.Text << " at " << run.Rect.Top;
  }
  EXPECT_FLOAT_EQ(runs[4].Rect.Left, 11);
  EXPECT_LT(runs[1].Rect.Top, 40);  // the float did not push the second line below it
  Done();
  EXPECT_EQ(Count(QRect(10, 10, 20, 40), QColor(255, 0, 0)), 20 * 40);
}

TEST_F(GraphicsHtml, AFloatingParagraphKeepsTheNextLineBesideIt) {
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(), Args("<P FLOAT=\"LEFT\">one<BR>two"), r);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[1].Rect.Top, runs[0].Rect.Top);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, runs[0].Rect.Left);
}

TEST_F(GraphicsHtml, AnImageWithOnlyAWidthKeepsItsProportions) {
  Reset(false);
  TGraphicsHTMLResults r;
  TGraphicsHTMLArgs a = Args("<IMG SRC=\"" + DataPng(100, 40, Qt::red) + "\" WIDTH=\"50\">");
  GraphicsDrawHTML(g(), a, r);
  EXPECT_FLOAT_EQ(r.YSize, 20);
  EXPECT_FLOAT_EQ(r.XSize, 50 + 2 + 2);  // the picture, its gap, and the renderer's 2
  Done();
  EXPECT_EQ(Count(QRect(0, 0, 200, 120), QColor(255, 0, 0)), 50 * 20);
  EXPECT_EQ(Count(QRect(11, 10, 50, 20), QColor(255, 0, 0)), 50 * 20);
  // A file that does not exist draws nothing and takes no room.
  Reset(false);
  TGraphicsHTMLResults none;
  GraphicsDrawHTML(g(), Args("a<IMG SRC=\"file:///no/such/picture.png\">b"), none);
  EXPECT_FLOAT_EQ(none.XSize, W("a") + W("b") + 2);
}

// The bounding box of the pixels near colour c; empty when there are none.
QRect Extent(const QImage& img, QColor c) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p(img.pixel(x, y));
      if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
          std::abs(p.blue() - c.blue()) < 60)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

TEST_F(GraphicsHtml, ImageListPicturesTakeTheListSizeAndSitInTheTextHeight) {
  TVgImageList list(6, 4);
  QImage green(6, 4, QImage::Format_ARGB32_Premultiplied), red(6, 4, QImage::Format_ARGB32_Premultiplied);
  green.fill(Qt::green), red.fill(Qt::red);
  list.Add(green);
  list.Add(red);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const int w = int(std::nearbyint(6 * screen->logicalDotsPerInchX() / 96));
  const int h = int(std::nearbyint(4 * screen->logicalDotsPerInchY() / 96));
  Reset(false);
  const float gh = g().CalculateTextHeight("gh"), wa = W("a"), wb = W("b");
  ASSERT_GT(gh, h + 2);  // the images are lower than the text: the alignment decides where they sit

  struct Case {
    const char* align;
    float top;  // the picture's top below the line's top
  } cases[] = {{"", gh - h}, {" ALIGN=\"MIDDLE\"", std::floor((gh - h) / 2)}, {" ALIGN=\"TOP\"", 0}};
  for (const Case& c : cases) {
    Reset(false);
    TGraphicsHTMLArgs a = Args(std::string("a<IMG SRC=\"idx:1\"") + c.align + ">b");
    a.ImageList = &list;
    TGraphicsHTMLResults r;
    GraphicsDrawHTML(g(), a, r);
    EXPECT_FLOAT_EQ(r.XSize, wa + w + 2 + wb + 2) << c.align;
    const QRect got = Extent(Done(), Qt::red);
    EXPECT_EQ(got.size(), QSize(w, h)) << c.align;
    EXPECT_NEAR(got.left(), 11 + wa, 1) << c.align;
    EXPECT_NEAR(got.top(), 10 + c.top, 1) << c.align;
    EXPECT_TRUE(Extent(img_, Qt::green).isEmpty()) << c.align;  // only the image asked for
  }

  // Printing keeps the room but draws no image-list picture.
  Reset(false);
  TGraphicsHTMLArgs print = Args("a<IMG SRC=\"IDX:0\">b");
  print.ImageList = &list;
  print.Print = true;
  TGraphicsHTMLResults pr;
  GraphicsDrawHTML(g(), print, pr);
  EXPECT_FLOAT_EQ(pr.XSize, wa + w + 2 + wb + 2);
  EXPECT_TRUE(Extent(Done(), Qt::green).isEmpty());

  // An index past the list, or no list at all: nothing drawn, no room taken.
  for (const char* src : {"IDX:2", "IDX:0"}) {
    Reset(false);
    TGraphicsHTMLArgs a = Args(std::string("a<IMG SRC=\"") + src + "\">b");
    if (std::string(src) != "IDX:0") a.ImageList = &list;
    TGraphicsHTMLResults r;
    GraphicsDrawHTML(g(), a, r);
    EXPECT_FLOAT_EQ(r.XSize, wa + wb + 2) << src;
    Done();
    EXPECT_TRUE(Extent(img_, Qt::green).isEmpty() && Extent(img_, Qt::red).isEmpty()) << src;
  }
}

TEST_F(GraphicsHtml, LeadingBlanksOfEveryLineAreDropped) {
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(), Args("   first<BR>    second"), r);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Text, "first");
  EXPECT_EQ(runs[1].Text, "second");
  EXPECT_FLOAT_EQ(runs[0].Rect.Left, 11);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, 11);
  EXPECT_EQ(r.LineCount, 2);
}

TEST_F(GraphicsHtml, EscapedTagsInARunAreShownAsText) {
  TGraphicsHTMLResults escaped, plain;
  TGraphicsHTMLArgs a = Args("x &lt;/b&gt; y");
  a.WordWrap = false;  // one run
  GraphicsDrawHTML(g(), a, escaped);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text, "x </b> y");
  GraphicsDrawHTML(g(), Args("x y"), plain);
  EXPECT_FLOAT_EQ(escaped.YSize, plain.YSize);
  EXPECT_EQ(escaped.LineCount, 1);
}

// A numeric reference right before a non-ASCII character takes that whole character as its end.
TEST_F(GraphicsHtml, ANumericReferenceEndsAtAWholeCharacter) {
  TGraphicsHTMLResults r;
  TGraphicsHTMLArgs a = Args("caf&#233\u00E9 ok &#65\u4E2Dx");
  a.WordWrap = false;  // one run
  GraphicsDrawHTML(g(), a, r);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text, "caf\u00E9 ok Ax");
}

TEST_F(GraphicsHtml, IndentAndOffsetTagsMoveThePen) {
  TGraphicsHTMLResults r;
  // IND: x from the layout's left edge, unless the line is already past it.
  GraphicsDrawHTML(g(), Args("a<IND x=\"50\">b<IND x=\"1\">c"), r);
  auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, 60);
  EXPECT_FLOAT_EQ(runs[2].Rect.Left, 60 + W("b"));
  // OFS: the pen at x itself, and the following lines start x further in until "</O>".
  log_.clear();
  GraphicsDrawHTML(g(), Args("<OFS x=\"40\">c<BR>d</OFS><BR>e"), r);
  runs = Calls("text");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FLOAT_EQ(runs[0].Rect.Left, 40);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, 11 + 40);
  EXPECT_FLOAT_EQ(runs[2].Rect.Left, 11);
}

TEST_F(GraphicsHtml, TheApiStateComesBackAfterColoursFontsAndBackgrounds) {
  g().SetFillColor(0x123456);
  g().SetFillKind(gfkGradient);
  g().SetStrokeColor(0x654321);
  g().SetStrokeKind(gskNone);
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(),
                   Args("<P BGCOLOR=\"#00FF00\"><FONT COLOR=\"clRed\" BGCOLOR=\"#0000FF\" SIZE=\"5\" FACE=\"Serif\">"
                        "<b>big</b></FONT></P><HR COLOR=\"#FF0000\"><LI TYPE=\"SQUARE\">x"),
                   r);
  EXPECT_EQ(g().Fill().Color(), 0x123456);
  EXPECT_EQ(g().Fill().Kind(), gfkGradient);
  EXPECT_EQ(g().Stroke().Color(), 0x654321);
  EXPECT_EQ(g().Stroke().Kind(), gskNone);
  EXPECT_EQ(g().Font().Name(), "DejaVu Sans");
  EXPECT_EQ(g().Font().Style(), 0);
  EXPECT_EQ(g().Font().Size(), 10);
  // "clRed" is a colour name: the bold run is drawn red.
  bool red = false;
  for (const auto& t : Calls("text")) red |= t.Text == "big" && t.Color == 0x0000FF;
  EXPECT_TRUE(red);
}

// The room a subscript adds below its line is not the line's: the rule stays under the text.
TEST_F(GraphicsHtml, ARuleSitsUnderTheTextOfALineWithASubscript) {
  auto ruleY = [this](const std::string& text) {
    log_.clear();
    TGraphicsHTMLResults r;
    GraphicsDrawHTML(g(), Args(text), r);
    const auto lines = Calls("line");
    return lines.size() == 1 ? lines[0].Rect.Top : -1.0f;
  };
  const float plain = ruleY("x<HR>");
  ASSERT_GT(plain, 10);
  EXPECT_FLOAT_EQ(ruleY("x<SUB>2</SUB><HR>"), plain);
}

TEST_F(GraphicsHtml, SizeThreeIsATwelvePixelFont) {
  TGraphicsHTMLResults small, three;
  GraphicsDrawHTML(g(), Args("<FONT SIZE=\"3\">Hg</FONT>"), three);
  g().SetFontSize(9);  // 12 pixels at 96 per inch
  GraphicsDrawHTML(g(), Args("Hg"), small);
  EXPECT_FLOAT_EQ(three.XSize, small.XSize);
}

// The picture of an anchor under the test point shows its ALT picture (a name in the container).
TEST_F(GraphicsHtml, AnAnchorPictureUnderThePointShowsItsAltPicture) {
  TPictureContainer box;
  for (auto [name, colour] : {std::pair{"Pic", QColor(Qt::red)}, std::pair{"Over", QColor(Qt::green)}}) {
    auto* item = box.Items()->Add();
    item->SetName(name);
    std::istringstream in(test::SolidPng(20, 10, colour));
    item->Picture()->LoadFromStream(in);
  }
  const std::string text = "<a href=\"Target\"><img src=\"pic\" alt=\"over\"></a>";
  for (const bool over : {true, false}) {
    SCOPED_TRACE(over ? "point on the picture" : "point elsewhere");
    Reset(false);
    TGraphicsHTMLArgs a = Args(text);
    a.PictureContainer = &box;
    a.XPos = over ? 11 + 5 : 150;
    a.YPos = 15;
    TGraphicsHTMLResults r;
    EXPECT_EQ(GraphicsDrawHTML(g(), a, r), over);
    EXPECT_EQ(r.AnchorVal, over ? "Target" : "");
    Done();
    EXPECT_EQ(Count(QRect(11, 10, 20, 10), QColor(Qt::green)), over ? 200 : 0);
    EXPECT_EQ(Count(QRect(11, 10, 20, 10), QColor(Qt::red)), over ? 0 : 200);
  }
}

// A nested item's bullet and text move in by a level each, as its line's width counts them.
TEST_F(GraphicsHtml, NestedListItemsMoveInByTheirLevel) {
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(), Args("<UL><LI>a</LI><UL><LI>b</LI></UL></UL>"), r);
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].Text, "\u2022");  // odd level
  EXPECT_FLOAT_EQ(runs[0].Rect.Left, 11);
  EXPECT_FLOAT_EQ(runs[1].Rect.Left, 11 + 12);
  EXPECT_EQ(runs[2].Text, "o");  // even level
  EXPECT_FLOAT_EQ(runs[2].Rect.Left, 11 + 12);
  EXPECT_EQ(runs[3].Text, "b");
  EXPECT_FLOAT_EQ(runs[3].Rect.Left, 11 + 24);
  EXPECT_FLOAT_EQ(r.XSize, 24 + W("b") + 2);
}

// While a paragraph with a background is open, each line's box is outlined in the current fill colour.
TEST_F(GraphicsHtml, AParagraphBackgroundOutlinesItsLinesInTheFillColour) {
  g().SetFillColor(0x123456);
  TGraphicsHTMLResults r;
  GraphicsDrawHTML(g(), Args("<P BGCOLOR=\"#00FF00\" BGCOLORTO=\"#0000FF\">one<BR>two</P>"), r);
  const auto frames = Calls("frame");
  ASSERT_FALSE(frames.empty());
  const float gh = g().CalculateTextHeight("gh");
  EXPECT_FLOAT_EQ(frames.back().Rect.Left, 10);
  EXPECT_FLOAT_EQ(frames.back().Rect.Right, 190);
  EXPECT_FLOAT_EQ(frames.back().Rect.Top, 10 + gh);
  EXPECT_EQ(frames.back().Color, 0x123456);
  EXPECT_TRUE(Calls("fill").empty());  // with BGCOLORTO nothing is filled
}

TEST_F(GraphicsHtml, HighlightsInMarkupSkipTagsAndCloseAroundFontEnds) {
  struct Case {
    const char* text;
    const char* hit;
    const char* out;
  } cases[] = {
      {"<b>ab</b>cd</p>", "bc", "<b>a<HI>b</b>c</HI>d</p>"},
      {"<font color=\"red\">ab</font>cd</p>", "BC", "<font color=\"red\">a<HI>b</HI><HI></font>c</HI>d</p>"},
      {"a&amp;b</p>", "&b", "a<HI>&amp;b</HI></p>"},
      {"<hi>old</hi> old</p>", "new", "old old</p>"},  // old marks of the tag go first
  };
  for (const Case& c : cases) EXPECT_EQ(HilightHTML(c.text, c.hit, "hi", false), c.out) << c.text;
  // A plain text is escaped around its marks; with DoCase the letter case must match.
  EXPECT_EQ(HilightHTML("a<b", "b", "hi", false), "a&lt;<HI>b</HI>");
  EXPECT_EQ(HilightHTML("Bb", "b", "hi", true), "B<HI>b</HI>");
  EXPECT_EQ(HilightHTML("Bb", "b", "hi", false), "<HI>B</HI><HI>b</HI>");
  EXPECT_EQ(StripTags("a<b>c</b>d<e"), "acd<e");
}

// The rule drawn on a white image: one row from the line's left edge to its right, in COLOR, black without it.
TEST_F(GraphicsHtml, ARuleIsOneRowAcrossTheLineInItsColour) {
  const struct {
    const char* text;
    QColor colour;
  } cases[] = {{"x<HR COLOR=\"#FF0000\">y", QColor(255, 0, 0)},
               {"x<HR COLOR=\"clBlue\">y", QColor(0, 0, 255)},
               {"x<HR>y", QColor(0, 0, 0)}};
  for (const auto& c : cases) {
    Reset(false, 200, 60);
    TGraphicsHTMLResults r;
    TGraphicsHTMLArgs a = Args(c.text);
    a.Rect = TRectF{10, 5, 190, 55};
    GraphicsDrawHTML(g(), a, r);
    Done();
    // The rule's row: the one with the most painted pixels right of the text's glyphs.
    int row = -1, most = 0;
    for (int y = 0; y < 60; ++y) {
      int n = 0;
      for (int x = 30; x < 200; ++x) n += At(x, y) != QColor(Qt::white);
      if (n > most) most = n, row = y;
    }
    ASSERT_GE(row, 0) << c.text << ": no rule";
    // The line's box starts a pixel inside the layout rectangle, as its text does.
    int wrong = 0, first = -1;
    for (int x = 11; x < 190; ++x)
      if (At(x, row) != c.colour) ++wrong, first = first < 0 ? x : first;
    EXPECT_EQ(wrong, 0) << c.text << ": row " << row << ", first at column " << first;
    EXPECT_EQ(At(10, row).name(), "#ffffff") << c.text;
    EXPECT_EQ(At(190, row).name(), "#ffffff") << c.text;
    EXPECT_EQ(Count(QRect(30, 0, 170, 60), c.colour), 160) << c.text << ": nothing else of that colour";
  }
}

// The body's colour fills the layout rectangle with its left edge moved two pixels further left.
TEST_F(GraphicsHtml, TheBodyColourFillsFromTwoPixelsLeftOfTheLayout) {
  Reset(false, 200, 60);
  TGraphicsHTMLResults r;
  TGraphicsHTMLArgs a = Args("<BODY BGCOLOR=\"#0000FF\">x");
  a.Rect = TRectF{10, 5, 190, 55};
  GraphicsDrawHTML(g(), a, r);
  Done();
  auto at = [this](int x, int y) { return At(x, y).name().toStdString(); };
  const std::string blue = "#0000ff", white = "#ffffff";
  // The glyph of "x" sits at the top left; the columns and rows checked keep clear of it.
  for (int y : {5, 30, 54}) {
    EXPECT_EQ(at(7, y), white) << "row " << y;
    EXPECT_EQ(at(8, y), blue) << "row " << y;
    EXPECT_EQ(at(9, y), blue) << "row " << y;
    EXPECT_EQ(at(189, y), blue) << "row " << y;
    EXPECT_EQ(at(190, y), white) << "row " << y;
  }
  for (int x : {8, 100, 189}) {
    EXPECT_EQ(at(x, 4), white) << "column " << x;
    EXPECT_EQ(at(x, 55), white) << "column " << x;
  }
}

}  // namespace
}  // namespace tidewell
