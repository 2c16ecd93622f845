#pragma once

// The caption renderer: lays out, draws, measures and hit-tests a text written in the caption markup inside a
// rectangle, through the static wrapper set. One line at a time, each line run twice: once measuring (where it
// ends, how wide and high it is) and once drawing (or, for hit-testing, measuring again in its line box).

#include <string>

#include "graphics/controls/gdip_button.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "platform/canvas.h"

namespace tidewell {

class TVgImageList;

struct TGDIPHTMLArgs {
  CanvasFont Font;  // the caller's font (name, size in points, style, colour)
  std::string Text;
  CanvasRect Rect;
  const TVgImageList* Images = nullptr;  // pictures for "IDX:" references
  int XPos = -1, YPos = -1;              // the test point
  int FocusLink = -1;                    // 0-based number of the focused anchor
  int HoverLink = -1;                    // 1-based number of the hovered anchor (with HoverStyle)
  int ShadowOffset = 0;
  bool CheckAnchor = false;  // the second pass only measures and hit-tests
  bool CheckHeight = false;  // measure only
  bool Print = false;
  bool SuppressColors = false;
  bool Blink = false;
  bool HoverStyle = false;
  bool WordWrap = true;
  double ResFactor = 1.0;
  TColor URLColor = 0xFF0000;  // blue
  TColor HoverColor = clNone;
  TColor HoverFontColor = clNone;
  TColor ShadowColor = 0x808080;
  IGDIPPictureContainer* PictureContainer = nullptr;
  int LineSpacing = 0;
  float Scale = 1;
};

struct TGDIPHTMLResults {
  std::string AnchorVal;  // in and out: kept when no anchor is hit
  std::string StripVal;
  std::string FocusAnchor;
  int XSize = 0, YSize = 0;
  int HyperLinks = 0;
  int MouseLink = -1;
  CanvasRect HoverRect;
};

// True when the test point lies on an anchor.
bool GDIPDrawHTML(static_gdiplus::TGPGraphics* Graphics, const TGDIPHTMLArgs& Args, TGDIPHTMLResults& Results);

// The colour emoji stand-in: the text in the colour emoji font at (x, y - 2) unless measuring; returns the
// text height of a new canvas's default font.
int DrawEmoji(static_gdiplus::TGPGraphics* Graphics, int x, int y, bool Measuring, const std::string& Text);

// A system icon of a file or folder ("SSYS:"/"LSYS:" references): its size in `Size`; drawn at (x, y) when
// ADraw. A number (a system image-list index) has no stand-in: nothing is drawn and the size is 0.
void DrawSystemIcon(static_gdiplus::TGPGraphics* Graphics, int x, int y, int& Size, double Scale, bool Print,
                    bool ADraw, bool Large, const std::string& Reference);

}  // namespace tidewell
