// The main transmission row (PGN 127493) was once stored as "Main/port engine transm. param."; it is now
// "Main/port transm. param.". A settings file written under the old name still sets the row up, once: the
// values move to the row's own name, and what is stored under that name wins.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <string>
#include <vector>

#include "foundation/settings.h"
#include "node/frame_pgn_options.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_main.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace form_main_renamed_row_test {
namespace {

class RenamedOutputRow : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
  static TFramePGNOptions* RowNamed(TFormMain& form, const std::string& name) {
    for (TFramePGNOptions* row : form.Engine().Rows())
      if (row->GetDescription() == name) return row;
    return nullptr;
  }
};

TEST_F(RenamedOutputRow, SettingsStoredUnderTheFormerNameLoadIntoTheRowOnce) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  // An options file of an earlier version: the tick, priority and period under the old name; the period was
  // also stored under the new name since, and that one counts.
  const std::string file = box.dir
                               .Write("saved.ini",
                                      "[N2kPGNOptions]\r\n"
                                      "Frame_Mainportenginetransmparam.CBPGNEnabled=1\r\n"
                                      "Frame_Mainportenginetransmparam.EditPriority=4\r\n"
                                      "Frame_Mainportenginetransmparam.EditSendDelay=0.5\r\n"
                                      "Frame_Mainporttransmparam.EditSendDelay=0.25\r\n")
                               .string();
  SetStartupReadOrders(file);
  {
    TFormMain form(options, file, 0, [](const std::string&, const std::string&) {});
    TFramePGNOptions* row = RowNamed(form, "Main/port transm. param.");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RowNamed(form, "Main/port engine transm. param."), nullptr);
    EXPECT_TRUE(row->PGNEnabled());
    EXPECT_EQ(row->Priority(), 4);
    EXPECT_DOUBLE_EQ(row->SendDelay(), 0.25) << "the value stored under the row's own name wins";
    TFramePGNOptionsView* view = form.FormOptions()->ViewOf(row);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName().toStdString(), "Frame_Mainporttransmparam");
    EXPECT_TRUE(view->CBPGNEnabled->isChecked());
    EXPECT_EQ(view->CBPGNEnabled->text().toStdString(), "Main/port transm. param.");
    // The other transmission row keeps its own (default) settings.
    TFramePGNOptions* stbd = RowNamed(form, "Stbd transm. param.");
    ASSERT_NE(stbd, nullptr);
    EXPECT_FALSE(stbd->PGNEnabled());
    EXPECT_EQ(stbd->Priority(), 2);

    // The values now live under the row's own name: the old name is not read again.
    EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Mainporttransmparam.CBPGNEnabled", "-"), "1");
    EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Mainporttransmparam.EditPriority", "-"), "4");
    WriteSetting("", "N2kPGNOptions", "Frame_Mainportenginetransmparam.EditPriority", "6");
    view->AdoptSettingsStoredAs("Main/port engine transm. param.");
    form.FormOptions()->ReloadIni();
    EXPECT_EQ(row->Priority(), 4);
  }
  // The file itself holds the row under its own name.
  const std::string saved = test::TempDir::Read(file);
  EXPECT_NE(saved.find("Frame_Mainporttransmparam.CBPGNEnabled=1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Frame_Mainporttransmparam.EditPriority=4"), std::string::npos) << saved;
}

// An earlier version of the program knows the row by its former name only: the copy to the row's own name, a
// save, and the save at close leave the lines of the former name in the file as they were.
TEST_F(RenamedOutputRow, TheFormerNamesLinesStayInTheFileForEarlierVersions) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  const std::vector<std::string> former = {"Frame_Mainportenginetransmparam.CBPGNEnabled=1",
                                           "Frame_Mainportenginetransmparam.EditPriority=4",
                                           "Frame_Mainportenginetransmparam.EditSendDelay=0.5"};
  std::string text = "[N2kPGNOptions]\r\n";
  for (const std::string& line : former) text += line + "\r\n";
  const std::string file = box.dir.Write("earlier.ini", text).string();
  SetStartupReadOrders(file);
  const auto expectFormerLines = [&](const std::string& when) {
    const std::string saved = test::TempDir::Read(file);
    for (const std::string& line : former)
      EXPECT_NE(saved.find(line + "\r\n"), std::string::npos) << when << ": " << line << " is gone\n" << saved;
  };
  {
    TFormMain form(options, file, 0, [](const std::string&, const std::string&) {});
    TFramePGNOptions* row = RowNamed(form, "Main/port transm. param.");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Priority(), 4);
    const std::string copied = test::TempDir::Read(file);
    EXPECT_NE(copied.find("Frame_Mainporttransmparam.EditPriority=4"), std::string::npos) << copied;
    expectFormerLines("after the copy");

    // The user gives the row another priority and saves: the row's own name takes it, the former name's lines
    // keep what the earlier version wrote.
    TFramePGNOptionsView* view = form.FormOptions()->ViewOf(row);
    ASSERT_NE(view, nullptr);
    view->EditPriority->SetValue(5);
    form.SaveSettings("", true, false);
    const std::string saved = test::TempDir::Read(file);
    EXPECT_NE(saved.find("Frame_Mainporttransmparam.EditPriority=5"), std::string::npos) << saved;
    expectFormerLines("after a save");
  }
  expectFormerLines("after the save at close");
}

}  // namespace
}  // namespace form_main_renamed_row_test
}  // namespace tidewell
