/*
 * Turns the name of a settings order into a list of opened ini files and registry keys, then reads
 * and writes items through that list. FindReadOrder expands the name with the macro variables,
 * opens or reuses each location and files the result; ReadString, ReportBadValue and WriteString
 * all start from it. Resolved orders and opened locations stay cached until a variable or an
 * option changes. Reading does not write on the spot: ReadString queues copies, ReportBadValue
 * queues repairs, and WriteString sends both out ahead of its own value. Failed writes arrive in
 * ReportError and damaged input in ReportReadProblem, which pass them to the installed handlers.
 */
#include "foundation/ini_read_order.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "foundation/number_text.h"
#include "foundation/persist_text.h"
#include "foundation/settings.h"
#include "foundation/text_helpers.h"
#include "platform/ascii_case.h"
#include "platform/ini_file.h"
#include "platform/program_file.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

namespace fs = std::filesystem;

// Key under which a location is cached and compared within an order.
std::string LocationKey(const std::string& location) {
  // "HKCU\Soft" and "HKCU\soft" give one key, "A.ini" and "a.ini" two. An option is part of the
  // text, so "a.ini" and "a.ini|r" are cached as separate locations.
  return IsRegistryLocation(location) ? LowerAscii(location) : location;
}

struct TRootName {
  const char* name;
  TRegistryRoot root;
};
// ParseRegistryRoot compares whole path elements with these names, case included, so "User" and
// "Users" cannot be confused and the order of the entries has no effect.
constexpr TRootName kRootNames[] = {
    {"HKEY_LOCAL_MACHINE", TRegistryRoot::LocalMachine},
    {"HKLM", TRegistryRoot::LocalMachine},
    {"Machine", TRegistryRoot::LocalMachine},
    {"HKEY_CLASSES_ROOT", TRegistryRoot::ClassesRoot},
    {"HKCR", TRegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", TRegistryRoot::CurrentUser},
    {"HKCU", TRegistryRoot::CurrentUser},
    {"User", TRegistryRoot::CurrentUser},
    {"HKEY_USERS", TRegistryRoot::Users},
    {"HKU", TRegistryRoot::Users},
    {"Users", TRegistryRoot::Users},
    {"HKEY_CURRENT_CONFIG", TRegistryRoot::CurrentConfig},
    {"HKCC", TRegistryRoot::CurrentConfig},
    {"HKEY_DYN_DATA", TRegistryRoot::DynData},
    {"HKDD", TRegistryRoot::DynData},
};

// A function-level static is built on first use, so a handler can be installed even while other
// static objects are still being constructed.
TYesNoMessageBoxHandler& Handler() {
  static TYesNoMessageBoxHandler handler;
  return handler;
}

TSettingsProblemHandler& ProblemHandler() {
  static TSettingsProblemHandler handler;
  return handler;
}

// At most this many entries (a line, or a run of binary lines) of one damaged file are listed.
constexpr size_t kListedProblemLines = 30;

int ReadIniInteger(const std::string& file, const char* section, const char* key, int def) {
  auto text = IniReadString(file, section, key);
  return text ? StrToIntDef(*text, def) : def;
}

}  // namespace

// An empty function removes the handler: ReportError tests it before asking and then only records
// the error.
void SetYesNoMessageBoxHandler(TYesNoMessageBoxHandler handler) {
  Handler() = std::move(handler);
}
const TYesNoMessageBoxHandler& YesNoMessageBoxHandler() {
  return Handler();
}

void SetSettingsProblemHandler(TSettingsProblemHandler handler) {
  ProblemHandler() = std::move(handler);
}
const TSettingsProblemHandler& SettingsProblemHandler() {
  return ProblemHandler();
}

std::string SettingsProblemsText(const std::vector<TSettingsProblem>& problems) {
  // The files in the order they were first told, each with all its findings.
  std::vector<std::pair<std::string, std::vector<TSettingsProblem::TFinding>>> files;
  bool notRead = false;
  for (const TSettingsProblem& problem : problems) {
    // A linear search keeps the files in the order they were told; a map would sort them by name.
    auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == problem.File; });
    if (file == files.end()) file = files.insert(files.end(), {problem.File, {}});
    file->second.insert(file->second.end(), problem.Findings.begin(), problem.Findings.end());
    for (const auto& finding : problem.Findings) notRead = notRead || finding.NotRead;
  }
  std::string text;
  for (auto& [name, findings] : files) {
    std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) { return a.Line < b.Line; });
    if (!text.empty()) text += "\n\n";
    text += (name.empty() ? std::string("The settings hold") : "The settings file " + name + " holds") +
            " what cannot be used as written:";
    // `listed` counts entries and `i` counts findings. A run of 50 binary lines moves `i` by 50
    // but uses up only one of the 30 entries.
    size_t listed = 0, i = 0;
    for (; i < findings.size() && listed < kListedProblemLines; ++listed) {
      // A run of binary lines is one entry: their bytes say nothing to a reader.
      size_t last = i;
      while (findings[i].Binary && last + 1 < findings.size() && findings[last + 1].Binary &&
             findings[last + 1].Line == findings[last].Line + 1)
        ++last;
      if (last > i) {
        text += "\nlines " + std::to_string(findings[i].Line) + " to " + std::to_string(findings[last].Line) +
                " are binary bytes, not text: they are not read, and they are left out when the file is next written";
      } else {
        text += "\n" + findings[i].Text;
      }
      i = last + 1;
    }
    // The remainder is counted in findings: 45 separate text lines list 30 and end with "and 15
    // more lines". The findings are sorted, so when the first one left out has a line number, the
    // rest have one too.
    if (i < findings.size())
      text += "\nand " + std::to_string(findings.size() - i) + (findings[i].Line > 0 ? " more lines" : " more values");
  }
  if (notRead) text += "\nA setting that is not read keeps its default.";
  return text;
}

// ---- location helpers ----

bool IsRegistryLocation(std::string_view path) {
  // The second-character case admits a leading '\', which ParseRegistryRoot strips. The length is
  // tested first because substr(1, 2) throws on an empty text.
  return path.substr(0, 2) == "HK" || (path.size() >= 3 && path.substr(1, 2) == "HK");
}

// Reverses the change of '/' to '\' that FindReadOrder makes in every location text before it
// compares and caches it.
std::string NativeFilePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ResolveIniFileName(std::string name, std::string defaultExtension) {
  const bool hasSeparator = name.find_first_of("\\/") != std::string::npos;
  // A lone extension selects the program's own name: ".cfg" for a program "app" ends up as
  // "app.cfg".
  if (!name.empty() && name[0] == '.' && !hasSeparator) {
    defaultExtension = name;
    name.clear();
  }
  if (hasSeparator) return name;
  if (name == "-") name.clear();
  const fs::path program = ProgramFile();
  if (name.empty()) {
    name = program.filename().string();
    size_t dot = name.find('.');
    // Cuts from the first dot, at most ten characters, so "app.bin" becomes "app" before the
    // extension is added.
    if (dot != std::string::npos) name.erase(dot, 10);
  }
  if (name.find('.') == std::string::npos) name += defaultExtension;
  std::error_code ec;
  fs::path local = fs::current_path(ec) / name;
  // The current folder wins over the program's folder. With the error code, a current folder that
  // cannot be determined leads to the program's folder instead of an exception.
  if (!ec && fs::exists(local, ec)) return local.string();
  return (program.parent_path() / name).string();
}

TRegistryRoot ParseRegistryRoot(std::string& path) {
  // The leading '\' is removed from the caller's path even when no root name follows it.
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  size_t sep = path.find('\\');
  // A root counts only with a separator behind it: "HKLM\Soft" returns LocalMachine and leaves
  // "Soft", while a text without '\' is taken whole as a key below the current user.
  if (sep == std::string::npos) return TRegistryRoot::CurrentUser;
  const std::string first = path.substr(0, sep);
  for (const TRootName& r : kRootNames) {
    if (first == r.name) {
      path.erase(0, sep + 1);
      return r.root;
    }
  }
  return TRegistryRoot::CurrentUser;
}

bool IsFileWritable(const std::string& fileName) {
  struct stat st {};
  // Any failure of stat, not only a missing file, counts as writable, so the obstacle shows up
  // when the write itself is tried.
  if (::stat(fileName.c_str(), &st) != 0) return true;
  // One write bit for owner, group or others is enough. This tests the read-only mark, not whether
  // this process has the right to write.
  return (st.st_mode & 0222) != 0;
}

void ForceFileDirectory(const std::string& fileName) {
  std::error_code ec;
  fs::path folder = fs::path(fileName).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
}

// ---- location classes ----

TkLocalIniFile::TkLocalIniFile(const std::string& fileName, bool readOnly) {
  FFileName = NativeFilePath(fileName);
  FReadOnly = readOnly;
}

std::string TkLocalIniFile::ReadString(const std::string& section, const std::string& item, const std::string& def) {
  return IniReadString(FFileName, section, item).value_or(def);
}

void TkLocalIniFile::WriteString(const std::string& section, const std::string& item, const std::string& value) {
  // The write is dropped without an error, so WriteLocation counts it as done and, without
  // WriteAll, WriteOrder does not go on to a later location.
  if (FReadOnly) return;
  std::string error;
  bool written = false;
  // A standard exception from the ini layer is turned into a message naming the section, item and
  // file, so callers see a runtime_error for it just as for a reported failure.
  try {
    written = IniWriteString(FFileName, section, item, value, error);
  } catch (const std::exception& e) {
    error = "Cannot save the setting [" + PrintableBytes(section) + "] " + PrintableBytes(item) + " in " + FFileName +
            ": " + e.what();
  }
  if (!written) throw std::runtime_error(error);
}

TSettingsPlace TkLocalIniFile::Where(const std::string& section, const std::string& item) const {
  return {FFileName, IniKeyLine(FFileName, section, item), "[" + section + "] " + item};
}

TkRegistryIniFile::TkRegistryIniFile(TRegistryRoot root, const std::string& keyPath, bool readOnly) : FKey(root) {
  FFileName = keyPath;
  FReadOnly = readOnly;
  FOpenOK = RegistryKeyExists(root, keyPath);
}

std::string TkRegistryIniFile::SectionKey(const std::string& section) const {
  // With an empty key path the section lies directly below the root, and no leading '\' may be
  // added: "software\App" and "Sec" give "software\App\Sec", an empty path gives "Sec".
  return FFileName.empty() ? section : FFileName + "\\" + section;
}

std::string TkRegistryIniFile::ReadString(const std::string& section, const std::string& item, const std::string& def) {
  // Whether the key exists is established once, on opening. A key that was absent then reads as
  // defaults until this object's first successful write creates it.
  if (!FOpenOK) return def;
  return RegistryReadString(FKey, SectionKey(section), item).value_or(def);
}

TSettingsPlace TkRegistryIniFile::Where(const std::string& section, const std::string& item) const {
  const auto file = RegistryStoreFile(FKey, SectionKey(section));
  return {file ? file->string() : std::string(), 0,
          "key " + std::string(RegistryRootName(FKey)) + "\\" + SectionKey(section) + ", value " + item};
}

void TkRegistryIniFile::WriteString(const std::string& section, const std::string& item, const std::string& value) {
  if (FReadOnly) return;
  std::string error;
  // The flags are set only after the key was created, so a failed creation is tried again by the
  // next write.
  if (!FOpenForWrite) {
    // A key that cannot be created is a failed write like any other: the caller reports it.
    if (!RegistryCreateKey(FKey, FFileName, error)) throw std::runtime_error(error);
    FOpenForWrite = true;
    FOpenOK = true;
  }
  if (!RegistryWriteString(FKey, SectionKey(section), item, value, error)) throw std::runtime_error(error);
}

// ---- order and cache lists ----

void TOneReadOrder::Add(const std::string& name, std::shared_ptr<TExtIniFile> location) {
  FItems.emplace_back(name, std::move(location));
}

TExtIniFile* TOneReadOrder::GetOrder(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].second.get();
}

void TOneReadOrder::SetOrder(int index, std::shared_ptr<TExtIniFile> location) {
  if (index < 0 || index >= Count()) return;
  FItems[static_cast<size_t>(index)].second = std::move(location);
}

// Compares with the same folding as the cache, so two spellings that share a cache entry cannot
// both enter one order.
bool TOneReadOrder::Holds(const std::string& name) const {
  const std::string key = LocationKey(name);
  for (const auto& item : FItems)
    if (LocationKey(item.first) == key) return true;
  return false;
}

// The copies share ownership, so a caller can walk the locations while an error handler changes a
// variable and thereby empties the cache and the orders.
std::vector<std::shared_ptr<TExtIniFile>> TOneReadOrder::Snapshot() const {
  std::vector<std::shared_ptr<TExtIniFile>> out;
  for (const auto& item : FItems) out.push_back(item.second);
  return out;
}

void TIniList::Add(const std::string& key, std::shared_ptr<TExtIniFile> location) {
  FItems[LocationKey(key)] = std::move(location);
}

// A null result means the location was not opened yet. An absent "n" location is cached too, as an
// object without a file, and so is not looked for again until the cache is cleared.
std::shared_ptr<TExtIniFile> TIniList::Find(const std::string& key) const {
  auto it = FItems.find(LocationKey(key));
  return it == FItems.end() ? nullptr : it->second;
}

TExtIniFile* TIniList::GetIni(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  auto it = FItems.begin();
  std::advance(it, index);
  return it->second.get();
}

// ---- the store ----

TIniReadOrder::TIniReadOrder() {
  // FVars starts with separator ";", short-change limit 6 and short-name limit 1.
  const fs::path program = ProgramFile();
  std::string progDir = program.parent_path().string();
  // The doubled separator this produces in "%PROGDIR%\%PROGNAME%.ini" is collapsed again in
  // FindReadOrder.
  if (progDir.empty() || progDir.back() != '/') progDir += '/';
  TIniReadOrder* global = GlobalIniReadOrder();
  // The one-letter names build on each other: "U" becomes "uimI", which stands for the user's key,
  // the ini file in the current folder if it exists, the machine's key and the ini file beside the
  // program, in that order of precedence. Each location value ends with ';' so that the joined
  // pieces stay apart.
  const std::pair<const char*, std::string> defaults[] = {
      {"U", "uimI"},
      {"P", "pimI"},
      {"L", "imI"},
      {"M", "mI"},
      {"G", "I"},
      {"u", "%HKCU%;"},
      {"p", "%HKCU%\\%SUBKEY%;"},
      {"i", "%LOCALDIR%\\%PROGNAME%.ini|n;"},
      {"m", "%HKLM%;"},
      {"I", "%PROGDIR%\\%PROGNAME%.ini;"},
      {"%COMPANY%", global ? global->GetValue("%COMPANY%") : std::string("Morrow")},
      {"%PROGNAME%", program.stem().string()},
      {"%SUBKEY%", ""},
      {"%HKCU%", "HKEY_CURRENT_USER\\software\\%COMPANY%\\%PROGNAME%"},
      {"%HKLM%", "HKEY_LOCAL_MACHINE\\software\\%COMPANY%\\%PROGNAME%"},
      {"%PROGDIR%", progDir},
  };
  for (const auto& [name, value] : defaults) FVars.Add(name, value);
  // The method is virtual, but in a constructor this class's own version runs, not an override.
  RefreshLocalDirectory();
  // Installed only after the defaults are in, so that filling the list does not clear the cache
  // for each variable. The function captures this object and is detached again in the destructor.
  FVars.FOnMacroChange = [this](TkMacroVarList&, int) { MacroChanged(); };
  ClearCache();
}

TIniReadOrder::~TIniReadOrder() {
  // Collected copies go out while the store is still whole, and nothing may escape a destructor.
  // Repairs still waiting are not written here; only WriteString sends those.
  try {
    WriteCopies();
  } catch (...) {
  }
  FVars.FOnMacroChange = nullptr;
  ClearOrders();
  FIniCacheList.Clear();
}

void TIniReadOrder::SetCreateLocalIni(bool value) {
  if (value == FCreateLocalIni) return;
  FCreateLocalIni = value;
  ClearCache();
}

// Locations held by a snapshot or a waiting copy outlive this. Queued copies, repairs and the
// record of what was reported are kept, so a file that is opened again does not repeat its report.
void TIniReadOrder::ClearCache() {
  ClearOrders();
  FIniCacheList.Clear();
}

void TIniReadOrder::ClearOrders() {
  FOrderList.clear();
}

void TIniReadOrder::MacroChanged() {
  ClearCache();
}

// The variable holds the folder as it was at this call and does not follow later changes of the
// working folder by itself.
void TIniReadOrder::RefreshLocalDirectory() {
  std::error_code ec;
  FVars.SetValue("%LOCALDIR%", fs::current_path(ec).string());
}

void TIniReadOrder::ReadReplace(const std::string& ininame) {
  const std::string file = NativeFilePath(ResolveIniFileName(ininame, ".ini"));
  // The present value serves as the default, so an override file without the key leaves the option
  // as it is.
  FWriteAll = ReadIniInteger(file, "IniReadOrder", "WriteAll", FWriteAll ? 1 : 0) != 0;
  SetCreateLocalIni(ReadIniInteger(file, "IniReadOrder", "CreateLocalIni", FCreateLocalIni ? 1 : 0) != 0);
  FVars.ReadMacros(file, "IniReadOrderVars");
  ClearCache();
}

std::shared_ptr<TExtIniFile> TIniReadOrder::OpenLocation(const std::string& location) {
  std::string path = location, option;
  // The text behind the first '|' is compared as a whole: "a.ini|n" gives the option "n", while
  // "a.ini|rn" matches none of the options.
  size_t bar = location.find('|');
  if (bar != std::string::npos) {
    path = location.substr(0, bar);
    option = location.substr(bar + 1);
  }
  std::unique_ptr<TCustomIniFile> file;
  if (IsRegistryLocation(path)) {
    // This also shortens `path` to the part below the root, so it has to come before the key is
    // opened.
    TRegistryRoot root = ParseRegistryRoot(path);
    // A root this system keeps read-only (the machine-wide keys) is opened like an "r" location.
    auto key = std::make_unique<TkRegistryIniFile>(root, path, option == "r" || !RegistryRootWritable(root));
    // An absent key with "n" leaves the location without a file. Without "n" the object is kept,
    // and its first write creates the key.
    if (key->OpenOK() || option != "n") file = std::move(key);
  } else {
    const std::string name = NativeFilePath(ResolveIniFileName(path, ".ini"));
    std::error_code ec;
    const bool exists = fs::exists(name, ec);
    if (exists || option != "n") {
      // The folder is made on opening, even if the location is only read, so that a later write
      // finds it in place.
      if (!exists) ForceFileDirectory(name);
      file = std::make_unique<TkLocalIniFile>(name, (exists && !IsFileWritable(name)) || option == "r");
    }
  }
  // The result is not null even for an absent location, so callers have to test IniFile() as well.
  return std::make_shared<TExtIniFile>(std::move(file), option == "f");
}

TOneReadOrder* TIniReadOrder::FindReadOrder(const std::string& orderName) {
  std::string name = TrimText(orderName);
  if (name == "-") return nullptr;
  if (name.empty()) name.push_back('U');
  auto found = FOrderList.find(name);
  if (found != FOrderList.end()) return found->second.get();

  auto order = std::make_shared<TOneReadOrder>();
  std::vector<std::shared_ptr<TExtIniFile>> opened;
  const std::string expansion = FVars.Change(name);
  const bool cutOff = FVars.ChangeCutOff();
  std::string rest = expansion;
  while (!rest.empty()) {
    std::string piece;
    CutAtDelimiter(rest, ";", piece);
    piece = TrimText(piece);
    // Folding the separators and collapsing doubled ones gives each location one spelling:
    // "/opt/app/\x.ini" becomes "\opt\app\x.ini". Without this the same file could be opened and
    // cached twice.
    for (char& c : piece)
      if (c == '/') c = '\\';
    piece = ReplaceAllRepeated(piece, "\\\\", "\\");
    // A repeated location keeps its first, stronger place in the order.
    if (piece.empty() || order->Holds(piece)) continue;
    // The cache is shared by all orders, so two orders naming the same location use one file
    // object and its state.
    std::shared_ptr<TExtIniFile> location = FIniCacheList.Find(piece);
    if (!location) {
      location = OpenLocation(piece);
      FIniCacheList.Add(piece, location);
      opened.push_back(location);
    }
    order->Add(piece, location);
  }
  // The reports below may run handlers that clear the cache. Callers receive a plain pointer, so
  // they should take a Snapshot before doing anything that can run a handler.
  FLastResolved = order;
  FOrderList[name] = order;
  // Reported once the order is filed: the report may itself read settings.
  if (cutOff)
    ReportError("The settings order \"" + name + "\" does not settle: a variable refers to itself (expanded as \"" +
                expansion + "\")");
  for (const auto& location : opened)
    if (location->IniFile()) ReportFileProblems(*location->IniFile());
  return order.get();
}

void TIniReadOrder::ReportError(const std::string& text) {
  const TYesNoMessageBoxHandler& ask = YesNoMessageBoxHandler();
  // A question is never asked from inside another one: the question's own window saves its position through
  // this store, and that write may fail the same way.
  if (!FStopShowingErrors && !FShowingError && !FAskedThisPass && ask) {
    // Both flags are set before asking, so a write that fails while the question is open is
    // recorded without a second question.
    FShowingError = true;
    FAskedThisPass = true;
    int answer = 0;
    try {
      answer = ask(EscapeMessage(text) + "\r\nStop showing errors?", true, kSettingsErrorBoxFlags);
    } catch (...) {
    }
    FShowingError = false;
    if (answer == kSettingsErrorStopAnswer) FStopShowingErrors = true;
  }
  // Stored after the question, so that a failure nested inside it does not remain as the last
  // message. Errors that are not asked about are counted and passed on too.
  FLastErrorMessage = text;
  ++FErrorCount;
  if (FFinalPass) FFinalPassErrors.push_back(text);
  if (OnWriteError) OnWriteError(*this);
}

void TIniReadOrder::ReportReadProblem(TSettingsProblem problem) {
  problem.Text = SettingsProblemsText({problem});
  // Recorded before the handler runs, so the problem is kept even if the handler throws.
  FReadProblems.push_back(problem.Text);
  if (const TSettingsProblemHandler& show = SettingsProblemHandler()) {
    try {
      show(problem);
    } catch (...) {
    }
  }
}

void TIniReadOrder::ReportFileProblems(const TCustomIniFile& file) {
  // The insert is both test and mark: only the first opening of a file gets past it. Registry
  // locations leave earlier and are not marked.
  if (!dynamic_cast<const TkLocalIniFile*>(&file) || !FReported.insert("file:" + file.FileName()).second) return;
  const std::vector<TIniProblem> problems = IniFileProblems(file.FileName());
  if (problems.empty()) return;
  TSettingsProblem report{file.FileName(), {}, {}};
  for (const TIniProblem& p : problems)
    report.Findings.push_back(
        {p.Line, "line " + std::to_string(p.Line) + " \"" + p.Excerpt + "\" " + p.Text, p.Binary, p.NotRead});
  ReportReadProblem(std::move(report));
}

std::string TIniReadOrder::ItemKey(const std::string& order, const std::string& sec, const std::string& item) {
  std::string name = TrimText(order);
  if (name.empty()) name.push_back('U');
  // The line breaks keep the parts apart: without them section "A" with item "BC" and section "AB"
  // with item "C" would share a key.
  return name + '\n' + LowerAscii(sec) + '\n' + LowerAscii(item);
}

void TIniReadOrder::ReportBadValue(const std::string& order, const std::string& sec, const std::string& item,
                                   const std::string& why, const std::optional<std::string>& valueInUse) {
  TOneReadOrder* resolved = FindReadOrder(order);
  if (!resolved) return;
  // Walks the locations as ReadString does, so the place reported is the one that supplied the
  // value. If no location holds the item, nothing is reported or repaired.
  for (const auto& location : resolved->Snapshot()) {
    if (!location || !location->IniFile()) continue;
    TCustomIniFile& file = *location->IniFile();
    const std::string value = file.ReadString(sec, item, kMissingValue);
    if (value == kMissingValue) continue;
    const std::string key = ItemKey(order, sec, item);
    std::optional<std::string> inUse = valueInUse;
    std::string instead;
    if (inUse) {
      instead = "\"" + PrintableBytes(*inUse) + "\" is used, and takes its place when the settings are next saved.";
    } else if (auto def = FReadDefaults.find(key); def != FReadDefaults.end()) {
      inUse = def->second;
      instead =
          "the default is used: \"" + PrintableBytes(*inUse) + "\" takes its place when the settings are next saved.";
    } else {
      instead = "the default is used.";
    }
    // Queued even when this place was reported before, and a newer value in use replaces the older
    // one. The repair goes to the order, not to the place found: a bad value in the second
    // location is overridden by writing the first, which is read earlier.
    if (inUse) FRepairs[key] = TRepair{TrimText(order).empty() ? "U" : TrimText(order), sec, item, *inUse};
    const TSettingsPlace where = file.Where(sec, item);
    const std::string finding =
        where.Line > 0 ? "line " + std::to_string(where.Line) + " (" + where.Item + ")" : where.Item;
    // The value is not part of the key, so another bad value at the same place is not told again.
    if (FReported.insert("value:" + where.File + "\n" + finding).second)
      ReportReadProblem(
          {where.File,
           {{where.Line, finding + ": the value \"" + PrintableBytes(value) + "\" " + why + "; " + instead}},
           {}});
    return;
  }
}

bool TIniReadOrder::WriteLocation(TExtIniFile& location, const std::string& sec, const std::string& item,
                                  const std::string& s) {
  // True means only that nothing was thrown: a read-only location counts as written, and inside a
  // batch a failure may surface when the batch ends. The caller must have checked that the
  // location has a file.
  try {
    location.IniFile()->WriteString(sec, item, s);
    return true;
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("Cannot save the setting [" + PrintableBytes(sec) + "] " + PrintableBytes(item) + " in " +
                location.IniFile()->FileName());
  }
  return false;
}

std::string TIniReadOrder::ReadString(const std::string& order, const std::string& sec, const std::string& item,
                                      const std::string& def) {
  if (sec.empty() || item.empty()) return def;
  TOneReadOrder* resolved = FindReadOrder(order);
  if (!resolved) return def;
  // A caller passing the sentinel asks whether the item exists; that is no default and must not
  // become a repair value.
  if (def != kMissingValue) FReadDefaults[ItemKey(order, sec, item)] = def;
  auto locations = resolved->Snapshot();
  for (size_t i = 0; i < locations.size(); ++i) {
    if (!locations[i] || !locations[i]->IniFile()) continue;
    std::string value = locations[i]->IniFile()->ReadString(sec, item, kMissingValue);
    if (value == kMissingValue) continue;
    // Only locations before the one that answered collect the value. If the third answers and the
    // first has "f" but the second does not, one copy is queued, for the first. A default returned
    // for a missing item is not copied.
    for (size_t j = 0; j < i; ++j)
      if (locations[j] && locations[j]->IniFile() && locations[j]->ForceSave())
        KeepCopy(locations[j], sec, item, value);
    return value;
  }
  return def;
}

void TIniReadOrder::WriteOrder(TOneReadOrder& order, const std::string& sec, const std::string& item,
                               const std::string& s) {
  for (const auto& location : order.Snapshot()) {
    if (!location || !location->IniFile() || location->IniFile()->FileName().empty()) continue;
    // A failed write moves on to the next location. A successful one ends the loop unless WriteAll
    // is set.
    if (WriteLocation(*location, sec, item, s) && !FWriteAll) break;
  }
}

void TIniReadOrder::KeepCopy(const std::shared_ptr<TExtIniFile>& location, const std::string& sec,
                             const std::string& item, const std::string& value) {
  // The address identifies the location reliably because the queued copy owns a share of it: it
  // cannot be freed and its address reused while the entry exists.
  const std::string key =
      std::to_string(reinterpret_cast<uintptr_t>(location.get())) + '\n' + LowerAscii(sec) + '\n' + LowerAscii(item);
  if (auto at = FCopyIndex.find(key); at != FCopyIndex.end()) {
    // A newer value takes over the waiting entry and its position, so an item is written once per
    // location.
    FCopies[at->second].Value = value;
    return;
  }
  // The size before push_back is the index of the new entry, so this line has to come first.
  FCopyIndex.emplace(key, FCopies.size());
  FCopies.push_back({location, sec, item, value});
}

void TIniReadOrder::WriteCopies() {
  if (FCopies.empty()) return;
  std::vector<TCopy> copies;
  // Emptied before writing, since a failure can run a handler that writes through this store and
  // comes back here. The index refers to positions in the old list and is cleared with it.
  copies.swap(FCopies);
  FCopyIndex.clear();
  TRepairBatch batch(*this);
  for (const TCopy& copy : copies)
    if (copy.Location && copy.Location->IniFile()) WriteLocation(*copy.Location, copy.Section, copy.Item, copy.Value);
}

void TIniReadOrder::WriteRepairs() {
  // A failed repair can run a handler that calls WriteString again; the flag stops that inner call
  // from starting a second round.
  if (FWritingRepairs || FRepairs.empty()) return;
  FWritingRepairs = true;
  std::map<std::string, TRepair> repairs;
  repairs.swap(FRepairs);
  for (const auto& [key, repair] : repairs) {
    // An exception ends only its own repair: the others still go out and the flag is reset. The
    // queue was already emptied, so a failed repair is not tried again.
    try {
      if (TOneReadOrder* order = FindReadOrder(repair.Order))
        WriteOrder(*order, repair.Section, repair.Item, repair.Value);
    } catch (...) {
    }
  }
  FWritingRepairs = false;
}

void TIniReadOrder::WriteString(const std::string& order, const std::string& sec, const std::string& item,
                                const std::string& s) {
  if (sec.empty() || item.empty() || TrimText(order) == "-") return;
  // The caller's own value wins over a value in use still to be written; the others go out with this save, all
  // of them in one rewrite of each file (a start that found a dozen bad values rewrites its file once).
  FRepairs.erase(ItemKey(order, sec, item));
  std::optional<TRepairBatch> batch;
  // A batch is opened only when queued values go along. It closes on return, after the caller's
  // own value has joined it, and reports its failures then.
  if ((!FRepairs.empty() && !FWritingRepairs) || !FCopies.empty()) batch.emplace(*this);
  // The values reads collected go first: a caller's own write of one of them comes after it and wins.
  WriteCopies();
  WriteRepairs();
  // Resolved only after the queued values are written, because their error reports may clear the
  // cache and leave an earlier pointer dangling.
  TOneReadOrder* resolved = FindReadOrder(order);
  if (!resolved) return;
  WriteOrder(*resolved, sec, item, s);
}

TIniReadOrder::TRepairBatch::TRepairBatch(TIniReadOrder& store) : FStore(store) {
  BeginSettingsStoreBatches();
}

TIniReadOrder::TRepairBatch::~TRepairBatch() {
  // Reporting runs handlers that may throw, and an exception must not leave a destructor.
  try {
    for (const std::string& error : EndSettingsStoreBatches()) FStore.ReportError(error);
  } catch (...) {
  }
}

// Both stores are opened and ended in pairs to keep their nesting equal, so each call needs one
// matching EndSettingsStoreBatches.
void BeginSettingsStoreBatches() {
  RegistryBeginBatch();
  IniBeginBatch();
}

std::vector<std::string> EndSettingsStoreBatches() {
  // Failures come back as texts, so registry errors do not keep the ini batch from being ended;
  // they are simply listed first.
  std::vector<std::string> errors = RegistryEndBatch();
  for (std::string& error : IniEndBatch()) errors.push_back(std::move(error));
  return errors;
}

std::vector<std::string> CommitSettingsStoreBatches() {
  std::vector<std::string> errors = RegistryCommitBatch();
  for (std::string& error : IniCommitBatch()) errors.push_back(std::move(error));
  return errors;
}

}  // namespace tidewell
