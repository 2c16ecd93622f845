#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/data_types.h"
#include "foundation/settings.h"
#include "foundation/ui/ini_save.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"
#include "node/option_set.h"
#include "node/options_devices.h"
#include "node/ui/form_options.h"
#include "node/ui/ui_services.h"
#include "platform/ui/font_aliases.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/frame_unit_string_selection.h"

namespace tidewell {
namespace {

// The units the tests choose are put back by the fixture (test::FrameTestCase) when each test ends.
class UnitChoiceFrame : public test::FrameTestCase {
 protected:
  void SetUp() override {
    InitDataTypes(DotFormatSettings());
    InstallUnitChoiceFrames();
  }
  void TearDown() override {
    InstallUnitChoiceFrameFactory({});
    InstallUnitChoiceSettings({});
  }
};

TEST_F(UnitChoiceFrame, ChoosesTheUnitFollowsChangesAndKeepsTheChoice) {
  QWidget page;
  TDataTypeDefinition* speed = GetDataTypeDefinition(DT_VesselSpeed);
  const std::string name = "UnitString" + speed->Name();
  auto* frame = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, name, DT_VesselSpeed));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->objectName().toStdString(), name);
  EXPECT_EQ(frame->LabelDataType()->text().toStdString(), speed->ViewLabel());
  std::vector<std::string> units;
  speed->GetPossibleUnits(&units);
  ASSERT_EQ(frame->CBUnitStrings()->count(), static_cast<int>(units.size()));
  ASSERT_GE(units.size(), 2u);
  EXPECT_EQ(frame->CBUnitStrings()->currentText().toStdString(), GetDataTypeUnitStr(DT_VesselSpeed));

  // A choice in the list is the program's unit; a unit set elsewhere shows in the list.
  const std::string first = units[0], second = units[1];
  frame->CBUnitStrings()->setCurrentIndex(1);
  EXPECT_EQ(GetDataTypeUnitStr(DT_VesselSpeed), second);
  SetDataTypeUnit(DT_VesselSpeed, first);
  EXPECT_EQ(frame->CBUnitStrings()->currentText().toStdString(), first);

  // Saved under section "Units" with the frame's name; read back after another change.
  frame->CBUnitStrings()->setCurrentIndex(1);
  UnitChoiceSettings(&page, false);
  EXPECT_EQ(ReadSetting("", "Units", name, ""), second);
  SetDataTypeUnit(DT_VesselSpeed, first);
  UnitChoiceSettings(&page, true);
  EXPECT_EQ(GetDataTypeUnitStr(DT_VesselSpeed), second);
  EXPECT_EQ(frame->AsString(), second);
  // A stored text naming no unit changes nothing.
  WriteSetting("", "Units", name, "furlongs/fortnight");
  UnitChoiceSettings(&page, true);
  EXPECT_EQ(GetDataTypeUnitStr(DT_VesselSpeed), second);
}

// Two frames of one quantity: a choice in one shows in the other, and the chooser's own list is not filled again
// while its choice is applied (it keeps its items and its current row).
TEST_F(UnitChoiceFrame, ChoiceInOneFrameShowsInAnotherOfTheSameQuantity) {
  QWidget page;
  TDataTypeDefinition* depth = GetDataTypeDefinition(DT_Depth);
  auto* chooser = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, "UnitStringA", DT_Depth));
  auto* other = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, "UnitStringB", DT_Depth));
  ASSERT_TRUE(chooser && other);
  std::vector<std::string> units;
  depth->GetPossibleUnits(&units);
  ASSERT_GE(units.size(), 2u);
  const std::string before = GetDataTypeUnitStr(DT_Depth);
  const int target = before == units[1] ? 0 : 1;
  int removed = 0, inserted = 0;
  QObject::connect(chooser->CBUnitStrings()->model(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  QObject::connect(chooser->CBUnitStrings()->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  chooser->CBUnitStrings()->setCurrentIndex(target);
  EXPECT_EQ(GetDataTypeUnitStr(DT_Depth), units[target]);
  EXPECT_EQ(other->CBUnitStrings()->currentText().toStdString(), units[target]);
  EXPECT_EQ(chooser->CBUnitStrings()->currentIndex(), target);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(inserted, 0);
}

// The frame's properties, and its value margin: 0 the default 120 pixels (scaled with the screen), a margin of
// its own, negative leaving the list where it is.
TEST_F(UnitChoiceFrame, PropertiesAndValueMarginForms) {
  QWidget page;
  TDataTypeDefinition* speed = GetDataTypeDefinition(DT_VesselSpeed);
  auto* frame = static_cast<TFrameUnitStringSelection*>(
      CreateUnitChoiceFrame(&page, "UnitString" + speed->Name(), DT_VesselSpeed));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->Ini(), nullptr);
  EXPECT_EQ(IniSaveOf(frame), frame->Ini()) << "the settings walks find the frame's Ini";
  EXPECT_EQ(frame->Ini()->GetSection(), "Units");
  EXPECT_EQ(frame->Ini()->GetItem(), "UnitString" + speed->Name());
  EXPECT_EQ(frame->Caption(), speed->ViewLabel());
  frame->SetCaption("Boat speed");
  EXPECT_EQ(frame->LabelDataType()->text().toStdString(), "Boat speed");

  std::vector<std::string> units;
  speed->GetPossibleUnits(&units);
  ASSERT_GE(units.size(), 2u);
  const int current = frame->CBUnitStrings()->findText(QString::fromStdString(GetDataTypeUnitStr(DT_VesselSpeed)));
  EXPECT_EQ(frame->Selection(), current);
  const int other = current == 1 ? 0 : 1;
  frame->SetSelection(other);
  EXPECT_EQ(GetDataTypeUnitStr(DT_VesselSpeed), units[other]);
  EXPECT_EQ(frame->AsString(), units[other]);

  QLabel* label = frame->LabelDataType();
  const int text = label->fontMetrics().horizontalAdvance(label->text()) + 10;
  const int scaledDefault = static_cast<int>(std::lround(120 * frame->logicalDpiX() / 96.0));
  EXPECT_EQ(frame->ValueMargin(), 0);
  EXPECT_EQ(label->width(), std::max(scaledDefault, text));
  frame->SetValueMargin(text + 90);
  EXPECT_EQ(frame->ValueMargin(), text + 90);
  EXPECT_EQ(label->width(), text + 90);
  // A margin narrower than the default is used as given; only the label's text widens it.
  ASSERT_LT(text + 5, scaledDefault) << "the label must be short for these cases";
  const struct { int margin, width; } narrow[] = {{text + 5, text + 5}, {text, text}, {text - 20, text}, {1, text}};
  for (const auto& c : narrow) {
    frame->SetValueMargin(c.margin);
    EXPECT_EQ(label->width(), c.width) << "margin " << c.margin << ", label text needs " << text;
  }
  frame->SetValueMargin(text + 90);
  frame->SetValueMargin(-1);
  EXPECT_EQ(frame->ValueMargin(), -1);
  EXPECT_EQ(label->width(), text + 90) << "a negative margin leaves the list where it is";
  frame->SetDataType(DT_Depth);  // a new quantity: still where it was
  EXPECT_EQ(label->width(), text + 90);
  frame->SetDataType(DT_VesselSpeed);
  frame->SetValueMargin(0);
  EXPECT_EQ(label->width(), std::max(scaledDefault, frame->NeededValueMargin()));
}

// The frame's label and list show in the small tool windows' font (Tahoma 8 points, through the program's font
// substitution), whatever font the page it sits on uses.
TEST_F(UnitChoiceFrame, LabelAndListKeepTheFramesOwnFontOnAnyPage) {
  QFont expected(FontAlias("Tahoma"));
  expected.setPointSize(8);
  const QFontInfo wanted(expected);
  for (const QFont& pageFont : {QFont(), QFont(FontAlias("Times New Roman"), 14)}) {
    SCOPED_TRACE(pageFont.toString().toStdString());
    QWidget page;
    page.setFont(pageFont);
    auto* frame = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, "UnitStringFont", DT_Depth));
    ASSERT_NE(frame, nullptr);
    for (QWidget* shown :
         {static_cast<QWidget*>(frame->LabelDataType()), static_cast<QWidget*>(frame->CBUnitStrings())}) {
      const QFontInfo seen(shown->font());
      EXPECT_EQ(seen.family(), wanted.family()) << shown->objectName().toStdString();
      EXPECT_EQ(seen.pointSize(), 8) << shown->objectName().toStdString();
    }
  }
}

// A choice is saved when the frame goes (the program ends) and a fresh frame reads it at the next start; a choice
// given back (Cancel reads the saved one) leaves the saved one alone.
TEST_F(UnitChoiceFrame, LastSaveWhenTheFrameGoesAndAFreshFrameReadsIt) {
  TDataTypeDefinition* depth = GetDataTypeDefinition(DT_Depth);
  const std::string name = "UnitString" + depth->Name();
  std::vector<std::string> units;
  depth->GetPossibleUnits(&units);
  ASSERT_GE(units.size(), 2u);
  const std::string before = GetDataTypeUnitStr(DT_Depth);
  const int target = before == units[1] ? 0 : 1;
  {
    QWidget page;
    auto* frame = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, name, DT_Depth));
    ASSERT_NE(frame, nullptr);
    frame->SetSelection(target);
    EXPECT_EQ(ReadSetting("", "Units", name, "none"), "none") << "nothing saved while the frame lives";
  }
  EXPECT_EQ(ReadSetting("", "Units", name, "none"), units[target]);

  SetDataTypeUnit(DT_Depth, before);  // the next start begins with the default unit
  {
    QWidget page;
    auto* fresh = static_cast<TFrameUnitStringSelection*>(CreateUnitChoiceFrame(&page, name, DT_Depth));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetDataTypeUnitStr(DT_Depth), units[target]);
    EXPECT_EQ(fresh->Selection(), target);
    // Chosen, then given back: nothing to save when it goes.
    fresh->SetSelection(1 - target);
    fresh->ReadSettings();
    EXPECT_EQ(GetDataTypeUnitStr(DT_Depth), units[target]);
    WriteSetting("", "Units", name, "marker");
  }
  EXPECT_EQ(ReadSetting("", "Units", name, ""), "marker");
}

// The options window's "Units" page: one frame per selectable quantity, each with its saved choice; Cancel
// gives back the saved choice, OK keeps the new one.
TEST_F(UnitChoiceFrame, OptionsWindowUnitsPage) {
  TOptionSet options;
  TN2kPGNOptionsList rows;
  auto devices = LoadSimulatorDevices("");
  // Quantities count as selectable once the program has shown a value of theirs; this test may run alone.
  for (TDataTypes used : {DT_VesselSpeed, DT_Temperature, DT_Distance}) GetDataTypeDefinition(used)->SelectedUnitConversion();
  // The first selectable quantity with its second unit saved.
  const std::vector<TDataTypeDefinition*> selectable = GetSelectableDataTypeDefinitions();
  ASSERT_FALSE(selectable.empty());
  const TDataTypes kind = selectable[0]->DataType();
  const std::string item = "UnitString" + selectable[0]->Name();
  std::vector<std::string> units;
  selectable[0]->GetPossibleUnits(&units);
  ASSERT_GE(units.size(), 2u);
  WriteSetting("", "Units", item, units[1]);
  {
    TFormOptions form(options, rows, *devices);
    QWidget* page = form.PageControlOptions->widget(5);
    const auto frames = page->findChildren<TFrameUnitStringSelection*>();
    // The window's own value frames (its limits, built before this page) count as shown quantities too.
    EXPECT_EQ(frames.size(), GetSelectableDataTypeDefinitions().size());
    EXPECT_GE(frames.size(), selectable.size());
    EXPECT_EQ(GetDataTypeUnitStr(kind), units[1]) << "the page read the saved choice";
    auto* frame = page->findChild<TFrameUnitStringSelection*>(QString::fromStdString(item));
    ASSERT_NE(frame, nullptr);
    frame->CBUnitStrings()->setCurrentText(QString::fromStdString(units[0]));
    EXPECT_EQ(GetDataTypeUnitStr(kind), units[0]);
    form.ButtonCancelClick();
    EXPECT_EQ(GetDataTypeUnitStr(kind), units[1]);
    frame->CBUnitStrings()->setCurrentText(QString::fromStdString(units[0]));
    form.ButtonOKClick();
    EXPECT_EQ(ReadSetting("", "Units", item, ""), units[0]);
    form.PageControlOptions->setCurrentIndex(5);
    form.resize(700, 600);
    form.show();
    test::WaitUntil([&] { return form.isVisible(); });
    const char* out = std::getenv("TW_KEEP_UNITS_PNG");
    EXPECT_TRUE(form.grab().save(out ? out : (box.dir / "units.png").string().c_str()));
  }
}

// Cancel gives back the units the window showed when it opened, whether the store holds a choice yet (a unit
// taken with OK earlier) or none (a fresh store, where reading the choices again would keep the cancelled one).
TEST_F(UnitChoiceFrame, CancelGivesBackTheUnitsTheWindowOpenedWith) {
  TOptionSet options;
  TN2kPGNOptionsList rows;
  auto devices = LoadSimulatorDevices("");
  TDataTypeDefinition* depth = GetDataTypeDefinition(DT_Depth);
  depth->SelectedUnitConversion();  // a quantity the program shows
  const std::string item = "UnitString" + depth->Name();
  std::vector<std::string> units;
  depth->GetPossibleUnits(&units);
  ASSERT_GE(units.size(), 2u);
  ASSERT_TRUE(depth->SetUnit(units[0]));
  ASSERT_EQ(ReadSetting("", "Units", item, "none"), "none");
  TFormOptions form(options, rows, *devices);
  auto* frame = form.PageControlOptions->widget(5)->findChild<TFrameUnitStringSelection*>(QString::fromStdString(item));
  ASSERT_NE(frame, nullptr);
  const auto choose = [&](const std::string& unit) {
    frame->CBUnitStrings()->setCurrentText(QString::fromStdString(unit));
    ASSERT_EQ(GetDataTypeUnitStr(DT_Depth), unit);
  };

  // Nothing stored.
  form.FormShow();
  choose(units[1]);
  form.ButtonCancelClick();
  EXPECT_EQ(GetDataTypeUnitStr(DT_Depth), units[0]) << "fresh store";
  EXPECT_EQ(frame->CBUnitStrings()->currentText().toStdString(), units[0]);

  // A choice taken with OK, then another cancelled.
  form.FormShow();
  choose(units[1]);
  ASSERT_TRUE(form.ButtonOKClick());
  form.FormShow();
  choose(units[0]);
  form.ButtonCancelClick();
  EXPECT_EQ(GetDataTypeUnitStr(DT_Depth), units[1]) << "after an OK";
  EXPECT_EQ(frame->CBUnitStrings()->currentText().toStdString(), units[1]);
}

}  // namespace
}  // namespace tidewell
