#include "htmlview/images/gif_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace tidewell::htmlview {

namespace {

constexpr const char* kGifErrors[] = {
    "no error",
    "Invalid GIF Signature Code",
    "No Local or Global Color Table for Image",
    "Unknown Graphics Extension Type",
    "Unknown Graphics Operation Code",
    "Invalid Extension Block Size",
    "[special message]",
    "Invalid Extension Block Terminator",
    "Invalid Integer Size",
    "No GIF Terminator Found",
    "Extension Block Out-Of-Order With Image Data",
    "Invalid Image Descriptor Index",
    "Invalid LZW Code Size",
    "Invalid LZW Data Format",
    "LZW Code Overflow",
    "Value Out Of Range",
    "NIL Pointer assigned",
    "Invalid Color Table Size",
    "No Image Description",
    "Invalid Bitmap Image",
    "Invalid Color Table Index",
    "Invalid Interlace Pass",
    "Invalid Bitmap",
    "Too Many Colors In Bitmap",
    "Unexpected end of file",
    "Animated GIF too large",
    "Zero width or height",
    "next message",
};

int gLastCode = 0;
std::string gLastMessage;

[[noreturn]] void GifError(int code, const std::string& special = {}) {
  const std::string text = code == 6 ? special : GifErrorText(code);
  gLastCode = code;
  gLastMessage = text;
  throw EGifError(code, text);
}

// Frame pixels (one byte each) of all frames together stay below this, whatever the file claims.
constexpr int64_t kMaxFramePixelBytes = kMaxDecodedImageBytes;

// Whether the strip of `frames` frames of a w x h screen may be made: within the limits of the strip as a 24-bit
// bitmap file (200,000,000 bytes, 100,000,000 with a mask). A file may claim a screen of 65535 x 65535 with a
// single tiny frame; the screen is what gets allocated. The limit also bounds what the strip holds in memory:
// at most about 267 MB (four bytes a pixel), 167 MB with a mask; the document's own budget for pictures is
// checked apart from this.
bool StripAllowed(int64_t w, int64_t h, int64_t frames, bool transparent) {
  const int64_t rowBytes = (w * 3 * frames + 3) & ~int64_t{3};
  const int64_t size = rowBytes * h + 54;
  return size <= 200000000 && !(transparent && size > 100000000);
}

}  // namespace

const char* GifErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kGifErrors))) return "";
  return kGifErrors[code];
}

int GifLastErrorCode() {
  return gLastCode;
}

const std::string& GifLastErrorMessage() {
  return gLastMessage;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

uint8_t TGif::ReadByte() {
  if (fPos >= fIOStream.size()) GifError(24);
  return fIOStream[fPos++];
}

int TGif::ReadWord() {
  const int lo = ReadByte();
  return lo | (ReadByte() << 8);
}

void TGif::ReadBytes(uint8_t* out, size_t n) {
  if (n > fIOStream.size() - fPos) GifError(24);
  std::memcpy(out, fIOStream.data() + fPos, n);
  fPos += n;
}

void TGif::FreeImage() {
  fIOStream = {};
  fPos = 0;
  fDataStream.clear();
  fExtension.clear();
  fSignature.clear();
  fScreenDescriptor = {};
  fImageDescriptorList.clear();
  fColorTableList.clear();
  FLoopCount = -1;
  fPixelBytes = 0;
  fBudget = kNoImageBudget;
  fFrameArea = {};
  fTransparent = false;
}

void TGif::LoadFromStream(std::span<const uint8_t> source, int64_t budget) {
  FreeImage();
  gLastCode = 0;
  gLastMessage.clear();
  fBudget = budget;
  fIOStream = source;
  uint8_t sig[6];
  ReadBytes(sig, 6);
  fSignature.assign(reinterpret_cast<const char*>(sig), 6);
  std::string upper = fSignature;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (upper != "GIF87A" && upper != "GIF89A") GifError(1);
  ReadScreenDescriptor();
  for (bool done = false; !done;) {
    try {
      const uint8_t b = AtEnd() ? 0 : ReadByte();
      switch (b) {
        case 0x3B:
        case 0:
          done = true;
          break;
        case 0x2C:
          ReadImageDescriptor();
          break;
        case 0x21:
          ReadExtension();
          break;
        default:
          GifError(4);
      }
    } catch (const EGifError& e) {
      // A broken tail after whole frames leaves those frames; before the first one it is the answer. A strip
      // too large for the frames read so far is too large for the picture too.
      if (fImageDescriptorList.empty() || e.Code == 25) throw;
      done = true;
    }
  }
  if (fImageDescriptorList.empty()) GifError(18);
  fIOStream = {};
  fDataStream.clear();
  fDataStream.shrink_to_fit();
  fExtension.clear();
}

void TGif::ReadScreenDescriptor() {
  TGifScreenDescriptor& sd = fScreenDescriptor;
  sd.rWidth = ReadWord();
  sd.rHeight = ReadWord();
  const uint8_t packed = ReadByte();
  sd.rGlobalColorValid = (packed & 0x80) != 0;
  sd.rColorResolution = ((packed >> 4) & 7) + 1;
  sd.rSorted = (packed & 0x08) != 0;
  sd.rGlobalColorSize = 1 << ((packed & 7) + 1);
  sd.rBackgroundIndex = ReadByte();
  sd.rAspectRatio = ReadByte();
  sd.rGlobalColorTable = sd.rGlobalColorValid ? ReadColorTable(sd.rGlobalColorSize) : -1;
  // A screen whose picture could not be held is refused before any frame is decoded.
  if (sd.rWidth > 0 && sd.rHeight > 0 && !StripAllowed(sd.rWidth, sd.rHeight, 1, false)) GifError(25);
}

int TGif::ReadColorTable(int size) {
  TGifColorTable ct;
  ct.rSize = size;
  for (int i = 0; i < size; ++i) {
    uint8_t rgb[3];
    ReadBytes(rgb, 3);
    ct.rColors[i] = rgb[0] | (uint32_t{rgb[1]} << 8) | (uint32_t{rgb[2]} << 16);
  }
  fColorTableList.push_back(ct);
  return static_cast<int>(fColorTableList.size()) - 1;
}

void TGif::ReadSubBlocks(std::vector<TGifSubBlock>* keep, std::vector<uint8_t>* concat) {
  for (;;) {
    const uint8_t len = ReadByte();
    if (len == 0) return;
    if (len > fIOStream.size() - fPos) GifError(24);
    const uint8_t* p = fIOStream.data() + fPos;
    if (keep) keep->push_back({std::vector<uint8_t>(p, p + len)});
    if (concat) concat->insert(concat->end(), p, p + len);
    fPos += len;
  }
}

void TGif::ReadExtension() {
  TGifExtension ext;
  ext.Label = ReadByte();
  switch (ext.Label) {
    case 0xF9: {
      ext.BlockSize = ReadByte();
      if (ext.BlockSize != 4) GifError(5);
      const uint8_t packed = ReadByte();
      ext.Disposal = (packed >> 2) & 7;
      ext.UserInput = (packed & 2) != 0;
      ext.TransparentFlag = (packed & 1) != 0;
      ext.Delay = ReadWord();
      ext.TransparentIndex = ReadByte();
      if (ReadByte() != 0) GifError(7);
      break;
    }
    case 0xFE:
      ReadSubBlocks(&ext.Blocks, nullptr);
      break;
    case 0x01: {
      ext.BlockSize = ReadByte();
      if (ext.BlockSize != 12) GifError(5);
      ext.GridLeft = ReadWord();
      ext.GridTop = ReadWord();
      ext.GridWidth = ReadWord();
      ext.GridHeight = ReadWord();
      ext.CellWidth = ReadByte();
      ext.CellHeight = ReadByte();
      ext.ForegroundIndex = ReadByte();
      ext.BackgroundIndex = ReadByte();
      ReadSubBlocks(&ext.Blocks, nullptr);
      break;
    }
    case 0xFF: {
      ext.BlockSize = ReadByte();
      if (ext.BlockSize == 11) {
        uint8_t id[11];
        ReadBytes(id, 11);
        ext.Identifier.assign(reinterpret_cast<const char*>(id), 8);
        ext.Authentication.assign(reinterpret_cast<const char*>(id + 8), 3);
        ReadSubBlocks(&ext.Blocks, nullptr);
        if (ext.Identifier == "NETSCAPE" && !ext.Blocks.empty() && ext.Blocks[0].Data.size() == 3)
          FLoopCount = ext.Blocks[0].Data[1] | (ext.Blocks[0].Data[2] << 8);
      } else {
        if (static_cast<size_t>(ext.BlockSize) > fIOStream.size() - fPos) GifError(24);
        fPos += static_cast<size_t>(ext.BlockSize);
        ReadSubBlocks(&ext.Blocks, nullptr);
      }
      break;
    }
    default: {
      char text[40];
      std::snprintf(text, sizeof text, "unknown extension: %04X", ext.Label);
      GifError(6, text);
    }
  }
  fExtension.push_back(std::move(ext));
}

void TGif::ReadImageDescriptor() {
  TGifImageDescriptor id;
  id.rIndex = static_cast<int>(fImageDescriptorList.size());
  id.rLeft = ReadWord();
  id.rTop = ReadWord();
  id.rWidth = ReadWord();
  id.rHeight = ReadWord();
  // A frame taller than the logical screen is cut to it (the width is not: its rows are as long as the data
  // says). Its data still describes all its rows, the interlace passes included. Of what remains, only the part
  // on the screen is kept.
  id.rDataHeight = id.rHeight;
  if (id.rHeight > fScreenDescriptor.rHeight) id.rHeight = fScreenDescriptor.rHeight;
  id.rPixelWidth = std::clamp(Width() - id.rLeft, 0, id.rWidth);
  id.rPixelHeight = std::clamp(Height() - id.rTop, 0, id.rHeight);
  const uint8_t packed = ReadByte();
  id.rLocalColorValid = (packed & 0x80) != 0;
  id.rInterlaced = (packed & 0x40) != 0;
  id.rSorted = (packed & 0x20) != 0;
  id.rLocalColorSize = 1 << ((packed & 7) + 1);
  if (id.rLocalColorValid)
    id.rLocalColorTable = ReadColorTable(id.rLocalColorSize);
  else if (fScreenDescriptor.rGlobalColorTable >= 0)
    id.rLocalColorTable = fScreenDescriptor.rGlobalColorTable;
  else
    GifError(2);
  id.rLZWSize = ReadByte();
  fDataStream.clear();
  ReadSubBlocks(nullptr, &fDataStream);
  id.rPixelCount = static_cast<int64_t>(id.rWidth) * id.rHeight;
  if (id.rPixelCount == 0) GifError(26);
  const int64_t kept = int64_t{id.rPixelWidth} * id.rPixelHeight;
  if (fPixelBytes + kept > kMaxFramePixelBytes) GifError(25);
  // Each frame widens the strip by a screen: stop before decoding one the strip could not take.
  if (!StripAllowed(Width(), Height(), ImageCount() + 1, false)) GifError(25);
  // The picture with this frame must fit what the caller has room for, before its pixels are decoded.
  bool transparent = fTransparent;
  for (const TGifExtension& e : fExtension)
    if (e.Label == 0xF9) {
      transparent = transparent || e.TransparentFlag;
      break;
    }
  const CanvasRect area = UnionOnScreen(fFrameArea, id);
  const int64_t pictures = ImageCount() == 0 ? 1 : ImageCount() + 2;  // several frames: the strip and frame 1
  if (int64_t{area.Width()} * area.Height() * pictures * (transparent ? 5 : 4) > fBudget) GifError(25);
  fPixelBytes += kept;
  id.rPixelList.assign(static_cast<size_t>(kept), 0);
  DecodeLZW(id);
  id.rExtensionList = std::move(fExtension);
  fExtension.clear();
  fImageDescriptorList.push_back(std::move(id));
  fFrameArea = area;
  fTransparent = transparent;
}

CanvasRect TGif::UnionOnScreen(const CanvasRect& area, const TGifImageDescriptor& fr) const {
  const int right = fr.rLeft + fr.rPixelWidth, bottom = fr.rTop + fr.rPixelHeight;
  if (fr.rPixelWidth <= 0 || fr.rPixelHeight <= 0) return area;
  if (area.Width() <= 0 || area.Height() <= 0) return {fr.rLeft, fr.rTop, right, bottom};
  return {std::min(area.Left, fr.rLeft), std::min(area.Top, fr.rTop), std::max(area.Right, right),
          std::max(area.Bottom, bottom)};
}

// ---------------------------------------------------------------------------------------------------------
// LZW

void TGif::DecodeLZW(TGifImageDescriptor& id) {
  const int minSize = id.rLZWSize;
  // The first code is minSize + 1 bits and codes stop growing at 12.
  if (minSize < 1 || minSize + 1 > 12) GifError(12);
  const int clearCode = 1 << minSize, endCode = clearCode + 1;
  uint16_t prefix[4096];
  uint16_t length[4096];
  uint8_t suffix[4096], first[4096], stack[4097];
  for (int i = 0; i < clearCode; ++i) {
    prefix[i] = 0;
    suffix[i] = static_cast<uint8_t>(i);
    first[i] = static_cast<uint8_t>(i);
    length[i] = 1;
  }
  int curSize = minSize + 1, nextFree = endCode + 1, limit = 1 << curSize;

  const uint8_t* data = fDataStream.data();
  const size_t dataSize = fDataStream.size();
  size_t bytePos = 0;
  uint32_t bitBuf = 0;
  int bits = 0;
  // The next code, least significant bit first; -1 once the data is used up and too few bits are left.
  auto readCode = [&]() -> int {
    while (bits < curSize) {
      if (bytePos >= dataSize) return -1;
      bitBuf |= uint32_t{data[bytePos++]} << bits;
      bits += 8;
    }
    const int code = static_cast<int>(bitBuf & ((1u << curSize) - 1));
    bitBuf >>= curSize;
    bits -= curSize;
    return code;
  };

  // Placement: row by row, or in the four interlace passes, over the frame's whole width and all the rows its
  // data describes (a frame taller than the screen too: its passes are those of its own height); only the part
  // on the screen (keptW x keptH from the frame's top left) is stored, the rest goes nowhere.
  uint8_t* pixels = id.rPixelList.data();
  const int width = id.rWidth, height = id.rDataHeight;
  const int keptW = id.rPixelWidth, keptH = id.rPixelHeight;
  const bool interlaced = id.rInterlaced;
  // Row by row: the position counted from the frame's first pixel; past keptEnd nothing more is stored, and
  // past the rows on the screen nothing changes the picture.
  const int64_t count = id.rPixelCount;
  const int64_t keptEnd = int64_t{keptH} * width;
  int64_t linear = 0;
  // Interlaced: the row, the column and the pass; later data only rewrites rows, and far beyond a whole
  // picture it is garbage.
  int curX = 0, curY = 0, pass = 1;
  int64_t written = 0;
  const int64_t interlacedLimit = 8 * int64_t{width} * height + 4096;
  static constexpr int kPassStart[5] = {0, 0, 4, 2, 1};
  static constexpr int kPassStep[5] = {0, 8, 8, 4, 2};
  bool full = false;
  // The n indices of a string, or only its place when s is none (nothing of it is stored).
  auto put = [&](const uint8_t* s, int n) {
    if (!interlaced) {
      if (s && linear < keptEnd) {
        if (keptW == width) {
          std::memcpy(pixels + linear, s, static_cast<size_t>(std::min<int64_t>(n, keptEnd - linear)));
        } else {
          // Row by row, the columns on the screen.
          for (int64_t p = linear, end = std::min(linear + n, keptEnd); p < end;) {
            const int64_t row = p / width, col = p % width;
            const int64_t seg = std::min<int64_t>(end - p, width - col);
            if (col < keptW)
              std::memcpy(pixels + row * keptW + col, s + (p - linear),
                          static_cast<size_t>(std::min<int64_t>(seg, keptW - col)));
            p += seg;
          }
        }
      }
      linear += n;
      full = linear >= count;  // nothing after this changes the picture
      return;
    }
    written += n;
    for (int i = 0; i < n;) {
      const int seg = std::min(n - i, width - curX);
      if (s && curY < keptH && curX < keptW)
        std::memcpy(pixels + static_cast<int64_t>(curY) * keptW + curX, s + i,
                    static_cast<size_t>(std::min(seg, keptW - curX)));
      i += seg;
      curX += seg;
      if (curX >= width) {
        curX = 0;
        curY += kPassStep[pass];
        while (curY >= height) {
          if (++pass > 4) pass = 1;
          curY = kPassStart[pass];
        }
      }
    }
    full = written >= interlacedLimit;
  };
  // Whether a string of n indices starting at the current place may store anything (a string that reaches
  // into the next row is taken to).
  auto stores = [&](int n) {
    if (keptW <= 0 || keptH <= 0) return false;
    if (!interlaced) {
      if (linear >= keptEnd) return false;
      const int64_t col = linear % width;
      return keptW == width || col + n > width || col < keptW;
    }
    return n > width - curX || (curY < keptH && curX < keptW);
  };
  const bool whole = keptW == width && keptH == height;  // the frame lies on the screen
  auto output = [&](int code) {
    // A string that lands off the screen is not spelt out: its length is enough.
    if (!whole && !stores(length[code])) {
      put(nullptr, length[code]);
      return;
    }
    int sp = 0;
    while (code >= clearCode) {
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    stack[sp++] = static_cast<uint8_t>(code);
    // The string was gathered backwards.
    std::reverse(stack, stack + sp);
    put(stack, sp);
  };
  auto addEntry = [&](int prev, uint8_t firstIndex) {
    if (nextFree >= 4096) return;  // a full table stays as it is until a clear code
    prefix[nextFree] = static_cast<uint16_t>(prev);
    suffix[nextFree] = firstIndex;
    first[nextFree] = first[prev];
    length[nextFree] = static_cast<uint16_t>(length[prev] + 1);
    ++nextFree;
    if (nextFree >= limit && curSize < 12) {
      ++curSize;
      limit <<= 1;
    }
  };

  int prev = -1;  // no previous code: a stream that does not begin with a clear code starts a fresh table
  int code = readCode();
  while (code >= 0 && code != endCode && !full) {
    if (code == clearCode) {
      curSize = minSize + 1;
      nextFree = endCode + 1;
      limit = 1 << curSize;
      do code = readCode();
      while (code == clearCode);
      if (code < 0) break;
      if (code == endCode) GifError(13);
      if (code >= nextFree) code = 0;
      output(code);
      prev = code;
    } else if (code < nextFree) {
      output(code);
      if (prev >= 0) addEntry(prev, first[code]);
      prev = code;
    } else if (code == nextFree && prev >= 0 && nextFree < 4096) {
      addEntry(prev, first[prev]);
      output(code);
      prev = code;
    } else {
      GifError(13);
    }
    code = readCode();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Frames and the strip

const TGifImageDescriptor& TGif::GetImageDescriptor(int i) const {
  if (i < 0 || i >= ImageCount()) GifError(15);
  return fImageDescriptorList[static_cast<size_t>(i)];
}

const TGifExtension* TGif::GraphicControl(int i) const {
  for (const TGifExtension& e : GetImageDescriptor(i).rExtensionList)
    if (e.Label == 0xF9) return &e;
  return nullptr;
}

int TGif::GetImageDelay(int i) const {
  const TGifExtension* gc = GraphicControl(i);
  return gc && gc->Delay > 0 ? gc->Delay : 1;
}

int TGif::GetImageDisposal(int i) const {
  const TGifExtension* gc = GraphicControl(i);
  return gc ? gc->Disposal & 3 : 0;
}

int TGif::GetTransparentIndex(int i) const {
  const TGifExtension* gc = GraphicControl(i);
  return gc && gc->TransparentFlag ? gc->TransparentIndex : -1;
}

int TGif::GetImageDepth(int i) const {
  return GetColorTable(GetImageDescriptor(i).rLocalColorTable).rSize;
}

const TGifColorTable& TGif::GetColorTable(int i) const {
  if (i < 0 || i >= ColorTableCount()) GifError(15);
  return fColorTableList[static_cast<size_t>(i)];
}

bool TGif::Transparent() const {
  return fTransparent;
}

CanvasRect TGif::FrameArea() const {
  return fFrameArea;
}

namespace {
// A colour table's 256 entries as pixels; an index beyond the table takes colour 0.
void FramePalette(const TGifColorTable& ct, uint32_t (&palette)[256]) {
  for (int k = 0; k < 256; ++k) {
    const uint32_t c = ct.rColors[k < ct.rSize ? k : 0];
    palette[k] = Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
}
}  // namespace

ThtPixmap TGif::GetBitmap(int i) const {
  const TGifImageDescriptor& fr = GetImageDescriptor(i);
  if (!ImageSizeAllowed(fr.rWidth, fr.rHeight, 5)) throw std::bad_alloc();
  const TGifColorTable& ct = GetColorTable(fr.rLocalColorTable);
  uint32_t palette[256];
  FramePalette(ct, palette);
  int trans = GetTransparentIndex(i);
  if (trans >= ct.rSize) trans = -1;
  if (trans >= 0) {
    palette[trans] = Rgb(TransparentColor & 0xFF, (TransparentColor >> 8) & 0xFF, (TransparentColor >> 16) & 0xFF);
  }
  ThtPixmap b(fr.rWidth, fr.rHeight, 0xFF000000u);
  ThtMask mask;
  if (trans >= 0) mask = ThtMask(fr.rWidth, fr.rHeight, 0);
  for (int r = 0; r < fr.rPixelHeight; ++r) {
    const uint8_t* src = fr.rPixelList.data() + static_cast<int64_t>(r) * fr.rPixelWidth;
    uint32_t* dst = b.Row(r);
    for (int c = 0; c < fr.rPixelWidth; ++c) {
      dst[c] = palette[src[c]];
      if (src[c] == trans) mask.Bits[static_cast<size_t>(r) * fr.rWidth + c] = 1;
    }
  }
  if (trans >= 0) {
    b.SetBitmapMask(std::move(mask));
    b.SetWithTransparentMask(true);
  }
  return b;
}

ThtPixmap TGif::GetStripBitmap() const {
  return GetStripBitmap({0, 0, Width(), Height()});
}

ThtPixmap TGif::GetStripBitmap(const CanvasRect& area) const {
  const int w = Width(), h = Height(), n = ImageCount();
  const bool transparent = Transparent();
  // As a 24-bit bitmap file: rows of W x 3 x N bytes rounded up to 4, H rows, a 54-byte header. In 64 bits,
  // so a large screen with many frames cannot wrap below the limit.
  if (!StripAllowed(w, h, n, transparent)) GifError(25);
  if (w <= 0 || h <= 0) GifError(26);
  // The part of the screen composed: frame pixels outside it are skipped.
  const int al = std::clamp(area.Left, 0, w), at = std::clamp(area.Top, 0, h);
  const int aw = std::max(0, std::min(area.Right, w) - al), ah = std::max(0, std::min(area.Bottom, h) - at);
  const int sw = aw * n;
  ThtPixmap strip(sw, ah, 0xFF000000u);
  ThtMask mask;
  if (transparent) mask = ThtMask(sw, ah, 1);
  uint32_t palette[256];
  for (int i = 0; i < n && aw > 0 && ah > 0; ++i) {
    const TGifImageDescriptor& fr = fImageDescriptorList[static_cast<size_t>(i)];
    const TGifColorTable& ct = GetColorTable(fr.rLocalColorTable);
    FramePalette(ct, palette);
    const int trans = GetTransparentIndex(i);
    const int x0 = i * aw;
    // The frame's rows and columns within the screen and the area.
    const int r0 = std::max(0, at - fr.rTop), r1 = std::min(fr.rPixelHeight, at + ah - fr.rTop);
    const int c0 = std::max(0, al - fr.rLeft), c1 = std::min(fr.rPixelWidth, al + aw - fr.rLeft);
    const int dx = x0 + fr.rLeft - al;  // strip column of the frame's column 0
    for (int r = r0; r < r1; ++r) {
      const uint8_t* src = fr.rPixelList.data() + static_cast<int64_t>(r) * fr.rPixelWidth;
      uint32_t* dst = strip.Row(fr.rTop + r - at);
      uint8_t* m = transparent ? mask.Bits.data() + static_cast<int64_t>(fr.rTop + r - at) * sw : nullptr;
      for (int c = c0; c < c1; ++c) {
        const int idx = src[c];
        if (idx == trans) {
          if (i == 0) {
            dst[dx + c] = 0xFF000000u;
            m[dx + c] = 1;
          }
          continue;
        }
        dst[dx + c] = palette[idx];
        if (m) m[dx + c] = 0;
      }
    }
    if (i + 1 < n) {
      // The next frame starts from this picture.
      for (int y = 0; y < ah; ++y) {
        std::memcpy(strip.Row(y) + x0 + aw, strip.Row(y) + x0, static_cast<size_t>(aw) * 4);
        if (transparent) {
          uint8_t* row = mask.Bits.data() + static_cast<int64_t>(y) * sw;
          std::memcpy(row + x0 + aw, row + x0, static_cast<size_t>(aw));
        }
      }
      const int disposal = GetImageDisposal(i);
      if (transparent && (disposal == dtToBackground || disposal == dtToPrevious) && c1 > c0) {
        for (int r = r0; r < r1; ++r) {
          uint8_t* row = mask.Bits.data() + static_cast<int64_t>(fr.rTop + r - at) * sw;
          std::memset(row + dx + aw + c0, 1, static_cast<size_t>(c1 - c0));
        }
      }
    }
  }
  if (transparent) {
    strip.SetBitmapMask(std::move(mask));  // first, so that switching transparency on makes no mask of its own
    strip.SetWithTransparentMask(true);
  }
  return strip;
}

}  // namespace tidewell::htmlview
