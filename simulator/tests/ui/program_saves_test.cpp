// What the program writes of its settings, watched from outside as another program watches a folder (inotify): a
// close puts each settings file in place once, whatever is open or running; a start that found a dozen values it
// cannot use writes their repairs in one go; an exit that changed nothing leaves the file's bytes alone; a close
// whose save fails says which file and why on stderr and ends with a failure status. The real program runs in a
// process of its own, closed by SIGTERM (the system's close request, as File, Exit closes it); a window a test
// opens runs in the test's process, as main runs it.

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "node/ui/form_options.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/file_events.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_saves_test {

namespace fs = std::filesystem;

// The ports option that has Run listen on a UDP port.
std::string UdpPorts(uint16_t port) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
         std::to_string(port) + "\" NMEA0183=\"1\" NMEA2000=\"1\"/></UDP></Ports>";
}

// Options that run on the UDP listener from the start: Run starts by itself 100 ms after the window shows. Under
// the header given (a damaged one makes the start show its box).
std::string RunningOnUdp(uint16_t port, const std::string& header = "[FormOptions-Params]") {
  return header + "\r\nNetworkPorts=" + UdpPorts(port) + "\r\nRunStartDelay=100\r\n";
}

// The twelve options a start finds unusable ("maybe" where 0 or 1 belongs).
const char* const kBadOptions[] = {"SendHDG",
                                   "SendRMC",
                                   "SendVHW",
                                   "SendRPM",
                                   "SendMWVR",
                                   "SendMWV",
                                   "SendMWD",
                                   "SendGLL",
                                   "SendGGA",
                                   "RecordSentNMEA0183",
                                   "RecordSentNMEA2000",
                                   "RawCAN"};

// The real program, offscreen, started in `dir` with its user settings below it ("config") and the arguments given.
class RealProgram {
 public:
  explicit RealProgram(const fs::path& dir) : FDir(dir) {}

  ::testing::AssertionResult Start(const std::vector<std::string>& args) {
    const fs::path exe = test::BinaryDir() / "simulator/tidewell";
    if (!fs::exists(exe)) return ::testing::AssertionFailure() << exe << " is not built";
    std::vector<std::string> argv = {exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Ended with the test process too: a crashed test leaves no program holding its files and ports.
    if (!FApp.Start(test::EndsWithThisProcess(argv), FDir.string(),
                    {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (FDir / "config").string(),
                     "XDG_DATA_HOME=" + (FDir / "data").string(), "TW_GPS_ELEMENTS_SERVER="}))
      return ::testing::AssertionFailure() << "the program did not start";
    return ::testing::AssertionSuccess();
  }
  // Until `ready` holds; false (the program's output in `Said`) when it ended first or did not get there.
  bool WaitFor(const std::function<bool()>& ready) {
    const bool got = test::WaitUntil([&] { return ready() || FApp.Ended(); }, 60000) && !FApp.Ended();
    if (!got) Read();
    return got;
  }
  // SIGTERM, then its end: what it writes until its output closes, then its status; false when it is still
  // running 30 s later.
  bool Close() {
    ::kill(FApp.c.Pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FApp.c.StdoutFd >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd p{FApp.c.StdoutFd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(FApp.c.StdoutFd, buf, sizeof buf);
      if (n == 0) break;  // its end
      if (n > 0) Said.append(buf, static_cast<size_t>(n));
    }
    return test::WaitUntil([&] { return FApp.Ended(); }, 30000);
  }
  int Status() const { return FApp.status; }
  // What the program wrote on stdout and stderr.
  std::string Said;

 private:
  // Everything written so far (ReadLines gives what has arrived, a batch at a time).
  void Read() {
    for (std::vector<std::string> lines; !(lines = FApp.ReadLines(std::chrono::milliseconds(200))).empty();)
      for (const std::string& line : lines) Said += line + "\n";
  }
  fs::path FDir;
  test::ChildPeer FApp;
};

// The user settings file of the program run in `dir` without an options file.
fs::path UserKeyFile(const fs::path& dir) {
  return dir / "config/Morrow/Tidewell/registry.json";
}

}  // namespace program_saves_test

namespace {

using namespace program_saves_test;

// One close, one write of the settings file: on the first exit (the user's settings, which hold nothing but the
// ports that Run listens on), during Run, and with the start's box about a damaged line open, watched from SIGTERM
// to the program's end. Run on tells that the program is up.
TEST(ProgramSaves, ACloseWritesTheSettingsFileOnce) {
  const struct Case {
    const char* what;
    const char* header;  // of the options file, which runs on UDP; none: no options file
  } cases[] = {
      {"the first exit", nullptr},
      {"during Run", "[FormOptions-Params]"},
      {"with the start's box open", "[FormOptions-Params\r\nSendHDG=maybe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const uint16_t port = test::FreeUdpPort();
    const bool optionsFile = c.header != nullptr;
    const fs::path options = dir / "boat" / "options.ini";
    if (optionsFile)
      dir.Write("boat/options.ini", RunningOnUdp(port, c.header));
    else
      dir.Write("config/Morrow/Tidewell/registry.json",
                nlohmann::json({{"FormOptions-Params", {{"NetworkPorts", UdpPorts(port)}, {"RunStartDelay", "100"}}}})
                    .dump());
    const fs::path watched = optionsFile ? options : UserKeyFile(dir.Path());
    RealProgram program(dir.Path());
    ASSERT_TRUE(program.Start(optionsFile ? std::vector<std::string>{"-options", options.string()}
                                          : std::vector<std::string>{}));
    ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
    test::FolderEvents events(watched.parent_path());
    ASSERT_TRUE(events.Watching());
    ASSERT_TRUE(program.Close()) << "still running 30 s after SIGTERM";
    EXPECT_EQ(program.Status(), 0) << program.Said;
    EXPECT_EQ(events.RenamedOnto(watched.filename().string()), 1) << "closing wrote the settings file that often";
    EXPECT_FALSE(events.Overflowed());
    EXPECT_NE(test::TempDir::Read(watched).find("Controls"), std::string::npos) << "the close saved nothing";
  }
}

// A settings file whose name holds ';' or '|' cannot be read or written: the program runs on the user's settings
// and keeps them, and writes nothing into a file named by a piece of the name; the named file stays as it was.
TEST(ProgramSaves, AnOptionsFileNameHoldingASemicolonOrBarIsNotCutApart) {
  for (const char* name : {"boat;1.ini", "boat|f.ini"}) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    const uint16_t port = test::FreeUdpPort();
    dir.Write(
        "config/Morrow/Tidewell/registry.json",
        nlohmann::json({{"FormOptions-Params", {{"NetworkPorts", UdpPorts(port)}, {"RunStartDelay", "100"}}}}).dump());
    const std::string held = "[FormOptions-Params]\nEngineMaxSpeed=70\n";
    const fs::path options = dir.Write(std::string("boat/") + name, held);
    RealProgram program(dir.Path());
    ASSERT_TRUE(program.Start({"-options", options.string()}));
    ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
    ASSERT_TRUE(program.Close()) << "still running 30 s after SIGTERM";
    EXPECT_EQ(program.Status(), 0) << program.Said;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir / "boat")) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{name});
    EXPECT_EQ(test::TempDir::Read(options), held);
    EXPECT_NE(test::TempDir::Read(UserKeyFile(dir.Path())).find("Controls"), std::string::npos)
        << "the close saved nothing";
  }
}

// A start that finds a dozen values it cannot use tells them and puts the values in use in their place in one
// write, not one per value; the close writes the file once more.
TEST(ProgramSaves, AStartWithADozenBadValuesRepairsThemInOneWrite) {
  test::TempDir dir;
  const uint16_t port = test::FreeUdpPort();
  std::string settings = RunningOnUdp(port);
  for (const char* item : kBadOptions) settings += std::string(item) + "=maybe\r\n";
  const fs::path options = dir.Write("boat/options.ini", settings);
  test::FolderEvents events(options.parent_path());
  ASSERT_TRUE(events.Watching());
  RealProgram program(dir.Path());
  ASSERT_TRUE(program.Start({"-options", options.string()}));
  ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
  // The first start writes when the update check is next due: the repairs go with that write.
  EXPECT_EQ(events.RenamedOnto("options.ini"), 1) << "the start rewrote the options file once per value";
  ASSERT_TRUE(program.Close());
  EXPECT_EQ(program.Status(), 0) << program.Said;
  EXPECT_EQ(events.RenamedOnto("options.ini"), 2);
  const std::string file = test::TempDir::Read(options);
  EXPECT_EQ(file.find("maybe"), std::string::npos) << file;
  for (const char* item : kBadOptions)
    EXPECT_NE(file.find(std::string(item) + "="), std::string::npos) << item << " is gone:\n" << file;
}

// A user who ran the program without an options file starts it with "-options" on a new file: the start reads
// every value from the user's settings and the new file collects them in one write, not one write per value (it
// rewrote the file hundreds of times, over seconds); after the close the file holds what the user's settings held.
TEST(ProgramSaves, AStartOnANewOptionsFileCollectsTheUsersSettingsInOneWrite) {
  test::TempDir dir;
  const uint16_t port = test::FreeUdpPort();
  dir.Write(
      "config/Morrow/Tidewell/registry.json",
      nlohmann::json({{"FormOptions-Params", {{"NetworkPorts", UdpPorts(port)}, {"RunStartDelay", "100"}}}}).dump());
  {
    RealProgram first(dir.Path());
    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(first.WaitFor([&] { return test::UdpPortHeld(port); })) << first.Said;
    ASSERT_TRUE(first.Close());
    ASSERT_EQ(first.Status(), 0) << first.Said;
  }
  ASSERT_NE(test::TempDir::Read(UserKeyFile(dir.Path())).find("LatLonTimeDelta"), std::string::npos);
  const fs::path options = dir / "boat" / "options.ini";
  fs::create_directories(options.parent_path());
  test::FolderEvents events(options.parent_path());
  ASSERT_TRUE(events.Watching());
  RealProgram program(dir.Path());
  ASSERT_TRUE(program.Start({"-options", options.string()}));
  ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
  EXPECT_LE(events.RenamedOnto("options.ini"), 1) << "the start rewrote the options file once per value it read";
  ASSERT_TRUE(program.Close());
  EXPECT_EQ(program.Status(), 0) << program.Said;
  EXPECT_LE(events.RenamedOnto("options.ini"), 2);
  EXPECT_FALSE(events.Overflowed());
  const std::string file = test::TempDir::Read(options);
  for (const char* item : {"NetworkPorts=", "RunStartDelay=100", "LatLonTimeDelta="})
    EXPECT_NE(file.find(item), std::string::npos) << item << " is not in the options file:\n" << file;
}

// Two runs with nothing changed by the user: the second exit leaves the options file's bytes and modification
// time as the first left them (a file kept under version control shows no change), and so the user's settings.
TEST(ProgramSaves, AnExitThatChangedNothingLeavesTheFilesAlone) {
  test::TempDir dir;
  const uint16_t port = test::FreeUdpPort();
  const fs::path options = dir.Write("boat/options.ini", RunningOnUdp(port));
  const auto run = [&] {
    RealProgram program(dir.Path());
    ASSERT_TRUE(program.Start({"-options", options.string()}));
    ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
    // Long enough for the motion timer to step the vessel (and time its steps) many times.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(program.Close());
    EXPECT_EQ(program.Status(), 0) << program.Said;
  };
  run();
  const std::string written = test::TempDir::Read(options), user = test::TempDir::Read(UserKeyFile(dir.Path()));
  ASSERT_NE(written.find("LatLonTimeDelta"), std::string::npos) << "the value frames are not saved:\n" << written;
  const auto stamp = fs::last_write_time(options);
  test::FolderEvents events(options.parent_path());
  run();
  EXPECT_EQ(events.RenamedOnto("options.ini"), 0);
  EXPECT_EQ(fs::last_write_time(options), stamp);
  const std::string again = test::TempDir::Read(options);
  if (again != written) {
    // The lines that differ, to say which value moved.
    std::istringstream a(written), b(again);
    std::string la, lb, differ;
    while (std::getline(a, la) && std::getline(b, lb))
      if (la != lb) differ += "  " + la + "  ->  " + lb + "\n";
    ADD_FAILURE() << "the second exit changed the options file:\n" << differ;
  }
  EXPECT_EQ(test::TempDir::Read(UserKeyFile(dir.Path())), user);
}

// A close whose save fails (the folder of the options file has become a file: even root cannot write there) says
// on stderr which file could not be written and why, and the program ends with a failure status; the question it
// would ask a user is answered for it.
TEST(ProgramSaves, ACloseWhoseSaveFailsSaysSoOnStderrAndFails) {
  test::TempDir dir;
  const uint16_t port = test::FreeUdpPort();
  const fs::path options = dir.Write("boat/options.ini", RunningOnUdp(port));
  RealProgram program(dir.Path());
  ASSERT_TRUE(program.Start({"-options", options.string()}));
  ASSERT_TRUE(program.WaitFor([&] { return test::UdpPortHeld(port); })) << program.Said;
  fs::rename(options.parent_path(), dir / "boat.moved");
  dir.Write("boat", "in the way");
  ASSERT_TRUE(program.Close()) << "still running 30 s after SIGTERM:\n" << program.Said;
  EXPECT_NE(program.Status(), 0) << program.Said;
  EXPECT_NE(program.Said.find("Cannot save the setting"), std::string::npos) << program.Said;
  EXPECT_NE(program.Said.find(" in " + options.string() + ": " + std::strerror(ENOTDIR)), std::string::npos)
      << program.Said;
}

// A close request while the options window is open: the window is answered as its Cancel and the close writes the
// options file once.
class ProgramSavesInProcess : public test::QtTestCase {};

TEST_F(ProgramSavesInProcess, ACloseRequestWithTheOptionsWindowOpenWritesTheFileOnce) {
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
  const fs::path options = dir.Write("boat/options.ini", "[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
  test::ProgramUnderTest program;
  program.Launch({"-options", options.string()}, true);
  std::optional<test::FolderEvents> events;
  test::WhenReady signal([] { return test::ModalOnTop<TFormOptions>() != nullptr; },
                         [&] {
                           events.emplace(options.parent_path());
                           ::kill(::getpid(), SIGTERM);
                         });
  EXPECT_EQ(program.Exec([&] { test::ChooseByKeys(program.Main(), "Tools", "Options ..."); }), 0);
  ASSERT_TRUE(signal.Done()) << "the options window did not open";
  program.Stop();
  ASSERT_TRUE(events && events->Watching());
  EXPECT_EQ(events->RenamedOnto("options.ini"), 1);
  EXPECT_NE(test::TempDir::Read(options).find("[Controls]"), std::string::npos);
}

}  // namespace
}  // namespace tidewell
