#include "node/teensy_commander.h"

#include "testsupport/node_harness.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace tidewell {
namespace {

// A stand-in for the loader, found on PATH under its name: "list" prints boards.json (held back while the file
// listhold exists), "upload" keeps a copy of the HEX file and behaves as the file "mode" says; a hanging upload
// leaves its process id in loader.pid and would sleep for ten minutes.
constexpr const char* kFakeLoader = R"SH(#!/bin/sh
d="$TW_FAKE_LOADER_DIR"
echo "$*" >> "$d/calls.log"
case "$1" in
  list)
    while [ -f "$d/listhold" ]; do sleep 0.02; done
    cat "$d/boards.json"
    exit 0;;
  upload)
    cp "$4" "$d/uploaded.hex" 2>/dev/null
    case "$(cat "$d/mode" 2>/dev/null)" in
      ok) echo "Uploading to board $3"; echo "Sending reset command"; exit 0;;
      noreset) echo "Uploading to board $3"; exit 0;;
      fail) echo "Sending reset command"; exit 1;;
      hang) echo $$ > "$d/loader.pid"; echo "Uploading"; exec sleep 600;;
    esac
    exit 2;;
esac
exit 3
)SH";

struct Events {
  std::mutex m;
  std::condition_variable cv;
  int boardsUpdated = 0;
  std::vector<std::string> log;  // start/result events
  int uploads = 0;

  void Attach(TTeensyCommander& c) {
    c.SetOnBoardsUpdated([this] {
      std::lock_guard lock(m);
      ++boardsUpdated;
      cv.notify_all();
    });
    c.SetOnStartUpload([this](const std::string& tag, int64_t size) { Add("start " + tag + " " + std::to_string(size)); });
    c.SetOnUpload([this](const std::string&, int64_t) {
      std::lock_guard lock(m);
      ++uploads;
    });
    c.SetOnBoardUploaded(
        [this](const std::string& tag, bool ok) { Add("result " + tag + " " + (ok ? "true" : "false")); });
  }
  void Add(const std::string& s) {
    std::lock_guard lock(m);
    log.push_back(s);
    cv.notify_all();
  }
  bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, deadline, cond);
  }
  bool WaitResult() {
    return WaitFor([this] { return !log.empty() && log.back().starts_with("result"); });
  }
};

class TeensyCommanderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v zip >/dev/null 2>&1") != 0) {
      TW_PEER_MISSING() << "zip is not installed";
    }
    loaderDir_ = dir_ / "bin";
    fs::create_directories(loaderDir_);
    const fs::path loader = dir_.Write("bin/tycmd", kFakeLoader);
    fs::permissions(loader, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const char* oldPath = std::getenv("PATH");
    path_ = std::make_unique<test::ScopedEnv>("PATH", loaderDir_.string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
    fakeDir_ = std::make_unique<test::ScopedEnv>("TW_FAKE_LOADER_DIR", dir_.Path().string());
    data_ = std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", (dir_ / "data").string());
    SetBoards("[]");
    SetMode("ok");
  }

  void SetBoards(const std::string& json) { dir_.Write("boards.json", json); }
  void SetMode(const std::string& mode) { dir_.Write("mode", mode); }
  // Every .hex file left under the data folder.
  std::vector<std::string> LeftoverHex() {
    std::vector<std::string> found;
    if (!fs::exists(dir_ / "data")) return found;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
      if (e.path().extension() == ".hex") found.push_back(e.path().string());
    return found;
  }
  // A zip archive holding one entry with these bytes.
  fs::path Archive(const std::string& name, const std::string& content) {
    const fs::path work = dir_ / ("zip-" + name);
    fs::create_directories(work);
    dir_.Write("zip-" + name + "/Firmware.hex", content);
    const fs::path zip = dir_ / (name + ".zip");
    const std::string cmd = "cd '" + work.string() + "' && zip -q '" + zip.string() + "' Firmware.hex";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return zip;
  }

  static std::string Board(const std::string& tag, const std::string& serial, const std::string& port) {
    return R"({"action":"add","tag":")" + tag + R"(","serial":")" + serial +
           R"(","description":"USB Serial","model":"Teensy 4.1","capabilities":["upload","serial"],)"
           R"("interfaces":[["HalfKay","/dev/hidraw0"],["Serial",")" +
           port + R"("]]})";
  }

  test::TempDir dir_;
  fs::path loaderDir_;
  std::unique_ptr<test::ScopedEnv> path_, fakeDir_, data_;
};

TEST_F(TeensyCommanderTest, ListsEveryTwoSecondsAndKeepsBoardObjects) {
  Events ev;
  TTeensyCommander c;
  ev.Attach(c);
  // No board: the list comes round anyway, with the default spacing, and says so each time.
  ASSERT_TRUE(ev.WaitFor([&] { return ev.boardsUpdated >= 2; }));
  c.ForEachBoard([](const TTeensyBoard&) { ADD_FAILURE() << "no board expected"; });

  SetBoards("[" + Board("2345670-Teensy", "2345670", "/dev/ttyACM0") + "]");
  // A list that read the file before it changed may still report an empty list: wait for one that shows the
  // board. Its fields are copied under the commander's lock (the next list updates them on its thread).
  TTeensyBoard seen;
  const auto listed = [&] {
    bool found = false;
    c.ForEachBoard([&](const TTeensyBoard& b) {
      if (b.Tag != "2345670-Teensy") return;
      found = true;
      seen = b;
    });
    return found;
  };
  ASSERT_TRUE(ev.WaitFor(listed));
  EXPECT_NE(c.FindBoard("2345670-Teensy"), nullptr);
  EXPECT_TRUE(seen.Active);
  EXPECT_GT(seen.ActiveTime, 0);
  EXPECT_EQ(seen.COMInterface, "/dev/ttyACM0");
  EXPECT_EQ(seen.Model, "Teensy 4.1");
  EXPECT_EQ(seen.DeviceID(), "TTag-2345670");
  EXPECT_EQ(c.FindBoardTag("2345670"), "2345670-Teensy");
  EXPECT_EQ(c.FindBoardTag("99"), "");
}

TEST_F(TeensyCommanderTest, UnpluggedBoardStaysInactiveAndComesBackAsTheSameObject) {
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  c.ParseBoardList("[" + Board("1-Teensy", "11", "/dev/ttyACM0") + "," + Board("2-Teensy", "22", "/dev/ttyACM1") + "]");
  const TTeensyBoard* one = c.FindBoard("1-Teensy");
  ASSERT_NE(one, nullptr);
  c.ParseBoardList("[" + Board("2-Teensy", "22", "/dev/ttyACM1") + "]");
  EXPECT_FALSE(one->Active);
  EXPECT_EQ(one->ActiveTime, 0);
  EXPECT_TRUE(c.FindBoard("2-Teensy")->Active);
  c.ParseBoardList("[" + Board("1-Teensy", "11", "/dev/ttyACM3") + "]");
  EXPECT_EQ(c.FindBoard("1-Teensy"), one);
  EXPECT_TRUE(one->Active);
  EXPECT_GT(one->ActiveTime, 0);
  EXPECT_EQ(one->COMInterface, "/dev/ttyACM3");
  // Not a list, or elements without a tag: nothing changes.
  c.ParseBoardList("{\"tag\":\"x\"}");
  c.ParseBoardList("not json");
  c.ParseBoardList(R"([{"serial":"5"}, 7, {"tag":"3-Teensy","interfaces":"none"}])");
  int count = 0;
  c.ForEachBoard([&](const TTeensyBoard&) { ++count; });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(c.FindBoard("3-Teensy")->COMInterface, "");
}

TEST_F(TeensyCommanderTest, BoardsOfADerivedClass) {
  struct MyBoard : TTeensyBoard {};
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  int made = 0;
  c.SetOnCreateBoard([&](const std::string& json) -> std::unique_ptr<TTeensyBoard> {
    ++made;
    EXPECT_NE(json.find("\"tag\""), std::string::npos);
    return std::make_unique<MyBoard>();
  });
  c.ParseBoardList("[" + Board("1-Teensy", "11", "/dev/ttyACM0") + "]");
  EXPECT_EQ(made, 1);
  EXPECT_NE(dynamic_cast<const MyBoard*>(c.FindBoard("1-Teensy")), nullptr);
  const auto b = TTeensyBoard::CreateFromJSON(Board("7-Teensy", "77", "/dev/ttyACM7"));
  EXPECT_EQ(b->Tag, "7-Teensy");
  EXPECT_EQ(b->SerialNumber, "77");
}

TEST_F(TeensyCommanderTest, NoUploadWhileAListRuns) {
  // The list is held until the test lets it go, so the upload is asked for while it surely runs; the list's
  // own time-out is out of the way.
  dir_.Write("listhold", "");
  Events ev;
  TTeensyCommander c;
  c.SetTimings(0.1, 120, 5);
  ev.Attach(c);
  const auto listRunning = [&] {
    return c.IsBusy() && fs::exists(dir_ / "calls.log") &&
           test::TempDir::Read(dir_ / "calls.log").find("list") != std::string::npos;
  };
  ASSERT_TRUE(test::WaitUntil(listRunning, std::chrono::seconds(20))) << "no list started";
  EXPECT_FALSE(c.UploadBoard("1-Teensy", "x.zip", "", "none"));
  // No further list after this one; once it has ended the upload is taken.
  c.SetAutoUpdateBoards(false);
  fs::remove(dir_ / "listhold");
  ASSERT_TRUE(ev.WaitFor([&] { return ev.boardsUpdated >= 1; }));
  ASSERT_TRUE(test::WaitUntil([&] { return !c.IsBusy(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(c.UploadBoard("1-Teensy", Archive("fw", "ignored").string(), "", "none"));
  ASSERT_TRUE(ev.WaitResult());
  EXPECT_EQ(ev.log.back(), "result 1-Teensy true");
}

// An upload asked for while the worker has just found nothing to do (between its look at the command list and
// its next step) is kept and runs: its result comes, and the commander is not left idle with the request gone.
TEST_F(TeensyCommanderTest, AnUploadAskedForBetweenTheWorkersStepsRuns) {
  const fs::path zip = Archive("between", std::string(440, '1'));
  Events ev;
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  ev.Attach(c);
  std::atomic<int> passes{0};
  std::atomic<bool> accepted{false};
  c.SetOnCommandsTaken([&] {
    if (passes++ == 0) accepted = c.UploadBoard("1-Teensy", zip.string(), "", "none");
  });
  ASSERT_TRUE(ev.WaitResult()) << "the upload was lost: busy " << c.IsBusy() << ", passes " << passes;
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ev.log.back(), "result 1-Teensy true");
  c.SetOnCommandsTaken(nullptr);
}

TEST_F(TeensyCommanderTest, UploadsTheArchivesFirstEntry) {
  // A real HEX image of some bytes, as the firmware archives carry.
  if (system("command -v objcopy >/dev/null 2>&1") != 0) {
    TW_PEER_MISSING() << "objcopy is not installed";
  }
  std::string bin(20000, 0);
  for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<char>(i * 13);
  dir_.Write("fw.bin", bin);
  const std::string cmd = "objcopy -I binary -O ihex '" + (dir_ / "fw.bin").string() + "' '" + (dir_ / "fw.hex").string() + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  const std::string hex = test::TempDir::Read(dir_ / "fw.hex");
  const fs::path zip = Archive("real", hex);

  Events ev;
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  ev.Attach(c);
  ASSERT_TRUE(c.UploadBoard("1-Teensy", zip.string(), "", "none"));
  ASSERT_TRUE(ev.WaitResult());
  const int64_t size = static_cast<int64_t>(hex.size() / 44) * 16;
  EXPECT_EQ(ev.log, (std::vector<std::string>{"start 1-Teensy 1000000", "start 1-Teensy " + std::to_string(size),
                                              "result 1-Teensy true"}));
  EXPECT_EQ(test::TempDir::Read(dir_ / "uploaded.hex"), hex);
  EXPECT_TRUE(LeftoverHex().empty());
  EXPECT_FALSE(c.IsBusy());
  // The file argument was a .hex file in the program's folder under the data folder.
  const std::string calls = test::TempDir::Read(dir_ / "calls.log");
  EXPECT_NE(calls.find("upload -B 1-Teensy " + (dir_ / "data").string() + "/Morrow/"), std::string::npos) << calls;
  EXPECT_NE(calls.find(".hex"), std::string::npos) << calls;
}

// An archive carrying several images: the named one goes to the board; a name it does not hold takes the first.
TEST_F(TeensyCommanderTest, UploadsTheNamedEntryOfAnArchiveWithSeveral) {
  const fs::path work = dir_ / "zip-several";
  fs::create_directories(work);
  dir_.Write("zip-several/Quayline_SIM_1_6_2.hex", std::string(440, '3'));
  dir_.Write("zip-several/Quayline_SIMT4_1_6_2.hex", std::string(880, '4'));
  const fs::path zip = dir_ / "several.zip";
  const std::string cmd = "cd '" + work.string() + "' && zip -q '" + zip.string() +
                          "' Quayline_SIM_1_6_2.hex Quayline_SIMT4_1_6_2.hex";
  ASSERT_EQ(system(cmd.c_str()), 0);
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {{"Quayline_SIMT4_1_6_2.hex", std::string(880, '4')}, {"Other.hex", std::string(440, '3')}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Events ev;
    TTeensyCommander c;
    c.SetAutoUpdateBoards(false);
    ev.Attach(c);
    ASSERT_TRUE(c.UploadBoard("1-Teensy", zip.string(), k.name, "none"));
    ASSERT_TRUE(ev.WaitResult());
    EXPECT_EQ(ev.log.back(), "result 1-Teensy true");
    EXPECT_EQ(test::TempDir::Read(dir_ / "uploaded.hex"), k.expected);
  }
}

TEST_F(TeensyCommanderTest, UploadSizeAndTimeOut) {
  const fs::path zip = Archive("big", std::string(2000000, ':'));
  Events ev;
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  ev.Attach(c);
  ASSERT_TRUE(c.UploadBoard("1-Teensy", zip.string(), "", "none"));
  ASSERT_TRUE(ev.WaitResult());
  EXPECT_EQ(c.UploadSize(), 727264);
  EXPECT_NEAR(c.TyCmdTimeout(), 727264 / 63700.0 + 5, 1e-9);
  EXPECT_NEAR(c.TyCmdTimeout(), 16.4, 0.05);
  EXPECT_EQ(ev.log.back(), "result 1-Teensy true");
}

TEST_F(TeensyCommanderTest, FailedUploads) {
  const fs::path good = Archive("good", std::string(4400, '0'));
  const fs::path empty = dir_.Write("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  const fs::path notZip = dir_.Write("notzip.zip", "this is no archive");
  struct Case {
    std::string name, mode, archive, key;
  };
  const Case cases[] = {
      {"loader fails", "fail", good.string(), "none"},
      {"no reset message", "noreset", good.string(), "none"},
      {"archive without entries", "ok", empty.string(), "none"},
      {"not an archive", "ok", notZip.string(), "none"},
      {"missing archive", "ok", (dir_ / "missing.zip").string(), "none"},
      {"no key", "ok", good.string(), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetMode(k.mode);
    Events ev;
    TTeensyCommander c;
    c.SetAutoUpdateBoards(false);
    ev.Attach(c);
    ASSERT_TRUE(c.UploadBoard("1-Teensy", k.archive, "", k.key));
    ASSERT_TRUE(ev.WaitResult());
    // Exactly one result, and it says false.
    int results = 0;
    for (const std::string& e : ev.log) results += e.starts_with("result") ? 1 : 0;
    EXPECT_EQ(results, 1);
    EXPECT_EQ(ev.log.back(), "result 1-Teensy false");
    EXPECT_TRUE(LeftoverHex().empty());
  }
}

TEST_F(TeensyCommanderTest, HangingLoaderIsStoppedAtItsTimeOut) {
  SetMode("hang");
  const fs::path zip = Archive("hang", std::string(440, '0'));
  Events ev;
  TTeensyCommander c;
  c.SetAutoUpdateBoards(false);
  // 160 data bytes: the time-out is the extra part, 0.3 s. Left alone the loader would hang for ten minutes,
  // far past the wait for the result.
  c.SetTimings(2, 3, 0.3);
  ev.Attach(c);
  ASSERT_TRUE(c.UploadBoard("1-Teensy", zip.string(), "", "none"));
  ASSERT_TRUE(ev.WaitResult()) << "the hanging loader was not stopped";
  EXPECT_EQ(ev.log.back(), "result 1-Teensy false");
  EXPECT_GT(ev.uploads, 0);
  EXPECT_TRUE(LeftoverHex().empty());
  // The loader is not left running (a busy machine may stop it before it wrote its id: then it is gone too).
  const pid_t pid =
      fs::exists(dir_ / "loader.pid") ? static_cast<pid_t>(std::atol(test::TempDir::Read(dir_ / "loader.pid").c_str())) : 0;
  if (pid > 0) {
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the loader " << pid << " still runs";
  }
}

}  // namespace
}  // namespace tidewell
