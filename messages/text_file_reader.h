#pragma once

// Reading text files written by other programs: a byte-order mark at the start chooses UTF-8, UTF-16 little
// endian or UTF-16 big endian; without one the text is UTF-8. Lines end at CR LF, LF or a lone CR.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tidewell {

// Raised when a text file cannot be opened or read; the text names the file and the reason.
class ETextFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TTextEncoding : uint8_t { Utf8, Utf16LE, Utf16BE };

// The encoding a byte-order mark at the start of Bytes names, and the mark's length (UTF-8 and 0 without one).
TTextEncoding DetectByteOrderMark(std::string_view Bytes, size_t& MarkLength);

// The whole text as UTF-8, the byte-order mark removed. UTF-8 bytes are taken as they are.
std::string DecodeTextBytes(std::string_view Bytes);

// Reads a file line by line. UTF-8 files are read in blocks, so a file of any size takes little memory; a UTF-16
// file is converted whole when it is opened.
class TTextFileReader {
 public:
  // Raises ETextFileError when the file cannot be opened.
  explicit TTextFileReader(const std::filesystem::path& FileName);
  ~TTextFileReader();
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;

  // The next line without its line end; false at the end of the file. Raises ETextFileError on a read error.
  bool ReadLine(std::string& Line);
  // False once every line has been read.
  bool HasMore();

 private:
  // Makes sure at least one byte is buffered unless the file has ended; false at the end.
  bool Fill();

  std::filesystem::path FFileName;
  std::FILE* FFile = nullptr;
  // Bytes read at a time: the file's size (a small log costs a small buffer), at most 1 MiB.
  size_t FBlockSize = 0;
  std::string FBuffer;
  size_t FPos = 0;
  bool FEof = false;
};

}  // namespace tidewell
