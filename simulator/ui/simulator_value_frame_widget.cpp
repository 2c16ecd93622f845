#include "simulator/ui/simulator_value_frame_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/checked_change.h"
#include "platform/ui/posted_message.h"

namespace tidewell {

namespace {

constexpr int kDefaultMargin = 104;
// The frame's design height: one line of caption, edit and unit.
constexpr int kDesignHeight = 23;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TValueEdit

TValueEdit::TValueEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!FPassParentChange && OnParentChange) OnParentChange();
  });
}

void TValueEdit::SetTextNoParentChange(const QString& text) {
  FPassParentChange = true;
  setText(text);
  FPassParentChange = false;
}

void TValueEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (!FPassParentChange && OnMoveOrResize) OnMoveOrResize();
}

void TValueEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  if (!FPassParentChange && OnMoveOrResize) OnMoveOrResize();
}

void TValueEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (OnFocusOut) OnFocusOut();
}

void TValueEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnEnter) {
    OnEnter();
    // A dialog's default button still hears Enter, as it hears it from any edit.
  } else if (key == Qt::Key_Escape && OnEscape && OnEscape()) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TValueEdit::contextMenuEvent(QContextMenuEvent* event) {
  if (OnMenu && OnMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard)) {
    event->accept();
    return;
  }
  QLineEdit::contextMenuEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// TFrameSimulatorValueWidget

TFrameSimulatorValueWidget::TFrameSimulatorValueWidget(QWidget* parent, TFrameSimulatorValue* cell)
    : TFrameSimulatorValueWidget(parent, cell, cell ? nullptr : std::make_unique<TFrameSimulatorValue>()) {}

TFrameSimulatorValueWidget::TFrameSimulatorValueWidget(QWidget* parent, TFrameSimulatorValue* cell,
                                                       std::unique_ptr<TFrameSimulatorValue> owned)
    : TFrame(parent), FOwnedCell(std::move(owned)), FCell(cell ? cell : FOwnedCell.get()) {
  InitValueFrames();
  FCell->SetLoading(true);
  resize(400, 23);
  FCaption = new QLabel(this);
  FCaption->setObjectName("FCaption");
  FCaption->move(2, 4);
  FEditValue = new TValueEdit(this);
  FEditValue->setObjectName("FEditValue");
  FEditValue->setGeometry(kDefaultMargin, 1, 60, 21);
  FLabelUnit = new QLabel(this);
  FLabelUnit->setObjectName("FLabelUnit");
  FIni = new TIniSave(this);
  // A value that is no number (not available, an overflow) would be stored as a text the next start cannot read, and
  // the start value shown in place of the value stored before: such a value is not stored, the stored one stays,
  // with the "not available" the user set meanwhile.
  FIni->HoldsNothingToStore = [this] { return !FCell->HoldsNumberToStore(); };
  FIni->TextInPlaceOf = [this](const std::string& stored) { return FCell->AsStringKeeping(stored); };
  FEditValue->OnParentChange = [this] { EditValueChange(); };
  FEditValue->OnMoveOrResize = [this] {
    if (!FLoading) PositionValueControl(FEditValue);
  };
  FEditValue->OnFocusOut = [this] { FrameExit(); };
  FEditValue->OnEnter = [this] { return TakeTypedValue(); };
  FEditValue->OnEscape = [this] { return DropTypedValue(); };
  FEditValue->OnMenu = [this](const QPoint& at, bool fromKeyboard) { return OpenValueMenu(at, fromKeyboard); };
  UpdateCaption();
  ItemChanged();
  FCell->SetView(this);
}

TFrameSimulatorValueWidget::~TFrameSimulatorValueWidget() {
  FCell->RemoveOnChange(this, "IniAutoSave");
  FCell->SetView(nullptr);
  FCell->SetLoading(false);  // a cell shown by a widget that never loaded works on without it
  if (FIni) FIni->DoLastSave();
  FEditValue->OnParentChange = nullptr;
  FEditValue->OnMoveOrResize = nullptr;
  FEditValue->OnFocusOut = nullptr;
  FEditValue->OnEnter = nullptr;
  FEditValue->OnEscape = nullptr;
  FEditValue->OnMenu = nullptr;
}

QColor TFrameSimulatorValueWidget::WindowColor() {
  return QPalette().color(QPalette::Base);
}
QColor TFrameSimulatorValueWidget::DisabledExtColor() {
  return QColor(192, 192, 192);
}
QColor TFrameSimulatorValueWidget::RejectColor() {
  return QColor(255, 0, 0);
}

void TFrameSimulatorValueWidget::SetEditRed(bool red) {
  // Red shows in every state, a disabled or inactive frame too. Otherwise the edit sets no colour of its own: it
  // takes the window's, as a plain edit does, and follows them when they change (another theme). A read-only edit
  // stays enabled, for the keys to reach the frame's menu, but shows the grey text and ground of a disabled one, so
  // that it does not look as one that takes what is typed.
  QPalette p;
  if (FCell->ReadOnly())
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
        p.setColor(group, role, p.color(QPalette::Disabled, role));
  if (red)
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      p.setColor(group, QPalette::Base, RejectColor());
  FEditValue->setPalette(p);
}

void TFrameSimulatorValueWidget::UpdateCaption() {
  FCaption->setText(QString::fromStdString(FCell->Caption()));
  FCaption->adjustSize();
  UpdateAccessibleText();
  updateGeometry();
}

std::vector<QWidget*> TFrameSimulatorValueWidget::ValueControls() const {
  return {FEditValue};
}

void TFrameSimulatorValueWidget::SetAccessibleGroup(const QString& group) {
  if (group == FAccessibleGroup) return;
  FAccessibleGroup = group;
  UpdateAccessibleText();
}

void TFrameSimulatorValueWidget::UpdateAccessibleText() {
  const QString caption = FCaption->text().trimmed();
  const QString said = FAccessibleGroup.isEmpty() ? caption : FAccessibleGroup + ", " + caption;
  QWidget* buddy = nullptr;
  for (QWidget* control : ValueControls()) {
    NameAfterCaption(control, said, FLabelUnit->text());
    // A drop-down is named by its choice here and labelled by the caption beside it: in a group, by a caption
    // of its own that says the group too.
    if (qobject_cast<QComboBox*>(control) && !FAccessibleGroup.isEmpty()) {
      SayAs(control, said);
      continue;
    }
    // A choice's button says its choice after the caption ("Eq. pending: Off"): the buttons of one page would
    // otherwise all read "Off".
    if (auto* radio = qobject_cast<QRadioButton*>(control); radio && !radio->text().isEmpty()) {
      QString head = said;
      if (head.endsWith(':')) head.chop(1);
      const QString name = (head.isEmpty() ? QString() : head + ": ") + WithoutMnemonic(radio->text());
      if (radio->accessibleName() != name) radio->setAccessibleName(name);
    }
    if (!buddy && !control->isHidden()) buddy = control;
  }
  if (FCaption->buddy() != buddy) FCaption->setBuddy(buddy);
}

int TFrameSimulatorValueWidget::ValueLeft() const {
  return FValueMargin > 0 ? FValueMargin : kDefaultMargin;
}

int TFrameSimulatorValueWidget::ValueControlsRight() const {
  const TValueViewProperties& v = FCell->ViewProperties();
  const int edit = FEditValue->isHidden() ? 0 : FEditValue->width();
  int unit = 0;
  if (!FLabelUnit->isHidden() && !FLabelUnit->text().isEmpty()) {
    int sep = v.ValueUnitSeparation();
    if (sep == 0) sep = FLabelUnit->text() == QString::fromUtf8("°") ? 1 : 3;
    unit = sep + FLabelUnit->sizeHint().width();
  }
  if (v.ValuePositionType() == tvpRight) {
    // The edit sits ValueXPosition from the right edge: the frame must be wide enough for it to clear the
    // caption and for the unit to fit inside.
    const int caption = FCaption->isHidden() ? 0 : FCaption->x() + FCaption->sizeHint().width() + 4;
    return std::max(ValueLeft(), caption) + std::max(v.ValueXPosition(), edit + unit);
  }
  return FEditValue->x() + edit + unit;
}

int TFrameSimulatorValueWidget::ValueControlsBottom() const {
  int bottom = FEditValue->isHidden() ? 0 : FEditValue->y() + FEditValue->height();
  if (!FLabelUnit->isHidden() && !FLabelUnit->text().isEmpty())
    bottom = std::max(bottom, FLabelUnit->y() + FLabelUnit->sizeHint().height());
  return bottom;
}

QSize TFrameSimulatorValueWidget::sizeHint() const {
  int right = ValueControlsRight();
  int bottom = ValueControlsBottom();
  if (!FCaption->isHidden() && !FCaption->text().isEmpty()) {
    const QSize caption = FCaption->sizeHint();
    right = std::max(right, FCaption->x() + caption.width());
    bottom = std::max(bottom, FCaption->y() + caption.height());
  }
  return {right + 2, std::max(kDesignHeight, bottom + 1)};
}

QSize TFrameSimulatorValueWidget::minimumSizeHint() const {
  // Less would cut the caption or the value.
  return sizeHint();
}

void TFrameSimulatorValueWidget::SetCaption(const std::string& caption) {
  FCell->SetCaption(caption);
  UpdateCaption();
}

void TFrameSimulatorValueWidget::SetOnValueChange(std::function<void(double oldValue)> listener) {
  if (!listener) {
    FCell->RemoveOnChange(this, "OnValueChange");
    return;
  }
  FCell->RemoveOnChange(this, "OnValueChange");
  FCell->AddOnChange(this, "OnValueChange", [fn = std::move(listener)](TFrameSimulatorValue*, double old) { fn(old); });
}

void TFrameSimulatorValueWidget::SetAutoSave(bool value) {
  FIni->SetAutoSave(value);
  FCell->RemoveOnChange(this, "IniAutoSave");
  if (!value) return;
  // Written as it changes (the store compares with what it holds), once the stored value was loaded.
  FCell->AddOnChange(this, "IniAutoSave", [this](TFrameSimulatorValue*, double) {
    if (FStoredValueRead) FIni->DoAutoSave();
  });
}

std::string TFrameSimulatorValueWidget::GetIniName() const {
  return FIni->GetIniName();
}

std::string TFrameSimulatorValueWidget::GetIniItemPath() const {
  const std::string section = FIni->GetSection();
  return (section == "+" ? std::string("Controls") : section) + "." + FIni->GetItem();
}

void TFrameSimulatorValueWidget::ItemChanged() {
  const std::string item = FCell->GetItem();
  if (!item.empty()) FIni->SetSaveName(item);
  FIni->SetIniName(FCell->IniName());
  FIni->SetIniSection(FCell->IniSection());
}

void TFrameSimulatorValueWidget::Loaded() {
  if (!FLoading) return;  // once: again, it would put the start value over the stored one, and save it
  FLoading = false;
  FCell->SetLoading(false);
  UpdateCaption();
  // A frame without an item of its own persists under the name derived from its place, which is its LinkID.
  if (FCell->GetItem().empty()) FCell->SetItem(FIni->GetItem());
  FCell->UpdateUnit();
  ApplyViewVisibility();
  FCell->ApplyValueAsText();
  FCell->StoreEnabledExtDefault();
  FIni->Load();
  FStoredValueRead = true;
  RefreshView();
}

void TFrameSimulatorValueWidget::ShowValueGuarded() {
  if (FCell->ChangerControl()) {
    ShowValue();
    return;
  }
  FCell->SetChangerControl(FCell);
  ShowValue();
  if (FCell->ChangerControl() == FCell) FCell->SetChangerControl(nullptr);
}

void TFrameSimulatorValueWidget::ShowValue() {
  if (FLoading) return;
  std::string unit;
  const std::string text = FCell->FormatValue(unit);
  // Neither while the user changes the text through the frame nor while the user types in the edit.
  if (FCell->ChangerControl() != FEditValue && !(FTyping && FEditValue->hasFocus())) {
    FTyping = false;
    FOldValueText = QString::fromStdString(text);
    // A text that does not change is left alone, as a plain edit leaves it: its caret and selection stay where the
    // user put them (leaving the window and coming back rewrites nothing).
    if (FEditValue->text() != FOldValueText) {
      // The whole text selected in the edit that has the focus, or gets it back when its window is active again
      // (selected by hand, or by tabbing in): the user is about to type over it. The new value is shown selected
      // in its place, so that the first key still replaces all of it. A part selected is a caret's case: the
      // program's text replaces it, and the keys land beside it, not over what the user did not select.
      const bool focused = FEditValue->hasFocus() || FEditValue->window()->focusWidget() == FEditValue;
      const bool aboutToType =
          focused && FEditValue->hasSelectedText() && FEditValue->selectedText() == FEditValue->text();
      FEditValue->SetTextNoParentChange(FOldValueText);
      if (aboutToType) FEditValue->selectAll();
    }
    // The value's own text stands where a refused entry was: it is valid, and shown so. Only the user leaving a
    // refused entry keeps it refused, in red, with the old value written back.
    if (!FLeavingRefused && !FCell->OK()) {
      FCell->ValueTextShown();
      ShowEditColor();
    }
  } else if (FTyping && FCell->ChangerControl() != FEditValue) {
    // The text being typed stays, but the rules it is taken by may have changed (whole numbers only, 0 or more, the
    // unit): its colour says what Enter will do with it now.
    ShowEditColor();
  }
  const QString unitText = QString::fromStdString(unit);
  if (unitText != FLabelUnit->text()) {
    FLabelUnit->setText(unitText);
    FLabelUnit->adjustSize();
    UpdateAccessibleText();
    ShowUnitLabel();
    updateGeometry();
  }
  PositionUnitLabel();
}

void TFrameSimulatorValueWidget::UpdateEnabled() {
  if (FLoading) return;
  if (FCell->GetEnabledExt()) {
    setAutoFillBackground(false);
    setPalette(QPalette());
  } else {
    QPalette p = palette();
    p.setColor(QPalette::Window, DisabledExtColor());
    setPalette(p);
    setAutoFillBackground(true);
  }
  // A refused entry stays red until a value replaces it; text being typed keeps its own colour.
  ShowEditColor();
  // Read-only, the edit stays enabled: the keys still reach the frame there, and its menu, where a listening is
  // undone; the edit itself refuses the keys.
  FEditValue->setEnabled(isEnabled() && FCell->ViewProperties().Enabled());
  FEditValue->setReadOnly(FCell->ReadOnly());
}

void TFrameSimulatorValueWidget::ApplyViewVisibility() {
  const TValueViewProperties& v = FCell->ViewProperties();
  FEditValue->setEnabled(v.Enabled());
  FEditValue->setVisible(v.Visible());
  ShowUnitLabel();
  UpdateAccessibleText();
  updateGeometry();
}

void TFrameSimulatorValueWidget::ShowUnitLabel() {
  const TValueViewProperties& v = FCell->ViewProperties();
  FLabelUnit->setVisible(v.Visible() && v.UnitVisible() && !FLabelUnit->text().isEmpty());
}

void TFrameSimulatorValueWidget::ViewPropertiesChanged() {
  if (FLoading) return;
  ApplyViewVisibility();
  PositionValueControl(nullptr);
}

void TFrameSimulatorValueWidget::SetValueMargin(int value) {
  FValueMargin = value;
  PositionValueControl(nullptr);
  updateGeometry();
}

void TFrameSimulatorValueWidget::SetValueWidth(int width) {
  if (width == FEditValue->width()) return;
  FEditValue->resize(width, FEditValue->height());
  PositionUnitLabel();
}

void TFrameSimulatorValueWidget::SetValueHeight(int height) {
  if (height <= 0 || height == FEditValue->height()) return;
  FEditValue->resize(FEditValue->width(), height);
  PositionUnitLabel();
  // The frame's own height follows its edit (sizeHint), and so does the row it sits in.
  updateGeometry();
}

void TFrameSimulatorValueWidget::PositionValueControl(const QObject* Sender) {
  if (FLoading && Sender == FEditValue) return;
  const TValueViewProperties& v = FCell->ViewProperties();
  int left = FEditValue->x();
  switch (v.ValuePositionType()) {
    case tvpDefault:
    case tvpValueMargin:
      if (FValueMargin > 0) left = FValueMargin;
      break;
    case tvpFree:
      break;
    case tvpLeft:
      left = v.ValueXPosition();
      break;
    case tvpRight:
      left = width() - v.ValueXPosition();
      break;
  }
  if (left != FEditValue->x()) {
    FEditValue->blockSignals(true);
    FEditValue->move(left, FEditValue->y());
    FEditValue->blockSignals(false);
  }
  PositionUnitLabel();
}

void TFrameSimulatorValueWidget::PositionUnitLabel() {
  const TValueViewProperties& v = FCell->ViewProperties();
  if (v.UnitVisible()) {
    const int top = v.ValueUnitTopSeparation() != 0 ? v.ValueUnitTopSeparation() : 3;
    int sep = v.ValueUnitSeparation();
    if (sep == 0) sep = FLabelUnit->text() == QString::fromUtf8("°") ? 1 : 3;
    FLabelUnit->move(FEditValue->x() + FEditValue->width() + sep, FEditValue->y() + top);
  } else {
    FLabelUnit->move(FEditValue->pos());
  }
}

void TFrameSimulatorValueWidget::RefreshView() {
  if (FLoading) return;
  PositionUnitLabel();
  PositionValueControl(nullptr);
  UpdateEnabled();
  ShowValueGuarded();
  FOldValueText = FEditValue->text();
}

void TFrameSimulatorValueWidget::resizeEvent(QResizeEvent* event) {
  TFrame::resizeEvent(event);
  if (!FLoading) PositionValueControl(nullptr);
}

void TFrameSimulatorValueWidget::changeEvent(QEvent* event) {
  TFrame::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && !FLoading) UpdateEnabled();
}

namespace {

using TValueMenuHandler = std::function<bool(TFrameSimulatorValueWidget*, const QPoint&, bool)>;

TValueMenuHandler& PopupHandler() {
  static TValueMenuHandler handler;
  return handler;
}

}  // namespace

void SetValueFramePopupHandler(
    std::function<bool(TFrameSimulatorValueWidget* Frame, const QPoint& GlobalPos, bool FromKeyboard)> Handler) {
  PopupHandler() = std::move(Handler);
}

bool TFrameSimulatorValueWidget::OpenValueMenu(const QPoint& GlobalPos, bool FromKeyboard) {
  const auto& handler = PopupHandler();
  return handler && handler(this, GlobalPos, FromKeyboard);
}

void TFrameSimulatorValueWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (OpenValueMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard)) {
    event->accept();
    return;
  }
  TFrame::contextMenuEvent(event);
}

void TFrameSimulatorValueWidget::keyPressEvent(QKeyEvent* event) {
  // The platform may make no menu event of these keys: the menu opens at the control that has the keyboard. Where
  // it does make one (the menu key on X11), that event came first and opened the menu, which then has the key.
  if (AsksForMenu(event)) {
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from)) from = this;
    if (OpenValueMenu(from->mapToGlobal(from->rect().center()), true)) {
      event->accept();
      return;
    }
  }
  TFrame::keyPressEvent(event);
}

bool TFrameSimulatorValueWidget::ReadControlValue(const QObject*, double& Value) {
  double v = Value;
  const bool ok = FCell->ParseViewText(FEditValue->text().toStdString(), v);
  if (ok) {
    Value = v;
  } else {
    // The stored value does not move: read it back from the last good text.
    double old = Value;
    if (FCell->ParseViewText(FOldValueText.toStdString(), old)) Value = old;
  }
  if (FCell->ChangerControl() == FEditValue) SetEditRed(!ok);
  return ok;
}

void TFrameSimulatorValueWidget::ControlValueChanged(const QObject* Sender) {
  if (FLoading) return;
  FCell->ControlValueChanged(Sender, [this, Sender](double& v) { return ReadControlValue(Sender, v); });
}

void TFrameSimulatorValueWidget::ControlChanged(const QObject* Sender) {
  if (FLoading || FCell->ChangerControl()) return;
  // A read-only value is not the user's (an accessibility action, say): the controls show it again.
  if (FCell->ReadOnly()) {
    ShowValueGuarded();
    return;
  }
  ControlValueChanged(Sender);
}

void TFrameSimulatorValueWidget::ConnectControlButton(QAbstractButton* Button) {
  ConnectCheckedChange(Button, this, [this, Button](bool) { ControlChanged(Button); });
}

void TFrameSimulatorValueWidget::EditValueChange() {
  if (FLoading || FCell->ChangerControl()) return;
  if (!FEditValue->hasFocus()) {
    // A text set without the keyboard (an accessibility action, a program) is taken at once.
    ControlChanged(FEditValue);
    return;
  }
  // Keys typed: the value is taken at Enter or on leaving the edit, so that the simulation, which may write the
  // value between two keys, never writes into what is being typed. The colour tells at once whether it will be.
  FTyping = true;
  JudgeTypedText();
}

void TFrameSimulatorValueWidget::JudgeTypedText() {
  double v = FCell->GetValue();
  SetEditRed(!FCell->ParseViewText(FEditValue->text().toStdString(), v));
}

void TFrameSimulatorValueWidget::ShowEditColor() {
  if (FTyping && FEditValue->hasFocus())
    JudgeTypedText();
  else
    SetEditRed(!FCell->OK());
}

bool TFrameSimulatorValueWidget::TakeTypedValue() {
  if (FLoading || !FTyping) return false;
  FTyping = false;
  ControlValueChanged(FEditValue);
  if (FCell->OK())
    FCell->UpdateViewValue(tvvuImmediate);  // in the display form
  else
    FTyping = FEditValue->hasFocus();  // the rejected text stays, red, to be put right
  return true;
}

bool TFrameSimulatorValueWidget::ShownValue(double& value) const {
  // Text being typed is judged as it stands, as its colour is: it is what the user sees and would send.
  if (FTyping) return FCell->ParseViewText(FEditValue->text().toStdString(), value);
  if (!FCell->OK()) return false;
  value = FCell->GetValue();
  return true;
}

bool TFrameSimulatorValueWidget::IsTextValid() const {
  double value = 0;
  return ShownValue(value);
}

bool TFrameSimulatorValueWidget::TakeTypedText() {
  TakeTypedValue();
  return IsTextValid();
}

void TFrameSimulatorValueWidget::DropTypedText() {
  // An entry refused and left shows the value written back in red: shown anew it is valid again.
  if (!DropTypedValue() && !FLoading && !FCell->OK()) FCell->UpdateViewValue(tvvuImmediate);
}

bool TFrameSimulatorValueWidget::DropTypedValue() {
  if (FLoading || !FTyping) return false;
  FTyping = false;
  if (isEnabled()) SetEditRed(false);
  FCell->UpdateViewValue(tvvuImmediate);
  return true;
}

void TFrameSimulatorValueWidget::FrameExit() {
  if (FLoading) return;
  if (FTyping) {
    FTyping = false;
    ControlValueChanged(FEditValue);
  }
  FLeavingRefused = !FCell->OK();
  FCell->UpdateViewValue(tvvuImmediate);
  FLeavingRefused = false;
}

// ---------------------------------------------------------------------------------------------------------------

void SetValueUpdateTarget(QObject* target, unsigned msg) {
  if (!target) {
    SetValueUpdateTarget(TValueUpdateWnd(), msg);
    return;
  }
  SetValueUpdateTarget([target](unsigned m, intptr_t w, intptr_t l) { PostMessage(target, m, w, l); }, msg);
}

void PrefixValueFrameSaveNames(QWidget* container, const std::string& Prefix) {
  if (!container) return;
  for (QObject* child : container->children()) {
    if (auto* frame = qobject_cast<TFrameSimulatorValueWidget*>(child)) {
      TFrameSimulatorValue& cell = frame->Cell();
      const std::string item = cell.GetItem().empty() ? frame->Ini()->GetItem() : cell.GetItem();
      cell.SetItem(Prefix + "." + item);
    } else if (auto* w = qobject_cast<QWidget*>(child)) {
      PrefixValueFrameSaveNames(w, Prefix);
    }
  }
}

void InstallSimulatorValueFrameFactory() {
  InstallValueFrameFactory([](QWidget* parent, const std::string& name, const std::string& item) {
    auto* frame = new TFrameSimulatorValueWidget(parent);
    frame->setObjectName(QString::fromStdString(name));
    // "-": the frame shows a value its owner keeps (the options window's limits) and stores nothing itself.
    if (item == "-")
      frame->Cell().SetIniName("-");
    else if (!item.empty())
      frame->Cell().SetItem(item);
    return static_cast<IValueFrameControl*>(frame);
  });
}

void SetAccessibleGroupOfFrames(QWidget* container, const QString& group) {
  if (!container) return;
  for (auto* frame : container->findChildren<TFrameSimulatorValueWidget*>()) frame->SetAccessibleGroup(group);
}

}  // namespace tidewell
