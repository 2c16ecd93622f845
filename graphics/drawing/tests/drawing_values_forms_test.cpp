// Every member the value objects, paths, matrices and the context base offer, called once with a check of what
// it did: the fill's texture and stop collection, the stroke's colour mapping, the saved state, the colour
// object's JSON forms, each path builder and matrix operation, and every abstract operation of the base.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/drawing/vg_colors.h"
#include "graphics/drawing/vg_context.h"
#include "graphics/drawing/vg_path.h"
#include "graphics/drawing/vg_values.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_errors.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace drawing_values_forms_test {

// Counts change notices for the tests that attach it to OnChanged. The handler from Event captures
// the counter's address, so the counter must stay alive and in place for as long as the handler
// can still be called.
struct Counter {
  int n = 0;
  TVgNotifyEvent Event() {
    return [this](TObject*) { ++n; };
  }
};

// These pin enumerator ordinals at compile time, so a member inserted or moved ahead of one of
// them stops the build. Two are relied on further down: gcrmShiftLeftAndExpandHeight ends the
// ModifyRect loop, and gppClose is the highest index Kinds expects.
static_assert(gfkTexture == 3 && gfoCustom == 2 && gtmTile == 4 && gfgmCollection == 1 && gfgtRadial == 1);
static_assert(gskDashDotDot == 5 && gcBottomRight == 3 && gsBottom == 3);
static_assert(gcrmShiftLeftAndExpandHeight == 11 && gcpmRightUp == 4);
static_assert(gppClose == 3 && pdmPath == 2 && gtaTrailing == 2 && gttWord == 2 && gtqClearType == 2);

TEST(DrawingValueForms, FillMembers) {
  TVgGraphicsFill fill(gfkGradient, 0x010101, 0x020202, 0x030303, 0x040404);
  Counter c;
  // The handler goes on after construction, so the colours passed to the constructor play no part
  // in the counts below.
  fill.OnChanged = c.Event();
  EXPECT_EQ(fill.DefaultKind(), gfkGradient);
  EXPECT_EQ(fill.Orientation(), gfoVertical);
  EXPECT_EQ(fill.TextureMode(), gtmStretch);
  EXPECT_EQ(fill.GradientCenterColor(), clNullColor);
  EXPECT_EQ(fill.GradientMatrix(), MatrixIdentity());

  fill.SetGradientOrientation(gfoHorizontal);  // the same field as Orientation
  EXPECT_EQ(fill.Orientation(), gfoHorizontal);
  EXPECT_EQ(fill.GradientOrientation(), gfoHorizontal);
  fill.SetTextureMode(gtmTile);
  fill.SetGradientMode(gfgmCollection);
  fill.SetGradientType(gfgtRadial);
  fill.SetGradientAngle(45);
  fill.SetGradientMatrix(MatrixCreateScaling(2, 2));
  // One notice for each of the six setters called since the handler went on: orientation, texture
  // mode, gradient mode, type, angle and matrix. Each of them stored a value the fill did not yet
  // have.
  EXPECT_EQ(c.n, 6);
  // Only the centre point reports a value it already has; the matrix, like every other setter, does not.
  fill.SetGradientMatrix(MatrixCreateScaling(2, 2));
  fill.SetGradientAngle(45);
  EXPECT_EQ(c.n, 6);
  fill.SetGradientCenterPoint(fill.GradientCenterPoint());
  EXPECT_EQ(c.n, 7);
  // The centre colour is a colour setter like the others: the none colour is stored as the null colour.
  fill.SetGradientCenterColor(clNone);
  EXPECT_EQ(fill.GradientCenterColor(), clNullColor);
  fill.SetGradientCenterColor(clDefault);
  // Unlike clNone, clDefault does not become the null colour but a value with FF in its high byte.
  // The cast compares the bit pattern, which avoids mixing signed and unsigned operands.
  EXPECT_EQ(static_cast<uint32_t>(fill.GradientCenterColor()), 0xFF00000Fu);

  // Another picture given as the texture is copied in and reported once; the fill's own texture is not.
  c.n = 0;
  TVgBitmap other;
  fill.SetTexture(other);
  EXPECT_EQ(c.n, 1);
  fill.SetTexture(fill.Texture());
  EXPECT_EQ(c.n, 1);

  // Stops: inserted where asked; a whole collection is copied in without a notice.
  TVgGraphicsFillGradientItem* last = fill.AddGradientItem(0x00FF00, 1, 1);
  // Inserting at 0 moves the existing stop to index 1. The checks compare pointers, so they also
  // show that a stop keeps its address when another is put before it.
  TVgGraphicsFillGradientItem* first = fill.GradientItems().Insert(0);
  EXPECT_EQ(fill.GradientItems().Items(0), first);
  EXPECT_EQ(fill.GradientItems().Items(1), last);
  // An inserted stop starts with the defaults: white, position 0 and fully opaque. It takes
  // nothing from its neighbour.
  EXPECT_EQ(first->Color(), 0xFFFFFF);
  EXPECT_EQ(first->Position(), 0);
  EXPECT_EQ(first->Opacity(), 1.0f);
  TVgGraphicsFillGradientItems stops;
  stops.Add()->SetPosition(0.25f);
  // Restarting the count makes the zero below speak for SetGradientItems alone, not for the stops
  // added before it.
  c.n = 0;
  fill.SetGradientItems(stops);
  EXPECT_EQ(c.n, 0);
  // A count of 1 shows that the two earlier stops were replaced rather than added to. It is an
  // ASSERT because the lines after it read Items(0), which needs a stop to be there.
  ASSERT_EQ(fill.GradientItems().Count(), 1);
  EXPECT_EQ(fill.GradientItems().Items(0)->Position(), 0.25f);
  // A stop assigned from something other than a stop raises the assignment error and keeps its values.
  TVgGraphicsStroke stroke;
  EXPECT_THROW(fill.GradientItems().Items(0)->Assign(stroke), EVgConvertError);
  EXPECT_EQ(fill.GradientItems().Items(0)->Position(), 0.25f);
  TVgGraphicsFillGradientItem copy;
  copy.Assign(*fill.GradientItems().Items(0));
  EXPECT_EQ(copy.Position(), 0.25f);
  fill.GradientItems().Delete(0);
  EXPECT_EQ(fill.GradientItems().Count(), 0);
  // Still zero since the reset, so neither the refused assignment nor the deletion sent a notice
  // through the fill.
  EXPECT_EQ(c.n, 0);
}

TEST(DrawingValueForms, StrokeFontAndSavedStateMembers) {
  // The constructor's arguments become the defaults as well as the current values, which is why
  // DefaultKind and DefaultColor answer them here.
  TVgGraphicsStroke stroke(gskDot, 0x112233);
  EXPECT_EQ(stroke.DefaultKind(), gskDot);
  EXPECT_EQ(stroke.DefaultColor(), 0x112233);
  EXPECT_EQ(stroke.Width(), 1.0f);
  EXPECT_EQ(stroke.Opacity(), 1.0f);
  Counter c;
  stroke.OnChanged = c.Event();
  stroke.SetColor(clNone);
  EXPECT_EQ(stroke.Color(), clNullColor);
  stroke.SetColor(clDefault);
  EXPECT_EQ(static_cast<uint32_t>(stroke.Color()), 0xFF00000Fu);
  stroke.BeginUpdate();
  stroke.SetKind(gskDashDot);
  stroke.SetWidth(3);
  stroke.SetOpacity(0.5f);
  stroke.EndUpdate();
  // The two colour changes give one notice each, and the three setters between BeginUpdate and
  // EndUpdate share a single one: 2 + 1 = 3. Without the bracket the total would be 5.
  EXPECT_EQ(c.n, 3);
  TVgGraphicsStroke other;
  other.Assign(stroke);
  EXPECT_EQ(other.Kind(), gskDashDot);
  EXPECT_EQ(other.Width(), 3.0f);
  EXPECT_EQ(other.Opacity(), 0.5f);

  TVgGraphicsFont font;
  font.SetName("DejaVu Sans");
  font.SetSize(12);
  font.SetColor(0x0000FF);
  font.SetStyle(fsItalic);
  TVgGraphicsFont copy;
  copy.Assign(font);
  EXPECT_EQ(copy.Name(), "DejaVu Sans");
  EXPECT_EQ(copy.Size(), 12);
  EXPECT_EQ(copy.Color(), 0x0000FFu);
  EXPECT_EQ(copy.Style(), fsItalic);

  TVgGraphicsSaveState state;
  EXPECT_EQ(state.SaveDC(), 0);
  EXPECT_EQ(state.CustomSaveDC(), 0u);
  // Two different numbers are used so that a mix-up of the two handles would show. The state
  // merely stores them here; no device context is involved.
  state.SetSaveDC(3);
  state.SetCustomSaveDC(7);
  EXPECT_EQ(state.SaveDC(), 3);
  EXPECT_EQ(state.CustomSaveDC(), 7u);
  state.SetStroke(stroke);
  EXPECT_EQ(state.Stroke().Width(), 3.0f);
  TVgGraphicsFill fill(gfkGradient, 0x445566);
  state.SetFill(fill);
  EXPECT_EQ(state.Fill().Kind(), gfkGradient);
  EXPECT_EQ(state.Fill().Color(), 0x445566);
  state.SetFont(font);
  EXPECT_EQ(state.Font().Name(), "DejaVu Sans");
  // The copies are the state's own.
  fill.SetColor(0);
  EXPECT_EQ(state.Fill().Color(), 0x445566);
}

TEST(DrawingValueForms, HelpersAndTheColourObjectsJsonForms) {
  // The named-colour list is empty until the graphics library is initialised, so this scope object
  // has to come first and live to the end of the test for the count of 160 to hold.
  TGraphicsLibraryScope library;
  // Red goes in the low byte, then green, then blue: 1 + 2 * 0x100 + 3 * 0x10000 = 0x030201.
  EXPECT_EQ(MakeColor(1, 2, 3), 0x030201);
  EXPECT_EQ(Lighter(0x000000, 85), 0xD9D9D9);  // 255 * 85 / 100 = 216.75, rounded by the multiply-divide
  EXPECT_EQ(GetGraphicsColors().size(), 160u);
  // Steps through the modes by ordinal, so it depends on them being contiguous. The two-argument
  // ModifyRect is expected to hand the rectangle back unchanged for each one.
  for (int mode = gcrmNone; mode <= gcrmShiftLeftAndExpandHeight; ++mode)
    EXPECT_EQ(ModifyRect({1, 2, 3, 4}, static_cast<TVgGraphicsModifyRectMode>(mode)), (TRectF{1, 2, 3, 4}));

  TVgGraphicsColorObject colour(0x123456);
  EXPECT_EQ(colour.Color(), 0x123456);
  TVgGraphicsColorObject back;
  back.FromJSON(colour.ToJSON());
  EXPECT_EQ(back.Color(), 0x123456);
  // Before each further round trip the source gets a colour that back does not hold yet, so a load
  // that did nothing would fail the check.
  colour.SetColor(0x654321);
  back.SetJSON(colour.JSON());
  EXPECT_EQ(back.Color(), 0x654321);
  // The names passed to ToJSON are the properties to leave out. The next check, without a list,
  // shows that the property is written otherwise.
  EXPECT_EQ(colour.ToJSON({"Color"}).find("\"Color\""), std::string::npos);
  EXPECT_NE(colour.ToJSON().find("\"Color\""), std::string::npos);

  test::TempDir dir;
  colour.SetColor(0x0A0B0C);
  colour.SaveToJSONFile(dir / "colour.json");
  back.LoadFromJSONFile(dir / "colour.json");
  EXPECT_EQ(back.Color(), 0x0A0B0C);
  std::stringstream stream;
  colour.SetColor(0x0D0E0F);
  colour.SaveToJSONStream(stream);
  // A string stream keeps its read position apart from its write position; the load has to begin
  // at the first byte that was saved.
  stream.seekg(0);
  back.LoadFromJSONStream(stream);
  EXPECT_EQ(back.Color(), 0x0D0E0F);
  // Capturing has to begin before Log writes; GetCapturedStderr then ends the capture and returns
  // the text.
  testing::internal::CaptureStderr();
  colour.Log();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"Color\""), std::string::npos);
}

// Spells a path as one letter per entry, using the entry's kind as an index: 0 is M, 1 is L, 2 is
// C and 3 is Z. A move, a line and a close give "MLZ". A kind beyond 3 would have no letter, so a
// new one needs the string extended.
std::string Kinds(const TVgGraphicsPath& P) {
  std::string s;
  for (const auto& e : P.PathData()) s += "MLCZ"[e.Kind];
  return s;
}

TEST(DrawingValueForms, PathMembers) {
  TVgGraphicsPath base;
  // Create returns a new, empty path that belongs to the caller, hence the unique_ptr.
  std::unique_ptr<TVgGraphicsPath> made(base.Create());
  EXPECT_EQ(made->Count(), 0);

  // AddPolygon adds lines only; AddPath appends copies, itself included.
  TVgGraphicsPath p;
  p.AddPolygon({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(Kinds(p), "LLL");
  p.AddPath(p);
  EXPECT_EQ(Kinds(p), "LLLLLL");
  // Entry 3 is the copy of entry 0. Appending a path to itself takes the three entries present at
  // the start and does not go on to copy the ones being added.
  EXPECT_EQ(p.GetPoint(3).Point, (TPointF{0, 0}));

  // ApplyMatrix moves every point but a close entry's, and not the figure's start: a later close still names
  // the start as it was.
  TVgGraphicsPath q;
  q.MoveTo({1, 2});
  q.LineTo({3, 4});
  q.ClosePath();
  q.ApplyMatrix(MatrixCreateTranslation(10, 20));
  EXPECT_EQ(q.GetPoint(0).Point, (TPointF{11, 22}));
  EXPECT_EQ(q.GetPoint(1).Point, (TPointF{13, 24}));
  EXPECT_EQ(q.GetPoint(2).Point, (TPointF{1, 2}));
  q.ClosePath();
  EXPECT_EQ(q.GetPoint(3).Point, (TPointF{1, 2}));
  EXPECT_FALSE(q.GetPoint(0).Dummy);

  // Clear keeps Clippable; Assign copies the entries and neither the start nor Clippable.
  EXPECT_TRUE(q.IsClippable());
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_TRUE(q.Clippable());
  // With no entries left, LastPoint answers the origin instead of failing.
  EXPECT_EQ(q.LastPoint(), (TPointF{0, 0}));
  TVgGraphicsPath r;
  r.Assign(p);
  EXPECT_EQ(r.Count(), 6);
  EXPECT_FALSE(r.Clippable());
  r.SetClippable(true);
  EXPECT_TRUE(r.IsClippable());

  // Flatten turns the curves into lines in place, ending on the curve's end point.
  TVgGraphicsPath curve;
  curve.MoveTo({0, 0});
  curve.CurveTo({0, 10}, {10, 10}, {10, 0});
  curve.ClosePath();
  curve.Flatten(0.5f);
  // The number of lines depends on the flatness, so only the shape is checked: a move first, a
  // close last and no curve between them.
  const std::string kinds = Kinds(curve);
  EXPECT_EQ(kinds.front(), 'M');
  EXPECT_EQ(kinds.back(), 'Z');
  EXPECT_EQ(kinds.find('C'), std::string::npos);
  // The last entry is the close, so Count() - 2 is the final line of the flattened curve.
  EXPECT_EQ(curve.GetPoint(curve.Count() - 2).Point, (TPointF{10, 0}));

  // Polynomial form at t = 0.5 of the curve (0,0) (0,10) (10,10) (10,0): (5, 7.5).
  float ax, bx, cx, ay, by, cy;
  // The order matters, because bx uses cx, and ax uses both. Here cx = 0, bx = 30, ax = -20 and cy
  // = 30, by = -30, ay = 0. At t = 0.5, x is -20 * 0.125 + 30 * 0.25 = 5 and y is -30 * 0.25 + 30
  // * 0.5 = 7.5.
  cx = 3 * (0 - 0), bx = 3 * (10 - 0) - cx, ax = 10 - 0 - cx - bx;
  cy = 3 * (10 - 0), by = 3 * (10 - 10) - cy, ay = 0 - 0 - cy - by;
  const TPointF mid = TVgGraphicsPath::PointOnBezier({0, 0}, ax, bx, cx, ay, by, cy, 0.5f);
  EXPECT_FLOAT_EQ(mid.X, 5);
  EXPECT_FLOAT_EQ(mid.Y, 7.5f);
  // Asking for 0 points gives an empty list.
  EXPECT_EQ(TVgGraphicsPath::CreateBezier({TPointF{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0).size(), 0u);

  // Hit tests on a square.
  TVgGraphicsPath square;
  square.AddRectangle({0, 0, 10, 10}, 0, 0);
  EXPECT_TRUE(square.IsPointVisible({5, 5}));
  EXPECT_FALSE(square.IsPointVisible({15, 5}));
  // Partial overlap is enough: this rectangle starts inside the square at (8, 8) and runs past its
  // corner, while the next one starts beyond it at (11, 11).
  EXPECT_TRUE(square.IsRectVisible({8, 8, 20, 20}));
  EXPECT_FALSE(square.IsRectVisible({11, 11, 20, 20}));
  TVgGraphicsPathPolygon polygon;
  square.FlattenToPolygon(polygon, 0.25f);
  EXPECT_TRUE(PointInPolygonF({5, 5}, polygon));
  // This passes because the square's corner (10, 10) lies within the rectangle.
  EXPECT_TRUE(PolygonHasPointInRect(polygon, {9, 9, 12, 12}));
}

TEST(DrawingValueForms, MatrixMembers) {
  const TVgGraphicsMatrix I = TVgGraphicsMatrix::Identity();
  EXPECT_EQ(I, MatrixIdentity());
  EXPECT_TRUE(MatrixIsEmpty(MatrixEmpty()));
  EXPECT_FALSE(MatrixIsEmpty(I));
  EXPECT_EQ(MatrixCreateRotation(0.5f), TVgGraphicsMatrix::CreateRotation(0.5f));
  EXPECT_EQ(MatrixCreateScaling(2, 3), TVgGraphicsMatrix::CreateScaling(2, 3));
  EXPECT_EQ(MatrixCreateTranslation(4, 5), TVgGraphicsMatrix::CreateTranslation(4, 5));
  const TVgGraphicsMatrix S = MatrixCreateScaling(2, 3), T = MatrixCreateTranslation(4, 5);
  EXPECT_EQ(MatrixMultiply(S, T), S * T);
  // Left operand first: scale, then move.
  EXPECT_EQ(MatrixMultiplyPoint({1, 1}, S * T), (TPointF{6, 8}));
  // With the operands swapped the move comes first: (1 + 4) * 2 = 10 and (1 + 5) * 3 = 18. In the
  // order above it was 1 * 2 + 4 = 6 and 1 * 3 + 5 = 8.
  EXPECT_EQ(TPointF({1, 1}) * (T * S), (TPointF{10, 18}));
  // Points are row vectors multiplied from the left, so a translation sits in the third row.
  const TVgGraphicsVector row = T.Row(2);
  EXPECT_EQ(row.X, 4);
  EXPECT_EQ(row.Y, 5);
  EXPECT_EQ(row.W, 1);
  // The scale alone decides this, 2 * 3 = 6; a translation does not alter the determinant.
  EXPECT_FLOAT_EQ((S * T).Determinant(), 6);
  // The adjugate times the matrix is the determinant times the identity.
  const TVgGraphicsMatrix M = MatrixCreateRotation(0.3f) * S * T;
  const TVgGraphicsMatrix P = M.Adjoint() * M;
  const float d = M.Determinant();
  // Only the diagonal should hold d, which is about 6 since a rotation has determinant 1. The
  // tolerance allows for single-precision rounding.
  for (int i = 0; i < 3; ++i) {
    const TVgGraphicsVector v = P.Row(i);
    EXPECT_NEAR(v.X, i == 0 ? d : 0, 1e-4) << i;
    EXPECT_NEAR(v.Y, i == 1 ? d : 0, 1e-4) << i;
    EXPECT_NEAR(v.W, i == 2 ? d : 0, 1e-4) << i;
  }
  const TPointF there = TPointF{3, 7} * M;
  const TPointF back = there * M.Inverse();
  EXPECT_NEAR(back.X, 3, 1e-4);
  EXPECT_NEAR(back.Y, 7, 1e-4);
  // For the empty matrix Inverse answers the identity, so points sent through the result stay
  // where they are.
  EXPECT_EQ(MatrixEmpty().Inverse(), I);
}

// A context that keeps nothing but the base: every operation an implementation must supply is abstract.
TEST(DrawingValueForms, EveryContextOperationIsAbstractInTheBase) {
  TVgGraphicsContext base(nullptr);
  TVgGraphicsFill fill;
  TVgGraphicsStroke stroke;
  TVgGraphicsFont font;
  TVgGraphicsSaveState state;
  const TVgGraphicsPathPolygon poly{{0, 0}, {1, 1}};
  const TRectF r{0, 0, 1, 1};
  const TPointF p{0, 0};
  // The lambdas capture the locals above by reference and run only in the loop at the end. Null
  // paths and dummy values will do as arguments, since each call is expected to throw instead of
  // using them. An operation added to the base is covered only once it is listed here.
  std::vector<std::function<void()>> calls = {
      [&] { base.GetNativeCanvas(); },
      [&] { base.CreatePath(); },
      [&] { base.GetFillColor(); },
      [&] { base.CalculateText("a", r, false); },
      [&] { base.SetTextAngle(r, 1); },
      [&] { base.GetMatrix(); },
      [&] { base.Render(); },
      [&] { base.PathOpen(nullptr); },
      [&] { base.PathMoveTo(nullptr, p); },
      [&] { base.PathLineTo(nullptr, p); },
      [&] { base.SetScale(1); },
      [&] { base.PathClose(nullptr); },
      [&] { base.ResetClip(); },
      [&] { base.ResetTransform(); },
      [&] { base.ScaleTransform(1, 1); },
      [&] { base.RotateTransform(1); },
      [&] { base.TranslateTransform(1, 1); },
      [&] { base.SetTextQuality(gtqDefault); },
      [&] { base.SetAntiAliasing(true); },
      [&] { base.SetShowAcceleratorChar(true); },
      [&] { base.SetSize(1, 1); },
      [&] { base.ResetTextAngle(1); },
      [&] { base.BeginScene(); },
      [&] { base.EndScene(); },
      [&] { base.BeginPrinting(); },
      [&] { base.EndPrinting(); },
      [&] { base.StartSpecialPen(); },
      [&] { base.StopSpecialPen(); },
      [&] { base.RestoreState(state); },
      [&] { base.SaveState(state); },
      [&] { base.SetFontSize(9); },
      [&] { base.SetFontColor(0); },
      [&] { base.SetFontName("x"); },
      [&] { base.SetFont(font); },
      [&] { base.SetFontStyles(0); },
      [&] { base.SetMatrix(MatrixIdentity()); },
      [&] { base.SetFill(fill); },
      [&] { base.SetFillKind(gfkSolid); },
      [&] { base.SetFillColor(0); },
      [&] { base.SetStroke(stroke); },
      [&] { base.SetStrokeKind(gskSolid); },
      [&] { base.SetStrokeColor(0); },
      [&] { base.SetStrokeWidth(1); },
      [&] { base.DrawLine(stroke, p, p, gcpmNone, gcpmNone); },
      [&] { base.DrawPolygon(stroke, poly); },
      [&] { base.FillPolygon(fill, poly); },
      [&] { base.DrawPolyline(stroke, poly); },
      [&] { base.FillPolyline(fill, poly); },
      [&] { base.FillArc(fill, p, p, 0, 90); },
      [&] { base.DrawArc(stroke, p, p, 0, 90); },
      [&] { base.FillRect(fill, r, gcrmNone); },
      [&] { base.DrawRect(stroke, r, 0x0F, gcrmNone); },
      [&] { base.FillRoundRect(fill, r, 1, 0x0F, gcrmNone); },
      [&] { base.DrawRoundRect(stroke, r, 1, 0x0F, gcrmNone); },
      [&] { base.FillEllipse(fill, r, gcrmNone); },
      [&] { base.DrawEllipse(stroke, r, gcrmNone); },
      [&] { base.ClipRect(r); },
      [&] { base.ClipPath(nullptr); },
      [&] { base.DrawFocusPath(stroke, nullptr, 0); },
      [&] { base.DrawFocusRectangle(stroke, r, 0, gcrmNone); },
      [&] { base.DrawText("a", r, false, gtaLeading, gtaLeading, gttNone, 0); },
      [&] { base.DrawPath(stroke, nullptr, pdmPath); },
      [&] { base.FillPath(fill, nullptr, pdmPath); },
  };
  // A failure prints the index of the call in the list, counted from 0, and the loop carries on
  // with the remaining ones.
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), EVgAbstractError) << i;
}

}  // namespace drawing_values_forms_test
}  // namespace tidewell
