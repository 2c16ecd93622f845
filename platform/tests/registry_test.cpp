#include "platform/registry.h"

#include <gtest/gtest.h>

#include <iterator>

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/scoped_env.h"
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

TEST_F(Registry, NeverOverwritesADamagedFile) {
  // A raw NUL is no JSON text: the parser would stop there and take the file for what comes before it.
  for (const std::string& damaged : {std::string("{ not json"), std::string("{}\0{\"Pos\": {}}", 14)}) {
    auto file = dir.Write("user/Morrow/Tidewell/registry.json", damaged);
    EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain"), std::nullopt);
    std::string error;
    EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain", "1", error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(file), damaged);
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

}  // namespace
}  // namespace tidewell
