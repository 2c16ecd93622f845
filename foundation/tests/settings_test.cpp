#include "foundation/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>

#include "foundation/ini_read_order.h"
#include "foundation/tests/settings_sandbox.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "testsupport/file_events.h"

namespace tidewell {
namespace {

using test::SettingsSandbox;
using test::TempDir;
using ::testing::HasSubstr;
using namespace std::string_literals;

constexpr auto HKCU = TRegistryRoot::CurrentUser;
constexpr const char* kKey = "software\\Morrow\\Tidewell";

std::optional<std::string> UserValue(const char* section, const char* item) {
  return RegistryReadString(HKCU, std::string(kKey) + "\\" + section, item);
}

// The user's key file as a JSON reader finds it: section -> item -> text.
nlohmann::json UserFileOnDisk(const SettingsSandbox& box) {
  return nlohmann::json::parse(TempDir::Read(box.UserKeyFile()), nullptr, false);
}

bool OnDiskHas(const SettingsSandbox& box, const std::string& section, const std::string& item,
               const std::string& value) {
  const nlohmann::json data = UserFileOnDisk(box);
  return data.is_object() && data.contains(section) && data[section].contains(item) && data[section][item] == value;
}

// Records the questions the store asks and answers them.
struct QuestionLog {
  std::vector<std::string> texts;
  int answer = 2;
  QuestionLog() {
    SetYesNoMessageBoxHandler([this](const std::string& text, bool error, int flags) {
      EXPECT_TRUE(error);
      EXPECT_EQ(flags, 0x208);
      texts.push_back(text);
      return answer;
    });
  }
  ~QuestionLog() { SetYesNoMessageBoxHandler(nullptr); }
};

// The settings orders of a start with "-options" on a new file in a folder of its own (boat/options.ini).
std::filesystem::path StartOnANewOptionsFile(const SettingsSandbox& box) {
  const std::filesystem::path options = box.dir / "boat" / "options.ini";
  std::filesystem::create_directories(options.parent_path());
  SetStartupReadOrders(options.string());
  return options;
}

TEST(Settings, EmptyOrderMeansUAndDashMeansNotPersisted) {
  SettingsSandbox box;
  WriteSetting("", "FormOptions-Params", "MaxSavedMessages", "500");
  EXPECT_EQ(UserValue("FormOptions-Params", "MaxSavedMessages"), "500");
  EXPECT_EQ(ReadSetting("U", "formoptions-params", "maxsavedmessages", "x"), "500");
  EXPECT_EQ(ReadSetting(" ", "FormOptions-Params", "MaxSavedMessages", "x"), "500");

  EXPECT_EQ(ReadSetting("-", "FormOptions-Params", "MaxSavedMessages", "dflt"), "dflt");
  WriteSetting("-", "Other", "Item", "1");
  EXPECT_EQ(UserValue("Other", "Item"), std::nullopt);
  // An empty section or item is never read or written.
  WriteSetting("", "", "Item", "1");
  WriteSetting("", "Sec", "", "1");
  EXPECT_EQ(ReadSetting("", "", "Item", "d"), "d");
}

TEST(Settings, WorksWithoutAStoreAndNeverRaises) {
  FreeGlobalIniReadOrder();
  EXPECT_EQ(ReadSetting("", "S", "I", "d"), "d");
  WriteSetting("", "S", "I", "v");
  EXPECT_EQ(ReadSettingFloat("", "S", "I", 1.5), 1.5);
}

TEST(Settings, TheFirstLocationOfUThatHoldsTheItemWins) {
  // "U" reads the user's key, the program's ini in the current folder, the machine's key, the ini beside the
  // program: u, i, m, I.
  struct Case {
    bool user, local, machine, beside;
    const char* expected;
  };
  const Case cases[] = {{false, false, false, true, "beside"},
                        {false, false, true, true, "machine"},
                        {false, true, true, true, "local"},
                        {true, true, true, true, "user"},
                        {false, false, false, false, "none"}};
  for (const Case& c : cases) {
    SettingsSandbox box(false);
    if (c.local) box.dir.Write("work/Tidewell.ini", "[S]\nItem=local\n");
    if (c.beside) box.dir.Write("prog/Tidewell.ini", "[S]\nItem=beside\n");
    if (c.machine) box.dir.Write("machine/Morrow/Tidewell/registry.json", R"({"S": {"Item": "machine"}})");
    box.Create();
    if (c.user) WriteSetting("u", "S", "Item", "user");
    EXPECT_EQ(ReadSetting("U", "S", "Item", "none"), c.expected);
  }
}

TEST(Settings, OptionsFileIsTheFirstWritableLocationAndCollectsValuesAsTheyAreRead) {
  SettingsSandbox box;
  WriteSetting("u", "Pos", "FormMain", "10,20,800,600");
  // A short relative name, as typed on the command line: still one file.
  const std::filesystem::path options = box.WorkDir() / "o.ini";
  SetStartupReadOrders("o.ini");
  EXPECT_EQ(GlobalIniReadOrder()->GetValue("o"), options.string() + "|f;");

  EXPECT_EQ(ReadSetting("", "Pos", "FormMain", ""), "10,20,800,600");
  // The value read goes into the options file with the next write.
  WriteSetting("", "S", "Other", "1");
  EXPECT_EQ(IniReadString(options, "Pos", "FormMain"), "10,20,800,600");

  WriteSetting("", "Pos", "FormMain", "1,2,3,4");
  EXPECT_EQ(IniReadString(options, "Pos", "FormMain"), "1,2,3,4");
  EXPECT_EQ(UserValue("Pos", "FormMain"), "10,20,800,600");
  EXPECT_EQ(ReadSetting("", "Pos", "FormMain", ""), "1,2,3,4");
  EXPECT_FALSE(std::filesystem::exists(box.ProgramDir() / "Tidewell.ini"));
}

// An options file named through the read order's variables ("-options %PROGDIR%\x.ini", the form of the read
// order's own locations) is the file they name, not a file of that name under the working folder: what one start
// writes there, the next start on the same name reads back. A name the variables leave relative, or one without
// variables, is the working folder's; nothing else appears in either folder.
TEST(Settings, AnOptionsFileNamedThroughVariablesIsTheFileTheyNameAtEveryStart) {
  const struct Case {
    const char* name;
    const char* file;  // where it is, below the sandbox
  } cases[] = {
      {"%PROGDIR%\\x.ini", "prog/x.ini"},
      {"%PROGDIR%/x.ini", "prog/x.ini"},
      {"%PROGDIR%x.ini", "prog/x.ini"},
      {"%PROGDIR%\\boat\\%PROGNAME%.ini", "prog/boat/Tidewell.ini"},
      {"%PROGNAME%.ini", "work/Tidewell.ini"},
      {"boat/%PROGNAME%.ini", "work/boat/Tidewell.ini"},
      {"x.ini", "work/x.ini"},
      {"boat\\x.ini", "work/boat/x.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsSandbox box;
    SetStartupReadOrders(c.name);
    WriteSetting("", "FormOptions-Params", "RunStartDelay", "500");
    const std::filesystem::path expected = box.dir / c.file;
    EXPECT_EQ(IniReadString(expected, "FormOptions-Params", "RunStartDelay"), "500");
    // Everything the write made, in the two folders.
    std::vector<std::string> made;
    for (const auto& folder : {box.ProgramDir(), box.WorkDir()})
      for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) made.push_back(e.path().lexically_relative(box.dir.Path()).string());
    EXPECT_EQ(made, std::vector<std::string>{c.file});

    box.Create();
    SetStartupReadOrders(c.name);
    EXPECT_EQ(ReadSetting("", "FormOptions-Params", "RunStartDelay", "0"), "500");
  }
}

// A start with an options file that is new reads hundreds of values from the user's key: the file collects them
// all in one write (the next write through the store, the close's, or the store's end), not one write per value
// read; the order they were read in is the order of the file, and a caller's own write of a value read wins.
TEST(Settings, AnOptionsFileCollectsTheValuesReadInOneWrite) {
  constexpr int kValues = 300;
  const auto value = [](int i) { return "v" + std::to_string(i); };
  const struct Case {
    const char* what;
    std::function<void()> then;  // after the reads
  } cases[] = {
      {"the next write", [] { WriteSetting("", "Pos", "FormMain", "1,2,3,4"); }},
      {"the close",
       [] {
         BeginFinalSettingsSavePass();
         EndFinalSettingsSavePass();
       }},
      {"the store's end", [] { FreeGlobalIniReadOrder(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsSandbox box;
    {
      TSettingsSavePass pass;
      for (int i = 0; i < kValues; ++i) WriteSetting("u", "Controls", "Item" + std::to_string(i), value(i));
      WriteSetting("u", "Pos", "FormMain", "10,20,800,600");
    }
    const std::filesystem::path options = StartOnANewOptionsFile(box);
    test::FolderEvents events(options.parent_path());
    ASSERT_TRUE(events.Watching());
    for (int i = kValues - 1; i >= 0; --i)
      ASSERT_EQ(ReadSetting("", "Controls", "Item" + std::to_string(i), "d"), value(i));
    EXPECT_EQ(ReadSetting("", "Pos", "FormMain", ""), "10,20,800,600");
    EXPECT_EQ(events.RenamedOnto("options.ini"), 0) << "a read wrote the options file";
    c.then();
    EXPECT_EQ(events.RenamedOnto("options.ini"), 1);
    EXPECT_FALSE(events.Overflowed());
    for (int i = 0; i < kValues; ++i)
      ASSERT_EQ(IniReadString(options, "Controls", "Item" + std::to_string(i)), value(i)) << i;
    EXPECT_EQ(IniReadString(options, "Pos", "FormMain"),
              std::string(c.what) == "the next write" ? "1,2,3,4" : "10,20,800,600");
    const std::string text = TempDir::Read(options);
    EXPECT_LT(text.find("Item299="), text.find("Item0=")) << "not in the order read";
  }
}

TEST(Settings, StartupOrdersReadTheProgramsIniButNeverWriteIt) {
  SettingsSandbox box(false);
  auto beside = box.dir.Write("prog/Tidewell.ini", "[S]\nOnlyHere=1\n");
  box.dir.Write("work/kini.ini", "[IniReadOrder]\nWriteAll=1\n");
  box.Create();
  SetStartupReadOrders("");
  EXPECT_EQ(ReadSetting("", "S", "OnlyHere", ""), "1");
  WriteSetting("", "S", "OnlyHere", "2");
  EXPECT_EQ(UserValue("S", "OnlyHere"), "2");
  EXPECT_EQ(TempDir::Read(beside), "[S]\nOnlyHere=1\n");
  WriteSetting("F", "S", "Other", "3");
  EXPECT_EQ(UserValue("S", "Other"), "3");
}

TEST(Settings, ReadOnlyLocationsSwallowWritesSilently) {
  SettingsSandbox box(false);
  auto beside = box.dir.Write("prog/Tidewell.ini", "[S]\nItem=old\n");
  auto marked = box.dir.Write("work/marked.ini", "[S]\nItem=old\n");
  ::chmod(marked.c_str(), 0444);
  box.Create();
  QuestionLog questions;
  GlobalIniReadOrder()->SetValue("I", "%PROGDIR%\\Tidewell.ini|r;");
  WriteSetting("I", "S", "Item", "new");
  WriteSetting((marked.string() + ";"), "S", "Item", "new");
  EXPECT_EQ(ReadSetting("I", "S", "Item", ""), "old");
  EXPECT_EQ(TempDir::Read(beside), "[S]\nItem=old\n");
  EXPECT_EQ(TempDir::Read(marked), "[S]\nItem=old\n");
  EXPECT_TRUE(questions.texts.empty());
}

TEST(Settings, WriteAllReachesEveryOpenWritableLocation) {
  SettingsSandbox box(false);
  box.dir.Write("work/kini.ini", "[IniReadOrder]\nWriteAll=1\n");
  box.Create();
  EXPECT_TRUE(GlobalIniReadOrder()->WriteAll());
  WriteSetting("U", "S", "Item", "v");
  EXPECT_EQ(UserValue("S", "Item"), "v");
  EXPECT_EQ(IniReadString(box.ProgramDir() / "Tidewell.ini", "S", "Item"), "v");
  // The local ini ("|n") does not exist, so it is passed over and not created; the machine's key is read-only.
  EXPECT_FALSE(std::filesystem::exists(box.WorkDir() / "Tidewell.ini"));
  EXPECT_FALSE(std::filesystem::exists(box.MachineHive()));
}

TEST(Settings, KiniInTheCurrentFolderWinsAndItsVariablesTakeEffectAtOnce) {
  SettingsSandbox box(false);
  box.dir.Write("prog/kini.ini", "[IniReadOrderVars]\n%COMPANY%=Beside\n");
  box.dir.Write("work/kini.ini", "[IniReadOrderVars]\n\"%COMPANY%=Local\nU=u\n[IniReadOrder]\nCreateLocalIni=1\n");
  box.Create();
  EXPECT_TRUE(GlobalIniReadOrder()->CreateLocalIni());
  EXPECT_EQ(GlobalIniReadOrder()->GetValue("%COMPANY%"), "Local");
  WriteSetting("", "S", "Item", "v");
  EXPECT_TRUE(std::filesystem::exists(box.UserKeyFile("Local")));
  // A second store takes the company from the global one.
  TIniReadOrder second;
  EXPECT_EQ(second.GetValue("%COMPANY%"), "Local");
}

TEST(Settings, KiniBesideTheProgramIsUsedWhenTheCurrentFolderHasNone) {
  SettingsSandbox box(false);
  box.dir.Write("prog/kini.ini", "[IniReadOrderVars]\n%COMPANY%=Beside\n");
  box.Create();
  WriteSetting("", "S", "Item", "v");
  EXPECT_TRUE(std::filesystem::exists(box.UserKeyFile("Beside")));
}

TEST(Settings, ChangingAVariableResolvesTheOrdersAgain) {
  SettingsSandbox box;
  TIniReadOrder& store = *GlobalIniReadOrder();
  TOneReadOrder* first = store.FindReadOrder("U");
  store.SetValue("%COMPANY%", "Morrow");  // same value: nothing changes
  EXPECT_EQ(store.FindReadOrder("U"), first);
  WriteSetting("", "S", "Item", "morrow");
  store.SetValue("%COMPANY%", "Other");
  WriteSetting("", "S", "Item", "other");
  EXPECT_EQ(UserValue("S", "Item"), "morrow");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Other\\Tidewell\\S", "Item"), "other");
  EXPECT_EQ(ReadSetting("", "S", "Item", ""), "other");
}

TEST(Settings, OrderNamesAreCaseSensitiveLikeTheirVariables) {
  SettingsSandbox box(false);
  box.dir.Write("prog/Tidewell.ini", "[S]\nItem=beside\n");
  box.Create();
  EXPECT_EQ(ReadSetting("U", "S", "Item", "none"), "beside");
  // "u" is the user's key alone, even after "U" was resolved.
  EXPECT_EQ(ReadSetting("u", "S", "Item", "none"), "none");
}

TEST(Settings, LocationTextsAndShortNames) {
  SettingsSandbox box(false);
  box.dir.Write("prog/ab.ini", "[S]\nItem=ab beside\n");
  auto direct = box.dir.Write("elsewhere/direct.ini", "[S]\nItem=direct\n");
  box.Create();
  // Six characters or more: a location list; a full path reads that file.
  EXPECT_EQ(ReadSetting(direct.string() + ";", "S", "Item", ""), "direct");
  // Shorter: letter by letter; "ab" names no variables and is the ini file ab.ini.
  EXPECT_EQ(ReadSetting("ab", "S", "Item", ""), "ab beside");
  box.dir.Write("work/ab.ini", "[S]\nItem=ab here\n");
  GlobalIniReadOrder()->ClearCache();
  EXPECT_EQ(ReadSetting("ab", "S", "Item", ""), "ab here");
  // "Machine" has no "HK" at its start: an ini file path (relative to the current folder).
  WriteSetting("Machine\\sub\\m.ini;", "S", "Item", "m");
  EXPECT_EQ(IniReadString(box.WorkDir() / "Machine/sub/m.ini", "S", "Item"), "m");
  // "HKCU" and "\HKLM" are registry locations; doubled and forward slashes are one separator.
  WriteSetting("HKCU//software\\\\Morrow/Tidewell;", "S", "Item", "hkcu");
  EXPECT_EQ(UserValue("S", "Item"), "hkcu");
  box.dir.Write("machine/Morrow/Tidewell/registry.json", R"({"S": {"Item": "hklm"}})");
  EXPECT_EQ(ReadSetting("\\HKLM\\software\\Morrow\\Tidewell;", "S", "Item", ""), "hklm");
}

TEST(Settings, TheMissingValueMarkReadsAsAbsent) {
  SettingsSandbox box(false);
  box.dir.Write("work/Tidewell.ini", "[S]\nItem=\xC2\xA7\n");
  box.dir.Write("prog/Tidewell.ini", "[S]\nItem=beside\n");
  box.Create();
  EXPECT_EQ(ReadSetting("", "S", "Item", "d"), "beside");
}

TEST(Settings, AKeyThatCannotBeCreatedIsReportedAndTheWriteGoesOn) {
  SettingsSandbox box(false);
  box.dir.Write("user/Morrow", "a file where the company folder should be");
  box.Create();
  QuestionLog questions;
  int reported = 0;
  GlobalIniReadOrder()->OnWriteError = [&](TIniReadOrder& sender) {
    ++reported;
    EXPECT_EQ(&sender, GlobalIniReadOrder());
  };
  GlobalIniReadOrder()->SetValue("U", "uI");
  WriteSetting("", "S", "Item", "v");
  ASSERT_EQ(questions.texts.size(), 1u);
  // The question names the file that could not be written and the system's reason.
  EXPECT_THAT(questions.texts[0], HasSubstr("Stop showing errors?"));
  EXPECT_THAT(questions.texts[0], HasSubstr(box.UserKeyFile().string()));
  EXPECT_THAT(questions.texts[0], HasSubstr(std::make_error_code(std::errc::not_a_directory).message()));
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr(box.UserKeyFile().string()));
  EXPECT_EQ(reported, 1);
  // The walk went on to the next location.
  EXPECT_EQ(IniReadString(box.ProgramDir() / "Tidewell.ini", "S", "Item"), "v");

  // Within one save pass the user is asked once; every failure is still recorded.
  WriteSetting("", "S", "Item", "w");
  WriteSetting("", "S", "Other", "w");
  EXPECT_EQ(questions.texts.size(), 1u);
  EXPECT_EQ(reported, 3);
  // No: asked again in the next pass. Yes (answer 14): never again, but still recorded.
  EndSettingsSavePass();
  WriteSetting("", "S", "Item", "w");
  EXPECT_EQ(questions.texts.size(), 2u);
  EndSettingsSavePass();
  questions.answer = 14;
  WriteSetting("", "S", "Item", "x");
  EXPECT_TRUE(GlobalIniReadOrder()->StopShowingErrors());
  EndSettingsSavePass();
  WriteSetting("", "S", "Item", "y");
  EXPECT_EQ(questions.texts.size(), 3u);
  EXPECT_EQ(reported, 6);
}

TEST(Settings, AFailingWriteDuringTheQuestionAsksNothingMore) {
  SettingsSandbox box(false);
  box.dir.Write("user/Morrow", "blocked");
  box.Create();
  int asked = 0;
  SetYesNoMessageBoxHandler([&](const std::string&, bool, int) {
    ++asked;
    // The question's window saves its position through the same failing store.
    WriteSetting("", "Pos", "FormYesNo", "1,2,3,4");
    return 2;
  });
  WriteSetting("u", "S", "Item", "v");
  SetYesNoMessageBoxHandler(nullptr);
  EXPECT_EQ(asked, 1);
}

TEST(Settings, ASelfReferringVariableIsCutOffAndReported) {
  SettingsSandbox box(false);
  box.dir.Write("work/kini.ini",
                "[IniReadOrderVars]\nU=uU\nx=%LOOP%;\n%LOOP%=%LOOP%;%LOOP%\n%GROW%=%GROW%%GROW%\ny=%GROW%;\n");
  box.Create();
  QuestionLog questions;
  WriteSetting("", "S", "Item", "v");  // the part that settles ("u") still works
  EXPECT_EQ(UserValue("S", "Item"), "v");
  EXPECT_EQ(ReadSetting("U", "S", "Item", ""), "v");
  ASSERT_EQ(questions.texts.size(), 1u);  // once per resolution
  EXPECT_THAT(questions.texts[0], HasSubstr("\"U\" does not settle"));
  EndSettingsSavePass();
  EXPECT_EQ(ReadSetting("x", "S", "Item", "d"), "d");
  EndSettingsSavePass();
  EXPECT_EQ(ReadSetting("y", "S", "Item", "d"), "d");
  EXPECT_EQ(questions.texts.size(), 3u);
  // Nothing was created from half-expanded location texts.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(box.dir.Path()))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  EXPECT_THAT(files, ::testing::UnorderedElementsAre("kini.ini", "registry.json"));
}

// A damaged options file is told once per run, with the lines that cannot be read as meant, whenever its orders
// are resolved again; a value that its setting cannot hold is told once with where it stands, in an ini file or
// in the user's key.
TEST(Settings, DamagedFilesAndValuesAreReportedOnceWithWhereTheyAre) {
  SettingsSandbox box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  const auto options =
      box.dir.Write("work/o.ini", std::string("[FormOptions-Params]\nA=1\nB=x\0y\nC=lots\njunk\n", 43));
  SetStartupReadOrders(options.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "A", ""), "1");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "B", "dflt"), "dflt");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The settings file " + options.string() +
                          " holds what cannot be used as written:\n"
                          "line 3 \"B=x\\x00y\" holds a NUL byte (0x00): the line is not read, and it is left out when "
                          "the file is next written\n"
                          "A setting that is not read keeps its default.");
  // Every order resolved again (a variable changed) opens the file again: not told again.
  GlobalIniReadOrder()->SetValue("x", "1");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "A", ""), "1");
  EXPECT_EQ(shown.size(), 1u);

  // Nobody read C with a default: the store cannot know the value in use.
  ReportBadSetting("", "FormOptions-Params", "C", "is not a number");
  ReportBadSetting("", "FormOptions-Params", "C", "is not a number");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "The settings file " + options.string() +
                          " holds what cannot be used as written:\n"
                          "line 4 ([FormOptions-Params] C): the value \"lots\" is not a number; the default is used.");
  // In the user's key: the registry file and the key.
  WriteSetting("u", "N2kPGNOptions", "Row.CBPGNEnabled", "maybe\x01");
  ReportBadSetting("u", "N2kPGNOptions", "Row.CBPGNEnabled", "is not a check box state");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], "The settings file " + box.UserKeyFile().string() +
                          " holds what cannot be used as written:\n"
                          "key HKEY_CURRENT_USER\\software\\Morrow\\Tidewell\\N2kPGNOptions, value Row.CBPGNEnabled: "
                          "the value \"maybe\\x01\" is not a check box state; the default is used.");
  // Nothing to tell for an item nobody holds.
  ReportBadSetting("", "FormOptions-Params", "Absent", "is not a number");
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(GlobalIniReadOrder()->ReadProblems(), shown);
  SetSettingsProblemHandler(nullptr);
}

// Everything told about one start shows together: each file named once at the head of its findings, and these in
// line order, whether they were found when the file was opened (damaged lines, settings above the first section
// header) or later, when a value was read that its setting cannot hold. The user's key is a file of its own.
TEST(Settings, WhatIsToldOfAStartNamesEachFileOnceWithItsFindingsInLineOrder) {
  SettingsSandbox box;
  std::vector<TSettingsProblem> told;
  SetSettingsProblemHandler([&](const TSettingsProblem& problem) { told.push_back(problem); });
  const auto options = box.dir.Write("work/o.ini", std::string("Port=/dev/ttyUSB0\r\n"
                                                               "[FormOptions-Params]\r\n"
                                                               "MaxSavedMessages=5\r\n"
                                                               "#SendHDG=2\r\n"
                                                               "\x01\x02\r\n"
                                                               "B=x\0y\r\n"
                                                               "SendHDG=2\r\n"
                                                               "[N2kPGNOptions\r\n",
                                                               111));
  SetStartupReadOrders(options.string());
  WriteSetting("u", "N2kPGNOptions", "Row.EditSource", "300");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "SendHDG", "1"), "2");
  ReportBadSetting("", "FormOptions-Params", "SendHDG", "is not 0 or 1");
  EXPECT_EQ(ReadSetting("u", "N2kPGNOptions", "Row.EditSource", "100"), "300");
  ReportBadSetting("u", "N2kPGNOptions", "Row.EditSource", "is not in the range 0..253");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "MaxSavedMessages", "10000"), "5");
  ReportBadSetting("", "FormOptions-Params", "MaxSavedMessages", "is not in the range 1000..7000000");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "#SendHDG", "absent"), "absent");
  ASSERT_EQ(told.size(), 4u);
  const std::string file = "The settings file " + options.string() + " holds what cannot be used as written:\n";
  EXPECT_EQ(
      SettingsProblemsText(told),
      file +
          "line 1 \"Port=/dev/ttyUSB0\" is a setting above the first section header, in no section: the line is "
          "not read, and it is made a comment when the file is next written\n"
          "line 3 ([FormOptions-Params] MaxSavedMessages): the value \"5\" is not in the range 1000..7000000; the "
          "default is used: \"10000\" takes its place when the settings are next saved.\n"
          "lines 5 to 6 are binary bytes, not text: they are not read, and they are left out when the file is "
          "next written\n"
          "line 7 ([FormOptions-Params] SendHDG): the value \"2\" is not 0 or 1; the default is used: \"1\" takes "
          "its place when the settings are next saved.\n"
          "line 8 \"[N2kPGNOptions\" the section header has no closing ']': it is read as [N2kPGNOptions], and "
          "written whole when the file is next written\n"
          "\n"
          "The settings file " +
          box.UserKeyFile().string() +
          " holds what cannot be used as written:\n"
          "key HKEY_CURRENT_USER\\software\\Morrow\\Tidewell\\N2kPGNOptions, value Row.EditSource: the value "
          "\"300\" is not in the range 0..253; the default is used: \"100\" takes its place when the settings are "
          "next saved.\n"
          "A setting that is not read keeps its default.");
  // Each report still reads on its own.
  EXPECT_EQ(told[0].Text, SettingsProblemsText({told[0]}));
  EXPECT_EQ(GlobalIniReadOrder()->ReadProblems().size(), 4u);

  // The next save settles the file, the next start tells nothing.
  WriteSetting("", "Pos", "FormMain", "1,2,3,4");
  EXPECT_EQ(TempDir::Read(options),
            ";Port=/dev/ttyUSB0\r\n[FormOptions-Params]\r\nMaxSavedMessages=10000\r\n#SendHDG=2\r\nSendHDG=1\r\n"
            "[N2kPGNOptions]\r\n\r\n[Pos]\r\nFormMain=1,2,3,4\r\n");
  EXPECT_EQ(UserValue("N2kPGNOptions", "Row.EditSource"), "100");
  told.clear();
  box.Create();
  SetStartupReadOrders(options.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "SendHDG", "1"), "1");
  EXPECT_TRUE(told.empty()) << told[0].Text;
  SetSettingsProblemHandler(nullptr);
}

// An options file whose lines end in a lone carriage return is read as its lines and written back with them;
// one whose last line is a section header ending in a lone CR takes a setting of that section and reads it back
// (the writer used to give the header a line feed, making a second section of that name after the first, empty
// one, which the reader took).
TEST(Settings, AnOptionsFileWithCarriageReturnLineEndsReadsAndWritesBackItsSettings) {
  SettingsSandbox box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  const std::string header = "S" + std::string(40, 'x');
  const auto bare = box.dir.Write("work/bare.ini", "[" + header + "]\r");
  SetStartupReadOrders(bare.string());
  WriteSetting("", header, "Port", "/dev/ttyS0");
  EXPECT_EQ(ReadSetting("", header, "Port", "absent"), "/dev/ttyS0");
  EXPECT_EQ(TempDir::Read(bare), "[" + header + "]\rPort=/dev/ttyS0\r");

  const auto mac = box.dir.Write("work/mac.ini", "; saved on a Mac\r[FormOptions-Params]\rMaxSavedMessages=2000\r");
  box.Create();
  SetStartupReadOrders(mac.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "MaxSavedMessages", "10000"), "2000");
  WriteSetting("", "FormOptions-Params", "RunStartDelay", "500");
  EXPECT_EQ(TempDir::Read(mac), "; saved on a Mac\r[FormOptions-Params]\rMaxSavedMessages=2000\rRunStartDelay=500\r");
  EXPECT_TRUE(shown.empty()) << shown[0];
  SetSettingsProblemHandler(nullptr);
}

// A failed write of an options file says which setting was being saved in which file and why, not a library's
// own text.
// In a save pass the write is refused at once all the same, and the value goes on to the next location of the
// order, the user's key, as it does on its own.
TEST(Settings, AFailedWriteOfAnOptionsFileNamesTheSettingTheFileAndTheReason) {
  for (const bool inPass : {false, true}) {
    SCOPED_TRACE(inPass ? "in a save pass" : "alone");
    SettingsSandbox box;
    QuestionLog questions;
    const auto folder = box.dir / "work" / "options.ini";
    std::filesystem::create_directories(folder);
    SetStartupReadOrders(folder.string());
    {
      std::optional<TSettingsSavePass> pass;
      if (inPass) pass.emplace();
      WriteSetting("", "Pos", "FormMain", "1,2,3,4");
      ASSERT_EQ(questions.texts.size(), 1u);
    }
    const std::string said =
        "Cannot save the setting [Pos] FormMain in " + folder.string() + ": the file cannot be read: Is a directory";
    EXPECT_EQ(GlobalIniReadOrder()->LastErrorMessage(), said);
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_THAT(questions.texts[0], HasSubstr(said));
    EXPECT_THAT(questions.texts[0], ::testing::Not(HasSubstr("basic_filebuf")));
    EXPECT_TRUE(OnDiskHas(box, "Pos", "FormMain", "1,2,3,4"));
  }
}

// Comments (';', '#'), free text and names in Latin-1, as any older editor writes them, are no damage: nothing is
// told, the Latin-1 key reads, and a write of the program keeps every one of those lines byte for byte.
TEST(Settings, CommentsNotesAndLatin1LinesAreNeitherToldNorLost) {
  SettingsSandbox box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  const std::string text =
      "# boat options, edited by hand\r\n[FormOptions-Params]\r\n; a comment\r\nNotes about the \xE9quipement\r\n"
      "\xD6l=1\r\nA=1\r\nfree text without an equals sign\r\n";
  const auto options = box.dir.Write("work/o.ini", text);
  SetStartupReadOrders(options.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "A", ""), "1");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "\xD6l", ""), "1");
  WriteSetting("", "Pos", "FormMain", "1,2,3,4");
  EXPECT_EQ(TempDir::Read(options), text + "\r\n[Pos]\r\nFormMain=1,2,3,4\r\n");
  EXPECT_TRUE(shown.empty()) << shown.front();
  SetSettingsProblemHandler(nullptr);
}

// Once a value is told as one its setting cannot hold, the setting holds the value in use: the program's next
// save writes that value (whatever that save writes, and a header without ']' is made whole with it), so the next
// start reads the file without a word. The value in use is the one the caller names, or the default it read the
// item with; a value the caller writes itself wins.
TEST(Settings, AReportedValueIsSavedAsTheValueInUseAndNotToldAgain) {
  SettingsSandbox box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  const auto options = box.dir.Write("work/o.ini",
                                     "[FormOptions-Params\r\nMaxSavedMessages=lots\r\nSendGGA=maybe\r\nPage=50\r\n"
                                     "Kept=x\r\n[N2kPGNOptions]\r\nRow.EditSendDelay=-1e309\r\n");
  const std::string before = TempDir::Read(options);
  SetStartupReadOrders(options.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "MaxSavedMessages", "10000"), "lots");
  ReportBadSetting("", "FormOptions-Params", "MaxSavedMessages", "is not a number");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "SendGGA", "0"), "maybe");
  ReportBadSetting("", "FormOptions-Params", "SendGGA", "is not 0 or 1");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "Page", "0"), "50");
  ReportBadSetting("", "FormOptions-Params", "Page", "is above 20", "20");
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Row.EditSendDelay", kMissingValue), "-1e309");
  ReportBadSetting("", "N2kPGNOptions", "Row.EditSendDelay", "is not a number", "0.1");
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_THAT(shown[0], HasSubstr("line 1 \"[FormOptions-Params\" the section header has no closing ']'"));
  EXPECT_THAT(shown[1],
              HasSubstr("line 2 ([FormOptions-Params] MaxSavedMessages): the value \"lots\" is not a number; the "
                        "default is used: \"10000\" takes its place when the settings are next saved."));
  EXPECT_THAT(shown[3], HasSubstr("line 4 ([FormOptions-Params] Page): the value \"50\" is above 20; \"20\" is used, "
                                  "and takes its place when the settings are next saved."));
  EXPECT_EQ(TempDir::Read(options), before) << "reading writes nothing";

  // The next save, to another section: the values in use go with it, one rewrite of the file for all of them.
  test::FolderEvents events(options.parent_path());
  WriteSetting("", "Pos", "FormMain", "1,2,3,4");
  EXPECT_EQ(events.RenamedOnto("o.ini"), 1);
  EXPECT_EQ(TempDir::Read(options),
            "[FormOptions-Params]\r\nMaxSavedMessages=10000\r\nSendGGA=0\r\nPage=20\r\nKept=x\r\n[N2kPGNOptions]\r\n"
            "Row.EditSendDelay=0.1\r\n\r\n[Pos]\r\nFormMain=1,2,3,4\r\n");

  // A value the caller writes itself is not overwritten by the value in use it reported.
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "Kept", "y"), "x");
  ReportBadSetting("", "FormOptions-Params", "Kept", "is not a kept value");
  WriteSetting("", "FormOptions-Params", "Kept", "z");
  WriteSetting("", "Pos", "FormMain", "5,6,7,8");
  EXPECT_EQ(IniReadString(options, "FormOptions-Params", "Kept"), "z");
  EXPECT_EQ(shown.size(), 6u);

  // The next start over the rewritten file tells nothing.
  shown.clear();
  box.Create();
  SetStartupReadOrders(options.string());
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "MaxSavedMessages", "10000"), "10000");
  EXPECT_EQ(ReadSetting("", "FormOptions-Params", "SendGGA", "0"), "0");
  EXPECT_EQ(ReadSetting("", "N2kPGNOptions", "Row.EditSendDelay", kMissingValue), "0.1");
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_TRUE(GlobalIniReadOrder()->ReadProblems().empty());
  SetSettingsProblemHandler(nullptr);
}

// A bad value read from a location the program may not write (the ini file beside the program) is replaced where
// the order writes, the user's key, which is read first from then on.
TEST(Settings, AReportedValueInAReadOnlyFileIsSavedWhereTheOrderWrites) {
  SettingsSandbox box;
  const auto beside = box.dir.Write("prog/Tidewell.ini", "[S]\nN=lots\n");
  SetStartupReadOrders("");
  EXPECT_EQ(ReadSetting("", "S", "N", "5"), "lots");
  ReportBadSetting("", "S", "N", "is not a number");
  EXPECT_EQ(GlobalIniReadOrder()->ReadProblems().size(), 1u);
  WriteSetting("", "Pos", "FormMain", "1,2,3,4");
  EXPECT_EQ(UserValue("S", "N"), "5");
  EXPECT_EQ(TempDir::Read(beside), "[S]\nN=lots\n");
  box.Create();
  SetStartupReadOrders("");
  EXPECT_EQ(ReadSetting("", "S", "N", "5"), "5");
}

// A value is bytes: a file path in Latin-1, a lone continuation byte, an overlong form, binary without NUL all read
// back as they were written, from the user's key and from an ini file, and no write fails.
TEST(Settings, ValuesOfAnyBytesReadBackFromEveryKindOfLocation) {
  SettingsSandbox box;
  int failures = 0;
  GlobalIniReadOrder()->OnWriteError = [&](TIniReadOrder&) { ++failures; };
  const std::string values[] = {"/home/j\xF6rg/Einstellungen.ini",      "\x80",  "\xC0\xAF", "\xED\xA0\x80x",
                                std::string("\x01\xFF\xFE\x7F\x1B", 5), "{}\xFF"};
  const std::string ini = (box.WorkDir() / "bytes.ini").string() + ";";
  for (const std::string& order : {std::string("u"), ini}) {
    for (size_t i = 0; i < std::size(values); ++i) {
      const std::string item = "Item" + std::to_string(i);
      WriteSetting(order, "Bytes", item, values[i]);
      EXPECT_EQ(ReadSetting(order, "Bytes", item, "absent"), values[i]) << order << " " << i;
    }
  }
  EXPECT_EQ(failures, 0) << GlobalIniReadOrder()->LastErrorMessage();
}

TEST(Settings, FloatsAreStoredWithADot) {
  SettingsSandbox box;
  WriteSettingFloat("", "S", "A", 2.5, 1);
  WriteSettingFloat("", "S", "B", 1.0 / 3.0, -1);
  WriteSettingFloat("", "S", "C", 1e-7, -1);
  EXPECT_EQ(UserValue("S", "A"), "2.5");
  EXPECT_EQ(UserValue("S", "B"), "0.333333333333333");
  EXPECT_EQ(UserValue("S", "C"), "1E-7");
  EXPECT_EQ(ReadSettingFloat("", "S", "A", 0), 2.5);
  WriteSetting("", "S", "D", "1,234.5");
  WriteSetting("", "S", "E", "abc");
  EXPECT_EQ(ReadSettingFloat("", "S", "D", 0), 1234.5);
  EXPECT_EQ(ReadSettingFloat("", "S", "E", 7), 7);
  EXPECT_EQ(ReadSettingFloat("", "S", "Missing", 8), 8);
}

TEST(ResolveIniFileName, NamesPathsAndExtensions) {
  SettingsSandbox box;
  const std::string prog = box.ProgramDir().string() + "/";
  box.dir.Write("work/here.ini", "");
  struct Case {
    const char *name, *ext;
    std::string expected;
  };
  const Case cases[] = {
      {"kini.ini", ".ini", prog + "kini.ini"},
      {"here", ".ini", (box.WorkDir() / "here.ini").string()},
      {"settings", ".cfg", prog + "settings.cfg"},
      {".cfg", ".ini", prog + "Tidewell.cfg"},
      {"", ".ini", prog + "Tidewell.ini"},
      {"-", ".ini", prog + "Tidewell.ini"},
      {"sub/x", ".ini", "sub/x"},
      {"sub\\x.ini", ".ini", "sub\\x.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveIniFileName(c.name, c.ext), c.expected) << c.name;
}

TEST(ParseRegistryRoot, RootNamesAreExactAndOptional) {
  struct Case {
    const char* path;
    TRegistryRoot root;
    const char* rest;
  };
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\software\\x", TRegistryRoot::LocalMachine, "software\\x"},
      {"\\HKLM\\a", TRegistryRoot::LocalMachine, "a"},
      {"Machine\\a", TRegistryRoot::LocalMachine, "a"},
      {"HKCR\\a", TRegistryRoot::ClassesRoot, "a"},
      {"User\\a", TRegistryRoot::CurrentUser, "a"},
      {"HKU\\a", TRegistryRoot::Users, "a"},
      {"HKCC\\a", TRegistryRoot::CurrentConfig, "a"},
      {"HKDD\\a", TRegistryRoot::DynData, "a"},
      {"hklm\\a", TRegistryRoot::CurrentUser, "hklm\\a"},
      {"software\\a", TRegistryRoot::CurrentUser, "software\\a"},
      {"HKLM", TRegistryRoot::CurrentUser, "HKLM"},
      {"", TRegistryRoot::CurrentUser, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(ParseRegistryRoot(path), c.root) << c.path;
    EXPECT_EQ(path, c.rest) << c.path;
  }
}

// ---- Save passes: the user's registry file is written once per pass.

// The writes of a pass reach the file in one rewrite when the outermost pass ends, however it ends; reads see
// them before.
TEST(Settings, ASavePassWritesTheUserFileOnceAtItsEnd) {
  SettingsSandbox box;
  WriteSetting("", "S", "First", "0");
  test::FolderEvents events(box.UserKeyFile().parent_path());
  ASSERT_TRUE(events.Watching());
  {
    TSettingsSavePass pass;
    for (int i = 0; i < 200; ++i) WriteSetting("", "S", "Item" + std::to_string(i), std::to_string(i));
    {
      TSettingsSavePass inner;
      WriteSettingFloat("", "S", "Float", 1.5, 1);
    }
    EXPECT_EQ(ReadSetting("", "S", "Item7", "d"), "7");
    EXPECT_EQ(ReadSettingFloat("", "S", "Float", 0), 1.5);
    EXPECT_EQ(events.RenamedOnto("registry.json"), 0);
    EXPECT_FALSE(OnDiskHas(box, "S", "Item7", "7"));
  }
  EXPECT_EQ(events.RenamedOnto("registry.json"), 1);
  for (const char* item : {"Item0", "Item199"}) EXPECT_TRUE(OnDiskHas(box, "S", item, item + 4)) << item;
  EXPECT_TRUE(OnDiskHas(box, "S", "Float", "1.5"));

  // A pass left by an exception: its writes are written all the same.
  try {
    TSettingsSavePass pass;
    WriteSetting("", "S", "BeforeTheThrow", "kept");
    throw std::runtime_error("a control failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(events.RenamedOnto("registry.json"), 2);
  EXPECT_TRUE(OnDiskHas(box, "S", "BeforeTheThrow", "kept"));

  // Outside a pass a write lands at once.
  WriteSetting("", "S", "Alone", "1");
  EXPECT_EQ(events.RenamedOnto("registry.json"), 3);
  EXPECT_TRUE(OnDiskHas(box, "S", "Alone", "1"));
}

// What a pass cannot write at its end is reported as a failed write is: one question for the pass, naming the
// file and the system's reason, and the error recorded.
TEST(Settings, WhatAPassCannotWriteAtItsEndIsAskedAboutOnce) {
  SettingsSandbox box;
  WriteSetting("", "S", "First", "0");
  QuestionLog questions;
  int reported = 0;
  GlobalIniReadOrder()->OnWriteError = [&](TIniReadOrder&) { ++reported; };
  {
    TSettingsSavePass pass;
    WriteSetting("", "S", "A", "1");
    WriteSetting("", "Pos", "B", "2");
    // Meanwhile the settings folder is replaced by a file.
    const std::filesystem::path folder = box.UserKeyFile().parent_path();
    std::filesystem::remove_all(folder);
    box.dir.Write(std::filesystem::relative(folder, box.dir.Path()).string(), "in the way");
    EXPECT_TRUE(questions.texts.empty());
  }
  ASSERT_EQ(questions.texts.size(), 1u);
  EXPECT_THAT(questions.texts[0], HasSubstr(box.UserKeyFile().string()));
  EXPECT_THAT(questions.texts[0], HasSubstr(std::make_error_code(std::errc::not_a_directory).message()));
  EXPECT_THAT(questions.texts[0], HasSubstr("Stop showing errors?"));
  EXPECT_EQ(reported, 1);
  EXPECT_THAT(GlobalIniReadOrder()->LastErrorMessage(), HasSubstr(box.UserKeyFile().string()));
  GlobalIniReadOrder()->OnWriteError = nullptr;
}

// Closing: what the program writes from the start of its final pass, save passes within it included (closing saves
// the main window's values in one), is held until the close commits it: one write of the file. What the program
// still writes as it ends is written when the final pass ends, at the latest when the store goes.
TEST(Settings, TheFinalPassHoldsItsWritesUntilItIsCommittedOrEnds) {
  struct End {
    const char* how;
    void (*end)();
  };
  for (const End& end : {End{"EndFinalSettingsSavePass", [] { EndFinalSettingsSavePass(); }},
                         End{"FreeGlobalIniReadOrder", [] { FreeGlobalIniReadOrder(); }}}) {
    SCOPED_TRACE(end.how);
    SettingsSandbox box;
    WriteSetting("", "S", "First", "0");
    test::FolderEvents events(box.UserKeyFile().parent_path());
    BeginFinalSettingsSavePass();
    WriteSetting("", "S", "Early", "1");
    EXPECT_EQ(ReadSetting("", "S", "Early", "d"), "1");
    EXPECT_EQ(events.RenamedOnto("registry.json"), 0);
    {
      TSettingsSavePass pass;
      WriteSetting("", "S", "Main", "2");
    }
    // The windows going write their positions.
    WriteSetting("", "Pos", "FormList", "1,2,3,4");
    WriteSetting("", "Pos", "FormConsole", "5,6,7,8");
    EXPECT_EQ(events.RenamedOnto("registry.json"), 0);
    EXPECT_EQ(ReadSetting("", "S", "Main", "d"), "2");
    CommitFinalSettingsSavePass();
    EXPECT_EQ(events.RenamedOnto("registry.json"), 1);
    EXPECT_TRUE(OnDiskHas(box, "S", "Early", "1"));
    EXPECT_TRUE(OnDiskHas(box, "S", "Main", "2"));
    EXPECT_TRUE(OnDiskHas(box, "Pos", "FormList", "1,2,3,4"));
    EXPECT_TRUE(OnDiskHas(box, "Pos", "FormConsole", "5,6,7,8"));
    // After the commit: a value written as it stands changes nothing, a new one waits for the end.
    WriteSetting("", "Pos", "FormList", "1,2,3,4");
    WriteSetting("", "Pos", "FormLast", "9,9,9,9");
    EXPECT_EQ(events.RenamedOnto("registry.json"), 1);
    end.end();
    EXPECT_EQ(events.RenamedOnto("registry.json"), 2);
    EXPECT_TRUE(OnDiskHas(box, "Pos", "FormLast", "9,9,9,9"));
  }
}

// Threads writing and reading settings while the GUI thread's save passes come and go: every value reaches the
// file, and a thread reads back what it wrote.
TEST(Settings, ThreadsWriteAndReadWhilePassesComeAndGo) {
  SettingsSandbox box;
  constexpr int kThreads = 3, kValues = 60;
  std::atomic<int> misread{0};
  std::atomic<bool> done{false};
  std::thread passes([&] {
    while (!done) {
      {
        TSettingsSavePass pass;
        WriteSetting("", "Gui", "Tick", "1");
      }
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string section = "Thread" + std::to_string(t);
      for (int i = 0; i < kValues; ++i) {
        WriteSetting("", section, "v" + std::to_string(i), std::to_string(i));
        if (ReadSetting("", section, "v" + std::to_string(i), "") != std::to_string(i)) ++misread;
      }
    });
  for (std::thread& thread : threads) thread.join();
  done = true;
  passes.join();
  EXPECT_EQ(misread, 0);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i)
      EXPECT_TRUE(OnDiskHas(box, "Thread" + std::to_string(t), "v" + std::to_string(i), std::to_string(i)));
}

// ---- Save passes with an options file ("-options"): the file takes the writes and is written once per pass.

// Whether the options file on disk holds the line in the section (the file as the program writes it, LF ends).
bool OptionsFileHolds(const std::filesystem::path& file, const std::string& section, const std::string& line) {
  const std::string text = TempDir::Read(file);
  const size_t at = text.find("[" + section + "]\n");
  return at != std::string::npos && text.find("\n" + line + "\n", at) != std::string::npos;
}

// A save pass writes the options file once when the outermost pass ends, values copied into it from the user's key
// as they are read included; reads see the values before. The closing program's final pass holds its writes, those
// of a pass within it too, until the close commits them; its end with nothing new leaves the file alone. Outside a
// pass a write lands at once, and one that changes nothing, like a pass that changes nothing, leaves the file alone.
TEST(Settings, SavePassesWriteTheOptionsFileOnceEach) {
  SettingsSandbox box;
  WriteSetting("u", "Pos", "FormMain", "10,20,800,600");
  const std::filesystem::path options = StartOnANewOptionsFile(box);
  test::FolderEvents events(options.parent_path());
  ASSERT_TRUE(events.Watching());
  const auto renames = [&] { return events.RenamedOnto("options.ini"); };
  {
    TSettingsSavePass pass;
    for (int i = 0; i < 200; ++i) WriteSetting("", "S", "Item" + std::to_string(i), std::to_string(i));
    {
      TSettingsSavePass inner;
      WriteSettingFloat("", "S", "Float", 1.5, 1);
    }
    EXPECT_EQ(ReadSetting("", "Pos", "FormMain", ""), "10,20,800,600");
    EXPECT_EQ(ReadSetting("", "S", "Item7", "d"), "7");
    EXPECT_EQ(ReadSettingFloat("", "S", "Float", 0), 1.5);
    EXPECT_EQ(renames(), 0);
    EXPECT_FALSE(std::filesystem::exists(options));
  }
  EXPECT_EQ(renames(), 1);
  for (const char* line : {"Item0=0", "Item7=7", "Item199=199", "Float=1.5"})
    EXPECT_TRUE(OptionsFileHolds(options, "S", line)) << line;
  EXPECT_TRUE(OptionsFileHolds(options, "Pos", "FormMain=10,20,800,600"));
  EXPECT_EQ(UserValue("S", "Item7"), std::nullopt) << "the options file takes the writes";

  BeginFinalSettingsSavePass();
  WriteSetting("", "S", "Early", "1");
  EXPECT_EQ(ReadSetting("", "S", "Early", "d"), "1");
  {
    TSettingsSavePass pass;
    WriteSetting("", "S", "Main", "2");
  }
  // The windows going write their positions.
  WriteSetting("", "Pos", "FormList", "1,2,3,4");
  WriteSetting("", "Pos", "FormConsole", "5,6,7,8");
  EXPECT_EQ(renames(), 1);
  CommitFinalSettingsSavePass();
  EXPECT_EQ(renames(), 2);
  for (const char* line : {"Early=1", "Main=2"}) EXPECT_TRUE(OptionsFileHolds(options, "S", line)) << line;
  EXPECT_TRUE(OptionsFileHolds(options, "Pos", "FormList=1,2,3,4"));
  EXPECT_TRUE(OptionsFileHolds(options, "Pos", "FormConsole=5,6,7,8"));
  EndFinalSettingsSavePass();
  EXPECT_EQ(renames(), 2);

  WriteSetting("", "S", "Alone", "1");
  EXPECT_EQ(renames(), 3);
  EXPECT_TRUE(OptionsFileHolds(options, "S", "Alone=1"));
  WriteSetting("", "S", "Alone", "1");
  {
    TSettingsSavePass pass;
    for (int i = 0; i < 200; ++i) WriteSetting("", "S", "Item" + std::to_string(i), std::to_string(i));
  }
  EXPECT_EQ(renames(), 3);
  EXPECT_FALSE(events.Overflowed());
}

// What a pass cannot write into the options file at its end is asked about once, naming the file and the reason,
// and the setting when the pass held only one for the file.
TEST(Settings, WhatAPassCannotWriteToTheOptionsFileIsAskedAboutOnce) {
  for (const bool several : {false, true}) {
    SCOPED_TRACE(several ? "several settings" : "one setting");
    SettingsSandbox box;
    QuestionLog questions;
    int reported = 0;
    GlobalIniReadOrder()->OnWriteError = [&](TIniReadOrder&) { ++reported; };
    const auto options = box.dir.Write("boat/options.ini", "[S]\nA=0\n");
    SetStartupReadOrders(options.string());
    {
      TSettingsSavePass pass;
      WriteSetting("", "S", "A", "1");
      if (several) WriteSetting("", "Pos", "B", "2");
      // Meanwhile a folder takes the file's place.
      std::filesystem::remove(options);
      std::filesystem::create_directories(options);
      EXPECT_TRUE(questions.texts.empty());
    }
    const std::string said = (several ? "Cannot save the settings" : "Cannot save the setting [S] A") + " in "s +
                             options.string() +
                             ": the file cannot be read: " + std::make_error_code(std::errc::is_a_directory).message();
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_THAT(questions.texts[0], HasSubstr(said));
    EXPECT_THAT(questions.texts[0], HasSubstr("Stop showing errors?"));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(GlobalIniReadOrder()->LastErrorMessage(), said);
    GlobalIniReadOrder()->OnWriteError = nullptr;
  }
}

}  // namespace
}  // namespace tidewell
