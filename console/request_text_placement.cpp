#include "console/request_text_placement.h"

namespace tidewell {

void RequestTextPlacement(int AX, int AY, int Width, int Height, const TScreenRect& Screen, int& Left, int& Top) {
  constexpr int kBorder = 10;
  Left = AX - Width / 3;
  Top = AY;
  // The right and bottom edges first, so that on a screen narrower than the window the left edge stays visible.
  if (Left + Width > Screen.Left + Screen.Width - kBorder) Left = Screen.Left + Screen.Width - kBorder - Width;
  if (Top + Height > Screen.Top + Screen.Height - kBorder) Top = Screen.Top + Screen.Height - kBorder - Height;
  if (Left < Screen.Left + kBorder) Left = Screen.Left + kBorder;
  if (Top < Screen.Top + kBorder) Top = Screen.Top + kBorder;
}

}  // namespace tidewell
