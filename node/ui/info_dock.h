#pragma once

#include <functional>

class QSplitter;
class QWidget;

namespace tidewell {

// The dock panel that receives a window's information window, right of its grid in a splitter. The panel takes
// room only while the information window is docked there and holds a page the user asked for; until then (and
// after the page is cleared or the window floats) the grid fills the whole width.
//
// When the panel appears it takes a share of the width that leaves the grid the larger part, unless the user has
// dragged the splitter to a width of their own: that width is kept (StoreWidth, on every drag) and given back
// (KeptWidth) from then on. A kept width equal to DefaultWidth, the owner's setting before any drag, counts as
// no choice.
class TInfoDock {
 public:
  TInfoDock(QSplitter* Splitter, QWidget* Panel, std::function<int()> KeptWidth, int DefaultWidth,
            std::function<void(int)> StoreWidth);

  // The part of the width the panel takes while the user has chosen none.
  static constexpr double PanelShare = 0.375;

  // The information window was docked or floated; WindowVisible: it was on screen (so it held a page) just
  // before it moved.
  void DockingChanged(bool Docked, bool WindowVisible);
  // A page was loaded into the information window for the user; it shows when the window is docked.
  void PageShown();
  // The information window was emptied.
  void PageCleared();
  bool Docked() const { return FDocked; }
  bool HasPage() const { return FHasPage; }

 private:
  void Apply();

  QSplitter* FSplitter;
  QWidget* FPanel;
  std::function<int()> FKeptWidth;
  int FDefaultWidth;
  bool FDocked = false;
  bool FHasPage = false;
};

}  // namespace tidewell
