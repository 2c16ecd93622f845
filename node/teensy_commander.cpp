/*
 * Keeps a list of connected boards and uploads firmware to them by running an external loader on
 * one worker thread. A caller leaves its command in commands under FDataLock and sets NewCmdEvent;
 * Execute copies it, runs the loader, clears commands and reports through callbacks. The command
 * stays in place while the loader runs, so it doubles as the busy flag. With nothing queued, a
 * timer queues a list command, whose JSON output ParseBoardList merges into Boards. An upload
 * first passes through PrepareFirmwareFile, which unpacks the image into a temporary HEX file.
 */
#include "node/teensy_commander.h"

#include "platform/file_replace.h"

#include "foundation/date_time.h"
#include "foundation/help_file.h"
#include "foundation/stream_zip.h"
#include "foundation/text_helpers.h"
#include "foundation/version.h"
#include "node/process.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace tidewell {

namespace {

// Transfer rate the loader reaches, for the progress estimate and the upload time-out.
constexpr double kBytesPerSecond = 63700;

}  // namespace

// ---- board

std::unique_ptr<TTeensyBoard> TTeensyBoard::CreateFromJSON(const std::string& json) {
  auto board = std::make_unique<TTeensyBoard>();
  // Parsing reports errors by a discarded value instead of an exception; malformed text then
  // yields a board with its fields unset, not nullptr.
  const TJSONValue v = TJSONValue::parse(json, nullptr, false);
  if (!v.is_discarded()) board->Update(v);
  return board;
}

void TTeensyBoard::Update(const TJSONValue& element) {
  Tag = GetJSONStr(&element, "tag", "");
  SerialNumber = GetJSONStr(&element, "serial", "");
  Description = GetJSONStr(&element, "description", "");
  Model = GetJSONStr(&element, "model", "");
  // The port exactly as the loader names it: a device path must not be changed in case or prefixed.
  COMInterface.clear();
  // Interfaces are pairs of kind and port: from [["HID","a"],["Serial","/dev/ttyACM0"]] the second
  // is taken. The first "Serial" pair ends the search, even when its port is not a string.
  if (const TJSONValue* interfaces = GetJSONArray(&element, "interfaces")) {
    for (const TJSONValue& pair : *interfaces) {
      if (pair.is_array() && pair.size() >= 2 && pair[0].is_string() && pair[0].get<std::string>() == "Serial") {
        if (pair[1].is_string()) COMInterface = pair[1].get<std::string>();
        break;
      }
    }
  }
  // ActiveTime marks when the board was first seen in its current stay. Later updates keep it, and
  // an update without a tag clears it.
  Active = !Tag.empty();
  if (!Active)
    ActiveTime = 0;
  else if (ActiveTime == 0)
    ActiveTime = UtcNow();
}

// ---- commander

TTeensyCommander::TTeensyCommander() : NewCmdEvent("TTeensyCommander_Event_NewCmd_") {
  // Started in the constructor body, when every member already exists for the new thread to use.
  FThread = std::thread([this] { Execute(); });
}

// The flag is set before the event, so the woken thread sees it. The join waits for a loader still
// running until it ends or times out. Callbacks run on that thread, so none of them may destroy
// the commander.
TTeensyCommander::~TTeensyCommander() {
  FTerminated = true;
  NewCmdEvent.Set();
  if (FThread.joinable()) FThread.join();
}

// Execute copies the time-outs at the start of a pass, so a change does not affect a loader
// already running.
void TTeensyCommander::SetTimings(double listInterval, double listTimeout, double uploadExtra) {
  std::lock_guard lock(FDataLock);
  FListInterval = listInterval;
  FListTimeout = listTimeout;
  FUploadExtra = uploadExtra;
}

// The worker copies a callback under the lock and calls it after letting go, so a replaced
// callback may still run once after this returns.
void TTeensyCommander::SetOnBoardsUpdated(std::function<void()> cb) {
  std::lock_guard lock(FDataLock);
  FBoardsUpdated = std::move(cb);
}
void TTeensyCommander::SetOnStartUpload(TTBUpload cb) {
  std::lock_guard lock(FDataLock);
  FOnStartUpload = std::move(cb);
}
void TTeensyCommander::SetOnUpload(TTBUpload cb) {
  std::lock_guard lock(FDataLock);
  FOnUpload = std::move(cb);
}
void TTeensyCommander::SetOnBoardUploaded(TTBBoardUploadResult cb) {
  std::lock_guard lock(FDataLock);
  FBoardUploaded = std::move(cb);
}
void TTeensyCommander::SetOnCreateBoard(TTBCreateBoard cb) {
  std::lock_guard lock(FDataLock);
  FOnCreateBoard = std::move(cb);
}
void TTeensyCommander::SetOnDebug(TTBOnDebug cb) {
  std::lock_guard lock(FDataLock);
  FOnDebug = std::move(cb);
}
void TTeensyCommander::SetOnCommandsTaken(std::function<void()> cb) {
  std::lock_guard lock(FDataLock);
  FOnCommandsTaken = std::move(cb);
}

// Also true during a timed list command, not just during an upload.
bool TTeensyCommander::IsBusy() {
  std::lock_guard lock(FDataLock);
  return !commands.empty() && !TrimText(commands.front()).empty();
}

bool TTeensyCommander::UploadBoard(const std::string& tag, const std::string& fwPath, const std::string& fwName,
                                   const std::string& Key) {
  {
    std::lock_guard lock(FDataLock);
    // One command at a time: the request is refused, not queued, while a list or an upload is
    // pending or running.
    if (!commands.empty() && !TrimText(commands.front()).empty()) return false;
    // The empty fourth word is the place of the file name, which PrepareFirmwareFile fills in.
    commands = {"upload", "-B", tag, ""};
    FFwName = fwName.empty() ? "Firmware.hex" : fwName;
    FUploadPath = fwPath;
    FUploadKey = Key;
  }
  // Set after the command is stored, so the woken thread finds it.
  NewCmdEvent.Set();
  return true;
}

std::string TTeensyCommander::FindBoardTag(const std::string& sno) {
  std::lock_guard lock(FDataLock);
  for (const auto& [tag, board] : Boards) {
    if (board->SerialNumber == sno) return board->Tag;
  }
  return {};
}

// Runs f with FDataLock held, so f should be short; the worker cannot update the boards meanwhile.
void TTeensyCommander::ForEachBoard(const std::function<void(const TTeensyBoard&)>& f) {
  std::lock_guard lock(FDataLock);
  for (const auto& [tag, board] : Boards) f(*board);
}

// The pointer outlives the lock: ParseBoardList updates known boards in place and marks missing
// ones inactive instead of erasing them.
const TTeensyBoard* TTeensyCommander::FindBoard(const std::string& tag) {
  std::lock_guard lock(FDataLock);
  const auto it = Boards.find(tag);
  return it == Boards.end() ? nullptr : it->second.get();
}

// Calls the callback without FDataLock, so a slow one does not block other threads. BoardUploaded
// and StartUpload work the same way.
void TTeensyCommander::Debug(const std::string& msg) {
  TTBOnDebug cb;
  {
    std::lock_guard lock(FDataLock);
    cb = FOnDebug;
  }
  if (cb) cb(msg);
}

void TTeensyCommander::BoardUploaded(const std::string& tag, bool ok) {
  TTBBoardUploadResult cb;
  {
    std::lock_guard lock(FDataLock);
    cb = FBoardUploaded;
  }
  if (cb) cb(tag, ok);
}

void TTeensyCommander::StartUpload(const std::string& tag, int64_t size) {
  TTBUpload cb;
  {
    std::lock_guard lock(FDataLock);
    cb = FOnStartUpload;
  }
  if (cb) cb(tag, size);
}

void TTeensyCommander::Execute() {
  while (!FTerminated) {
    // Reset before commands is read: a request arriving after that sets the event again and is not
    // lost. Without an event the wait runs out, which lets the list timer be checked.
    if (NewCmdEvent.Wait(100)) NewCmdEvent.Reset();
    if (FTerminated) break;
    // From here on a non-empty UploadTag means that an upload still owes its result to
    // BoardUploaded.
    UploadTag.clear();
    std::vector<std::string> words;
    double listTimeout = 3, uploadExtra = 5;
    std::function<void()> passTaken;
    {
      std::lock_guard lock(FDataLock);
      // The timer queues a list only when no request is waiting, so it never displaces an upload.
      if ((commands.empty() || TrimText(commands.front()).empty()) && FListTimer.HasElapsed(FListInterval)) {
        FListTimer.Reset();
        if (FAutoUpdateBoards) commands = {"list", "-v", "-O", "json"};
      }
      for (const std::string& w : commands) words.push_back(TrimText(w));
      listTimeout = FListTimeout;
      uploadExtra = FUploadExtra;
      RunCmd = TTyCmd::ty_Idle;
      if (!words.empty() && words.front() == "list") RunCmd = TTyCmd::ty_List;
      if (!words.empty() && words.front() == "upload") RunCmd = TTyCmd::ty_Upload;
      // Taken and cleared under one hold of the lock: a request queued once it is let go finds the list empty,
      // is kept and runs on the next pass (an unknown command would keep the commander busy for ever).
      if (RunCmd == TTyCmd::ty_Idle) commands.clear();
      passTaken = FOnCommandsTaken;
    }
    // Called on every pass, idle ones included, with the lock released.
    if (passTaken) passTaken();
    if (RunCmd == TTyCmd::ty_Idle) continue;

    FTyCmdTimeout = listTimeout;
    bool run = true;
    if (RunCmd == TTyCmd::ty_Upload) {
      UploadTag = words.size() > 2 ? words[2] : std::string();
      if (words.size() < 4) words.resize(4);
      // The time-out follows the image size: 160000 bytes at 63700 bytes a second take about 2.5
      // s, to which uploadExtra is added.
      if (PrepareFirmwareFile(words))
        FTyCmdTimeout = static_cast<double>(FUploadSize) / kBytesPerSecond + uploadExtra;
      else
        run = false;
    }

    bool ok = false;
    std::string output, errors;
    if (run) {
      FCmdTimeoutTimer.Reset();
      const TTyCmd cmd = RunCmd;
      const std::string tag = UploadTag;
      const double timeout = FTyCmdTimeout;
      // The callback runs about every 100 ms even without output, which keeps the progress and the
      // time-out going while the loader is silent. Returning true stops the loader, and RunCommand
      // then gives false.
      ok = RunCommand(kLoader, words, output, errors, poNoConsole,
                      [&](const std::string& fresh, const std::string&) {
                        if (!fresh.empty()) Debug(fresh);
                        const double elapsed = FCmdTimeoutTimer.Elapsed();
                        if (cmd == TTyCmd::ty_Upload) {
                          TTBUpload cb;
                          {
                            std::lock_guard lock(FDataLock);
                            cb = FOnUpload;
                          }
                          // An estimate from time alone, not from the loader's output: after 2 s
                          // it reports 127400 bytes. It can run past the real size.
                          if (cb) cb(tag, std::llround(elapsed * kBytesPerSecond));
                        }
                        return elapsed > timeout;
                      });
    }
    {
      std::lock_guard lock(FDataLock);
      // UploadBoard refuses while commands is filled, so this drops no request of its own. Cleared
      // before the result is reported, so a callback can queue the next upload at once.
      commands.clear();
    }
    // The temporary HEX file goes before the result is reported, so that whoever hears of the end finds
    // nothing left behind.
    if (!TempFwFileName.empty()) {
      std::error_code ec;
      fs::remove(TempFwFileName, ec);
      TempFwFileName.clear();
    }
    if (ok) {
      if (RunCmd == TTyCmd::ty_List) {
        ParseBoardList(output);
        Debug("Boards updated");
      } else {
        // Exit status 0 is not enough: the upload counts as done only when the loader also printed
        // that it is resetting the board. Clearing UploadTag keeps the check below from reporting
        // twice.
        BoardUploaded(UploadTag, output.find("Sending reset command") != std::string::npos);
        UploadTag.clear();
        Debug("UploadDone");
      }
    }
    // Reached with a tag when the loader failed or timed out, or when preparation returned false
    // without reporting.
    if (!UploadTag.empty()) {
      BoardUploaded(UploadTag, false);
      UploadTag.clear();
    }
  }
}

bool TTeensyCommander::PrepareFirmwareFile(std::vector<std::string>& words) {
  std::string path, key, entry;
  {
    std::lock_guard lock(FDataLock);
    path = FUploadPath;
    key = FUploadKey;
    entry = FFwName;
  }
  if (key.empty()) {
    words[3] = path;
    return false;
  }
  FUploadSize = 0;
  const std::string tag = UploadTag;
  int fd = -1;
  try {
    // The program's own folder under the user's data folder.
    const fs::path folder = UserAppDataFolder() / "Morrow" / ExecutablePath().stem();
    fs::create_directories(folder);
    std::string name = (folder / "fwXXXXXX.hex").string();
    // Replaces the six X in name with a unique part; 4 is the length of the ".hex" suffix.
    // O_CLOEXEC keeps the descriptor out of child programs.
    fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    TempFwFileName = name;
    // A provisional size, so that listeners hear of the start before the archive is unpacked; the
    // second call gives the computed size.
    StartUpload(tag, 1000000);
    std::unique_ptr<TStreamZip> zip = OpenZipArchive(path, key);
    if (!zip || zip->Zip.Count() == 0) {
      close(fd);
      // TempFwFileName and UploadTag stay set here, so Execute deletes the file and reports the
      // failure.
      return false;
    }
    // The named image when the archive holds it (an archive may carry several), else its first entry.
    const int named = zip->Zip.IndexOf(entry);
    const std::vector<uint8_t> hex = zip->Zip.Read(named >= 0 ? static_cast<size_t>(named) : 0);
    const bool written = WriteAll(fd, std::string_view(reinterpret_cast<const char*>(hex.data()), hex.size()));
    // The result of close counts too, since a write error may show up only there. Setting fd to -1
    // keeps the catch block from closing it twice.
    const int closed = close(fd);
    fd = -1;
    if (closed != 0 || !written) throw std::runtime_error("cannot write the temporary file");
    // A HEX line of 44 characters carries 16 data bytes.
    FUploadSize = static_cast<int64_t>(hex.size() / 44) * 16;
    StartUpload(tag, FUploadSize);
    words[3] = TempFwFileName;
    return true;
  } catch (...) {
    if (fd >= 0) close(fd);
    if (!TempFwFileName.empty()) {
      std::error_code ec;
      fs::remove(TempFwFileName, ec);
      TempFwFileName.clear();
    }
    // Reported here, once: the loop's failure report is for the loader's own failures.
    BoardUploaded(tag, false);
    UploadTag.clear();
    return false;
  }
}

void TTeensyCommander::ParseBoardList(const std::string& output) {
  const TJSONValue list = TJSONValue::parse(output, nullptr, false);
  // Output that is not a JSON array leaves the boards as they were and calls nobody.
  if (list.is_discarded() || !list.is_array()) return;
  std::function<void()> updated;
  {
    std::lock_guard lock(FDataLock);
    // Boards in the new list become active again through Update; those still inactive afterwards
    // are the ones no longer connected.
    for (auto& [tag, board] : Boards) board->Active = false;
    for (const TJSONValue& element : list) {
      // The create callback runs with FDataLock held, unlike the others. When it is not set or
      // returns nothing, a plain board is used.
      std::unique_ptr<TTeensyBoard> board = FOnCreateBoard ? FOnCreateBoard(element.dump()) : nullptr;
      if (!board) board = std::make_unique<TTeensyBoard>();
      board->Update(element);
      if (board->Tag.empty()) continue;
      const auto it = Boards.find(board->Tag);
      // A known board is updated in place and the new object dropped, which keeps its ActiveTime
      // and pointers to it.
      if (it != Boards.end())
        it->second->Update(element);
      else
        Boards.emplace(board->Tag, std::move(board));
    }
    for (auto& [tag, board] : Boards) {
      // Only now is it known which boards are missing. Zero makes Update take a fresh time when
      // the board returns.
      if (!board->Active) board->ActiveTime = 0;
    }
    updated = FBoardsUpdated;
  }
  if (updated) updated();
}

}  // namespace tidewell
