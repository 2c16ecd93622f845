#include "platform/registry.h"

#include <gtest/gtest.h>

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
  EXPECT_NE(error.find("Morrow"), std::string::npos) << error;
  EXPECT_FALSE(RegistryCreateKey(HKCU, "software\\..\\x\\y", error));
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\..", "v", "1", error));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST_F(Registry, NeverOverwritesADamagedFile) {
  auto file = dir.Write("user/Morrow/Tidewell/registry.json", "{ not json");
  EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain"), std::nullopt);
  std::string error;
  EXPECT_FALSE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell\\Pos", "FormMain", "1", error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(TempDir::Read(file), "{ not json");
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

TEST_F(Registry, ValuesKeepEveryCharacter) {
  const std::string values[] = {"", " a ", "line\nbreak", "\"q\"", "\xC3\xA5\xC3\xB8", "back\\slash"};
  for (const std::string& v : values) {
    std::string error;
    ASSERT_TRUE(RegistryWriteString(HKCU, "software\\Morrow\\Tidewell", "v", v, error)) << error;
    EXPECT_EQ(RegistryReadString(HKCU, "software\\Morrow\\Tidewell", "v"), v);
  }
}

}  // namespace
}  // namespace tidewell
