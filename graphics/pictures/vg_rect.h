#pragma once

// Floating rectangles (left, top, right, bottom) and points, and the helpers the pictures and the drawing
// code share. Conversions to whole numbers round half to even.

namespace tidewell {

struct TPointF {
  float X = 0, Y = 0;
  bool operator==(const TPointF&) const = default;
};
struct TSizeF {
  float cx = 0, cy = 0;
};
struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool operator==(const TRectF&) const = default;
};
// A whole-pixel rectangle (left, top, right, bottom; right and bottom excluded), as the canvas takes it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};
struct TPoint {
  int X = 0, Y = 0;
};
struct TSize {
  int cx = 0, cy = 0;
};

bool RectsIntersect(const TRectF& A, const TRectF& B);
TRectF OffsetRectF(const TRectF& R, float dx, float dy);
TRectF InflateRectF(const TRectF& R, float dx, float dy);
bool PointInRectF(const TRectF& R, const TPointF& P);
float RectWidthF(const TRectF& R);
float RectHeightF(const TRectF& R);
TRectF CenterRectF(const TRectF& R, const TRectF& Bounds);
TRectF SnapRectF(const TRectF& R, bool AHalfPixel, float AScale);
TRectF FitRectF(const TRectF& R, const TRectF& Bounds, float& ARatio);
TRectF FitRectF(const TRectF& R, const TRectF& Bounds);
TRectF ClipRectF(const TRectF& R, const TRectF& Bounds);
bool IsRectEmptyF(const TRectF& R);
float VectorLength(const TPointF& P);
TRect RectFToRect(const TRectF& R);
TRectF RectToRectF(const TRect& R);
TPoint PointToPointF(const TPointF& P);
TSize SizeFToSize(const TSizeF& S);

}  // namespace tidewell
