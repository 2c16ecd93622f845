#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "definitions/user_definitions.h"
#include "foundation/geodesy.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/nmea0183_text.h"
#include "messages/raw_messages.h"
#include "node/io_wiring.h"
#include "node/ui/form_device_list.h"
#include "node/ui/form_options.h"
#include "node/tests/user_definitions_sandbox.h"
#include "node/ui/ui_services.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/frame_unit_string_selection.h"
#include <QTabWidget>
#include <cstdlib>
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace form_main_startup_test {
namespace {

using namespace std::chrono_literals;

constexpr double kDeg = 3.14159265358979323846 / 180;

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(10);
  }
  return true;
}

// A message console as the console windows register themselves: counts what it is told.
class CountingConsole : public IMessageConsole {
 public:
  void NewMessage(int64_t) override { ++Count; }
  std::atomic<int> Count{0};
};

class FormMainStartupTest : public test::FrameTestCase {
 protected:
  static void SetUpTestSuite() {
    test::FrameTestCase::SetUpTestSuite();
    test::InitSimulatorMessageTables();
  }
  // The manufacturer names the windows load, and the definitions file and log they name, end with the test.
  test::UserDefinitionsSandbox definitions;
};

// The start-up steps that read the options, the box probe after the options window's OK, and the
// received-message recording.
TEST_F(FormMainStartupTest, StartUpReadsItsFilesOpensWindowsAndOkProbesTheBox) {
  test::TempDir dir;
  dir.Write("Deviations.json", R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [2, 4, -2, 0]})");
  dir.Write("UserDefinitions.json", R"({"Manufacturers": [{"MfgCode": 2001, "Description": "Test yard"}]})");
  SetUserDefinitionsFile((dir.Path() / "UserDefinitions.json").string());
  test::PtyPair n2k, n0183;
  ASSERT_TRUE(n2k.Ok() && n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), n2k.SlavePath());
  options.SetText("OpenDeviceListAtStart", "1");
  options.SetText("MaxSavedMessages", "2000");
  CountingConsole console;
  test::ScopedUnitChoiceFrames unitChoices;
  {
    TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
    form.Engine().ProgramFolder = dir.Path();
    EXPECT_EQ(form.Engine().RawMessagesStore().GetMaxMessages(), 2000);
    EXPECT_EQ(RawMessages.load(), &form.Engine().RawMessagesStore());
    EXPECT_FALSE(ManufacturerCodes->HasKey(2001));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Deviations from the program's folder, the user's definitions, and the device list asked for at start.
    form.Engine().Frames["TrueHeading"].SetValue(45 * kDeg);
    EXPECT_NEAR(form.Engine().Frames["Deviation"].GetValue(), 3 * kDeg, 1e-9);
    EXPECT_EQ(ManufacturerCodes->Description(2001), "Test yard");
    // No box known: the CAN settings are hidden.
    ASSERT_NE(form.FormOptions()->findChild<QWidget*>("CLPCANSettings"), nullptr);
    EXPECT_TRUE(form.FormOptions()->findChild<QWidget*>("CLPCANSettings")->isHidden());
    ASSERT_NE(form.FormDeviceList(), nullptr);
    EXPECT_TRUE(form.FormDeviceList()->isVisible());
    // The options window's "Units" page has a unit choice for every quantity the program shows.
    QWidget* units = form.FormOptions()->PageControlOptions->widget(5);
    EXPECT_GE(units->findChildren<TFrameUnitStringSelection*>().size(), 10);
    // No quantity label is cut, and the lists line up.
    int listLeft = -1;
    for (TFrameUnitStringSelection* f : units->findChildren<TFrameUnitStringSelection*>()) {
      QLabel* label = f->LabelDataType();
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
      if (listLeft < 0) listLeft = label->width();
      EXPECT_EQ(label->width(), listLeft);
    }
    if (const char* keep = std::getenv("TW_KEEP_UNITS_PNG")) {
      form.FormOptions()->PageControlOptions->setCurrentIndex(5);
      form.FormOptions()->resize(700, 800);
      form.FormOptions()->show();
      QTest::qWait(100);
      form.FormOptions()->grab().save(keep);
      form.FormOptions()->hide();
    }

    // OK while not running: the options apply and the NMEA 2000 port is probed for a box, which answers.
    form.RunOptionsDialog = [&](TFormOptions& o) {
      o.Options().SetText("MaxSavedMessages", "3000");
      return true;
    };
    form.ActionOptionsExecute();
    EXPECT_EQ(form.Engine().RawMessagesStore().GetMaxMessages(), 3000);
    EXPECT_EQ(n2k.ReadMasterUntil([](const std::string& s) { return s.find('}') != std::string::npos; }, 5s),
              R"({"cmd":"GetInfo"})");
    EXPECT_TRUE(form.TimerTestCom().isActive());
    ASSERT_TRUE(n2k.WriteMaster(
        R"({"cmdr":"GetInfo","Serial":{"Type":24,"Sno":123,"Batch":45,"TeensySno":77,"FwVersion":"1.6.2"}})"));
    ASSERT_TRUE(WaitFor([&] { return form.windowTitle().contains("Box sno:"); }, 5s));
    EXPECT_TRUE(form.windowTitle().endsWith(", Box sno:02400123000045 fw:1.6.2.0")) << form.windowTitle().toStdString();
    EXPECT_TRUE(SimulatorBoxPresent);
    EXPECT_FALSE(form.FormOptions()->findChild<QWidget*>("CLPCANSettings")->isHidden()) << "firmware 1.6.2";
    EXPECT_FALSE(form.TimerTestCom().isActive());
    EXPECT_FALSE(ProtocolWiring()->N2kComThread->IsComOpen()) << "the probe frees the port";

    // Received sentences are recorded only while their switch is on and a console is open.
    MessageConsole = &console;
    form.CBRun()->setChecked(true);
    ASSERT_TRUE(RunActive);
    std::string hdt = "$GPHDT,30.0,T";
    AppendNMEA0183Checksum(hdt);
    hdt += "\r\n";
    ASSERT_TRUE(n0183.WriteMaster(hdt));
    QTest::qWait(300);
    EXPECT_EQ(console.Count.load(), 0) << "recording of received NMEA 0183 is off";
    form.CBRun()->setChecked(false);
    form.RunOptionsDialog = [&](TFormOptions& o) {
      o.Options().SetText("RecordReceivedNMEA0183", "1");
      return true;
    };
    form.ActionOptionsExecute();
    form.TimerTestCom().stop();
    form.Engine().Box().TimerTestComTimer();
    form.CBRun()->setChecked(true);
    ASSERT_TRUE(n0183.WriteMaster(hdt));
    ASSERT_TRUE(WaitFor([&] { return console.Count.load() > 0; }, 5s));
    EXPECT_GE(form.Engine().RawMessagesStore().Count(), 1);
    form.close();
    MessageConsole = nullptr;
  }
  EXPECT_EQ(RawMessages.load(), nullptr);
}

// The definitions log cannot be written (its name is taken by a folder): every definition still loads, and
// the user is told once which log failed and why.
TEST_F(FormMainStartupTest, ADefinitionsLogThatCannotBeWrittenLosesNoDefinitionsAndSaysWhy) {
  test::TempDir dir;
  const std::string file = dir.Write("UserDefinitions.json", R"({"EnumDescriptions": [{"Name": ""}, {"Name": "NoRows"}],
      "Manufacturers": [{"MfgCode": 2002, "Description": "Second yard"}]})").string();
  const std::filesystem::path log = dir / "UserDefinitions_log.txt";
  std::filesystem::create_directory(log);
  SetUserDefinitionsFile(file);
  test::TestOptions options;
  std::vector<std::string> boxes;
  {
    TFormMain form(options, "", 0, [&](const std::string& caption, const std::string& text) {
      if (caption == "User definitions log") boxes.push_back(text);
    });
    form.Engine().ProgramFolder = dir.Path();
    EXPECT_FALSE(ManufacturerCodes->HasKey(2002));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(ManufacturerCodes->Description(2002), "Second yard") << "the load went on past the lost log lines";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The problems found in " + file + " could not be logged: Cannot open " + log.string() + ": " +
                            std::strerror(EISDIR));
    form.close();
  }
  EXPECT_TRUE(std::filesystem::is_empty(log));
}

}  // namespace
}  // namespace form_main_startup_test
}  // namespace tidewell
