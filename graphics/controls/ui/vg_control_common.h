#pragma once

// The properties every smooth control publishes beside its own: placement (Align, Anchors, Constraints,
// Padding), hints, tab and drag settings and the handlers of the common events. Visible, Enabled and TabStop
// are the widget's own state; the rest is kept here so that a window description written and read back
// loses nothing. Events are bound only by name on reading; an unbound one is written as null. A control hands
// its events to RaiseEvents, which raises the bound common events where the framework raises them.

#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "graphics/json/vg_classes.h"
#include "graphics/json/vg_rtti.h"

namespace tidewell {

// The smallest and largest size of a control (0: no limit), applied to the control it is bound to. Once bound,
// the object is a view of the control's limits: reading a limit reads the control's (however it was set, here or
// on the widget in code) and writing one applies it to the control at once.
class TVgSizeConstraints : public TPersistent {
  TW_VG_CLASS()
 public:
  enum TKind : std::uint8_t { kMaxHeight, kMaxWidth, kMinHeight, kMinWidth };
  // One limit, read and written as an integer.
  class TLimit {
   public:
    TLimit(const TLimit&) = default;
    operator std::int32_t() const { return FOwner->Get(FKind); }
    TLimit& operator=(std::int32_t AValue) {
      FOwner->Set(FKind, AValue);
      return *this;
    }
    TLimit& operator=(const TLimit& AOther) { return *this = static_cast<std::int32_t>(AOther); }

   private:
    friend class TVgSizeConstraints;
    TLimit(TVgSizeConstraints* AOwner, TKind AKind) : FOwner(AOwner), FKind(AKind) {}
    TVgSizeConstraints* FOwner;
    TKind FKind;
  };

  TVgSizeConstraints() = default;
  TVgSizeConstraints(const TVgSizeConstraints&) = delete;
  TVgSizeConstraints& operator=(const TVgSizeConstraints&) = delete;

  TLimit MaxHeight{this, kMaxHeight}, MaxWidth{this, kMaxWidth}, MinHeight{this, kMinHeight}, MinWidth{this, kMinWidth};
  // Binds the control whose size the limits hold. On the first binding a limit given here before (non-zero) is
  // applied to the control; the others stay as the control has them, so that binding never lifts a limit the
  // control already has.
  void Bind(QWidget* AControl);
  std::int32_t Get(TKind AKind) const;
  void Set(TKind AKind, std::int32_t AValue);

  // Holds the bound control at one size (a control that fits itself to its contents): its smallest and largest
  // size become that size, so that any other size given in code, shown or hidden, stays out. The limits read
  // and written here stay the ones given, and are the control's again once it is let go (nullopt). The size
  // given is within those limits (Constrain).
  void Hold(std::optional<QSize> ASize);
  bool Holding() const { return FHeld.has_value(); }
  // A size within the limits given.
  QSize Constrain(QSize ASize) const;
  // Told when a limit is written while the control is held, so that it fits itself again.
  std::function<void()> OnHeldLimitsChanged;

 private:
  QWidget* FControl = nullptr;
  std::int32_t FValues[4] = {0, 0, 0, 0};  // the limits while no control is bound, or while it is held
  std::optional<QSize> FHeld;
};

// The room a control keeps free inside its edges, where its aligned controls are not placed. Once bound, it
// holds as the control's contents margins (a negative side keeps no room).
class TVgPadding : public TPersistent {
  TW_VG_CLASS()
 public:
  enum TSide : std::uint8_t { kLeft, kTop, kRight, kBottom };
  // One side, read and written as an integer.
  class TSideValue {
   public:
    TSideValue(const TSideValue&) = default;
    operator std::int32_t() const { return FOwner->FValues[FSide]; }
    TSideValue& operator=(std::int32_t AValue) {
      FOwner->Set(FSide, AValue);
      return *this;
    }
    TSideValue& operator=(const TSideValue& AOther) { return *this = static_cast<std::int32_t>(AOther); }

   private:
    friend class TVgPadding;
    TSideValue(TVgPadding* AOwner, TSide ASide) : FOwner(AOwner), FSide(ASide) {}
    TVgPadding* FOwner;
    TSide FSide;
  };

  TVgPadding() = default;
  TVgPadding(const TVgPadding&) = delete;
  TVgPadding& operator=(const TVgPadding&) = delete;

  TSideValue Left{this, kLeft}, Top{this, kTop}, Right{this, kRight}, Bottom{this, kBottom};
  // Binds the control whose room this is; what was given before holds for it from now on.
  void Bind(QWidget* AControl);
  void Set(TSide ASide, std::int32_t AValue);

 private:
  void Apply();
  QWidget* FControl = nullptr;
  std::int32_t FValues[4] = {0, 0, 0, 0};
};

// The touch gestures a control takes (InteractiveGestures, a set of igZoom, igPan and igRotate). Once bound, the
// control grabs the framework's pinch gesture while it takes zooming or rotating and its pan gesture while it
// takes panning, and accepts touch input while it takes any. None by default: the control's presses and drags
// stay plain mouse input.
class TVgTouchManager : public TPersistent {
  TW_VG_CLASS()
 public:
  enum TGesture : std::uint8_t { igZoom, igPan, igRotate };
  TVgTouchManager() = default;
  TVgTouchManager(const TVgTouchManager&) = delete;
  TVgTouchManager& operator=(const TVgTouchManager&) = delete;

  // Binds the control that takes the gestures; the gestures given before hold for it from now on.
  void Bind(QWidget* AControl);
  std::uint8_t InteractiveGestures() const { return FGestures; }  // bits of TGesture
  void SetInteractiveGestures(std::uint8_t AValue);

 private:
  void Apply();
  QWidget* FControl = nullptr;
  std::uint8_t FGestures = 0;
};

// A handler's answer to a mouse press about to reach the control (OnMouseActivate): the "AndEat" answers
// swallow the press and its release.
enum TVgMouseActivate : std::uint8_t { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };

// Where a drag over a control is (OnDragOver): coming in, going out, moving over it.
enum TVgDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

enum TVgDragMode : std::uint8_t { dmManual, dmAutomatic };

enum TVgBiDiMode : std::uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// A reference to another component of the form (a popup menu, an action): written as that component's name,
// found by name among the root's components when read, and forgotten when that component goes.
class TVgComponentReference : public TComponent {
 public:
  TComponent* Get() const { return FTarget; }
  void Set(TComponent* AValue);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FTarget = nullptr;
};

class TVgPlacementKeeper;

struct TVgControlCommon {
  TVgControlCommon() = default;
  TVgControlCommon(const TVgControlCommon&) = delete;
  TVgControlCommon& operator=(const TVgControlCommon&) = delete;
  ~TVgControlCommon();

  // Where the control goes when its parent changes size (set through SetAlign and SetAnchors to take effect).
  // Aligned (Align not alNone), it fills a strip of its parent: the parents's aligned controls take the top
  // strips (in the order of their tops), the bottom ones, the left and the right ones, each as high (top,
  // bottom) or wide (left, right) as it is, and a client control (alClient) what is left between them. Else it
  // keeps its distance to each edge in Anchors (akLeft 1, akTop 2, akRight 4, akBottom 8), stretching between
  // two opposite ones; with neither of a pair its centre keeps its share of the parent's width or height. The
  // distances are those the control has when its anchors are set or it is placed anew.
  std::uint8_t Align = 0;         // alNone
  std::uint8_t Anchors = 0b0011;  // [akLeft, akTop]
  void SetAlign(QWidget& AControl, std::uint8_t AValue);
  void SetAnchors(QWidget& AControl, std::uint8_t AValue);

  std::uint8_t BiDiMode = bdLeftToRight;
  std::uint8_t DragKind = 0;           // dkDrag
  std::uint8_t DragMode = 0;           // dmManual
  std::int16_t DragCursor = -12;       // crDrag
  std::uint8_t StyleElements = 0b111;  // [seFont, seClient, seBorder]
  // The place last given to the control among its parent's controls as Tab moves the focus (0 first; -1 none).
  // Set through SetTabOrder to take effect (on a control without a parent, once it has one); a place past the
  // last is the last, and the controls after it move on by one. While descriptions are read: when each of a
  // parent's controls has had a place read and no two the same, Tab's round follows those places, so that a
  // form whose controls' places are read back one by one, in whatever order, gets its round back. A place the
  // program writes moves that control alone and ends this for the parent's controls.
  std::int32_t TabOrder = -1;
  void SetTabOrder(QWidget& AControl, std::int32_t AValue);
  // The control's place as it stands: its index among its parent's controls in Tab's round (later places given
  // to other controls move it), or, without a parent, the place it takes once it has one.
  std::int32_t GetTabOrder(const QWidget& AControl) const;
  std::string Hint;
  bool ShowHint = false;
  bool ParentShowHint = true;
  TVgSizeConstraints Constraints;
  TVgPadding Padding;
  TVgTouchManager Touch;
  TVgComponentReference PopupMenu;  // opened on the context-menu request when the component is a QMenu
  std::map<std::string, TVgMethod, std::less<>> Events;

  // Handles one event of the control AControl (Sender ASender): the control's own handling (AInherited) and the
  // bound common events around it. While ShowHint is on, a tooltip request shows Hint (its part before a "|",
  // the short hint) over the control instead; the Mouse and focus events, entering, leaving and resizing are reported
  // after the control has handled them; key events and the context menu before, so that a handler can swallow the key
  // (Key set to 0) or the menu (Handled); a menu request nobody handled opens PopupMenu (opened by a right press,
  // the menu takes the press's release, which still reaches the control as its own). A button going down raises
  // OnMouseActivate before the control sees the press, whose handler may eat it. A left press and its release inside
  // the control raise OnClick between OnMouseDown and OnMouseUp; a double click raises OnDblClick, then OnMouseDown,
  // and its release no click. With DragMode dmAutomatic a left press followed by a move past the drag distance
  // starts a drag of the control: the control's own press ends without a click, then OnStartDrag, the drag, and
  // OnEndDrag when it ends (its release then reaches nobody).
  // While OnDragOver is bound the control accepts drops: OnDragOver as a drag enters, moves over and leaves it,
  // its Accept answer deciding whether a drop is taken, and OnDragDrop on a drop it took. Returns what the
  // control's handling returned (true when a handler swallowed the event).
  bool RaiseEvents(QWidget& AControl, TObject& ASender, QEvent* AEvent, const std::function<bool(QEvent*)>& AInherited);

  // Raises OnMouseActivate for a button going down on the control at a point of this hit test (1: the client
  // area, 2: a caption bar); true when the handler ate the press (its release goes too).
  bool RaiseMouseActivate(TObject& ASender, QMouseEvent* AEvent, int AHitTest);

  // Called by the control while it handles a press it takes for a drag of its own (a resize by the grip, a move):
  // no automatic drag starts from that press, so that its release reaches the control and ends its drag.
  void KeepPress() { FPressKept = true; }

  // Raises the bound event AName with these arguments after the sender; a method taking other arguments is
  // not called. True when a handler ran. The argument types are given: Raise<int&, Qt::KeyboardModifiers>(...).
  template <class... Args>
  bool Raise(std::string_view AName, TObject* ASender, std::type_identity_t<Args>... AArgs) const {
    const auto it = Events.find(AName);
    if (it == Events.end()) return false;
    const TVgMethod& m = it->second;
    if constexpr (sizeof...(Args) == 0) {
      if (!m.Assigned()) return false;
      m(ASender);
      return true;
    } else {
      if (m.Code == nullptr || m.Data == nullptr) return false;
      const auto* f = m.Code->template Typed<Args...>();
      if (f == nullptr) return false;
      (*f)(*m.Data, ASender, std::forward<Args>(AArgs)...);
      return true;
    }
  }

 private:
  // Runs a drag of the control (DragMode dmAutomatic) with its start and end events. The drag takes the press's
  // release, so the control's own release handling (AInherited) is given one away from it before the drag runs:
  // its press ends (a repeat stops, a grab goes) without a click.
  void StartDrag(QWidget& AControl, TObject& ASender, const std::function<bool(QEvent*)>& AInherited);

  bool FPressed = false;              // a button went down on the control itself (not on a child)
  bool FDragArmed = false;            // a left press of an automatic drag waits for the mouse to move far enough
  bool FPressKept = false;            // the control took the press being handled for a drag of its own
  bool FTabOrderPending = false;      // TabOrder was set while the control had no parent
  bool FTabOrderPendingRead = false;  // and was read from a description
  void PlaceInTabRound(QWidget& AControl, std::int32_t AValue, bool ARead);
  QPoint FDragStart;
  bool FDropAccepted = false;          // the last OnDragOver answer of the drag over the control
  TObject* FDragOverSource = nullptr;  // and the source and point it was asked with
  QPoint FDragOverPoint;
  bool FClicked = false;                     // a left press on the control waits for its release
  Qt::MouseButtons FEaten;                   // presses an OnMouseActivate handler swallowed: their releases go too
  TVgPlacementKeeper* FPlacement = nullptr;  // while Align or Anchors place the control
  void UpdatePlacement(QWidget& AControl);
};

// The arguments the common events carry after the sender, as a published method of the form takes them:
//   OnMouseDown, OnMouseUp (TMouseEvent): Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y
//   OnMouseMove (TMouseMoveEvent): Qt::KeyboardModifiers Shift, int X, int Y
//   OnKeyDown, OnKeyUp (TKeyEvent): int& Key (the Qt key; 0 swallows it), Qt::KeyboardModifiers Shift
//   OnKeyPress (TKeyPressEvent): char16_t& Key (the character typed; 0 swallows it)
//   OnContextPopup (TContextPopupEvent): const QPoint& MousePos, bool& Handled (else PopupMenu opens)
//   OnCanResize (TCanResizeEvent): int& NewWidth, int& NewHeight, bool& Resize; raised by the panel before each new
//     size it takes while shown (from code, its anchors or its grip)
//   OnMouseActivate (TMouseActivateEvent): Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y,
//     int HitTest (1: the client area, 2: a caption bar), TVgMouseActivate& MouseActivate; raised as a button goes
//     down on the control
//   OnStartDrag (TStartDragEvent): TObject*& DragObject (what drop targets get as the source; the control when
//     left null)
//   OnEndDrag (TEndDragEvent): TObject* Target (the control that took the drop, null when none did), int X, int Y
//     (the drop's point in the target)
//   OnDragOver (TDragOverEvent): TObject* Source, int X, int Y, TVgDragState State, bool& Accept (true unless the
//     handler refuses; the source is the dragged control or its drag object, null for a drag from elsewhere)
//   OnDragDrop (TDragDropEvent): TObject* Source, int X, int Y
//   OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnResize, OnEnter, OnExit: the sender only.

// Registers the two helper classes once.
void RegisterControlCommonClasses();

// The event type a common event is published with.
std::string_view ControlEventTypeName(std::string_view AEvent);

// Publishes the listed common properties and events of class C, whose state other than the widget's lives in
// the member AField.
template <class C>
TVgClassBuilder<C>& PublishControlCommon(TVgClassBuilder<C>& B, TVgControlCommon C::*AField,
                                         std::initializer_list<std::string_view> ANames) {
  auto common = [AField](const C& c) -> TVgControlCommon& { return const_cast<C&>(c).*AField; };
  for (std::string_view n : ANames) {
    const std::string name(n);
    if (name == "Visible") {
      // Shown unless hidden on purpose: a control not yet placed on a shown window still counts as visible.
      B.Boolean(
          name, [](const C& c) { return !(c.isHidden() && c.testAttribute(Qt::WA_WState_ExplicitShowHide)); },
          [](C& c, bool v) {
            if (!v) {
              c.hide();
            } else if (c.isHidden() && c.testAttribute(Qt::WA_WState_ExplicitShowHide)) {
              c.show();
            }
          });
    } else if (name == "Enabled") {
      B.Boolean(
          name, [](const C& c) { return c.isEnabled(); }, [](C& c, bool v) { c.setEnabled(v); });
    } else if (name == "TabStop") {
      B.Boolean(
          name, [](const C& c) { return (c.focusPolicy() & Qt::TabFocus) != 0; },
          [](C& c, bool v) {
            c.setFocusPolicy(v ? static_cast<Qt::FocusPolicy>(c.focusPolicy() | Qt::TabFocus) : Qt::NoFocus);
          });
    } else if (name == "Align") {
      B.Enumeration(
          name, "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"},
          [common](const C& c) { return common(c).Align; },
          [common](C& c, std::uint8_t v) { common(c).SetAlign(c, v); });
    } else if (name == "Anchors") {
      B.Set(
          name, "TAnchors", {"akLeft", "akTop", "akRight", "akBottom"},
          [common](const C& c) { return common(c).Anchors; },
          [common](C& c, std::uint8_t v) { common(c).SetAnchors(c, v); });
    } else if (name == "BiDiMode") {
      B.Enumeration(
          name, "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
          [common](const C& c) { return common(c).BiDiMode; },
          [common](C& c, std::uint8_t v) {
            if (common(c).BiDiMode == v) return;
            common(c).BiDiMode = v;
            c.update();  // the reading order is drawn
          });
    } else if (name == "DragKind") {
      B.Enumeration(
          name, "TDragKind", {"dkDrag", "dkDock"}, [common](const C& c) { return common(c).DragKind; },
          [common](C& c, std::uint8_t v) { common(c).DragKind = v; });
    } else if (name == "DragMode") {
      B.Enumeration(
          name, "TDragMode", {"dmManual", "dmAutomatic"}, [common](const C& c) { return common(c).DragMode; },
          [common](C& c, std::uint8_t v) { common(c).DragMode = v; });
    } else if (name == "DragCursor") {
      B.Ordinal(
          name, tkInteger, "TCursor", [common](const C& c) { return common(c).DragCursor; },
          [common](C& c, std::int16_t v) { common(c).DragCursor = v; });
    } else if (name == "StyleElements") {
      B.Set(
          name, "TStyleElements", {"seFont", "seClient", "seBorder"},
          [common](const C& c) { return common(c).StyleElements; },
          [common](C& c, std::uint8_t v) { common(c).StyleElements = v; });
    } else if (name == "TabOrder") {
      B.Ordinal(
          name, tkInteger, "TTabOrder", [common](const C& c) { return common(c).GetTabOrder(c); },
          [common](C& c, std::int32_t v) { common(c).SetTabOrder(c, v); });
    } else if (name == "Hint") {
      B.String(
          name, [common](const C& c) { return common(c).Hint; },
          [common](C& c, const std::string& v) { common(c).Hint = v; });
    } else if (name == "ShowHint") {
      B.Boolean(
          name, [common](const C& c) { return common(c).ShowHint; },
          [common](C& c, bool v) { common(c).ShowHint = v; });
    } else if (name == "ParentShowHint") {
      B.Boolean(
          name, [common](const C& c) { return common(c).ParentShowHint; },
          [common](C& c, bool v) { common(c).ParentShowHint = v; });
    } else if (name == "Constraints") {
      B.Object(
          name, "TSizeConstraints",
          [common](const C& c) -> TObject* {
            // Whoever reaches the limits through the control reads the control's own (a save writes what holds)
            // and may change them: they then hold for it.
            TVgSizeConstraints& k = common(c).Constraints;
            k.Bind(const_cast<C*>(&c));
            return &k;
          },
          nullptr);
    } else if (name == "PopupMenu") {
      B.Object(
          name, "TPopupMenu", [common](const C& c) -> TObject* { return common(c).PopupMenu.Get(); },
          [common](C& c, TObject* v) { common(c).PopupMenu.Set(dynamic_cast<TComponent*>(v)); });
    } else if (name == "Padding") {
      B.Object(
          name, "TPadding", [common](const C& c) -> TObject* { return &common(c).Padding; }, nullptr);
    } else if (name == "Touch") {
      B.Object(
          name, "TTouchManager", [common](const C& c) -> TObject* { return &common(c).Touch; }, nullptr);
    } else {
      B.Event(
          name, std::string(ControlEventTypeName(name)),
          [common, name](const C& c) {
            const auto& events = common(c).Events;
            const auto it = events.find(name);
            return it == events.end() ? TVgMethod{} : it->second;
          },
          [common, name](C& c, const TVgMethod& m) {
            if (m.Code == nullptr) {
              common(c).Events.erase(name);
            } else {
              common(c).Events[name] = m;
              // Moves without a button pressed reach the control only while it tracks the mouse.
              if (name == "OnMouseMove") c.setMouseTracking(true);
            }
            // A control takes drops while a handler decides whether to.
            if (name == "OnDragOver") c.setAcceptDrops(m.Code != nullptr);
          });
    }
  }
  return B;
}

}  // namespace tidewell
