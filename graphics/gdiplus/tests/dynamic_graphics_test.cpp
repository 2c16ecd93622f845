// The context wrapper set's graphics object beyond lines, paths and images: its status rules row by row, the
// values its getters fall back to, and where its shapes, clips, containers and page transform put pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "graphics/gdiplus/tests/status_table.h"

namespace tidewell::gdiplus {
namespace dynamic_graphics_test {
namespace {

using GraphicsSet = test::BoundLayer;

// Both colours are opaque, with alpha 0xFF in the top byte, so a fully painted pixel reads back as
// exactly one of them. Surfaces are cleared to white and painted in blue, and most pixel checks
// compare for equality, so a blended edge pixel would count as neither.
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlue = 0xFF0000FF;

// Reads one pixel and reports a failed read with its coordinates. It uses EXPECT because gtest's
// ASSERT macros need a function returning void. The start value 0 matches neither test colour.
ARGB At(TGPBitmap& b, int x, int y) {
  ARGB c = 0;
  EXPECT_EQ(b.GetPixel(x, y, c), Ok) << x << "," << y;
  return c;
}

// The pixels of a bitmap as a picture of '#' (blue) and '.' (anything else), one string per row.
std::vector<std::string> Picture(TGPBitmap& b, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    // Rows form the outer loop, so the strings line up as the bitmap looks and can be compared
    // with a drawn expectation.
    for (int x = 0; x < w; ++x) row += At(b, x, y) == kBlue ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A white square bitmap with a graphics object, pen and brush ready to paint blue. Member order
// matters: g is built from the bitmap's address, so the bitmap has to be declared first, which
// also makes it outlive g on destruction.
struct Surface {
  explicit Surface(int size = 16) : bitmap(size, size), g(&bitmap) {
    EXPECT_EQ(g.Clear(kWhite), Ok);
    // Constructors return no status, so this is where a failed construction shows. It still shows
    // after Clear, because a later success does not erase a recorded failure.
    EXPECT_EQ(g.GetLastStatus(), Ok);
  }
  TGPBitmap bitmap;
  TGPGraphics g;
  TGPPen pen{kBlue};
  TGPSolidBrush brush{kBlue};
};

// Each row holds a name, a call, the status the call returns and the status the object has
// recorded afterwards. The rows share one graphics object, and rows expecting a recorded Ok
// directly follow failing ones, so a failure must not carry over from row to row.
TEST_F(GraphicsSet, OperationsReturnTheirOwnStatusAndRecordFailures) {
  Surface s;
  TGPRegion region(TGPRectF{1, 1, 3, 3});
  // Four points make one Bezier: start, two control points, end. As a curve they have three
  // segments, numbered 0 to 2, so offset 1 with 2 segments just fits (1 + 2 = 3), while offset 2
  // with 2 segments runs past the end.
  const TGPPointF four[] = {{1, 1}, {4, 2}, {8, 2}, {12, 12}};
  // A Bezier chain needs 3n + 1 points, each further curve reusing the last end point. Four points
  // fit and seven would; five leave one over and are refused.
  const TGPPointF five[] = {{1, 1}, {4, 2}, {8, 2}, {12, 12}, {3, 3}};
  const TGPPoint fourI[] = {{1, 1}, {4, 2}, {8, 2}, {12, 12}};
  // Also passed with a count of 0, so that row fails for the count alone and not for a missing
  // array.
  const TGPRectF rects[] = {{1, 1, 3, 3}, {6, 6, 2, 2}};
  const TGPRect rectsI[] = {{1, 1, 3, 3}, {6, 6, 2, 2}};
  const std::uint8_t note[] = {1, 2, 3};
  // Not const, since TransformPoints writes its results back into the array. The row passes a
  // count of 0, so the valid pointer is not what gets refused.
  TGPPointF pts[] = {{1, 1}};
  using Row = StatusRow<TGPGraphics>;
  RunStatusTable<TGPGraphics>(s.g, {
      Row{"bezier", [&](auto& g) { return g.DrawBezier(&s.pen, four[0], four[1], four[2], four[3]); }, Ok, Ok},
      Row{"integer bezier",
          [&](auto& g) { return g.DrawBezier(&s.pen, fourI[0], fourI[1], fourI[2], fourI[3]); }, Ok, Ok},
      Row{"beziers of 4 points", [&](auto& g) { return g.DrawBeziers(&s.pen, four, 4); }, Ok, Ok},
      Row{"beziers of 5 points", [&](auto& g) { return g.DrawBeziers(&s.pen, five, 5); }, InvalidParameter,
          InvalidParameter},
      Row{"rectangle", [&](auto& g) { return g.DrawRectangle(&s.pen, TGPRect{1, 1, 4, 4}); }, Ok, Ok},
      Row{"rectangle without a pen", [&](auto& g) { return g.DrawRectangle(nullptr, 1.0f, 1.0f, 4.0f, 4.0f); },
          InvalidParameter, InvalidParameter},
      Row{"rectangles", [&](auto& g) { return g.DrawRectangles(&s.pen, rectsI, 2); }, Ok, Ok},
      Row{"no rectangles", [&](auto& g) { return g.DrawRectangles(&s.pen, rects, 0); }, InvalidParameter,
          InvalidParameter},
      Row{"pie", [&](auto& g) { return g.DrawPie(&s.pen, TGPRectF{1, 1, 8, 8}, 0, 90); }, Ok, Ok},
      Row{"flat pie", [&](auto& g) { return g.DrawPie(&s.pen, 1.0f, 1.0f, 0.0f, 8.0f, 0.0f, 90.0f); },
          InvalidParameter, InvalidParameter},
      Row{"curve", [&](auto& g) { return g.DrawCurve(&s.pen, four, 4, 0.8f); }, Ok, Ok},
      Row{"curve of one point", [&](auto& g) { return g.DrawCurve(&s.pen, four, 1); }, InvalidParameter,
          InvalidParameter},
      Row{"curve segments inside", [&](auto& g) { return g.DrawCurve(&s.pen, four, 4, 1, 2); }, Ok, Ok},
      Row{"curve segments past the end", [&](auto& g) { return g.DrawCurve(&s.pen, four, 4, 2, 2); },
          InvalidParameter, InvalidParameter},
      Row{"closed curve", [&](auto& g) { return g.DrawClosedCurve(&s.pen, fourI, 3); }, Ok, Ok},
      Row{"closed curve of two points", [&](auto& g) { return g.DrawClosedCurve(&s.pen, four, 2, 0.5f); },
          InvalidParameter, InvalidParameter},
      Row{"fill rectangles", [&](auto& g) { return g.FillRectangles(&s.brush, rects, 2); }, Ok, Ok},
      Row{"fill ellipse", [&](auto& g) { return g.FillEllipse(&s.brush, TGPRect{2, 2, 4, 4}); }, Ok, Ok},
      Row{"fill pie without a brush", [&](auto& g) { return g.FillPie(nullptr, TGPRectF{1, 1, 4, 4}, 0, 90); },
          InvalidParameter, InvalidParameter},
      Row{"fill closed curve", [&](auto& g) { return g.FillClosedCurve(&s.brush, four, 4, FillModeWinding); }, Ok,
          Ok},
      Row{"fill region", [&](auto& g) { return g.FillRegion(&s.brush, &region); }, Ok, Ok},
      Row{"fill a nil region", [&](auto& g) { return g.FillRegion(&s.brush, nullptr); }, InvalidParameter,
          InvalidParameter},
      Row{"clip from a nil graphics", [&](auto& g) { return g.SetClip(static_cast<TGPGraphics*>(nullptr)); },
          InvalidParameter, InvalidParameter},
      Row{"clip from a GDI region", [&](auto& g) { return g.SetClip(HRGN{nullptr}); }, NotImplemented,
          NotImplemented},
      Row{"clip into a nil region", [&](auto& g) { return g.GetClip(nullptr); }, InvalidParameter,
          InvalidParameter},
      Row{"world as page unit", [&](auto& g) { return g.SetPageUnit(UnitWorld); }, InvalidParameter,
          InvalidParameter},
      Row{"page scale 0", [&](auto& g) { return g.SetPageScale(0); }, InvalidParameter, InvalidParameter},
      Row{"text contrast 12", [&](auto& g) { return g.SetTextContrast(12); }, Ok, Ok},
      Row{"text contrast 13", [&](auto& g) { return g.SetTextContrast(13); }, InvalidParameter, InvalidParameter},
      Row{"no points to transform",
          [&](auto& g) { return g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, pts, 0); },
          InvalidParameter, InvalidParameter},
      Row{"metafile comment", [&](auto& g) { return g.AddMetafileComment(note, 3); }, Ok, Ok},
      // A success after a failure returns Ok and leaves the failure recorded.
      Row{"success after a failure",
          [&](auto& g) {
            // A negative scale is refused and recorded as InvalidParameter. The return value is
            // dropped on purpose: only the recorded status can still tell of it after the next
            // call.
            g.SetPageScale(-1);
            return g.ExcludeClip(TGPRectF{0, 0, 1, 1});
          },
          Ok, InvalidParameter},
  });
}

// A getter returns its value directly, so a failure shows only in the recorded status and the
// caller sees a fallback. The fallbacks differ from getter to getter, which is why each is pinned
// here together with the status it leaves.
TEST_F(GraphicsSet, GettersOfAFailedCallReturnTheirInitialValues) {
  TGPGraphics g(static_cast<TGPImage*>(nullptr));  // no handle: every call fails
  // Building on a nil image records no failure by itself; the missing handle first shows when a
  // method is called. An Ok here therefore does not prove that the object can draw.
  ASSERT_EQ(g.GetLastStatus(), Ok);
  // Reading the status also resets it to Ok, so each check sees the failure of the getter just
  // before it and not one left over from earlier.
  auto failed = [&](const char* what) { EXPECT_EQ(g.GetLastStatus(), InvalidParameter) << what; };
  EXPECT_EQ(g.GetInterpolationMode(), -1);
  failed("interpolation");
  EXPECT_EQ(g.GetPixelOffsetMode(), -1);
  failed("pixel offset");
  EXPECT_EQ(g.GetCompositingQuality(), 0);
  failed("compositing quality");
  EXPECT_EQ(g.GetCompositingMode(), CompositingModeSourceOver);
  failed("compositing mode");
  EXPECT_EQ(g.GetTextContrast(), 0u);
  failed("text contrast");
  // SetPageUnit refuses UnitWorld, so this fallback cannot be mistaken for a unit that was set.
  EXPECT_EQ(g.GetPageUnit(), UnitWorld);
  failed("page unit");
  // The same holds for 0, which SetPageScale refuses.
  EXPECT_EQ(g.GetPageScale(), 0);
  failed("page scale");
  EXPECT_EQ(g.GetDpiX(), 0);
  failed("dpi x");
  EXPECT_EQ(g.GetDpiY(), 0);
  failed("dpi y");
  // On failure both emptiness queries answer false, which reads as "there is something to draw
  // on". Only the status separates that from a real answer.
  EXPECT_FALSE(g.IsClipEmpty());
  failed("clip empty");
  EXPECT_FALSE(g.IsVisibleClipEmpty());
  failed("visible clip empty");
  EXPECT_EQ(g.BeginContainer(), 0u);
  failed("container");
  EXPECT_EQ(g.GetHDC(), nullptr);
  failed("device context");
  EXPECT_FALSE(g.IsVisible(TGPPoint{1, 1}));
  failed("point visible");
  // The rectangle query falls back to true where the point query above falls back to false. A
  // caller relying on the plain result would treat the two differently.
  EXPECT_TRUE(g.IsVisible(TGPRect{1, 1, 2, 2}));
  failed("rectangle visible");
  // Starting from 7 shows that the getter writes 0 into both outputs even when it fails, instead
  // of leaving them alone.
  std::int32_t x = 7, y = 7;
  EXPECT_EQ(g.GetRenderingOrigin(x, y), InvalidParameter);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  failed("rendering origin");
  // This returns nothing, so the recorded status is the only sign of the failure.
  g.ReleaseHDC(nullptr);
  failed("release device context");
  // Flush is the exception: it records nothing even without a handle. The status is Ok because the
  // check before it has reset the earlier failure.
  g.Flush();
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

// The factories hand back a new object that the caller owns, also when construction failed, so
// failure is read from the status and not from a null pointer.
TEST_F(GraphicsSet, FactoriesWrapTheMatchingConstructors) {
  std::unique_ptr<TGPGraphics> window(TGPGraphics::FromHWND(nullptr, true));
  EXPECT_EQ(window->GetLastStatus(), NotImplemented);
  EXPECT_EQ(window->GetDpiX(), 0);  // no handle behind it
  TGPBitmap b(4, 4);
  std::unique_ptr<TGPGraphics> onImage(TGPGraphics::FromImage(&b));
  EXPECT_EQ(onImage->GetLastStatus(), Ok);
  EXPECT_EQ(onImage->GetDpiY(), 96);
  // As with the constructor, a nil image still gives an object whose status starts as Ok.
  std::unique_ptr<TGPGraphics> none(TGPGraphics::FromImage(nullptr));
  EXPECT_EQ(none->GetLastStatus(), Ok);
  // Without an output device of its own, FromHDC(dc, device) is FromHDC(dc); with one it is not available.
  std::unique_ptr<TGPGraphics> noDc(TGPGraphics::FromHDC(nullptr, nullptr));
  // The two forms are compared with each other and not with a fixed status, since the rule under
  // test is only that they behave alike.
  std::unique_ptr<TGPGraphics> noDcPlain(TGPGraphics::FromHDC(nullptr));
  EXPECT_EQ(noDc->GetLastStatus(), noDcPlain->GetLastStatus());
  // Only the non-null address matters: it makes the device argument count as given.
  int device = 0;
  std::unique_ptr<TGPGraphics> printer(TGPGraphics::FromHDC(nullptr, &device));
  EXPECT_EQ(printer->GetLastStatus(), NotImplemented);
}

// The order is the point: take the context, draw through a second graphics object, destroy that
// object, release the context, and only then read the bitmap.
TEST_F(GraphicsSet, DeviceContextWithoutAnOutputDeviceDrawsAsFromHDC) {
  Surface s;
  const HDC dc = s.g.GetHDC();
  ASSERT_NE(dc, nullptr);
  {
    // The inner block ends this object's life before ReleaseHDC gives up the context it draws on.
    std::unique_ptr<TGPGraphics> onDc(TGPGraphics::FromHDC(dc, nullptr));
    ASSERT_EQ(onDc->GetLastStatus(), Ok);
    EXPECT_EQ(onDc->GetDpiX(), 96);
    EXPECT_EQ(onDc->FillRectangle(&s.brush, TGPRect{2, 2, 3, 3}), Ok);
  }
  s.g.ReleaseHDC(dc);
  // The 3 by 3 rectangle at (2, 2) covers pixels 2 to 4 each way, so (3, 3) is inside and (6, 6)
  // outside.
  EXPECT_EQ(At(s.bitmap, 3, 3), kBlue);
  EXPECT_EQ(At(s.bitmap, 6, 6), kWhite);
}

// A graphics object on a bitmap works at the bitmap's resolution: physical page units, pens in points, fonts and
// pictures drawn at their physical size take their pixels from it.
TEST_F(GraphicsSet, GraphicsOnABitmapHasTheBitmapsResolution) {
  struct Case {
    Single dpiX, dpiY;
  };
  // The uneven 144 by 72 case catches swapped axes, which the square cases cannot. A quarter inch
  // gives 144 / 4 = 36 pixels across but 72 / 4 = 18 down.
  for (const Case c : {Case{96, 96}, Case{192, 192}, Case{144, 72}}) {
    SCOPED_TRACE(testing::Message() << c.dpiX << " x " << c.dpiY << " dpi");
    TGPBitmap b(100, 100);
    // The resolution is set before the graphics object is built on the bitmap, so the object finds
    // it in place at construction.
    ASSERT_EQ(b.SetResolution(c.dpiX, c.dpiY), Ok);
    TGPGraphics g(&b);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    EXPECT_EQ(g.GetDpiX(), c.dpiX);
    EXPECT_EQ(g.GetDpiY(), c.dpiY);
    ASSERT_EQ(g.SetPageUnit(UnitInch), Ok);
    TGPPointF quarter[] = {{0.25f, 0.25f}};
    ASSERT_EQ(g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, quarter, 1), Ok);
    EXPECT_FLOAT_EQ(quarter[0].X, c.dpiX / 4);
    EXPECT_FLOAT_EQ(quarter[0].Y, c.dpiY / 4);
    // A bitmap made for this graphics object has its resolution.
    TGPBitmap compatible(4, 4, &g);
    EXPECT_EQ(compatible.GetHorizontalResolution(), c.dpiX);
    EXPECT_EQ(compatible.GetVerticalResolution(), c.dpiY);
  }
}

// Pixel centres lie on whole coordinates here. At 96 dpi the line sits at 24 points = 32 pixels
// and covers about 31.33 to 32.67, which holds only centre 32. At 192 dpi it sits at 64 and covers
// 62.67 to 65.33, which holds 63, 64 and 65.
TEST_F(GraphicsSet, PenInPointsIsAsWideAsTheResolutionMakesAPoint) {
  // A 1-point pen is 4/3 pixel wide at 96 dpi, 8/3 at 192: one row of pixel centres, then three.
  for (const auto& [dpi, rows] : {std::pair{96.0f, 1}, std::pair{192.0f, 3}}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    TGPBitmap b(100, 100);
    ASSERT_EQ(b.SetResolution(dpi, dpi), Ok);
    TGPGraphics g(&b);
    ASSERT_EQ(g.Clear(kWhite), Ok);
    ASSERT_EQ(g.SetPageUnit(UnitPoint), Ok);
    TGPPen pen(kBlue, 1);
    ASSERT_EQ(g.DrawLine(&pen, 0.0f, 24.0f, 36.0f, 24.0f), Ok);
    int blue = 0;
    // Column 5 is well inside the line, which runs from 0 to 48 or 96 pixels, so the line ends do
    // not affect the count.
    for (int y = 0; y < 100; ++y) blue += At(b, 5, y) == kBlue;
    EXPECT_EQ(blue, rows);
  }
}

// Drawn without a size, a picture keeps its physical size, so it covers 10 * surfaceDpi /
// pictureDpi pixels: 10 * 192 / 96 = 20, and 10 * 96 / 192 = 5.
TEST_F(GraphicsSet, PictureDrawnAtItsPhysicalSizeOnTheSurfacesResolution) {
  struct Case {
    Single surfaceDpi, pictureDpi;
    int pixels;  // what 10 pixels of the picture cover
  };
  for (const Case c : {Case{96, 96, 10}, Case{192, 96, 20}, Case{96, 192, 5}, Case{192, 192, 10}}) {
    SCOPED_TRACE(testing::Message() << "picture " << c.pictureDpi << " dpi on " << c.surfaceDpi << " dpi");
    TGPBitmap picture(10, 10);
    ASSERT_EQ(picture.SetResolution(c.pictureDpi, c.pictureDpi), Ok);
    {
      // The block destroys the picture's own graphics object before the picture is used as a
      // source.
      TGPGraphics pg(&picture);
      ASSERT_EQ(pg.Clear(kBlue), Ok);
    }
    TGPBitmap b(40, 40);
    ASSERT_EQ(b.SetResolution(c.surfaceDpi, c.surfaceDpi), Ok);
    TGPGraphics g(&b);
    ASSERT_EQ(g.Clear(kWhite), Ok);
    // Nearest neighbour copies whole pixels. A smoothing mode could mix the scaled edges with the
    // white, and the exact comparison with blue would then miss them.
    ASSERT_EQ(g.SetInterpolationMode(InterpolationMode::NearestNeighbor), Ok);
    ASSERT_EQ(g.DrawImage(&picture, 0.0f, 0.0f), Ok);
    // Row 2 and column 2 lie inside even the smallest result of 5 pixels, and 40 leaves room
    // around the largest of 20, so the counts give the full width and height.
    int across = 0, down = 0;
    for (int i = 0; i < 40; ++i) {
      across += At(b, i, 2) == kBlue;
      down += At(b, 2, i) == kBlue;
    }
    EXPECT_EQ(across, c.pixels);
    EXPECT_EQ(down, c.pixels);
  }
}

// Twelve points are 12 * 96 / 72 = 16 pixels at 96 dpi and 32 at 192, so the measured box should
// double. The tolerances leave room for rounded font metrics.
TEST_F(GraphicsSet, FontInPointsGrowsWithTheResolution) {
  auto measured = [](Single dpi) {
    TGPBitmap b(200, 100);
    EXPECT_EQ(b.SetResolution(dpi, dpi), Ok);
    TGPGraphics g(&b);
    TGPFont font("Arial", 12);
    TGPRectF box{};
    // A layout rectangle of zero size sets no limit, so the text is neither wrapped nor cut and
    // the box shows its natural size.
    EXPECT_EQ(g.MeasureString("Xy", &font, TGPRectF{0, 0, 0, 0}, nullptr, box), Ok);
    return box;
  };
  const TGPRectF at96 = measured(96), at192 = measured(192);
  // Without this check two empty boxes would pass the doubling test, since 0 is twice 0.
  ASSERT_GT(at96.Height, 10);
  EXPECT_NEAR(at192.Height, 2 * at96.Height, 1);
  EXPECT_NEAR(at192.Width, 2 * at96.Width, 2);
}

// Pixels that are indices into a palette cannot be painted on: the bitmap keeps them.
TEST_F(GraphicsSet, NoGraphicsOnAnIndexedBitmap) {
  for (const PixelFormat f : {PixelFormats::Indexed1, PixelFormats::Indexed4, PixelFormats::Indexed8}) {
    SCOPED_TRACE(testing::Message() << std::hex << f);
    TGPBitmap b(4, 4, f);
    // The pixel's colour comes from the palette, so it is read first and compared later instead of
    // being assumed.
    ARGB before = 0;
    ASSERT_EQ(b.GetPixel(1, 1, before), Ok);
    {
      TGPGraphics g(&b);
      // The refusal appears as OutOfMemory on the object itself. The fill after it only has to
      // fail, with whatever status.
      EXPECT_EQ(g.GetLastStatus(), OutOfMemory);
      TGPSolidBrush red(0xFFFF0000);
      EXPECT_NE(g.FillRectangle(&red, 0, 0, 4, 4), Ok);
    }
    EXPECT_EQ(At(b, 1, 1), before);
    EXPECT_EQ(b.GetPixelFormat(), f);
  }
  // The counter-case: a format without alpha but with direct colours is accepted, so it is the
  // palette that rules a bitmap out.
  TGPBitmap rgb(4, 4, PixelFormats::RGB24);
  TGPGraphics g(&rgb);
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

TEST_F(GraphicsSet, DeviceContextIsHandedOutOnceUntilReleased) {
  Surface s;
  TGPGraphics& g = s.g;
  const HDC dc = g.GetHDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(g.GetLastStatus(), Ok);
  // A second request while the context is out gives null and ObjectBusy; the first context stays
  // valid and can still be released.
  EXPECT_EQ(g.GetHDC(), nullptr);
  EXPECT_EQ(g.GetLastStatus(), ObjectBusy);
  g.ReleaseHDC(dc);
  EXPECT_EQ(g.GetLastStatus(), Ok);
  g.ReleaseHDC(dc);  // not out any more
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g.FillRectangle(&s.brush, TGPRect{0, 0, 2, 2}), Ok);  // drawing goes on after the release
  EXPECT_EQ(At(s.bitmap, 1, 1), kBlue);
}

// The setters return their status directly and the getters only record it. Because a success
// leaves an earlier failure recorded, the single status check at the end covers the getters too.
TEST_F(GraphicsSet, RenderingStateReadsBackWhatWasSet) {
  Surface s;
  TGPGraphics& g = s.g;
  EXPECT_EQ(g.SetRenderingOrigin(3, -2), Ok);
  std::int32_t x = 0, y = 0;
  EXPECT_EQ(g.GetRenderingOrigin(x, y), Ok);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(g.SetCompositingMode(CompositingModeSourceCopy), Ok);
  EXPECT_EQ(g.GetCompositingMode(), CompositingModeSourceCopy);
  EXPECT_EQ(g.SetCompositingQuality(CompositingQuality::HighQuality), Ok);
  EXPECT_EQ(g.GetCompositingQuality(), CompositingQuality::HighQuality);
  EXPECT_EQ(g.SetInterpolationMode(InterpolationMode::NearestNeighbor), Ok);
  EXPECT_EQ(g.GetInterpolationMode(), InterpolationMode::NearestNeighbor);
  EXPECT_EQ(g.SetPixelOffsetMode(PixelOffsetMode::Half), Ok);
  EXPECT_EQ(g.GetPixelOffsetMode(), PixelOffsetMode::Half);
  EXPECT_EQ(g.SetTextContrast(7), Ok);
  EXPECT_EQ(g.GetTextContrast(), 7u);
  // The unit before any is set.
  EXPECT_EQ(g.GetPageUnit(), UnitDisplay);
  EXPECT_EQ(g.SetPageUnit(UnitMillimeter), Ok);
  EXPECT_EQ(g.GetPageUnit(), UnitMillimeter);
  EXPECT_EQ(g.SetPageScale(2.5f), Ok);
  EXPECT_EQ(g.GetPageScale(), 2.5f);
  // The colour goes in and comes back through the same variable. It is unchanged here, including
  // its half-transparent alpha.
  ARGB c = 0x80123456;
  EXPECT_EQ(g.GetNearestColor(c), Ok);
  EXPECT_EQ(c, 0x80123456u);
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

// The vertical hatch repeats every 8 pixels, so moving the origin moves the first blue column by
// the same amount modulo 8. An origin of -1 is the same as +7, written that way to keep the
// remainder positive.
TEST_F(GraphicsSet, HatchesStartAtTheRenderingOrigin) {
  auto firstLine = [](std::int32_t originX) {
    // A new surface for each origin, so that columns painted by an earlier call cannot be found.
    Surface s;
    TGPHatchBrush hatch(HatchStyleVertical, kBlue, kWhite);
    EXPECT_EQ(s.g.SetRenderingOrigin(originX, 0), Ok);
    EXPECT_EQ(s.g.FillRectangle(&hatch, TGPRect{0, 0, 16, 1}), Ok);
    // Sixteen pixels hold two full periods, so some column must be blue at any origin; -1 means
    // that nothing was drawn.
    for (int x = 0; x < 16; ++x)
      if (At(s.bitmap, x, 0) == kBlue) return x;
    return -1;
  };
  const int at0 = firstLine(0);
  ASSERT_GE(at0, 0);
  EXPECT_EQ(firstLine(3), (at0 + 3) % 8);
  EXPECT_EQ(firstLine(-1), (at0 + 7) % 8);
}

TEST_F(GraphicsSet, ShapesLandWhereTheyShould) {
  {
    // A quarter pie from 0 to 90 degrees: clockwise from the right, so the lower right quarter.
    Surface s;
    ASSERT_EQ(s.g.FillPie(&s.brush, TGPRectF{0, 0, 16, 16}, 0, 90), Ok);
    EXPECT_EQ(At(s.bitmap, 11, 11), kBlue);
    // This and the next two points lie within the full circle of radius 8 around (8, 8), so they
    // are white because of the sweep and not because they are out of reach.
    EXPECT_EQ(At(s.bitmap, 4, 4), kWhite);
    EXPECT_EQ(At(s.bitmap, 11, 4), kWhite);
    EXPECT_EQ(At(s.bitmap, 4, 11), kWhite);
  }
  {
    Surface s(8);
    // Right and bottom edges are exclusive: {5, 4, 1, 3} fills column 5 in rows 4 to 6.
    const TGPRect r[] = {{1, 1, 2, 2}, {5, 4, 1, 3}};
    ASSERT_EQ(s.g.FillRectangles(&s.brush, r, 2), Ok);
    ASSERT_EQ(s.g.FillRectangle(&s.brush, TGPRect{4, 0, 3, 1}), Ok);
    EXPECT_EQ(Picture(s.bitmap, 8, 8), (std::vector<std::string>{
                                           "....###.",
                                           ".##.....",
                                           ".##.....",
                                           "........",
                                           ".....#..",
                                           ".....#..",
                                           ".....#..",
                                           "........",
                                       }));
  }
  {
    // A closed curve through the four mid-edge points bulges out of their diamond but stays off the corners.
    Surface s;
    // The straight diamond reaches a distance of 7 from (8, 8), counted as |dx| + |dy|. Pixel (4,
    // 4) is at 4 + 4 = 8, so only the bulge of the default tension can fill it.
    const TGPPointF diamond[] = {{8, 1}, {15, 8}, {8, 15}, {1, 8}};
    ASSERT_EQ(s.g.FillClosedCurve(&s.brush, diamond, 4), Ok);
    EXPECT_EQ(At(s.bitmap, 8, 8), kBlue);
    EXPECT_EQ(At(s.bitmap, 4, 4), kBlue);  // outside the straight diamond
    EXPECT_EQ(At(s.bitmap, 0, 0), kWhite);
    EXPECT_EQ(At(s.bitmap, 15, 15), kWhite);
  }
}

TEST_F(GraphicsSet, ClosedCurveFillTakesItsTensionAndFillMode) {
  {
    // Tension 0 is the straight polygon: the corner inside the curved fill stays empty.
    Surface s;
    const TGPPointF diamond[] = {{8, 1}, {15, 8}, {8, 15}, {1, 8}};
    // The same diamond and the same pixel (4, 4) as in the default-tension case, so the tension
    // alone accounts for the different result.
    ASSERT_EQ(s.g.FillClosedCurve(&s.brush, diamond, 4, FillModeAlternate, 0.0f), Ok);
    EXPECT_EQ(At(s.bitmap, 8, 8), kBlue);
    EXPECT_EQ(At(s.bitmap, 4, 4), kWhite);
  }
  // A pentagram: its middle is filled when winding, left empty when alternating.
  const TGPPoint star[] = {{16, 2}, {24, 28}, {3, 11}, {29, 11}, {8, 28}};
  for (FillMode mode : {FillModeWinding, FillModeAlternate}) {
    Surface s(32);
    ASSERT_EQ(s.g.FillClosedCurve(&s.brush, star, 5, mode, 0.0f), Ok);
    // The outline runs twice around the middle. Winding sees 2, which is not zero, and fills it;
    // alternating sees an even number and leaves it empty. A tip is enclosed once, so both modes
    // fill it.
    EXPECT_EQ(At(s.bitmap, 16, 17), mode == FillModeWinding ? kBlue : kWhite) << mode;
    EXPECT_EQ(At(s.bitmap, 16, 6), kBlue) << mode;  // a tip
  }
}

TEST_F(GraphicsSet, DriverStringsDrawAndMeasureAtTheirPositions) {
  Surface s(48);
  // Sized in pixels, so the limits below do not depend on the resolution.
  TGPFont font("Arial", 20, FontStyle::Regular, UnitPixel);
  // Character codes, not glyph indices; the CmapLookup option has them mapped through the font.
  const std::uint16_t ll[] = {'l', 'l'};
  // Each position is the left end of a glyph's baseline, not the top left corner of its box.
  const TGPPointF at[] = {{4, 30}, {30, 30}};
  using Row = StatusRow<TGPGraphics>;
  TGPRectF box{};
  // Only the last row should leave ink: the first is refused and the two between only measure. The
  // pixel checks after the table therefore look at one drawing.
  RunStatusTable<TGPGraphics>(s.g, {
      Row{"no positions",
          [&](auto& g) { return g.DrawDriverString(ll, 2, &font, &s.brush, nullptr,
                                                   DriverStringOptions::CmapLookup, nullptr); },
          InvalidParameter, InvalidParameter},
      Row{"no font",
          [&](auto& g) { return g.MeasureDriverString(ll, 2, nullptr, at, DriverStringOptions::CmapLookup, nullptr,
                                                      box); },
          InvalidParameter, InvalidParameter},
      Row{"vertical",
          [&](auto& g) { return g.MeasureDriverString(ll, 2, &font, at,
                                                      DriverStringOptions::CmapLookup | DriverStringOptions::Vertical,
                                                      nullptr, box); },
          Ok, Ok},
      Row{"characters at two places",
          [&](auto& g) { return g.DrawDriverString(ll, 2, &font, &s.brush, at, DriverStringOptions::CmapLookup,
                                                   nullptr); },
          Ok, Ok},
  });
  // Each 'l' stands on its baseline just right of its own position; nothing in the gap between them.
  auto inked = [&](int x0, int x1, int y0, int y1) {
    // Looks for anything not white instead of blue, since text edges may be blended. The ranges
    // exclude x1 and y1.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(s.bitmap, x, y) != kWhite) return true;
    return false;
  };
  EXPECT_TRUE(inked(4, 12, 16, 30));
  EXPECT_TRUE(inked(30, 38, 16, 30));
  EXPECT_FALSE(inked(14, 28, 0, 48));
  EXPECT_FALSE(inked(0, 48, 33, 48));  // 'l' has no descender
  // Measured: from the ascent above the first baseline to past the second glyph.
  ASSERT_EQ(s.g.MeasureDriverString(ll, 2, &font, at, DriverStringOptions::CmapLookup, nullptr, box), Ok);
  EXPECT_FLOAT_EQ(box.X, 4);
  // The box reaches more than 10 pixels above the baseline at 30, as a 20-pixel font's ascent
  // does.
  EXPECT_LT(box.Y, 30 - 10);
  EXPECT_GT(box.X + box.Width, 31);
  // With RealizedAdvance only the first position counts and later glyphs follow by their advance
  // widths. Two narrow letters from x = 4 end well before 30, where the second position would have
  // put the other one.
  TGPRectF realized{};
  ASSERT_EQ(s.g.MeasureDriverString(ll, 2, &font, at,
                                    DriverStringOptions::CmapLookup | DriverStringOptions::RealizedAdvance, nullptr,
                                    realized),
            Ok);
  EXPECT_FLOAT_EQ(realized.X, 4);
  EXPECT_LT(realized.X + realized.Width, 30);  // the second glyph follows the first, not its own position
  // A pure shift by 5 to the right, so the box should begin at 4 + 5 = 9.
  TGPMatrix shift(1, 0, 0, 1, 5, 0);
  TGPRectF moved{};
  ASSERT_EQ(s.g.MeasureDriverString(ll, 2, &font, at, DriverStringOptions::CmapLookup, &shift, moved), Ok);
  EXPECT_FLOAT_EQ(moved.X, 9);
}

// The outer state is given unusual values first, so the test can tell a fresh start inside the
// container from a restored state after it.
TEST_F(GraphicsSet, ContainerConfinesAndRestoresClipAndTransform) {
  Surface s;
  TGPGraphics& g = s.g;
  // Set before the translation, so it covers device columns 0 to 7; in the translated world the
  // same clip begins at -2.
  ASSERT_EQ(g.SetClip(TGPRectF{0, 0, 8, 16}), Ok);
  ASSERT_EQ(g.TranslateTransform(2, 0), Ok);
  ASSERT_EQ(g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
  ASSERT_EQ(g.SetPageScale(3), Ok);
  // The returned value identifies the saved state and must be given back to EndContainer; 0 would
  // mean failure.
  const GraphicsContainer c = g.BeginContainer();
  ASSERT_NE(c, 0u);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingMode::Default);  // quality settings start afresh inside
  EXPECT_EQ(g.GetPageScale(), 1);
  {
    TGPMatrix inside;
    ASSERT_EQ(g.GetTransform(&inside), Ok);
    // The world transform reads as identity inside, yet the outer shift still applies beneath it,
    // which is why the fills below start at -2 to reach device column 0.
    EXPECT_TRUE(inside.IsIdentity());
  }
  // Neither a replacing clip nor a reset reaches past the clip the container began with.
  ASSERT_EQ(g.SetClip(TGPRectF{0, 0, 16, 16}), Ok);
  ASSERT_EQ(g.FillRectangle(&s.brush, -2.0f, 0.0f, 16.0f, 2.0f), Ok);  // world x -2 is device x 0
  ASSERT_EQ(g.ResetClip(), Ok);
  ASSERT_EQ(g.FillRectangle(&s.brush, -2.0f, 4.0f, 16.0f, 2.0f), Ok);
  ASSERT_EQ(g.EndContainer(c), Ok);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingMode::AntiAlias);
  EXPECT_EQ(g.GetPageScale(), 3);
  // The restored scale of 3 would also divide the clip bounds, which are read in world units, so
  // it is set back to 1 first.
  ASSERT_EQ(g.SetPageScale(1), Ok);
  TGPMatrix after;
  ASSERT_EQ(g.GetTransform(&after), Ok);
  EXPECT_EQ(after.OffsetX(), 2);
  TGPRectF bounds{};
  ASSERT_EQ(g.GetClipBounds(bounds), Ok);
  EXPECT_EQ(bounds.X, -2);  // the clip in world coordinates
  EXPECT_EQ(bounds.Width, 8);
  // Column 7 is the last one inside the outer clip and column 8 the first outside. Both fills ask
  // for more width than that, so a clip that leaked out of the container would turn column 8 blue.
  for (int y : {0, 1, 4, 5}) {
    EXPECT_EQ(At(s.bitmap, 7, y), kBlue) << y;
    EXPECT_EQ(At(s.bitmap, 8, y), kWhite) << y;
  }
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

// Ten source units spread over 20 pixels from 10, so x lands on 10 + 2x. The fill from 0 to 10
// covers pixels 10 to 29, and the pixels just outside both corners stay white.
TEST_F(GraphicsSet, ContainerMapsItsSourceRectangleOntoItsDestination) {
  Surface s(32);
  const GraphicsContainer c = s.g.BeginContainer(TGPRect{10, 10, 20, 20}, TGPRect{0, 0, 10, 10}, UnitPixel);
  ASSERT_NE(c, 0u);
  ASSERT_EQ(s.g.FillRectangle(&s.brush, TGPRectF{0, 0, 10, 10}), Ok);
  ASSERT_EQ(s.g.EndContainer(c), Ok);
  EXPECT_EQ(At(s.bitmap, 10, 10), kBlue);
  EXPECT_EQ(At(s.bitmap, 29, 29), kBlue);
  EXPECT_EQ(At(s.bitmap, 9, 9), kWhite);
  EXPECT_EQ(At(s.bitmap, 30, 30), kWhite);
}

TEST_F(GraphicsSet, PageScaleSitsBetweenWorldAndDevice) {
  Surface s;
  TGPGraphics& g = s.g;
  ASSERT_EQ(g.TranslateTransform(1, 0), Ok);
  ASSERT_EQ(g.SetPageUnit(UnitPixel), Ok);
  ASSERT_EQ(g.SetPageScale(2), Ok);
  TGPMatrix world;
  ASSERT_EQ(g.GetTransform(&world), Ok);
  EXPECT_EQ(world.OffsetX(), 1);  // the page transform is not part of the world transform
  TGPPointF p[] = {{1, 1}};
  ASSERT_EQ(g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, p, 1), Ok);
  // World comes first, then page: (1 + 1) * 2 = 4. Scaling before shifting would give 1 * 2 + 1 =
  // 3.
  EXPECT_FLOAT_EQ(p[0].X, 4);
  EXPECT_FLOAT_EQ(p[0].Y, 2);
  // Page space still includes the world shift, so going back from the device only undoes the
  // scale: 4 / 2 = 2 and 2 / 2 = 1.
  TGPPoint back[] = {{4, 2}};
  ASSERT_EQ(g.TransformPoints(CoordinateSpacePage, CoordinateSpaceDevice, back, 1), Ok);
  EXPECT_EQ(back[0].X, 2);
  EXPECT_EQ(back[0].Y, 1);
  ASSERT_EQ(g.FillRectangle(&s.brush, TGPRect{0, 1, 2, 2}), Ok);  // device 2..6 across, 2..6 down
  EXPECT_EQ(At(s.bitmap, 2, 2), kBlue);
  EXPECT_EQ(At(s.bitmap, 5, 5), kBlue);
  EXPECT_EQ(At(s.bitmap, 1, 2), kWhite);
  EXPECT_EQ(At(s.bitmap, 6, 6), kWhite);
  // One inch is 96 pixels here.
  ASSERT_EQ(g.SetPageUnit(UnitInch), Ok);
  // Scale and world transform are put back to neutral so that the unit alone acts: 0.5 * 96 = 48
  // and 0.25 * 96 = 24.
  ASSERT_EQ(g.SetPageScale(1), Ok);
  ASSERT_EQ(g.ResetTransform(), Ok);
  TGPPointF inch[] = {{0.5f, 0.25f}};
  ASSERT_EQ(g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, inch, 1), Ok);
  EXPECT_FLOAT_EQ(inch[0].X, 48);
  EXPECT_FLOAT_EQ(inch[0].Y, 24);
}

// The measured boxes are in world units. A point-sized font keeps its device size, so under scale
// 2 its box halves in those units; a world-sized font keeps its box and doubles on the device.
TEST_F(GraphicsSet, FontsKeepTheirDeviceSizeUnderAPageScaleUnlessInWorldUnits) {
  Surface s;
  TGPFont points("Arial", 12);
  TGPFont world("Arial", 16, FontStyle::Regular, UnitWorld);
  const std::uint16_t x[] = {'x'};
  const TGPPointF at[] = {{0, 20}};
  auto heights = [&](Single& pointHeight, Single& worldHeight, Single& runHeight) {
    TGPRectF a{}, b{}, c{};
    EXPECT_EQ(s.g.MeasureString("Xy", &points, TGPRectF{0, 0, 0, 0}, nullptr, a), Ok);
    EXPECT_EQ(s.g.MeasureString("Xy", &world, TGPRectF{0, 0, 0, 0}, nullptr, b), Ok);
    // The driver string path is measured with the same point font, to hold it to the same rule as
    // MeasureString.
    EXPECT_EQ(s.g.MeasureDriverString(x, 1, &points, at, DriverStringOptions::CmapLookup, nullptr, c), Ok);
    pointHeight = a.Height;
    worldHeight = b.Height;
    runHeight = c.Height;
  };
  Single p1 = 0, w1 = 0, r1 = 0, p2 = 0, w2 = 0, r2 = 0;
  heights(p1, w1, r1);
  ASSERT_EQ(s.g.SetPageUnit(UnitPixel), Ok);
  ASSERT_EQ(s.g.SetPageScale(2), Ok);
  heights(p2, w2, r2);
  // Rules out empty boxes, for which the halving check would pass without meaning anything.
  ASSERT_GT(p1, 10);
  EXPECT_NEAR(p2, p1 / 2, 1);  // the same device size: half as many page units of twice the size
  EXPECT_NEAR(r2, r1 / 2, 1);
  // World-unit text grows with the page (laid out at its size on the device, it may differ by Qt's rounding of
  // metrics to 1/64 pixel there).
  EXPECT_NEAR(w2, w1, 1.0 / 64);
}

TEST_F(GraphicsSet, ClipQueriesAndMoves) {
  Surface s;
  TGPGraphics& g = s.g;
  TGPRect visible{};
  ASSERT_EQ(g.GetVisibleClipBounds(visible), Ok);
  EXPECT_EQ(visible.Width, 16);  // the surface bounds an infinite clip
  EXPECT_EQ(visible.Height, 16);
  ASSERT_EQ(g.SetClip(TGPRect{0, 0, 4, 4}), Ok);
  ASSERT_EQ(g.TranslateClip(4, 2), Ok);  // the integer form
  // The moves add up: 0 + 4 + 0.5 = 4.5 across and 0 + 2 + 0.5 = 2.5 down, with the size
  // unchanged.
  ASSERT_EQ(g.TranslateClip(0.5f, 0.5f), Ok);
  TGPRectF b{};
  ASSERT_EQ(g.GetClipBounds(b), Ok);
  EXPECT_FLOAT_EQ(b.X, 4.5f);
  EXPECT_FLOAT_EQ(b.Y, 2.5f);
  EXPECT_FLOAT_EQ(b.Width, 4);
  TGPRegion region;
  ASSERT_EQ(g.GetClip(&region), Ok);
  EXPECT_FALSE(region.IsInfinite(&g));
  TGPRectF rb{};
  ASSERT_EQ(region.GetBounds(rb, &g), Ok);
  EXPECT_FLOAT_EQ(rb.X, 4.5f);
  // The clip reaches only to 8.5 across and 6.5 down, so it shares nothing with a rectangle at
  // (20, 20), and the result is empty.
  ASSERT_EQ(g.IntersectClip(TGPRectF{20, 20, 2, 2}), Ok);
  EXPECT_TRUE(g.IsClipEmpty());
  EXPECT_TRUE(g.IsVisibleClipEmpty());
  // SetClip replaces the clip instead of combining with it, so it also gets out of an empty one.
  ASSERT_EQ(g.SetClip(TGPRect{12, 12, 10, 10}), Ok);
  EXPECT_FALSE(g.IsClipEmpty());
  ASSERT_EQ(g.GetVisibleClipBounds(visible), Ok);  // cut to the surface
  EXPECT_EQ(visible.X, 12);
  // The clip runs from 12 to 22 but the surface ends at 16, leaving 16 - 12 = 4.
  EXPECT_EQ(visible.Width, 4);
  {
    // Another object's clip (in device pixels) taken over and read back in this object's world.
    TGPBitmap other(16, 16);
    TGPGraphics source(&other);
    ASSERT_EQ(source.SetClip(TGPRectF{1, 2, 3, 4}), Ok);
    // With the world shifted by (1, 1), the other object's device corner (1, 2) reads back as (0,
    // 1); the size stays as it was.
    ASSERT_EQ(g.TranslateTransform(1, 1), Ok);
    ASSERT_EQ(g.SetClip(&source), Ok);
    TGPRectF taken{};
    ASSERT_EQ(g.GetClipBounds(taken), Ok);
    EXPECT_FLOAT_EQ(taken.X, 0);
    EXPECT_FLOAT_EQ(taken.Y, 1);
    EXPECT_FLOAT_EQ(taken.Height, 4);
    ASSERT_EQ(g.ResetTransform(), Ok);
    // Puts back the clip from before this block, which the exclusion below builds on.
    ASSERT_EQ(g.SetClip(TGPRect{12, 12, 10, 10}), Ok);
  }
  // Takes rows 12 and 13 out of the clip, leaving columns and rows from 12 and 14 up to the
  // surface's edge. The full-size fill then shows the shape: (13, 13) is in the removed band, (13,
  // 14) just below it, and (11, 14) left of the clip.
  ASSERT_EQ(g.ExcludeClip(TGPRect{12, 12, 10, 2}), Ok);
  ASSERT_EQ(g.FillRectangle(&s.brush, 0.0f, 0.0f, 16.0f, 16.0f), Ok);
  EXPECT_EQ(At(s.bitmap, 13, 13), kWhite);
  EXPECT_EQ(At(s.bitmap, 13, 14), kBlue);
  EXPECT_EQ(At(s.bitmap, 11, 14), kWhite);
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

}  // namespace
}  // namespace dynamic_graphics_test
}  // namespace tidewell::gdiplus
