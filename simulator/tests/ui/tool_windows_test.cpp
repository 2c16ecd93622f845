// The main window's tool windows, help topics, joystick and port removal as a user meets them: the windows made
// once with the main window as owner, F1 handed to the desktop's viewer (a URL handler of the test) with the
// topic of the window in use, a joystick fed through a pipe, and ports removed through the hot-plug watch's
// subscriber while Run is on over pseudo-terminals.

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QEnterEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/small_dialogs.h"
#include "foundation/help_file.h"
#include "foundation/resources.h"
#include "foundation/version.h"
#include "node/io_wiring.h"
#include "node/options_ports.h"
#include "node/receive_dispatcher.h"
#include "node/tests/alert_test_support.h"
#include "node/ui/form_alert.h"
#include "node/ui/form_nmea2000_commands.h"
#include "node/ui/form_options.h"
#include "simulator/simulator_slider_value_frame.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/device_watch.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/tool_windows.h"
#include "testsupport/pty_pair.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {

// Takes the place of the desktop's viewer.
class HelpUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.append(url); }
};

namespace {

using namespace std::chrono_literals;

const uint8_t kHelp[] = {'h', 'e', 'l', 'p'};

class ToolWindowsTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
};

void Activate(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  test::WaitUntil([w] { return QApplication::activeWindow() == w; }, 2000);
}

// The main window's shortcuts open the tool windows also from another of the program's non-modal windows, as
// the user presses them there.
TEST_F(ToolWindowsTest, MainWindowShortcutsActInTheOtherNonModalWindows) {
  test::TestOptions options;
  TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.findChild<QAction*>("ActionShowMessageConsole")->trigger();
  QWidget* console = form.findChild<QWidget*>("FormMessageConsole");
  ASSERT_TRUE(console);
  const auto window = [&](const char* name) -> QWidget* {
    if (std::string(name) == "FormNMEA2000Commands") return form.FormNMEA2000Commands();
    return form.findChild<QWidget*>(name);
  };
  struct Case {
    const char* In;
    Qt::Key Key;
    const char* Opens;
  } cases[] = {
      {"FormMessageConsole", Qt::Key_D, "FormDeviceList"},
      {"FormDeviceList", Qt::Key_L, "FormMessageList"},
      {"FormMessageList", Qt::Key_O, "FormMessageConsoleLoaded"},
      {"FormMessageConsoleLoaded", Qt::Key_N, "FormNMEA2000Commands"},
      {"FormDeviceList", Qt::Key_C, "FormMessageConsole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.In) + " opens " + c.Opens);
    QWidget* in = window(c.In);
    ASSERT_TRUE(in);
    if (QWidget* target = window(c.Opens)) target->hide();
    Activate(in);
    ASSERT_EQ(QApplication::activeWindow(), in);
    QTest::keyClick(in, c.Key, Qt::ControlModifier | Qt::AltModifier);
    QWidget* opened = window(c.Opens);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
  }
}

TEST_F(ToolWindowsTest, WindowsOnceHelpTopicsJoystickAndPortRemoval) {
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  std::vector<std::string> boxes;
  TFormMain form(options, "", 0, [&](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); });
  form.JoystickPrefix = "/nonexistent/js";
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TToolWindows& tools = form.ToolWindows();
  std::vector<std::string> modal;
  tools.RunModal = [&](QWidget& d) { modal.push_back(d.objectName().toStdString()); };

  // ---- the message windows (the main window's own) for the help rules below
  form.findChild<QAction*>("ActionShowMessageConsole")->trigger();
  form.findChild<QAction*>("ActionShowMessageList")->trigger();
  form.findChild<QAction*>("ActionLoadedMessages")->trigger();
  QWidget* console = form.findChild<QWidget*>("FormMessageConsole");
  QWidget* listWindow = form.findChild<QWidget*>("FormMessageList");
  QWidget* recorded = form.findChild<QWidget*>("FormMessageConsoleLoaded");
  ASSERT_TRUE(console && listWindow && recorded);
  // The device list too comes back from minimised.
  form.findChild<QAction*>("ActionShowDeviceList")->trigger();
  auto* devices = form.findChild<QWidget*>("FormDeviceList");
  ASSERT_TRUE(devices);
  devices->showMinimized();
  form.findChild<QAction*>("ActionShowDeviceList")->trigger();
  EXPECT_FALSE(devices->isMinimized());

  // ---- about box: made once, modal
  form.findChild<QAction*>("ActionAbout")->trigger();
  form.findChild<QAction*>("ActionAbout")->trigger();
  EXPECT_EQ(modal, (std::vector<std::string>{"AboutBoxQuayline", "AboutBoxQuayline"}));
  ASSERT_TRUE(tools.AboutBox());
  EXPECT_EQ(tools.AboutBox()->parentWidget(), &form);
  EXPECT_EQ(tools.AboutBox()->Version->text().toStdString(), "Version " + TCEVersionInfo().FileVersion());

  // ---- F1: the topic of the window in use, handed to the desktop's viewer
  // The data folder, the help resource, the help state and the viewer are the process's: each is put back when
  // the test ends, however it ends.
  test::TempDir data;
  test::ScopedEnv dataHome("XDG_DATA_HOME", data.Path().string());
  test::ScopedResource help("HelpChm", kHelp);
  ResetHelpFile();
  HelpUrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  struct TViewerBack {
    ~TViewerBack() {
      QDesktopServices::unsetUrlHandler("file");
      ResetHelpFile();
    }
  } viewerBack;
  const auto pressF1 = [&](QWidget* in) {
    catcher.urls.clear();
    Activate(in);
    QTest::keyClick(in, Qt::Key_F1);
    return catcher.urls.size() == 1 ? catcher.urls[0].fragment().toInt() : -1;
  };
  // The mouse last rested on a page: the active console still gives its own topic.
  form.HelpTopicID = 47;
  EXPECT_EQ(pressF1(console), 24);
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), HelpFilePath().string());
  EXPECT_EQ(pressF1(listWindow), 23);
  EXPECT_EQ(pressF1(recorded), 28);
  EXPECT_EQ(pressF1(&form), 47);
  // The mouse enters the steering panel.
  QWidget* steer = form.findChild<QWidget*>("PanelSteer");
  ASSERT_TRUE(steer);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), steer->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(steer, &enter);
  EXPECT_EQ(form.HelpTopicID, 16);
  EXPECT_EQ(pressF1(&form), 16);
  {
    // A dialog with help of its own keeps its F1.
    QDialog own(&form);
    own.setObjectName("OwnHelp");
    auto* ownHelp = new QAction(&own);
    ownHelp->setShortcut(QKeySequence(Qt::Key_F1));
    ownHelp->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    own.addAction(ownHelp);
    int ownTriggered = 0;
    QObject::connect(ownHelp, &QAction::triggered, [&] { ++ownTriggered; });
    own.setFocusPolicy(Qt::StrongFocus);
    Activate(&own);
    own.setFocus();
    EXPECT_EQ(pressF1(&own), -1);
    EXPECT_EQ(ownTriggered, 1);
  }
  form.findChild<QAction*>("ActionNMEA2000Commands")->trigger();
  TFormNMEA2000Commands* commands = form.FormNMEA2000Commands();
  ASSERT_TRUE(commands);
  QTabWidget* pages = commands->PageControlNMEA2000Commands;
  for (int i = 0; i < pages->count(); ++i)
    if (pages->tabText(i) == "Group function") pages->setCurrentIndex(i);
  QTabWidget* sub = commands->PageControlGroupFunction;
  for (int i = 0; i < sub->count(); ++i)
    if (sub->tabText(i) == "Command") sub->setCurrentIndex(i);
  EXPECT_EQ(pressF1(commands), 60);
  // An alert window in use.
  test::FakeNode node;
  TAlertWindowsUi alerts(node, &form);
  alerts.Install();
  tools.SetAlerts(&alerts);
  QAction* showAlerts = tools.ActionShowAlerts();
  EXPECT_FALSE(showAlerts->isVisible());
  // The alert button is what the user sees: hidden while there is nothing to show.
  auto* alertButton = form.findChild<QToolButton*>("BitBtnAlert");
  ASSERT_TRUE(alertButton);
  EXPECT_FALSE(alertButton->isVisible());
  const TN2kMessagePtr alert = test::Alert(test::AlertFields{});
  std::thread([alert] { HandleReceivedN2kMessage(alert, false); }).join();
  ASSERT_TRUE(test::WaitUntil([&] { return alerts.Windows().size() == 1; }, 5000));
  EXPECT_EQ(pressF1(alerts.Windows()[0]), 160);
  // The display pass shows the alert button; it opens the selection, made once, modal.
  ASSERT_TRUE(test::WaitUntil([&] { return showAlerts->isVisible() && alertButton->isVisible(); }, 2000));
  modal.clear();
  QTest::mouseClick(alertButton, Qt::LeftButton);
  EXPECT_EQ(modal, std::vector<std::string>{"FormSelectAlert"});

  // ---- Run on: the joystick looked for (none here); a joystick fed through a pipe steers
  form.CBRun()->setChecked(true);
  ASSERT_TRUE(form.CBRun()->isChecked());
  EXPECT_EQ(form.JoystickInput().Steering().JoystickID(), -1);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  const auto send = [&](uint8_t type, uint8_t axis, int16_t value) {
    js_event e{};
    e.type = type;
    e.number = axis;
    e.value = value;
    ASSERT_EQ(::write(fds[1], &e, sizeof e), static_cast<ssize_t>(sizeof e));
  };
  send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0);
  send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
  auto& rudder = static_cast<TFrameSimulatorSliderValue&>(form.Engine().Frames["Rudder"]);
  rudder.SetValue(0.1);
  form.JoystickInput().InitJoystickFd(fds[0]);
  send(JS_EVENT_AXIS, 0, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return rudder.GetValue() == 0; }, 2000));
  double lower = 0, upper = 0;
  rudder.GetLimits(lower, upper);
  send(JS_EVENT_AXIS, 0, 32767);
  send(JS_EVENT_AXIS, 1, -32767);
  ASSERT_TRUE(test::WaitUntil([&] { return rudder.GetValue() != 0; }, 2000));
  EXPECT_DOUBLE_EQ(rudder.GetValue(), (upper - lower) * 6553 / 65534);
  // The stick forward runs the port engine ahead.
  EXPECT_GT(form.Engine().Engine1.EngineSignedSpeed(), 0);
  // Unplugged: the device is closed and no longer watched (no busy loop on its end of file).
  ::close(fds[1]);
  ASSERT_TRUE(test::WaitUntil([&] { return !form.JoystickInput().Steering().Joystick().IsOpen(); }, 2000));

  // ---- ports coming and going
  TOptionsPorts& ports = form.FormOptions()->Ports();
  ports.SetPortsChanged(false);
  form.PortRemovalWatch().TtyChange(TTtyChange::Added, "ttyUSB7", "/dev/ttyUSB7");
  ASSERT_TRUE(test::WaitUntil([&] { return ports.PortsChanged(); }, 2000));
  ports.SetPortsChanged(false);
  form.PortRemovalWatch().TtyChange(TTtyChange::Removed, "ttyUSB7", "/dev/ttyUSB7");
  ASSERT_TRUE(test::WaitUntil([&] { return ports.PortsChanged(); }, 2000));
  EXPECT_TRUE(form.CBRun()->isChecked());
  EXPECT_TRUE(boxes.empty());
  // The NMEA 2000 port goes (from the monitor's thread): Run stops, the message names the port.
  std::thread([&] { form.PortRemovalWatch().TtyChange(TTtyChange::Removed, "", n2k.SlavePath()); }).join();
  ASSERT_TRUE(test::WaitUntil([&] { return !form.CBRun()->isChecked(); }, 2000));
  EXPECT_FALSE(RunActive);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Tidewell: Run stopped since port " + n2k.SlavePath() + " has been removed.");
  // Run off: nothing shown.
  ports.SetPortsChanged(false);
  form.PortRemovalWatch().TtyChange(TTtyChange::Removed, "", n0183.SlavePath());
  ASSERT_TRUE(test::WaitUntil([&] { return ports.PortsChanged(); }, 2000));
  EXPECT_EQ(boxes.size(), 1u);

  if (const char* dir = std::getenv("TW_KEEP_GRABS")) {
    form.grab().save(QString::fromStdString(std::string(dir) + "/main_with_alert_button.png"));
    listWindow->grab().save(QString::fromStdString(std::string(dir) + "/message_list.png"));
  }
  tools.SetAlerts(nullptr);
  form.close();
  EXPECT_EQ(tools.AboutBox(), nullptr);
}

}  // namespace
}  // namespace tidewell

#include "tool_windows_test.moc"
