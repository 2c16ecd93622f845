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

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/yes_no_form.h"
#include "node/ui/frame_port_status.h"
#include "platform/ini_file.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/tests/ui/saved_options_compare.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/accessible_action.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace options_file_journeys_test {
namespace {

namespace fs = std::filesystem;

// The program started as main starts it on an options file, and ended as it ends after its windows closed.
class OptionsFileLinesJourney : public ::testing::Test {
 protected:
  void StartWithFile(const fs::path& ini) { ASSERT_TRUE(FProgram.Start(ini)); }
  void CloseAndStop() {
    ASSERT_TRUE(FProgram.CloseMain());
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
  const auto compare = dir.Write("compare_saved_options.py", test::kCompareSavedOptionsPy);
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
      test::SettingsBoxesHeard boxes(std::string("options_file_") + f.Name);
      StartWithFile(path);
      ASSERT_TRUE(test::WaitUntil([&] { return !boxes.YesNo.empty(); }, 10000)) << "nothing is told";
      const test::AccessibleReading& box = boxes.YesNo[0];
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
      EXPECT_EQ(boxes.YesNo.size(), 1u) << "a second settings box: " << boxes.YesNo.back().Texts[0];
      EXPECT_TRUE(boxes.Others.empty()) << boxes.Others[0];
    }
    EXPECT_TRUE(IniFileProblems(path).empty()) << IniFileProblems(path)[0].Text;
    const std::string counts = test::SavedOptionsCounts(kept, commented, replaced, dropped);
    const auto writtenFile = dir.Write(std::string(f.Name) + ".written", written);
    const auto fatesFile = dir.Write(std::string(f.Name) + ".fates", fates);
    const std::string eol = test::LineBreakName(f.Eol);
    std::string out;
    if (!py.empty()) {
      EXPECT_TRUE(test::RunPython(py, compare, {writtenFile.string(), path.string(), eol, fatesFile.string()}, out));
      EXPECT_EQ(out, counts);
    }
    {
      test::SettingsBoxesHeard again(std::string("options_file_again_") + f.Name);
      StartWithFile(path);
      test::WaitUntil([&] { return !again.YesNo.empty(); }, 500);
      EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty()) << GlobalIniReadOrder()->ReadProblems()[0];
      EXPECT_TRUE(again.YesNo.empty()) << "a settings box at the second start: " << again.YesNo[0].Texts[0];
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
    test::GrabJourney(dialog, "options_file_cannot_be_saved_" + std::to_string(questions.size()));
    if (!test::PressAccessibleButton(dialog, "Yes")) {
      ADD_FAILURE() << "the question offers no Yes on the accessibility bus";
      dialog->close();
    }
  });
  StartWithFile(folder);
  QTest::qWait(50);
  ASSERT_NO_FATAL_FAILURE(CloseAndStop());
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
