#pragma once

// A page control whose tabs are buttons on as many rows as its width needs (a flow of checkable tool buttons
// over a stacked widget), with the page control's events of the main window: page changed, mouse entered it or
// one of its pages, and the context pop-up that chooses the pop-up menu for the point clicked.

#include <QLayout>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <vector>

class QButtonGroup;
class QMenu;
class QStackedWidget;

namespace tidewell {

// Lays its items out left to right on rows that wrap at the layout's width (FlowRows of simulator/misc_pages.h).
class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent, int spacing = 2);
  ~TFlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the visible items inside rect (only measures unless apply); the height used.
  int DoLayout(const QRect& rect, bool apply) const;
  std::vector<QLayoutItem*> FItems;
};

// The strip of page buttons and one of its buttons, as a screen reader reads them: a list of page tabs, each
// tab named by its caption and selected while its page shows (not check boxes, checked or not).
class TPageTabStrip : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};
class TPageTabButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
};

class TPageControlMisc : public QWidget {
  Q_OBJECT
 public:
  explicit TPageControlMisc(QWidget* parent);

  // Appends a page with its tab (hidden when TabVisible is false); the page is reparented into the control.
  void AddPage(QWidget* Page, const QString& Caption, int HelpContext, bool TabVisible = true);
  int PageCount() const;
  QWidget* Page(int Index) const;
  int PageIndex(const QWidget* Page) const;
  int HelpContext(int Index) const;
  QToolButton* TabButton(int Index) const;
  QWidget* TabArea() const { return FTabArea; }
  QStackedWidget* Pages() const { return FPages; }

  int ActivePageIndex() const;
  QWidget* ActivePage() const;
  // Shows the page (an index out of range changes nothing) and reports the change.
  void SetActivePageIndex(int Index);

  // The tab under a point of the control's client area, or -1.
  int TabAt(const QPoint& Pos) const;
  // The pop-up menu a right click shows (chosen by OnContextPopup); none by default.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }

  std::function<void()> OnChange;
  std::function<void()> OnMouseEnter;
  // A right click at a point of the client area, before the pop-up menu is shown.
  std::function<void(const QPoint& Pos)> OnContextPopup;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tab reaches the tab of the page shown (as in a tab strip), the arrows the other tabs.
  void UpdateTabStops();
  QWidget* FTabArea;
  QButtonGroup* FButtons;
  QStackedWidget* FPages;
  std::vector<QToolButton*> FTabButtons;
  std::vector<int> FHelpContexts;
  QMenu* FPopupMenu = nullptr;
};

}  // namespace tidewell
