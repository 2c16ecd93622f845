#pragma once

// What a user would see wrong in a shown window: a caption cut by its own size or by a parent, a control lying
// on a sibling, a group title wider than its box, a grid or list that leaves most of its panel empty, a page
// of a tab control with nothing on it. Shared by the options window's test and the layout check of every
// window.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell::test {

// The controls a user reads or works: their text must show whole and they must not lie on one another.
inline bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const TFrameSimulatorValueWidget*>(w);
}

// Parts of composite Qt widgets (tab bars, scroll bars, item views, the edit inside a spin box, tool bar
// buttons ...).
inline bool InsideQtWidget(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QScrollBar*>(p) ||
        qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QComboBox*>(p) || qobject_cast<const QToolBar*>(p))
      return true;
  return qobject_cast<const QTabBar*>(w) || qobject_cast<const QScrollBar*>(w) || qobject_cast<const QToolBar*>(w);
}

inline std::string NameOf(const QWidget* w) {
  std::string name = w->objectName().toStdString();
  if (name.empty()) name = w->metaObject()->className();
  if (const auto* l = qobject_cast<const QLabel*>(w)) name += " \"" + l->text().toStdString() + "\"";
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) name += " \"" + b->text().toStdString() + "\"";
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) name += " \"" + g->title().toStdString() + "\"";
  for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (!p->objectName().isEmpty()) return p->objectName().toStdString() + "/" + name;
  return name;
}

// The part of w that its parents let show, up to `top`; a scroll area's viewport does not cut (it scrolls).
inline QRect ShownPart(const QWidget* w, const QWidget* top) {
  QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    if (area && area->viewport() == p) break;
    r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
  }
  return r;
}

inline std::string SizeText(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Whatever a user would see wrong on the shown page `page`: controls cut by their own size or by a parent,
// controls lying on a sibling, group titles cut.
inline std::vector<std::string> Faults(QWidget* page) {
  std::vector<std::string> faults;
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || InsideQtWidget(w, page)) continue;
    if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
      // The title sits between the frame's corners: its text and some room either side.
      const int need = g->fontMetrics().horizontalAdvance(g->title()) + 2 * g->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
      if (g->width() < need)
        faults.push_back("group title cut: " + NameOf(g) + " is " + std::to_string(g->width()) + " wide, needs " +
                         std::to_string(need));
    }
    if (!IsControl(w)) continue;
    // Below the visible part of a scroll area is fine; the scroll bar shows the rest.
    controls.push_back(w);
    const bool textControl = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
    const QSize need = w->minimumSizeHint().expandedTo(textControl ? w->sizeHint() : QSize(0, 0));
    // A word-wrapped label needs its height for its width, not its one-line width.
    const auto* label = qobject_cast<QLabel*>(w);
    const bool wraps = label && label->wordWrap();
    if (wraps ? label->heightForWidth(w->width()) > w->height()
              : w->width() < need.width() || w->height() < std::min(need.height(), 16))
      faults.push_back("cut: " + NameOf(w) + " is " + SizeText(w->size()) + ", needs " + SizeText(need));
    // An edit shows its whole text (a value cut at the left or the right reads as another value).
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty()) {
      const int need = edit->fontMetrics().horizontalAdvance(edit->text()) + 6;
      if (edit->width() < need)
        faults.push_back("text cut: " + NameOf(w) + " \"" + edit->text().toStdString() + "\" is " +
                         std::to_string(edit->width()) + " wide, needs " + std::to_string(need));
    }
    if (ShownPart(w, page).size() != w->size())
      faults.push_back("clipped by a parent: " + NameOf(w) + " shows " + SizeText(ShownPart(w, page).size()) + " of " +
                       SizeText(w->size()));
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i];
      QWidget* b = controls[j];
      if (a->parentWidget() != b->parentWidget()) continue;
      if (a->geometry().intersects(b->geometry())) faults.push_back("overlap: " + NameOf(a) + " / " + NameOf(b));
    }
  return faults;
}

// Grids and lists (item views and the owner-drawn grids, told apart by `isGrid`) that show in less than half of
// their window's width (what a scroll area or a parent cuts off does not count): the grid is what the window
// is for, a panel beside it (a docked information page) takes the smaller part.
inline std::vector<std::string> GridFaults(QWidget* window, const std::function<bool(const QWidget*)>& isGrid) {
  std::vector<std::string> faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !(qobject_cast<QAbstractItemView*>(w) || isGrid(w))) continue;
    if (qobject_cast<QAbstractItemView*>(w) && InsideQtWidget(w, window)) continue;  // a combo box's list
    if (!isGrid(w) && w->window() != window) continue;
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    if (shown.width() < window->width() / 2)
      faults.push_back("grid does not fill its window: " + NameOf(w) + " shows " + std::to_string(shown.width()) +
                       " of the window's " + std::to_string(window->width()) + " pixels");
    if (shown.height() < 40) faults.push_back("grid collapsed: " + NameOf(w) + " shows " + SizeText(shown.size()));
  }
  return faults;
}

// The pages of every tab control in `window` that show nothing a user could read or work.
inline std::vector<std::string> EmptyPages(QTabWidget* tabs) {
  std::vector<std::string> faults;
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget* page = tabs->widget(i);
    bool any = false;
    for (QWidget* w : page->findChildren<QWidget*>())
      if (IsControl(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QGroupBox*>(w)) {
        any = true;
        break;
      }
    if (!any) faults.push_back("empty page: " + NameOf(tabs) + " \"" + tabs->tabText(i).toStdString() + "\"");
  }
  return faults;
}

}  // namespace tidewell::test
