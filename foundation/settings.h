#pragma once

// Reading and writing persisted settings: one text per section and item, through a read order of the process-wide
// settings store (foundation/ini_read_order.h).
//
// Orders: "" means "U" (the user's registry key, an ini file named after the program in the current folder if
// there is one, the machine-wide key, the ini file beside the program); "-" means the value is not persisted.
// Example: WriteSetting("", "Units", "Speed", "kn"); ReadSetting("", "Units", "Speed", "m/s").
//
// None of these raise: a missing or unreadable value gives the default, a failed write is reported through the
// store's error path (LastErrorMessage, OnWriteError, and the "Stop showing errors?" question once the user
// interface has installed it). Calls are serialised by a lock, so any thread may use them.

#include <optional>
#include <string>
#include <vector>

namespace tidewell {

class TIniReadOrder;

// The process-wide store; nullptr before CreateGlobalIniReadOrder and after FreeGlobalIniReadOrder.
TIniReadOrder* GlobalIniReadOrder();

// Start-up: creates the store unless it exists, then applies the override file "kini.ini" (the one in the current
// folder, else the one beside the program). Shutdown: FreeGlobalIniReadOrder (which ends the final save pass
// first).
void CreateGlobalIniReadOrder();
void FreeGlobalIniReadOrder();

// The start-up's read orders: "F" = "u", "U" = "uI" and "I" = "%PROGDIR%\Tidewell.ini|r;" (the user's key, then
// a read-only ini file beside the program). With an options file (the command line's "-options") that file comes
// first, takes the writes and collects every value read from a later location: "U" = "ouI", "o" = the file's full
// path followed by "|f;" (a full path, so that a short relative name is not read letter by letter). A name holding
// the store's variables ("%PROGDIR%\x.ini") keeps them for the order to expand: it is the file they name, taken
// from the working folder only when they leave it relative.
void SetStartupReadOrders(const std::string& optionsFile);

// The file a settings file name (the command line's "-options") stands for, as the read orders take it: the
// store's variables expanded, '\' read as '/', a name still relative taken from the working folder. Empty for an
// empty name.
std::string SettingsFilePath(const std::string& name);

std::string ReadSetting(const std::string& order, const std::string& section, const std::string& item,
                        const std::string& def);
void WriteSetting(const std::string& order, const std::string& section, const std::string& item,
                  const std::string& value);

// A value read that its setting cannot hold (not a number where one belongs, out of its range, ...): reported once
// per run, naming the file and line (or registry key) it came from, the value, `why` ("is not a number") and what
// is used instead. The value in use, `valueInUse`, or else the default given to the last ReadSetting of the item,
// is what the next save writes in its place (whatever that save writes), so that the next start finds nothing to
// tell. A caller that uses another value than that default (a value clamped into range) passes it. See
// TIniReadOrder::ReportBadValue.
void ReportBadSetting(const std::string& order, const std::string& section, const std::string& item,
                      const std::string& why, const std::optional<std::string>& valueInUse = std::nullopt);

// A save pass: the writes the program makes in one go (OK in a window, a window's settings saved at close). While
// one is open, writes into the user's registry key and into ini files (the options file of "-options") are kept
// (reads see them) and each file is written once, when the outermost pass ends, however it ends (an exception
// included; within the closing program's final pass, when that ends); what cannot be written then is reported
// as a failed write is, once per file. Any thread may open one; writes of other threads made meanwhile join it.
//   { TSettingsSavePass pass; for (...) WriteSetting(...); }   // one rewrite of each file
class TSettingsSavePass {
 public:
  TSettingsSavePass();
  ~TSettingsSavePass();
  TSettingsSavePass(const TSettingsSavePass&) = delete;
  TSettingsSavePass& operator=(const TSettingsSavePass&) = delete;
};

// Ends the present save pass for the question: the next failed write may ask again (TIniReadOrder::EndSavePass).
void EndSettingsSavePass();
// The program is closing: what it still writes is one save pass, asked about once at most. Its writes into the
// registry key and ini files are kept until the final pass ends (EndFinalSettingsSavePass, or
// FreeGlobalIniReadOrder at the latest), so that a close writes each settings file once, whatever windows save as
// they go. Calling it again while the pass is open changes nothing.
void BeginFinalSettingsSavePass();
// Writes what the final pass holds so far, once the closing window has saved everything it saves; the pass stays
// open for what the program still writes as it ends (a value written as it stands leaves the file alone). Failures
// are reported as any failed write.
void CommitFinalSettingsSavePass();
// Writes what the final pass holds; failures are reported (and asked about) as any failed write. The program calls
// it while its question window can still be shown. Gives every failure reported since the final pass began
// ("Cannot save the setting(s) ... in <file>: <reason>"): what the close could not save.
std::vector<std::string> EndFinalSettingsSavePass();

// Numbers are stored with '.' as decimal separator whatever the locale. ReadSettingFloat gives the default when
// the item is absent or not a number; WriteSettingFloat writes `decimals` decimals, or the general form (15
// significant digits) when decimals is negative.
double ReadSettingFloat(const std::string& order, const std::string& section, const std::string& item, double def);
void WriteSettingFloat(const std::string& order, const std::string& section, const std::string& item, double value,
                       int decimals);

}  // namespace tidewell
