// The alert windows as the user meets them: alerts arriving on a receive thread open, update, hide and close
// windows through the receive dispatcher, and the buttons send the Alert Response.

#include "node/ui/form_alert.h"

#include "node/n2k_devices.h"
#include "node/receive_dispatcher.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <thread>

namespace tidewell {
namespace {

using test::AlertFields;
using test::FakeNode;

class AlertWindowsUi : public test::QtTestCase {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    ui = std::make_unique<TAlertWindowsUi>(node, nullptr, [this] { return now; });
    ui->Install();
  }
  void TearDown() override { ui.reset(); }

  // Delivered as the receive handlers deliver: on another thread, through the dispatcher.
  static void Receive(const TN2kMessagePtr& m) {
    std::thread t([m] { HandleReceivedN2kMessage(m, false); });
    t.join();
  }
  TFormAlert* WaitForWindows(size_t n) {
    EXPECT_TRUE(test::WaitUntil([&] { return ui->Windows().size() == n; }, 5000)) << ui->Windows().size();
    QCoreApplication::processEvents();
    return ui->Windows().empty() ? nullptr : ui->Windows().front();
  }
  static std::vector<uint8_t> LastData(const FakeNode& n) { return test::DataOf(n.sent.back()); }
  size_t Sent(uint32_t pgn) const {
    size_t c = 0;
    for (const auto& m : node.sent) c += m->PGN() == pgn;
    return c;
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  FakeNode node;
  double now = 1000;
  std::unique_ptr<TAlertWindowsUi> ui;
};

TEST_F(AlertWindowsUi, AnAlertOpensAWindowShowingItsFields) {
  const AlertFields f;
  const TN2kMessagePtr alert = test::Alert(f);
  Receive(alert);
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  ASSERT_TRUE(test::WaitUntil([&] { return w->LabelType->text() != "unknown"; }, 5000));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Alert");
  EXPECT_EQ(w->LabelType->text().toStdString(), "(2) " + alert->GetFieldAsStr(1));
  EXPECT_EQ(w->LabelID->text().toStdString(), "(4660) " + alert->GetFieldAsStr(5));
  EXPECT_EQ(w->LabelOccurrence->text(), "7");
  EXPECT_EQ(w->LabelState->text().toStdString(), "(2) " + alert->GetFieldAsStr(21));
  // No text arrived: the composed one, and the text asked for once.
  EXPECT_EQ(w->LabelText->text().toStdString(), ComposedAlertText(*alert));
  EXPECT_EQ(Sent(126208), 1u);
  // Flags 0x18: silence and acknowledge supported, nothing set.
  EXPECT_TRUE(w->CBSupportSilence->isChecked());
  EXPECT_TRUE(w->CBSupportAcknowledge->isChecked());
  EXPECT_FALSE(w->CBSupportEscalate->isChecked());
  EXPECT_FALSE(w->CBSilenced->isChecked());
  EXPECT_TRUE(w->ButtonAcknowledge->isEnabled());
  EXPECT_TRUE(w->ButtonSilence->isEnabled());
  EXPECT_TRUE(ui->HasAlertWindows());

  if (const char* dir = std::getenv("TW_KEEP_GRABS")) {
    w->resize(520, w->sizeHint().height());
    w->grab().save(QString::fromStdString((std::filesystem::path(dir) / "form_alert.png").string()));
  }
}

TEST_F(AlertWindowsUi, TypeChangesUpdateOneWindowAndAnotherOccurrenceOpensASecond) {
  AlertFields f;
  Receive(test::Alert(f));
  TFormAlert* first = WaitForWindows(1);
  ASSERT_TRUE(first);
  f.type = 1;
  Receive(test::Alert(f));
  ASSERT_TRUE(test::WaitUntil([&] { return first->LabelType->text().startsWith("(1) "); }, 5000));
  EXPECT_EQ(ui->Windows().size(), 1u);
  // The type changed: the text is asked for again.
  EXPECT_EQ(Sent(126208), 2u);

  f.occurrence = 8;
  Receive(test::Alert(f));
  TFormAlert* second = WaitForWindows(2);
  EXPECT_NE(second, first);
  const auto list = ui->ListAlertWindows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].second, second);  // newest first
  EXPECT_NE(list[0].first, list[1].first);
}

TEST_F(AlertWindowsUi, AlertTextShowsInItsWindow) {
  const AlertFields f;
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  Receive(test::AlertText(f, "Bilge pump running", "Engine room"));
  ASSERT_TRUE(test::WaitUntil([&] { return w->LabelText->text() == "Bilge pump running"; }, 5000));
  EXPECT_EQ(w->LabelLocation->text(), "Engine room");
  // Text from the bus is shown as sent, never read as markup.
  Receive(test::AlertText(f, "Level <b>low</b> &lt; 10%", "Hold <i>aft</i>"));
  ASSERT_TRUE(test::WaitUntil([&] { return w->LabelText->text() == "Level <b>low</b> &lt; 10%"; }, 5000));
  for (QLabel* label : {w->LabelText, w->LabelLocation}) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(AlertWindowsUi, AcknowledgeKeepsTheWindowSilenceHidesItForTheHideTime) {
  AlertFields f;
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  Settle();
  w->ButtonAcknowledge->click();
  ASSERT_EQ(node.sent.back()->PGN(), 126984u);
  EXPECT_EQ(LastData(node).back(), 0xFC);
  EXPECT_TRUE(w->isVisible());

  now += 100;  // long after the window opened
  w->ButtonSilence->click();
  EXPECT_EQ(LastData(node).back(), 0xFD);
  EXPECT_FALSE(w->isVisible());
  // The next message within 30 s leaves it hidden; a state change brings it back at once.
  Receive(test::Alert(f));
  Settle();
  EXPECT_FALSE(w->isVisible());
  f.state = 3;
  Receive(test::Alert(f));
  ASSERT_TRUE(test::WaitUntil([&] { return w->isVisible(); }, 5000));
}

TEST_F(AlertWindowsUi, EnterPressesHideTemporaryUnlessAnotherButtonHasTheFocus) {
  Receive(test::Alert(AlertFields{}));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  Settle();
  // The key goes where the keyboard sends it: the window's focused control, else the window.
  const auto pressEnter = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* target = w->focusWidget();
    QTest::keyClick(target ? target : static_cast<QWidget*>(w), key, mods);
    Settle();
  };
  const auto showActive = [&] {
    w->show();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w, 2000);
    Settle();
  };
  const auto noFocus = [&] {
    if (QWidget* f = w->focusWidget()) f->clearFocus();
  };
  struct {
    const char* name;
    std::function<void()> focus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } cases[] = {
      {"as the window opened", [] {}, Qt::Key_Return, Qt::NoModifier},
      {"on the default button", [&] { w->ButtonHide->setFocus(); }, Qt::Key_Return, Qt::NoModifier},
      {"on a value label", [&] { w->LabelText->setFocus(); }, Qt::Key_Return, Qt::NoModifier},
      {"on no control", noFocus, Qt::Key_Return, Qt::NoModifier},
      {"keypad Enter, no control", noFocus, Qt::Key_Enter, Qt::KeypadModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showActive();
    c.focus();
    ASSERT_TRUE(w->isVisible());
    const size_t sent = node.sent.size();
    now += 1;
    pressEnter(c.key, c.mods);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(node.sent.size(), sent);  // hidden, nothing acknowledged or silenced
    EXPECT_FALSE(w->State().HiddenPermanently());
  }
  // Hidden temporarily: a message within 30 s leaves it hidden, one after brings it back.
  Receive(test::Alert(AlertFields{}));
  Settle();
  EXPECT_FALSE(w->isVisible());
  now += 31;
  Receive(test::Alert(AlertFields{}));
  ASSERT_TRUE(test::WaitUntil([&] { return w->isVisible(); }, 5000));

  // A focused button takes Enter itself.
  showActive();
  w->ButtonAcknowledge->setFocus();
  pressEnter(Qt::Key_Return, Qt::NoModifier);
  ASSERT_FALSE(node.sent.empty());
  EXPECT_EQ(node.sent.back()->PGN(), 126984u);
  EXPECT_EQ(LastData(node).back(), 0xFC);
  EXPECT_TRUE(w->isVisible());
  // Enter with Ctrl held is not the default button's key.
  noFocus();
  pressEnter(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AlertWindowsUi, HiddenWindowsComeBackAfterThirtySecondsButNotWhenHiddenPermanently) {
  AlertFields f;
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  Settle();
  w->close();  // the X button hides like "Hide temporary"
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(ui->Windows().size(), 1u);
  now += 31;
  Receive(test::Alert(f));
  ASSERT_TRUE(test::WaitUntil([&] { return w->isVisible(); }, 5000));

  w->ButtonHidePermanently->click();
  now += 100;
  f.state = 3;
  Receive(test::Alert(f));
  Settle();
  EXPECT_FALSE(w->isVisible());
  // Only the alert selection shows it again.
  ui->ShowAlertWindow(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->State().HiddenPermanently());
}

// The X button starts the thirty seconds anew from its press, however long the window had been open: messages of
// the same alert within them leave the window hidden, the first after them shows it again.
TEST_F(AlertWindowsUi, TheXButtonHidesTheWindowForThirtySecondsFromItsPress) {
  AlertFields f;
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  Settle();
  now += 100;  // long after the window opened
  w->close();
  EXPECT_FALSE(w->isVisible());
  for (const double later : {1.0, 10.0, 29.0}) {
    now = 1100 + later;
    Receive(test::Alert(f));
    Settle();
    EXPECT_FALSE(w->isVisible()) << later << " s after the X";
  }
  now = 1100 + 31;
  Receive(test::Alert(f));
  EXPECT_TRUE(test::WaitUntil([&] { return w->isVisible(); }, 5000)) << "31 s after the X";
}

TEST_F(AlertWindowsUi, AnAlertNoLongerSentClosesItsWindow) {
  AlertFields f;
  f.state = 2;
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  ASSERT_TRUE(test::WaitUntil([&] { return w->TimerAutoClose->isActive(); }, 5000));
  EXPECT_EQ(w->TimerAutoClose->interval(), 40000);
  f.state = 1;
  Receive(test::Alert(f));
  ASSERT_TRUE(test::WaitUntil([&] { return w->TimerAutoClose->interval() == 10000; }, 5000));

  QPointer<TFormAlert> guard(w);
  w->TimerAutoClose->start(0);  // its time has come
  ASSERT_TRUE(test::WaitUntil([&] { return guard.isNull(); }, 5000));
  EXPECT_FALSE(ui->HasAlertWindows());
  // A later alert of the same identity opens a new window.
  Receive(test::Alert(f));
  EXPECT_TRUE(WaitForWindows(1));
}

TEST_F(AlertWindowsUi, SourceNameNamesTheBusDevice) {
  TN2kDevices devices;
  devices.SetRequestSource(255);
  devices.SetRunning(true);
  test::MessageTestClock().Advance(1.6);  // the list takes messages in after its start delay
  InstallN2kDevices(&devices);
  AlertFields f;
  f.name = 0x8012345600000001ULL;
  devices.Update(*test::AddressClaim(35, f.name));
  const auto device = devices.DeviceByName(f.name);
  ASSERT_TRUE(device);
  Receive(test::Alert(f));
  TFormAlert* w = WaitForWindows(1);
  ASSERT_TRUE(w);
  const TN2kMessagePtr alert = test::Alert(f);
  ASSERT_TRUE(test::WaitUntil([&] { return w->LabelSourceName->text() != "unknown"; }, 5000));
  EXPECT_EQ(w->LabelSourceName->text().toStdString(),
            alert->GetFieldAsStr(6) + ", " + device->GetManufacturerName() + ", " + device->ModelID());
  // A NAME the list does not know shows alone.
  EXPECT_EQ(w->LabelAckSourceName->text().toStdString(), alert->GetFieldAsStr(17));
  InstallN2kDevices(nullptr);
}

TEST_F(AlertWindowsUi, NothingOpensWhileAlertHandlingIsOffOrItsDeviceDisabled) {
  node.handler = 255;
  Receive(test::Alert(AlertFields{}));
  Settle();
  EXPECT_FALSE(ui->HasAlertWindows());

  node.handler = 50;
  node.enabled = false;
  Receive(test::Alert(AlertFields{}));
  Settle();
  EXPECT_FALSE(ui->HasAlertWindows());
  EXPECT_EQ(ui->List().PendingCount(), 0u);
}

}  // namespace
}  // namespace tidewell
