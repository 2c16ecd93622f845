#include "foundation/settings.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/macro_vars.h"
#include "foundation/number_helpers.h"
#include "platform/ini_file.h"
#include "platform/registry.h"

namespace tidewell {

namespace {

// Constant-initialised: no work before main.
std::unique_ptr<TIniReadOrder> gStore;

// Recursive: a failed write may ask the user, and the question's window reads and writes its own position.
std::recursive_mutex& StoreLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Under StoreLock: whether the closing program's pass holds a batch of the stores.
bool gFinalPassHeld = false;

// What the stores could not write at the end of a pass, reported as failed writes are. Under StoreLock.
void ReportUnwritten(const std::vector<std::string>& errors) {
  if (!gStore) return;
  for (const std::string& error : errors) {
    try {
      gStore->ReportWriteError(error);
    } catch (...) {
    }
  }
}

// The name with the store's variables expanded as a location of an order expands them; none when it holds no
// variable. Under StoreLock.
std::optional<std::string> ExpandedVariables(const std::string& name) {
  if (!gStore || name.find('%') == std::string::npos) return std::nullopt;
  // As the location text it becomes, "name|f": a piece that short is read letter by letter, never by its variables.
  const std::string location = name + "|f";
  TkMacroVarList& vars = gStore->Vars();
  if (static_cast<int>(location.size()) < vars.FShortChangeLimit) return std::nullopt;
  std::string expanded = vars.Change(location);
  if (expanded == location) return std::nullopt;
  if (expanded.ends_with("|f")) expanded.resize(expanded.size() - 2);
  return expanded;
}

// The options file as the location of "o". A full path: a short relative name would be read letter by letter. A
// name holding variables keeps them, for the order to expand when it reads: made absolute first, it would be a file
// of that name under the working folder.
std::string OptionsLocation(const std::string& name) {
  std::error_code ec;
  const std::optional<std::string> expanded = ExpandedVariables(name);
  if (!expanded) {
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.lexically_normal().string();
  }
  if (std::filesystem::path(NativeFilePath(*expanded)).is_absolute()) return name;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? name : (here / name).string();
}

void EndFinalPass() {
  if (!gFinalPassHeld) return;
  gFinalPassHeld = false;
  ReportUnwritten(EndSettingsStoreBatches());
}

}  // namespace

TSettingsSavePass::TSettingsSavePass() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  BeginSettingsStoreBatches();
}

TSettingsSavePass::~TSettingsSavePass() {
  try {
    std::lock_guard<std::recursive_mutex> guard(StoreLock());
    // What the pass read for the options file goes with its writes.
    if (gStore) gStore->WriteCopies();
    // Within the closing program's pass nothing is written yet: the whole close writes each file once, at its end.
    ReportUnwritten(EndSettingsStoreBatches());
  } catch (...) {
  }
}

TIniReadOrder* GlobalIniReadOrder() {
  return gStore.get();
}

void CreateGlobalIniReadOrder() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  try {
    if (!gStore) gStore = std::make_unique<TIniReadOrder>();
    gStore->ReadReplace("kini.ini");
  } catch (...) {
  }
}

void FreeGlobalIniReadOrder() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  EndFinalPass();
  gStore.reset();
}

void SetStartupReadOrders(const std::string& optionsFile) {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gStore) return;
  gStore->SetValue("F", "u");
  gStore->SetValue("U", "uI");
  gStore->SetValue("I", "%PROGDIR%\\Tidewell.ini|r;");
  if (optionsFile.empty()) return;
  gStore->SetValue("o", OptionsLocation(optionsFile) + "|f;");
  gStore->SetValue("U", "ouI");
}

std::string SettingsFilePath(const std::string& name) {
  if (name.empty()) return {};
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  const std::string path = NativeFilePath(ExpandedVariables(name).value_or(name));
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

std::string ReadSetting(const std::string& order, const std::string& section, const std::string& item,
                        const std::string& def) {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gStore) return def;
  try {
    return gStore->ReadString(order, section, item, def);
  } catch (...) {
    return def;
  }
}

void WriteSetting(const std::string& order, const std::string& section, const std::string& item,
                  const std::string& value) {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gStore) return;
  try {
    gStore->WriteString(order, section, item, value);
  } catch (...) {
  }
}

void ReportBadSetting(const std::string& order, const std::string& section, const std::string& item,
                      const std::string& why, const std::optional<std::string>& valueInUse) {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gStore) return;
  try {
    gStore->ReportBadValue(order, section, item, why, valueInUse);
  } catch (...) {
  }
}

void EndSettingsSavePass() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (gStore) gStore->EndSavePass();
}

void BeginFinalSettingsSavePass() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gStore) return;
  gStore->BeginFinalSavePass();
  if (gFinalPassHeld) return;
  BeginSettingsStoreBatches();
  gFinalPassHeld = true;
}

void CommitFinalSettingsSavePass() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!gFinalPassHeld) return;
  // What reads collected for the options file goes with the close's write.
  try {
    if (gStore) gStore->WriteCopies();
  } catch (...) {
  }
  ReportUnwritten(CommitSettingsStoreBatches());
}

std::vector<std::string> EndFinalSettingsSavePass() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  try {
    if (gStore) gStore->WriteCopies();
  } catch (...) {
  }
  EndFinalPass();
  return gStore ? gStore->FinalPassErrors() : std::vector<std::string>();
}

double ReadSettingFloat(const std::string& order, const std::string& section, const std::string& item, double def) {
  // Read with the missing-value text, not "": an empty text is no default the caller uses.
  const std::string text = ReadSetting(order, section, item, kMissingValue);
  return text == kMissingValue ? def : DotStrToFloatDef(text, def);
}

void WriteSettingFloat(const std::string& order, const std::string& section, const std::string& item, double value,
                       int decimals) {
  WriteSetting(order, section, item, FloatToDotStr(value, decimals));
}

}  // namespace tidewell
