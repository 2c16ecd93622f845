/*
 * Fits scroll bars into the space inside a control's border, and packs a scroll offset into an int
 * and back. Each bar placed shrinks the view that the next test sees, so their order matters.
 * Positions are relative to a section, so decoding follows a section whose top has moved.
 */
#include "htmlview/control/scroll_geometry.h"

#include <algorithm>

#include "htmlview/document/ht_document.h"

namespace tidewell::htmlview {

TScrollGeometry ComputeScrollGeometry(const TScrollFrame& f, int contentWidth, int contentHeight) {
  TScrollGeometry g;
  g.BorderSize = f.BorderSize;
  g.Margin = f.BorderSize / 2;
  g.ViewWidth = std::max(0, f.ControlWidth - f.BorderSize);
  g.ViewHeight = std::max(0, f.ControlHeight - f.BorderSize);
  const auto horizontal = [&] {
    g.HBar = f.SbWidth < g.ViewHeight && g.ViewWidth < contentWidth;
    if (g.HBar) g.ViewHeight -= f.SbWidth;
  };
  const auto vertical = [&] {
    g.VBar = f.SbWidth < g.ViewWidth && (f.ShowVScroll || g.ViewHeight < contentHeight);
    if (g.VBar) g.ViewWidth -= f.SbWidth;
  };
  switch (f.ScrollBars) {
    case ssHorizontal:
      horizontal();
      break;
    case ssVertical:
      vertical();
      break;
    case ssBoth:
      vertical();
      horizontal();
      // The horizontal bar may have taken height the page needed. With a 198 x 98 view, 15-pixel
      // bars and 300 x 90 content, 98 is enough but the remaining 83 is not, so the vertical bar
      // appears after all.
      if (g.HBar && !g.VBar) {
        g.VBar = f.SbWidth < g.ViewWidth && g.ViewHeight < contentHeight;
        if (g.VBar) g.ViewWidth -= f.SbWidth;
      }
      break;
    case ssNone:
      break;
  }
  return g;
}

int ReadDocumentPosition(const ThtDocument& doc, int y) {
  int top = 0, index = 0;
  if (!doc.FindSectionAtPosition(y, top, index)) return y;
  return ((index + 1) << 16) + std::min(y - top, 0xFFFF);
}

bool DecodeDocumentPosition(const ThtDocument& doc, int value, int& y) {
  const unsigned v = static_cast<unsigned>(value);
  if ((v >> 16) == 0) {
    y = static_cast<int>(v & 0xFFFF);
    return true;
  }
  const int index = static_cast<int>(v >> 16) - 1;
  if (!doc.PositionList || index >= doc.PositionList->Count()) return false;
  y = (*doc.PositionList)[index]->GetYPosition() + static_cast<int>(v & 0xFFFF);
  return true;
}

}  // namespace tidewell::htmlview
