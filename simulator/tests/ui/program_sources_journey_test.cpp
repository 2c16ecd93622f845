// The whole program, started as main starts it on a settings file in a temporary folder, with its NMEA 2000
// port on a pseudo-terminal whose far end independent peers read: the external temperatures' sources as the
// environmental page shows them and as canboatjs and Signal K's NMEA 2000 mapping read them; choices saved by the
// earlier lists, shown, saved and read again; and switch banks whose row cannot send from an address (stored
// with source 300, then its device losing every address it claims) sending nothing from 254 or 255.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "node/frame_pgn_options.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/binary_bank_widget.h"
#include "simulator/ui/equipment_frame_widgets.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/simulator_choice_value_frame_widget.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_sources_journey_test {
namespace {

// The program on a settings file, with the NMEA 2000 port on a pseudo-terminal (a gateway at its far end).
class ProgramOnPort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(n2k.Ok()) << n2k.Error(); }
  void TearDown() override { Stop(); }

  // The settings file: the NMEA 2000 port, then `lines` (ini lines).
  void WriteSettings(const std::vector<std::string>& lines) {
    std::string text = "[FormOptions-Params]\r\nNMEA2000Port=" + n2k.SlavePath() + " - Actisense NGT-1\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    Settings = dir.Write("settings.ini", text);
  }
  void Start() { ASSERT_TRUE(FProgram.Start(Settings)); }
  // The program ends as after its windows closed (the settings saved); it may be started again.
  void Stop() { FProgram.Stop(); }
  TFormMain& Main() { return FProgram.Main(); }

  void ShowPage(const char* name) {
    TPageControlMisc* pages = Main().Pages()->PageControlMisc;
    int index = -1;
    for (int i = 0; i < pages->PageCount(); ++i)
      if (pages->Page(i)->objectName() == name) index = i;
    ASSERT_GE(index, 0) << "no page " << name;
    QTest::mouseClick(pages->TabButton(index), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == index; }, 2000)) << name;
  }
  QComboBox* DropDown(const char* frame) {
    auto* w = Main().findChild<TFrameSimulatorDropDownValueWidget*>(frame);
    return w ? w->DropDownChoices() : nullptr;
  }
  void ClickRun() { ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start"; }
  // What the port sent since the last read (after waiting a few milliseconds for more).
  void ReadNow() {
    Captured += n2k.ReadMasterUntil([](const std::string&) { return false; }, std::chrono::milliseconds(2));
  }
  // Reads the far end for that long (the window's loop runs meanwhile).
  void ReadFor(int ms) {
    test::WaitUntil(
        [&] {
          ReadNow();
          return false;
        },
        ms);
  }

  QComboBox* TankType(int tank) {
    auto* w = Main().findChild<TFrameTankWidget*>(QString("Tank%1").arg(tank));
    auto* type = w ? qobject_cast<TFrameSimulatorDropDownValueWidget*>(w->FrameOf(w->Tank().DataSourceType)) : nullptr;
    return type ? type->DropDownChoices() : nullptr;
  }
  // A click on the list, then on the item of that text in the list that opens.
  static void Choose(QComboBox* combo, const std::string& text) {
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << "no item \"" << text << "\"";
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(test::WaitUntil([&] { return view->isVisible(); }, 2000)) << "the list did not open";
    // The list takes no click released sooner than a double click after it opened (the opening click's own).
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    view->scrollTo(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(index, 0)).center());
    ASSERT_TRUE(test::WaitUntil([&] { return combo->currentIndex() == index && !view->isVisible(); }, 2000))
        << "\"" << text << "\" was not chosen: " << combo->currentText().toStdString();
  }
  // A click on the button of that caption of a bank's channel.
  static void ClickChannel(TFrameBinaryBankWidget* bank, int channel, const char* caption) {
    auto* frame = qobject_cast<TFrameSimulatorRadioButtonValueWidget*>(bank->Channel(channel));
    ASSERT_NE(frame, nullptr);
    for (QRadioButton* b : frame->RadioButtons())
      if (b->text().remove('&') == caption) {
        ASSERT_TRUE(b->isEnabled()) << "channel " << channel + 1 << " cannot be switched";
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        ASSERT_TRUE(test::WaitUntil([&] { return b->isChecked(); }, 2000)) << "channel " << channel + 1;
        return;
      }
    FAIL() << "channel " << channel + 1 << " has no button " << caption;
  }

  test::TempDir dir;
  test::PtyPair n2k;
  std::filesystem::path Settings;
  std::string Captured;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ProgramUnderTest FProgram;
};

// Runs a node script of the tests on the capture: its JSON output, or nothing without the peers. A failing
// script gives an empty object.
std::optional<nlohmann::json> RunPeerScript(const test::TempDir& dir, const std::filesystem::path& script,
                                            const std::string& capture) {
  const auto modules = test::FindPeerModules();
  if (!modules || !test::HaveNode()) return std::nullopt;
  const auto file = dir.Write("n2k.bin", capture);
  const auto output = dir / "peer.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument : {test::SourceDir() / script, *modules, file, output}) {
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  if (std::system(command.c_str()) != 0) return nlohmann::json::object();
  return nlohmann::json::parse(test::TempDir::Read(output), nullptr, false);
}

bool HaveSignalK() {
  const auto modules = test::FindPeerModules();
  return modules && std::filesystem::exists(*modules / "@signalk/n2k-signalk/package.json") &&
         std::filesystem::exists(*modules / "@signalk/signalk-schema/package.json");
}

// The two external temperatures start as heating system (45 °C) and freezer (-18 °C): the environmental page
// shows them so, canboatjs reads those sources, and Signal K files them under the heating and freezer paths.
TEST_F(ProgramOnPort, TheExternalTemperaturesGoOutAsHeatingSystemAndFreezer) {
  WriteSettings({"[N2kPGNOptions]", MakePGNFrameName("Ext temp. 1 (6)") + ".CBPGNEnabled=1",
                 MakePGNFrameName("Ext temp. 1 (6)") + ".EditSendDelay=0.5",
                 MakePGNFrameName("Ext temp. 2 (7)") + ".CBPGNEnabled=1",
                 MakePGNFrameName("Ext temp. 2 (7)") + ".EditSendDelay=0.5"});
  Start();
  ShowPage("TabSheetEnvironmental");
  for (const auto& [frame, shown] : std::map<const char*, const char*>{
           {"DataSourceExtTemperature1Source", "heating system"}, {"DataSourceExtTemperature2Source", "freezer"}}) {
    QComboBox* combo = DropDown(frame);
    ASSERT_NE(combo, nullptr) << frame;
    ASSERT_TRUE(combo->isVisible()) << frame;
    EXPECT_EQ(combo->currentText().toStdString(), shown) << frame;
    // Every source fits the closed list's text field whole.
    QStyleOptionComboBox look;
    look.initFrom(combo);
    look.frame = true;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &look, QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)), field.width())
          << frame << ": " << combo->itemText(i).toStdString();
  }
  test::GrabJourney(Main().Pages()->PageControlMisc, "ext_temperature_sources");
  {
    // The list open: every source of the field's table.
    QComboBox* combo = DropDown("DataSourceExtTemperature1Source");
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return combo->view()->isVisible(); }, 2000)) << "the list did not open";
    EXPECT_EQ(combo->count(), 16);
    test::GrabJourney(combo->view()->window(), "ext_temperature_sources_list");
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !combo->view()->isVisible(); }, 2000));
    EXPECT_EQ(combo->currentText().toStdString(), "heating system");
  }
  ClickRun();

  const auto enough = [](const nlohmann::json& values) {
    std::set<std::string> paths;
    for (const auto& v : values) paths.insert(v.value("path", ""));
    return paths.count("environment.inside.heating.temperature") &&
           paths.count("environment.inside.freezer.temperature");
  };
  std::optional<nlohmann::json> values;
  for (int round = 0; round < 10; ++round) {
    ReadFor(1000);
    values = RunPeerScript(dir, "simulator/tests/signalk_paths.js", Captured);
    if (!values || !HaveSignalK()) break;
    if (values->is_array() && enough(*values)) break;
  }
  if (!values) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
  if (!HaveSignalK()) TW_PEER_MISSING() << "@signalk/n2k-signalk is not installed (scripts/install-test-peers.sh)";
  ASSERT_TRUE(values->is_array()) << "the peers failed on " << Captured.size() << " bytes";

  // canboatjs: the sources by name, the instances the rows give, the temperatures the page shows.
  std::map<int, std::string> sources;
  std::map<int, double> temperatures;
  std::set<std::string> paths;
  for (const auto& v : *values) {
    if (v.value("pgn", 0) != 130316) continue;
    const auto& f = v["fields"];
    const int instance = f.value("instance", -1);
    sources[instance] = f.value("source", "");
    temperatures[instance] = f.value("temperature", 0.0);
    paths.insert(v.value("path", ""));
    EXPECT_NEAR(v.value("value", 0.0), instance == 1 ? 318.15 : 255.15, 0.01) << "what Signal K files: " << v.dump();
  }
  EXPECT_EQ(sources[1], "Heating System Temperature");
  EXPECT_EQ(sources[2], "Freezer Temperature");
  EXPECT_NEAR(temperatures[1], 318.15, 0.01);
  EXPECT_NEAR(temperatures[2], 255.15, 0.01);
  // Signal K: the heating system and the freezer, not a bait well or the wind chill.
  EXPECT_TRUE(paths.count("environment.inside.heating.temperature")) << nlohmann::json(paths).dump();
  EXPECT_TRUE(paths.count("environment.inside.freezer.temperature")) << nlohmann::json(paths).dump();
  for (const std::string& p : paths) {
    EXPECT_EQ(p.find("baitWell"), std::string::npos) << p;
    EXPECT_EQ(p.find("WindChill"), std::string::npos) << p;
  }
}

// Choices saved by the earlier lists (the external temperatures' sources numbered two below their codes, a tank's
// "NA" as 255) show as the user picked them; what the program saves of them, and of a new pick, reads back the
// same at the next start.
TEST_F(ProgramOnPort, ChoicesSavedByTheEarlierListsShowAsPickedAndReadBackAsSaved) {
  WriteSettings({"[Controls]", "ExtTemperature1Source=7", "ExtTemperature2Source=12", "Tank1.Type=255"});
  Start();
  ShowPage("TabSheetEnvironmental");
  EXPECT_EQ(DropDown("DataSourceExtTemperature1Source")->currentText().toStdString(), "dew point");
  EXPECT_EQ(DropDown("DataSourceExtTemperature2Source")->currentText().toStdString(), "exhaust gas");
  Choose(DropDown("DataSourceExtTemperature1Source"), "heat index");
  test::GrabJourney(Main().Pages()->PageControlMisc, "ext_temperature_sources_picked");
  ShowPage("TabTanks");
  ASSERT_NE(TankType(1), nullptr);
  EXPECT_EQ(TankType(1)->currentText().toStdString(), "NA");
  Stop();

  // What the file holds now names the choice where the earlier and today's codes overlap.
  std::set<std::string> saved;
  std::ifstream in(Settings);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    saved.insert(line);
  }
  EXPECT_TRUE(saved.count(R"(ExtTemperature1Source={"Value":12.0,"Choice":"heat index"})")) << dir.Read(Settings);
  EXPECT_TRUE(saved.count(R"(ExtTemperature2Source={"Value":14.0,"Choice":"exhaust gas"})")) << dir.Read(Settings);
  EXPECT_TRUE(saved.count("Tank1.Type=15")) << dir.Read(Settings);

  Start();
  ShowPage("TabSheetEnvironmental");
  EXPECT_EQ(DropDown("DataSourceExtTemperature1Source")->currentText().toStdString(), "heat index");
  EXPECT_EQ(DropDown("DataSourceExtTemperature2Source")->currentText().toStdString(), "exhaust gas");
  ShowPage("TabTanks");
  EXPECT_EQ(TankType(1)->currentText().toStdString(), "NA");
}

uint32_t PgnOf(const std::string& body) {
  return static_cast<uint8_t>(body[3]) | static_cast<uint8_t>(body[4]) << 8 | static_cast<uint8_t>(body[5]) << 16;
}
uint8_t SourceOf(const std::string& body) {
  return static_cast<uint8_t>(body[7]);
}

// The NAME in an address claim's data, and the claim of a device with a NAME one lower (which wins) from the
// same address, as another device on the bus sends it.
uint64_t NameOf(const std::string& body) {
  uint64_t name = 0;
  for (int i = 7; i >= 0; --i) name = name << 8 | static_cast<uint8_t>(body[13 + static_cast<size_t>(i)]);
  return name;
}
std::string WinningClaim(uint8_t source, uint64_t name) {
  std::string data;
  for (int i = 0; i < 8; ++i) data.push_back(static_cast<char>((name - 1) >> (8 * i)));
  return test::FrameGatewayBody(test::GatewayBody93(6, 60928, 255, source, 0, data));
}

// Both switch banks send from the row of the device at 103; bank 2's row is stored with source 300 (told, and
// kept at its own). Another device on the bus then takes every address that device claims, until it cannot
// claim one and sits at 254 with its rows. The user switches channels of both banks: nothing leaves from 254 or
// 255 (but the device's own claim that it cannot claim an address).
TEST_F(ProgramOnPort, BanksWhoseRowCannotSendFromAnAddressSendNothing) {
  const std::string bank1 = MakePGNFrameName("Binary bank 1"), bank2 = MakePGNFrameName("Binary bank 2");
  WriteSettings({"[N2kPGNOptions]", bank1 + ".CBPGNEnabled=1", bank2 + ".CBPGNEnabled=1", bank2 + ".EditSource=300",
                 "[Controls]", "BinaryBank1.Mode=3", "BinaryBank1.Destination=60", "BinaryBank1.CommandPGN=1",
                 "BinaryBank1.BankStatusRequestPeriod=1", "BinaryBank2.Instance=2", "BinaryBank2.Mode=1"});
  std::vector<std::string> told;
  test::AnswerModalDialogs answer([&](QWidget* box) {
    told.push_back(box->windowTitle().toStdString());
    box->close();
  });
  Start();
  ASSERT_TRUE(test::WaitUntil([&] { return !told.empty(); }, 10000)) << "the source 300 is not told";
  ShowPage("TabSheetMisc");
  TFrameBinaryBankWidget* control = Main().FrameBinaryBank1();
  TFrameBinaryBankWidget* relay = Main().FrameBinaryBank2();
  ASSERT_TRUE(control && relay && control->isVisible());
  ClickRun();

  // The bodies the port sent since the last call.
  size_t parsed = 0;
  const auto newBodies = [&] {
    ReadNow();
    test::GatewayFrames frames = test::ParseGatewayFrames(std::string_view(Captured).substr(parsed));
    parsed = Captured.size() - frames.Rest.size();
    std::erase_if(frames.Bodies,
                  [](const std::string& b) { return b.size() < 13 || static_cast<uint8_t>(b[0]) != 0x93; });
    return frames.Bodies;
  };
  // First the banks send from their row's address: the control bank's request, the relay bank's status; and the
  // device at that address claims it.
  std::optional<uint64_t> name;
  std::set<uint32_t> from103;
  const bool sent = test::WaitUntil(
      [&] {
        for (const std::string& b : newBodies()) {
          if (SourceOf(b) != 103) continue;
          from103.insert(PgnOf(b));
          if (PgnOf(b) == 60928 && b.size() >= 21) name = NameOf(b);
        }
        return name && from103.count(59904) && from103.count(127501);
      },
      15000);
  ASSERT_TRUE(sent) << "from 103: " << nlohmann::json(from103).dump();

  // Then another device takes that address, and every address the device claims after it, until the device can
  // claim none.
  n2k.WriteMaster(WinningClaim(103, *name));
  bool cannotClaim = false;
  const bool lost = test::WaitUntil(
      [&] {
        for (const std::string& b : newBodies()) {
          if (PgnOf(b) != 60928 || b.size() < 21 || NameOf(b) != *name) continue;
          if (SourceOf(b) == 254)
            cannotClaim = true;
          else
            n2k.WriteMaster(WinningClaim(SourceOf(b), *name));
        }
        return cannotClaim;
      },
      60000);
  ASSERT_TRUE(lost) << "the device did not give up its addresses";

  // Bank 1 (control all, group function to 60): channel 2 on; then with 127502 channel 3. Bank 2 (relay): channel
  // 1 on. Its status, the commands and the requests would go out from 254.
  ClickChannel(control, 1, "On");
  Choose(control->findChild<TFrameSimulatorDropDownValueWidget*>("EditCommandPGN")->DropDownChoices(), "127502");
  ClickChannel(control, 2, "On");
  ClickChannel(relay, 0, "On");
  test::GrabJourney(control->parentWidget(), "banks_without_address");
  ReadFor(3000);

  const auto decoded = RunPeerScript(dir, "node/tests/canboat_actisense_decode.js", Captured);
  if (!decoded) TW_PEER_MISSING() << "canboatjs is not installed (scripts/install-test-peers.sh)";
  ASSERT_TRUE(decoded->is_array()) << "canboatjs failed on " << Captured.size() << " bytes";
  size_t read = 0, cannotClaims = 0;
  for (const auto& m : *decoded) {
    if (!m.contains("src")) continue;
    ++read;
    const int src = m.value("src", -1);
    if (src == 254 && m.value("pgn", 0) == 60928) {
      ++cannotClaims;
      continue;
    }
    EXPECT_GE(src, 0) << m.dump();
    EXPECT_LE(src, 253) << "a frame from an address no sender may use: " << m.dump();
  }
  EXPECT_GT(read, 200u) << "too few frames read: the claims alone are more";
  EXPECT_GE(cannotClaims, 1u);
}

}  // namespace
}  // namespace program_sources_journey_test
}  // namespace tidewell
