#pragma once

// Where the one-line text prompt opens: a third of its width left of the point asked for, at its height, and
// then pulled inside the screen with a border of 10 pixels on every side. Plain numbers, so that the rule can
// be checked against any screen.

namespace tidewell {

struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The window's top-left corner for the point (AX, AY) and a window of Width x Height on Screen.
void RequestTextPlacement(int AX, int AY, int Width, int Height, const TScreenRect& Screen, int& Left, int& Top);

}  // namespace tidewell
