#pragma once

// A page control whose tabs read to a screen reader as they are: a list of page tabs named as its page control
// is (setAccessibleName: a fixed name, such as "Options pages"), each tab named by its caption, selected while its
// page shows, and focused only while the tab strip has the keyboard focus (Qt's own tab strip says every current
// tab is focused, in every hidden page control as well); the strip's focus is heard on its current tab. The page
// control itself passes the focus to its tabs and is no focus stop of its own. Ctrl+Tab (Ctrl+Shift+Tab back)
// walks one list wherever the focus is in a window: the window's outermost page control's, also from inside a
// page control within one of its pages; the focus goes to the tab of the page now shown, so that a reader says
// which page it is.

#include <QTabBar>
#include <QTabWidget>

namespace tidewell {

class TPageTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TPageTabBar(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* e) override;

 private:
  void TellFocus();
  int FShown = -1;
};

class TPageTabWidget : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageTabWidget(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace tidewell
