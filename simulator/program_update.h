#pragma once

// Checking for a newer program and installing it, without the windows: the weekly schedule, the version
// description "VersionInfo.json" and the package "Tidewell.dat" fetched from the update folder over verified
// TLS, and the installation of the package into the program's folder.
//
// Threads: StartUpdateCheck, CheckAnswered and UpdateInstalled run on the GUI thread; the loader's events run on
// its thread and reach the GUI through the host's two posts (messages 1124 and 1125) and the progress window,
// which may be called from any thread.

#include "foundation/date_time.h"
#include "foundation/version.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

class TInternetFileLoader;

// ---- The weekly schedule ("NextUpdateCheckTime", read order "F", section "Common", local days)

// -1: never by itself; missing or 0: the first start writes now + 7 days and does not check; a time that has
// passed: due.
bool IsUpdateCheckDue(TDateTime NowLocal);
// Writes now + 7 days.
void ScheduleNextUpdateCheck(TDateTime NowLocal);

// ---- The answer

enum TUpdateCheckResult : int { ucUpToDate = 0, ucNewerAvailable = 1, ucCheckFailed = 2 };

// The description's verdict: failed when it did not load, is not JSON or has no "SimulatorVersion" text;
// newer when the program's own version is older than it (Update then holds it). A description that fails says
// why in Why ("not JSON", ...).
int UpdateCheckResultOf(bool Loaded, const std::vector<uint8_t>& Description, const TVersion& Own, TVersion& Update,
                        std::string* Why = nullptr);

// What the 1124 handler shows.
struct TUpdateAnswer {
  std::string Text;
  bool YesNo = false;  // Yes and No, else OK
  bool Show = false;   // shown only when the user asked, or a newer version is there
};
// Why: for a failed check, the reason, shown on a line of its own below "Tidewell update could not be checked".
TUpdateAnswer UpdateCheckAnswer(int Result, const TVersion& Update, bool UserRequest, const std::string& Why = "");

// ---- Installation

// The user's Downloads folder, the first that exists of: $XDG_DOWNLOAD_DIR; the folder XDG_DOWNLOAD_DIR names in
// the desktop's user-dirs.dirs ($XDG_CONFIG_HOME, default ~/.config; "$HOME/..." or an absolute path, quoted or
// not); ~/Downloads. Else the per-user data folder.
std::filesystem::path UpdateDownloadsFolder();

// Installs the package: every entry but the program file goes into Folder (sub-folders made), the program file
// (the entry named ProgramName, the last one when several) replaces Folder/ProgramName, the old one kept as
// ProgramName + "_old" (replacing an earlier one). Every entry is checked first: an absolute name, a ".."
// component, a stored link or a damaged entry (CRC) installs nothing; everything is written to a staging folder
// beside the program and moved into place only when all of it is out. False with the reason in Why when
// nothing could be installed or the program file is missing (the other entries are then in place).
bool InstallUpdateFromZip(const std::filesystem::path& Zip, const std::filesystem::path& Folder,
                          const std::string& ProgramName, std::string* Why = nullptr);

// ---- The flow

class IProgramUpdateHost {
 public:
  virtual ~IProgramUpdateHost() = default;
  // Message 1124 with the check's result; 1125 with whether an update was installed.
  virtual void PostCheckResult(int Result) = 0;
  virtual void PostUpdateInstalled(bool Installed) = 0;
  // The progress window (any thread).
  virtual void StartProgress(const std::string& Msg, const std::string& Title, int64_t Count) = 0;
  // False when the user cancelled.
  virtual bool Progress(int64_t Count) = 0;
  virtual void SetProgressMsg(const std::string& Msg) = 0;
  virtual void EndProgressError(const std::string& Msg, uint32_t CloseDelayMs) = 0;
};

class TProgramUpdate {
 public:
  // WebFolder: the update folder's address ending in "/Apps/Tidewell/" (empty: no update folder: every check
  // fails). ProgramFile: the running program.
  TProgramUpdate(IProgramUpdateHost& Host, std::string WebFolder, TVersion Own, std::filesystem::path ProgramFile,
                 std::filesystem::path DownloadsFolder = UpdateDownloadsFolder());
  ~TProgramUpdate();

  // GUI thread. The description is fetched; the answer comes as PostCheckResult. Asked by the user while a check
  // is under way, that check's answer is the user's (shown); during a download nothing happens.
  void StartUpdateCheck(bool UserRequest);
  bool UserUpdateCheckRequest() const { return FUserRequest; }
  // Why the last check failed, for the user: no update folder in this build, the network's or the server's
  // answer, or a description that is not one. Read on the GUI thread once the result has been posted.
  const std::string& CheckFailure() const { return FCheckFailure; }
  bool Busy() const { return FLoader != nullptr; }
  const TVersion& UpdateVersion() const { return FUpdateVersion; }

  // The 1124 handler after its dialog: Yes (only for a newer version) starts the download; otherwise the loader
  // is freed. Schedules the next check. True when the run-start delay must be armed now (a check of the start-up
  // schedule that ends without a download).
  bool CheckAnswered(int Result, bool Yes, TDateTime NowLocal);
  // The 1125 handler: frees the loader; true when the program is to restart.
  bool UpdateInstalled(bool Installed);
  // The download under way was accepted from a check of the start-up schedule, which held the run-start delay
  // back: when the update does not take over (it failed, or the new program did not start), the delay is armed.
  // Read before UpdateInstalled.
  bool DownloadHoldsRunStartDelay() const { return FDownloadHoldsDelay; }

  std::filesystem::path PartFile() const { return FDownloads / "Tidewell.part"; }
  std::filesystem::path ZipFile() const { return FDownloads / "Tidewell.zip"; }

  static constexpr const char* UploadingMsg = "Uploading Tidewell update";
  static constexpr const char* UploadingTitle = "Uploading progress";

 private:
  std::string DescriptionAddress() const;
  void VersionInfoLoaded(bool Ok);
  void UpdateDownloadStart(int64_t Size);
  void UpdateDownloadProgress(int64_t Count);
  void UpdateDownloaded(bool Ok);

  IProgramUpdateHost& FHost;
  std::string FWebFolder;
  TVersion FOwn;
  std::filesystem::path FProgramFile;
  std::filesystem::path FDownloads;
  std::unique_ptr<TInternetFileLoader> FLoader;
  TVersion FUpdateVersion;
  std::string FCheckFailure;
  bool FUserRequest = false;
  // The check under way was started by the start-up schedule.
  bool FFromSchedule = false;
  // The package is being fetched (from Yes until the 1125 handler).
  bool FDownloading = false;
  bool FDownloadHoldsDelay = false;
};

}  // namespace tidewell
