// The context wrapper set's pens, brushes and paths beyond plain drawing: status tables per class (each row's
// result and the status read afterwards), and what the shapes come out as: compound pens' bands, shaped and
// inset nibs, widened and warped paths, blends, markers and walks over a path.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/tests/bitmap_canvas.h"
#include "graphics/gdiplus/tests/bound_layer.h"

namespace tidewell::gdiplus {
namespace pen_path_test {
namespace {

using PenPath = test::BoundLayer;

// One operation on a wrapper: what it returns and what GetLastStatus says right after.
struct Row {
  // Printed with a failed expectation, which is how a failing row is told from its neighbours.
  std::string name;
  std::function<Status()> op;
  // The two statuses are compared separately, since a call could answer a failure without
  // recording it. In the tables here the two columns agree row by row.
  Status result;
  Status recorded;
};

// Runs the rows in order on one wrapper, so a row sees the state left by the rows before it. A
// read into a short buffer, for instance, fails only because an earlier row stored enough entries.
// Moving a row can therefore change what later rows should expect. The lambdas capture by
// reference, so the test body can look at their output buffers after the run.
template <class W>
void RunTable(W& wrapper, const std::vector<Row>& rows) {
  // The checks are EXPECTs, so a failing row does not keep the later ones from running.
  for (const Row& row : rows) {
    EXPECT_EQ(row.op(), row.result) << row.name;
    // Reading the status also puts it back to Ok. This read therefore has to follow the operation
    // directly, and it keeps one row's failure from showing up in the next.
    EXPECT_EQ(wrapper.GetLastStatus(), row.recorded) << row.name << " (recorded)";
  }
}

using Canvas = test::BitmapCanvas;

// Uses EXPECT because a function that returns a value cannot hold an ASSERT. After a failed read
// the caller still gets a vector, so callers check its size before indexing where that matters.
std::vector<TGPPointF> Points(TGPGraphicsPath& path) {
  std::vector<TGPPointF> pts;
  EXPECT_EQ(path.GetPathPoints(pts), Ok);
  return pts;
}
std::vector<std::uint8_t> Types(TGPGraphicsPath& path) {
  // One byte per point: the low bits give the kind of point, the flag bits a closed figure or a
  // marker.
  std::vector<std::uint8_t> types(static_cast<std::size_t>(path.GetPointCount()));
  // An empty vector has no storage to pass, so an empty path skips the call and gives an empty
  // list.
  if (!types.empty()) {
    EXPECT_EQ(path.GetPathTypes(types.data(), static_cast<std::int32_t>(types.size())), Ok);
  }
  return types;
}

// The table runs first, then single checks on the state it left behind: four compound entries,
// inset alignment, a dash offset of 2.5 and the dash-dot style. The clone near the end depends on
// the compound array and the alignment still being set.
TEST_F(PenPath, PenStatusTable) {
  TGPPen pen(0xFF000000, 4);
  // The singular matrix is all zeros, so its determinant is 0 and it has no inverse.
  TGPMatrix singular(0, 0, 0, 0, 0, 0), scale(2, 0, 0, 3, 0, 0);
  Single buf[8] = {};
  // Each array breaks one rule only: odd has three entries, descending steps back from 0.6 to 0.4,
  // and outside ends at 1.5. A refusal can then be put down to that rule.
  const Single odd[] = {0, 0.5f, 1}, descending[] = {0, 0.6f, 0.4f, 1}, outside[] = {0, 0.5f, 0.7f, 1.5f};
  // Pairs of start and end across the width: the first quarter and the last quarter are drawn, the
  // middle half is left open.
  const Single bands[] = {0, 0.25f, 0.75f, 1};
  // The refused transforms come before the accepted ones, and ResetTransform then returns the pen
  // to identity, which the composition check further down starts from. The short reads offer room
  // for 2 of 4 compound entries and for 3 of 4 dash entries.
  RunTable(pen, {
      {"SetTransform(nil)", [&] { return pen.SetTransform(nullptr); }, InvalidParameter, InvalidParameter},
      {"SetTransform(singular)", [&] { return pen.SetTransform(&singular); }, InvalidParameter, InvalidParameter},
      {"ScaleTransform(0, 1)", [&] { return pen.ScaleTransform(0, 1); }, InvalidParameter, InvalidParameter},
      {"SetTransform", [&] { return pen.SetTransform(&scale); }, Ok, Ok},
      {"RotateTransform", [&] { return pen.RotateTransform(30, MatrixOrderAppend); }, Ok, Ok},
      {"ResetTransform", [&] { return pen.ResetTransform(); }, Ok, Ok},
      {"GetCompoundArray(count 0)", [&] { return pen.GetCompoundArray(buf, 0); }, InvalidParameter, InvalidParameter},
      {"SetCompoundArray(odd count)", [&] { return pen.SetCompoundArray(odd, 3); }, InvalidParameter,
       InvalidParameter},
      {"SetCompoundArray(descending)", [&] { return pen.SetCompoundArray(descending, 4); }, InvalidParameter,
       InvalidParameter},
      {"SetCompoundArray(beyond 1)", [&] { return pen.SetCompoundArray(outside, 4); }, InvalidParameter,
       InvalidParameter},
      {"SetCompoundArray", [&] { return pen.SetCompoundArray(bands, 4); }, Ok, Ok},
      {"GetCompoundArray(short)", [&] { return pen.GetCompoundArray(buf, 2); }, InsufficientBuffer,
       InsufficientBuffer},
      {"GetCompoundArray", [&] { return pen.GetCompoundArray(buf, 4); }, Ok, Ok},
      {"SetAlignment(inset)", [&] { return pen.SetAlignment(PenAlignmentInset); }, Ok, Ok},
      {"SetDashOffset", [&] { return pen.SetDashOffset(2.5f); }, Ok, Ok},
      {"SetDashStyle(dash-dot)", [&] { return pen.SetDashStyle(DashStyleDashDot); }, Ok, Ok},
      {"GetDashPattern(short)", [&] { return pen.GetDashPattern(buf, 3); }, InsufficientBuffer, InsufficientBuffer},
  });
  EXPECT_EQ(pen.GetCompoundArrayCount(), 4);
  // Read afresh, because the dash pattern row used the same buffer after the compound array had
  // been read into it.
  ASSERT_EQ(pen.GetCompoundArray(buf, 4), Ok);
  EXPECT_EQ(std::vector<Single>(buf, buf + 4), std::vector<Single>(bands, bands + 4));
  EXPECT_EQ(pen.GetAlignment(), PenAlignmentInset);
  EXPECT_FLOAT_EQ(pen.GetDashOffset(), 2.5f);
  // A dash style's pattern in pen widths.
  ASSERT_EQ(pen.GetDashPatternCount(), 4);
  ASSERT_EQ(pen.GetDashPattern(buf, 4), Ok);
  // Dash 3, gap 1, dot 1, gap 1.
  EXPECT_EQ(std::vector<Single>(buf, buf + 4), (std::vector<Single>{3, 1, 1, 1}));
  // Three entries are accepted here, while a compound array needs an even count. Setting a pattern
  // of one's own also switches the style from dash-dot to custom.
  const Single custom[] = {2, 1, 0.5f};
  ASSERT_EQ(pen.SetDashPattern(custom, 3), Ok);
  EXPECT_EQ(pen.GetDashStyle(), DashStyleCustom);
  EXPECT_EQ(pen.GetDashPatternCount(), 3);

  // The transform set composes like a matrix: scale then (appended) translate; the nib keeps it all.
  ASSERT_EQ(pen.ScaleTransform(2, 3), Ok);
  // Appended, the offset is applied after the scale and stays 5, 6. Prepended, it would be scaled
  // as well and come out as 10, 18.
  ASSERT_EQ(pen.TranslateTransform(5, 6, MatrixOrderAppend), Ok);
  TGPMatrix got;
  ASSERT_EQ(pen.GetTransform(&got), Ok);
  TMatrixArray e{};
  got.GetElements(e);
  EXPECT_EQ(std::vector<Single>(e, e + 6), (std::vector<Single>{2, 0, 0, 3, 5, 6}));
  EXPECT_EQ(pen.GetTransform(nullptr), InvalidParameter);
  // Reads away the failure that the nil call just recorded, so the pen is back at Ok before it is
  // cloned.
  pen.GetLastStatus();

  // Clone carries the copying call's status and the settings.
  std::unique_ptr<TGPPen> clone(pen.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetLastStatus(), Ok);
  EXPECT_EQ(clone->GetCompoundArrayCount(), 4);
  EXPECT_EQ(clone->GetAlignment(), PenAlignmentInset);

  // A pen without a custom cap has none to give; an empty cap object is Ok until filled.
  TGPCustomLineCap empty;
  EXPECT_EQ(empty.GetLastStatus(), Ok);
  // The failure is recorded on the pen that was asked, not on the cap object passed in.
  EXPECT_EQ(pen.GetCustomStartCap(&empty), InvalidParameter);
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
}

// Blend, colours and transform of one brush. The table leaves a three-entry blend and the colours
// 0xFF102030 and 0xFF405060, and the checks after it start from there.
TEST_F(PenPath, LinearBrushStatusTable) {
  TGPLinearGradientBrush brush(TGPRectF{0, 0, 100, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeHorizontal);
  Single f[4] = {}, p[4] = {};
  // f3 with p3 is a valid blend, as its positions run from 0 to 1. The positions in late start at
  // 0.1 and are refused for that alone.
  const Single f3[] = {0, 1, 0}, p3[] = {0, 0.5f, 1}, late[] = {0.1f, 0.5f, 1};
  TGPMatrix singular(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(brush.GetBlendCount(), 1);  // no blend: one entry
  // The default blend has one entry, so a read with count 1 succeeds before SetBlend, while a read
  // with count 2 is too short once three entries are stored. The rows after the last GetBlend do
  // not touch f and p, which are compared below.
  RunTable(brush, {
      {"GetBlend(no positions)", [&] { return brush.GetBlend(f, nullptr, 4); }, InvalidParameter, InvalidParameter},
      {"GetBlend(count 0)", [&] { return brush.GetBlend(f, p, 0); }, InvalidParameter, InvalidParameter},
      {"GetBlend(default)", [&] { return brush.GetBlend(f, p, 1); }, Ok, Ok},
      {"SetBlend(one entry)", [&] { return brush.SetBlend(f3, p3, 1); }, InvalidParameter, InvalidParameter},
      {"SetBlend(not from 0)", [&] { return brush.SetBlend(f3, late, 3); }, InvalidParameter, InvalidParameter},
      {"SetBlend", [&] { return brush.SetBlend(f3, p3, 3); }, Ok, Ok},
      {"GetBlend(short)", [&] { return brush.GetBlend(f, p, 2); }, InsufficientBuffer, InsufficientBuffer},
      {"GetBlend", [&] { return brush.GetBlend(f, p, 3); }, Ok, Ok},
      {"SetBlendBellShape(focus 1.5)", [&] { return brush.SetBlendBellShape(1.5f); }, InvalidParameter,
       InvalidParameter},
      {"SetBlendTriangularShape(scale -1)", [&] { return brush.SetBlendTriangularShape(0.5f, -1); },
       InvalidParameter, InvalidParameter},
      {"SetTransform(singular)", [&] { return brush.SetTransform(&singular); }, InvalidParameter, InvalidParameter},
      {"TranslateTransform", [&] { return brush.TranslateTransform(3, 4); }, Ok, Ok},
      {"ResetTransform", [&] { return brush.ResetTransform(); }, Ok, Ok},
      {"SetGammaCorrection", [&] { return brush.SetGammaCorrection(true); }, Ok, Ok},
      {"SetLinearColors", [&] { return brush.SetLinearColors(0xFF102030, 0xFF405060); }, Ok, Ok},
  });
  EXPECT_EQ(std::vector<Single>(f, f + 3), std::vector<Single>(f3, f3 + 3));
  EXPECT_EQ(std::vector<Single>(p, p + 3), std::vector<Single>(p3, p3 + 3));
  EXPECT_TRUE(brush.GetGammaCorrection());
  // Nothing set a wrap mode, so this is the default of a linear brush.
  EXPECT_EQ(brush.GetWrapMode(), WrapModeTile);
  // The rectangle is read through both overloads, floating point and integer; one check looks at
  // the width, the other at the height.
  TGPRectF r;
  ASSERT_EQ(brush.GetRectangle(r), Ok);
  EXPECT_EQ(r.Width, 100);
  TGPRect ri;
  ASSERT_EQ(brush.GetRectangle(ri), Ok);
  EXPECT_EQ(ri.Height, 10);

  // The triangular shape: up to the scale at the focus and down again.
  ASSERT_EQ(brush.SetBlendTriangularShape(0.25f, 0.8f), Ok);
  ASSERT_EQ(brush.GetBlendCount(), 3);
  ASSERT_EQ(brush.GetBlend(f, p, 3), Ok);
  EXPECT_EQ(std::vector<Single>(f, f + 3), (std::vector<Single>{0, 0.8f, 0}));
  EXPECT_EQ(std::vector<Single>(p, p + 3), (std::vector<Single>{0, 0.25f, 1}));
  // Interpolation colours replace the blend.
  const ARGB c[] = {0xFF000000, 0xFFFFFFFF};
  const Single cp[] = {0, 1};
  ASSERT_EQ(brush.SetInterpolationColors(c, cp, 2), Ok);
  // Down from three entries to the single default one.
  EXPECT_EQ(brush.GetBlendCount(), 1);

  // GetLinearColors answers the recorded status: an unread failure keeps the caller's colours.
  ARGB a = 1, b = 2;
  // The result is dropped on purpose for this check: the failure stays recorded in the brush until
  // something reads the status.
  brush.SetBlend(f3, p3, 1);
  EXPECT_EQ(brush.GetLinearColors(a, b), InvalidParameter);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  // This read returns the old failure and clears it, which is why the same GetLinearColors call
  // succeeds on the next line.
  EXPECT_EQ(brush.GetLastStatus(), InvalidParameter);
  ASSERT_EQ(brush.GetLinearColors(a, b), Ok);
  EXPECT_EQ(a, 0xFF102030u);
  EXPECT_EQ(b, 0xFF405060u);

  // The integer forms make the same brush.
  TGPLinearGradientBrush byPoints(TGPPoint{0, 0}, TGPPoint{10, 0}, 0xFF000000, 0xFFFFFFFF);
  EXPECT_EQ(byPoints.GetLastStatus(), Ok);
  TGPLinearGradientBrush byRect(TGPRect{0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF, 45.0f, true);
  EXPECT_EQ(byRect.GetLastStatus(), Ok);
}

// The outline has four corners but only two surround colours are set, so the counts read back are
// those of the colours, not of the points.
TEST_F(PenPath, PathGradientStatusTable) {
  const TGPPointF square[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  TGPPathGradientBrush brush(square, 4);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  ARGB colors[4] = {};
  // Named variables rather than literals, because the colour calls take the count by reference and
  // can write to it. Here four goes in as room for 4 colours and comes back as 2, the number
  // stored.
  std::int32_t none = 0, two = 2, four = 4;
  const ARGB surround[] = {0xFFFF0000, 0xFF00FF00};
  // The scales start at 5, a value the test never sets, so a read that wrote nothing would be
  // noticed.
  Single f[3] = {}, sx = 5, sy = 5;
  TGPGraphicsPath outline;
  // GetSurroundColors has to follow SetSurroundColors, since both colours and the count of 2 are
  // compared after the run. The transform and centre rows also leave state that is read back
  // below.
  RunTable(brush, {
      {"GetSurroundColors(nil)", [&] { return brush.GetSurroundColors(nullptr, four); }, InvalidParameter,
       InvalidParameter},
      {"GetSurroundColors(no room)", [&] { return brush.GetSurroundColors(colors, none); }, InsufficientBuffer,
       InsufficientBuffer},
      {"SetSurroundColors", [&] { return brush.SetSurroundColors(surround, two); }, Ok, Ok},
      {"GetSurroundColors", [&] { return brush.GetSurroundColors(colors, four); }, Ok, Ok},
      {"GetBlend(no positions, unchecked)", [&] { return brush.GetBlend(f, nullptr, 3); }, InvalidParameter,
       InvalidParameter},
      {"GetGraphicsPath(nil)", [&] { return brush.GetGraphicsPath(nullptr); }, InvalidParameter, InvalidParameter},
      {"SetGraphicsPath(nil)", [&] { return brush.SetGraphicsPath(nullptr); }, InvalidParameter, InvalidParameter},
      {"GetGraphicsPath", [&] { return brush.GetGraphicsPath(&outline); }, Ok, Ok},
      {"SetFocusScales", [&] { return brush.SetFocusScales(0.5f, 0.25f); }, Ok, Ok},
      {"GetFocusScales", [&] { return brush.GetFocusScales(sx, sy); }, Ok, Ok},
      {"SetBlendBellShape", [&] { return brush.SetBlendBellShape(0.5f, 1); }, Ok, Ok},
      {"RotateTransform", [&] { return brush.RotateTransform(90); }, Ok, Ok},
      {"SetCenterPoint(integer)", [&] { return brush.SetCenterPoint(TGPPoint{10, 30}); }, Ok, Ok},
  });
  EXPECT_EQ(four, 2);
  EXPECT_EQ(colors[0], 0xFFFF0000u);
  EXPECT_EQ(colors[1], 0xFF00FF00u);
  EXPECT_EQ(brush.GetSurroundColorCount(), 2);
  EXPECT_EQ(outline.GetPointCount(), 4);
  EXPECT_FLOAT_EQ(sx, 0.5f);
  EXPECT_FLOAT_EQ(sy, 0.25f);
  // The bell is stored as a row of sampled entries, so it has more than the three of a triangular
  // blend.
  EXPECT_GT(brush.GetBlendCount(), 3);
  TGPPoint centre;
  ASSERT_EQ(brush.GetCenterPoint(centre), Ok);
  EXPECT_EQ(centre.X, 10);
  EXPECT_EQ(centre.Y, 30);
  TGPMatrix m;
  ASSERT_EQ(brush.GetTransform(&m), Ok);
  // A quarter turn takes (1, 0) to (0, 1). The comparison is a near one because the cosine of 90
  // degrees does not come out as an exact 0 in floating point.
  TGPPointF v{1, 0};
  m.TransformPoints(&v);
  EXPECT_NEAR(v.X, 0, 1e-6);
  EXPECT_NEAR(v.Y, 1, 1e-6);

  // A new outline replaces the old one, and the focus scales read zero after a failed call.
  TGPGraphicsPath triangle;
  const TGPPointF tri[] = {{0, 0}, {10, 0}, {0, 10}};
  triangle.AddPolygon(tri, 3);
  ASSERT_EQ(brush.SetGraphicsPath(&triangle), Ok);
  EXPECT_EQ(brush.GetPointCount(), 3);
  // With the layer unbound the next call cannot reach the library. The scales still hold 0.5 and
  // 0.25 from the table, so the zeros checked below must have been written by the failing call.
  DoneGdiplusBinding(true);
  // These three checks must stay EXPECTs: an ASSERT would leave the test on failure and skip the
  // binding call after them.
  EXPECT_EQ(brush.GetFocusScales(sx, sy), GdiplusNotInitialized);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  // Binds again before the end of the body, where the brush, the paths and the matrix are
  // destroyed.
  InitGdiplusBinding(true);
}

// Transform, wrap mode and image of a texture brush, then brushes made from only a part of the
// image.
TEST_F(PenPath, TextureBrushStatusTable) {
  TGPBitmap image(8, 6);
  TGPTextureBrush brush(&image, WrapModeTileFlipX);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  TGPMatrix singular(0, 0, 0, 0, 0, 0), scale(2, 0, 0, 2, 0, 0);
  // The refused matrices come first. The scale by 2 and the appended move that follow are read
  // back after the run.
  RunTable(brush, {
      {"SetTransform(nil)", [&] { return brush.SetTransform(nullptr); }, InvalidParameter, InvalidParameter},
      {"SetTransform(singular)", [&] { return brush.SetTransform(&singular); }, InvalidParameter, InvalidParameter},
      {"MultiplyTransform(singular)", [&] { return brush.MultiplyTransform(&singular); }, InvalidParameter,
       InvalidParameter},
      {"SetTransform", [&] { return brush.SetTransform(&scale); }, Ok, Ok},
      {"TranslateTransform", [&] { return brush.TranslateTransform(1, 2, MatrixOrderAppend); }, Ok, Ok},
      {"SetWrapMode", [&] { return brush.SetWrapMode(WrapModeClamp); }, Ok, Ok},
  });
  TGPMatrix got;
  ASSERT_EQ(brush.GetTransform(&got), Ok);
  // The move was appended after a scale by 2, so it stays 1, 2; prepended it would read 2, 4.
  EXPECT_FLOAT_EQ(got.OffsetX(), 1);
  EXPECT_FLOAT_EQ(got.OffsetY(), 2);
  EXPECT_EQ(brush.GetWrapMode(), WrapModeClamp);
  // The image comes back as an object of its own that the caller has to delete.
  std::unique_ptr<TGPImage> picture(brush.GetImage());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 8u);
  EXPECT_EQ(picture->GetHeight(), 6u);
  // A part of the image must lie inside it.
  TGPTextureBrush part(&image, WrapModeTile, TGPRect{2, 2, 4, 4});
  EXPECT_EQ(part.GetLastStatus(), Ok);
  // Reaches from 4 to 12, past the width of 8 and the height of 6.
  TGPTextureBrush beyond(&image, WrapModeTile, 4.0f, 4.0f, 8.0f, 8.0f);
  EXPECT_EQ(beyond.GetLastStatus(), InvalidParameter);
}

TEST_F(PenPath, PathStatusTable) {
  TGPGraphicsPath path;
  TGPPointF last;
  const TGPPointF two[] = {{0, 0}, {10, 0}};
  // Four points make three segments. Offset 2 leaves one segment, so asking for two is beyond the
  // end. Offset 1 with one segment takes the stretch from (10, 10) to (20, 0).
  const TGPPointF curve[] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  std::uint8_t types[2] = {};
  // GetLastPoint comes first because it needs the path still empty. The partial curve then adds a
  // start and three Bezier points, more than the room for 2 types. The refused calls after it
  // leave the curve in place for Reverse and Flatten.
  RunTable(path, {
      {"GetLastPoint(empty)", [&] { return path.GetLastPoint(last); }, InvalidParameter, InvalidParameter},
      {"Widen(nil pen)", [&] { return path.Widen(nullptr); }, InvalidParameter, InvalidParameter},
      {"Warp(2 points)", [&] { return path.Warp(two, 2, {0, 0, 10, 10}); }, InvalidParameter, InvalidParameter},
      {"AddCurve(segments beyond)", [&] { return path.AddCurve(curve, 4, 2, 2, 0.5f); }, InvalidParameter,
       InvalidParameter},
      {"AddCurve(part)", [&] { return path.AddCurve(curve, 4, 1, 1, 0.5f); }, Ok, Ok},
      {"Warp(empty source)", [&] { return path.Warp(curve, 4, {0, 0, 0, 10}); }, InvalidParameter,
       InvalidParameter},
      {"GetPathTypes(short)", [&] { return path.GetPathTypes(types, 2); }, InsufficientBuffer, InsufficientBuffer},
      {"AddPath(nil)", [&] { return path.AddPath(nullptr, false); }, InvalidParameter, InvalidParameter},
      {"SetMarker", [&] { return path.SetMarker(); }, Ok, Ok},
      {"Reverse", [&] { return path.Reverse(); }, Ok, Ok},
      {"Flatten", [&] { return path.Flatten(); }, Ok, Ok},
  });
  // The part of the spline through all four points from (10, 10) to (20, 0), reversed.
  const auto pts = Points(path);
  // Reversing alone would leave four points and flattening keeps the ends, so both ends can be
  // compared exactly.
  ASSERT_GT(pts.size(), 2u);
  EXPECT_EQ(pts.front().X, 20);
  EXPECT_EQ(pts.front().Y, 0);
  ASSERT_EQ(path.GetLastPoint(last), Ok);
  EXPECT_EQ(last.X, 10);
  EXPECT_EQ(last.Y, 10);

  // Text outlines inside the layout rectangle; a family must be given.
  TGPFontFamily family("Arial");
  TGPGraphicsPath text;
  // The layout rectangle spans 10 to 210 across and 10 to 60 down; the bounds below are held
  // against its left, top and bottom.
  ASSERT_EQ(text.AddString("Hi", &family, FontStyle::Regular, 20, TGPRectF{10, 10, 200, 50}, nullptr), Ok);
  EXPECT_GT(text.GetPointCount(), 8);
  TGPRect box;
  ASSERT_EQ(text.GetBounds(box), Ok);
  EXPECT_GE(box.X, 10);
  EXPECT_GE(box.Y, 10);
  EXPECT_LE(box.Y + box.Height, 60);
  const std::int32_t before = text.GetPointCount();
  ASSERT_EQ(text.AddString("Hi", &family, FontStyle::Regular, 20, TGPPoint{10, 40}, nullptr), Ok);
  // The same text at a point instead of in a rectangle gives the same outlines at another place,
  // added to the path rather than replacing it.
  EXPECT_EQ(text.GetPointCount(), 2 * before);
  EXPECT_EQ(text.AddString("Hi", nullptr, FontStyle::Regular, 20, TGPPointF{0, 0}, nullptr), InvalidParameter);
  EXPECT_EQ(text.GetLastStatus(), InvalidParameter);

  // A typed null pointer selects the constructor that copies a path.
  TGPGraphicsPath* nil = nullptr;
  TGPGraphicsPath copyOfNil(nil);
  EXPECT_EQ(copyOfNil.GetLastStatus(), InvalidParameter);
  std::unique_ptr<TGPGraphicsPath> clone(path.Clone());
  EXPECT_EQ(clone->GetLastStatus(), Ok);
  EXPECT_EQ(clone->GetPointCount(), path.GetPointCount());
}

// The parallelogram gives the images of the source's upper-left, upper-right and lower-left
// corners. A 10 by 20 source onto sides of 20 and 40 is a scale by 2 both ways with an offset of
// 10, 10.
TEST_F(PenPath, MatrixFromParallelogramAndPredicates) {
  const TGPPointF plg[] = {{10, 10}, {30, 10}, {10, 50}};
  TGPMatrix m(TGPRectF{0, 0, 10, 20}, plg);
  ASSERT_EQ(m.GetLastStatus(), Ok);
  // The lower-right corner was not given. It follows as 10 * 2 + 10 = 30 and 20 * 2 + 10 = 50.
  TGPPointF corner{10, 20};
  m.TransformPoints(&corner);
  EXPECT_FLOAT_EQ(corner.X, 30);
  EXPECT_FLOAT_EQ(corner.Y, 50);
  TGPPointF v{10, 20};
  m.TransformVectors(&v);  // no translation
  EXPECT_FLOAT_EQ(v.X, 20);
  EXPECT_FLOAT_EQ(v.Y, 40);
  const TGPPoint plgI[] = {{10, 10}, {30, 10}, {10, 50}};
  // The integer constructor has to give an equal matrix.
  TGPMatrix mi(TGPRect{0, 0, 10, 20}, plgI);
  EXPECT_TRUE(m.IsEqual(&mi));
  EXPECT_FALSE(m.IsIdentity());
  EXPECT_TRUE(m.IsInvertible());
  // 1 * 4 - 2 * 2 = 0: the rows are multiples of each other, so a matrix without a zero scale can
  // be singular too.
  TGPMatrix singular(1, 2, 2, 4, 0, 0), identity;
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_TRUE(identity.IsIdentity());
  EXPECT_FALSE(identity.IsEqual(nullptr));
  // The answer false alone could also mean two different matrices; the recorded status tells the
  // bad argument apart.
  EXPECT_EQ(identity.GetLastStatus(), InvalidParameter);
}

// ---- what comes out -----------------------------------------------------------------------------------------------

TEST_F(PenPath, CompoundPenDrawsItsBands) {
  // Pixels are probed well inside or outside a band, a pixel or more from its edge, so smoothing
  // at the edges does not decide a check.
  Canvas c(100, 100);
  TGPPen pen(0xFF000000, 30);
  // Two bands of a fifth of the width at the edges, nothing in between.
  const Single bands[] = {0, 0.2f, 0.8f, 1};
  ASSERT_EQ(pen.SetCompoundArray(bands, 4), Ok);
  ASSERT_EQ(c.g.DrawLine(&pen, {10, 50}, {90, 50}), Ok);
  // The line's width runs from y 35 to 65: bands 35..41 and 59..65.
  EXPECT_TRUE(c.Black(50, 37));
  EXPECT_TRUE(c.Black(50, 63));
  EXPECT_FALSE(c.Black(50, 45));
  EXPECT_FALSE(c.Black(50, 50));
  EXPECT_FALSE(c.Black(50, 55));
  EXPECT_FALSE(c.Black(50, 32));
  EXPECT_FALSE(c.Black(50, 68));
  EXPECT_FALSE(c.Black(5, 37));  // flat caps
  EXPECT_FALSE(c.Black(95, 63));

  // Around a rectangle the bands turn the corners with it.
  Canvas r(100, 100);
  // The stroke straddles the edge at 25 by 15 each way, from 10 to 40. A fifth of 30 is 6, so the
  // outer band covers 10 to 16, the gap 16 to 34 and the inner band 34 to 40.
  TGPGraphicsPath square;
  square.AddRectangle(TGPRectF{25, 25, 50, 50});
  ASSERT_EQ(r.g.DrawPath(&pen, &square), Ok);
  EXPECT_TRUE(r.Black(50, 12));   // outer band above the top edge
  EXPECT_FALSE(r.Black(50, 25));  // the gap on the edge itself
  EXPECT_TRUE(r.Black(50, 38));   // inner band
  EXPECT_TRUE(r.Black(12, 12));   // the outer band's mitred corner
  EXPECT_TRUE(r.Black(37, 37));   // the inner band's corner ...
  EXPECT_FALSE(r.Black(30, 37));  // ... which does not run on past it
  EXPECT_FALSE(r.Black(50, 50));
  c.Keep("compound_line");
  r.Keep("compound_square");
}

// Each end of a line takes its own cap, whichever cap the other end has.
TEST_F(PenPath, LineEndsTakeTheirOwnCaps) {
  struct Probe {
    int x, y;
    bool black;
  };
  // The half width is 10, so at 7 beyond the end a square cap is still 10 high to each side. A
  // round one reaches sqrt(100 - 49), about 7.1, and misses the probe 8 off the axis. A triangle
  // has narrowed to 3 and misses the probe 5 off it. A flat cap has nothing there.
  struct Case {
    const char* what;
    std::int32_t start, end;
    std::vector<Probe> probes;
  };
  // A 20 wide line from x 20 to 80 at y 50: probes 7 beyond each end, on the axis and 8 off it.
  const Case cases[] = {
      {"flat, square", LineCap::Flat, LineCap::Square, {{13, 50, false}, {87, 50, true}, {87, 42, true}}},
      {"square, round", LineCap::Square, LineCap::Round, {{13, 42, true}, {87, 50, true}, {87, 42, false}}},
      {"round, triangle",
       LineCap::Round,
       LineCap::Triangle,
       {{13, 50, true}, {13, 42, false}, {87, 50, true}, {87, 45, false}}},
      {"triangle, flat", LineCap::Triangle, LineCap::Flat, {{13, 50, true}, {87, 50, false}}},
  };
  // A new canvas and pen per case, so neither caps nor pixels carry over from one pair to the
  // next.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c(100, 100);
    TGPPen pen(0xFF000000, 20);
    ASSERT_EQ(pen.SetStartCap(k.start), Ok);
    ASSERT_EQ(pen.SetEndCap(k.end), Ok);
    ASSERT_EQ(c.g.DrawLine(&pen, {20, 50}, {80, 50}), Ok);
    EXPECT_TRUE(c.Black(50, 50));
    // 8 off the axis in the body of the line, where the full half width of 10 holds whatever the
    // caps are.
    EXPECT_TRUE(c.Black(50, 42));
    for (const Probe& p : k.probes) EXPECT_EQ(c.Black(p.x, p.y), p.black) << p.x << "," << p.y;
  }
}

TEST_F(PenPath, DashedCompoundAndInsetPens) {
  // Dashes of 3 widths on, 1 off: 30 on and 10 off for a 10-wide pen, each dash in two bands.
  Canvas c(120, 100);
  TGPPen pen(0xFF000000, 10);
  // 0.3 of a width of 10 is 3, so around y 50 the bands cover 45 to 48 and 52 to 55.
  const Single bands[] = {0, 0.3f, 0.7f, 1};
  ASSERT_EQ(pen.SetCompoundArray(bands, 4), Ok);
  ASSERT_EQ(pen.SetDashStyle(DashStyleDash), Ok);
  ASSERT_EQ(c.g.DrawLine(&pen, {0, 50}, {110, 50}), Ok);
  EXPECT_TRUE(c.Black(15, 46));
  EXPECT_TRUE(c.Black(15, 54));
  EXPECT_FALSE(c.Black(15, 50));  // between the bands
  EXPECT_FALSE(c.Black(35, 46));  // between the dashes
  EXPECT_TRUE(c.Black(45, 46));
  // The offset moves the pattern along by widths.
  Canvas o(120, 100);
  // One width is 10 pixels, so the line starts 10 into its first dash: on from 0 to 20, off to 30,
  // on to 60. The probes at 25 and 35 therefore swap their answers compared with a pattern
  // starting at 0.
  ASSERT_EQ(pen.SetDashOffset(1), Ok);
  ASSERT_EQ(o.g.DrawLine(&pen, {0, 50}, {110, 50}), Ok);
  EXPECT_FALSE(o.Black(25, 46));
  EXPECT_TRUE(o.Black(35, 46));
  c.Keep("dashed_compound");

  // Dashes of an inset pen stay inside the figure.
  Canvas r(100, 100);
  TGPPen inset(0xFF000000, 10);
  inset.SetAlignment(PenAlignmentInset);
  inset.SetDashStyle(DashStyleDash);
  TGPGraphicsPath square;
  square.AddRectangle(TGPRectF{20, 20, 60, 60});
  ASSERT_EQ(r.g.DrawPath(&inset, &square), Ok);
  int on = 0, off = 0;
  // Walks down the left side. Column 17 lies outside the figure and must stay empty in these rows.
  // Column 25 lies in the middle of the inset stroke, from 20 to 30, and meets both dashes and
  // gaps.
  for (int y = 21; y < 79; ++y) {
    EXPECT_FALSE(r.Black(17, y)) << y;
    (r.Black(25, y) ? on : off)++;
  }
  // Lower bounds rather than an exact pattern, since where the dashes fall along this side depends
  // on where the outline starts and on the corners. One gap is 10 long, which leaves a little
  // slack above 8.
  EXPECT_GT(on, 20);
  EXPECT_GT(off, 8);
  r.Keep("dashed_inset");
}

// The pen's transform acts on the nib and not on the line's points, so one pen gives lines of
// different thickness depending on their direction.
TEST_F(PenPath, PenTransformShapesTheNib) {
  Canvas c(100, 100);
  TGPPen pen(0xFF000000, 4);
  ASSERT_EQ(pen.ScaleTransform(1, 5), Ok);  // 4 across horizontally, 20 vertically
  // Half of 20 to each side of y 30 gives 20 to 40, which takes in 22 and 38 but not 42.
  ASSERT_EQ(c.g.DrawLine(&pen, {10, 30}, {90, 30}), Ok);
  // Only the horizontal extent of the nib counts here: 48 to 52, so 51 is drawn while 46 and 54
  // are not.
  ASSERT_EQ(c.g.DrawLine(&pen, {50, 50}, {50, 90}), Ok);
  // The horizontal line is 20 high ...
  EXPECT_TRUE(c.Black(30, 22));
  EXPECT_TRUE(c.Black(30, 38));
  EXPECT_FALSE(c.Black(30, 42));
  // ... the vertical one 4 wide.
  EXPECT_TRUE(c.Black(51, 70));
  EXPECT_FALSE(c.Black(54, 70));
  EXPECT_FALSE(c.Black(46, 70));
  c.Keep("pen_transform");
  // A translation moves nothing.
  Canvas d(100, 100);
  TGPPen moved(0xFF000000, 4);
  ASSERT_EQ(moved.TranslateTransform(30, 30), Ok);
  ASSERT_EQ(d.g.DrawLine(&moved, {10, 30}, {90, 30}), Ok);
  EXPECT_TRUE(d.Black(30, 30));
  // The line would run here, at y 60, if the pen's offset moved it.
  EXPECT_FALSE(d.Black(30, 60));
}

TEST_F(PenPath, InsetPenStaysInsideClosedFigures) {
  // The centred pen runs first as the control, with the same probes.
  for (bool inset : {false, true}) {
    Canvas c(100, 100);
    TGPPen pen(0xFF000000, 10);
    if (inset) {
      ASSERT_EQ(pen.SetAlignment(PenAlignmentInset), Ok);
    }
    TGPGraphicsPath square;
    square.AddRectangle(TGPRectF{20, 20, 60, 60});
    ASSERT_EQ(c.g.DrawPath(&pen, &square), Ok);
    // On the left edge at x 20 the centred stroke covers 15 to 25 and the inset one 20 to 30. So
    // 17 belongs to the centred pen only, 22 to both and 27 to the inset one only.
    EXPECT_EQ(c.Black(17, 50), !inset) << inset;
    EXPECT_TRUE(c.Black(22, 50)) << inset;
    EXPECT_EQ(c.Black(27, 50), inset) << inset;
    // Either way round the figure goes.
    Canvas d(100, 100);
    // The same square with its corners in the opposite order, which puts the inside on the other
    // side of each edge. The inset must follow the figure's inside and not one fixed side of the
    // direction of travel.
    const TGPPointF ccw[] = {{20, 20}, {20, 80}, {80, 80}, {80, 20}};
    TGPGraphicsPath back;
    back.AddPolygon(ccw, 4);
    ASSERT_EQ(d.g.DrawPath(&pen, &back), Ok);
    EXPECT_EQ(d.Black(17, 50), !inset) << inset;
    EXPECT_EQ(d.Black(27, 50), inset) << inset;
  }
}

// Compares position and size separately. The tolerance of 0.02 allows for rounding in the widened
// outline but is far below half a pen width, so a missing cap or band fails.
void ExpectRect(const TGPRectF& r, Single x, Single y, Single w, Single h, const char* what) {
  EXPECT_NEAR(r.X, x, 0.02) << what;
  EXPECT_NEAR(r.Y, y, 0.02) << what;
  EXPECT_NEAR(r.Width, w, 0.02) << what;
  EXPECT_NEAR(r.Height, h, 0.02) << what;
}

TEST_F(PenPath, WidenedPathBounds) {
  // The line runs from x 10 to 110 at y 10 with a pen 8 wide. Flat caps give 6 to 14 in height and
  // no extra length; square and round caps add half a width, 4, at both ends, so 100 becomes 108.
  struct Case {
    const char* name;
    std::int32_t cap;
    Single scale;
    TGPRectF expected;
  };
  for (const Case& k : {Case{"flat", LineCap::Flat, 1, {10, 6, 100, 8}}, Case{"square", LineCap::Square, 1, {6, 6, 108, 8}},
                        Case{"round", LineCap::Round, 1, {6, 6, 108, 8}}, Case{"matrix x2", LineCap::Flat, 2, {20, 16, 200, 8}}}) {
    TGPGraphicsPath line;
    line.AddLine(TGPPointF{10, 10}, TGPPointF{110, 10});
    TGPPen pen(0xFF000000, 8);
    pen.SetLineCap(k.cap, k.cap, DashCap::Flat);
    // The matrix applies to the path before it is widened, not to the pen. At scale 2 the line
    // runs from 20 to 220 at y 20 while the stroke stays 8 high, from 16 to 24.
    TGPMatrix m(k.scale, 0, 0, k.scale, 0, 0);
    ASSERT_EQ(line.Widen(&pen, &m), Ok) << k.name;
    TGPRectF b;
    ASSERT_EQ(line.GetBounds(b), Ok);
    ExpectRect(b, k.expected.X, k.expected.Y, k.expected.Width, k.expected.Height, k.name);
    // Lines only, every figure closed.
    const auto types = Types(line);
    ASSERT_FALSE(types.empty());
    for (std::size_t i = 0; i < types.size(); ++i) {
      EXPECT_NE(types[i] & PathPointType::PathTypeMask, PathPointType::Bezier);
      // The last point of a figure is the last of all or the one just before a new Start, and that
      // is where the closing flag sits.
      if (i + 1 == types.size() || (types[i + 1] & PathPointType::PathTypeMask) == PathPointType::Start) {
        EXPECT_TRUE(types[i] & PathPointType::CloseSubpath) << k.name;
      }
    }
    // The middle of the original line, moved by the same scale, lies inside the widened shape.
    EXPECT_TRUE(line.IsVisible(60 * k.scale, 10 * k.scale));
  }
  // A compound pen widens into its bands: the middle of the line is outside, both bands inside.
  TGPGraphicsPath line;
  line.AddLine(TGPPointF{0, 0}, TGPPointF{100, 0});
  TGPPen pen(0xFF000000, 10);
  // Three units at each side of the axis: -5 to -2 and 2 to 5, which leaves y 0 in the gap
  // although the bounds still span the full 10.
  const Single bands[] = {0, 0.3f, 0.7f, 1};
  pen.SetCompoundArray(bands, 4);
  ASSERT_EQ(line.Widen(&pen), Ok);
  TGPRectF b;
  line.GetBounds(b);
  ExpectRect(b, 0, -5, 100, 10, "compound");
  EXPECT_FALSE(line.IsVisible(50, 0));
  EXPECT_TRUE(line.IsVisible(50, 4));
  EXPECT_TRUE(line.IsVisible(50, -4));
  // A shaped nib widens by its shape; a dashed pen into one figure per dash.
  TGPGraphicsPath shaped;
  shaped.AddLine(TGPPointF{0, 0}, TGPPointF{100, 0});
  TGPPen tall(0xFF000000, 2);
  // The width of 2 becomes 10 vertically, so y runs from -5 to 5. With flat caps the horizontal
  // extent stays at 0 to 100.
  tall.ScaleTransform(1, 5);
  ASSERT_EQ(shaped.GetBounds(b, nullptr, &tall), Ok);  // bounds under the pen know the nib's shape too
  ExpectRect(b, 0, -5, 100, 10, "bounds under a shaped nib");
  ASSERT_EQ(shaped.Widen(&tall), Ok);
  shaped.GetBounds(b);
  ExpectRect(b, 0, -5, 100, 10, "shaped nib");
  TGPGraphicsPath dashed;
  dashed.AddLine(TGPPointF{0, 0}, TGPPointF{100, 0});
  TGPPen dashes(0xFF000000, 5);
  dashes.SetDashStyle(DashStyleDash);  // 15 on, 5 off: five dashes
  ASSERT_EQ(dashed.Widen(&dashes), Ok);
  std::int32_t figures = 0;
  // Each figure has exactly one Start, so adding up the comparisons counts the figures.
  for (std::uint8_t t : Types(dashed)) figures += (t & PathPointType::PathTypeMask) == PathPointType::Start;
  EXPECT_EQ(figures, 5);
  EXPECT_TRUE(dashed.IsVisible(10, 0));
  // 17 falls in the first gap, from 15 to 20.
  EXPECT_FALSE(dashed.IsVisible(17, 0));
  // A closed rectangle widened with mitred corners grows by half the width each side.
  TGPGraphicsPath square;
  square.AddRectangle(TGPRectF{0, 0, 20, 20});
  TGPPen thick(0xFF000000, 4);
  ASSERT_EQ(square.Widen(&thick), Ok);
  square.GetBounds(b);
  ExpectRect(b, -2, -2, 24, 24, "square");
  // Widening replaces the filled square by its border, so the middle is no longer inside.
  EXPECT_FALSE(square.IsVisible(10, 10));
}

TEST_F(PenPath, FlatteningKeepsWithinTheFlatness) {
  std::size_t coarse = 0;
  // The coarse tolerance has to run first, since the second pass compares its point count with the
  // one kept from the first.
  for (Single flatness : {2.0f, 0.25f}) {
    TGPGraphicsPath circle;
    circle.AddEllipse(0, 0, 100, 100);
    // Set before flattening, to see the marker move from the last curve point to the last line
    // point.
    circle.SetMarker();
    ASSERT_EQ(circle.Flatten(nullptr, flatness), Ok);
    const auto pts = Points(circle);
    const auto types = Types(circle);
    ASSERT_GT(pts.size(), 8u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      // The vertices must lie on the circle of radius 50. The small tolerance covers the
      // difference between Bezier curves and a true circle.
      EXPECT_NEAR(std::hypot(pts[i].X - 50, pts[i].Y - 50), 50, 0.05) << i;
      EXPECT_NE(types[i] & PathPointType::PathTypeMask, PathPointType::Bezier);
      // The index wraps, so the closing edge from the last point to the first is measured too.
      const TGPPointF& next = pts[(i + 1) % pts.size()];
      const Single mx = (pts[i].X + next.X) / 2, my = (pts[i].Y + next.Y) / 2;
      // The middle of a chord is where it strays furthest from the arc, so its distance short of
      // the radius is the flattening error.
      EXPECT_LE(50 - std::hypot(mx - 50, my - 50), flatness + 0.05) << i;
    }
    // The figure stays closed and marked at its end.
    EXPECT_EQ(types.back() & (PathPointType::CloseSubpath | PathPointType::PathMarker),
              PathPointType::CloseSubpath | PathPointType::PathMarker);
    // Zero means that no pass has stored its count yet.
    if (coarse == 0) {
      coarse = pts.size();
    } else {
      // A smaller tolerance needs shorter chords and so more of them.
      EXPECT_GT(pts.size(), coarse);
    }
  }
}

TEST_F(PenPath, WarpedRectangleCorners) {
  // Upper-left, upper-right, lower-left, lower-right. A parallelogram would put the last at (80,
  // 90); since it is (100, 100), the perspective and bilinear results differ between the corners.
  const TGPPointF dest[] = {{10, 10}, {90, 20}, {0, 80}, {100, 100}};
  for (WarpMode mode : {WarpModePerspective, WarpModeBilinear}) {
    TGPGraphicsPath rect;
    rect.AddRectangle(TGPRectF{0, 0, 100, 50});
    // A second figure down the middle of the source. Its upper end, point 4 after the rectangle's
    // four, shows what the warp does half-way along the top edge.
    rect.AddLine(TGPPointF{50, 0}, TGPPointF{50, 50});
    ASSERT_EQ(rect.Warp(dest, 4, {0, 0, 100, 50}, nullptr, mode), Ok) << mode;
    const auto pts = Points(rect);
    ASSERT_EQ(pts.size(), 6u);
    // Upper-left, upper-right, lower-right, lower-left.
    const TGPPointF corners[] = {dest[0], dest[1], dest[3], dest[2]};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(pts[i].X, corners[i].X, 1e-3) << mode << " corner " << i;
      EXPECT_NEAR(pts[i].Y, corners[i].Y, 1e-3) << mode << " corner " << i;
    }
    if (mode == WarpModeBilinear) {
      // Half-way along the top edge stays half-way between the top corners.
      EXPECT_NEAR(pts[4].X, 50, 1e-3);
      EXPECT_NEAR(pts[4].Y, 15, 1e-3);
    } else {
      // Perspective keeps the top edge straight but not its middle in the middle.
      const Single t = (pts[4].X - 10) / 80;
      EXPECT_NEAR(pts[4].Y, 10 + 10 * t, 1e-3);
      EXPECT_GT(std::abs(pts[4].X - 50), 0.5);
    }
  }
  // Three points: a parallelogram, the fourth corner completing it; the matrix applies before the warp.
  TGPGraphicsPath rect;
  rect.AddRectangle(TGPRectF{0, 0, 50, 25});
  TGPMatrix twice(2, 0, 0, 2, 0, 0);
  // The missing lower-right corner is (10, 0) + (5, 10) - (0, 0) = (15, 10). The doubled rectangle
  // fills the 100 by 50 source exactly, so its own lower-right corner lands there. Without the
  // matrix it would reach only half-way, to (7.5, 5).
  const TGPPointF plg[] = {{0, 0}, {10, 0}, {5, 10}};
  ASSERT_EQ(rect.Warp(plg, 3, {0, 0, 100, 50}, &twice), Ok);
  const auto pts = Points(rect);
  EXPECT_NEAR(pts[2].X, 15, 1e-3);
  EXPECT_NEAR(pts[2].Y, 10, 1e-3);
}

TEST_F(PenPath, BellBlendMidColourAndShape) {
  // Black to white over 200 pixels with the blend peaking (all white) in the middle.
  auto fill = [](const std::function<void(TGPLinearGradientBrush&)>& shape, Canvas& c) {
    TGPLinearGradientBrush brush(TGPRectF{0, 0, 200, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeHorizontal);
    shape(brush);
    TGPGraphicsPath band;
    band.AddRectangle(TGPRectF{0, 0, 200, 10});
    ASSERT_EQ(c.g.FillPath(&brush, &band), Ok);
  };
  Canvas bell(200, 10), tri(200, 10);
  fill([](TGPLinearGradientBrush& b) { ASSERT_EQ(b.SetBlendBellShape(0.5f, 1), Ok); }, bell);
  fill([](TGPLinearGradientBrush& b) { ASSERT_EQ(b.SetBlendTriangularShape(0.5f, 1), Ok); }, tri);
  EXPECT_GE(bell.Grey(100, 5), 250);
  // The bell passes half its height half-way between the edge and the peak, just where a straight
  // slope would be.
  EXPECT_NEAR(bell.Grey(50, 5), 128, 8);   // half-way up the bell: half the colour
  EXPECT_NEAR(bell.Grey(150, 5), 128, 8);
  EXPECT_LE(bell.Grey(1, 5), 12);
  EXPECT_LE(bell.Grey(198, 5), 12);
  // The bell stays low longer than straight lines do.
  EXPECT_NEAR(tri.Grey(25, 5), 64, 8);
  EXPECT_LT(bell.Grey(25, 5), 40);
  // A lower scale lowers the peak.
  Canvas low(200, 10);
  // The scale caps the blend at one half, so the peak mixes black and white equally.
  fill([](TGPLinearGradientBrush& b) { ASSERT_EQ(b.SetBlendBellShape(0.5f, 0.5f), Ok); }, low);
  EXPECT_NEAR(low.Grey(100, 5), 128, 8);
  bell.Keep("bell_blend");
}

TEST_F(PenPath, PathGradientBlend) {
  // Triangular from the outline (black) to white half-way and back to black at the centre.
  Canvas c(100, 100);
  TGPGraphicsPath circle;
  circle.AddEllipse(0, 0, 100, 100);
  TGPPathGradientBrush brush(&circle);
  brush.SetCenterColor(0xFFFFFFFF);
  // A variable because SetSurroundColors takes the count by reference; one colour then serves the
  // whole outline.
  std::int32_t one = 1;
  const ARGB black = 0xFF000000;
  brush.SetSurroundColors(&black, one);
  ASSERT_EQ(brush.SetBlendTriangularShape(0.5f, 1), Ok);
  ASSERT_EQ(c.g.FillPath(&brush, &circle), Ok);
  EXPECT_LE(c.Grey(50, 50), 24);
  // 25 from the top is half-way along the radius of 50, where the blend peaks. The probe at (75,
  // 50) checks the same from the right.
  EXPECT_GE(c.Grey(50, 25), 230);
  EXPECT_GE(c.Grey(75, 50), 230);
  EXPECT_LE(c.Grey(50, 2), 40);
  c.Keep("path_gradient_blend");

  // Focus scales: white holds inside the outline scaled by a half, the blend runs in the ring outside it.
  for (const bool square : {false, true}) {
    Canvas f(100, 100);
    TGPGraphicsPath shape;
    if (square) {
      shape.AddRectangle(TGPRectF{0, 0, 100, 100});
    } else {
      shape.AddEllipse(0, 0, 100, 100);
    }
    TGPPathGradientBrush focused(&shape);
    focused.SetCenterColor(0xFFFFFFFF);
    focused.SetSurroundColors(&black, one);
    ASSERT_EQ(focused.SetFocusScales(0.5f, 0.5f), Ok);
    ASSERT_EQ(f.g.FillPath(&focused, &shape), Ok);
    EXPECT_GE(f.Grey(50, 30), 245) << square;  // inside the inner outline (from 25 to 75)
    EXPECT_GE(f.Grey(50, 50), 245) << square;
    // The ring is 25 deep here, from y 0 to 25, so 12 is 0.48 of the way from black to white.
    EXPECT_NEAR(f.Grey(50, 12), 128, 16) << square;  // half-way across the ring
    EXPECT_LE(f.Grey(50, 1), 24) << square;
  }
}

TEST_F(PenPath, MarkersReverseAndOutline) {
  // Three points of the first figure come from the curve and two from the line, because the curve
  // starts at the line's end and that point is not stored twice. With the second figure's two
  // points that makes seven.
  TGPGraphicsPath path;
  path.AddLine(TGPPointF{0, 0}, TGPPointF{10, 0});
  path.SetMarker();
  path.AddBezier(TGPPointF{10, 0}, TGPPointF{20, 0}, TGPPointF{20, 10}, TGPPointF{10, 10});
  path.StartFigure();
  path.AddLine(TGPPointF{0, 20}, TGPPointF{5, 25});
  path.CloseFigure();
  using namespace PathPointType;
  EXPECT_EQ(Types(path), (std::vector<std::uint8_t>{Start, Line | PathMarker, Bezier, Bezier, Bezier, Start,
                                                     Line | CloseSubpath}));
  // Turns the whole point list round, so the second figure comes first and is still the closed
  // one. The marker sat after old point 1, the end of the first section. In the new order the
  // section before the cut ends at index 4, so the flag moves there instead of staying with its
  // point.
  ASSERT_EQ(path.Reverse(), Ok);
  const auto pts = Points(path);
  const std::vector<std::pair<Single, Single>> want = {{5, 25}, {0, 20}, {10, 10}, {20, 10}, {20, 0}, {10, 0}, {0, 0}};
  ASSERT_EQ(pts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(pts[i].X, want[i].first) << i;
    EXPECT_EQ(pts[i].Y, want[i].second) << i;
  }
  // The marker still parts the curve (10,10)..(20,0) from the line (10,0)..(0,0).
  EXPECT_EQ(Types(path),
            (std::vector<std::uint8_t>{Start, Line | CloseSubpath, Start, Bezier, Bezier | PathMarker, Bezier, Line}));
  ASSERT_EQ(path.ClearMarkers(), Ok);
  for (std::uint8_t t : Types(path)) EXPECT_FALSE(t & PathMarker);

  // Two overlapping squares outline into one figure around their union.
  TGPGraphicsPath pair(FillModeAlternate);
  pair.AddRectangle(TGPRectF{0, 0, 20, 20});
  pair.AddRectangle(TGPRectF{10, 10, 20, 20});
  EXPECT_FALSE(pair.IsVisible(15, 15));  // alternate: the overlap is a hole
  ASSERT_EQ(pair.Outline(), Ok);
  EXPECT_TRUE(pair.IsVisible(15, 15));
  // Inside the bounds of the union but in neither square, so an outline that merely boxed the pair
  // would fail here.
  EXPECT_FALSE(pair.IsVisible(25, 5));
  std::int32_t starts = 0;
  for (std::uint8_t t : Types(pair)) starts += (t & PathTypeMask) == Start;
  EXPECT_EQ(starts, 1);
  TGPRectF b;
  pair.GetBounds(b);
  ExpectRect(b, 0, 0, 30, 30, "outline");
}

TEST_F(PenPath, OutlineVisibility) {
  TGPGraphicsPath line;
  line.AddLine(TGPPointF{0, 0}, TGPPointF{100, 0});
  TGPPen pen(0xFF000000, 10);
  // A pen 10 wide reaches 5 from the axis: 4 is on the stroke, 6 is off it.
  EXPECT_TRUE(line.IsOutlineVisible(50, 4, &pen));
  EXPECT_FALSE(line.IsOutlineVisible(50, 6, &pen));
  EXPECT_TRUE(line.IsOutlineVisible(TGPPoint{50, 0}, nullptr));  // nil pen: one unit wide
  EXPECT_FALSE(line.IsOutlineVisible(50, 2, nullptr));
  // Neither a miss nor the nil pen counts as a failure.
  EXPECT_EQ(line.GetLastStatus(), Ok);
}

TEST_F(PenPath, RegionDataRoundTripAndIntegerForms) {
  Canvas c(10, 10);
  TGPRegion r(TGPRectF{0, 0, 10, 10});
  // Leaves a gap from x 10 to 20 between the squares, which later probes rely on.
  ASSERT_EQ(r.Union(TGPRect{20, 0, 10, 10}), Ok);
  TGPGraphicsPath ring;
  ring.AddEllipse(2, 2, 6, 6);
  // The ellipse lies wholly inside the first square, so the exclusive-or cuts it out.
  ASSERT_EQ(r.Xor_(&ring), Ok);
  const std::uint32_t size = r.GetDataSize();
  ASSERT_GT(size, 16u);
  std::vector<std::uint8_t> data(size);
  std::uint32_t filled = 0;
  // One byte less than the needed size must be refused. The two moves cancel out, so the region
  // again matches the data saved before them when it is compared with the copy.
  RunTable(r, {
      {"GetData(short)", [&] { return r.GetData(data.data(), size - 1, &filled); }, InsufficientBuffer,
       InsufficientBuffer},
      {"GetData", [&] { return r.GetData(data.data(), size, &filled); }, Ok, Ok},
      {"Translate(integers)", [&] { return r.Translate(5, 7); }, Ok, Ok},
      {"Translate back", [&] { return r.Translate(-5.0f, -7.0f); }, Ok, Ok},
  });
  EXPECT_EQ(filled, size);
  TGPRegion copy(data.data(), static_cast<std::int32_t>(size));
  ASSERT_EQ(copy.GetLastStatus(), Ok);
  EXPECT_TRUE(copy.IsEqual(&r, &c.g));
  EXPECT_TRUE(copy.IsVisible(TGPPoint{25, 5}));
  EXPECT_TRUE(copy.IsVisible(1, 1));
  EXPECT_FALSE(copy.IsVisible(5, 5));  // the ellipse was cut out
  EXPECT_FALSE(copy.IsVisible(15, 5));
  // Spans x 12 to 22 and meets the second square only in its last 2 units: touching part of the
  // region is enough. The next rectangle, 11 to 19, stays within the gap.
  EXPECT_TRUE(copy.IsVisible(TGPRect{12, 2, 10, 2}));
  EXPECT_FALSE(copy.IsVisible(11.0f, 0.0f, 8.0f, 8.0f));
  TGPRect bounds;
  ASSERT_EQ(copy.GetBounds(bounds, &c.g), Ok);
  EXPECT_EQ(bounds.X, 0);
  EXPECT_EQ(bounds.Width, 30);
  TGPMatrix identity;
  std::vector<TGPRect> scans;
  std::vector<TGPRectF> scansF;
  ASSERT_EQ(copy.GetRegionScans(&identity, scans), Ok);
  // The two overloads must cut the region into the same rectangles, here compared by number and
  // width.
  ASSERT_EQ(copy.GetRegionScans(&identity, scansF), Ok);
  ASSERT_EQ(scans.size(), scansF.size());
  for (std::size_t i = 0; i < scans.size(); ++i) EXPECT_EQ(scans[i].Width, Single(scansF[i].Width)) << i;

  // An infinite region stays infinite.
  TGPRegion all;
  std::vector<std::uint8_t> allData(all.GetDataSize());
  ASSERT_EQ(all.GetData(allData.data(), static_cast<std::uint32_t>(allData.size())), Ok);
  TGPRegion allCopy(allData.data(), static_cast<std::int32_t>(allData.size()));
  EXPECT_TRUE(allCopy.IsInfinite(&c.g));

  // Data of another layout, cut short or claiming more than it holds is refused; so is every header byte
  // changed in turn, without reading past the data.
  auto refused = [](std::vector<std::uint8_t> bytes) {
    TGPRegion bad(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bad.GetLastStatus() == InvalidParameter;
  };
  EXPECT_TRUE(refused(std::vector<std::uint8_t>(data.begin(), data.end() - 1)));
  EXPECT_TRUE(refused({}));
  for (std::size_t i = 0; i < 16; ++i) {
    std::vector<std::uint8_t> bytes = data;
    // An exclusive-or with a value other than zero changes the byte whatever it held, so no pass
    // of the loop tests intact data.
    bytes[i] ^= 0x5A;
    EXPECT_TRUE(refused(bytes)) << "header byte " << i;
  }
  std::vector<std::uint8_t> lone = data;  // the last element a curve without its data elements
  lone[size - 20] = 2;
  EXPECT_TRUE(refused(lone));
  // Changes the first byte after the 16 of the header, in a new copy of the good data, so this is
  // the only difference.
  std::vector<std::uint8_t> first = data;  // a line from nowhere
  first[16] = 1;
  EXPECT_TRUE(refused(first));
  TGPRegion fromHandle(nullptr, false, false);
  EXPECT_EQ(fromHandle.GetLastStatus(), NotImplemented);
}

// Walks over a path of two figures, the first mixing lines and a curve, with markers.
TEST_F(PenPath, IteratorWalks) {
  // Works on the flat functions directly, so the path, the iterator and the part are bare handles
  // that are deleted at the end.
  GpPath* path = nullptr;
  ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
  GdipAddPathLine(path, 0, 0, 10, 0);
  // Starts where the last line ended, so it adds one point: the lines take points 0 to 2 and the
  // marker falls on 2. The curve adds 3 to 5, the rectangle 6 to 9 with the second marker on 9,
  // ten in all.
  GdipAddPathLine(path, 10, 0, 10, 10);
  GdipSetPathMarker(path);
  GdipAddPathBezier(path, 10, 10, 20, 10, 20, 20, 10, 20);
  GdipClosePathFigure(path);
  GdipAddPathRectangle(path, 30, 30, 10, 10);
  GdipSetPathMarker(path);
  GpPathIterator* it = nullptr;
  ASSERT_EQ(GdipCreatePathIter(&it, path), Ok);
  // Shared by the lambdas below, which capture them by reference and overwrite them with each
  // step.
  std::int32_t n = 0, first = 0, last = 0;
  bool closed = false, yes = false;
  std::uint8_t type = 0;
  ASSERT_EQ(GdipPathIterGetCount(it, &n), Ok);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(GdipPathIterGetSubpathCount(it, &n), Ok);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(GdipPathIterHasCurve(it, &yes), Ok);
  EXPECT_TRUE(yes);

  struct Step {
    std::int32_t count, first, last;
  };
  // Takes one step to the next figure and compares it. A count of 0 means the walk is over, and
  // then the other outputs are not looked at.
  auto subpath = [&](Step want, bool wantClosed) {
    ASSERT_EQ(GdipPathIterNextSubpath(it, &n, &first, &last, &closed), Ok);
    EXPECT_EQ(n, want.count);
    if (want.count == 0) return;
    EXPECT_EQ(first, want.first);
    EXPECT_EQ(last, want.last);
    EXPECT_EQ(closed, wantClosed);
  };
  // Steps through runs of one point type within the figure that subpath reached last, so it has to
  // be called between subpath steps.
  auto run = [&](Step want, std::uint8_t wantType) {
    ASSERT_EQ(GdipPathIterNextPathType(it, &n, &type, &first, &last), Ok);
    EXPECT_EQ(n, want.count);
    if (want.count == 0) return;
    EXPECT_EQ(type, wantType);
    EXPECT_EQ(first, want.first);
    EXPECT_EQ(last, want.last);
  };
  // No figure given yet: no runs.
  run({0, 0, 0}, 0);
  subpath({6, 0, 5}, true);
  run({3, 0, 2}, PathPointType::Line);
  // The curve run begins at 2, the last point of the line run, since a Bezier needs its starting
  // point. The runs add up to 7 points in a figure of 6.
  run({4, 2, 5}, PathPointType::Bezier);
  run({0, 0, 0}, 0);
  subpath({4, 6, 9}, true);
  run({4, 6, 9}, PathPointType::Line);
  run({0, 0, 0}, 0);
  subpath({0, 0, 0}, false);

  // Steps from one marker to the next, starting just after the previous one and ending on the
  // marked point. This walk keeps its own place: it starts at point 0 although the figure walk has
  // reached its end.
  auto marker = [&](Step want) {
    ASSERT_EQ(GdipPathIterNextMarker(it, &n, &first, &last), Ok);
    EXPECT_EQ(n, want.count);
    if (want.count == 0) return;
    EXPECT_EQ(first, want.first);
    EXPECT_EQ(last, want.last);
  };
  marker({3, 0, 2});
  marker({7, 3, 9});
  marker({0, 0, 0});
  // Puts both walks back to the start, as the figure copied out further down is the first one
  // again.
  ASSERT_EQ(GdipPathIterRewind(it), Ok);
  marker({3, 0, 2});

  // Sections and figures copied out as paths of their own.
  GpPath* part = nullptr;
  ASSERT_EQ(GdipCreatePath(FillModeAlternate, &part), Ok);
  ASSERT_EQ(GdipPathIterNextMarkerPath(it, &n, part), Ok);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(part->points.size(), 7u);
  // The section starts at point 3, in the middle of the curve. A path has to begin with a Start,
  // so the copied first point gets that type in place of Bezier.
  EXPECT_EQ(part->types[0] & PathPointType::PathTypeMask, PathPointType::Start);
  EXPECT_EQ(part->points[0], QPointF(20, 10));
  ASSERT_EQ(GdipPathIterNextSubpathPath(it, &n, part, &closed), Ok);
  EXPECT_EQ(n, 6);
  EXPECT_TRUE(closed);
  EXPECT_EQ(part->points.back(), QPointF(10, 20));

  TGPPointF pts[10];
  std::uint8_t types[10];
  // Both indices are included, so 2 to 4 gives three points, written from the front of the
  // buffers: pts[0] is point 2 and types[1] belongs to point 3.
  ASSERT_EQ(GdipPathIterCopyData(it, &n, pts, types, 2, 4), Ok);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pts[0].X, 10);
  EXPECT_EQ(pts[0].Y, 10);
  EXPECT_EQ(types[1], PathPointType::Bezier);
  // The end index lies beyond the ten points. The refused call also sets the count to 0, clearing
  // the 3 from before.
  EXPECT_EQ(GdipPathIterCopyData(it, &n, pts, types, 5, 20), InvalidParameter);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(GdipPathIterCopyData(it, &n, pts, types, 4, 2), InvalidParameter);
  // Room for 4 of 10 points is no failure here: the call copies as many as fit and reports that
  // number.
  ASSERT_EQ(GdipPathIterEnumerate(it, &n, pts, types, 4), Ok);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(GdipPathIterEnumerate(it, &n, pts, types, 0), Ok);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(GdipPathIterEnumerate(it, &n, pts, types, 10), Ok);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(types[9] & (PathPointType::CloseSubpath | PathPointType::PathMarker),
            PathPointType::CloseSubpath | PathPointType::PathMarker);

  // The iterator holds a copy: changing the path afterwards changes nothing in the walk.
  GdipResetPath(path);
  ASSERT_EQ(GdipPathIterGetCount(it, &n), Ok);
  EXPECT_EQ(n, 10);
  // A walk over no path is empty.
  GpPathIterator* empty = nullptr;
  ASSERT_EQ(GdipCreatePathIter(&empty, nullptr), Ok);
  ASSERT_EQ(GdipPathIterNextSubpath(empty, &n, &first, &last, &closed), Ok);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(GdipPathIterHasCurve(empty, &yes), Ok);
  EXPECT_FALSE(yes);
  // An iterator over no path answers Ok with a count of 0, while a missing iterator is a bad
  // argument.
  EXPECT_EQ(GdipPathIterNextSubpath(nullptr, &n, &first, &last, &closed), InvalidParameter);
  GdipDeletePathIter(empty);
  GdipDeletePathIter(it);
  GdipDeletePath(part);
  GdipDeletePath(path);
}

}  // namespace
}  // namespace pen_path_test
}  // namespace tidewell::gdiplus
