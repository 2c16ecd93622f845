/*
 * Puts a scroll bar or a check box on a value cell and keeps control and cell in step both ways. A
 * user's change goes through the base's ControlChanged to ReadControlValue, which turns the
 * control's state into a number; a change of the cell comes back through ShowValue. The cell's
 * ChangerControl breaks the loop: while it is set, ControlChanged ignores signals. Until Loaded
 * clears FLoading, ShowValue and UpdateEnabled leave the controls alone.
 */
#include "simulator/ui/simulator_slider_value_frame_widget.h"

#include "simulator/ui/read_only_controls.h"

#include <algorithm>

namespace tidewell {

namespace {

// Must equal the base's default margin: ValueControlsRight reckons with the base's ValueLeft(),
// PositionValueControl with this number.
constexpr int kSliderDefaultMargin = 104;
// The least width of a horizontal scroll bar that still shows a thumb to drag.
constexpr int kMinSliderWidth = 40;

// A cell of the widget's own when none is given.
template <class T>
std::unique_ptr<TFrameSimulatorValue> OwnSliderCell(T* cell) {
  // Null when the caller gave a cell: the base then shows that cell without owning it. The cell
  // made here has type T, which the static_cast of Cell() in the constructors relies on.
  return cell ? nullptr : std::make_unique<T>();
}

}  // namespace

// ----- slider

TFrameSimulatorSliderValueWidget::TFrameSimulatorSliderValueWidget(QWidget* parent, TFrameSimulatorSliderValue* cell)
    : TFrameSimulatorValueWidget(parent, cell, OwnSliderCell(cell)), FSliderCell(&static_cast<TFrameSimulatorSliderValue&>(Cell())) {
  FSlider = new QScrollBar(Qt::Horizontal, this);
  FSlider->setObjectName("FSlider");
  FSlider->setRange(0, 200);
  // With no page step the thumb has its least length, whatever the range.
  FSlider->setPageStep(0);
  FSlider->setValue(0);
  FSlider->setGeometry(kSliderDefaultMargin + 1, 3, 180, 17);
  FPanelThumb = new QFrame(this);
  FPanelThumb->setObjectName("PanelThumb");
  FPanelThumb->setFrameShape(QFrame::NoFrame);
  FPanelThumb->setAutoFillBackground(true);
  QPalette p = FPanelThumb->palette();
  p.setColor(QPalette::Window, QColor(227, 227, 227));  // 3D light
  FPanelThumb->setPalette(p);
  FPanelThumb->resize(15, 15);
  FPanelThumb->hide();
  connect(FSlider, &QScrollBar::valueChanged, this, [this] { ControlChanged(FSlider); });
}

TFrameSimulatorSliderValueWidget::~TFrameSimulatorSliderValueWidget() {
  // The lambda captures this, and the scroll bar, a child, outlives this destructor's body.
  disconnect(FSlider, nullptr, this, nullptr);
  Cell().SetView(nullptr);
}

bool TFrameSimulatorSliderValueWidget::ReadControlValue(const QObject* Sender, double& Value) {
  if (Cell().ChangerControl() == FSlider) {
    Value = FSliderCell->ValueForPosition(FSlider->value(), FSlider->maximum());
    return true;
  }
  return TFrameSimulatorValueWidget::ReadControlValue(Sender, Value);
}

void TFrameSimulatorSliderValueWidget::PositionValueControl(const QObject* Sender) {
  TFrameSimulatorValueWidget::PositionValueControl(Sender);
  // The base has already placed the edit, whose x is needed below. A negative margin leaves the
  // scroll bar where it was put.
  if (FSlider->orientation() != Qt::Horizontal || ValueMargin() < 0) return;
  const int left = (ValueMargin() == 0 ? kSliderDefaultMargin : ValueMargin()) + 1;
  int w = FSlider->width();
  // In a frame 400 wide with ValueXPosition 60 and margin 0, the edit is at 340 and left is 105,
  // so the width is 340 - 105 - 5 = 230.
  if (Cell().ViewProperties().ValuePositionType() == tvpRight) w = EditValue()->x() - left - 5;
  FSlider->setGeometry(left, FSlider->y(), std::max(w, 10), FSlider->height());
  PlaceThumbMarker();
}

int TFrameSimulatorSliderValueWidget::ValueControlsRight() const {
  const int base = TFrameSimulatorValueWidget::ValueControlsRight();
  // The present width must not count here: it follows the frame's, and the size hint, also the
  // minimum, would keep the frame from shrinking again. With margin 0 and ValueXPosition 60 the
  // result is 104 + 1 + 40 + 5 + 60 = 210.
  if (FSlider->orientation() == Qt::Horizontal && ValueMargin() >= 0 &&
      Cell().ViewProperties().ValuePositionType() == tvpRight)
    // The scroll bar runs from the margin to 5 pixels before the edit, which sits at the right.
    return std::max(base, ValueLeft() + 1 + kMinSliderWidth + 5 + Cell().ViewProperties().ValueXPosition());
  return std::max(base, FSlider->x() + FSlider->width());
}

std::vector<QWidget*> TFrameSimulatorSliderValueWidget::ValueControls() const {
  // The edit comes first because the caption's buddy is the first control that is not hidden.
  return {EditValue(), FSlider};
}

int TFrameSimulatorSliderValueWidget::ValueControlsBottom() const {
  return std::max(TFrameSimulatorValueWidget::ValueControlsBottom(), FSlider->y() + FSlider->height());
}

void TFrameSimulatorSliderValueWidget::ShowValue() {
  TFrameSimulatorValueWidget::ShowValue();
  if (FLoading) return;
  // While the user moves the scroll bar its position stands; one worked out from the value could
  // shift the thumb under the mouse.
  if (Cell().ChangerControl() != FSlider)
    FSlider->setValue(FSliderCell->PositionForValue(Cell().GetValue(), FSlider->minimum(), FSlider->maximum()));
  FSlider->setEnabled(isEnabled() && !Cell().ReadOnly());
  PlaceThumbMarker();
}

void TFrameSimulatorSliderValueWidget::UpdateEnabled() {
  TFrameSimulatorValueWidget::UpdateEnabled();
  if (FLoading) return;
  FSlider->setEnabled(isEnabled() && !Cell().ReadOnly());
  // Unlike the edit, which stays enabled for its menu keys, a read-only scroll bar is disabled,
  // and the marker stands in for its thumb.
  FPanelThumb->setVisible(!FSlider->isEnabled());
  PlaceThumbMarker();
}

void TFrameSimulatorSliderValueWidget::PlaceThumbMarker() {
  if (FSlider->isEnabled()) return;
  const int size = FPanelThumb->width();
  if (FSlider->orientation() == Qt::Horizontal) {
    // Centred across the bar: at y 3 and height 17, a marker of 15 goes to 3 + 2 / 2 = 4.
    const int top = FSlider->y() + (FSlider->height() - FPanelThumb->height()) / 2;
    const int left = ThumbMarkerOffset(FSlider->width(), FSlider->x(), FSlider->value(), FSlider->minimum(),
                                       FSlider->maximum(), size);
    FPanelThumb->move(left, top);
  } else {
    const int left = FSlider->x() + (FSlider->width() - size) / 2;
    const int top = ThumbMarkerOffset(FSlider->height(), FSlider->y(), FSlider->value(), FSlider->minimum(),
                                      FSlider->maximum(), FPanelThumb->height());
    FPanelThumb->move(left, top);
  }
  FPanelThumb->raise();
}

// ----- check box

TFrameSimulatorCheckBoxValueWidget::TFrameSimulatorCheckBoxValueWidget(QWidget* parent,
                                                                       TFrameSimulatorCheckBoxValue* cell)
    : TFrameSimulatorValueWidget(parent, cell, OwnSliderCell(cell)),
      FCheckCell(&static_cast<TFrameSimulatorCheckBoxValue&>(Cell())) {
  // The unit label is placed from the edit's right side, hidden or not. As wide as the box, the
  // edit puts the unit just beside it: 104 + 20 + 3 = 127 with the default separation.
  EditValue()->resize(20, EditValue()->height());
  EditValue()->hide();
  FCBValue = new QCheckBox(this);
  FCBValue->setObjectName("CBValue");
  FCBValue->setGeometry(kSliderDefaultMargin, 3, 20, 17);
  ConnectControlButton(FCBValue);
}

TFrameSimulatorCheckBoxValueWidget::~TFrameSimulatorCheckBoxValueWidget() {
  disconnect(FCBValue, nullptr, this, nullptr);
  Cell().SetView(nullptr);
}

void TFrameSimulatorCheckBoxValueWidget::SetValueMargin(int value) {
  TFrameSimulatorValueWidget::SetValueMargin(value);
  // Margin 0 means the default place, and a negative one leaves the box where it is.
  if (value >= 0) FCBValue->move(value == 0 ? kSliderDefaultMargin : value, FCBValue->y());
}

int TFrameSimulatorCheckBoxValueWidget::ValueControlsRight() const {
  return std::max(TFrameSimulatorValueWidget::ValueControlsRight(), FCBValue->x() + FCBValue->width());
}

std::vector<QWidget*> TFrameSimulatorCheckBoxValueWidget::ValueControls() const {
  // Without the edit, the caption's buddy and accessible name go to the box.
  return {FCBValue};
}

int TFrameSimulatorCheckBoxValueWidget::ValueControlsBottom() const {
  return std::max(TFrameSimulatorValueWidget::ValueControlsBottom(), FCBValue->y() + FCBValue->height());
}

bool TFrameSimulatorCheckBoxValueWidget::ReadControlValue(const QObject* Sender, double& Value) {
  if (Sender == FCBValue) {
    Value = FCBValue->isChecked() ? 1 : 0;
    return true;
  }
  return TFrameSimulatorValueWidget::ReadControlValue(Sender, Value);
}

void TFrameSimulatorCheckBoxValueWidget::ShowValue() {
  TFrameSimulatorValueWidget::ShowValue();
  if (FLoading) return;
  // No test of the changer is needed as for the scroll bar: setting the state the box already has
  // emits no signal.
  FCBValue->setChecked(TFrameSimulatorCheckBoxValue::IsChecked(Cell().GetValue()));
}

void TFrameSimulatorCheckBoxValueWidget::UpdateEnabled() {
  TFrameSimulatorValueWidget::UpdateEnabled();
  if (FLoading) return;
  // Read-only does not disable the box. Should it be toggled all the same, ControlChanged shows
  // the cell's value again instead of taking the new one.
  FCBValue->setEnabled(isEnabled());
  ShowControlReadOnly(FCBValue, Cell().ReadOnly());
}

}  // namespace tidewell
