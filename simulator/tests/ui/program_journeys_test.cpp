// The whole program in a user's hands: started as main starts it (same start-up steps, same windows, same
// timers), offscreen, with a settings file naming the near ends of socat pseudo-terminal pairs, and driven
// only through its windows (menu clicks, key presses, context menus, buttons). Independent peers read the far
// ends: canboatjs decodes the NMEA 2000 gateway stream, gpsd reads the NMEA 0183 sentences. One test per
// journey; a failure names the window and the step it happened in.
//
// The layout check walks every top-level window, and every page of the options window, at the size the
// program gives it, and each window and page is grabbed to $TW_GRAB_DIR (the system temp folder by default).
//
// The program has one main window per process (its cells are data sources for the life of the process): under
// CTest every test runs in a process of its own; run by hand, a second test in the same process runs itself
// again in a child process.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/form_progress.h"
#include "foundation/ui/ini_controls.h"
#include "console/html_view.h"
#include "console/message_console.h"
#include "console/message_info.h"
#include "node/ui/form_device_list.h"
#include "node/ui/form_nmea2000_commands.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "node/ui/frame_port_status.h"
#include "simulator/tests/ui/layout_check.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/message_windows.h"
#include "simulator/ui/program.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/child_peer.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/receive_mix.h"
#include "testsupport/temp_dir.h"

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

// Writes the window to $TW_GRAB_DIR (default: the system temp folder)/<name>.png.
void Grab(QWidget* window, const std::string& name) {
  const char* dir = std::getenv("TW_GRAB_DIR");
  const std::filesystem::path path =
      (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) / ("journey_" + name + ".png");
  window->grab().save(QString::fromStdString(path.string()));
}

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

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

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

bool gProgramStarted = false;

class Journey : public ::testing::Test {
 protected:
  // Under CTest each test has its process. Run by hand, the second and later tests of the process run again
  // in a child process of their own; the test then only checks the child's result.
  bool RanInChild() {
    if (!gProgramStarted) {
      gProgramStarted = true;
      return false;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    test::ChildPeer child;
    EXPECT_TRUE(child.Start({"/proc/self/exe", "--gtest_filter=" + filter}));
    std::string out;
    while (!child.Ended())
      for (const std::string& line : child.ReadLines(200ms)) out += line + "\n";
    for (const std::string& line : child.ReadLines(200ms)) out += line + "\n";
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << out;
    return true;
  }

  // The settings file's text (ini lines, "\r\n" added), then the steps of main.
  void Start(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    StartWithFile(dir.Write("settings.ini", text));
  }
  void StartWithFile(const std::filesystem::path& ini) {
    Settings = ini;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    test::UseTestFonts();
    const std::string file = ini.string();
    const char* argv[] = {"tidewell", "-options", file.c_str(), nullptr};
    const TCommandLine cl = StartProgramProcess(3, argv);
    test::QtTestApp();
    InitProgramLibraries();
    FLibraries = true;
    FWindows = std::make_unique<TProgramWindows>(cl);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  }
  void TearDown() override {
    if (FWindows && Main().CBRun()->isChecked()) Main().CBRun()->setChecked(false);
    FWindows.reset();
    if (FLibraries) FinishProgramLibraries();
  }

  TFormMain& Main() { return FWindows->Main(); }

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
      Grab(options, "options_opened");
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
      Grab(options, "options_ticked");
      QTest::mouseClick(options->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
      answered = true;
    });
    ChooseMenu(Main(), "Tools", "Options ...");
    EXPECT_TRUE(answered);
  }

  void ClickRun() {
    Step s("main window", "click Run");
    QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
    ASSERT_TRUE(test::WaitUntil([&] { return Main().CBRun()->isChecked(); }, 5000)) << "Run did not start";
  }

  test::TempDir dir;
  std::filesystem::path Settings;

 private:
  std::unique_ptr<TProgramWindows> FWindows;
  bool FLibraries = false;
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

// canboatjs's decode of a gateway capture: one object per message ({"pgn", "src", "fields"}).
std::optional<nlohmann::json> DecodeWithCanboat(const test::TempDir& dir, const std::string& capture) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) return std::nullopt;
  const auto file = dir.Write("n2k.bin", capture);
  const std::filesystem::path script = *test::SourceDir() / "node/tests/canboat_actisense_decode.js";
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
  if (RanInChild()) return;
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
  const int port = FreeLoopbackPort();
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
  Grab(&Main(), "main_running");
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
    if (tpv.contains("depth")) EXPECT_NEAR(tpv["depth"].get<double>(), *depth, 0.1) << "gpsd's depth (DPT)";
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

}  // namespace
}  // namespace tidewell
