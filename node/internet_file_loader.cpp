/*
 * Fetches one file at a time on a worker thread, from a web address or a local path, into memory
 * or a destination file. StartLoadFile stores the request under DataLock and sets Event; Execute
 * wakes, copies the request and has LoadOne fetch it. FLoading stays true from the accepted start
 * until just before the end event, so a second start is refused meanwhile. FAbortLoad is the one
 * stop signal, set by Cancel and the destructor and polled by the load steps.
 */
#include "node/internet_file_loader.h"

#include "platform/file_replace.h"

#include "platform/https_get.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace tidewell {

TInternetFileLoader::TInternetFileLoader() : Event("Event_InternetFileLoader") {
  FThread = std::thread([this] { Execute(); });
}

TInternetFileLoader::~TInternetFileLoader() {
  // A running download sees the flag within 100 ms and ends as failed; its end is reported on the way out.
  FTerminated = true;
  // FTerminated is set first because StartLoadFile copies it into FAbortLoad: a load started from
  // an event after that begins already aborted.
  FAbortLoad = true;
  Event.Set();
  // A thread cannot join itself, so the loader must not be destroyed from one of its own events.
  if (FThread.joinable()) FThread.join();
}

void TInternetFileLoader::Cancel() { FAbortLoad = true; }

void TInternetFileLoader::SetOnStartUpload(TFileUploadCB cb) {
  std::lock_guard lock(DataLock);
  FOnStartUpload = std::move(cb);
}
void TInternetFileLoader::SetOnUpload(TFileUploadCB cb) {
  std::lock_guard lock(DataLock);
  FOnUpload = std::move(cb);
}
void TInternetFileLoader::SetOnEndUpload(TFileUploadResult cb) {
  std::lock_guard lock(DataLock);
  FOnEndUpload = std::move(cb);
}
void TInternetFileLoader::SetPause(TPause pause) {
  std::lock_guard lock(DataLock);
  FPause = std::move(pause);
}

bool TInternetFileLoader::StartLoadFile(const std::string& ASource, const std::string& ADest) {
  std::lock_guard lock(DataLock);
  if (FLoading || ASource.empty()) return false;
  if (!ADest.empty()) {
    std::error_code ec;
    const fs::path dest(ADest);
    if (dest.has_parent_path()) fs::create_directories(dest.parent_path(), ec);
    // symlink_status does not follow links, so a dangling link is found too, and remove deletes
    // the link, not its target.
    if (fs::exists(fs::symlink_status(dest, ec))) {
      fs::remove(dest, ec);
      if (ec) return false;
    }
  }
  FSource = ASource;
  FDest = ADest;
  FLoading = true;
  // Drops a Cancel left over from an earlier load, but keeps the stop once the destructor has
  // begun.
  FAbortLoad = FTerminated.load();
  FBytesToTransfer = -1;
  FBytesToTransfered = 0;
  Event.Set();
  return true;
}

std::vector<uint8_t> TInternetFileLoader::GetFileData() {
  std::lock_guard lock(DataLock);
  if (FLoading || !FMemory) return {};
  return *FMemory;
}

bool TInternetFileLoader::IsLoading() {
  std::lock_guard lock(DataLock);
  return FLoading;
}
int64_t TInternetFileLoader::BytesToTransfer() {
  std::lock_guard lock(DataLock);
  return FBytesToTransfer;
}
int64_t TInternetFileLoader::BytesToTransfered() {
  std::lock_guard lock(DataLock);
  return FBytesToTransfered;
}

void TInternetFileLoader::Execute() {
  while (!FTerminated) {
    if (!Event.Wait(100) || FTerminated) continue;
    // Reset before the load, not after it: the end event may call StartLoadFile, whose Set must
    // last until the next turn of the loop.
    Event.Reset();
    std::string source, dest;
    {
      std::lock_guard lock(DataLock);
      source = FSource;
      dest = FDest;
    }
    bool result = false;
    {
      std::lock_guard lock(DataLock);
      FLastError.clear();
    }
    try {
      result = LoadOne(source, dest);
    } catch (const std::exception& e) {
      SetLoadError(e.what());
      result = false;
    } catch (...) {
      result = false;
    }
    // SetLoadError keeps the first reason, so these two lines only fill a gap; "cancelled" comes
    // first to win over the general text.
    if (!result && FAbortLoad) SetLoadError("cancelled");
    if (!result) SetLoadError("the load failed");
    TFileUploadResult onEnd;
    {
      std::lock_guard lock(DataLock);
      // Cleared before the end event, which runs without the lock, so the event can read the
      // result or start the next load.
      FLoading = false;
      FSource.clear();
      if (result) FLastError.clear();
      onEnd = FOnEndUpload;
    }
    try {
      if (onEnd) onEnd("", result);
    } catch (...) {
    }
  }
  // A load asked for but never run still ends, as failed.
  bool pending = false;
  TFileUploadResult onEnd;
  {
    std::lock_guard lock(DataLock);
    pending = FLoading;
    FLoading = false;
    onEnd = FOnEndUpload;
  }
  if (pending && onEnd) {
    try {
      onEnd("", false);
    } catch (...) {
    }
  }
}

bool TInternetFileLoader::LoadOne(const std::string& source, const std::string& dest) {
  {
    std::lock_guard lock(DataLock);
    FMemory.reset();
  }
  if (dest.empty()) {
    std::vector<uint8_t> memory;
    // A load cancelled at its last step still counts as given up.
    const bool ok =
        (source.starts_with("http") ? LoadHttp(source, -1, &memory) : LoadLocal(source, -1, &memory)) && !FAbortLoad;
    if (ok) {
      std::lock_guard lock(DataLock);
      FMemory = std::move(memory);
    }
    return ok;
  }
  // Beside the destination, so that the rename is atomic and never crosses file systems.
  std::string temp = dest + ".partXXXXXX";
  // mkostemp replaces the six X in temp itself, so temp then holds the real name for the rename
  // and unlink below.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLoadError("cannot write " + dest + ": " + std::strerror(errno));
    return false;
  }
  bool ok = (source.starts_with("http") ? LoadHttp(source, fd, nullptr) : LoadLocal(source, fd, nullptr)) && !FAbortLoad;
  // The new file gets the usual permissions for the user, not mkstemp's private ones.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask is put back at once. With 022 the file
  // gets 0666 & ~022 = 0644.
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  // close comes first because a late write error can surface there; the rename is then skipped and
  // the temporary file deleted.
  if (close(fd) != 0 || (ok && rename(temp.c_str(), dest.c_str()) != 0)) {
    if (ok) SetLoadError("cannot write " + dest + ": " + std::strerror(errno));
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

void TInternetFileLoader::SetLoadError(const std::string& why) {
  std::lock_guard lock(DataLock);
  if (FLastError.empty()) FLastError = why;
}

std::string TInternetFileLoader::LastError() {
  std::lock_guard lock(DataLock);
  return FLoading ? std::string() : FLastError;
}

// The event runs under DataLock, which is recursive, so it may call BytesToTransfer itself, while
// other threads wait for it to return. An exception from it is dropped and the load goes on.
void TInternetFileLoader::WorkBegin(int64_t total) {
  std::lock_guard lock(DataLock);
  FBytesToTransfer = total;
  try {
    if (FOnStartUpload) FOnStartUpload(total);
  } catch (...) {
  }
}

void TInternetFileLoader::Work(int64_t count) {
  std::lock_guard lock(DataLock);
  FBytesToTransfered = count;
  try {
    if (FOnUpload) FOnUpload(count);
  } catch (...) {
  }
}

// The callback is copied and called without the lock, so queries from other threads go on during a
// pause. A callback given to SetPause has to return before LoadLocal notices a cancel.
void TInternetFileLoader::Pause(int ms) {
  TPause pause;
  {
    std::lock_guard lock(DataLock);
    pause = FPause;
  }
  if (pause) {
    pause(ms);
    return;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!FAbortLoad && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool TInternetFileLoader::LoadHttp(const std::string& source, int fd, std::vector<uint8_t>* memory) {
  THttpsGetOptions o;
  o.ReadTimeoutMs = FReadTimeoutMs;
  o.MaxBodyBytes = FMaxBodyBytes;
  o.Abort = &FAbortLoad;
  o.OnBegin = [this](int64_t total) { WorkBegin(total); };
  o.OnProgress = [this](int64_t count) { Work(count); };
  o.OnData = [fd, memory](const char* data, size_t size) {
    if (memory) {
      memory->insert(memory->end(), data, data + size);
      return true;
    }
    return WriteAll(fd, std::string_view(data, size));
  };
  const THttpsGetResult r = HttpsGet(source, o);
  // After a cancel no reason is stored here, so Execute can report "cancelled" instead of the
  // broken transfer.
  if (!r.Ok) {
    // An error status is the server's answer; any other failure (a redirect too many included) says itself.
    if (!FAbortLoad)
      SetLoadError(r.Error == "HTTP status " + std::to_string(r.Status)
                       ? "the server answered with HTTP status " + std::to_string(r.Status)
                       : r.Error);
  }
  return r.Ok;
}

bool TInternetFileLoader::LoadLocal(const std::string& source, int fd, std::vector<uint8_t>* memory) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLoadError(source + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLoadError(source + ": not a file");
    close(in);
    return false;
  }
  const int64_t size = st.st_size;
  WorkBegin(size);
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLoadError(source + ": " + std::strerror(errno));
      ok = false;
      break;
    }
    if (n == 0) break;
    if (memory)
      memory->insert(memory->end(), buf.data(), buf.data() + n);
    else if (!WriteAll(fd, std::string_view(buf.data(), static_cast<size_t>(n)))) {
      SetLoadError(std::string("the copy could not be written: ") + std::strerror(errno));
      ok = false;
      break;
    }
  }
  close(in);
  if (!ok) return false;
  // The bytes are already copied; these steps only pace the progress events. A size of 2500000
  // reports 1000000 and 2000000 with a pause of 500 ms after each, and a size up to 1000000
  // reports none.
  for (int64_t count = 1000000; count < size; count += 1000000) {
    Work(count);
    Pause(500);
    // Freed or cancelled during the steps: the copy is given up.
    if (FAbortLoad) return false;
  }
  return true;
}

}  // namespace tidewell
