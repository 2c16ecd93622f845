// The row's line offscreen: it shows the row's values, hands edits to the row, shows changes made elsewhere and
// persists its controls in section "N2kPGNOptions".

#include "node/ui/frame_pgn_options_view.h"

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
  const auto path = std::filesystem::path(std::getenv("TW_BINARY_DIR") ? std::getenv("TW_BINARY_DIR") : ".") /
                    "frame_pgn_options_view.png";
  EXPECT_TRUE(form.grab().save(QString::fromStdString(path.string())));
}

}  // namespace
}  // namespace tidewell
