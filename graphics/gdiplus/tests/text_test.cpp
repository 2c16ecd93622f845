// Measuring and drawing text through the static set, with the test fonts (DejaVu and Liberation only).

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell::static_gdiplus::test {
namespace {

// Checks text layout and drawing by rendering small strings on an off-screen canvas and reading
// back sizes and pixels. Most tests start with a fresh canvas, call the graphics wrapper, then
// compare either a measured box or the columns holding dark ink with an expected range. The brush
// test compares pixel colours with a plain fill, and the last test compares widths with those an
// external Python process computes. The canvas and graphics object are shared through the fixture,
// so ink stays until the next new canvas and an emptiness check has to run before any real
// drawing.
class Text : public GpTest {
 protected:
  // The default all-zero layout sets no limit on width or height, so the box is the text's natural
  // size on one line.
  TGPRectF Measure(const std::string& text, TGPFont* font, TGPStringFormat* format = nullptr,
                   TGPRectF layout = {0, 0, 0, 0}) {
    TGPRectF box;
    EXPECT_EQ(g_->MeasureString(text, -1, font, layout, format, box), Ok);
    return box;
  }
  // Columns that hold ink (red below 128) in row band [y0, y1).
  std::vector<int> InkColumns(int y0, int y1) {
    // Each column is added at most once and in ascending order, so front() is the left edge of the
    // ink, back() the right edge and their difference its extent. It only works for dark text on a
    // canvas whose red is high.
    std::vector<int> cols;
    for (int x = 0; x < bmp_->Pixels().width(); ++x)
      for (int y = y0; y < y1; ++y)
        if (Red(x, y) < 128) {
          cols.push_back(x);
          break;
        }
    return cols;
  }
};

TEST_F(Text, MeasureAddsASixthOfTheEmEachSideAndSkipsTrailingSpaces) {
  NewCanvas(400, 100);
  TGPFont font("Arial", 15);  // 20 px em
  // With a 20 px em the padding is 20 / 6 = 3.33 px on each side, 6.67 px in all, which is the
  // difference checked against the typographic format below.
  const TGPRectF ab = Measure("ab", &font);
  std::unique_ptr<TGPStringFormat> typo;
  {
    GpStringFormat* handle = nullptr;
    ASSERT_EQ(GdipStringFormatGetGenericTypographic(&handle), Ok);
    typo = std::make_unique<TGPStringFormat>(handle, Ok);
  }
  const TGPRectF bare = Measure("ab", &font, typo.get());
  EXPECT_NEAR(ab.Width - bare.Width, 20.0 / 3, 0.01);
  EXPECT_GT(ab.Height, 20);
  EXPECT_EQ(Measure("ab   ", &font).Width, ab.Width);
  TGPStringFormat trailing(StringFormatFlags::MeasureTrailingSpaces);
  // Three Arial spaces at a 20 px em are about 3 x 5.6 = 16.7 px, so a margin of 10 shows they are
  // counted without depending on exact metrics.
  EXPECT_GT(Measure("ab   ", &font, &trailing).Width, ab.Width + 10);
  EXPECT_EQ(Measure("", &font).Width, 0);
}

TEST_F(Text, DrawTextCalculatesWithTheTrailingSpaceAsAnIAndDrawsNothing) {
  NewCanvas(200, 60);
  CanvasFont f;
  f.Name = "Arial";
  f.Size = 12;
  CanvasRect r{10, 10, 11, 11};
  // The rectangle comes in only 1 px wide and high; the calculation rewrites Right and Bottom, so
  // the starting size must not limit the result.
  const int h = g_->DrawText("ab ", -1, clNone, TGPGraphics::DT_CALCRECT, f, r);
  CanvasRect plain{10, 10, 11, 11};
  g_->DrawText("abi", -1, clNone, TGPGraphics::DT_CALCRECT, f, plain);
  CanvasRect noSpace{10, 10, 11, 11};
  g_->DrawText("ab", -1, clNone, TGPGraphics::DT_CALCRECT, f, noSpace);
  EXPECT_EQ(r.Right, plain.Right);
  EXPECT_GT(r.Right, noSpace.Right);
  EXPECT_EQ(h, r.Bottom - r.Top);
  EXPECT_GT(h, 14);
  // Covers all three calculating calls at once, and must come before the real drawing below, which
  // puts ink on the same canvas.
  EXPECT_TRUE(InkColumns(0, 60).empty());
  // Without the flag the text is drawn at the rectangle's corner.
  CanvasRect at{10, 10, 100, 40};
  g_->DrawText("ab", -1, clNone, 0, f, at);
  const auto ink = InkColumns(0, 60);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.front(), 10);
  EXPECT_LT(ink.front(), 20);
}

// A background colour fills the measured box; the text is drawn over it unless only the size is asked for.
TEST_F(Text, DrawTextWithABackgroundFillsTheBoxAndDrawsTheTextOverIt) {
  CanvasFont f;
  f.Name = "Arial";
  f.Size = 14;
  f.Color = clBlack;
  const TColor yellow = 0x00FFFF;  // BGR
  for (const bool calculateOnly : {false, true}) {
    SCOPED_TRACE(calculateOnly ? "calculate flag" : "no calculate flag");
    NewCanvas(200, 60);
    CanvasRect r{10, 10, 190, 50};
    const int h = g_->DrawText("Hello", -1, yellow, calculateOnly ? TGPGraphics::DT_CALCRECT : 0, f, r);
    EXPECT_GT(h, 14);
    // The fill: yellow inside the measured box, left white outside it.
    int filled = 0;
    // The bounds are read from r after the call. Glyphs hide some of the yellow, so half of the
    // scanned pixels is enough.
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left + 1; x < r.Right; ++x)
        if (Red(x, y) > 200 && GetGreen(Pixel(x, y)) > 200 && GetBlue(Pixel(x, y)) < 60) ++filled;
    EXPECT_GT(filled, (r.Right - r.Left - 1) * (r.Bottom - r.Top) / 2);
    // White and yellow differ only in blue, so blue is the channel that shows the fill stopped.
    EXPECT_GT(GetBlue(Pixel(r.Right + 5, r.Top + 2)), 200);
    // The ink: dark pixels inside the box only when the text is drawn.
    const auto ink = InkColumns(r.Top, r.Bottom);
    // The yellow fill has full red and does not count as ink, so these columns come from the
    // glyphs alone.
    if (calculateOnly) {
      EXPECT_TRUE(ink.empty());
    } else {
      ASSERT_FALSE(ink.empty()) << "the box is filled but no text is drawn";
      EXPECT_GE(ink.front(), 10);
      EXPECT_LE(ink.back(), r.Right + 2);  // the measured width is less a padding
    }
  }
}

TEST_F(Text, DrawTextPaddingCorrectionFollowsTheFontSize) {
  NewCanvas(300, 60);
  for (double size : {8.0, 9.0, 14.0}) {
    CanvasFont f;
    f.Name = "Arial";
    f.Size = size;
    CanvasRect r{0, 0, 1, 1};
    g_->DrawText("Hello", -1, clNone, TGPGraphics::DT_CALCRECT, f, r);
    std::unique_ptr<TGPFont> font(g_->MakeFont(f));
    const double measured = Measure("Hello", font.get(), nullptr, {0, 0, 1001, 1}).Width;
    // Below 9 pt the correction is a flat 2. At 9 it is round(0.67) + 2 = 3 and at 14 it is
    // round(4) + 2 = 6. The left edge is 0, so r.Right is the width itself.
    const double p = size >= 9 ? std::nearbyint((size - 8) / 1.5) + 2 : 2;
    EXPECT_EQ(r.Right, std::lround(measured - p)) << size;
  }
}

TEST_F(Text, NoWrapNoClipAndWrapping) {
  NewCanvas(300, 100);
  TGPFont font("Arial", 12);
  TGPSolidBrush black(0xFF000000);
  const std::string text = "one two three four";
  // Wrapped in a narrow box: several lines.
  TGPRectF wrapped;
  std::int32_t fitted = 0, lines = 0;
  g_->MeasureString(text, -1, &font, TGPRectF{0, 0, 60, 200}, nullptr, wrapped, &fitted, &lines);
  EXPECT_GE(lines, 3);
  TGPStringFormat nowrap(StringFormatFlags::NoWrap);
  g_->MeasureString(text, -1, &font, TGPRectF{0, 0, 60, 200}, &nowrap, wrapped, &fitted, &lines);
  EXPECT_EQ(lines, 1);
  // Clipped to the layout rectangle unless NoClip.
  g_->DrawString(text, -1, &font, TGPRectF{10, 10, 40, 30}, &nowrap, &black);
  auto ink = InkColumns(0, 50);
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.back(), 50);
  NewCanvas(300, 100);
  TGPStringFormat noclip(StringFormatFlags::NoWrap | StringFormatFlags::NoClip);
  g_->DrawString(text, -1, &font, TGPRectF{10, 10, 40, 30}, &noclip, &black);
  ink = InkColumns(0, 50);
  // The same layout ends at 50; ink beyond 100 shows the line running on past it.
  EXPECT_GT(ink.back(), 100);
}

// A gradient or texture brush lies where it lies in the world, whatever the layout rectangle, the line or the
// glyphs' own placement: every fully covered pixel of the text has the colour that filling a rectangle with the
// same brush gives there.
TEST_F(Text, BrushesRunAcrossTheWholeTextNotFromEachLine) {
  TGPFont font("DejaVu Sans", 24, FontStyle::Bold, UnitPixel);
  const std::string text = "MMM MMM MMM";
  // The corner is no multiple of the 4 x 6 tile (17 = 4 x 4 + 1, 23 = 3 x 6 + 5), so a texture
  // anchored to the layout instead of the world would show wrong colours.
  const TGPRectF layout{17, 23, 110, 170};
  Bitmap tile(4, 6, PixelFormats::ARGB32);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(tile.SetPixel(x, y, y < 3 ? 0xFFFF0000 : 0xFF0000FF), Ok);
  // The brushes, made afresh for each drawing.
  const std::function<std::unique_ptr<TGPBrush>()> brushes[] = {
      [] {
        return std::make_unique<TGPLinearGradientBrush>(TGPPointF{0, 20}, TGPPointF{0, 140}, 0xFFFF0000, 0xFF0000FF);
      },
      [&] { return std::make_unique<TGPTextureBrush>(&tile, WrapModeTile); },
      // Clamped: one copy of the picture, 80 x 120 from (20, 30); the text beyond it stays unpainted.
      [&] {
        auto once = std::make_unique<TGPTextureBrush>(&tile, WrapModeClamp);
        EXPECT_EQ(once->ScaleTransform(20, 20), Ok);
        // Appended, the shift applies after the scaling and stays 20, 30. Prepended, it would be
        // scaled too and become 400, 600.
        EXPECT_EQ(once->TranslateTransform(20, 30, MatrixOrderAppend), Ok);
        return once;
      },
  };
  for (const auto& make : brushes) {
    NewCanvas(150, 200, 0);
    auto brush = make();
    ASSERT_EQ(g_->FillRectangle(brush.get(), 0, 0, 150, 200), Ok);
    // The reference fill has to be copied out before the next canvas replaces it.
    const QImage filled = bmp_->Pixels().copy();
    NewCanvas(150, 200, 0);
    ASSERT_EQ(g_->DrawString(text, -1, &font, layout, nullptr, brush.get()), Ok);
    int covered = 0, wrong = 0;
    std::set<int> rows;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 150; ++x) {
        // Edge pixels are only partly covered and cannot be compared with the fill. This also
        // skips whatever the clamped brush leaves transparent.
        if (Alpha(x, y) != 255) continue;
        ++covered;
        // Bands of 20 px: a 24 px capital is under 20 px tall, so one line touches two bands at
        // most and three bands need wrapped text.
        rows.insert(y / 20);
        const QRgb want = filled.pixel(x, y), got = bmp_->Pixels().pixel(x, y);
        // Both brushes' colours have no green, so red and blue are enough; 2 levels are allowed
        // for rounding.
        if (std::abs(qRed(want) - qRed(got)) > 2 || std::abs(qBlue(want) - qBlue(got)) > 2) ++wrong;
      }
    EXPECT_GT(covered, 300);
    EXPECT_GE(rows.size(), 3u) << "the text wraps to three lines";
    EXPECT_EQ(wrong, 0) << "of " << covered << " covered pixels";
  }
  // Glyphs at the caller's positions too (the layer's own call, as the drawing contexts make it).
  NewCanvas(150, 200, 0);
  const TGPPointF from{0, 20}, to{0, 140};
  GpBrush* gradient = nullptr;
  ASSERT_EQ(GdipCreateLineBrush(&from, &to, 0xFFFF0000, 0xFF0000FF, WrapModeTile, &gradient), Ok);
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipCreateFontFamilyFromName(u"DejaVu Sans", nullptr, &family), Ok);
  GpFont* glyphFont = nullptr;
  ASSERT_EQ(GdipCreateFont(family, 24, FontStyle::Bold, UnitPixel, &glyphFont), Ok);
  ASSERT_EQ(GdipFillRectangleI(g_->Native(), gradient, 0, 0, 150, 200), Ok);
  const QImage filled = bmp_->Pixels().copy();
  NewCanvas(150, 200, 0);
  // With CmapLookup these values are read as characters, not as glyph indices.
  const std::uint16_t glyphs[] = {u'M', u'M'};
  const TGPPointF at[] = {{20, 60}, {20, 120}};
  GpMatrix* moved = nullptr;  // the glyphs moved down and right by a matrix of their own
  // A pure shift by 9, 13: the first origin goes from (20, 60) to (29, 73). The brush must not
  // move along with it.
  ASSERT_EQ(GdipCreateMatrix2(1, 0, 0, 1, 9, 13, &moved), Ok);
  ASSERT_EQ(
      GdipDrawDriverString(g_->Native(), glyphs, 2, glyphFont, gradient, at, DriverStringOptions::CmapLookup, moved),
      Ok);
  GdipDeleteMatrix(moved);
  int wrong = 0, covered = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 150; ++x)
      if (Alpha(x, y) == 255) {
        ++covered;
        // Along this gradient red falls as blue rises, so red alone tells where a pixel lies on
        // it.
        if (std::abs(qRed(filled.pixel(x, y)) - qRed(bmp_->Pixels().pixel(x, y))) > 2) ++wrong;
      }
  EXPECT_GT(covered, 100);
  EXPECT_EQ(wrong, 0) << "of " << covered << " covered pixels";
  GdipDeleteFont(glyphFont);
  GdipDeleteFontFamily(family);
  GdipDeleteBrush(gradient);
}

TEST_F(Text, RightToLeftStartsAtTheRightEdge) {
  NewCanvas(300, 40);
  TGPFont font("Arial", 12);
  TGPSolidBrush black(0xFF000000);
  TGPStringFormat rtl(StringFormatFlags::DirectionRightToLeft);
  g_->DrawString("abc", -1, &font, TGPRectF{0, 0, 300, 40}, &rtl, &black);
  const auto ink = InkColumns(0, 40);
  ASSERT_FALSE(ink.empty());
  // Near alignment means the right edge here. The three letters take under 30 px, so they start
  // well beyond 240.
  EXPECT_GT(ink.front(), 240);
  EXPECT_LT(ink.back(), 300);
}

TEST_F(Text, HotkeyPrefixNoneShowHide) {
  TGPFont font("Arial", 12);
  TGPSolidBrush black(0xFF000000);
  struct Case {
    HotkeyPrefix prefix;
  };
  // The checks at the end index the results by this order: 0 none, 1 show, 2 hide.
  const Case cases[] = {{HotkeyPrefixNone}, {HotkeyPrefixShow}, {HotkeyPrefixHide}};
  int widths[3] = {}, inked[3] = {};
  for (int i = 0; i < 3; ++i) {
    NewCanvas(200, 40);
    TGPStringFormat f;
    f.SetHotkeyPrefix(cases[i].prefix);
    EXPECT_EQ(f.GetHotkeyPrefix(), cases[i].prefix);
    g_->DrawString("&File", -1, &font, TGPPointF{10, 5}, &f, &black);
    const auto ink = InkColumns(0, 40);
    ASSERT_FALSE(ink.empty());
    // The distance between the outermost inked columns; gaps between letters count.
    widths[i] = ink.back() - ink.front();
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 40; ++y) inked[i] += Red(x, y) < 128 ? 1 : 0;
  }
  EXPECT_GT(widths[0], widths[2] + 5);  // the ampersand drawn takes room
  EXPECT_NEAR(widths[1], widths[2], 3);  // the underline may pass the F by its side bearing
  EXPECT_GT(inked[1], inked[2] + 4);  // the underline under the F
}

TEST_F(Text, AdvanceWidthsAgreeWithPillow) {
  const std::string py = tidewell::test::PythonWith("PIL.ImageFont");
  if (py.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
  const char* files[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"};
  // These are pasted between single quotes in the Python script, so they must hold no quote or
  // backslash.
  const char* strings[] = {"Hello, world", "Tidewell 0183", "WAVY waters", "il1|.,;:", "MMMMWWWW", "Speed 12.5 kn"};
  const int pixels[] = {14, 16, 18, 20, 22, 24, 26};  // 10.5 to 19.5 pt
  std::string script = "from PIL import ImageFont\n";
  for (const char* file : files)
    for (int px : pixels) {
      script += "f = ImageFont.truetype('" + std::string(file) + "', " + std::to_string(px) +
                ", layout_engine=ImageFont.Layout.BASIC)\n";
      // Widths are printed by file, then size, then string. The measuring loop below has to nest
      // in the same order, since it reads them with one running index.
      for (const char* s : strings) script += "print(f.getlength('" + std::string(s) + "'))\n";
    }
  QProcess proc;
  proc.start(QString::fromStdString(py), {"-c", QString::fromStdString(script)});
  ASSERT_TRUE(proc.waitForFinished(60000));
  const QStringList lines = QString::fromUtf8(proc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // 3 faces x 7 sizes x 6 strings = 126 lines; the factors must follow the arrays above.
  ASSERT_EQ(lines.size(), 3 * 7 * 6) << proc.readAllStandardError().toStdString();
  NewCanvas(10, 10);
  std::unique_ptr<TGPStringFormat> typo;
  GpStringFormat* handle = nullptr;
  ASSERT_EQ(GdipStringFormatGetGenericTypographic(&handle), Ok);
  typo = std::make_unique<TGPStringFormat>(handle, Ok);
  int i = 0;
  for (const char* face : faces)
    for (int px : pixels) {
      // Pixels to points at 96 dpi: 14 px becomes 10.5 pt.
      TGPFont font(face, Single(px * 72.0 / 96.0));
      for (const char* s : strings) {
        const double pillow = lines[i++].toDouble();
        const double padded = Measure(s, &font).Width;
        // Pillow reports bare advances, so a sixth of the em per side is taken off first: 8 px at
        // 24 px.
        const double ours = padded - 2.0 * px / 6.0;
        EXPECT_NEAR(ours, pillow, 1.001) << face << " " << px << "px '" << s << "'";
        EXPECT_NEAR(Measure(s, &font, typo.get()).Width, ours, 0.01);
      }
    }
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
