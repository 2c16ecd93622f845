// The row's line offscreen: it shows the row's values, hands edits to the row, shows changes made elsewhere and
// persists its controls in section "N2kPGNOptions".

#include "node/ui/frame_pgn_options_view.h"

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "node/n2k_pgn_options_list.h"
#include "platform/registry.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <thread>

namespace tidewell {
namespace {

std::optional<std::string> Stored(const std::string& item) {
  return RegistryReadString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\N2kPGNOptions", item);
}

class RowView : public test::QtTestCase {
 protected:
  void SetUp() override {
    form.setObjectName("FormOptions");
    new QVBoxLayout(&form);
  }
  TFramePGNOptionsView* AddView(TFramePGNOptions& row) {
    auto* view = new TFramePGNOptionsView(row, &form);
    form.layout()->addWidget(view);
    return view;
  }
  test::SettingsSandbox box;
  TN2kPGNOptionsList list;
  QDialog form;
};

TEST_F(RowView, ShowsEditsAndPersistsTheRow) {
  TFramePGNOptions* row = list.AddN2kPGNOptions("Heading rapid (HDG)", 100, 2, 127250, 0.1, nullptr);
  auto* view = AddView(*row);
  ComponentsLoaded(&form);
  EXPECT_EQ(view->objectName(), "Frame_Headingrapid");
  EXPECT_EQ(view->EditSource->Value(), 100);
  EXPECT_EQ(view->EditPriority->Value(), 2);
  EXPECT_EQ(view->EditSendDelay->Value(), 0.1);
  EXPECT_EQ(view->CBPGNEnabled->text(), "Heading rapid (HDG)");
  EXPECT_EQ(view->LabelPGN->text(), "127250");
  EXPECT_EQ(view->EditSource->toolTip(), "Source number on NMEA2000 bus");
  EXPECT_EQ(view->EditSendDelay->toolTip(), "Delay (in s) between each send.");
  EXPECT_TRUE(view->EditSendOffset->isHidden());
  EXPECT_TRUE(view->EditOptional->isHidden());

  // Edits go to the row's edit values; ApplyEdits takes them.
  view->EditSource->setText("120");
  view->EditSendDelay->setText("0.5");
  view->CBPGNEnabled->setChecked(true);
  EXPECT_TRUE(row->PGNEnabled());
  row->ApplyEdits();
  EXPECT_EQ(row->Source(), 120);
  EXPECT_EQ(row->SendDelay(), 0.5);
  EXPECT_EQ(Stored("Frame_Headingrapid.EditSource"), std::nullopt) << "saved only when the window saves";
  SaveAllSettings(&form);
  EXPECT_EQ(Stored("Frame_Headingrapid.EditSource"), "120");
  EXPECT_EQ(Stored("Frame_Headingrapid.EditSendDelay"), "0.5");
  EXPECT_EQ(Stored("Frame_Headingrapid.CBPGNEnabled"), "1");

  // A change made on another thread reaches the edit through the queue, on this thread.
  std::thread other([&] { row->SetSendDelay(2); });
  other.join();
  EXPECT_EQ(view->EditSendDelay->Value(), 0.5);
  EXPECT_TRUE(list.ApplyNextOptionChange());
  EXPECT_TRUE(test::WaitUntil([&] { return view->EditSendDelay->Value() == 2; }, 5000));
  EXPECT_EQ(Stored("Frame_Headingrapid.EditSendDelay"), "2");

  // A second window reads the stored values back.
  TN2kPGNOptionsList list2;  // outlives the window that shows its row
  QDialog again;
  again.setObjectName("FormOptions");
  new QVBoxLayout(&again);
  TFramePGNOptions* row2 = list2.AddN2kPGNOptions("Heading rapid (HDG)", 100, 2, 127250, 0.1, nullptr);
  auto* view2 = new TFramePGNOptionsView(*row2, &again);
  again.layout()->addWidget(view2);
  ComponentsLoaded(&again);
  list2.ApplyAllEdits();
  EXPECT_EQ(row2->Source(), 120);
  EXPECT_EQ(row2->SendDelay(), 2);
  EXPECT_TRUE(view2->CBPGNEnabled->isChecked());
  EXPECT_TRUE(row2->PGNEnabled());
}

TEST_F(RowView, OptionalValueAndPicture) {
  TFramePGNOptions* row = list.AddN2kPGNOptions("Wind data (MWV)", 102, 2, 130306, 0.1, nullptr);
  TFramePGNOptions* other = list.AddN2kPGNOptions("Battery status", 105, 6, 127508, 1.5, nullptr);
  row->UseOptional("Wind offset", "Offset\\nin degrees", 3.5, -180, 180, 1);
  auto* view = AddView(*row);
  AddView(*other);
  view->ShowOptional();
  ComponentsLoaded(&form);
  EXPECT_FALSE(view->EditOptional->isHidden());
  EXPECT_EQ(view->EditOptional->objectName(), "EditWind_offset");
  EXPECT_EQ(view->EditOptional->toolTip(), "Offset\nin degrees");
  EXPECT_EQ(view->EditOptional->Value(), 3.5);
  // A value set from another thread does not touch the edit.
  row->SetOptionalValue(9);
  EXPECT_EQ(view->EditOptional->Value(), 3.5);

  form.resize(560, 80);
  form.show();
  ASSERT_TRUE(test::WaitUntil([&] { return form.isVisible(); }, 5000));
  test::TempDir grabs;
  EXPECT_TRUE(form.grab().save(QString::fromStdString(grabs.GrabPath("frame_pgn_options_view.png").string())));
}

// A stored value that a row's edit cannot hold is told once (where, the value, the edit's range), never reaches
// the row, and the next save writes the row's value in its place; values within range are taken as written.
TEST_F(RowView, AStoredValueOutsideTheEditsRangeIsReportedAndNeverReachesTheRow) {
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  const struct {
    const char* row;  // description
    const char* edit;
    const char* stored;
    const char* why;  // nullptr: taken as written
  } cases[] = {
      {"Depth", "EditSource", "300", "is not a whole number in the range 0..253"},
      {"Heading", "EditSource", "255", "is not a whole number in the range 0..253"},
      {"Rudder", "EditSource", "254", "is not a whole number in the range 0..253"},
      {"Speed", "EditSource", "-1", "is not a whole number in the range 0..253"},
      {"Wind", "EditSource", "12.5", "is not a whole number in the range 0..253"},
      {"Depth", "EditPriority", "-4", "is not a whole number in the range 0..7"},
      {"Heading", "EditPriority", "8", "is not a whole number in the range 0..7"},
      {"Rudder", "EditPriority", "2,5", "is not a whole number in the range 0..7"},
      {"Depth", "EditSendDelay", "254", "is not in the range 0..253"},
      {"Heading", "EditSendDelay", "-0.5", "is not in the range 0..253"},
      {"Depth", "EditSendOffset", "253.5", "is not in the range -1..253"},
      {"Speed", "EditSendOffset", "-2", "is not in the range -1..253"},
      {"Wind", "EditInstance", "11", "is not a whole number in the range 0..10"},
      {"Speed", "EditPriority", "7", nullptr},
      {"Speed", "EditSendDelay", "0.125", nullptr},
      {"Wind", "EditPriority", "0", nullptr},
      {"Wind", "EditSendDelay", "253", nullptr},
      {"Wind", "EditSendOffset", "-1", nullptr},
      {"Rudder", "EditSendOffset", "0.0125", nullptr},
      {"Xte", "EditSource", "253", nullptr},
      {"Xte", "EditInstance", "10", nullptr},
  };
  for (const auto& c : cases) WriteSetting("", "N2kPGNOptions", std::string("Frame_") + c.row + "." + c.edit, c.stored);
  std::map<std::string, TFramePGNOptionsView*> views;
  for (const char* name : {"Depth", "Heading", "Rudder", "Speed", "Wind", "Xte"}) {
    TFramePGNOptions* row = list.AddN2kPGNOptions(name, 100, 3, 128267, 1, nullptr);
    if (std::string(name) == "Wind" || std::string(name) == "Xte") row->UseOptional("Instance", "", 0, 0, 10, 0);
    views[name] = AddView(*row);
  }
  ComponentsLoaded(&form);
  list.ApplyAllEdits();

  std::string all;
  for (const std::string& t : shown) all += t + "\n";
  size_t reported = 0;
  for (const auto& c : cases) {
    TFramePGNOptionsView* view = views[c.row];
    TFramePGNOptions& row = view->Row();
    auto* edit = view->findChild<TEditDoubleIni*>(c.edit);
    ASSERT_NE(edit, nullptr) << c.edit;
    const std::string item = std::string("Frame_") + c.row + "." + c.edit;
    const double value = edit->Value();
    if (!c.why) {
      // A negative offset keeps the one in use, which the edit shows.
      const bool keepOffset = std::string(c.edit) == "EditSendOffset" && std::stod(c.stored) < 0;
      EXPECT_EQ(value, keepOffset ? row.SendOffset() : std::stod(c.stored)) << item;
      continue;
    }
    ++reported;
    // The report names the value the row goes on with, which the next save writes in place of the stored one.
    const size_t told = all.find(", value " + item + ": the value \"" + c.stored + "\" " + c.why + "; \"");
    ASSERT_NE(told, std::string::npos) << item << ":\n" << all;
    EXPECT_NE(all.substr(told, all.find('\n', told) - told)
                  .find("\" is used, and takes its place when the settings are next saved."),
              std::string::npos)
        << item << ":\n"
        << all;
    // The edit keeps the row's value, and the row sends with it.
    const std::string field(c.edit);
    if (field == "EditSource") {
      EXPECT_EQ(value, 100) << item;
      EXPECT_EQ(row.Source(), 100) << item;
    } else if (field == "EditPriority") {
      EXPECT_EQ(value, 3) << item;
      EXPECT_EQ(row.Priority(), 3) << item;
    } else if (field == "EditSendDelay") {
      EXPECT_EQ(value, 1) << item;
      EXPECT_EQ(row.SendDelay(), 1) << item;
    } else if (field == "EditSendOffset") {
      EXPECT_EQ(value, row.SendOffset()) << item;
    } else {
      EXPECT_EQ(value, 0) << item;
      EXPECT_EQ(row.GetOptionalValue(), 0) << item;
    }
  }
  EXPECT_EQ(shown.size(), reported) << all;

  // The next save writes what the rows hold in place of what could not be held, and keeps the rest as written.
  SaveAllSettings(&form);
  for (const auto& c : cases) {
    const std::string item = std::string("Frame_") + c.row + "." + c.edit;
    const std::string value = ReadSetting("", "N2kPGNOptions", item, "absent");
    if (c.why)
      EXPECT_NE(value, c.stored) << item;
    else if (std::string(c.edit) == "EditSendOffset" && std::stod(c.stored) < 0)
      EXPECT_EQ(ReadSettingFloat("", "N2kPGNOptions", item, -2), views[c.row]->Row().SendOffset()) << item;
    else
      EXPECT_EQ(value, c.stored) << item;
  }
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Depth.EditSource", ""), "100");
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Heading.EditPriority", ""), "3");
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Depth.EditSendDelay", ""), "1");
  SetSettingsProblemHandler(nullptr);
}

}  // namespace
}  // namespace tidewell
