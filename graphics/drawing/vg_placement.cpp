/*
 * Works out the size and position of a picture in a box, and tests points against rectangles and
 * circles. GetAspectSize picks the size from the flags; the four-float GetBitmapDrawRectangle
 * turns it into a rectangle, and the TRectF and TRect forms forward to that one. The functions
 * keep no state.
 */
#include "graphics/drawing/vg_placement.h"

#include <cmath>

#include "graphics/pictures/vg_picture.h"

namespace tidewell {

void GetAspectSize(float& AWidth, float& AHeight, float OW, float OH, float NW, float NH, bool AAspectRatio,
                   bool AStretch, bool /*ACropping: the size is the same*/) {
  if (AAspectRatio) {
    // Guards the divisions below: an empty picture or box gives a size of 0 x 0.
    if (OW <= 0 || OH <= 0 || NW <= 0 || NH <= 0) {
      AWidth = AHeight = 0;
    } else if (NW <= OW || NH <= OH || AStretch) {
      // The tighter side of the box decides and the other side follows the ratio. A 100 x 50
      // picture in a 300 x 40 box has 2 < 7.5, so the height is 40 and the width 40 * 100 / 50 =
      // 80.
      if (OW / OH < NW / NH) {
        AHeight = NH;
        AWidth = NH * OW / OH;
      } else {
        AWidth = NW;
        AHeight = NW * OH / OW;
      }
    } else {
      AWidth = OW;
      AHeight = OH;
    }
  } else if (AStretch) {
    AWidth = NW;
    AHeight = NH;
  } else {
    AWidth = OW;
    AHeight = OH;
  }
}

TRectF GetBitmapDrawRectangle(float ALeft, float ATop, float ARight, float ABottom, const TPicture* ABitmap,
                              bool AAspectRatio, bool AStretch, bool ACenter, bool ACropping) {
  if (!ABitmap) return {};
  float w = 0, h = 0;
  const float rw = ARight - ALeft, rh = ABottom - ATop;
  GetAspectSize(w, h, static_cast<float>(ABitmap->Width()), static_cast<float>(ABitmap->Height()), rw, rh, AAspectRatio,
                AStretch, ACropping);
  float dx = 0, dy = 0;
  if (ACropping || ACenter) {
    // A picture larger than the box gets a negative offset and sticks out on both sides: a box 100
    // wide and a picture 140 wide give -20.
    dx = std::nearbyint((rw - w) / 2);  // halves to even
    dy = std::nearbyint((rh - h) / 2);
  }
  return {ALeft + dx, ATop + dy, ALeft + dx + w, ATop + dy + h};
}

TRectF GetBitmapDrawRectangle(const TRectF& R, const TPicture* ABitmap, bool AAspectRatio, bool AStretch, bool ACenter,
                              bool ACropping) {
  return GetBitmapDrawRectangle(R.Left, R.Top, R.Right, R.Bottom, ABitmap, AAspectRatio, AStretch, ACenter, ACropping);
}

TRect GetBitmapDrawRectangle(const TRect& R, const TPicture* ABitmap, bool AAspectRatio, bool AStretch, bool ACenter,
                             bool ACropping) {
  return RectFToRect(GetBitmapDrawRectangle(RectToRectF(R), ABitmap, AAspectRatio, AStretch, ACenter, ACropping));
}

bool PointInRect(const TPointF& P, const TRectF& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool PointInCircle(const TPointF& P, const TPointF& C, float ARadius) {
  if (ARadius <= 0) return false;
  // Distances are measured in radii, so the limit is 1 and a point on the circle itself counts as
  // inside.
  const float dx = (P.X - C.X) / ARadius, dy = (P.Y - C.Y) / ARadius;
  return dx * dx + dy * dy <= 1;
}

}  // namespace tidewell
