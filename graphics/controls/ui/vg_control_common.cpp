#include "graphics/controls/ui/vg_control_common.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "graphics/json/vg_persistence.h"

namespace tidewell {
namespace {

// The drag a control of ours runs (one at a time): the dragged control, what targets get as its source, and
// the control that took its drop and where.
struct TVgControlDrag {
  QPointer<QWidget> Control;
  TObject* Source = nullptr;
  TObject* Target = nullptr;
  QPoint DropPoint;
};
TVgControlDrag& ActiveControlDrag() {
  static TVgControlDrag drag;
  return drag;
}

// The source a drag event carries as the handlers see it: the dragged control's drag object for our own drags,
// a component for anyone else's, null for a drag from outside the program.
TObject* DragSourceOf(const QDropEvent* AEvent) {
  const TVgControlDrag& d = ActiveControlDrag();
  if (AEvent->source() != nullptr && AEvent->source() == d.Control) return d.Source;
  return dynamic_cast<TObject*>(AEvent->source());
}

// Hands the release of the right press that opened a control's popup menu, which the open menu takes, on to
// the control: the press was a right click of the control's all the same. Goes with the menu's closing or that
// release.
class TVgMenuReleaseRelay : public QObject {
 public:
  TVgMenuReleaseRelay(QMenu& AMenu, QWidget& AControl) : QObject(&AMenu), FControl(&AControl) {
    AMenu.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Hide) {
      deleteLater();
    } else if (AEvent->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(AEvent);
      if (m->button() != Qt::RightButton) return false;
      AWatched->removeEventFilter(this);
      deleteLater();
      if (!FControl) return false;
      const QPointF global = m->globalPosition();
      QMouseEvent release(QEvent::MouseButtonRelease, FControl->mapFromGlobal(global), global, Qt::RightButton,
                          m->buttons(), m->modifiers());
      QApplication::sendEvent(FControl, &release);
    }
    return false;
  }

 private:
  QPointer<QWidget> FControl;
};

}  // namespace

// Places its control when the control's parent changes size, from the rules of its Align and Anchors; watches
// the parent (its size), the control (placed anew in code, given another parent).
class TVgPlacementKeeper : public QObject {
 public:
  // A child of the control, so that the parent's aligned controls are found by their keepers; the control's
  // common part deletes it.
  TVgPlacementKeeper(QWidget& AControl, TVgControlCommon& ACommon)
      : QObject(&AControl), FControl(AControl), FCommon(ACommon) {
    AControl.installEventFilter(this);
    Watch(AControl.parentWidget());
    Record();
  }
  ~TVgPlacementKeeper() override {
    FControl.removeEventFilter(this);
    if (FParent) FParent->removeEventFilter(this);
  }

  // The control's place as it is now is the one its anchors keep, for its parent's size now.
  void Record() {
    FRule = FPlaced = FControl.geometry();
    FParentSize = FLastParentSize = FParent ? FParent->size() : QSize();
  }

  // Places the control (and, when it is aligned, every aligned control of its parent) for the parent's size.
  void Apply() {
    if (!FParent) return;
    TakeMoveInCode();
    if (FCommon.Align != 0) {
      AlignChildren(*FParent);
      return;
    }
    const QSize p = FParent->size();
    FLastParentSize = p;
    auto along = [](int AStart, int ALength, int AOld, int ANew, bool ANear, bool AFar, int& APos, int& ASize) {
      APos = AStart;
      ASize = ALength;
      if (ANear && AFar) {
        ASize = std::max(0, ALength + ANew - AOld);
      } else if (AFar) {
        APos = AStart + ANew - AOld;
      } else if (!ANear && AOld > 0) {
        // The centre keeps its share, rounded as a multiply-divide rounds.
        const int centre = AStart + ALength / 2;
        APos = static_cast<int>(std::lround(static_cast<double>(centre) * ANew / AOld)) - ALength / 2;
      }
    };
    const std::uint8_t a = FCommon.Anchors;
    QRect r;
    int pos = 0, size = 0;
    along(FRule.x(), FRule.width(), FParentSize.width(), p.width(), (a & 1) != 0, (a & 4) != 0, pos, size);
    r.setX(pos);
    r.setWidth(size);
    along(FRule.y(), FRule.height(), FParentSize.height(), p.height(), (a & 2) != 0, (a & 8) != 0, pos, size);
    r.setY(pos);
    r.setHeight(size);
    Place(r);
  }

  std::uint8_t Align() const { return FCommon.Align; }
  QWidget& Control() const { return FControl; }

  void Place(const QRect& ARect) {
    FPlaced = ARect;
    if (FControl.geometry() == ARect) return;
    FPlacing = true;
    FControl.setGeometry(ARect);
    FPlacing = false;
  }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AWatched == FParent &&
        (AEvent->type() == QEvent::Resize || (AEvent->type() == QEvent::ContentsRectChange && FCommon.Align != 0))) {
      Apply();
    } else if (AWatched == &FControl) {
      switch (AEvent->type()) {
        case QEvent::Move:
        case QEvent::Resize:
          if (!FPlacing) TakeMoveInCode();
          break;
        case QEvent::ParentChange:
          Watch(FControl.parentWidget());
          Record();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  // A control placed in code since it was last placed here keeps its new place, for the parent's size then.
  void TakeMoveInCode() {
    if (FControl.geometry() == FPlaced) return;
    FRule = FPlaced = FControl.geometry();
    FParentSize = FLastParentSize;
  }

  void Watch(QWidget* AParent) {
    if (FParent == AParent) return;
    if (FParent) FParent->removeEventFilter(this);
    FParent = AParent;
    if (FParent) FParent->installEventFilter(this);
  }

  // Lays out the parent's aligned controls: top strips in the order of their tops, then bottom strips from the
  // bottom up, left and right strips in what is left, and the client control in the rest.
  static void AlignChildren(QWidget& AParent) {
    std::vector<TVgPlacementKeeper*> aligned;
    for (QObject* child : AParent.children()) {
      auto* w = qobject_cast<QWidget*>(child);
      // Hidden on purpose (not only because the parent is not shown yet): it takes no strip.
      if (w == nullptr || w->isWindow() || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        continue;
      for (QObject* c : w->children())
        if (auto* k = dynamic_cast<TVgPlacementKeeper*>(c); k != nullptr && k->Align() != 0) aligned.push_back(k);
    }
    QRect rest = AParent.contentsRect();
    auto ordered = [&](std::uint8_t AAlign, auto ALess) {
      std::vector<TVgPlacementKeeper*> list;
      for (TVgPlacementKeeper* k : aligned)
        if (k->Align() == AAlign) list.push_back(k);
      std::stable_sort(list.begin(), list.end(), ALess);
      return list;
    };
    const auto geometry = [](TVgPlacementKeeper* k) { return k->Control().geometry(); };
    for (TVgPlacementKeeper* k : ordered(1, [&](auto*a, auto*b) { return geometry(a).top() < geometry(b).top(); })) {
      const int h = geometry(k).height();
      k->Place(QRect(rest.left(), rest.top(), rest.width(), h));
      rest.setTop(rest.top() + h);
    }
    for (TVgPlacementKeeper* k :
         ordered(2, [&](auto*a, auto*b) { return geometry(a).bottom() > geometry(b).bottom(); })) {
      const int h = geometry(k).height();
      k->Place(QRect(rest.left(), rest.bottom() + 1 - h, rest.width(), h));
      rest.setBottom(rest.bottom() - h);
    }
    for (TVgPlacementKeeper* k : ordered(3, [&](auto*a, auto*b) { return geometry(a).left() < geometry(b).left(); })) {
      const int w = geometry(k).width();
      k->Place(QRect(rest.left(), rest.top(), w, std::max(0, rest.height())));
      rest.setLeft(rest.left() + w);
    }
    for (TVgPlacementKeeper* k :
         ordered(4, [&](auto*a, auto*b) { return geometry(a).right() > geometry(b).right(); })) {
      const int w = geometry(k).width();
      k->Place(QRect(rest.right() + 1 - w, rest.top(), w, std::max(0, rest.height())));
      rest.setRight(rest.right() - w);
    }
    for (TVgPlacementKeeper* k : ordered(5, [](auto*, auto*) { return false; }))
      k->Place(QRect(rest.topLeft(), QSize(std::max(0, rest.width()), std::max(0, rest.height()))));
    for (TVgPlacementKeeper* k : aligned) k->FLastParentSize = AParent.size();
  }

  QWidget& FControl;
  TVgControlCommon& FCommon;
  QPointer<QWidget> FParent;
  QRect FRule;            // the control's place the anchors keep
  QSize FParentSize;      // the parent's size that place belongs to
  QSize FLastParentSize;  // the parent's size when the control was last placed
  QRect FPlaced;          // where the control was last placed (or found)
  bool FPlacing = false;
};

TVgControlCommon::~TVgControlCommon() {
  delete FPlacement;
}

void TVgControlCommon::SetAlign(QWidget& AControl, std::uint8_t AValue) {
  if (Align == AValue && (AValue == 0 || FPlacement != nullptr)) return;
  Align = AValue;
  UpdatePlacement(AControl);
  if (FPlacement != nullptr && Align != 0) FPlacement->Apply();
}

void TVgControlCommon::SetAnchors(QWidget& AControl, std::uint8_t AValue) {
  Anchors = AValue;
  UpdatePlacement(AControl);
  // The distances to keep are those the control has now.
  if (FPlacement != nullptr) FPlacement->Record();
}

namespace {

// The place last read for a control from a description, kept on the control itself so that its siblings can
// see it.
constexpr const char* kTabPlaceGiven = "tidewellTabPlace";

// The parent's controls in the order Tab visits them now. Every control has a place whether or not the focus
// stops at it now: its TabStop may be read after its place, and a container the focus passes by still holds
// the controls Tab visits at its place.
std::vector<QWidget*> TabSiblings(const QWidget& AParent) {
  std::vector<QWidget*> siblings;
  for (QWidget* w = AParent.nextInFocusChain(); w != nullptr && w != &AParent; w = w->nextInFocusChain())
    if (w->parentWidget() == &AParent && !w->isWindow()) siblings.push_back(w);
  return siblings;
}

// True when each of these controls has been given a place of its own among them (no two the same).
bool EachGivenAPlaceOfItsOwn(const std::vector<QWidget*>& AControls) {
  std::vector<bool> taken(AControls.size(), false);
  for (const QWidget* w : AControls) {
    bool ok = false;
    const int place = w->property(kTabPlaceGiven).toInt(&ok);
    if (!ok || place < 0 || static_cast<std::size_t>(place) >= AControls.size() || taken[place]) return false;
    taken[place] = true;
  }
  return true;
}

}  // namespace

std::int32_t TVgControlCommon::GetTabOrder(const QWidget& AControl) const {
  const QWidget* parent = AControl.parentWidget();
  if (parent == nullptr) return TabOrder;
  const std::vector<QWidget*> siblings = TabSiblings(*parent);
  const auto it = std::find(siblings.begin(), siblings.end(), &AControl);
  return it != siblings.end() ? static_cast<std::int32_t>(it - siblings.begin()) : -1;
}

void TVgControlCommon::SetTabOrder(QWidget& AControl, std::int32_t AValue) {
  PlaceInTabRound(AControl, AValue, TVgPersistence::Reading());
}

void TVgControlCommon::PlaceInTabRound(QWidget& AControl, std::int32_t AValue, bool ARead) {
  TabOrder = AValue;
  // Only places read from descriptions are remembered: a form's saves are read back one control at a time.
  AControl.setProperty(kTabPlaceGiven, ARead ? QVariant(AValue) : QVariant());
  QWidget* parent = AControl.parentWidget();
  // A control without a parent yet takes its place when it is given one.
  FTabOrderPending = parent == nullptr && AValue >= 0;
  FTabOrderPendingRead = ARead;
  if (parent == nullptr) return;
  std::vector<QWidget*> siblings = TabSiblings(*parent);
  // A place the program writes moves this control alone; the places read before it are history now, and
  // sorting by them would move controls the program never touched.
  if (!ARead)
    for (QWidget* w : siblings) w->setProperty(kTabPlaceGiven, QVariant());
  if (AValue < 0) return;
  // The parent's other controls in the order Tab visits them now, and this one put in at its place; or, when
  // each control has a place of its own read, the controls in those places.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), &AControl), siblings.end());
  siblings.insert(siblings.begin() + std::min<std::size_t>(static_cast<std::size_t>(AValue), siblings.size()),
                  &AControl);
  if (ARead && EachGivenAPlaceOfItsOwn(siblings))
    std::sort(siblings.begin(), siblings.end(), [](const QWidget* a, const QWidget* b) {
      return a->property(kTabPlaceGiven).toInt() < b->property(kTabPlaceGiven).toInt();
    });
  // Each control is followed by the controls inside it, as Tab visits them now (a control whose focus goes to
  // a control of its own moves that with it itself).
  std::vector<QWidget*> order;
  for (QWidget* s : siblings) {
    order.push_back(s);
    if (s->focusProxy() != nullptr) continue;
    for (QWidget* w = s->nextInFocusChain(); w != nullptr && w != s; w = w->nextInFocusChain())
      if (!w->isWindow() && s->isAncestorOf(w)) order.push_back(w);
  }
  if (order.size() < 2) return;
  // The framework moves no control that takes no focus: such a control is given Tab's focus while it moves
  // (which leaves its place in the round alone) and its own policy back after.
  std::vector<std::pair<QWidget*, Qt::FocusPolicy>> lifted;
  for (QWidget* w : order)
    if (w->focusPolicy() == Qt::NoFocus && w->focusProxy() == nullptr) {
      lifted.emplace_back(w, w->focusPolicy());
      w->setFocusPolicy(Qt::TabFocus);
    }
  // The framework refuses a move that leaves Tab's round as it is (the last control before the first): the
  // first is put first by two moves, and the rest after it.
  QWidget* first = nullptr;
  for (QWidget* w = parent->nextInFocusChain(); w != nullptr && w != parent && first == nullptr;
       w = w->nextInFocusChain())
    if (std::find(order.begin(), order.end(), w) != order.end()) first = w;
  if (first != nullptr && first != order.front()) {
    QWidget::setTabOrder(first, order.front());
    QWidget::setTabOrder(order.front(), first);
  }
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  for (const auto& [w, policy] : lifted) w->setFocusPolicy(policy);
}

void TVgControlCommon::UpdatePlacement(QWidget& AControl) {
  const bool placed = Align != 0 || Anchors != 0b0011;
  if (placed && FPlacement == nullptr) {
    FPlacement = new TVgPlacementKeeper(AControl, *this);
  } else if (!placed && FPlacement != nullptr) {
    delete FPlacement;
    FPlacement = nullptr;
  }
}

void TVgControlCommon::StartDrag(QWidget& AControl, TObject& ASender, const std::function<bool(QEvent*)>& AInherited) {
  FPressed = false;  // the release ends the drag, not a click
  FClicked = false;
  QPointer<QWidget> alive(&AControl);
  {
    // The control's press is over before the drag runs: a window system that runs the drag keeps the mouse (and
    // its release) until the drop while events go on, and a press left standing that long would repeat. Its own
    // release handling hears of it far outside the control, where nothing of it is clicked.
    const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
    QMouseEvent release(QEvent::MouseButtonRelease, away, AControl.mapToGlobal(away), Qt::LeftButton,
                        QGuiApplication::mouseButtons() & ~Qt::LeftButton, QGuiApplication::keyboardModifiers());
    AInherited(&release);
  }
  if (!alive) return;
  TObject* dragObject = nullptr;
  Raise<TObject*&>("OnStartDrag", &ASender, dragObject);
  if (!alive) return;
  TVgControlDrag& d = ActiveControlDrag();
  d = TVgControlDrag{&AControl, dragObject != nullptr ? dragObject : &ASender, nullptr, {}};
  QPointer<QDrag> drag = new QDrag(&AControl);
  auto* mime = new QMimeData;
  mime->setData("application/x-tidewell-control", QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  if (drag) drag->deleteLater();
  TObject* target = d.Target;
  const QPoint at = d.DropPoint;
  d = TVgControlDrag{};
  if (!alive) return;
  // A window system that ran the drag took its release; one that did not (nothing to drop on) leaves the button
  // down, and its release ends the drag here: no click, no mouse-up.
  if ((QGuiApplication::mouseButtons() & Qt::LeftButton) != 0) FEaten |= Qt::LeftButton;
  Raise<TObject*, int, int>("OnEndDrag", &ASender, target, at.x(), at.y());
}

bool TVgControlCommon::RaiseMouseActivate(TObject& ASender, QMouseEvent* AEvent, int AHitTest) {
  const QPoint p = AEvent->position().toPoint();
  TVgMouseActivate answer = maDefault;
  if (!Raise<Qt::MouseButton, Qt::KeyboardModifiers, int, int, int, TVgMouseActivate&>(
          "OnMouseActivate", &ASender, AEvent->button(), AEvent->modifiers(), p.x(), p.y(), AHitTest, answer))
    return false;
  if (answer != maActivateAndEat && answer != maNoActivateAndEat) return false;
  FEaten |= AEvent->button();
  return true;
}

bool TVgControlCommon::RaiseEvents(QWidget& AControl, TObject& ASender, QEvent* AEvent,
                                   const std::function<bool(QEvent*)>& AInherited) {
  using Mods = Qt::KeyboardModifiers;
  TObject* sender = &ASender;
  // A key or mouse event a child left unhandled goes on to its parent: it was the child's, and the parent
  // raises nothing for it (the framework hands input to the one control it is meant for).
  switch (AEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr) focus = AControl.window()->focusWidget();
      if (focus != nullptr && focus != &AControl && AControl.isAncestorOf(focus)) return AInherited(AEvent);
      // Before the control: a handler that clears the key keeps it from the control.
      auto* k = static_cast<QKeyEvent*>(AEvent);
      int key = k->key();
      const bool down = AEvent->type() == QEvent::KeyPress;
      if (Raise<int&, Mods>(down ? "OnKeyDown" : "OnKeyUp", sender, key, k->modifiers()) && key == 0) {
        AEvent->accept();
        return true;
      }
      if (down && k->text().size() == 1) {
        char16_t ch = k->text().at(0).unicode();
        if (Raise<char16_t&>("OnKeyPress", sender, ch) && ch == 0) {
          AEvent->accept();
          return true;
        }
      }
      return AInherited(AEvent);
    }
    case QEvent::ToolTip: {
      const std::string shortHint = Hint.substr(0, Hint.find('|'));
      if (!ShowHint || shortHint.empty()) return AInherited(AEvent);
      QToolTip::showText(static_cast<QHelpEvent*>(AEvent)->globalPos(), QString::fromStdString(shortHint), &AControl);
      AEvent->accept();
      return true;
    }
    case QEvent::ContextMenu: {
      if (AControl.childAt(static_cast<QContextMenuEvent*>(AEvent)->pos()) != nullptr) return AInherited(AEvent);
      auto* c = static_cast<QContextMenuEvent*>(AEvent);
      bool handled = false;
      if (Raise<const QPoint&, bool&>("OnContextPopup", sender, c->pos(), handled) && handled) {
        AEvent->accept();
        return true;
      }
      // The control's popup menu opens where the mouse was clicked (or the menu key asked for it).
      if (auto* menu = dynamic_cast<QMenu*>(PopupMenu.Get()); menu != nullptr && AControl.isEnabled()) {
        // Opened by a right press still held: the menu takes its release, which is the control's right click.
        if (c->reason() == QContextMenuEvent::Mouse && FPressed &&
            (QGuiApplication::mouseButtons() & Qt::RightButton) != 0)
          new TVgMenuReleaseRelay(*menu, AControl);
        menu->popup(c->globalPos());
        AEvent->accept();
        return true;
      }
      return AInherited(AEvent);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Before the control: a handler may answer that the press is eaten, then neither the control nor the
      // mouse events see it or its release. Activating the window and focusing stay the window system's.
      auto* m = static_cast<QMouseEvent*>(AEvent);
      // A release waited for that never came (it went to a drag) is waited for no more.
      FEaten &= ~m->button();
      const QPoint p = m->position().toPoint();
      if (AControl.childAt(p) != nullptr) break;
      if (RaiseMouseActivate(ASender, m, 1)) {
        AEvent->accept();
        return true;
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      if (Events.find("OnDragOver") == Events.end()) return AInherited(AEvent);
      auto* e = static_cast<QDragMoveEvent*>(AEvent);
      const QPoint p = e->position().toPoint();
      const bool enter = AEvent->type() == QEvent::DragEnter;
      FDragOverSource = DragSourceOf(e);
      FDragOverPoint = p;
      bool accept = true;
      Raise<TObject*, int, int, TVgDragState, bool&>("OnDragOver", sender, FDragOverSource, p.x(), p.y(),
                                                     enter ? dsDragEnter : dsDragMove, accept);
      FDropAccepted = accept;
      // The entering drag is always taken, so that the handler is asked again as it moves; whether a drop may
      // happen is the last answer's.
      if (accept) {
        e->acceptProposedAction();
      } else if (enter) {
        e->accept();
        e->setDropAction(Qt::IgnoreAction);
      } else {
        e->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      if (Events.find("OnDragOver") == Events.end()) return AInherited(AEvent);
      {
        bool accept = false;
        Raise<TObject*, int, int, TVgDragState, bool&>("OnDragOver", sender, FDragOverSource, FDragOverPoint.x(),
                                                       FDragOverPoint.y(), dsDragLeave, accept);
      }
      FDragOverSource = nullptr;
      FDropAccepted = false;
      AEvent->accept();
      return true;
    case QEvent::Drop: {
      if (Events.find("OnDragOver") == Events.end()) return AInherited(AEvent);
      auto* e = static_cast<QDropEvent*>(AEvent);
      if (!FDropAccepted) {
        e->ignore();
        return true;
      }
      FDropAccepted = false;
      FDragOverSource = nullptr;
      const QPoint p = e->position().toPoint();
      TVgControlDrag& d = ActiveControlDrag();
      if (e->source() != nullptr && e->source() == d.Control) {
        d.Target = sender;
        d.DropPoint = p;
      }
      e->acceptProposedAction();
      Raise<TObject*, int, int>("OnDragDrop", sender, DragSourceOf(e), p.x(), p.y());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if ((FEaten & static_cast<QMouseEvent*>(AEvent)->button()) != 0) {
        FEaten &= ~static_cast<QMouseEvent*>(AEvent)->button();
        AEvent->accept();
        return true;
      }
      break;
    default:
      break;
  }
  // The rest after the control's own handling; a handler (the control's or the user's) may destroy it.
  QPointer<QWidget> alive(&AControl);
  FPressKept = false;
  const bool result = AInherited(AEvent);
  const bool pressKept = std::exchange(FPressKept, false);
  if (!alive) return result;
  auto mouse = [](QEvent* e) {
    auto* m = static_cast<QMouseEvent*>(e);
    return std::pair{m, m->position().toPoint()};
  };
  switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
      const auto [m, p] = mouse(AEvent);
      if (AControl.childAt(p) != nullptr) break;
      FPressed = true;
      if (m->button() == Qt::LeftButton) {
        FClicked = true;
        FDragArmed = DragMode == dmAutomatic && !pressKept;
        FDragStart = p;
      }
      Raise<Qt::MouseButton, Mods, int, int>("OnMouseDown", sender, m->button(), m->modifiers(), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonDblClick: {
      const auto [m, p] = mouse(AEvent);
      if (AControl.childAt(p) != nullptr) break;
      FPressed = true;
      // The second press of a double click: no click follows its release.
      if (m->button() == Qt::LeftButton) {
        FClicked = false;
        Raise("OnDblClick", sender);
        if (!alive) return result;
      }
      Raise<Qt::MouseButton, Mods, int, int>("OnMouseDown", sender, m->button(), m->modifiers(), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto [m, p] = mouse(AEvent);
      FDragArmed = false;
      if (!FPressed) break;  // the press was a child's
      FPressed = m->buttons() != Qt::NoButton;
      const Qt::MouseButton button = m->button();
      const Mods mods = m->modifiers();
      if (button == Qt::LeftButton && FClicked) {
        FClicked = false;
        if (AControl.rect().contains(p)) {
          Raise("OnClick", sender);
          if (!alive) return result;
        }
      }
      Raise<Qt::MouseButton, Mods, int, int>("OnMouseUp", sender, button, mods, p.x(), p.y());
      break;
    }
    case QEvent::MouseMove: {
      const auto [m, p] = mouse(AEvent);
      // A drag that started on a child stays the child's, wherever the mouse goes.
      if (m->buttons() != Qt::NoButton ? !FPressed : AControl.childAt(p) != nullptr) break;
      Raise<Mods, int, int>("OnMouseMove", sender, m->modifiers(), p.x(), p.y());
      if (!alive) return result;
      if (FDragArmed && (m->buttons() & Qt::LeftButton) != 0 && DragMode == dmAutomatic &&
          (p - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
        FDragArmed = false;
        StartDrag(AControl, ASender, AInherited);
      }
      break;
    }
    case QEvent::Enter:
      Raise("OnMouseEnter", sender);
      break;
    case QEvent::Leave:
      Raise("OnMouseLeave", sender);
      break;
    case QEvent::Resize:
      Raise("OnResize", sender);
      break;
    case QEvent::FocusIn:
      Raise("OnEnter", sender);
      break;
    case QEvent::FocusOut:
      Raise("OnExit", sender);
      break;
    case QEvent::ParentChange:
      if (FTabOrderPending && AControl.parentWidget() != nullptr)
        PlaceInTabRound(AControl, TabOrder, FTabOrderPendingRead);
      break;
    default:
      break;
  }
  return result;
}

void TVgComponentReference::Set(TComponent* AValue) {
  if (FTarget == AValue) return;
  if (FTarget != nullptr) RemoveFreeNotification(FTarget);
  FTarget = AValue;
  if (FTarget != nullptr) FreeNotification(FTarget);
}

void TVgComponentReference::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
}

void TVgSizeConstraints::Bind(QWidget* AControl) {
  if (FControl == AControl) return;
  FControl = AControl;
  if (FControl == nullptr) return;
  // Limits given before there was a control to hold them; the rest stay as the control has them.
  for (TKind k : {kMinWidth, kMinHeight, kMaxWidth, kMaxHeight})
    if (FValues[k] > 0) Set(k, FValues[k]);
}

std::int32_t TVgSizeConstraints::Get(TKind AKind) const {
  if (FControl == nullptr || FHeld) return FValues[AKind];
  auto limit = [](int v) { return v >= QWIDGETSIZE_MAX ? 0 : v; };
  switch (AKind) {
    case kMaxHeight:
      return limit(FControl->maximumHeight());
    case kMaxWidth:
      return limit(FControl->maximumWidth());
    case kMinHeight:
      return FControl->minimumHeight();
    case kMinWidth:
      return FControl->minimumWidth();
  }
  return 0;
}

void TVgSizeConstraints::Set(TKind AKind, std::int32_t AValue) {
  FValues[AKind] = AValue;
  if (FHeld) {
    if (OnHeldLimitsChanged) OnHeldLimitsChanged();
    return;
  }
  if (FControl == nullptr) return;
  const int lower = std::max(AValue, 0);
  const int upper = AValue > 0 ? std::min(AValue, QWIDGETSIZE_MAX) : QWIDGETSIZE_MAX;
  switch (AKind) {
    case kMaxHeight:
      FControl->setMaximumHeight(upper);
      break;
    case kMaxWidth:
      FControl->setMaximumWidth(upper);
      break;
    case kMinHeight:
      FControl->setMinimumHeight(std::min(lower, QWIDGETSIZE_MAX));
      break;
    case kMinWidth:
      FControl->setMinimumWidth(std::min(lower, QWIDGETSIZE_MAX));
      break;
  }
}

QSize TVgSizeConstraints::Constrain(QSize ASize) const {
  int w = ASize.width(), h = ASize.height();
  if (const int v = Get(kMaxWidth); v > 0) w = std::min(w, v);
  if (const int v = Get(kMaxHeight); v > 0) h = std::min(h, v);
  w = std::max(w, static_cast<int>(Get(kMinWidth)));
  h = std::max(h, static_cast<int>(Get(kMinHeight)));
  return {w, h};
}

void TVgSizeConstraints::Hold(std::optional<QSize> ASize) {
  if (FControl == nullptr) return;
  if (ASize) {
    // The limits as they stand become the ones kept while the control is held.
    if (!FHeld)
      for (TKind k : {kMinWidth, kMinHeight, kMaxWidth, kMaxHeight}) FValues[k] = Get(k);
    FHeld = ASize;
    FControl->setMinimumSize(*ASize);
    FControl->setMaximumSize(*ASize);
    return;
  }
  if (!FHeld) return;
  FHeld.reset();
  // Every limit as given (none for 0), the largest first so that the smallest never exceeds it.
  FControl->setMinimumSize(0, 0);
  FControl->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  for (TKind k : {kMaxWidth, kMaxHeight, kMinWidth, kMinHeight}) Set(k, FValues[k]);
}

void TVgPadding::Bind(QWidget* AControl) {
  if (FControl == AControl) return;
  FControl = AControl;
  Apply();
}

void TVgPadding::Set(TSide ASide, std::int32_t AValue) {
  if (FValues[ASide] == AValue) return;
  FValues[ASide] = AValue;
  Apply();
}

void TVgPadding::Apply() {
  if (FControl == nullptr) return;
  const auto room = [this](TSide s) { return std::max(FValues[s], 0); };
  // The control's aligned controls hear of it (their keepers watch its contents rectangle) and move in.
  FControl->setContentsMargins(room(kLeft), room(kTop), room(kRight), room(kBottom));
}

void TVgTouchManager::Bind(QWidget* AControl) {
  if (FControl == AControl) return;
  FControl = AControl;
  Apply();
}

void TVgTouchManager::SetInteractiveGestures(std::uint8_t AValue) {
  if (FGestures == AValue) return;
  FGestures = AValue;
  Apply();
}

void TVgTouchManager::Apply() {
  if (FControl == nullptr) return;
  const auto takes = [this](TGesture g) { return (FGestures & (1u << g)) != 0; };
  const auto grab = [this](Qt::GestureType AType, bool AOn) {
    if (AOn) {
      FControl->grabGesture(AType);
    } else {
      FControl->ungrabGesture(AType);
    }
  };
  grab(Qt::PinchGesture, takes(igZoom) || takes(igRotate));
  grab(Qt::PanGesture, takes(igPan));
  FControl->setAttribute(Qt::WA_AcceptTouchEvents, FGestures != 0);
}

void RegisterControlCommonClasses() {
  using S = TVgSizeConstraints;
  RegisterVgClass<S>("TSizeConstraints", "TPersistent")
      .Ordinal(
          "MaxHeight", tkInteger, "TConstraintSize", [](const S& o) { return static_cast<std::int32_t>(o.MaxHeight); },
          [](auto& o, std::int32_t v) { o.MaxHeight = v; })
      .Ordinal(
          "MaxWidth", tkInteger, "TConstraintSize", [](const S& o) { return static_cast<std::int32_t>(o.MaxWidth); },
          [](auto& o, std::int32_t v) { o.MaxWidth = v; })
      .Ordinal(
          "MinHeight", tkInteger, "TConstraintSize", [](const S& o) { return static_cast<std::int32_t>(o.MinHeight); },
          [](auto& o, std::int32_t v) { o.MinHeight = v; })
      .Ordinal(
          "MinWidth", tkInteger, "TConstraintSize", [](const S& o) { return static_cast<std::int32_t>(o.MinWidth); },
          [](auto& o, std::int32_t v) { o.MinWidth = v; });
  using P = TVgPadding;
  RegisterVgClass<P>("TPadding", "TPersistent")
      .Ordinal(
          "Left", tkInteger, "Integer", [](const P& o) { return static_cast<std::int32_t>(o.Left); },
          [](auto& o, std::int32_t v) { o.Left = v; })
      .Ordinal(
          "Top", tkInteger, "Integer", [](const P& o) { return static_cast<std::int32_t>(o.Top); },
          [](auto& o, std::int32_t v) { o.Top = v; })
      .Ordinal(
          "Right", tkInteger, "Integer", [](const P& o) { return static_cast<std::int32_t>(o.Right); },
          [](auto& o, std::int32_t v) { o.Right = v; })
      .Ordinal(
          "Bottom", tkInteger, "Integer", [](const P& o) { return static_cast<std::int32_t>(o.Bottom); },
          [](auto& o, std::int32_t v) { o.Bottom = v; });
  using T = TVgTouchManager;
  RegisterVgClass<T>("TTouchManager", "TPersistent")
      .Set("InteractiveGestures", "TInteractiveGestures", {"igZoom", "igPan", "igRotate"}, &T::InteractiveGestures,
           &T::SetInteractiveGestures);
}

std::string_view ControlEventTypeName(std::string_view AEvent) {
  static const std::map<std::string_view, std::string_view, std::less<>> types = {
      {"OnMouseUp", "TMouseEvent"},       {"OnMouseDown", "TMouseEvent"},
      {"OnMouseMove", "TMouseMoveEvent"}, {"OnMouseActivate", "TMouseActivateEvent"},
      {"OnDragDrop", "TDragDropEvent"},   {"OnDragOver", "TDragOverEvent"},
      {"OnStartDrag", "TStartDragEvent"}, {"OnEndDrag", "TEndDragEvent"},
      {"OnEndDock", "TEndDragEvent"},     {"OnStartDock", "TStartDockEvent"},
      {"OnDockDrop", "TDockDropEvent"},   {"OnDockOver", "TDockOverEvent"},
      {"OnUnDock", "TUnDockEvent"},       {"OnGetSiteInfo", "TGetSiteInfoEvent"},
      {"OnCanResize", "TCanResizeEvent"}, {"OnContextPopup", "TContextPopupEvent"},
      {"OnKeyDown", "TKeyEvent"},         {"OnKeyUp", "TKeyEvent"},
      {"OnKeyPress", "TKeyPressEvent"},   {"OnGesture", "TGestureEvent"},
  };
  const auto it = types.find(AEvent);
  return it == types.end() ? std::string_view("TNotifyEvent") : it->second;
}

}  // namespace tidewell
