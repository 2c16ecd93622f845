#pragma once

// The main window's equipment pages: the page control with its design pages, the remembered active page
// (EditSelectedMiscPage), the help topic that follows the active page, the tab menu with "Add tab", the control
// menu that puts a user-added control on a user control tab, and the user control tabs themselves. User tabs,
// their panels and the controls on them last until the program ends; none of them is written to the settings.

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace tidewell {

class TEditDoubleIni;
class TPageControlMisc;

class TMainPages : public QObject {
  Q_OBJECT
 public:
  // Window: the main window (owner of the menus and of "Add tab"); Parent: where the page control goes.
  TMainPages(QWidget* Window, QWidget* Parent);

  TPageControlMisc* PageControlMisc;
  TEditDoubleIni* EditSelectedMiscPage;
  QMenu* PopupMenuAddTabs;
  QMenu* PopupMenuAddControls;
  QAction* ActionAddTab;
  // The user tab's panel last pressed (none at start); the control menu adds to it.
  QPointer<QWidget> ClickedControl;

  // A design page by its component name ("TabSheetMisc"), null for another name.
  QWidget* Page(const char* Name) const;
  // Puts a control on a design page, below those already there (the page scrolls when they do not fit).
  void AddToPage(const char* Name, QWidget* Control);

  // The window is shown: the saved page becomes the active page and "Add tab" is hidden.
  void FormShow();

  // 0 created, 1 a user tab with that component name exists, 2 creation failed.
  int AddUserControlTab(const std::string& Caption, const std::string& Suffix = {});
  // Adds an item (tag 1) with the click handler: appended for a negative Position or one beyond the item
  // count (the new count is returned), else inserted at Position (Position + 1 is returned).
  static int AddPopupMenuItem(int Position, QMenu* Menu, const QString& Caption, std::function<void()> Click);

  void ActionAddTabExecute();
  void PageControlMiscChange();
  void PageControlMiscMouseEnter();
  // Pos in the page control's client coordinates: chooses the page control's pop-up menu.
  void PageControlMiscContextPopup(const QPoint& Pos);
  void PopupMenuAddControlsPopup();
  void AddControlClick(QAction* Item);
  void ControlMouseDown(QWidget* Control);

  // The text prompt of "Add tab" (true for OK; the text in and out), at a screen position; by default the
  // program's text prompt.
  std::function<bool(std::string& Text, const QPoint& At)> RequestText;
  // The help topic of the page the user is on.
  std::function<void(int HelpTopicID)> OnHelpTopic;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHelpTopic();
  // The scrolled panel of each design page, in page order.
  std::vector<QWidget*> FContents;
};

}  // namespace tidewell
