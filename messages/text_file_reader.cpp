#include "messages/text_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/text_encoding.h"

namespace tidewell {

namespace {

constexpr size_t kBlockSize = 1 << 20;

// The block for a file: its whole size and one byte more (the read that finds the end), between 4 KiB and 1 MiB;
// 64 KiB for what has no size (a pipe).
size_t BlockSizeFor(std::FILE* file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 64 * 1024;
  return std::clamp<size_t>(static_cast<size_t>(st.st_size) + 1, 4096, kBlockSize);
}

std::string FileErrorText(const char* what, const std::filesystem::path& file, int err) {
  return std::string(what) + " \"" + file.string() + "\": " + std::strerror(err);
}

}  // namespace

TTextEncoding DetectByteOrderMark(std::string_view Bytes, size_t& MarkLength) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  if (Bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    MarkLength = 3;
    return TTextEncoding::Utf8;
  }
  if (Bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    MarkLength = 2;
    return TTextEncoding::Utf16LE;
  }
  if (Bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    MarkLength = 2;
    return TTextEncoding::Utf16BE;
  }
  MarkLength = 0;
  return TTextEncoding::Utf8;
}

std::string DecodeTextBytes(std::string_view Bytes) {
  size_t mark = 0;
  const TTextEncoding encoding = DetectByteOrderMark(Bytes, mark);
  Bytes.remove_prefix(mark);
  if (encoding == TTextEncoding::Utf8) return std::string(Bytes);
  std::string units(Bytes);
  if (encoding == TTextEncoding::Utf16BE)
    for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  std::string out;
  out.reserve(units.size());
  AppendUtf16LEAsUtf8(out, std::span(reinterpret_cast<const uint8_t*>(units.data()), units.size()));
  return out;
}

TTextFileReader::TTextFileReader(const std::filesystem::path& FileName) : FFileName(FileName) {
  FFile = std::fopen(FileName.c_str(), "rb");
  if (!FFile) throw ETextFileError(FileErrorText("Cannot open", FileName, errno));
  FBlockSize = BlockSizeFor(FFile);
  // Only the mark's bytes decide; a UTF-16 file is small enough to be converted at once.
  if (!Fill()) return;
  while (FBuffer.size() < 3 && !FEof) {
    const size_t had = FBuffer.size();
    FBuffer.resize(had + FBlockSize);
    const size_t n = std::fread(FBuffer.data() + had, 1, FBlockSize, FFile);
    FBuffer.resize(had + n);
    if (n == 0) FEof = true;
  }
  size_t mark = 0;
  const TTextEncoding encoding = DetectByteOrderMark(FBuffer, mark);
  if (encoding == TTextEncoding::Utf8) {
    FPos = mark;
    return;
  }
  std::string all = std::move(FBuffer);
  char block[1 << 16];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, FFile);
    if (n == 0) break;
    all.append(block, n);
  }
  if (std::ferror(FFile)) throw ETextFileError(FileErrorText("Cannot read", FFileName, errno));
  FBuffer = DecodeTextBytes(all);
  FPos = 0;
  FEof = true;
}

TTextFileReader::~TTextFileReader() {
  if (FFile) std::fclose(FFile);
}

bool TTextFileReader::Fill() {
  if (FPos < FBuffer.size()) return true;
  if (FEof) return false;
  FBuffer.resize(FBlockSize);
  const size_t n = std::fread(FBuffer.data(), 1, FBlockSize, FFile);
  FBuffer.resize(n);
  FPos = 0;
  if (n == 0) {
    if (std::ferror(FFile)) throw ETextFileError(FileErrorText("Cannot read", FFileName, errno));
    FEof = true;
    return false;
  }
  return true;
}

bool TTextFileReader::HasMore() {
  return Fill();
}

bool TTextFileReader::ReadLine(std::string& Line) {
  Line.clear();
  if (!Fill()) return false;
  for (;;) {
    const char* start = FBuffer.data() + FPos;
    const size_t avail = FBuffer.size() - FPos;
    // The first CR or LF in what is buffered.
    const void* lf = std::memchr(start, '\n', avail);
    const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : avail;
    const void* cr = std::memchr(start, '\r', lfAt);
    const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : lfAt;
    Line.append(start, end);
    if (end == avail) {
      // The line goes on in the next block, or the file ends without a line end.
      FPos = FBuffer.size();
      if (!Fill()) return true;
      continue;
    }
    const bool isCR = start[end] == '\r';
    FPos += end + 1;
    // CR LF is one line end, also when the LF starts the next block.
    if (isCR && Fill() && FBuffer[FPos] == '\n') ++FPos;
    return true;
  }
}

}  // namespace tidewell
