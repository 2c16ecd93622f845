// What a screen reader says of a value frame: each control that shows the value is named after the caption
// beside it and described by the unit beside it, read through the accessibility interface as a reader reads
// them; a choice's buttons keep their own texts and tell the caption they belong to. The texts follow the caption
// and the display unit when they change.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "foundation/data_types.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "simulator/ui/slider_value_frame.h"

namespace tidewell {
namespace value_frame_names_test {
namespace {

// What the accessibility interface says of a control.
struct Said {
  std::string Name, Description;
  // The labels that label it (the labelled-by relation a reader follows), by their texts.
  std::vector<std::string> LabelledBy;
};

Said SaidOf(QWidget* control) {
  Said s;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  if (!a) return s;
  s.Name = a->text(QAccessible::Name).toStdString();
  s.Description = a->text(QAccessible::Description).toStdString();
  for (const auto& [label, relation] : a->relations(QAccessible::Label))
    s.LabelledBy.push_back(label->text(QAccessible::Name).toStdString());
  return s;
}

class ValueFrameNamesTest : public test::FrameTestCase {
 protected:
  QDialog form;
};

// One kind of frame: how it is made, and the controls that carry its value.
struct FrameKind {
  const char* What;
  std::function<TFrameSimulatorValueWidget*(QWidget* parent)> Make;
  std::function<std::vector<QWidget*>(TFrameSimulatorValueWidget*)> Controls;
};

template <class W, class C>
TFrameSimulatorValueWidget* MakeChoiceFrame(QWidget* parent, const char* choices, const char* start) {
  auto* w = new W(parent);
  static_cast<C&>(w->Cell()).SetChoices(choices);
  w->SetValueAsText(start);
  return w;
}

std::vector<FrameKind> NumberFrameKinds() {
  return {
      {"plain value", [](QWidget* p) { return new TFrameSimulatorValueWidget(p); },
       [](TFrameSimulatorValueWidget* w) { return std::vector<QWidget*>{w->EditValue()}; }},
      {"slider", [](QWidget* p) { return new TFrameSimulatorSliderValueWidget(p); },
       [](TFrameSimulatorValueWidget* w) {
         return std::vector<QWidget*>{w->EditValue(), static_cast<TFrameSimulatorSliderValueWidget*>(w)->Slider()};
       }},
  };
}

// A number frame's edit (and scroll bar) say the caption, then the unit; the caption label labels the edit. A
// new caption and a new display unit are said from then on.
TEST_F(ValueFrameNamesTest, ANumberFramesControlsSayTheCaptionAndTheUnit) {
  for (const FrameKind& kind : NumberFrameKinds()) {
    SCOPED_TRACE(kind.What);
    test::ScopedDataTypeUnits units;
    ASSERT_TRUE(SetDataTypeUnit(DT_VesselSpeed, "kn"));
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    TFrameSimulatorValueWidget* frame = kind.Make(&window);
    layout->addWidget(frame);
    frame->setObjectName("DataSourceSOW");
    frame->Cell().SetItem("SOW");
    // The caption as a composite gives it, blanks in front.
    frame->SetCaption("  Heading");
    frame->SetDataType(DT_VesselSpeed);
    frame->SetResolution(0.1);
    frame->SetValueAsText("5.5");
    window.setObjectName("FormMain");
    ComponentsLoaded(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(frame->LabelUnit()->text(), "kn");
    for (QWidget* control : kind.Controls(frame)) {
      const Said s = SaidOf(control);
      EXPECT_EQ(s.Name, "Heading") << control->objectName().toStdString();
      EXPECT_EQ(s.Description, "kn") << control->objectName().toStdString();
    }
    EXPECT_EQ(SaidOf(frame->EditValue()).LabelledBy, std::vector<std::string>{"  Heading"});
    EXPECT_EQ(frame->CaptionLabel()->buddy(), frame->EditValue());

    // The caption changes, the unit stays: the controls are named anew at once.
    frame->SetCaption("SOW");
    for (QWidget* control : kind.Controls(frame)) {
      const Said s = SaidOf(control);
      EXPECT_EQ(s.Name, "SOW") << control->objectName().toStdString();
      EXPECT_EQ(s.Description, "kn") << control->objectName().toStdString();
    }
    // The user chooses another display unit: the unit label and what is said follow at the next showing.
    ASSERT_TRUE(SetDataTypeUnit(DT_VesselSpeed, "km/h"));
    frame->Cell().SetValue(3);
    ASSERT_EQ(frame->LabelUnit()->text(), "km/h");
    for (QWidget* control : kind.Controls(frame)) {
      const Said s = SaidOf(control);
      EXPECT_EQ(s.Name, "SOW") << control->objectName().toStdString();
      EXPECT_EQ(s.Description, "km/h") << control->objectName().toStdString();
    }
  }
}

// A check box frame's box has no text of its own: it says the caption. A drop-down's name is its choice on this
// platform, so the caption labels it (the relation a reader follows), and names it while nothing is chosen. A
// choice's radio buttons say their texts after the caption ("Eq. pending: Off": a page holds many "Off" buttons),
// a set of check boxes keep their texts; both tell the caption they belong to, and their panel says it. A frame
// in a group (a charger beside a DC source) says the group first.
TEST_F(ValueFrameNamesTest, CheckBoxesDropDownsAndChoicesTellTheirCaption) {
  auto* check = new TFrameSimulatorCheckBoxValueWidget(&form);
  check->SetCaption("Enabled");
  check->SetValueAsText("1");
  auto* drop = MakeChoiceFrame<TFrameSimulatorDropDownValueWidget, TFrameSimulatorDropDownValue>(
      &form, "0=Standalone mode;1=Primary mode", "0");
  drop->SetCaption("Charge mode");
  auto* unchosen = MakeChoiceFrame<TFrameSimulatorDropDownValueWidget, TFrameSimulatorDropDownValue>(
      &form, "0=Battery;1=Alternator", "7");
  unchosen->SetCaption("Power type");
  auto* radio =
      MakeChoiceFrame<TFrameSimulatorRadioButtonValueWidget, TFrameSimulatorRadioButtonValue>(&form, "0=Off;1=On", "0");
  radio->SetCaption("Eq. pending");
  auto* bits = MakeChoiceFrame<TFrameSimulatorMultiCheckBoxValueWidget, TFrameSimulatorMultiCheckBoxValue>(
      &form, "0=Check engine;1=Over temperature", "0");
  bits->SetCaption("Discrete status 1");
  auto* layout = new QVBoxLayout(&form);
  for (QWidget* w : std::initializer_list<QWidget*>{check, drop, unchosen, radio, bits}) layout->addWidget(w);
  form.setObjectName("FormMain");
  form.resize(600, 200);
  ComponentsLoaded(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  const Said box = SaidOf(check->CBValue());
  EXPECT_EQ(box.Name, "Enabled");
  EXPECT_EQ(box.LabelledBy, std::vector<std::string>{"Enabled"});

  ASSERT_EQ(static_cast<TFrameSimulatorDropDownValueWidget*>(drop)->DropDownChoices()->currentText(),
            "Standalone mode");
  EXPECT_EQ(SaidOf(static_cast<TFrameSimulatorDropDownValueWidget*>(drop)->DropDownChoices()).LabelledBy,
            std::vector<std::string>{"Charge mode"});
  QComboBox* none = static_cast<TFrameSimulatorDropDownValueWidget*>(unchosen)->DropDownChoices();
  ASSERT_EQ(none->currentIndex(), -1) << "7 is no choice of the list";
  EXPECT_EQ(SaidOf(none).Name, "Power type") << "a drop-down that shows nothing is named by its caption";

  const struct {
    TFrameSimulatorItemsValueWidget* Frame;
    std::vector<std::string> Texts;
    const char* Caption;
  } items[] = {
      {static_cast<TFrameSimulatorItemsValueWidget*>(radio), {"Eq. pending: Off", "Eq. pending: On"}, "Eq. pending"},
      {static_cast<TFrameSimulatorItemsValueWidget*>(bits), {"Check engine", "Over temperature"}, "Discrete status 1"}};
  for (const auto& f : items) {
    SCOPED_TRACE(f.Caption);
    EXPECT_EQ(SaidOf(f.Frame->PanelControlItems()).Name, f.Caption);
    std::vector<std::string> names;
    for (QAbstractButton* b : f.Frame->findChildren<QAbstractButton*>()) {
      const Said s = SaidOf(b);
      names.push_back(s.Name);
      EXPECT_EQ(s.Description, f.Caption) << s.Name;
    }
    EXPECT_EQ(names, f.Texts);
  }

  // New choices make new buttons: they tell the caption too.
  static_cast<TFrameSimulatorRadioButtonValue&>(radio->Cell()).SetChoices("0=Off;1=On;2=Err");
  radio->RefreshView();
  const auto buttons = static_cast<TFrameSimulatorRadioButtonValueWidget*>(radio)->RadioButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(SaidOf(buttons[2]).Name, "Eq. pending: Err");
  EXPECT_EQ(SaidOf(buttons[2]).Description, "Eq. pending");
  // In a group: the group first; the drop-down labelled by the group and its caption.
  for (TFrameSimulatorValueWidget* f : {radio, drop}) f->SetAccessibleGroup(QString("Charger"));
  EXPECT_EQ(SaidOf(buttons[0]).Name, "Charger, Eq. pending: Off");
  EXPECT_EQ(SaidOf(static_cast<TFrameSimulatorDropDownValueWidget*>(drop)->DropDownChoices()).LabelledBy,
            std::vector<std::string>{"Charger, Charge mode"});
  test::Grab(&form, "value_frame_names");
}

// The slider a user adds to a control tab: its scroll bar and edit say the caption it was given.
TEST_F(ValueFrameNamesTest, AUserAddedSliderSaysItsCaption) {
  auto* slider = new TFrameSliderValue(&form);
  slider->SetCaption("Bilge pump");
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(slider);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(SaidOf(slider->SBValue).Name, "Bilge pump");
  EXPECT_EQ(SaidOf(slider->EditValue).Name, "Bilge pump");
  EXPECT_EQ(SaidOf(slider->EditValue).LabelledBy, std::vector<std::string>{"Bilge pump"});
  slider->SetCaption("Bow light");
  EXPECT_EQ(SaidOf(slider->SBValue).Name, "Bow light");
  EXPECT_EQ(SaidOf(slider->EditValue).Name, "Bow light");
}

}  // namespace
}  // namespace value_frame_names_test
}  // namespace tidewell
