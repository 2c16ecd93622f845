#pragma once

// A worker thread that fetches one file at a time, over HTTP(S) or by copying a local file, into a
// destination file or into memory, reporting start, progress and end through events on its own thread.
//
// A file destination is written to a temporary file beside it and renamed into place only when the load
// succeeded, so a failed or aborted load never leaves a partial file behind. Freeing the loader during a
// load aborts it promptly; the end is still reported (as failed) before the thread ends.

#include "platform/event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {

using TFileUploadCB = std::function<void(int64_t UploadSize)>;
using TFileUploadResult = std::function<void(const std::string& Msg, bool UploadResult)>;

class TInternetFileLoader {
 public:
  // Waits between the progress steps of a local copy; the default sleeps, cut short when the loader is freed.
  using TPause = std::function<void(int Ms)>;

  TInternetFileLoader();
  ~TInternetFileLoader();
  TInternetFileLoader(const TInternetFileLoader&) = delete;
  TInternetFileLoader& operator=(const TInternetFileLoader&) = delete;

  // False while a load runs, for an empty source, or when an existing destination cannot be deleted (its
  // folder is made when missing). An empty destination loads into memory.
  bool StartLoadFile(const std::string& ASource, const std::string& ADest);
  // The memory result after the load ended; empty while loading or when the last load went to a file.
  std::vector<uint8_t> GetFileData();

  bool IsLoading();
  // Why the last load failed, for the user ("connect 127.0.0.1: Connection refused", "the server answered with
  // HTTP status 404", "cancelled"); empty after a load that worked, and while loading.
  std::string LastError();
  // Gives up the running load (any thread, also from the loader's own events); it ends as failed and leaves
  // no file behind.
  void Cancel();
  int64_t BytesToTransfer();
  int64_t BytesToTransfered();

  // Events, called on the loader's thread; the progress events run with DataLock held.
  void SetOnStartUpload(TFileUploadCB cb);
  void SetOnUpload(TFileUploadCB cb);
  void SetOnEndUpload(TFileUploadResult cb);

  // Longest wait for the next bytes of a download (10 s by default).
  void SetReadTimeoutMs(int ms) { FReadTimeoutMs = ms; }
  // Largest download accepted.
  void SetMaxBodyBytes(int64_t bytes) { FMaxBodyBytes = bytes; }
  void SetPause(TPause pause);

 private:
  void Execute();
  bool LoadOne(const std::string& source, const std::string& dest);
  bool LoadHttp(const std::string& source, int fd, std::vector<uint8_t>* memory);
  bool LoadLocal(const std::string& source, int fd, std::vector<uint8_t>* memory);
  void WorkBegin(int64_t total);
  void Work(int64_t count);
  void Pause(int ms);
  // Keeps why the running load fails; the first reason given stands.
  void SetLoadError(const std::string& why);

  std::recursive_mutex DataLock;
  std::string FSource;
  std::string FDest;
  bool FLoading = false;
  int64_t FBytesToTransfer = 0;
  int64_t FBytesToTransfered = 0;
  std::optional<std::vector<uint8_t>> FMemory;  // the memory result of the last load
  std::string FLastError;
  TFileUploadCB FOnStartUpload;
  TFileUploadCB FOnUpload;
  TFileUploadResult FOnEndUpload;
  TPause FPause;
  std::atomic<int> FReadTimeoutMs{10000};
  std::atomic<int64_t> FMaxBodyBytes{int64_t{1} << 31};

  TEvent Event;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FAbortLoad{false};  // the running load is to stop: set by Cancel and by the destructor
  std::thread FThread;
};

}  // namespace tidewell
