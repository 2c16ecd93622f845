#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"

namespace tidewell {
namespace {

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

  // Typing moves the thumb.
  slider->EditValue()->selectAll();
  QTest::keyClicks(slider->EditValue(), "7.5");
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
  check->Cell().SetReadOnly(true);
  EXPECT_FALSE(check->CBValue()->isEnabled());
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

}  // namespace
}  // namespace tidewell
