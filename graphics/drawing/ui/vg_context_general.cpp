#include "graphics/drawing/ui/vg_context_general.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "graphics/controls/vg_font.h"

namespace tidewell {

namespace {

// The drawing layer's rounding: to the nearest pixel, halves to the even neighbour.
int RoundPx(float v) {
  // Adding and taking away 1.5 * 2^23 rounds a float of magnitude below 2^22 to the nearest whole number, halves
  // to even (the default rounding), without a library call; larger values (and non-finite ones) take the call.
  if (std::abs(v) < 4194304.0f) {
    const float big = 12582912.0f;
    return static_cast<int>((v + big) - big);
  }
  return static_cast<int>(std::nearbyint(v));
}
int FloorPx(float v) {
  return static_cast<int>(std::floor(v));
}

CanvasRect RoundRect(const TRectF& r) {
  return {RoundPx(r.Left), RoundPx(r.Top), RoundPx(r.Right), RoundPx(r.Bottom)};
}

CanvasPenStyle PenStyleOf(TVgGraphicsStrokeKind k) {
  switch (k) {
    case gskNone:
      return CanvasPenStyle::Clear;
    case gskDash:
      return CanvasPenStyle::Dash;
    case gskDot:
      return CanvasPenStyle::Dot;
    case gskDashDot:
      return CanvasPenStyle::DashDot;
    case gskDashDotDot:
      return CanvasPenStyle::DashDotDot;
    default:
      return CanvasPenStyle::Solid;
  }
}

constexpr int kMaxArcPoints = 4096;

// Points of the ellipse inscribed in the whole-pixel box (right and bottom excluded) from screen angle `from`
// to `to` (radians, clockwise, y down), `to` on either side of `from`.
void EllipsePoints(const CanvasRect& box, double from, double to, std::vector<CanvasPoint>& out) {
  const double cx = (box.Left + box.Right - 1) / 2.0, cy = (box.Top + box.Bottom - 1) / 2.0;
  const double rx = (box.Right - box.Left - 1) / 2.0, ry = (box.Bottom - box.Top - 1) / 2.0;
  if (rx < 0 || ry < 0) return;
  const double span = std::abs(to - from);
  const int n = std::clamp(static_cast<int>(std::ceil(span * std::max(rx, ry))) + 1, 2, kMaxArcPoints);
  // The unit vector is turned step by step (one sine and cosine per arc, not per point).
  const double dt = (to - from) / n, sc = std::cos(dt), ss = std::sin(dt);
  double ux = std::cos(from), uy = std::sin(from);
  for (int i = 0; i <= n; ++i) {
    if (i > 0) {
      const double nx = ux * sc - uy * ss;
      uy = ux * ss + uy * sc;
      ux = nx;
    }
    const CanvasPoint p{static_cast<int>(std::lround(cx + rx * ux)), static_cast<int>(std::lround(cy + ry * uy))};
    if (out.empty() || out.back().X != p.X || out.back().Y != p.Y) out.push_back(p);
  }
}

// Drops the points that lie inside a straight run (on the segment from the previous kept point to the next,
// going on in the same direction): the same pixels with fewer segments for the canvas to walk. Curves flattened
// to whole pixels are mostly such runs.
void DropStraightRunPoints(std::vector<CanvasPoint>& pts) {
  if (pts.size() < 3) return;
  size_t kept = 1;
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    const CanvasPoint a = pts[kept - 1], b = pts[i], c = pts[i + 1];
    const long ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
    const bool straight = ux * vy - uy * vx == 0 && ux * vx + uy * vy > 0;
    if (!straight) pts[kept++] = b;
  }
  pts[kept++] = pts.back();
  pts.resize(kept);
}

// Keeps the points of a whole-pixel polyline that a straight segment cannot stand in for: a point closer than
// 0.35 of a pixel to the chord between its kept neighbours falls on the same pixel as the chord's own pixel in
// its column or row (0.35 * sqrt(2) < 0.5), so the outline and the fill keep their pixels up to single
// staircase steps. A curve flattened at a quarter pixel shrinks from hundreds of points to a few dozen.
void SimplifyFlattenedFigure(std::vector<CanvasPoint>& pts) {
  if (pts.size() < 3) return;
  std::vector<char> keep(pts.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<size_t, size_t>> spans{{0, pts.size() - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    if (b <= a + 1) continue;
    // Squared distances scaled by the chord's squared length: whole numbers, no roots.
    const int64_t dx = pts[b].X - pts[a].X, dy = pts[b].Y - pts[a].Y;
    const int64_t len2 = dx * dx + dy * dy;
    size_t worst = a;
    int64_t worstScaled = -1;
    for (size_t i = a + 1; i < b; ++i) {
      const int64_t px = pts[i].X - pts[a].X, py = pts[i].Y - pts[a].Y;
      const int64_t cross = px * dy - py * dx;
      const int64_t scaled = len2 > 0 ? cross * cross : px * px + py * py;
      if (scaled > worstScaled) worstScaled = scaled, worst = i;
    }
    if (static_cast<double>(worstScaled) >= 0.35 * 0.35 * static_cast<double>(len2 > 0 ? len2 : 1)) {
      keep[worst] = 1;
      spans.push_back({a, worst});
      spans.push_back({worst, b});
    }
  }
  size_t n = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    if (keep[i]) pts[n++] = pts[i];
  pts.resize(n);
}

}  // namespace

TVgGraphicsContextGeneral::TVgGraphicsContextGeneral(TVgGraphics* AGraphics, ICanvas& ACanvas)
    : TVgGraphicsContext(AGraphics), FCanvas(ACanvas) {}

void TVgGraphicsContextGeneral::ApplyPen() {
  FCanvas.SetPen(FPenColor, FPenWidth, FPenStyle);
}
void TVgGraphicsContextGeneral::ApplyBrush() {
  FCanvas.SetBrush(FBrushColor, FBrushStyle);
}

std::vector<CanvasPoint> TVgGraphicsContextGeneral::Rounded(const TVgGraphicsPathPolygon& APolygon) const {
  std::vector<CanvasPoint> pts;
  pts.reserve(APolygon.size());
  // Points that round onto the previous one add nothing to a fill or an outline.
  for (const TPointF& p : APolygon) {
    const CanvasPoint q{RoundPx(p.X), RoundPx(p.Y)};
    if (pts.empty() || pts.back().X != q.X || pts.back().Y != q.Y) pts.push_back(q);
  }
  return pts;
}

// ---- pen, brush, font -------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::SetFill(const TVgGraphicsFill& AFill) {
  FBrushColor = AFill.Color();
  if (AFill.Kind() == gfkNone)
    FBrushStyle = CanvasBrushStyle::Clear;
  else if (AFill.Kind() != gfkTexture)
    FBrushStyle = CanvasBrushStyle::Solid;
  ApplyBrush();
}

void TVgGraphicsContextGeneral::SetFillKind(TVgGraphicsFillKind AValue) {
  if (AValue == gfkNone)
    FBrushStyle = CanvasBrushStyle::Clear;
  else if (AValue != gfkTexture)
    FBrushStyle = CanvasBrushStyle::Solid;
  ApplyBrush();
}

void TVgGraphicsContextGeneral::SetFillColor(TColor AValue) {
  FBrushColor = AValue;
  ApplyBrush();
}

void TVgGraphicsContextGeneral::SetStroke(const TVgGraphicsStroke& AStroke) {
  FPenColor = AStroke.Color();
  FPenWidth = RoundPx(AStroke.Width());
  FPenStyle = PenStyleOf(AStroke.Kind());
  ApplyPen();
}

void TVgGraphicsContextGeneral::SetStrokeKind(TVgGraphicsStrokeKind AValue) {
  FPenStyle = PenStyleOf(AValue);
  ApplyPen();
}

void TVgGraphicsContextGeneral::SetStrokeColor(TColor AValue) {
  FPenColor = AValue;
  ApplyPen();
}

void TVgGraphicsContextGeneral::SetStrokeWidth(float AValue) {
  FPenWidth = RoundPx(AValue);
  ApplyPen();
}

void TVgGraphicsContextGeneral::SetFontSize(int AValue) {
  CanvasFont f = FCanvas.Font();
  f.Size = AValue;
  f.PixelHeight = 0;
  FCanvas.SetFont(f);
}

void TVgGraphicsContextGeneral::SetFontColor(TColor AValue) {
  CanvasFont f = FCanvas.Font();
  f.Color = AValue;
  FCanvas.SetFont(f);
}

void TVgGraphicsContextGeneral::SetFontName(const std::string& AValue) {
  CanvasFont f = FCanvas.Font();
  f.Name = AValue;
  FCanvas.SetFont(f);
}

void TVgGraphicsContextGeneral::SetFontStyles(TFontStyles AValue) {
  CanvasFont f = FCanvas.Font();
  f.Style = AValue;
  FCanvas.SetFont(f);
}

void TVgGraphicsContextGeneral::SetFont(const TVgGraphicsFont& AFont) {
  FCanvas.SetFont(ToCanvasFont(AFont));
}

// ---- state and clip ---------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::SaveState(TVgGraphicsSaveState& AState) {
  AState.SetSaveDC(FCanvas.Save());
}

// The clip and origin come back; pen, brush and font stay those last set, as a canvas selects its own objects
// again after its device context was restored (the drawing API has already set them when it restores them).
void TVgGraphicsContextGeneral::RestoreState(TVgGraphicsSaveState& AState) {
  const CanvasFont font = FCanvas.Font();
  FCanvas.Restore(AState.SaveDC());
  AState.SetSaveDC(0);
  ApplyPen();
  ApplyBrush();
  FCanvas.SetFont(font);
}

void TVgGraphicsContextGeneral::ClipRect(const TRectF& ARect) {
  FCanvas.IntersectClipRect(RoundRect(ARect));
}

void TVgGraphicsContextGeneral::ClipPath(void* APath) {
  if (!APath) return;
  const auto* path = static_cast<const TVgGraphicsPath*>(APath);
  if (path->Count() == 0) return;
  ClipRect(path->GetBounds());
}

// ---- lines and the dotted pen -----------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::StartSpecialPen() {
  if (FSpecialPen) return;
  if (FPrinting) {
    FOldPenStyle = FPenStyle;
    FOldPenWidth = FPenWidth;
    FPenStyle = CanvasPenStyle::Dot;
    FPenWidth = 1;
    ApplyPen();
  } else {
    FSpecialParity = 0;
  }
  FSpecialPen = true;
}

void TVgGraphicsContextGeneral::StopSpecialPen() {
  if (!FSpecialPen) return;
  if (FPrinting) {
    FPenStyle = FOldPenStyle;
    FPenWidth = FOldPenWidth;
    ApplyPen();
  }
  FSpecialPen = false;
}

// Every other pixel along the line, the count running on from one line to the next, both ends included.
void TVgGraphicsContextGeneral::DottedLine(CanvasPoint A, CanvasPoint B) {
  int x = A.X, y = A.Y;
  const int dx = std::abs(B.X - A.X), dy = -std::abs(B.Y - A.Y);
  const int sx = A.X < B.X ? 1 : -1, sy = A.Y < B.Y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if ((FSpecialParity++ & 1) == 0) FCanvas.FillRect({x, y, x + 1, y + 1});
    if (x == B.X && y == B.Y) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void TVgGraphicsContextGeneral::StrokePoints(const std::vector<CanvasPoint>& APoints, bool AClosed) {
  if (APoints.empty()) return;
  if (FSpecialPen && !FPrinting) {
    const int token = FCanvas.Save();
    FCanvas.SetBrush(FPenColor, CanvasBrushStyle::Solid);
    for (size_t i = 1; i < APoints.size(); ++i) {
      DottedLine(APoints[i - 1], APoints[i]);
      --FSpecialParity;  // the shared corner pixel counts once
    }
    if (AClosed && APoints.size() > 2) {
      DottedLine(APoints.back(), APoints.front());
      --FSpecialParity;
    }
    FCanvas.Restore(token);
    return;
  }
  if (APoints.size() == 1) {
    FCanvas.MoveTo(APoints[0].X, APoints[0].Y);
    FCanvas.LineTo(APoints[0].X, APoints[0].Y);
    return;
  }
  std::vector<CanvasPoint> pts = APoints;
  DropStraightRunPoints(pts);
  FCanvas.Polyline(pts.data(), static_cast<int>(pts.size()), AClosed);
}

void TVgGraphicsContextGeneral::PathMoveTo(void*, const TPointF& P) {
  FPenPos = {RoundPx(P.X), RoundPx(P.Y)};
  if (FRecording) {
    FRecording->push_back({});
    FRecording->back().Points.push_back(FPenPos);
  } else {
    FCanvas.MoveTo(FPenPos.X, FPenPos.Y);
  }
}

void TVgGraphicsContextGeneral::PathLineTo(void*, const TPointF& P) {
  const CanvasPoint q{RoundPx(P.X), RoundPx(P.Y)};
  if (FRecording) {
    if (FRecording->empty()) FRecording->push_back({{FPenPos}, false});
    const CanvasPoint& last = FRecording->back().Points.back();
    if (last.X != q.X || last.Y != q.Y) FRecording->back().Points.push_back(q);
  } else {
    StrokePoints({FPenPos, q}, false);
  }
  FPenPos = q;
}

void TVgGraphicsContextGeneral::PathClose(void*) {
  if (FRecording && !FRecording->empty()) {
    FRecording->back().Closed = true;
    // A figure drawn on after the close starts again from its first point.
    FPenPos = FRecording->back().Points.front();
  }
}

void TVgGraphicsContextGeneral::RecordFigures(const TVgGraphicsPath& APath) {
  // A shape is filled and then stroked with the same path: the second call reuses the first one's figures.
  const TVgGraphicsPathPoints& data = APath.PathData();
  const auto same = [](const TVgGraphicsPathPoint& a, const TVgGraphicsPathPoint& b) {
    return a.Kind == b.Kind && a.Point == b.Point;
  };
  if (FHaveLastFigures && std::equal(data.begin(), data.end(), FLastPath.begin(), FLastPath.end(), same)) {
    FFigures = FLastFigures;
    return;
  }
  std::vector<Figure> figures;
  FRecording = &figures;
  try {
    ConvertToPath(APath, 0.25f);
  } catch (...) {
    FRecording = nullptr;
    throw;
  }
  FRecording = nullptr;
  for (Figure& f : figures) {
    DropStraightRunPoints(f.Points);  // cheap, and it leaves the thinning fewer points to weigh
    SimplifyFlattenedFigure(f.Points);
  }
  FLastPath = data;
  FLastFigures = figures;
  FHaveLastFigures = true;
  FFigures.swap(figures);
}

void TVgGraphicsContextGeneral::DrawLine(const TVgGraphicsStroke&, const TPointF& AFrom, const TPointF& ATo,
                                         TVgGraphicsModifyPointMode, TVgGraphicsModifyPointMode) {
  const CanvasPoint a{RoundPx(AFrom.X), RoundPx(AFrom.Y)}, b{RoundPx(ATo.X), RoundPx(ATo.Y)};
  if (FSpecialPen && !FPrinting) {
    StrokePoints({a, b}, false);
    return;
  }
  FCanvas.MoveTo(a.X, a.Y);
  FCanvas.LineTo(b.X, b.Y);
}

void TVgGraphicsContextGeneral::DrawPolygon(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) {
  StrokePoints(Rounded(APolygon), true);
}

void TVgGraphicsContextGeneral::DrawPolyline(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) {
  StrokePoints(Rounded(APolygon), false);
}

void TVgGraphicsContextGeneral::FillPolygon(const TVgGraphicsFill&, const TVgGraphicsPathPolygon& APolygon) {
  FillPoints(Rounded(APolygon));
}

void TVgGraphicsContextGeneral::FillPoints(std::vector<CanvasPoint> APoints) {
  DropStraightRunPoints(APoints);
  FCanvas.Polygon(APoints.data(), static_cast<int>(APoints.size()));
}

// The polyline's area, closed from its last point back to its first (an outline alone would paint nothing
// with the pen cleared).
void TVgGraphicsContextGeneral::FillPolyline(const TVgGraphicsFill& AFill, const TVgGraphicsPathPolygon& APolygon) {
  FillPolygon(AFill, APolygon);
}

// ---- arcs -------------------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::ArcPoints(const TPointF& ACenter, const TPointF& ARadius, float AStartAngle,
                                          float ASweepAngle, std::vector<CanvasPoint>& AOut) const {
  if (ASweepAngle == 0) return;
  const float cx = ACenter.X, cy = ACenter.Y, rx = ARadius.X, ry = ARadius.Y;
  const CanvasRect box{FloorPx(cx - rx), FloorPx(cy - ry), FloorPx(cx + rx), FloorPx(cy + ry)};
  const double deg = std::numbers::pi / 180.0;
  const double a = -(static_cast<double>(AStartAngle) + ASweepAngle) * deg, b = -static_cast<double>(AStartAngle) * deg;
  // The radial points, rounded down, as the canvas arc takes them.
  const CanvasPoint p1{FloorPx(static_cast<float>(cx + rx * std::cos(a))),
                       FloorPx(static_cast<float>(cy - ry * std::sin(a)))};
  const CanvasPoint p2{FloorPx(static_cast<float>(cx + rx * std::cos(b))),
                       FloorPx(static_cast<float>(cy - ry * std::sin(b)))};
  // The arc runs counter-clockwise on the screen from p1 to p2: from the larger screen angle down to the smaller.
  const double ecx = (box.Left + box.Right - 1) / 2.0, ecy = (box.Top + box.Bottom - 1) / 2.0;
  const double erx = std::max(0.5, (box.Right - box.Left - 1) / 2.0),
               ery = std::max(0.5, (box.Bottom - box.Top - 1) / 2.0);
  const double t1 = std::atan2((p1.Y - ecy) / ery, (p1.X - ecx) / erx);
  double t2 = std::atan2((p2.Y - ecy) / ery, (p2.X - ecx) / erx);
  const double twoPi = 2 * std::numbers::pi;
  while (t2 >= t1) t2 -= twoPi;
  while (t2 < t1 - twoPi) t2 += twoPi;
  if (std::abs(ASweepAngle) >= 360.0f || (p1.X == p2.X && p1.Y == p2.Y)) t2 = t1 - twoPi;
  EllipsePoints(box, t1, t2, AOut);
}

void TVgGraphicsContextGeneral::DrawArc(const TVgGraphicsStroke&, const TPointF& ACenter, const TPointF& ARadius,
                                        float AStartAngle, float ASweepAngle) {
  std::vector<CanvasPoint> pts;
  ArcPoints(ACenter, ARadius, AStartAngle, ASweepAngle, pts);
  StrokePoints(pts, false);
}

// The chord: the arc closed by the straight line between its ends.
void TVgGraphicsContextGeneral::FillArc(const TVgGraphicsFill&, const TPointF& ACenter, const TPointF& ARadius,
                                        float AStartAngle, float ASweepAngle) {
  std::vector<CanvasPoint> pts;
  ArcPoints(ACenter, ARadius, AStartAngle, ASweepAngle, pts);
  FillPoints(std::move(pts));
}

// ---- rectangles -------------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::DrawRect(const TVgGraphicsStroke& AStroke, const TRectF& ARect, TVgGraphicsSides ASides,
                                         TVgGraphicsModifyRectMode AMode) {
  const CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  const float L = static_cast<float>(r.Left), T = static_cast<float>(r.Top);
  const float R = static_cast<float>(r.Right), B = static_cast<float>(r.Bottom);
  if (ASides & SideBit(gsTop)) DrawLine(AStroke, {L, T}, {R - 1, T}, gcpmRightDown, gcpmRightDown);
  if (ASides & SideBit(gsLeft)) DrawLine(AStroke, {L, T}, {L, B - 1}, gcpmRightDown, gcpmRightDown);
  if (ASides & SideBit(gsBottom)) DrawLine(AStroke, {L, B - 1}, {R - 1, B - 1}, gcpmRightDown, gcpmRightDown);
  if (ASides & SideBit(gsRight)) DrawLine(AStroke, {R - 1, T}, {R - 1, B}, gcpmRightDown, gcpmRightDown);
}

void TVgGraphicsContextGeneral::FillRect(const TVgGraphicsFill& AFill, const TRectF& ARect,
                                         TVgGraphicsModifyRectMode AMode) {
  const CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  if (AFill.Kind() == gfkGradient) {
    if (AFill.Color() == clNullColor || AFill.ColorTo() == clNullColor) return;
    const bool mirror = AFill.ColorMirror() != clNullColor && AFill.ColorMirrorTo() != clNullColor;
    const TVgGraphicsFillOrientation o = AFill.Orientation();
    if (!mirror) {
      DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), r, 0, 0, o == gfoHorizontal);
    } else if (o == gfoHorizontal) {
      const int mid = r.Left + r.Width() / 2;
      DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), {r.Left, r.Top, mid, r.Bottom}, 0, 0, true);
      DrawGradient(FCanvas, AFill.ColorMirror(), AFill.ColorMirrorTo(), {mid, r.Top, r.Right, r.Bottom}, 0, 0, true);
    } else if (o == gfoVertical) {
      const int mid = r.Top + r.Height() / 2;
      DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), {r.Left, r.Top, r.Right, mid}, 0, 0, false);
      DrawGradient(FCanvas, AFill.ColorMirror(), AFill.ColorMirrorTo(), {r.Left, mid, r.Right, r.Bottom}, 0, 0, false);
    }
    return;
  }
  if (AFill.Kind() == gfkSolid && AFill.Color() != clNullColor) {
    // With the pen cleared the canvas rectangle paints one pixel less at the right and bottom.
    const int token = FCanvas.Save();
    FCanvas.SetPen(FPenColor, FPenWidth, CanvasPenStyle::Clear);
    FCanvas.Rectangle(r);
    FCanvas.Restore(token);
  }
}

void TVgGraphicsContextGeneral::FillRoundRect(const TVgGraphicsFill& AFill, const TRectF& ARect, float ARounding,
                                              TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode) {
  const CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  const bool horizontal = AFill.Orientation() == gfoHorizontal;
  if (AFill.Kind() == gfkSolid) {
    if (AFill.Color() != clNullColor)
      DrawGradient(FCanvas, AFill.Color(), AFill.Color(), r, ARounding, ACorners, horizontal);
    return;
  }
  if (AFill.Kind() != gfkGradient || AFill.Color() == clNullColor || AFill.ColorTo() == clNullColor) return;
  const CanvasRect s{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
  const bool mirror = AFill.ColorMirror() != clNullColor && AFill.ColorMirrorTo() != clNullColor;
  if (!mirror) {
    DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), s, ARounding, ACorners, horizontal);
  } else if (AFill.Orientation() == gfoVertical) {
    const int mid = s.Top + s.Height() / 2;
    DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), {s.Left, s.Top, s.Right, mid}, ARounding,
                 ACorners & (CornerBit(gcTopLeft) | CornerBit(gcTopRight)), false);
    DrawGradient(FCanvas, AFill.ColorMirror(), AFill.ColorMirrorTo(), {s.Left, mid, s.Right, s.Bottom}, ARounding,
                 ACorners & (CornerBit(gcBottomLeft) | CornerBit(gcBottomRight)), false);
  } else if (AFill.Orientation() == gfoHorizontal) {
    const int mid = s.Left + s.Width() / 2;
    DrawGradient(FCanvas, AFill.Color(), AFill.ColorTo(), {s.Left, s.Top, mid, s.Bottom}, ARounding,
                 ACorners & (CornerBit(gcTopLeft) | CornerBit(gcBottomLeft)), true);
    DrawGradient(FCanvas, AFill.ColorMirror(), AFill.ColorMirrorTo(), {mid, s.Top, s.Right, s.Bottom}, ARounding,
                 ACorners & (CornerBit(gcTopRight) | CornerBit(gcBottomRight)), true);
  }
}

void TVgGraphicsContextGeneral::DrawRoundRect(const TVgGraphicsStroke&, const TRectF& ARect, float ARounding,
                                              TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode) {
  CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  int e = RoundPx(ARounding);
  const int token = FCanvas.Save();
  FCanvas.SetBrush(FBrushColor, CanvasBrushStyle::Clear);
  const TVgGraphicsCorners all =
      CornerBit(gcTopLeft) | CornerBit(gcTopRight) | CornerBit(gcBottomLeft) | CornerBit(gcBottomRight);
  const double pi = std::numbers::pi;
  if ((ACorners & all) == all && e > 0) {
    // One rounded rectangle whose corners are quarters of a 2e by 2e ellipse (right and bottom excluded).
    std::vector<CanvasPoint> pts;
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom, d = 2 * e;
    EllipsePoints({L, T, L + d, T + d}, pi, 1.5 * pi, pts);
    EllipsePoints({R - d, T, R, T + d}, 1.5 * pi, 2 * pi, pts);
    EllipsePoints({R - d, B - d, R, B}, 0, 0.5 * pi, pts);
    EllipsePoints({L, B - d, L + d, B}, 0.5 * pi, pi, pts);
    StrokePoints(pts, true);
  } else if ((ACorners & all) == 0 || e <= 0) {
    if (FSpecialPen && !FPrinting)
      StrokePoints({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}}, true);
    else
      FCanvas.Rectangle(r);
  } else {
    // The pen walk: straight sides, a quarter arc at each chosen corner.
    --r.Right;
    --r.Bottom;
    --e;
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    std::vector<CanvasPoint> run;
    auto flush = [&]() {
      if (run.size() > 1) StrokePoints(run, false);
      run.clear();
    };
    auto moveTo = [&](int x, int y) {
      flush();
      run.push_back({x, y});
    };
    auto lineTo = [&](int x, int y) { run.push_back({x, y}); };
    auto arc = [&](int cx, int cy, double from, double to) {
      flush();
      std::vector<CanvasPoint> pts;
      EllipsePoints({cx - e, cy - e, cx + e + 1, cy + e + 1}, from * pi / 180, to * pi / 180, pts);
      StrokePoints(pts, false);
    };
    const bool tl = ACorners & CornerBit(gcTopLeft), tr = ACorners & CornerBit(gcTopRight);
    const bool bl = ACorners & CornerBit(gcBottomLeft), br = ACorners & CornerBit(gcBottomRight);
    if (bl) {
      moveTo(L + e, B);
      arc(L + e, B - e, 90, 180);
      moveTo(L, B - e);
    } else {
      moveTo(L, B);
    }
    if (tl) {
      lineTo(L, T + e - 2);
      arc(L + e, T + e, 180, 270);
      moveTo(L + e, T);
    } else {
      lineTo(L, T);
    }
    if (tr) {
      lineTo(R - e, T);
      arc(R - e, T + e, 270, 360);
      moveTo(R, T + e);
    } else {
      lineTo(R, T);
    }
    if (br) {
      lineTo(R, B - e + 1);
      arc(R - e, B - e + 1, 0, 90);
      moveTo(R - e, B);
    } else {
      lineTo(R, B);
    }
    lineTo(bl ? L + e - 2 : L, B);
    flush();
  }
  FCanvas.Restore(token);
}

// ---- ellipses ---------------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::DrawEllipse(const TVgGraphicsStroke&, const TRectF& ARect,
                                            TVgGraphicsModifyRectMode AMode) {
  const CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  if (FSpecialPen && !FPrinting) {
    std::vector<CanvasPoint> pts;
    EllipsePoints(r, 0, 2 * std::numbers::pi, pts);
    StrokePoints(pts, true);
    return;
  }
  const int token = FCanvas.Save();
  FCanvas.SetBrush(FBrushColor, CanvasBrushStyle::Clear);
  FCanvas.Ellipse(r);
  FCanvas.Restore(token);
}

void TVgGraphicsContextGeneral::FillEllipse(const TVgGraphicsFill&, const TRectF& ARect,
                                            TVgGraphicsModifyRectMode AMode) {
  const int token = FCanvas.Save();
  FCanvas.SetPen(FPenColor, FPenWidth, CanvasPenStyle::Clear);
  FCanvas.Ellipse(RoundRect(ModifyRect(ARect, AMode)));
  FCanvas.Restore(token);
}

// ---- pictures --------------------------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::DrawBitmap(const TGraphic& ABitmap, const TRectF&, const TRectF& ADstRect, float) {
  if (ABitmap.Empty()) return;
  const int x = RoundPx(ADstRect.Left), y = RoundPx(ADstRect.Top);
  const TRect dst{x, y, x + RoundPx(ADstRect.Right - ADstRect.Left), y + RoundPx(ADstRect.Bottom - ADstRect.Top)};
  // Drawing does not change the picture; its Draw is non-const only for the caches some formats keep.
  const_cast<TGraphic&>(ABitmap).Draw(FCanvas, dst);
}

// ---- focus outlines and paths -----------------------------------------------------------------------------------

void TVgGraphicsContextGeneral::DrawFocusPath(const TVgGraphicsStroke& AStroke, void* APath, TColor AColor) {
  const int token = FCanvas.Save();
  FCanvas.SetBrush(FBrushColor, CanvasBrushStyle::Clear);
  FPenColor = AColor;
  ApplyPen();
  StartSpecialPen();
  DrawPath(AStroke, APath, pdmPolygon);
  StopSpecialPen();
  FCanvas.Restore(token);
  ApplyPen();  // the pen colour stays the focus colour
}

void TVgGraphicsContextGeneral::DrawFocusRectangle(const TVgGraphicsStroke&, const TRectF& ARect, TColor AColor,
                                                   TVgGraphicsModifyRectMode AMode) {
  const CanvasRect r = RoundRect(ModifyRect(ARect, AMode));
  const int token = FCanvas.Save();
  FCanvas.SetBrush(FBrushColor, CanvasBrushStyle::Clear);
  FPenColor = AColor;
  ApplyPen();
  StartSpecialPen();
  if (FPrinting)
    FCanvas.Rectangle(r);
  else if (r.Width() > 0 && r.Height() > 0)
    StrokePoints({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}}, true);
  StopSpecialPen();
  FCanvas.Restore(token);
  ApplyPen();
}

void TVgGraphicsContextGeneral::DrawPath(const TVgGraphicsStroke& AStroke, void* APath, TVgGraphicsPathDrawMode AMode) {
  if (!APath) return;
  const auto& path = *static_cast<const TVgGraphicsPath*>(APath);
  if (AMode == pdmPath) {
    RecordFigures(path);
    for (const Figure& f : FFigures) StrokePoints(f.Points, f.Closed);
    FFigures.clear();
    return;
  }
  TVgGraphicsPathPolygon poly;
  path.FlattenToPolygon(poly, 0.25f);
  if (AMode == pdmPolygon)
    DrawPolygon(AStroke, poly);
  else
    DrawPolyline(AStroke, poly);
}

void TVgGraphicsContextGeneral::FillPath(const TVgGraphicsFill& AFill, void* APath, TVgGraphicsPathDrawMode AMode) {
  if (!APath) return;
  const auto& path = *static_cast<const TVgGraphicsPath*>(APath);
  if (AMode == pdmPath) {
    // The whole path fills at once with its fill mode, so inner figures and overlaps make holes.
    RecordFigures(path);
    std::vector<CanvasPoint> points;
    std::vector<int> counts;
    for (Figure& f : FFigures) {
      if (f.Points.size() < 3) continue;
      points.insert(points.end(), f.Points.begin(), f.Points.end());
      counts.push_back(static_cast<int>(f.Points.size()));
    }
    FFigures.clear();
    if (!counts.empty())
      FCanvas.PolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()),
                          path.FillMode() == gpfmWinding);
    return;
  }
  TVgGraphicsPathPolygon poly;
  path.FlattenToPolygon(poly, 0.25f);
  if (AMode == pdmPolygon)
    FillPolygon(AFill, poly);
  else
    FillPolyline(AFill, poly);
}

// ---- text -------------------------------------------------------------------------------------------------------

std::vector<std::string> TVgGraphicsContextGeneral::TextLines(const std::string& AText, int AWidth,
                                                              bool AWordWrapping) {
  std::vector<std::string> lines;
  if (!AWordWrapping) {
    lines.push_back(AText);
    return lines;
  }
  // Word break: a line takes words while they fit; a word wider than the line stands alone; line breaks hold.
  size_t start = 0;
  while (true) {
    const size_t nl = AText.find('\n', start);
    std::string para = AText.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::string line;
    size_t p = 0;
    bool any = false;
    while (p <= para.size()) {
      size_t q = para.find(' ', p);
      if (q == std::string::npos) q = para.size();
      const std::string word = para.substr(p, q - p);
      const std::string joined = line.empty() && !any ? word : line + " " + word;
      if (any && ShownWidth(joined) > AWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = joined;
      }
      any = true;
      p = q + 1;
    }
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

TRectF TVgGraphicsContextGeneral::CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping) {
  const CanvasRect r = RoundRect(ARect);
  const auto lines = TextLines(AText, r.Width(), AWordWrapping);
  int w = 0;
  for (const std::string& l : lines) w = std::max(w, ShownWidth(l));
  const int h = FCanvas.TextHeight(AText) * static_cast<int>(lines.size());
  return {static_cast<float>(r.Left), static_cast<float>(r.Top), static_cast<float>(r.Left + w),
          static_cast<float>(r.Top + h)};
}

namespace {

// Length of the first `n` code points of a UTF-8 text, in bytes.
size_t CodePointBytes(const std::string& s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

}  // namespace

std::string TVgGraphicsContextGeneral::Trimmed(const std::string& ALine, int AWidth,
                                               TVgGraphicsTextTrimming ATrimming) {
  if (ATrimming == gttNone || ShownWidth(ALine) <= AWidth) return ALine;
  size_t points = 0;
  for (unsigned char c : ALine) points += (c & 0xC0) != 0x80;
  // Drop characters (or whole words) from the end until the text and its ellipsis fit.
  while (points > 0) {
    --points;
    std::string head = ALine.substr(0, CodePointBytes(ALine, points));
    if (ATrimming == gttWord) {
      const size_t sp = head.find_last_of(' ');
      if (sp == std::string::npos) {
        points = 0;
        head.clear();
      } else {
        head.resize(sp);
        points = 0;
        for (unsigned char c : head) points += (c & 0xC0) != 0x80;
      }
    }
    if (ShownWidth(head + "...") <= AWidth) return head + "...";
  }
  return "...";
}

void TVgGraphicsContextGeneral::DrawText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                         TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                         TVgGraphicsTextTrimming ATrimming, float AAngle) {
  CanvasRect r = RoundRect(ARect);
  if (AWordWrapping) {
    // The canvas cannot centre wrapped text vertically: the block is placed by moving the top first. A block
    // taller than the rectangle keeps the top where it was.
    const int th = static_cast<int>(std::nearbyint(CalculateText(AText, ARect, true).Height()));
    if (AVerticalAlign == gtaCenter) {
      r.Top += std::max((r.Height() - th) / 2, 0);
      r.Bottom = std::max(std::min(RoundPx(ARect.Bottom), r.Top + th), 0);
    } else if (AVerticalAlign == gtaTrailing) {
      r.Top = r.Bottom - th;
    }
  }
  if (AAngle != 0) {
    DrawRotatedText(AText, r, AHorizontalAlign, AVerticalAlign, AAngle);
    return;
  }
  const auto lines = TextLines(AText, r.Width(), AWordWrapping);
  const int lh = FCanvas.TextHeight(AText);
  const int blockHeight = lh * static_cast<int>(lines.size());
  // Single-line text is placed inside the rectangle; wrapped text runs from the (adjusted) top.
  int y = r.Top;
  if (!AWordWrapping && AVerticalAlign == gtaCenter) y = r.Top + (r.Height() - blockHeight) / 2;
  if (!AWordWrapping && AVerticalAlign == gtaTrailing) y = r.Bottom - blockHeight;
  const int token = FCanvas.Save();
  FCanvas.IntersectClipRect(r);
  for (const std::string& raw : lines) {
    std::vector<size_t> marks;
    const std::string line = Shown(Trimmed(raw, r.Width(), ATrimming), &marks);
    const int tw = FCanvas.TextWidth(line);
    int x = r.Left;
    if (AHorizontalAlign == gtaCenter) x = r.Left + (r.Width() - tw) / 2;
    if (AHorizontalAlign == gtaTrailing) x = r.Right - tw;
    FCanvas.TextOut(x, y, line);
    UnderlineMarks(line, marks, x, y);
    y += lh;
  }
  FCanvas.Restore(token);
}

// With accelerator characters shown, "&" marks the character after it (underlined, the "&" not drawn) and "&&"
// stands for one "&"; otherwise the text is drawn as written.
std::string TVgGraphicsContextGeneral::Shown(const std::string& AText, std::vector<size_t>* AMarks) const {
  if (!FShowAcceleratorChar || AText.find('&') == std::string::npos) return AText;
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '&' && i + 1 < AText.size()) {
      ++i;
      if (AText[i] != '&' && AMarks) AMarks->push_back(out.size());
    }
    out += AText[i];
  }
  return out;
}

int TVgGraphicsContextGeneral::ShownWidth(const std::string& AText) {
  return FCanvas.TextWidth(Shown(AText));
}

// A line under each marked character, one pixel below the baseline, in the font's colour.
void TVgGraphicsContextGeneral::UnderlineMarks(const std::string& ALine, const std::vector<size_t>& AMarks, int x,
                                               int y) {
  if (AMarks.empty()) return;
  int height = 0, descent = 0;
  FCanvas.TextCell(height, descent);
  const int baseline = y + height - descent;
  const int token = FCanvas.Save();
  FCanvas.SetBrush(FCanvas.Font().Color, CanvasBrushStyle::Solid);
  for (size_t k : AMarks) {
    size_t end = k + 1;
    while (end < ALine.size() && (static_cast<unsigned char>(ALine[end]) & 0xC0) == 0x80) ++end;
    const int x0 = x + FCanvas.TextWidth(ALine.substr(0, k));
    const int x1 = x + FCanvas.TextWidth(ALine.substr(0, end));
    FCanvas.FillRect({x0, baseline + 1, x1, baseline + 2});
  }
  FCanvas.Restore(token);
}

// One line turned by the font's orientation, written from the point that puts the turned cell where the
// alignments ask (exact for a quarter turn either way): reading downward the cell extends left of the point,
// reading upward right of it.
void TVgGraphicsContextGeneral::DrawRotatedText(const std::string& AText, const CanvasRect& r,
                                                TVgGraphicsTextAlign AHorizontalAlign,
                                                TVgGraphicsTextAlign AVerticalAlign, float AAngle) {
  const CanvasFont saved = FCanvas.Font();
  CanvasFont turned = saved;
  turned.Orientation = RoundPx(-10 * AAngle);
  FCanvas.SetFont(turned);
  const std::string text = Shown(AText);
  const double tw = FCanvas.TextWidth(text), th = FCanvas.TextHeight(text);
  const double L = r.Left, T = r.Top, W = r.Width(), H = r.Height();
  double x = 0, y = 0;
  if (AAngle < 0) {
    y = AHorizontalAlign == gtaCenter ? T + (H - tw) / 2 + tw : AHorizontalAlign == gtaLeading ? r.Bottom : T + tw;
    x = AVerticalAlign == gtaCenter ? L + W / 2 - th / 2 : AVerticalAlign == gtaLeading ? L : L + W - th;
  } else {
    y = AHorizontalAlign == gtaCenter ? T + (H - tw) / 2 : AHorizontalAlign == gtaLeading ? T : T + H - tw;
    x = AVerticalAlign == gtaCenter ? L + W / 2 + th / 2 : AVerticalAlign == gtaLeading ? L + W : L + th;
  }
  FCanvas.TextOut(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)), text);
  FCanvas.SetFont(saved);
}

}  // namespace tidewell
