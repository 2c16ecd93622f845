#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <set>
#include <thread>

#include "foundation/settings.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "testsupport/qt/accessible_action.h"

namespace tidewell {
namespace {

// How often a cell's value was set, and how often of these by one of its frame's controls (the changer control
// is then the control the user changed; a value the program sets runs the listeners with none).
struct SliderChoiceChangeCount {
  SliderChoiceChangeCount(TFrameSimulatorValue& Cell) : FCell(Cell) {
    Cell.AddOnChange(this, "count", [this](TFrameSimulatorValue* c, double) {
      ++All;
      if (c->ChangerControl() && c->ChangerControl() != c) ++ByControl;
    });
  }
  ~SliderChoiceChangeCount() { FCell.RemoveOnChange(this, "count"); }
  TFrameSimulatorValue& FCell;
  int All = 0;
  int ByControl = 0;
};

// The ways a user changes a check box or a radio button.
enum class SliderChoiceWay { Mouse, Space, ArrowRight, AccessibleToggle };

const char* SliderChoiceWayName(SliderChoiceWay way) {
  switch (way) {
    case SliderChoiceWay::Mouse:
      return "mouse click";
    case SliderChoiceWay::Space:
      return "space key on the focused button";
    case SliderChoiceWay::ArrowRight:
      return "right arrow from the focused checked button";
    case SliderChoiceWay::AccessibleToggle:
      return "accessibility action Toggle";
  }
  return "";
}

class SliderChoiceWidgetsTest : public test::FrameTestCase {
 protected:
  // A window holding the frames one above the other, loaded and shown.
  void Show(std::initializer_list<QWidget*> frames) {
    auto* layout = new QVBoxLayout(&form);
    for (QWidget* f : frames) {
      f->setFixedSize(400, f->height());
      layout->addWidget(f);
    }
    form.setObjectName("FormMain");
    ComponentsLoaded(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // Does to `button` what the user does one way; false when the button does not offer that way.
  bool Change(QAbstractButton* button, SliderChoiceWay way) {
    switch (way) {
      case SliderChoiceWay::Mouse:
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        return true;
      case SliderChoiceWay::Space:
      case SliderChoiceWay::ArrowRight:
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) return false;
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, way == SliderChoiceWay::Space ? Qt::Key_Space : Qt::Key_Right);
        return true;
      case SliderChoiceWay::AccessibleToggle:
        // Check boxes and radio buttons offer Toggle (no Press) on the bus.
        return test::DoAccessibleAction(button, QAccessibleActionInterface::toggleAction());
    }
    return false;
  }
  QDialog form;
};

TEST_F(SliderChoiceWidgetsTest, SliderShowsThePositionAndTheUsersPositionSetsTheValue) {
  auto* slider = new TFrameSimulatorSliderValueWidget(&form);
  slider->setObjectName("DataSourceDepth");
  slider->SetCaption("Depth");
  slider->SliderCell().SetSliderMin(0);
  slider->SliderCell().SetSliderMax(10);
  slider->SetDataType(DT_Depth);
  slider->SetResolution(0.1);
  auto* readOnly = new TFrameSimulatorSliderValueWidget(&form);
  readOnly->SetCaption("Read only");
  readOnly->SliderCell().SetSliderMin(0);
  readOnly->SliderCell().SetSliderMax(10);
  readOnly->Cell().SetReadOnly(true);
  readOnly->Cell().SetValue(7.5);
  Show({slider, readOnly});

  slider->Cell().SetValue(2.5);
  EXPECT_EQ(slider->Slider()->value(), 50);
  slider->Cell().SetValue(12);
  EXPECT_EQ(slider->Slider()->value(), 200) << "clamped position";
  EXPECT_EQ(slider->Cell().GetValue(), 12) << "unclamped value";
  EXPECT_EQ(slider->EditValue()->text(), "12.0");

  int changes = 0;
  slider->Cell().AddOnChange(this, "count", [&](TFrameSimulatorValue*, double) { ++changes; });
  slider->Slider()->setValue(100);  // the user drags the thumb
  EXPECT_DOUBLE_EQ(slider->Cell().GetValue(), 5);
  EXPECT_EQ(slider->EditValue()->text(), "5.0");
  EXPECT_EQ(slider->Slider()->value(), 100);
  EXPECT_EQ(changes, 1) << "the shown position does not feed back";
  slider->Slider()->setValue(37);
  EXPECT_DOUBLE_EQ(slider->Cell().GetValue(), 10.0 * 37 / 200);
  EXPECT_EQ(slider->Slider()->value(), 37);

  // A typed value moves the thumb.
  slider->EditValue()->selectAll();
  QTest::keyClicks(slider->EditValue(), "7.5");
  QTest::keyClick(slider->EditValue(), Qt::Key_Return);
  EXPECT_EQ(slider->Slider()->value(), 150);

  EXPECT_FALSE(readOnly->Slider()->isEnabled());
  EXPECT_TRUE(readOnly->PanelThumb()->isVisible());
  EXPECT_EQ(readOnly->PanelThumb()->size(), QSize(15, 15));
  const QScrollBar* bar = readOnly->Slider();
  EXPECT_EQ(readOnly->PanelThumb()->x(), (bar->width() - 56) * 150 / 200 + bar->x() - 7 + 28);
  EXPECT_FALSE(slider->PanelThumb()->isVisible());
  readOnly->Cell().SetReadOnly(false);
  EXPECT_TRUE(readOnly->Slider()->isEnabled());
  EXPECT_FALSE(readOnly->PanelThumb()->isVisible());
  readOnly->Cell().SetReadOnly(true);
  test::Grab(&form, "slider_frames");
}

TEST_F(SliderChoiceWidgetsTest, CheckBoxIsCheckedAboveZeroAndClickedOffGivesZero) {
  auto* check = new TFrameSimulatorCheckBoxValueWidget(&form);
  check->SetCaption("Enabled");
  Show({check});
  check->Cell().SetValue(0.5);
  EXPECT_TRUE(check->CBValue()->isChecked());
  QTest::mouseClick(check->CBValue(), Qt::LeftButton);
  EXPECT_FALSE(check->CBValue()->isChecked());
  EXPECT_EQ(check->Cell().GetValue(), 0.0);
  QTest::mouseClick(check->CBValue(), Qt::LeftButton);
  EXPECT_EQ(check->Cell().GetValue(), 1.0);
  EXPECT_FALSE(check->Cell().CheckSetValue(2));
  EXPECT_FALSE(check->EditValue()->isVisible());
  // Read-only: the box keeps the focus (its menu opens there), but a click changes nothing.
  check->Cell().SetReadOnly(true);
  EXPECT_TRUE(check->CBValue()->isEnabled());
  QTest::mouseClick(check->CBValue(), Qt::LeftButton);
  EXPECT_TRUE(check->CBValue()->isChecked());
  EXPECT_EQ(check->Cell().GetValue(), 1.0);
}

TEST_F(SliderChoiceWidgetsTest, RadioButtonsCheckTheRoundedValueAndAClickSetsItsTag) {
  auto* gear = new TFrameSimulatorRadioButtonValueWidget(&form);
  gear->SetCaption("Gear");
  static_cast<TFrameSimulatorRadioButtonValue&>(gear->Cell()).SetChoices("2=R;1=N;0=F");
  Show({gear});
  const auto buttons = gear->RadioButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->text(), "R");
  EXPECT_EQ(buttons[2]->text(), "F");
  EXPECT_LT(buttons[0]->x(), buttons[1]->x());
  gear->Cell().SetValue(1.4);
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_FALSE(buttons[0]->isChecked());
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(gear->Cell().GetValue(), 0);
  EXPECT_TRUE(buttons[2]->isChecked());
  EXPECT_FALSE(buttons[1]->isChecked());
  gear->Cell().SetValue(7);
  for (QRadioButton* b : buttons) EXPECT_FALSE(b->isChecked()) << "no button for 7";
}

TEST_F(SliderChoiceWidgetsTest, BitSetBoxesAddTheirBitsAndArrangeInColumns) {
  auto* status = new TFrameSimulatorMultiCheckBoxValueWidget(&form);
  status->setFixedHeight(100);
  static_cast<TFrameSimulatorMultiCheckBoxValue&>(status->Cell())
      .SetChoices("B0;B1;B2;B3;B4;B5;B6;B7;B8;B9;B10;B11;B12;B13;B14;B15");
  status->SetItemsArrangement({4, 2});
  Show({status});
  const auto boxes = status->CheckBoxes();
  ASSERT_EQ(boxes.size(), 16u);
  EXPECT_EQ(status->Cell().RangeMax(), 65535);
  QTest::mouseClick(boxes[0], Qt::LeftButton);
  QTest::mouseClick(boxes[2], Qt::LeftButton);
  EXPECT_EQ(status->Cell().GetValue(), 5);
  status->Cell().SetValue(0x8001);
  EXPECT_TRUE(boxes[0]->isChecked());
  EXPECT_FALSE(boxes[2]->isChecked());
  EXPECT_TRUE(boxes[15]->isChecked());
  std::set<int> tops;
  for (QCheckBox* b : boxes) tops.insert(b->y());
  EXPECT_EQ(tops.size(), 4u) << "4 columns: four rows";
  test::Grab(&form, "bit_set_frame");

  status->SetItemsArrangement({-1, 2});
  for (QCheckBox* b : boxes) EXPECT_LE(b->x() + b->width(), std::max(status->PanelControlItems()->width(), b->width()));
  status->SetItemsArrangement({0, 2});
  tops.clear();
  for (QCheckBox* b : boxes) tops.insert(b->y());
  EXPECT_EQ(tops.size(), 1u);

  // Each member of the frame's arrangement lays the boxes out again when set alone.
  status->ItemsArrangement().SetColumns(8);
  tops.clear();
  for (QCheckBox* b : boxes) tops.insert(b->y());
  EXPECT_EQ(tops.size(), 2u) << "8 columns: two rows";
  const int rowStep = boxes[8]->y() - boxes[0]->y();
  status->ItemsArrangement().SetColumnSeparation(12);
  EXPECT_EQ(boxes[8]->y() - boxes[0]->y(), rowStep + 10) << "the rows move apart by the added separation";
  EXPECT_EQ(status->ItemsArrangement().Columns(), 8);

  // Assigning copies both members and notifies once; the copy's own listener stays with the copy.
  int notices = 0;
  TItemsArrangement other(4, 2);
  other.OnChange = [&notices](TItemsArrangement*) { ++notices; };
  TItemsArrangement source(2, 5);
  other.Assign(source);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(other.Columns(), 2);
  EXPECT_EQ(other.ColumnSeparation(), 5);
  // A listener that sets a member again is not called again from inside itself.
  other.OnChange = [&notices](TItemsArrangement* a) {
    ++notices;
    a->SetColumns(a->Columns() + 1);
  };
  other.SetColumnSeparation(3);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(other.Columns(), 3);
  status->SetItemsArrangement(other);
  EXPECT_EQ(notices, 2) << "the frame took the values, not the listener";
  tops.clear();
  for (QCheckBox* b : boxes) tops.insert(b->y());
  EXPECT_EQ(tops.size(), 6u) << "3 columns: six rows";
}

TEST_F(SliderChoiceWidgetsTest, DropDownShowsNoSelectionForAValueThatIsNoChoice) {
  auto* type = new TFrameSimulatorDropDownValueWidget(&form);
  type->SetCaption("type");
  type->DropDownCell().SetChoices("0=Fuel;1=Water;1=Water again;254=Error");
  Show({type});
  ASSERT_EQ(type->DropDownChoices()->count(), 4);
  type->Cell().SetValue(254);
  EXPECT_EQ(type->DropDownChoices()->currentIndex(), 3);
  type->Cell().SetValue(7);
  EXPECT_EQ(type->DropDownChoices()->currentIndex(), -1);
  EXPECT_EQ(type->Cell().GetValue(), 7);
  type->DropDownChoices()->setCurrentIndex(1);  // the user picks "Water"
  EXPECT_EQ(type->Cell().GetValue(), 1);
  type->DropDownChoices()->setCurrentIndex(2);  // the second item of value 1 has no entry of its own
  EXPECT_EQ(type->Cell().GetValue(), 1);
  type->Cell().SetValue(0);
  EXPECT_EQ(type->DropDownChoices()->currentText(), "Fuel");
  double mn, mx;
  type->Cell().GetRange(mn, mx);
  EXPECT_EQ(mx, 254);
  test::Grab(&form, "drop_down_frame");
}

// However the user changes a box or a button (mouse, keyboard, a screen reader through the accessibility bus),
// the frame's value follows, once per change: one run of ControlValueChanged with the control as sender.
TEST_F(SliderChoiceWidgetsTest, EveryWayAUserChangesABoxOrAButtonSetsTheValueOnce) {
  auto* check = new TFrameSimulatorCheckBoxValueWidget(&form);
  check->SetCaption("Thruster power");
  auto* gear = new TFrameSimulatorRadioButtonValueWidget(&form);
  gear->SetCaption("Gear");
  static_cast<TFrameSimulatorRadioButtonValue&>(gear->Cell()).SetChoices("2=R;1=N;0=F");
  auto* bits = new TFrameSimulatorMultiCheckBoxValueWidget(&form);
  bits->SetCaption("Status");
  static_cast<TFrameSimulatorMultiCheckBoxValue&>(bits->Cell()).SetChoices("B0;B1;B2");
  Show({check, gear, bits});
  gear->Cell().SetValue(1);
  const auto g = gear->RadioButtons();
  const auto b = bits->CheckBoxes();
  ASSERT_EQ(g.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  SliderChoiceChangeCount checkCount(check->Cell()), gearCount(gear->Cell()), bitsCount(bits->Cell());
  struct Row {
    TFrameSimulatorValueWidget* Frame;
    SliderChoiceChangeCount* Count;
    QAbstractButton* Button;
    SliderChoiceWay Way;
    double Expected;
  };
  using W = SliderChoiceWay;
  const Row rows[] = {
      {check, &checkCount, check->CBValue(), W::AccessibleToggle, 1},
      {check, &checkCount, check->CBValue(), W::Space, 0},
      {check, &checkCount, check->CBValue(), W::Mouse, 1},
      {check, &checkCount, check->CBValue(), W::AccessibleToggle, 0},
      {gear, &gearCount, g[2], W::AccessibleToggle, 0},  // F
      {gear, &gearCount, g[0], W::Mouse, 2},             // R
      {gear, &gearCount, g[1], W::Space, 1},             // N
      {gear, &gearCount, g[1], W::ArrowRight, 0},        // from N to F
      {gear, &gearCount, g[0], W::AccessibleToggle, 2},  // R
      {bits, &bitsCount, b[2], W::AccessibleToggle, 4},
      {bits, &bitsCount, b[0], W::Space, 5},
      {bits, &bitsCount, b[2], W::AccessibleToggle, 1},
      {bits, &bitsCount, b[1], W::Mouse, 3},
      {bits, &bitsCount, b[0], W::AccessibleToggle, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Frame->Cell().Caption() + ", \"" + r.Button->text().toStdString() + "\", " +
                 SliderChoiceWayName(r.Way));
    const int all = r.Count->All, byControl = r.Count->ByControl;
    ASSERT_TRUE(Change(r.Button, r.Way)) << "not offered";
    EXPECT_EQ(r.Frame->Cell().GetValue(), r.Expected);
    EXPECT_EQ(r.Count->ByControl - byControl, 1);
    EXPECT_EQ(r.Count->All - all, 1);
  }
  EXPECT_TRUE(g[0]->isChecked());
  EXPECT_FALSE(g[1]->isChecked() || g[2]->isChecked());

  // Read only: the controls keep the focus, and nothing the user does reaches the value.
  gear->Cell().SetReadOnly(true);
  test::DoAccessibleAction(g[2], QAccessibleActionInterface::toggleAction());
  QTest::mouseClick(g[1], Qt::LeftButton);
  EXPECT_EQ(gear->Cell().GetValue(), 2);
  EXPECT_TRUE(g[0]->isChecked());
  EXPECT_FALSE(g[1]->isChecked() || g[2]->isChecked());
  test::Grab(&form, "user_changed_boxes_and_buttons");
}

// A value the program gives a frame (loaded with the settings, set in code, written back from a worker) shows
// on its controls and stays as it was given: it never comes back as a change of the user's.
TEST_F(SliderChoiceWidgetsTest, TheProgramsOwnValuesNeverComeBackAsTheUsers) {
  // Values no control can show exactly: read back from the controls they would become 1, 1 and 1.
  WriteSetting("", "Controls", "ChoiceCheck", "0.5");
  WriteSetting("", "Controls", "ChoiceGear", "1.4");
  WriteSetting("", "Controls", "ChoiceBits", "17");
  auto* check = new TFrameSimulatorCheckBoxValueWidget(&form);
  auto* gear = new TFrameSimulatorRadioButtonValueWidget(&form);
  static_cast<TFrameSimulatorRadioButtonValue&>(gear->Cell()).SetChoices("2=R;1=N;0=F");
  auto* bits = new TFrameSimulatorMultiCheckBoxValueWidget(&form);
  static_cast<TFrameSimulatorMultiCheckBoxValue&>(bits->Cell()).SetChoices("B0;B1;B2");
  const std::pair<TFrameSimulatorValueWidget*, const char*> frames[] = {
      {check, "ChoiceCheck"}, {gear, "ChoiceGear"}, {bits, "ChoiceBits"}};
  std::vector<std::unique_ptr<SliderChoiceChangeCount>> counts;
  for (auto [frame, item] : frames) {
    frame->SetCaption(item);
    frame->Cell().SetItem(item);
    frame->Cell().SetIniSection("Controls");
    counts.push_back(std::make_unique<SliderChoiceChangeCount>(frame->Cell()));
  }
  const auto expectValues = [&](double c, double g, double b, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(check->Cell().GetValue(), c);
    EXPECT_EQ(gear->Cell().GetValue(), g);
    EXPECT_EQ(bits->Cell().GetValue(), b);
    for (const auto& count : counts) EXPECT_EQ(count->ByControl, 0) << count->FCell.Caption();
  };
  Show({check, gear, bits});
  expectValues(0.5, 1.4, 17, "loaded");
  EXPECT_TRUE(check->CBValue()->isChecked());
  EXPECT_TRUE(gear->RadioButtons()[1]->isChecked());
  EXPECT_TRUE(bits->CheckBoxes()[0]->isChecked());
  EXPECT_FALSE(bits->CheckBoxes()[1]->isChecked());

  check->Cell().SetValue(0.25);
  gear->Cell().SetValue(0.4);
  bits->Cell().SetValue(18);
  expectValues(0.25, 0.4, 18, "set in code");
  EXPECT_TRUE(gear->RadioButtons()[2]->isChecked());
  EXPECT_TRUE(bits->CheckBoxes()[1]->isChecked());

  {
    // Received values written back from a receive thread reach the controls through the display pass.
    test::ValueUpdateTarget target;
    std::thread([&] {
      check->Cell().SetValue(0.75);
      gear->Cell().SetValue(1.6);
      bits->Cell().SetValue(9);
    }).join();
    ASSERT_TRUE(test::WaitUntil([&] { return target.Messages() >= 1; }, 5000));
    target.Drain();
    EXPECT_TRUE(gear->RadioButtons()[0]->isChecked());
    EXPECT_TRUE(bits->CheckBoxes()[0]->isChecked());
    expectValues(0.75, 1.6, 9, "written back from a worker");
  }

  // Choices given again rebuild the buttons, which show the value as it stands.
  static_cast<TFrameSimulatorRadioButtonValue&>(gear->Cell()).SetChoices("2=Rev;1=Neutral;0=Fwd");
  EXPECT_TRUE(gear->RadioButtons()[0]->isChecked());
  expectValues(0.75, 1.6, 9, "choices rebuilt");
}

// A value sent as not available shows silver behind its choices: the drop-down's list takes the frame's colour,
// and the panel of buttons or boxes lets it show through. Available again, the list is as any other.
TEST_F(SliderChoiceWidgetsTest, AValueSentAsNotAvailableShowsSilverBehindItsChoices) {
  auto* type = new TFrameSimulatorDropDownValueWidget(&form);
  type->SetCaption("type");
  type->DropDownCell().SetChoices("0=Fuel;1=Water");
  auto* gear = new TFrameSimulatorRadioButtonValueWidget(&form);
  gear->SetCaption("Gear");
  static_cast<TFrameSimulatorRadioButtonValue&>(gear->Cell()).SetChoices("2=R;1=N;0=F");
  auto* status = new TFrameSimulatorMultiCheckBoxValueWidget(&form);
  status->SetCaption("Status");
  static_cast<TFrameSimulatorMultiCheckBoxValue&>(status->Cell()).SetChoices("A;B;C");
  Show({type, gear, status});
  const QColor silver = TFrameSimulatorValueWidget::DisabledExtColor();
  // The colour the user sees at a point of a control, well right of its text.
  const auto seen = [this](QWidget* control) {
    const QPoint at = control->mapTo(&form, QPoint(control->width() * 3 / 4, control->height() / 2));
    return form.grab().toImage().pixelColor(at * form.devicePixelRatioF());
  };
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
  };
  const QColor listBefore = seen(type->DropDownChoices());
  for (TFrameSimulatorValueWidget* f : std::initializer_list<TFrameSimulatorValueWidget*>{type, gear, status})
    f->Cell().SetEnabledExt(false);
  test::Grab(&form, "choice_frames_not_available");
  EXPECT_TRUE(near(seen(type->DropDownChoices()), silver)) << seen(type->DropDownChoices()).name().toStdString();
  EXPECT_TRUE(near(seen(gear->PanelControlItems()), silver)) << seen(gear->PanelControlItems()).name().toStdString();
  EXPECT_TRUE(near(seen(status->PanelControlItems()), silver))
      << seen(status->PanelControlItems()).name().toStdString();
  type->Cell().SetEnabledExt(true);
  EXPECT_EQ(seen(type->DropDownChoices()), listBefore);
}

}  // namespace
}  // namespace tidewell
