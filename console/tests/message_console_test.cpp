#include "console/message_console.h"
#include "node/ui/info_dock.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>

#include <filesystem>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/tests/console_test_messages.h"
#include "console/tests/console_viewer.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/list_messages.h"
#include "platform/registry.h"
#include "testsupport/build_paths.h"
#include "testsupport/fake_clock.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/accessibility_events.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

constexpr int kDescription = 7;  // the "Description" column shows the test message's text

class MessageConsole : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() { test::UseProgramViewer(); }
  std::unique_ptr<TFormMessageConsole> Make(TRawMessages* store, bool listMode = false, const std::string& ext = "",
                                            const std::string& caption = "") {
    auto c = std::make_unique<TFormMessageConsole>(store, nullptr, listMode, ext, caption);
    c->resize(Width, 463);
    c->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    return c;
  }
  // Adds on the calling thread and announces as a recording thread does.
  static IRawMessagePtr Add(TRawMessages& store, TFormMessageConsole& c, const std::string& text,
                            const std::string& kind = "130306", const std::string& sender = "1", double period = 0) {
    IRawMessagePtr m = test::TestMsg(text, kind, sender, period);
    c.NewMessage(m, store.AddMessage(m));
    return m;
  }
  static void AddMany(TRawMessages& store, TFormMessageConsole& c, int n, const std::string& prefix = "m") {
    for (int i = 0; i < n; ++i) Add(store, c, prefix + std::to_string(i));
  }
  // A console standing still (no auto scroll) over n messages "m0", "m1", ..., after its first refresh.
  // One wheel event of `delta` eighths of a degree over the grid (120 is a notch).
  static void Wheel(TFormMessageConsole& c, int delta) {
    QWheelEvent e(QPointF(30, 40), c.Grid()->mapToGlobal(QPointF(30, 40)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c.Grid(), &e);
  }
  std::unique_ptr<TFormMessageConsole> Still(TRawMessages& store, int n) {
    auto c = Make(&store);
    c->ActionAutoScroll()->setChecked(false);
    AddMany(store, *c, n);
    EXPECT_TRUE(Ticked(*c, 0));
    return c;
  }
  // Waits for the next tick of the refresh timer.
  static bool Ticked(TFormMessageConsole& c, int before) {
    return test::WaitUntil([&] { return c.TickCount() > before; });
  }
  static QPoint RowPoint(TFormMessageConsole& c, int dataRow) {
    return QPoint(30, c.Grid()->RowRect(dataRow + 1).center().y());
  }
  static void Click(TFormMessageConsole& c, int dataRow, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(c.Grid(), Qt::LeftButton, mods, RowPoint(c, dataRow));
  }

  test::SettingsSandbox box;
  int Width = 902;
};

TEST_F(MessageConsole, ThreeConsolesNamesColumnsAndCaptions) {
  TRawMessages shared(1000);
  TListMessages list(1000);
  auto console = Make(&shared);
  auto listConsole = Make(&list, true);
  CaptionVersion = " 1.2";
  auto loaded = Make(nullptr, false, "Loaded", "Recorded message console");

  EXPECT_EQ(console->objectName(), "FormMessageConsole");
  EXPECT_EQ(console->FormMessageInfo()->objectName(), "FormMessageInfo");
  EXPECT_EQ(listConsole->objectName(), "FormMessageList");
  EXPECT_EQ(listConsole->FormMessageInfo()->objectName(), "FormMessageListInfo");
  EXPECT_EQ(loaded->objectName(), "FormMessageConsoleLoaded");
  EXPECT_EQ(loaded->FormMessageInfo()->objectName(), "FormMessageLoadedInfo");
  EXPECT_EQ(loaded->windowTitle().toStdString(), "Recorded message console 1.2");
  EXPECT_EQ(listConsole->windowTitle().toStdString(), "Message list");  // until told of the new suffixes
  listConsole->UpdateCaption();
  EXPECT_EQ(listConsole->windowTitle().toStdString(), "Message list 1.2");
  CaptionVersion.clear();
  EXPECT_EQ(loaded->MaxMessages(), 5000);
  EXPECT_EQ(loaded->Messages()->GetMaxMessages(), 5000);

  const std::vector<std::pair<std::string, int>> columns = {
      {"Interface", 109}, {"Time", 101}, {"Period", 50}, {"Source", 50},       {"Dest.", 50},
      {"Pri.", 29},       {"Message", 93}, {"Description", 140}};
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(listConsole->ColumnSettings()[i].GetCaption(), columns[i].first);
    EXPECT_EQ(listConsole->ColumnSettings()[i].Width, columns[i].second) << columns[i].first;
  }
  EXPECT_EQ(console->ColumnSettings()[2].Width, 0);  // no period outside list mode
  EXPECT_EQ(loaded->ColumnSettings()[2].Width, 0);
  EXPECT_EQ(console->ColumnSettings()[8].Name, "Data");
  EXPECT_EQ(console->ColumnSettings()[8].Width, console->Grid()->width());  // the rest

  // Docked by default; with no page asked for yet the dock takes no room and the grid has the window's width.
  for (TFormMessageConsole* c : {console.get(), listConsole.get(), loaded.get()}) {
    EXPECT_TRUE(c->FormMessageInfo()->Docked());
    EXPECT_FALSE(c->PanelDock()->isVisible());
    const int bar = c->SBMessages()->isVisible() ? c->SBMessages()->width() : 0;
    EXPECT_GE(c->Grid()->width(), c->width() - bar - 2) << c->objectName().toStdString();
  }
  EXPECT_TRUE(console->ActionAutoScroll()->isChecked());
  EXPECT_FALSE(loaded->ActionAutoScroll()->isVisible());
}

TEST_F(MessageConsole, DockedStatePersistsPerConsoleName) {
  TRawMessages shared(1000);
  TListMessages list(1000);
  {
    auto listConsole = Make(&list, true);
    listConsole->FormMessageInfo()->SetDockedShow(false, false);
    EXPECT_FALSE(listConsole->PanelDock()->isVisible());
  }
  auto listAgain = Make(&list, true);
  EXPECT_FALSE(listAgain->FormMessageInfo()->Docked());
  auto console = Make(&shared);
  EXPECT_TRUE(console->FormMessageInfo()->Docked());
}

TEST_F(MessageConsole, InfoWidthReadUnderTheConsoleName) {
  std::string error;
  ASSERT_TRUE(RegistryWriteString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\FormMessageConsoleLoaded-Params",
                                  "EditMessageInfoWidth", "400", error))
      << error;
  auto loaded = Make(nullptr, false, "Loaded", "Recorded message console");
  Add(*loaded->Messages(), *loaded, "one");
  ASSERT_TRUE(Ticked(*loaded, 0));
  Click(*loaded, 0);
  ASSERT_TRUE(loaded->PanelDock()->isVisible());
  EXPECT_EQ(loaded->PanelDock()->width(), 400);
  TRawMessages shared(100);
  auto console = Make(&shared);
  Add(shared, *console, "one");
  ASSERT_TRUE(Ticked(*console, 0));
  Click(*console, 0);
  ASSERT_TRUE(console->PanelDock()->isVisible());
  // No width of the user's (550 is the setting's start): the panel takes its share, the grid the larger part.
  const auto* splitter = console->findChild<QSplitter*>("SplitterMessageInfo");
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(console->PanelDock()->width(),
            static_cast<int>((splitter->width() - splitter->handleWidth()) * TInfoDock::PanelShare));
  EXPECT_GT(console->Grid()->width(), console->PanelDock()->width());
}

// "Docked" moves the information panel between the console's dock panel and its own window.
TEST_F(MessageConsole, DockingTheInformationWindow) {
  TRawMessages store(100);
  auto c = Make(&store);
  TFormMessageInfo* info = c->FormMessageInfo();
  Add(store, *c, "shown");
  ASSERT_TRUE(Ticked(*c, 0));
  EXPECT_FALSE(c->PanelDock()->isVisible());  // nothing to show yet: the grid has the width
  Click(*c, 0);
  ASSERT_NE(info->DocViewer()->Text().find("shown"), std::string::npos);  // docked: the page loads at once
  EXPECT_EQ(info->PanelBackground()->parentWidget(), c->PanelDock());
  EXPECT_FALSE(info->isVisible());
  EXPECT_TRUE(c->PanelDock()->isVisible());
  EXPECT_GT(c->Grid()->width(), c->PanelDock()->width());                    // the grid keeps the larger part
  EXPECT_GE(c->Grid()->width() + c->PanelDock()->width(), c->width() - 30);  // and the rest

  info->ActionDocked()->trigger();  // undock
  EXPECT_FALSE(info->Docked());
  EXPECT_EQ(info->PanelBackground()->parentWidget(), info);
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(c->PanelDock()->isVisible());
  EXPECT_NE(info->DocViewer()->Text().find("shown"), std::string::npos);

  info->ActionDocked()->trigger();  // and back
  EXPECT_TRUE(info->Docked());
  EXPECT_EQ(info->PanelBackground()->parentWidget(), c->PanelDock());
  EXPECT_FALSE(info->isVisible());
  EXPECT_TRUE(c->PanelDock()->isVisible());
  // "Clear" empties the page and gives the width back to the grid.
  c->findChild<QAction*>("ActionClear")->trigger();
  EXPECT_FALSE(c->PanelDock()->isVisible());
}

// With a page docked at its share the grid keeps its columns up to "Description" in view; a description longer
// than what shows of its column ends with an ellipsis there instead of being cut off. A width the user drags
// the panel to is kept for the next console.
TEST_F(MessageConsole, ADockedPageLeavesTheColumnsAndACutTextEndsWithAnEllipsis) {
  TRawMessages store(100);
  auto c = Make(&store);
  Add(store, *c, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");  // far wider than the column
  Add(store, *c, "short");
  ASSERT_TRUE(Ticked(*c, 0));
  Click(*c, 0);
  ASSERT_TRUE(c->PanelDock()->isVisible());
  // What shows of the cell: up to its column's edge or the grid's, whichever comes first.
  QRect cell = c->Grid()->CellRect(kDescription, 1);
  cell.setRight(std::min(cell.right(), c->Grid()->width() - 1));
  EXPECT_GT(cell.width(), 60) << "the Description column shows beside the page";
  Click(*c, 1);  // the long row unselected: black text on white
  const QImage shot = c->Grid()->grab().toImage();
  const auto inkAt = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
  int lastInk = -1;
  for (int x = cell.left(); x <= cell.right(); ++x)
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      if (inkAt(x, y)) lastInk = x;
  ASSERT_GT(lastInk, cell.left());
  EXPECT_LT(lastInk, cell.right()) << "the text stops inside what shows of its column";
  // The last glyph drawn is the ellipsis: three low dots, no part of a tall letter among them.
  const int dots = QFontMetrics(c->Grid()->font()).horizontalAdvance(QString::fromUtf8("\u2026"));
  int tall = 0, blobs = 0;
  bool inBlob = false;
  for (int x = lastInk - dots + 2; x <= lastInk; ++x) {
    bool ink = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      if (inkAt(x, y)) {
        ink = true;
        if (y < cell.bottom() - 6) ++tall;
      }
    if (ink && !inBlob) ++blobs;
    inBlob = ink;
  }
  EXPECT_EQ(tall, 0) << "a letter is cut at the end, not ended with an ellipsis";
  EXPECT_EQ(blobs, 3);
  c->grab().save(QString::fromStdString((box.dir / "console_docked_ellipsis.png").string()));
  if (const char* keep = std::getenv("TW_KEEP_PNG")) c->grab().save(keep);

  // The user drags the panel wider: the width is kept, and the next console's panel opens at it.
  QSplitterHandle* handle = c->findChild<QSplitter*>("SplitterMessageInfo")->handle(1);
  const int wider = c->PanelDock()->width() + 120;
  const QPoint from = handle->rect().center(), to = from - QPoint(120, 0);
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
  EXPECT_EQ(c->PanelDock()->width(), wider);
  c.reset();
  auto again = Make(&store);
  Add(store, *again, "third");
  ASSERT_TRUE(Ticked(*again, 0));
  Click(*again, 0);
  ASSERT_TRUE(again->PanelDock()->isVisible());
  EXPECT_EQ(again->PanelDock()->width(), wider);
}

TEST_F(MessageConsole, CtrlCCopiesTheSelectedMessage) {
  TRawMessages store(100);
  auto c = Make(&store);
  AddMany(store, *c, 3);
  ASSERT_TRUE(Ticked(*c, 0));
  c->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(c.get()));
  Click(*c, 1);
  QApplication::clipboard()->clear();
  QTest::keyClick(c->Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m1");
  QTest::keyClick(c->Grid(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(c->Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m0\r\nraw m1\r\nraw m2\r\n");
  // Keys reach the grid: Up moves the selection.
  QTest::keyClick(c->Grid(), Qt::Key_Up);
  EXPECT_EQ(c->Selection().SelIndex, 0);
}

// With the page docked beside the grid, Ctrl+A and Ctrl+C act where the focus is: in the page they select and
// copy the page's text and leave the messages alone; back in the grid they copy and select messages.
TEST_F(MessageConsole, CtrlAAndCtrlCActWhereTheFocusIs) {
  TRawMessages store(100);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  AddMany(store, *c, 3);
  ASSERT_TRUE(Ticked(*c, 0));
  c->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(c.get()));
  c->FormMessageInfo()->SetDockedShow(true, true);
  Click(*c, 1);
  QWidget* page = c->FormMessageInfo()->DocViewer()->Widget();
  ASSERT_TRUE(test::WaitUntil([&] {
    return page->isVisible() && c->FormMessageInfo()->DocViewer()->Text().find("m1") != std::string::npos;
  }));
  const struct {
    const char* name;
    QWidget* focus;
    bool selectAll;     // Ctrl+A before Ctrl+C
    const char* copied;  // the clipboard afterwards, its ends trimmed
    bool allMessages;   // every message selected afterwards
  } cases[] = {
      {"the page: Ctrl+C with nothing selected in it", page, false, "before", false},
      {"the page: Ctrl+A, Ctrl+C", page, true, "m1", false},
      {"the grid: Ctrl+C", c->Grid(), false, "raw m1", false},
      {"the grid: Ctrl+A, Ctrl+C", c->Grid(), true, "raw m0\r\nraw m1\r\nraw m2", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.focus->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return k.focus->hasFocus(); }));
    QApplication::clipboard()->setText("before");
    if (k.selectAll) QTest::keyClick(k.focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(k.focus, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().trimmed().toStdString(), k.copied);
    EXPECT_EQ(c->Selection().AllSelected, k.allMessages);
  }
}

// "Copy" needs a selected message and "Select all" a message to select, as the menu a right click opens shows
// them.
TEST_F(MessageConsole, PopupOffersCopyAndSelectAllOnlyWhenTheyAct) {
  TRawMessages store(100);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  // Right-clicks a row as a user does and reads the two commands of the menu that opens.
  auto menuStates = [&](int dataRow) {
    std::pair<bool, bool> copyAndAll{true, true};
    bool seen = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() == "Copy") copyAndAll.first = a->isEnabled();
        if (a->text() == "Select all") copyAndAll.second = a->isEnabled();
      }
      seen = true;
      menu->close();
    });
    closer.start();
    const QPoint at = RowPoint(*c, dataRow);
    QTest::mousePress(c->Grid(), Qt::RightButton, {}, at);
    QTest::mouseRelease(c->Grid(), Qt::RightButton, {}, at);
    if (!seen) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, c->Grid()->mapToGlobal(at));
      QApplication::sendEvent(c->Grid(), &event);
    }
    EXPECT_TRUE(seen) << "no menu opened";
    return copyAndAll;
  };
  const struct {
    const char* name;
    int add;     // messages added first
    bool clear;  // "Clear" first
    int row;     // the row right-clicked
    bool copy, selectAll;
    int select = -1;  // the row left-clicked first, -1 for none
  } steps[] = {
      {"an empty console", 0, false, 0, false, false},
      {"three messages, the click below them", 3, false, 8, false, true},
      {"the right click on a message selects nothing", 0, false, 1, false, true},
      {"a message selected, the right click on another", 0, false, 2, true, true, 0},
      {"cleared", 0, true, 0, false, false},
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.name);
    if (k.add > 0) {
      const int before = c->TickCount();
      AddMany(store, *c, k.add);
      ASSERT_TRUE(Ticked(*c, before));
    }
    if (k.clear) c->findChild<QAction*>("ActionClear")->trigger();
    if (k.select >= 0) Click(*c, k.select);
    const auto [copy, all] = menuStates(k.row);
    EXPECT_EQ(copy, k.copy);
    EXPECT_EQ(all, k.selectAll);
  }
}

// A screen reader follows the selection by the cell of the message's time, described by the message's kind and
// description: the cell that tells one message from the next, not the interface that all of them share.
TEST_F(MessageConsole, TheReaderHearsTheSelectedMessageByItsTime) {
  test::AccessibilityListener told;
  ASSERT_TRUE(told.Active());
  TRawMessages store(100);
  auto c = Make(&store);
  AddMany(store, *c, 3);
  ASSERT_TRUE(Ticked(*c, 0));
  c->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(c.get()));
  Click(*c, 0);
  c->Grid()->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return c->Grid()->hasFocus(); }));
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(c->Grid());
  ASSERT_TRUE(table && table->tableInterface());
  for (const int row : {1, 2}) {
    SCOPED_TRACE(row);
    told.Clear();
    QTest::keyClick(c->Grid(), Qt::Key_Down);
    ASSERT_TRUE(test::WaitUntil([&] { return !told.Of(QAccessible::Focus).empty(); }, 5000));
    const test::HeardEvent focus = told.Of(QAccessible::Focus).back();
    QAccessibleInterface* cell = table->focusChild();
    ASSERT_TRUE(cell && cell->tableCellInterface());
    EXPECT_EQ(focus.Part, cell);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
    ASSERT_EQ(cell->tableCellInterface()->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells()[0]->text(QAccessible::Name).toStdString(), "Time");
    EXPECT_EQ(focus.Role, QAccessible::Cell);
    EXPECT_FALSE(focus.Name.empty());
    EXPECT_EQ(focus.Name, cell->text(QAccessible::Value).toStdString());
    EXPECT_NE(focus.Description.find("130306"), std::string::npos) << focus.Description;
    EXPECT_NE(focus.Description.find("m" + std::to_string(row)), std::string::npos) << focus.Description;
    EXPECT_TRUE(focus.State.focused);
    // The one cell that says it has the focus.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < table->tableInterface()->columnCount(); ++col)
        EXPECT_EQ(table->tableInterface()->cellAt(r, col)->state().focused,
                  table->tableInterface()->cellAt(r, col) == cell)
            << r << "," << col;
  }
  // A message that arrives is told as a change of the table's rows.
  told.Clear();
  Add(store, *c, "m3");
  const auto rowsTold = [&] {
    for (const test::HeardEvent& e : told.Of(QAccessible::TableModelChanged))
      if (e.Part == table) return true;
    return false;
  };
  EXPECT_TRUE(test::WaitUntil(rowsTold, 5000)) << "the reader is not told of the message that arrived";
  EXPECT_EQ(table->tableInterface()->rowCount(), 4);
}

TEST_F(MessageConsole, PeriodColumnInListMode) {
  TListMessages list(1000);
  auto c = Make(&list, true);
  Add(list, *c, "a", "127250", "1", 0.1);
  Add(list, *c, "b", "127251", "1", 0);
  c->RefreshView(0, true);
  EXPECT_EQ(c->CellText(0, 2), " 0.100");
  EXPECT_EQ(c->CellText(1, 2), "");
}

// The producer only appends under DataLock and posts once: with the GUI thread busy it never waits, and the
// whole burst comes to one refresh.
TEST_F(MessageConsole, BurstFromWorkerIsOneEventAndOneRefresh) {
  TRawMessages store(20000);
  auto c = Make(&store);
  const int ticks = c->TickCount();
  std::thread worker([&] {
    for (int i = 0; i < 10000; ++i) {
      IRawMessagePtr m = test::TestMsg("w" + std::to_string(i));
      c->NewMessage(m, store.AddMessage(m));
    }
  });
  worker.join();  // the GUI thread processes nothing meanwhile
  EXPECT_EQ(c->PostedEvents(), 1u);
  ASSERT_TRUE(Ticked(*c, ticks));
  EXPECT_EQ(c->TickCount(), ticks + 1);
  const int v = c->VisibleLines();
  EXPECT_EQ(c->CellText(v - 1, kDescription), "w9999");  // auto scroll: the newest on the bottom row
  EXPECT_EQ(c->Scroll().Position(), 10000 - v);

  // Producer and GUI running side by side: never more than one event per refresh.
  std::atomic<bool> done{false};
  std::thread worker2([&] {
    for (int i = 0; i < 10000; ++i) {
      IRawMessagePtr m = test::TestMsg("x" + std::to_string(i));
      c->NewMessage(m, store.AddMessage(m));
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker2.join();
  ASSERT_TRUE(test::WaitUntil([&] { return c->CellText(v - 1, kDescription) == "x9999"; }));
  EXPECT_LE(c->PostedEvents(), static_cast<uint64_t>(c->TickCount() - ticks) + 1);
}

TEST_F(MessageConsole, AutoScrollShowsNewestAndClickUnchecksIt) {
  TRawMessages store(1000);
  auto c = Make(&store);
  AddMany(store, *c, 100);
  ASSERT_TRUE(Ticked(*c, 0));
  const int v = c->VisibleLines();
  ASSERT_GT(v, 5);
  EXPECT_EQ(c->CellText(v - 1, kDescription), "m99");
  EXPECT_TRUE(c->SBMessages()->isVisible());
  Click(*c, 2);
  EXPECT_FALSE(c->ActionAutoScroll()->isChecked());
  EXPECT_EQ(c->Selection().SelIndex, 100 - v + 2);
  const int ticks = c->TickCount();
  AddMany(store, *c, 20, "n");
  ASSERT_TRUE(Ticked(*c, ticks));
  EXPECT_EQ(c->CellText(v - 1, kDescription), "m99");  // the view stays where the user put it
}

// Only the left button selects: a press of another button on a row makes that row's message the clicked one (the
// target of the menu the right button opens) and leaves the selection, a range and "Auto scroll" as they were.
// "Show details..." from that menu shows the row that was clicked, still without selecting it.
TEST_F(MessageConsole, ARightClickSetsOnlyTheClickedMessage) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    int select, shiftSelect;  // rows left-clicked first (-1: none), the second with Shift
    int row;                  // the row then pressed with `button`
  } cases[] = {
      {"nothing selected, the console following the newest", Qt::RightButton, -1, -1, 2},
      {"another row selected", Qt::RightButton, 5, -1, 2},
      {"a range selected, the press outside it", Qt::RightButton, 4, 6, 2},
      {"a range selected, the press inside it", Qt::RightButton, 4, 6, 5},
      {"the middle button", Qt::MiddleButton, 5, -1, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRawMessages store(1000);
    auto c = Make(&store);
    AddMany(store, *c, 100);
    ASSERT_TRUE(Ticked(*c, 0));
    if (k.select >= 0) Click(*c, k.select);
    if (k.shiftSelect >= 0) Click(*c, k.shiftSelect, Qt::ShiftModifier);
    const TConsoleSelection before = c->Selection();
    const IRawMessagePtr selected = c->SelectedMessage();
    const bool autoScroll = c->ActionAutoScroll()->isChecked();
    ASSERT_EQ(autoScroll, k.select < 0);
    const std::string clicked = c->CellText(k.row, kDescription);

    QTest::mouseClick(c->Grid(), k.button, {}, RowPoint(*c, k.row));
    ASSERT_NE(c->ClickedMessage(), nullptr);
    EXPECT_EQ(c->ClickedMessage()->GetDescription(), clicked);
    EXPECT_EQ(c->Selection().SelIndex, before.SelIndex) << "the press moved the selection";
    EXPECT_EQ(c->Selection().SelStart, before.SelStart);
    EXPECT_EQ(c->Selection().SelEnd, before.SelEnd);
    EXPECT_EQ(c->SelectedMessage(), selected);
    EXPECT_EQ(c->ActionAutoScroll()->isChecked(), autoScroll) << "the press changed \"Auto scroll\"";

    c->ActionByName("ActionShowDetails")->trigger();
    EXPECT_TRUE(test::WaitUntil([&] {
      return c->FormMessageInfo()->DocViewer()->Text().find(clicked) != std::string::npos;
    })) << "\"Show details...\" does not show the clicked row " << clicked << ":\n"
        << c->FormMessageInfo()->DocViewer()->Text();
    EXPECT_EQ(c->Selection().SelIndex, before.SelIndex);
    EXPECT_EQ(c->SelectedMessage(), selected);
  }
}

TEST_F(MessageConsole, FollowedKindStandsSecondFromBottom) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  const IRawMessagePtr kind = test::TestMsg("k", "129025", "7");
  c->SetFollowMessage(kind);
  for (int i = 0; i < 200; ++i) {
    if (i == 120) {
      // Announced as the recording of sent messages does: by position only.
      static_cast<IMessageConsole&>(*c).NewMessage(store.AddMessage(test::TestMsg("followed", "129025", "7")));
    } else {
      Add(store, *c, "o" + std::to_string(i), "130306", "1");
    }
  }
  ASSERT_TRUE(Ticked(*c, 0));
  const int v = c->VisibleLines();
  EXPECT_EQ(c->CellText(v - 2, kDescription), "followed");
  EXPECT_EQ(c->Scroll().Position(), 120 - v + 2);
  EXPECT_TRUE(test::WaitUntil(
      [&] { return c->FormMessageInfo()->DocViewer()->Text().find("followed") != std::string::npos; }));
  EXPECT_FALSE(c->FormMessageInfo()->close());  // closing refused while following
}

// The store dropped its oldest messages: everything works from Min on.
TEST_F(MessageConsole, DroppedMessagesKeysAndRange) {
  TRawMessages store(100);
  auto c = Still(store, 250);
  const int v = c->VisibleLines();
  EXPECT_EQ(c->Scroll().Minimum(), 150);
  EXPECT_EQ(c->Scroll().Position(), 150);
  EXPECT_EQ(c->SBMessages()->minimum(), 0);
  EXPECT_EQ(c->SBMessages()->value(), 0);
  EXPECT_EQ(c->SBMessages()->maximum(), 100 - v + 1);

  // The first key only selects the top row.
  c->HandleKey(Qt::Key_Down, {});
  EXPECT_EQ(c->Selection().SelIndex, 150);
  EXPECT_EQ(c->Scroll().Position(), 150);
  c->HandleKey(Qt::Key_Up, {});  // the oldest kept message stays
  EXPECT_EQ(c->Selection().SelIndex, 150);
  c->HandleKey(Qt::Key_End, {});
  EXPECT_EQ(c->Selection().SelIndex, 249);
  EXPECT_EQ(c->CellText(v - 2, kDescription), "m249");
  c->HandleKey(Qt::Key_Down, {});  // the newest stays
  EXPECT_EQ(c->Selection().SelIndex, 249);
  EXPECT_EQ(c->SelectedMessage()->GetRawString(), "raw m249");
  c->HandleKey(Qt::Key_PageUp, {});
  EXPECT_EQ(c->Selection().SelIndex, 249 - v);
  c->HandleKey(Qt::Key_Home, {});
  EXPECT_EQ(c->Selection().SelIndex, 150);
  EXPECT_EQ(c->CellText(0, kDescription), "m150");
  c->HandleKey(Qt::Key_PageDown, {});
  EXPECT_EQ(c->Selection().SelIndex, 150 + v);
  EXPECT_EQ(c->Scroll().Position(), 150 + v);
  // Navigation keys open the page of the selection once the rows are painted: for keys pressed in a row, the
  // page of the last.
  EXPECT_TRUE(test::WaitUntil([&] { return !c->InfoPending(); }));
  EXPECT_NE(c->FormMessageInfo()->DocViewer()->Text().find("m" + std::to_string(150 + v)), std::string::npos);
}

// The first key pressed with nothing selected, Home and End too, selects the top row on screen and moves nothing
// further; that selection is one as any key makes it: the page of the selected message opens (the information
// window shown, also when it was closed) and "Auto scroll" is unchecked.
TEST_F(MessageConsole, TheFirstKeyOpensThePageOfTheMessageItSelects) {
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Down}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    TRawMessages store(1000);
    auto c = Make(&store);
    c->FormMessageInfo()->SetDockedShow(false, false);
    c->FormMessageInfo()->hide();
    ASSERT_TRUE(c->ActionAutoScroll()->isChecked());
    AddMany(store, *c, 197);
    ASSERT_TRUE(Ticked(*c, 0));
    c->Grid()->setFocus();
    const int64_t top = c->Scroll().Position();
    ASSERT_GT(top, 0) << "the console does not show the newest messages";
    QTest::keyClick(c->Grid(), key);
    const int64_t sel = c->Selection().SelIndex;
    EXPECT_EQ(sel, top) << "the first key did not select the top row on screen";
    EXPECT_EQ(c->Scroll().Position(), top);
    EXPECT_FALSE(c->ActionAutoScroll()->isChecked());
    ASSERT_TRUE(test::WaitUntil([&] { return c->FormMessageInfo()->isVisible(); }))
        << "the information window stayed closed";
    EXPECT_TRUE(test::WaitUntil([&] {
      return c->FormMessageInfo()->DocViewer()->Text().find("m" + std::to_string(sel)) != std::string::npos;
    }));
    c->FormMessageInfo()->hide();
  }
}

// Alt with a key other than Up and Down moves nothing, also before anything is selected.
TEST_F(MessageConsole, AltWithHomeEndOrPageMovesNothing) {
  TRawMessages store(1000);
  auto c = Still(store, 200);
  c->ExtScroll(50);
  const int64_t top = c->Scroll().Position();
  const int keys[] = {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
  // As a first key it only selects the top row on screen, as every navigation key does.
  c->HandleKey(Qt::Key_End, Qt::AltModifier);
  const int64_t sel = c->Selection().SelIndex;
  ASSERT_EQ(sel, top);
  EXPECT_EQ(c->Scroll().Position(), top);
  for (const int key : keys) {
    c->HandleKey(key, Qt::AltModifier);
    EXPECT_EQ(c->Selection().SelIndex, sel) << QKeySequence(key).toString().toStdString();
    EXPECT_EQ(c->Scroll().Position(), top);
  }
}

// On a range as well: Alt with Home, End or a page key leaves the range as it was.
TEST_F(MessageConsole, AltWithHomeEndOrPageKeepsARange) {
  TRawMessages store(1000);
  auto c = Still(store, 10);
  c->ExtScroll(-100);
  Click(*c, 6);
  Click(*c, 2, Qt::ShiftModifier);
  for (const int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    c->HandleKey(key, Qt::AltModifier);
    EXPECT_EQ(c->Selection().SelIndex, 6);
    EXPECT_EQ(c->Selection().SelStart, 2);
    EXPECT_EQ(c->Selection().SelEnd, 6);
  }
}

// Alt with Home, End, Page up or Page down moves nothing and still ends as every navigation key does: "Auto scroll"
// unticked and the selection's page shown.
TEST_F(MessageConsole, AltWithHomeEndOrPageEndsAsAnyNavigationKey) {
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    TRawMessages store(1000);
    auto c = Make(&store);
    c->FormMessageInfo()->SetDockedShow(false, false);
    c->FormMessageInfo()->hide();
    c->ActionAutoScroll()->setChecked(false);
    for (int i = 0; i < 5; ++i) Add(store, *c, "m" + std::to_string(i));
    ASSERT_TRUE(Ticked(*c, 0));
    Click(*c, 2);
    ASSERT_EQ(c->Selection().SelIndex, 2);
    c->ActionAutoScroll()->setChecked(true);
    c->Grid()->setFocus();
    QTest::keyClick(c->Grid(), key, Qt::AltModifier);
    EXPECT_EQ(c->Selection().SelIndex, 2);
    EXPECT_EQ(c->Scroll().Position(), 0);
    EXPECT_FALSE(c->ActionAutoScroll()->isChecked()) << "\"Auto scroll\" stayed checked";
    EXPECT_TRUE(test::WaitUntil([&] { return c->FormMessageInfo()->isVisible(); })) << "no page shown";
    c->FormMessageInfo()->hide();
  }
}

// With nothing selected, Home and End only select the top row on screen, as the other keys do, and move nothing
// further; pressed again they go to the first and the last message.
TEST_F(MessageConsole, HomeOrEndWithNothingSelectedSelectsTheTopRowOnScreen) {
  const struct {
    Qt::Key key;
    int64_t again;  // the selection after a second press
  } keys[] = {{Qt::Key_Home, 0}, {Qt::Key_End, 299}};
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
    TRawMessages store(1000);
    auto c = Still(store, 300);
    c->ExtScroll(-1000);
    c->ExtScroll(100);
    ASSERT_EQ(c->Scroll().Position(), 100);
    c->Grid()->setFocus();
    QTest::keyClick(c->Grid(), k.key);
    EXPECT_EQ(c->Selection().SelIndex, 100);
    EXPECT_EQ(c->Scroll().Position(), 100) << "the first key moved the view";
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m100");
    QTest::keyClick(c->Grid(), k.key);
    EXPECT_EQ(c->Selection().SelIndex, k.again);
  }
}

// Down with the selection scrolled out of view below: the selection moves one down and the view one row, as
// it does when the selection passes the second row from the bottom; the page and a screen reader follow the
// selection all the same.
TEST_F(MessageConsole, DownWithTheSelectionBelowTheViewScrollsOneRow) {
  test::AccessibilityListener told;
  ASSERT_TRUE(told.Active());
  TRawMessages store(1000);
  auto c = Still(store, 300);
  c->ExtScroll(-1000);
  ASSERT_TRUE(c->SelectPosition(200));
  c->ExtScroll(-1000);  // back to the top, the selection far below
  ASSERT_EQ(c->Scroll().Position(), 0);
  c->Grid()->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return c->Grid()->hasFocus(); }));
  told.Clear();
  QTest::keyClick(c->Grid(), Qt::Key_Down);
  EXPECT_EQ(c->Selection().SelIndex, 201);
  EXPECT_EQ(c->Scroll().Position(), 1) << "the view did not move one row";
  ASSERT_TRUE(c->SelectedMessage());
  EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m201");
  EXPECT_TRUE(test::WaitUntil(
      [&] { return c->FormMessageInfo()->DocViewer()->Text().find("m201") != std::string::npos; }));
  EXPECT_TRUE(test::WaitUntil(
      [&] { return told.LastFocus().Description.find("m201") != std::string::npos; }, 5000))
      << "the reader heard: " << told.LastFocus().Description;
}

// A navigation key that moves nothing (Down, End or Page down on the newest message, Up, Home or Page up on the
// oldest, Alt+Up or Alt+Down with no other message of the kind) ends as every navigation key does: the
// selection stays, the view stays, "Auto scroll" is unchecked and the page of the selected message opens.
TEST_F(MessageConsole, ANavigationKeyThatMovesNothingStillOpensThePage) {
  const struct {
    const char* name;
    int row;  // the selected row (= position: five messages, all on screen)
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } cases[] = {
      {"Down on the newest", 4, Qt::Key_Down, {}},          {"End on the newest", 4, Qt::Key_End, {}},
      {"Page down on the newest", 4, Qt::Key_PageDown, {}}, {"Up on the oldest", 0, Qt::Key_Up, {}},
      {"Home on the oldest", 0, Qt::Key_Home, {}},          {"Page up on the oldest", 0, Qt::Key_PageUp, {}},
      {"Alt+Down, no later of the kind", 2, Qt::Key_Down, Qt::AltModifier},
      {"Alt+Up, no earlier of the kind", 2, Qt::Key_Up, Qt::AltModifier},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRawMessages store(1000);
    auto c = Make(&store);
    c->FormMessageInfo()->SetDockedShow(false, false);
    c->FormMessageInfo()->hide();
    c->ActionAutoScroll()->setChecked(false);
    for (int i = 0; i < 5; ++i) Add(store, *c, "m" + std::to_string(i), i == 2 ? "126992" : "130306");
    ASSERT_TRUE(Ticked(*c, 0));
    Click(*c, k.row);
    ASSERT_EQ(c->Selection().SelIndex, k.row);
    ASSERT_FALSE(c->FormMessageInfo()->isVisible());
    c->ActionAutoScroll()->setChecked(true);
    c->Grid()->setFocus();
    QTest::keyClick(c->Grid(), k.key, k.mods);
    EXPECT_EQ(c->Selection().SelIndex, k.row) << "the key moved the selection";
    EXPECT_EQ(c->Scroll().Position(), 0) << "the key moved the view";
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m" + std::to_string(k.row));
    EXPECT_FALSE(c->ActionAutoScroll()->isChecked()) << "\"Auto scroll\" stayed checked";
    EXPECT_TRUE(test::WaitUntil([&] { return c->FormMessageInfo()->isVisible(); }))
        << "the information window stayed closed";
    EXPECT_TRUE(test::WaitUntil([&] {
      return c->FormMessageInfo()->DocViewer()->Text().find("m" + std::to_string(k.row)) != std::string::npos;
    })) << c->FormMessageInfo()->DocViewer()->Text();
    c->FormMessageInfo()->hide();
  }
}

// Up on a selection the store has dropped since moves nothing and keeps the selected message and its page.
TEST_F(MessageConsole, UpOnADroppedSelectionKeepsItsMessage) {
  TRawMessages store(100);
  auto c = Still(store, 100);
  ASSERT_TRUE(c->SelectPosition(10));
  const int ticks = c->TickCount();
  for (int i = 100; i < 150; ++i) Add(store, *c, "m" + std::to_string(i));
  ASSERT_TRUE(Ticked(*c, ticks));
  ASSERT_EQ(c->Scroll().Minimum(), 50) << "the store did not drop its oldest";
  c->Grid()->setFocus();
  QTest::keyClick(c->Grid(), Qt::Key_Up);
  EXPECT_EQ(c->Selection().SelIndex, 10);
  ASSERT_TRUE(c->SelectedMessage()) << "the selected message was lost";
  EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m10");
  EXPECT_TRUE(test::WaitUntil([&] { return !c->InfoPending(); }));
  EXPECT_NE(c->FormMessageInfo()->DocViewer()->Text().find("m10"), std::string::npos);
}

TEST_F(MessageConsole, AltUpDownFindSameKind) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  for (int i = 0; i < 200; ++i) Add(store, *c, "m" + std::to_string(i), i % 50 == 3 ? "126992" : "130306");
  ASSERT_TRUE(Ticked(*c, 0));
  const int v = c->VisibleLines();
  Click(*c, 3);  // position 3, kind 126992
  ASSERT_EQ(c->Selection().SelIndex, 3);
  c->HandleKey(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 53);
  EXPECT_EQ(c->Scroll().Position(), 53 - v + 2);
  c->HandleKey(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 103);
  c->HandleKey(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 53);
  c->HandleKey(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(c->Selection().SelIndex, 3);
  EXPECT_EQ(c->Scroll().Position(), 3);  // the found message becomes the top row
  c->HandleKey(Qt::Key_End, Qt::AltModifier);  // Alt with other keys moves nothing
  EXPECT_EQ(c->Selection().SelIndex, 3);
}

TEST_F(MessageConsole, WheelScrollsEightRowsANotch) {
  TRawMessages store(1000);
  auto c = Still(store, 300);
  auto wheel = [&](int delta) { Wheel(*c, delta); };
  wheel(-120);
  EXPECT_EQ(c->Scroll().Position(), 8);
  EXPECT_EQ(c->CellText(0, kDescription), "m8");
  wheel(-240);  // whole rows of the turn: 240 / 14
  EXPECT_EQ(c->Scroll().Position(), 25);
  wheel(120);
  EXPECT_EQ(c->Scroll().Position(), 17);
  wheel(1200);
  EXPECT_EQ(c->Scroll().Position(), 0);
  for (int i = 0; i < 100; ++i) wheel(-120);
  EXPECT_EQ(c->Scroll().Position(), 300 - c->VisibleLines() + 1);
  // The scroll bar moves the view as well.
  c->SBMessages()->setValue(40);
  EXPECT_EQ(c->CellText(0, kDescription), "m40");
}

// A notch scrolls as far however it comes: at once, or in the small steps of a touchpad or a high-resolution
// wheel, and every notch as far as the one before; a turn back starts afresh.
TEST_F(MessageConsole, SmallWheelStepsAddUpToTheRowsOfANotch) {
  TRawMessages store(1000);
  auto c = Still(store, 300);
  auto wheel = [&](int delta) { Wheel(*c, delta); };
  const struct {
    const char* name;
    std::vector<int> steps;
    int64_t rows;  // down from the top
  } cases[] = {
      {"one notch", {-120}, 8},
      {"a notch in twelve steps", std::vector<int>(12, -10), 8},
      {"a notch in 120 steps of 1", std::vector<int>(120, -1), 8},
      {"two notches in steps of 15", std::vector<int>(16, -15), 16},
      {"seven notches", std::vector<int>(7, -120), 56},
      {"a notch in steps of 15, then a notch at once", {-15, -15, -15, -15, -15, -15, -15, -15, -120}, 16},
      {"three and a half notches in steps of 10", std::vector<int>(42, -10), 28},
      {"half a notch down, then back up", {-60, 60}, 0},
      {"a row's worth less one, twice", {-13, -13}, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    wheel(1200);  // back to the top; the turn up leaves no rest downwards
    ASSERT_EQ(c->Scroll().Position(), 0);
    for (int step : k.steps) wheel(step);
    EXPECT_EQ(c->Scroll().Position(), k.rows);
  }
}

// What the window shows (its painted picture, read from the screen) equals a fresh paint of the grid after
// every way of moving the view; the wheel and new messages under "Auto scroll" repaint only the rows that
// come into view.
TEST_F(MessageConsole, ScrolledPictureMatchesAFreshPaint) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  for (int i = 0; i < 300; ++i) Add(store, *c, "row " + std::to_string(i) + std::string(i % 7, '#'));
  ASSERT_TRUE(Ticked(*c, 0));
  struct TPaintSpy : QObject {
    int rows = 0;  // height of the last painted region, in rows
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) rows = static_cast<QPaintEvent*>(e)->region().boundingRect().height() / 15;
      return false;
    }
  } spy;
  c->Grid()->installEventFilter(&spy);
  auto shown = [&] {
    QApplication::processEvents();
    const QRect r(c->Grid()->mapTo(c.get(), QPoint(0, 0)), c->Grid()->size());
    return c->screen()->grabWindow(c->winId(), r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
  };
  // The rows the last paint of the window covered (a grab paints as well, so this is read first).
  int painted = 0;
  auto fresh = [&] {
    painted = spy.rows;
    return c->Grid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto same = [&] {
    const QImage s = shown();
    return s == fresh();
  };
  auto wheel = [&](int delta) { Wheel(*c, delta); };
  Click(*c, 3);  // a selected row travels with the picture
  ASSERT_TRUE(same());
  const int v = c->VisibleLines();
  const std::vector<std::pair<std::string, std::function<void()>>> moves = {
      {"wheel down", [&] { wheel(-120); }},
      {"wheel down twice", [&] { wheel(-240); }},
      {"wheel up", [&] { wheel(120); }},
      {"scroll bar", [&] { c->SBMessages()->setValue(c->SBMessages()->value() + 3); }},
      {"key down", [&] { c->HandleKey(Qt::Key_Down, {}); }},
      {"page down", [&] { c->HandleKey(Qt::Key_PageDown, {}); }},
      {"wheel far", [&] { wheel(-120 * 40); }},
  };
  for (const auto& [what, move] : moves) {
    move();
    EXPECT_TRUE(same()) << what;
    if (what == "wheel down") {
      EXPECT_EQ(painted, 8);  // the eight rows that came into view
    }
    if (what == "scroll bar") {
      EXPECT_EQ(painted, 3);
    }
  }

  // New messages with "Auto scroll": the picture moves up by as many rows.
  c->ActionAutoScroll()->setChecked(true);
  int ticks = c->TickCount();
  AddMany(store, *c, 5, "n");
  ASSERT_TRUE(Ticked(*c, ticks));
  EXPECT_TRUE(same());
  ticks = c->TickCount();
  AddMany(store, *c, 3, "p");
  ASSERT_TRUE(Ticked(*c, ticks));
  EXPECT_TRUE(same());
  EXPECT_EQ(painted, 3);
  EXPECT_EQ(c->CellText(v - 1, kDescription), "p2");
}

// The messages' scroll bar keeps its groove as a picture: it looks exactly like a plain scroll bar of the
// same range and place.
TEST_F(MessageConsole, ScrollBarLooksLikeAPlainOne) {
  TRawMessages store(1000);
  auto c = Still(store, 400);
  QScrollBar* bar = c->SBMessages();
  ASSERT_TRUE(bar->isVisible());
  QScrollBar plain(Qt::Vertical);
  plain.resize(bar->size());
  for (int value : {0, 37, bar->maximum()}) {
    bar->setValue(value);
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setValue(bar->value());
    const QImage a = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(a, b) << value;
  }
}

// A press on either scroll bar beside the grid gives the keys to the grid, also when the press moves nothing,
// wherever the focus was before (here the docked page).
TEST_F(MessageConsole, APressOnAScrollBarHandsTheKeysToTheGrid) {
  TRawMessages store(1000);
  auto c = Still(store, 200);
  c->ExtScroll(1000);  // at the end: the down arrow moves nothing
  c->FormMessageInfo()->SetDockedShow(true, true);
  QWidget* page = c->FormMessageInfo()->DocViewer()->Widget();
  QScrollBar* bar = c->SBMessages();
  auto* across = c->findChild<QScrollBar*>("GridHorzScrollBar");
  ASSERT_TRUE(bar->isVisible());
  ASSERT_TRUE(across && across->isVisible());
  const struct {
    const char* name;
    QScrollBar* bar;
    QPoint at;
    bool moves;
  } cases[] = {
      {"the down arrow at the end", bar, QPoint(bar->width() / 2, bar->height() - 3), false},
      {"the up arrow", bar, QPoint(bar->width() / 2, 3), true},
      {"the grid's horizontal bar", across, QPoint(across->width() - 3, across->height() / 2), true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    page->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return page->hasFocus(); }));
    const int before = k.bar->value();
    QTest::mouseClick(k.bar, Qt::LeftButton, {}, k.at);
    EXPECT_EQ(k.bar->value() != before, k.moves);
    EXPECT_TRUE(c->Grid()->hasFocus()) << "the keys stay with "
                                       << (QApplication::focusWidget()
                                               ? QApplication::focusWidget()->metaObject()->className()
                                               : "none");
  }
}

TEST_F(MessageConsole, ShiftClickRangesAndCopy) {
  TRawMessages store(1000);
  auto c = Still(store, 50);
  c->ExtScroll(-100);  // to the top
  Click(*c, 5);
  c->CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m5");
  Click(*c, 2, Qt::ShiftModifier);  // upwards
  EXPECT_EQ(c->Selection().SelStart, 2);
  EXPECT_EQ(c->Selection().SelEnd, 5);
  c->CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m2\r\nraw m3\r\nraw m4\r\nraw m5\r\n");
  Click(*c, 7, Qt::ShiftModifier);  // downwards from the same anchor
  c->CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m5\r\nraw m6\r\nraw m7\r\n");
  c->SelectAll();
  EXPECT_TRUE(c->Selection().AllSelected);
  c->CopySelection();
  const std::string all = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(all.substr(0, 14), "raw m0\r\nraw m1");
  EXPECT_EQ(all.size(), 10 * 8 + 40 * 9u);
}

// Shift+click makes a range and leaves the selected message, the anchor's, as it was: its page stays.
TEST_F(MessageConsole, ShiftClickKeepsTheAnchorsMessage) {
  for (const int to : {5, 0}) {
    SCOPED_TRACE(to);
    TRawMessages store(1000);
    auto c = Still(store, 10);
    c->ExtScroll(-100);
    Click(*c, 2);
    Click(*c, to, Qt::ShiftModifier);
    ASSERT_NE(c->SelectedMessage(), nullptr);
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "m2");
    EXPECT_EQ(c->Selection().SelIndex, 2);
  }
}

// The grid is seldom a whole number of rows high: a press in the strip left below the last row is on no row and
// leaves the selection, its copy and the keys as they were.
// A range is selected, then a full store drops its oldest messages: Ctrl+C copies what is still held of the range
// and never a message after its end; with the whole range gone, nothing.
TEST_F(MessageConsole, ARangeCopiedAfterTheStoreDroppedItsStartHoldsOnlyWhatWasSelected) {
  const auto add = [](TRawMessages& store, TFormMessageConsole& c, int from, int to) {
    for (int i = from; i < to; ++i) {
      IRawMessagePtr m = test::TestMsg("m" + std::to_string(i), "130306", "1", 0);
      c.NewMessage(m, store.AddMessage(m));
    }
  };
  const struct {
    const char* name;
    int dropped;  // messages added after the selection 5..10, each dropping the oldest of 100
    const char* expected;
  } cases[] = {
      {"start dropped, position 10 kept", 10, "raw m10\r\n"},
      {"the whole range dropped", 20, ""},
      {"nothing dropped", 0, "raw m5\r\nraw m6\r\nraw m7\r\nraw m8\r\nraw m9\r\nraw m10\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRawMessages store(100);
    auto c = Make(&store);
    c->ActionAutoScroll()->setChecked(false);
    add(store, *c, 0, 100);
    ASSERT_TRUE(test::WaitUntil([&] { return c->TickCount() > 0; }));
    c->ExtScroll(-1000);
    const auto at = [&](int dataRow) { return QPoint(30, c->Grid()->RowRect(dataRow + 1).center().y()); };
    QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, at(5));
    QTest::mouseClick(c->Grid(), Qt::LeftButton, Qt::ShiftModifier, at(10));
    ASSERT_EQ(c->Selection().SelStart, 5);
    ASSERT_EQ(c->Selection().SelEnd, 10);
    if (k.dropped > 0) {
      const int ticks = c->TickCount();
      add(store, *c, 100, 100 + k.dropped);
      ASSERT_TRUE(test::WaitUntil([&] { return c->TickCount() > ticks; }));
    }
    QApplication::clipboard()->setText("untouched");
    QTest::keyClick(c->Grid(), Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    if (*k.expected)
      EXPECT_EQ(copied, k.expected);
    else
      EXPECT_TRUE(copied == "untouched" || copied.empty()) << copied;
  }
}

TEST_F(MessageConsole, APressBelowTheLastRowChangesNothing) {
  TRawMessages store(1000);
  auto c = Still(store, 300);
  c->ExtScroll(-1000);  // to the top: data row n shows "m<n>"
  int stripTop = -1;
  for (int h = 440; h < 480 && stripTop < 0; ++h) {
    c->resize(Width, h);
    QCoreApplication::processEvents();
    const int rowsEnd = c->Grid()->RowRect(c->VisibleLines()).bottom() + 1 + TConsoleGrid::GridLineWidth;
    if (rowsEnd < c->Grid()->height()) stripTop = rowsEnd;
  }
  ASSERT_GE(stripTop, 0) << "no window height leaves a strip below the rows";
  const struct {
    const char* name;
    Qt::KeyboardModifiers mods;
  } presses[] = {{"plain", {}}, {"with Shift", Qt::ShiftModifier}};
  for (const auto& press : presses) {
    for (int y : {stripTop, c->Grid()->height() - 1}) {
      SCOPED_TRACE(std::string(press.name) + " at y " + std::to_string(y));
      Click(*c, 2);
      ASSERT_EQ(c->Selection().SelIndex, 2);
      QTest::mouseClick(c->Grid(), Qt::LeftButton, press.mods, QPoint(30, y));
      EXPECT_EQ(c->Selection().SelIndex, 2);
      EXPECT_EQ(c->Selection().SelStart, -1);
      EXPECT_EQ(c->Selection().SelEnd, -1);
      ASSERT_TRUE(c->SelectedMessage());
      EXPECT_EQ(c->SelectedMessage()->GetRawString(), "raw m2");
      QApplication::clipboard()->setText("untouched");
      c->CopySelection();
      EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "raw m2");
      c->HandleKey(Qt::Key_Down, {});
      EXPECT_EQ(c->Selection().SelIndex, 3);
    }
  }
}

TEST_F(MessageConsole, ClearEmptiesEverything) {
  TRawMessages store(1000);
  auto c = Make(&store);
  AddMany(store, *c, 300);
  ASSERT_TRUE(Ticked(*c, 0));
  Click(*c, 1);
  ASSERT_NE(c->FormMessageInfo()->DocViewer()->Text(), "");
  c->ClearMessages();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_TRUE(c->ViewMessages().empty());
  EXPECT_EQ(c->CellText(0, kDescription), "");
  EXPECT_EQ(c->Selection().SelIndex, -1);
  EXPECT_EQ(c->SelectedMessage(), nullptr);
  EXPECT_EQ(c->Scroll().Minimum(), 0);
  EXPECT_EQ(c->Scroll().Maximum(), 5);
  EXPECT_EQ(c->Scroll().Position(), 0);
  EXPECT_FALSE(c->SBMessages()->isVisible());
  EXPECT_EQ(c->FormMessageInfo()->DocViewer()->Text(), "");
  // Nothing selected, nothing to select with a key on an empty store.
  c->HandleKey(Qt::Key_Down, {});
  EXPECT_EQ(c->Selection().SelIndex, -1);
}

TEST_F(MessageConsole, ListModeReplacesRowsInPlaceAndSortKeepsSelection) {
  TListMessages list(1000);
  auto c = Make(&list, true);
  for (int s = 1; s <= 5; ++s) Add(list, *c, "first from " + std::to_string(s), "127250", std::to_string(s), 0.1);
  ASSERT_TRUE(Ticked(*c, 0));
  EXPECT_EQ(c->CellText(2, kDescription), "first from 3");
  Click(*c, 2);
  const IRawMessagePtr selected = c->SelectedMessage();
  ASSERT_NE(selected, nullptr);
  int ticks = c->TickCount();
  Add(list, *c, "second from 3", "127250", "3", 0.1);
  ASSERT_TRUE(Ticked(*c, ticks));
  EXPECT_EQ(c->CellText(2, kDescription), "second from 3");
  EXPECT_EQ(c->SelectedMessage()->GetRawString(), "raw second from 3");  // the selection follows its kind
  EXPECT_EQ(c->Selection().SelIndex, 2);

  // Sort by source (column 3) descending on the second click: the selected kind stays selected.
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, c->Grid()->CellRect(3, 0).center());
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, c->Grid()->CellRect(3, 0).center());
  EXPECT_EQ(c->CellText(0, 3), "5");
  EXPECT_EQ(c->Selection().SelIndex, 2);
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, c->Grid()->CellRect(3, 0).center());
  EXPECT_EQ(c->CellText(0, 3), "1");
}

// A press of any button on the header row is a header click: in the message list the right and the middle
// button sort as the left one does, and the selected kind stays selected.
TEST_F(MessageConsole, ARightPressOnTheHeaderSorts) {
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button == Qt::RightButton ? "right" : "middle");
    TListMessages list(1000);
    auto c = Make(&list, true);
    for (int s = 1; s <= 5; ++s) Add(list, *c, "from " + std::to_string(s), "127250", std::to_string(s), 0.1);
    ASSERT_TRUE(Ticked(*c, 0));
    Click(*c, 2);
    ASSERT_EQ(c->CellText(0, 3), "1");
    // Source (column 3): ascending, then descending.
    QTest::mouseClick(c->Grid(), button, {}, c->Grid()->CellRect(3, 0).center());
    QTest::mouseClick(c->Grid(), button, {}, c->Grid()->CellRect(3, 0).center());
    EXPECT_EQ(c->CellText(0, 3), "5") << "the press on the header did not sort";
    EXPECT_EQ(c->Selection().SelIndex, 2);
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "from 3");
  }
}

// A press on no message (the header, or a row past the last message) leaves no clicked message behind:
// "Show details..." from the menu it opens shows the selected message, not a row pressed earlier.
TEST_F(MessageConsole, APressOnNoMessageLeavesNoClickedMessage) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    bool header;  // else the row past the last message
  } cases[] = {
      {"right press on the header", Qt::RightButton, true},
      {"middle press on the header", Qt::MiddleButton, true},
      {"left press on the header", Qt::LeftButton, true},
      {"right press past the last message", Qt::RightButton, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRawMessages store(1000);
    auto c = Still(store, 4);
    c->ExtScroll(-100);
    Click(*c, 1);
    QTest::mouseClick(c->Grid(), Qt::RightButton, {}, RowPoint(*c, 3));
    ASSERT_NE(c->ClickedMessage(), nullptr);
    const QPoint at = k.header ? QPoint(30, c->Grid()->RowRect(0).center().y()) : RowPoint(*c, 5);
    QTest::mouseClick(c->Grid(), k.button, {}, at);
    EXPECT_EQ(c->ClickedMessage(), nullptr) << "still " << c->ClickedMessage()->GetDescription();
    c->ActionByName("ActionShowDetails")->trigger();
    EXPECT_TRUE(test::WaitUntil([&] {
      return c->FormMessageInfo()->DocViewer()->Text().find("m1") != std::string::npos;
    })) << "\"Show details...\" shows:\n" << c->FormMessageInfo()->DocViewer()->Text();
  }
}

// Two quick presses on a header cell are two header clicks: the first sorts by "Source" ascending, the second
// reverses it, as two slower clicks do; the information window stays closed. Two ways of delivering the double
// click: the event stream a widget gets from the platform (press, release, double click, release) and the window
// system's own path through the window. (QTest's widget helper sends no press before the double click.)
TEST_F(MessageConsole, ADoubleClickOnTheHeaderIsTwoHeaderClicks) {
  enum class Way { Events, Window };
  const std::pair<Way, const char*> ways[] = {{Way::Events, "widget events"}, {Way::Window, "window"}};
  for (const auto& [way, name] : ways) {
    SCOPED_TRACE(name);
    TListMessages list(1000);
    auto c = Make(&list, true);
    c->FormMessageInfo()->SetDockedShow(false, false);
    c->FormMessageInfo()->hide();
    for (int s : {3, 1, 5, 2, 4}) Add(list, *c, "from " + std::to_string(s), "127250", std::to_string(s), 0.1);
    ASSERT_TRUE(Ticked(*c, 0));
    Click(*c, 1);
    ASSERT_EQ(c->CellText(0, 3), "3") << "arrival order";
    const QPoint at = c->Grid()->CellRect(3, 0).center();
    switch (way) {
      case Way::Events: {
        const QPointF global = c->Grid()->mapToGlobal(QPointF(at));
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
          QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
          QApplication::sendEvent(c->Grid(), &e);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        break;
      }
      case Way::Window:
        QTest::mouseDClick(c->window()->windowHandle(), Qt::LeftButton, {}, c->Grid()->mapTo(c->window(), at));
        break;
    }
    QTest::qWait(50);
    EXPECT_EQ(c->CellText(0, 3), "5") << "the double click on \"Source\" did not sort twice (\"1\": once)";
    ASSERT_TRUE(c->SelectedMessage());
    EXPECT_EQ(c->SelectedMessage()->GetDescription(), "from 1") << "the selected kind did not stay selected";
    EXPECT_FALSE(c->FormMessageInfo()->isVisible()) << "the double click on the header opened the page";
  }
}

// The plain console keeps its order on a header click; the row that was selected no longer shows as selected
// and there is nothing left to copy.
TEST_F(MessageConsole, AHeaderClickInThePlainConsoleLeavesNoRowSelected) {
  TRawMessages store(100);
  auto c = Still(store, 4);
  Click(*c, 2);
  ASSERT_EQ(c->Selection().SelIndex, 2);
  ASSERT_TRUE(c->ActionByName("ActionCopy")->isEnabled());
  QTest::mouseClick(c->Grid(), Qt::LeftButton, {}, c->Grid()->CellRect(3, 0).center());
  EXPECT_EQ(c->CellText(0, kDescription), "m0");
  EXPECT_EQ(c->CellText(2, kDescription), "m2");
  EXPECT_EQ(c->Selection().SelIndex, -1);
  EXPECT_FALSE(c->ActionByName("ActionCopy")->isEnabled());
}

// After "Show details" the page of the selected message comes back when the console is activated again: an
// undocked page shortly after the activation, not during it; a docked one never as a window of its own.
TEST_F(MessageConsole, ActivationBringsBackTheUndockedPageShortlyAfterwards) {
  QWidget other;
  other.resize(300, 200);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  TRawMessages store(100);
  auto c = Still(store, 5);
  TFormMessageInfo* info = c->FormMessageInfo();
  const auto activate = [](QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  for (const bool docked : {false, true}) {
    SCOPED_TRACE(docked ? "docked" : "undocked");
    info->SetDockedShow(docked, false);
    ASSERT_TRUE(activate(c.get()));
    // A double click: its first click selects the row, the second opens the page ("Show details").
    Click(*c, 2);
    QTest::mouseDClick(c->Grid(), Qt::LeftButton, {}, RowPoint(*c, 2));
    ASSERT_NE(c->SelectedMessage(), nullptr);
    EXPECT_EQ(info->isVisible(), !docked);
    ASSERT_TRUE(activate(&other));
    c->HideMessageInfo();
    ASSERT_FALSE(info->isVisible());

    ASSERT_TRUE(activate(c.get()));
    EXPECT_FALSE(info->isVisible()) << "shown while the console was being activated";
    QTimer* pending = c->findChild<QTimer*>("TimerInfoActivate");
    ASSERT_NE(pending, nullptr);
    if (docked) {
      ASSERT_TRUE(test::WaitUntil([&] { return !pending->isActive(); }));
      QCoreApplication::processEvents();
      EXPECT_FALSE(info->isVisible());
      EXPECT_NE(info->DocViewer()->Text().find("m2"), std::string::npos);  // the page stays in its panel
    } else {
      EXPECT_TRUE(test::WaitUntil([&] { return info->isVisible(); }));
      EXPECT_NE(info->DocViewer()->Text().find("m2"), std::string::npos);
    }
  }
}

// The pixels a user sees, read back from a grab by an independent reader.
// The colour a user sees at the far right of a data row's last cell, where no text reaches, as the grid paints it.
QColor RowColour(TFormMessageConsole& c, int dataRow) {
  const QImage img = c.Grid()->grab().toImage();
  const QRect r = c.Grid()->RowRect(dataRow + 1);
  return img.pixelColor(r.right() - 3, r.center().y());
}

// The same place as the window shows it now, without painting afresh.
QColor OnScreenRowColour(TFormMessageConsole& c, int dataRow) {
  const QRect r = c.Grid()->RowRect(dataRow + 1);
  const QPoint at = c.Grid()->mapTo(c.window(), QPoint(r.right() - 3, r.center().y()));
  const QImage img = c.window()->windowHandle()->screen()->grabWindow(c.window()->winId()).toImage();
  return img.pixelColor(at);
}

// The followed message, once selected, is drawn as the selection, not gray.
TEST_F(MessageConsole, ASelectedFollowedMessageIsDrawnAsSelected) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  c->SetFollowMessage(test::TestMsg("k", "129025", "7"));
  for (int i = 0; i < 6; ++i) Add(store, *c, "m" + std::to_string(i), i == 3 ? "129025" : "130306", i == 3 ? "7" : "1");
  ASSERT_TRUE(Ticked(*c, 0));
  c->ExtScroll(-100);
  ASSERT_EQ(c->CellText(3, kDescription), "m3");
  EXPECT_EQ(RowColour(*c, 3), QColor(128, 128, 128)) << "followed, not selected: gray";
  Click(*c, 3);
  EXPECT_EQ(RowColour(*c, 3), c->palette().color(QPalette::Active, QPalette::Highlight));
  c->SetFollowMessage(nullptr);
}

// In list mode the slow repaint alone turns a stale entry silver on screen: no traffic, no click.
TEST_F(MessageConsole, TheSlowRepaintTurnsAStaleEntrySilverOnScreen) {
  test::FakeClock clock;
  test::ScopedProcessClock scoped(clock);
  TListMessages list(1000);
  auto c = Make(&list, true);
  Add(list, *c, "one second", "127250", "1", 1.0);
  ASSERT_TRUE(Ticked(*c, 0));
  c->findChild<QTimer*>("TimerInvalidate")->setInterval(20);
  QTest::qWait(100);
  EXPECT_EQ(OnScreenRowColour(*c, 0), QColor(Qt::white));
  clock.Advance(4.5);
  EXPECT_TRUE(test::WaitUntil([&] { return OnScreenRowColour(*c, 0) == QColor(192, 192, 192); }))
      << "the stale entry is not silver on screen";
}

// The header's captions are bold; texts start 4 pixels right of the cell's left edge.
TEST_F(MessageConsole, BoldHeaderAndTextFourPixelsIn) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  Add(store, *c, "Description");  // the same word as the column's caption
  ASSERT_TRUE(Ticked(*c, 0));
  c->ExtScroll(-100);
  const QImage img = c->Grid()->grab().toImage();
  auto ink = [&](const QRect& r, int& firstX) {
    int n = 0;
    firstX = -1;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
        if (qGray(img.pixel(x, y)) < 128) {
          ++n;
          if (firstX < 0) firstX = x - r.left();
        }
    return n;
  };
  int headerX = -1, rowX = -1;
  const int header = ink(c->Grid()->CellRect(kDescription, 0), headerX);
  const int row = ink(c->Grid()->CellRect(kDescription, 1), rowX);
  EXPECT_GT(header, row * 6 / 5) << "the caption is not bold: " << header << " dark pixels against " << row;
  EXPECT_GE(rowX, 4);
  EXPECT_LE(rowX, 5) << "the text does not start 4 pixels in";
}

// What the grid paints as selected and what a screen reader is told is selected agree, row by row, for each way
// of selecting.
TEST_F(MessageConsole, TheGridAndTheReaderAgreeOnTheSelection) {
  const struct {
    const char* name;
    std::function<void(TFormMessageConsole&)> act;
    std::vector<int> rows;  // the rows on screen drawn as selected
  } cases[] = {
      {"a click", [](TFormMessageConsole& c) { Click(c, 3); }, {3}},
      {"a range down", [](TFormMessageConsole& c) { Click(c, 2); Click(c, 6, Qt::ShiftModifier); }, {2, 3, 4, 5, 6}},
      {"a range up", [](TFormMessageConsole& c) { Click(c, 6); Click(c, 2, Qt::ShiftModifier); }, {2, 3, 4, 5, 6}},
      {"select all",
       [](TFormMessageConsole& c) {
         Click(c, 4);
         c.ActionByName("ActionSelectAll")->trigger();
       },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"select all with nothing selected",
       [](TFormMessageConsole& c) { c.ActionByName("ActionSelectAll")->trigger(); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"Down after a range",
       [](TFormMessageConsole& c) {
         Click(c, 2);
         Click(c, 5, Qt::ShiftModifier);
         c.HandleKey(Qt::Key_Down, {});
       },
       {3}},
      {"Alt+Home on a range",
       [](TFormMessageConsole& c) {
         Click(c, 6);
         Click(c, 2, Qt::ShiftModifier);
         c.HandleKey(Qt::Key_Home, Qt::AltModifier);
       },
       {2, 3, 4, 5, 6}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRawMessages store(1000);
    auto c = Still(store, 12);
    c->ExtScroll(-100);
    ASSERT_GE(c->VisibleLines(), 12);
    k.act(*c);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c->Grid());
    ASSERT_TRUE(a && a->tableInterface());
    QAccessibleTableInterface* t = a->tableInterface();
    const QColor hl = c->palette().color(QPalette::Active, QPalette::Highlight);
    const QList<int> told = t->selectedRows();
    for (int row = 0; row < 12; ++row) {
      const bool want = std::find(k.rows.begin(), k.rows.end(), row) != k.rows.end();
      EXPECT_EQ(RowColour(*c, row) == hl, want) << "row " << row << " drawn";
      EXPECT_EQ(t->isRowSelected(row), want) << "row " << row << " told";
      EXPECT_EQ(told.contains(row), want) << "row " << row << " in the selected rows";
    }
  }
}

class ConsolePixels : public MessageConsole {
 protected:
  void SetUp() override {
    Width = 1500;  // the description column beside the docked information panel
    python = test::PythonWith("PIL");
    if (python.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is not installed";
  }
  struct Cell {
    int r, g, b, darkest, lightest;
  };
  std::vector<Cell> Read(QWidget* w, const std::vector<QRect>& rects, const std::string& name) {
    const std::string png = (dir.Path() / (name + ".png")).string();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(png)));
    // TW_KEEP_GRABS names a folder to keep the pictures in for looking at, with the whole window beside.
    if (const char* keep = std::getenv("TW_KEEP_GRABS")) {
      w->grab().save(QString::fromUtf8(keep) + "/" + QString::fromStdString(name) + ".png");
      w->window()->grab().save(QString::fromUtf8(keep) + "/" + QString::fromStdString(name) + "_window.png");
    }
    std::string input;
    for (const QRect& r : rects)
      input += std::to_string(r.left()) + " " + std::to_string(r.top()) + " " + std::to_string(r.right()) + " " +
               std::to_string(r.bottom() + 1) + "\n";
    const std::string in = (dir.Path() / (name + ".txt")).string();
    FILE* f = std::fopen(in.c_str(), "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
    const std::string cmd = python + " " + (test::TestDataDir() / "read_cells.py").string() + " " + png + " < " + in;
    std::vector<Cell> cells;
    FILE* p = popen(cmd.c_str(), "r");
    Cell c{};
    while (p && std::fscanf(p, "%d %d %d %d %d", &c.r, &c.g, &c.b, &c.darkest, &c.lightest) == 5) cells.push_back(c);
    if (p) pclose(p);
    EXPECT_EQ(cells.size(), rects.size());
    return cells;
  }
  std::string python;
  test::TempDir dir;
};

// Every row, the header row too, is drawn on white with black text unless a rule below colours it. Highlights
// are set as a user sets them: a right click on a row, "Highlight this" and a colour picked in the dialog.
TEST_F(ConsolePixels, SelectionFollowedAndHighlightColours) {
  TRawMessages store(1000);
  auto c = Make(&store);
  c->ActionAutoScroll()->setChecked(false);
  c->ClearHighlights();
  const IRawMessagePtr kind = test::TestMsg("k", "129025", "7");
  c->SetFollowMessage(kind);
  // Each row a kind of its own (the sender tells them apart), so that a highlight colours one row.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"plain", "1"}, {"white", "2"}, {"blue", "3"}, {"selected", "4"}, {"followed", "7"}, {"after", "5"}};
  for (const auto& [text, sender] : rows) Add(store, *c, text, text == "followed" ? "129025" : "130306", sender);
  ASSERT_TRUE(Ticked(*c, 0));
  c->ExtScroll(-100);
  auto highlight = [&](int dataRow, QColor colour) {
    QTest::mouseClick(c->Grid(), Qt::RightButton, {}, RowPoint(*c, dataRow));
    c->UpdateActions();
    QAction* action = c->ActionByName("ActionHighlightThis");
    ASSERT_TRUE(action->isEnabled());
    test::AnswerModalDialogs answer([&](QWidget* w) {
      auto* d = qobject_cast<QColorDialog*>(w);
      ASSERT_TRUE(d);
      d->setCurrentColor(colour);
      d->accept();
    });
    action->trigger();
  };
  highlight(1, QColor(255, 255, 255));
  highlight(2, QColor(0, 0, 128));  // dark blue
  ASSERT_EQ(c->Highlights().Count(), 2);
  Click(*c, 3);
  c->RefreshView(0, true);
  QTest::qWait(20);
  auto desc = [&](int row) { return c->Grid()->CellRect(kDescription, row + 1).adjusted(1, 1, -1, -1); };
  const auto cells = Read(c->Grid(), {desc(0), desc(1), desc(2), desc(3), desc(4), desc(-1)}, "console");
  c->ClearHighlights();
  ASSERT_EQ(cells.size(), 6u);
  const QColor hl = c->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(std::tie(cells[0].r, cells[0].g, cells[0].b), std::make_tuple(255, 255, 255));  // no highlight: white
  EXPECT_LT(cells[0].darkest, 100);
  EXPECT_EQ(std::tie(cells[1].r, cells[1].g, cells[1].b), std::make_tuple(255, 255, 255));
  EXPECT_LT(cells[1].darkest, 100);  // dark text on white
  EXPECT_EQ(std::tie(cells[2].r, cells[2].g, cells[2].b), std::make_tuple(0, 0, 128));
  EXPECT_GT(cells[2].lightest, 200);  // light text on dark blue
  EXPECT_EQ(std::tie(cells[3].r, cells[3].g, cells[3].b), std::make_tuple(hl.red(), hl.green(), hl.blue()));
  EXPECT_EQ(std::tie(cells[4].r, cells[4].g, cells[4].b), std::make_tuple(128, 128, 128));  // followed: gray
  // The header's "Description" caption: black on white.
  EXPECT_EQ(std::tie(cells[5].r, cells[5].g, cells[5].b), std::make_tuple(255, 255, 255));
  EXPECT_LT(cells[5].darkest, 60);
}

// A list entry turns silver 4 periods after its last update, and any entry with a period after 80 s; period 0
// never does. Ages run on the fake clock; the slow repaint shows them without traffic.
TEST_F(ConsolePixels, StaleListEntriesTurnSilver) {
  test::FakeClock clock;
  test::ScopedProcessClock scoped(clock);
  TListMessages list(1000);
  auto c = Make(&list, true);
  const IRawMessagePtr first = Add(list, *c, "one second", "127250", "1", 1.0);
  Add(list, *c, "half minute", "127251", "1", 30.0);
  Add(list, *c, "no period", "127252", "1", 0.0);
  ASSERT_TRUE(Ticked(*c, 0));
  // A highlight on the first entry (red) gives way to its staleness: stale is silver whatever highlights it.
  c->Highlights().Add(*first, 0x0000FF);
  c->findChild<QTimer*>("TimerInvalidate")->setInterval(20);
  auto desc = [&](int row) { return c->Grid()->CellRect(kDescription, row + 1).adjusted(1, 1, -1, -1); };
  auto backgrounds = [&](const std::string& name) {
    QTest::qWait(60);  // a few slow repaints
    std::vector<int> greys;
    for (const Cell& cell : Read(c->Grid(), {desc(0), desc(1), desc(2)}, name)) greys.push_back(cell.r);
    return greys;
  };
  EXPECT_EQ(backgrounds("fresh"), (std::vector<int>{255, 255, 255}));
  clock.Advance(4.5);
  EXPECT_EQ(backgrounds("after4s"), (std::vector<int>{192, 255, 255}));
  clock.Advance(80);
  EXPECT_EQ(backgrounds("after84s"), (std::vector<int>{192, 192, 255}));
  c->ClearHighlights();
}

}  // namespace
}  // namespace tidewell
