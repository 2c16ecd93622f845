#pragma once

// Reading ZIP archives held in memory: the central directory, and entries stored or deflated (zlib).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// A bad or unsupported archive or entry; the message says what was wrong.
class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TZipReader {
 public:
  struct TEntry {
    std::string Name;  // as stored ("dir/file.bin"; folders end with '/')
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t Crc32 = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
    uint64_t LocalHeaderOffset = 0;
    uint16_t VersionMadeBy = 0;       // high byte: the system that wrote the entry (3: Unix)
    uint32_t ExternalAttributes = 0;  // from Unix: the file mode in the high 16 bits

    // The entry was stored as a symbolic link (written on Unix with the link file type).
    bool IsSymbolicLink() const { return (VersionMadeBy >> 8) == 3 && ((ExternalAttributes >> 16) & 0170000) == 0120000; }
  };

  // Reads the archive's directory; the bytes must outlive the reader. Raises EZipError on a bad archive.
  void Open(std::span<const uint8_t> archive);
  void Close();
  bool IsOpen() const { return open_; }

  size_t Count() const { return entries_.size(); }
  const TEntry& Entry(size_t index) const { return entries_.at(index); }
  // The index of the entry with exactly that name, -1 when there is none.
  int IndexOf(std::string_view name) const;
  // The entry's bytes, checked against its CRC. Raises EZipError (std::out_of_range for a bad index).
  std::vector<uint8_t> Read(size_t index) const;

 private:
  std::span<const uint8_t> data_;
  std::vector<TEntry> entries_;
  bool open_ = false;
};

}  // namespace tidewell
