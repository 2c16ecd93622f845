/*
 * Gives streams over a string in memory and over a file one shared way of seeking and of writing
 * all or failing. Both concrete streams keep their own FPosition, which reads and writes advance;
 * the file stream passes it to pread and pwrite, so the descriptor's own offset plays no part.
 */
#include "xmldoc/strings/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidewell {

int64_t TXdStream::Seek(int64_t offset, int origin) {
  const int64_t size = GetSize();
  int64_t pos = offset;
  if (origin == soCurrent) pos = GetPosition() + offset;
  // The offset counts back from the end: with size 10, an offset of 3 gives 7. The result is then
  // held within 0..size.
  if (origin == soEnd) pos = size - offset;
  if (pos < 0) pos = 0;
  if (pos > size) pos = size;
  SetPosition(pos);
  return pos;
}

void TXdStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EXdException("Stream write error");
}

// A position past the end makes `avail` negative and reads as the end of the data.
int64_t TXdStringStream::Read(void* buffer, int64_t count) {
  const int64_t avail = GetSize() - FPosition;
  const int64_t n = count < avail ? count : avail;
  if (n <= 0) return 0;
  std::memcpy(buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TXdStringStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end fills the gap with zero bytes: size 3, position 5 and 2 bytes give size
  // 7, with bytes 3 and 4 zero.
  if (FPosition + count > GetSize()) FDataString.resize(static_cast<size_t>(FPosition + count));
  std::memcpy(FDataString.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

void TXdStringStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  FDataString.resize(static_cast<size_t>(newSize));
  if (FPosition > newSize) FPosition = newSize;
}

// Unlike Seek, this allows a position past the end; the string grows only on the next write.
void TXdStringStream::SetPosition(int64_t pos) {
  if (pos < 0) pos = 0;
  FPosition = pos;
}

std::string TXdStringStream::ReadString(int64_t count) {
  const int64_t avail = GetSize() - FPosition;
  const int64_t n = count < avail ? count : avail;
  // Must come before substr, which throws when the start lies past the end.
  if (n <= 0) return {};
  std::string out = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += n;
  return out;
}

namespace {

// `err` is taken at the call, before formatting the message can change errno.
[[noreturn]] void FileFailure(const char* what, const std::string& name, int err) {
  throw EXdFileError(XdFormat("%s \"%s\": %s", what, name.c_str(), std::strerror(err)));
}

}  // namespace

// A created file is emptied at once and is open for writing only; any other mode opens for reading
// only.
TXdFileStream::TXdFileStream(const std::string& fileName, TMode mode) : FFileName(fileName) {
  if (mode == fmCreate)
    FHandle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  else
    FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0) FileFailure(mode == fmCreate ? "Cannot create file" : "Cannot open file", fileName, errno);
}

TXdFileStream::~TXdFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// Returns fewer bytes than asked only at the end of the file. Interrupted calls are repeated;
// other errors throw, with FPosition already past the bytes that were read.
int64_t TXdFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t r = ::pread(FHandle, out + done, static_cast<size_t>(count - done), FPosition);
    if (r < 0) {
      if (errno == EINTR) continue;
      FileFailure("Cannot read file", FFileName, errno);
    }
    if (r == 0) break;
    done += r;
    FPosition += r;
  }
  return done;
}

// Goes on after a partial write, so a normal return means that all bytes were accepted.
int64_t TXdFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t r = ::pwrite(FHandle, in + done, static_cast<size_t>(count - done), FPosition);
    if (r < 0) {
      if (errno == EINTR) continue;
      FileFailure("Cannot write file", FFileName, errno);
    }
    done += r;
    FPosition += r;
  }
  return done;
}

int64_t TXdFileStream::GetSize() const {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

// Waits until the system has passed the written data to the device, and throws if that fails.
void TXdFileStream::FlushToDisk() {
  if (::fsync(FHandle) != 0) FileFailure("Cannot write file", FFileName, errno);
}

void TXdFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(FHandle, newSize < 0 ? 0 : newSize) != 0) FileFailure("Cannot resize file", FFileName, errno);
  if (FPosition > newSize) FPosition = newSize;
}

}  // namespace tidewell
