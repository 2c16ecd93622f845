// The simulator box's firmware update with local stand-ins: a small firmware archive registered as the build's
// resource, a stand-in for the external loader on PATH that speaks its command lines and JSON board list, and
// (end to end) the Python stand-in box behind a socat pty pair, whose firmware version the loader's upload
// changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "foundation/json_values.h"
#include "foundation/resources.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/n2k_message.h"
#include "node/command_handler.h"
#include "node/io_wiring.h"
#include "simulator/box_firmware_update.h"
#include "simulator/form_main_engine.h"
#include "simulator/simulator_box.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/tests/fake_box_peer.h"
#include "testsupport/fake_clock.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The loader, found on PATH under its name: "list" prints boards.json; "upload" keeps a copy of the HEX file it
// is given, reports as the mode file says and, on success, makes the stand-in box report the new firmware.
constexpr const char* kFakeLoader = R"SH(#!/bin/sh
d="$TW_FAKE_LOADER_DIR"
echo "$*" >> "$d/calls.log"
case "$1" in
  list)
    cat "$d/boards.json"
    exit 0;;
  upload)
    cp "$4" "$d/uploaded.hex"
    if [ "$(cat "$d/mode" 2>/dev/null)" = fail ]; then echo "Unable to upload"; exit 1; fi
    echo "Uploading to board $3"
    sleep 0.4
    echo "Sending reset command"
    if [ -n "$TW_FAKE_BOX_FW_FILE" ]; then printf '1.6.2' > "$TW_FAKE_BOX_FW_FILE"; fi
    exit 0;;
esac
exit 3
)SH";

// 100 lines of 44 characters, as a HEX image of 1,600 data bytes.
std::string TestHex() {
  std::string hex;
  for (int i = 0; i < 100; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, ":10%04X00000102030405060708090A0B0C0D0E0F%02X\r\n", i * 16, (0x78 - i * 16) & 0xFF);
    hex += line;
  }
  return hex;
}

// The archive the build would carry for boxes on a Teensy 4 board, kept for the life of the process.
const std::vector<uint8_t>& FirmwareArchive() {
  static const std::vector<uint8_t> bytes = [] {
    test::TempDir dir;
    dir.Write("Quayline_SIMT4_1_6_2.hex", TestHex());
    const std::string cmd = "cd '" + dir.Path().string() + "' && zip -q fw.zip Quayline_SIMT4_1_6_2.hex";
    if (std::system(cmd.c_str()) != 0) return std::vector<uint8_t>{};
    const std::string zip = test::TempDir::Read(dir / "fw.zip");
    return std::vector<uint8_t>(zip.begin(), zip.end());
  }();
  return bytes;
}

// The window's side: the question, the posted messages (taken by the test as the GUI thread), the progress and
// Run.
class TestHost : public IBoxFirmwareUpdateHost {
 public:
  bool AskYesNo(const std::string& Text, const std::string& Caption) override {
    asked.push_back(Caption + ": " + Text);
    return yes;
  }
  void PostStartFirmwareUpload() override { Post(1127); }
  void PostFirmwareUploadDone() override { Post(1128); }
  void StartProgress(const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelayMs) override {
    Log("start " + Msg + " | " + Title + " | " + std::to_string(Count) + " | " + std::to_string(ShowDelayMs));
  }
  void Progress(int64_t Count) override {
    std::lock_guard lock(m);
    lastProgress = Count;
    ++progressCalls;
  }
  void EndProgress(const std::string& Msg, uint32_t CloseDelayMs) override {
    Log("end " + Msg + " | " + std::to_string(CloseDelayMs));
  }
  void EndProgressError(const std::string& Msg, uint32_t CloseDelayMs) override {
    Log("error " + Msg + " | " + std::to_string(CloseDelayMs));
  }
  void SetRun(bool On) override {
    runCalls.push_back(On);
    if (OnSetRun) OnSetRun(On);
  }

  void Post(unsigned msg) {
    std::lock_guard lock(m);
    posted.push_back(msg);
  }
  void Log(const std::string& s) {
    std::lock_guard lock(m);
    log.push_back(s);
  }
  // Runs the posted messages on the calling (GUI) thread.
  void RunPosted(TBoxFirmwareUpdate& update) {
    for (;;) {
      unsigned msg;
      {
        std::lock_guard lock(m);
        if (posted.empty()) return;
        msg = posted.front();
        posted.pop_front();
      }
      if (msg == 1127) update.WMStartFirmwareUpload();
      if (msg == 1128) update.WMFirmwareUploadDone();
    }
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(m);
    return log;
  }
  bool Logged(const std::string& s) {
    std::lock_guard lock(m);
    return std::find(log.begin(), log.end(), s) != log.end();
  }

  bool yes = true;
  std::vector<std::string> asked;
  std::vector<bool> runCalls;
  std::function<void(bool)> OnSetRun;
  std::mutex m;
  std::deque<unsigned> posted;
  std::vector<std::string> log;
  int64_t lastProgress = -1;
  int progressCalls = 0;
};

std::string GetInfoReply(int type, const std::string& fw, int teensy = 777) {
  return R"({"cmdr":"GetInfo","Serial":{"Type":)" + std::to_string(type) + R"(,"Sno":123,"Batch":45,"TeensySno":)" +
         std::to_string(teensy) + R"(,"FwVersion":")" + fw + R"("}})";
}

class BoxFirmwareUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
  void SetUp() override {
    if (system("command -v zip >/dev/null 2>&1") != 0 || FirmwareArchive().empty())
      TW_PEER_MISSING() << "zip is not installed (scripts/install-deps.sh --test)";
    firmware = std::make_unique<test::ScopedResource>("QuaylineSimulatorBoxT4", FirmwareArchive());
    fs::create_directories(dir / "bin");
    const fs::path loader = dir.Write("bin/tycmd", kFakeLoader);
    fs::permissions(loader, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const char* oldPath = std::getenv("PATH");
    path = std::make_unique<test::ScopedEnv>("PATH", (dir / "bin").string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
    fakeDir = std::make_unique<test::ScopedEnv>("TW_FAKE_LOADER_DIR", dir.Path().string());
    data = std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", (dir / "data").string());
    Boards("[]");
  }
  void Boards(const std::string& json) { dir.Write("boards.json", json); }
  static std::string Board(const std::string& tag, const std::string& serial) {
    return R"({"action":"add","tag":")" + tag + R"(","serial":")" + serial +
           R"(","description":"USB Serial","model":"Teensy 4.1","interfaces":[["Serial","/dev/ttyACM0"]]})";
  }
  // A box as its reply on the open NMEA 2000 port makes it known (no probe).
  static void Know(TSimulatorBox& box, int type, const std::string& fw) {
    box.HandleBoxInfo(TJSONValue::parse(GetInfoReply(type, fw)));
  }
  // The box a test made known is forgotten with it.
  void TearDown() override { SimulatorBoxPresent = false; }
  test::SettingsSandbox sandbox;
  test::TempDir dir;
  std::unique_ptr<test::ScopedEnv> path, fakeDir, data;
  std::unique_ptr<test::ScopedResource> firmware;
};

TEST_F(BoxFirmwareUpdateTest, ArchivesOnlyWhereTheBuildCarriesThem) {
  const auto t4 = BoxFirmwareArchive(24);
  ASSERT_TRUE(t4);
  EXPECT_EQ(t4->Path, "RC:QuaylineSimulatorBoxT4");
  EXPECT_EQ(t4->Entry, "Quayline_SIMT4_1_6_2.hex");
  EXPECT_FALSE(BoxFirmwareArchive(10)) << "no Teensy 3 archive registered";
  EXPECT_FALSE(BoxFirmwareArchive(7));
}

TEST_F(BoxFirmwareUpdateTest, AskedOncePerRunAndNoLeavesTheBoxAlone) {
  struct Case {
    const char* what;
    int type;
    bool yes;
    size_t asked;
    bool updating;
  } cases[] = {
      {"type 24 without an answer", 24, false, 1, false},
      {"type 24, Yes", 24, true, 1, true},
      {"type 10: this build carries no Teensy 3 firmware", 10, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestOptions options;
    TSimulatorBox box(options, {});
    Know(box, c.type, "1.6.1");
    TestHost host;
    host.yes = c.yes;
    TBoxFirmwareUpdate update(host, box);
    update.WMFirmwareUpdateAvailable();
    EXPECT_TRUE(box.FwUpdateRequested());
    ASSERT_EQ(host.asked.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(host.asked[0],
                "Quayline Simulator box: Newer Simulator box firmware available.\n\rDo you want to update it now?");
    }
    EXPECT_EQ(update.Updating(), c.updating);
    // A second notice in the same run asks nothing.
    update.WMFirmwareUpdateAvailable();
    EXPECT_EQ(host.asked.size(), c.asked);
    if (c.updating) {
      EXPECT_TRUE(host.Logged("start Seaching device | Uploading progress | 10 | 500"));
    }
    EXPECT_TRUE(host.runCalls.empty());
  }
}

// Nobody plugged the board in: after 60 s the update ends with the failure text; Run was never stopped.
TEST_F(BoxFirmwareUpdateTest, BoardSearchEndsAfterSixtySeconds) {
  Boards("[" + Board("111-Teensy", "1110") + "]");  // another board
  test::TestOptions options;
  TSimulatorBox box(options, {});
  Know(box, 24, "1.6.1");
  test::FakeClock clock;
  TestHost host;
  TBoxFirmwareUpdate update(host, box, clock);
  update.WMFirmwareUpdateAvailable();
  ASSERT_TRUE(update.Updating());
  // The tool lists the boards meanwhile (every 2 s of the real clock).
  ASSERT_TRUE(test::WaitUntil([&] { return test::TempDir::Read(dir / "calls.log").find("list -v -O json") != std::string::npos; }, 10s));
  clock.Advance(59.5);
  update.CheckSearchTimeout();
  EXPECT_TRUE(update.Updating());
  clock.Advance(1);
  update.CheckSearchTimeout();
  EXPECT_FALSE(update.Updating()) << "the tool is freed";
  EXPECT_TRUE(host.Logged("error Firmware upload failed!\n\rReset device and try again. | 10000"));
  EXPECT_TRUE(host.runCalls.empty());
  host.RunPosted(update);
  EXPECT_TRUE(host.runCalls.empty());
}

TEST_F(BoxFirmwareUpdateTest, FailedUploadEndsInErrorAndRunComesBack) {
  dir.Write("mode", "fail");
  Boards("[" + Board("7770-Teensy", "7770") + "]");
  test::TestOptions options;
  TSimulatorBox box(options, {});
  Know(box, 24, "1.6.1");
  TestHost host;
  TBoxFirmwareUpdate update(host, box);
  update.WMFirmwareUpdateAvailable();
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        host.RunPosted(update);
        return !update.Updating();
      },
      20s));
  EXPECT_EQ(update.BoardTag(), "7770-Teensy");
  EXPECT_EQ(host.runCalls, (std::vector<bool>{false, true}));
  EXPECT_TRUE(host.Logged("error Firmware upload failed!\n\rReset device and try again. | 10000"));
  EXPECT_FALSE(host.Logged("end Firmware uploaded succesfully | 3000"));
}

TEST_F(BoxFirmwareUpdateTest, EndToEndWithTheStandInBoxAndLoader) {
  const fs::path fwFile = dir.Write("box_fw.txt", "1.6.1");
  test::ScopedEnv boxFw("TW_FAKE_BOX_FW_FILE", fwFile.string());
  test::FakeBoxPeer fake;
  std::string why;
  const auto started = fake.Start(dir.Path(), {"--fw-file", fwFile.string(), "--teensy-sno", "777"}, why);
  if (started == test::FakeBoxPeer::PeerMissing) TW_PEER_MISSING() << why;
  ASSERT_EQ(started, test::FakeBoxPeer::Started) << why;
  const std::string& host = fake.Host;
  Boards("[" + Board("111-Teensy", "1110") + "," + Board("7770-Teensy", "7770") + "]");

  test::PtyPair n0183;
  ASSERT_TRUE(n0183.Ok());
  test::TestOptions options;
  options.Ports(n0183.SlavePath(), host);
  CreateProtocolHandlers();
  std::atomic<int> replies{0};
  std::atomic<int> notices{0};
  TSimulatorMainHooks hooks;
  hooks.CommandResponseReady = [&] { ++replies; };
  hooks.Box.NewerFirmware = [&] { ++notices; };
  TSimulatorMain m(options, hooks, dir.Path(), true);
  TestHost window;
  double now = 0;
  window.OnSetRun = [&](bool on) { m.ActionRunExecute(on, now += 1); };
  TBoxFirmwareUpdate update(window, m.Box());
  // The GUI thread: 1129 for every announced reply, 1126 for every notice, 1127 and 1128 as posted.
  int taken = 0, noticed = 0;
  const auto gui = [&](const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    return test::WaitUntil(
        [&] {
          for (; taken < replies.load(); ++taken) m.Box().WMCommandResponse();
          for (; noticed < notices.load(); ++noticed) update.WMFirmwareUpdateAvailable();
          window.RunPosted(update);
          update.CheckSearchTimeout();
          return done();
        },
        deadline);
  };

  // Run; the schedule asks the box for its identity once 2 s passed since the last box command.
  ASSERT_TRUE(m.ActionRunExecute(true, now));
  ASSERT_TRUE(test::WaitUntil([] { return CommandTimerElapsed() > 2.05; }, 5s));
  m.SendPass(now += 0.5);
  // Firmware 1.6.1 on a type 24 box: asked, Yes; the tool finds the board "777" + "0", Run stops, the upload
  // runs, Run starts again and the box is asked at once.
  // Generous deadlines: the stand-in box answers slowly when every core is busy.
  ASSERT_TRUE(gui([&] { return !window.asked.empty(); }, 30s));
  ASSERT_TRUE(gui([&] { return !window.runCalls.empty(); }, 20s));
  EXPECT_EQ(update.BoardTag(), "7770-Teensy");
  EXPECT_FALSE(m.Run().Running());
  EXPECT_FALSE(ProtocolWiring()->N2kComThread->IsComOpen()) << "the ports are closed for the upload";
  // (Box commands keep 2 s apart: the upload's end waits in the queue until the identity may be asked.)
  ASSERT_TRUE(test::WaitUntil([] { return CommandTimerElapsed() > 2.05; }, 5s));
  const auto getInfos = [&] {
    size_t n = 0;
    const std::string boxLog = test::TempDir::Read(fake.Log);
    for (size_t at = 0; (at = boxLog.find("GetInfo", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ASSERT_EQ(getInfos(), 1u);
  ASSERT_TRUE(gui([&] { return !update.Updating(); }, 20s));
  EXPECT_EQ(window.runCalls, (std::vector<bool>{false, true}));
  EXPECT_TRUE(m.Run().Running());
  // Asked at once when Run is back, without waiting for a send pass: the last box command lies more than 2 s
  // back and the Run start opened the port again.
  EXPECT_TRUE(test::WaitUntil([&] { return getInfos() == 2; }, 30s)) << test::TempDir::Read(fake.Log);
  // The new firmware shows from the box's next reply.
  ASSERT_TRUE(gui([&] { return m.Box().FwVersion().GetAsString() == "1.6.2.0"; }, 30s));
  EXPECT_EQ(m.Box().CaptionBoxInfo(), ", Box sno:02400123000045 fw:1.6.2.0");
  EXPECT_EQ(notices.load(), 1) << "one notice: the offer was marked as made";
  EXPECT_EQ(window.asked.size(), 1u);

  // The loader got the archive's entry, byte for byte (unzip takes it out of the registered archive, cmp
  // compares), and the progress reached the window.
  const auto& archive = FirmwareArchive();
  dir.Write("registered.zip", std::string(archive.begin(), archive.end()));
  const std::string compare = "cd '" + dir.Path().string() +
                              "' && unzip -p registered.zip Quayline_SIMT4_1_6_2.hex > entry.hex && cmp entry.hex uploaded.hex";
  EXPECT_EQ(std::system(compare.c_str()), 0) << compare;
  const std::string calls = test::TempDir::Read(dir / "calls.log");
  EXPECT_NE(calls.find("upload -B 7770-Teensy "), std::string::npos) << calls;
  const std::vector<std::string> log = window.Log();
  const std::vector<std::string> expected = {
      "start Seaching device | Uploading progress | 10 | 500",
      "start Uploading firmware to device | Uploading progress | 100000 | 0",
      "start Uploading firmware to device | Uploading progress | 1000000 | 0",
      "start Uploading firmware to device | Uploading progress | " + std::to_string(TestHex().size() / 44 * 16) + " | 0",
      "end Firmware uploaded succesfully | 3000"};
  EXPECT_EQ(log, expected);
  EXPECT_GT(window.progressCalls, 0);
  EXPECT_FALSE(m.ActionRunExecute(false, now += 1));
}

}  // namespace
}  // namespace tidewell
