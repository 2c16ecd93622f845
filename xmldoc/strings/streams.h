#pragma once

// Byte streams the library reads from and writes to: the abstract stream, a stream over a byte string
// and a file stream.

#include <cstdint>
#include <string>
#include <string_view>

#include "xmldoc/strings/xd_base.h"

namespace tidewell {

// Seek origins: from the start, from the current position, back from the end.
enum TXdSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TXdStream {
 public:
  virtual ~TXdStream() = default;
  // Copies up to `count` bytes from the position into `buffer` and advances; returns the number copied.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes `count` bytes at the position and advances; returns the number written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t GetSize() const = 0;
  virtual void SetSize(int64_t newSize) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t pos) = 0;

  // Origin soBeginning sets the position to `offset`, soCurrent adds it, soEnd sets it to size minus
  // `offset`; the result is clamped to 0..size. Returns the new position.
  int64_t Seek(int64_t offset, int origin);
  int64_t Size() const { return GetSize(); }
  int64_t Position() const { return GetPosition(); }
  // Writes all bytes or fails with EXdException.
  void WriteBuffer(const void* buffer, int64_t count);
};

// A stream over a byte string; its size is the string's length.
class TXdStringStream : public TXdStream {
 public:
  explicit TXdStringStream(std::string aString = {}) : FDataString(std::move(aString)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t GetSize() const override { return static_cast<int64_t>(FDataString.size()); }
  // Sets the string's length; a position beyond it moves to the new end.
  void SetSize(int64_t newSize) override;
  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t pos) override;

  // The next min(count, size - position) bytes; advances.
  std::string ReadString(int64_t count);
  void WriteString(std::string_view s) { Write(s.data(), static_cast<int64_t>(s.size())); }
  const std::string& DataString() const { return FDataString; }

 private:
  std::string FDataString;
  int64_t FPosition = 0;
};

// Error of the file layer: a file that cannot be opened, read or written.
class EXdFileError : public EXdException {
 public:
  using EXdException::EXdException;
};

// A file opened for reading (fmOpenRead) or created/truncated for writing (fmCreate).
class TXdFileStream : public TXdStream {
 public:
  enum TMode { fmOpenRead, fmCreate };
  TXdFileStream(const std::string& fileName, TMode mode);
  ~TXdFileStream() override;
  TXdFileStream(const TXdFileStream&) = delete;
  TXdFileStream& operator=(const TXdFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t GetSize() const override;
  void SetSize(int64_t newSize) override;
  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t pos) override { FPosition = pos < 0 ? 0 : pos; }
  const std::string& FileName() const { return FFileName; }
  // Waits until the written bytes are on the storage device.
  void FlushToDisk();

 private:
  std::string FFileName;
  int FHandle = -1;
  int64_t FPosition = 0;
};

}  // namespace tidewell
