#pragma once

// An isolated settings store for tests: the user's and the machine's registry keys, the program folder and the
// current folder all live in one temp folder, and the process-wide store is created afresh.
//   SettingsSandbox box;                          // store created
//   SettingsSandbox box(false); ...; box.Create(); // to place "kini.ini" or ini files first

#include <filesystem>
#include <string>

#include "foundation/settings.h"
#include "platform/program_file.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {

class SettingsSandbox {
 public:
  explicit SettingsSandbox(bool create = true) {
    SetProgramFile(ProgramDir() / "Tidewell");
    std::filesystem::create_directories(ProgramDir());
    if (create) Create();
  }
  ~SettingsSandbox() {
    FreeGlobalIniReadOrder();
    SetProgramFile({});
  }

  void Create() {
    FreeGlobalIniReadOrder();
    CreateGlobalIniReadOrder();
  }

  std::filesystem::path ProgramDir() const { return dir / "prog"; }
  std::filesystem::path WorkDir() const { return dir / "work"; }
  std::filesystem::path UserHive() const { return dir / "user"; }
  std::filesystem::path MachineHive() const { return dir / "machine"; }
  // The file holding the program's user key, HKEY_CURRENT_USER\software\Morrow\Tidewell.
  std::filesystem::path UserKeyFile(const std::string& company = "Morrow") const {
    return UserHive() / company / "Tidewell" / "registry.json";
  }
  std::filesystem::path MachineKeyFile() const { return MachineHive() / "Morrow" / "Tidewell" / "registry.json"; }

  TempDir dir;

 private:
  ScopedEnv user_{"XDG_CONFIG_HOME", (dir / "user").string()};
  ScopedEnv machine_{"XDG_CONFIG_DIRS", (dir / "machine").string()};
  ScopedCurrentDir cwd_{dir / "work"};
};

}  // namespace tidewell::test
