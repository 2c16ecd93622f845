// Any bytes as an ini file and as a registry file: sections, keys and values read, then a value written and
// read back as it was written, the ini file then holding nothing to tell and writing back byte for byte, and a
// batch of writes writing the bytes the same writes one by one write.
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  // A scratch folder for the run, removed when it ends.
  static const struct Scratch {
    fs::path Dir = fs::temp_directory_path() / ("tw_fuzz_ini_" + std::to_string(getpid()));
    Scratch() {
      fs::create_directories(Dir / "Morrow" / "Tidewell");
      // The registry's current-user root lives here for this process.
      setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(Dir, ec);
    }
  } scratch;
  const fs::path& dir = scratch.Dir;
  static uint64_t run = 0;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);

  // Two names in turn, the old file removed first: the stores keep what they read until the file changes on
  // disk, and a file rewritten within the same instant must not answer with the previous input's contents.
  // Built by appending: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::to_string(...).
  std::string name = "f";
  name += std::to_string(run++ % 2);
  name += ".ini";
  const fs::path ini = dir / name;
  fs::remove(ini);
  WriteFile(ini, text);
  // The first line's section, if any, and a few fixed names.
  std::string section = "Settings";
  if (const size_t close = text.find(']'); !text.empty() && text[0] == '[' && close != std::string_view::npos)
    section = std::string(text.substr(1, close - 1));
  for (const std::string& s : {section, std::string("Settings"), std::string("")}) {
    for (const std::string& key : IniReadKeys(ini, s)) (void)IniReadString(ini, s, key);
  }
  std::string error;
  const std::string value = std::string(text.substr(0, 40));
  if (IniWriteString(ini, section, "FuzzKey", value, error)) {
    const auto back = IniReadString(ini, section, "FuzzKey");
    if (!back || *back != value) std::abort();  // a written value reads back as it was
    // What a write found damaged it settled: the file it wrote has nothing to tell, and reads and writes back
    // byte for byte.
    if (!IniFileProblems(ini).empty()) std::abort();
    std::ifstream in(ini, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (!IniWriteString(ini, section, "FuzzKey", value, error)) std::abort();
    std::ifstream again(ini, std::ios::binary);
    if (std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) != written) std::abort();
  }

  // A save pass's batch writes what the same writes one by one write: each refused or taken alike, reads seeing the
  // batch's values meanwhile, the file untouched until the batch ends and then the same bytes. A key is written
  // twice under two spellings, with the same value (a value changed and changed back would keep a line the writes
  // one by one rewrote).
  const std::string second = std::string(text.substr(std::min<size_t>(Size, 40), 40));
  const struct {
    std::string Section, Key, Value;
  } writes[] = {{section, "FuzzKey", value},
                {"Settings", "Second", second},
                {section, "FUZZKEY", value},
                {"New", "k", second},
                {section, "Third", second}};
  const fs::path alone = dir / ("alone_" + name), batched = dir / ("batch_" + name);
  fs::remove(alone);
  fs::remove(batched);
  WriteFile(alone, text);
  WriteFile(batched, text);
  std::vector<bool> taken;
  for (const auto& w : writes) taken.push_back(IniWriteString(alone, w.Section, w.Key, w.Value, error));
  IniBeginBatch();
  for (size_t i = 0; i < std::size(writes); ++i) {
    const auto& w = writes[i];
    if (IniWriteString(batched, w.Section, w.Key, w.Value, error) != taken[i]) std::abort();
    if (taken[i] && IniReadString(batched, w.Section, w.Key) != w.Value) std::abort();
  }
  if (ReadAll(batched) != text) std::abort();
  if (!IniEndBatch().empty()) std::abort();
  if (ReadAll(batched) != ReadAll(alone)) std::abort();

  WriteFile(dir / "Morrow" / "Tidewell" / "registry.json", text);
  const std::string key = "software\\Morrow\\Tidewell\\Pos";
  (void)RegistryReadString(TRegistryRoot::CurrentUser, key, "Left");
  if (RegistryWriteString(TRegistryRoot::CurrentUser, key, "Fuzz", value, error)) {
    const auto back = RegistryReadString(TRegistryRoot::CurrentUser, key, "Fuzz");
    if (!back || *back != value) std::abort();
  }
  fs::remove(dir / "Morrow" / "Tidewell" / "registry.json");
  return 0;
}
