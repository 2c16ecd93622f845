#include "graphics/controls/ui/vg_control_common.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <algorithm>

namespace tidewell {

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
      const QPoint p = m->position().toPoint();
      if (AControl.childAt(p) != nullptr) break;
      TVgMouseActivate answer = maDefault;
      if (Raise<Qt::MouseButton, Mods, int, int, int, TVgMouseActivate&>("OnMouseActivate", sender, m->button(),
                                                                         m->modifiers(), p.x(), p.y(), 1, answer) &&
          (answer == maActivateAndEat || answer == maNoActivateAndEat)) {
        FEaten |= m->button();
        AEvent->accept();
        return true;
      }
      break;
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
  const bool result = AInherited(AEvent);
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
      if (m->button() == Qt::LeftButton) FClicked = true;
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
  if (FControl == nullptr) return FValues[AKind];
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
          "Left", tkInteger, "Integer", [](const P& o) { return o.Left; }, [](auto& o, std::int32_t v) { o.Left = v; })
      .Ordinal(
          "Top", tkInteger, "Integer", [](const P& o) { return o.Top; }, [](auto& o, std::int32_t v) { o.Top = v; })
      .Ordinal(
          "Right", tkInteger, "Integer", [](const P& o) { return o.Right; },
          [](auto& o, std::int32_t v) { o.Right = v; })
      .Ordinal(
          "Bottom", tkInteger, "Integer", [](const P& o) { return o.Bottom; },
          [](auto& o, std::int32_t v) { o.Bottom = v; });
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
