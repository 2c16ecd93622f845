/*
 * Lays out child widgets by an alignment kept as a dynamic property on each child. ArrangeChildren
 * deals out the inner rectangle pass by pass, then AdjustAutoHeight fits an auto-sized panel to
 * its content and has a parent panel arrange in turn. Child events caught by an event filter and
 * the panel's own resizes lead back to the same routine, and the FArranging flag stops that from
 * recursing. Labelled rows place their editor beside the caption by coordinates; multi-column
 * panels set their column widths before the base class positions them.
 */
#include "foundation/ui/layout_panels.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontInfo>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

namespace tidewell {

namespace {

constexpr const char* kAlignProperty = "twAlign";

}  // namespace

void SetAlign(QWidget* w, TAlign align) {
  w->setProperty(kAlignProperty, static_cast<int>(align));
  if (auto* panel = qobject_cast<TLayoutPanel*>(w->parentWidget())) panel->ArrangeChildren();
}

TAlign AlignOf(const QWidget* w) {
  QVariant v = w->property(kAlignProperty);
  return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

// ---- TLayoutPanel ----

TLayoutPanel::TLayoutPanel(QWidget* parent) : QFrame(parent) {
  SetBevelWidth(1);
}

void TLayoutPanel::SetAlign(TAlign align) {
  tidewell::SetAlign(this, align);
}

void TLayoutPanel::SetBorderWidth(int value) {
  FBorderWidth = std::max(0, value);
  ArrangeChildren();
}

void TLayoutPanel::SetBevelWidth(int value) {
  FBevelWidth = std::max(0, value);
  setFrameStyle(FBevelWidth > 0 ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
  setLineWidth(FBevelWidth);
  ArrangeChildren();
}

void TLayoutPanel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustAutoHeight();
}

void TLayoutPanel::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
}

QRect TLayoutPanel::InnerRect() const {
  int m = FBorderWidth + FBevelWidth;
  return rect().adjusted(m, m, -m, -m);
}

QList<QWidget*> TLayoutPanel::ChildControls() const {
  QList<QWidget*> list;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows such as dialogs are left out; hidden children stay in the list, so callers
    // that care test isHidden themselves.
    if (w && !w->isWindow()) list.append(w);
  }
  return list;
}

int TLayoutPanel::ContentHeight() const {
  int bottom = 0;
  for (QWidget* w : ChildControls()) {
    if (!w->isHidden()) bottom = std::max(bottom, w->y() + w->height());
  }
  return bottom + FBorderWidth + FBevelWidth;
}

void TLayoutPanel::AdjustAutoHeight() {
  if (!FAutoSize || FArranging) return;
  // Children that are placed by hand keep their offsets; the same space is left below the lowest one.
  int top = -1;
  for (QWidget* w : ChildControls()) {
    if (!w->isHidden() && AlignOf(w) == alNone) top = top < 0 ? w->y() : std::min(top, w->y());
  }
  // A lone caption at y 5 with height 18 ends at 23; with no border or bevel the panel becomes 23
  // + 5 = 28 high.
  int h = ContentHeight() + std::max(top, 0);
  if (h != height()) {
    if (auto* parent = qobject_cast<TLayoutPanel*>(parentWidget())) {
      // The height is set first because the parent stacks a top or bottom child by the height it
      // has now.
      resize(width(), h);
      parent->ArrangeChildren();
    } else {
      resize(width(), h);
    }
  }
}

void TLayoutPanel::ArrangeChildren() {
  // Placing a child sends resize and move events that come back here through eventFilter; the flag
  // ends that loop.
  if (FArranging) return;
  FArranging = true;
  QRect r = InnerRect();
  auto place = [](QWidget* w, const QRect& g) {
    if (auto* panel = qobject_cast<TLayoutPanel*>(w)) {
      panel->SetBounds(g.x(), g.y(), g.width(), g.height());
    } else {
      w->setGeometry(g);
    }
  };
  const QList<QWidget*> kids = ChildControls();
  // Each pass takes its strip off r, so the order decides who gets the corners. In a 200 by 100
  // area a top row 20 high and a left column 50 wide leave the client child x 50, y 20, 150 by 80.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (QWidget* w : kids) {
      if (w->isHidden() || AlignOf(w) != pass) continue;
      switch (pass) {
        case alTop:
          place(w, QRect(r.left(), r.top(), r.width(), w->height()));
          // Read after placing, since a TMultiColumnPanel may pick another height in SetBounds.
          r.setTop(r.top() + w->height());
          break;
        case alBottom:
          // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 99 a child 20
          // high starts at 80.
          place(w, QRect(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height()));
          r.setBottom(r.bottom() - w->height());
          break;
        case alLeft:
          place(w, QRect(r.left(), r.top(), w->width(), r.height()));
          r.setLeft(r.left() + w->width());
          break;
        case alRight:
          place(w, QRect(r.right() + 1 - w->width(), r.top(), w->width(), r.height()));
          r.setRight(r.right() - w->width());
          break;
        default:
          place(w, QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height())));
          break;
      }
    }
  }
  // Cleared first, because AdjustAutoHeight does nothing while the flag is set.
  FArranging = false;
  AdjustAutoHeight();
}

bool TLayoutPanel::event(QEvent* e) {
  if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
    auto* child = static_cast<QChildEvent*>(e)->child();
    if (child->isWidgetType()) {
      if (e->type() == QEvent::ChildAdded) {
        child->installEventFilter(this);
      } else {
        child->removeEventFilter(this);
      }
      // A child announced from its constructor has no alignment yet and is skipped; SetAlign
      // arranges again once it is given one.
      ArrangeChildren();
    }
  }
  return QFrame::event(e);
}

bool TLayoutPanel::eventFilter(QObject* watched, QEvent* e) {
  // A child that changes size or shows or hides moves the others.
  if (watched->parent() == this && (e->type() == QEvent::Resize || e->type() == QEvent::Move ||
                                    e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide) {
      ArrangeChildren();
    } else {
      AdjustAutoHeight();
    }
  }
  return QFrame::eventFilter(watched, e);
}

void TLayoutPanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  ArrangeChildren();
}

// ---- labelled row ----

TColumnLabelPanelLabel::TColumnLabelPanelLabel(TColumnLabelPanel* row) : QLabel(row), FRow(row) {}

void TColumnLabelPanelLabel::SetCaption(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  if (FRow->FAdjusterLabelChanged) FRow->FAdjusterLabelChanged(this);
  if (FRow->OnLabelChanged) FRow->OnLabelChanged(this);
}

TColumnLabelPanel::TColumnLabelPanel(QWidget* parent) : TLayoutPanel(parent) {
  SetBevelWidth(0);
  PanelLabel = new TColumnLabelPanelLabel(this);
  PanelLabel->setText(" ");
  PanelLabel->move(5, 5);
  PanelLabel->adjustSize();
  SetAlign(alTop);
  SetAutoSize(true);
}

QWidget* TColumnLabelPanel::Editor() const {
  QList<QWidget*> kids = ChildControls();
  // The editor is found by position, so the caption has to be created first. raise() and lower()
  // reorder this list and can change which child counts as the editor.
  return kids.size() >= 2 ? kids[1] : nullptr;
}

void TColumnLabelPanel::SetColumnWidth(int value) {
  FColumnWidth = value;
  QWidget* editor = Editor();
  if (!editor) return;
  // The editor's right edge stays where it was.
  int left = value + LabelLeft() + FLabelCutter;
  // With value 120, LabelLeft 5 and cutter 4 the edge is 129; an editor at 100, 80 wide, moves by
  // 29 and shrinks to 51, still ending at 180.
  int moved = left - editor->x();
  editor->setGeometry(left, editor->y(), std::max(0, editor->width() - moved), editor->height());
}

void TColumnLabelPanel::SetLabelLeft(int value) {
  PanelLabel->move(value, PanelLabel->y());
  SetColumnWidth(FColumnWidth);
}

void TColumnLabelPanel::SetLabelTop(int value) {
  PanelLabel->move(PanelLabel->x(), value);
}

void TColumnLabelPanel::SetLabelCutter(int value) {
  FLabelCutter = value;
  SetColumnWidth(FColumnWidth);
}

void TColumnLabelPanel::SetLabelText(const QString& text) {
  PanelLabel->SetCaption(text);
  // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
  PanelLabel->resize(width(), std::abs(QFontInfo(PanelLabel->font()).pixelSize()) + 4);
}

void TColumnLabelPanel::SetEnabledExt(bool value) {
  if (value == FEnabledExt) return;
  FEnabledExt = value;
  for (QWidget* w : ChildControls()) {
    if (w != PanelLabel) w->setVisible(value);
  }
}

// ---- columns ----

TColumnPanel::TColumnPanel(QWidget* parent) : TLayoutPanel(parent) {
  SetAlign(alLeft);
}

void TColumnPanel::SetWidthPercentage(int value) {
  FWidthPercentage = std::clamp(value, 0, 100);
  // The same bounds are passed again because SetBounds works out the column widths anew, while an
  // unchanged geometry would bring no resize event.
  if (auto* multi = qobject_cast<TMultiColumnPanel*>(parentWidget()))
    multi->SetBounds(multi->x(), multi->y(), multi->width(), multi->height());
}

TMultiColumnPanel::TMultiColumnPanel(QWidget* parent) : TLayoutPanel(parent) {}

void TMultiColumnPanel::SetBounds(int left, int top, int width, int height) {
  if (FAdjustHeight) {
    int h = 0;
    for (QWidget* w : ChildControls()) {
      auto* panel = qobject_cast<TLayoutPanel*>(w);
      if (!panel || panel->isHidden() || !(panel->AutoSize() || panel->Align() == alLeft)) continue;
      h = std::max(h, panel->ContentHeight());
    }
    // Columns needing 80 and 120 with border 2 and bevel 1 give 120 + 6 = 126. A minimum height of
    // that or more keeps the height passed in.
    h += 2 * (BorderWidth() + BevelWidth());
    if (h != height && minimumHeight() < h) height = h;
  }
  setGeometry(left, top, width, height);
  SetColumnWidths();
  ArrangeChildren();
}

void TMultiColumnPanel::resizeEvent(QResizeEvent* e) {
  SetColumnWidths();
  TLayoutPanel::resizeEvent(e);
}

void TMultiColumnPanel::SetColumnWidths() {
  const QList<QWidget*> kids = ChildControls();
  int p = 0, n = 0;
  for (QWidget* w : kids) {
    if (AlignOf(w) != alLeft) continue;
    auto* column = qobject_cast<TColumnPanel*>(w);
    if (column && column->WidthPercentage() > 0) {
      p += column->WidthPercentage();
    } else {
      ++n;
    }
  }
  if ((p == 0 && n == 0) || p > 100) return;
  int inner = width() - 2 * (BorderWidth() + BevelWidth());
  // One share more than there are plain columns, for a column that is not left-aligned.
  int share = (inner - inner * p / 100) / (n + 1);
  for (QWidget* w : kids) {
    if (AlignOf(w) != alLeft) continue;
    auto* column = qobject_cast<TColumnPanel*>(w);
    int wanted = column && column->WidthPercentage() > 0 ? inner * column->WidthPercentage() / 100 : share;
    w->resize(wanted, w->height());
  }
}

}  // namespace tidewell
