// The main window's message windows: the message list and the message console opened at start-up as the options
// ask, filled by what Run sends (sentences on the NMEA 0183 pseudo-terminal); the recorded-message console from
// the Tools menu with a store of its own; captions following the main window; nothing registered once the window
// closed. Meanwhile the send timer sleeps between sentence sets.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>

#include "console/message_console.h"
#include "messages/list_messages.h"
#include "node/io_wiring.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/message_windows.h"
#include "testsupport/pty_pair.h"
#include "version_info.h"

namespace tidewell {
namespace {

class FormMainMessageWindowsTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

QAction* Action(QWidget& form, const char* name) {
  return form.findChild<QAction*>(name);
}

TEST_F(FormMainMessageWindowsTest, OpenedAtStartFilledByRunAndFromTheMenu) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetBool("OpenMessageListAtStart", true);
  options.SetBool("OpenMessageConsoleAtStart", true);
  options.SetBool("RecordSentNMEA0183", true);
  options.SetInt("MaxSavedMessages", 2000);
  {
    TFormMain form(options, "/tmp/m.ini", 50, [](const std::string&, const std::string&) {});
    TMainMessageWindows& windows = form.MessageWindows();
    EXPECT_EQ(windows.MessageConsole(), nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Both opened by the first show, registered where the roads find them.
    TFormMessageConsole* console = windows.MessageConsole();
    TFormMessageConsole* list = windows.MessageList();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(console->ListMode());
    EXPECT_TRUE(list->ListMode());
    EXPECT_EQ(MessageConsole.load(), static_cast<IMessageConsole*>(console));
    EXPECT_EQ(MessageListConsole.load(), static_cast<IMessageConsole*>(list));
    EXPECT_EQ(ListMessages.load(), windows.ListStore());
    // One store each: the console shows the shared store, the list its own list store.
    EXPECT_EQ(console->Messages(), &form.Engine().RawMessagesStore());
    EXPECT_EQ(list->Messages(), windows.ListStore());
    EXPECT_EQ(console->MaxMessages(), 2000);
    EXPECT_EQ(console->MaxHighLights(), 100);
    EXPECT_EQ(list->MaxHighLights(), 100);
    const std::string suffix = std::string(" (m.ini), ") + TW_VERSION_STRING;
    EXPECT_EQ(console->windowTitle().toStdString(), "Message console" + suffix);
    EXPECT_EQ(list->windowTitle().toStdString(), "Message list" + suffix);

    // Run (the delay) sends sentences; each is recorded into the console's store and the list keeps one per kind.
    ASSERT_TRUE(test::WaitUntil([&] { return form.CBRun()->isChecked(); }, 2000));
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, std::chrono::milliseconds(1));
          return windows.ListStore()->Count() >= 3 && console->TotalMessages() >= 10;
        },
        10000));
    EXPECT_LT(windows.ListStore()->Count(), form.Engine().RawMessagesStore().Count());
    // Between the sentence sets the send timer sleeps until the next is due, not a millisecond at a time.
    int longest = 0;
    for (int i = 0; i < 20; ++i) {
      QTest::qWait(7);
      longest = std::max(longest, form.TimerSendMessages().interval());
    }
    EXPECT_GT(longest, 10);
    EXPECT_LE(longest, 1000);

    // The same menu item again brings back the same window, also from a minimised state.
    console->showMinimized();
    Action(form, "ActionShowMessageConsole")->trigger();
    EXPECT_EQ(windows.MessageConsole(), console);
    EXPECT_FALSE(console->isMinimized());

    // The recorded-message console: a store of its own, its own filters, the options' capacity.
    ASSERT_NE(Action(form, "ActionLoadedMessages"), nullptr);
    EXPECT_TRUE(Action(form, "ActionLoadedMessages")->isEnabled());
    Action(form, "ActionLoadedMessages")->trigger();
    TFormMessageConsole* loaded = windows.LoadedMessages();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isVisible());
    EXPECT_NE(loaded->Messages(), &form.Engine().RawMessagesStore());
    EXPECT_FALSE(loaded->UseCommonFilters());
    EXPECT_EQ(loaded->MaxFilters(), 30);
    EXPECT_EQ(loaded->MaxMessages(), 2000);
    EXPECT_EQ(loaded->windowTitle().toStdString(), "Recorded message console" + suffix);
    // Nothing sent is recorded there.
    const int64_t before = loaded->Messages()->Count();
    QTest::qWait(300);
    EXPECT_EQ(loaded->Messages()->Count(), before);
    // The options' capacity follows an options change.
    options.SetInt("MaxSavedMessages", 3000);
    form.ApplyOptions();
    EXPECT_EQ(loaded->MaxMessages(), 3000);
    EXPECT_EQ(console->MaxMessages(), 3000);
    form.close();
    // Closed: the roads find no window, no list.
    EXPECT_EQ(MessageConsole.load(), nullptr);
    EXPECT_EQ(MessageListConsole.load(), nullptr);
    EXPECT_EQ(ListMessages.load(), nullptr);
    EXPECT_EQ(windows.MessageConsole(), nullptr);
  }
}

}  // namespace
}  // namespace tidewell
