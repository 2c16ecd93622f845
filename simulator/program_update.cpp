#include "simulator/program_update.h"

#include "foundation/help_file.h"
#include "foundation/settings.h"
#include "foundation/zip_reader.h"
#include "node/internet_file_loader.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace tidewell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScheduleOrder = "F";
constexpr const char* kScheduleSection = "Common";
constexpr const char* kScheduleItem = "NextUpdateCheckTime";
constexpr double kCheckEveryDays = 7;

constexpr const char* kInstallFailed =
    "Could not install Tidewell update.\n\rInstall it manually from Tidewell.zip on Downloads.";
constexpr const char* kZipWriteFailed =
    "Tidewell update upload failed.\n\rCould not write Tidewell.zip to Downloads.";
constexpr const char* kDownloadFailed = "Tidewell update failed!";
constexpr const char* kInstalling = "Tidewell update uploaded succesfully.\n\rInstalling update.";

bool ReadFile(const fs::path& p, std::vector<uint8_t>& out) {
  const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      const ssize_t n = read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

bool WriteFile(const fs::path& p, const std::vector<uint8_t>& data) {
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

// An entry name that stays inside the folder it is extracted to: relative, no "..", no empty or "." parts
// that could hide either.
bool SafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    // A folder entry ends in '/', which leaves one empty last part.
    if (part == ".." || part == "." || (part.empty() && end != name.size())) return false;
    start = end + 1;
  }
  return true;
}

// The start of what a server sent, for a message: its first line, at most 80 characters, anything that is not
// printable ASCII shown as '?'.
std::string AnswerStart(const std::vector<uint8_t>& data) {
  std::string text;
  for (uint8_t c : data) {
    if (c == '\r' || c == '\n' || text.size() >= 80) break;
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (text.size() >= 80) text += "...";
  return text;
}

void SetError(std::string* Why, const std::string& text) {
  if (Why) *Why = text;
}

}  // namespace

// ---- Schedule

bool IsUpdateCheckDue(TDateTime NowLocal) {
  const double next = ReadSettingFloat(kScheduleOrder, kScheduleSection, kScheduleItem, 0);
  if (next < 0) return false;
  if (next == 0) {
    ScheduleNextUpdateCheck(NowLocal);
    return false;
  }
  return NowLocal > next;
}

void ScheduleNextUpdateCheck(TDateTime NowLocal) {
  // The general form with 15 significant digits: the time of day is kept, not rounded to a few hours.
  WriteSettingFloat(kScheduleOrder, kScheduleSection, kScheduleItem, NowLocal + kCheckEveryDays, -1);
}

// ---- Answer

int UpdateCheckResultOf(bool Loaded, const std::vector<uint8_t>& Description, const TVersion& Own, TVersion& Update,
                        std::string* Why) {
  const auto fail = [Why](const char* why) {
    if (Why) *Why = why;
    return ucCheckFailed;
  };
  if (!Loaded) return fail("it did not load");
  const auto json = nlohmann::json::parse(Description.begin(), Description.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return fail("it is not a JSON object");
  const auto it = json.find("SimulatorVersion");
  if (it == json.end() || !it->is_string() || it->get<std::string>().empty())
    return fail("it has no \"SimulatorVersion\" text");
  Update = TVersion(it->get<std::string>());
  return Own.IsOlder(Update) ? ucNewerAvailable : ucUpToDate;
}

TUpdateAnswer UpdateCheckAnswer(int Result, const TVersion& Update, bool UserRequest, const std::string& Why) {
  TUpdateAnswer a;
  switch (Result) {
    case ucUpToDate:
      a.Text = "Tidewell is up to date";
      break;
    case ucNewerAvailable:
      a.Text = "Newer Tidewell version " + Update.GetAsString() + " is available" + "\n\r" +
               "Do you want to download and install it now?";
      a.YesNo = true;
      break;
    default:
      a.Text = "Tidewell update could not be checked";
      if (!Why.empty()) a.Text += "\n" + Why;
      break;
  }
  a.Show = UserRequest || Result == ucNewerAvailable;
  return a;
}

// ---- Installation

namespace {

std::string EnvText(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? std::string(v) : std::string();
}

// A folder a user-dirs line names, as the desktop reads it: a double-quoted value (a backslash takes the next
// character as it is) or a bare word, either "$HOME" followed by the rest of the path or an absolute path.
// Nothing for any other value (the file allows no relative paths).
std::optional<fs::path> UserDirsLineFolder(std::string_view Value, const fs::path& Home) {
  std::string text;
  if (!Value.empty() && Value.front() == '"') {
    size_t i = 1;
    for (; i < Value.size() && Value[i] != '"'; ++i) {
      if (Value[i] == '\\' && i + 1 < Value.size()) ++i;
      text += Value[i];
    }
    if (i >= Value.size()) return std::nullopt;  // no closing quote
  } else {
    text = std::string(Value.substr(0, Value.find_first_of(" \t#")));
  }
  for (const std::string_view home : {std::string_view("$HOME"), std::string_view("${HOME}")})
    if (text.compare(0, home.size(), home) == 0 && (text.size() == home.size() || text[home.size()] == '/')) {
      if (Home.empty()) return std::nullopt;
      return fs::path(Home.string() + text.substr(home.size()));
    }
  if (text.empty() || text.front() != '/') return std::nullopt;
  return fs::path(text);
}

// The Downloads folder the desktop's user-dirs file names (the last XDG_DOWNLOAD_DIR line counts, as when the
// shell reads it); nothing without the file or the line.
std::optional<fs::path> UserDirsDownloadFolder(const fs::path& Home) {
  fs::path config(EnvText("XDG_CONFIG_HOME"));
  // A relative XDG_CONFIG_HOME is not valid and counts as unset.
  if (config.empty() || config.is_relative()) {
    if (Home.empty()) return std::nullopt;
    config = Home / ".config";
  }
  std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
  std::optional<fs::path> found;
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  for (std::string line; std::getline(in, line);) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.substr(0, kKey.size()) != kKey) continue;
    if (auto folder = UserDirsLineFolder(l.substr(kKey.size()), Home)) found = std::move(folder);
  }
  return found;
}

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

fs::path UpdateDownloadsFolder() {
  const fs::path home(EnvText("HOME"));
  // A folder exported for this session, then the desktop's setting, then the usual place; each only when it is
  // there (a package cannot be written into a folder that is not).
  if (const fs::path exported(EnvText("XDG_DOWNLOAD_DIR")); IsFolder(exported)) return exported;
  if (const auto desktop = UserDirsDownloadFolder(home); desktop && IsFolder(*desktop)) return *desktop;
  if (!home.empty() && IsFolder(home / "Downloads")) return home / "Downloads";
  return UserAppDataFolder();
}

bool InstallUpdateFromZip(const fs::path& Zip, const fs::path& Folder, const std::string& ProgramName,
                          std::string* Why) {
  try {
    std::vector<uint8_t> bytes;
    if (!ReadFile(Zip, bytes)) {
      SetError(Why, "the package cannot be read");
      return false;
    }
    TZipReader zip;
    zip.Open(bytes);
    // Every name is checked before anything is written.
    int program = -1;
    for (size_t i = 0; i < zip.Count(); ++i) {
      const TZipReader::TEntry& e = zip.Entry(i);
      if (!SafeEntryName(e.Name)) {
        SetError(Why, "the package holds an entry outside its folder: " + e.Name);
        return false;
      }
      if (e.IsSymbolicLink()) {
        SetError(Why, "the package holds a link: " + e.Name);
        return false;
      }
      if (e.Name == ProgramName) program = static_cast<int>(i);
    }
    if (access(Folder.c_str(), W_OK) != 0) {
      SetError(Why, "the program folder cannot be written: " + Folder.string());
      return false;
    }

    // Everything out into a staging folder beside the program first; a damaged entry stops here.
    std::string pattern = (Folder / ".tidewell-update-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      SetError(Why, "no staging folder in " + Folder.string());
      return false;
    }
    const fs::path staging(pattern);
    struct TCleanup {
      fs::path p;
      ~TCleanup() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } cleanup{staging};
    std::vector<std::string> files, folders;
    for (size_t i = 0; i < zip.Count(); ++i) {
      const TZipReader::TEntry& e = zip.Entry(i);
      if (e.Name.back() == '/') {
        fs::create_directories(staging / e.Name);
        folders.push_back(e.Name);
        continue;
      }
      // Several entries of the program file: the last one counts.
      if (e.Name == ProgramName && static_cast<int>(i) != program) continue;
      const fs::path target = staging / e.Name;
      fs::create_directories(target.parent_path());
      if (!WriteFile(target, zip.Read(i))) {
        SetError(Why, "cannot write " + e.Name);
        return false;
      }
      files.push_back(e.Name);
    }

    // Into place: the package's folders (an empty one too), the other files, then the program through "Temp".
    for (const std::string& name : folders) fs::create_directories(Folder / name);
    for (const std::string& name : files) {
      if (name == ProgramName) continue;
      const fs::path target = Folder / name;
      fs::create_directories(target.parent_path());
      fs::rename(staging / name, target);
    }
    if (program < 0) {
      SetError(Why, "the package holds no " + ProgramName);
      return false;
    }
    const fs::path current = Folder / ProgramName;
    const fs::path old = Folder / (ProgramName + "_old");
    const fs::path temp = Folder / "Temp" / ProgramName;
    fs::create_directories(temp.parent_path());
    fs::rename(staging / ProgramName, temp);
    // The new program keeps the old one's permissions (executable), or gets the usual ones for a program.
    std::error_code ec;
    const auto perms = fs::exists(current, ec) ? fs::status(current).permissions()
                                               : fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                     fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(temp, perms, ec);
    fs::remove(old, ec);
    if (fs::exists(current)) {
      fs::rename(current, old, ec);
      if (ec) {
        SetError(Why, "cannot move the running program aside: " + ec.message());
        return false;
      }
    }
    fs::rename(temp, current, ec);
    if (ec) {
      // Put the old program back rather than leave none.
      std::error_code back;
      fs::rename(old, current, back);
      SetError(Why, "cannot move the new program into place: " + ec.message());
      return false;
    }
    fs::remove(temp.parent_path(), ec);  // "Temp" when it is empty now
    return true;
  } catch (const std::exception& e) {
    SetError(Why, e.what());
    return false;
  }
}

// ---- Flow

TProgramUpdate::TProgramUpdate(IProgramUpdateHost& Host, std::string WebFolder, TVersion Own, fs::path ProgramFile,
                               fs::path DownloadsFolder)
    : FHost(Host),
      FWebFolder(std::move(WebFolder)),
      FOwn(std::move(Own)),
      FProgramFile(std::move(ProgramFile)),
      FDownloads(std::move(DownloadsFolder)) {}

TProgramUpdate::~TProgramUpdate() = default;

void TProgramUpdate::StartUpdateCheck(bool UserRequest) {
  if (FLoader) {
    // A check under way (the weekly one at start-up) answers the user as well; a download is no check.
    if (UserRequest && !FDownloading) FUserRequest = true;
    return;
  }
  FUserRequest = UserRequest;
  FFromSchedule = !UserRequest;
  FCheckFailure.clear();
  if (FWebFolder.empty()) {
    FCheckFailure = "This build of Tidewell has no update folder to check (it is given when the program is built).";
    FHost.PostCheckResult(ucCheckFailed);
    return;
  }
  FLoader = std::make_unique<TInternetFileLoader>();
  FLoader->SetOnEndUpload([this](const std::string&, bool ok) { VersionInfoLoaded(ok); });
  if (!FLoader->StartLoadFile(DescriptionAddress(), "")) {
    FCheckFailure = "The download of " + DescriptionAddress() + " could not be started.";
    FHost.PostCheckResult(ucCheckFailed);
  }
}

std::string TProgramUpdate::DescriptionAddress() const {
  return FWebFolder + "VersionInfo.json";
}

void TProgramUpdate::VersionInfoLoaded(bool Ok) {
  const std::vector<uint8_t> data = Ok ? FLoader->GetFileData() : std::vector<uint8_t>{};
  TVersion update;
  std::string why;
  const int result = UpdateCheckResultOf(Ok, data, FOwn, update, &why);
  FUpdateVersion = update;
  if (!Ok)
    FCheckFailure = DescriptionAddress() + " could not be fetched: " + FLoader->LastError() + ".";
  else if (result == ucCheckFailed)
    FCheckFailure = "The server's answer for " + DescriptionAddress() + " is no version description: " + why +
                    (data.empty() ? std::string(" (it is empty).") : "; it begins \"" + AnswerStart(data) + "\".");
  FHost.PostCheckResult(result);
}

bool TProgramUpdate::CheckAnswered(int Result, bool Yes, TDateTime NowLocal) {
  // The start-up schedule's check held the run-start delay back, also when the user asked as well meanwhile.
  const bool fromSchedule = FFromSchedule;
  FUserRequest = false;
  FFromSchedule = false;
  ScheduleNextUpdateCheck(NowLocal);
  if (Result == ucNewerAvailable && Yes && FLoader) {
    FHost.StartProgress(UploadingMsg, UploadingTitle, 5000000);
    FLoader->SetOnStartUpload([this](int64_t size) { UpdateDownloadStart(size); });
    FLoader->SetOnUpload([this](int64_t count) { UpdateDownloadProgress(count); });
    FLoader->SetOnEndUpload([this](const std::string&, bool ok) { UpdateDownloaded(ok); });
    std::error_code ec;
    fs::create_directories(FDownloads, ec);
    if (FLoader->StartLoadFile(FWebFolder + "Tidewell.dat", PartFile().string())) {
      FDownloading = true;
      FDownloadHoldsDelay = fromSchedule;
      return false;
    }
    FHost.EndProgressError(kDownloadFailed, 10000);
  }
  FLoader.reset();
  return fromSchedule;
}

void TProgramUpdate::UpdateDownloadStart(int64_t Size) {
  FHost.StartProgress(UploadingMsg, UploadingTitle, Size > 0 ? Size : 5000000);
}

void TProgramUpdate::UpdateDownloadProgress(int64_t Count) {
  // Cancel in the progress window gives the download up; it then ends as failed.
  if (!FHost.Progress(Count)) FLoader->Cancel();
}

void TProgramUpdate::UpdateDownloaded(bool Ok) {
  bool installed = false;
  std::error_code ec;
  if (Ok) {
    const fs::path zip = ZipFile();
    fs::remove(zip, ec);
    fs::rename(PartFile(), zip, ec);
    if (!ec) {
      FHost.SetProgressMsg(kInstalling);
      installed = InstallUpdateFromZip(zip, FProgramFile.parent_path(), FProgramFile.filename().string());
      if (!installed) FHost.EndProgressError(kInstallFailed, 15000);
    } else {
      FHost.EndProgressError(kZipWriteFailed, 15000);
    }
  } else {
    fs::remove(PartFile(), ec);
    FHost.EndProgressError(kDownloadFailed, 10000);
  }
  FHost.PostUpdateInstalled(installed);
}

bool TProgramUpdate::UpdateInstalled(bool Installed) {
  FLoader.reset();
  FDownloading = false;
  FDownloadHoldsDelay = false;
  return Installed;
}

}  // namespace tidewell
