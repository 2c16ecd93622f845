#include "platform/registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "testsupport/file_events.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/scoped_env.h"
#include "testsupport/self_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::ScopedEnv;
using test::TempDir;

constexpr auto HKCU = TRegistryRoot::CurrentUser;
constexpr auto HKLM = TRegistryRoot::LocalMachine;

class Registry : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv user{"XDG_CONFIG_HOME", (dir / "user").string()};
  ScopedEnv machine{"XDG_CONFIG_DIRS", (dir / "machine").string() + ":/etc/xdg"};

  std::string Write(TRegistryRoot root, const char* key, const char* name, const char* value) {
    std::string error;
    EXPECT_TRUE(RegistryWriteString(root, key, name, value, error)) << error;
    return error;
  }
};

TEST_F(Registry, StoresValuesUnderTheUsersConfigFolder) {
  Write(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain", "10,20,800,600");
  EXPECT_TRUE(std::filesystem::exists(dir / "user/Morrow/Tidewell/registry.json"));
  EXPECT_EQ(RegistryReadString(HKCU, "SOFTWARE\\morrow\\TIDEWELL\\pos", "formmain"), "10,20,800,600");
  // A second spelling of the names reaches the same key and value.
  Write(HKCU, "Software\\MORROW\\tidewell\\POS", "FORMMAIN", "1,2,3,4");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain"), "1,2,3,4");
  int folders = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "user")) folders += e.is_directory() ? 1 : 0;
  EXPECT_EQ(folders, 1);
}

TEST_F(Registry, KeysExistOnceCreatedAndSoDoTheirParents) {
  EXPECT_FALSE(RegistryKeyExists(HKCU, "software\\Morrow\\Tidewell"));
  std::string error;
  ASSERT_TRUE(RegistryCreateKey(HKCU, "software\\Morrow\\Tidewell\\Sub\\Deeper", error)) << error;
  for (const char* key : {"software\\Morrow", "software\\Morrow\\Tidewell", "software\\Morrow\\Tidewell\\sub",
                          "software\\Morrow\\Tidewell\\Sub\\deeper"})
    EXPECT_TRUE(RegistryKeyExists(HKCU, key)) << key;
  EXPECT_FALSE(RegistryKeyExists(HKCU, "software\\Morrow\\Tidewell\\Su"));
  EXPECT_FALSE(RegistryKeyExists(HKCU, "software\\Morrow\\Other"));
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\Sub", "x"), std::nullopt);
}

TEST_F(Registry, MachineKeysAreReadOnly) {
  dir.Write("machine/Morrow/Tidewell/registry.json", R"({"Pos": {"FormMain": "5,5,5,5"}})");
  EXPECT_TRUE(RegistryKeyExists(HKLM, "software\\Morrow\\Tidewell\\Pos"));
  EXPECT_EQ(RegistryReadString(HKLM, "software\\Morrow\\Tidewell\\Pos", "FormMain"), "5,5,5,5");
  std::string error;
  EXPECT_FALSE(RegistryWriteString(HKLM, "software\\Morrow\\Tidewell\\Pos", "FormMain", "1", error));
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_FALSE(RegistryRootWritable(HKLM));
  EXPECT_FALSE(RegistryCreateKey(TRegistryRoot::Users, "x\\y", error));
  EXPECT_FALSE(RegistryKeyExists(TRegistryRoot::ClassesRoot, "x"));
}

TEST_F(Registry, ReportsAKeyThatCannotBeCreated) {
  dir.Write("user/Morrow", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain", "1", error));
  // The file the settings go to, and the system's reason.
  EXPECT_NE(error.find((dir / "user/Morrow/Tidewell/registry.json").string()), std::string::npos) << error;
  EXPECT_NE(error.find(std::make_error_code(std::errc::not_a_directory).message()), std::string::npos) << error;
  EXPECT_FALSE(RegistryCreateKey(HKCU, "software\\..\\x\\y", error));
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\..", "v", "1", error));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// A batch (see below) that ends with the test, however the test ends.
class TestBatch {
 public:
  TestBatch() { RegistryBeginBatch(); }
  ~TestBatch() {
    if (FOpen) RegistryEndBatch();
  }
  std::vector<std::string> End() {
    FOpen = false;
    return RegistryEndBatch();
  }

 private:
  bool FOpen = true;
};

TEST_F(Registry, NeverOverwritesADamagedFile) {
  // A raw NUL is no JSON text: the parser would stop there and take the file for what comes before it.
  for (const bool inBatch : {false, true}) {
    for (const std::string& damaged : {std::string("{ not json"), std::string("{}\0{\"Pos\": {}}", 14)}) {
      SCOPED_TRACE(inBatch ? "in a batch" : "alone");
      auto file = dir.Write("user/Morrow/Tidewell/registry.json", damaged);
      std::optional<TestBatch> batch;
      if (inBatch) batch.emplace();
      EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain"), std::nullopt);
      // Refused at once, in a batch too: the writer learns it when it writes.
      std::string error;
      EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain", "1", error));
      EXPECT_NE(error.find("damaged"), std::string::npos) << error;
      EXPECT_NE(error.find(file.string()), std::string::npos) << error;
      if (batch) {
        EXPECT_TRUE(batch->End().empty());
      }
      EXPECT_EQ(TempDir::Read(file), damaged);
    }
  }
}

TEST_F(Registry, SeesWritesOfOtherProcessesAndKeepsThem) {
  Write(HKCU, "software\\Morrow\\Tidewell\\A", "x", "1");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\A", "x"), "1");
  // Another process rewrites the file: both its values and ours survive the next write.
  dir.Write("user/Morrow/Tidewell/registry.json", R"({"A": {"x": "2"}, "B": {"y": "3"}})");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\A", "x"), "2");
  Write(HKCU, "software\\Morrow\\Tidewell\\A", "z", "4");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\B", "y"), "3");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\A", "z"), "4");
}

// Every value reads back byte for byte, text or not: a file name in Latin-1 is as good a value as any. Values
// that are UTF-8 text stay JSON strings (as earlier versions wrote and read them); Python reads the file back
// and finds the same bytes in each value.
TEST_F(Registry, ValuesKeepEveryByte) {
  const std::string values[] = {
      "",
      " a ",
      "line\nbreak",
      "\"q\"",
      "\xC3\xA5\xC3\xB8",
      "back\\slash",
      std::string("nul\0inside", 10),
      "/home/j\xF6rg/Einstellungen.ini",  // Latin-1
      "\x80",                              // a lone continuation byte
      "ab\xBF\x80" "cd",                  // continuation bytes without a lead
      "\xC0\xAF",                          // overlong '/'
      "\xE0\x80\xAF",                      // overlong '/' in three bytes
      "\xED\xA0\x80",                      // a UTF-16 surrogate
      "\xF4\x90\x80\x80",                  // above U+10FFFF
      "\xC3",                              // a cut sequence
      "{}\0\xFF",                          // the fuzzer's value that ended the program
      "\xFF\xFE\x01\x02\x7F\x1B[0m",
  };
  const std::string key = "software\\Morrow\\Tidewell\\Values";
  for (size_t i = 0; i < std::size(values); ++i) {
    std::string error;
    ASSERT_TRUE(RegistryWriteString(HKCU, key, "v" + std::to_string(i), values[i], error)) << i << ": " << error;
    EXPECT_EQ(RegistryReadString(HKCU, key, "v" + std::to_string(i)), values[i]) << i;
  }
  // Text stays a plain string in the file.
  const std::string file = TempDir::Read(dir / "user/Morrow/Tidewell/registry.json");
  EXPECT_NE(file.find("\"v4\": \"\xC3\xA5\xC3\xB8\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"v7\": {"), std::string::npos) << file;

  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with json";
  // Each value's bytes in hex, one line per value, as an independent reader finds them.
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))['Values']\n"
      "for i in range(len(d)):\n"
      "    v = d['v%d' % i]\n"
      "    b = v.encode('utf-8') if isinstance(v, str) else bytes.fromhex(v['hex'])\n"
      "    print(b.hex())\n";
  std::string out;
  EXPECT_TRUE(test::RunPython(py, dir.Write("read.py", script),
                              {(dir / "user/Morrow/Tidewell/registry.json").string()}, out))
      << out;
  std::string expected;
  for (const std::string& v : values) expected += test::HexOf(v) + "\n";
  EXPECT_EQ(out, expected);
}

// Names become member names of the file and must be text; a value in another form is what earlier versions of
// the file never held, and a damaged hex form reads as absent. Neither ends the program.
TEST_F(Registry, NamesThatAreNotTextAreRefusedAndOddMembersReadAsAbsent) {
  std::string error;
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\Pos", "Form\xFF", "1", error));
  EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
  EXPECT_NE(error.find("Form\\xFF"), std::string::npos) << error;
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\P\xE9s", "Form", "1", error));
  EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;

  dir.Write("user/Morrow/Tidewell/registry.json",
            R"({"K": {"odd": {"hex": "4G"}, "short": {"hex": "414"}, "two": {"hex": "41", "x": 1},)"
            R"( "number": 5, "lower": {"hex": "c3a9"}}})");
  for (const char* name : {"odd", "short", "two", "number"})
    EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\K", name), std::nullopt) << name;
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\K", "lower"), "\xC3\xA9");
}

// ---- Batches: the values of a save pass are kept and each file is written once, when the pass ends.

constexpr const char* kBatchFile = "registry.json";

class RegistryBatch : public Registry {
 protected:
  std::filesystem::path Folder() const { return dir / "user/Morrow/Tidewell"; }
  std::filesystem::path File() const { return Folder() / kBatchFile; }
  static std::string Key(const std::string& sub) { return "software\\Morrow\\Tidewell\\" + sub; }
  // The file as a JSON reader finds it.
  nlohmann::json OnDisk() const {
    return nlohmann::json::parse(TempDir::Read(File()), nullptr, false);
  }
};

// Every kind of write a save pass makes, held until the outermost batch ends and then written in one rename;
// reads see them meanwhile. Python reads the file back.
TEST_F(RegistryBatch, WritesEachFileOnceWhenTheOutermostBatchEnds) {
  Write(HKCU, Key("Pos").c_str(), "FormMain", "1,1,1,1");
  const std::string before = TempDir::Read(File());
  test::FolderEvents events(Folder());
  ASSERT_TRUE(events.Watching());

  // What the file must hold at the end: key -> value name -> bytes.
  std::map<std::string, std::map<std::string, std::string>> expected;
  expected["Pos"]["FormMain"] = "3,3,3,3";
  TestBatch outer;
  for (int i = 0; i < 300; ++i) {
    const std::string key = i % 3 == 0 ? "Controls" : "N2kPGNOptions\\Row" + std::to_string(i % 7);
    const std::string name = "Item" + std::to_string(i), value = "value " + std::to_string(i);
    Write(HKCU, Key(key).c_str(), name.c_str(), value.c_str());
    expected[key][name] = value;
  }
  // The same value written again under other spellings of its names: the last value, the first spelling.
  Write(HKCU, Key("Pos").c_str(), "FormMain", "2,2,2,2");
  Write(HKCU, Key("POS").c_str(), "formmain", "3,3,3,3");
  std::string error;
  ASSERT_TRUE(RegistryCreateKey(HKCU, Key("Empty\\Deeper"), error)) << error;
  expected["Empty\\Deeper"];
  const std::string latin1 = "/home/j\xF6rg/x.ini";
  ASSERT_TRUE(RegistryWriteString(HKCU, Key("Files"), "Last", latin1, error)) << error;
  expected["Files"]["Last"] = latin1;
  {
    TestBatch inner;
    Write(HKCU, Key("Inner").c_str(), "x", "inner");
    expected["Inner"]["x"] = "inner";
    EXPECT_TRUE(inner.End().empty());
  }

  // Nothing on disk yet; the reads see the batch.
  EXPECT_EQ(events.RenamedOnto(kBatchFile), 0);
  EXPECT_EQ(TempDir::Read(File()), before);
  EXPECT_EQ(RegistryReadString(HKCU, Key("pos"), "FORMMAIN"), "3,3,3,3");
  EXPECT_EQ(RegistryReadString(HKCU, Key("Controls"), "Item0"), "value 0");
  EXPECT_EQ(RegistryReadString(HKCU, Key("Files"), "Last"), latin1);
  EXPECT_EQ(RegistryReadString(HKCU, Key("Controls"), "Item1"), std::nullopt);
  for (const char* key : {"Empty", "Empty\\Deeper", "N2kPGNOptions", "Inner"})
    EXPECT_TRUE(RegistryKeyExists(HKCU, Key(key))) << key;
  EXPECT_FALSE(RegistryKeyExists(HKCU, Key("Emp")));

  EXPECT_TRUE(outer.End().empty());
  EXPECT_EQ(events.RenamedOnto(kBatchFile), 1);
  EXPECT_FALSE(events.Overflowed());

  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with json";
  // Every key, value name and the value's bytes in hex, sorted: one spelling of each name, every value there.
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "lines = []\n"
      "for k, values in d.items():\n"
      "    lines.append(k)\n"
      "    for n, v in values.items():\n"
      "        b = v.encode('utf-8') if isinstance(v, str) else bytes.fromhex(v['hex'])\n"
      "        lines.append(k + '/' + n + '=' + b.hex())\n"
      "print('\\n'.join(sorted(lines)))\n";
  std::string out;
  ASSERT_TRUE(test::RunPython(py, dir.Write("read.py", script), {File().string()}, out)) << out;
  std::set<std::string> lines;
  for (const auto& [key, values] : expected) {
    lines.insert(key);
    for (const auto& [name, value] : values) lines.insert(key + "/" + name + "=" + test::HexOf(value));
  }
  std::string want;
  for (const std::string& line : lines) want += line + "\n";
  EXPECT_EQ(out, want);
}

// A program saves every setting at close, most of them as they were: a write that changes nothing, on its own or
// in a batch, under the names as stored or spelt otherwise, leaves the file alone (no rename, the same bytes and
// modification time), so that a file kept under version control shows no change after a run.
TEST_F(RegistryBatch, WritesThatChangeNothingLeaveTheFileAlone) {
  Write(HKCU, Key("Pos").c_str(), "FormMain", "1,2,3,4");
  Write(HKCU, Key("Controls").c_str(), "Heading", "\xC3\xA9t\xC3\xA9");
  std::string error;
  ASSERT_TRUE(RegistryCreateKey(HKCU, Key("Empty"), error)) << error;
  const std::string before = TempDir::Read(File());
  const auto stamp = std::filesystem::last_write_time(File());
  test::FolderEvents events(Folder());
  ASSERT_TRUE(events.Watching());

  Write(HKCU, Key("Pos").c_str(), "FormMain", "1,2,3,4");
  {
    TestBatch batch;
    Write(HKCU, Key("POS").c_str(), "formmain", "1,2,3,4");
    Write(HKCU, Key("Controls").c_str(), "Heading", "\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(RegistryCreateKey(HKCU, Key("empty"), error)) << error;
    EXPECT_TRUE(batch.End().empty());
  }
  EXPECT_EQ(events.RenamedOnto(kBatchFile), 0);
  EXPECT_EQ(TempDir::Read(File()), before);
  EXPECT_EQ(std::filesystem::last_write_time(File()), stamp);

  // One changed value among them is written.
  {
    TestBatch batch;
    Write(HKCU, Key("Pos").c_str(), "FormMain", "1,2,3,4");
    Write(HKCU, Key("Pos").c_str(), "FormOptions", "5,6,7,8");
    EXPECT_TRUE(batch.End().empty());
  }
  EXPECT_EQ(events.RenamedOnto(kBatchFile), 1);
}

// Another instance of the program: the test program itself, started in the role a test names, writing into the
// same settings folder through the registry store.
class RegistryPeer {
 public:
  // The peer's settings folder is `configHome`; its own temp folders go below `tempDir`.
  bool Start(const std::string& test, const std::string& role, const std::filesystem::path& configHome,
             const std::filesystem::path& tempDir) {
    return peer_.Start("RegistryBatch." + test,
                       {"TW_REGISTRY_PEER=" + role, "TW_REGISTRY_PEER_HOME=" + configHome.string()}, tempDir);
  }
  int Wait() { return peer_.Wait(); }
  void Kill() { peer_.Kill(); }
  std::string Output() { return peer_.Output(); }

 private:
  test::SelfPeer peer_;
};

// The role this process plays when a test started it as a peer; empty in the test itself.
std::string PeerRole() {
  const char* role = std::getenv("TW_REGISTRY_PEER");
  return role ? role : "";
}

// A peer writes into the settings folder of the test that started it.
std::string PeerConfigHome() {
  const char* home = std::getenv("TW_REGISTRY_PEER_HOME");
  return home ? home : "";
}

// What another instance writes between our batch's writes and its end stays: the batch's values are set on the
// file as it is when the batch ends, not on the file as it was when the batch began.
TEST_F(RegistryBatch, KeepsWhatAnotherProcessWroteMeanwhile) {
  if (PeerRole() == "other instance") {
    ScopedEnv home("XDG_CONFIG_HOME", PeerConfigHome());
    TestBatch batch;
    Write(HKCU, Key("A").c_str(), "x", "theirs");
    Write(HKCU, Key("A").c_str(), "w", "5");
    Write(HKCU, Key("B").c_str(), "y", "3");
    EXPECT_TRUE(batch.End().empty());
    return;
  }
  Write(HKCU, Key("A").c_str(), "x", "first");
  TestBatch batch;
  Write(HKCU, Key("A").c_str(), "x", "ours");
  Write(HKCU, Key("A").c_str(), "z", "4");

  RegistryPeer other;
  ASSERT_TRUE(other.Start("KeepsWhatAnotherProcessWroteMeanwhile", "other instance", dir / "user", dir / "peer"));
  ASSERT_EQ(other.Wait(), 0) << other.Output();
  EXPECT_EQ(OnDisk()["B"]["y"], "3");
  // Our reads: the batch's own values, the other's fresh ones.
  EXPECT_EQ(RegistryReadString(HKCU, Key("A"), "x"), "ours");
  EXPECT_EQ(RegistryReadString(HKCU, Key("A"), "w"), "5");
  EXPECT_EQ(RegistryReadString(HKCU, Key("B"), "y"), "3");

  EXPECT_TRUE(batch.End().empty());
  const nlohmann::json expected = nlohmann::json::parse(R"({"A": {"x": "ours", "w": "5", "z": "4"}, "B": {"y": "3"}})");
  EXPECT_EQ(OnDisk(), expected);
}

// A file that cannot be written when the batch ends is reported with the file and the reason, its values are
// dropped (as a failed write on its own drops its value), and the other files of the batch are written.
TEST_F(RegistryBatch, AFileThatCannotBeWrittenAtTheEndIsReportedAndTheOthersAreWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& folder)> spoil;
    std::string reason;
  };
  const Case cases[] = {
      {"its folder became a file",
       [](const std::filesystem::path& folder) {
         std::filesystem::remove_all(folder);
         std::ofstream(folder) << "in the way";
       },
       std::make_error_code(std::errc::not_a_directory).message()},
      {"another process damaged it",
       [](const std::filesystem::path& folder) { std::ofstream(folder / kBatchFile) << "{ broken"; },
       "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path spoilt = dir / "user/Morrow/Spoilt", good = dir / "user/Morrow/Good";
    std::filesystem::remove_all(spoilt);
    std::filesystem::remove_all(good);
    Write(HKCU, "software\\Morrow\\Spoilt\\K", "before", "1");
    TestBatch batch;
    Write(HKCU, "software\\Morrow\\Spoilt\\K", "v", "lost");
    Write(HKCU, "software\\Morrow\\Good\\K", "v", "kept");
    const std::string spoiltFile = (spoilt / kBatchFile).string();
    c.spoil(spoilt);
    const std::string left = TempDir::Read(spoiltFile);

    const std::vector<std::string> errors = batch.End();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(spoiltFile), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    EXPECT_EQ(TempDir::Read(spoiltFile), left);
    EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Spoilt\\K", "v"), std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(TempDir::Read(good / kBatchFile))["K"]["v"], "kept");
  }
}

// Threads writing while batches of other threads open and end: every value reaches the file.
TEST_F(RegistryBatch, ThreadsWritingWhileBatchesComeAndGoLoseNothing) {
  constexpr int kThreads = 4, kValues = 120;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 1 write in batches of ten, the others each value on its own.
      const bool batches = t < 2;
      for (int i = 0; i < kValues; ++i) {
        if (batches && i % 10 == 0) RegistryBeginBatch();
        std::string error;
        if (!RegistryWriteString(HKCU, Key("T" + std::to_string(t)), "v" + std::to_string(i), std::to_string(i * t),
                                 error))
          failed = true;
        if (batches && i % 10 == 9 && !RegistryEndBatch().empty()) failed = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(failed);
  const nlohmann::json onDisk = OnDisk();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(onDisk["T" + std::to_string(t)]["v" + std::to_string(i)], std::to_string(i * t)) << t << "/" << i;
}

// A process killed while it writes the file (between creating its new copy and putting it in place) leaves the
// old file or the new one, never a mix: every value of a batch carries the batch's number, and the file must
// hold one batch whole.
TEST_F(RegistryBatch, AProcessKilledMidCommitLeavesTheOldFileOrTheNew) {
  constexpr int kValues = 1500;
  const auto writeGeneration = [&](int generation) {
    TestBatch batch;
    const std::string padding(120, 'x');
    for (int i = 0; i < kValues; ++i)
      Write(HKCU, Key("Crash").c_str(), ("v" + std::to_string(i)).c_str(),
            ("generation " + std::to_string(generation) + " " + padding).c_str());
    EXPECT_TRUE(batch.End().empty());
  };
  if (PeerRole() == "writer") {
    ScopedEnv home("XDG_CONFIG_HOME", PeerConfigHome());
    for (int generation = 1;; ++generation) writeGeneration(generation);
  }
  writeGeneration(0);
  // The generation a file holds whole; -1 for a file that is not one generation's batch.
  const auto wholeGeneration = [&]() -> int {
    const nlohmann::json data = OnDisk();
    if (!data.is_object() || !data.contains("Crash") || data["Crash"].size() != kValues) return -1;
    std::set<std::string> seen;
    for (const auto& value : data["Crash"]) seen.insert(value.is_string() ? value.get<std::string>() : "");
    if (seen.size() != 1) return -1;
    return std::atoi(seen.begin()->c_str() + std::string("generation ").size());
  };
  const auto leftTempFiles = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
      n += e.path().filename().string().rfind(".registry.json.", 0) == 0 ? 1 : 0;
    return n;
  };

  // Rounds until one killed the writer mid-commit (a new copy left behind), each file checked.
  int rounds = 0, midCommit = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((midCommit == 0 || rounds < 3) && std::chrono::steady_clock::now() < deadline) {
    ++rounds;
    test::FolderEvents events(Folder());
    ASSERT_TRUE(events.Watching());
    const int tempsBefore = leftTempFiles();
    RegistryPeer writer;
    ASSERT_TRUE(writer.Start("AProcessKilledMidCommitLeavesTheOldFileOrTheNew", "writer", dir / "user", dir / "peer"));
    // Killed as it writes its first, second or third new copy.
    const size_t killAt = 1 + static_cast<size_t>(rounds % 3);
    while (events.Created().size() < killAt && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    writer.Kill();
    const int generation = wholeGeneration();
    EXPECT_GE(generation, 0) << "round " << rounds << ": the file is no batch's whole file";
    if (generation < 0) break;
    if (leftTempFiles() > tempsBefore) ++midCommit;
  }
  EXPECT_GT(midCommit, 0) << "no round killed the writer while it wrote (" << rounds << " rounds)";
}

}  // namespace
}  // namespace tidewell
