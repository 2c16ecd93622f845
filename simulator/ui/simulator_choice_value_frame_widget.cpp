/*
 * Replaces the edit box of a value frame with a drop-down list, radio buttons or check boxes.
 * ChoicesChanged makes one entry or button for each choice of the cell, ShowValue turns the cell's
 * number into a selection, and ReadControlValue turns the user's selection back into a number. The
 * control that caused a change is left alone when the value comes back to be shown. Radio buttons
 * and check boxes share a panel that is placed from the value margin, and the buttons are then
 * laid out inside it. The destructors cut the signals and detach the view before the child
 * controls go.
 */
#include "simulator/ui/simulator_choice_value_frame_widget.h"

#include <QFontMetrics>
#include <QPalette>
#include <QSignalBlocker>
#include <algorithm>

#include "simulator/ui/read_only_controls.h"

namespace tidewell {

namespace {

// Left edge of the choice controls, in pixels, when the value margin is 0.
constexpr int kChoiceDefaultMargin = 104;
// Kept free at the frame's right edge; it counts both when the controls are placed and when the
// width they need is reported.
constexpr int kRightPadding = 30;
// The least width of the drop-down list that still shows a short choice and its arrow.
constexpr int kMinDropDownWidth = 60;

// Makes a cell for the widget to own only when the caller gave none. The base class receives both
// pointers, and exactly one of them is set.
template <class T>
std::unique_ptr<TFrameSimulatorValue> OwnCell(T* cell) {
  return cell ? nullptr : std::make_unique<T>();
}

// A margin of 0 stands for the default, so 0 gives 104 and 50 gives 50. A negative one comes back
// unchanged; the placing methods return before they get here with it.
int MarginX(int margin) {
  return margin == 0 ? kChoiceDefaultMargin : margin;
}

}  // namespace

// ----- drop-down

TFrameSimulatorDropDownValueWidget::TFrameSimulatorDropDownValueWidget(QWidget* parent,
                                                                       TFrameSimulatorDropDownValue* cell)
    : TFrameSimulatorValueWidget(parent, cell, OwnCell(cell)),
      FDropCell(&static_cast<TFrameSimulatorDropDownValue&>(Cell())) {
  // The base class's edit box still exists, but hidden and narrowed to 20 pixels, and the list
  // takes its place.
  EditValue()->setGeometry(width() - 20, EditValue()->y(), 20, EditValue()->height());
  EditValue()->hide();
  FDropDownChoices = new QComboBox(this);
  FDropDownChoices->setObjectName("FDropDownChoices");
  FDropDownChoices->setEditable(false);
  FDropDownChoices->setGeometry(kChoiceDefaultMargin, 1, width() - kChoiceDefaultMargin - kRightPadding, 21);
  // currentIndexChanged also fires when code moves the index, so the methods below block the
  // list's signals before they fill it or select in it.
  connect(FDropDownChoices, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(FDropDownChoices); });
}

TFrameSimulatorDropDownValueWidget::~TFrameSimulatorDropDownValueWidget() {
  // The list is a child widget and is deleted only in QWidget's destructor, when this class's part
  // is already gone. Its signals are cut here so that a late index change cannot call into it.
  disconnect(FDropDownChoices, nullptr, this, nullptr);
  Cell().SetView(nullptr);
}

void TFrameSimulatorDropDownValueWidget::ChoicesChanged() {
  // Clearing and refilling move the index, which would otherwise reach the cell as a choice made
  // by the user.
  const QSignalBlocker block(FDropDownChoices);
  FDropDownChoices->clear();
  for (const TChoiceItem& item : FDropCell->Items()) FDropDownChoices->addItem(QString::fromStdString(item.Text));
  // QComboBox selects the first item added to an empty list by itself. With -1 nothing is
  // selected, so the first choice does not pass for the value before ShowValue has picked one.
  FDropDownChoices->setCurrentIndex(-1);
}

void TFrameSimulatorDropDownValueWidget::RefreshView() {
  if (FLoading) return;
  // The choices come first, so that the base class's refresh works with the new list.
  FDropCell->RebuildChoices();
  TFrameSimulatorValueWidget::RefreshView();
}

bool TFrameSimulatorDropDownValueWidget::ReadControlValue(const QObject* Sender, double& Value) {
  double v;
  // The cell maps the index to its number, the reverse of IndexForValue in ShowValue. With no
  // selection, or an index the cell has no number for, Value is still untouched and the base class
  // decides.
  if (FDropDownChoices->currentIndex() >= 0 && FDropCell->ValueForIndex(FDropDownChoices->currentIndex(), v)) {
    Value = v;
    return true;
  }
  return TFrameSimulatorValueWidget::ReadControlValue(Sender, Value);
}

void TFrameSimulatorDropDownValueWidget::ShowValue() {
  TFrameSimulatorValueWidget::ShowValue();
  // When the list itself caused the change, its index already is the user's choice and is not set
  // again.
  if (FLoading || Cell().ChangerControl() == FDropDownChoices) return;
  const QSignalBlocker block(FDropDownChoices);
  FDropDownChoices->setCurrentIndex(FDropCell->IndexForValue(Cell().GetValue()));
}

void TFrameSimulatorDropDownValueWidget::UpdateEnabled() {
  TFrameSimulatorValueWidget::UpdateEnabled();
  if (FLoading) return;
  // Follows the frame only. Being read-only is applied separately below, since a disabled list
  // would lose its focus and its place in the Tab order.
  FDropDownChoices->setEnabled(isEnabled());
  // The list takes the frame's colour: silver while the value goes out as not available, as the frame is.
  QPalette p;
  if (!Cell().GetEnabledExt()) {
    p.setColor(QPalette::Button, DisabledExtColor());
    p.setColor(QPalette::Base, DisabledExtColor());
  }
  // This call sets the list's palette whether it is read-only or not, so the colours must be in p
  // by now. An untouched p gives the list its inherited colours back.
  ShowControlReadOnly(FDropDownChoices, Cell().ReadOnly(), p);
}

void TFrameSimulatorDropDownValueWidget::PositionValueControl(const QObject* Sender) {
  // A null Sender places the list alone; SetValueMargin uses that after the base class has dealt
  // with the margin.
  if (Sender) TFrameSimulatorValueWidget::PositionValueControl(Sender);
  if (ValueMargin() < 0) return;
  const int left = MarginX(ValueMargin());
  // In a frame 300 wide with margin 0 the list starts at 104 and is 300 - 104 - 30 = 166 wide. In
  // a narrow frame the width stops at 20 instead of turning negative.
  FDropDownChoices->setGeometry(left, FDropDownChoices->y(), std::max(width() - left - kRightPadding, 20),
                                FDropDownChoices->height());
}

int TFrameSimulatorDropDownValueWidget::ValueControlsRight() const {
  // The width the frame needs, not the one it has: margin 0 gives 104 + 60 + 30 = 194. Taken from
  // the list's least width, it does not grow along with the frame.
  return MarginX(ValueMargin()) + kMinDropDownWidth + kRightPadding;
}

std::vector<QWidget*> TFrameSimulatorDropDownValueWidget::ValueControls() const {
  return {FDropDownChoices};
}

int TFrameSimulatorDropDownValueWidget::ValueControlsBottom() const {
  return FDropDownChoices->y() + FDropDownChoices->height();
}

void TFrameSimulatorDropDownValueWidget::SetValueMargin(int value) {
  TFrameSimulatorValueWidget::SetValueMargin(value);
  PositionValueControl(nullptr);
}

// ----- items panel (radio buttons, check boxes)

TFrameSimulatorItemsValueWidget::TFrameSimulatorItemsValueWidget(QWidget* parent, TFrameSimulatorChoiceValue* cell,
                                                                 std::unique_ptr<TFrameSimulatorValue> owned)
    : TFrameSimulatorValueWidget(parent, cell, std::move(owned)) {
  EditValue()->setGeometry(width() - 20, EditValue()->y(), 20, EditValue()->height());
  EditValue()->hide();
  FPanelControlItems = new QFrame(this);
  FPanelControlItems->setObjectName("FPanelControlItems");
  FPanelControlItems->setFrameShape(QFrame::NoFrame);
  FPanelControlItems->setGeometry(kChoiceDefaultMargin, 0, width() - kChoiceDefaultMargin - kRightPadding, height());
}

void TFrameSimulatorItemsValueWidget::PlacePanel() {
  // The flag turns away a nested call while the panel is being moved. A negative margin leaves the
  // panel where it is.
  if (FPassControlItemsMoveOrResize || ValueMargin() < 0) return;
  FPassControlItemsMoveOrResize = true;
  const int x = MarginX(ValueMargin());
  FPanelControlItems->setGeometry(x, 0, std::max(width() - kRightPadding - x, 20), height());
  // Qt's right() is the last pixel inside, hence the 1. A panel at 104 and 166 wide has right()
  // 269, so an edit box 20 wide goes to 250 and ends flush with the panel.
  EditValue()->move(FPanelControlItems->geometry().right() + 1 - EditValue()->width(), EditValue()->y());
  FPassControlItemsMoveOrResize = false;
}

void TFrameSimulatorItemsValueWidget::SetValueMargin(int value) {
  TFrameSimulatorValueWidget::SetValueMargin(value);
  // The base class must hold the new margin before the panel is placed, and the panel its new size
  // before Arrange, which lays the buttons out inside it.
  PlacePanel();
  Arrange();
}

void TFrameSimulatorItemsValueWidget::resizeEvent(QResizeEvent* event) {
  TFrameSimulatorValueWidget::resizeEvent(event);
  PlacePanel();
  Arrange();
}

void TFrameSimulatorItemsValueWidget::ChoicesChanged() {
  // The new buttons must exist before their state is set and before they are arranged.
  // updateGeometry comes last, to tell a surrounding layout that the size needed may have changed.
  BuildControls();
  UpdateEnabled();  // the new buttons as read-only as the value
  UpdateAccessibleText();
  PlacePanel();
  Arrange();
  updateGeometry();
}

std::vector<QWidget*> TFrameSimulatorItemsValueWidget::ValueControls() const {
  std::vector<QWidget*> controls{FPanelControlItems};
  controls.insert(controls.end(), FButtons.begin(), FButtons.end());
  return controls;
}

int TFrameSimulatorItemsValueWidget::ValueControlsRight() const {
  return MarginX(ValueMargin()) + ItemsWidth() + kRightPadding;
}

void TFrameSimulatorItemsValueWidget::RefreshView() {
  if (FLoading) return;
  static_cast<TFrameSimulatorChoiceValue&>(Cell()).RebuildChoices();
  TFrameSimulatorValueWidget::RefreshView();
  Arrange();
}

void TFrameSimulatorItemsValueWidget::UpdateEnabled() {
  TFrameSimulatorValueWidget::UpdateEnabled();
  if (FLoading) return;
  for (QAbstractButton* b : FButtons) {
    b->setEnabled(isEnabled());
    // No colours are passed, so a button that is not read-only has the default palette, unlike the
    // drop-down list with its own colours for a disabled value.
    ShowControlReadOnly(b, Cell().ReadOnly());
  }
}

// ----- radio buttons

TFrameSimulatorRadioButtonValueWidget::TFrameSimulatorRadioButtonValueWidget(QWidget* parent,
                                                                             TFrameSimulatorRadioButtonValue* cell)
    : TFrameSimulatorItemsValueWidget(parent, cell, OwnCell(cell)) {}

TFrameSimulatorRadioButtonValueWidget::~TFrameSimulatorRadioButtonValueWidget() {
  // The buttons live on the panel and are deleted with it, after this class's part is gone, so
  // none may still signal to it.
  for (QAbstractButton* b : FButtons) disconnect(b, nullptr, this, nullptr);
  Cell().SetView(nullptr);
}

std::vector<QRadioButton*> TFrameSimulatorRadioButtonValueWidget::RadioButtons() const {
  std::vector<QRadioButton*> out;
  // The cast holds because BuildControls puts nothing but radio buttons into FButtons.
  for (QAbstractButton* b : FButtons) out.push_back(static_cast<QRadioButton*>(b));
  return out;
}

void TFrameSimulatorRadioButtonValueWidget::BuildControls() {
  // Deleted at once, so that the old buttons have left the panel's exclusive group before the new
  // ones join it.
  for (QAbstractButton* b : FButtons) delete b;
  FButtons.clear();
  for (const TChoiceItem& item : static_cast<TFrameSimulatorChoiceValue&>(Cell()).Items()) {
    auto* rb = new QRadioButton(QString::fromStdString(item.Text), PanelControlItems());
    // The choice's number travels with its button; ReadControlValue and ShowValue get it back from
    // this property.
    rb->setProperty("Tag", QVariant::fromValue<qlonglong>(item.Value));
    rb->setAutoExclusive(true);
    rb->setGeometry(0, 4, 40, 17);
    // A child created after its parent was shown stays hidden until it is shown itself.
    rb->show();
    ConnectControlButton(rb);
    FButtons.push_back(rb);
  }
}

// The widest button sets the width for all of them. A text 40 wide on a button 17 high needs 40 +
// 17 + 5 = 62, unless the style asks for more; without buttons it is 0.
int TFrameSimulatorRadioButtonValueWidget::ButtonWidth() const {
  int w = 0;
  // The text beside an indicator as wide as the button is high, or what the style needs for the indicator and
  // the text when that is more (our fonts and style draw wider than the design's).
  for (QAbstractButton* b : FButtons)
    w = std::max({w, QFontMetrics(b->font()).horizontalAdvance(b->text()) + b->height() + 5, b->sizeHint().width()});
  return w;
}

int TFrameSimulatorRadioButtonValueWidget::ItemsWidth() const {
  return ButtonWidth() * static_cast<int>(FButtons.size());
}

int TFrameSimulatorRadioButtonValueWidget::ValueControlsBottom() const {
  // The buttons sit centred in the frame's height.
  int h = 0;
  for (QAbstractButton* b : FButtons) h = std::max(h, b->height());
  // The 6 leaves 3 pixels above and 3 below: buttons 17 high need 23.
  return h + 6;
}

void TFrameSimulatorRadioButtonValueWidget::Arrange() {
  const int w = ButtonWidth();
  int i = 0;
  for (QAbstractButton* b : FButtons) {
    // One row of equal slots: at a width of 62 the third button starts at 124, and in a panel 25
    // high a button 17 high sits at y = 4.
    b->setGeometry(i * w, (PanelControlItems()->height() - b->height()) / 2, w, b->height());
    ++i;
  }
}

bool TFrameSimulatorRadioButtonValueWidget::ReadControlValue(const QObject* Sender, double& Value) {
  // The sender alone decides, by its tag; the checked state of the other buttons is not looked at.
  for (QAbstractButton* b : FButtons)
    if (b == Sender) {
      Value = static_cast<double>(b->property("Tag").toLongLong());
      return true;
    }
  return TFrameSimulatorValueWidget::ReadControlValue(Sender, Value);
}

void TFrameSimulatorRadioButtonValueWidget::ShowValue() {
  TFrameSimulatorValueWidget::ShowValue();
  if (FLoading) return;
  const void* changer = Cell().ChangerControl();
  // Any button of the group may be the changer. The group has then settled its checks itself, and
  // none is set again.
  if (std::find(FButtons.begin(), FButtons.end(), changer) != FButtons.end()) return;
  const double v = Cell().GetValue();
  for (QAbstractButton* b : FButtons) {
    TChoiceItem item{b->property("Tag").toLongLong(), {}};
    // Unchecking one of an exclusive group by code needs the group's exclusivity off for a moment.
    b->setAutoExclusive(false);
    b->setChecked(TFrameSimulatorRadioButtonValue::IsItemChecked(item, v));
    b->setAutoExclusive(true);
  }
  // Tab enters the buttons at the one checked: the check set here does not move the group's Tab stop as the
  // user's check does, and a read-only group refuses the arrows that would go on from a stop left elsewhere.
  const bool anyChecked =
      std::any_of(FButtons.begin(), FButtons.end(), [](QAbstractButton* b) { return b->isChecked(); });
  for (QAbstractButton* b : FButtons) {
    // With no button checked each one is a Tab stop, or the keyboard could not enter the group.
    // The other focus bits stay, so a click still focuses a button that Tab skips.
    const bool stop = b->isChecked() || !anyChecked;
    b->setFocusPolicy(Qt::FocusPolicy(stop ? b->focusPolicy() | Qt::TabFocus : b->focusPolicy() & ~Qt::TabFocus));
  }
}

// ----- check boxes (bit set)

void TItemsArrangement::Changed() {
  // A change made from inside OnChange is stored but not reported again, so a handler that adjusts
  // the arrangement does not call itself without end.
  if (FRunningOnChange || !OnChange) return;
  FRunningOnChange = true;
  try {
    OnChange(this);
  } catch (...) {
    // Left set after an exception, the flag would silence each later change.
    FRunningOnChange = false;
    throw;
  }
  FRunningOnChange = false;
}

void TItemsArrangement::SetColumns(int Value) {
  // As Arrange reads it, a number above 0 is the count of boxes in a row, 0 puts all of them in
  // one row, and -1 wraps at the panel's width.
  FColumns = Value;
  Changed();
}

void TItemsArrangement::SetColumnSeparation(int Value) {
  FColumnSeparation = Value;
  Changed();
}

void TItemsArrangement::Assign(const TItemsArrangement& Source) {
  // Both settings are copied before the single report. OnChange is not copied, so the target goes
  // on reporting to its own widget.
  FColumns = Source.FColumns;
  FColumnSeparation = Source.FColumnSeparation;
  Changed();
}

TFrameSimulatorMultiCheckBoxValueWidget::TFrameSimulatorMultiCheckBoxValueWidget(
    QWidget* parent, TFrameSimulatorMultiCheckBoxValue* cell)
    : TFrameSimulatorItemsValueWidget(parent, cell, OwnCell(cell)) {
  FItemsArrangement.OnChange = [this](TItemsArrangement*) { ItemsArrangementChanged(); };
}

TFrameSimulatorMultiCheckBoxValueWidget::~TFrameSimulatorMultiCheckBoxValueWidget() {
  FItemsArrangement.OnChange = nullptr;
  for (QAbstractButton* b : FButtons) disconnect(b, nullptr, this, nullptr);
  Cell().SetView(nullptr);
}

std::vector<QCheckBox*> TFrameSimulatorMultiCheckBoxValueWidget::CheckBoxes() const {
  std::vector<QCheckBox*> out;
  for (QAbstractButton* b : FButtons) out.push_back(static_cast<QCheckBox*>(b));
  return out;
}

void TFrameSimulatorMultiCheckBoxValueWidget::SetItemsArrangement(const TItemsArrangement& value) {
  FItemsArrangement.Assign(value);
}

void TFrameSimulatorMultiCheckBoxValueWidget::ItemsArrangementChanged() {
  Arrange();
  updateGeometry();
}

void TFrameSimulatorMultiCheckBoxValueWidget::SetAutoHeight(bool value) {
  FAutoHeight = value;
  Arrange();
}

void TFrameSimulatorMultiCheckBoxValueWidget::BuildControls() {
  for (QAbstractButton* b : FButtons) delete b;
  FButtons.clear();
  int x = 0;
  for (const TChoiceItem& item : static_cast<TFrameSimulatorChoiceValue&>(Cell()).Items()) {
    auto* cb = new QCheckBox(QString::fromStdString(item.Text), PanelControlItems());
    cb->setProperty("Tag", QVariant::fromValue<qlonglong>(item.Value));
    // The position and width are provisional: Arrange replaces them once ChoicesChanged gets
    // there. The height of 17 stays, and Arrange spaces the rows by it.
    cb->setGeometry(x, 4, 40, 17);
    cb->show();
    ConnectControlButton(cb);
    FButtons.push_back(cb);
    x += 50;
  }
}

int TFrameSimulatorMultiCheckBoxValueWidget::ButtonWidth() const {
  int w = 0;
  for (QAbstractButton* b : FButtons) w = std::max(w, QFontMetrics(b->font()).horizontalAdvance(b->text()) + 20);
  return w;
}

int TFrameSimulatorMultiCheckBoxValueWidget::ItemsWidth() const {
  if (FButtons.empty()) return 0;
  const int count = static_cast<int>(FButtons.size());
  const int columns = FItemsArrangement.Columns() > 0    ? std::min(FItemsArrangement.Columns(), count)
                      : FItemsArrangement.Columns() == 0 ? count
                                                         : 1;  // wraps at the panel's edge: one box a row at least
  // There is one gap of 6 fewer than there are columns: three boxes 80 wide need 3 * 86 - 6 = 252.
  return columns * (ButtonWidth() + 6) - 6;
}

int TFrameSimulatorMultiCheckBoxValueWidget::ValueControlsBottom() const {
  // With automatic height Arrange has already fitted the frame to the rows, so the frame's own
  // height answers.
  if (FAutoHeight) return height() - 1;
  int bottom = 0;
  for (QAbstractButton* b : FButtons) bottom = std::max(bottom, b->y() + b->height() + 3);
  return bottom;
}

void TFrameSimulatorMultiCheckBoxValueWidget::Arrange() {
  if (FButtons.empty()) return;
  const int w = ButtonWidth();
  int top = 3, left = 0, count = 0;
  const int s = FItemsArrangement.ColumnSeparation();
  const int columns = FItemsArrangement.Columns();
  for (QAbstractButton* b : FButtons) {
    // When wrapping in a panel 200 wide, boxes 80 wide go to 0 and 86; a third would end at 172 +
    // 80 = 252 and starts a new row. The count > 0 test keeps a box wider than the panel in the
    // row it is in, as a new row would not make it fit.
    const bool newRow = (columns > 0 && count >= columns) ||
                        (columns == -1 && count > 0 && PanelControlItems()->width() < left + w);
    if (newRow) {
      left = 0;
      // The separation is applied between rows, while the gap between columns is fixed at 6. With
      // boxes 17 high and a separation of 4 the rows start at 3, 24 and 45.
      top += s + b->height();
      count = 0;
    }
    b->setGeometry(left, top, w, b->height());
    left += w + 6;
    ++count;
  }
  if (FAutoHeight) {
    const int needed = top + FButtons.back()->height() + 3;
    // Changing the height can bring a resize event, and with it this method again; the comparison
    // ends that once the height fits. A single row of boxes 17 high needs 3 + 17 + 3 = 23.
    if (needed != height()) setFixedHeight(needed);
  }
}

bool TFrameSimulatorMultiCheckBoxValueWidget::ReadControlValue(const QObject* Sender, double& Value) {
  if (std::find(FButtons.begin(), FButtons.end(), Sender) == FButtons.end())
    return TFrameSimulatorValueWidget::ReadControlValue(Sender, Value);
  // A change of one box gives a new value for the whole set, so the tags of all checked boxes are
  // gathered, not just the sender's.
  std::vector<int64_t> checked;
  for (QAbstractButton* b : FButtons)
    if (b->isChecked()) checked.push_back(b->property("Tag").toLongLong());
  Value = TFrameSimulatorMultiCheckBoxValue::ValueOfBits(checked);
  return true;
}

void TFrameSimulatorMultiCheckBoxValueWidget::ShowValue() {
  TFrameSimulatorValueWidget::ShowValue();
  if (FLoading) return;
  const void* changer = Cell().ChangerControl();
  if (std::find(FButtons.begin(), FButtons.end(), changer) != FButtons.end()) return;
  const uint64_t bits = TFrameSimulatorMultiCheckBoxValue::BitsOfValue(Cell().GetValue());
  for (QAbstractButton* b : FButtons) {
    const qlonglong tag = b->property("Tag").toLongLong();
    // The range is tested before the shift, because shifting a 64-bit number by a negative count
    // or by 64 and more is undefined; a box with such a tag is shown unchecked. Bits of 5, binary
    // 101, check the boxes tagged 0 and 2.
    b->setChecked(tag >= 0 && tag < 64 && ((bits >> tag) & 1));
  }
}

}  // namespace tidewell
