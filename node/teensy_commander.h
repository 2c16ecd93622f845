#pragma once

// The simulator box's firmware tool: a worker thread that drives the external Teensy loader "tycmd". Every
// 2 s it lists the attached boards; on request it extracts a firmware image from a zip archive to a
// temporary HEX file and uploads it to one board, reporting start, progress and result through events
// called on its own thread.

#include "foundation/json_values.h"
#include "foundation/perf_stop_watch.h"
#include "platform/event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {

class TTeensyBoard {
 public:
  TTeensyBoard() = default;
  virtual ~TTeensyBoard() = default;
  // A board from the loader's JSON text for one board.
  static std::unique_ptr<TTeensyBoard> CreateFromJSON(const std::string& json);

  // Reads the members of one element of the loader's list; a malformed element keeps what was read.
  virtual void Update(const TJSONValue& element);
  std::string DeviceID() const { return "TTag-" + SerialNumber; }

  bool Active = false;
  double ActiveTime = 0;  // TDateTime (UTC) when first seen in its current presence; 0 while absent
  std::string Tag;
  std::string SerialNumber;
  std::string Description;
  std::string Model;
  // The board's serial port as the loader names it (a device path here), empty when it has none.
  std::string COMInterface;
  bool Pass = false;
};

enum class TTyCmd { ty_Idle, ty_List, ty_Upload };

using TTBUpload = std::function<void(const std::string& Tag, int64_t UploadSize)>;
using TTBBoardUploadResult = std::function<void(const std::string& Tag, bool UploadResult)>;
using TTBCreateBoard = std::function<std::unique_ptr<TTeensyBoard>(const std::string& BoardJSON)>;
using TTBOnDebug = std::function<void(const std::string& msg)>;

class TTeensyCommander {
 public:
  // The loader program, looked up on PATH.
  static constexpr const char* kLoader = "tycmd";

  TTeensyCommander();
  // Waits for a running loader command to end (at most its time-out).
  ~TTeensyCommander();
  TTeensyCommander(const TTeensyCommander&) = delete;
  TTeensyCommander& operator=(const TTeensyCommander&) = delete;

  bool IsBusy();
  // Queues an upload of the archive's entry fwName (its first entry when it holds none of that name) to the
  // board; false while a command waits or runs.
  bool UploadBoard(const std::string& tag, const std::string& fwPath, const std::string& fwName,
                   const std::string& Key);
  // The tag of the first board with that serial number, empty when none.
  std::string FindBoardTag(const std::string& sno);

  // The boards seen so far, under the lock; the objects stay while the commander lives.
  void ForEachBoard(const std::function<void(const TTeensyBoard&)>& f);
  const TTeensyBoard* FindBoard(const std::string& tag);

  bool AutoUpdateBoards() const { return FAutoUpdateBoards; }
  void SetAutoUpdateBoards(bool v) { FAutoUpdateBoards = v; }
  // Seconds between board lists (2), and the time-outs of a list (3 s) and the part of an upload's time-out
  // beyond its estimated transfer time (5 s).
  void SetTimings(double listInterval, double listTimeout, double uploadExtra);
  // The time-out of the command that ran last, in seconds.
  double TyCmdTimeout() const { return FTyCmdTimeout; }
  int64_t UploadSize() const { return FUploadSize; }

  void SetOnBoardsUpdated(std::function<void()> cb);
  void SetOnStartUpload(TTBUpload cb);
  void SetOnUpload(TTBUpload cb);
  void SetOnBoardUploaded(TTBBoardUploadResult cb);
  void SetOnCreateBoard(TTBCreateBoard cb);
  void SetOnDebug(TTBOnDebug cb);
  // Called on the worker thread after every pass has taken the command list and let its lock go, before it acts
  // on what it took: where a request from another thread may land between the worker's steps.
  void SetOnCommandsTaken(std::function<void()> cb);

  // Parses the loader's list output into the boards (public for the list tests).
  void ParseBoardList(const std::string& output);

 private:
  void Execute();
  bool PrepareFirmwareFile(std::vector<std::string>& words);
  void Debug(const std::string& msg);
  void BoardUploaded(const std::string& tag, bool ok);
  void StartUpload(const std::string& tag, int64_t size);

  TEvent NewCmdEvent;
  std::vector<std::string> commands;
  std::function<void()> FBoardsUpdated;
  TTBUpload FOnStartUpload;
  TTBUpload FOnUpload;
  TTBBoardUploadResult FBoardUploaded;
  TTBCreateBoard FOnCreateBoard;
  std::string FFwName;
  std::string FUploadPath;
  std::string FUploadKey;
  std::string TempFwFileName;
  std::atomic<int64_t> FUploadSize{0};
  std::string UploadTag;
  std::atomic<double> FTyCmdTimeout{3};
  std::recursive_mutex FDataLock;
  TPerfStopWatch FListTimer;
  TPerfStopWatch FCmdTimeoutTimer;
  TTyCmd RunCmd = TTyCmd::ty_Idle;
  TTBOnDebug FOnDebug;
  std::function<void()> FOnCommandsTaken;
  std::atomic<bool> FAutoUpdateBoards{true};
  std::map<std::string, std::unique_ptr<TTeensyBoard>> Boards;
  double FListInterval = 2;
  double FListTimeout = 3;
  double FUploadExtra = 5;

  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

}  // namespace tidewell
