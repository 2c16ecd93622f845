// The whole program in a user's hands: started as main starts it (same start-up steps, same windows, same
// timers), offscreen, with a settings file naming the near ends of socat pseudo-terminal pairs, and driven
// only through its windows (menu clicks, key presses, context menus, buttons). Independent peers read the far
// ends: canboatjs decodes the NMEA 2000 gateway stream, gpsd reads the NMEA 0183 sentences. One test per
// journey; a failure names the window and the step it happened in.
//
// The layout check walks every top-level window, and every page of the options window, at the size the
// program gives it, and each window and page is grabbed to $TW_GRAB_DIR (the system temp folder by default).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/form_find_message.h"
#include "console/form_message_filters.h"
#include "console/form_progress.h"
#include "console/html_view.h"
#include "console/message_console.h"
#include "console/message_info.h"
#include "foundation/help_file.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/date_time_edits.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/yes_no_form.h"
#include "messages/nmea0183_text.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/nmea2000_handler.h"
#include "node/send_schedule.h"
#include "node/ui/form_device_list.h"
#include "node/ui/form_nmea2000_commands.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/frame_port_status.h"
#include "platform/ini_file.h"
#include "simulator/tests/ui/layout_check.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/tests/ui/saved_options_compare.h"
#include "simulator/ui/binary_bank_widget.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/message_windows.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/program.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/child_peer.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/edit_look.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/receive_mix.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// ---- Steps: every failure says in which window and at which step of the journey it happened.

class Step {
 public:
  Step(const std::string& window, const std::string& step)
      : FTrace(__FILE__, __LINE__, "window \"" + window + "\", step: " + step) {}

 private:
  ::testing::ScopedTrace FTrace;
};

std::string Plain(QString text) { return text.remove('&').toStdString(); }

// ---- What a user does with a mouse and a keyboard.

QAction* ActionByText(const QList<QAction*>& actions, const std::string& text) {
  for (QAction* a : actions)
    if (Plain(a->text()) == text) return a;
  return nullptr;
}

// A click on a menu of the menu bar, then on one of its entries. An entry that opens a modal window returns
// once that window closed (answer it with test::AnswerModalDialogs).
void ChooseMenu(QMainWindow& window, const std::string& menu, const std::string& entry) {
  QMenuBar* bar = window.menuBar();
  QAction* menuAction = ActionByText(bar->actions(), menu);
  ASSERT_NE(menuAction, nullptr) << "no menu \"" << menu << "\"";
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
  QMenu* popup = menuAction->menu();
  ASSERT_TRUE(test::WaitUntil([&] { return popup->isVisible(); })) << "menu \"" << menu << "\" did not open";
  QAction* a = ActionByText(popup->actions(), entry);
  ASSERT_NE(a, nullptr) << "no entry \"" << entry << "\" in menu \"" << menu << "\"";
  ASSERT_TRUE(a->isEnabled()) << "\"" << entry << "\" is disabled";
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
}

// A right click at `at` in `w` (the context menu a mouse opens), then a click on the menu's entry.
void ChooseContextMenu(QWidget* w, QPoint at, const std::string& entry) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &event);
  QMenu* menu = nullptr;
  ASSERT_TRUE(test::WaitUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
    return menu != nullptr;
  })) << "no context menu opened";
  QAction* a = ActionByText(menu->actions(), entry);
  ASSERT_NE(a, nullptr) << "no entry \"" << entry << "\" in the context menu";
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

void ClickTab(QTabWidget* tabs, const std::string& caption) {
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (Plain(bar->tabText(i)) == caption) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ASSERT_TRUE(test::WaitUntil([&] { return tabs->currentIndex() == i; })) << "tab \"" << caption << "\"";
      return;
    }
  FAIL() << "no tab \"" << caption << "\"";
}

// Types a value into a value frame's edit as a user does: click, select all, type, Enter.
void TypeInto(TFrameSimulatorValueWidget* frame, const std::string& text) {
  QLineEdit* edit = frame->EditValue();
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QString::fromStdString(text));
  QTest::keyClick(edit, Qt::Key_Return);
}

// The first number in a text shown to the user ("12.5 kn", "-3,0").
std::optional<double> NumberIn(const QString& text) {
  static const std::regex number(R"([-+]?\d+([.,]\d+)?)");
  const std::string s = text.toStdString();
  std::smatch m;
  if (!std::regex_search(s, m, number)) return std::nullopt;
  std::string n = m.str();
  for (char& c : n)
    if (c == ',') c = '.';
  return std::stod(n);
}

// Every number in a text shown to the user, whole as it stands ("10000", "12.5", "1,000"): a number is found
// only as itself, never inside a longer one.
std::vector<std::string> NumbersIn(const std::string& text) {
  static const std::regex number(R"(\d+([.,]\d+)*)");
  std::vector<std::string> v;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    v.push_back(it->str());
  return v;
}

// A latitude or longitude as the main window shows it: degrees, optional minutes and seconds, a hemisphere
// letter or a sign.
std::optional<double> AngleIn(const QString& text) {
  static const std::regex parts(R"([-+]?\d+([.,]\d+)?)");
  std::string s = text.toStdString();
  std::vector<double> v;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), parts); it != std::sregex_iterator(); ++it) {
    std::string n = it->str();
    for (char& c : n)
      if (c == ',') c = '.';
    v.push_back(std::stod(n));
  }
  if (v.empty()) return std::nullopt;
  double deg = std::fabs(v[0]) + (v.size() > 1 ? v[1] / 60 : 0) + (v.size() > 2 ? v[2] / 3600 : 0);
  if (v[0] < 0 || s.find('S') != std::string::npos || s.find('W') != std::string::npos) deg = -deg;
  return deg;
}

// ---- Peers

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A socat pseudo-terminal pair: the program opens `Near`, the peer works `Far`.
struct SocatPair {
  test::ChildPeer Socat;
  std::string Near, Far;
  int FarFd = -1;
  ~SocatPair() { CloseFar(); }
  bool Start(const test::TempDir& dir, const std::string& name) {
    Near = (dir / name).string();
    Far = (dir / (name + "far")).string();
    if (!Socat.Start({"socat", "pty,raw,echo=0,link=" + Near, "pty,raw,echo=0,link=" + Far})) return false;
    return test::WaitUntil([&] { return std::filesystem::exists(Near) && std::filesystem::exists(Far); }, 5000);
  }
  // Opens the far end for reading and writing, raw.
  bool OpenFar() {
    FarFd = open(Far.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FarFd < 0) return false;
    termios t{};
    tcgetattr(FarFd, &t);
    cfmakeraw(&t);
    tcsetattr(FarFd, TCSANOW, &t);
    return true;
  }
  void CloseFar() {
    if (FarFd >= 0) close(FarFd);
    FarFd = -1;
  }
  std::string ReadFar() {
    std::string bytes;
    char buf[4096];
    for (ssize_t n; FarFd >= 0 && (n = read(FarFd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    return bytes;
  }
  bool WriteFar(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(FarFd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN) return false;
      QTest::qWait(5);
    }
    return true;
  }
};

// ---- The program, started as main starts it

class Journey : public ::testing::Test {
 protected:
  // The settings file's text (ini lines, "\r\n" added), then the steps of main.
  void Start(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    StartWithFile(dir.Write("settings.ini", text));
  }
  void StartWithFile(const std::filesystem::path& ini) {
    Settings = ini;
    ASSERT_TRUE(FProgram.Start(ini));
  }
  void TearDown() override { StopProgram(); }
  // The program ends as it does after its windows closed; a test may start it again.
  void StopProgram() { FProgram.Stop(); }
  // The main window closed as a user closes it (the settings saved); true once it is gone.
  bool CloseMain() { return FProgram.CloseMain(); }

  TFormMain& Main() { return FProgram.Main(); }

  // The value frame of the main window named `name` ("DataSourceTrueHeading").
  TFrameSimulatorValueWidget* Frame(const char* name) {
    return Main().findChild<TFrameSimulatorValueWidget*>(name);
  }

  // The visible modal window while one shows (a message box, the options window).
  static std::vector<QWidget*> VisibleTopLevels() {
    std::vector<QWidget*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QMenu*>(w)) v.push_back(w);
    return v;
  }

  // Options: the NMEA 2000 page, each tab's rows ticked through the tab's own menu, OK.
  void TickTabsInOptions(const std::vector<std::string>& tabs) {
    Step s("Options", "Tools, Options ...; tick the rows of tabs through the tab menu; OK");
    bool answered = false;
    test::AnswerModalDialogs answer([&](QWidget* dialog) {
      auto* options = qobject_cast<TFormOptions*>(dialog);
      ASSERT_NE(options, nullptr) << "the options window did not open: " << dialog->windowTitle().toStdString();
      test::GrabJourney(options, "options_opened");
      ClickTab(options->PageControlOptions, "NMEA2000");
      QTabWidget* pgns = options->PageControlPGNs;
      for (const std::string& tab : tabs) {
        int index = -1;
        for (int i = 0; i < pgns->count(); ++i)
          if (Plain(pgns->tabText(i)) == tab) index = i;
        ASSERT_GE(index, 0) << "no PGN tab \"" << tab << "\"";
        ChooseContextMenu(pgns->tabBar(), pgns->tabBar()->tabRect(index).center(), "Enable all PGNs on this tab");
        ASSERT_EQ(pgns->currentIndex(), index);
        for (TFramePGNOptionsView* row : pgns->widget(index)->findChildren<TFramePGNOptionsView*>())
          EXPECT_TRUE(row->CBPGNEnabled->isChecked()) << "tab " << tab << ", row " << row->Row().Caption();
      }
      test::GrabJourney(options, "options_ticked");
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
      answered = true;
    });
    ChooseMenu(Main(), "Tools", "Options ...");
    EXPECT_TRUE(answered);
  }

  // The program on two socat pairs (the NMEA 2000 far end open for the peer), with the ports' settings and
  // `extra`, then Run. A missing socat skips the test (fails it on CI): callers return when the test is over.
  void StartRunningOnPairs(SocatPair& n0183, SocatPair& n2k, const std::vector<std::string>& extra);

  void ClickRun() {
    Step s("main window", "click Run");
    ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";
  }

  test::TempDir dir;
  std::filesystem::path Settings;

 private:
  // The user's settings folder of the journey's program, put back when the journey ends.
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ProgramUnderTest FProgram;
};

// The settings lines that name the two ports.
std::vector<std::string> PortSettings(const SocatPair& n0183, const SocatPair& n2k) {
  return {"[FormOptions-Params]",
          "NMEA0183Port=" + n0183.Near,
          "NMEA0183BaudRate=115200",
          "NMEA2000Port=" + n2k.Near + " - Actisense NGT-1",
          "DualEngineSimulation=0",
          "SendRMC=1",
          "SendGGA=1",
          "SendHDT=1",
          "SendDPT=1",
          "SendMWV=1",
          "SendRPM=1",
          "NMEA0183RapidDelay=200"};
}

void Journey::StartRunningOnPairs(SocatPair& n0183, SocatPair& n2k, const std::vector<std::string>& extra) {
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  std::vector<std::string> settings = PortSettings(n0183, n2k);
  settings.insert(settings.end(), extra.begin(), extra.end());
  Start(settings);
  ClickRun();
}

// canboatjs's decode of a gateway capture: one object per message ({"pgn", "src", "fields"}).
std::optional<nlohmann::json> DecodeWithCanboat(const test::TempDir& dir, const std::string& capture) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) return std::nullopt;
  const auto file = dir.Write("n2k.bin", capture);
  const std::filesystem::path script = test::SourceDir() / "node/tests/canboat_actisense_decode.js";
  const std::string cmd = test::NodeCommand() + " " + test::ShellQuoted(script) + " " + test::ShellQuoted(*modules) +
                          " " + test::ShellQuoted(file) + " " + test::ShellQuoted(dir / "n2k.json");
  if (std::system(cmd.c_str()) != 0) return nlohmann::json();
  return nlohmann::json::parse(test::TempDir::Read(dir / "n2k.json"), nullptr, false);
}

// The last value canboatjs decoded for a field of a PGN, of the messages whose field `key` is `keyValue` (all
// messages when `key` is empty).
std::optional<double> LastField(const nlohmann::json& decoded, int pgn, const char* field, const char* key = "",
                                double keyValue = 0) {
  std::optional<double> v;
  for (const auto& m : decoded) {
    if (m.value("pgn", 0) != pgn || !m.contains("fields")) continue;
    const auto& f = m["fields"];
    if (*key && !(f.contains(key) && f[key].is_number() && f[key].get<double>() == keyValue)) continue;
    if (f.contains(field) && f[field].is_number()) v = f[field].get<double>();
  }
  return v;
}

constexpr double kRadToDeg = 180 / 3.14159265358979323846;
constexpr double kKnot = 1852.0 / 3600;

// Options, Run, and the values the main window shows arrive at both far ends as the peers read them.
TEST_F(Journey, OptionsThenRunAndThePeersReadWhatTheMainWindowShows) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  Start(PortSettings(n0183, n2k));

  // The rows of three tabs ticked through the tabs' own menu.
  TickTabsInOptions({"Navigation", "Wind, temp", "Engine, other"});
  {
    Step s("main window", "type heading, depth and wind speed; auto gear; throttle up");
    TypeInto(Frame("DataSourceTrueHeading"), "123.4");
    TypeInto(Frame("DataSourceDepth"), "17");
    TypeInto(Frame("DataSourceWindSpeed"), "7.5");
    auto* autoGear = Main().findChild<QCheckBox*>("CBAutoGearPort");
    ASSERT_NE(autoGear, nullptr);
    QTest::mouseClick(autoGear, Qt::LeftButton, {}, QPoint(8, autoGear->height() / 2));
    auto* throttle = Main().findChild<QSlider*>("ControlPortThrottle");
    ASSERT_NE(throttle, nullptr);
    QTest::mouseClick(throttle, Qt::LeftButton, {}, QPoint(throttle->width() / 2, throttle->height() / 2));
    for (int i = 0; i < 10; ++i) QTest::keyClick(throttle, Qt::Key_PageUp);
    EXPECT_GT(throttle->value(), 0);
  }
  ClickRun();

  // gpsd on the NMEA 0183 far end, on a private socket and port.
  test::ChildPeer gpsd, pipe;
  const int port = test::FreeTcpPort();
  if (!gpsd.Start({"gpsd", "-N", "-n", "-F", (dir / "gpsd.sock").string(), "-S", std::to_string(port), n0183.Far}))
    TW_PEER_MISSING() << "gpsd is not installed; scripts/install-deps.sh installs it";
  if (!test::WaitUntil([&] { return Listening(port); }, 10000)) TW_PEER_MISSING() << "gpsd did not start listening";
  ASSERT_TRUE(pipe.Start({"gpspipe", "-w", "127.0.0.1:" + std::to_string(port)}));

  // The vessel speeds up; once the speed has settled, what the window shows and what the peers read are
  // taken together.
  std::string captured;
  nlohmann::json tpv, att;
  const auto collect = [&] {
    for (const std::string& line : pipe.ReadLines(50ms)) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object()) continue;
      if (j.value("class", "") == "TPV" && j.contains("lat")) tpv = j;
      if (j.value("class", "") == "ATT" && j.contains("heading")) att = j;
    }
    captured += n2k.ReadFar();
  };
  double lastSog = -1;
  {
    Step s("main window", "the speed settles while running");
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          collect();
          const auto sog = NumberIn(Frame("DataSourceSOG")->EditValue()->text());
          const bool settled = sog && *sog > 1 && std::fabs(*sog - lastSog) < 0.01;
          if (sog) lastSog = *sog;
          return settled && tpv.is_object() && att.is_object();
        },
        60000))
        << "SOG shown " << lastSog << ", gpsd TPV " << tpv.dump() << ", ATT " << att.dump();
  }
  // A second of both ends at the settled speed, then the window's values.
  captured.clear();
  tpv = nlohmann::json();
  test::WaitUntil([&] {
    collect();
    return false;
  }, 1500);
  test::GrabJourney(&Main(), "main_running");
  const auto shown = [&](const char* name) { return NumberIn(Frame(name)->EditValue()->text()); };
  const auto heading = shown("DataSourceTrueHeading");
  const auto sog = shown("DataSourceSOG");
  const auto depth = shown("DataSourceDepth");
  const auto wind = shown("DataSourceWindSpeed");
  const auto shownAws = shown("DataSourceAWS");
  const auto lat = AngleIn(Frame("DataSourceLatitude")->EditValue()->text());
  const auto lon = AngleIn(Frame("DataSourceLongitude")->EditValue()->text());
  auto* engine = Main().findChild<QWidget*>("Engine1")->findChild<TFrameSimulatorValueWidget*>("DataSourceSpeed");
  ASSERT_NE(engine, nullptr);
  const auto rpm = NumberIn(engine->EditValue()->text());
  ASSERT_TRUE(heading && sog && depth && wind && shownAws && lat && lon && rpm);
  EXPECT_NEAR(*heading, 123.4, 0.01);
  EXPECT_NEAR(*depth, 17, 0.01);
  EXPECT_NEAR(*wind, 7.5, 0.01);
  EXPECT_GT(*rpm, 1000);

  {
    Step s("NMEA 0183 far end", "gpsd reads position, speed, course and heading");
    ASSERT_TRUE(test::WaitUntil([&] {
      collect();
      return tpv.is_object();
    }, 5000));
    EXPECT_NEAR(att.value("heading", -1.0), *heading, 0.1);
    EXPECT_NEAR(tpv.value("speed", -1.0), *sog * kKnot, 0.05);
    // The window shows whole minutes: the fix lies within one of them.
    EXPECT_NEAR(tpv.value("lat", 0.0), *lat, 1.0 / 60);
    EXPECT_NEAR(tpv.value("lon", 0.0), *lon, 1.0 / 60);
    if (tpv.contains("depth")) {
      EXPECT_NEAR(tpv["depth"].get<double>(), *depth, 0.1) << "gpsd's depth (DPT)";
    }
  }
  {
    Step s("NMEA 2000 far end", "canboatjs decodes heading, position, speed, depth, wind and engine speed");
    ASSERT_FALSE(captured.empty()) << "nothing arrived at the NMEA 2000 far end";
    const auto decoded = DecodeWithCanboat(dir, captured);
    if (!decoded) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
    ASSERT_TRUE(decoded->is_array()) << "canboatjs failed on " << captured.size() << " bytes";
    // The true heading (reference 0) beside the magnetic one of the same tab.
    const auto h = LastField(*decoded, 127250, "heading", "reference", 0);
    const auto la = LastField(*decoded, 129025, "latitude");
    const auto lo = LastField(*decoded, 129025, "longitude");
    const auto sg = LastField(*decoded, 129026, "sog");
    // Depth below the transducer and the transducer's offset: the window shows the depth below the keel.
    const auto dp = LastField(*decoded, 128267, "depth");
    const auto offset = LastField(*decoded, 128267, "offset");
    // The true wind (ground referenced to north, 0) and the apparent wind (2).
    const auto ws = LastField(*decoded, 130306, "windSpeed", "reference", 0);
    const auto aws = LastField(*decoded, 130306, "windSpeed", "reference", 2);
    const auto es = LastField(*decoded, 127488, "speed", "instance", 0);
    ASSERT_TRUE(h) << "no heading (127250)";
    EXPECT_NEAR(*h * kRadToDeg, *heading, 0.01);
    ASSERT_TRUE(la && lo) << "no position (129025)";
    EXPECT_NEAR(*la, *lat, 1.0 / 60);
    EXPECT_NEAR(*lo, *lon, 1.0 / 60);
    ASSERT_TRUE(sg) << "no speed over ground (129026)";
    EXPECT_NEAR(*sg, *sog * kKnot, 0.02);
    ASSERT_TRUE(dp && offset) << "no depth (128267)";
    EXPECT_NEAR(*dp + *offset, *depth, 0.01);
    ASSERT_TRUE(ws) << "no true wind (130306)";
    EXPECT_NEAR(*ws, *wind, 0.01);
    ASSERT_TRUE(aws) << "no apparent wind (130306)";
    EXPECT_NEAR(*aws, *shownAws, 0.01);
    ASSERT_TRUE(es) << "no engine speed (127488)";
    EXPECT_NEAR(*es, *rpm, 1);
  }
}

// Any gateway body on the wire: DLE STX, the body and its checksum with every DLE doubled, DLE ETX.
std::string FramedGatewayBody(std::vector<uint8_t> body) {
  uint8_t sum = 0;
  for (uint8_t b : body) sum += b;
  body.push_back(static_cast<uint8_t>(-sum));
  std::string frame = "\x10\x02";
  for (uint8_t b : body) {
    frame += static_cast<char>(b);
    if (b == 0x10) frame += '\x10';
  }
  return frame + "\x10\x03";
}

// A gateway frame as an Actisense NGT-1 hands a received message to the PC (0x93), with its DLE bytes doubled.
std::string GatewayFrame(uint32_t pgn, uint8_t source, uint8_t priority, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body = {0x93,
                               static_cast<uint8_t>(11 + data.size()),
                               priority,
                               static_cast<uint8_t>(pgn),
                               static_cast<uint8_t>(pgn >> 8),
                               static_cast<uint8_t>(pgn >> 16),
                               255,
                               source,
                               0,
                               0,
                               0,
                               0,
                               static_cast<uint8_t>(data.size())};
  body.insert(body.end(), data.begin(), data.end());
  return FramedGatewayBody(std::move(body));
}

// Address claims (60928) of devices at `sources`: a NAME each (unique number = source, manufacturer 275).
std::string AddressClaims(const std::vector<uint8_t>& sources) {
  std::string bytes;
  for (uint8_t src : sources) {
    const uint64_t name = uint64_t{src} | (uint64_t{275} << 21) | (uint64_t{145} << 40) | (uint64_t{60} << 48) |
                          (uint64_t{1} << 63);
    std::vector<uint8_t> data;
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(name >> (8 * i)));
    bytes += GatewayFrame(60928, src, 6, data);
  }
  return bytes;
}

// The column of a console whose heading is `caption`, -1 when there is none.
int ConsoleColumn(const TFormMessageConsole& console, const std::string& caption) {
  const auto& cols = console.ColumnSettings();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].GetCaption() == caption) return static_cast<int>(i);
  return -1;
}

// While running with a busy bus at the NMEA 2000 far end: the message console, the message list, the device
// list and the message information show what arrives; a request made in the commands window goes out and
// the console shows it.
TEST_F(Journey, ConsolesDeviceListCommandsAndInformationShowTheTraffic) {
  SocatPair n0183, n2k;
  StartRunningOnPairs(n0183, n2k, {"RecordSentNMEA2000=1", "RecordReceivedNMEA2000=1"});
  if (IsSkipped() || HasFatalFailure()) return;
  // Other devices on the bus: common PGNs from several sources, fast packets among them.
  const test::ReceiveMix mix = test::MakeReceiveMix(64, 400, test::ReceiveMixKind::N2kOnly);
  const auto feed = [&] {
    n2k.ReadFar();
    ASSERT_TRUE(n2k.WriteFar(mix.Bytes));
  };
  feed();

  TFormMessageConsole* console = nullptr;
  {
    Step s("Message console", "Tools, Message Console...: the rows fill with the traffic");
    ChooseMenu(Main(), "Tools", "Message Console...");
    console = Main().MessageWindows().MessageConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
    feed();
    ASSERT_TRUE(test::WaitUntil([&] { return console->TotalMessages() > 100; }, 10000))
        << console->TotalMessages() << " messages";
    const int pgn = ConsoleColumn(*console, "Message");
    ASSERT_GE(pgn, 0) << "no Message column";
    ASSERT_TRUE(test::WaitUntil([&] { return !console->CellText(1, pgn).empty(); }, 5000));
    test::GrabJourney(console, "message_console");
  }
  {
    Step s("Message information", "double click on the console's first row");
    TConsoleGrid* grid = console->Grid();
    const QPoint row1(40, grid->RowRect(1).center().y());
    QTest::mouseClick(grid, Qt::LeftButton, {}, row1);
    QTest::mouseDClick(grid, Qt::LeftButton, {}, row1);
    TFormMessageInfo* info = console->FormMessageInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(test::WaitUntil(
        [&] { return (info->isVisible() || info->Docked()) && info->DocViewer() && !info->DocViewer()->Text().empty(); },
        5000))
        << "the information window shows nothing";
    EXPECT_NE(info->DocViewer()->Text().find("PGN"), std::string::npos) << info->DocViewer()->Text();
    // Docked, the information shows inside the console (the form itself stays a hidden window).
    test::GrabJourney(info->Docked() ? static_cast<QWidget*>(console) : info, "message_info");
  }
  {
    Step s("Message list", "Tools, Message list...: one row per kind and sender");
    ChooseMenu(Main(), "Tools", "Message list...");
    TFormMessageConsole* list = Main().MessageWindows().MessageList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    feed();
    const int pgn = ConsoleColumn(*list, "Message");
    ASSERT_GE(pgn, 0) << "no Message column";
    ASSERT_TRUE(test::WaitUntil([&] { return !list->CellText(1, pgn).empty() && !list->CellText(2, pgn).empty(); },
                                10000));
    test::GrabJourney(list, "message_list");
  }
  {
    Step s("Device list", "Tools, Device list...: the devices heard, and their count");
    ChooseMenu(Main(), "Tools", "Device list...");
    TFormDeviceList* devices = Main().FormDeviceList();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(devices));
    feed();
    // The devices claim their addresses (again whenever asked, as a device does): the list shows them.
    const std::vector<uint8_t> sources = {20, 21, 22, 23, 24, 25};
    int polls = 0;
    ASSERT_TRUE(test::WaitUntil([&] {
      if (polls++ % 20 == 0) n2k.WriteFar(AddressClaims(sources) + mix.Bytes);
      return devices->View().ViewDevices().size() >= sources.size();
    }, 15000)) << devices->View().ViewDevices().size() << " devices listed";
    ASSERT_TRUE(test::WaitUntil([&] { return !devices->View().RowTexts(0)[0].empty(); }, 5000));
    // The count below the grid is the number of devices listed.
    test::WaitUntil([&] {
      return NumberIn(devices->LabelTotalItems()->text()) ==
             std::optional<double>(static_cast<double>(devices->View().ViewDevices().size()));
    }, 3000);
    EXPECT_EQ(NumberIn(devices->LabelTotalItems()->text()),
              std::optional<double>(static_cast<double>(devices->View().ViewDevices().size())))
        << "\"" << devices->LabelTotalItems()->text().toStdString() << "\" with "
        << devices->View().ViewDevices().size() << " devices listed";
    test::GrabJourney(devices, "device_list");
  }
  {
    Step s("NMEA 2000 commands", "Tools, NMEA 2000 Commands...; request PGN 130934 from everyone, Send Request");
    ChooseMenu(Main(), "Tools", "NMEA 2000 Commands...");
    TFormNMEA2000Commands* commands = Main().FormNMEA2000Commands();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(commands));
    ClickTab(commands->findChild<QTabWidget*>("PageControlNMEA2000Commands"), "Request");
    QWidget* frame = commands->findChild<QWidget*>("FrameRequestPGN1");
    ASSERT_NE(frame, nullptr);
    auto* pgn = frame->findChild<QLineEdit*>("EditDoubleRequestPGN");
    ASSERT_NE(pgn, nullptr);
    QTest::mouseClick(pgn, Qt::LeftButton);
    QTest::keyClick(pgn, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pgn, "130934");
    QTest::keyClick(pgn, Qt::Key_Tab);
    QPushButton* send = nullptr;
    for (QPushButton* b : frame->findChildren<QPushButton*>())
      if (b->text() == "Send Request") send = b;
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    test::GrabJourney(commands, "nmea2000_commands");
    // The request goes out: the console, scrolling with the traffic again, shows the ISO request (59904) for
    // 130934 (0x01FF76, least significant byte first).
    QToolButton* autoScroll = nullptr;
    for (QToolButton* b : console->findChildren<QToolButton*>())
      if (b->defaultAction() == console->ActionAutoScroll()) autoScroll = b;
    ASSERT_NE(autoScroll, nullptr);
    if (!console->ActionAutoScroll()->isChecked()) QTest::mouseClick(autoScroll, Qt::LeftButton);
    const int message = ConsoleColumn(*console, "Message");
    const int data = ConsoleColumn(*console, "Data");
    EXPECT_TRUE(test::WaitUntil([&] {
      for (int row = 1; row <= console->VisibleLines(); ++row)
        if (console->CellText(row, message).find("59904") != std::string::npos && console->CellText(row, data) == "76FF01")
          return true;
      return false;
    }, 5000)) << "the console does not show the request";
  }
}

// A far end that goes away while running (the other program ended, an adapter pulled) shows on the port's
// status row, naming the port; when it is back under the same name the row says the port is open again and
// the sentences reach it.
TEST_F(Journey, AFarEndThatGoesAwayShowsOnTheStatusRow) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  Start(PortSettings(n0183, n2k));
  ClickRun();
  TFramePortStatus* row = Main().FrameNMEA0183PortStatus();
  const auto rowText = [&] {
    return "\"" + row->LabelPortStatus->text().toStdString() + "\", \"" + row->LabelExt->text().toStdString() + "\"";
  };
  QColor normal;
  {
    Step s("main window", "Run: the NMEA 0183 status row says the port is open");
    ASSERT_TRUE(test::WaitUntil([&] { return row->LabelPortStatus->text() == "Port Open"; }, 5000)) << rowText();
    EXPECT_TRUE(row->LabelExt->text().isEmpty()) << rowText();
    normal = row->RowColor();
  }
  {
    Step s("main window", "the far end of NMEA 0183 goes away: the status row says so, naming the port");
    n0183.Socat.Stop();
    const bool said = test::WaitUntil(
        [&] {
          return row->LabelPortStatus->text() == "Port Closed" &&
                 row->LabelExt->text().toStdString().find(n0183.Near) != std::string::npos;
        },
        10000);
    test::GrabJourney(&Main(), "main_port_gone");
    EXPECT_TRUE(said) << rowText() << ", " << row->LabelCommunicationInfo->text().toStdString();
    EXPECT_NE(row->RowColor(), normal) << "the row is not marked";
  }
  {
    Step s("main window", "the far end is back under the same name: Port Open again, and the sentences arrive");
    ASSERT_TRUE(n0183.Start(dir, "n0183"));
    ASSERT_TRUE(n0183.OpenFar());
    const bool back = test::WaitUntil(
        [&] { return row->LabelPortStatus->text() == "Port Open" && row->LabelExt->text().isEmpty(); }, 15000);
    test::GrabJourney(&Main(), "main_port_back");
    EXPECT_TRUE(back) << rowText();
    EXPECT_EQ(row->RowColor(), normal) << "the row is still marked";
    std::string sentences;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          sentences += n0183.ReadFar();
          return sentences.find("RMC,") != std::string::npos;
        },
        10000))
        << "no sentence at the far end: \"" << sentences.substr(0, 200) << "\"";
  }
}

// A log larger than the recorded-message console holds: the progress window says how many messages were read
// and how many were kept, and the console keeps the newest.
TEST_F(Journey, ALargeLogLoadsAndTheProgressWindowSaysWhatWasKept) {
  const int lines = 5000, kept = 1000;
  std::string log;
  for (int i = 0; i < lines; ++i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "N2k in; 2024-05-01T12:%02d:%02d.%03dZ; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  8; "
                  "Data:%02X%02X%02X00000000FC\r\n",
                  i / 60000 % 60, i / 1000 % 60, i % 1000, i % 256, i / 256 % 256, i / 65536);
    log += line;
  }
  const auto file = dir.Write("big.log", log);
  Start({"[FormOptions-Params]", "MaxSavedMessages=" + std::to_string(kept)});
  TFormMessageConsole* loaded = nullptr;
  {
    Step s("Recorded message console", "Tools, Recorded message console...");
    ChooseMenu(Main(), "Tools", "Recorded message console...");
    loaded = Main().MessageWindows().LoadedMessages();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loaded));
  }
  {
    Step s("Recorded message console", "Ctrl+O, choose the log, Open");
    test::AnswerModalDialogs choose([&](QWidget* d) {
      if (auto* dialog = qobject_cast<QFileDialog*>(d)) test::ChooseFile(dialog, file.string());
    });
    QTest::keyClick(loaded->findChild<QWidget*>("StringGrid1"), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(choose.Answered(), 1) << "no file dialog";
  }
  {
    Step s("Progress window", "the load ends: read and kept counts");
    TFormProgress* progress = loaded->FormLoadProgress();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return !loaded->Busy(); }, 30000));
    const std::string text = progress->LabelMsg().CaptionText();
    test::GrabJourney(progress, "load_progress");
    EXPECT_TRUE(progress->isVisible()) << "the progress window closed without a word: " << text;
    // Whole numbers: "1000" must not be found inside "10000" or "1000.5".
    const std::vector<std::string> numbers = NumbersIn(text);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), std::to_string(lines)), numbers.end())
        << "read count missing: \"" << text << "\"";
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), std::to_string(kept)), numbers.end())
        << "kept count missing: \"" << text << "\"";
    EXPECT_EQ(loaded->TotalMessages(), kept);
  }
  {
    Step s("Recorded message console", "the newest messages are the ones kept");
    loaded->activateWindow();
    // A click on the first row selects it; End goes to the last message.
    TConsoleGrid* grid = loaded->Grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(40, grid->RowRect(1).center().y()));
    QTest::keyClick(grid, Qt::Key_End);
    const int data = ConsoleColumn(*loaded, "Data");
    ASSERT_GE(data, 0) << "no Data column";
    // The last line's first bytes: 5000 - 1 = 0x1387 -> "871300".
    ASSERT_TRUE(test::WaitUntil([&] {
      for (int row = 1; row <= loaded->VisibleLines(); ++row)
        if (loaded->CellText(row, data).rfind("871300", 0) == 0) return true;
      return false;
    }, 5000)) << "the file's last message is not in the console; first row: " << loaded->CellText(1, data);
    test::GrabJourney(loaded, "recorded_console");
  }
}

// What the program shows in its boxes while a journey runs: the settings problems box (the yes/no window) and
// message boxes, each recorded and grabbed, then closed as a user closes them (OK, or No for a question).
struct BoxesSeen {
  struct Box {
    std::string Title, Text;
  };
  std::vector<Box> YesNo, Messages;
  std::unique_ptr<test::AnswerModalDialogs> Answer;
  explicit BoxesSeen(const std::string& grabName) {
    Answer = std::make_unique<test::AnswerModalDialogs>([this, grabName](QWidget* dialog) {
      if (auto* form = qobject_cast<TFormYesNo*>(dialog)) {
        YesNo.push_back({form->windowTitle().toStdString(), form->MemoMessage->toPlainText().toStdString()});
        test::GrabJourney(form, grabName + "_" + std::to_string(YesNo.size()));
        (form->ButtonOK->isHidden() ? form->ButtonNo : form->ButtonOK)->click();
      } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        Messages.push_back({box->windowTitle().toStdString(), (box->text() + "\n" + box->informativeText()).toStdString()});
        test::GrabJourney(box, grabName + "_message_" + std::to_string(Messages.size()));
        box->accept();
      } else {
        ADD_FAILURE() << "an unexpected window: " << dialog->metaObject()->className() << " \""
                      << dialog->windowTitle().toStdString() << "\"";
        dialog->close();
      }
    });
  }
};

// A settings file that is broken (binary bytes, malformed lines, values no setting can hold, ports that do not
// exist): the program still starts, says once which lines of which file it could not read, and its error box at
// Run says what failed and why, naming every port that failed.
TEST_F(Journey, ABrokenSettingsFileGivesAnErrorBoxThatSaysWhatFailed) {
  std::string text = "[FormOptions-Params]\r\nNMEA0183Port=/dev/tidewell-missing-0183\r\n";
  text += std::string("\x00\xff\xfe garbage\x01\x02 = = =\r\n", 21);
  text += "NMEA2000Port=/dev/tidewell-missing-n2k - Actisense NGT-1\r\nMaxSavedMessages=lots\r\n[[[broken\r\n";
  BoxesSeen boxes("broken_settings");
  StartWithFile(dir.Write("broken.ini", text));
  {
    Step s("settings problems box", "start with the broken settings");
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes.YesNo.empty(); }, 10000)) << "the damage is not reported";
    const BoxesSeen::Box& box = boxes.YesNo[0];
    EXPECT_EQ(box.Title, "Tidewell");
    for (const std::string& part :
         {Settings.string() + " holds what cannot be used as written", std::string("line 3 \"\\x00\\xFF\\xFE garbage"),
          std::string("holds a NUL byte (0x00)"), std::string("line 6 \"[[[broken\""),
          std::string("has no closing ']'"), std::string("\nline 5 ([FormOptions-Params] MaxSavedMessages)"),
          std::string("\"lots\" is not a number; the default is used")})
      EXPECT_NE(box.Text.find(part), std::string::npos) << "the box does not say \"" << part << "\":\n" << box.Text;
  }
  Step s("error box", "Run with the broken settings");
  QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes.Messages.empty(); }, 10000)) << "no error box";
  const std::string caption = boxes.Messages[0].Title;
  std::string message;
  for (const BoxesSeen::Box& box : boxes.Messages) message += box.Text + "\n";
  for (const char* port : {"tidewell-missing-0183", "tidewell-missing-n2k"})
    EXPECT_NE(message.find(port), std::string::npos)
        << "the box does not name the port " << port << ": \"" << caption << "\": \"" << message << "\"";
  EXPECT_NE(message.find("No such file"), std::string::npos)
      << "the box does not say why: \"" << caption << "\": \"" << message << "\"";
  // The caption is whole (no eliding) and the box is not empty.
  EXPECT_EQ(caption.find("\xE2\x80\xA6"), std::string::npos) << caption;
  EXPECT_FALSE(boxes.Messages[0].Text.empty());
  EXPECT_EQ(boxes.YesNo.size(), 1u) << "the damage was reported more than once";
}

// A settings file of an earlier version, which stored the main transmission row as "Main/port engine transm.
// param.": the row, now "Main/port transm. param.", shows on the options window as that file left it, and the
// file keeps it under the new name.
TEST_F(Journey, ARowStoredUnderItsFormerNameShowsAsTheFileLeftIt) {
  Start({"[N2kPGNOptions]", "Frame_Mainportenginetransmparam.CBPGNEnabled=1",
         "Frame_Mainportenginetransmparam.EditPriority=4", "Frame_Mainportenginetransmparam.EditSendDelay=0.5"});
  Step s("Options", "Tools, Options ...; NMEA2000, tab \"Engine, other\"; the transmission rows; OK");
  bool answered = false;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    auto* options = qobject_cast<TFormOptions*>(dialog);
    ASSERT_NE(options, nullptr) << "the options window did not open: " << dialog->windowTitle().toStdString();
    ClickTab(options->PageControlOptions, "NMEA2000");
    ClickTab(options->PageControlPGNs, "Engine, other");
    TFramePGNOptionsView *main = nullptr, *stbd = nullptr;
    for (TFramePGNOptionsView* row : options->PageControlPGNs->currentWidget()->findChildren<TFramePGNOptionsView*>()) {
      if (Plain(row->CBPGNEnabled->text()) == "Main/port transm. param.") main = row;
      if (Plain(row->CBPGNEnabled->text()) == "Stbd transm. param.") stbd = row;
      EXPECT_NE(Plain(row->CBPGNEnabled->text()), "Main/port engine transm. param.");
    }
    ASSERT_NE(main, nullptr) << "no row \"Main/port transm. param.\" on the tab";
    ASSERT_NE(stbd, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->CBPGNEnabled->isChecked());
    EXPECT_EQ(NumberIn(main->EditPriority->text()), 4);
    EXPECT_EQ(NumberIn(main->EditSendDelay->text()), 0.5);
    EXPECT_FALSE(stbd->CBPGNEnabled->isChecked());
    test::GrabJourney(options, "options_engine_former_row_name");
    QTest::mouseClick(options->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    answered = true;
  });
  ChooseMenu(Main(), "Tools", "Options ...");
  EXPECT_TRUE(answered);
  const std::string saved = test::TempDir::Read(Settings);
  EXPECT_NE(saved.find("Frame_Mainporttransmparam.CBPGNEnabled=1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Frame_Mainporttransmparam.EditPriority=4"), std::string::npos) << saved;
}

// ---- The layout check of every window

bool IsOwnerDrawnGrid(const QWidget* w) {
  return qobject_cast<const TConsoleGrid*>(w) || qobject_cast<const TDeviceListGrid*>(w);
}

// Whole texts, nothing on top of another, grids filling their panels, no empty page: in `window` as shown now.
// sidePanel: a panel beside the grid shows a page (a docked information page) and takes its own width.
// A window or page that is not shown has no visible control to find fault with: it fails here instead of
// passing unseen. True when it was shown and checked.
bool CheckLayout(const std::string& name, QWidget* window, QWidget* part = nullptr, bool sidePanel = false) {
  Step s(name, "layout at the window's own size");
  QApplication::processEvents();
  QWidget* checked = part ? part : window;
  const bool shown = window->isVisible() && checked->isVisible();
  EXPECT_TRUE(shown) << "not shown";
  const auto widgets = checked->findChildren<QWidget*>();
  const bool showsControls = std::any_of(widgets.begin(), widgets.end(), [](const QWidget* w) {
    return w->isVisible() && (test::IsControl(w) || IsOwnerDrawnGrid(w));
  });
  EXPECT_TRUE(showsControls) << "shows no control to check";
  std::vector<std::string> faults = test::Faults(checked);
  for (const std::string& f : test::GridFaults(window, IsOwnerDrawnGrid, sidePanel)) faults.push_back(f);
  for (QTabWidget* tabs : checked->findChildren<QTabWidget*>())
    if (tabs->isVisible())
      for (const std::string& f : test::EmptyPages(tabs)) faults.push_back(f);
  std::sort(faults.begin(), faults.end());
  faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
  EXPECT_EQ(faults, std::vector<std::string>{});
  std::string file = name;
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  test::GrabJourney(window, "layout_" + file);
  return shown && showsControls;
}

// Every top-level window, each page of the main window, the options window and the commands window, at the
// size the program gives it.
TEST_F(Journey, EveryWindowAndPageShowsItsTextsWholeAndFillsItsRoom) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  std::string log;
  for (int i = 0; i < 50; ++i)
    log += "N2k in; 2024-05-01T12:00:" + std::to_string(10 + i % 50) +
           ".000Z; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  8; Data:00102700000000FC\r\n";
  const auto file = dir.Write("small.log", log);
  Start(PortSettings(n0183, n2k));

  {
    // No alert has been heard: the alert button does not show (it would offer nothing).
    Step s("main window", "start-up, no alerts");
    auto* alertButton = Main().findChild<QToolButton*>("BitBtnAlert");
    ASSERT_NE(alertButton, nullptr);
    EXPECT_FALSE(alertButton->isVisible()) << "the alert button shows with no alert to show";
  }
  // The main window and each of its equipment pages.
  TPageControlMisc* pages = Main().Pages()->PageControlMisc;
  for (int i = 0; i < pages->PageCount(); ++i) {
    if (!pages->TabButton(i) || !pages->TabButton(i)->isVisible()) continue;
    QTest::mouseClick(pages->TabButton(i), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == i; }));
    CheckLayout("main window, page " + Plain(pages->TabButton(i)->text()), &Main(), Main().centralWidget());
  }

  // The options window, page by page and PGN tab by PGN tab; Cancel. Each page and tab is shown and checked.
  {
    std::vector<std::string> toCheck, checked;
    test::AnswerModalDialogs answer([&](QWidget* dialog) {
      auto* options = qobject_cast<TFormOptions*>(dialog);
      ASSERT_NE(options, nullptr) << "not the options window: " << dialog->windowTitle().toStdString();
      QTabWidget* tabs = options->PageControlOptions;
      QTabWidget* pgns = options->PageControlPGNs;
      // What is to be checked is listed first: a step that ends the walk early leaves some of it unchecked.
      const auto pageName = [&](int i) { return "options, page " + Plain(tabs->tabText(i)); };
      const auto tabName = [&](int i, int t) { return pageName(i) + ", tab " + Plain(pgns->tabText(t)); };
      const auto holdsTabs = [&](int i) { return tabs->widget(i)->isAncestorOf(pgns); };
      for (int i = 0; i < tabs->count(); ++i) {
        if (!holdsTabs(i)) toCheck.push_back(pageName(i));
        for (int t = 0; holdsTabs(i) && t < pgns->count(); ++t) toCheck.push_back(tabName(i, t));
      }
      for (int i = 0; i < tabs->count(); ++i) {
        ClickTab(tabs, Plain(tabs->tabText(i)));
        if (!holdsTabs(i)) {
          if (CheckLayout(pageName(i), options, tabs->widget(i))) checked.push_back(pageName(i));
          continue;
        }
        for (int t = 0; t < pgns->count(); ++t) {
          ClickTab(pgns, Plain(pgns->tabText(t)));
          // The page is checked whole, with the tab it shows now.
          EXPECT_TRUE(pgns->widget(t)->isVisible()) << tabName(i, t) << " is not shown";
          if (CheckLayout(tabName(i, t), options, tabs->widget(i)) && pgns->widget(t)->isVisible())
            checked.push_back(tabName(i, t));
        }
      }
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    });
    ChooseMenu(Main(), "Tools", "Options ...");
    Step s("Options", "every page and PGN tab shown and checked");
    ASSERT_EQ(answer.Answered(), 1) << "the options window did not show as a modal window";
    EXPECT_GT(toCheck.size(), 2u) << "the options window has no pages and PGN tabs to check";
    EXPECT_EQ(checked, toCheck);
  }

  // The consoles, the device list, the commands window (each page), the at-anchor window.
  ChooseMenu(Main(), "Tools", "Message Console...");
  CheckLayout("message console", Main().MessageWindows().MessageConsole());
  ChooseMenu(Main(), "Tools", "Message list...");
  CheckLayout("message list", Main().MessageWindows().MessageList());
  ChooseMenu(Main(), "Tools", "Device list...");
  CheckLayout("device list", Main().FormDeviceList());
  ChooseMenu(Main(), "Tools", "NMEA 2000 Commands...");
  TFormNMEA2000Commands* commands = Main().FormNMEA2000Commands();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(commands));
  auto* commandPages = commands->findChild<QTabWidget*>("PageControlNMEA2000Commands");
  auto* groupPages = commands->findChild<QTabWidget*>("PageControlGroupFunction");
  for (int i = 0; i < commandPages->count(); ++i) {
    ClickTab(commandPages, Plain(commandPages->tabText(i)));
    if (commandPages->widget(i)->isAncestorOf(groupPages)) {
      for (int g = 0; g < groupPages->count(); ++g) {
        ClickTab(groupPages, Plain(groupPages->tabText(g)));
        CheckLayout("NMEA 2000 commands, page " + Plain(commandPages->tabText(i)) + ", " + Plain(groupPages->tabText(g)),
                    commands);
      }
      continue;
    }
    CheckLayout("NMEA 2000 commands, page " + Plain(commandPages->tabText(i)), commands);
  }
  ChooseMenu(Main(), "Tools", "At anchor simulation");
  ASSERT_NE(Main().FormAtAnchor(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main().FormAtAnchor()));
  CheckLayout("at anchor simulation", Main().FormAtAnchor());

  // The recorded-message console with a log loaded, its progress window, and the information of a message.
  ChooseMenu(Main(), "Tools", "Recorded message console...");
  TFormMessageConsole* loaded = Main().MessageWindows().LoadedMessages();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(loaded));
  {
    test::AnswerModalDialogs choose([&](QWidget* d) {
      if (auto* dialog = qobject_cast<QFileDialog*>(d)) test::ChooseFile(dialog, file.string());
    });
    QTest::keyClick(loaded->Grid(), Qt::Key_O, Qt::ControlModifier);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return !loaded->Busy() && loaded->TotalMessages() == 50; }, 10000));
  if (loaded->FormLoadProgress()->isVisible()) CheckLayout("progress window", loaded->FormLoadProgress());
  CheckLayout("recorded message console", loaded);
  const QPoint row1(40, loaded->Grid()->RowRect(1).center().y());
  QTest::mouseClick(loaded->Grid(), Qt::LeftButton, {}, row1);
  QTest::mouseDClick(loaded->Grid(), Qt::LeftButton, {}, row1);
  TFormMessageInfo* info = loaded->FormMessageInfo();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return (info->isVisible() || info->Docked()) && !info->DocViewer()->Text().empty(); }, 5000))
      << "double click on a row shows no information";
  CheckLayout(info->Docked() ? "recorded message console with the information docked" : "message information",
              info->Docked() ? static_cast<QWidget*>(loaded) : info, nullptr, info->Docked());
}

// ---- Run on UDP alone, and the gateway's own messages

// A UDP port that nobody on this machine listens on at this moment.
uint16_t UnusedUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// One datagram to 127.0.0.1:port.
bool SendUdp(uint16_t port, const std::string& datagram) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const ssize_t n = sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  close(fd);
  return n == static_cast<ssize_t>(datagram.size());
}

// The rows a console shows now, as "interface | message | description | data".
std::vector<std::string> ConsoleRows(const TFormMessageConsole& console) {
  const int interface = ConsoleColumn(console, "Interface"), message = ConsoleColumn(console, "Message"),
            description = ConsoleColumn(console, "Description"), data = ConsoleColumn(console, "Data");
  std::vector<std::string> rows;
  for (int row = 1; row <= console.VisibleLines(); ++row) {
    if (console.CellText(row, interface).empty()) continue;
    rows.push_back(console.CellText(row, interface) + " | " + console.CellText(row, message) + " | " +
                   console.CellText(row, description) + " | " + console.CellText(row, data));
  }
  return rows;
}

bool AnyRowHas(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& r : rows) text += "\n  " + r;
  return text;
}

// Tools, Options ...: `change` works the options window as a user does; the window is grabbed, then OK.
void ChangeOptions(QMainWindow& main, const std::string& grabName, const std::function<void(TFormOptions&)>& change) {
  bool answered = false;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    auto* options = qobject_cast<TFormOptions*>(dialog);
    ASSERT_NE(options, nullptr) << "the options window did not open: " << dialog->windowTitle().toStdString();
    change(*options);
    test::GrabJourney(options, grabName);
    QTest::mouseClick(options->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    answered = true;
  });
  ChooseMenu(main, "Tools", "Options ...");
  EXPECT_TRUE(answered);
}

// Options, General: the two "Listen" boxes clicked to the states asked for, and the UDP port typed in.
void SetUdpListening(TFormOptions& options, uint16_t port, bool n0183, bool n2k) {
  ClickTab(options.PageControlOptions, "General");
  for (QCheckBox* cb : options.findChildren<QCheckBox*>()) {
    const bool want = cb->text() == "Listen NMEA0183" ? n0183 : cb->text() == "Listen NMEA2000" ? n2k : cb->isChecked();
    if (cb->isChecked() != want) QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
    ASSERT_EQ(cb->isChecked(), want) << cb->text().toStdString();
  }
  auto* edit = options.findChild<QSpinBox*>("EditUDPPort");
  ASSERT_NE(edit, nullptr);
  auto* line = edit->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  QTest::mouseClick(line, Qt::LeftButton);
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(line, QString::number(port));
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(edit->value(), port);
}

// What a screen reader hears of a port status row: the texts of its labels left to right, the empty ones
// left out.
std::string RowHeard(QWidget* row) {
  std::string heard;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
  for (int i = 0; a && i < a->childCount(); ++i) {
    QAccessibleInterface* label = a->child(i);
    if (label->role() != QAccessible::StaticText || label->state().invisible) continue;
    const std::string text = label->text(QAccessible::Name).toStdString();
    if (!text.empty()) heard += (heard.empty() ? "" : " | ") + text;
  }
  return heard;
}

// A user without serial equipment: no port chosen, listening on UDP. Run turns on with no box, the status rows
// say that UDP listens (and that it stopped once Run is off), and what a sender on the machine puts on the UDP
// port shows in the message console with the port it came on.
TEST_F(Journey, WithNoSerialPortRunListensOnUdpAndTheConsoleShowsWhatArrives) {
  Start({"[FormOptions-Params]"});
  const uint16_t port = UnusedUdpPort();
  {
    Step s("Options", "General: record received NMEA0183 and NMEA2000, UDP listen port, listen to both; OK");
    ChangeOptions(Main(), "udp_options", [&](TFormOptions& options) {
      SetUdpListening(options, port, true, true);
      for (const char* name : {"CBRecordReceivedNMEA0183", "CBRecordReceivedNMEA2000"}) {
        auto* cb = options.findChild<QCheckBox*>(name);
        ASSERT_NE(cb, nullptr) << name;
        ASSERT_FALSE(cb->isChecked()) << name;
        QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
        EXPECT_TRUE(cb->isChecked()) << name;
      }
    });
  }
  {
    Step s("main window", "click Run: it runs on the UDP listener, with no error box");
    ClickRun();
    QTest::qWait(200);
    for (QWidget* w : VisibleTopLevels())
      if (auto* box = qobject_cast<QMessageBox*>(w))
        ADD_FAILURE() << "a box: \"" << box->windowTitle().toStdString() << "\": " << box->text().toStdString();
    EXPECT_TRUE(Main().CBRun()->isChecked());
  }
  // The status rows, as a screen reader hears them, say that UDP listens, on which port and for what.
  const std::string nullPort =
      "Null COM port selected (no data output). | Port Closed | UDP port " + std::to_string(port) + ": ";
  {
    Step s("main window", "the port status rows while Run listens on UDP");
    EXPECT_EQ(RowHeard(Main().FrameNMEA0183PortStatus()), "NMEA0183 | " + nullPort + "listening for NMEA 0183");
    EXPECT_EQ(RowHeard(Main().FrameNMEA2000PortStatus()), "NMEA2000 | " + nullPort + "listening for NMEA 2000");
  }
  TFormMessageConsole* console = nullptr;
  {
    Step s("Message console", "Tools, Message Console...; a sentence and an NMEA 2000 message arrive on UDP");
    ChooseMenu(Main(), "Tools", "Message Console...");
    console = Main().MessageWindows().MessageConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
    std::string rmc = "$GPRMC,120000.00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
    AppendNMEA0183Checksum(rmc);
    rmc += "\r\n";
    const std::string heading = GatewayFrame(127250, 7, 2, {0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0xFC});
    const std::string source = "UDP in (" + std::to_string(port) + ")";
    std::vector<std::string> rows;
    const bool shown = test::WaitUntil([&] {
      // Datagrams are not repeated by the network: the sender repeats until the console shows them.
      SendUdp(port, rmc);
      SendUdp(port, heading);
      QTest::qWait(100);
      rows = ConsoleRows(*console);
      return AnyRowHas(rows, source + " | ") && AnyRowHas(rows, "120000.00") && AnyRowHas(rows, "127250");
    }, 10000);
    test::GrabJourney(console, "udp_console");
    test::GrabJourney(&Main(), "udp_main_running");
    ASSERT_TRUE(shown) << "the console shows:" << Joined(rows);
    for (const std::string& r : rows) EXPECT_EQ(r.rfind(source + " | ", 0), 0u) << r;
  }
  {
    Step s("main window", "click Run off: the rows say that listening stopped");
    QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
    ASSERT_TRUE(test::WaitUntil([&] { return !Main().CBRun()->isChecked(); }, 5000));
    EXPECT_EQ(RowHeard(Main().FrameNMEA0183PortStatus()), "NMEA0183 | " + nullPort + "listening stopped");
    EXPECT_EQ(RowHeard(Main().FrameNMEA2000PortStatus()), "NMEA2000 | " + nullPort + "listening stopped");
    test::GrabJourney(&Main(), "udp_main_stopped");
  }
}

// The gateway's own messages (its answers and reports, 0xA0 bodies) show in the console only once "Show
// Actisense NGT-1 messages" is ticked in the options.
TEST_F(Journey, TickingShowActisenseNgt1MessagesShowsTheGatewaysOwnMessages) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  std::vector<std::string> settings = PortSettings(n0183, n2k);
  settings.push_back("RecordReceivedNMEA2000=1");
  Start(settings);
  ClickRun();
  ChooseMenu(Main(), "Tools", "Message Console...");
  TFormMessageConsole* console = Main().MessageWindows().MessageConsole();
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
  // The gateway's answer to the operating mode command: data index, two bytes, its serial number and padding
  // (11 bytes), then the mode. A message from another device on the bus follows it as a marker.
  const std::string answer = FramedGatewayBody({0xA0, 0x0E, 0x11, 0x01, 0x00, 0x00, 0x39, 0x30, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x02, 0x00});
  const std::string marker = GatewayFrame(127250, 7, 2, {0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0xFC});
  const auto sendUntilMarkerShows = [&](std::vector<std::string>& rows) {
    return test::WaitUntil([&] {
      n2k.ReadFar();
      n2k.WriteFar(answer + marker);
      QTest::qWait(100);
      rows = ConsoleRows(*console);
      return AnyRowHas(rows, "127250");
    }, 10000);
  };
  {
    Step s("Message console", "the option is off: the gateway's answer is not shown, the bus traffic is");
    std::vector<std::string> rows;
    ASSERT_TRUE(sendUntilMarkerShows(rows)) << "the console shows:" << Joined(rows);
    EXPECT_FALSE(AnyRowHas(rows, "NGT-1 operation mode")) << Joined(rows);
  }
  {
    Step s("Options", "NMEA2000: tick \"Show Actisense NGT-1 messages\"; OK");
    ChangeOptions(Main(), "ngt1_options", [&](TFormOptions& options) {
      ClickTab(options.PageControlOptions, "NMEA2000");
      QCheckBox* cb = options.CBShowActisenseNGT1Messages;
      ASSERT_TRUE(cb->isVisible()) << "the gateway port does not offer the option";
      QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
      EXPECT_TRUE(cb->isChecked());
    });
  }
  {
    Step s("Message console", "the gateway's answer shows, from the NMEA 2000 port");
    std::vector<std::string> rows;
    const bool shown = test::WaitUntil([&] {
      sendUntilMarkerShows(rows);
      return AnyRowHas(rows, "NGT-1 operation mode");
    }, 20000);
    test::GrabJourney(console, "ngt1_console");
    ASSERT_TRUE(shown) << "the console shows:" << Joined(rows);
    EXPECT_TRUE(AnyRowHas(rows, "N2k in | $11 | NGT-1 operation mode | 1101000039300000000000000200"))
        << Joined(rows);
  }
}

// ---- A damaged options file, as a user's disk may hold one: a broken section header, NUL and 0xFF bytes in a
// port name, lines of random bytes, values no setting can hold, and lines a person wrote that are no setting. The
// program tells once which lines of which file it could not read, shows no garbage, asks nothing when it closes,
// and leaves the file clean of the binary lines with every line a person wrote kept, the headers made whole and
// the values it could not hold replaced by the ones it used. Started again on that file, it has nothing to tell.

TEST_F(Journey, ADamagedOptionsFileIsToldOnceAndCleanedWhenSaved) {
  const std::string original = test::TempDir::Read(test::SourceDir() / "simulator/tests/data/garbage-options.ini");
  ASSERT_FALSE(original.empty());
  {
    BoxesSeen boxes("garbage_options");
    StartWithFile(dir.Write("garbage-options.ini", original));
    {
      Step s("settings problems box", "start with the damaged options file");
      ASSERT_TRUE(test::WaitUntil([&] { return !boxes.YesNo.empty(); }, 10000)) << "the damage is not reported";
      const BoxesSeen::Box& box = boxes.YesNo[0];
      EXPECT_EQ(box.Title, "Tidewell");
      const std::string file = Settings.string();
      for (const std::string& part :
           {"The settings file " + file + " holds what cannot be used as written:",
            std::string("line 1 \"[FormOptions-Params\" the section header has no closing ']'"),
            std::string("line 2 \"NMEA0183Port=\\xFF\\xFE/dev/\\x00ttyS0\" holds a NUL byte (0x00)"),
            std::string("\nline 4 ([FormOptions-Params] SendHDG): the value \"maybe\" is not 0 or 1"),
            std::string("line 5 \"[[[\" the section header has no closing ']'"),
            std::string("lines 6 to 16 are binary bytes, not text"), std::string("lines 18 to 21 are binary bytes"),
            std::string("\nline 23 ([N2kPGNOptions] Frame_Headingrapid.CBPGNEnabled): the value \"maybe\" is not "
                        "a check box"),
            std::string("\nline 24 ([N2kPGNOptions] Frame_Depth.EditSendDelay): the value \"-1e309\" is not a "
                        "number")})
        EXPECT_NE(box.Text.find(part), std::string::npos) << "the box does not say \"" << part << "\":\n" << box.Text;
      // A '=' without a name, a line in Latin-1 and a line of text are no damage.
      for (const char* part : {"line 3 ", "line 17 ", "line 25 "})
        EXPECT_EQ(box.Text.find(part), std::string::npos) << "the box tells \"" << part << "\":\n" << box.Text;
    }
    {
      Step s("main window", "the NMEA 0183 port row after the damaged start");
      const std::string shown = Main().FrameNMEA0183PortStatus()->LabelName->text().toStdString() + " " +
                                Main().FrameNMEA0183PortStatus()->LabelPortInfo->text().toStdString();
      EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << "the port row shows the garbage: " << shown;
      EXPECT_EQ(shown.find("ttyS0"), std::string::npos) << shown;
      test::GrabJourney(&Main(), "garbage_options_main");
    }
    {
      Step s("main window", "close: the settings are saved");
      ASSERT_TRUE(CloseMain());
      QTest::qWait(50);
      EXPECT_EQ(boxes.YesNo.size(), 1u) << "a second settings box: " << boxes.YesNo.back().Text;
      EXPECT_TRUE(boxes.Messages.empty());
    }
    StopProgram();
  }
  {
    Step s("the options file", "after the program saved it");
    const std::string saved = test::TempDir::Read(Settings);
    EXPECT_EQ(saved.find('\0'), std::string::npos);
    EXPECT_EQ(saved.find("\xFF\xFE"), std::string::npos);
    // The headers made whole, the lines a person wrote kept, the settings that could not be held saved as the
    // program holds them.
    for (const char* line :
         {"[FormOptions-Params]\n", "\n=novalue\nSendHDG=1\n", "\n[[[]\n", "\n\xE1:\n", "\n[N2kPGNOptions]\n",
          "\nFrame_Headingrapid.CBPGNEnabled=", "\nFrame_Depth.EditSendDelay="})
      EXPECT_NE(saved.find(line), std::string::npos) << line;
    EXPECT_NE(saved.find("\n" + std::string(5000, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(saved.find("=maybe"), std::string::npos);  // an option the program saves only when it changes too
    EXPECT_EQ(saved.find("=-1e309"), std::string::npos);
    // Every line of random bytes is gone; what is left holds no control byte but the line breaks.
    std::istringstream lines(original);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      if (++number < 6 || number > 21 || number == 17) continue;
      EXPECT_EQ(saved.find(line), std::string::npos) << "line " << number << " kept";
    }
    EXPECT_TRUE(std::none_of(saved.begin(), saved.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
    }));
    EXPECT_TRUE(IniFileProblems(Settings).empty()) << IniFileProblems(Settings)[0].Text;
  }
  BoxesSeen again("garbage_options_again");
  StartWithFile(Settings);
  Step s("main window", "started again on the saved options file");
  QCoreApplication::processEvents();
  EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
  EXPECT_TRUE(again.YesNo.empty()) << "a settings box at the second start: " << again.YesNo[0].Text;
  EXPECT_TRUE(again.Messages.empty());
}

// ---- "Save settings as" into a file whose name is Latin-1, with a value that is a Latin-1 file path: a Linux file
// name may hold any bytes but '/' and NUL. The file is written under exactly that name, and Python, reading it
// as bytes, finds every byte of the value.

TEST_F(Journey, SaveSettingsAsKeepsEveryByteOfTheFileNameAndOfItsValues) {
  const std::string py = test::PythonWith("os");
  const std::string track = "/data/Sj\xF6kort/rutt \xE5\xE4 \x80\xC0\xAF.gpx";  // Latin-1, a lone and an overlong
  Start({"[FormOptions-Params]", "TrackName=Route", "TrackPath=" + track});
  const std::filesystem::path saveAs = dir / "Inst\xE4llningar f\xF6r b\xE5ten.ini";
  Main().SaveSettingsFileDialog = [&] { return saveAs.string(); };
  BoxesSeen boxes("save_settings_as");  // "Do you wan't to activate saved settings?" is not answered Yes
  {
    Step s("main window", "File, Save settings as ...");
    ChooseMenu(Main(), "File", "Save settings as ...");
    ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(saveAs); }, 5000)) << "no file under the name";
    EXPECT_TRUE(boxes.YesNo.empty()) << boxes.YesNo.front().Text;
    // Another file than the one in use: the program asks whether to use it from now on.
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes.Messages.empty(); }, 5000)) << "no question after the save";
    EXPECT_EQ(boxes.Messages[0].Text, "Do you wan't to activate saved settings?\n");
  }
  const std::string saved = test::TempDir::Read(saveAs);
  EXPECT_NE(saved.find("\nTrackPath=" + track + "\n"), std::string::npos) << saved.substr(0, 400);
  if (py.empty()) TW_PEER_MISSING() << "no python3";
  // Python lists the folder as bytes, opens the file by its bytes and prints the name's and the value's bytes.
  const auto script = dir.Write("read_saved.py",
                                "import os, sys\n"
                                "folder = os.fsencode(sys.argv[1])\n"
                                "name = [n for n in os.listdir(folder) if n.endswith(b'.ini') and n.startswith(b'Inst')][0]\n"
                                "print(name.hex())\n"
                                "for line in open(os.path.join(folder, name), 'rb').read().split(b'\\n'):\n"
                                "    if line.startswith(b'TrackPath='):\n"
                                "        print(line[len(b'TrackPath='):].hex())\n");
  std::string out;
  EXPECT_TRUE(test::RunPython(py, script, {dir.Path().string()}, out)) << out;
  EXPECT_EQ(out, test::HexOf(saveAs.filename().string()) + "\n" + test::HexOf(track) + "\n");
}

// ---- A new user's first walk: help and the update check say what is missing, the equipment pages and the
// at-anchor window show their captions whole, the find and filter dialogs show their time rows, a docked page
// leaves the grid its columns, and a saved log holds no more than the store.

// A time row of the find dialog as a user reads it: ticked, black on white; not ticked, blank (an empty disabled
// edit where the date picker stands, the time masked).
void ExpectTimeRow(TFormFindMessage* d, bool start, bool ticked, const std::string& where) {
  TDateEditPicker* date = start ? d->DateStart : d->DateEnd;
  TTimeEdit* time = start ? d->TimeStart : d->TimeEnd;
  const std::string row = where + ", " + (start ? "start" : "end") + " row";
  auto* unused = d->findChild<QLineEdit*>(date->objectName() + "Unused");
  ASSERT_NE(unused, nullptr) << row;
  EXPECT_EQ(date->isVisible(), ticked) << row << ": the date picker";
  EXPECT_EQ(unused->isVisible(), !ticked) << row << ": the empty date";
  if (!ticked) {
    EXPECT_FALSE(unused->isEnabled()) << row;
    EXPECT_EQ(test::LookOfEdit(unused).TextPixels, 0) << row << ": the date's place is not empty";
    EXPECT_FALSE(time->isEnabled()) << row;
    EXPECT_EQ(test::LookOfEdit(time).TextPixels, 0) << row << ": its time shows";
    return;
  }
  for (QWidget* edit : {static_cast<QWidget*>(time), static_cast<QWidget*>(date->DateEdit)}) {
    const test::EditLook look = test::LookOfEdit(edit);
    const std::string what = row + " " + edit->objectName().toStdString();
    EXPECT_TRUE(edit->isEnabled()) << what;
    EXPECT_GT(look.TextPixels, 10) << what << ": its value does not show";
    EXPECT_EQ(look.Background, QColor(Qt::white)) << what;
    EXPECT_LT(look.Darkest, 90) << what;
  }
}

// A right click on a grid whose menu runs modally (QMenu::exec): the entries of `path` are chosen in turn
// (a submenu, then its entry) from inside the menu's own loop.
void ChooseFromModalContextMenu(QWidget* w, QPoint at, const std::vector<std::string>& path) {
  size_t step = 0;
  QTimer timer;
  timer.setInterval(20);
  QElapsedTimer since;
  since.start();
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (step >= path.size()) return;
    // A menu that does not offer the entry is closed after a while, so that the journey fails instead of hanging.
    if (since.elapsed() > 10000) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) m->close();
      return;
    }
    QMenu* menu = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible() && ActionByText(m->actions(), path[step])) menu = m;
    if (!menu) return;
    QAction* a = ActionByText(menu->actions(), path[step++]);
    if (a->menu()) {
      menu->setActiveAction(a);
      QTest::mouseMove(menu, menu->actionGeometry(a).center());
      a->menu()->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
    } else {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
  });
  timer.start();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &event);
  EXPECT_EQ(step, path.size()) << "the menu did not offer \"" << (step < path.size() ? path[step] : "") << "\"";
}

TEST_F(Journey, HelpAndTheUpdateCheckSayWhatIsMissing) {
  bool missing = false;
  test::HttpsPeers peers;
  const std::string peerError = peers.Start(missing);
  // The help file is looked for in the user's data folder: a folder of the journey's own.
  test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  Start({});
  const std::string helpFile = HelpFilePath().string();
  {
    Step s("main window", "Help, Quick start: a box says there is no help file, and where it was looked for");
    std::string text;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(box, nullptr) << d->metaObject()->className();
      text = box->text().toStdString();
      test::GrabJourney(box, "help_missing");
      box->accept();
    });
    ChooseMenu(Main(), "Help", "Quick start");
    EXPECT_NE(text.find("There is no help file"), std::string::npos) << text;
    EXPECT_NE(text.find(helpFile), std::string::npos) << "the box does not name " << helpFile << ": " << text;
  }
  {
    Step s("Options", "F1 on the page NMEA2000: the box names topic 21 and the file");
    std::string text;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* options = qobject_cast<TFormOptions*>(d);
      ASSERT_NE(options, nullptr);
      options->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(options));
      ClickTab(options->PageControlOptions, "NMEA2000");
      {
        // The box opens over the options window, inside its loop: answered from there.
        test::AnswerModalDialogs box([&](QWidget* b) {
          auto* help = qobject_cast<QMessageBox*>(b);
          ASSERT_NE(help, nullptr) << b->metaObject()->className();
          text = help->text().toStdString();
          help->accept();
        });
        QTest::keyClick(options->PageControlOptions->currentWidget(), Qt::Key_F1);
      }
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    });
    ChooseMenu(Main(), "Tools", "Options ...");
    EXPECT_NE(text.find("topic 21"), std::string::npos) << text;
    EXPECT_NE(text.find(helpFile), std::string::npos) << text;
  }
  {
    Step s("main window", "The Help menu shows its entries whole");
    QMenuBar* bar = Main().menuBar();
    QAction* help = ActionByText(bar->actions(), "Help");
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
    QMenu* popup = help->menu();
    ASSERT_TRUE(test::WaitUntil([&] { return popup->isVisible(); }));
    EXPECT_NE(ActionByText(popup->actions(), "Check is update available"), nullptr);
    test::GrabJourney(popup, "help_menu");
    popup->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !popup->isVisible(); }));
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const auto updateBox = [&](const std::string& name) {
    QMessageBox* box = nullptr;
    ChooseMenu(Main(), "Help", "Check is update available");
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          for (QWidget* w : VisibleTopLevels())
            if (auto* b = qobject_cast<QMessageBox*>(w)) box = b;
          return box != nullptr;
        },
        20000))
        << "no answer";
    if (!box) return std::string();
    test::GrabJourney(box, name);
    icon = box->icon();
    // The answer's box stands 50 pixels right of and below the main window's top-left corner.
    EXPECT_EQ(box->pos(), Main().frameGeometry().topLeft() + QPoint(50, 50));
    const std::string text = box->text().toStdString();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(test::WaitUntil([&] { return !box->isVisible(); }));
    return text;
  };
  {
    Step s("main window", "Help, Check is update available in a build without an update folder: the box says so");
    const std::string text = updateBox("update_no_folder");
    EXPECT_NE(text.find("Tidewell update could not be checked"), std::string::npos) << text;
    EXPECT_NE(text.find("no update folder"), std::string::npos) << text;
    EXPECT_EQ(icon, QMessageBox::Information);
  }
  if (!peerError.empty()) {
    if (missing) TW_PEER_MISSING() << peerError;
    FAIL() << peerError;
  }
  {
    Step s("main window",
           "Check is update available against a server that has no such folder: the box gives its answer");
    test::ScopedEnv trust("SSL_CERT_FILE", peers.pki.CaCert.string());
    Main().SetUpdateFolder(peers.PyUrl("/Apps/Tidewell/"), dir / "Downloads");
    const std::string text = updateBox("update_server_answer");
    EXPECT_NE(text.find("HTTP status 404"), std::string::npos) << text;
    EXPECT_NE(text.find(peers.PyUrl("/Apps/Tidewell/VersionInfo.json")), std::string::npos) << text;
  }
  {
    Step s("main window", "Check is update available with no server at the address: the box gives the network's error");
    Main().SetUpdateFolder("https://127.0.0.1:" + std::to_string(test::FreeTcpPort()) + "/Apps/Tidewell/",
                           dir / "Downloads");
    const std::string text = updateBox("update_network_error");
    EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
  }
  {
    Step s("main window", "Check is update available against a server offering no newer version: an information box");
    test::ScopedEnv trust("SSL_CERT_FILE", peers.pki.CaCert.string());
    std::filesystem::create_directories(peers.docRoot / "Apps" / "Tidewell");
    std::ofstream(peers.docRoot / "Apps" / "Tidewell" / "VersionInfo.json") << R"({"SimulatorVersion":"0.0.0.1"})";
    Main().SetUpdateFolder(peers.WwwUrl("/Apps/Tidewell/"), dir / "Downloads");
    const std::string text = updateBox("update_up_to_date");
    EXPECT_EQ(text, "Tidewell is up to date");
    EXPECT_EQ(icon, QMessageBox::Information) << "a current version is no error";
  }
}

TEST_F(Journey, TanksPageButtonsAndTheAtAnchorWindowShowWholeCaptions) {
  Start({});
  TPageControlMisc* pages = Main().Pages()->PageControlMisc;
  std::vector<std::string> tankCaptions;
  {
    Step s("main window", "the Tanks page: each tank captioned as its output row, the water tanks hold water");
    int tanks = -1;
    for (int i = 0; i < pages->PageCount(); ++i)
      if (pages->Page(i)->objectName() == "TabTanks") tanks = i;
    ASSERT_GE(tanks, 0);
    QTest::mouseClick(pages->TabButton(tanks), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == tanks; }));
    for (int t = 1; t <= 8; ++t) {
      auto* tank = Main().findChild<TFrameTankWidget*>(QString("Tank%1").arg(t));
      ASSERT_NE(tank, nullptr) << t;
      ASSERT_TRUE(tank->isVisible()) << t;
      TFrameSimulatorValueWidget* level = tank->FrameOf(tank->Tank().DataSourceLevel);
      tankCaptions.push_back(level->CaptionLabel()->text().toStdString());
      auto* type = qobject_cast<TFrameSimulatorDropDownValueWidget*>(tank->FrameOf(tank->Tank().DataSourceType));
      ASSERT_NE(type, nullptr);
      const std::string fluid = type->DropDownChoices()->currentText().toStdString();
      EXPECT_EQ(fluid, t == 3 || t == 4 ? "Water" : "Fuel") << tankCaptions.back();
    }
    EXPECT_EQ(std::set<std::string>(tankCaptions.begin(), tankCaptions.end()).size(), 8u) << "all captioned alike";
    test::GrabJourney(&Main(), "tanks_page");
  }
  {
    Step s("Options", "page NMEA2000, tab Tanks: the rows carry the tanks' captions, in the same order");
    std::vector<std::string> rows;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* options = qobject_cast<TFormOptions*>(d);
      ASSERT_NE(options, nullptr);
      ClickTab(options->PageControlOptions, "NMEA2000");
      ClickTab(options->PageControlPGNs, "Tanks");
      for (TFramePGNOptionsView* row : options->PageControlPGNs->currentWidget()->findChildren<TFramePGNOptionsView*>())
        if (row->Row().GetPGN() == 127505) rows.push_back(row->Row().Caption());
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    });
    ChooseMenu(Main(), "Tools", "Options ...");
    EXPECT_EQ(rows, tankCaptions);
  }
  {
    Step s("main window", "a page tab pressed through the accessibility bus (Press) shows its page");
    int engines = -1;
    for (int i = 0; i < pages->PageCount(); ++i)
      if (pages->Page(i)->objectName() == "TabSheetEngines") engines = i;
    ASSERT_GE(engines, 0);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(pages->TabButton(engines));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == engines; }, 2000))
        << "the button is pressed, the page stays " << pages->ActivePage()->objectName().toStdString();
    EXPECT_TRUE(pages->ActivePage()->isVisible());
  }
  {
    Step s("At anchor simulation", "Tools, At anchor simulation; the Random page: no slider covers its caption");
    ChooseMenu(Main(), "Tools", "At anchor simulation");
    TFormAtAnchorSimulation* anchor = Main().FormAtAnchor();
    ASSERT_NE(anchor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(anchor));
    ClickTab(anchor->PageControl1, "Random");
    for (auto* frame : anchor->findChildren<TFrameSimulatorSliderValueWidget*>()) {
      if (!frame->isVisible()) continue;
      const auto* slider = frame->findChild<QScrollBar*>("FSlider");
      ASSERT_NE(slider, nullptr);
      const QLabel* caption = frame->CaptionLabel();
      EXPECT_LE(caption->x() + caption->sizeHint().width(), slider->x())
          << "\"" << caption->text().toStdString() << "\" is covered by its slider";
    }
    CheckLayout("at anchor simulation, page Random", anchor);
  }
}

// What a user sets on the at-anchor window is there at the next start, also when the program is closed with the
// window still open: the random page's period and its box, and the sliders.
TEST_F(Journey, TheAtAnchorWindowsSettingsComeBackAfterTheProgramClosedWithItOpen) {
  Start({});
  const auto open = [this] {
    ChooseMenu(Main(), "Tools", "At anchor simulation");
    TFormAtAnchorSimulation* anchor = Main().FormAtAnchor();
    EXPECT_NE(anchor, nullptr);
    if (anchor) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(anchor));
    }
    return anchor;
  };
  const auto type = [](QWidget* edit, const char* text) {
    edit->activateWindow();
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  TFormAtAnchorSimulation* anchor = open();
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(anchor->CBEnableRandomAvgPointGeneration->isChecked()) << "ticked at the first start";
  ASSERT_EQ(anchor->EditRandomAvgPointGenerationPeriod->value(), 5);
  ClickTab(anchor->PageControl1, "Random");
  type(anchor->EditRandomAvgPointGenerationPeriod, "12");
  QAbstractButton* box = anchor->CBEnableRandomAvgPointGeneration;
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  type(anchor->EditAlarmRadius->EditValue(), "120");
  ASSERT_EQ(anchor->EditRandomAvgPointGenerationPeriod->value(), 12);
  ASSERT_FALSE(box->isChecked());
  ASSERT_DOUBLE_EQ(anchor->EditAlarmRadius->Cell().GetValue(), 120);
  ASSERT_TRUE(anchor->isVisible());
  ASSERT_TRUE(CloseMain());
  QTest::qWait(50);
  StopProgram();

  StartWithFile(Settings);
  anchor = open();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->EditRandomAvgPointGenerationPeriod->value(), 12);
  EXPECT_FALSE(anchor->CBEnableRandomAvgPointGeneration->isChecked());
  EXPECT_DOUBLE_EQ(anchor->EditAlarmRadius->Cell().GetValue(), 120);
}

// "Engine values depend on RPM": while it is on the motion passes derive the engine's values from its speed, and
// a close keeps the user's own values, not the derived ones; the box itself comes back ticked.
TEST_F(Journey, AnEngineWithDerivedValuesClosesWithTheUsersOwnValues) {
  Start({});
  TPageControlMisc* pages = Main().Pages()->PageControlMisc;
  int engines = -1;
  for (int i = 0; i < pages->PageCount(); ++i)
    if (pages->Page(i)->objectName() == "TabSheetEngines") engines = i;
  ASSERT_GE(engines, 0);
  QTest::mouseClick(pages->TabButton(engines), Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == engines; }));
  auto* frame = Main().findChild<TFrameEngineWidget*>("Engine1");
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->isVisible());
  TFrameEngine& engine = Main().Engine().Engine1;
  const double userOil = engine.DataSourceOilPressure.GetValue();
  EXPECT_DOUBLE_EQ(userOil, 3.5e5) << "\"3,5\" Bar";
  auto* box = frame->findChild<QCheckBox*>("CBEngineValuesDependOnRPM");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  TFrameSimulatorValueWidget* speed = frame->FrameOf(engine.DataSourceSpeed);
  ASSERT_NE(speed, nullptr);
  speed->EditValue()->activateWindow();
  speed->EditValue()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(speed->EditValue(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(speed->EditValue(), "3000");
  QTest::keyClick(speed->EditValue(), Qt::Key_Return);
  ASSERT_DOUBLE_EQ(engine.DataSourceSpeed.GetValue(), 50) << "3000 RPM";
  // The motion timer derives the values: the oil pressure climbs to its full-speed value.
  ASSERT_TRUE(test::WaitUntil([&] { return engine.DataSourceOilPressure.GetValue() == 370000; }, 5000))
      << engine.DataSourceOilPressure.GetValue();
  EXPECT_TRUE(frame->FrameOf(engine.DataSourceOilPressure)->EditValue()->isReadOnly()) << "derived: read-only";
  ASSERT_TRUE(CloseMain());
  QTest::qWait(50);
  StopProgram();

  StartWithFile(Settings);
  TFrameEngine& again = Main().Engine().Engine1;
  auto* frameAgain = Main().findChild<TFrameEngineWidget*>("Engine1");
  ASSERT_NE(frameAgain, nullptr);
  auto* boxAgain = frameAgain->findChild<QCheckBox*>("CBEngineValuesDependOnRPM");
  ASSERT_NE(boxAgain, nullptr);
  EXPECT_TRUE(boxAgain->isChecked());
  EXPECT_DOUBLE_EQ(again.DataSourceSpeed.GetValue(), 50);
  // The ticked box derives the shown value again as soon as the motion timer runs; unticking it gives back what
  // the close kept: the user's own value, not the derived one.
  QTest::mouseClick(boxAgain, Qt::LeftButton, {}, QPoint(8, boxAgain->height() / 2));
  ASSERT_FALSE(boxAgain->isChecked());
  EXPECT_DOUBLE_EQ(again.DataSourceOilPressure.GetValue(), userOil) << "the user's value, not the derived one";
}

TEST_F(Journey, FindAndFilterTimeRowsAndADockedPage) {
  std::string log;
  for (int i = 0; i < 50; ++i)
    log += "N2k in; 2024-05-01T12:00:" + std::to_string(10 + i % 50) +
           ".000Z; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  8; Data:00102700000000FC\r\n";
  const auto file = dir.Write("small.log", log);
  Start({});
  ChooseMenu(Main(), "Tools", "Recorded message console...");
  TFormMessageConsole* loaded = Main().MessageWindows().LoadedMessages();
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(loaded));
  {
    Step s("Recorded message console", "Ctrl+O, the log");
    test::AnswerModalDialogs choose([&](QWidget* d) {
      if (auto* dialog = qobject_cast<QFileDialog*>(d)) test::ChooseFile(dialog, file.string());
    });
    QTest::keyClick(loaded->Grid(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(test::WaitUntil([&] { return !loaded->Busy() && loaded->TotalMessages() == 50; }, 10000));
  }
  const auto tick = [](QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
  loaded->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(loaded));
  {
    Step s("Find message", "Ctrl+F; tick Start time: the start row shows its time, the end row blank");
    bool seen = false;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* find = qobject_cast<TFormFindMessage*>(d);
      ASSERT_NE(find, nullptr) << d->metaObject()->className();
      seen = true;
      ExpectTimeRow(find, true, false, "opened");
      ExpectTimeRow(find, false, false, "opened");
      tick(find->CBUseStartTime);
      QTest::qWait(20);
      ExpectTimeRow(find, true, true, "start ticked");
      ExpectTimeRow(find, false, false, "start ticked");
      test::GrabJourney(find, "find_time_rows");
      QTest::mouseClick(find->ButtonCancel, Qt::LeftButton);
    });
    QTest::keyClick(loaded->Grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(seen) << "no find dialog";
  }
  {
    Step s("Filters", "right click, Message filters, Accept; Add: the rule editor's time rows");
    bool added = false;
    test::AnswerModalDialogs answer([&](QWidget* d) {
      auto* filters = qobject_cast<TFormMessageFilters*>(d);
      ASSERT_NE(filters, nullptr) << d->metaObject()->className();
      {
        // "Add" opens the rule editor inside the filters dialog's loop: answered from there.
        test::AnswerModalDialogs editor([&](QWidget* e) {
          auto* rule = qobject_cast<TFormFindMessage*>(e);
          ASSERT_NE(rule, nullptr) << e->metaObject()->className();
          EXPECT_EQ(rule->windowTitle().toStdString(), "Add filter");
          tick(rule->CBUseStartTime);
          QTest::qWait(20);
          ExpectTimeRow(rule, true, true, "Add filter, start ticked");
          ExpectTimeRow(rule, false, false, "Add filter, start ticked");
          test::GrabJourney(rule, "add_filter_time_rows");
          added = true;
          QTest::mouseClick(rule->ButtonCancel, Qt::LeftButton);
        });
        QTest::mouseClick(filters->ButtonAdd, Qt::LeftButton);
      }
      QTest::mouseClick(filters->ButtonCancel, Qt::LeftButton);
    });
    ChooseFromModalContextMenu(loaded->Grid(), loaded->Grid()->RowRect(2).center(), {"Message filters", "Accept"});
    EXPECT_TRUE(added) << "the rule editor did not open";
  }
  {
    Step s("Recorded message console", "a click on a row: its page docks beside the grid, the grid keeps more");
    QTest::mouseClick(loaded->Grid(), Qt::LeftButton, {}, QPoint(40, loaded->Grid()->RowRect(1).center().y()));
    QTest::mouseDClick(loaded->Grid(), Qt::LeftButton, {}, QPoint(40, loaded->Grid()->RowRect(1).center().y()));
    ASSERT_TRUE(test::WaitUntil([&] { return loaded->PanelDock()->isVisible(); }, 5000)) << "no docked page";
    EXPECT_GT(loaded->Grid()->width(), loaded->PanelDock()->width());
    const int description = ConsoleColumn(*loaded, "Description");
    ASSERT_GE(description, 0);
    EXPECT_LT(loaded->Grid()->CellRect(description, 1).left() + 60, loaded->Grid()->width())
        << "the Description column is out of sight";
    test::GrabJourney(loaded, "recorded_console_docked_page");
  }
}

// A store at its "Max saved messages" with traffic still coming in: "Save all messages as..." writes what the
// store holds, no more and no less.
TEST_F(Journey, ASavedLogOfABusyFullStoreHoldsNoMoreThanTheMaximum) {
  SocatPair n0183, n2k;
  StartRunningOnPairs(n0183, n2k, {"RecordReceivedNMEA2000=1", "MaxSavedMessages=1000"});
  if (IsSkipped() || HasFatalFailure()) return;
  const test::ReceiveMix mix = test::MakeReceiveMix(64, 400, test::ReceiveMixKind::N2kOnly);
  // The far end keeps sending, from a thread of its own, until the end of the journey.
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    while (!stop) {
      std::string_view bytes = mix.Bytes;
      while (!bytes.empty() && !stop) {
        const ssize_t n = write(n2k.FarFd, bytes.data(), bytes.size());
        if (n > 0)
          bytes.remove_prefix(static_cast<size_t>(n));
        else
          std::this_thread::sleep_for(2ms);
      }
      char sink[4096];
      while (read(n2k.FarFd, sink, sizeof sink) > 0) {
      }
    }
  });
  struct Join {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Join() {
      stop = true;
      if (t.joinable()) t.join();
    }
  } join{stop, feeder};
  ChooseMenu(Main(), "Tools", "Message Console...");
  TFormMessageConsole* console = Main().MessageWindows().MessageConsole();
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
  {
    Step s("Message console", "the store fills to its 1000 messages and more arrive");
    ASSERT_TRUE(test::WaitUntil([&] { return console->Messages()->TotalAll() > 1500; }, 30000))
        << console->Messages()->TotalAll() << " messages";
    EXPECT_EQ(console->Messages()->CountAll(), 1000);
  }
  const std::filesystem::path saved = dir / "busy_log.txt";
  {
    Step s("Message console", "right click, Save all messages as..., a file name, Save");
    test::AnswerModalDialogs choose([&](QWidget* d) {
      if (auto* dialog = qobject_cast<QFileDialog*>(d)) test::ChooseFile(dialog, saved.string());
    });
    ChooseFromModalContextMenu(console->Grid(), console->Grid()->RowRect(2).center(), {"Save all messages as..."});
    EXPECT_EQ(choose.Answered(), 1) << "no file dialog";
    ASSERT_TRUE(test::WaitUntil([&] { return !console->Busy() && std::filesystem::exists(saved); }, 20000));
  }
  std::ifstream in(saved);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += !line.empty();
  EXPECT_EQ(lines, 1000) << "the saved log is not the 1000 messages the store held (\"Max saved messages\")";
}

// ---- Settings outside their range, as a hand-edited file may hold them: number options beyond their limits, a
// baud rate that is no baud rate, and a source of 300 on the Depth row, which a byte would have turned into 255,
// the global address no sender may use. The program tells each once, in its one settings box, with the range it
// wanted; it runs with the defaults, and canboatjs reads every depth message from a sender's address (0..253).
// Closed, the program leaves the file holding the values it used.

TEST_F(Journey, OutOfRangeSettingsAreToldOnceAndNoDepthMessageLeavesFromTheGlobalAddress) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  std::vector<std::string> lines = PortSettings(n0183, n2k);
  std::erase(lines, std::string("NMEA0183RapidDelay=200"));
  struct Bad {
    std::string section, item, stored, why, used;  // used: empty for a row value (the row's own)
    size_t line = 0;
  };
  std::vector<Bad> bad = {
      {"FormOptions-Params", "NMEA0183RapidDelay", "-12e9", "is not a whole number in the range 50..2000", "1000"},
      {"FormOptions-Params", "MaxSavedMessages", "5", "is not a whole number in the range 1000..7000000", "10000"},
      {"FormOptions-Params", "DeviceListRequestSource", "123456789012345678901",
       "is not a whole number in the range 0..251", "251"},
      {"FormOptions-Params", "NMEA2000BaudRate", "fast",
       "is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800", "115200"},
      {"FormOptions-Params", "CANBusBaudrate", "fast", "is not one of 125000, 250000, 500000, 1000000", "250000"},
      {"N2kPGNOptions", "Frame_Depth.EditSource", "300", "is not a whole number in the range 0..253", ""},
      {"N2kPGNOptions", "Frame_Depth.EditPriority", "-4", "is not a whole number in the range 0..7", ""},
  };
  for (Bad& b : bad) {
    if (b.section == "N2kPGNOptions" && lines.back().find("Frame_") == std::string::npos) {
      lines.push_back("[N2kPGNOptions]");
      lines.push_back("Frame_Depth.CBPGNEnabled=1");
      lines.push_back("Frame_Depth.EditSendDelay=0.25");  // within range: kept as written
    }
    lines.push_back(b.item + "=" + b.stored);
    b.line = lines.size();
  }
  auto boxes = std::make_unique<BoxesSeen>("out_of_range_settings");
  Start(lines);
  {
    Step s("settings problems box", "start with the settings outside their range");
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes->YesNo.empty(); }, 10000)) << "nothing is reported";
    const std::string& text = boxes->YesNo[0].Text;
    for (const Bad& b : bad) {
      const std::string told = "\nline " + std::to_string(b.line) + " ([" + b.section + "] " + b.item +
                               "): the value \"" + b.stored + "\" " + b.why + "; ";
      const size_t at = text.find(told);
      ASSERT_NE(at, std::string::npos) << "the box does not say \"" << told << "\":\n" << text;
      // ... and what the program goes on with, which the next save writes in its place.
      EXPECT_NE(text.substr(at, text.find('\n', at + 1) - at).find("takes its place when the settings are next saved."),
                std::string::npos)
          << text;
    }
  }
  ClickRun();
  std::string captured;
  std::optional<nlohmann::json> decoded;
  std::vector<const nlohmann::json*> depths;
  {
    Step s("NMEA 2000 far end", "canboatjs reads the depth messages");
    for (int round = 0; round < 15 && depths.size() < 4; ++round) {
      test::WaitUntil(
          [&] {
            captured += n2k.ReadFar();
            return false;
          },
          1000);
      decoded = DecodeWithCanboat(dir, captured);
      if (!decoded) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
      ASSERT_TRUE(decoded->is_array()) << "canboatjs failed on " << captured.size() << " bytes";
      depths.clear();
      for (const auto& m : *decoded)
        if (m.value("pgn", 0) == 128267) depths.push_back(&m);
    }
    ASSERT_GE(depths.size(), 4u) << "too few depth messages (128267) in " << captured.size() << " bytes";
    for (const nlohmann::json* m : depths) {
      const int src = m->value("src", -1);
      EXPECT_GE(src, 0) << m->dump();
      EXPECT_LE(src, 253) << "a depth message from an address no sender may use: " << m->dump();
    }
  }
  EXPECT_EQ(boxes->YesNo.size(), 1u) << "the settings were told more than once";
  EXPECT_TRUE(boxes->Messages.empty()) << boxes->Messages[0].Text;
  boxes.reset();
  std::string shownSource, shownPriority;
  {
    Step s("Options", "Tools, Options ...; NMEA2000, tab of the Depth row: its source and priority; OK");
    ChangeOptions(Main(), "out_of_range_options", [&](TFormOptions& options) {
      ClickTab(options.PageControlOptions, "NMEA2000");
      auto* depth = options.findChild<TFramePGNOptionsView*>("Frame_Depth");
      ASSERT_NE(depth, nullptr) << "no Depth row";
      for (int i = 0; i < options.PageControlPGNs->count(); ++i)
        if (options.PageControlPGNs->widget(i)->isAncestorOf(depth)) options.PageControlPGNs->setCurrentIndex(i);
      shownSource = depth->EditSource->text().toStdString();
      shownPriority = depth->EditPriority->text().toStdString();
      EXPECT_EQ(depth->EditSendDelay->Value(), 0.25);
      EXPECT_TRUE(depth->CBPGNEnabled->isChecked());
    });
    for (const nlohmann::json* m : depths) {
      EXPECT_EQ(std::to_string(m->value("src", -1)), shownSource) << "the wire and the window differ: " << m->dump();
      EXPECT_EQ(std::to_string(m->value("prio", -1)), shownPriority) << m->dump();
    }
  }
  BoxesSeen closing("out_of_range_close");
  {
    Step s("main window", "close: the settings are saved");
    ASSERT_TRUE(CloseMain());
    QTest::qWait(50);
    EXPECT_TRUE(closing.YesNo.empty()) << "a settings box at close: " << closing.YesNo[0].Text;
  }
  Step s("the options file", "after the program saved it");
  std::set<std::string> saved;
  std::istringstream in(test::TempDir::Read(Settings));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    saved.insert(line);
  }
  std::string all;
  for (const std::string& l : saved) all += l + "\n";
  for (const Bad& b : bad) {
    std::string used = b.used;
    if (b.item == "Frame_Depth.EditSource") used = shownSource;
    if (b.item == "Frame_Depth.EditPriority") used = shownPriority;
    EXPECT_TRUE(saved.count(b.item + "=" + used)) << "the file does not hold " << b.item << "=" << used << ":\n" << all;
    EXPECT_FALSE(saved.count(b.item + "=" + b.stored)) << b.item << "=" << b.stored << " is still in the file";
  }
  EXPECT_TRUE(saved.count("Frame_Depth.EditSendDelay=0.25")) << all;
}

// Shows the page of the main window's page control named `page` ("TabSheetEngines") with a click on its button.
void ShowMiscPage(TFormMain& main, const char* page) {
  TPageControlMisc* pages = main.Pages()->PageControlMisc;
  int index = -1;
  for (int i = 0; i < pages->PageCount(); ++i)
    if (pages->Page(i)->objectName() == page) index = i;
  ASSERT_GE(index, 0) << "no page " << page;
  QTest::mouseClick(pages->TabButton(index), Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == index; })) << "page " << page;
}

// The engine's gear set as a screen reader sets it (Toggle on the accessibility bus) and with the keyboard's
// arrow keys: the gear follows, and with the throttle up the boat moves through the water in forward and stops
// in neutral.
TEST_F(Journey, TheGearSetThroughTheAccessibilityBusAndTheKeyboardMovesTheBoat) {
  Start({});
  ShowMiscPage(Main(), "TabSheetEngines");
  if (HasFatalFailure()) return;
  QWidget* engine = Main().findChild<QWidget*>("Engine1");
  ASSERT_NE(engine, nullptr);
  auto* gear = qobject_cast<TFrameSimulatorRadioButtonValueWidget*>(
      engine->findChild<TFrameSimulatorValueWidget*>("DataSourceGear"));
  ASSERT_NE(gear, nullptr);
  const auto buttons = gear->RadioButtons();
  ASSERT_EQ(buttons.size(), 3u);
  QRadioButton* n = buttons[1];
  QRadioButton* f = buttons[2];
  ASSERT_EQ(Plain(f->text()), "F");
  TFrameSimulatorValueWidget* rpm = engine->findChild<TFrameSimulatorValueWidget*>("DataSourceSpeed");
  ASSERT_NE(rpm, nullptr);
  const auto sow = [&] { return NumberIn(Frame("DataSourceSOW")->EditValue()->text()).value_or(-1); };
  {
    Step s("main window", "the port throttle up with the keyboard, gear in neutral: the engine runs, the boat stays");
    ASSERT_TRUE(n->isChecked());
    auto* throttle = Main().findChild<QSlider*>("ControlPortThrottle");
    ASSERT_NE(throttle, nullptr);
    QTest::mouseClick(throttle, Qt::LeftButton, {}, QPoint(throttle->width() / 2, throttle->height() / 2));
    for (int i = 0; i < 10; ++i) QTest::keyClick(throttle, Qt::Key_PageUp);
    ASSERT_TRUE(test::WaitUntil([&] { return NumberIn(rpm->EditValue()->text()).value_or(0) > 1000; }, 5000))
        << "engine speed " << rpm->EditValue()->text().toStdString();
    EXPECT_EQ(sow(), 0) << "moving in neutral";
  }
  {
    Step s("Engine 1, gear", "F through the accessibility bus (Toggle): forward, the speed through water rises");
    ASSERT_TRUE(test::DoAccessibleAction(f, QAccessibleActionInterface::toggleAction())) << "F offers no Toggle";
    EXPECT_TRUE(f->isChecked());
    EXPECT_FALSE(n->isChecked());
    EXPECT_TRUE(test::WaitUntil([&] { return sow() > 1; }, 5000))
        << "the gear cell holds " << gear->Cell().GetValue() << ", SOW shows "
        << Frame("DataSourceSOW")->EditValue()->text().toStdString();
    test::GrabJourney(&Main(), "gear_forward_by_accessibility");
  }
  {
    Step s("Engine 1, gear", "left arrow on the focused F: neutral, the boat stops; right arrow: forward again");
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    f->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f, Qt::Key_Left);
    EXPECT_TRUE(n->isChecked());
    EXPECT_TRUE(test::WaitUntil([&] { return sow() == 0; }, 5000))
        << "SOW shows " << Frame("DataSourceSOW")->EditValue()->text().toStdString();
    QTest::keyClick(n, Qt::Key_Right);
    EXPECT_TRUE(f->isChecked());
    EXPECT_TRUE(test::WaitUntil([&] { return sow() > 1; }, 5000))
        << "SOW shows " << Frame("DataSourceSOW")->EditValue()->text().toStdString();
  }
}

// The charger's check box "Enabled" and its radio buttons "Eq. pending" changed through the accessibility bus
// and with the keyboard: canboatjs reads each change in the charger status (127507) at the NMEA 2000 far end.
TEST_F(Journey, ChargerBoxAndButtonsChangedThroughTheAccessibilityBusAndTheKeyboardGoOnTheWire) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  Start(PortSettings(n0183, n2k));
  TickTabsInOptions({"Battery"});
  ClickRun();
  if (HasFatalFailure()) return;
  ShowMiscPage(Main(), "TabDCAndCharge");
  if (HasFatalFailure()) return;
  QWidget* charger = Main().findChild<QWidget*>("Charger1");
  ASSERT_NE(charger, nullptr);
  auto* enabled = qobject_cast<TFrameSimulatorCheckBoxValueWidget*>(
      charger->findChild<TFrameSimulatorValueWidget*>("DataSourceEnabled"));
  auto* pending = qobject_cast<TFrameSimulatorRadioButtonValueWidget*>(
      charger->findChild<TFrameSimulatorValueWidget*>("DataSourceEqualizationPending"));
  ASSERT_TRUE(enabled && pending);
  QCheckBox* box = enabled->CBValue();
  const auto buttons = pending->RadioButtons();
  ASSERT_EQ(buttons.size(), 2u);
  ASSERT_EQ(Plain(buttons[1]->text()), "On");

  // Waits until the last charger status canboatjs decodes from the far end carries `value` in `field`.
  const auto onTheWire = [&](const char* field, double value) {
    std::string captured;
    std::optional<double> last;
    bool decoded = true;
    QElapsedTimer sinceDecode;
    sinceDecode.start();
    const bool seen = test::WaitUntil(
        [&] {
          captured += n2k.ReadFar();
          if (captured.empty() || sinceDecode.elapsed() < 1500) return false;  // a charger status a second
          const auto d = DecodeWithCanboat(dir, captured);
          sinceDecode.restart();
          if (!d) {
            decoded = false;
            return true;
          }
          last = LastField(*d, 127507, field);
          if (last && *last == value) return true;
          captured.clear();  // what comes next is newer
          return false;
        },
        20000);
    if (!decoded) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
    EXPECT_TRUE(seen && last == value) << field << ": the far end reads "
                                       << (last ? std::to_string(*last) : std::string("no charger status"));
  };
  Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  {
    Step s("Charger, Enabled", "ticked at start; Toggle on the accessibility bus clears it: 0 on the wire");
    ASSERT_TRUE(box->isChecked());
    onTheWire("enabled", 1);
    if (IsSkipped() || HasFailure()) return;
    ASSERT_TRUE(test::DoAccessibleAction(box, QAccessibleActionInterface::toggleAction()));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(enabled->Cell().GetValue(), 0);
    onTheWire("enabled", 0);
    test::GrabJourney(&Main(), "charger_disabled_by_accessibility");
  }
  {
    Step s("Charger, Enabled", "space on the focused box ticks it again: 1 on the wire");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    onTheWire("enabled", 1);
  }
  {
    Step s("Charger, Eq. pending", "On through the accessibility bus (Toggle): 1 on the wire; left arrow: Off, 0");
    ASSERT_TRUE(test::DoAccessibleAction(buttons[1], QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(buttons[1]->isChecked());
    onTheWire("equalizationPending", 1);
    buttons[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buttons[1], Qt::Key_Left);
    EXPECT_TRUE(buttons[0]->isChecked());
    onTheWire("equalizationPending", 0);
  }
}

// ---- Switch banks on any Run, and the UDP listener's failures told


// A click on a drop-down value frame, then on the item of that text in the list that opens.
void ChooseDropDownItem(TFrameSimulatorValueWidget* frame, const std::string& text) {
  auto* drop = qobject_cast<TFrameSimulatorDropDownValueWidget*>(frame);
  ASSERT_NE(drop, nullptr);
  QComboBox* combo = drop->DropDownChoices();
  const int index = combo->findText(QString::fromStdString(text));
  ASSERT_GE(index, 0) << "no item \"" << text << "\"";
  QTest::mouseClick(combo, Qt::LeftButton);
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(test::WaitUntil([&] { return view->isVisible(); })) << "the list did not open";
  // The list takes no click released sooner than a double click after it opened (the opening click's own).
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  // The list places itself after it shows (over the combo box, scrolled to the current item): the click goes
  // where the item is once the list is still, which on a busy machine is some time after it opened.
  const QModelIndex target = view->model()->index(index, 0);
  QPoint at;
  ASSERT_TRUE(test::WaitUntil([&] {
    view->scrollTo(target);
    at = view->visualRect(target).center();
    return view->viewport()->rect().contains(at) && view->indexAt(at) == target;
  })) << "\"" << text << "\" is not in the list's view";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(test::WaitUntil([&] { return combo->currentIndex() == index && !view->isVisible(); }))
      << "\"" << text << "\" was not chosen: " << combo->currentText().toStdString();
}

// What a channel of a bank shows: the caption of its checked button ("Off", "On", "Err", "NA"), "" for none.
std::string ChannelShows(TFrameBinaryBankWidget* bank, int channel) {
  auto* frame = qobject_cast<TFrameSimulatorRadioButtonValueWidget*>(bank->Channel(channel));
  if (!frame) return "<not radio buttons>";
  for (QRadioButton* b : frame->RadioButtons())
    if (b->isChecked()) return Plain(b->text());
  return "";
}

std::string BankShows(TFrameBinaryBankWidget* bank, int channels) {
  std::string text;
  for (int i = 0; i < channels; ++i) text += (i ? " " : "") + std::to_string(i + 1) + ":" + ChannelShows(bank, i);
  return text;
}

// Another program holds a UDP port: bound on 127.0.0.1 without address reuse, as long as this lives.
struct HeldUdpSocket {
  int Fd = -1;
  explicit HeldUdpSocket(uint16_t port) {
    Fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(Fd);
      Fd = -1;
    }
  }
  ~HeldUdpSocket() {
    if (Fd >= 0) close(Fd);
  }
};

// The switch banks' page ("Binary"): bank 1 set to follow bank instance 1 ("Control"), bank 2 a relay bank of
// instance 2, by hand.
void SetUpBanks(TFormMain& main, TFrameBinaryBankWidget*& control, TFrameBinaryBankWidget*& relay) {
  Step s("main window", "page Binary: bank 1 mode Control; bank 2 instance 2, mode Relay");
  TPageControlMisc* pages = main.Pages()->PageControlMisc;
  int binary = -1;
  for (int i = 0; i < pages->PageCount(); ++i)
    if (pages->Page(i)->objectName() == "TabSheetMisc") binary = i;
  ASSERT_GE(binary, 0);
  QTest::mouseClick(pages->TabButton(binary), Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == binary; }));
  control = main.FrameBinaryBank1();
  relay = main.FrameBinaryBank2();
  ASSERT_TRUE(control && relay && control->isVisible());
  ChooseDropDownItem(control->findChild<TFrameSimulatorValueWidget*>("EditMode"), "Control");
  TypeInto(relay->findChild<TFrameSimulatorValueWidget*>("DataSourceInstance"), "2");
  ChooseDropDownItem(relay->findChild<TFrameSimulatorValueWidget*>("EditMode"), "Relay");
  ASSERT_TRUE(test::WaitUntil([&] { return !control->PanelBottom()->isHidden(); })) << "no control settings shown";
}

// What the far end says to the banks: bank instance 1's status (channel 1 On, 2 Off, 3 Err, the rest NA), and a
// command to instance 2 (channel 1 On, no change for the others).
const std::vector<uint8_t> kBank1Status = {0x01, 0xE1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::vector<uint8_t> kBank2Command = {0x02, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A Run on UDP alone hears NMEA 2000 messages but reaches no bus: the switch banks stay inactive. The control
// bank keeps showing NA whatever status datagrams arrive on 127.0.0.1, and the relay bank does not obey the
// command datagram (its status could never answer it).
TEST_F(Journey, OnUdpAloneTheSwitchBanksStayInactive) {
  Start({"[FormOptions-Params]"});
  const uint16_t port = UnusedUdpPort();
  {
    Step s("Options", "General: listen to NMEA2000 on a UDP port; OK");
    ChangeOptions(Main(), "banks_udp_options",
                  [&](TFormOptions& options) { SetUdpListening(options, port, false, true); });
  }
  TFrameBinaryBankWidget *control = nullptr, *relay = nullptr;
  SetUpBanks(Main(), control, relay);
  if (HasFatalFailure()) return;
  // Counted once the program has taken a datagram's message in, so that "nothing changed" follows messages it
  // handled. Shared: the program may outlive this test's body.
  auto heard = std::make_shared<std::atomic<int>>(0);
  TNMEA2000Handler* handler = ProtocolWiring()->UDPN2kHandler.get();
  handler->SetOnReceiveMsg([heard, program = handler->OnReceiveMsg()](const IRawMessagePtr& Msg) {
    program(Msg);
    ++*heard;
  });
  ClickRun();
  {
    Step s("main window", "Run on UDP alone: bank 1 shows NA on every channel, bank 2 Off");
    EXPECT_TRUE(test::WaitUntil([&] { return ChannelShows(control, 0) == "NA"; }, 2000)) << BankShows(control, 4);
    EXPECT_EQ(BankShows(relay, 2), "1:Off 2:Off");
  }
  {
    Step s("main window", "status and command datagrams arrive: the banks' buttons stay as they were");
    const std::string status = GatewayFrame(127501, 60, 3, kBank1Status);
    const std::string command = GatewayFrame(127502, 70, 3, kBank2Command);
    const bool taken = test::WaitUntil(
        [&] {
          // Datagrams are not repeated by the network: the sender repeats until the program took both in.
          SendUdp(port, status);
          SendUdp(port, command);
          QTest::qWait(100);
          return *heard >= 4;
        },
        10000);
    // Time for the window to show a change, had there been one.
    QTest::qWait(300);
    test::GrabJourney(Main().FrameBinaryBank1()->parentWidget(), "banks_udp");
    test::GrabJourney(&Main(), "banks_udp_main");
    ASSERT_TRUE(taken) << *heard << " messages heard";
    EXPECT_EQ(BankShows(control, 4), "1:NA 2:NA 3:NA 4:NA");
    EXPECT_EQ(BankShows(relay, 2), "1:Off 2:Off") << "the command is not obeyed";
  }
}

// The same on the NMEA 2000 port (a pseudo-terminal with a gateway at its far end): the banks follow what the
// far end sends, and what they send (the command of a channel switched by hand, the relay bank's status) is
// what canboatjs reads there.
TEST_F(Journey, OnTheNmea2000PortTheSwitchBanksFollowAndCommandAsCanboatReads) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  Start(PortSettings(n0183, n2k));
  TickTabsInOptions({"Misc"});
  TFrameBinaryBankWidget *control = nullptr, *relay = nullptr;
  SetUpBanks(Main(), control, relay);
  if (HasFatalFailure()) return;
  ClickRun();
  std::string captured;
  {
    Step s("main window", "the far end sends the status and the command: the banks' buttons show them");
    const std::string frames = GatewayFrame(127501, 60, 3, kBank1Status) + GatewayFrame(127502, 70, 3, kBank2Command);
    const bool shown = test::WaitUntil(
        [&] {
          captured += n2k.ReadFar();
          n2k.WriteFar(frames);
          QTest::qWait(100);
          return ChannelShows(control, 0) == "On" && ChannelShows(relay, 0) == "On";
        },
        10000);
    ASSERT_TRUE(shown) << "bank 1 " << BankShows(control, 4) << ", bank 2 " << BankShows(relay, 4);
    EXPECT_EQ(BankShows(control, 4), "1:On 2:Off 3:Err 4:NA");
  }
  {
    Step s("main window", "bank 1: click channel 2 On");
    auto* channel = qobject_cast<TFrameSimulatorRadioButtonValueWidget*>(control->Channel(1));
    ASSERT_NE(channel, nullptr);
    QRadioButton* on = nullptr;
    for (QRadioButton* b : channel->RadioButtons())
      if (Plain(b->text()) == "On") on = b;
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(on->isEnabled()) << "channel 2 (Off) cannot be switched";
    QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(6, on->height() / 2));
    EXPECT_TRUE(test::WaitUntil([&] { return ChannelShows(control, 1) == "On"; }, 2000)) << BankShows(control, 4);
    test::GrabJourney(control->parentWidget(), "banks_n2k");
  }
  {
    Step s("NMEA 2000 far end", "canboatjs reads the command for channel 2 and the relay bank's status");
    std::optional<nlohmann::json> decoded;
    bool command = false, status = false;
    test::WaitUntil(
        [&] {
          captured += n2k.ReadFar();
          QTest::qWait(1500);
          captured += n2k.ReadFar();
          decoded = DecodeWithCanboat(dir, captured);
          if (!decoded || !decoded->is_array()) return true;
          for (const auto& m : *decoded) {
            if (!m.contains("fields")) continue;
            const auto& f = m["fields"];
            if (m.value("pgn", 0) == 127502 && f.value("instance", -1) == 1 && f.value("switch2", -1) == 1) {
              command = true;
              for (int i = 1; i <= 28; ++i) {
                if (i == 2) continue;
                EXPECT_EQ(f.value("switch" + std::to_string(i), -1), 3) << "switch " << i << ": " << f.dump();
              }
            }
            if (m.value("pgn", 0) == 127501 && f.value("instance", -1) == 2 && f.value("indicator1", -1) == 1)
              status = true;
          }
          return command && status;
        },
        20000);
    if (!decoded) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
    ASSERT_TRUE(decoded->is_array()) << "canboatjs failed on " << captured.size() << " bytes";
    EXPECT_TRUE(command) << "no 127502 for channel 2 of instance 1";
    EXPECT_TRUE(status) << "no 127501 of the relay bank (instance 2) with channel 1 On";
  }
}

// A serial port opens, but another program holds the UDP port the options listen on: Run runs on the serial
// port, and a box says that UDP listening is off and why.
TEST_F(Journey, AUdpListenPortHeldByAnotherProgramIsToldWhileRunRunsOnTheSerialPort) {
  SocatPair n0183, n2k;
  if (!n0183.Start(dir, "n0183")) TW_PEER_MISSING() << "socat is not installed; scripts/install-deps.sh installs it";
  ASSERT_TRUE(n2k.Start(dir, "n2k"));
  ASSERT_TRUE(n2k.OpenFar());
  Start(PortSettings(n0183, n2k));
  const uint16_t port = UnusedUdpPort();
  HeldUdpSocket held(port);
  ASSERT_GE(held.Fd, 0);
  {
    Step s("Options", "General: listen to NMEA0183 and NMEA2000 on the held UDP port; OK");
    ChangeOptions(Main(), "udp_held_options",
                  [&](TFormOptions& options) { SetUdpListening(options, port, true, true); });
  }
  BoxesSeen boxes("udp_held");
  {
    Step s("main window", "click Run: it runs on the serial ports, and a box says UDP listening failed");
    ClickRun();
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes.Messages.empty(); }, 5000)) << "nothing says UDP is off";
    test::GrabJourney(&Main(), "udp_held_main");
    ASSERT_EQ(boxes.Messages.size(), 1u);
    EXPECT_EQ(boxes.Messages[0].Title, "Failed to open communication port");
    const std::string said = "UDP listen port " + std::to_string(port) + ": " + std::strerror(EADDRINUSE);
    EXPECT_NE(boxes.Messages[0].Text.find(said), std::string::npos) << boxes.Messages[0].Text;
    EXPECT_TRUE(Main().CBRun()->isChecked());
    EXPECT_EQ(Main().FrameNMEA2000PortStatus()->LabelPortStatus->text(), "Port Open");
  }
}

// A Run on UDP alone (the serial port chosen is not there), then the options turn UDP listening off: Run goes off
// instead of staying ticked with nothing running, and a box says why.
TEST_F(Journey, TurningUdpListeningOffDuringARunOnUdpAloneStopsRunAndSaysWhy) {
  const std::string gone = (dir / "no-such-tty").string();
  Start({"[FormOptions-Params]", "NMEA0183Port=" + gone, "NMEA2000Port=" + gone});
  const uint16_t port = UnusedUdpPort();
  {
    Step s("Options", "General: listen to NMEA0183 and NMEA2000 on a UDP port; OK");
    ChangeOptions(Main(), "udp_on_options", [&](TFormOptions& options) { SetUdpListening(options, port, true, true); });
  }
  {
    // The box that tells the serial port failed is closed, as a user closes it, before the options open: left
    // open, it would be answered among the boxes of the next step.
    BoxesSeen started("udp_alone_run");
    ClickRun();
    Step s("main window", "Run goes on listening on UDP, and a box says the serial port failed");
    ASSERT_TRUE(test::WaitUntil([&] { return !started.Messages.empty(); }, 5000)) << "nothing says the port failed";
    EXPECT_EQ(started.Messages[0].Title, "Failed to open communication port");
    EXPECT_NE(started.Messages[0].Text.find("Run goes on listening on UDP port " + std::to_string(port)),
              std::string::npos)
        << started.Messages[0].Text;
  }
  {
    Step s("Options", "while running, General: untick both Listen boxes; OK");
    ChangeOptions(Main(), "udp_off_options",
                  [&](TFormOptions& options) { SetUdpListening(options, port, false, false); });
  }
  BoxesSeen boxes("udp_off");
  {
    Step s("main window", "Run is off, and a box says why");
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes.Messages.empty(); }, 5000)) << "nothing says why";
    test::GrabJourney(&Main(), "udp_off_main");
    EXPECT_FALSE(Main().CBRun()->isChecked()) << "Run stays ticked with nothing running";
    ASSERT_EQ(boxes.Messages.size(), 1u);
    EXPECT_EQ(boxes.Messages[0].Title, "Run stopped");
    EXPECT_NE(boxes.Messages[0].Text.find("UDP: listening is off in the options"), std::string::npos)
        << boxes.Messages[0].Text;
  }
  {
    Step s("main window", "Run again: it does not start, and the box says why");
    QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
    ASSERT_TRUE(test::WaitUntil([&] { return boxes.Messages.size() > 1; }, 5000));
    EXPECT_EQ(boxes.Messages[1].Title, "Failed to open communication port");
    // Listening is off now: what failed is the serial side alone, and UDP has no line in the box.
    EXPECT_NE(boxes.Messages[1].Text.find("port \"" + gone + "\": " + std::strerror(ENOENT)), std::string::npos)
        << boxes.Messages[1].Text;
    EXPECT_EQ(boxes.Messages[1].Text.find("UDP"), std::string::npos) << boxes.Messages[1].Text;
    EXPECT_FALSE(Main().CBRun()->isChecked());
  }
}

// ---- Options files as people write them: by hand, in Notepad or in a UTF-8 editor, with comments, notes in
// Latin-1, a line a program damaged and values no option can hold. The program tells each file once, in one box
// that a screen reader reads whole through the accessibility bus (the file, each line, what was wrong and what
// takes its place); closed, it leaves every line the user wrote byte for byte, except the binary ones, with the
// broken headers made whole and the values it could not hold written as the values it used, which Python checks
// on the bytes. Started again there is nothing to tell, and the file it wrote itself reads and writes back as it
// was.

// One line of a hand-written options file and what the program makes of it.
struct HandWrittenLine {
  enum Fate { Kept, Binary, BrokenHeader, Replaced };
  std::string Bytes;  // as written, without its line break
  Fate Becomes = Kept;
  // Binary and BrokenHeader: what the box says after the line's excerpt. Replaced: why the value is no value of
  // its setting.
  std::string Why = {};
  // Replaced: the value in use, which takes the stored one's place; empty for a PGN row's value (the row's own,
  // which the box names).
  std::string InUse = {};
  // How the box prints the line (Binary) or the stored value (Replaced) when it holds bytes no text shows.
  std::string Shown = {};
};

struct HandWrittenFile {
  const char* Name;
  std::string Bom, Eol;
  std::vector<HandWrittenLine> Lines;
};

HandWrittenLine BrokenHeaderLine(const std::string& section) {
  return {"[" + section, HandWrittenLine::BrokenHeader,
          "the section header has no closing ']': it is read as [" + section +
              "], and written whole when the file is next written"};
}

HandWrittenLine BinaryLine(const std::string& bytes, const std::string& shown, const std::string& byte) {
  return {bytes, HandWrittenLine::Binary,
          "holds " + byte + ": the line is not read, and it is left out when the file is next written", "", shown};
}

HandWrittenLine BadValue(const std::string& line, const std::string& why, const std::string& inUse = "",
                         const std::string& shown = "") {
  return {line, HandWrittenLine::Replaced, why, inUse, shown};
}

TEST_F(Journey, OptionsFilesAsPeopleWriteThemAreReadOutOnceAndKeptByteForByte) {
  using L = HandWrittenLine;
  const std::string nul(1, '\0');
  const std::vector<HandWrittenFile> files = {
      {"notepad_crlf_latin1",
       "",
       "\r\n",
       {
           {"# Boat options, edited by hand in Notepad"},
           {"; Einstellungen f\xFCr das Boot"},
           BrokenHeaderLine("FormOptions-Params"),
           {"Notes about the \xE9quipement: check the GPS first"},
           {"\xD6ldruckAnzeige=2"},
           {"; MaxSavedMessages=99"},
           BadValue("MaxSavedMessages=5", "is not a whole number in the range 1000..7000000", "10000"),
           BadValue("SendHDG=2", "is not 0 or 1", "1"),
           BadValue("NMEA0183BaudRate=4801",
                    "is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800", "4800"),
           BadValue("NMEA0183Termination=CR\xB7LF", "is not one of CR-LF, CR, LF, none", "CR-LF", "CR\\xB7LF"),
           {"NMEA0183Port=/dev/ttyUSB-b\xE5t"},
           {"NMEA0183RapidDelay = 500"},
           BinaryLine("NMEA2000Port=/dev/" + nul + "ttyS1", "NMEA2000Port=/dev/\\x00ttyS1", "a NUL byte (0x00)"),
           {"just some words about the boat"},
           BadValue("RunStartDelay=-1", "is not a whole number in the range 0..600000", "0"),
           BadValue("SelectedMainPage=21", "is not a whole number in the range 0..20", "1"),
           {"#SendRMC=7"},
           {""},
           {"[N2kPGNOptions]"},
           {"Frame_Depth.CBPGNEnabled=1"},
           BadValue("Frame_Depth.EditSource=300", "is not a whole number in the range 0..253"),
           BadValue("Frame_Depth.EditPriority=-4", "is not a whole number in the range 0..7"),
       }},
      {"utf8_editor_lf_bom",
       "\xEF\xBB\xBF",
       "\n",
       {
           {"; Tidewell \xE2\x80\x94 options for \"M\xC3\xA5sen\""},
           {"[FormOptions-Params]"},
           {"# \xC3\x96lpumpe vor dem Start pr\xC3\xBC"
            "fen"},
           BadValue("CANBusBaudrate=250001", "is not one of 125000, 250000, 500000, 1000000", "250000"),
           BadValue("NMEA2000BaudRate=921600",
                    "is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800", "115200"),
           BadValue("DeviceListRequestSource=252", "is not a whole number in the range 0..251", "251"),
           BadValue("OpenMessageListAtStart=yes", "is not 0 or 1", "0"),
           BadValue("ActisenseStartByte=0x95", "is not one of 0x93, 0x94", "0x93"),
           BadValue("EngineMaxSpeed=3000 rpm", "is not a number", "50"),
           {"NMEA0183Port=/dev/serial/by-id/usb-B\xC3\xA5t_GPS-if00"},
           BinaryLine("\x01\x02\x03\x04 sector 7", "\\x01\\x02\\x03\\x04 sector 7", "the byte 0x01"),
           {"  indented text, \xC2\xB0"
            "C and \xE2\x82\xAC  "},
           BrokenHeaderLine("N2kPGNOptions"),
           BadValue("Frame_Depth.CBPGNEnabled=maybe", "is not a check box state (0 clear, 1 ticked, 2 greyed)"),
           BadValue("Frame_Depth.EditSendDelay=300", "is not in the range 0..253"),
           BadValue("Frame_Depth.EditReference=50", "is not in the range -10..10"),
       }},
  };
  const std::string py = test::PythonWith("sys");
  const auto compare = dir.Write("compare_saved_options.py", test::kCompareSavedOptionsPy);
  const std::regex inUseTold(R"re("([^"]*)"( is used, and)? takes its place when the settings are next saved\.)re");
  for (const HandWrittenFile& f : files) {
    SCOPED_TRACE(f.Name);
    std::string written = f.Bom;
    for (const L& line : f.Lines) written += line.Bytes + f.Eol;
    const auto path = dir.Write(std::string(f.Name) + ".ini", written);
    std::string fates;
    size_t kept = 0, replaced = 0, dropped = 0;
    QSize shownSize;
    {
      test::SettingsBoxesHeard boxes(std::string("hand_written_") + f.Name);
      StartWithFile(path);
      Step s("settings problems box",
             std::string("start with the options file ") + f.Name + "; read the box through the accessibility bus; OK");
      ASSERT_TRUE(test::WaitUntil([&] { return !boxes.YesNo.empty(); }, 10000)) << "nothing is reported";
      const test::AccessibleReading& box = boxes.YesNo[0];
      shownSize = boxes.Sizes[0];
      EXPECT_EQ(box.Name, "Tidewell");
      EXPECT_EQ(box.Buttons, std::vector<std::string>{"OK"});
      ASSERT_EQ(box.Texts.size(), 1u) << "the box reads as " << box.Texts.size() << " texts";
      const std::string& text = box.Texts[0];
      EXPECT_NE(text.find("ERROR\n"), std::string::npos) << text;
      // The file named once, at the head of its findings, which follow in line order.
      EXPECT_NE(text.find("The settings file " + path.string() + " holds what cannot be used as written:\nline "),
                std::string::npos)
          << text;
      EXPECT_EQ(text.find(path.string()), text.rfind(path.string())) << text;
      size_t previous = 0;
      EXPECT_NE(text.find("A setting that is not read keeps its default."), std::string::npos) << text;
      EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "the box shows bytes as garbage:\n" << text;
      std::string section;
      for (size_t i = 0; i < f.Lines.size(); ++i) {
        const L& line = f.Lines[i];
        const std::string n = std::to_string(i + 1);
        if (line.Becomes != L::Binary && !line.Bytes.empty() && line.Bytes[0] == '[')
          section = line.Bytes.substr(1, line.Bytes.find(']') - 1);
        switch (line.Becomes) {
          case L::Kept:
            EXPECT_EQ(text.find("line " + n + " \""), std::string::npos) << "line " << n << " is told:\n" << text;
            EXPECT_EQ(text.find("line " + n + " ("), std::string::npos) << "line " << n << " is told:\n" << text;
            fates += "keep\n";
            ++kept;
            break;
          case L::Binary:
          case L::BrokenHeader: {
            const std::string told =
                "line " + n + " \"" + (line.Shown.empty() ? line.Bytes : line.Shown) + "\" " + line.Why;
            EXPECT_NE(text.find(told), std::string::npos) << "the box does not say \"" << told << "\":\n" << text;
            EXPECT_GT(text.find(told), previous) << "line " << n << " is told before a line above it:\n" << text;
            previous = text.find(told);
            if (line.Becomes == L::Binary) {
              fates += "drop\n";
              ++dropped;
            } else {
              fates += test::HexOf("[" + section + "]") + "\n";
              ++replaced;
            }
            break;
          }
          case L::Replaced: {
            const size_t eq = line.Bytes.find('=');
            const std::string item = line.Bytes.substr(0, eq), stored = line.Bytes.substr(eq + 1);
            const std::string told = "line " + n + " ([" + section + "] " + item + "): the value \"" +
                                     (line.Shown.empty() ? stored : line.Shown) + "\" " + line.Why + "; ";
            const size_t at = text.find(told);
            if (at == std::string::npos) {
              ADD_FAILURE() << "the box does not say \"" << told << "\":\n" << text;
              fates += "keep\n";
              break;
            }
            EXPECT_GT(at, previous) << "line " << n << " is told before a line above it:\n" << text;
            previous = at;
            // ... and what the program goes on with, which the next save writes in the stored value's place.
            const std::string rest = text.substr(at + told.size(), text.find('\n', at) - at - told.size());
            std::smatch m;
            ASSERT_TRUE(std::regex_search(rest, m, inUseTold)) << "the box does not say what takes its place: " << rest;
            const std::string inUse = m[1].str();
            if (!line.InUse.empty()) {
              EXPECT_EQ(inUse, line.InUse) << item;
            }
            fates += test::HexOf(item + "=" + inUse) + "\n";
            ++replaced;
            break;
          }
        }
      }
      Step closing("main window", "close: the settings are saved");
      ASSERT_TRUE(CloseMain());
      QTest::qWait(50);
      EXPECT_EQ(boxes.YesNo.size(), 1u) << "a second settings box: " << boxes.YesNo.back().Texts[0];
      EXPECT_TRUE(boxes.Others.empty()) << boxes.Others[0];
      StopProgram();
    }
    const std::string saved = test::TempDir::Read(path);
    const auto writtenFile = dir.Write(std::string(f.Name) + ".written", written);
    const auto fatesFile = dir.Write(std::string(f.Name) + ".fates", fates);
    const auto firstSave = dir.Write(std::string(f.Name) + ".saved", saved);
    const std::string counts = test::SavedOptionsCounts(kept, 0, replaced, dropped);
    const std::string eol = test::LineBreakName(f.Eol);
    {
      Step s("the options file", "after the program saved it: its bytes, as Python reads them");
      EXPECT_TRUE(IniFileProblems(path).empty()) << IniFileProblems(path)[0].Text;
      // The box was fitted to the long message for this message only: the size it keeps for the next one is not
      // that size.
      const size_t pos = saved.find("\nFormYesNo=");
      ASSERT_NE(pos, std::string::npos) << "the box's position is not saved";
      std::istringstream position(saved.substr(pos + 11, saved.find('\n', pos + 1) - pos - 11));
      std::vector<std::string> parts;
      for (std::string part; std::getline(position, part, ',');) parts.push_back(part);
      if (!parts.empty() && !parts.back().empty() && parts.back().back() == '\r') parts.back().pop_back();
      ASSERT_EQ(parts.size(), 4u) << saved.substr(pos, 40);
      EXPECT_NE(parts[2] + "x" + parts[3], std::to_string(shownSize.width()) + "x" + std::to_string(shownSize.height()))
          << "the box keeps the size fitted to the long message";
      std::string out;
      if (!py.empty()) {
        EXPECT_TRUE(test::RunPython(py, compare, {writtenFile.string(), path.string(), eol, fatesFile.string()}, out));
        EXPECT_EQ(out, counts);
      }
    }
    {
      test::SettingsBoxesHeard again(std::string("hand_written_again_") + f.Name);
      StartWithFile(path);
      Step s("main window", "started again on the file the program saved: nothing to tell; close");
      test::WaitUntil([&] { return !again.YesNo.empty(); }, 500);
      EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
      EXPECT_TRUE(again.YesNo.empty()) << "a settings box at the second start: " << again.YesNo[0].Texts[0];
      ASSERT_TRUE(CloseMain());
      QTest::qWait(50);
      EXPECT_TRUE(again.Others.empty()) << again.Others[0];
      StopProgram();
    }
    if (py.empty()) continue;
    // The file the program wrote reads and writes back as it was: the same byte-order mark, lines and line
    // breaks, and the user's lines still as they were written. Only the simulated instruments' values may differ,
    // which the simulation moves as it runs (the GDOP it works out from the PDOP and TDOP once it has run a step).
    Step s("the options file", "after the program saved it again");
    std::string out;
    EXPECT_TRUE(test::RunPython(py, compare, {"--again", firstSave.string(), path.string(), eol}, out));
    std::istringstream changes(out);
    for (std::string change; std::getline(changes, change);)
      EXPECT_EQ(change.rfind("moved [Controls] ", 0), 0u) << change;
    EXPECT_TRUE(test::RunPython(py, compare, {writtenFile.string(), path.string(), eol, fatesFile.string()}, out));
    EXPECT_EQ(out, counts);
  }
  if (py.empty()) TW_PEER_MISSING() << "no /usr/bin/python3: the saved files' bytes were not compared";
}

}  // namespace
}  // namespace tidewell
