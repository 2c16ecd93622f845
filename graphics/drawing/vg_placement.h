#pragma once

// Where a picture lands in a box: its size under the aspect-ratio, stretch and cropping flags, and its
// rectangle (centred on request). Shared by the drawing API's picture operations; no drawing here.

#include "graphics/pictures/vg_rect.h"

namespace tidewell {

class TPicture;

// Size of a picture of AOriginalWidth x AOriginalHeight placed in a box of ANewWidth x ANewHeight.
void GetAspectSize(float& AWidth, float& AHeight, float AOriginalWidth, float AOriginalHeight, float ANewWidth,
                   float ANewHeight, bool AAspectRatio, bool AStretch, bool ACropping);

// The rectangle the picture is drawn into; (0, 0, 0, 0) for a nil picture. With ACenter or ACropping the
// picture is centred (offsets rounded half to even); nothing is clipped.
TRectF GetBitmapDrawRectangle(float ALeft, float ATop, float ARight, float ABottom, const TPicture* ABitmap,
                              bool AAspectRatio, bool AStretch, bool ACenter, bool ACropping);
TRectF GetBitmapDrawRectangle(const TRectF& ARect, const TPicture* ABitmap, bool AAspectRatio, bool AStretch,
                              bool ACenter, bool ACropping);
// The integer forms round the result.
TRect GetBitmapDrawRectangle(const TRect& ARect, const TPicture* ABitmap, bool AAspectRatio, bool AStretch,
                             bool ACenter, bool ACropping);

// Left <= x < Right and Top <= y < Bottom.
bool PointInRect(const TPointF& APoint, const TRectF& ARect);
// False for a radius of 0 or less.
bool PointInCircle(const TPointF& APoint, const TPointF& ACenter, float ARadius);

}  // namespace tidewell
