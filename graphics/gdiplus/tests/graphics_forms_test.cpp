// Every form of the context wrapper set's graphics object and of its font and string-format wrappers, called
// on a live surface; the text forms each against the master form they stand for (the same box, the same ink).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::gdiplus {
namespace graphics_forms_test {

using GraphicsForms = test::BoundLayer;

// Surface clears to kWhite and the shapes draw in kBlack, so a pixel that still equals kWhite was
// left untouched.
constexpr ARGB kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A white 160 x 40 bitmap with a graphics object on it. The tests that compare pixels make two of
// these for each row, one for each call, so ink from an earlier row can't hide a difference.
struct Surface {
  Surface() : bitmap(160, 40), graphics(&bitmap) { graphics.Clear(kWhite); }
  // Rows are appended from top to bottom, so comparing two results with == compares the surfaces
  // place by place. The bound 40 is the bitmap height given in the constructor and has to change
  // with it.
  std::vector<ARGB> Pixels() {
    std::vector<ARGB> out;
    for (std::int32_t y = 0; y < 40; ++y) {
      const auto row = test::PixelRow(bitmap, y);
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  // Members are built in declaration order and destroyed in reverse, so the bitmap exists before
  // the graphics object takes its address and outlives it. Swapping the two lines would break
  // both.
  TGPBitmap bitmap;
  TGPGraphics graphics;
};

// The comparison is exact, with no tolerance: a form and its master are expected to give the very
// same numbers, not just close ones.
bool SameBox(const TGPRectF& a, const TGPRectF& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

// Each form of DrawString draws what the master form draws for the same text, length, place and format.
TEST_F(GraphicsForms, EveryDrawStringFormDrawsAsTheMaster) {
  // The lambdas in the table below capture the font, brush, format and text by reference, so these
  // have to stay alive until the loop has run.
  TGPFont font("Arial", 12);
  TGPSolidBrush black(kBlack);
  TGPStringFormat format;
  // Centring makes the format visible in the pixels; with default alignment, a form that dropped
  // its format could still match.
  ASSERT_EQ(format.SetAlignment(StringAlignmentCenter), Ok);
  // Six characters, which is the length 6 in the master calls; the first four are "Quay".
  const std::string text = "Quay 7";
  // Both calls take the graphics object as a parameter, so the loop can run each on its own
  // surface.
  struct Row {
    const char* Name;
    std::function<Status(TGPGraphics&)> Form;    // the form under test
    std::function<Status(TGPGraphics&)> Master;  // the master call it stands for
  };
  // The box spans 4 to 124 across and 4 to 34 down, inside the 160 x 40 surface.
  const TGPRectF box{4, 4, 120, 30};
  const TGPPointF origin{60, 4};
  // In each row the first lambda is the form under test and the second spells out length,
  // rectangle and format. The length rows cover a prefix (4), the special value -1 and a length
  // far past the end (400), which has to act like 6.
  const std::vector<Row> rows = {
      {"whole text", [&](TGPGraphics& g) { return g.DrawString(text, &font, box, &format, &black); },
       [&](TGPGraphics& g) { return g.DrawString(text, 6, &font, box, &format, &black); }},
      {"length", [&](TGPGraphics& g) { return g.DrawString(text, 4, &font, box, &format, &black); },
       [&](TGPGraphics& g) { return g.DrawString("Quay", 4, &font, box, &format, &black); }},
      {"length -1 is the whole text",
       [&](TGPGraphics& g) { return g.DrawString(text, -1, &font, box, &format, &black); },
       [&](TGPGraphics& g) { return g.DrawString(text, 6, &font, box, &format, &black); }},
      {"length beyond the text", [&](TGPGraphics& g) { return g.DrawString(text, 400, &font, box, &format, &black); },
       [&](TGPGraphics& g) { return g.DrawString(text, 6, &font, box, &format, &black); }},
      {"origin", [&](TGPGraphics& g) { return g.DrawString(text, 6, &font, origin, &black); },
       [&](TGPGraphics& g) {
         // A bare origin stands for a layout rectangle of zero width and height at that point,
         // with a null format.
         return g.DrawString(text, 6, &font, TGPRectF{60, 4, 0, 0}, nullptr, &black);
       }},
      {"origin and format", [&](TGPGraphics& g) { return g.DrawString(text, 6, &font, origin, &format, &black); },
       [&](TGPGraphics& g) {
         // The same empty rectangle, but with the format passed on, so the text is aligned about x
         // = 60 rather than starting there.
         return g.DrawString(text, 6, &font, TGPRectF{60, 4, 0, 0}, &format, &black);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Surface form, master;
    // A failed draw ends the test here, as comparing the pixels of a call that did not succeed
    // would tell nothing.
    ASSERT_EQ(r.Form(form.graphics), Ok);
    ASSERT_EQ(r.Master(master.graphics), Ok);
    const auto drawn = form.Pixels();
    EXPECT_EQ(drawn, master.Pixels());
    // Two blank surfaces would also compare equal, so at least one pixel must differ from white.
    // The cast brings the unsigned size to a signed type like the one std::count returns.
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), kWhite), static_cast<long>(drawn.size()));  // some ink
  }
  // The centred format tells the origin forms apart.
  Surface near, centred;
  near.graphics.DrawString(text, 6, &font, origin, &black);
  centred.graphics.DrawString(text, 6, &font, origin, &format, &black);
  // If these two pictures were equal, the rows "origin" and "origin and format" would still pass
  // with the format ignored.
  EXPECT_NE(near.Pixels(), centred.Pixels());
}

// Each form of MeasureString gives the master's box (or its size), counters included.
TEST_F(GraphicsForms, EveryMeasureStringFormMeasuresAsTheMaster) {
  TGPFont font("Arial", 12);
  TGPStringFormat format;
  // Far alignment shifts the box within the layout, so its X depends on the format and not just on
  // the text.
  ASSERT_EQ(format.SetAlignment(StringAlignmentFar), Ok);
  Surface s;
  TGPGraphics& g = s.graphics;
  // Fourteen characters, of which the first seven are "Harbour".
  const std::string text = "Harbour master";
  // 60 is narrow enough to force a line break, while 200 leaves the height for the wrapped lines,
  // so the whole text can still be counted as fitted.
  const TGPRectF layout{0, 0, 60, 200};
  // Measures through the fullest form and returns box, fitted characters and lines together. The
  // counters start at -7, which no measurement yields, so a call that left them unwritten would
  // show. The check is an EXPECT because gtest's ASSERT can't be used in a function that returns a
  // value.
  auto master = [&](const std::string& t, std::int32_t length, const TGPRectF& rect, TGPStringFormat* f) {
    TGPRectF box{};
    std::int32_t fitted = -7, lines = -7;
    EXPECT_EQ(g.MeasureString(t, length, &font, rect, f, box, &fitted, &lines), Ok);
    return std::make_tuple(box, fitted, lines);
  };
  // These three values are the reference for the whole-text forms measured in this layout further
  // down.
  const auto [whole, wholeFitted, wholeLines] = master(text, 14, layout, &format);
  EXPECT_GT(wholeLines, 1);  // wrapped in 60 pixels
  EXPECT_EQ(wholeFitted, 14);

  // The length form with counters, and without (null counters).
  TGPRectF box{};
  EXPECT_EQ(g.MeasureString(text, 7, &font, layout, &format, box), Ok);
  // The prefix of length 7 has to measure like the separate string "Harbour", so the rest of the
  // text must not affect the box.
  EXPECT_TRUE(SameBox(box, std::get<0>(master("Harbour", 7, layout, &format))));
  EXPECT_EQ(g.MeasureString(text, -1, &font, layout, &format, box), Ok);
  EXPECT_TRUE(SameBox(box, whole));
  // By size: (0, 0, size) as the layout; width and height of the master's box; the counters too.
  TGPSizeF size{};
  // Both start at 0, which differs from the expected 14 characters and more than one line, so the
  // checks below pass only if the call writes them.
  std::int32_t fitted = 0, lines = 0;
  EXPECT_EQ(g.MeasureString(text, 14, &font, TGPSizeF{60, 200}, &format, size, &fitted, &lines), Ok);
  // Only width and height can be compared here, because a size carries no position.
  EXPECT_EQ(size.Width, whole.Width);
  EXPECT_EQ(size.Height, whole.Height);
  EXPECT_EQ(fitted, wholeFitted);
  EXPECT_EQ(lines, wholeLines);
  // At an origin, with and without a format; in a rectangle without a format.
  EXPECT_EQ(g.MeasureString(text, 14, &font, TGPPointF{5, 6}, &format, box), Ok);
  // As with drawing, an origin is measured as the rectangle {5, 6, 0, 0}. This line passes the
  // format and the next form is compared with a null one.
  EXPECT_TRUE(SameBox(box, std::get<0>(master(text, 14, TGPRectF{5, 6, 0, 0}, &format))));
  EXPECT_EQ(g.MeasureString(text, 14, &font, TGPPointF{5, 6}, box), Ok);
  EXPECT_TRUE(SameBox(box, std::get<0>(master(text, 14, TGPRectF{5, 6, 0, 0}, nullptr))));
  EXPECT_EQ(g.MeasureString(text, 14, &font, layout, box), Ok);
  // Leaving out the format has to mean a null format, not the far-aligned one used above.
  EXPECT_TRUE(SameBox(box, std::get<0>(master(text, 14, layout, nullptr))));
  // The form of the drawing context (whole text, no counters) agrees too.
  EXPECT_EQ(g.MeasureString(text, &font, layout, &format, box), Ok);
  EXPECT_TRUE(SameBox(box, whole));

  // A failed measurement leaves the caller's size as it was, and records the failure.
  size = {12.5f, 7.25f};
  // The null font is what makes this measurement fail; the other arguments are those of the
  // successful call above.
  EXPECT_EQ(g.MeasureString(text, 14, nullptr, TGPSizeF{60, 200}, &format, size), InvalidParameter);
  EXPECT_EQ(size.Width, 12.5f);
  EXPECT_EQ(size.Height, 7.25f);
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
}

// The forms that take a length, a count and pointer, or two ignored numbers, each against the form it stands
// for: the same surface, the same areas, the same outlines, the same colours.
TEST_F(GraphicsForms, LengthAndCountFormsStandForTheirMasters) {
  // On a device context with two ignored numbers: it draws onto that context.
  QImage canvasImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves its pixels uninitialised after construction, so without this fill the probe of
  // the untouched corner would read arbitrary data.
  canvasImage.fill(Qt::white);
  // The canvas is given the address of the image, so the image is declared first and goes away
  // last.
  QPainterCanvas canvas(&canvasImage);
  {
    // The inner block destroys this graphics object before the image is read, so nothing is still
    // drawing on the canvas when the pixels are checked.
    TGPGraphics onDC(&canvas, 0, 0);
    EXPECT_EQ(onDC.GetLastStatus(), Ok);
    TGPSolidBrush black(kBlack);
    // The fill covers 0 to 4 both ways. The probes at (1, 1) and (6, 6) lie clear of its edge, so
    // edge smoothing can't affect them.
    EXPECT_EQ(onDC.FillRectangle(&black, 0.f, 0.f, 4.f, 4.f), Ok);
  }
  EXPECT_EQ(canvasImage.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(canvasImage.pixel(6, 6), qRgb(255, 255, 255));

  // Ranges over a prefix: placed as the prefix alone is laid out (centred here), not as in the whole text.
  Surface s;
  TGPGraphics& g = s.graphics;
  TGPFont font("Arial", 12);
  TGPStringFormat centred;
  ASSERT_EQ(centred.SetAlignment(StringAlignmentCenter), Ok);
  // A range is a first index and a length: {0, 4} covers characters 0 to 3, "Quay".
  const TCharacterRange quay{0, 4};
  ASSERT_EQ(centred.SetMeasurableCharacterRanges(1, &quay), Ok);
  EXPECT_EQ(centred.GetMeasurableCharacterRangeCount(), 1);
  const TGPRectF layout{0, 0, 200, 30};
  // Returns the bounds of the region measured for the one range set in the format. The count 1 and
  // the one-element array have to agree with the number of ranges the format holds when this is
  // called.
  auto rangeBox = [&](const std::string& text, std::int32_t length, TGPStringFormat& format) {
    TGPRegion region;
    TGPRegion* regions[] = {&region};
    EXPECT_EQ(g.MeasureCharacterRanges(text, length, &font, layout, &format, 1, regions), Ok);
    TGPRectF box{};
    EXPECT_EQ(region.GetBounds(box, &g), Ok);
    return box;
  };
  // With length 4, only "Quay" is laid out and centred, although the string goes on.
  const TGPRectF prefix = rangeBox("Quay seven", 4, centred);
  EXPECT_TRUE(SameBox(prefix, rangeBox("Quay", -1, centred)));
  // With the whole text centred, "Quay" is just its left part and sits further left. A form that
  // ignored the length would give this box instead.
  EXPECT_FALSE(SameBox(prefix, rangeBox("Quay seven", -1, centred)));
  // The layout is 200 wide, so the middle of a centred prefix is at 100; one unit of tolerance
  // allows for glyph spacing and rounding.
  EXPECT_NEAR(prefix.X + prefix.Width / 2, 100, 1);
  // Characters 5 to 9, "seven". Set in the same format, it replaces the earlier range.
  const TCharacterRange seven{5, 5};
  ASSERT_EQ(centred.SetMeasurableCharacterRanges(1, &seven), Ok);
  TGPRegion beyond;
  TGPRegion* beyondRegions[] = {&beyond};
  // Only four characters are laid out, but the range starts at index 5, past their end, so the
  // call has to be refused rather than give an empty region.
  EXPECT_EQ(g.MeasureCharacterRanges("Quay seven", 4, &font, layout, &centred, 1, beyondRegions), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);

  // Interpolation colours into the caller's arrays, for both gradient kinds.
  const ARGB colors[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  // GDI+ wants the first position to be 0 and the last to be 1. The middle one, 0.25, is exact in
  // binary, so it can be compared with == after the round trip.
  const Single positions[] = {0, 0.25f, 1};
  TGPLinearGradientBrush linear(TGPRectF{0, 0, 10, 10}, kBlack, kWhite, LinearGradientModeHorizontal);
  const TGPPointF triangle[] = {{0, 0}, {10, 0}, {5, 10}};
  TGPPathGradientBrush path(triangle, 3);
  // The list type is written out because the two addresses have different pointer types, from
  // which no common element type could be deduced.
  for (TGPGradientBrush* brush : std::initializer_list<TGPGradientBrush*>{&linear, &path}) {
    SCOPED_TRACE(brush == &linear ? "linear" : "path");
    ASSERT_EQ(brush->SetInterpolationColors(colors, positions, 3), Ok);
    // Both output arrays start zeroed, so matching the colours and positions shows that the call
    // filled all three entries.
    ARGB got[3] = {};
    Single at[3] = {};
    EXPECT_EQ(brush->GetInterpolationColors(got, at, 3), Ok);
    EXPECT_EQ(std::vector<ARGB>(got, got + 3), std::vector<ARGB>(colors, colors + 3));
    EXPECT_EQ(std::vector<Single>(at, at + 3), std::vector<Single>(positions, positions + 3));
    // A count of 0 is an error, not a request for nothing, and the brush has to remember that
    // status.
    EXPECT_EQ(brush->GetInterpolationColors(got, at, 0), InvalidParameter);
    EXPECT_EQ(brush->GetLastStatus(), InvalidParameter);
  }
  EXPECT_EQ(path.GetInterpolationColors(nullptr, nullptr, 3), InvalidParameter);

  // Text outlines of a prefix: the outline of the prefix alone, in each of the four places.
  TGPFontFamily* family = TGPFontFamily::GenericSansSerif();
  // Each call starts from an empty path, so the returned points come from that one AddString
  // alone.
  auto outline = [&](const std::function<Status(TGPGraphicsPath&)>& add) {
    TGPGraphicsPath p;
    EXPECT_EQ(add(p), Ok);
    std::vector<TGPPointF> points;
    p.GetPathPoints(points);
    return points;
  };
  // Sizes are compared first, which also keeps std::equal from reading past the end of the second
  // vector.
  auto samePoints = [](const std::vector<TGPPointF>& a, const std::vector<TGPPointF>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const TGPPointF& p, const TGPPointF& q) { return p.X == q.X && p.Y == q.Y; });
  };
  const std::string text = "Quay seven";
  // Made with the form that takes no length, at the same origin and em size as the first entry of
  // the table below, so the two can be compared at the end.
  const std::vector<TGPPointF> wholeText = outline([&](TGPGraphicsPath& p) {
    return p.AddString(text, family, FontStyle::Regular, 20, TGPPointF{2, 3}, nullptr);
  });
  // Text and length are parameters, so one entry serves for the prefix, the separate short string
  // and the whole text.
  struct Place {
    const char* Name;
    std::function<Status(TGPGraphicsPath&, const std::string&, std::int32_t)> Add;
  };
  // The origin entry has to stay first, because places[0] is compared with wholeText after the
  // loop.
  const Place places[] = {
      {"origin",
       [&](TGPGraphicsPath& p, const std::string& t, std::int32_t n) {
         return p.AddString(t, n, family, FontStyle::Regular, 20, TGPPointF{2, 3}, nullptr);
       }},
      {"rectangle",
       [&](TGPGraphicsPath& p, const std::string& t, std::int32_t n) {
         // At em size 20, a width of 300 gives each of the ten characters 30 units.
         return p.AddString(t, n, family, FontStyle::Regular, 20, TGPRectF{2, 3, 300, 40}, nullptr);
       }},
      {"integer origin",
       [&](TGPGraphicsPath& p, const std::string& t, std::int32_t n) {
         return p.AddString(t, n, family, FontStyle::Regular, 20, TGPPoint{2, 3}, nullptr);
       }},
      {"integer rectangle",
       [&](TGPGraphicsPath& p, const std::string& t, std::int32_t n) {
         return p.AddString(t, n, family, FontStyle::Regular, 20, TGPRect{2, 3, 300, 40}, nullptr);
       }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.Name);
    const auto four = outline([&](TGPGraphicsPath& p) { return place.Add(p, text, 4); });
    EXPECT_TRUE(samePoints(four, outline([&](TGPGraphicsPath& p) { return place.Add(p, "Quay", -1); })));
    // Fewer points than the whole text shows that the length was honoured; the equality above
    // alone would not rule out two empty outlines compared with each other.
    EXPECT_LT(four.size(), wholeText.size());
  }
  EXPECT_TRUE(samePoints(wholeText, outline([&](TGPGraphicsPath& p) { return places[0].Add(p, text, -1); })));

  // Region scans into the caller's array: the count alone, then the rectangles the list form gives.
  TGPRegion region(TGPRectF{0, 0, 10, 10});
  // The two rectangles don't touch and differ in height (10 and 20), so the region can't be
  // described by one rectangle.
  ASSERT_EQ(region.Union(TGPRectF{20, 0, 5, 20}), Ok);
  TGPMatrix identity;
  std::vector<TGPRectF> listed;
  // The list form serves as the reference, so the test does not depend on how many rectangles the
  // region is cut into.
  ASSERT_EQ(region.GetRegionScans(&identity, listed), Ok);
  std::int32_t count = -1;
  // The cast picks the floating-point overload, since a plain nullptr would fit the integer one
  // equally well. With no array, only the count is written, and its start value of -1 would reveal
  // a call that left it alone.
  EXPECT_EQ(region.GetRegionScans(&identity, static_cast<TGPRectF*>(nullptr), count), Ok);
  EXPECT_EQ(count, static_cast<std::int32_t>(listed.size()));
  EXPECT_EQ(static_cast<std::uint32_t>(count), region.GetRegionScansCount(&identity));
  // Both arrays are sized from the count just obtained, so the calls below have room for each
  // rectangle.
  std::vector<TGPRectF> scans(static_cast<std::size_t>(count));
  std::vector<TGPRect> scansI(scans.size());
  ASSERT_EQ(region.GetRegionScans(&identity, scans.data(), count), Ok);
  ASSERT_EQ(region.GetRegionScans(&identity, scansI.data(), count), Ok);
  for (std::size_t i = 0; i < scans.size(); ++i) {
    EXPECT_TRUE(SameBox(scans[i], listed[i]));
    // The cast cuts off fractions, which changes nothing here because the region was built from
    // whole numbers under an identity matrix.
    EXPECT_EQ(scansI[i].X, static_cast<std::int32_t>(listed[i].X));
    EXPECT_EQ(scansI[i].Height, static_cast<std::int32_t>(listed[i].Height));
  }
  // The array and count are valid, so the null matrix is the cause of the refusal.
  EXPECT_EQ(region.GetRegionScans(nullptr, scans.data(), count), InvalidParameter);
}

// A call of every form the graphics object offers, on a surface that takes them all: each answers Ok, or
// NotImplemented for the handles this platform has none of.
TEST_F(GraphicsForms, EveryGraphicsFormRuns) {
  Surface s;
  TGPGraphics& g = s.graphics;
  TGPPen pen(kBlack, 1);
  TGPSolidBrush brush(kBlack);
  TGPFont font("Arial", 10);
  TGPStringFormat format;
  // A pure translation by (2, 3).
  TGPMatrix matrix(1, 0, 0, 1, 2, 3);
  TGPGraphicsPath path;
  path.AddRectangle(TGPRectF{1, 1, 5, 5});
  TGPRegion region(TGPRectF{0, 0, 20, 20});
  TGPBitmap image(4, 4);
  // The cached bitmap is prepared for the graphics object it is given, so it is later drawn on
  // that same g.
  TGPCachedBitmap cached(&image, &g);
  // Four points suit each use below: a Bezier chain needs 3n + 1 points, so four make one curve,
  // and the image forms take the first three as the corners of a parallelogram.
  const std::array<TGPPointF, 4> pf{{{1, 1}, {9, 2}, {3, 8}, {9, 9}}};
  // The same numbers as integers; the element type of the array picks the overload.
  const std::array<TGPPoint, 4> pi{{{1, 1}, {9, 2}, {3, 8}, {9, 9}}};
  const std::array<TGPRectF, 2> rf{{{1, 1, 4, 4}, {6, 6, 3, 3}}};
  const std::array<TGPRect, 2> ri{{{1, 1, 4, 4}, {6, 6, 3, 3}}};
  const TGPRectF r{2, 2, 10, 8};
  const TGPRect rI{2, 2, 10, 8};

  // Results are gathered and checked in one loop at the end, so a failing form is reported by name
  // and the later ones still run.
  std::vector<std::pair<std::string, Status>> calls;
  // Where a refusal is the right answer, the caller turns it into Ok before passing it in, and any
  // other answer into GenericError. The final loop can therefore expect Ok throughout.
  auto call = [&](const char* name, Status st) { calls.emplace_back(name, st); };
  // Construction and surface.
  QImage canvasImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  QPainterCanvas canvas(&canvasImage);
  {
    TGPGraphics onDC(&canvas);
    call("on a device context", onDC.GetLastStatus());
    call("on an image", TGPGraphics(&image).GetLastStatus());
    call("on a device context without an output device", TGPGraphics(&canvas, nullptr).GetLastStatus());
    // Its address serves merely as a non-null device handle, which has to be answered with
    // NotImplemented, unlike the null handle above.
    int printer = 0;
    call("on a printer's context",
         TGPGraphics(&canvas, &printer).GetLastStatus() == NotImplemented ? Ok : GenericError);
    call("on a window", TGPGraphics(HWND(nullptr), true).GetLastStatus() == NotImplemented ? Ok : GenericError);
    // The factories return objects that the caller owns, so each is put into a unique_ptr at once.
    // The third, for a window, is made and freed without its status being recorded.
    std::unique_ptr<TGPGraphics> made[] = {std::unique_ptr<TGPGraphics>(TGPGraphics::FromHDC(&canvas)),
                                           std::unique_ptr<TGPGraphics>(TGPGraphics::FromHDC(&canvas, nullptr)),
                                           std::unique_ptr<TGPGraphics>(TGPGraphics::FromHWND(nullptr, false)),
                                           std::unique_ptr<TGPGraphics>(TGPGraphics::FromImage(&image))};
    call("FromHDC", made[0]->GetLastStatus());
    call("FromHDC without an output device", made[1]->GetLastStatus());
    call("FromImage", made[3]->GetLastStatus());
  }
  g.Flush();
  g.Flush(FlushIntentionSync);
  // In GDI+ a graphics object is busy between GetHDC and ReleaseHDC, so no other call on g may
  // come between these two lines.
  HDC dc = g.GetHDC();
  g.ReleaseHDC(dc);
  call("GetHDC/ReleaseHDC", g.GetLastStatus());
  // Rendering state.
  std::int32_t ox = 0, oy = 0;
  call("SetRenderingOrigin", g.SetRenderingOrigin(1, 2));
  call("GetRenderingOrigin", g.GetRenderingOrigin(ox, oy));
  call("SetCompositingMode", g.SetCompositingMode(CompositingModeSourceOver));
  // The getters in this part are called just to run them; their values are not compared.
  g.GetCompositingMode();
  call("SetCompositingQuality", g.SetCompositingQuality(CompositingQuality::HighQuality));
  g.GetCompositingQuality();
  call("SetTextRenderingHint", g.SetTextRenderingHint(TextRenderingHintAntiAlias));
  g.GetTextRenderingHint();
  call("SetTextContrast", g.SetTextContrast(4));
  g.GetTextContrast();
  call("SetInterpolationMode", g.SetInterpolationMode(InterpolationMode::Bilinear));
  g.GetInterpolationMode();
  call("SetSmoothingMode", g.SetSmoothingMode(SmoothingMode::AntiAlias));
  g.GetSmoothingMode();
  call("SetPixelOffsetMode", g.SetPixelOffsetMode(PixelOffsetMode::Half));
  g.GetPixelOffsetMode();
  // Transforms and coordinates.
  TGPMatrix got;
  // The steps below add up to a translation: (2, 3) set, the same appended gives (4, 6), and (1,
  // 1) more gives (5, 7). Scaling by 1 and rotating by 0 change nothing.
  call("SetTransform", g.SetTransform(&matrix));
  call("GetTransform", g.GetTransform(&got));
  call("MultiplyTransform", g.MultiplyTransform(&matrix, MatrixOrderAppend));
  call("TranslateTransform", g.TranslateTransform(1, 1));
  call("ScaleTransform", g.ScaleTransform(1, 1));
  call("RotateTransform", g.RotateTransform(0));
  // Back to identity, so the drawing calls further down use plain surface coordinates.
  call("ResetTransform", g.ResetTransform());
  // Pixel units, with the page scale of 1 set below, keep one world unit equal to one pixel for
  // the rest of the test.
  call("SetPageUnit", g.SetPageUnit(UnitPixel));
  g.GetPageUnit();
  call("SetPageScale", g.SetPageScale(1));
  g.GetPageScale();
  g.GetDpiX();
  g.GetDpiY();
  // TransformPoints writes its results into the array it is given, so it gets copies; the constant
  // originals are needed again for the drawing calls.
  std::array<TGPPointF, 4> tf = pf;
  std::array<TGPPoint, 4> ti = pi;
  call("TransformPoints", g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, tf.data(), 4));
  call("TransformPointsI", g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, ti.data(), 4));
  // The colour goes in and the result comes back through the same variable.
  ARGB nearest = 0xFF102030;
  call("GetNearestColor", g.GetNearestColor(nearest));
  // Outlines.
  call("DrawLine", g.DrawLine(&pen, 1.f, 1.f, 9.f, 9.f));
  call("DrawLine points", g.DrawLine(&pen, pf[0], pf[1]));
  call("DrawLineI points", g.DrawLine(&pen, pi[0], pi[1]));
  call("DrawLines", g.DrawLines(&pen, pf.data(), 4));
  call("DrawLinesI", g.DrawLines(&pen, pi.data(), 4));
  call("DrawArc", g.DrawArc(&pen, 1, 1, 8, 8, 0, 90));
  call("DrawArc rect", g.DrawArc(&pen, r, 0, 90));
  call("DrawArcI rect", g.DrawArc(&pen, rI, 0, 90));
  call("DrawBezier", g.DrawBezier(&pen, 1, 1, 2, 2, 3, 3, 4, 4));
  call("DrawBezier points", g.DrawBezier(&pen, pf[0], pf[1], pf[2], pf[3]));
  call("DrawBezierI points", g.DrawBezier(&pen, pi[0], pi[1], pi[2], pi[3]));
  // One curve uses all four points: a start, two control points and an end.
  call("DrawBeziers", g.DrawBeziers(&pen, pf.data(), 4));
  call("DrawBeziersI", g.DrawBeziers(&pen, pi.data(), 4));
  call("DrawRectangle", g.DrawRectangle(&pen, 1, 1, 5, 5));
  call("DrawRectangle rect", g.DrawRectangle(&pen, r));
  call("DrawRectangleI rect", g.DrawRectangle(&pen, rI));
  call("DrawRectangles", g.DrawRectangles(&pen, rf.data(), 2));
  call("DrawRectanglesI", g.DrawRectangles(&pen, ri.data(), 2));
  call("DrawEllipse", g.DrawEllipse(&pen, 1, 1, 5, 5));
  call("DrawEllipse rect", g.DrawEllipse(&pen, r));
  call("DrawEllipseI rect", g.DrawEllipse(&pen, rI));
  call("DrawPie", g.DrawPie(&pen, 1, 1, 8, 8, 0, 90));
  call("DrawPie rect", g.DrawPie(&pen, r, 0, 90));
  call("DrawPieI rect", g.DrawPie(&pen, rI, 0, 90));
  call("DrawPolygon", g.DrawPolygon(&pen, pf.data(), 4));
  call("DrawPolygonI", g.DrawPolygon(&pen, pi.data(), 4));
  call("DrawPath", g.DrawPath(&pen, &path));
  // Null pen and null path have to give InvalidParameter, which is recorded as Ok.
  call("DrawPath nil", g.DrawPath(nullptr, nullptr) == InvalidParameter ? Ok : GenericError);
  call("DrawCurve", g.DrawCurve(&pen, pf.data(), 4));
  call("DrawCurve tension", g.DrawCurve(&pen, pf.data(), 4, 0.3f));
  // Four points make three segments. Offset 1 with two segments draws from the second point to the
  // last, the largest count that offset allows.
  call("DrawCurve segments", g.DrawCurve(&pen, pf.data(), 4, 1, 2, 0.3f));
  call("DrawCurveI", g.DrawCurve(&pen, pi.data(), 4));
  call("DrawCurveI tension", g.DrawCurve(&pen, pi.data(), 4, 0.3f));
  call("DrawCurveI segments", g.DrawCurve(&pen, pi.data(), 4, 1, 2, 0.3f));
  call("DrawClosedCurve", g.DrawClosedCurve(&pen, pf.data(), 4));
  call("DrawClosedCurve tension", g.DrawClosedCurve(&pen, pf.data(), 4, 0.3f));
  call("DrawClosedCurveI", g.DrawClosedCurve(&pen, pi.data(), 4));
  call("DrawClosedCurveI tension", g.DrawClosedCurve(&pen, pi.data(), 4, 0.3f));
  // Fills.
  call("Clear", g.Clear(kWhite));
  call("FillRectangle", g.FillRectangle(&brush, 1, 1, 5, 5));
  call("FillRectangle rect", g.FillRectangle(&brush, r));
  call("FillRectangleI rect", g.FillRectangle(&brush, rI));
  call("FillRectangles", g.FillRectangles(&brush, rf.data(), 2));
  call("FillRectanglesI", g.FillRectangles(&brush, ri.data(), 2));
  call("FillPolygon", g.FillPolygon(&brush, pf.data(), 4));
  call("FillPolygon mode", g.FillPolygon(&brush, pf.data(), 4, FillModeWinding));
  call("FillPolygonI", g.FillPolygon(&brush, pi.data(), 4));
  call("FillPolygonI mode", g.FillPolygon(&brush, pi.data(), 4, FillModeWinding));
  call("FillEllipse", g.FillEllipse(&brush, 1, 1, 5, 5));
  call("FillEllipse rect", g.FillEllipse(&brush, r));
  call("FillEllipseI rect", g.FillEllipse(&brush, rI));
  call("FillPie", g.FillPie(&brush, 1, 1, 8, 8, 0, 90));
  call("FillPie rect", g.FillPie(&brush, r, 0, 90));
  call("FillPieI rect", g.FillPie(&brush, rI, 0, 90));
  call("FillPath", g.FillPath(&brush, &path));
  call("FillClosedCurve", g.FillClosedCurve(&brush, pf.data(), 4));
  call("FillClosedCurve mode", g.FillClosedCurve(&brush, pf.data(), 4, FillModeWinding, 0.3f));
  call("FillClosedCurveI", g.FillClosedCurve(&brush, pi.data(), 4));
  call("FillClosedCurveI mode", g.FillClosedCurve(&brush, pi.data(), 4, FillModeWinding, 0.3f));
  call("FillRegion", g.FillRegion(&brush, &region));
  // Text.
  TGPRectF box{};
  TGPSizeF size{};
  std::int32_t fitted = 0, lines = 0;
  call("DrawString", g.DrawString("a", &font, r, &format, &brush));
  call("DrawString length", g.DrawString("a", 1, &font, r, &format, &brush));
  call("DrawString origin", g.DrawString("a", 1, &font, pf[0], &brush));
  call("DrawString origin format", g.DrawString("a", 1, &font, pf[0], &format, &brush));
  call("MeasureString", g.MeasureString("a", 1, &font, r, &format, box, &fitted, &lines));
  call("MeasureString size", g.MeasureString("a", 1, &font, TGPSizeF{10, 10}, &format, size, &fitted, &lines));
  call("MeasureString origin format", g.MeasureString("a", 1, &font, pf[0], &format, box));
  call("MeasureString rect", g.MeasureString("a", 1, &font, r, box));
  call("MeasureString origin", g.MeasureString("a", 1, &font, pf[0], box));
  TGPRegion ranges[1];
  const TCharacterRange range{0, 1};
  // The format must hold exactly one range before the measuring call below, which passes one
  // region for it.
  format.SetMeasurableCharacterRanges({&range, 1});
  TGPRegion* regions[] = {&ranges[0]};
  call("MeasureCharacterRanges", g.MeasureCharacterRanges("a", &font, r, &format, 1, regions));
  const std::uint16_t glyphs[] = {'a', 'b'};
  // The glyph count is passed as 2, as the array has no terminator. Positions come from pf, which
  // holds more than the two points needed.
  call("DrawDriverString", g.DrawDriverString(glyphs, 2, &font, &brush, pf.data(), 0, nullptr));
  call("MeasureDriverString", g.MeasureDriverString(glyphs, 2, &font, pf.data(), 0, nullptr, box));
  // Images.
  call("DrawImage", g.DrawImage(&image, 1.f, 1.f));
  call("DrawImage point", g.DrawImage(&image, pf[0]));
  call("DrawImage xywh", g.DrawImage(&image, 1.f, 1.f, 4.f, 4.f));
  call("DrawImage rect", g.DrawImage(&image, r));
  // Three points place the upper-left, upper-right and lower-left corners; GDI+ derives the
  // fourth.
  call("DrawImage points", g.DrawImage(&image, pf.data(), 3));
  // The source rectangle of 2 x 2 from (0, 0) lies inside the 4 x 4 image.
  call("DrawImage source", g.DrawImage(&image, 1.f, 1.f, 0.f, 0.f, 2.f, 2.f, UnitPixel));
  call("DrawImage rect source", g.DrawImage(&image, r, 0, 0, 2, 2, UnitPixel));
  call("DrawImage points source", g.DrawImage(&image, pf.data(), 3, 0, 0, 2, 2, UnitPixel));
  call("DrawImageI point", g.DrawImage(&image, pi[0]));
  call("DrawImageI rect", g.DrawImage(&image, rI));
  call("DrawImageI points", g.DrawImage(&image, pi.data(), 3));
  call("DrawImageI rect source", g.DrawImage(&image, rI, 0, 0, 2, 2, UnitPixel));
  call("DrawImageI points source", g.DrawImage(&image, pi.data(), 3, 0, 0, 2, 2, UnitPixel));
  call("DrawCachedBitmap", g.DrawCachedBitmap(&cached, 1, 1));
  // Clipping and visibility.
  Surface other;
  TGPRectF bounds{};
  TGPRect boundsI{};
  call("SetClip graphics", g.SetClip(&other.graphics));
  call("SetClip rect", g.SetClip(r, CombineModeReplace));
  call("SetClipI rect", g.SetClip(rI, CombineModeReplace));
  call("SetClip path", g.SetClip(&path, CombineModeUnion));
  call("SetClip region", g.SetClip(&region, CombineModeUnion));
  // There is no native region handle to pass, so NotImplemented is the expected answer.
  call("SetClip hRgn", g.SetClip(HRGN(nullptr), CombineModeReplace) == NotImplemented ? Ok : GenericError);
  call("IntersectClip rect", g.IntersectClip(r));
  call("IntersectClipI rect", g.IntersectClip(rI));
  call("IntersectClip region", g.IntersectClip(&region));
  call("ExcludeClip rect", g.ExcludeClip(TGPRectF{3, 3, 1, 1}));
  call("ExcludeClipI rect", g.ExcludeClip(TGPRect{3, 3, 1, 1}));
  // By now the clip lies within r, which spans 2 to 12 by 2 to 10, and this region covers 0 to 20
  // both ways. Excluding it leaves the clip empty, so the translations and bounds queries that
  // follow also have to answer Ok for an empty clip.
  call("ExcludeClip region", g.ExcludeClip(&region));
  call("TranslateClip", g.TranslateClip(1.f, 1.f));
  call("TranslateClipI", g.TranslateClip(1, 1));
  TGPRegion clip;
  call("GetClip", g.GetClip(&clip));
  call("GetClipBounds", g.GetClipBounds(bounds));
  call("GetClipBoundsI", g.GetClipBounds(boundsI));
  call("GetVisibleClipBounds", g.GetVisibleClipBounds(bounds));
  call("GetVisibleClipBoundsI", g.GetVisibleClipBounds(boundsI));
  // The visibility answers are not checked here, just that the calls run; the integer-forms test
  // below checks results against a known clip.
  g.IsClipEmpty();
  g.IsVisibleClipEmpty();
  g.IsVisible(1.f, 1.f);
  g.IsVisible(pf[0]);
  g.IsVisible(pi[0]);
  g.IsVisible(1.f, 1.f, 2.f, 2.f);
  g.IsVisible(r);
  g.IsVisible(rI);
  // Lifts the empty clip before the state and container calls.
  call("ResetClip", g.ResetClip());
  // State stack and containers.
  const GraphicsState state = g.Save();
  // Restore takes the value Save returned, so the two calls belong together and in this order.
  call("Restore", g.Restore(state));
  // Source and destination rectangles are equal, so the container adds no scaling. Each container
  // is ended before the next one begins.
  const GraphicsContainer c1 = g.BeginContainer(r, r, UnitPixel);
  call("EndContainer", g.EndContainer(c1));
  const GraphicsContainer c2 = g.BeginContainer(rI, rI, UnitPixel);
  call("EndContainerI", g.EndContainer(c2));
  call("EndContainer plain", g.EndContainer(g.BeginContainer()));
  const std::uint8_t comment[] = {1, 2, 3};
  // A comment has a place only in a metafile recording, so on this bitmap surface both Ok and
  // WrongState are accepted. Any other status is passed through and shows up in the final loop.
  const Status commented = g.AddMetafileComment(comment, 3);
  call("AddMetafileComment", commented == Ok || commented == WrongState ? Ok : commented);
  for (const auto& [name, status] : calls) EXPECT_EQ(status, Ok) << name;
}

// The integer forms with separate coordinates draw what the Single forms draw at the same numbers.
TEST_F(GraphicsForms, IntegerCoordinateFormsDrawAsTheSingleForms) {
  // The table's lambdas hold the pen, brush and image by reference, so these must outlive the
  // loop.
  TGPPen pen(kBlack, 2);
  TGPSolidBrush brush(kBlack);
  TGPBitmap image(6, 4);
  {
    // The graphics object is destroyed at the end of this block, before the image is used as a
    // source for drawing.
    TGPGraphics onImage(&image);
    // Opaque red stands out on the white surfaces, which the "something drawn" check relies on for
    // the image rows.
    onImage.Clear(0xFFFF0000);
  }
  // The trailing underscore in Single_ keeps the member apart from the type name Single.
  struct Row {
    const char* Name;
    std::function<Status(TGPGraphics&)> Integer, Single_;
  };
  // The literals alone choose the overload: plain integers on the first line of a row, the f
  // suffix on the second. Adding or dropping a suffix would make a row compare a form with itself
  // and still pass.
  const std::vector<Row> rows = {
      {"DrawLine", [&](TGPGraphics& g) { return g.DrawLine(&pen, 3, 5, 90, 30); },
       [&](TGPGraphics& g) { return g.DrawLine(&pen, 3.f, 5.f, 90.f, 30.f); }},
      {"DrawArc", [&](TGPGraphics& g) { return g.DrawArc(&pen, 10, 4, 60, 30, 20, 200); },
       [&](TGPGraphics& g) { return g.DrawArc(&pen, 10.f, 4.f, 60.f, 30.f, 20.f, 200.f); }},
      {"DrawBezier", [&](TGPGraphics& g) { return g.DrawBezier(&pen, 2, 30, 40, 2, 80, 38, 150, 10); },
       [&](TGPGraphics& g) { return g.DrawBezier(&pen, 2.f, 30.f, 40.f, 2.f, 80.f, 38.f, 150.f, 10.f); }},
      {"DrawRectangle", [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5, 6, 70, 20); },
       [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5.f, 6.f, 70.f, 20.f); }},
      {"DrawEllipse", [&](TGPGraphics& g) { return g.DrawEllipse(&pen, 5, 6, 70, 20); },
       [&](TGPGraphics& g) { return g.DrawEllipse(&pen, 5.f, 6.f, 70.f, 20.f); }},
      {"DrawPie", [&](TGPGraphics& g) { return g.DrawPie(&pen, 5, 6, 70, 30, 10, 120); },
       [&](TGPGraphics& g) { return g.DrawPie(&pen, 5.f, 6.f, 70.f, 30.f, 10.f, 120.f); }},
      {"FillRectangle", [&](TGPGraphics& g) { return g.FillRectangle(&brush, 5, 6, 70, 20); },
       [&](TGPGraphics& g) { return g.FillRectangle(&brush, 5.f, 6.f, 70.f, 20.f); }},
      {"FillEllipse", [&](TGPGraphics& g) { return g.FillEllipse(&brush, 5, 6, 70, 20); },
       [&](TGPGraphics& g) { return g.FillEllipse(&brush, 5.f, 6.f, 70.f, 20.f); }},
      {"FillPie", [&](TGPGraphics& g) { return g.FillPie(&brush, 5, 6, 70, 30, 10, 120); },
       [&](TGPGraphics& g) { return g.FillPie(&brush, 5.f, 6.f, 70.f, 30.f, 10.f, 120.f); }},
      {"DrawImage at", [&](TGPGraphics& g) { return g.DrawImage(&image, 7, 9); },
       [&](TGPGraphics& g) { return g.DrawImage(&image, 7.f, 9.f); }},
      {"DrawImage in", [&](TGPGraphics& g) { return g.DrawImage(&image, 7, 9, 30, 12); },
       [&](TGPGraphics& g) { return g.DrawImage(&image, 7.f, 9.f, 30.f, 12.f); }},
      {"DrawImage part", [&](TGPGraphics& g) { return g.DrawImage(&image, 7, 9, 1, 1, 3, 2, UnitPixel); },
       [&](TGPGraphics& g) { return g.DrawImage(&image, 7.f, 9.f, 1.f, 1.f, 3.f, 2.f, UnitPixel); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Surface integer, single;
    ASSERT_EQ(r.Integer(integer.graphics), Ok);
    ASSERT_EQ(r.Single_(single.graphics), Ok);
    const auto drawn = integer.Pixels();
    // All 160 x 40 pixels have to match exactly, smoothed edges included if there are any.
    EXPECT_EQ(drawn, single.Pixels());
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), kWhite), static_cast<long>(drawn.size()));  // something drawn
  }
  // Visibility of points and rectangles against a clip.
  Surface s;
  TGPGraphics& g = s.graphics;
  // The clip covers x from 10 to 30 and y from 10 to 20.
  ASSERT_EQ(g.SetClip(TGPRectF{10, 10, 20, 10}), Ok);
  EXPECT_TRUE(g.IsVisible(15, 12));
  // y = 12 is within the clip, but x = 5 is left of it.
  EXPECT_FALSE(g.IsVisible(5, 12));
  // The rectangle reaches from 0 to 11 and so overlaps the clip by one unit at its corner; partial
  // overlap counts as visible.
  EXPECT_TRUE(g.IsVisible(0, 0, 11, 11));
  EXPECT_FALSE(g.IsVisible(0, 0, 5, 5));
  // IsVisible returns a bool, so a call that failed inside could pass for "not visible"; the
  // status rules that out.
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

// The integer forms of a path's shapes add the points the Single forms add; its and a region's visibility
// tests answer alike.
TEST_F(GraphicsForms, IntegerCoordinateFormsOfPathsAndRegions) {
  // Points are turned into pairs because std::pair has its own ==, which lets whole vectors be
  // compared in one check.
  auto points = [](TGPGraphicsPath& p) {
    std::vector<TGPPointF> pts;
    EXPECT_EQ(p.GetPathPoints(pts), Ok);
    std::vector<std::pair<Single, Single>> out;
    for (const TGPPointF& q : pts) out.emplace_back(q.X, q.Y);
    return out;
  };
  // Both paths get the same shapes in the same order and are compared once at the end, so a new
  // shape has to be added to both.
  TGPGraphicsPath integer, single;
  ASSERT_EQ(integer.AddLine(1, 2, 30, 4), Ok);
  ASSERT_EQ(single.AddLine(1.f, 2.f, 30.f, 4.f), Ok);
  ASSERT_EQ(integer.AddArc(5, 6, 40, 20, 30, 90), Ok);
  ASSERT_EQ(single.AddArc(5.f, 6.f, 40.f, 20.f, 30.f, 90.f), Ok);
  // The control point with y = -5 checks that a negative integer keeps its sign in the conversion.
  ASSERT_EQ(integer.AddBezier(1, 1, 10, 20, 30, -5, 40, 8), Ok);
  ASSERT_EQ(single.AddBezier(1.f, 1.f, 10.f, 20.f, 30.f, -5.f, 40.f, 8.f), Ok);
  ASSERT_EQ(integer.AddEllipse(50, 10, 20, 12), Ok);
  ASSERT_EQ(single.AddEllipse(50.f, 10.f, 20.f, 12.f), Ok);
  ASSERT_EQ(integer.AddPie(80, 10, 30, 30, 45, 100), Ok);
  ASSERT_EQ(single.AddPie(80.f, 10.f, 30.f, 30.f, 45.f, 100.f), Ok);
  EXPECT_EQ(points(integer), points(single));
  // Guards against two paths that are equal because little or nothing was added to them.
  EXPECT_GT(integer.GetPointCount(), 20);

  // This path and the region below describe the same area, 10 to 30 across and 10 to 20 down, so
  // both can be probed with the same points.
  TGPGraphicsPath box;
  ASSERT_EQ(box.AddRectangle(TGPRectF{10, 10, 20, 10}), Ok);
  TGPPen pen(kBlack, 2);
  EXPECT_TRUE(box.IsVisible(15, 15));
  EXPECT_FALSE(box.IsVisible(5, 15));
  // x = 10 is on the left edge, where a pen of width 2 covers 9 to 11. The next probe, (20, 15),
  // is 5 units from the nearest edge and so off the outline, though inside the shape.
  EXPECT_TRUE(box.IsOutlineVisible(10, 15, &pen));
  EXPECT_FALSE(box.IsOutlineVisible(20, 15, &pen));
  TGPRegion region(TGPRectF{10, 10, 20, 10});
  EXPECT_TRUE(region.IsVisible(15, 15));
  EXPECT_FALSE(region.IsVisible(5, 15));
  // For a region too, an overlap of one unit at the corner is enough, while the next rectangle
  // ends at 5 and misses it.
  EXPECT_TRUE(region.IsVisible(0, 0, 11, 11));
  EXPECT_FALSE(region.IsVisible(0, 0, 5, 5));
  EXPECT_EQ(box.GetLastStatus(), Ok);
  EXPECT_EQ(region.GetLastStatus(), Ok);
}

// A call of every form of the font, family, collection and string-format wrappers.
TEST_F(GraphicsForms, EveryFontAndFormatFormRuns) {
  Surface s;
  QImage canvasImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  QPainterCanvas canvas(&canvasImage);
  // Families.
  TGPFontFamily none;
  // A family object made without a name refers to no family and has to say so.
  EXPECT_FALSE(none.IsAvailable());
  TGPFontCollection collection;
  TGPFontFamily arial("Arial", &collection);
  // The font tests below build on this family, so the test stops here if it can't be found.
  ASSERT_TRUE(arial.IsAvailable());
  // The same address both times means one shared object, which callers must not delete.
  EXPECT_EQ(TGPFontFamily::GenericSansSerif(), TGPFontFamily::GenericSansSerif());
  EXPECT_NE(TGPFontFamily::GenericSerif(), nullptr);
  EXPECT_NE(TGPFontFamily::GenericMonospace(), nullptr);
  std::string name;
  EXPECT_EQ(arial.GetFamilyName(name, 0), Ok);
  // Unlike the generic families, a clone belongs to the caller, hence the unique_ptr.
  std::unique_ptr<TGPFontFamily> clone(arial.Clone());
  EXPECT_TRUE(clone->IsAvailable());
  EXPECT_TRUE(arial.IsStyleAvailable(FontStyle::Bold));
  // The metrics are only required to be positive, since the exact numbers depend on the installed
  // font.
  EXPECT_GT(arial.GetEmHeight(FontStyle::Regular), 0);
  EXPECT_GT(arial.GetCellAscent(FontStyle::Regular), 0);
  EXPECT_GT(arial.GetCellDescent(FontStyle::Regular), 0);
  EXPECT_GT(arial.GetLineSpacing(FontStyle::Regular), 0);
  EXPECT_EQ(arial.GetLastStatus(), Ok);
  // Fonts.
  LOGFONTA la{};
  LOGFONTW lw{};
  // Zeroed LOGFONT structures and a null font handle name no font at all, yet the loop below
  // expects each of these objects to be usable.
  TGPFont fromDC(&canvas), fromA(&canvas, &la), fromW(&canvas, &lw), fromHFont(&canvas, HFONT(nullptr));
  TGPFont fromFamily(&arial, 10, FontStyle::Bold, UnitPixel),
      fromName("Arial", 10, FontStyle::Regular, UnitPoint, nullptr);
  for (TGPFont* f : {&fromDC, &fromA, &fromW, &fromHFont, &fromFamily, &fromName}) EXPECT_TRUE(f->IsAvailable());
  // The structures that served as input above are reused here as output.
  EXPECT_EQ(fromName.GetLogFontA(&s.graphics, la), Ok);
  EXPECT_EQ(fromName.GetLogFontW(&s.graphics, lw), Ok);
  // The clone has to carry over style, size and unit. Bold, 10 and pixels differ from the regular
  // style and point unit of fromName, so a clone built from defaults would be noticed.
  std::unique_ptr<TGPFont> fontClone(fromFamily.Clone());
  EXPECT_EQ(fontClone->GetStyle(), FontStyle::Bold);
  EXPECT_EQ(fontClone->GetSize(), 10);
  EXPECT_EQ(fontClone->GetUnit(), UnitPixel);
  // Three ways to give the resolution: from a graphics object, from none, and as a number of dots
  // per inch.
  EXPECT_GT(fromName.GetHeight(&s.graphics), 0);
  EXPECT_GT(fromName.GetHeight(nullptr), 0);
  EXPECT_GT(fromName.GetHeight(96.f), 0);
  TGPFontFamily family;
  EXPECT_EQ(fromName.GetFamily(&family), Ok);
  EXPECT_EQ(fromName.GetLastStatus(), Ok);
  // The collection holds nothing here.
  std::vector<TGPFontFamily> families(2);
  std::int32_t found = -1;
  collection.GetFamilyCount();
  // Asking for zero families is refused, even though the vector has room for two.
  EXPECT_EQ(collection.GetFamilies(0, families, found), InvalidParameter);
  collection.GetFamilies(2, families, found);
  collection.GetLastStatus();
  // String formats.
  TGPStringFormat format(0, 0), copy(&format), fromNil(static_cast<TGPStringFormat*>(nullptr));
  EXPECT_EQ(TGPStringFormat::GenericDefault(), TGPStringFormat::GenericDefault());
  EXPECT_NE(TGPStringFormat::GenericTypographic(), nullptr);
  // The caller owns the clone, whereas the generic formats above are shared.
  std::unique_ptr<TGPStringFormat> formatClone(format.Clone());
  ASSERT_NE(formatClone, nullptr);
  EXPECT_EQ(format.SetFormatFlags(0x1000), Ok);
  EXPECT_EQ(format.GetFormatFlags(), 0x1000);
  EXPECT_EQ(format.SetAlignment(StringAlignmentCenter), Ok);
  EXPECT_EQ(format.GetAlignment(), StringAlignmentCenter);
  // Line alignment gets a different value from alignment, so a mix-up of the two settings would
  // show when they are read back.
  EXPECT_EQ(format.SetLineAlignment(StringAlignmentFar), Ok);
  EXPECT_EQ(format.GetLineAlignment(), StringAlignmentFar);
  EXPECT_EQ(format.SetHotkeyPrefix(HotkeyPrefixShow), Ok);
  EXPECT_EQ(format.GetHotkeyPrefix(), HotkeyPrefixShow);
  const Single stops[] = {10, 20};
  // The leading 5 is the offset before the first stop and is kept apart from the two stops; it
  // comes back separately through first.
  EXPECT_EQ(format.SetTabStops(5, 2, stops), Ok);
  EXPECT_EQ(format.GetTabStopCount(), 2);
  Single first = 0, back[2] = {};
  EXPECT_EQ(format.GetTabStops(2, first, back), Ok);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(format.SetDigitSubstitution(0x0409, StringDigitSubstituteNational), Ok);
  EXPECT_EQ(format.GetDigitSubstitutionLanguage(), 0x0409);
  EXPECT_EQ(format.GetDigitSubstitutionMethod(), StringDigitSubstituteNational);
  EXPECT_EQ(format.SetTrimming(StringTrimmingWord), Ok);
  EXPECT_EQ(format.GetTrimming(), StringTrimmingWord);
  // Two ranges, characters 0 and 2 to 3. The call below takes the array without a count, so the 2
  // read back has to come from the array's own size.
  const TCharacterRange ranges[] = {{0, 1}, {2, 2}};
  EXPECT_EQ(format.SetMeasurableCharacterRanges(ranges), Ok);
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 2);
  EXPECT_EQ(format.GetLastStatus(), Ok);
}

}  // namespace graphics_forms_test
}  // namespace tidewell::gdiplus
