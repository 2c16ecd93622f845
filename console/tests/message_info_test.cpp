#include "console/message_info.h"
#include "console/message_info_window.h"
#include "console/tests/console_viewer.h"
#include "node/n2k_devices.h"
#include "node/ui/form_device_list.h"
#include "node/ui/ui_services.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "testsupport/fake_clock.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace message_info_test {
namespace {

std::string Page(const std::string& text, int paragraphs = 1) {
  std::string page = "<html><body>";
  for (int i = 0; i < paragraphs; ++i) page += "<p>" + text + " line " + std::to_string(i) + "</p>";
  return page + "</body></html>";
}

TGetMessagesInfoCB2 Writes(const std::string& page) {
  return [page](std::string& s) { s += page; };
}

// An info item that adds two entries of its own to the popup.
class TTestInfoItem : public IInfoItem {
 public:
  void GetAsHtml(std::string* s) override { *s += Page("device " + std::to_string(++Pages)); }
  void FillPopup(QMenu* popup) override {
    for (const char* caption : {"Request info", "Rename"}) {
      QAction* a = popup->addAction(caption);
      a->setProperty(kInfoItemTagProperty, 1);
    }
  }
  void SetPosRefControl(QWidget* c) override { Ref = c; }
  int Pages = 0;
  QWidget* Ref = nullptr;
};

// The pages show in the program's viewer control.
class MessageInfo : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() { test::UseProgramViewer(); }
  MessageInfo() : scoped(clock) {}
  test::SettingsSandbox box;
  test::FakeClock clock;
  test::ScopedProcessClock scoped;
  QWidget owner;
};

TEST_F(MessageInfo, HtmlPageLoadsAndShowsOnlyWhenAsked) {
  TFormMessageInfo info(&owner);
  info.AddHtml(false, Writes(Page("first")));
  EXPECT_TRUE(info.HtmlVisible());
  EXPECT_NE(info.DocViewer()->Text().find("first line 0"), std::string::npos);
  EXPECT_FALSE(info.isVisible());
  info.AddHtml(true, Writes(Page("second")));
  EXPECT_TRUE(info.isVisible());
  EXPECT_NE(info.DocViewer()->Text().find("second"), std::string::npos);
  info.Clear();
  EXPECT_EQ(info.DocViewer()->Text(), "");
}

TEST_F(MessageInfo, TextPagesGetTabStops) {
  TFormMessageInfo info(&owner);
  info.AddInfo({"a\tb\tc", "second"}, false);
  EXPECT_FALSE(info.HtmlVisible());
  EXPECT_EQ(info.RichEdit()->toPlainText().toStdString(), "a\tb\tc\nsecond");
  const QList<QTextOption::Tab> tabs = info.RichEdit()->document()->defaultTextOption().tabs();
  ASSERT_EQ(tabs.size(), 2);
  EXPECT_EQ(tabs[0].position, 15);
  EXPECT_EQ(tabs[1].position, 150);
  info.AddInfo(false, TGetMessagesInfoCB2([](std::string& s) { s = "x\ty\nz"; }));
  EXPECT_EQ(info.RichEdit()->document()->defaultTextOption().tabs().size(), 2);
  EXPECT_EQ(info.RichEdit()->textCursor().position(), 0);
}

// The last of a burst is shown at the end of the pacing window, not dropped.
TEST_F(MessageInfo, SecondUpdateWithinQuarterSecondIsDeferredNotDropped) {
  TFormMessageInfo info(&owner);
  info.SelectHtml();
  info.show();
  info.UpdateHtml(false, Writes(Page("one")));
  ASSERT_TRUE(test::WaitUntil([&] { return info.DocViewer()->Text().find("one") != std::string::npos; }));
  clock.Advance(0.1);
  info.UpdateHtml(false, Writes(Page("two")));
  // The clock stands still inside the window: however many ticks pass, page one stays.
  QTest::qWait(200);
  EXPECT_NE(info.DocViewer()->Text().find("one"), std::string::npos);
  EXPECT_TRUE(info.UpdatePending());
  clock.Advance(0.15);  // 0.25 s after the first load
  EXPECT_TRUE(test::WaitUntil([&] { return info.DocViewer()->Text().find("two") != std::string::npos; }));
  EXPECT_FALSE(info.UpdatePending());
}

// A page scrolled half-way down, with a selection, reloaded: the reader's place, caret and selection stay,
// and the part shown is the same text.
TEST_F(MessageInfo, RefreshKeepsScrollCaretAndSelectionAndWaitsForTheMouse) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  info.AddHtml(false, Writes(Page("old", 200)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
  IHtmlView* v = info.DocViewer();
  htmlview::TDocViewer& viewer = test::Viewer(info);
  viewer.SetVScrollBarPosition(viewer.VScrollBarRange() / 2);
  const int scrolled = viewer.VScrollBarPosition();
  ASSERT_GT(scrolled, 0);
  const int position = v->Position();
  v->SetSelStart(40);
  v->SetSelLength(12);
  const std::string selected = QString::fromStdU16String(viewer.SelText()).toStdString();
  // Twelve positions across a paragraph end: the copy holds the blank line between the two paragraphs.
  ASSERT_EQ(QString::fromStdString(selected).remove("\r\n").size(), 11) << selected;
  clock.Advance(1);
  info.UpdateHtml(false, Writes(Page("new", 200)));
  ASSERT_TRUE(test::WaitUntil([&] { return v->Text().find("new") != std::string::npos; }));
  EXPECT_EQ(v->Position(), position);
  EXPECT_EQ(viewer.VScrollBarPosition(), scrolled);
  EXPECT_EQ(v->SelStart(), 40);
  EXPECT_EQ(v->SelLength(), 12);
  EXPECT_EQ(v->CaretPos(), 40);
  // The same place of the new page is selected ("old" became "new").
  EXPECT_EQ(QString::fromStdU16String(viewer.SelText()).toStdString(),
            QString::fromStdString(selected).replace("old", "new").toStdString());

  // A button held in the view: the refresh waits until it is released.
  QWidget* panel = test::ViewerPaintPanel(info);
  ASSERT_NE(panel, nullptr);
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 20));
  clock.Advance(1);
  info.UpdateHtml(false, Writes(Page("third", 200)));
  QTest::qWait(200);
  EXPECT_EQ(v->Text().find("third"), std::string::npos);
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(test::WaitUntil([&] { return v->Text().find("third") != std::string::npos; }));
}

// The second press of a double click holds the button in the view as the first did: the refresh waits until it
// is released, and the word the double click selected stays selected.
TEST_F(MessageInfo, ADoubleClickHeldWaitsForItsRelease) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  info.AddHtml(false, Writes(Page("alpha", 50)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
  IHtmlView* v = info.DocViewer();
  htmlview::TDocViewer& viewer = test::Viewer(info);
  QWidget* panel = test::ViewerPaintPanel(info);
  ASSERT_NE(panel, nullptr);
  // As the platform delivers a double click: press, release, then the second press as a double click.
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    const QPointF at(20, 20);
    QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  EXPECT_EQ(QString::fromStdU16String(viewer.SelText()).toStdString(), "alpha");
  clock.Advance(1);
  info.UpdateHtml(false, Writes(Page("bravo", 50)));
  QTest::qWait(200);
  EXPECT_EQ(v->Text().find("bravo"), std::string::npos);
  EXPECT_TRUE(info.UpdatePending());
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_TRUE(test::WaitUntil([&] { return v->Text().find("bravo") != std::string::npos; }));
  EXPECT_EQ(QString::fromStdU16String(viewer.SelText()).toStdString(), "bravo");
}

// Gestures whose release the viewer never reports as a mouse-up: the popup menu opened by a right press takes
// the release, and the release that ends a middle-button scroll is the viewer's own. Once the button is up, the
// page refreshes again.
TEST_F(MessageInfo, RefreshComesBackAfterAPopupMenuOrAMiddleButtonScroll) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  info.AddHtml(false, Writes(Page("start", 80)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
  info.activateWindow();
  IHtmlView* v = info.DocViewer();
  QWidget* panel = test::ViewerPaintPanel(info);
  ASSERT_NE(panel, nullptr);
  QWindow* window = info.windowHandle();
  const QPoint at = panel->mapTo(&info, QPoint(20, 20));
  const struct {
    const char* gesture;
    std::function<void()> run;
  } cases[] = {
      {"right click, menu closed with nothing chosen",
       [&] {
         // Through the window, as the platform delivers it: the menu opens on the press.
         QTest::mousePress(window, Qt::RightButton, {}, at);
         QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         ASSERT_NE(menu, nullptr);
         EXPECT_EQ(menu->objectName(), "PopupMenuHtml");
         QTest::mouseRelease(window, Qt::RightButton, {}, at);
         QTest::keyClick(menu, Qt::Key_Escape);
         ASSERT_TRUE(test::WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
       }},
      {"middle button dragged down and released",
       [&] {
         QTest::mousePress(panel, Qt::MiddleButton, {}, QPoint(20, 20));
         QTest::mouseMove(panel, QPoint(20, 60));
         QTest::qWait(150);
         QTest::mouseRelease(panel, Qt::MiddleButton, {}, QPoint(20, 60));
       }},
  };
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    c.run();
    const std::string word = "page" + std::to_string(++page);
    clock.Advance(1);
    info.UpdateHtml(false, Writes(Page(word, 80)));
    EXPECT_TRUE(test::WaitUntil([&] { return v->Text().find(word + " line") != std::string::npos; }));
    EXPECT_FALSE(info.UpdatePending());
  }
}

// A selection dragged from left to right (the caret at its end) outlives the refreshes of a page that keeps
// changing: Ctrl+C afterwards copies the same place of the new page (words of the same length here).
TEST_F(MessageInfo, SelectionDraggedForwardSurvivesARefreshAndCopies) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  info.AddHtml(false, Writes(Page("old", 200)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
  info.activateWindow();
  IHtmlView* v = info.DocViewer();
  QWidget* panel = test::ViewerPaintPanel(info);
  ASSERT_NE(panel, nullptr);
  panel->setFocus();
  auto copy = [&] {
    QApplication::clipboard()->clear();
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text().toStdString();
  };
  auto refresh = [&](const std::string& word) {
    clock.Advance(1);
    info.UpdateHtml(false, Writes(Page(word, 200)));
    return test::WaitUntil([&] { return v->Text().find(word + " line") != std::string::npos; });
  };

  // Dragged across the first line, left to right.
  const QPoint from(4, 20), to(90, 20);
  QTest::mousePress(panel, Qt::LeftButton, {}, from);
  QTest::mouseMove(panel, QPoint(40, 20));
  QTest::mouseMove(panel, to);
  QTest::mouseRelease(panel, Qt::LeftButton, {}, to);
  const std::string dragged = copy();
  ASSERT_NE(dragged.find("old"), std::string::npos) << dragged;
  ASSERT_TRUE(refresh("new"));
  EXPECT_EQ(copy(), QString::fromStdString(dragged).replace("old", "new").toStdString());
  ASSERT_TRUE(refresh("now"));
  EXPECT_EQ(copy(), QString::fromStdString(dragged).replace("old", "now").toStdString());
}

TEST_F(MessageInfo, TextRefreshKeepsSelectionAndFirstLine) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back("line " + std::to_string(i));
  info.AddInfo(lines, false);
  QTextCursor c = info.RichEdit()->textCursor();
  c.setPosition(30);
  c.setPosition(35, QTextCursor::KeepAnchor);
  info.RichEdit()->setTextCursor(c);
  info.RichEdit()->verticalScrollBar()->setValue(40);
  lines[50] = "line 5X";
  info.UpdateInfo(lines, false);
  EXPECT_EQ(info.RichEdit()->document()->findBlockByNumber(50).text().toStdString(), "line 5X");
  EXPECT_EQ(info.RichEdit()->textCursor().selectionStart(), 30);
  EXPECT_EQ(info.RichEdit()->textCursor().selectionEnd(), 35);
  EXPECT_EQ(info.RichEdit()->verticalScrollBar()->value(), 40);
}

// A text page written into the stream and refreshed by the timer: the reader keeps the lines shown at the top and
// the selection, and sees the new text.
TEST_F(MessageInfo, StreamTextRefreshKeepsTheLinesShownAndTheSelection) {
  TFormMessageInfo info(&owner);
  info.resize(400, 200);
  info.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
  auto page = [](const std::string& word) {
    return [word](std::string& s) {
      for (int i = 0; i < 200; ++i) s += word + " " + std::to_string(i) + "\n";
    };
  };
  info.AddInfo(false, TGetMessagesInfoCB2(page("old")));
  QTextEdit* edit = info.RichEdit();
  ASSERT_TRUE(test::WaitUntil([&] { return edit->verticalScrollBar()->maximum() > 0; }));
  QTextCursor c = edit->textCursor();
  c.setPosition(30);
  c.setPosition(36, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
  auto topLine = [&] { return edit->cursorForPosition(QPoint(4, 4)).block().text().toStdString(); };
  const std::string top = topLine();
  ASSERT_NE(top, "old 0");
  clock.Advance(1);
  info.UpdateInfo(false, TGetMessagesInfoCB2(page("new")));
  ASSERT_TRUE(test::WaitUntil([&] { return edit->document()->firstBlock().text() == "new 0"; }));
  QApplication::processEvents();
  EXPECT_EQ(topLine(), QString::fromStdString(top).replace("old", "new").toStdString());
  EXPECT_EQ(edit->textCursor().selectionStart(), 30);
  EXPECT_EQ(edit->textCursor().selectionEnd(), 36);
}

TEST_F(MessageInfo, DockingMovesThePanelAndKeepsThePage) {
  TFormMessageInfo info(&owner);
  // Without a dock parent only the check changes.
  info.SetDocked(true);
  EXPECT_TRUE(info.Docked());
  EXPECT_EQ(info.PanelBackground()->parentWidget(), &info);
  info.SetDocked(false);

  QWidget dock;
  new QVBoxLayout(&dock);
  dock.resize(300, 300);
  dock.show();
  int changes = 0;
  info.SetOnDockingChanged([&] { ++changes; });
  info.SetDockParent(&dock);
  EXPECT_TRUE(info.ActionDocked()->isVisible());
  info.SetDocked(false);
  EXPECT_EQ(info.PanelBackground()->parentWidget(), &info);
  EXPECT_TRUE(info.isVisible());
  info.AddHtml(false, Writes(Page("kept", 200)));
  test::Viewer(info).SetVScrollBarPosition(500);
  const int position = info.DocViewer()->Position();
  ASSERT_GT(position, 0);

  info.SetDocked(true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(info.PanelBackground()->parentWidget(), &dock);
  EXPECT_FALSE(info.isVisible());
  EXPECT_NE(info.DocViewer()->Text().find("kept line 199"), std::string::npos);
  EXPECT_EQ(info.DocViewer()->Position(), position);

  info.SetDockedShow(false, false);
  EXPECT_EQ(info.PanelBackground()->parentWidget(), &info);
  EXPECT_FALSE(info.isVisible());
  EXPECT_EQ(info.DocViewer()->Position(), position);

  info.SetDockParent(nullptr);
  EXPECT_FALSE(info.ActionDocked()->isVisible());
}

TEST_F(MessageInfo, PopupDoesNotDuplicateInfoItemEntries) {
  TFormMessageInfo info(&owner);
  auto item = std::make_shared<TTestInfoItem>();
  info.AddHtml(item, false);
  EXPECT_EQ(item->Pages, 1);
  EXPECT_NE(info.DocViewer()->Text().find("device 1"), std::string::npos);
  auto tagged = [&] {
    int n = 0;
    for (QAction* a : info.PopupMenuHtml()->actions())
      if (a->property(kInfoItemTagProperty).toInt() == 1) ++n;
    return n;
  };
  const qsizetype base = info.PopupMenuHtml()->actions().size();
  emit info.PopupMenuHtml()->aboutToShow();
  emit info.PopupMenuHtml()->aboutToShow();
  EXPECT_EQ(tagged(), 2);
  EXPECT_EQ(info.PopupMenuHtml()->actions().size(), base + 2);

  info.show();
  clock.Advance(1);
  info.UpdateHtml(false);  // refresh from the item
  EXPECT_TRUE(test::WaitUntil([&] { return info.DocViewer()->Text().find("device 2") != std::string::npos; }));
}

TEST_F(MessageInfo, CloseRefusedWhileDisabled) {
  TFormMessageInfo info(&owner);
  bool closed = false;
  info.SetOnClose([&] { closed = true; });
  info.show();
  info.SetDisableClose(true);
  EXPECT_FALSE(info.close());
  EXPECT_TRUE(info.isVisible());
  EXPECT_FALSE(closed);
  info.SetDisableClose(false);
  EXPECT_TRUE(info.close());
  EXPECT_TRUE(closed);
}

TEST_F(MessageInfo, CopyActsOnTheVisibleView) {
  TFormMessageInfo info(&owner);
  info.AddInfo({"plain text page"}, false);
  info.RichEdit()->selectAll();
  info.findChild<QAction*>("ActionCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "plain text page");
  info.AddHtml(false, Writes("<html><body><p>html page</p></body></html>"));
  info.findChild<QAction*>("ActionSelectAll")->trigger();
  info.findChild<QAction*>("ActionCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().trimmed().toStdString(), "html page");
}

TEST_F(MessageInfo, TheNodeWindowsReachItThroughTheSeam) {
  InstallConsoleMessageInfoWindow();
  std::unique_ptr<IMessageInfoWindow> window = CreateMessageInfoWindow(&owner);
  ASSERT_TRUE(window);
  auto item = std::make_shared<TTestInfoItem>();
  window->AddHtml(item, true);
  EXPECT_TRUE(window->Visible());
  auto* form = qobject_cast<TFormMessageInfo*>(window->Window());
  ASSERT_NE(form, nullptr);
  EXPECT_NE(form->DocViewer()->Text().find("device 1"), std::string::npos);
  EXPECT_EQ(form->InfoItem(), item);
  window->Clear();
  EXPECT_EQ(form->DocViewer()->Text(), "");
  window.reset();  // the window goes with its wrapper
  InstallMessageInfoWindowFactory({});
}

// The device list's floating info window comes back where the user left it, the next time the program runs.
TEST_F(MessageInfo, TheDeviceListsFloatingWindowKeepsItsPlace) {
  InstallConsoleMessageInfoWindow();
  struct Uninstall {
    ~Uninstall() { InstallMessageInfoWindowFactory({}); }
  } uninstall;
  TN2kDevices devices;
  const QRect placed(321, 234, 450, 300);
  std::string saved;  // the place with the window's frame, as the window reports it
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run == 1) box.Create();  // the next start reads the settings from their files
    auto list = std::make_unique<TFormDeviceList>(
        devices, [] { return 255; }, nullptr);
    list->show();
    IMessageInfoWindow* item = list->FormItemInfo();
    ASSERT_NE(item, nullptr);
    item->SetDockedShow(false, true);  // "Docked" unchecked: the window floats
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item->Window()));
    if (run == 0) {
      item->Window()->setGeometry(placed);
      const QWidget* w = item->Window();
      saved = std::to_string(w->x()) + "," + std::to_string(w->y()) + ",450,300";
    } else {
      EXPECT_EQ(item->Window()->geometry(), placed);
    }
    list.reset();
    EXPECT_EQ(ReadSetting("", "Pos", "FormMessageInfo", ""), saved);
  }
}

}  // namespace
}  // namespace message_info_test
}  // namespace tidewell
