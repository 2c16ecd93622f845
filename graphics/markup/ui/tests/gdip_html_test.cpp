// The caption renderer: layout, measuring, hit-testing and drawing, on bitmaps with the test fonts.

#include <QImage>

#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"
#include "graphics/markup/html_markup.h"
#include "graphics/markup/ui/gdip_html.h"

namespace tidewell {
namespace gdip_html_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

class TBlock : public TPersistent, public IGDIPFillPicture {
 public:
  TBlock(int w, int h, ARGB c) : W(w), H(h), Color(c) {}
  TPersistent* Object() override { return this; }
  bool Empty() const override { return W == 0; }
  int PixelWidth() const override { return W; }
  int PixelHeight() const override { return H; }
  void AssignPicture(const IGDIPFillPicture&) override {}
  void SetOnPictureChange(std::function<void()>) override {}
  void GDIPDraw(TGPGraphics* g, const TGPRectF& R) override {
    Drawn.push_back(R);
    TGPSolidBrush brush(Color);
    g->FillRectangle(&brush, R);
  }
  void GDIPFillTiled(TGPGraphics*, TGPGraphicsPath*, const TGPRectF&) override {}
  void SavePictureToStream(std::ostream&) const override {}
  void LoadPictureFromStream(std::istream&) override {}
  int W, H;
  ARGB Color;
  std::vector<TGPRectF> Drawn;
};

struct Container : IGDIPPictureContainer {
  TBlock Pic{20, 10, 0xFF00FF00};
  TBlock Tall{20, 40, 0xFF0000FF};
  TBlock Over{20, 10, 0xFFFF0000};
  // Names are found whatever their letter case, as the picture container finds them.
  IGDIPFillPicture* FindPicture(const std::string& name) override {
    const std::string n = MarkupUpper(name);
    return n == "PIC" ? &Pic : n == "TALL" ? &Tall : n == "OVER" ? &Over : nullptr;
  }
};

class Html : public GpTest {
 protected:
  Html() {
    InitGraphicsLibrary();
    NewCanvas(300, 200);
    args_.Font.Name = "DejaVu Sans";
    args_.Font.Size = 10;
    args_.Font.Color = 0;
    args_.Rect = CanvasRect{0, 0, 300, 200};
  }
  ~Html() override { FinalizeGraphicsLibrary(); }
  int GH() { return g_->TextHeight("gh", args_.Font); }
  int W(const std::string& s) {
    CanvasRect r{0, 0, 10000, 10000};
    g_->DrawText(s, -1, clNone, TGPGraphics::DT_CALCRECT, args_.Font, r);
    return r.Right;
  }
  bool Draw(const std::string& text) {
    args_.Text = text;
    return GDIPDrawHTML(g_.get(), args_, res_);
  }
  // Lines laid out for the text, from the measured height.
  int Lines(const std::string& text) {
    args_.CheckHeight = true;
    Draw(text);
    args_.CheckHeight = false;
    return (res_.YSize - 2) / GH();
  }
  TGDIPHTMLArgs args_;
  TGDIPHTMLResults res_;
};

TEST_F(Html, EmptyText) {
  EXPECT_FALSE(Draw(""));
  EXPECT_EQ(res_.YSize, GH() + 2);
  EXPECT_EQ(res_.XSize, 0);
  EXPECT_EQ(res_.StripVal, "");
}

TEST_F(Html, MeasuresOneLineAndItsWidth) {
  args_.CheckHeight = true;
  Draw("Hello <b>world</b>");
  EXPECT_EQ(res_.YSize, GH() + 2);
  CanvasFont bold = args_.Font;
  bold.Style = fsBold;
  CanvasRect r{0, 0, 10000, 10000};
  g_->DrawText("world", -1, clNone, TGPGraphics::DT_CALCRECT, bold, r);
  EXPECT_NEAR(res_.XSize, W("Hello ") + r.Right + 2, 1);
  EXPECT_EQ(res_.StripVal, "Hello world");
}

TEST_F(Html, StripValCollectsRunsAndBreaksOfEachPass) {
  args_.CheckHeight = true;
  Draw("a<BR>b<z>c</z>");
  EXPECT_EQ(res_.StripVal, "a\rbc");  // hidden text is kept in the stripped text
  args_.CheckHeight = false;
  Draw("a<BR>b");
  EXPECT_EQ(res_.StripVal, "a\ra\rbb");  // measuring and drawing passes both collect
}

// A numeric reference right before a non-ASCII character takes that whole character as its end.
TEST_F(Html, ANumericReferenceEndsAtAWholeCharacter) {
  args_.CheckHeight = true;
  Draw("caf&#233\u00E9 ok &#65\u4E2Dx");
  EXPECT_EQ(res_.StripVal, "caf\u00E9 ok Ax");
}

TEST_F(Html, CheckHeightMeasuresEveryLineOtherwiseDrawingStops) {
  args_.Rect = CanvasRect{0, 0, 300, 2 * GH() + 1};
  args_.CheckHeight = true;
  Draw("a<BR>b<BR>c<BR>d");
  EXPECT_EQ(res_.YSize, 4 * GH() + 2);
  args_.CheckHeight = false;
  Draw("a<BR>b<BR>c<BR>d");
  EXPECT_EQ(res_.YSize, 2 * GH() + 2);  // the third line would not fit
}

TEST_F(Html, WordWrapping) {
  const int narrow = W("aa bb") - 2;
  args_.Rect = CanvasRect{0, 0, narrow, 200};
  EXPECT_EQ(Lines("aa bb"), 2);
  EXPECT_EQ(Lines("aa bb cc"), 3);
  // A word split by tags is never broken between its parts.
  args_.Rect = CanvasRect{0, 0, W("ab") + 5, 200};
  EXPECT_EQ(Lines("ab<b>cd</b>"), 1);
  EXPECT_EQ(Lines("ab cd"), 2);
  // A word wider than the rectangle is not broken inside; it joins the line it starts on and ends it.
  args_.Rect = CanvasRect{0, 0, W("aa ") + 4, 200};
  EXPECT_EQ(Lines("extraordinarily"), 1);
  EXPECT_EQ(Lines("aa extraordinarily bb"), 2);
  EXPECT_EQ(Lines("aa bb extraordinarily"), 2);
  // Without word wrapping only some tags end a line.
  args_.WordWrap = false;
  args_.Rect = CanvasRect{0, 0, W("one two") + 2, 200};
  EXPECT_EQ(Lines("one two three four"), 1);
  for (const char* end : {"<BR>", "</P>", "</LI>", "<UL>", "<HR>"})
    EXPECT_EQ(Lines(std::string("one") + end + "two"), 2) << end;
  EXPECT_EQ(Lines("one<P>two"), 1);
  EXPECT_EQ(Lines("<LI>one<LI>two"), 2);  // a second item starts a new line
}

TEST_F(Html, LineSpacingBetweenLinesOnly) {
  args_.LineSpacing = 3;
  args_.CheckHeight = true;
  Draw("a<BR>b");
  EXPECT_EQ(res_.YSize, 2 * GH() + 3 + 2);
}

TEST_F(Html, AnchorHitTesting) {
  const std::string text = "Go <a href=\"Target\" title=\"Tip\">here</a> now";
  args_.CheckAnchor = true;
  args_.XPos = 1 + W("Go ") + 3;
  args_.YPos = GH() / 2;
  res_.AnchorVal = "keep";
  EXPECT_TRUE(Draw(text));
  EXPECT_EQ(res_.AnchorVal, "Target");
  EXPECT_EQ(res_.FocusAnchor, "Tip");
  EXPECT_EQ(res_.MouseLink, 1);
  EXPECT_EQ(res_.HyperLinks, 1);
  EXPECT_NEAR(res_.HoverRect.Left, 1 + W("Go "), 1);
  EXPECT_NEAR(res_.HoverRect.Right, 1 + W("Go ") + W("here"), 1);
  // Elsewhere: the incoming value stays.
  res_.AnchorVal = "keep";
  args_.XPos = 1 + W("Go here ") + 3;
  EXPECT_FALSE(Draw(text));
  EXPECT_EQ(res_.AnchorVal, "keep");
  EXPECT_EQ(res_.MouseLink, -1);
  // Without a title the focus anchor is empty.
  args_.XPos = 1 + W("Go ") + 3;
  EXPECT_TRUE(Draw("Go <a href=\"T2\">here</a>"));
  EXPECT_EQ(res_.AnchorVal, "T2");
  EXPECT_EQ(res_.FocusAnchor, "");
}

// Anchor text counts as hit only in a band one text line high at the bottom of its line box (moved up by the
// baseline offset of a top- or middle-aligned picture); the horizontal match alone is not enough.
TEST_F(Html, AnchorTextIsHitOnlyInsideItsLinesBand) {
  args_.CheckAnchor = true;
  const int gh = GH();
  const std::string twoLines = "Go <a href=\"Target\">here</a> now<BR>under the anchor";
  args_.XPos = 1 + W("Go ") + 3;  // over "here", and over "under" on the second line
  struct Case {
    const char* what;
    int y;
    bool hit;
  };
  const Case cases[] = {
      {"inside the first line", gh / 2, true},
      {"on the first line's last row", gh - 1, true},
      {"on the first line's top row (the band is open)", 0, false},
      {"on the second line, below the anchor", gh + gh / 2, false},
      {"below all the text", 2 * gh + 5, false},
      {"above the text", -3, false},
  };
  for (const Case& c : cases) {
    args_.YPos = c.y;
    EXPECT_EQ(Draw(twoLines), c.hit) << "whether the anchor is hit " << c.what << " (y " << c.y << ")";
  }

  // A picture 40 high makes the line box 40 high with the text at its top: the band is the box's bottom
  // text line, unless the picture is aligned to the top (the band moves up to the text).
  Container pictures;
  args_.PictureContainer = &pictures;
  ASSERT_GT(pictures.Tall.H, 2 * gh);
  args_.XPos = 1 + pictures.Tall.W + 3;  // over "link"
  struct Tall {
    const char* what;
    const char* align;
    int y;
    bool hit;
  };
  const Tall tall[] = {
      {"on the text at the top of a tall line", "", gh / 2, false},
      {"at the bottom of a tall line", "", 40 - gh / 2, true},
      {"on the text of a top-aligned tall line", " align=\"top\"", gh / 2, true},
      {"at the bottom of a top-aligned tall line", " align=\"top\"", 40 - gh / 2, false},
  };
  for (const Tall& c : tall) {
    args_.YPos = c.y;
    const std::string text = std::string("<img src=\"tall\"") + c.align + "><a href=\"T\">link</a>";
    EXPECT_EQ(Draw(text), c.hit) << "whether the anchor is hit " << c.what << " (y " << c.y << ")";
  }
}

// The picture of an anchor under the test point is hit while it is drawn too, and shows its ALT picture.
TEST_F(Html, AnAnchorPictureUnderThePointShowsItsAltPicture) {
  Container c;
  args_.PictureContainer = &c;
  const std::string text = "go <a href=\"Target\"><img src=\"pic\" alt=\"over\"></a>";
  args_.XPos = 1 + W("go ") + 5;
  args_.YPos = 5;
  res_.AnchorVal = "keep";
  EXPECT_TRUE(Draw(text));
  EXPECT_EQ(res_.AnchorVal, "Target");
  EXPECT_TRUE(c.Pic.Drawn.empty());
  ASSERT_EQ(c.Over.Drawn.size(), 1u);
  EXPECT_NEAR(c.Over.Drawn[0].X, 1 + W("go "), 1);
  // Elsewhere the picture itself.
  args_.XPos = 250;
  res_.AnchorVal = "keep";
  EXPECT_FALSE(Draw(text));
  EXPECT_EQ(res_.AnchorVal, "keep");
  EXPECT_EQ(c.Pic.Drawn.size(), 1u);
  EXPECT_EQ(c.Over.Drawn.size(), 1u);
}

TEST_F(Html, FocusedAnchorGivesItsTargetWhenDrawn) {
  args_.FocusLink = 1;
  Draw("<a href=\"one\">1</a> <a href=\"two\">2</a>");
  EXPECT_EQ(res_.FocusAnchor, "two");
  EXPECT_EQ(res_.HyperLinks, 2);
}

int CountPixels(const std::function<ARGB(int, int)>& at, int w, int h, const std::function<bool(ARGB)>& pred) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += pred(at(x, y));
  return n;
}

TEST_F(Html, ColoursRulesBulletsAndPictures) {
  auto at = [this](int x, int y) { return Pixel(x, y); };
  auto red = [](ARGB c) { return GetRed(c) > 200 && GetGreen(c) < 80 && GetBlue(c) < 80; };
  auto green = [](ARGB c) { return GetGreen(c) > 200 && GetRed(c) < 80 && GetBlue(c) < 80; };
  Draw("<font color=\"clRed\">Red</font> black");
  Keep("html_colour");
  EXPECT_GT(CountPixels(at, 300, 200, red), 10);
  NewCanvas(300, 200);
  args_.SuppressColors = true;
  Draw("<font color=\"clRed\">Red</font>");
  EXPECT_EQ(CountPixels(at, 300, 200, red), 0);
  args_.SuppressColors = false;
  // A rule one pixel below the line box.
  NewCanvas(300, 200);
  Draw("above<HR>below");
  const int gh = GH();
  EXPECT_EQ(Pixel(150, gh + 1), 0xFF000000u);
  // The room a subscript adds below the line is not the line's: the rule stays under the text.
  NewCanvas(300, 200);
  Draw("x<SUB>2</SUB><HR>below");
  EXPECT_EQ(Pixel(150, gh + 1), 0xFF000000u);
  // Square bullets in their colour, 8 x 8 at (pen, top + 2).
  NewCanvas(300, 200);
  Draw("<UL><LI type=\"square\" color=\"#00FF00\">item</LI></UL>");
  Keep("html_bullet");
  EXPECT_GT(CountPixels(at, 300, 200, green), 40);
  // Pictures from the container and the image list.
  NewCanvas(300, 200);
  Container c;
  args_.PictureContainer = &c;
  TVgImageList list(6, 6);
  QImage img(6, 6, QImage::Format_ARGB32);
  img.fill(QColor(255, 0, 0));
  list.Add(img);
  args_.Images = &list;
  Draw("x<IMG src=\"pic\">y<IMG src=\"idx:0\"><IMG src=\"IDX:5\"><IMG src=\"missing\">");
  Keep("html_pictures");
  ASSERT_EQ(c.Pic.Drawn.size(), 1u);
  EXPECT_NEAR(c.Pic.Drawn[0].X, 1 + W("x"), 1);
  EXPECT_EQ(CountPixels(at, 300, 200, red), 36);
  // A named picture at the size asked for.
  NewCanvas(300, 200);
  Draw("<IMG src=\"pic\" width=\"40\" height=\"4\">");
  EXPECT_FLOAT_EQ(c.Pic.Drawn.back().Width, 40);
}

// An item without a type gets the "Symbol" font's bullet on odd levels (a round dot, not a middle dot) and "o"
// on even ones, one indent unit further in.
TEST_F(Html, ListItemsWithoutATypeGetSymbolBullets) {
  Draw("<UL><LI>a</LI><UL><LI>b</LI></UL></UL>");
  Keep("html_symbol_bullets");
  const int gh = GH();
  auto ink = [this](int x0, int y0, int gh) {
    int n = 0;
    for (int y = y0; y < y0 + gh; ++y)
      for (int x = x0; x < x0 + 12; ++x) n += GetRed(Pixel(x, y)) < 100;
    return n;
  };
  // Lines: "<UL>" alone, the first item, "<UL>" alone, the second item.
  const int first = ink(1, gh, gh), second = ink(1 + 12, 3 * gh, gh);
  EXPECT_GE(first, 9) << "a bullet, not a middle dot";
  EXPECT_GT(second, first) << "an o";
  EXPECT_EQ(ink(1, 3 * gh, gh), 0) << "nothing where the first level's bullet was";
}

TEST_F(Html, PlainWordsInOneFontAreDrawnTogetherAndTheRestWhereMeasured) {
  // Ink columns of the first line: where something darker than mid-grey was drawn.
  auto inkColumns = [this] {
    std::vector<bool> ink(300, false);
    for (int x = 0; x < 300; ++x)
      for (int y = 0; y < GH(); ++y)
        if (GetRed(Pixel(x, y)) < 128 && GetGreen(Pixel(x, y)) < 128) ink[x] = true;
    return ink;
  };
  auto firstInkFrom = [](const std::vector<bool>& ink, int from) {
    for (int x = std::max(from, 0); x < int(ink.size()); ++x)
      if (ink[x]) return x;
    return -1;
  };
  // A line of plain words, as one text, ends where its words were measured to end.
  Draw("mmm mmm mmm mmm");
  std::vector<bool> ink = inkColumns();
  int last = 299;
  while (last > 0 && !ink[last]) --last;
  EXPECT_NEAR(last, W("mmm mmm mmm mmm"), 3);
  // Text after a picture starts after the picture, and text after a font change at its measured place.
  NewCanvas(300, 200);
  Container c;
  c.Pic.Color = 0xFF00FF00;
  args_.PictureContainer = &c;
  Draw("mm <IMG src=\"pic\">mm <b>mm</b> mm");
  Keep("html_batches");
  ink = inkColumns();
  ASSERT_EQ(c.Pic.Drawn.size(), 1u);
  const int picEnd = int(c.Pic.Drawn[0].X + c.Pic.Drawn[0].Width);
  // Each run's ink starts this far right of its pen (the layer's side padding and the glyph's bearing).
  const int lead = firstInkFrom(ink, 0) - int(c.Pic.Drawn[0].X - W("mm "));
  EXPECT_NEAR(firstInkFrom(ink, picEnd), picEnd + lead, 1) << "the word after the picture";
  EXPECT_EQ(firstInkFrom(ink, int(c.Pic.Drawn[0].X)), firstInkFrom(ink, picEnd)) << "nothing drawn over the picture";
  const int boldAt = picEnd + W("mm ");
  EXPECT_NEAR(firstInkFrom(ink, boldAt + 1), boldAt + lead, 1) << "the bold word";
}

TEST_F(Html, ErrorZigzagAndShadow) {
  auto at = [this](int x, int y) { return Pixel(x, y); };
  auto red = [](ARGB c) { return GetRed(c) > 150 && GetGreen(c) < 100; };
  Draw("<E>wrong</E>");
  Keep("html_error");
  EXPECT_GT(CountPixels(at, 300, 200, red), 10);
  NewCanvas(300, 200);
  args_.ShadowOffset = 2;
  args_.ShadowColor = 0x00FF00;
  Draw("<SHAD>shadow</SHAD>");
  EXPECT_GT(CountPixels(at, 300, 200, [](ARGB c) { return GetGreen(c) > 150 && GetRed(c) < 100; }), 10);
}

TEST_F(Html, SystemIconStandIns) {
  int size = -1;
  DrawSystemIcon(g_.get(), 0, 0, size, 1, false, false, false, "12");  // a system image-list index: none here
  EXPECT_EQ(size, 0);
  DrawSystemIcon(g_.get(), 0, 0, size, 1, false, false, false, "/");
  EXPECT_EQ(size, 16);
  DrawSystemIcon(g_.get(), 0, 0, size, 1, false, false, true, "/no/such/file.txt");
  EXPECT_EQ(size, 32);
  // In a caption the icon takes its room on the line.
  args_.CheckHeight = true;
  Draw("<IMG src=\"LSYS:/\">");
  EXPECT_EQ(res_.XSize, 32 + 2);
  Draw("<IMG src=\"ssys:7\">");
  EXPECT_EQ(res_.XSize, 2);  // a line of no width
}

TEST_F(Html, FullCaptionLooksRight) {
  args_.Rect = CanvasRect{0, 0, 300, 200};
  Draw(
      "<b>Smooth</b> caption with <font color=\"clNavy\" size=\"4\">colour</font>, a "
      "<a href=\"x\">link</a><BR><UL><LI>first<LI type=\"circle\" color=\"clRed\">second</UL>"
      "H<sub>2</sub>O and x<sup>2</sup> <E>speling</E> &copy; &#x263a;<HR>end");
  Keep("html_full");
  EXPECT_GT(res_.YSize, 4 * GH());
}

}  // namespace
}  // namespace gdip_html_test
}  // namespace tidewell
