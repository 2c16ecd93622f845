// Options files as people write them, by hand or saved by an old editor: lines that end in a lone carriage
// return, settings put above the first section header, commented-out settings, a carriage return inside a line.
// The real program is started on each file as main starts it ("-options" and the file, offscreen); its one
// settings box is read as a screen reader reads it, through the accessibility bus: the file named once at its
// head and what it found, line by line in the file's order. Closed, the program has saved the file: Python
// compares its bytes with what the user wrote (every line kept byte for byte, the line ends the file had, the
// settings above the first header made comments, the lines holding a carriage return left out, the values it could
// not use written as the values it used). Started again on that file, there is nothing to tell.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/yes_no_form.h"
#include "node/ui/frame_port_status.h"
#include "platform/ini_file.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace options_file_journeys_test {
namespace {

namespace fs = std::filesystem;

// Writes the window to $TW_GRAB_DIR (default: the system temp folder)/journey_<name>.png.
void GrabWindow(QWidget* window, const std::string& name) {
  const char* dir = std::getenv("TW_GRAB_DIR");
  const fs::path path = (dir ? fs::path(dir) : fs::temp_directory_path()) / ("journey_" + name + ".png");
  window->grab().save(QString::fromStdString(path.string()));
}

// The settings boxes of one start as a screen reader has them; each is grabbed and closed with the bus's Press on
// OK. Any other window that opens is recorded.
struct SettingsBoxes {
  std::vector<test::AccessibleReading> Read;
  std::vector<std::string> Others;
  test::AnswerModalDialogs Answer;
  explicit SettingsBoxes(const std::string& grabName)
      : Answer([this, grabName](QWidget* dialog) {
          if (qobject_cast<TFormYesNo*>(dialog)) {
            Read.push_back(test::ReadAccessibleWindow(dialog));
            GrabWindow(dialog, grabName + "_" + std::to_string(Read.size()));
            if (test::PressAccessibleButton(dialog, "OK")) return;
            ADD_FAILURE() << "the box offers no OK on the accessibility bus";
          } else {
            Others.push_back(dialog->metaObject()->className() + std::string(" \"") +
                             dialog->windowTitle().toStdString() + "\"");
          }
          dialog->close();
        }) {}
};

// The program started as main starts it on an options file, and ended as it ends after its windows closed.
class OptionsFileLinesJourney : public ::testing::Test {
 protected:
  void StartWithFile(const fs::path& ini) { ASSERT_TRUE(FProgram.Start(ini)); }
  void CloseAndStop() {
    Main().close();
    ASSERT_TRUE(test::WaitUntil([&] { return !Main().isVisible(); }));
    QTest::qWait(50);
    FProgram.Stop();
  }
  TFormMain& Main() { return FProgram.Main(); }

  test::TempDir dir;
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ProgramUnderTest FProgram;
};

// One line as the user wrote it, what the box says of it (nothing for a line it does not tell), and what becomes
// of it when the program saves the file: "keep", "comment" (';' put before it), "drop", or the line the program
// writes in its place.
struct WrittenLine {
  std::string Bytes;
  std::string Told = {};
  std::string Becomes = "keep";
};

struct WrittenFile {
  const char* Name;
  std::string Eol;
  std::vector<WrittenLine> Lines;
  std::string PortShown;  // what the NMEA 0183 port row shows after the start
};

// Compares the file the program saved with the one the user wrote, on their bytes. Arguments: the file as written,
// as saved, the line break the user's lines end with ("CR" or "CRLF"), and one fate a line: keep, comment, drop, or
// the hex of the line the program writes in its place. Prints every difference, then a count line.
constexpr const char* kCompareOptionsFilePy = R"(import sys
written, saved = (open(f, 'rb').read() for f in sys.argv[1:3])
brk = {'CR': b'\r', 'CRLF': b'\r\n'}[sys.argv[3]]
fates = open(sys.argv[4], 'rb').read().split()
def lines(data):
    parts = data.split(brk)
    return parts[:-1] if parts[-1] == b'' else parts
wlines, slines = lines(written), lines(saved)
if len(fates) != len(wlines): print('%d fates for %d lines' % (len(fates), len(wlines)))
if not saved.endswith(brk): print('the saved file does not end with the line break of the file')
stray = b'\n' if brk == b'\r' else b'\r'
for number, line in enumerate(slines, 1):
    if stray in line: print('saved line %d holds another line break: %r' % (number, line))
expected, dropped, counts = [], [], {'keep': 0, 'comment': 0, 'drop': 0, 'written': 0}
for number, (line, fate) in enumerate(zip(wlines, fates), 1):
    fate = fate.decode()
    if fate == 'keep': expected.append((number, line))
    elif fate == 'comment': expected.append((number, b';' + line))
    elif fate == 'drop': dropped.append((number, line))
    else: expected.append((number, bytes.fromhex(fate))); fate = 'written'
    counts[fate] += 1
at, added = 0, []
for number, line in expected:
    found = at
    while found < len(slines) and slines[found] != line: found += 1
    if found == len(slines):
        print('line %d is not in the saved file as %r' % (number, line)); continue
    added += slines[at:found]; at = found + 1
added += slines[at:]
for line in added:
    if any((c < 0x20 and c != 9) or c == 0x7f for c in line): print('the added line %r holds a control byte' % line)
    if line and not (line.startswith(b'[') and line.endswith(b']')) and b'=' not in line:
        print('the added line %r is no setting' % line)
for number, line in dropped:
    if line in saved: print('line %d is still there' % number)
print('kept %(keep)d, made comments %(comment)d, written in use %(written)d, left out %(drop)d' % counts)
)";

TEST_F(OptionsFileLinesJourney, KeysAboveTheFirstSectionAndCarriageReturnLineEndsAreToldOnceInLineOrderAndSettled) {
  const std::string notRead = ": the line is not read";
  const std::string leftOut = notRead + ", and it is left out when the file is next written";
  const std::string outside = " is a setting above the first section header, in no section" + notRead +
                              ", and it is made a comment when the file is next written";
  const std::vector<WrittenFile> files = {
      {"old_mac_cr_line_ends",
       "\r",
       {
           {"; Tidewell options, saved on an old Mac"},
           {"#NMEA0183Port=/dev/ttyS0"},
           {"MaxSavedMessages=20000", "\"MaxSavedMessages=20000\"" + outside, "comment"},
           {"[FormOptions-Params]"},
           {"NMEA0183Port=/dev/tidewell-mac-port"},
           {"MaxSavedMessages=5",
            "([FormOptions-Params] MaxSavedMessages): the value \"5\" is not a whole number in the range "
            "1000..7000000; the default is used: \"10000\" takes its place when the settings are next saved.",
            test::HexOf("MaxSavedMessages=10000")},
           {"NMEA0183RapidDelay = 500"},
           {"; SendRMC=1"},
           {"[N2kPGNOptions",
            "\"[N2kPGNOptions\" the section header has no closing ']': it is read as [N2kPGNOptions], and written "
            "whole when the file is next written",
            test::HexOf("[N2kPGNOptions]")},
           {"Frame_Depth.CBPGNEnabled=1"},
       },
       "/dev/tidewell-mac-port, 4800, 8, N, 1"},
      {"crlf_with_a_carriage_return_inside",
       "\r\n",
       {
           {"Port=/dev/ttyUSB0", "\"Port=/dev/ttyUSB0\"" + outside, "comment"},
           {"SendRMC=1", "\"SendRMC=1\"" + outside, "comment"},
           {"[FormOptions-Params]"},
           {"; NMEA0183Port=/dev/ttyS0"},
           {"NMEA0183BaudRate=9600\r38400",
            "\"NMEA0183BaudRate=9600\\x0D38400\" holds a carriage return (0x0D)" + leftOut, "drop"},
           {"SelectedMainPage=21",
            "([FormOptions-Params] SelectedMainPage): the value \"21\" is not a whole number in the range 0..20; the "
            "default is used: \"1\" takes its place when the settings are next saved.",
            test::HexOf("SelectedMainPage=1")},
           {"Notes on the boat\rfrom the old laptop",
            "\"Notes on the boat\\x0Dfrom the old laptop\" holds a carriage return (0x0D)" + leftOut, "drop"},
           {"NMEA0183Port=/dev/tidewell-crlf-port"},
           {"#SendHDG=0"},
       },
       "/dev/tidewell-crlf-port, 4800, 8, N, 1"},
  };
  const std::string py = test::PythonWith("sys");
  const auto compare = dir.Write("compare_options_file.py", kCompareOptionsFilePy);
  for (const WrittenFile& f : files) {
    SCOPED_TRACE(f.Name);
    std::string written, fates, told;
    size_t kept = 0, commented = 0, replaced = 0, dropped = 0;
    for (size_t i = 0; i < f.Lines.size(); ++i) {
      const WrittenLine& line = f.Lines[i];
      written += line.Bytes + f.Eol;
      fates += line.Becomes + "\n";
      if (!line.Told.empty()) told += "\nline " + std::to_string(i + 1) + " " + line.Told;
      const std::string& b = line.Becomes;
      ++(b == "keep" ? kept : b == "comment" ? commented : b == "drop" ? dropped : replaced);
    }
    const fs::path path = dir.Write(std::string(f.Name) + ".ini", written);
    {
      SettingsBoxes boxes(std::string("options_file_") + f.Name);
      StartWithFile(path);
      ASSERT_TRUE(test::WaitUntil([&] { return !boxes.Read.empty(); }, 10000)) << "nothing is told";
      const test::AccessibleReading& box = boxes.Read[0];
      EXPECT_EQ(box.Name, "Tidewell");
      EXPECT_EQ(box.Buttons, std::vector<std::string>{"OK"});
      ASSERT_EQ(box.Texts.size(), 1u);
      const std::string& text = box.Texts[0];
      // The file named once, at the head; then every line told, in the file's order, and nothing else.
      const std::string expected = "The settings file " + path.string() +
                                   " holds what cannot be used as written:" + told +
                                   "\nA setting that is not read keeps its default.";
      EXPECT_NE(text.find(expected), std::string::npos) << "the box reads:\n" << text << "\nnot:\n" << expected;
      EXPECT_EQ(text.find(path.string()), text.rfind(path.string())) << text;
      const std::string shown = Main().FrameNMEA0183PortStatus()->LabelPortInfo->text().toStdString();
      EXPECT_EQ(shown, f.PortShown);
      CloseAndStop();
      EXPECT_EQ(boxes.Read.size(), 1u) << "a second settings box: " << boxes.Read.back().Texts[0];
      EXPECT_TRUE(boxes.Others.empty()) << boxes.Others[0];
    }
    EXPECT_TRUE(IniFileProblems(path).empty()) << IniFileProblems(path)[0].Text;
    const std::string counts = "kept " + std::to_string(kept) + ", made comments " + std::to_string(commented) +
                               ", written in use " + std::to_string(replaced) + ", left out " +
                               std::to_string(dropped) + "\n";
    const auto writtenFile = dir.Write(std::string(f.Name) + ".written", written);
    const auto fatesFile = dir.Write(std::string(f.Name) + ".fates", fates);
    const std::string eol = f.Eol == "\r" ? "CR" : "CRLF";
    std::string out;
    if (!py.empty()) {
      EXPECT_TRUE(test::RunPython(py, compare, {writtenFile.string(), path.string(), eol, fatesFile.string()}, out));
      EXPECT_EQ(out, counts);
    }
    {
      SettingsBoxes again(std::string("options_file_again_") + f.Name);
      StartWithFile(path);
      test::WaitUntil([&] { return !again.Read.empty(); }, 500);
      EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
      EXPECT_TRUE(again.Read.empty()) << "a settings box at the second start: " << again.Read[0].Texts[0];
      EXPECT_EQ(Main().FrameNMEA0183PortStatus()->LabelPortInfo->text().toStdString(), f.PortShown);
      CloseAndStop();
      EXPECT_TRUE(again.Others.empty()) << again.Others[0];
    }
    // Saved a second time, the user's lines are still as they were.
    if (!py.empty()) {
      EXPECT_TRUE(test::RunPython(py, compare, {writtenFile.string(), path.string(), eol, fatesFile.string()}, out));
      EXPECT_EQ(out, counts);
    }
  }
  if (py.empty()) TW_PEER_MISSING() << "no /usr/bin/python3: the saved files' bytes were not compared";
}

// An options file the program cannot write (here a folder stands where the file should be): closing, the program
// asks once whether to stop showing errors, and the question says which setting it was saving in which file and
// why, in words. Answered Yes through the accessibility bus, nothing more is asked.
TEST_F(OptionsFileLinesJourney, AnOptionsFileThatCannotBeSavedSaysWhichFileAndWhatWasBeingSaved) {
  const fs::path folder = dir / "options.ini";
  fs::create_directories(folder);
  std::vector<test::AccessibleReading> questions;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TFormYesNo*>(dialog), nullptr)
        << "an unexpected window: " << dialog->metaObject()->className();
    questions.push_back(test::ReadAccessibleWindow(dialog));
    GrabWindow(dialog, "options_file_cannot_be_saved_" + std::to_string(questions.size()));
    if (!test::PressAccessibleButton(dialog, "Yes")) {
      ADD_FAILURE() << "the question offers no Yes on the accessibility bus";
      dialog->close();
    }
  });
  StartWithFile(folder);
  QTest::qWait(50);
  Main().close();
  ASSERT_TRUE(test::WaitUntil([&] { return !Main().isVisible(); }));
  QTest::qWait(50);
  FProgram.Stop();
  ASSERT_EQ(questions.size(), 1u) << "asked " << questions.size() << " times";
  const test::AccessibleReading& question = questions[0];
  EXPECT_EQ(question.Name, "Tidewell");
  EXPECT_EQ(question.Buttons, (std::vector<std::string>{"No", "Yes"}));
  ASSERT_EQ(question.Texts.size(), 1u);
  const std::string& text = question.Texts[0];
  const std::regex said("Cannot save the setting \\[[^\\]\n]+\\] [^\n]+ in " + folder.string() +
                        ": the file cannot be read: Is a directory\nStop showing errors\\?");
  EXPECT_TRUE(std::regex_search(text, said)) << text;
  EXPECT_EQ(text.find("basic_filebuf"), std::string::npos) << text;
}

}  // namespace
}  // namespace options_file_journeys_test
}  // namespace tidewell
