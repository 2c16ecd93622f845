// The program's first start, as main starts it: the settings write error question is installed, the start-up
// windows exist in their order ("Create alert" and "Edit alarm" hidden beside the main window), the update
// check is only scheduled a week ahead, and the satellites may take their element sets from the internet. Its
// first exit writes the settings file, or the options file the command line names, in one pass, and the next start
// shows what the user left.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "platform/ini_file.h"
#include "simulator/satellites.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_alarm_edit.h"
#include "simulator/ui/form_create_alert.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/slider_value_frame.h"
#include "testsupport/file_events.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

TEST(ProgramStartup, FirstStartWindowsScheduleAndSatellites) {
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  test::ProgramUnderTest program;
  program.StartLibraries();
  EXPECT_TRUE(static_cast<bool>(YesNoMessageBoxHandler())) << "a failed settings write would go unasked";
  const double before = UtcToLocal(UtcNow());
  program.OpenWindows();
  TProgramWindows& windows = program.Windows();
  ASSERT_TRUE(test::WaitUntil([&] { return windows.Main().isVisible(); }));
  EXPECT_EQ(windows.CreateAlert().windowTitle(), "Create alert");
  EXPECT_EQ(windows.AlarmEdit().windowTitle(), "Edit alarm");
  EXPECT_FALSE(windows.CreateAlert().isVisible());
  EXPECT_FALSE(windows.AlarmEdit().isVisible());
  EXPECT_NE(FormSliderValueSettings(), nullptr);

  // No "NextUpdateCheckTime" yet: a week from now is written, no check is due, so the satellites may use the
  // internet (this run names no server).
  const double next = ReadSettingFloat("F", "Common", "NextUpdateCheckTime", 0);
  EXPECT_GE(next, before + 7);
  EXPECT_LE(next, UtcToLocal(UtcNow()) + 7);
  EXPECT_TRUE(Satellites().InternetDataAllowed());
  // Kept in the user's own key (order "F").
  EXPECT_NE(test::TempDir::Read(box.UserKeyFile()).find("NextUpdateCheckTime"), std::string::npos);
  windows.Main().close();
  program.Stop();
}

namespace program_startup_test {

TFrameSimulatorValueWidget* Heading(TProgramWindows& windows) {
  return windows.Main().findChild<TFrameSimulatorValueWidget*>("DataSourceTrueHeading");
}

// Types a heading into the main window's heading box, as a user does.
void TypeHeading(TProgramWindows& windows, const char* text) {
  ASSERT_NE(Heading(windows), nullptr);
  QLineEdit* edit = Heading(windows)->EditValue();
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The heading box of the started program starts with `text`.
void ExpectHeading(TProgramWindows& windows, const char* text) {
  ASSERT_NE(Heading(windows), nullptr);
  const std::string shown = Heading(windows)->EditValue()->text().toStdString();
  EXPECT_EQ(shown.rfind(text, 0), 0u) << shown;
}

// The program run as main runs it, with the arguments after its name: shown, `use` done to its windows, then
// closed and ended. How often a file was put in place as `watched` while it closed, as a program watching the
// folder sees it; -1 when the folder could not be watched.
int RunAndClose(const std::vector<std::string>& args, const std::filesystem::path& watched,
                const std::function<void(TProgramWindows&)>& use) {
  std::optional<test::FolderEvents> events;
  test::ProgramUnderTest program;
  program.Launch(args);
  EXPECT_TRUE(test::WaitUntil([&] { return program.Main().isVisible(); }));
  use(program.Windows());
  events.emplace(watched.parent_path());
  EXPECT_TRUE(program.CloseMain());
  program.Stop();
  return events->Watching() ? events->RenamedOnto(watched.filename().string()) : -1;
}

}  // namespace program_startup_test

// The first exit on a fresh settings folder used to rewrite the whole settings file (with a flush to disk) once
// for each of its hundreds of values. Watched from outside, it now puts the file in place at most twice (the main
// window's values and the options in one pass, what the windows write as they go in another), the file holds
// everything (the options window's devices, written as it goes, too), and the next start shows the heading the
// user typed.
TEST(ProgramStartup, FirstExitWritesTheSettingsFileInOnePass) {
  using namespace program_startup_test;
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const std::filesystem::path file = box.UserKeyFile();

  // Start-up writes when the update check is next due: the folder is there to be watched when the program closes.
  const int renames = RunAndClose({}, file, [](TProgramWindows& windows) { TypeHeading(windows, "123.4"); });
  EXPECT_GE(renames, 1);
  EXPECT_LE(renames, 2) << "closing rewrote the settings file " << renames << " times";
  const nlohmann::json onDisk = nlohmann::json::parse(test::TempDir::Read(file), nullptr, false);
  ASSERT_TRUE(onDisk.is_object());
  EXPECT_TRUE(onDisk["FormOptions-Params"].contains("Devices")) << "the options window's devices are not saved";
  EXPECT_TRUE(onDisk["FormOptions-Params"].contains("MaxSavedMessages")) << "the options are not saved";

  RunAndClose({}, file, [](TProgramWindows& windows) { ExpectHeading(windows, "123.4"); });
}

// With an options file on the command line ("-options"), that file takes the settings. Its first exit used to
// rewrite it once per value, hundreds of times; watched from outside, it is now put in place at most twice.
// Python reads every value back as the program reads it, the options window's devices and options among them;
// the next start shows the heading the user typed, and its exit, with nothing changed, leaves the file alone.
TEST(ProgramStartup, FirstExitWritesTheOptionsFileInOnePass) {
  using namespace program_startup_test;
  const std::string py = test::PythonWith("configparser");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with configparser";
  test::SettingsSandbox box(false);
  test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const std::filesystem::path options = box.dir / "boat" / "options.ini";
  std::filesystem::create_directories(options.parent_path());
  const std::vector<std::string> args = {"-options", options.string()};

  const int renames = RunAndClose(args, options, [](TProgramWindows& windows) { TypeHeading(windows, "123.4"); });
  EXPECT_GE(renames, 1);
  EXPECT_LE(renames, 2) << "closing rewrote the options file " << renames << " times";

  // Every value as another ini reader finds it: section, key and the value's bytes in hex, one per line. A value in
  // a matching pair of quotes is the text between them.
  const std::string script =
      "import configparser, sys\n"
      "p = configparser.RawConfigParser(delimiters=('=',), strict=False, allow_no_value=True,\n"
      "                                 empty_lines_in_values=False, interpolation=None)\n"
      "p.optionxform = str\n"
      "with open(sys.argv[1], encoding='latin-1') as f:\n"
      "    p.read_file(f)\n"
      "for s in p.sections():\n"
      "    for k, v in p.items(s):\n"
      "        if v is None or k == '':\n"
      "            continue\n"
      "        if len(v) >= 2 and v[0] == v[-1] and v[0] in '\"\\'':\n"
      "            v = v[1:-1]\n"
      "        print(s + '\\t' + k + '\\t' + v.encode('latin-1').hex())\n";
  std::string out;
  ASSERT_TRUE(test::RunPython(py, box.dir.Write("read_ini.py", script), {options.string()}, out)) << out;
  std::map<std::string, std::set<std::string>> keys;
  int values = 0;
  for (size_t at = 0, eol; (eol = out.find('\n', at)) != std::string::npos; at = eol + 1, ++values) {
    const std::string line = out.substr(at, eol - at);
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    const std::string section = line.substr(0, tab1), key = line.substr(tab1 + 1, tab2 - tab1 - 1);
    keys[section].insert(key);
    EXPECT_EQ(test::HexOf(IniReadString(options, section, key).value_or("(absent)")), line.substr(tab2 + 1))
        << "[" << section << "] " << key;
  }
  for (const auto& [section, names] : keys) {
    const std::vector<std::string> read = IniReadKeys(options, section);
    EXPECT_EQ(std::set<std::string>(read.begin(), read.end()), names) << section;
  }
  EXPECT_GT(values, 100) << out;
  EXPECT_EQ(keys["FormOptions-Params"].count("Devices"), 1u) << "the options window's devices are not saved";
  EXPECT_EQ(keys["FormOptions-Params"].count("MaxSavedMessages"), 1u) << "the options are not saved";

  const std::string written = test::TempDir::Read(options);
  EXPECT_EQ(RunAndClose(args, options, [](TProgramWindows& windows) { ExpectHeading(windows, "123.4"); }), 0);
  EXPECT_EQ(test::TempDir::Read(options), written);
}

}  // namespace
}  // namespace tidewell
