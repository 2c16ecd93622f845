#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tidewell {

// Writes every byte to the descriptor, carrying on after short writes and interruptions; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// Replaces a file's whole content so that a reader (or a crash) sees either the old or the new content, never a
// half-written file: the bytes go to a temporary file in the same folder, are flushed to disk and then renamed
// over the target, and the folder is flushed after the rename, so that the new file stays after a power cut. An
// existing file keeps its permissions; a symbolic link keeps pointing to the file it names, which is the one
// replaced. The folder must exist. On failure the target is untouched, the temporary file is removed and `error`
// says what went wrong ("Unable to write to <file>: <reason>"); `reason`, when given, takes the system's reason
// alone, for a caller that names the file in words of its own.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         std::string* reason = nullptr);

// Whether ReplaceFileContents could put the file in place now as far as its folder goes (the folder exists and
// may be written); false with the text ReplaceFileContents would give when it cannot. A full disk shows only when
// the file is written.
bool CanReplaceFile(const std::filesystem::path& file, std::string& error, std::string* reason = nullptr);

// An exclusive advisory lock on a folder (flock) for a read-modify-write of files in it, so that two processes
// writing settings into the same file do not lose each other's values. Best effort: a folder that cannot be
// locked is used unlocked.
class TFolderLock {
 public:
  explicit TFolderLock(const std::filesystem::path& folder);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Identity of a file's present content as far as the file system tells (inode, size, modification time), used to
// notice that a cached copy is out of date. `exists` is false for a missing file.
struct TFileStamp {
  bool exists = false;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp StampOf(const std::filesystem::path& file);

// Reads a whole file; false when it cannot be opened or read (a folder, a disk error), with the system's reason
// in `reason` when one is given. Never raises.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* reason = nullptr);

}  // namespace tidewell
