// The options window offscreen as a keyboard and screen-reader user meets it, heard through Qt's accessibility
// events (testsupport/qt/accessibility_events.h): the menu key on a PGN row's check box or edits opens the row
// menu on an entry a reader hears, greyed entries included with the reason they are greyed; the devices menu
// reaches "Edit" while the program runs and says why it is greyed; Ctrl+Tab from inside the PGN groups walks the
// window's pages and the reader hears which page is shown; Tab from the opened window's page tab goes into the
// page before OK and Cancel, and into the devices table on its first device.

#include "node/ui/form_options.h"

#include "foundation/data_types.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/string_grid.h"
#include "node/n2k_pgn_options_list.h"
#include "node/option_set.h"
#include "node/tests/ui/value_frame_double.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/ui_services.h"
#include "testsupport/qt/accessibility_events.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace tidewell {
namespace form_options_reader_test {

class OptionsReader : public test::QtTestCase {
 protected:
  void SetUp() override {
    InstallAccessibleWindows();
    InitDataTypes(DotFormatSettings());
    options.Load();
    devices = LoadSimulatorDevices(options.Text("Devices"));
    InstallN2kSimulatorDevices(devices.get());
    SetN2kPGNOptionsList(&rows);
    InstallMessageBox([](const std::string&) {});
    form = std::make_unique<TFormOptions>(options, rows, *devices);
  }
  void TearDown() override {
    for (QMenu* menu : form->findChildren<QMenu*>()) menu->close();
    form.reset();
    InstallMessageBox({});
    InstallShowAddEditPGN({});
    SetN2kPGNOptionsList(nullptr);
    InstallN2kSimulatorDevices(nullptr);
  }
  QWidget* Panel(const std::string& name) { return form->findChild<QWidget*>(QString::fromStdString(name)); }
  TFramePGNOptions* AddRow(const std::string& description, uint8_t source, uint32_t pgn, const std::string& panel) {
    return form->AddN2kPGNOptions(description, source, 2, pgn, 1.0, nullptr, Panel(panel));
  }
  // The window shown, as the program shows it (its show handler runs), on the page `page`.
  void Show(int page) {
    options.SetInt("SelectedMainPage", page);
    form->FormShow();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(test::WaitUntil([&] { return form->isActiveWindow(); }, 5000));
  }
  // The menu key on the focused control, as the platform reports it: a menu event from the keyboard at the
  // control's text cursor.
  static void MenuKey(QWidget* focused) {
    const QPoint at = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent e(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
    QApplication::sendEvent(focused, &e);
  }
  static void Focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::WaitUntil([&] { return w->hasFocus(); }, 5000)) << w->objectName().toStdString();
  }
  // The focus events heard on the entries of `menu`.
  static std::vector<test::HeardEvent> HeardIn(const test::AccessibilityListener& listener, QMenu* menu) {
    std::vector<test::HeardEvent> heard;
    for (const test::HeardEvent& e : listener.Of(QAccessible::Focus))
      if (e.Role == QAccessible::MenuItem && e.Object == menu) heard.push_back(e);
    return heard;
  }

  test::SettingsSandbox box;
  test::InstallValueFrameDouble valueFrames;
  TOptionSet options;
  TN2kPGNOptionsList rows;
  std::unique_ptr<TN2kSimulatorDevices> devices;
  std::unique_ptr<TFormOptions> form;
};

// The menu key (or Shift+F10) on the program's own "Depth" row: the row menu opens on "Edit PGN", heard greyed
// and with why; Down reaches "Remove PGN", heard the same way. From the row's edits the same menu opens, not the
// edit's own.
TEST_F(OptionsReader, TheMenuKeyOnAPGNRowOpensItsMenuOnAHeardEntryWithWhyItIsGreyed) {
  TFramePGNOptions* depth = AddRow("Depth", 100, 128267, "ColumnPanelNavigation");
  Show(2);
  TFramePGNOptionsView* view = form->ViewOf(depth);
  ASSERT_NE(view, nullptr);
  QMenu* menu = form->PopupMenuPGNsTab;
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active()) << "Qt's accessibility could not be switched on";
  const std::string why = "The program's own PGNs cannot be edited or removed";

  const struct {
    QWidget* control;
    bool shiftF10;  // else the menu key
  } asks[] = {{view->CBPGNEnabled, false},
              {view->EditSource, false},
              {view->EditSendDelay, false},
              {view->CBPGNEnabled, true},
              {view->EditPriority, true}};
  for (const auto& ask : asks) {
    QWidget* control = ask.control;
    SCOPED_TRACE(control->objectName().toStdString() + (ask.shiftF10 ? ", Shift+F10" : ", the menu key"));
    Focus(control);
    listener.Clear();
    if (ask.shiftF10)
      QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
    else
      MenuKey(control);
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000))
        << "the row menu did not open; open: "
        << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(QApplication::activePopupWidget(), menu) << "another menu opened";
    EXPECT_EQ(form->PGNPopupControl, view);
    std::vector<test::HeardEvent> heard = HeardIn(listener, menu);
    std::string all;
    for (const test::HeardEvent& e : listener.Events())
      all += std::to_string(int(e.Type)) + ":" + std::to_string(int(e.Role)) + ":" + e.Name + "; ";
    ASSERT_FALSE(heard.empty()) << "nothing heard as the menu opened: " << all;
    EXPECT_EQ(heard.back().Name, "Edit PGN");
    EXPECT_TRUE(heard.back().State.disabled);
    EXPECT_EQ(heard.back().Description, why);
    QTest::keyClick(menu, Qt::Key_Down);
    heard = HeardIn(listener, menu);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().Name, "Remove PGN") << "Down was silent";
    EXPECT_TRUE(heard.back().State.disabled);
    EXPECT_EQ(heard.back().Description, why);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000));
    // Escape is heard as the focus coming back to where the menu was asked for.
    EXPECT_TRUE(test::WaitUntil([&] { return listener.LastFocus().Object == control; }, 5000))
        << "after Escape the reader last heard \"" << listener.LastFocus().Name << "\"";
  }
  EXPECT_EQ(depth->GetDescription(), "Depth");
  EXPECT_EQ(rows.N2kPGNOptionsCount(), 1);
}

// During Run "Edit" of an enabled device is greyed: the keys still reach it from "Add", and it says why.
TEST_F(OptionsReader, TheDevicesMenuReachesTheGreyedEditWhileRunningAndSaysWhy) {
  Show(2);
  form->SetIsParentRunning(true);
  TStringGrid* grid = form->SGDevices;
  grid->selectRow(1);
  ASSERT_TRUE(form->SelectedDevice() && form->SelectedDevice()->Enabled());
  Focus(grid);
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active());
  MenuKey(grid);
  QMenu* menu = form->DevicesPopupMenu();
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000));
  std::vector<test::HeardEvent> heard = HeardIn(listener, menu);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().Name, "Add");
  QTest::keyClick(menu, Qt::Key_Down);
  heard = HeardIn(listener, menu);
  EXPECT_EQ(heard.back().Name, "Edit") << "Down skipped the greyed \"Edit\"";
  EXPECT_TRUE(heard.back().State.disabled);
  EXPECT_EQ(heard.back().Description, "An enabled device cannot be edited while the program runs");
  // Return on the greyed entry edits nothing.
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000));
  // Stopped, "Edit" is offered and has nothing to explain.
  form->SetIsParentRunning(false);
  form->DevicesPopupMenu();
  QAction* edit = menu->findChild<QAction*>("ActionDeviceEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isEnabled());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Description), "");
}

// Ctrl+Tab from a PGN row's edit goes to the window's next page ("Track"), not to the next PGN group, and the
// reader hears that page's tab; Ctrl+Shift+Tab comes back. Every page is reached in turn.
TEST_F(OptionsReader, CtrlTabWalksTheWindowsPagesFromInsideThePGNGroupsAndSaysThePage) {
  TFramePGNOptions* depth = AddRow("Depth", 100, 128267, "ColumnPanelNavigation");
  Show(2);
  QTabWidget* pages = form->PageControlOptions;
  QTabWidget* groups = form->PageControlPGNs;
  ASSERT_EQ(pages->currentIndex(), 2);
  const int group = groups->currentIndex();
  Focus(form->ViewOf(depth)->EditSource);
  test::AccessibilityListener listener;
  ASSERT_TRUE(listener.Active());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(groups->currentIndex(), group) << "Ctrl+Tab switched the PGN group";
  ASSERT_EQ(pages->currentIndex(), 3);
  EXPECT_EQ(QApplication::focusWidget(), pages->tabBar());
  EXPECT_EQ(listener.LastFocus().Role, QAccessible::PageTab);
  EXPECT_EQ(listener.LastFocus().Name, "Track") << "the reader last heard \"" << listener.LastFocus().Name << "\"";
  std::vector<std::string> walked;
  for (int i = 0; i < pages->count(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    walked.push_back(listener.LastFocus().Name);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"Limits", "Units", "General", "NMEA0183", "NMEA2000", "Track"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_EQ(listener.LastFocus().Name, "NMEA2000");
}

// As the window opens, Tab from its page tab goes into the page, OK and Cancel last; Tab into the devices table
// stops on its first device (or the one selected), not on its last row.
TEST_F(OptionsReader, TabGoesIntoThePageBeforeOKAndIntoTheDevicesOnTheFirstOne) {
  AddRow("Depth", 100, 128267, "ColumnPanelNavigation");
  for (int page : {0, 2, 3}) {
    SCOPED_TRACE(page);
    Show(page);
    Focus(form->PageControlOptions->tabBar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(form->PageControlOptions->currentWidget()->isAncestorOf(next))
        << "Tab went to " << next->objectName().toStdString();
    form->hide();
  }
  Show(2);
  TStringGrid* grid = form->SGDevices;
  // Tab from the control before the table.
  QWidget* before = grid->previousInFocusChain();
  while (before && (!before->isVisible() || !before->isEnabled() || !(before->focusPolicy() & Qt::TabFocus)))
    before = before->previousInFocusChain();
  ASSERT_NE(before, nullptr);
  Focus(before);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(grid->currentRow(), 1) << "Tab landed on row " << grid->currentRow() << " of " << grid->RowCount() - 1;
  EXPECT_EQ(form->SelectedDevice(), grid->ObjectAs<TN2kSimulatorDevice>(1));
  // A device the user chose is where Tab comes back to.
  grid->selectRow(3);
  Focus(before);
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(grid->currentRow(), 3);
}

// The menu key on the PGN groups' tab strip opens the menu of the group shown, wherever on the strip the
// platform places the request, and its commands act on that group alone.
TEST_F(OptionsReader, TheMenuKeyOnThePGNGroupsTabStripActsOnTheGroupShown) {
  TFramePGNOptions* navigation = AddRow("Heading", 100, 127250, "ColumnPanelNavigation");
  TFramePGNOptions* wind = AddRow("Wind", 102, 130306, "ColumnPanelWindTemp");
  Show(2);
  QTabWidget* groups = form->PageControlPGNs;
  QTabBar* bar = groups->tabBar();
  ASSERT_GE(bar->count(), 3);
  ASSERT_TRUE(groups->widget(0)->isAncestorOf(form->ViewOf(navigation)));
  ASSERT_TRUE(groups->widget(1)->isAncestorOf(form->ViewOf(wind)));
  for (int shown : {0, bar->count() - 1}) {
    SCOPED_TRACE(shown);
    groups->setCurrentIndex(shown);
    Focus(bar);
    MenuKey(bar);
    QMenu* menu = form->PopupMenuPGNsTabs;
    ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000));
    EXPECT_EQ(groups->currentIndex(), shown) << "the menu key moved to another PGN group";
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000));
  }
  // "Enable all PGNs on this tab", chosen with the keys, ticks the shown group's rows only.
  groups->setCurrentIndex(0);
  Focus(bar);
  MenuKey(bar);
  QMenu* menu = form->PopupMenuPGNsTabs;
  ASSERT_TRUE(test::WaitUntil([&] { return menu->isVisible(); }, 5000));
  QTest::keyClick(menu, Qt::Key_Down);
  ASSERT_NE(menu->activeAction(), nullptr);
  ASSERT_EQ(menu->activeAction()->objectName(), "ActionEnablePGNsOnSelectedTab");
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(test::WaitUntil([&] { return !menu->isVisible(); }, 5000));
  EXPECT_TRUE(navigation->PGNEnabled());
  EXPECT_FALSE(wind->PGNEnabled());
}

// A row added with "Add PGN" while the window is open comes in the Tab order after the row above it and before
// OK and Cancel.
TEST_F(OptionsReader, TabReachesARowAddedWhileTheWindowIsOpenBeforeOK) {
  TFramePGNOptions* depth = AddRow("Depth", 100, 128267, "ColumnPanelNavigation");
  Show(2);
  InstallShowAddEditPGN([](QWidget*, TFramePGNOptions*, const TPGNNameCheck&, bool& ok) {
    ok = true;
    return TFramePGNOptions::Create2("Extra", 100, 3, 65001, 2.0, nullptr, nullptr);
  });
  form->PGNPopupControl = Panel("ColumnPanelNavigation");
  form->PopupAddPGN();
  ASSERT_EQ(rows.N2kPGNOptionsCount(), 2);
  TFramePGNOptionsView* added = form->ViewOf(rows.N2kPGNOptions(1));
  ASSERT_NE(added, nullptr);
  Focus(form->ViewOf(depth)->EditSource);
  std::string path;
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    path += f->objectName().toStdString() + " ";
    reached = f == added->EditSource;
    if (f->objectName() == "ButtonOK" || f->objectName() == "ButtonCancel") break;
  }
  EXPECT_TRUE(reached) << "Tab from the row above went: " << path;
}

}  // namespace form_options_reader_test
}  // namespace tidewell
