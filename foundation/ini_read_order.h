#pragma once

// The settings store: read orders over registry keys and ini files.
//
// A read order is a short name ("U") that expands through macro variables (TkMacroVarList) into a list of
// locations separated by ';'. Each location is a registry key (its text has "HK" at the first or second
// character) or an ini file path, optionally followed by '|' and one option letter:
//   "n"  no location when the file does not exist / the key cannot be opened;
//   "r"  read-only: writes are dropped;
//   "f"  a value read from a later location of the order is written back here.
// A read takes the value from the first location that has the item; a write goes to the first location (or, with
// WriteAll, to every one). Most callers use the free functions of foundation/settings.h.
//
// Registry paths keep '\' as separator; a location naming a file is turned into a file path ('/') only when the
// file is opened. Registry locations are compared without regard to case, file locations exactly (Linux file
// names are case-sensitive).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/macro_vars.h"
#include "platform/registry.h"

namespace tidewell {

// The missing-value sentinel: a location is asked for an item with this default, and getting it back means the
// item is absent there (so a stored value of exactly "§" reads as absent).
inline constexpr const char* kMissingValue = "\xC2\xA7";

// Where a user finds an item: the file (an ini file, or the file behind the registry; empty when there is none),
// the 1-based line of an ini file (0 where there are no lines), and the item in the file's own terms ("[Sec] item"
// in an ini file, "key HKEY_...\Sec, value item" in the registry).
struct TSettingsPlace {
  std::string File;
  int Line = 0;
  std::string Item;
};

// One report of what the store found on reading that cannot be used as written: the file it is in (empty when
// there is none) and what was found there, each finding with its line (0 where the file has no lines). `Text` is
// the report as it reads on its own, the file named at its head; the report reads as that text where a text is
// wanted.
struct TSettingsProblem {
  struct TFinding {
    int Line = 0;
    std::string Text;      // "line 3 \"B=x\" holds ...", "line 4 ([S] C): the value ...", "key ..., value C: ..."
    bool Binary = false;   // a line of binary bytes: a run of them is told as one
    bool NotRead = false;  // a line not read: its setting keeps its default
  };
  std::string File;
  std::vector<TFinding> Findings;
  std::string Text;
  operator const std::string&() const { return Text; }
};
// The text of reports told together (one box): each file named once, at the head of its findings, which are listed
// in line order, a run of binary lines as one.
std::string SettingsProblemsText(const std::vector<TSettingsProblem>& problems);

// One opened location's file object: an ini file or a registry key read and written like an ini file.
class TCustomIniFile {
 public:
  virtual ~TCustomIniFile() = default;
  virtual std::string ReadString(const std::string& section, const std::string& item, const std::string& def) = 0;
  // Writes the value; read-only locations drop it. Raises std::runtime_error with the reason when it fails.
  virtual void WriteString(const std::string& section, const std::string& item, const std::string& value) = 0;
  // Where a user finds the item: the file and line, or the registry file and key.
  virtual TSettingsPlace Where(const std::string& section, const std::string& item) const = 0;
  const std::string& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }

 protected:
  std::string FFileName;
  bool FReadOnly = false;
};

// An ini file (private-profile behaviour, platform/ini_file.h).
class TkLocalIniFile : public TCustomIniFile {
 public:
  TkLocalIniFile(const std::string& fileName, bool readOnly);
  std::string ReadString(const std::string& section, const std::string& item, const std::string& def) override;
  void WriteString(const std::string& section, const std::string& item, const std::string& value) override;
  TSettingsPlace Where(const std::string& section, const std::string& item) const override;
};

// A registry key: a section is a sub-key, an item a string value in it.
class TkRegistryIniFile : public TCustomIniFile {
 public:
  // Opens the key below the root without creating it (OpenOK tells whether it exists).
  TkRegistryIniFile(TRegistryRoot root, const std::string& keyPath, bool readOnly);
  std::string ReadString(const std::string& section, const std::string& item, const std::string& def) override;
  // The first write creates the key; when that fails the write raises like any other failed write.
  void WriteString(const std::string& section, const std::string& item, const std::string& value) override;
  TSettingsPlace Where(const std::string& section, const std::string& item) const override;
  bool OpenOK() const { return FOpenOK; }
  TRegistryRoot Root() const { return FKey; }

 private:
  std::string SectionKey(const std::string& section) const;
  TRegistryRoot FKey;
  bool FOpenForWrite = false;
  bool FOpenOK = false;
};

// One opened location: its file object (none for an "n" location that is absent) and the "f" option.
class TExtIniFile {
 public:
  TExtIniFile(std::unique_ptr<TCustomIniFile> iniFile, bool forceSave)
      : FIniFile(std::move(iniFile)), FForceSave(forceSave) {}
  TCustomIniFile* IniFile() const { return FIniFile.get(); }
  bool ForceSave() const { return FForceSave; }

 private:
  std::unique_ptr<TCustomIniFile> FIniFile;
  bool FForceSave;
};

// One resolved order: its locations in order, each named by its location text. The locations belong to the
// store's cache; the order only refers to them.
class TOneReadOrder {
 public:
  void Add(const std::string& name, std::shared_ptr<TExtIniFile> location);
  int Count() const { return static_cast<int>(FItems.size()); }
  // nullptr outside the list.
  TExtIniFile* GetOrder(int index) const;
  void SetOrder(int index, std::shared_ptr<TExtIniFile> location);
  bool Holds(const std::string& name) const;
  const std::string& Name(int index) const { return FItems[static_cast<size_t>(index)].first; }
  std::vector<std::shared_ptr<TExtIniFile>> Snapshot() const;

 private:
  std::vector<std::pair<std::string, std::shared_ptr<TExtIniFile>>> FItems;
};

// The cache of opened locations, sorted by location.
class TIniList {
 public:
  void Add(const std::string& key, std::shared_ptr<TExtIniFile> location);
  std::shared_ptr<TExtIniFile> Find(const std::string& key) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  // nullptr outside the list.
  TExtIniFile* GetIni(int index) const;
  void Clear() { FItems.clear(); }

 private:
  std::map<std::string, std::shared_ptr<TExtIniFile>> FItems;
};

class TIniReadOrder {
 public:
  // The variable list and the default variables (see the .cpp); "%COMPANY%" is taken from GlobalIniReadOrder()
  // when that exists.
  TIniReadOrder();
  virtual ~TIniReadOrder();
  TIniReadOrder(const TIniReadOrder&) = delete;
  TIniReadOrder& operator=(const TIniReadOrder&) = delete;

  bool WriteAll() const { return FWriteAll; }
  virtual void SetWriteAll(bool value) { FWriteAll = value; }
  bool CreateLocalIni() const { return FCreateLocalIni; }
  void SetCreateLocalIni(bool value);
  bool StopShowingErrors() const { return FStopShowingErrors; }
  void SetStopShowingErrors(bool value) { FStopShowingErrors = value; }
  const std::string& LastErrorMessage() const { return FLastErrorMessage; }
  // How many write errors (and orders that do not settle) were reported this run: a save that moved it failed.
  int ErrorCount() const { return FErrorCount; }
  void SetLastErrorMessage(const std::string& value) { FLastErrorMessage = value; }
  TkMacroVarList& Vars() { return FVars; }

  // Fired after every write error (and every read order that does not settle), with the store as sender.
  std::function<void(TIniReadOrder& sender)> OnWriteError;

  // A save pass: the writes the program makes in one go (closing, "Save settings as", OK in a window). Within a
  // pass at most one write error is asked about ("... Stop showing errors?"); the others are recorded and
  // passed to OnWriteError. The pass ends here: the user interface ends it when the program is back in its
  // event loop, so the next failed save asks again (unless the user chose to stop the questions).
  void EndSavePass() {
    if (!FFinalPass) FAskedThisPass = false;
  }
  // The program is closing: every write from here to its end is one pass (a question already asked in the
  // present pass counts for it).
  void BeginFinalSavePass() { FFinalPass = true; }
  // A value that a read finds in a later location of an order is copied into the earlier locations that collect
  // what is read ("f": an options file), but not at once: a start reads hundreds of them, and a rewrite of the
  // file for each took seconds. The copies wait for the next write through the store, this call or the store's
  // end, and go out together in the order they were read: one rewrite of each file.
  void WriteCopies();
  // Every write error reported since the program began closing, in order: what the closing could not save.
  const std::vector<std::string>& FinalPassErrors() const { return FFinalPassErrors; }
  // A write that failed after the fact: the registry and ini stores write a save pass's values when the pass
  // ends, and what they could not write is reported here, as a failed write is reported (question,
  // LastErrorMessage, OnWriteError).
  void ReportWriteError(const std::string& text) { ReportError(text); }

  // Reports, once per run and location, a value that its setting cannot hold: where the value was read from
  // (file and line, or registry file and key), the value, `why`, and what is used instead. The report goes to the
  // settings problem handler (SetSettingsProblemHandler) and into ReadProblems.
  // From then on the setting holds the value in use: the next write through this store (the program's next save,
  // whatever it writes) writes that value into the order, unless the caller writes the item itself first, so that
  // the next start reads it and tells nothing. The value in use is `valueInUse`, or else the default the caller
  // gave when it last read the item through ReadString; without either nothing is written and the report says
  // that the default is used.
  void ReportBadValue(const std::string& order, const std::string& sec, const std::string& item, const std::string& why,
                      const std::optional<std::string>& valueInUse = std::nullopt);
  // Every problem reported on reading this run (damaged ini files with their lines, values a setting cannot
  // hold), in order.
  const std::vector<std::string>& ReadProblems() const { return FReadProblems; }

  // Reads or sets a variable; a new name or a different value drops every resolved order and opened location.
  std::string GetValue(const std::string& name) const { return FVars.GetValue(name); }
  void SetValue(const std::string& name, const std::string& value) { FVars.SetValue(name, value); }

  virtual void ClearCache();
  // nullptr for "-"; the name is trimmed and an empty name means "U". Order names are compared exactly, like the
  // variables they name ("u" and "U" are different orders).
  virtual TOneReadOrder* FindReadOrder(const std::string& name);
  virtual void ClearOrders();
  virtual void MacroChanged();
  // Applies an override file ("kini.ini"): section "IniReadOrder" keys "WriteAll" and "CreateLocalIni", and every
  // entry of section "IniReadOrderVars" as a variable.
  virtual void ReadReplace(const std::string& ininame);
  virtual void RefreshLocalDirectory();
  virtual std::string ReadString(const std::string& order, const std::string& sec, const std::string& item,
                                 const std::string& def);
  virtual void WriteString(const std::string& order, const std::string& sec, const std::string& item,
                           const std::string& s);

 private:
  std::shared_ptr<TExtIniFile> OpenLocation(const std::string& location);
  bool WriteLocation(TExtIniFile& location, const std::string& sec, const std::string& item, const std::string& s);
  void ReportError(const std::string& text);
  void ReportReadProblem(TSettingsProblem problem);
  // The lines of an ini file that cannot be read, reported the first time the file is opened this run.
  void ReportFileProblems(const TCustomIniFile& file);
  void WriteOrder(TOneReadOrder& order, const std::string& sec, const std::string& item, const std::string& s);
  // Writes the values in use of the settings reported as bad (ReportBadValue) that no caller has written since.
  void WriteRepairs();
  // Keeps a value read from a later location of an order for an earlier location that collects what is read
  // ("f") until WriteCopies.
  void KeepCopy(const std::shared_ptr<TExtIniFile>& location, const std::string& sec, const std::string& item,
                const std::string& value);
  // The key under which an item of an order is remembered: the order as FindReadOrder names it, section and item
  // without regard to case.
  static std::string ItemKey(const std::string& order, const std::string& sec, const std::string& item);

  struct TRepair {
    std::string Order, Section, Item, Value;
  };
  // The store batches a write and the repairs it carries are made in; its end reports what could not be written.
  class TRepairBatch {
   public:
    explicit TRepairBatch(TIniReadOrder& store);
    ~TRepairBatch();
    TRepairBatch(const TRepairBatch&) = delete;
    TRepairBatch& operator=(const TRepairBatch&) = delete;

   private:
    TIniReadOrder& FStore;
  };

  bool FWriteAll = false;
  std::map<std::string, std::shared_ptr<TOneReadOrder>> FOrderList;
  // The order resolved last, kept alive while its problems are reported (the report may clear the cache).
  std::shared_ptr<TOneReadOrder> FLastResolved;
  TIniList FIniCacheList;
  TkMacroVarList FVars;
  bool FCreateLocalIni = false;
  bool FStopShowingErrors = false;
  bool FShowingError = false;
  bool FAskedThisPass = false;
  bool FFinalPass = false;
  std::string FLastErrorMessage;
  int FErrorCount = 0;
  std::vector<std::string> FFinalPassErrors;
  std::vector<std::string> FReadProblems;
  std::set<std::string> FReported;  // files and values already reported
  // The default each item was last read with (ItemKey), the value in use should the item be reported as bad.
  std::map<std::string, std::string> FReadDefaults;
  // Settings reported as bad whose value in use is still to be written (ItemKey).
  std::map<std::string, TRepair> FRepairs;
  bool FWritingRepairs = false;
  struct TCopy {
    std::shared_ptr<TExtIniFile> Location;  // kept alive past a variable change that empties the cache
    std::string Section, Item, Value;
  };
  // Values read that the locations collecting them do not hold yet, in the order read; by location, section and
  // item (without regard to case) into FCopies.
  std::vector<TCopy> FCopies;
  std::map<std::string, size_t> FCopyIndex;
};

// The stores that keep the writes of a save pass until it ends: the user's registry key and the ini files (an
// options file). Nested as deep as the callers like; ending the outermost writes each file once and gives the
// failures, one text per file ("Cannot save the setting(s) ... in <file>: <reason>"). Writes of any thread made
// meanwhile join the batch.
void BeginSettingsStoreBatches();
std::vector<std::string> EndSettingsStoreBatches();
// Writes what the open batches hold now; they stay open.
std::vector<std::string> CommitSettingsStoreBatches();

// The question asked on a failed settings write: (message, error flag, message-box flags) -> answer code. The
// user-interface layer installs the program's yes/no window here (foundation/ui/yes_no_form.h); without one no
// question is asked and errors are only recorded.
using TYesNoMessageBoxHandler = std::function<int(const std::string& text, bool error, int flags)>;
void SetYesNoMessageBoxHandler(TYesNoMessageBoxHandler handler);
const TYesNoMessageBoxHandler& YesNoMessageBoxHandler();

// What the store found unreadable while reading. The user-interface layer installs a handler that shows them;
// without one they are only kept in ReadProblems.
using TSettingsProblemHandler = std::function<void(const TSettingsProblem& problem)>;
void SetSettingsProblemHandler(TSettingsProblemHandler handler);
const TSettingsProblemHandler& SettingsProblemHandler();

// Flags and answer of the "Stop showing errors?" question.
inline constexpr int kSettingsErrorBoxFlags = 0x208;
inline constexpr int kSettingsErrorStopAnswer = 14;

// Location file helpers.
// A location text as a file path: '\' (the separator of location texts) becomes '/'.
std::string NativeFilePath(std::string path);
// Name of an ini file: "." + extension alone replaces the default extension; a name holding '\' or '/' is
// returned as it is; "-" and "" become the executable's name; a missing extension is added; then the file in the
// current folder when it exists, else the one beside the executable.
std::string ResolveIniFileName(std::string name, std::string defaultExtension);
// Removes the root element ("HKLM", "HKEY_CURRENT_USER", "User"...) from the path and returns its root;
// HKEY_CURRENT_USER (path untouched) when there is none.
TRegistryRoot ParseRegistryRoot(std::string& path);
// The file is not marked read-only (a missing file counts as writable).
bool IsFileWritable(const std::string& fileName);
// Creates the folder of a file path; errors are ignored.
void ForceFileDirectory(const std::string& fileName);
// A location text naming a registry key ("HK" at its first or second character).
bool IsRegistryLocation(std::string_view path);

}  // namespace tidewell
