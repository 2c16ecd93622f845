/*
 * Reads zip archives that are already in memory. Opening searches backwards for the end record,
 * follows it to the central directory and turns each directory record into an entry; reading an
 * entry then goes to its local header, unpacks the data and checks its CRC. The reader keeps a
 * view of the archive, not a copy, so the caller's bytes must stay alive and unchanged while it is
 * open. Bounds are checked by a small cursor that throws EZipError when the data runs out.
 */
#include "foundation/zip_reader.h"

#include "foundation/number_text.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tidewell {

namespace {

constexpr uint32_t kEndOfDirSig = 0x06054b50;
constexpr uint32_t kZip64EndOfDirSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kDirEntrySig = 0x02014b50;
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr size_t kEndOfDirSize = 22;
constexpr size_t kLocalHeaderSize = 30;
// Deflate cannot expand data by more than about 1032 to 1; a larger claim is a corrupt (or hostile) entry.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Little-endian reads with bounds checks.
class Cursor {
 public:
  Cursor(std::span<const uint8_t> data, uint64_t pos) : data_(data), pos_(pos) {}
  // Subtracts instead of adding pos_ and n, since the sum could wrap: with pos_ 10 and n 2^64-1 it
  // would be 9 and pass. A position beyond the end is allowed and simply has nothing.
  bool Has(uint64_t n) const { return pos_ <= data_.size() && n <= data_.size() - pos_; }
  uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
  uint64_t U64() { return Get(8); }
  void Skip(uint64_t n) {
    Need(n);
    pos_ += n;
  }
  std::span<const uint8_t> Bytes(uint64_t n) {
    Need(n);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  uint64_t Pos() const { return pos_; }

 private:
  void Need(uint64_t n) const {
    if (!Has(n)) throw EZipError("The zip archive is truncated");
  }
  uint64_t Get(int n) {
    Need(n);
    uint64_t v = 0;
    // Goes from the last byte down, so the bytes 50 4b give 4b first and then 0x4b50.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | data_[pos_ + i];
    pos_ += n;
    return v;
  }
  std::span<const uint8_t> data_;
  uint64_t pos_;
};

uint32_t Crc32Of(const std::vector<uint8_t>& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // zlib counts in uInt, which may be narrower than size_t, so large data is fed in pieces.
    auto n = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> in, uint64_t size, const std::string& name) {
  // Allocated before zlib starts, so a failed allocation leaves no zlib state to free. The size is
  // the archive's claim, which Read tests against the deflate ratio first.
  std::vector<uint8_t> out(size);
  z_stream zs{};
  // Negative window bits select raw deflate, as zip entries carry no zlib header or trailer.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw EZipError("Cannot start inflating " + name);
  size_t inPos = 0, outPos = 0;
  uint8_t none = 0;  // zlib wants an output pointer even for an empty entry
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_in = const_cast<Bytef*>(in.data() + inPos);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size() - inPos, std::numeric_limits<uInt>::max()));
    zs.next_out = out.empty() ? &none : out.data() + outPos;
    zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - outPos, std::numeric_limits<uInt>::max()));
    uInt availIn = zs.avail_in, availOut = zs.avail_out;
    rc = inflate(&zs, Z_NO_FLUSH);
    inPos += availIn - zs.avail_in;
    outPos += availOut - zs.avail_out;
    // No progress with input left means the output is full before the stream's end.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && availIn == zs.avail_in && availOut == zs.avail_out)) break;
  }
  inflateEnd(&zs);
  // Both tests are needed: truncated input never reaches the stream's end, and a stream that ends
  // early leaves outPos below the declared size.
  if (rc != Z_STREAM_END || outPos != size) throw EZipError("The zip entry " + name + " is corrupt");
  return out;
}

}  // namespace

void TZipReader::Close() {
  data_ = {};
  entries_.clear();
  open_ = false;
}

void TZipReader::Open(std::span<const uint8_t> archive) {
  // Closing first, and storing the results only at the end, means that an Open that throws leaves
  // the reader closed with no entries.
  Close();
  if (archive.size() < kEndOfDirSize) throw EZipError("Not a zip archive");
  // The end record sits at the end, after a comment of at most 65535 bytes.
  uint64_t eocd = archive.size() - kEndOfDirSize;
  uint64_t lowest = eocd > 65535 ? eocd - 65535 : 0;
  for (;; --eocd) {
    if (Cursor(archive, eocd).U32() == kEndOfDirSig) break;
    // Tested after the signature, so the lowest position is still examined and eocd cannot drop
    // below 0.
    if (eocd == lowest) throw EZipError("Not a zip archive");
  }
  Cursor end(archive, eocd + 4);
  end.Skip(4);  // disk numbers
  uint64_t count = end.U16();
  uint64_t total = end.U16();
  uint64_t dirSize = end.U32();
  uint64_t dirOffset = end.U32();
  // A ZIP64 archive puts its own end record and a locator in front of the classic one; they hold the
  // counts and offsets that did not fit.
  uint64_t dirEnd = eocd;
  if (eocd >= 20 && Cursor(archive, eocd - 20).U32() == kZip64LocatorSig) {
    Cursor loc(archive, eocd - 20 + 8);
    uint64_t declared = loc.U64();
    // 56 bytes is the fixed size of the ZIP64 end record and 20 that of the locator. This position
    // serves when the declared offset does not lead to the record, as when data was put in front
    // of the archive.
    uint64_t record = eocd >= 20 + 56 ? eocd - 20 - 56 : 0;  // where it sits without extensible data
    if (declared < eocd && Cursor(archive, declared).Has(4) && Cursor(archive, declared).U32() == kZip64EndOfDirSig) {
      record = declared;
    } else if (Cursor(archive, record).U32() != kZip64EndOfDirSig) {
      throw EZipError("The zip archive's directory is missing");
    }
    Cursor z64(archive, record + 4 + 8 + 2 + 2 + 4 + 4);
    count = z64.U64();
    total = z64.U64();
    dirSize = z64.U64();
    dirOffset = z64.U64();
    dirEnd = record;
  } else if (total == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
    throw EZipError("The zip archive's directory is missing");
  }
  (void)count;
  // Data in front of the archive (a program it was appended to) shifts every offset by its length.
  uint64_t shift = 0;
  // The directory should end where the end record begins. With dirEnd 1500, offset 900 and size
  // 100 the shift is 500, and the directory is read at 1400.
  if (dirOffset <= dirEnd && dirSize <= dirEnd - dirOffset) shift = dirEnd - dirOffset - dirSize;
  Cursor dir(archive, dirOffset + shift);
  std::vector<TEntry> entries;
  for (uint64_t i = 0; i < total; ++i) {
    // total comes from the file and is not trusted for allocation; a count too high ends here or
    // in the cursor's bounds check.
    if (dir.U32() != kDirEntrySig) throw EZipError("The zip archive's directory is corrupt");
    TEntry e;
    e.VersionMadeBy = dir.U16();
    dir.Skip(2);  // version needed
    e.Flags = dir.U16();
    e.Method = dir.U16();
    dir.Skip(4);  // time and date
    e.Crc32 = dir.U32();
    e.CompressedSize = dir.U32();
    e.UncompressedSize = dir.U32();
    uint16_t nameLen = dir.U16(), extraLen = dir.U16(), commentLen = dir.U16();
    dir.Skip(4);  // disk, internal attributes
    e.ExternalAttributes = dir.U32();
    e.LocalHeaderOffset = dir.U32();
    auto name = dir.Bytes(nameLen);
    e.Name.assign(name.begin(), name.end());
    Cursor extra(archive, dir.Pos());
    // Skipping first proves that the whole extra field lies inside the archive before the second
    // cursor walks through it.
    dir.Skip(extraLen);
    uint64_t extraEnd = extra.Pos() + extraLen;
    while (extra.Pos() + 4 <= extraEnd) {
      uint16_t id = extra.U16(), len = extra.U16();
      uint64_t next = extra.Pos() + len;
      if (next > extraEnd) break;
      if (id == 0x0001) {  // ZIP64 sizes and offset, present for the fields that overflowed
        // The values stand in this fixed order and only for overflowed fields, so if just the
        // offset is 0xFFFFFFFF, the first eight bytes are the offset.
        if (e.UncompressedSize == 0xFFFFFFFF && extra.Pos() + 8 <= next) e.UncompressedSize = extra.U64();
        if (e.CompressedSize == 0xFFFFFFFF && extra.Pos() + 8 <= next) e.CompressedSize = extra.U64();
        if (e.LocalHeaderOffset == 0xFFFFFFFF && extra.Pos() + 8 <= next) e.LocalHeaderOffset = extra.U64();
      }
      extra = Cursor(archive, next);
    }
    dir.Skip(commentLen);
    // Must follow the ZIP64 step, which recognises an overflowed offset by its unshifted value.
    e.LocalHeaderOffset += shift;
    entries.push_back(std::move(e));
  }
  data_ = archive;
  entries_ = std::move(entries);
  open_ = true;
}

int TZipReader::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<uint8_t> TZipReader::Read(size_t index) const {
  // An index out of range, which on a closed reader is every index, throws std::out_of_range and
  // not EZipError.
  const TEntry& e = entries_.at(index);
  if (e.Flags & 1) throw EZipError("The zip entry " + e.Name + " is encrypted");
  Cursor local(data_, e.LocalHeaderOffset);
  if (local.U32() != kLocalHeaderSig) throw EZipError("The zip entry " + e.Name + " is corrupt");
  // Skips 22 bytes to reach the name length at offset 26. The lengths are read again here because
  // the local extra field may differ from the directory's.
  local.Skip(kLocalHeaderSize - 4 - 4);
  uint16_t nameLen = local.U16(), extraLen = local.U16();
  local.Skip(static_cast<uint64_t>(nameLen) + extraLen);
  auto packed = local.Bytes(e.CompressedSize);
  std::vector<uint8_t> out;
  switch (e.Method) {
    case 0:
      if (e.CompressedSize != e.UncompressedSize) throw EZipError("The zip entry " + e.Name + " is corrupt");
      out.assign(packed.begin(), packed.end());
      break;
    case 8:
      // Divides so that a huge claim cannot overflow, and the 1 allows for rounding: 2 packed
      // bytes may claim up to 4127 bytes, while 4128 gives 4 > 3 and throws.
      if (e.UncompressedSize / kMaxDeflateRatio > e.CompressedSize + 1)
        throw EZipError("The zip entry " + e.Name + " is corrupt");
      out = Inflate(packed, e.UncompressedSize, e.Name);
      break;
    default:
      throw EZipError("The zip entry " + e.Name + " uses compression method " + FormatInt(e.Method) +
                      ", which is not supported");
  }
  if (Crc32Of(out) != e.Crc32) throw EZipError("The zip entry " + e.Name + " fails its CRC check");
  return out;
}

}  // namespace tidewell
