// A sendable row the user adds in the options window ("Add PGN" on a PGN tab, the user PGN row editor):
// PGN 130312 with "actual" bound to the water temperature frame goes out on the NMEA 2000 pseudo-terminal from
// the source the row was given, and canboatjs reads the frame's temperature at the far end.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/form_add_edit_pgn.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/layout_panels.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_pgn_options_list.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_main.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

class FormMainUserRowTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

// The editor answered as a user would: PGN 130312, a description, source 77, field 4 ("actual") bound to the
// water temperature frame, OK.
void FillEditor(QWidget* dialog, bool& started) {
  if (auto* field = qobject_cast<TFormAddEditMessageField*>(dialog)) {
    field->RBControl->setChecked(true);
    const int row = field->CBDataSources->findText("WaterTemperature");
    ASSERT_GE(row, 0);
    field->CBDataSources->setCurrentIndex(row);
    field->ButtonOK->click();
    return;
  }
  auto* editor = qobject_cast<TFormAddEditPGN*>(dialog);
  // The editor is seen again once the field dialog has closed: the first answer is still running.
  if (!editor || started) return;
  started = true;
  editor->FramePGNSelector->EditDoublePGN->SetValue(130312);
  editor->FramePGNSelector->Selector().Update();
  editor->EditDescription->setText("Sea water temperature");
  editor->EditSource->SetValue(77);
  // The field dialog is modal too: it is opened once this answer has returned, so that it gets answered.
  QTimer::singleShot(0, editor, [editor] {
    editor->AddField(4);
    EXPECT_TRUE(editor->ButtonOK->isEnabled());
    editor->ButtonOK->click();
  });
}

TEST_F(FormMainUserRowTest, UserRowGoesOutFromItsSourceWithTheFramesTemperature) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TempDir dir;
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath(), true);
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  InstallAddEditPGNEditor(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  constexpr double kWater = 17.5 + 273.15;
  form.Engine().Frames["WaterTemperature"].SetValue(kWater);

  // "Add PGN" on the "Misc" tab's column.
  TFormOptions* opts = form.FormOptions();
  ASSERT_NE(opts, nullptr);
  auto* column = opts->findChild<TColumnPanel*>("ColumnPanelMisc");
  ASSERT_NE(column, nullptr);
  opts->PGNPopupControl = column;
  bool started = false;
  {
    test::AnswerModalDialogs answer([&](QWidget* d) { FillEditor(d, started); });
    opts->PopupAddPGN();
    EXPECT_GE(answer.Answered(), 2);
  }
  TFramePGNOptions* row = nullptr;
  for (int32_t i = 0; TFramePGNOptions* r = form.Engine().RowList().N2kPGNOptions(i); ++i)
    if (r->GetDescription() == "Sea water temperature") row = r;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetPGN(), PGN64{130312});
  EXPECT_EQ(row->Source(), 77);
  ASSERT_NE(row->GetMessageOut(), nullptr);
  EXPECT_EQ(row->Priority(), row->GetMessageOut()->GetDefPriority());
  EXPECT_DOUBLE_EQ(row->SendDelay(), row->GetMessageOut()->GetDefPeriod());
  TFramePGNOptionsView* view = opts->ViewOf(row);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(column->isAncestorOf(view));
  // Ticked in its line, as the user would.
  view->CBPGNEnabled->setChecked(true);
  ASSERT_TRUE(row->PGNEnabled());

  form.CBRun()->setChecked(true);
  ASSERT_TRUE(form.CBRun()->isChecked());
  std::string capture;
  bool seen = false;
  size_t parsed = 0;
  test::WaitUntil(
      [&] {
        capture += n2k.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 5ms);
        const test::GatewayFrames g = test::ParseGatewayFrames(std::string_view(capture).substr(parsed));
        parsed = capture.size() - g.Rest.size();
        for (const std::string& b : g.Bodies)
          if (b.size() >= 13 && static_cast<uint8_t>(b[0]) == 0x93 && static_cast<uint8_t>(b[7]) == 77 &&
              (static_cast<uint8_t>(b[3]) | static_cast<uint8_t>(b[4]) << 8 | static_cast<uint8_t>(b[5]) << 16) ==
                  130312)
            seen = true;
        return seen;
      },
      15000);
  form.CBRun()->setChecked(false);
  ASSERT_TRUE(seen) << "no 130312 from source 77 on the wire";

  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  const auto file = dir.Write("capture.bin", capture);
  const auto output = dir.Path() / "decoded.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, file, output}) {
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  int found = 0;
  for (const auto& d : decoded) {
    if (!d.contains("pgn") || d["pgn"] != 130312 || d["src"] != 77) continue;
    ++found;
    const auto& f = d["fields"];
    ASSERT_TRUE(f.contains("actualTemperature")) << f.dump();
    EXPECT_NEAR(f["actualTemperature"].get<double>(), kWater, 0.01) << f.dump();
    EXPECT_EQ(d["prio"], row->GetMessageOut()->GetDefPriority()) << d.dump();
  }
  EXPECT_GE(found, 1);
}

// The editor asks whether the row name a description gives is free among the program's own rows: "Water temp."
// and "Water temp. (mine)" would both be the built-in "Water temp. (1)" row's name, under which that row keeps
// its settings (ticking one would tick the other at the next start), and are refused as typed. Three characters
// are enough, counted as characters: "Öl" is two.
TEST_F(FormMainUserRowTest, ADescriptionGivingABuiltInRowsNameIsRefusedAsItIsTyped) {
  test::TestOptions options;
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  InstallAddEditPGNEditor(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TFormOptions* opts = form.FormOptions();
  ASSERT_NE(opts, nullptr);
  const int32_t rowsBefore = form.Engine().RowList().N2kPGNOptionsCount();
  bool builtIn = false;
  for (int32_t i = 0; TFramePGNOptions* r = form.Engine().RowList().N2kPGNOptions(i); ++i)
    builtIn = builtIn || r->GetDescription() == "Water temp. (1)";
  ASSERT_TRUE(builtIn) << "the output table has no \"Water temp. (1)\"";
  opts->PGNPopupControl = opts->findChild<TColumnPanel*>("ColumnPanelMisc");
  ASSERT_NE(opts->PGNPopupControl, nullptr);

  const std::string taken = "Description must be unique.";
  const std::string tooShort = "Description must have at least 3 characters";
  const struct {
    const char* typed;
    std::string hint;
  } cases[] = {{"Water temp.", taken},    {"Water temp. (mine)", taken}, {"Water temp. (1)", taken},
               {"Water temperature", ""}, {"\xC3\x96l", tooShort},       {"\xC3\x96ls", ""}};
  std::vector<std::string> heard;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    auto* editor = qobject_cast<TFormAddEditPGN*>(dialog);
    if (!editor) {
      dialog->close();
      return;
    }
    editor->FramePGNSelector->EditDoublePGN->SetValue(130312);
    editor->FramePGNSelector->Selector().Update();
    for (const auto& c : cases) {
      editor->EditDescription->setFocus();
      editor->EditDescription->selectAll();
      QTest::keyClicks(editor->EditDescription, QString::fromUtf8(c.typed));
      EXPECT_EQ(editor->EditDescription->text(), QString::fromUtf8(c.typed));
      EXPECT_EQ(editor->LabelDescriptionHint->text().toStdString(), c.hint) << c.typed;
      EXPECT_EQ(editor->ButtonOK->isEnabled(), c.hint.empty()) << c.typed;
      if (c.hint == taken) {
        const char* grabs = std::getenv("TW_GRAB_DIR");
        editor->grab().save(
            QString::fromStdString(((grabs ? std::filesystem::path(grabs) : std::filesystem::temp_directory_path()) /
                                    "user_row_name_taken.png")
                                       .string()));
      }
      heard.push_back(c.typed);
    }
    editor->reject();
  });
  opts->PopupAddPGN();
  EXPECT_EQ(heard.size(), std::size(cases)) << "the editor did not open";
  EXPECT_EQ(form.Engine().RowList().N2kPGNOptionsCount(), rowsBefore);
}

// The user's row outlives the program: added with "Add PGN" on the "Misc" tab, ticked and taken with OK, it is
// there at the next start on its tab, with its PGN, source, tick and the value source of its field; removed, it
// stays away at the start after.
TEST(ProgramUserRow, AUserRowComesBackAtTheNextStartAndARemovedOneDoesNot) {
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const std::string description = "Sea water temperature";
  // The program started on the settings the last one left, `use` done to its options window, then closed.
  const auto run = [](const std::function<void(TFormMain&, TFormOptions&)>& use) {
    test::ProgramUnderTest program;
    program.Launch();
    ASSERT_TRUE(test::WaitUntil([&] { return program.Main().isVisible(); }, 10000));
    TFormOptions* opts = program.Main().FormOptions();
    ASSERT_NE(opts, nullptr);
    use(program.Main(), *opts);
    EXPECT_TRUE(program.CloseMain());
    program.Stop();
  };
  const auto find = [&](TFormMain& main) -> TFramePGNOptions* {
    for (int32_t i = 0; TFramePGNOptions* r = main.Engine().RowList().N2kPGNOptions(i); ++i)
      if (r->GetDescription() == description) return r;
    return nullptr;
  };

  run([&](TFormMain& main, TFormOptions& opts) {
    ASSERT_EQ(find(main), nullptr);
    opts.FormShow();
    opts.PGNPopupControl = opts.findChild<TColumnPanel*>("ColumnPanelMisc");
    ASSERT_NE(opts.PGNPopupControl, nullptr);
    bool started = false;
    {
      test::AnswerModalDialogs answer([&](QWidget* d) { FillEditor(d, started); });
      opts.PopupAddPGN();
    }
    TFramePGNOptions* row = find(main);
    ASSERT_NE(row, nullptr);
    opts.ViewOf(row)->CBPGNEnabled->setChecked(true);
    ASSERT_TRUE(opts.ButtonOKClick());
  });
  run([&](TFormMain& main, TFormOptions& opts) {
    TFramePGNOptions* row = find(main);
    ASSERT_NE(row, nullptr) << "the user's row is gone";
    EXPECT_TRUE(main.Engine().RowList().IsUserRow(row));
    EXPECT_EQ(row->GetPGN(), PGN64{130312});
    EXPECT_EQ(row->Source(), 77);
    EXPECT_TRUE(row->PGNEnabled());
    ASSERT_NE(opts.ViewOf(row), nullptr);
    EXPECT_EQ(opts.ViewOf(row)->parentWidget(), opts.findChild<TColumnPanel*>("ColumnPanelMisc"));
    ASSERT_NE(row->GetMessageOut(), nullptr);
    const IDataSourcePtr actual = row->GetMessageOut()->GetDataSource(4);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->GetLinkID(), "WaterTemperature");
    // Its message carries the frame's temperature.
    main.Engine().Frames["WaterTemperature"].SetValue(290.15);
    double sent = 0;
    EXPECT_TRUE(row->GetMessageOut()->GetFieldValue(4, sent));
    EXPECT_DOUBLE_EQ(sent, 290.15);
    opts.PGNPopupControl = opts.ViewOf(row);
    opts.PopupRemovePGN();
    EXPECT_EQ(find(main), nullptr);
  });
  run([&](TFormMain& main, TFormOptions&) { EXPECT_EQ(find(main), nullptr) << "the removed row came back"; });
}

// The user's row renamed with "Edit PGN" (the real editor) keeps what its line was given before: at the next
// start it is there under its new description, ticked, at the priority and period the user set, and its line
// shows the new description.
TEST(ProgramUserRow, ARenamedUserRowKeepsItsTickPriorityAndPeriodAtTheNextStart) {
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const auto run = [](const std::function<void(TFormMain&, TFormOptions&)>& use) {
    test::ProgramUnderTest program;
    program.Launch();
    ASSERT_TRUE(test::WaitUntil([&] { return program.Main().isVisible(); }, 10000));
    TFormOptions* opts = program.Main().FormOptions();
    ASSERT_NE(opts, nullptr);
    use(program.Main(), *opts);
    EXPECT_TRUE(program.CloseMain());
    program.Stop();
  };
  const auto find = [](TFormMain& main, const std::string& description) -> TFramePGNOptions* {
    for (int32_t i = 0; TFramePGNOptions* r = main.Engine().RowList().N2kPGNOptions(i); ++i)
      if (r->GetDescription() == description) return r;
    return nullptr;
  };

  run([&](TFormMain& main, TFormOptions& opts) {
    opts.FormShow();
    opts.PGNPopupControl = opts.findChild<TColumnPanel*>("ColumnPanelMisc");
    bool started = false;
    {
      test::AnswerModalDialogs answer([&](QWidget* d) { FillEditor(d, started); });
      opts.PopupAddPGN();
    }
    TFramePGNOptions* row = find(main, "Sea water temperature");
    ASSERT_NE(row, nullptr);
    TFramePGNOptionsView* view = opts.ViewOf(row);
    view->CBPGNEnabled->setChecked(true);
    view->EditPriority->SetValue(4);
    view->EditSendDelay->SetValue(7.5);
    ASSERT_TRUE(opts.ButtonOKClick());
  });
  run([&](TFormMain& main, TFormOptions& opts) {
    TFramePGNOptions* row = find(main, "Sea water temperature");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->PGNEnabled());
    opts.FormShow();
    opts.PGNPopupControl = opts.ViewOf(row);
    bool started = false;
    {
      test::AnswerModalDialogs answer([&](QWidget* d) {
        auto* editor = qobject_cast<TFormAddEditPGN*>(d);
        if (!editor || started) return;
        started = true;
        editor->EditDescription->setText("Sea temperature");
        QTimer::singleShot(0, editor, [editor] { editor->ButtonOK->click(); });
      });
      opts.PopupEditPGN();
    }
    ASSERT_EQ(row->GetDescription(), "Sea temperature");
    ASSERT_TRUE(opts.ButtonOKClick());
  });
  run([&](TFormMain& main, TFormOptions& opts) {
    TFramePGNOptions* row = find(main, "Sea temperature");
    ASSERT_NE(row, nullptr) << "the renamed row is gone";
    EXPECT_TRUE(row->PGNEnabled()) << "the renamed row lost its tick";
    EXPECT_EQ(row->Priority(), 4);
    EXPECT_EQ(row->SendDelay(), 7.5);
    EXPECT_EQ(row->Source(), 77);
    ASSERT_NE(opts.ViewOf(row), nullptr);
    EXPECT_EQ(opts.ViewOf(row)->CBPGNEnabled->text().toStdString(), "Sea temperature");
    EXPECT_EQ(find(main, "Sea water temperature"), nullptr);
  });
}

// "Save settings as ..." writes the user's rows and PGN tabs into the file: the program started on that file
// with an empty store (another machine) has the row, on its tab, and the tab.
TEST(ProgramUserRow, SettingsSavedAsAFileCarryTheUsersRowsAndTabsToAnEmptyStore) {
  test::TempDir elsewhere;
  const std::filesystem::path file = elsewhere.Path() / "saved.ini";
  {
    test::SettingsSandbox box(false);
    test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
    test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
    test::ProgramUnderTest program;
    program.Launch();
    ASSERT_TRUE(test::WaitUntil([&] { return program.Main().isVisible(); }, 10000));
    TFormOptions& opts = *program.Main().FormOptions();
    opts.FormShow();
    ASSERT_EQ(opts.AddUserPGNTab("Fuel"), TFormOptions::TAddTabResult::Added);
    opts.SaveUserPGNTabs();
    opts.PGNPopupControl = opts.findChild<TColumnPanel*>("ColumnPanelFuel");
    ASSERT_NE(opts.PGNPopupControl, nullptr);
    bool started = false;
    {
      test::AnswerModalDialogs answer([&](QWidget* d) { FillEditor(d, started); });
      opts.PopupAddPGN();
    }
    ASSERT_TRUE(opts.ButtonOKClick());
    program.Main().AskYesNo = [](const std::string&) { return false; };
    program.Main().SaveSettingsAs(file.string());
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(program.CloseMain());
    program.Stop();
  }
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  test::ProgramUnderTest program;
  ASSERT_TRUE(program.Start(file));
  TFormOptions& opts = *program.Main().FormOptions();
  EXPECT_NE(opts.findChild<QWidget*>("TabSheetFuel"), nullptr) << "the user's tab is not in the saved file";
  TFramePGNOptions* row = nullptr;
  for (int32_t i = 0; TFramePGNOptions* r = program.Main().Engine().RowList().N2kPGNOptions(i); ++i)
    if (r->GetDescription() == "Sea water temperature") row = r;
  ASSERT_NE(row, nullptr) << "the user's row is not in the saved file";
  EXPECT_EQ(row->Source(), 77);
  ASSERT_NE(opts.ViewOf(row), nullptr);
  EXPECT_EQ(opts.ViewOf(row)->parentWidget(), opts.findChild<TColumnPanel*>("ColumnPanelFuel"));
  EXPECT_TRUE(program.CloseMain());
  program.Stop();
}

}  // namespace
}  // namespace tidewell
