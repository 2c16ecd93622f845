#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidewell {

namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

// The file a replacement writes: a symbolic link keeps pointing to the file it names, which is the one replaced.
std::filesystem::path ReplaceTarget(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_symlink(file, ec)) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
    if (!ec) return resolved;
  }
  return file;
}

std::string UnableToWrite(const std::filesystem::path& target, int err) {
  return "Unable to write to " + target.string() + ": " + Reason(err);
}

// Fails with the system's reason for the target: the full text, and the reason alone when the caller asks for it.
bool FailReplace(const std::filesystem::path& target, int err, std::string& error, std::string* reason) {
  error = UnableToWrite(target, err);
  if (reason) *reason = Reason(err);
  return false;
}

// A rename is an entry of its folder: until the folder is flushed too, a power cut can bring the old file back
// (or leave none). The new content is in place whatever this answers, so a folder that cannot be flushed (a file
// system that does not flush folders) is no failed write.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         std::string* reason) {
  const std::filesystem::path target = ReplaceTarget(file);
  const std::string targetText = target.string();
  std::string temp = target.parent_path().string();
  temp += temp.empty() ? "." : "/.";
  temp += target.filename().string();
  temp += ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return FailReplace(target, errno, error, reason);
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(targetText.c_str(), &st) == 0) mode = st.st_mode & 07777;
  (void)::fchmod(fd, mode);  // a mode we cannot set is no reason to lose the value
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), targetText.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return FailReplace(target, err, error, reason);
  }
  SyncFolder(target.parent_path());
  return true;
}

bool CanReplaceFile(const std::filesystem::path& file, std::string& error, std::string* reason) {
  const std::filesystem::path target = ReplaceTarget(file);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  // A file where the folder should be is told as such (access() would call it a permission problem).
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return FailReplace(target, errno, error, reason);
  if (!S_ISDIR(st.st_mode)) return FailReplace(target, ENOTDIR, error, reason);
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  return FailReplace(target, errno, error, reason);
}

TFolderLock::TFolderLock(const std::filesystem::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

TFolderLock::~TFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

TFileStamp StampOf(const std::filesystem::path& file) {
  struct stat st {};
  TFileStamp stamp;
  if (::stat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<long long>(st.st_size);
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return stamp;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* reason) {
  // Plain reads: a stream would raise its own text from deep inside ("basic_filebuf::underflow ...") for a folder
  // or a disk error, where the caller wants to say which file and why.
  bytes.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        err = errno;
        break;
      }
    }
    ::close(fd);
  }
  if (err == 0) return true;
  bytes.clear();
  if (reason) *reason = Reason(err);
  return false;
}

}  // namespace tidewell
