#pragma once

// The viewer's scroll arithmetic without a window: which bars a content size needs in a control of a given
// size, and the Position value that keeps a reader's place across reloads.

#include "htmlview/control/viewer_types.h"

namespace tidewell::htmlview {

class ThtDocument;

// What the geometry depends on: the control's size, the border panel's frame (width minus client width),
// the scroll-bar thickness, the ScrollBars setting and htShowVScroll.
struct TScrollFrame {
  int ControlWidth = 0;
  int ControlHeight = 0;
  int BorderSize = 0;
  int SbWidth = 0;
  ThtScrollStyle ScrollBars = ssBoth;
  bool ShowVScroll = false;
};

struct TScrollGeometry {
  int BorderSize = 0;
  int Margin = 0;
  int ViewWidth = 0;  // the drawing surface's size once the bars are placed
  int ViewHeight = 0;
  bool HBar = false;
  bool VBar = false;
};

TScrollGeometry ComputeScrollGeometry(const TScrollFrame& frame, int contentWidth, int contentHeight);

// Position: ((index + 1) << 16) + offset from the top of that section of the document's PositionList; a plain
// pixel offset when the document has no section at or above y. An offset beyond 16 bits saturates at 0xFFFF
// (a long single section then restores near the place instead of at a wrapped offset).
int ReadDocumentPosition(const ThtDocument& doc, int y);
// The vertical offset a Position stands for; false when its section index is not in PositionList.
bool DecodeDocumentPosition(const ThtDocument& doc, int value, int& y);

}  // namespace tidewell::htmlview
