// The options window offscreen: its pages and devices grid, the row list's cross-thread notices arriving as
// posted messages, user PGN tabs, the tab menu's row actions through the user PGN row editor seam, the track
// page and the port controls while running; the PGN tab and group box menus driven by right clicks, the devices
// grid's drawing of disabled devices and its "Edit" while running. Value frames come from a stand-in
// (value_frame_double.h); the real ones are driven in simulator/tests/ui/form_options_window_test.cpp.

#include "node/ui/form_options.h"

#include "definitions/n2k_message_out.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/help_file.h"
#include "foundation/json_values.h"
#include "foundation/ini_read_order.h"
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "testsupport/temp_dir.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/help_viewer.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"
#include "foundation/ui/layout_panels.h"
#include "foundation/ui/string_grid.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "messages/pgn_key.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"
#include "node/options_devices.h"
#include "node/option_set.h"
#include "node/tests/ui/value_frame_double.h"
#include "node/ui/form_nmea2000_device.h"
#include "node/ui/form_track_selection.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/ui_services.h"
#include "testsupport/qt/edit_look.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tidewell {
namespace {

class OptionsWindow : public test::QtTestCase {
 protected:
  void SetUp() override {
    InitDataTypes(DotFormatSettings());
    options.Load();
    devices = LoadSimulatorDevices(options.Text("Devices"));
    InstallN2kSimulatorDevices(devices.get());
    SetN2kPGNOptionsList(&rows);
    InstallMessageBox([this](const std::string& t) { messages.push_back(t); });
    form = std::make_unique<TFormOptions>(options, rows, *devices);
  }
  void TearDown() override {
    form.reset();
    InstallMessageBox({});
    InstallYesNoBox({});
    InstallShowAddEditPGN({});
    InstallRegisterPGNPanel({});
    SetN2kPGNOptionsList(nullptr);
    InstallN2kSimulatorDevices(nullptr);
  }
  QWidget* Panel(const std::string& name) { return form->findChild<QWidget*>(QString::fromStdString(name)); }
  // The program's close and next start: the window's controls are saved, and a new window is built over `again`,
  // the list of the next start's rows.
  void StartAgain(TN2kPGNOptionsList& again) {
    SaveAllSettings(form.get());
    form.reset();
    SetN2kPGNOptionsList(&again);
    form = std::make_unique<TFormOptions>(options, again, *devices);
  }
  // The window shown at its size on the page "NMEA2000".
  void ShowNMEA2000Page() {
    form->PageControlOptions->setCurrentIndex(2);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // A right click as the window system reports it: the context menu event at the point.
  static void RightClick(QWidget* w, const QPoint& pos) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
  }
  // Clicks the entry `name` of the menu that the right click opened.
  static void Choose(QMenu* menu, const char* name) {
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000)) << menu->objectName().toStdString();
    QAction* a = menu->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000)) << name;
  }
  // Right click over the tab `tab` of the PGN tabs (the tab menu), or beside the tabs (the group box menu).
  void RightClickPGNTab(int tab) {
    QTabBar* bar = form->PageControlPGNs->tabBar();
    RightClick(bar, bar->tabRect(tab).center());
  }
  void RightClickBesideThePGNTabs() {
    QTabBar* bar = form->PageControlPGNs->tabBar();
    const QRect strip = bar->geometry();
    ASSERT_LT(strip.right() + 30, form->PageControlPGNs->width()) << "the tabs leave room on the strip";
    RightClick(form->PageControlPGNs, QPoint(strip.right() + 20, strip.center().y()));
  }
  TFramePGNOptions* AddRow(const std::string& description, uint8_t source, uint32_t pgn, const std::string& panel) {
    return form->AddN2kPGNOptions(description, source, 2, pgn, 1.0, nullptr, Panel(panel));
  }

  test::SettingsSandbox box;
  test::InstallValueFrameDouble valueFrames;
  TOptionSet options;
  TN2kPGNOptionsList rows;
  std::unique_ptr<TN2kSimulatorDevices> devices;
  std::unique_ptr<TFormOptions> form;
  std::vector<std::string> messages;
};

TEST_F(OptionsWindow, PagesGridAndHelpTopics) {
  const char* pages[] = {"General", "NMEA0183", "NMEA2000", "Track", "Limits", "Units"};
  const int topics[] = {19, 30, 21, 25, 22, 130};
  ASSERT_EQ(form->PageControlOptions->count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(form->PageControlOptions->tabText(i).toStdString(), pages[i]);
    form->PageControlOptions->setCurrentIndex(i);
    EXPECT_EQ(form->HelpContext(), topics[i]);
  }
  EXPECT_EQ(options.Int("SelectedMainPage"), 5);  // every page change is stored
  const char* headers[] = {"Enabled", "Info", "Source", "Man. ID", "Uniq. ID", "Model ID"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(form->SGDevices->Cell(c, 0).toStdString(), headers[c]);
  ASSERT_EQ(form->SGDevices->RowCount(), 7);
  EXPECT_EQ(form->SGDevices->Cell(2, 1).toStdString(), "100");
  EXPECT_EQ(form->SGDevices->Cell(5, 1).toStdString(), "Tidewell GPS");
  EXPECT_EQ(form->SGDevices->Cell(2, 6).toStdString(), "105");
  const char* tabs[] = {"Navigation", "Wind, temp", "Engine, other", "Battery", "Tanks", "Electric", "Misc"};
  ASSERT_EQ(form->PageControlPGNs->count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(form->PageControlPGNs->tabText(i).toStdString(), tabs[i]);

  AddRow("Heading rapid (HDG)", 100, 127250, "ColumnPanelNavigation");
  AddRow("Wind", 102, 130306, "ColumnPanelWindTempRight");
  form->PageControlOptions->setCurrentIndex(2);
  form->show();
  test::WaitUntil([&] { return form->isVisible(); });
  const QString png = QString::fromStdString((box.dir / "options.png").string());
  ASSERT_TRUE(form->grab().save(png));
  if (const char* keep = std::getenv("TW_KEEP_PNG")) form->grab().save(keep);
}

// F1 opens the help at the page's topic. This program carries no help: the box that says so names the topic
// asked for and the file looked for.
TEST_F(OptionsWindow, F1AsksForTheTopicOfThePageShown) {
  std::vector<std::string> boxes;
  InstallHelpProblemBox([&](const std::string& text) { boxes.push_back(text); });
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const std::pair<int, const char*> pages[] = {{0, "topic 19"}, {2, "topic 21"}, {5, "topic 130"}};
  for (const auto& [page, topic] : pages) {
    form->PageControlOptions->setCurrentIndex(page);
    boxes.clear();
    QTest::keyClick(form->PageControlOptions->currentWidget(), Qt::Key_F1);
    ASSERT_EQ(boxes.size(), 1u) << "page " << page;
    EXPECT_NE(boxes[0].find(topic), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(HelpFilePath().string()), std::string::npos) << boxes[0];
  }
  InstallHelpProblemBox({});
}

// The window comes back where the user left it, at the size the user gave it (section "Pos", as every window
// keeps its place).
TEST_F(OptionsWindow, ComesBackWhereItWasLeft) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QSize size = form->size() - QSize(40, 60);
  form->setGeometry(70, 40, size.width(), size.height());
  ASSERT_TRUE(test::WaitUntil([&] { return form->size() == size; }));
  const QRect placed = form->geometry();
  const std::string kept = std::to_string(form->x()) + "," + std::to_string(form->y()) + "," +
                           std::to_string(size.width()) + "," + std::to_string(size.height());
  EXPECT_EQ(ReadSetting("", "Pos", "FormOptions", "<missing>"), "<missing>") << "kept when the window goes";
  form->hide();
  form.reset();
  EXPECT_EQ(ReadSetting("", "Pos", "FormOptions", ""), kept);
  form = std::make_unique<TFormOptions>(options, rows, *devices);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->geometry(), placed);
}

// The grid's headings stay in view whatever row is selected, "Model ID" is wide enough for the model ids,
// and the two mark columns show check boxes, not text.
TEST_F(OptionsWindow, DevicesGridHeadingsStayInViewAndModelIdFits) {
  form->PageControlOptions->setCurrentIndex(2);
  form->resize(900, 700);
  form->show();
  test::WaitUntil([&] { return form->SGDevices->isVisible(); });
  TStringGrid* grid = form->SGDevices;
  grid->setFixedHeight(90);  // fewer rows than devices fit
  const int last = grid->RowCount() - 1;
  grid->selectRow(last);
  grid->scrollToItem(grid->item(last, 5));
  QApplication::processEvents();
  ASSERT_GT(grid->verticalScrollBar()->value(), 0) << "the grid scrolled";
  QHeaderView* header = grid->horizontalHeader();
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->mapTo(grid, QPoint(0, 0)).y(), grid->frameWidth()) << "the headings sit at the top";
  const char* headers[] = {"Enabled", "Info", "Source", "Man. ID", "Uniq. ID", "Model ID"};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString(), headers[c]);
    EXPECT_EQ(grid->Cell(c, 0).toStdString(), headers[c]) << "row 0 still holds the headings";
  }
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_FALSE(grid->isRowHidden(1));
  int widest = 0;
  for (int r = 1; r < grid->RowCount(); ++r)
    widest = std::max(widest, grid->fontMetrics().horizontalAdvance(grid->Cell(5, r)));
  EXPECT_GE(grid->columnWidth(5), widest + 8);
  // A checked and an unchecked mark draw differently, and neither draws the mark's character as text.
  ASSERT_FALSE(grid->Cell(0, 1).isEmpty());
  grid->SetCell(1, 1, "");
  grid->scrollToTop();
  QApplication::processEvents();
  const QImage img = grid->viewport()->grab().toImage();
  const QRect on = grid->visualItemRect(grid->item(1, 0)), off = grid->visualItemRect(grid->item(1, 1));
  ASSERT_EQ(on.size(), off.size());
  EXPECT_NE(img.copy(on), img.copy(off));
  const QString png = QString::fromStdString((box.dir / "devices_grid.png").string());
  ASSERT_TRUE(form->grab().save(png));
  if (const char* keep = std::getenv("TW_KEEP_GRID_PNG")) form->grab().save(keep);
}

TEST_F(OptionsWindow, RowsSitInTheColumnPanelsOfTheirTabs) {
  TFramePGNOptions* nav = AddRow("Heading", 100, 127250, "ColumnPanelNavigation");
  TFramePGNOptions* misc = AddRow("Misc row", 100, 65000, "ColumnPanelMiscRight");
  EXPECT_EQ(form->ViewOf(nav)->parentWidget()->objectName(), "ColumnPanelNavigation");
  EXPECT_EQ(form->RowsOnTab(Panel("TabSheetNavigation")), std::vector<TFramePGNOptions*>{nav});
  EXPECT_EQ(form->RowsOnTab(Panel("TabSheetMisc")), std::vector<TFramePGNOptions*>{misc});
  EXPECT_EQ(form->RowsOnTab(nullptr).size(), 2u);
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 2);
}

// A save into a file of its own carries the user's rows and tabs as they are now: with none, the file holds none,
// not the ones an earlier save left in it (a program started on that file would bring them back).
TEST_F(OptionsWindow, SavedSettingsCarryNoUserRowsOrTabsThatAreGone) {
  test::TempDir dir;
  const auto file = dir.Write("boat.ini",
                              "[FormOptions-Params]\nUserPGNs=[{\"Description\":\"Old\",\"PGN\":130312}]\n"
                              "[Messages]\nNMEA2000Tabs=[\"Fuel\"]\n");
  TIniReadOrder* store = GlobalIniReadOrder();
  store->SetValue("t", file.string() + ";");
  form->SaveUserRowsAndTabsTo("t");
  EXPECT_EQ(ReadSetting("t", "FormOptions-Params", "UserPGNs", "absent"), "[]");
  EXPECT_EQ(ReadSetting("t", "Messages", "NMEA2000Tabs", "absent"), "[]");
}

TEST_F(OptionsWindow, UserTabs) {
  EXPECT_EQ(form->AddUserPGNTab("Navigation"), TFormOptions::TAddTabResult::Exists);
  // A name whose columns would be named as another tab's ("ColumnPanelNavigationRight", "ColumnPanelMiscRight")
  // is refused: that tab's rows would come to lie on this one.
  for (const char* taken : {"Navigation Right", "Misc Right"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(form->AddUserPGNTab(taken), TFormOptions::TAddTabResult::Error);
    EXPECT_EQ(form->findChildren<QWidget*>(QString("ColumnPanel") + QString(taken).remove(' ')).size(), 1);
  }
  // Names are told apart without regard to case, as the tabs' own names are: "NAVIGATION" is the Navigation tab.
  const int tabsBefore = form->PageControlPGNs->count();
  const std::pair<const char*, TFormOptions::TAddTabResult> inOtherCase[] = {
      {"NAVIGATION", TFormOptions::TAddTabResult::Exists},
      {"misc", TFormOptions::TAddTabResult::Exists},
      {"navigation right", TFormOptions::TAddTabResult::Error},
  };
  for (const auto& [name, result] : inOtherCase) EXPECT_EQ(form->AddUserPGNTab(name), result) << name;
  EXPECT_EQ(form->PageControlPGNs->count(), tabsBefore);
  EXPECT_EQ(form->AddUserPGNTab("Fuel (aft)"), TFormOptions::TAddTabResult::Added);
  QWidget* tab = Panel("TabSheetFuelaft");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->property("Tag").toInt(), 2048);
  EXPECT_NE(Panel("ColumnPanelFuelaft"), nullptr);
  EXPECT_NE(Panel("ColumnPanelFuelaftRight"), nullptr);
  EXPECT_NE(Panel("MultiColumnPanelFuelaft"), nullptr);
  form->SaveUserPGNTabs();
  EXPECT_EQ(ReadSetting("", "Messages", "NMEA2000Tabs", ""), "[\"Fuel (aft)\"]");

  // A new window reads the saved tabs; a number in the array adds nothing.
  WriteSetting("", "Messages", "NMEA2000Tabs", "[\"A\",\"B\",3]");
  std::vector<std::string> registered;
  InstallRegisterPGNPanel([&](const std::string& name, QWidget*) { registered.push_back(name); });
  form.reset();
  form = std::make_unique<TFormOptions>(options, rows, *devices);
  EXPECT_EQ(form->PageControlPGNs->count(), 9);
  EXPECT_EQ(form->PageControlPGNs->tabText(8).toStdString(), "B");
  EXPECT_EQ(registered.size(), 18u);  // two column panels for each of the 9 tabs
  EXPECT_EQ(registered[0], "ColumnPanelNavigation");
  EXPECT_EQ(registered[1], "ColumnPanelNavigationRight");
}

TEST_F(OptionsWindow, SourceChangesFromAnotherThreadGiveOneRefreshFromTheTimer) {
  TFramePGNOptions* row = AddRow("Wind", 102, 130306, "ColumnPanelWindTemp");
  form->ReloadIni();
  ASSERT_EQ(row->Device(), devices->Device(2).get());
  std::thread receive([&] {
    devices->MoveDevice(devices->Device(2).get(), 140);  // takes the row along
    for (int i = 0; i < 3; ++i) rows.NotifySourceChanged();
  });
  receive.join();
  ASSERT_TRUE(test::WaitUntil([&] { return form->TimerSourceChanged->isActive(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(form->SGDevices->Cell(2, 3).toStdString(), "102");  // not yet
  EXPECT_EQ(form->TimerSourceChanged->interval(), 1000);
  // The test fires the timer instead of waiting a second.
  form->TimerSourceChangedTimer();
  EXPECT_FALSE(form->TimerSourceChanged->isActive());
  EXPECT_EQ(form->SGDevices->Cell(2, 3).toStdString(), "140");
  EXPECT_EQ(row->Edits.Source.load(), 140);
}

// Each source change waits the second afresh: the grid is refilled once, a second after the last change.
TEST_F(OptionsWindow, EachSourceChangeRestartsTheOneSecondWait) {
  const auto notifyFromAnotherThread = [&] { std::thread([&] { rows.NotifySourceChanged(); }).join(); };
  notifyFromAnotherThread();
  ASSERT_TRUE(test::WaitUntil([&] { return form->TimerSourceChanged->isActive(); }));
  QTest::qWait(300);
  ASSERT_TRUE(form->TimerSourceChanged->isActive()) << "the wait ended early";
  const int leftBefore = form->TimerSourceChanged->remainingTime();
  notifyFromAnotherThread();
  // The second notice is a posted message: once it is handled, the wait starts again from a whole second.
  EXPECT_TRUE(test::WaitUntil([&] { return form->TimerSourceChanged->remainingTime() > leftBefore + 150; }, 2000))
      << "left before " << leftBefore << " ms, now " << form->TimerSourceChanged->remainingTime() << " ms";
}

TEST_F(OptionsWindow, QueuedOptionChangesAreAppliedInOrderOnePerMessage) {
  TFramePGNOptions* row = AddRow("Wind", 102, 130306, "ColumnPanelWindTemp");
  form->ReloadIni();
  std::vector<TPGNOptionChange> applied;
  auto* view = form->ViewOf(row);
  row->OnOptionApplied = [&, view](TPGNOptionChange c) {
    applied.push_back(c);
    view->ShowEdits();
  };
  std::thread other([&] {
    row->SetPriority(5);
    row->SetSendDelay(2.5);
  });
  other.join();
  ASSERT_TRUE(test::WaitUntil([&] { return applied.size() == 2; }));
  EXPECT_EQ(applied[0], TPGNOptionChange::PGNoc_Priority);
  EXPECT_EQ(applied[1], TPGNOptionChange::PGNoc_SendPeriod);
  EXPECT_EQ(row->Edits.Priority.load(), 5);
  EXPECT_EQ(row->Edits.SendDelay.load(), 2.5);
  EXPECT_EQ(rows.PendingOptionChanges(), 0u);
}

// A value another device writes into a row's optional value (a group-function command, on a receive thread):
// the row's edit shows it and the settings hold it; neither reading the settings again before the window got to
// show it (the edit then reads the value before it) nor OK puts an earlier value back.
TEST_F(OptionsWindow, AnOptionalValueTheBusWroteIsShownSavedAndKept) {
  WriteSetting("", "N2kPGNOptions", "Frame_Depth.EditReference", "-1.1");
  TFramePGNOptions* row = rows.AddN2kPGNOptions("Depth", 101, 3, 128267, 1.0, nullptr);
  row->UseOptional("Reference", "Transducer offset", -1.1, -10, 10, 1);
  TFramePGNOptionsView* view = form->AddRowView(*row, Panel("ColumnPanelNavigationRight"));
  form->ReloadIni();
  ASSERT_EQ(view->EditOptional->objectName(), "EditReference");
  ASSERT_EQ(view->EditOptional->text(), "-1.1");
  ShowNMEA2000Page();
  // The user has typed another value and not yet pressed OK.
  view->EditOptional->setText("-1.2");
  std::thread bus([&] { row->SetOptionalValue(0.4); });
  bus.join();
  EXPECT_EQ(row->GetOptionalValue(), 0.4);
  form->ReloadIni();
  EXPECT_EQ(row->GetOptionalValue(), 0.4) << "the stored value put back before the window showed the new one";
  ASSERT_TRUE(test::WaitUntil([&] { return view->EditOptional->text() == "0.4"; }))
      << view->EditOptional->text().toStdString();
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Frame_Depth.EditReference", ""), "0.4");
  form->ReloadIni();
  EXPECT_EQ(row->GetOptionalValue(), 0.4);
  EXPECT_TRUE(form->ButtonOKClick());
  EXPECT_EQ(row->GetOptionalValue(), 0.4);
  // Typed in the window afterwards, the user's value is applied by OK as before.
  view->EditOptional->setText("-0.5");
  EXPECT_TRUE(form->ButtonOKClick());
  EXPECT_EQ(row->GetOptionalValue(), -0.5);
}

// The user tabs into the depth's "Reference" (-10 to 10, showing -1.1), which selects it all, and types -2 over it.
TEST_F(OptionsWindow, ANegativeReferenceTypedOverTheValueTabSelectedIsTaken) {
  TFramePGNOptions* row = rows.AddN2kPGNOptions("Depth", 101, 3, 128267, 1.0, nullptr);
  row->UseOptional("Reference", "Transducer offset", -1.1, -10, 10, 1);
  TFramePGNOptionsView* view = form->AddRowView(*row, Panel("ColumnPanelNavigationRight"));
  form->ReloadIni();
  ShowNMEA2000Page();
  form->PageControlPGNs->setCurrentWidget(Panel("TabSheetNavigation"));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  TEditDouble* edit = view->EditOptional;
  ASSERT_EQ(edit->text(), "-1.1");
  // The control the Tab key leaves for the reference.
  QWidget* before = edit->previousInFocusChain();
  while (before != edit && !((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
    before = before->previousInFocusChain();
  ASSERT_NE(before, edit);
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(edit->hasFocus());
  ASSERT_EQ(edit->selectedText(), "-1.1");
  QTest::keyClicks(edit, "-2");
  EXPECT_EQ(edit->text(), "-2");
  EXPECT_EQ(edit->Value(), -2);
  EXPECT_TRUE(edit->Check()->OK());
  EXPECT_TRUE(form->ButtonOKClick());
  EXPECT_EQ(row->GetOptionalValue(), -2);
}

TEST_F(OptionsWindow, TabMenuAddsEditsAndRemovesRows) {
  TFramePGNOptions* existing = AddRow("Heading", 100, 127250, "ColumnPanelNavigation");
  QWidget* column = Panel("ColumnPanelNavigationRight");
  std::vector<std::string> refused;
  int calls = 0;
  InstallShowAddEditPGN([&](QWidget* panel, TFramePGNOptions* row, const TPGNNameCheck& check, bool& ok) {
    ++calls;
    EXPECT_EQ(panel, column);
    EXPECT_EQ(row, nullptr);
    // The editor asks about row names: the one a row was made with, or that its description gives, is taken.
    EXPECT_FALSE(check("Frame_Heading"));
    EXPECT_TRUE(check("Frame_Fresh"));
    existing->SetDescription("Heading true (1)");
    EXPECT_FALSE(check("Frame_Headingtrue"));
    existing->SetDescription("Heading");
    auto made = TFramePGNOptions::Create2("Fresh", 101, 3, 65001, 2.0, nullptr, nullptr);
    ok = true;
    return made;
  });
  form->PGNPopupControl = column;
  form->PopupAddPGN();
  ASSERT_EQ(calls, 1);
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 2);
  TFramePGNOptions* fresh = rows.N2kPGNOptions(1);
  EXPECT_EQ(fresh->GetDescription(), "Fresh");
  EXPECT_EQ(fresh->Source(), 101);
  EXPECT_EQ(fresh->Device(), devices->Device(1).get());
  EXPECT_EQ(form->ViewOf(fresh)->parentWidget(), column);

  // The row under the mouse is the target; over empty column space the column panel is.
  form->resize(900, 640);
  form->PageControlOptions->setCurrentIndex(2);
  form->show();
  test::WaitUntil([&] { return form->isVisible(); });
  QWidget* page = form->PageControlPGNs->currentWidget();
  QWidget* view = form->ViewOf(existing);
  const QPoint onRow = view->mapTo(page, QPoint(5, view->height() / 2));
  EXPECT_EQ(form->PGNControlAt(page, onRow), view);

  form->PGNPopupControl = form->ViewOf(fresh);
  form->PopupRemovePGN();
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 1);
  EXPECT_EQ(rows.N2kPGNOptions(0), existing);
  EXPECT_EQ(devices->Device(1)->PGNHandlerCount(), 0u);
}

// A right click over a row offers "Edit PGN" and "Remove PGN"; they act on a row the user added and on no row of
// the program's own (the program keeps those and relies on what they are). Over a column panel: "Add PGN".
TEST_F(OptionsWindow, RowMenuEditsAndRemovesTheUsersRowsOnly) {
  TFramePGNOptions* own = AddRow("Heading", 100, 127250, "ColumnPanelNavigation");
  QWidget* column = Panel("ColumnPanelNavigation");
  TFramePGNOptions* user = nullptr;
  std::vector<TFramePGNOptions*> edited;
  InstallShowAddEditPGN([&](QWidget*, TFramePGNOptions* row, const TPGNNameCheck&, bool& ok) {
    ok = true;
    if (row) {
      edited.push_back(row);
      row->SetDescription("Renamed");
      return std::unique_ptr<TFramePGNOptions>();
    }
    return TFramePGNOptions::Create2("Mine", 100, 3, 65001, 2.0, nullptr, nullptr);
  });
  ShowNMEA2000Page();
  // Where the mouse is, in the PGN tabs' coordinates: a right click there reaches them from the widget under it.
  const auto rightClickOver = [&](QWidget* w) {
    const QPoint inTabs = w->mapTo(form->PageControlPGNs, QPoint(5, w->height() / 2));
    RightClick(form->PageControlPGNs, inTabs);
    EXPECT_TRUE(test::WaitUntil([&] { return form->PopupMenuPGNsTab->isVisible(); }, 5000));
  };
  const auto offered = [&](QAction* a) { return a->isVisible() && a->isEnabled(); };

  // Over empty column space: "Add PGN" adds the user's row.
  const QRect filled = column->childrenRect();
  RightClick(form->PageControlPGNs,
             column->mapTo(form->PageControlPGNs, QPoint(column->width() / 2, filled.bottom() + 20)));
  ASSERT_TRUE(test::WaitUntil([&] { return form->PopupMenuPGNsTab->isVisible(); }, 5000));
  EXPECT_EQ(form->PGNPopupControl, column);
  EXPECT_FALSE(form->ActionEditPGN->isVisible());
  EXPECT_FALSE(form->ActionRemovePGN->isVisible());
  Choose(form->PopupMenuPGNsTab, "ActionAddPGN");
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 2);
  user = rows.N2kPGNOptions(1);
  ASSERT_NE(form->ViewOf(user), nullptr);
  QApplication::processEvents();

  // Over the program's row: shown, not offered; called anyway, they do nothing.
  rightClickOver(form->ViewOf(own));
  EXPECT_EQ(form->PGNPopupControl, form->ViewOf(own));
  EXPECT_FALSE(form->ActionAddPGN->isVisible());
  EXPECT_TRUE(form->ActionEditPGN->isVisible() && form->ActionRemovePGN->isVisible());
  EXPECT_FALSE(offered(form->ActionEditPGN));
  EXPECT_FALSE(offered(form->ActionRemovePGN));
  form->PopupMenuPGNsTab->close();
  form->PopupEditPGN();
  form->PopupRemovePGN();
  EXPECT_TRUE(edited.empty());
  EXPECT_EQ(own->GetDescription(), "Heading");
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 2);
  ASSERT_NE(form->ViewOf(own), nullptr);

  // Over the user's row: both offered.
  rightClickOver(form->ViewOf(user));
  EXPECT_TRUE(offered(form->ActionEditPGN));
  EXPECT_TRUE(offered(form->ActionRemovePGN));
  Choose(form->PopupMenuPGNsTab, "ActionEditPGN");
  EXPECT_EQ(edited, std::vector<TFramePGNOptions*>{user});
  rightClickOver(form->ViewOf(user));
  Choose(form->PopupMenuPGNsTab, "ActionRemovePGN");
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 1);
  EXPECT_EQ(rows.N2kPGNOptions(0), own);
  EXPECT_EQ(form->ViewOf(user), nullptr);
}

TEST_F(OptionsWindow, DeviceRemoveAsksAndUnlinks) {
  TFramePGNOptions* row = AddRow("Heading", 100, 127250, "ColumnPanelNavigation");
  form->ReloadIni();
  std::string asked;
  bool answer = false;
  InstallYesNoBox([&](const std::string& text, bool) {
    asked = text;
    return answer;
  });
  form->SGDevices->selectRow(1);
  form->ActionDeviceRemoveExecute();
  EXPECT_EQ(asked,
            "Are you sure to remove device \"Tidewell GPS\"?\n\nThis will remove device link to the PGNs with same "
            "source!");
  EXPECT_EQ(devices->DeviceCount(), 6);
  answer = true;
  form->ActionDeviceRemoveExecute();
  EXPECT_EQ(devices->DeviceCount(), 5);
  EXPECT_EQ(form->SGDevices->RowCount(), 6);
  EXPECT_EQ(row->Device(), nullptr);
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 1);
  EXPECT_EQ(LoadSimulatorDevices(ReadSetting("", OptionsSection, "Devices", ""))->DeviceCount(), 5);
}

TEST_F(OptionsWindow, DeviceAddWithTheEditorAndItsCheck) {
  std::string check;
  form->DeviceEditor() = TN2kDeviceEditor(devices.get(), [&](TN2kDeviceEditValues& v) {
    v.Source = 101;
    v.UniqueNumber = 77;  // the default identity is the GPS's
    check = CheckBeforeClose(form->DeviceEditor().OnCheckDeviceOK, nullptr, v);
    v.Source = 150;  // the user picks another address
    return true;
  });
  form->DeviceEditor().OnCheckDeviceOK = [this](const TN2kSimulatorDevice* c, const TN2kSimulatorDevice& m) {
    return CheckDeviceUnique(*devices, c, m);
  };
  form->ActionDeviceAddExecute();
  EXPECT_EQ(check, "Source address has to be unique!\nForce setting?");
  ASSERT_EQ(devices->DeviceCount(), 7);
  EXPECT_EQ(form->SGDevices->Cell(2, 7).toStdString(), "150");
}

// As a user adds a device through the devices grid's menu: what was typed into the dialog before Cancel is
// there at the next Add, and OK with it adds that device, which the options keep for the next start.
TEST_F(OptionsWindow, TheNextAddShowsWhatACancelledAddLeftInTheDialog) {
  std::string asked;
  InstallYesNoBox([&](const std::string& text, bool) {
    asked = text;
    return true;
  });
  ShowNMEA2000Page();
  TStringGrid* grid = form->SGDevices;
  const int before = devices->DeviceCount();
  const auto add = [&](const std::function<void(TFormNMEA2000Device&)>& act) {
    test::AnswerModalDialogs answer([&](QWidget* d) {
      if (auto* dialog = qobject_cast<TFormNMEA2000Device*>(d)) act(*dialog);
    });
    RightClick(grid->viewport(), grid->visualItemRect(grid->item(1, 5)).center());
    Choose(form->DevicesPopupMenu(), "ActionDeviceAdd");
    EXPECT_EQ(answer.Answered(), 1);
  };
  const auto click = [](TFormNMEA2000Device& d, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
  };
  const struct {
    const char* edit;
    const char* typed;
  } typed[] = {{"EditModelID", "Bilge pump"}, {"EditSource", "140"}, {"EditUniqueNumber", "4321"}};
  add([&](TFormNMEA2000Device& d) {
    for (const auto& t : typed) {
      auto* edit = d.findChild<QLineEdit*>(t.edit);
      ASSERT_NE(edit, nullptr) << t.edit;
      QTest::mouseClick(edit, Qt::LeftButton);
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, t.typed);
    }
    click(d, QDialogButtonBox::Cancel);
  });
  EXPECT_EQ(devices->DeviceCount(), before) << "Cancel added a device";
  std::map<std::string, std::string> shown;
  add([&](TFormNMEA2000Device& d) {
    for (const auto& t : typed) shown[t.edit] = d.findChild<QLineEdit*>(t.edit)->text().toStdString();
    click(d, QDialogButtonBox::Ok);
  });
  for (const auto& t : typed) EXPECT_EQ(shown[t.edit], t.typed) << t.edit;
  EXPECT_EQ(asked, "") << "the typed device is unique";
  ASSERT_EQ(devices->DeviceCount(), before + 1);
  const auto stored = LoadSimulatorDevices(ReadSetting("", OptionsSection, "Devices", ""));
  ASSERT_EQ(stored->DeviceCount(), before + 1);
  const auto device = stored->DeviceBySource(140);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->ModelID, "Bilge pump");
  EXPECT_EQ(device->UniqueNumber(), 4321u);
}

// The cell painter greys a row by what its cells carry: devices moved up by a removal carry their own state, so a
// disabled device stays grey and an enabled one does not take the grey of the row it moved into.
TEST_F(OptionsWindow, DevicesMovedUpByARemovalAreDrawnAsTheirOwnState) {
  InstallYesNoBox([](const std::string&, bool) { return true; });
  ShowNMEA2000Page();
  TStringGrid* grid = form->SGDevices;
  const auto sourceCellColour = [&](int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    return grid->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
  };
  grid->selectRow(2);  // "Tidewell Log"
  form->ActionDeviceEnabledExecute(false);
  grid->selectRow(1);  // "Tidewell GPS" goes: the Log comes to row 1, the wind meter to row 2
  form->ActionDeviceRemoveExecute();
  ASSERT_EQ(grid->Cell(5, 1).toStdString(), "Tidewell Log");
  grid->clearSelection();
  QCoreApplication::processEvents();
  EXPECT_EQ(sourceCellColour(1), QColor(128, 128, 128)) << "the disabled log";
  EXPECT_NE(sourceCellColour(2), QColor(128, 128, 128)) << "the enabled wind meter";
}

// Removing every device through the grid's menu leaves the grid one empty row, on which the menu has no device
// to act on, and the next device added fills that row.
TEST_F(OptionsWindow, RemovingTheLastDeviceKeepsOneEmptyRowThatTheNextAddFills) {
  InstallYesNoBox([](const std::string&, bool) { return true; });
  form->DeviceEditor() = TN2kDeviceEditor(devices.get(), [](TN2kDeviceEditValues& v) {
    v.Source = 150;
    v.UniqueNumber = 77;
    return true;
  });
  ShowNMEA2000Page();
  TStringGrid* grid = form->SGDevices;
  const auto rightClickFirstRow = [&] {
    RightClick(grid->viewport(), grid->visualItemRect(grid->item(1, 5)).center());
  };
  const auto stored = [] {
    return LoadSimulatorDevices(ReadSetting("", OptionsSection, "Devices", ""))->DeviceCount();
  };
  for (int n = devices->DeviceCount(); n > 0; --n) {
    rightClickFirstRow();
    Choose(form->DevicesPopupMenu(), "ActionDeviceRemove");
  }
  ASSERT_EQ(devices->DeviceCount(), 0);
  EXPECT_EQ(stored(), 0);
  ASSERT_EQ(grid->RowCount(), 2) << "the heading and one empty row";
  for (int c = 0; c < grid->ColCount(); ++c) EXPECT_EQ(grid->Cell(c, 1), "") << c;
  EXPECT_EQ(grid->Object(1), nullptr);
  rightClickFirstRow();
  QMenu* menu = form->DevicesPopupMenu();
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000));
  EXPECT_EQ(form->SelectedDevice(), nullptr);
  for (const char* name : {"ActionDeviceEdit", "ActionDeviceRemove", "ActionDeviceEnabled", "ActionDeviceSendInfo"})
    EXPECT_FALSE(menu->findChild<QAction*>(name)->isEnabled()) << name;
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000));

  rightClickFirstRow();
  Choose(form->DevicesPopupMenu(), "ActionDeviceAdd");
  ASSERT_EQ(devices->DeviceCount(), 1);
  EXPECT_EQ(grid->RowCount(), 2) << "the empty row is filled, not kept beside the new one";
  EXPECT_EQ(grid->Cell(2, 1), "150");
  EXPECT_EQ(grid->Object(1), devices->Device(0));
  EXPECT_EQ(form->SelectedDevice(), devices->Device(0));
  EXPECT_EQ(stored(), 1);
}

TEST_F(OptionsWindow, TrackPageLimitsThePointEdits) {
  auto track = std::make_shared<TTrack>();
  for (int i = 0; i < 250; ++i) track->AddPoint(std::make_unique<TTrackPoint>());
  form->EditLastTrackPoint->setValue(0);
  form->EditFirstTrackPoint->setValue(400);
  form->ShowTrackInfo(track);
  EXPECT_EQ(form->EditPoints->text(), "250");
  EXPECT_EQ(form->EditLastTrackPoint->value(), 249);
  EXPECT_EQ(form->EditLastTrackPoint->maximum(), 249);
  EXPECT_EQ(form->EditFirstTrackPoint->maximum(), 249);
  EXPECT_EQ(form->EditFirstTrackPoint->value(), 249);
  form->EditTrackName->setText("Harbour");
  form->ButtonClearTrackClick();
  EXPECT_EQ(form->EditTrackName->text(), "");
  EXPECT_EQ(form->TempTrack(), nullptr);

  // A file that no reader takes has no tracks.
  const auto file = box.dir / "empty.gpx";
  EXPECT_EQ(form->SelectTrackInFile(file.string()), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "No tracks found on file: " + file.string());
}

TEST_F(OptionsWindow, RunningLocksPortsAndCancelRestoresThem) {
  form->SetIsParentRunning(true);
  EXPECT_TRUE(form->CBSelectNMEA2000Port->isHidden());
  EXPECT_FALSE(form->EditNMEA2000Port->isHidden());
  EXPECT_FALSE(form->EditNMEA2000Port->isEnabled());
  EXPECT_FALSE(form->CBUseListForNMEA0183Port->isEnabled());
  form->SetIsParentRunning(false);
  EXPECT_FALSE(form->CBSelectNMEA2000Port->isHidden());
  EXPECT_TRUE(form->EditNMEA2000Port->isHidden());  // "Use list" on

  // Choosing a gateway port selects 0x94 and shows its check box; Cancel gives back the port the window was
  // shown with and the start byte that goes with it.
  form->FormShow();
  form->CBSelectNMEA2000Port->addItem("/dev/ttyUSB0 - Actisense NGT-1 (4711)");
  form->CBSelectNMEA2000Port->setCurrentIndex(form->CBSelectNMEA2000Port->count() - 1);
  form->CBSelectNMEA2000PortChange();
  EXPECT_EQ(options.ActisenseStartByte(), 0x94);
  EXPECT_FALSE(form->CBShowActisenseNGT1Messages->isHidden());
  EXPECT_EQ(form->EditNMEA2000Port->text().toStdString(), "/dev/ttyUSB0 - Actisense NGT-1 (4711)");
  form->ButtonCancelClick();
  EXPECT_EQ(options.Text("NMEA2000Port"), "");
  EXPECT_EQ(form->EditNMEA2000Port->text().toStdString(), "");
  EXPECT_EQ(options.Text("ActisenseStartByte"), "0x93");
  EXPECT_TRUE(form->CBShowActisenseNGT1Messages->isHidden());
}

TEST_F(OptionsWindow, UdpSettingsAreSavedOnOK) {
  form->EditUDPPort->setValue(10110);
  form->CBListenNMEA0183->setChecked(true);
  form->ButtonOKClick();
  EXPECT_EQ(UdpListenSettingsFromXml(ReadSetting("", OptionsSection, "NetworkPorts", "")),
            (TUdpListenSettings{10110, true, false}));
}

// A small reader for "*.trk" files, one track a line: "<name> <points>". The track readers of the program
// sit above this layer; the window only needs the registry to know one.
void RegisterTestTrackReader() {
  static bool done = false;
  if (done) return;
  done = true;
  auto read = [](const std::string& path, std::vector<std::pair<std::string, int>>& out) {
    if (path.size() < 4 || path.substr(path.size() - 4) != ".trk") return false;
    std::ifstream in(path);
    if (!in) return false;
    std::string name;
    int points = 0;
    while (in >> name >> points) out.emplace_back(name, points);
    return true;
  };
  RegisterTrackHandler(TTrackHandler{
      "Test", "Test tracks", "*.trk;*.TRK",
      [read](const std::string& path, const std::string& name, const TTrackProgress&) -> ITrackPtr {
        std::vector<std::pair<std::string, int>> tracks;
        if (!read(path, tracks)) return nullptr;
        for (auto& [n, count] : tracks)
          if (n == name) {
            auto track = std::make_shared<TTrack>();
            for (int i = 0; i < count; ++i) track->AddPoint(std::make_unique<TTrackPoint>());
            return track;
          }
        return nullptr;
      },
      [read](const std::string& path, std::vector<std::string>& list, bool, const TTrackProgress&) {
        std::vector<std::pair<std::string, int>> tracks;
        if (!read(path, tracks)) return false;
        for (auto& t : tracks) list.push_back(t.first);
        return true;
      }});
}

// Answers the file dialog with File and the track selection window by choosing line Line (-1: Cancel).
std::function<void(QWidget*)> AnswerTrackDialogs(const std::string& File, int Line, QStringList* Filters) {
  return [=](QWidget* w) {
    if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      if (Filters) *Filters = fd->nameFilters();
      fd->selectNameFilter(fd->nameFilters().value(1));
      test::ChooseFile(fd, File);
    } else if (auto* sel = dynamic_cast<TFormTrackSelection*>(w)) {
      if (Line < 0) {
        sel->findChild<QPushButton*>("ButtonCancel")->click();
        return;
      }
      sel->ListBoxTracks->setCurrentRow(Line);
      sel->findChild<QPushButton*>("ButtonOK")->click();
    }
  };
}

TEST_F(OptionsWindow, SelectTrackPicksATrackOfTheFileAndLoadsIt) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\nReturn 12\nLoop 3\n";
  QStringList filters;
  {
    test::AnswerModalDialogs answer(AnswerTrackDialogs(file, 1, &filters));
    form->ButtonSelectTrack->click();
    EXPECT_EQ(answer.Answered(), 2);  // the file dialog, then the selection window
  }
  ASSERT_GE(filters.size(), 2);
  EXPECT_EQ(filters[0], "All files (*)");
  EXPECT_EQ(filters[1], "Test tracks (*.trk *.TRK)");
  EXPECT_EQ(options.Int("LastFileFilterIndex"), 2);
  EXPECT_EQ(options.Text("TrackPath"), file);
  EXPECT_EQ(options.Text("TrackName"), "Return");
  EXPECT_EQ(form->EditTrackName->text(), "Return");
  ASSERT_NE(form->TempTrack(), nullptr);
  EXPECT_EQ(form->TempTrack()->GetCount(), 12);
  EXPECT_EQ(form->EditLastTrackPoint->maximum(), 11);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is gone again

  // Cancel in the selection window picks nothing: the chosen track stays.
  {
    test::AnswerModalDialogs answer(AnswerTrackDialogs(file, -1, nullptr));
    form->ButtonSelectTrack->click();
  }
  EXPECT_EQ(options.Text("TrackName"), "Return");
  EXPECT_EQ(form->TempTrack()->GetCount(), 12);
}

TEST_F(OptionsWindow, SelectTrackTakesTheOnlyTrackWithoutAskingAndReportsAFileWithoutTracks) {
  RegisterTestTrackReader();
  const auto single = (box.dir / "one.trk").string();
  std::ofstream(single) << "Solo 250\n";
  {
    test::AnswerModalDialogs answer(AnswerTrackDialogs(single, 0, nullptr));
    form->ButtonSelectTrack->click();
    EXPECT_EQ(answer.Answered(), 1);  // only the file dialog
  }
  EXPECT_EQ(options.Text("TrackName"), "Solo");
  ASSERT_NE(form->TempTrack(), nullptr);
  EXPECT_EQ(form->EditLastTrackPoint->value(), 249);

  const auto empty = (box.dir / "empty.trk").string();
  std::ofstream(empty) << "";
  {
    test::AnswerModalDialogs answer(AnswerTrackDialogs(empty, 0, nullptr));
    form->ButtonSelectTrack->click();
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "No tracks found on file: " + empty);
  EXPECT_EQ(options.Text("TrackName"), "Solo");
  EXPECT_EQ(options.Text("TrackPath"), single);
}

// The track chosen before a restart: the settings saved, a new option set and window made over the same store.
// The window reads the track on the first ask, and OK without touching the track keeps it.
TEST_F(OptionsWindow, SavedTrackIsReadOnFirstAskAfterARestartAndOkKeepsIt) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\nReturn 12\n";
  options.SetText("TrackPath", file);
  options.SetText("TrackName", "Return");
  options.SetInt("LastTrackPoint", 11);
  options.SaveSettings();
  form.reset();

  TOptionSet again;
  again.Load();
  auto restarted = std::make_unique<TFormOptions>(again, rows, *devices);
  const ITrackPtr track = restarted->Track();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetCount(), 12);
  EXPECT_EQ(restarted->Track(), track);  // read once
  restarted->FormShow();
  EXPECT_EQ(restarted->TempTrack(), track);
  restarted->ButtonOKClick();
  EXPECT_EQ(restarted->Track(), track);
  EXPECT_EQ(again.Text("TrackPath"), file);
  EXPECT_EQ(again.Text("TrackName"), "Return");
  EXPECT_EQ(again.Int("LastTrackPoint"), 11);
  restarted.reset();
}

// What OK does to the saved track, by what the user did on the page since the window was shown.
TEST_F(OptionsWindow, OkDropsTheSavedTrackOnlyWhenTheUserDroppedIt) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\n";
  const auto unreadable = (box.dir / "unmounted" / "harbour.trk").string();
  struct Case {
    const char* what;
    std::string path;
    bool clear;
    bool kept;
    bool loaded;
  } cases[] = {
      {"nothing touched", file, false, true, true},
      // A file that cannot be read just now (a drive not mounted): still saved for the next start.
      {"nothing touched, file unreadable", unreadable, false, true, false},
      {"track cleared", file, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.SetText("TrackPath", c.path);
    options.SetText("TrackName", "Outbound");
    options.SetInt("FirstTrackPoint", 3);
    options.SetInt("LastTrackPoint", 200);
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    form->FormShow();
    if (c.clear) form->ButtonClearTrackClick();
    form->ButtonOKClick();
    EXPECT_EQ(form->Track() != nullptr, c.loaded);
    EXPECT_EQ(options.Text("TrackPath"), c.kept ? c.path : "");
    EXPECT_EQ(options.Text("TrackName"), c.kept ? "Outbound" : "");
    EXPECT_EQ(options.Int("FirstTrackPoint"), c.kept ? 3 : 0);
    EXPECT_EQ(options.Int("LastTrackPoint"), c.kept ? 200 : 0);
  }
}

// Another file chosen and then Cancel: the saved name and file stay together as they were.
TEST_F(OptionsWindow, CancelAfterChoosingAnotherFileKeepsTheSavedFileAndName) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\n";
  const auto other = (box.dir / "other.trk").string();
  std::ofstream(other) << "Loop 3\n";
  options.SetText("TrackPath", file);
  options.SetText("TrackName", "Outbound");
  form->FormShow();
  const ITrackPtr saved = form->Track();
  ASSERT_NE(saved, nullptr);
  {
    test::AnswerModalDialogs answer(AnswerTrackDialogs(other, 0, nullptr));
    form->ButtonSelectTrack->click();
  }
  ASSERT_EQ(options.Text("TrackPath"), other);
  form->ButtonCancelClick();
  EXPECT_EQ(options.Text("TrackPath"), file);
  EXPECT_EQ(options.Text("TrackName"), "Outbound");
  EXPECT_EQ(form->Track(), saved);
}

TEST_F(OptionsWindow, DevicesMenuFollowsTheSelectionAndActsOnTheDevices) {
  QMenu* menu = form->DevicesPopupMenu();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"Add", "Edit", "Remove", "Enabled", "Send device information", "-",
                                "Enable all devices", "Disable all devices"}));
  auto action = [&](const char* name) { return menu->findChild<QAction*>(name); };

  form->SGDevices->clearSelection();
  form->SGDevices->setCurrentCell(-1, -1);
  form->DevicesPopupMenu();
  EXPECT_FALSE(action("ActionDeviceEdit")->isEnabled());
  EXPECT_FALSE(action("ActionDeviceRemove")->isEnabled());
  EXPECT_TRUE(action("ActionDeviceAdd")->isEnabled());

  form->SGDevices->selectRow(2);
  const auto device = form->SelectedDevice();
  ASSERT_NE(device, nullptr);
  form->DevicesPopupMenu();
  EXPECT_TRUE(action("ActionDeviceEdit")->isEnabled());
  EXPECT_EQ(action("ActionDeviceEnabled")->isChecked(), device->Enabled());
  EXPECT_EQ(action("ActionDeviceSendInfo")->isChecked(), device->SendDeviceInfo());

  const bool info = device->SendDeviceInfo();
  action("ActionDeviceSendInfo")->trigger();
  EXPECT_EQ(device->SendDeviceInfo(), !info);
  EXPECT_EQ(form->SGDevices->Cell(1, 2).isEmpty(), info);

  action("ActionDisableAllDevices")->trigger();
  for (int r = 1; r < form->SGDevices->RowCount(); ++r) {
    EXPECT_FALSE(form->SGDevices->ObjectAs<TN2kSimulatorDevice>(r)->Enabled()) << r;
    EXPECT_EQ(form->SGDevices->Cell(0, r), "") << r;
  }
  action("ActionEnableAllDevices")->trigger();
  for (int r = 1; r < form->SGDevices->RowCount(); ++r)
    EXPECT_TRUE(form->SGDevices->ObjectAs<TN2kSimulatorDevice>(r)->Enabled()) << r;

  // The manufacturer code and unique number sit at the right of their cells.
  for (int c : {3, 4}) EXPECT_TRUE(form->SGDevices->item(1, c)->textAlignment() & Qt::AlignRight) << c;
  EXPECT_FALSE(form->SGDevices->item(1, 5)->textAlignment() & Qt::AlignRight);
}

TEST_F(OptionsWindow, ReloadIniReadsTheRowsStoredSettingsAgain) {
  TFramePGNOptions* row = AddRow("Wind", 102, 130306, "ColumnPanelWindTemp");
  form->ReloadIni();
  const std::string name = form->ViewOf(row)->objectName().toStdString();
  WriteSetting("", "N2kPGNOptions", name + ".EditSendDelay", "3");
  WriteSetting("", "N2kPGNOptions", name + ".EditSource", "120");
  form->ReloadIni();
  EXPECT_EQ(row->SendDelay(), 3);
  EXPECT_EQ(row->Source(), 120);
}

// The hidden offset edit of a row shows the offset in use, also when its stored text is -1 (keep the offset), and
// the window's save stores that offset, which the next start takes; a stored offset is taken as it is. Showing
// it writes nothing: a settings file of an earlier version holds -1 for every row.
TEST_F(OptionsWindow, TheOffsetEditShowsAndStoresTheOffsetInUse) {
  TFramePGNOptions* first = AddRow("Wind", 102, 130306, "ColumnPanelWindTemp");
  TFramePGNOptions* row = AddRow("Water temp.", 103, 130312, "ColumnPanelWindTempRight");
  const std::string name = form->ViewOf(row)->objectName().toStdString();
  const std::string item = name + ".EditSendOffset";
  const struct {
    const char* stored;  // null: nothing stored
    double expected;     // < 0: the offset the row was given
  } cases[] = {{nullptr, -1}, {"-1", -1}, {"0.25", 0.25}, {"-1", 0.25}};
  const double given = row->SendOffset();
  EXPECT_NE(given, first->SendOffset()) << "rows made together are spread apart";
  for (const auto& c : cases) {
    const char* what = c.stored ? c.stored : "(none)";
    if (c.stored) WriteSetting("", "N2kPGNOptions", item, c.stored);
    form->ReloadIni();
    QCoreApplication::processEvents();
    const double expected = c.expected < 0 ? given : c.expected;
    EXPECT_EQ(form->ViewOf(row)->EditSendOffset->Value(), expected) << what;
    EXPECT_DOUBLE_EQ(row->SendOffset(), expected) << what;
    EXPECT_EQ(ReadSetting("", "N2kPGNOptions", item, "(none)"), c.stored ? c.stored : "(none)")
        << what << ": showing the offset wrote the settings";
    SaveAllSettings(form->ViewOf(row));
    EXPECT_DOUBLE_EQ(ReadSettingFloat("", "N2kPGNOptions", item, -2), expected) << what;
  }
}

TEST_F(OptionsWindow, WindowIsNotBuiltWithoutTheValueFramesOfItsLimits) {
  form.reset();
  InstallValueFrameFactory({});
  try {
    TFormOptions bare(options, rows, *devices);
    ADD_FAILURE() << "a window without its limit frames was built";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("EngineMaxSpeed"), std::string::npos) << e.what();
  }
  test::InstallValueFrameDouble again;
  form = std::make_unique<TFormOptions>(options, rows, *devices);
  QWidget* limits = form->PageControlOptions->widget(4);
  for (const char* name : {"FrameEngineMaxSpeed", "FrameGeneratorMaxSpeed", "FrameDriftCoefficient",
                           "FrameRudderMaxAngle", "FrameVesselMaxSpeed", "FrameMaxAltitude", "FrameElevatorMaxAngle",
                           "FrameAltitudeChangeRate"})
    EXPECT_NE(limits->findChild<QWidget*>(name), nullptr) << name;
}

// The tab menu and the group box menu enable and disable the rows by ticking their boxes, which the window
// stores: a new start (save, new window, load) finds the rows as the user left them.
TEST_F(OptionsWindow, PGNMenusTickTheRowsBoxesAndTheTicksSurviveARestart) {
  const struct {
    const char* description;
    uint8_t source;
    uint32_t pgn;
    const char* panel;
  } defs[] = {{"Heading", 100, 127250, "ColumnPanelNavigation"},
              {"Position", 100, 129025, "ColumnPanelNavigationRight"},
              {"Wind", 102, 130306, "ColumnPanelWindTemp"},
              {"Water temp.", 103, 130312, "ColumnPanelWindTempRight"}};
  auto build = [&] {
    std::vector<TFramePGNOptions*> made;
    for (const auto& d : defs) made.push_back(AddRow(d.description, d.source, d.pgn, d.panel));
    form->ReloadIni();
    return made;
  };
  std::vector<TFramePGNOptions*> made = build();
  auto ticks = [&] {
    std::vector<bool> t;
    for (TFramePGNOptions* r : made) {
      t.push_back(r->PGNEnabled());
      EXPECT_EQ(form->ViewOf(r)->CBPGNEnabled->isChecked(), r->PGNEnabled()) << r->GetDescription();
    }
    return t;
  };
  ShowNMEA2000Page();
  EXPECT_EQ(ticks(), (std::vector<bool>{false, false, false, false}));
  const struct {
    int tab;  // -1: beside the tabs
    const char* action;
    std::vector<bool> after;
  } steps[] = {
      {1, "ActionEnablePGNsOnSelectedTab", {false, false, true, true}},
      {-1, "ActionEnableAllPGNs", {true, true, true, true}},
      {1, "ActionDisablePGNsOnSelectedTab", {true, true, false, false}},
      {-1, "ActionDisableAllPGNs", {false, false, false, false}},
      {0, "ActionEnablePGNsOnSelectedTab", {true, true, false, false}},
  };
  for (const auto& step : steps) {
    if (step.tab >= 0) {
      RightClickPGNTab(step.tab);
      EXPECT_EQ(form->PageControlPGNs->currentIndex(), step.tab) << "the tab under the mouse is chosen";
      Choose(form->PopupMenuPGNsTabs, step.action);
    } else {
      RightClickBesideThePGNTabs();
      Choose(form->PopupMenuPGNsGroup, step.action);
    }
    EXPECT_EQ(ticks(), step.after) << step.action;
  }

  // The program saves the window's controls at close; the next start builds the rows anew and loads them.
  TN2kPGNOptionsList again;
  StartAgain(again);
  made = build();
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, false, false}));
  form.reset();
  SetN2kPGNOptionsList(&rows);
}

// Both menus' resets put the defaults into the rows and into the edits the user sees, and the window stores
// them.
TEST_F(OptionsWindow, PGNMenusResetPriorityAndDelayIntoTheEditsAndKeepThem) {
  TFramePGNOptions* row = form->AddN2kPGNOptions("Heading", 100, 2, 127250, 0.5, nullptr, Panel("ColumnPanelNavigation"));
  form->ReloadIni();
  TFramePGNOptionsView* view = form->ViewOf(row);
  const std::string name = view->objectName().toStdString();
  ShowNMEA2000Page();
  auto type = [](QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  for (int tab : {0, -1}) {
    type(view->EditPriority, "5");
    type(view->EditSendDelay, "2.5");
    form->ButtonOKClick();
    ASSERT_EQ(row->Priority(), 5);
    ASSERT_EQ(row->SendDelay(), 2.5);
    if (tab >= 0) {
      RightClickPGNTab(tab);
      Choose(form->PopupMenuPGNsTabs, "ActionResetPriAndDelay");
    } else {
      RightClickBesideThePGNTabs();
      Choose(form->PopupMenuPGNsGroup, "ActionResetAllPGNsPriorityAndDelay");
    }
    EXPECT_EQ(row->Priority(), 2) << tab;
    EXPECT_EQ(row->SendDelay(), 0.5) << tab;
    EXPECT_EQ(view->EditPriority->Value(), 2) << tab;
    EXPECT_EQ(view->EditSendDelay->Value(), 0.5) << tab;
    EXPECT_EQ(view->EditSendDelay->text().toStdString(), "0.50") << tab;
    // OK applies what the edits show: the defaults stay.
    form->ButtonOKClick();
    EXPECT_EQ(row->Priority(), 2) << tab;
    EXPECT_EQ(row->SendDelay(), 0.5) << tab;
    SaveAllSettings(form.get());
    EXPECT_EQ(ReadSetting("", "N2kPGNOptions", name + ".EditPriority", ""), "2") << tab;
    EXPECT_EQ(ReadSetting("", "N2kPGNOptions", name + ".EditSendDelay", ""), "0.5") << tab;
  }
}

// A user types into an edit as a user does: a click, everything selected, the keys.
void TypeKeys(QLineEdit* edit, const char* text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

// The tool tip a user sees now, or "" when none shows.
std::string ShownTip() {
  return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

// The tool tip goes within a moment, as a user sees it fade.
bool TipGoes() {
  return test::WaitUntil([] { return !QToolTip::isVisible(); }, 5000);
}

// A row value typed outside the edit's range is refused where it is typed: the edit turns red and says at once
// which range it takes. OK does not close the window over it: the edit's page and tab come forward with the edit
// in the focus, saying it again, and the row goes on with its value. A value in range closes the window and the
// row takes it; Cancel shows the row's value again, so that no later save keeps the refused one.
TEST_F(OptionsWindow, ARowValueOutsideItsRangeIsRefusedWhereItIsTypedAndOKWaitsForOneThatFits) {
  TFramePGNOptions* row = AddRow("Depth", 100, 128267, "ColumnPanelBatteryRight");
  form->ReloadIni();
  TFramePGNOptionsView* view = form->ViewOf(row);
  ShowNMEA2000Page();
  form->PageControlPGNs->setCurrentWidget(Panel("TabSheetBattery"));
  const QColor white = test::LookOfEdit(view->EditSource).Background;

  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* range;
  } refused[] = {{view->EditSource, "300", "Not in range [0,253]"},
                 {view->EditSource, "254", "Not in range [0,253]"},
                 {view->EditPriority, "8", "Not in range [0,7]"},
                 {view->EditSendDelay, "300", "Not in range [0,253]"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.edit->objectName().toStdString() + " " + c.typed);
    TypeKeys(c.edit, c.typed);
    EXPECT_EQ(test::LookOfEdit(c.edit).Background, QColor(255, 0, 0)) << "the edit is not red";
    EXPECT_NE(ShownTip().find(c.range), std::string::npos) << "shown: \"" << ShownTip() << "\"";
    EXPECT_NE(ShownTip().find(c.edit->toolTip().toStdString()), std::string::npos) << "not the edit's hint";

    // The user goes to another page and presses OK.
    form->PageControlOptions->setCurrentIndex(0);
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible()) << "OK closed the window over a refused value";
    EXPECT_EQ(form->PageControlOptions->currentIndex(), 2);
    EXPECT_EQ(form->PageControlPGNs->currentWidget(), Panel("TabSheetBattery"));
    EXPECT_TRUE(c.edit->hasFocus());
    EXPECT_TRUE(c.edit->isVisible());
    EXPECT_NE(ShownTip().find(c.range), std::string::npos) << "shown: \"" << ShownTip() << "\"";
    EXPECT_EQ(row->Source(), 100);
    EXPECT_EQ(row->Priority(), 2);
    EXPECT_EQ(row->SendDelay(), 1.0);
    TypeKeys(c.edit, "1");
    EXPECT_EQ(test::LookOfEdit(c.edit).Background, white);
    EXPECT_TRUE(TipGoes());
  }

  TypeKeys(view->EditSource, "200");
  EXPECT_TRUE(TipGoes());
  QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(row->Source(), 200);

  // Cancel: the refused value goes; what the program saves is the row's value.
  ShowNMEA2000Page();
  TypeKeys(view->EditSource, "300");
  QTest::mouseClick(form->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(view->EditSource->text().toStdString(), "200");
  EXPECT_TRUE(view->EditSource->Check()->OK());
  SaveAllSettings(form.get());
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", view->objectName().toStdString() + ".EditSource", ""), "200");
  EXPECT_EQ(row->Source(), 200);
}

// With "Use list" off a baud rate is typed: every rate the port runs at is taken, whatever the drop-down offers;
// anything else is refused where it is typed (red, with the rates the port runs at), is not taken, and OK waits
// for a rate that is. The drop-down shows a typed rate it does not offer when "Use list" is turned on again.
TEST_F(OptionsWindow, ATypedBaudRateIsTakenWhenThePortRunsAtItAndRefusedWhereItIsTypedOtherwise) {
  form->PageControlOptions->setCurrentIndex(1);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(form->CBUseListForNMEA0183Port, Qt::LeftButton, {},
                    QPoint(8, form->CBUseListForNMEA0183Port->height() / 2));
  ASSERT_FALSE(form->CBUseListForNMEA0183Port->isChecked());
  QLineEdit* edit = form->EditNMEA0183BaudRate;
  ASSERT_TRUE(edit->isVisible());
  const QColor white = test::LookOfEdit(edit).Background;
  for (const char* rate : {"2400", "9600", "38400", "460800", "1200", "57600", "4800"}) {
    TypeKeys(edit, rate);
    EXPECT_EQ(options.Text("NMEA0183BaudRate"), rate);
    EXPECT_EQ(test::LookOfEdit(edit).Background, white) << rate;
    EXPECT_TRUE(TipGoes()) << rate;
  }
  for (const char* typed : {"921600", "96OO", "300"}) {
    TypeKeys(edit, typed);
    EXPECT_EQ(options.Text("NMEA0183BaudRate"), "4800") << typed;
    EXPECT_EQ(test::LookOfEdit(edit).Background, QColor(255, 0, 0)) << typed;
    EXPECT_EQ(ShownTip(), "Baud rate is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800")
        << typed;
    form->PageControlOptions->setCurrentIndex(0);
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible()) << typed;
    EXPECT_EQ(form->PageControlOptions->currentIndex(), 1);
    EXPECT_TRUE(edit->hasFocus());
  }
  TypeKeys(edit, "2400");
  QTest::mouseClick(form->CBUseListForNMEA0183Port, Qt::LeftButton, {},
                    QPoint(8, form->CBUseListForNMEA0183Port->height() / 2));
  EXPECT_EQ(form->CBNMEA0183BaudRate->currentText().toStdString(), "2400");
  EXPECT_EQ(form->CBNMEA0183BaudRate->itemText(0).toStdString(), "2400") << "slowest first";
  // 57600, typed, shows in the list in the port's order of rates, and OK takes it.
  QTest::mouseClick(form->CBUseListForNMEA0183Port, Qt::LeftButton, {},
                    QPoint(8, form->CBUseListForNMEA0183Port->height() / 2));
  TypeKeys(edit, "57600");
  QTest::mouseClick(form->CBUseListForNMEA0183Port, Qt::LeftButton, {},
                    QPoint(8, form->CBUseListForNMEA0183Port->height() / 2));
  EXPECT_EQ(form->CBNMEA0183BaudRate->currentText().toStdString(), "57600");
  EXPECT_EQ(form->CBNMEA0183BaudRate->currentIndex(), form->CBNMEA0183BaudRate->findText("38400") + 1);
  QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(options.NMEA0183BaudRate(), 57600);
}

// Stored rates the port runs at and start bytes in other spellings show on the window as the choices they are.
TEST_F(OptionsWindow, TheDropDownsShowStoredRatesAndStartBytesAsTheChoicesTheyAre) {
  const struct {
    const char* baud0183;
    const char* baud2000;
    const char* startByte;
    const char* shownByte;
  } cases[] = {{"2400", "9600", "$94", "0x94"},
               {"230400", "38400", "0X93", "0x93"},
               {"19200", "460800", " 148 ", "0x94"},
               {"4800", "115200", "147", "0x93"}};
  for (const auto& c : cases) {
    form.reset();
    WriteSetting("", OptionsSection, "NMEA0183BaudRate", c.baud0183);
    WriteSetting("", OptionsSection, "NMEA2000BaudRate", c.baud2000);
    WriteSetting("", OptionsSection, "ActisenseStartByte", c.startByte);
    std::vector<std::string> told;
    SetSettingsProblemHandler([&](const std::string& text) { told.push_back(text); });
    options.Load();
    SetSettingsProblemHandler(nullptr);
    EXPECT_TRUE(told.empty()) << told.front();
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    form->FormShow();
    EXPECT_EQ(form->CBNMEA0183BaudRate->currentText().toStdString(), c.baud0183);
    EXPECT_EQ(form->CBNMEA2000BaudRate->currentText().toStdString(), c.baud2000);
    EXPECT_EQ(form->CBActisenseStartByte->currentText().toStdString(), c.shownByte) << c.startByte;
    EXPECT_EQ(form->CBActisenseStartByte->count(), 2);
    EXPECT_EQ(form->EditNMEA0183BaudRate->text().toStdString(), c.baud0183);
    EXPECT_EQ(form->EditNMEA2000BaudRate->text().toStdString(), c.baud2000);
    // Shown, not rewritten: the file keeps the user's spelling.
    EXPECT_EQ(options.Text("ActisenseStartByte"), ReadSetting("", OptionsSection, "ActisenseStartByte", ""));
  }
}

// A disabled device's row is grey, silver while selected; an enabled device cannot be edited while the
// program runs ("Edit" is off and a double click does nothing), a disabled one can.
TEST_F(OptionsWindow, DisabledDevicesAreGreyAndEnabledOnesAreNotEditedWhileRunning) {
  int edits = 0;
  form->DeviceEditor() = TN2kDeviceEditor(devices.get(), [&](TN2kDeviceEditValues&) {
    ++edits;
    return false;
  });
  ShowNMEA2000Page();
  TStringGrid* grid = form->SGDevices;
  auto rightClickRow = [&](int row) {
    RightClick(grid->viewport(), grid->visualItemRect(grid->item(row, 5)).center());
  };
  auto device = [&](int row) { return grid->ObjectAs<TN2kSimulatorDevice>(row); };
  rightClickRow(2);
  EXPECT_EQ(grid->currentRow(), 2) << "the right click selects the row under the mouse";
  Choose(form->DevicesPopupMenu(), "ActionDeviceEnabled");
  ASSERT_FALSE(device(2)->Enabled());
  // A cell's background at its lower right corner (its text starts at the upper left).
  auto background = [&](int row, int col) {
    QApplication::processEvents();
    const QImage img = grid->viewport()->grab().toImage();
    const QRect r = grid->visualItemRect(grid->item(row, col));
    return img.pixelColor(r.right() - 2, r.bottom() - 2);
  };
  for (int col = 0; col < 6; ++col) EXPECT_EQ(background(2, col), QColor(192, 192, 192)) << "selected, col " << col;
  grid->selectRow(3);
  for (int col = 0; col < 6; ++col) EXPECT_EQ(background(2, col), QColor(128, 128, 128)) << "unselected, col " << col;
  for (int row : {1, 3})
    for (int col = 0; col < 6; ++col) {
      EXPECT_NE(background(row, col), QColor(128, 128, 128)) << row << ", " << col;
      EXPECT_NE(background(row, col), QColor(192, 192, 192)) << row << ", " << col;
    }
  const char* grabDir = std::getenv("TW_GRAB_DIR");
  const std::string png = ((grabDir ? std::filesystem::path(grabDir) : box.dir / ".") / "devices_disabled.png").string();
  EXPECT_TRUE(grid->grab().save(QString::fromStdString(png)));

  QAction* edit = form->DevicesPopupMenu()->findChild<QAction*>("ActionDeviceEdit");
  const struct {
    bool running;
    int row;
    bool editable;
  } cases[] = {{false, 1, true}, {true, 1, false}, {true, 2, true}, {false, 2, true}};
  for (const auto& c : cases) {
    form->SetIsParentRunning(c.running);
    rightClickRow(c.row);
    QMenu* menu = form->DevicesPopupMenu();
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000));
    EXPECT_EQ(edit->isEnabled(), c.editable) << c.running << ", row " << c.row;
    menu->hide();
    const int before = edits;
    const QRect cell = grid->visualItemRect(grid->item(c.row, 5));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(edits - before, c.editable ? 1 : 0) << c.running << ", row " << c.row;
  }
}

// Two serial ports as the port list finds them: an adapter and a gateway.
void GiveTwoPorts(TOptionsPorts& Ports) {
  Ports.ReadPorts = [](TComPortList& list) {
    for (const char* name : {"/dev/ttyUSB0", "/dev/ttyUSB1"}) {
      auto port = std::make_unique<TComPort>();
      port->PortName = name;
      port->FriendlyName = std::string(name) == "/dev/ttyUSB0" ? "FTDI adapter" : "Actisense NGT-1 (4711)";
      port->Available = true;
      list.push_back(TComPortEntry{ComPortListText(*port), std::move(port)});
    }
  };
  Ports.UpdateAvailability = [](TComPortList&) {};
  Ports.SetPortsChanged(true);
}

// The window opened as the main window opens it.
void OpenOptionsWindow(TFormOptions& Form) {
  Form.FormShow();
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
}

// Chooses the entry below the one shown with the keys, as a user does with the focus on the drop-down.
void ChooseNextEntry(QComboBox* Box) {
  Box->setFocus();
  QTest::keyClick(Box, Qt::Key_Down);
}

// Ports and other options accepted with OK; the window opened again and left without touching anything, each
// way out a user has. Nothing accepted is lost: not the ports (they reach the settings file only when the
// program closes, so the store still holds the older ones), nor any other option; and what the close writes is
// what the next start reads.
TEST_F(OptionsWindow, LeavingWithoutOKAfterAnEarlierOKKeepsEveryAcceptedOption) {
  GiveTwoPorts(form->Ports());
  OpenOptionsWindow(*form);
  ASSERT_EQ(form->CBSelectNMEA0183Port->currentText(), "(null)");
  ChooseNextEntry(form->CBSelectNMEA0183Port);  // the adapter
  ChooseNextEntry(form->CBSelectNMEA2000Port);
  ChooseNextEntry(form->CBSelectNMEA2000Port);  // the gateway
  ASSERT_EQ(form->EditNMEA0183Port->text(), "/dev/ttyUSB0");
  ASSERT_EQ(form->EditNMEA2000Port->text(), "/dev/ttyUSB1 - Actisense NGT-1 (4711)");
  // Other options of every kind, through their controls.
  form->findChild<QSpinBox*>("EditRunStartDelay")->setValue(2500);
  form->findChild<QCheckBox*>("CBRecordSentNMEA2000")->click();
  form->findChild<QCheckBox*>("CBSendGLL")->click();
  form->CBSelectNMEA0183Termination->setCurrentText("LF");
  form->EditUDPPort->setValue(10110);
  form->CBListenNMEA2000->click();
  QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  ASSERT_FALSE(form->isVisible());
  EXPECT_EQ(options.NMEA0183Port(), "/dev/ttyUSB0");
  EXPECT_EQ(options.NMEA2000Port(), "/dev/ttyUSB1");
  std::map<std::string, std::string> accepted;
  for (const TOptionDef& d : OptionDefinitions()) accepted[d.Item] = options.Text(d.Item);

  const struct {
    const char* way;
    std::function<void()> leave;
  } ways[] = {
      {"Cancel", [&] { QTest::mouseClick(form->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton); }},
      {"Escape", [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }},
      {"the window's close button", [&] { form->close(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    OpenOptionsWindow(*form);
    EXPECT_EQ(form->EditNMEA0183Port->text(), "/dev/ttyUSB0");
    EXPECT_EQ(form->CBSelectNMEA2000Port->currentText(), "/dev/ttyUSB1 - Actisense NGT-1 (4711)");
    w.leave();
    ASSERT_TRUE(test::WaitUntil([&] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(form->EditNMEA0183Port->text(), "/dev/ttyUSB0");
    EXPECT_EQ(form->EditNMEA2000Port->text(), "/dev/ttyUSB1 - Actisense NGT-1 (4711)");
    EXPECT_EQ(options.NMEA0183Port(), "/dev/ttyUSB0");
    EXPECT_EQ(options.NMEA2000Port(), "/dev/ttyUSB1");
    for (const auto& [item, text] : accepted) EXPECT_EQ(options.Text(item), text) << item;
    EXPECT_EQ(options.UdpListenSettings(), (TUdpListenSettings{10110, false, true}));
  }

  // The program closes: the next start reads what was accepted.
  options.SaveSettings();
  form.reset();
  std::vector<std::string> told;
  SetSettingsProblemHandler([&](const std::string& t) { told.push_back(t); });
  TOptionSet next;
  next.Load();
  SetSettingsProblemHandler(nullptr);
  EXPECT_TRUE(told.empty()) << told.front();
  // (The window writes out the device set it holds when it goes: the built-in set the empty text stood for.)
  for (const auto& [item, text] : accepted) {
    if (item != "Devices") {
      EXPECT_EQ(next.Text(item), text) << item;
    }
  }
  EXPECT_EQ(next.NMEA0183Port(), "/dev/ttyUSB0");
  EXPECT_EQ(next.NMEA2000Port(), "/dev/ttyUSB1");
}

// The track page as a user meets it: the loaded track's name, its point count (beside the points, and as the
// total under the part followed) and length; a typed name is kept, shown again when the window opens, read at
// the next start; Cancel gives back the name the window opened with.
TEST_F(OptionsWindow, TheTrackPageShowsTheLoadedTracksNameAndKeepsATypedOne) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\nReturn 12\n";
  options.SetText("TrackPath", file);
  options.SetText("TrackName", "Outbound");
  form->PageControlOptions->setCurrentIndex(3);
  OpenOptionsWindow(*form);
  EXPECT_EQ(form->EditTrackName->text(), "Outbound");
  EXPECT_EQ(form->EditPoints->text(), "250");
  auto* total = form->findChild<QLabel*>("EditTotalPoints");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->text(), "250");
  EXPECT_TRUE(total->isVisible());

  TypeKeys(form->EditTrackName, "Return");
  form->reject();
  EXPECT_EQ(options.Text("TrackName"), "Outbound");
  OpenOptionsWindow(*form);
  EXPECT_EQ(form->EditTrackName->text(), "Outbound");

  TypeKeys(form->EditTrackName, "Return");
  QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  EXPECT_EQ(options.Text("TrackName"), "Return");
  OpenOptionsWindow(*form);
  EXPECT_EQ(form->EditTrackName->text(), "Return");
  form->reject();

  // The next start follows the typed track.
  options.SaveSettings();
  form.reset();
  TOptionSet next;
  next.Load();
  EXPECT_EQ(next.Text("TrackName"), "Return");
  auto restarted = std::make_unique<TFormOptions>(next, rows, *devices);
  ASSERT_NE(restarted->Track(), nullptr);
  EXPECT_EQ(restarted->Track()->GetCount(), 12);
  OpenOptionsWindow(*restarted);
  EXPECT_EQ(restarted->EditTrackName->text(), "Return");
  EXPECT_EQ(restarted->findChild<QLabel*>("EditTotalPoints")->text(), "12");
  restarted.reset();
}

// The PGN tab shown at the next opening is kept as a number from 0 to 20: a user with more tabs of his own
// than that finds the last of them kept as tab 20, and the next start reads it without a report.
TEST_F(OptionsWindow, TheShownPGNTabIsKeptWithinItsRange) {
  for (int n = 0; form->PageControlPGNs->count() < 24; ++n) form->AddUserPGNTab("Mine " + std::to_string(n));
  form->PageControlPGNs->setCurrentIndex(5);
  EXPECT_EQ(ReadSetting("", OptionsSection, "SelectedPGNPage", ""), "5");
  form->PageControlPGNs->setCurrentIndex(23);
  EXPECT_EQ(ReadSetting("", OptionsSection, "SelectedPGNPage", ""), "20");
  std::vector<std::string> told;
  SetSettingsProblemHandler([&](const std::string& t) { told.push_back(t); });
  TOptionSet next;
  next.Load();
  SetSettingsProblemHandler(nullptr);
  EXPECT_TRUE(told.empty()) << told.front();
  EXPECT_EQ(next.Int("SelectedPGNPage"), 20);
}

// A simulator box and a gateway as the port list finds them; in the drop-downs after "(null)", in this order.
void GiveBoxAndGateway(TOptionsPorts& Ports) {
  Ports.ReadPorts = [](TComPortList& list) {
    for (const auto& [name, friendly] :
         {std::pair{"/dev/ttyACM0", "Tidewell, sno:1234"}, std::pair{"/dev/ttyUSB1", "Actisense NGT-1 (4711)"}}) {
      auto port = std::make_unique<TComPort>();
      port->PortName = name;
      port->FriendlyName = friendly;
      port->Available = true;
      list.push_back(TComPortEntry{ComPortListText(*port), std::move(port)});
    }
  };
  Ports.UpdateAvailability = [](TComPortList&) {};
  Ports.SetPortsChanged(true);
}

// Choosing an NMEA 2000 port sets the start byte it needs and shows or hides the gateway's check box; leaving
// without OK gives back the port the window opened with, and with it its start byte and check box: the messages
// that go out after the window closes (the main window takes the start byte then) have the layout the port given
// back reads, and the check box is there exactly while that port is a gateway.
TEST_F(OptionsWindow, LeavingWithoutOKGivesBackTheStartByteAndGatewayBoxOfThePortGivenBack) {
  const std::string box = "/dev/ttyACM0 - Tidewell, sno:1234";
  const std::string gateway = "/dev/ttyUSB1 - Actisense NGT-1 (4711)";
  const auto cancel = [&] { QTest::mouseClick(form->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton); };
  const auto escape = [&] { QTest::keyClick(form.get(), Qt::Key_Escape); };
  const auto closeButton = [&] { form->close(); };
  const struct {
    const char* what;
    int accepted;  // entries below "(null)" of the port accepted first with OK; 0: none accepted
    int chosen;    // entries moved from there before leaving (negative: up)
    std::function<void()> leave;
    std::string port;
    int startByte;
    bool gatewayBox;
  } cases[] = {
      {"none, the gateway chosen, Cancel", 0, 2, cancel, "", 0x93, false},
      {"the gateway, the box chosen, Escape", 2, -1, escape, gateway, 0x94, true},
      {"the box, the gateway chosen, the close button", 1, 1, closeButton, box, 0x93, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.SetText("NMEA2000Port", "");
    options.SetText("ActisenseStartByte", "0x93");
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    GiveBoxAndGateway(form->Ports());
    form->PageControlOptions->setCurrentIndex(2);
    const auto move = [&](int entries) {
      form->CBSelectNMEA2000Port->setFocus();
      for (int i = 0; i < std::abs(entries); ++i)
        QTest::keyClick(form->CBSelectNMEA2000Port, entries > 0 ? Qt::Key_Down : Qt::Key_Up);
    };
    if (c.accepted) {
      OpenOptionsWindow(*form);
      move(c.accepted);
      QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
      ASSERT_FALSE(form->isVisible());
      ASSERT_EQ(options.Text("NMEA2000Port"), c.port);
      ASSERT_EQ(options.ActisenseStartByte(), c.startByte);
    }
    OpenOptionsWindow(*form);
    move(c.chosen);
    ASSERT_NE(options.Text("NMEA2000Port"), c.port) << "another port chosen";
    ASSERT_NE(options.ActisenseStartByte(), c.startByte) << "it needs the other start byte";
    ASSERT_NE(form->CBShowActisenseNGT1Messages->isVisibleTo(form.get()), c.gatewayBox);
    c.leave();
    ASSERT_TRUE(test::WaitUntil([&] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(options.Text("NMEA2000Port"), c.port);
    EXPECT_EQ(options.ActisenseStartByte(), c.startByte);
    EXPECT_EQ(form->CBShowActisenseNGT1Messages->isVisibleTo(form.get()), c.gatewayBox);
    // Opened again, the page shows the port with its start byte and check box.
    OpenOptionsWindow(*form);
    EXPECT_EQ(form->CBSelectNMEA2000Port->currentText().toStdString(), c.port.empty() ? "(null)" : c.port);
    EXPECT_EQ(form->CBActisenseStartByte->currentText().toStdString(), c.startByte == 0x94 ? "0x94" : "0x93");
    EXPECT_EQ(form->CBShowActisenseNGT1Messages->isVisible(), c.gatewayBox);
    form->reject();
  }
}

// Another, shorter track chosen and then the window left without OK: the part of the saved track that is
// followed is the one the window opened with, not the part cut to the shorter track; also when the saved track's
// file cannot be read just now.
TEST_F(OptionsWindow, LeavingWithoutOKAfterAShorterTrackKeepsThePartFollowed) {
  RegisterTestTrackReader();
  const auto file = (box.dir / "harbour.trk").string();
  std::ofstream(file) << "Outbound 250\n";
  const auto other = (box.dir / "other.trk").string();
  std::ofstream(other) << "Loop 3\n";
  const struct {
    const char* what;
    std::string path;
    bool loaded;
  } cases[] = {
      {"saved track read", file, true},
      {"saved track's file unreadable", (box.dir / "unmounted" / "harbour.trk").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.SetText("TrackPath", c.path);
    options.SetText("TrackName", "Outbound");
    options.SetInt("FirstTrackPoint", 100);
    options.SetInt("LastTrackPoint", 200);
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    form->PageControlOptions->setCurrentIndex(3);
    OpenOptionsWindow(*form);
    {
      test::AnswerModalDialogs answer(AnswerTrackDialogs(other, 0, nullptr));
      form->ButtonSelectTrack->click();
    }
    ASSERT_EQ(options.Int("LastTrackPoint"), 2) << "cut to the track chosen";
    QTest::keyClick(form.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(options.Text("TrackPath"), c.path);
    EXPECT_EQ(options.Int("FirstTrackPoint"), 100);
    EXPECT_EQ(options.Int("LastTrackPoint"), 200);
    EXPECT_EQ(form->Track() != nullptr, c.loaded);
    OpenOptionsWindow(*form);
    EXPECT_EQ(form->EditFirstTrackPoint->value(), 100);
    EXPECT_EQ(form->EditLastTrackPoint->value(), 200);
    if (c.loaded) {
      EXPECT_EQ(form->EditLastTrackPoint->maximum(), 249);
    }
    form->reject();
    // What the program saves at close is the part followed.
    options.SaveSettings();
    TOptionSet next;
    next.Load();
    EXPECT_EQ(next.Int("FirstTrackPoint"), 100);
    EXPECT_EQ(next.Int("LastTrackPoint"), 200);
  }
}

// Cancel gives back what the window showed when it opened; a window never shown showed nothing and gives
// nothing back: settings changed while it waited stay.
TEST_F(OptionsWindow, CancelOfAWindowNeverShownChangesNoSetting) {
  const std::pair<const char*, const char*> set[] = {{"NMEA0183Port", "/dev/ttyS7"},
                                                     {"NMEA2000Port", "/dev/ttyUSB1 - Actisense NGT-1 (4711)"},
                                                     {"ActisenseStartByte", "0x94"},
                                                     {"TrackName", "Outbound"},
                                                     {"TrackPath", "/tmp/harbour.trk"},
                                                     {"FirstTrackPoint", "3"},
                                                     {"LastTrackPoint", "7"}};
  for (const auto& [item, text] : set) options.SetText(item, text);
  form->reject();
  for (const auto& [item, text] : set) EXPECT_EQ(options.Text(item), text) << item;
}

// The devices' caption reads as designed; a keyboard user's screen reader hears from the table how its menu opens
// without a mouse.
TEST_F(OptionsWindow, DevicesCaptionAndTheMenuKeyForScreenReaders) {
  QLabel* caption = nullptr;
  for (QLabel* l : form->findChildren<QLabel*>())
    if (l->buddy() == form->SGDevices) caption = l;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text().toStdString(), "Devices (right click for more options)");
  const QString hint = form->SGDevices->accessibleDescription();
  EXPECT_TRUE(hint.contains("Menu key") && hint.contains("Shift+F10")) << hint.toStdString();
}

// The controls of one port on its page: the port's drop-down, edit and "Use list", the baud rate's drop-down, and
// the option items they write.
struct PortControls {
  int page;
  QComboBox* list;
  QLineEdit* edit;
  QCheckBox* useList;
  QComboBox* baud;
  const char* portItem;
  const char* baudItem;
};
PortControls NMEA0183Controls(TFormOptions& Form) {
  return {1,
          Form.CBSelectNMEA0183Port,
          Form.EditNMEA0183Port,
          Form.CBUseListForNMEA0183Port,
          Form.CBNMEA0183BaudRate,
          "NMEA0183Port",
          "NMEA0183BaudRate"};
}
PortControls NMEA2000Controls(TFormOptions& Form) {
  return {2,
          Form.CBSelectNMEA2000Port,
          Form.EditNMEA2000Port,
          Form.CBUseListForNMEA2000Port,
          Form.CBNMEA2000BaudRate,
          "NMEA2000Port",
          "NMEA2000BaudRate"};
}

// A rate picked in the baud drop-down is the rate of the port in use, whether the list holds that port or not (an
// adapter unplugged); a port the list does not hold is shown as its own text, not as another port's entry.
TEST_F(OptionsWindow, ABaudRatePickedIsThatOfThePortInUseAlsoWhenTheListLacksIt) {
  const struct {
    PortControls (*controls)(TFormOptions&);
    const char* saved;
    const char* picked;  // the rate below the saved one
  } cases[] = {{NMEA0183Controls, "/dev/ttyS7", "9600"},
               {NMEA0183Controls, "/dev/ttyUSB1", "9600"},
               {NMEA2000Controls, "/dev/ttyS8", "230400"},
               {NMEA2000Controls, "/dev/ttyUSB1 - Actisense NGT-1 (4711)", "230400"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    options.SetText("NMEA0183Port", "");
    options.SetText("NMEA2000Port", "");
    options.SetText("NMEA0183BaudRate", "4800");
    options.SetText("NMEA2000BaudRate", "115200");
    options.SetText(c.controls == NMEA0183Controls ? "NMEA0183Port" : "NMEA2000Port", c.saved);
    options.TakePortNames();
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    GiveBoxAndGateway(form->Ports());
    const PortControls p = c.controls(*form);
    form->PageControlOptions->setCurrentIndex(p.page);
    OpenOptionsWindow(*form);
    const bool listed = PortNameFromText(c.saved) == "/dev/ttyUSB1";
    ASSERT_TRUE(p.list->isVisible());
    if (listed) {
      EXPECT_EQ(p.list->currentData().toString().toStdString(), "/dev/ttyUSB1");
    } else {
      EXPECT_EQ(p.list->currentIndex(), -1);
      EXPECT_EQ(p.list->placeholderText().toStdString(), c.saved) << "the list shows the port in use";
    }
    ChooseNextEntry(p.baud);
    ASSERT_EQ(p.baud->currentText().toStdString(), c.picked);
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    ASSERT_FALSE(form->isVisible());
    EXPECT_EQ(options.Text(p.portItem), c.saved);
    EXPECT_EQ(options.Text(p.baudItem), c.picked);
    EXPECT_EQ(std::to_string(p.page == 1 ? options.NMEA0183BaudRate() : options.NMEA2000BaudRate()), c.picked);
  }
}

// Leaving without OK gives back the baud rates the window opened with, with the ports they go with: the port given
// back is not opened at the rate picked with the port that was cancelled.
TEST_F(OptionsWindow, LeavingWithoutOKGivesBackTheBaudRatesWithThePorts) {
  const auto cancel = [&] { QTest::mouseClick(form->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton); };
  const auto escape = [&] { QTest::keyClick(form.get(), Qt::Key_Escape); };
  const struct {
    PortControls (*controls)(TFormOptions&);
    std::function<void()> leave;
    const char* rate;  // the rate the window opened with
  } cases[] = {{NMEA0183Controls, cancel, "4800"},
               {NMEA0183Controls, escape, "9600"},
               {NMEA2000Controls, cancel, "115200"},
               {NMEA2000Controls, escape, "230400"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    options.SetText("NMEA0183Port", "/dev/ttyACM0");
    options.SetText("NMEA2000Port", "/dev/ttyACM0 - Tidewell, sno:1234");
    options.SetText("NMEA0183BaudRate", "4800");
    options.SetText("NMEA2000BaudRate", "115200");
    options.TakePortNames();
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    const PortControls p = c.controls(*form);
    options.SetText(p.baudItem, c.rate);
    GiveBoxAndGateway(form->Ports());
    form->PageControlOptions->setCurrentIndex(p.page);
    OpenOptionsWindow(*form);
    const std::string port = options.Text(p.portItem);
    // Another rate, then the other port (which takes the rate shown).
    ChooseNextEntry(p.baud);
    ChooseNextEntry(p.list);
    ASSERT_NE(options.Text(p.portItem), port);
    ASSERT_NE(options.Text(p.baudItem), c.rate);
    c.leave();
    ASSERT_TRUE(test::WaitUntil([&] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(options.Text(p.portItem), port);
    EXPECT_EQ(options.Text(p.baudItem), c.rate);
    EXPECT_EQ(p.baud->currentText().toStdString(), c.rate);
    EXPECT_EQ(p.edit->text().toStdString(), port);
  }
}

// A port typed with "Use list" off and the list turned on again: the list names the port typed, its entry when
// the list holds it, else its text over no entry; OK runs that port.
TEST_F(OptionsWindow, TheListTurnedOnAgainNamesThePortTyped) {
  const struct {
    PortControls (*controls)(TFormOptions&);
    const char* typed;
    const char* entry;  // null: not in the list
  } cases[] = {{NMEA0183Controls, "/dev/ttyUSB1", "/dev/ttyUSB1 - Actisense NGT-1 (4711)"},
               {NMEA0183Controls, "/dev/ttyS9", nullptr},
               {NMEA2000Controls, "/dev/ttyUSB1", "/dev/ttyUSB1 - Actisense NGT-1 (4711)"},
               {NMEA2000Controls, "/dev/ttyS9", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    options.SetText("NMEA0183Port", "/dev/ttyACM0");
    options.SetText("NMEA2000Port", "/dev/ttyACM0 - Tidewell, sno:1234");
    options.SetBool("UseListForNMEA0183Port", true);
    options.SetBool("UseListForNMEA2000Port", true);
    options.TakePortNames();
    form = std::make_unique<TFormOptions>(options, rows, *devices);
    GiveBoxAndGateway(form->Ports());
    const PortControls p = c.controls(*form);
    form->PageControlOptions->setCurrentIndex(p.page);
    OpenOptionsWindow(*form);
    ASSERT_EQ(p.list->currentData().toString().toStdString(), "/dev/ttyACM0");
    QTest::mouseClick(p.useList, Qt::LeftButton);
    ASSERT_TRUE(p.edit->isVisible());
    p.edit->setFocus();
    QTest::keyClick(p.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p.edit, c.typed);
    QTest::mouseClick(p.useList, Qt::LeftButton);
    ASSERT_TRUE(p.list->isVisible());
    if (c.entry) {
      EXPECT_EQ(p.list->currentText().toStdString(), c.entry);
    } else {
      EXPECT_EQ(p.list->currentIndex(), -1);
      EXPECT_EQ(p.list->placeholderText().toStdString(), c.typed);
    }
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    ASSERT_FALSE(form->isVisible());
    EXPECT_EQ(p.page == 1 ? options.NMEA0183Port() : options.NMEA2000Port(), c.typed);
  }
}
// A named value source of a fixed temperature.
class FixedTemperatureSource : public TDataSource {
 public:
  using TDataSource::TDataSource;
  double GetValue() const override { return 290.15; }
  TDataTypes DataType() const override { return DT_Temperature; }
};

// The user's rows as the window stores them and a new window (the next start) makes them again: each field's
// value source, plain constant and constant of an enumeration bound as before, on the column it was added to,
// with the tick its line saved. A stored row whose PGN is not defined at this start is kept for a later one.
TEST_F(OptionsWindow, TheUsersRowsAreMadeAgainWithTheirFieldsFromWhatTheWindowStored) {
  BuildPGNDatabase();
  // The registry keeps its sources for the process: a name of this run's own.
  static int run = 0;
  const std::string link = "UserRowWater" + std::to_string(++run);
  IDataSourcePtr water;
  RegisterDataSource(std::make_shared<FixedTemperatureSource>(link), water);
  const std::string undefined = R"({"Description":"Gone","PGN":1,"Source":90,"Fields":[]})";
  WriteSetting("", OptionsSection, UserPGNRowsItem, "[" + undefined + "]");
  std::string enumText;
  InstallShowAddEditPGN([&](QWidget*, TFramePGNOptions*, const TPGNNameCheck&, bool& ok) {
    auto out = TN2kMessageOut::Create2(130312);
    out->SetDataSource(2, std::make_shared<TConstDataSource>(3, DT_Number));
    const auto* sourceField = dynamic_cast<const TN2kPGNEnumField*>(out->GetField(3));
    EXPECT_NE(sourceField, nullptr) << "the temperature's source is an enumeration";
    EXPECT_NE(out->GetField(2), nullptr);
    out->SetDataSource(3, std::make_shared<TConstEnumDataSource>(1, sourceField ? sourceField->ExtData.Enum : nullptr));
    enumText = out->GetDataSource(3)->GetRefDescription();
    out->SetDataSource(4, water);
    auto made = TFramePGNOptions::Create2("Outside temperature", 101, out->GetDefPriority(), 130312,
                                          out->GetDefPeriod(), nullptr, nullptr);
    made->SetMessageOut(std::move(out));
    ok = true;
    return made;
  });
  form->PGNPopupControl = Panel("ColumnPanelWindTempRight");
  form->PopupAddPGN();
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 1);
  form->ViewOf(rows.N2kPGNOptions(0))->CBPGNEnabled->setChecked(true);
  ASSERT_TRUE(form->ButtonOKClick());
  // The program saves the window's controls at close.

  TN2kPGNOptionsList again;
  StartAgain(again);
  form->RestoreUserPGNRows();
  ASSERT_EQ(again.N2kPGNOptionsCount(), 1);
  TFramePGNOptions* row = again.N2kPGNOptions(0);
  EXPECT_TRUE(again.IsUserRow(row));
  EXPECT_EQ(row->GetDescription(), "Outside temperature");
  EXPECT_EQ(row->GetPGN(), PGN64{130312});
  EXPECT_EQ(row->Source(), 101);
  EXPECT_EQ(row->Device(), devices->Device(1).get());
  EXPECT_TRUE(row->PGNEnabled());
  ASSERT_NE(form->ViewOf(row), nullptr);
  EXPECT_EQ(form->ViewOf(row)->parentWidget(), Panel("ColumnPanelWindTempRight"));
  TN2kMessageOut* out = row->GetMessageOut();
  ASSERT_NE(out, nullptr);
  double value = 0;
  ASSERT_TRUE(out->GetFieldValue(2, value));
  EXPECT_EQ(value, 3);
  EXPECT_EQ(out->GetDataSource(2)->DataType(), DT_Number);
  ASSERT_TRUE(out->GetFieldValue(3, value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(out->GetDataSource(3)->GetRefDescription(), enumText);
  EXPECT_EQ(out->GetDataSource(4), water);
  EXPECT_EQ(out->GetDataSource(1), nullptr);
  // Removing the user's row keeps the stored row it could not make.
  form->PGNPopupControl = form->ViewOf(row);
  form->PopupRemovePGN();
  EXPECT_EQ(ReadSetting("", OptionsSection, UserPGNRowsItem, ""), "[" + undefined + "]");
  form.reset();
  SetN2kPGNOptionsList(&rows);
}

enum class DeviceCellInk { Nothing, Centred, Right, Left };

// What the devices grid draws in its cells: the "Enabled" and "Info" marks only where they are set, centred, an
// empty cell elsewhere; "Man. ID" and "Uniq. ID" at the right and top of a row not selected, drawn as every other
// cell (from the left) in the selected row.
TEST_F(OptionsWindow, DevicesGridMarksOnlyWhatIsSetAndRightAlignsTheIdsOfRowsNotSelected) {
  ShowNMEA2000Page();
  TStringGrid* grid = form->SGDevices;
  grid->selectRow(2);
  form->ActionDeviceEnabledExecute(false);
  ASSERT_FALSE(grid->ObjectAs<TN2kSimulatorDevice>(2)->Enabled());
  ASSERT_FALSE(grid->ObjectAs<TN2kSimulatorDevice>(1)->SendDeviceInfo());
  grid->selectRow(3);
  QApplication::processEvents();
  const QImage image = grid->viewport()->grab().toImage();
  const char* grabDir = std::getenv("TW_GRAB_DIR");
  if (grabDir) image.save(QString::fromStdString((std::filesystem::path(grabDir) / "devices_cells.png").string()));
  // The box around what differs from the cell's background (its lower right corner), inside the cell's lines.
  const auto ink = [&](int row, int col) {
    const QRect cell = grid->visualItemRect(grid->item(row, col)).adjusted(1, 1, -1, -1);
    const QColor background = image.pixelColor(cell.right() - 1, cell.bottom() - 1);
    QRect drawn;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (image.pixelColor(x, y) != background) drawn |= QRect(x, y, 1, 1);
    return std::pair{cell, drawn};
  };
  const struct {
    const char* what;
    int row, col;
    DeviceCellInk drawn;
  } cases[] = {{"Info not set", 1, 1, DeviceCellInk::Nothing},
               {"Enabled of a disabled device", 2, 0, DeviceCellInk::Nothing},
               {"Enabled set", 1, 0, DeviceCellInk::Centred},
               {"Man. ID, row not selected", 1, 3, DeviceCellInk::Right},
               {"Uniq. ID, row not selected", 1, 4, DeviceCellInk::Right},
               {"Uniq. ID of a disabled device, row not selected", 2, 4, DeviceCellInk::Right},
               {"Man. ID, selected row", 3, 3, DeviceCellInk::Left},
               {"Uniq. ID, selected row", 3, 4, DeviceCellInk::Left}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [cell, drawn] = ink(c.row, c.col);
    switch (c.drawn) {
      case DeviceCellInk::Nothing:
        EXPECT_TRUE(drawn.isEmpty()) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
        break;
      case DeviceCellInk::Centred:
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_LE(std::abs(drawn.center().x() - cell.center().x()), 2);
        EXPECT_LE(std::abs(drawn.center().y() - cell.center().y()), 2);
        break;
      case DeviceCellInk::Right:
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.right(), cell.right() - 6) << "at the right";
        EXPECT_LT(cell.right() - drawn.right(), drawn.left() - cell.left());
        EXPECT_LT(2 * (drawn.top() - cell.top()), cell.bottom() - drawn.bottom()) << "at the top";
        break;
      case DeviceCellInk::Left:
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_LE(drawn.left(), cell.left() + 8) << "from the left";
        EXPECT_LT(drawn.left() - cell.left(), cell.right() - drawn.right());
        break;
    }
  }
}

namespace form_options_test {

// The editor as a user answers it: "Add PGN" gives a PGN 130312 row `added` from source 101;
// "Edit PGN" gives the row the description `renamed` (when set) and asks the window's check first.
struct UserRowEditor {
  std::string added = "Outside temperature";
  std::string renamed;
  std::vector<std::pair<std::string, bool>> asked;  // the descriptions tried in the editor and the check's answers
  std::vector<std::string> tried;
  bool checked = false;  // the editor was given a check
  TShowAddEditPGN Install() {
    return [this](QWidget*, TFramePGNOptions* edited, const TPGNNameCheck& check, bool& ok) {
      ok = true;
      if (edited) {
        checked = static_cast<bool>(check);
        for (const std::string& d : tried) asked.emplace_back(d, !check || check(MakePGNFrameName(d)));
        if (!renamed.empty()) edited->SetDescription(renamed);
        return std::unique_ptr<TFramePGNOptions>();
      }
      auto out = TN2kMessageOut::Create2(130312);
      auto made =
          TFramePGNOptions::Create2(added, 101, out->GetDefPriority(), 130312, out->GetDefPeriod(), nullptr, nullptr);
      made->SetMessageOut(std::move(out));
      return made;
    };
  }
};

// What a screen reader says a control is.
std::string SpokenName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name).toStdString() : std::string();
}

}  // namespace form_options_test

// A user's row renamed with "Edit PGN": its line shows the new description at once, as a screen reader reads its
// box and its edits too, and the window stores the new description at once; the next window (the next start)
// makes the row under it, with the tick, priority and period its line was given under the old one.
TEST_F(OptionsWindow, ARenamedUserRowShowsItsNewDescriptionAndKeepsItsLineSettingsAtTheNextStart) {
  BuildPGNDatabase();
  form_options_test::UserRowEditor editor;
  InstallShowAddEditPGN(editor.Install());
  form->PGNPopupControl = Panel("ColumnPanelWindTempRight");
  form->PopupAddPGN();
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 1);
  TFramePGNOptionsView* view = form->ViewOf(rows.N2kPGNOptions(0));
  view->CBPGNEnabled->setChecked(true);
  view->EditPriority->SetValue(3);
  view->EditSendDelay->SetValue(5);
  ASSERT_TRUE(form->ButtonOKClick());
  SaveAllSettings(form.get());

  editor.renamed = "Outside air & sea";
  form->PGNPopupControl = view;
  form->PopupEditPGN();
  ASSERT_EQ(rows.N2kPGNOptions(0)->GetDescription(), "Outside air & sea");
  EXPECT_EQ(view->CBPGNEnabled->text().toStdString(), "Outside air && sea");
  EXPECT_EQ(form_options_test::SpokenName(view->CBPGNEnabled), "Outside air & sea");
  const struct {
    QWidget* edit;
    const char* spoken;
  } edits[] = {{view->EditSource, "Outside air & sea, Source"},
               {view->EditPriority, "Outside air & sea, Priority"},
               {view->EditSendDelay, "Outside air & sea, Period (s)"}};
  for (const auto& e : edits) EXPECT_EQ(form_options_test::SpokenName(e.edit), e.spoken);
  // No OK after the edit: the program closes, saving the lines.

  TN2kPGNOptionsList again;
  StartAgain(again);
  form->RestoreUserPGNRows();
  ASSERT_EQ(again.N2kPGNOptionsCount(), 1);
  TFramePGNOptions* row = again.N2kPGNOptions(0);
  EXPECT_EQ(row->GetDescription(), "Outside air & sea");
  EXPECT_TRUE(row->PGNEnabled());
  EXPECT_EQ(row->Priority(), 3);
  EXPECT_EQ(row->SendDelay(), 5);
  ASSERT_NE(form->ViewOf(row), nullptr);
  EXPECT_EQ(form->ViewOf(row)->CBPGNEnabled->text().toStdString(), "Outside air && sea");
  EXPECT_TRUE(form->ViewOf(row)->CBPGNEnabled->isChecked());
  form.reset();
  SetN2kPGNOptionsList(&rows);
}

// "Edit PGN" checks the description typed as "Add PGN" does: another row's (a program row's, another user row's,
// now or as it was made, by the name it gives) is refused; the row's own and a new one are taken.
TEST_F(OptionsWindow, EditPGNRefusesTheDescriptionOfAnotherRow) {
  BuildPGNDatabase();
  AddRow("Heading rapid", 100, 127250, "ColumnPanelNavigation");
  form_options_test::UserRowEditor editor;
  InstallShowAddEditPGN(editor.Install());
  editor.added = "Wind aft";
  form->PGNPopupControl = Panel("ColumnPanelWindTempRight");
  form->PopupAddPGN();
  editor.renamed = "Sea temperature";
  form->PGNPopupControl = form->ViewOf(rows.N2kPGNOptions(1));
  form->PopupEditPGN();  // "Wind aft" is now "Sea temperature"
  editor.renamed.clear();
  editor.added = "Outside temperature";
  form->PGNPopupControl = Panel("ColumnPanelWindTemp");
  form->PopupAddPGN();
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 3);

  const struct {
    const char* typed;
    bool free;
  } cases[] = {{"Heading rapid", false},
               {"Heading rapid (mine)", false},
               {" Heading rapid", false},
               {"Sea temperature", false},
               {"Wind aft", false},
               {"Outside temperature", true},
               {"Outside temperature (2)", true},
               {"Air temperature", true}};
  for (const auto& c : cases) editor.tried.push_back(c.typed);
  form->PGNPopupControl = form->ViewOf(rows.N2kPGNOptions(2));
  form->PopupEditPGN();
  EXPECT_TRUE(editor.checked) << "the editor was given no check";
  ASSERT_EQ(editor.asked.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(editor.asked[i].second, cases[i].free) << cases[i].typed;
}

// A user's row whose period and source were changed in its line and taken with OK runs with them in the next
// window (the next start), not only shows them: its messages go at that period from the device at that source.
TEST_F(OptionsWindow, ARestoredUserRowRunsWithThePeriodAndSourceItsLineShows) {
  BuildPGNDatabase();
  form_options_test::UserRowEditor editor;
  InstallShowAddEditPGN(editor.Install());
  form->PGNPopupControl = Panel("ColumnPanelWindTempRight");
  form->PopupAddPGN();
  TFramePGNOptionsView* view = form->ViewOf(rows.N2kPGNOptions(0));
  view->EditSendDelay->SetValue(5);
  view->EditSource->SetValue(102);
  ASSERT_TRUE(form->ButtonOKClick());
  ASSERT_EQ(rows.N2kPGNOptions(0)->SendDelay(), 5);

  TN2kPGNOptionsList again;
  StartAgain(again);
  form->RestoreUserPGNRows();
  TFramePGNOptions* row = again.N2kPGNOptions(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(form->ViewOf(row)->EditSendDelay->Value(), 5);
  EXPECT_EQ(row->SendDelay(), 5);
  EXPECT_EQ(row->Source(), 102);
  EXPECT_EQ(row->Device(), devices->Device(2).get());
  form.reset();
  SetN2kPGNOptionsList(&rows);
}

// A stored row of a proprietary PGN whose manufacturer's layout this start lacks (the user's definitions file
// changed): no row is made of it, so none sends PGN 0 in its place, and the window's next save keeps it with its
// field bindings for a later start.
TEST_F(OptionsWindow, AStoredProprietaryRowWithoutItsManufacturersLayoutIsKeptForALaterStart) {
  BuildPGNDatabase();
  const PGN64 key = 65280 | (PGN64{0x9800 | 1234} << 32);
  const std::string gone = R"({"Description":"Gone proprietary","Name":"Frame_Goneproprietary","PGN":)" +
                           std::to_string(key) + R"(,"Source":90,"Fields":[{"Field":4,"Constant":7.0,"DataType":0}]})";
  WriteSetting("", OptionsSection, UserPGNRowsItem, "[" + gone + "]");
  form->RestoreUserPGNRows();
  for (int32_t i = 0; TFramePGNOptions* row = rows.N2kPGNOptions(i); ++i) {
    EXPECT_FALSE(rows.IsUserRow(row)) << row->GetDescription() << " was made from the stored row";
    if (const TN2kMessageOut* out = row->GetMessageOut())
      if (const auto msg = std::dynamic_pointer_cast<TN2kMessage>(out->GetMessage(90, 255, 7)))
        EXPECT_NE(msg->PGN(), 0u) << row->GetDescription();
  }
  // A row the user adds saves the window's rows.
  form_options_test::UserRowEditor editor;
  InstallShowAddEditPGN(editor.Install());
  form->PGNPopupControl = Panel("ColumnPanelWindTempRight");
  form->PopupAddPGN();
  const TJSONValue saved = TJSONValue::parse(ReadSetting("", OptionsSection, UserPGNRowsItem, ""), nullptr, false);
  ASSERT_TRUE(saved.is_array());
  ASSERT_EQ(saved.size(), 2u) << saved.dump();
  EXPECT_EQ(saved[0]["Description"], "Outside temperature");
  EXPECT_EQ(saved[1], TJSONValue::parse(gone)) << saved.dump();
}

// The settings cannot be written: the user's company folder is a file, so every save fails and asks "Stop showing
// errors?".
class OptionsWindowSettingsUnwritable : public test::QtTestCase {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(box.UserHive());
    std::ofstream(box.UserHive() / "Morrow") << "a file where the company folder should be";
    box.Create();
    InitDataTypes(DotFormatSettings());
    options.Load();
    devices = LoadSimulatorDevices(options.Text("Devices"));
    InstallN2kSimulatorDevices(devices.get());
    SetN2kPGNOptionsList(&rows);
    InstallMessageBox([](const std::string&) {});
    form = std::make_unique<TFormOptions>(options, rows, *devices);
  }
  void TearDown() override {
    SetYesNoMessageBoxHandler({});
    form.reset();
    InstallMessageBox({});
    SetN2kPGNOptionsList(nullptr);
    InstallN2kSimulatorDevices(nullptr);
  }
  test::SettingsSandbox box{false};
  test::InstallValueFrameDouble valueFrames;
  TOptionSet options;
  TN2kPGNOptionsList rows;
  std::unique_ptr<TN2kSimulatorDevices> devices;
  std::unique_ptr<TFormOptions> form;
};

// A row's line saves its settings after an option change came from another thread (a group-function command) and
// after a device took a new address. When that save fails, the question waits for the user: meanwhile the sender
// must still walk the rows, and a receive thread moving a device (device lock, then row-list lock) must not hang
// with the device lock held.
TEST_F(OptionsWindowSettingsUnwritable, AQuestionAboutAFailedSaveLeavesTheSenderAndReceiveThreadsFree) {
  TFramePGNOptions* row = form->AddN2kPGNOptions("Wind", 102, 2, 130306, 1.0, nullptr,
                                                 form->findChild<QWidget*>("ColumnPanelWindTemp"));
  form->ReloadIni();
  ASSERT_EQ(row->Device(), devices->Device(2).get());
  {
    int asked = 0;
    SetYesNoMessageBoxHandler([&](const std::string&, bool, int) { return ++asked, 0; });
    EndSettingsSavePass();
    WriteSetting("", "N2kPGNOptions", "Probe", "x");
    ASSERT_EQ(asked, 1) << "a failed write asks nothing here";
  }
  struct Case {
    const char* name;
    std::function<void()> act;  // brings a save of the row's line
  };
  const Case cases[] = {
      {"an option changed by a receive thread",
       [&] { std::thread([&] { row->SetPriority(row->Priority() == 5 ? 4 : 5); }).join(); }},
      {"a device took a new address",
       [&] {
         std::thread([&] { devices->MoveDevice(devices->Device(2).get(), 150); }).join();
         form->TimerSourceChangedTimer();
       }},
  };
  uint8_t nextSource = 140;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndSettingsSavePass();
    int asked = 0;
    bool senderWalked = false, moveFinished = false;
    std::vector<std::future<void>> moves;
    SetYesNoMessageBoxHandler([&](const std::string&, bool, int) {
      ++asked;
      senderWalked = std::async(std::launch::async, [&] {
                       if (!rows.DataLock().try_lock()) return false;
                       rows.DataLock().unlock();
                       return true;
                     }).get();
      const uint8_t to = nextSource++;
      moves.push_back(
          std::async(std::launch::async, [&, to] { devices->MoveDevice(devices->Device(0).get(), to); }));
      moveFinished = moves.back().wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
      return 0;
    });
    c.act();
    ASSERT_TRUE(test::WaitUntil([&] { return asked > 0; }, 3000)) << "the save did not fail";
    EXPECT_TRUE(senderWalked) << "the sender cannot take the row-list lock while the question waits";
    EXPECT_TRUE(moveFinished) << "a receive thread moving a device hangs, holding the device lock";
    for (auto& m : moves) m.wait();  // a move left waiting goes on once the lock is let go
    SetYesNoMessageBoxHandler({});
  }
}

}  // namespace
}  // namespace tidewell
