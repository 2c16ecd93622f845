// The whole program, started as main starts it with "-options <file>", on options files a user wrote by hand and
// on what the options window wrote: baud rates typed with "Use list" off that the drop-downs do not offer, the
// gateway's start byte spelled as the user likes it, a row's source typed outside its range. Nothing is reported
// at start, the ports run the lines at the rates written (the pseudo-terminals' own line settings tell), the
// gateway frames carry the layout the start byte names, and the options window shows what the file holds. A
// source typed outside 0..253 is refused in the window where it is typed; the one that fits goes on the wire as
// canboatjs reads it. A limit typed and not left, with OK pressed from the accessibility bus, is the one the
// program runs on and saves; with Cancel nothing typed is kept.

#include <termios.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/edit_double_ini.h"
#include "messages/raw_messages.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "node/nmea2000_handler.h"
#include "node/option_set.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/form_main_engine.h"
#include "simulator/program_options.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/track_follower.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/qt/edit_look.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace options_file_values_journey_test {
namespace {

// The window as a user sees it, with the tool tip showing over it.
void GrabWithTip(QWidget* window, const std::string& name) {
  QImage shot = window->grab().toImage();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->inherits("QTipLabel")) {
      QPainter painter(&shot);
      painter.drawImage(window->mapFromGlobal(top->pos()), top->grab().toImage());
    }
  shot.save(QString::fromStdString(test::JourneyGrabPath(name).string()));
}

// The rate a pseudo-terminal's line runs at, from its own settings.
int LineRate(const test::PtyPair& pty) {
  const std::map<speed_t, int> rates = {{B1200, 1200},     {B2400, 2400},    {B4800, 4800},   {B9600, 9600},
                                        {B19200, 19200},   {B38400, 38400},  {B57600, 57600}, {B115200, 115200},
                                        {B230400, 230400}, {B460800, 460800}};
  termios tio{};
  if (tcgetattr(pty.SlaveFd(), &tio) != 0) return -1;
  const auto found = rates.find(cfgetospeed(&tio));
  return found == rates.end() ? -1 : found->second;
}

// NMEA 0183 text as a listener reads it: how many sentences of each address field ("GPGLL") and whether any line
// ends in CR.
struct TSentencesRead {
  std::map<std::string, int> Count;
  bool AnyCR = false;
  std::set<std::string> Kinds() const {
    std::set<std::string> kinds;
    for (const auto& [kind, n] : Count) kinds.insert(kind);
    return kinds;
  }
};
TSentencesRead SentencesIn(const std::string& text) {
  TSentencesRead read;
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1))
    if (const size_t comma = text.find(',', at); comma != std::string::npos)
      ++read.Count[text.substr(at + 1, comma - at - 1)];
  read.AnyCR = text.find('\r') != std::string::npos;
  return read;
}

std::string Joined(const std::set<std::string>& kinds) {
  std::string text;
  for (const std::string& k : kinds) text += (text.empty() ? "" : " ") + k;
  return text;
}

// What canboatjs's Actisense reader makes of the gateway's bytes: one object per message ({"pgn", "src", ...}).
nlohmann::json ReadByCanboat(const std::filesystem::path& modules, const std::string& bytes) {
  test::TempDir work;
  const std::filesystem::path capture = work.Write("gateway.bin", bytes), decoded = work / "gateway.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& a :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", modules, capture, decoded})
    command += " " + test::ShellQuoted(a);
  if (std::system(command.c_str()) != 0) return nlohmann::json();
  return nlohmann::json::parse(test::TempDir::Read(decoded), nullptr, false);
}

void ClickTabNamed(QTabWidget* tabs, const std::string& caption) {
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i).remove('&').toStdString() == caption) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ASSERT_TRUE(test::WaitUntil([&] { return tabs->currentIndex() == i; })) << caption;
      return;
    }
  FAIL() << "no tab " << caption;
}

// The depth row's line, on its PGN tab clicked to the front (page "NMEA2000" shown).
TFramePGNOptionsView* ShowDepthRow(TFormOptions& options) {
  auto* depth = options.findChild<TFramePGNOptionsView*>("Frame_Depth");
  if (!depth) return nullptr;
  for (int i = 0; i < options.PageControlPGNs->count(); ++i)
    if (options.PageControlPGNs->widget(i)->isAncestorOf(depth))
      ClickTabNamed(options.PageControlPGNs, options.PageControlPGNs->tabText(i).remove('&').toStdString());
  return depth;
}

void TypeKeys(QLineEdit* edit, const char* text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

// A screen reader's "Press" on the window's button `name`: the focus stays where it was, and the click comes after
// the button's short press animation.
void PressFromTheBus(QWidget* window, const char* name) {
  auto* button = window->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  ASSERT_TRUE(test::DoAccessibleAction(button, QAccessibleActionInterface::pressAction())) << name;
  ASSERT_TRUE(test::WaitUntil([&] { return !button->isDown(); }, 5000)) << name;
  QCoreApplication::processEvents();
}

class OptionsFileValuesJourney : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // The program on the settings file `lines` (CR LF line ends), the NMEA 0183 port on n0183 and the gateway on
  // n2k; every window it shows by itself is recorded and closed.
  // `n2kDescription` follows the NMEA 2000 port's path in the file (a gateway's by default; empty: a box's port).
  void Start(const std::vector<std::string>& lines, const std::string& n2kDescription = " - Actisense NGT-1") {
    std::string text = "[FormOptions-Params]\r\nNMEA0183Port=" + n0183.SlavePath() +
                       "\r\nNMEA2000Port=" + n2k.SlavePath() + n2kDescription + "\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    File = dir.Write("boat.ini", text);
    StartAgain();
  }
  void StartAgain() { ASSERT_TRUE(FProgram.Start(File)); }
  void Stop() { FProgram.Stop(); }
  TFormMain& Main() { return FProgram.Main(); }

  // Tools, Options ...: `inside` acts in the window, which it leaves closed.
  void InOptions(const std::function<void(TFormOptions&)>& inside) {
    bool opened = false;
    FAnswer = [&](QWidget* dialog) {
      auto* options = qobject_cast<TFormOptions*>(dialog);
      if (!options) return false;
      opened = true;
      // The window comes to the front with the keyboard, as the window system gives it to a new window.
      options->activateWindow();
      EXPECT_TRUE(test::WaitUntil([&] { return options->isActiveWindow(); })) << "the options window is not active";
      inside(*options);
      if (options->isVisible()) QTest::mouseClick(options->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
      return true;
    };
    QMenuBar* bar = Main().menuBar();
    QAction* tools = nullptr;
    for (QAction* a : bar->actions())
      if (a->text().remove('&') == "Tools") tools = a;
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools).center());
    ASSERT_TRUE(test::WaitUntil([&] { return tools->menu()->isVisible(); }));
    for (QAction* a : tools->menu()->actions())
      if (a->text().remove('&') == "Options ...")
        QTest::mouseClick(tools->menu(), Qt::LeftButton, {}, tools->menu()->actionGeometry(a).center());
    FAnswer = nullptr;
    EXPECT_TRUE(opened) << "the options window did not open";
  }

  void ClickRun() {
    // What an earlier run left on the lines is not this run's.
    for (test::PtyPair* pty : {&n0183, &n2k})
      pty->ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";
  }

  // What the port sent on `pty` until `done` holds for it or `ms` passed, read while the program's timers run.
  static std::string ReadWhileRunning(test::PtyPair& pty, const std::function<bool(const std::string&)>& done, int ms) {
    std::string read;
    test::WaitUntil(
        [&] {
          read += pty.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, std::chrono::milliseconds(5));
          return done(read);
        },
        ms);
    return read;
  }

  static bool ReadAll(const std::string&) { return false; }

  // The gateway's bytes until `done` holds for them or 10 s passed.
  std::string ReadGateway(const std::function<bool(const std::string&)>& done) {
    return n2k.ReadMasterUntil(done, std::chrono::seconds(10));
  }
  // The depth messages (PGN 128267) of the gateway's bytes as canboatjs reads them, read until there are `count`
  // of them or ten reads passed; `captured` holds what was read.
  std::vector<nlohmann::json> ReadDepthsByCanboat(const std::filesystem::path& modules, size_t count,
                                                  std::string& captured) {
    std::vector<nlohmann::json> depths;
    for (int round = 0; round < 10 && depths.size() < count; ++round) {
      captured += ReadGateway([&](const std::string& bytes) { return bytes.size() > 2000; });
      const nlohmann::json decoded = ReadByCanboat(modules, captured);
      EXPECT_TRUE(decoded.is_array()) << "canboatjs failed on " << captured.size() << " bytes";
      if (!decoded.is_array()) break;
      depths.clear();
      for (const auto& m : decoded)
        if (m.value("pgn", 0) == 128267) depths.push_back(m);
    }
    return depths;
  }

  test::TempDir dir;
  test::PtyPair n0183, n2k;
  std::filesystem::path File;
  // Windows the program showed by itself (a settings box, a message).
  std::vector<std::string> Shown;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  std::function<bool(QWidget*)> FAnswer;
  test::AnswerModalDialogs FDialogs{[this](QWidget* dialog) {
    if (FAnswer && FAnswer(dialog)) return;
    Shown.push_back(std::string(dialog->metaObject()->className()) + " \"" + dialog->windowTitle().toStdString() +
                    "\"");
    dialog->close();
  }};
  test::ProgramUnderTest FProgram;
};

// A user's file with baud rates typed with "Use list" off (or kept when it was turned on again) and the start
// byte in the spellings the reader takes: no box at start, the ports run at those rates, the gateway's frames
// have the layout of that byte, the window shows each value; and so again after the program saved the file.
TEST_F(OptionsFileValuesJourney, TypedRatesAndStartBytesAsTheUserSpelledThemAreReadAndRunWithoutABox) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  const struct {
    const char *rate0183, *useList0183, *rate2000, *useList2000, *startByte, *shownByte;
    char layout;
  } cases[] = {{"2400", "0", "9600", "1", "$94", "0x94", '\x94'},
               {"2400", "1", "38400", "0", "0X93", "0x93", '\x93'},
               {"9600", "0", "38400", "1", "+148", "0x94", '\x94'},
               {"57600", "0", "57600", "0", "0x93", "0x93", '\x93'}};
  for (const auto& c : cases) {
    const std::string spelled = std::string("ActisenseStartByte=") + c.startByte;
    SCOPED_TRACE(std::string(c.rate0183) + "/" + c.rate2000 + ", " + spelled);
    Start({std::string("NMEA0183BaudRate=") + c.rate0183, std::string("UseListForNMEA0183Port=") + c.useList0183,
           std::string("NMEA2000BaudRate=") + c.rate2000, std::string("UseListForNMEA2000Port=") + c.useList2000,
           spelled, "SendHDG=1"});
    for (int start = 0; start < 2; ++start) {
      InOptions([&](TFormOptions& options) {
        const auto shows = [](QWidget* list, QWidget* edit, const std::string& text) {
          QWidget* seen = list->isVisible() ? list : edit;
          const std::string shown = seen == list ? static_cast<QComboBox*>(list)->currentText().toStdString()
                                                 : static_cast<QLineEdit*>(edit)->text().toStdString();
          EXPECT_EQ(shown, text) << seen->objectName().toStdString();
        };
        ClickTabNamed(options.PageControlOptions, "NMEA0183");
        shows(options.CBNMEA0183BaudRate, options.EditNMEA0183BaudRate, c.rate0183);
        EXPECT_EQ(options.EditNMEA0183BaudRate->isVisible(), std::string(c.useList0183) == "0");
        ClickTabNamed(options.PageControlOptions, "NMEA2000");
        shows(options.CBNMEA2000BaudRate, options.EditNMEA2000BaudRate, c.rate2000);
        EXPECT_EQ(options.CBActisenseStartByte->currentText().toStdString(), c.shownByte);
        QTest::qWait(50);
        test::GrabJourney(&options, std::string("options_file_values_") + c.rate2000);
      });
      ClickRun();
      EXPECT_EQ(LineRate(n0183), std::stoi(c.rate0183)) << "the NMEA 0183 line";
      EXPECT_EQ(LineRate(n2k), std::stoi(c.rate2000)) << "the NMEA 2000 line";
      // The heading goes out once a second in the gateway layout the start byte names, and in no other.
      const char other = c.layout == '\x93' ? '\x94' : '\x93';
      const std::string frames = ReadGateway([&](const std::string& bytes) {
        return bytes.find(std::string("\x10\x02") + c.layout) != std::string::npos;
      });
      EXPECT_NE(frames.find(std::string("\x10\x02") + c.layout), std::string::npos) << "no frame in its layout";
      EXPECT_EQ(frames.find(std::string("\x10\x02") + other), std::string::npos) << "a frame in the other layout";
      EXPECT_EQ(Shown, std::vector<std::string>{}) << "start " << start;
      Stop();
      // Closing saved the file: the user's spelling stays, and the next start reads it as quietly.
      EXPECT_NE(test::TempDir::Read(File).find(spelled + "\r\n"), std::string::npos) << test::TempDir::Read(File);
      if (start == 0) StartAgain();
    }
  }
}

// In the options window a source typed outside 0..253 is refused where it is typed: red, its range at the
// edit, and OK leaves the window open on it; 200 is taken and the row's depth messages come from 200, as
// canboatjs reads the gateway.
TEST_F(OptionsFileValuesJourney, ASourceOutsideItsRangeIsRefusedWhereItIsTypedAndTheOneThatFitsGoesOnTheWire) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
  Start({"ActisenseStartByte=0x93", "[N2kPGNOptions]", "Frame_Depth.CBPGNEnabled=1", "Frame_Depth.EditSendDelay=0.25"});
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA2000");
    TFramePGNOptionsView* depth = ShowDepthRow(options);
    ASSERT_NE(depth, nullptr);
    TEditDoubleIni* source = depth->EditSource;
    const QColor usual = test::LookOfEdit(source).Background;
    TypeKeys(source, "300");
    EXPECT_EQ(test::LookOfEdit(source).Background, QColor(255, 0, 0)) << "300 is not refused";
    ASSERT_TRUE(QToolTip::isVisible()) << "the edit does not say why";
    EXPECT_EQ(QToolTip::text().toStdString(), "Source number on NMEA2000 bus Not in range [0,253]");
    GrabWithTip(&options, "options_source_refused");

    ClickTabNamed(options.PageControlOptions, "General");
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    ASSERT_TRUE(options.isVisible()) << "OK closed the window over 300";
    EXPECT_TRUE(source->isVisible());
    EXPECT_TRUE(source->hasFocus());
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : "",
              "Source number on NMEA2000 bus Not in range [0,253]");
    GrabWithTip(&options, "options_source_refused_at_ok");

    TypeKeys(source, "200");
    EXPECT_EQ(test::LookOfEdit(source).Background, usual);
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "OK did not take 200";
  });
  ClickRun();
  std::string captured;
  const std::vector<nlohmann::json> depths = ReadDepthsByCanboat(*modules, 4, captured);
  ASSERT_GE(depths.size(), 4u) << "too few depth messages in " << captured.size() << " bytes";
  for (const nlohmann::json& d : depths) EXPECT_EQ(d.value("src", -1), 200);
  EXPECT_EQ(Shown, std::vector<std::string>{});
  Stop();
  EXPECT_NE(test::TempDir::Read(File).find("Frame_Depth.EditSource=200\r\n"), std::string::npos)
      << test::TempDir::Read(File);
}

// 57600 typed with "Use list" off, as a user with an adapter at that rate types it: the window takes it, the port
// runs the line at it, the file keeps it, and the next start reads it without a box and runs at it again.
TEST_F(OptionsFileValuesJourney, A57600TypedWithUseListOffIsTakenRunSavedAndReadBack) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({"SendHDG=1"});
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA0183");
    QCheckBox* useList = options.CBUseListForNMEA0183Port;
    if (useList->isChecked()) QTest::mouseClick(useList, Qt::LeftButton, {}, QPoint(8, useList->height() / 2));
    ASSERT_FALSE(useList->isChecked());
    ASSERT_TRUE(options.EditNMEA0183BaudRate->isVisible());
    TypeKeys(options.EditNMEA0183BaudRate, "57600");
    // Refused while it was typed ("5", "57", ...), taken once whole.
    EXPECT_TRUE(test::WaitUntil([] { return !QToolTip::isVisible(); })) << QToolTip::text().toStdString();
    test::GrabJourney(&options, "options_typed_57600");
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "OK did not take 57600";
  });
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "typed" : "read back");
    ClickRun();
    EXPECT_EQ(LineRate(n0183), 57600) << "the NMEA 0183 line";
    // The heading sentence arrives whole at that rate (the sentences come from the window's timers: read while
    // the event loop runs).
    std::string sentences;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          sentences +=
              n0183.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, std::chrono::milliseconds(5));
          const size_t hdg = sentences.find("$HCHDG,");
          return hdg != std::string::npos && sentences.find("\r\n", hdg) != std::string::npos;
        },
        10000))
        << sentences;
    EXPECT_EQ(Shown, std::vector<std::string>{});
    Stop();
    EXPECT_NE(test::TempDir::Read(File).find("NMEA0183BaudRate=57600\r\n"), std::string::npos)
        << test::TempDir::Read(File);
    if (start == 0) StartAgain();
  }
}

// The depth row's body on the gateway (0x93 layout) whose offset, as the program sent it, is `offsetMm`.
bool IsDepthWithOffset(const std::string& body, int offsetMm) {
  return body.size() >= 20 && static_cast<uint8_t>(body[0]) == 0x93 && static_cast<uint8_t>(body[3]) == 0x0B &&
         static_cast<uint8_t>(body[4]) == 0xF5 && static_cast<uint8_t>(body[5]) == 0x01 &&
         static_cast<int16_t>(static_cast<uint8_t>(body[18]) | static_cast<uint8_t>(body[19]) << 8) == offsetMm;
}

// The acknowledgement (126208, function 2) of a command on the depth PGN that the gateway carried to the plotter
// at 30: the parameter error code of its one pair; -1 when there is none in the bytes.
int DepthCommandParameterCode(const std::string& bytes) {
  int code = -1;
  for (const std::string& b : test::ParseGatewayFrames(bytes).Bodies)
    if (b.size() >= 20 && static_cast<uint8_t>(b[0]) == 0x93 && static_cast<uint8_t>(b[3]) == 0x00 &&
        static_cast<uint8_t>(b[4]) == 0xED && static_cast<uint8_t>(b[5]) == 0x01 && static_cast<uint8_t>(b[6]) == 30 &&
        static_cast<uint8_t>(b[13]) == 2 && static_cast<uint8_t>(b[14]) == 0x0B &&
        static_cast<uint8_t>(b[15]) == 0xF5 && static_cast<uint8_t>(b[18]) == 1)
      code = static_cast<uint8_t>(b[19]) & 0x0F;
  return code;
}

// A chart plotter sets the depth transducer's offset with a group-function command (126208) to the device that
// sends the depth: the depth messages carry the new offset to the millimetre, the options window's "Reference"
// shows it with its one decimal, OK made for any reason keeps it whole (the messages after OK still carry it, as
// canboatjs reads them), the file holds it, and the next start sends it. An offset outside the edit's range (12 m,
// "Reference" takes -10 to 10) is refused as the plotter is answered (parameter "out of range"): the depth keeps
// the offset it had, and the options window closes with OK as before.
TEST_F(OptionsFileValuesJourney, AnOffsetAPlotterWritesIsShownKeptByOKSavedAndSentAgain) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
  Start({"ActisenseStartByte=0x93", "[N2kPGNOptions]", "Frame_Depth.CBPGNEnabled=1", "Frame_Depth.EditSendDelay=0.25"});
  ClickRun();
  // The depth goes out with the reference the file gives (the default, 1.1 m above the keel), from its device.
  int depthSource = -1;
  ReadGateway([&](const std::string& bytes) {
    for (const std::string& b : test::ParseGatewayFrames(bytes).Bodies)
      if (IsDepthWithOffset(b, -1100)) depthSource = static_cast<uint8_t>(b[7]);
    return depthSource >= 0;
  });
  ASSERT_GE(depthSource, 0) << "no depth message";
  // Command, PGN 128267, priority unchanged, one pair: field 3 (offset) in millimetres, from the plotter at 30.
  const auto command = [&](int offsetMm) {
    std::string data("\x01\x0B\xF5\x01\xF8\x01\x03", 7);
    data += static_cast<char>(offsetMm & 0xFF);
    data += static_cast<char>((offsetMm >> 8) & 0xFF);
    return n2k.WriteMaster(
        test::FrameGatewayBody(test::GatewayBody93(3, 126208, static_cast<uint8_t>(depthSource), 30, 0, data)));
  };
  const auto carriesOffset = [&](int offsetMm) {
    return [offsetMm](const std::string& bytes) {
      int n = 0;
      for (const std::string& b : test::ParseGatewayFrames(bytes).Bodies) n += IsDepthWithOffset(b, offsetMm);
      return n >= 2;
    };
  };
  ASSERT_TRUE(command(450));
  std::string heard = ReadGateway(carriesOffset(450));
  ASSERT_TRUE(carriesOffset(450)(heard)) << "the depth did not take the new offset";
  EXPECT_EQ(DepthCommandParameterCode(heard), 0);

  ASSERT_TRUE(command(12000));
  heard = ReadGateway([](const std::string& bytes) { return DepthCommandParameterCode(bytes) >= 0; });
  EXPECT_EQ(DepthCommandParameterCode(heard), 3) << "12 m was not answered as out of range";
  heard += ReadGateway(carriesOffset(450));
  EXPECT_TRUE(carriesOffset(450)(heard)) << "the depth did not keep its offset";
  for (const std::string& b : test::ParseGatewayFrames(heard).Bodies) EXPECT_FALSE(IsDepthWithOffset(b, 12000));

  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA2000");
    TFramePGNOptionsView* depth = ShowDepthRow(options);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->EditOptional->objectName().toStdString(), "EditReference");
    EXPECT_EQ(depth->EditOptional->text().toStdString(), "0.5");
    QTest::qWait(50);
    test::GrabJourney(&options, "options_offset_from_the_bus");
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "OK was refused";
  });
  // What the sender wrote before OK is not what OK left.
  n2k.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(600));
  std::string after;
  const std::vector<nlohmann::json> depths = ReadDepthsByCanboat(*modules, 3, after);
  ASSERT_GE(depths.size(), 3u) << "too few depth messages after OK in " << after.size() << " bytes";
  for (const nlohmann::json& d : depths) {
    ASSERT_TRUE(d.contains("fields") && d["fields"].contains("offset")) << d.dump();
    EXPECT_NEAR(d["fields"]["offset"].get<double>(), 0.45, 1e-6) << "after OK";
  }
  EXPECT_EQ(Shown, std::vector<std::string>{});
  Stop();
  EXPECT_NE(test::TempDir::Read(File).find("Frame_Depth.EditReference=0.45\r\n"), std::string::npos)
      << test::TempDir::Read(File);

  // The next start sends it from the first depth message on.
  StartAgain();
  ClickRun();
  const std::string first = ReadGateway([&](const std::string& bytes) {
    for (const std::string& b : test::ParseGatewayFrames(bytes).Bodies)
      if (b.size() >= 6 && static_cast<uint8_t>(b[3]) == 0x0B && static_cast<uint8_t>(b[4]) == 0xF5) return true;
    return false;
  });
  bool seen = false;
  for (const std::string& b : test::ParseGatewayFrames(first).Bodies)
    if (b.size() >= 6 && static_cast<uint8_t>(b[3]) == 0x0B && static_cast<uint8_t>(b[4]) == 0xF5 && !seen) {
      seen = true;
      EXPECT_TRUE(IsDepthWithOffset(b, 450)) << "the first depth after the start";
    }
  EXPECT_TRUE(seen);
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// A limit typed on "Limits" without leaving its box (no Return, no Tab), then OK pressed from the accessibility bus,
// which moves no focus: the program runs on the typed limit at once, the file holds it, and the next start runs on
// it and shows it. Text the box refuses is not taken (the limit stays, as leaving the box keeps it), and the
// window shows the limit in use when it opens again. Cancel pressed the same way keeps nothing typed.
TEST_F(OptionsFileValuesJourney, ALimitTypedAndNotLeftIsWhatOKFromTheBusTakesAndCancelKeepsNothing) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({});
  constexpr double kRad = std::numbers::pi / 180;
  const struct {
    const char* frame;
    const char* item;
    const char* typed;
    double value;  // SI units
    double TSimulatorOptions::*runsOn;
    const char* shownAgain;
  } cases[] = {{"FrameMaxAltitude", "MaxAltitude", "25000", 25000, &TSimulatorOptions::MaxAltitude, "25000"},
               {"FrameElevatorMaxAngle", "ElevatorMaxAngle", "15", 15 * kRad, &TSimulatorOptions::ElevatorMaxAngle,
                "15.00"},
               {"FrameAltitudeChangeRate", "AltitudeChangeRate", "0.01", 0.01, &TSimulatorOptions::AltitudeChangeRate,
                "0.0100"},
               {"FrameEngineMaxSpeed", "EngineMaxSpeed", "4200", 70, &TSimulatorOptions::EngineMaxSpeed, "4200"}};
  const auto typeInto = [](TFormOptions& options, const char* frame, const char* text) {
    ClickTabNamed(options.PageControlOptions, "Limits");
    auto* f = options.findChild<TFrameSimulatorValueWidget*>(frame);
    if (!f) return static_cast<TFrameSimulatorValueWidget*>(nullptr);
    TypeKeys(f->EditValue(), text);
    EXPECT_TRUE(f->EditValue()->hasFocus()) << frame;
    return f;
  };
  const auto runsOn = [&](double TSimulatorOptions::*field) { return Main().Engine().Settings().*field; };
  // The colour a limit's box is painted in, and that of a box nothing was typed into.
  const auto paint = [](TFrameSimulatorValueWidget* f) { return f->EditValue()->palette().color(QPalette::Base); };
  const auto usualPaint = [&](TFormOptions& options) {
    auto* untouched = options.findChild<TFrameSimulatorValueWidget*>("FrameGeneratorMaxSpeed");
    return untouched ? paint(untouched) : QColor();
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    InOptions([&](TFormOptions& options) {
      ASSERT_NE(typeInto(options, c.frame, c.typed), nullptr);
      PressFromTheBus(&options, "ButtonOK");
      EXPECT_FALSE(options.isVisible()) << "OK did not close the window";
    });
    EXPECT_NEAR(runsOn(c.runsOn), c.value, 1e-9) << "the program does not run on the typed limit";
    EXPECT_NEAR(Main().FormOptions()->Options().Double(c.item), c.value, 1e-9);
  }

  // Refused text: the window closes on the limit it had, and shows that limit when it opens again.
  InOptions([&](TFormOptions& options) {
    ASSERT_NE(typeInto(options, "FrameMaxAltitude", "2x5"), nullptr);
    PressFromTheBus(&options, "ButtonOK");
    EXPECT_FALSE(options.isVisible()) << "OK did not close the window";
  });
  EXPECT_NEAR(runsOn(&TSimulatorOptions::MaxAltitude), 25000, 1e-9);
  EXPECT_NEAR(Main().FormOptions()->Options().Double("MaxAltitude"), 25000, 1e-9);

  // Cancel, however it is pressed: nothing typed reaches the options, whether the box took it (a mouse click on
  // Cancel, or Tab, leaves the box first) or not, and not even once the window is gone.
  enum class TCancel { FromTheBus, MouseClick, TabThenMouseClick };
  for (const auto& c : {std::pair{"from the bus", TCancel::FromTheBus},
                        std::pair{"by a mouse click", TCancel::MouseClick},
                        std::pair{"by a mouse click after Tab took the limit", TCancel::TabThenMouseClick}}) {
    SCOPED_TRACE(c.first);
    const TCancel way = c.second;
    InOptions([&](TFormOptions& options) {
      ClickTabNamed(options.PageControlOptions, "Limits");
      auto* f = options.findChild<TFrameSimulatorValueWidget*>("FrameMaxAltitude");
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->EditValue()->text().toStdString(), "25000") << "as the window opens";
      EXPECT_TRUE(f->IsTextValid()) << "as the window opens";
      EXPECT_EQ(paint(f), usualPaint(options)) << "as the window opens";
      ASSERT_EQ(typeInto(options, "FrameMaxAltitude", "12345"), f);
      EXPECT_EQ(f->EditValue()->text().toStdString(), "12345");
      if (way == TCancel::FromTheBus) {
        PressFromTheBus(&options, "ButtonCancel");
      } else {
        if (way == TCancel::TabThenMouseClick) QTest::keyClick(f->EditValue(), Qt::Key_Tab);
        QTest::mouseClick(options.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
      }
      EXPECT_FALSE(options.isVisible()) << "Cancel did not close the window";
    });
    QTest::qWait(100);
    EXPECT_NEAR(runsOn(&TSimulatorOptions::MaxAltitude), 25000, 1e-9);
    EXPECT_NEAR(Main().FormOptions()->Options().Double("MaxAltitude"), 25000, 1e-9);
  }
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "Limits");
    auto* f = options.findChild<TFrameSimulatorValueWidget*>("FrameMaxAltitude");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->EditValue()->text().toStdString(), "25000") << "after Cancel";
    EXPECT_TRUE(f->IsTextValid()) << "after Cancel";
    EXPECT_EQ(paint(f), usualPaint(options)) << "after Cancel";
  });
  EXPECT_EQ(Shown, std::vector<std::string>{});
  Stop();
  const std::string saved = test::TempDir::Read(File);
  EXPECT_NE(saved.find("MaxAltitude=25000\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("EngineMaxSpeed=70\r\n"), std::string::npos) << saved;

  // The next start runs on the typed limits and shows them.
  StartAgain();
  for (const auto& c : cases) EXPECT_NEAR(runsOn(c.runsOn), c.value, 1e-9) << c.item << " at the next start";
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "Limits");
    for (const auto& c : cases) {
      auto* f = options.findChild<TFrameSimulatorValueWidget*>(c.frame);
      ASSERT_NE(f, nullptr) << c.frame;
      EXPECT_EQ(f->EditValue()->text().toStdString(), c.shownAgain) << c.item << " at the next start";
    }
  });
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// Options Cancel keeps ("Send GLL" on "NMEA0183", "Dual engine simulation" beside the limits) and one it gives back
// ("Max saved messages"), changed and then cancelled while Run runs: this run, the window, the settings file and
// the next start tell one story.
TEST_F(OptionsFileValuesJourney, AnOptionChangedAndCancelledIsTheSameForThisRunTheWindowTheFileAndTheNextStart) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({});
  ClickRun();
  // GLL on the NMEA 0183 line within `ms`.
  const auto gllWithin = [&](int ms) {
    const auto gll = [](const std::string& read) { return read.find("$GPGLL,") != std::string::npos; };
    return gll(ReadWhileRunning(n0183, gll, ms));
  };
  ASSERT_FALSE(gllWithin(2500)) << "GLL is off by default";
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA0183");
    QTest::mouseClick(options.findChild<QCheckBox*>("CBSendGLL"), Qt::LeftButton);
    ClickTabNamed(options.PageControlOptions, "Limits");
    QTest::mouseClick(options.findChild<QCheckBox*>("CBDualEngineSimulation"), Qt::LeftButton);
    ClickTabNamed(options.PageControlOptions, "General");
    auto* capacity = options.findChild<QSpinBox*>("EditMaxSavedMessages");
    ASSERT_NE(capacity, nullptr);
    capacity->setValue(2000);
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "Cancel did not close the window";
  });
  const bool gllThisRun = gllWithin(3000);
  const bool dualThisRun = Main().Engine().Settings().DualEngineSimulation;
  bool gllShown = false, dualShown = false;
  InOptions([&](TFormOptions& options) {
    gllShown = options.findChild<QCheckBox*>("CBSendGLL")->isChecked();
    dualShown = options.findChild<QCheckBox*>("CBDualEngineSimulation")->isChecked();
  });
  EXPECT_EQ(gllShown, gllThisRun) << "the window shows Send GLL " << (gllShown ? "ticked" : "off")
                                  << ", the line carries " << (gllThisRun ? "GLL" : "no GLL");
  EXPECT_EQ(dualShown, dualThisRun) << "the window and this run disagree on dual engine simulation";
  EXPECT_EQ(Main().FormOptions()->Options().Bool("DualEngineSimulation"), dualThisRun);
  const int32_t capacityThisRun = Main().Engine().RawMessagesStore().GetMaxMessages();
  EXPECT_EQ(Main().FormOptions()->Options().Int("MaxSavedMessages"), capacityThisRun)
      << "the option and the message store of this run disagree";
  Stop();
  const std::string saved = test::TempDir::Read(File);
  EXPECT_NE(saved.find(std::string("SendGLL=") + (gllThisRun ? "1" : "0") + "\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MaxSavedMessages=" + std::to_string(capacityThisRun) + "\r\n"), std::string::npos) << saved;
  StartAgain();
  EXPECT_EQ(Main().Engine().Settings().DualEngineSimulation, dualThisRun) << "the next start runs on another one";
  ClickRun();
  EXPECT_EQ(gllWithin(3000), gllThisRun) << "the next start sends what this run did not, or the other way round";
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// Every option Cancel keeps, changed while Run runs: the sentence switches (a track is set, so BWR has something to
// say), the rapid period, the terminator, the recording switches, the device list's and the alert handler's
// sources, the gateway's own messages and "Reverse at end". The line follows the sentence boxes at once, while the
// window is still open; after Cancel the program runs on every value the window kept and shows, and Run goes on.
TEST_F(OptionsFileValuesJourney, WhatCancelKeepsIsInForceAndTheLineFollowsTheSentenceBoxesWhileTheWindowIsOpen) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  const std::filesystem::path track = dir.Write(
      "harbour.gpx", R"(<?xml version="1.0"?><gpx version="1.1"><trk><name>Harbour run</name><trkseg>)"
                     R"(<trkpt lat="10.0" lon="20.00"/><trkpt lat="10.0" lon="20.01"/><trkpt lat="10.0" lon="20.02"/>)"
                     R"(</trkseg></trk></gpx>)");
  Start({"TrackName=Harbour run", "TrackPath=" + track.string()});
  ClickRun();
  // Everything the line carries in `ms`.
  const auto sentencesFor = [&](int ms) { return SentencesIn(ReadWhileRunning(n0183, ReadAll, ms)); };
  const std::set<std::string> byDefault = {"HCHDG", "GPRMC", "VWVHW", "VWRPM", "WIMWD", "WIMWV"};
  const TSentencesRead before = sentencesFor(2500);
  ASSERT_EQ(Joined(before.Kinds()), Joined(byDefault)) << "the sentences on by default";
  ASSERT_TRUE(before.AnyCR) << "CR LF ends a sentence by default";
  // Each box clicked turns its sentence the other way; the rapid heading set every 100 ms, lines ending in LF.
  const char* const sendBoxes[] = {"HDG", "HDT", "BWR", "GLL", "RMC", "GGA", "VTG",  "ZDA", "VHW",
                                   "RPM", "RSA", "MTW", "DPT", "MWD", "MWV", "MWVR", "VWR", "ROT"};
  const std::set<std::string> flipped = {"HCHDT", "GPBWR", "GPGLL", "GPGGA", "GPVTG", "GPZDA",
                                         "GPRSA", "SDMTW", "SDDPT", "WIVWR", "GPROT"};
  const auto expectFlipped = [&](const TSentencesRead& read, const char* when) {
    EXPECT_EQ(Joined(read.Kinds()), Joined(flipped)) << when;
    EXPECT_FALSE(read.AnyCR) << when << ": the terminator chosen is LF";
    EXPECT_GE(read.Count.count("HCHDT") ? read.Count.at("HCHDT") : 0, 15) << when << ": HDT every 100 ms for 2.5 s";
  };
  // The General page's boxes and the engine's state each one sets, with the two sources typed beside them.
  TN2kSimulatorDevicePtr handler;
  for (size_t i = 0; i < Main().Engine().Devices().DeviceCount() && !handler; ++i)
    if (TN2kSimulatorDevicePtr d = Main().Engine().Devices().Device(i); d && d->Enabled() && d->Source() != 255)
      handler = d;
  ASSERT_NE(handler, nullptr) << "no enabled simulated device";
  const uint8_t handlerSource = handler->Source();
  TSimulatorMain& engine = Main().Engine();
  const struct {
    const char* page;
    const char* box;
    std::function<bool()> inForce;
  } kept[] = {
      {"General", "CBRecordSentNMEA0183", [] { return RecordSentNMEA0183.load(); }},
      {"General", "CBRecordSentNMEA2000", [] { return RecordSentN2k.load(); }},
      {"General", "CBRecordReceivedNMEA0183", [&] { return engine.RecordReceivedNMEA0183.load(); }},
      {"General", "CBRecordReceivedNMEA2000", [&] { return engine.RecordReceivedN2k.load(); }},
      {"General", "CBDeviceListActive",
       [&] { return engine.Devices().RequestSource() == 200 && N2kDevices()->RequestSource() == 200; }},
      {"General", "CBAlertHandlingActive", [&] { return engine.Devices().AlertHandlerSource() == handlerSource; }},
      {"NMEA2000", "CBShowActisenseNGT1Messages",
       [] { return ProtocolWiring()->N2kPortN2kHandler->RecordNGT1Messages(); }},
      // At the track's last point the vessel heads back to the point before it, or jumps to the first.
      {"Track", "CBReverse",
       [&] {
         TTrackFollower at = engine.TrackFollower();
         at.CurTrackPoint = 2;
         at.CurTrackDir = false;
         return at.PeekNextIndex() == 1;
       }},
      {"Limits", "CBDualEngineSimulation", [&] { return engine.Settings().DualEngineSimulation; }},
  };
  std::map<std::string, bool> boxesLeft;
  for (const auto& k : kept) boxesLeft[k.box] = !k.inForce();
  const auto typeNumber = [](TFormOptions& options, const char* name, int value) {
    auto* edit = options.findChild<QSpinBox*>(name);
    ASSERT_NE(edit, nullptr) << name;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::number(value));
    EXPECT_EQ(edit->value(), value) << name;
  };
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA0183");
    for (const char* sentence : sendBoxes) {
      auto* box = options.findChild<QCheckBox*>(QString("CBSend") + sentence);
      ASSERT_NE(box, nullptr) << sentence;
      const bool was = box->isChecked();
      QTest::mouseClick(box, Qt::LeftButton);
      EXPECT_NE(box->isChecked(), was) << "the click did not reach Send " << sentence;
    }
    typeNumber(options, "EditNMEA0183RapidDelay", 100);
    auto* terminator = options.findChild<QComboBox*>("CBSelectNMEA0183Termination");
    ASSERT_NE(terminator, nullptr);
    terminator->setCurrentIndex(terminator->findText("LF"));
    ClickTabNamed(options.PageControlOptions, "General");
    typeNumber(options, "EditDeviceListRequestSource", 200);
    typeNumber(options, "EditAlertHandlingSource", handlerSource);
    for (const auto& k : kept) {
      ClickTabNamed(options.PageControlOptions, k.page);
      auto* box = options.findChild<QCheckBox*>(k.box);
      ASSERT_NE(box, nullptr) << k.box;
      QTest::mouseClick(box, Qt::LeftButton);
      EXPECT_EQ(box->isChecked(), boxesLeft[k.box]) << "the click did not reach " << k.box;
    }
    // The sentences follow the boxes before the window closes (what was sent before the clicks is read first).
    sentencesFor(1100);
    expectFlipped(sentencesFor(2500), "while the window is open");
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "Cancel did not close the window";
  });
  EXPECT_TRUE(Main().CBRun()->isChecked()) << "Cancel stopped Run";
  EXPECT_TRUE(RunActive.load()) << "Cancel stopped Run";
  expectFlipped(sentencesFor(2500), "after Cancel");
  for (const auto& k : kept) EXPECT_EQ(k.inForce(), boxesLeft[k.box]) << k.box << " as Cancel left it is not in force";
  InOptions([&](TFormOptions& options) {
    for (const auto& k : kept)
      EXPECT_EQ(options.findChild<QCheckBox*>(k.box)->isChecked(), boxesLeft[k.box]) << k.box << " as shown again";
  });
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// A simulator box on the NMEA 2000 port, Run on: Cancel after its CAN settings, a sentence box and the ports' rates
// were changed neither stops nor restarts Run, sets no port up again and sends the box nothing. What Cancel kept
// is in force: the sentence at once, the CAN settings from the next Run start on.
TEST_F(OptionsFileValuesJourney, CancelWhileRunningWithABoxLeavesRunThePortsAndTheBoxAlone) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({}, "");
  ClickRun();
  const auto holds = [](const char* text) {
    return [text](const std::string& read) { return read.find(text) != std::string::npos; };
  };
  // The first request waits while a command went out in the last 2 s, then comes 10 s later.
  const std::string asked = ReadWhileRunning(n2k, holds(R"({"cmd":"GetInfo"})"), 15000);
  ASSERT_NE(asked.find(R"({"cmd":"GetInfo"})"), std::string::npos) << "Run did not ask for a box";
  ASSERT_TRUE(n2k.WriteMaster(
      R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"TeensySno":77,"FwVersion":"1.6.2"}})"));
  const std::string told = ReadWhileRunning(n2k, holds("CANSettings"), 5000);
  ASSERT_NE(told.find(R"({"cmd":"CANSettings", "RawCAN":0,"Baudrate":250000})"), std::string::npos) << told;
  ASSERT_TRUE(SimulatorBoxPresent.load());
  // The lines' rates are set aside from the program: a port set up again gets the options' rates back.
  for (test::PtyPair* pty : {&n0183, &n2k}) {
    termios tio{};
    ASSERT_EQ(tcgetattr(pty->SlaveFd(), &tio), 0);
    cfsetspeed(&tio, B1200);
    ASSERT_EQ(tcsetattr(pty->SlaveFd(), TCSANOW, &tio), 0);
  }
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "General");
    auto* rawCan = options.findChild<QCheckBox*>("CBRawCAN");
    ASSERT_NE(rawCan, nullptr);
    ASSERT_TRUE(rawCan->isVisible()) << "the CAN settings of a box of firmware 1.6.2";
    QTest::mouseClick(rawCan, Qt::LeftButton);
    auto* bitRate = options.findChild<QComboBox*>("CBCANBusBaudrate");
    ASSERT_NE(bitRate, nullptr);
    bitRate->setCurrentIndex(bitRate->findText("500000"));
    ClickTabNamed(options.PageControlOptions, "NMEA0183");
    QTest::mouseClick(options.findChild<QCheckBox*>("CBSendGLL"), Qt::LeftButton);
    // While running the rates are out of reach in the window; written into the options behind its back, they
    // still go back with Cancel and no port is set up at them.
    options.Options().SetText("NMEA0183BaudRate", "38400");
    options.Options().SetText("NMEA2000BaudRate", "460800");
    QTest::mouseClick(options.findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible()) << "Cancel did not close the window";
  });
  const std::string after = ReadWhileRunning(n2k, ReadAll, 2500);
  for (const char* command : {"CANSettings", "SetMsgRefTime", "GetInfo", "PortSettings"})
    EXPECT_EQ(after.find(command), std::string::npos) << "Cancel sent the box " << command;
  EXPECT_TRUE(Main().CBRun()->isChecked()) << "Cancel stopped Run";
  EXPECT_TRUE(RunActive.load()) << "Cancel stopped Run";
  EXPECT_TRUE(SimulatorBoxPresent.load()) << "Cancel forgot the box";
  EXPECT_EQ(LineRate(n0183), 1200) << "the NMEA 0183 port was set up again";
  EXPECT_EQ(LineRate(n2k), 1200) << "the NMEA 2000 port was set up again";
  EXPECT_NE(ReadWhileRunning(n0183, holds("$GPGLL,"), 3000).find("$GPGLL,"), std::string::npos)
      << "the Send GLL that Cancel kept is not in force";
  // Run again: the box is told the CAN settings Cancel kept, and the ports run at the rates they had.
  QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
  ASSERT_TRUE(test::WaitUntil([&] { return !Main().CBRun()->isChecked(); }, 5000));
  ClickRun();
  const std::string again = ReadWhileRunning(n2k, holds("CANSettings"), 5000);
  EXPECT_NE(again.find(R"({"cmd":"CANSettings", "RawCAN":1,"Baudrate":500000})"), std::string::npos) << again;
  EXPECT_EQ(LineRate(n0183), 4800);
  EXPECT_EQ(LineRate(n2k), 115200);
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// Messages recorded from the line, then "Max saved messages" lowered and the window cancelled: every recorded
// message is still there, the window shows the size it had, the file keeps it; lowered again with OK, the store
// keeps the newest messages up to the new size, as asked.
TEST_F(OptionsFileValuesJourney, ACapacityLoweredAndCancelledDropsNoRecordedMessage) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({"RecordReceivedNMEA0183=1", "OpenMessageConsoleAtStart=1"});
  ClickRun();
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "$GPHDT,123.4,T*31\r\n";
  ASSERT_TRUE(n0183.WriteMaster(lines, std::chrono::seconds(20)));
  TRawMessages& store = Main().Engine().RawMessagesStore();
  ASSERT_TRUE(test::WaitUntil([&] { return store.CountAll() >= 3000; }, 20000)) << store.CountAll();
  const int64_t recorded = store.CountAll();
  const auto lowerTo = [&](int capacity, const char* button) {
    InOptions([&](TFormOptions& options) {
      ClickTabNamed(options.PageControlOptions, "General");
      options.findChild<QSpinBox*>("EditMaxSavedMessages")->setValue(capacity);
      QTest::mouseClick(options.findChild<QPushButton*>(button), Qt::LeftButton);
      EXPECT_FALSE(options.isVisible()) << button;
    });
  };
  lowerTo(1000, "ButtonCancel");
  EXPECT_EQ(store.CountAll(), recorded) << "Cancel dropped recorded messages";
  EXPECT_EQ(store.GetMaxMessages(), 10000);
  EXPECT_EQ(Main().FormOptions()->Options().Int("MaxSavedMessages"), 10000);
  InOptions([&](TFormOptions& options) {
    EXPECT_EQ(options.findChild<QSpinBox*>("EditMaxSavedMessages")->value(), 10000) << "shown after Cancel";
  });
  lowerTo(2000, "ButtonOK");
  EXPECT_EQ(store.CountAll(), 2000) << "OK keeps the newest messages up to the size asked for";
  EXPECT_EQ(store.GetMaxMessages(), 2000);
  lowerTo(1000, "ButtonCancel");
  EXPECT_EQ(store.CountAll(), 2000) << "a Cancel after an OK gives back the size the OK set";
  Stop();
  const std::string saved = test::TempDir::Read(File);
  EXPECT_NE(saved.find("MaxSavedMessages=2000\r\n"), std::string::npos) << saved;
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

// The rapid period lowered from 2 s to 50 ms while Run runs, 1.7 s into the period: the heading set goes on at the
// new period, never as a burst of every period that "passed".
TEST_F(OptionsFileValuesJourney, ARapidPeriodLoweredWhileRunningSendsNoBurst) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({"NMEA0183RapidDelay=2000", "SendRMC=0", "SendVHW=0", "SendRPM=0", "SendMWV=0", "SendMWVR=0", "SendMWD=0"});
  ClickRun();
  const auto hdg = [](const std::string& r) { return r.find("$HCHDG") != r.npos; };
  ASSERT_TRUE(hdg(ReadWhileRunning(n0183, hdg, 3000))) << "no HDG";
  test::WaitUntil([] { return false; }, 1700);
  n0183.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(1));
  std::vector<int> at;  // when each HDG arrived, ms after the change
  InOptions([&](TFormOptions& options) {
    ClickTabNamed(options.PageControlOptions, "NMEA0183");
    options.findChild<QSpinBox*>("EditNMEA0183RapidDelay")->setValue(50);
    const auto t0 = std::chrono::steady_clock::now();
    std::string read;
    test::WaitUntil(
        [&] {
          read += n0183.ReadMasterUntil([](const std::string& r) { return !r.empty(); }, std::chrono::milliseconds(1));
          for (size_t p = read.find("$HCHDG"); p != read.npos; p = read.find("$HCHDG")) {
            at.push_back(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
            read.erase(0, p + 6);
          }
          return false;
        },
        1500);
  });
  // The most HDG in any 100 ms: two at the new period, a third where a late read bunches them.
  int most = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    int n = 0;
    for (size_t j = i; j < at.size() && at[j] - at[i] < 100; ++j) ++n;
    most = std::max(most, n);
  }
  EXPECT_LE(most, 4) << "a burst of heading sets: " << ::testing::PrintToString(at);
  EXPECT_GE(at.size(), 15u) << "the new period is not in force: " << ::testing::PrintToString(at);
}

// When each heading set arrived on `pty` within `ms` after `t0` (ms after t0), read while the program's timers run.
std::vector<int> HeadingSetsAfter(test::PtyPair& pty, std::chrono::steady_clock::time_point t0, int ms) {
  std::vector<int> at;
  std::string read;
  test::WaitUntil(
      [&] {
        read += pty.ReadMasterUntil([](const std::string& r) { return !r.empty(); }, std::chrono::milliseconds(1));
        for (size_t p = read.find("$HCHDG"); p != read.npos; p = read.find("$HCHDG")) {
          at.push_back(static_cast<int>(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
          read.erase(0, p + 6);
        }
        return false;
      },
      ms);
  return at;
}

// The rapid period lowered from 2 s to 100 ms just after a once-a-second set went, while the options window stays
// open and as it is left with OK or Cancel: the program then had nothing to send for about a second, yet the
// heading set follows the new period at once (once, then every 100 ms), not only when that second is over.
TEST_F(OptionsFileValuesJourney, ARapidPeriodLoweredJustAfterTheSecondSetIsInForceAtOnce) {
  ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error();
  Start({"NMEA0183RapidDelay=2000", "SendVHW=0", "SendRPM=0", "SendMWV=0", "SendMWVR=0", "SendMWD=0"});
  ClickRun();
  // "": the window stays open while the line is read.
  for (const char* button : {"", "ButtonOK", "ButtonCancel"}) {
    SCOPED_TRACE(*button ? button : "window open");
    std::chrono::steady_clock::time_point t0;
    std::vector<int> at;
    InOptions([&](TFormOptions& options) {
      ClickTabNamed(options.PageControlOptions, "NMEA0183");
      auto* delay = options.findChild<QSpinBox*>("EditNMEA0183RapidDelay");
      ASSERT_NE(delay, nullptr);
      delay->setValue(2000);
      std::string read;
      const auto readUntil = [&](const char* what) {
        read.clear();
        return test::WaitUntil(
            [&] {
              read +=
                  n0183.ReadMasterUntil([](const std::string& r) { return !r.empty(); }, std::chrono::milliseconds(1));
              return read.find(what) != read.npos;
            },
            5000);
      };
      // A heading set, then the next second's set: the next heading set at 2 s is still more than a second away.
      ASSERT_TRUE(readUntil("$HCHDG")) << "no HDG";
      if (read.find("$GPRMC") != read.npos) ASSERT_TRUE(readUntil("$HCHDG")) << "no HDG";
      ASSERT_TRUE(readUntil("$GPRMC")) << "no RMC";
      t0 = std::chrono::steady_clock::now();
      delay->setValue(100);
      if (*button)
        QTest::mouseClick(options.findChild<QPushButton*>(button), Qt::LeftButton);
      else
        at = HeadingSetsAfter(n0183, t0, 1200);
    });
    if (*button) at = HeadingSetsAfter(n0183, t0, 1200);
    ASSERT_FALSE(at.empty()) << "no heading set within 1.2 s";
    // At the new period a set is due at once; a loaded machine may hold it back a little, never for the second
    // the program had to wait before.
    EXPECT_LE(at.front(), 400) << "the lowered period was in force only " << at.front()
                               << " ms later: " << ::testing::PrintToString(at);
    EXPECT_GE(at.size(), 8u) << ::testing::PrintToString(at);
    EXPECT_EQ(Main().FormOptions()->Options().Int("NMEA0183RapidDelay"), 100);
  }
  EXPECT_EQ(Shown, std::vector<std::string>{});
}

}  // namespace
}  // namespace options_file_values_journey_test
}  // namespace tidewell
