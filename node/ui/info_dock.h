#pragma once

#include <functional>

class QSplitter;
class QWidget;

namespace tidewell {

// The dock panel that receives a window's information window, right of its grid in a splitter. The panel takes
// room only while the information window is docked there and holds a page the user asked for; until then (and
// after the page is cleared or the window floats) the grid fills the whole width. When the panel appears it
// gets the width kept in the owner's settings.
class TInfoDock {
 public:
  TInfoDock(QSplitter* Splitter, QWidget* Panel, std::function<int()> KeptWidth);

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
  bool FDocked = false;
  bool FHasPage = false;
};

}  // namespace tidewell
