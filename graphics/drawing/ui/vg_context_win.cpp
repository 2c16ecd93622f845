/*
 * Draws lines, shapes, paths, text and pictures on a canvas through GDI+ objects. Changes to the
 * stroke, font and fill arrive as callbacks that rebuild the matching pen, font or brush, and the
 * drawing methods use those members rather than the stroke or fill passed to them. SetSize creates
 * the surface and saves its base state; while no surface exists, drawing calls return without
 * effect. Outlines pass through Stroke, fills through FillGPPath, which matches the brush to the
 * shape. Path outlines and fills share one cached native path, and Render gives the surface up
 * again.
 */
#include "graphics/drawing/ui/vg_context_win.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

#include "graphics/json/vg_errors.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

using namespace gdiplus;

namespace {

// Edges become an origin and a size: Left 10 and Right 50 give X 10 and Width 40.
TGPRectF GPRect(const TRectF& R) { return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }
TGPPointF GPPoint(const TPointF& P) { return {P.X, P.Y}; }
std::vector<TGPPointF> GPPoints(const TVgGraphicsPathPolygon& APolygon) {
  std::vector<TGPPointF> out;
  out.reserve(APolygon.size());
  for (const TPointF& p : APolygon) out.push_back(GPPoint(p));
  return out;
}
// The colour of the solid brush a fill paints with; nothing for a gradient, whose brush depends on the shape.
std::optional<ARGB> SolidColorOf(const TVgGraphicsFill& AFill) {
  if (AFill.Kind() == gfkSolid) return ToGPColor(AFill.Color(), AFill.Opacity());
  // Texture fills are not painted here: a fully transparent brush.
  if (AFill.Kind() != gfkGradient) return ToGPColor(clNullColor, 0);
  return std::nullopt;
}

// The four-iterator form of equal also rejects lists of different length. Coordinates must match
// exactly, with no tolerance, so the smallest move of a point counts as a new path.
bool SamePoints(const TVgGraphicsPathPoints& A, const TVgGraphicsPathPoints& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const auto& a, const auto& b) {
    return a.Kind == b.Kind && a.Point.X == b.Point.X && a.Point.Y == b.Point.Y;
  });
}

StringAlignment AlignmentOf(TVgGraphicsTextAlign A) {
  switch (A) {
    case gtaCenter:
      return StringAlignmentCenter;
    case gtaTrailing:
      return StringAlignmentFar;
    default:
      return StringAlignmentNear;
  }
}

}  // namespace

ARGB ToGPColor(TColor AColor, float AOpacity) {
  // The null colour is no colour: resolving it as a system colour would paint in a real one.
  if (AColor == clNullColor) return 0;
  // Opacity is clamped before it is scaled, so the result fits a byte: 0.5 gives 127.5, rounded to
  // 128, and 1.7 gives 255 instead of wrapping round.
  const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(AOpacity, 0.0f, 1.0f) * 255));
  return NewGPColor(alpha, TVgGraphics::GetColorRed(AColor), TVgGraphics::GetColorGreen(AColor),
                    TVgGraphics::GetColorBlue(AColor));
}

// Lists position and colour pairs running from 0 to 1, as GDI+ demands of interpolation colours.
// Collection items keep the order they are stored in; nothing is sorted here. Only a collection
// without items gives an empty list, which the caller has to handle.
std::vector<std::pair<float, ARGB>> GradientStops(const TVgGraphicsFill& AFill) {
  std::vector<std::pair<float, ARGB>> stops;
  const float o = AFill.Opacity();
  if (AFill.GradientMode() == gfgmDefault) {
    if (AFill.ColorMirror() == clNullColor || AFill.ColorMirrorTo() == clNullColor) {
      stops = {{0.0f, ToGPColor(AFill.Color(), o)}, {1.0f, ToGPColor(AFill.ColorTo(), o)}};
    } else {
      // Two stops share position 0.5, so the colour jumps there: the first half runs from Color to
      // ColorTo, the second from ColorMirror to ColorMirrorTo.
      stops = {{0.0f, ToGPColor(AFill.Color(), o)},
               {0.5f, ToGPColor(AFill.ColorTo(), o)},
               {0.5f, ToGPColor(AFill.ColorMirror(), o)},
               {1.0f, ToGPColor(AFill.ColorMirrorTo(), o)}};
    }
    return stops;
  }
  const TVgGraphicsFillGradientItems& items = AFill.GradientItems();
  bool atZero = false, atOne = false;
  for (int i = 0; i < items.Count(); ++i) {
    const TVgGraphicsFillGradientItem* it = items.Items(i);
    stops.emplace_back(it->Position(), ToGPColor(it->Color(), it->Opacity()));
    atZero = atZero || it->Position() == 0.0f;
    atOne = atOne || it->Position() == 1.0f;
  }
  if (stops.empty()) return stops;
  // A missing end is filled with the colour of its nearest item: items at 0.2 and 0.7 become stops
  // at 0, 0.2, 0.7 and 1, with flat colour outside the items.
  if (!atZero) stops.insert(stops.begin(), {0.0f, stops.front().second});
  if (!atOne) stops.emplace_back(1.0f, stops.back().second);
  return stops;
}

// The callbacks hold this object's address, so the destructor has to detach them. Pen and font are
// built at once because the drawing code uses them without a null check; the brush can wait, since
// FillGPPath makes one when it is needed.
TVgGraphicsContextWin::TVgGraphicsContextWin(TVgGraphics* AGraphics) : TVgGraphicsContext(AGraphics) {
  FFont.OnChanged = [this](TObject*) { CreateGPFontFromFont(); };
  FFill.OnChanged = [this](TObject*) { FillChanged(); };
  FStroke.OnChanged = [this](TObject*) { CreateGPPenFromStroke(); };
  CreateGPFontFromFont();
  CreateGPPenFromStroke();
}

TVgGraphicsContextWin::~TVgGraphicsContextWin() {
  // Render releases the surface only if rendering is pending, so ReleaseSurface is called again at
  // the end for the other case. The callbacks are cleared before the GDI+ objects go, so that no
  // late change can rebuild one.
  Render();
  FFont.OnChanged = nullptr;
  FFill.OnChanged = nullptr;
  FStroke.OnChanged = nullptr;
  FGPPen.reset();
  FGPBrush.reset();
  FGPFont.reset();
  FGPStringFormat.reset();
  ReleaseSurface();
}

// ---- pen, font, brush -----------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::CreateGPPenFromStroke() {
  // Each change of the stroke replaces the whole pen, so a pointer to the old pen must not be kept
  // across a change. Drawing methods fetch it at the moment of drawing.
  FGPPen = std::make_unique<TGPPen>(ToGPColor(FStroke.Color(), FStroke.Opacity()), FStroke.Width());
  switch (FStroke.Kind()) {
    case gskSolid:
      FGPPen->SetDashStyle(DashStyleSolid);
      break;
    case gskDash:
      FGPPen->SetDashStyle(DashStyleDash);
      break;
    case gskDot:
      FGPPen->SetDashStyle(DashStyleDot);
      break;
    case gskDashDot:
      FGPPen->SetDashStyle(DashStyleDashDot);
      break;
    case gskDashDotDot:
      FGPPen->SetDashStyle(DashStyleDashDotDot);
      break;
    case gskNone:
      break;
  }
  FGPPen->SetLineCap(LineCap::Flat, LineCap::Flat, DashCap::Flat);
  FGPPen->SetLineJoin(LineJoinMiterClipped);
  // The limit is a ratio of miter length to pen width: a pen 2 wide allows a miter of 8. Sharper
  // corners are cut off instead of growing long spikes.
  FGPPen->SetMiterLimit(4.0f);
}

void TVgGraphicsContextWin::CreateGPFontFromFont() {
  std::string name = FFont.Name();
  std::string upper = name;
  // The unsigned char parameter matters: toupper is undefined for the negative values that bytes
  // above 127 have where char is signed.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // An empty name and "default" in any letter case both select Arial.
  if (name.empty() || upper == "DEFAULT") name = "Arial";
  const int size = FFont.Size() == 0 ? 8 : FFont.Size();
  // Only the low four style bits reach GDI+, which are its bold, italic, underline and strikeout
  // flags; higher bits are masked off. The size is in points, with 0 already replaced by 8.
  FGPFont = std::make_unique<TGPFont>(name, static_cast<Single>(size), static_cast<std::int32_t>(FFont.Style() & 0x0F),
                                      UnitPoint);
}

void TVgGraphicsContextWin::FillChanged() {
  // A solid brush does not depend on any bounds: it is only rebuilt when its colour changes.
  if (const auto color = SolidColorOf(FFill)) {
    // After a gradient the stored colour is empty, and an empty optional never equals a colour, so
    // going back to a solid fill does rebuild the brush.
    if (FSolidBrushColor != color) {
      FGPBrush = std::make_unique<TGPSolidBrush>(*color);
      FSolidBrushColor = color;
    }
    return;
  }
  // No shape is known yet, so the gradient is fitted to the whole context area. FillGPPath
  // replaces this brush with one fitted to the shape that is filled.
  TGPGraphicsPath path;
  path.AddRectangle({0, 0, FContextWidth, FContextHeight});
  CreateGPBrushFromFill(path);
}

// Replaces FGPBrush and keeps FSolidBrushColor in step with it. The two must change together, as
// the other methods judge from the colour alone whether the brush can be reused.
void TVgGraphicsContextWin::CreateGPBrushFromFill(TGPGraphicsPath& APath) {
  if (const auto color = SolidColorOf(FFill)) {
    FGPBrush = std::make_unique<TGPSolidBrush>(*color);
    FSolidBrushColor = color;
    return;
  }
  // If the old colour stayed here, a later solid fill in that same colour would take the gradient
  // brush for its own and paint with it.
  FSolidBrushColor.reset();
  TGPRectF r{};
  APath.GetBounds(r);
  // The bounds grow by one on every side: X 10 and Width 100 become 9 and 102. A linear gradient
  // repeats outside its rectangle, so edge pixels could otherwise take the colour of the opposite
  // end, and GDI+ refuses a rectangle of zero width or height.
  r = {r.X - 1, r.Y - 1, r.Width + 2, r.Height + 2};
  const float o = FFill.Opacity();
  std::unique_ptr<TGPGradientBrush> brush;
  const bool linear = FFill.GradientType() == gfgtLinear;
  if (linear) {
    if (FFill.Orientation() == gfoCustom)
      brush = std::make_unique<TGPLinearGradientBrush>(r, 0, 0, FFill.GradientAngle());
    else
      brush = std::make_unique<TGPLinearGradientBrush>(
          r, 0, 0, FFill.Orientation() == gfoHorizontal ? LinearGradientModeHorizontal : LinearGradientModeVertical);
  } else {
    // A radial gradient takes its boundary from the path itself, so the widened rectangle serves
    // the linear case only. The centre point is passed on unchanged, not scaled to the shape's
    // bounds.
    auto radial = std::make_unique<TGPPathGradientBrush>(&APath);
    if (FFill.GradientCenterColor() != clNullColor) radial->SetCenterColor(ToGPColor(FFill.GradientCenterColor(), o));
    radial->SetCenterPoint(GPPoint(FFill.GradientCenterPoint()));
    brush = std::move(radial);
  }
  auto stops = GradientStops(FFill);
  if (!linear) {
    // A path gradient runs from the boundary (0) to the centre (1).
    std::reverse(stops.begin(), stops.end());
    // Together with the reversal this keeps positions ascending: 0, 0.25, 1 is reversed to 1,
    // 0.25, 0 and then becomes 0, 0.75, 1, each colour staying with its stop.
    for (auto& s : stops) s.first = 1 - s.first;
  }
  // With no stops the brush is left with the colours it already has.
  if (!stops.empty()) {
    std::vector<ARGB> colors;
    std::vector<Single> positions;
    for (const auto& s : stops) {
      positions.push_back(s.first);
      colors.push_back(s.second);
    }
    brush->SetInterpolationColors(colors.data(), positions.data(), static_cast<std::int32_t>(stops.size()));
  }
  const TVgGraphicsMatrix& m = FFill.GradientMatrix();
  TGPMatrix matrix(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
  // Prepending applies the fill's matrix before the transform the brush already carries; appending
  // would give another result as soon as rotation or scaling is involved.
  brush->MultiplyTransform(&matrix, MatrixOrderPrepend);
  FGPBrush = std::move(brush);
}

TColor TVgGraphicsContextWin::GetFillColor() {
  return Graphics() ? Graphics()->Fill().Color() : FFill.Color();
}

// ---- surface and state --------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::ReleaseSurface() {
  // The base state is restored while the graphics object still exists, and that object goes before
  // the bitmap because a GDI+ graphics must not outlive an image it draws on. A second call finds
  // null pointers and does nothing.
  if (FGPGraphics) FGPGraphics->Restore(FSaveGP);
  FGPGraphics.reset();
  FGPBitmap.reset();
}

// Starts a fresh surface and drops the old one with its transform, clip and saved states. The size
// is stored first, as FillChanged fits gradients to it.
void TVgGraphicsContextWin::SetSize(float AWidth, float AHeight) {
  FContextWidth = AWidth;
  FContextHeight = AHeight;
  ReleaseSurface();
  ICanvas* canvas = Canvas();
  FGPGraphics = std::make_unique<TGPGraphics>(canvas);
  // This saved state is the base that OnBaseState and ReleaseSurface return to.
  FSaveGP = FGPGraphics->Save();
}

// Releases the surface once per pending request, clearing the flag first. Afterwards drawing calls
// do nothing until SetSize creates a new surface.
void TVgGraphicsContextWin::Render() {
  if (!FNeedsRendering) return;
  FNeedsRendering = false;
  ReleaseSurface();
}

void TVgGraphicsContextWin::EndScene() {
  if (FGPGraphics) Render();
}

// Goes back to the base state, applies the change and saves the result as the new base, so the
// setting survives later resets. Transforms and clips set since the last base are lost: a
// translation by 10 followed by SetAntiAliasing is gone, while the smoothing stays. States from
// SaveState taken in between are no longer valid either, as GDI+ discards them when an outer state
// is restored.
template <class F>
void TVgGraphicsContextWin::OnBaseState(F&& AChange) {
  if (!FGPGraphics) return;
  FGPGraphics->Restore(FSaveGP);
  AChange(*FGPGraphics);
  FSaveGP = FGPGraphics->Save();
}

// The empty change leaves just the return to the base state, which undoes the clip as well as the
// transform.
void TVgGraphicsContextWin::ResetTransform() {
  OnBaseState([](TGPGraphics&) {});
}

void TVgGraphicsContextWin::SetAntiAliasing(bool AAntiAliasing) {
  OnBaseState([&](TGPGraphics& g) {
    g.SetSmoothingMode(AAntiAliasing ? SmoothingMode::AntiAlias : SmoothingMode::Default);
  });
}

void TVgGraphicsContextWin::SetTextQuality(TVgGraphicsTextQuality ATextQuality) {
  OnBaseState([&](TGPGraphics& g) {
    switch (ATextQuality) {
      case gtqAntiAliasing:
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        break;
      case gtqClearType:
        g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
        break;
      default:
        g.SetTextRenderingHint(TextRenderingHintSystemDefault);
    }
  });
}

// The GDI+ state number is kept in AState, so nested saves need one object each. Restoring an
// outer state discards the inner ones, hence they are restored in reverse order.
void TVgGraphicsContextWin::SaveState(TVgGraphicsSaveState& AState) {
  if (FGPGraphics) AState.SetCustomSaveDC(FGPGraphics->Save());
}

void TVgGraphicsContextWin::RestoreState(TVgGraphicsSaveState& AState) {
  if (FGPGraphics) FGPGraphics->Restore(static_cast<GraphicsState>(AState.CustomSaveDC()));
}

void TVgGraphicsContextWin::ResetClip() {
  if (FGPGraphics) FGPGraphics->ResetClip();
}
// Prepended transforms act on coordinates before the earlier ones: after a translation by 10,
// scaling by 2 takes x = 5 to 10 and then to 20. RotateTransform and TranslateTransform follow the
// same rule.
void TVgGraphicsContextWin::ScaleTransform(float AX, float AY) {
  if (FGPGraphics) FGPGraphics->ScaleTransform(AX, AY, MatrixOrderPrepend);
}
void TVgGraphicsContextWin::RotateTransform(float AAngle) {
  if (FGPGraphics) FGPGraphics->RotateTransform(AAngle, MatrixOrderPrepend);
}
void TVgGraphicsContextWin::TranslateTransform(float AX, float AY) {
  if (FGPGraphics) FGPGraphics->TranslateTransform(AX, AY, MatrixOrderPrepend);
}

// GDI+ hands out six elements, the last two being the translation, which land in m31 and m32.
// Without a surface the result is the identity.
TVgGraphicsMatrix TVgGraphicsContextWin::GetMatrix() {
  TVgGraphicsMatrix result = TVgGraphicsMatrix::Identity();
  if (!FGPGraphics) return result;
  TGPMatrix m;
  FGPGraphics->GetTransform(&m);
  TMatrixArray e{1, 0, 0, 1, 0, 0};
  m.GetElements(e);
  result.m11 = e[0];
  result.m12 = e[1];
  result.m21 = e[2];
  result.m22 = e[3];
  result.m31 = e[4];
  result.m32 = e[5];
  return result;
}

void TVgGraphicsContextWin::SetMatrix(const TVgGraphicsMatrix& AMatrix) {
  if (!FGPGraphics) return;
  TGPMatrix m(AMatrix.m11, AMatrix.m12, AMatrix.m21, AMatrix.m22, AMatrix.m31, AMatrix.m32);
  // The whole transform is replaced, not combined with the current one.
  FGPGraphics->SetTransform(&m);
}

// ---- native paths -------------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::PathOpen(void* APath) {
  if (APath) static_cast<TGPGraphicsPath*>(APath)->StartFigure();
}
void TVgGraphicsContextWin::PathLineTo(void* APath, const TPointF& APoint) {
  // A native line needs both ends, so FMovePoint supplies the start. It then moves to the new end,
  // even for a null path, so the next line continues from there.
  if (APath) static_cast<TGPGraphicsPath*>(APath)->AddLine(GPPoint(FMovePoint), GPPoint(APoint));
  FMovePoint = APoint;
}
void TVgGraphicsContextWin::PathClose(void* APath) {
  if (APath) static_cast<TGPGraphicsPath*>(APath)->CloseFigure();
}

// ---- strokes ------------------------------------------------------------------------------------------------------

template <class F>
void TVgGraphicsContextWin::Stroke(F&& ADraw) {
  // Shared entry for outlines: it checks for the surface and lets the pen's dash style, not the
  // stroke argument, decide about smoothing.
  if (!FGPGraphics) return;
  if (FGPPen->GetDashStyle() == DashStyleSolid) {
    ADraw(*FGPGraphics);
    return;
  }
  // Dashes are drawn crisp: anti-aliased dashes of one pixel smear into a grey line.
  FSmoothingMode = FGPGraphics->GetSmoothingMode();
  FGPGraphics->SetSmoothingMode(SmoothingMode::Default);
  ADraw(*FGPGraphics);
  // The mode is held in a member, so ADraw must not call Stroke itself: an inner dashed stroke
  // would overwrite it with Default and the outer one would restore that.
  FGPGraphics->SetSmoothingMode(FSmoothingMode);
}

void TVgGraphicsContextWin::DrawLine(const TVgGraphicsStroke&, const TPointF& AFrom, const TPointF& ATo,
                                     TVgGraphicsModifyPointMode, TVgGraphicsModifyPointMode) {
  Stroke([&](TGPGraphics& g) { g.DrawLine(FGPPen.get(), GPPoint(AFrom), GPPoint(ATo)); });
}

void TVgGraphicsContextWin::DrawPolygon(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) {
  if (APolygon.empty()) return;
  const auto pts = GPPoints(APolygon);
  Stroke([&](TGPGraphics& g) { g.DrawPolygon(FGPPen.get(), pts.data(), static_cast<std::int32_t>(pts.size())); });
}

// Unlike DrawPolygon, this does not join the last point to the first.
void TVgGraphicsContextWin::DrawPolyline(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) {
  if (APolygon.empty()) return;
  const auto pts = GPPoints(APolygon);
  Stroke([&](TGPGraphics& g) { g.DrawLines(FGPPen.get(), pts.data(), static_cast<std::int32_t>(pts.size())); });
}

void TVgGraphicsContextWin::DrawArc(const TVgGraphicsStroke&, const TPointF& ACenter, const TPointF& ARadius,
                                    float AStartAngle, float ASweepAngle) {
  Stroke([&](TGPGraphics& g) {
    // GDI+ wants the box around the full ellipse: centre 50 and radius 20 give a left edge of 30
    // and a width of 40. Angles are in degrees, clockwise on screen.
    g.DrawArc(FGPPen.get(), ACenter.X - ARadius.X, ACenter.Y - ARadius.Y, 2 * ARadius.X, 2 * ARadius.Y, AStartAngle,
              ASweepAngle);
  });
}

void TVgGraphicsContextWin::DrawEllipse(const TVgGraphicsStroke&, const TRectF& ARect, TVgGraphicsModifyRectMode) {
  Stroke([&](TGPGraphics& g) {
    // The outline ends one pixel inside the right and bottom edges: a rectangle from 0 to 100
    // gives a width of 99, so a one-pixel pen stays within it.
    g.DrawEllipse(FGPPen.get(), ARect.Left, ARect.Top, ARect.Right - 1 - ARect.Left, ARect.Bottom - 1 - ARect.Top);
  });
}

void TVgGraphicsContextWin::DrawRect(const TVgGraphicsStroke& AStroke, const TRectF& ARect, TVgGraphicsSides ASides,
                                     TVgGraphicsModifyRectMode) {
  // Right and Bottom are exclusive, so the last column and row are one less. Each side is a line
  // of its own, which lets ASides pick any combination; a dash pattern starts afresh on each.
  const float r = ARect.Right - 1, b = ARect.Bottom - 1;
  if (ASides & SideBit(gsTop)) DrawLine(AStroke, {ARect.Left, ARect.Top}, {r, ARect.Top}, gcpmNone, gcpmNone);
  if (ASides & SideBit(gsLeft)) DrawLine(AStroke, {ARect.Left, ARect.Top}, {ARect.Left, b}, gcpmNone, gcpmNone);
  if (ASides & SideBit(gsBottom)) DrawLine(AStroke, {ARect.Left, b}, {r, b}, gcpmNone, gcpmNone);
  if (ASides & SideBit(gsRight)) DrawLine(AStroke, {r, ARect.Top}, {r, b}, gcpmNone, gcpmNone);
}

void TVgGraphicsContextWin::DrawPath(const TVgGraphicsStroke& AStroke, void* APath, TVgGraphicsPathDrawMode AMode) {
  if (!APath) return;
  // The pointer must be a TVgGraphicsPath here, whereas PathOpen, PathLineTo and PathClose expect
  // a native path behind the same void pointer type.
  const auto& path = *static_cast<const TVgGraphicsPath*>(APath);
  // Real curves are kept for whole paths and for a polygon of one figure. Other cases are
  // flattened to points with a tolerance of 0.25 and drawn as one polygon or open polyline.
  if (AMode == pdmPath || (AMode == pdmPolygon && IsOneFigure(path))) {
    if (!FGPGraphics) return;
    TGPGraphicsPath& native = CurvedGPPath(path, AMode == pdmPolygon);
    Stroke([&](TGPGraphics& g) { g.DrawPath(FGPPen.get(), &native); });
    return;
  }
  TVgGraphicsPathPolygon poly;
  path.FlattenToPolygon(poly, 0.25f);
  if (AMode == pdmPolygon)
    DrawPolygon(AStroke, poly);
  else
    DrawPolyline(AStroke, poly);
}

// ---- fills --------------------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::FillGPPath(TGPGraphicsPath& APath) {
  if (!FGPGraphics) return;
  const auto solid = SolidColorOf(FFill);
  // A solid brush is reused while its colour stays the same. A gradient is rebuilt for every fill,
  // because it depends on the bounds or outline of this path.
  if (!solid || FSolidBrushColor != solid) CreateGPBrushFromFill(APath);
  FGPGraphics->FillPath(FGPBrush.get(), &APath);
}

// Tells whether the path is one unbroken figure: it starts with a move, and no other move or early
// close follows. Move, line, line, close passes; move, line, close, line does not.
bool TVgGraphicsContextWin::IsOneFigure(const TVgGraphicsPath& APath) {
  const TVgGraphicsPathPoints& points = APath.PathData();
  // A lone move (one entry) is no figure; from two entries on the entries between the first and the last exist.
  if (points.size() < 2 || points.front().Kind != gppMoveTo || points.back().Kind == gppMoveTo) return false;
  // A close before the end would let the lines after it start a figure of their own.
  return std::none_of(points.begin() + 1, points.end() - 1,
                      [](const auto& e) { return e.Kind == gppMoveTo || e.Kind == gppClose; });
}

// Builds the native path or returns the one cached from the last call. Points are compared by
// value, so a path that was cleared and refilled with the same shape still hits. The reference
// belongs to this object and holds only until a call with other points or another AClose replaces
// the path.
TGPGraphicsPath& TVgGraphicsContextWin::CurvedGPPath(const TVgGraphicsPath& APath, bool AClose) {
  const TVgGraphicsPathPoints& points = APath.PathData();
  const FillMode mode = APath.FillMode() == gpfmWinding ? FillModeWinding : FillModeAlternate;
  if (FCachedGPPath && FCachedClosed == AClose && SamePoints(FCachedPoints, points)) {
    // The fill mode is not part of the comparison, so a hit has to set it anew; otherwise the mode
    // of the earlier path would remain.
    FCachedGPPath->SetFillMode(mode);
    return *FCachedGPPath;
  }
  auto native = std::make_unique<TGPGraphicsPath>(mode);
  // The same figures as ConvertToPath gives, the curves not cut into lines.
  TPointF current{0, 0};
  for (size_t i = 0; i < points.size(); ++i) {
    const TVgGraphicsPathPoint& e = points[i];
    switch (e.Kind) {
      case gppMoveTo:
        // A new move ends the figure before it. The last figure has no move after it and is closed
        // after the loop.
        if (AClose && i > 0) native->CloseFigure();
        native->StartFigure();
        current = e.Point;
        break;
      case gppLineTo:
        native->AddLine(GPPoint(current), GPPoint(e.Point));
        current = e.Point;
        break;
      case gppCurveTo:
        // A curve takes three entries: two control points and the end point. At index 3 of five
        // entries the end would be index 5, so this throws; the cache is still untouched then, as
        // the new path is local.
        if (i + 2 >= points.size()) throw std::out_of_range("Curve entry without its two following points");
        native->AddBezier(GPPoint(current), GPPoint(e.Point), GPPoint(points[i + 1].Point),
                          GPPoint(points[i + 2].Point));
        current = points[i + 2].Point;
        // Skips the two entries just used; the loop's own step passes the curve entry.
        i += 2;
        break;
      case gppClose:
        native->CloseFigure();
        break;
    }
  }
  if (AClose) native->CloseFigure();
  FCachedGPPath = std::move(native);
  FCachedPoints = points;
  FCachedClosed = AClose;
  return *FCachedGPPath;
}

void TVgGraphicsContextWin::FillPolygon(const TVgGraphicsFill&, const TVgGraphicsPathPolygon& APolygon) {
  if (!FGPGraphics || APolygon.empty()) return;
  TGPGraphicsPath path;
  const auto pts = GPPoints(APolygon);
  path.AddPolygon(pts.data(), static_cast<std::int32_t>(pts.size()));
  FillGPPath(path);
}

void TVgGraphicsContextWin::FillArc(const TVgGraphicsFill&, const TPointF& ACenter, const TPointF& ARadius,
                                    float AStartAngle, float ASweepAngle) {
  if (!FGPGraphics) return;
  TGPGraphicsPath path;
  // Only the arc is added, so the fill closes it with a straight line between its ends: a segment,
  // not a pie slice.
  path.AddArc({ACenter.X - ARadius.X, ACenter.Y - ARadius.Y, 2 * ARadius.X, 2 * ARadius.Y}, AStartAngle, ASweepAngle);
  FillGPPath(path);
}

void TVgGraphicsContextWin::FillRect(const TVgGraphicsFill&, const TRectF& ARect, TVgGraphicsModifyRectMode) {
  if (!FGPGraphics) return;
  TGPGraphicsPath path;
  // Fills cover the full rectangle, without the one pixel that outlines take off: 0 to 100 fills a
  // width of 100.
  path.AddRectangle(GPRect(ARect));
  FillGPPath(path);
}

void TVgGraphicsContextWin::FillEllipse(const TVgGraphicsFill&, const TRectF& ARect, TVgGraphicsModifyRectMode) {
  if (!FGPGraphics) return;
  TGPGraphicsPath path;
  path.AddEllipse(GPRect(ARect));
  FillGPPath(path);
}

void TVgGraphicsContextWin::FillPath(const TVgGraphicsFill& AFill, void* APath, TVgGraphicsPathDrawMode AMode) {
  if (!APath) return;
  const auto& path = *static_cast<const TVgGraphicsPath*>(APath);
  // A fill closes every figure anyway: the polygon or polyline of one figure fills as the figure itself.
  if (AMode == pdmPath || IsOneFigure(path)) {
    if (!FGPGraphics) return;
    // No explicit closing is needed for a fill. The close flag is part of the cache check, so an
    // outline closed as a polygon is not reused here.
    FillGPPath(CurvedGPPath(path, false));
    return;
  }
  TVgGraphicsPathPolygon poly;
  path.FlattenToPolygon(poly, 0.25f);
  if (AMode == pdmPolygon)
    FillPolygon(AFill, poly);
  else
    FillPolyline(AFill, poly);
}

// Goes clockwise on screen from the bottom left, with an arc at each chosen corner and a sharp
// point at the others. For a rectangle 0, 0, 100, 50 and R 10 it starts at (10, 50), arcs to (0,
// 40), goes up to (0, 10) and arcs to (10, 0). R is not limited here, so beyond half the shorter
// side neighbouring arcs overlap.
void TVgGraphicsContextWin::RoundRectPath(TVgGraphicsPath& P, const TRectF& Rc, float R,
                                          TVgGraphicsCorners ACorners) const {
  const float l = Rc.Left, t = Rc.Top, r = Rc.Right, b = Rc.Bottom;
  const auto has = [&](TVgGraphicsCorner c) { return (ACorners & CornerBit(c)) != 0; };
  if (has(gcBottomLeft)) {
    P.MoveTo({l + R, b});
    // With y pointing down, -270 degrees is the lowest point of the circle, and a sweep of 90
    // leads to its leftmost point.
    P.AddArc({l + R, b - R}, {R, R}, -270, 90);
    P.LineTo({l, b - R});
  } else {
    P.MoveTo({l, b});
  }
  if (has(gcTopLeft)) {
    P.LineTo({l, t + R});
    P.AddArc({l + R, t + R}, {R, R}, -180, 90);
    P.LineTo({l + R, t});
  } else {
    P.LineTo({l, t});
  }
  if (has(gcTopRight)) {
    P.LineTo({r - R, t});
    P.AddArc({r - R, t + R}, {R, R}, -90, 90);
    P.LineTo({r, t + R});
  } else {
    P.LineTo({r, t});
  }
  if (has(gcBottomRight)) {
    P.LineTo({r, b - R});
    P.AddArc({r - R, b - R}, {R, R}, 0, 90);
    P.LineTo({r - R, b});
  } else {
    P.LineTo({r, b});
  }
  // The end must match the starting point, which depends on whether the bottom left corner is
  // rounded.
  P.LineTo(has(gcBottomLeft) ? TPointF{l + R, b} : TPointF{l, b});
  P.ClosePath();
}

void TVgGraphicsContextWin::DrawRoundRect(const TVgGraphicsStroke& AStroke, const TRectF& ARect, float ARounding,
                                          TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode) {
  if (!FGPGraphics) return;
  // FRoundRect is a scratch path shared with FillRoundRect; without clearing, the previous shape
  // would be drawn along with the new one.
  FRoundRect.Clear();
  RoundRectPath(FRoundRect, {ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1}, ARounding, ACorners);
  DrawPath(AStroke, &FRoundRect, pdmPolygon);
}

void TVgGraphicsContextWin::FillRoundRect(const TVgGraphicsFill& AFill, const TRectF& ARect, float ARounding,
                                          TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode) {
  if (!FGPGraphics) return;
  FRoundRect.Clear();
  RoundRectPath(FRoundRect, ARect, ARounding, ACorners);
  FillPath(AFill, &FRoundRect, pdmPolygon);
}

// ---- clipping and focus ---------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::ClipRect(const TRectF& ARect) {
  // Replaces the current clip instead of intersecting with it, so nested clips do not narrow each
  // other.
  if (FGPGraphics) FGPGraphics->SetClip(GPRect(ARect), CombineModeReplace);
}

void TVgGraphicsContextWin::ClipPath(void* APath) {
  if (!FGPGraphics || !APath) return;
  // The converted path is owned here and can be freed on return, since GDI+ takes the clip region
  // over from it.
  std::unique_ptr<TGPGraphicsPath> native(
      static_cast<TGPGraphicsPath*>(ConvertToPath(*static_cast<const TVgGraphicsPath*>(APath), 0.25f)));
  FGPGraphics->SetClip(native.get(), CombineModeReplace);
}

// Borrows the shared pen for a dotted line one pixel wide and then puts its width, dash style and
// colour back. ADraw must not change the stroke: that would build a new pen, and the old values
// would be written over it.
template <class F>
void TVgGraphicsContextWin::WithFocusPen(TColor AColor, F&& ADraw) {
  if (!FGPGraphics) return;
  // Kept in a local variable because Stroke, which runs inside ADraw with the dotted pen, uses
  // FSmoothingMode for its own saving.
  const std::int32_t smoothing = FGPGraphics->GetSmoothingMode();
  const DashStyle dash = FGPPen->GetDashStyle();
  const Single width = FGPPen->GetWidth();
  ARGB color = 0;
  FGPPen->GetColor(color);
  FGPGraphics->SetSmoothingMode(SmoothingMode::Default);
  FGPPen->SetDashStyle(DashStyleDot);
  FGPPen->SetWidth(1);
  FGPPen->SetColor(ToGPColor(AColor, 1));
  ADraw();
  FGPPen->SetWidth(width);
  FGPPen->SetDashStyle(dash);
  FGPPen->SetColor(color);
  FGPGraphics->SetSmoothingMode(smoothing);
}

void TVgGraphicsContextWin::DrawFocusPath(const TVgGraphicsStroke& AStroke, void* APath, TColor AColor) {
  WithFocusPen(AColor, [&] { DrawPath(AStroke, APath, pdmPolygon); });
}

void TVgGraphicsContextWin::DrawFocusRectangle(const TVgGraphicsStroke& AStroke, const TRectF& ARect, TColor AColor,
                                               TVgGraphicsModifyRectMode AMode) {
  constexpr TVgGraphicsSides kAll = SideBit(gsLeft) | SideBit(gsTop) | SideBit(gsRight) | SideBit(gsBottom);
  WithFocusPen(AColor, [&] { DrawRect(AStroke, ARect, kAll, AMode); });
}

// ---- text ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TGPStringFormat> TVgGraphicsContextWin::CreateGPStringFormat(bool AWordWrapping,
                                                                             TVgGraphicsTextAlign AHorizontalAlign,
                                                                             TVgGraphicsTextAlign AVerticalAlign,
                                                                             TVgGraphicsTextTrimming ATrimming) const {
  // The two flag values differ in one bit, 0x1000, which is set when wrapping is off.
  auto f = std::make_unique<TGPStringFormat>(AWordWrapping ? 0x4000 : 0x5000);
  f->SetAlignment(AlignmentOf(AHorizontalAlign));
  f->SetLineAlignment(AlignmentOf(AVerticalAlign));
  if (ATrimming == gttCharacter) f->SetTrimming(StringTrimmingCharacter);
  if (ATrimming == gttWord) f->SetTrimming(StringTrimmingWord);
  // When shown, an ampersand is swallowed and the next letter underlined; otherwise it is drawn as
  // an ordinary character. This changes the measured width too, so measuring and drawing both take
  // their format from here.
  f->SetHotkeyPrefix(FShowAcceleratorChar ? HotkeyPrefixShow : HotkeyPrefixNone);
  return f;
}

// Measures with the current font, within ARect, and turns the resulting origin and size back into
// edges. Alignment is leading both ways, so the box starts at the rectangle's corner. Without a
// surface the result is an empty rectangle.
TRectF TVgGraphicsContextWin::CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping) {
  if (!FGPGraphics) return {0, 0, 0, 0};
  auto format = CreateGPStringFormat(AWordWrapping, gtaLeading, gtaLeading, gttNone);
  TGPRectF box{};
  FGPGraphics->MeasureString(AText, FGPFont.get(), GPRect(ARect), format.get(), box);
  return {box.X, box.Y, box.X + box.Width, box.Y + box.Height};
}

void TVgGraphicsContextWin::DrawText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                     TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                     TVgGraphicsTextTrimming ATrimming, float) {
  if (!FGPGraphics) return;
  auto format = CreateGPStringFormat(AWordWrapping, AHorizontalAlign, AVerticalAlign, ATrimming);
  // Text takes the font's colour at full opacity and leaves the fill brush alone.
  TGPSolidBrush brush(ToGPColor(static_cast<TColor>(FFont.Color()), 1));
  FGPGraphics->DrawString(AText, FGPFont.get(), GPRect(ARect), format.get(), &brush);
}

// Moves the origin to the middle of the rectangle, rotates there and returns a rectangle centred
// on the new origin, in which the text is to be drawn. Each call needs a ResetTextAngle with the
// same angle before the next, since just one earlier transform is remembered.
TRectF TVgGraphicsContextWin::SetTextAngle(const TRectF& ARect, float AAngle) {
  if (AAngle == 0 || !FGPGraphics) return ARect;
  FTextMatrix = std::make_unique<TGPMatrix>();
  FGPGraphics->GetTransform(FTextMatrix.get());
  const float w = ARect.Right - ARect.Left, h = ARect.Bottom - ARect.Top;
  TGPMatrix m;
  m.Translate(ARect.Left + w / 2, ARect.Top + h / 2, MatrixOrderPrepend);
  m.Rotate(AAngle, MatrixOrderPrepend);
  FGPGraphics->MultiplyTransform(&m, MatrixOrderPrepend);
  const double a = AAngle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  // The size is that of the box around the rotated rectangle: 100 by 20 at 90 degrees gives W 20
  // and H 100, so the result is -10, -50, 10, 50.
  const auto W = static_cast<float>(std::abs(w * c) + std::abs(h * s));
  const auto H = static_cast<float>(std::abs(w * s) + std::abs(h * c));
  return {-W / 2, -H / 2, W / 2, H / 2};
}

void TVgGraphicsContextWin::ResetTextAngle(float AAngle) {
  // An angle of 0 saved nothing in SetTextAngle, so there is nothing to restore.
  if (AAngle == 0 || !FTextMatrix) return;
  if (FGPGraphics) FGPGraphics->SetTransform(FTextMatrix.get());
  FTextMatrix.reset();
}

// ---- pictures -----------------------------------------------------------------------------------------------------

void TVgGraphicsContextWin::DrawBitmap(const TGraphic& ABitmap, const TRectF&, const TRectF& ADstRect, float) {
  if (!FGPGraphics) return;
  // The graphic's saved form in a memory stream, and the image read from it. Memory that runs out on the way (a
  // picture too large for what is left) is an error of its own, not an image that is silently not drawn.
  std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
  // Declared after the stream so that it is destroyed before it: GDI+ may go on reading from the
  // stream for as long as the image lives.
  std::unique_ptr<TGPImage> image;
  try {
    ABitmap.SaveToStream(stream);
    // A memory stream fails only when it cannot grow: the saved form is not all there.
    if (stream.bad()) throw std::bad_alloc();
    stream.seekg(0);
    image = std::make_unique<TGPImage>(&stream);
  } catch (const std::bad_alloc&) {
    throw EVgException("Could not allocate memory for image");
  }
  std::unique_ptr<TGPImage> drawn;
  if (image->GetType() == ImageTypeBitmap) {
    const auto w = static_cast<std::int32_t>(image->GetWidth()), h = static_cast<std::int32_t>(image->GetHeight());
    // Raster pictures are redrawn into a 32-bit bitmap with alpha. Passing the pixel size
    // explicitly keeps a resolution stored in the picture from scaling it. Other kinds, such as
    // metafiles, are drawn directly and stay scalable.
    auto bitmap = std::make_unique<TGPBitmap>(w, h, PixelFormats::ARGB32);
    {
      // The inner block ends this graphics object, and with it the drawing into the bitmap, before
      // the bitmap is handed on.
      TGPGraphics g(bitmap.get());
      g.DrawImage(image.get(), 0, 0, static_cast<Single>(w), static_cast<Single>(h));
    }
    drawn = std::move(bitmap);
  } else {
    drawn = std::move(image);
  }
  // The whole picture is stretched to the destination rectangle; its proportions are not kept.
  FGPGraphics->DrawImage(drawn.get(), ADstRect.Left, ADstRect.Top, ADstRect.Right - ADstRect.Left,
                         ADstRect.Bottom - ADstRect.Top);
}

// ---- the maker ----------------------------------------------------------------------------------------------------

TVgNativeContextFactory NativeGraphicsContextClass() {
  // Returns null when GDI+ is not bound or the canvas has no active painter, so the caller must
  // check the result. The pointer form of dynamic_cast gives null for another kind of canvas
  // instead of throwing, and the painter is tested for null before it is asked whether it is
  // active.
  return [](TVgGraphics& AGraphics) -> std::unique_ptr<TVgGraphicsContext> {
    if (!GdiplusBound()) return nullptr;
    auto* canvas = dynamic_cast<QPainterCanvas*>(&AGraphics.Canvas());
    if (canvas == nullptr || canvas->Painter() == nullptr || !canvas->Painter()->isActive()) return nullptr;
    return std::make_unique<TVgGraphicsContextWin>(&AGraphics);
  };
}

}  // namespace tidewell
