/*
 * Reads the pixel size of JPEG, PNG, BMP, TIFF and GIF images from their headers without decoding
 * them, and recognises picture formats by their leading bytes. The size readers start at the
 * stream's current position, zero both outputs first and leave the stream wherever reading
 * stopped, so a caller that needs it again must reposition it. GetImageSizeFromFileName picks a
 * reader by extension, while PictureFormatOf, GetImageType and FindGraphicClass go by content.
 * Those three keep separate signature tests with different result types, so a format added to one
 * stays unknown to the others.
 */
#include "graphics/pictures/image_headers.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "platform/ascii_case.h"

namespace tidewell {

namespace {

// A short read returns false, though part of the buffer may be filled and the stream's fail state
// is set.
bool ReadBytes(std::istream& s, void* out, size_t n) {
  s.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
  return static_cast<size_t>(s.gcount()) == n;
}

// End of stream becomes -1, which no byte value (0 to 255) can equal.
int ReadByte(std::istream& s) {
  const int c = s.get();
  return c == std::char_traits<char>::eof() ? -1 : c;
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t BE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t LE32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Skip(std::istream& s, int64_t n) {
  if (n <= 0) return true;
  s.seekg(n, std::ios::cur);
  if (!s) return false;
  // A seek past the end succeeds on files; the next read fails, which is what the callers check.
  return true;
}

// The 64-bit parameter leaves room for the magnitude of INT32_MIN: -2147483648 becomes 2147483648
// and is then cut to 2147483647.
int32_t ClampSize(int64_t v) {
  v = std::llabs(v);
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

uint16_t ReadBigEndianWord(std::istream& AStream) {
  uint8_t b[2];
  if (!ReadBytes(AStream, b, 2)) return 0;
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

// Walks the marker segments after FF D8 until a frame header (C0, C1 or C2) gives the size.
bool GetJPEGSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  uint8_t soi[2];
  if (!ReadBytes(AStream, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  for (;;) {
    // A marker may be preceded by several FF fill bytes, so the marker is the first byte that is
    // not FF.
    int b = ReadByte(AStream);
    if (b != 0xFF) return false;
    while (b == 0xFF) b = ReadByte(AStream);
    if (b < 0) return false;
    const int marker = b;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) return false;                                    // end of image
    uint8_t len[2];
    if (!ReadBytes(AStream, len, 2)) return false;
    const int length = (len[0] << 8) | len[1];
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // The bytes are precision, height, then width: 08 01 E0 02 80 gives height 480 and width
      // 640.
      uint8_t f[5];
      if (!ReadBytes(AStream, f, 5)) return false;
      AHeight = (f[1] << 8) | f[2];
      AWidth = (f[3] << 8) | f[4];
      return true;
    }
    // The stored length counts its own two bytes, already read here: a length of 16 leaves 14 to
    // skip, and one below 2 is invalid.
    if (length < 2 || !Skip(AStream, length - 2)) return false;
  }
}

bool GetPNGSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The 8-byte signature and the first chunk's 4-byte length and 4-byte type come first, which
  // puts the width at offset 16 and the height at 20.
  uint8_t h[24];
  if (!ReadBytes(AStream, h, sizeof h) || std::memcmp(h, kSig, 8) != 0) return false;
  AWidth = ClampSize(BE32(h + 16));
  AHeight = ClampSize(BE32(h + 20));
  return true;
}

bool GetBMPSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  // The first 18 bytes end with the header size at offset 14, which decides whether 4 or 8 more
  // bytes hold the dimensions.
  uint8_t h[26];
  if (!ReadBytes(AStream, h, 18) || h[0] != 'B' || h[1] != 'M') return false;
  const uint32_t dibSize = LE32(h + 14);
  if (dibSize == 12) {  // the old core header: 16-bit unsigned sizes
    if (!ReadBytes(AStream, h + 18, 4)) return false;
    AWidth = LE16(h + 18);
    AHeight = LE16(h + 20);
    return true;
  }
  if (!ReadBytes(AStream, h + 18, 8)) return false;
  // The cast to signed must come before ClampSize: a stored FFFFFF9C is -100 and becomes 100, but
  // taken as unsigned it would clamp to INT32_MAX.
  AWidth = ClampSize(static_cast<int32_t>(LE32(h + 18)));
  AHeight = ClampSize(static_cast<int32_t>(LE32(h + 22)));  // negative for a top-down bitmap
  return true;
}

bool GetTIFFSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  // Offsets inside a TIFF count from its own first byte, so the entry position is kept for the
  // seek to the directory.
  const std::streamoff start = AStream.tellg();
  uint8_t h[8];
  if (!ReadBytes(AStream, h, 8)) return false;
  bool big;
  if (h[0] == 'I' && h[1] == 'I')
    big = false;
  else if (h[0] == 'M' && h[1] == 'M')
    big = true;
  else
    return false;
  auto u16 = [big](const uint8_t* p) { return big ? static_cast<uint16_t>((p[0] << 8) | p[1]) : LE16(p); };
  auto u32 = [big](const uint8_t* p) { return big ? BE32(p) : LE32(p); };
  if (u16(h + 2) != 42) return false;
  AStream.seekg(start + static_cast<std::streamoff>(u32(h + 4)));
  uint8_t c[2];
  if (!AStream || !ReadBytes(AStream, c, 2)) return false;
  const int count = u16(c);
  bool haveW = false, haveH = false;
  for (int i = 0; i < count && !(haveW && haveH); ++i) {
    uint8_t e[12];
    if (!ReadBytes(AStream, e, 12)) break;
    const uint16_t tag = u16(e), type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    int64_t v;
    // Reading a SHORT as 32 bits would go wrong in big-endian files: 02 80 00 00 is 640, not
    // 41943040. An entry of a type not listed is passed over and leaves its flag unset.
    if (type == 3)
      v = u16(e + 8);  // SHORT: the value sits in the field's first two bytes
    else if (type == 4)
      v = u32(e + 8);
    else if (type == 8)
      v = static_cast<int16_t>(u16(e + 8));
    else if (type == 9)
      v = static_cast<int32_t>(u32(e + 8));
    else
      continue;
    if (tag == 256) {
      AWidth = ClampSize(v);
      haveW = true;
    } else {
      AHeight = ClampSize(v);
      haveH = true;
    }
  }
  // A width without a height, or the reverse, is discarded so that failure always reports 0 by 0.
  if (!(haveW && haveH)) AWidth = AHeight = 0;
  return haveW && haveH;
}

bool GetGIFSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  uint8_t h[13];
  if (!ReadBytes(AStream, h, 13) || std::memcmp(h, "GIF", 3) != 0) return false;
  // The top bit announces a global colour table of 2^(n+1) three-byte entries, n being the low
  // three bits: F7 means 256 entries, 768 bytes to skip.
  if (h[10] & 0x80) {
    if (!Skip(AStream, 3 * (int64_t{1} << ((h[10] & 7) + 1)))) return false;
  }
  // Walk the blocks up to the first image descriptor; extensions are skipped whole, so that a data byte of
  // 0x2C inside one (a delay of 44, say) is not taken for the descriptor.
  for (;;) {
    const int b = ReadByte(AStream);
    if (b < 0 || b == 0x3B) return false;
    if (b == 0x2C) {
      // Left and top take the first four bytes. The size returned is thus the first image's own,
      // not the logical screen's in the file header.
      uint8_t d[9];
      if (!ReadBytes(AStream, d, 9)) return false;
      AWidth = LE16(d + 4);
      AHeight = LE16(d + 6);
      return true;
    }
    if (b != 0x21) return false;
    if (ReadByte(AStream) < 0) return false;  // label
    // Extension data comes as sub-blocks, each led by its length; a zero length ends the
    // extension.
    for (;;) {
      const int n = ReadByte(AStream);
      if (n < 0) return false;
      if (n == 0) break;
      if (!Skip(AStream, n)) return false;
    }
  }
}

bool GetImageSizeFromFileName(const std::filesystem::path& AFileName, int32_t& AWidth, int32_t& AHeight) {
  AWidth = AHeight = 0;
  const std::string ext = LowerAscii(AFileName.extension().string());
  std::ifstream f(AFileName, std::ios::binary);
  if (!f) return false;
  // The chosen reader still checks the signature, so a PNG named .jpg fails instead of being read
  // as PNG.
  if (ext == ".jpg" || ext == ".jpeg") return GetJPEGSize(f, AWidth, AHeight);
  if (ext == ".png") return GetPNGSize(f, AWidth, AHeight);
  if (ext == ".bmp") return GetBMPSize(f, AWidth, AHeight);
  if (ext == ".tiff" || ext == ".tif") return GetTIFFSize(f, AWidth, AHeight);
  if (ext == ".gif") return GetGIFSize(f, AWidth, AHeight);
  return false;
}

TPictureFormat PictureFormatOf(std::string_view ABytes) {
  // The metafile test reads bytes 40 to 43, so 44 bytes are required up front and the tests below
  // need no bounds checks.
  if (ABytes.size() < 44) return pfNone;
  const auto* p = reinterpret_cast<const uint8_t*>(ABytes.data());
  const uint16_t w0 = LE16(p);
  if (w0 == 0x4D42) return pfBMP;                                        // "BM"
  if (w0 == 0xD8FF) return pfJPG;                                        // FF D8
  if (w0 == 0x4949) return LE16(p + 2) == 42 ? pfTiff : pfNone;          // "II"
  if (w0 == 0x4D4D) return p[2] == 0 && p[3] == 0x2A ? pfTiff : pfNone;  // "MM"
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(p, kPng, 8) == 0) return pfPNG;
  if (LE32(p) == 0x9AC6CDD7 || (LE32(p) == 1 && std::memcmp(p + 40, " EMF", 4) == 0)) return pfMetaFile;
  if (std::memcmp(p, "GIF", 3) == 0) return pfGIF;
  // This looks at two bytes only, so it must stay behind the more specific signatures.
  if (LE16(p + 2) == 1) return pfICO;
  return pfNone;
}

std::string ReadWholeStream(std::istream& AStream) {
  // A stream already read to its end refuses to seek until its flags are cleared. Reading then
  // starts at 0, whatever the position was.
  AStream.clear();
  AStream.seekg(0);
  return std::string(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
}

bool IsRasterImageData(const std::string& ABytes) {
  std::istringstream s(ABytes);
  return !GetImageType(s, true).empty();
}

std::string GetImageType(std::istream& AData, bool AResetPosition) {
  AData.clear();
  // The caller's position is put back afterwards in either case; AResetPosition only chooses
  // whether the four bytes come from the start or from here.
  const std::streampos pos = AData.tellg();
  if (AResetPosition) AData.seekg(0);
  uint8_t b[4] = {};
  const bool got = AData && ReadBytes(AData, b, 4);
  // A short read sets the fail flag, which would make the restoring seek do nothing.
  AData.clear();
  AData.seekg(pos);
  if (!got) return {};
  if (b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46) return ".gif";
  if (b[0] == 0x42 && b[1] == 0x4D) return ".bmp";
  if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return ".png";
  if (b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A) return ".tiff";
  // A big-endian TIFF carries its 42 as 00 2A.
  if (b[0] == 0x4D && b[1] == 0x4D && (b[2] == 0x2A || (b[2] == 0 && b[3] == 0x2A))) return ".tiff";
  // FF D8 FF and any marker: the APPn markers other than E0 and E1 (ICC profile E2, Adobe EE, ...) start
  // JPEG files as well as the quantisation table DB does.
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] >= 0xC0 && b[3] <= 0xFE) return ".jpg";
  if (b[0] == 0x38 && b[1] == 0x42 && b[2] == 0x50 && b[3] == 0x53) return ".psd";
  if (b[0] == 0x52 && b[1] == 0x49 && b[2] == 0x46 && b[3] == 0x46) return ".webp";
  if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return ".unknown";
  if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return ".empty";
  return {};
}

// There is no overall minimum length as in PictureFormatOf; each test checks its own, so the three
// bytes "GIF" are enough for TGIFImage.
bool FindGraphicClass(const void* ABuffer, int64_t ABufferSize, std::string& AGraphicClass) {
  AGraphicClass.clear();
  if (ABuffer == nullptr || ABufferSize <= 0) return false;
  const auto* p = static_cast<const uint8_t*>(ABuffer);
  const auto n = static_cast<size_t>(ABufferSize);
  auto has = [&](size_t off, std::string_view s) {
    return n >= off + s.size() && std::memcmp(p + off, s.data(), s.size()) == 0;
  };
  // Once "II" or "MM" matches, the later branches are not tried, so a wrong number after it leaves
  // the class empty and the result false.
  if (has(0, "II")) {
    if (n >= 4 && LE16(p + 2) == 42) AGraphicClass = "TWICImage";
  } else if (has(0, "BM")) {
    AGraphicClass = "TBitmap";
  } else if (has(0, "MM")) {
    if (n >= 4 && p[2] == 0 && p[3] == 0x2A) AGraphicClass = "TWICImage";
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8) {
    AGraphicClass = "TJPEGImage";
  } else if (has(0, std::string_view("\x89PNG\r\n\x1A\n", 8))) {
    AGraphicClass = "TPngImage";
  } else if ((n >= 4 && LE32(p) == 0x9AC6CDD7) || (n >= 44 && LE32(p) == 1 && has(40, " EMF"))) {
    AGraphicClass = "TMetafile";
  } else if (has(0, "GIF")) {
    AGraphicClass = "TGIFImage";
  } else if (n >= 4 && LE16(p + 2) == 1) {
    AGraphicClass = "TIcon";
  }
  return !AGraphicClass.empty();
}

}  // namespace tidewell
