/*
 * Pure calculations on rectangles held as edges: each function takes its input by reference,
 * leaves it as it was and returns a new value. Fitting works out a scaled size at the origin and
 * hands it to the centring, which moves it by whole units. Clipping relies on the same emptiness
 * test callers can use, where zero or negative extent counts as empty.
 */
#include "graphics/pictures/vg_rect.h"

#include <algorithm>
#include <cmath>

#include "graphics/drawing/vg_round.h"

namespace tidewell {

bool RectsIntersect(const TRectF& A, const TRectF& B) {
  // Strict comparisons: rectangles that only share an edge do not intersect.
  return B.Right > A.Left && B.Left < A.Right && B.Bottom > A.Top && B.Top < A.Bottom;
}

TRectF OffsetRectF(const TRectF& R, float dx, float dy) {
  return {R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
}

TRectF InflateRectF(const TRectF& R, float dx, float dy) {
  return {R.Left - dx, R.Top - dy, R.Right + dx, R.Bottom + dy};
}

bool PointInRectF(const TRectF& R, const TPointF& P) {
  // Right and bottom are excluded, so a point on the edge between two adjoining rectangles belongs
  // to just one.
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

float RectWidthF(const TRectF& R) {
  return R.Right - R.Left;
}
float RectHeightF(const TRectF& R) {
  return R.Bottom - R.Top;
}

TRectF CenterRectF(const TRectF& R, const TRectF& Bounds) {
  const TRectF atOrigin = OffsetRectF(R, -R.Left, -R.Top);
  const double dx = Bounds.Left + (RectWidthF(Bounds) - RectWidthF(R)) / 2.0;
  const double dy = Bounds.Top + (RectHeightF(Bounds) - RectHeightF(R)) / 2.0;
  // Only the offset is rounded, the size stays: width 8 in bounds 0 to 25 gives 8.5, so Left
  // becomes 8.
  return OffsetRectF(atOrigin, static_cast<float>(RoundHalfEven(dx)), static_cast<float>(RoundHalfEven(dy)));
}

TRectF SnapRectF(const TRectF& R, bool AHalfPixel, float AScale) {
  const double s = AScale > 0 ? AScale : 1.0;
  const double left = std::trunc(R.Left * s) / s;
  const double top = std::trunc(R.Top * s) / s;
  // Size is rounded apart from position, so moving a rectangle does not change its snapped width.
  // At scale 2, Left 10.3 becomes 10 and width 5.3 becomes 5.5.
  const double w = std::nearbyint(RectWidthF(R) * s) / s;
  const double h = std::nearbyint(RectHeightF(R) * s) / s;
  TRectF out{static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + w),
             static_cast<float>(top + h)};
  if (AHalfPixel) out = OffsetRectF(out, static_cast<float>(1 / (2 * s)), static_cast<float>(1 / (2 * s)));
  return out;
}

TRectF FitRectF(const TRectF& R, const TRectF& Bounds, float& ARatio) {
  if (RectWidthF(Bounds) <= 0 || RectHeightF(Bounds) <= 0) {
    ARatio = 1;
    return R;
  }
  // The larger ratio wins so both sides fit: 200x100 in 100x100 gives 2, hence 100x50. Below 1 it
  // enlarges.
  ARatio = std::max(RectHeightF(R) / RectHeightF(Bounds), RectWidthF(R) / RectWidthF(Bounds));
  if (ARatio <= 0) {
    ARatio = 1;
    return R;
  }
  const TRectF sized{0, 0, RectWidthF(R) / ARatio, RectHeightF(R) / ARatio};
  return CenterRectF(sized, Bounds);
}

TRectF FitRectF(const TRectF& R, const TRectF& Bounds) {
  float ratio;
  return FitRectF(R, Bounds, ratio);
}

TRectF ClipRectF(const TRectF& R, const TRectF& Bounds) {
  TRectF out{std::max(R.Left, Bounds.Left), std::max(R.Top, Bounds.Top), std::min(R.Right, Bounds.Right),
             std::min(R.Bottom, Bounds.Bottom)};
  if (IsRectEmptyF(out)) return {};
  return out;
}

bool IsRectEmptyF(const TRectF& R) {
  return R.Left >= R.Right || R.Top >= R.Bottom;
}

float VectorLength(const TPointF& P) {
  return std::sqrt(P.X * P.X + P.Y * P.Y);
}

TRect RectFToRect(const TRectF& R) {
  // Edges round separately, so 0.5 to 1.5 becomes 0 to 2.
  return {RoundHalfEven(R.Left), RoundHalfEven(R.Top), RoundHalfEven(R.Right), RoundHalfEven(R.Bottom)};
}

TRectF RectToRectF(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}

TPoint PointToPointF(const TPointF& P) {
  return {RoundHalfEven(P.X), RoundHalfEven(P.Y)};
}

TSize SizeFToSize(const TSizeF& S) {
  return {RoundHalfEven(S.cx), RoundHalfEven(S.cy)};
}

}  // namespace tidewell
