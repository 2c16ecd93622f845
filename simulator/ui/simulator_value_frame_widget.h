#pragma once

// The widget of a value cell (simulator/simulator_value_frame.h): a caption, an edit and a unit label. It shows
// the cell's value in the display unit, turns what the user types into the cell's value (a rejected entry turns
// the edit red and keeps the value), and persists the cell's text through its own settings object (property
// "Ini", item = the cell's item, which is also its LinkID).
//
// The widget is built "loading": nothing is shown until ComponentsLoaded runs over it, which loads the persisted
// value. A widget may show a cell it does not own (a composite's cell); without one it makes and owns its own.

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_save.h"
#include "node/ui/ui_services.h"
#include "simulator/simulator_value_frame.h"

class QAbstractButton;
class QObject;

namespace tidewell {

// The value edit: a text set by the frame itself (SetTextNoParentChange) is not taken as the user's entry.
class TValueEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TValueEdit(QWidget* parent = nullptr);
  void SetTextNoParentChange(const QString& text);
  bool PassParentChange() const { return FPassParentChange; }
  // The user changed the text.
  std::function<void()> OnParentChange;
  // The edit moved or changed size.
  std::function<void()> OnMoveOrResize;
  std::function<void()> OnFocusOut;
  // Enter (or Return) and Escape; true when the frame took the key (a window around the edit then does not see
  // Escape).
  std::function<bool()> OnEnter;
  std::function<bool()> OnEscape;
  // A menu asked for on the edit (a right click, or the keyboard's menu event): true when the frame opened its
  // value menu; otherwise the edit opens its own (cut, copy, paste).
  std::function<bool(const QPoint& GlobalPos, bool FromKeyboard)> OnMenu;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool FPassParentChange = false;
};

class TFrameSimulatorValueWidget : public TFrame,
                                   public IValueFrameView,
                                   public IComponentLoad,
                                   public IValueFrameControl {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
 public:
  // Shows `cell` (not owned), or a cell of its own when none is given.
  explicit TFrameSimulatorValueWidget(QWidget* parent = nullptr, TFrameSimulatorValue* cell = nullptr);
  ~TFrameSimulatorValueWidget() override;

  TFrameSimulatorValue& Cell() const { return *FCell; }
  QLabel* CaptionLabel() const { return FCaption; }
  TValueEdit* EditValue() const { return FEditValue; }
  QLabel* LabelUnit() const { return FLabelUnit; }
  TIniSave* Ini() const { return FIni; }
  QString AsStringQ() const { return QString::fromStdString(FCell->AsString()); }
  void SetAsStringQ(const QString& value) { FCell->SetAsString(value.toStdString()); }

  // x of the edit in pixels (0 = leave the edit at 104 / where it is; negative = leave it).
  int ValueMargin() const { return FValueMargin; }
  void SetValueMargin(int value) override;
  void SetValueWidth(int width) override;
  void SetValueHeight(int height) override;

  // The frame places its parts itself; a layout gets from these the room they take: the caption whole, the
  // value controls (ValueControlsRight) and never less than the frame's design height.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Takes the caption from the cell again.
  void UpdateCaption();
  // What a screen reader says of the frame: every value control is named after the caption and described by
  // the unit (as the labels show them now), and the caption label is the buddy of the first control that
  // shows. Runs whenever the caption, the unit or the controls change.
  void UpdateAccessibleText();
  // The part of the window the frame belongs to, said before its caption ("Main battery, Temperature"), where
  // frames of one page share captions.
  void SetAccessibleGroup(const QString& group);

  // IComponentLoad
  void Loaded() override;
  bool IsLoading() const override { return FLoading; }

  // IValueFrameView
  void ShowValue() override;
  void UpdateEnabled() override;
  void ItemChanged() override;
  void ViewPropertiesChanged() override;

  // IValueFrameControl (the node windows' view of a value frame)
  QWidget* Widget() override { return this; }
  IValueFrame* Value() override { return FCell; }
  void SetCaption(const std::string& caption) override;
  void SetAccessibleGroup(const std::string& group) override { SetAccessibleGroup(QString::fromStdString(group)); }
  void SetDataType(TDataTypes kind) override { FCell->SetDataType(kind); }
  void SetResolution(double resolution) override { FCell->ViewProperties().SetResolution(resolution); }
  void SetDesim(int desim) override { FCell->ViewProperties().SetDesim(desim); }
  void SetOnlyInteger(bool value) override { FCell->ViewProperties().SetOnlyInteger(value); }
  void SetValueAsText(const std::string& text) override { FCell->SetValueAsText(text); }
  bool ShownValue(double& value) const override;
  bool IsTextValid() const override;
  bool TakeTypedText() override;
  void DropTypedText() override;
  void SetOnValueChange(std::function<void(double oldValue)> listener) override;
  void SetAutoSave(bool value) override;

  // Everything of the view at once.
  virtual void RefreshView();
  // Places the value control; Sender is the control that asked (nullptr: the frame).
  virtual void PositionValueControl(const QObject* Sender);
  virtual void PositionUnitLabel();
  virtual void ApplyViewVisibility();
  // The unit label shows while the value and its unit are visible and there is a unit: an empty one takes no room.
  void ShowUnitLabel();
  // The last text shown or accepted; a rejected entry falls back to it.
  const QString& OldValueText() const { return FOldValueText; }
  // The settings order the frame persists through ("-": not persisted; empty: the user's).
  std::string GetIniName() const;
  // Where the frame persists: its section ("Controls" for "+"), a full stop, its item.
  std::string GetIniItemPath() const;

  static QColor WindowColor();
  static QColor DisabledExtColor();  // silver
  static QColor RejectColor();       // red

 protected:
  // The right edge the value controls need, with the frame as wide as they allow (for controls anchored at
  // the right: the least width that keeps them clear of the caption).
  virtual int ValueControlsRight() const;
  // Their lowest edge.
  virtual int ValueControlsBottom() const;
  // The controls that show and take the value, the one the caption labels first.
  virtual std::vector<QWidget*> ValueControls() const;
  // Where controls placed from the margin start: the margin, or 104 while it is 0.
  int ValueLeft() const;
  // Shows `cell`, or else the cell `owned`, which the widget keeps.
  TFrameSimulatorValueWidget(QWidget* parent, TFrameSimulatorValue* cell, std::unique_ptr<TFrameSimulatorValue> owned);
  // The value the control Sender shows now; false when its text is rejected.
  virtual bool ReadControlValue(const QObject* Sender, double& Value);
  // The user changed a control of the frame.
  void ControlValueChanged(const QObject* Sender);
  // A control of the frame changed: a change the user made (mouse, keyboard, an accessibility action) runs
  // ControlValueChanged once; one the frame made itself (loading, or ShowValue under a changer control) is left
  // alone, so that the program's own values never come back as the user's.
  void ControlChanged(const QObject* Sender);
  // The user is typing in the value edit (it has the keyboard focus and its text was changed since the frame last
  // showed the value): the simulation's refreshes leave the text alone, and the typed value is taken at Enter,
  // when the edit loses the focus or when a reader of the value asks for it (TakeTypedText); Escape drops it and
  // shows the value again.
  bool Typing() const { return FTyping; }
  // Every change of a check box's or radio button's state goes to ControlChanged (one per change in an
  // exclusive group).
  void ConnectControlButton(QAbstractButton* Button);
  // Shows the value with the frame as changer control, so that controls set by ShowValue do not feed back.
  void ShowValueGuarded();
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The menu key or Shift+F10 that the focused control of the frame (the edit, a slider, a drop-down) left.
  void keyPressEvent(QKeyEvent* event) override;
  // Red for a refused entry; otherwise the colours of the window.
  void SetEditRed(bool red);

  bool FLoading = true;
  // The stored value was read: before that, a value set while loading (the start value) is no change to save.
  bool FStoredValueRead = false;

 private:
  void EditValueChange();
  // The text being typed in red or in the window colour, as the rules in force take it or refuse it.
  void JudgeTypedText();
  // The edit's colour says what Enter would do: with text being typed, whether that text is taken; otherwise whether
  // the last entry was. Whatever recolours the edit asks here, so that no switch paints over what is typed.
  void ShowEditColor();
  void FrameExit();
  // The value menu for this frame, where there is one (see SetValueFramePopupHandler); false when none opened.
  bool OpenValueMenu(const QPoint& GlobalPos, bool FromKeyboard);
  // Enter: the typed text becomes the value; a rejected one stays red in the edit.
  bool TakeTypedValue();
  // Escape: the typed text is dropped and the value shown.
  bool DropTypedValue();

  std::unique_ptr<TFrameSimulatorValue> FOwnedCell;
  TFrameSimulatorValue* FCell;
  QLabel* FCaption;
  QString FAccessibleGroup;
  TValueEdit* FEditValue;
  QLabel* FLabelUnit;
  TIniSave* FIni;
  QString FOldValueText;
  int FValueMargin = 0;
  bool FTyping = false;
  // The user is leaving the edit with a refused entry: the value's text is written back, and the entry stays
  // refused.
  bool FLeavingRefused = false;
};

// What a right click on a value frame, or the menu key or Shift+F10 on one of its controls, opens (the main window's
// parameter menu). The handler returns false for a frame that is not its own; such a frame, like every frame when
// the handler is empty, keeps its default (its edit, the edit's own menu).
void SetValueFramePopupHandler(
    std::function<bool(TFrameSimulatorValueWidget* Frame, const QPoint& GlobalPos, bool FromKeyboard)> Handler);

// Registers `target` as the window the queue of pending view updates wakes with a posted message `msg`
// (platform/ui/posted_message.h); nullptr unregisters. The target must stay alive until unregistered.
void SetValueUpdateTarget(QObject* target, unsigned msg = WM_VALUEUPDATE);

// Every value frame among the direct children of `container` persists as Prefix + "." + its item; other
// children are searched the same way, recursively.
void PrefixValueFrameSaveNames(QWidget* container, const std::string& Prefix);

// Installs the value-frame factory of node/ui/ui_services.h (main at start-up; tests themselves).
void InstallSimulatorValueFrameFactory();

// Gives every value frame inside `container` the group `group` (SetAccessibleGroup).
void SetAccessibleGroupOfFrames(QWidget* container, const QString& group);

}  // namespace tidewell
