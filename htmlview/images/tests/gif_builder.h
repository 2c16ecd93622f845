#pragma once

// Builds GIF files for the tests: a logical screen with a global table, NETSCAPE loops, graphic controls,
// frames encoded with a plain LZW encoder, or frames given as raw code streams (to craft broken data).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::htmlview::test {

// Packs codes least significant bit first, each with its own width, as they come.
class CodePacker {
 public:
  void Add(int code, int width) {
    buf_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buf_ & 0xFF));
      buf_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(buf_ & 0xFF));
    bits_ = 0;
    buf_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint32_t buf_ = 0;
  int bits_ = 0;
};

inline std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  CodePacker p;
  for (auto [code, width] : codes) p.Add(code, width);
  return p.Finish();
}

// GIF's LZW over `count` indices, pixelAt(i) the i-th: a clear code first, the table growing to 12 bits, a
// clear code when it is full (or, with deferClear, no clear: the full table goes on being used), the end code.
// sink(code, width) receives the codes in order.
template <class PixelAt, class Sink>
void LzwEncode(size_t count, PixelAt pixelAt, int minSize, bool deferClear, Sink sink) {
  const int clear = 1 << minSize, end = clear + 1, colours = 1 << minSize;
  // The code of (prefix, index), 0 when there is none (no entry is code 0).
  std::vector<uint16_t> dict(static_cast<size_t>(4096) * colours, 0);
  int size = minSize + 1, next = end + 1;
  sink(clear, size);
  int prefix = -1;
  for (size_t i = 0; i < count; ++i) {
    const int p = pixelAt(i);
    if (p < 0 || p >= colours) throw std::out_of_range("GIF index beyond the code size");
    if (prefix < 0) {
      prefix = p;
      continue;
    }
    uint16_t& entry = dict[static_cast<size_t>(prefix) * colours + static_cast<size_t>(p)];
    if (entry != 0) {
      prefix = entry;
      continue;
    }
    sink(prefix, size);
    if (next < 4096) {
      entry = static_cast<uint16_t>(next++);
      if (next > (1 << size) && size < 12) ++size;
    } else if (!deferClear) {
      sink(clear, size);
      std::fill(dict.begin(), dict.end(), uint16_t{0});
      size = minSize + 1;
      next = end + 1;
    }
    prefix = p;
  }
  if (prefix >= 0) sink(prefix, size);
  // The decoder grows one code later than the encoder adds; it reads the end code at its own width.
  if (next == (1 << size) && size < 12) ++size;
  sink(end, size);
}

inline std::vector<std::pair<int, int>> LzwCodes(const std::vector<uint8_t>& pixels, int minSize,
                                                 bool deferClear = false) {
  std::vector<std::pair<int, int>> codes;
  LzwEncode(
      pixels.size(), [&](size_t i) { return pixels[i]; }, minSize, deferClear,
      [&](int code, int width) {
        codes.push_back({code, width});
      });
  return codes;
}

// The packed code bytes of `count` indices given by pixelAt(i), made as they come (for large pictures).
template <class PixelAt>
std::vector<uint8_t> LzwBytes(size_t count, PixelAt pixelAt, int minSize) {
  CodePacker packer;
  LzwEncode(count, pixelAt, minSize, false, [&](int code, int width) { packer.Add(code, width); });
  return packer.Finish();
}

class GifBuilder {
 public:
  // colors: entries of the global table (a power of two, 0 for none); entry i is (i*40, i*20, 255-i*10) mod 256
  GifBuilder(int w, int h, int colors, const std::string& signature = "GIF89a") {
    Bytes(signature);
    Word(w);
    Word(h);
    int bits = 0;
    while (colors > 0 && (2 << bits) < colors) ++bits;
    data.push_back(static_cast<uint8_t>(colors > 0 ? 0x80 | 0x70 | bits : 0x70));
    data.push_back(0);
    data.push_back(0);
    if (colors > 0) Table(2 << bits);
  }
  void Table(int n) {
    for (int i = 0; i < n; ++i) {
      data.push_back(static_cast<uint8_t>(i * 40));
      data.push_back(static_cast<uint8_t>(i * 20));
      data.push_back(static_cast<uint8_t>(255 - i * 10));
    }
  }
  void Netscape(int loops) {
    data.insert(data.end(), {0x21, 0xFF, 11});
    Bytes("NETSCAPE2.0");
    data.insert(data.end(), {3, 1});
    Word(loops);
    data.push_back(0);
  }
  void Gce(int disposal, int delay, int transparentIndex = -1) {
    data.insert(data.end(), {0x21, 0xF9, 4});
    data.push_back(static_cast<uint8_t>((disposal << 2) | (transparentIndex >= 0 ? 1 : 0)));
    Word(delay);
    data.push_back(static_cast<uint8_t>(transparentIndex >= 0 ? transparentIndex : 0));
    data.push_back(0);
  }
  void Descriptor(int l, int t, int w, int h, bool interlaced, int localColors = 0) {
    data.push_back(0x2C);
    Word(l);
    Word(t);
    Word(w);
    Word(h);
    int bits = 0;
    while (localColors > 0 && (2 << bits) < localColors) ++bits;
    data.push_back(static_cast<uint8_t>((localColors > 0 ? 0x80 | bits : 0) | (interlaced ? 0x40 : 0)));
    if (localColors > 0) Table(2 << bits);
  }
  // The code bytes in sub-blocks of up to 255; `cut` leaves the last sub-block short (its length claims more).
  void Data(int minSize, const std::vector<uint8_t>& bytes, bool cut = false) {
    data.push_back(static_cast<uint8_t>(minSize));
    for (size_t i = 0; i < bytes.size(); i += 255) {
      const size_t n = std::min<size_t>(255, bytes.size() - i);
      data.push_back(static_cast<uint8_t>(cut && i + n == bytes.size() ? n + 10 : n));
      data.insert(data.end(), bytes.begin() + static_cast<ptrdiff_t>(i), bytes.begin() + static_cast<ptrdiff_t>(i + n));
    }
    if (!cut) data.push_back(0);
  }
  void Frame(int l, int t, int w, int h, const std::vector<uint8_t>& pixels, int minSize = 2, bool interlaced = false) {
    Descriptor(l, t, w, h, interlaced);
    Data(minSize, PackCodes(LzwCodes(pixels, minSize)));
  }
  // A frame whose w x h indices (row by row) are pixelAt(i).
  template <class PixelAt>
  void FrameOf(int l, int t, int w, int h, PixelAt pixelAt, int minSize = 2) {
    Descriptor(l, t, w, h, false);
    Data(minSize, LzwBytes(static_cast<size_t>(w) * h, pixelAt, minSize));
  }
  void Trailer() { data.push_back(0x3B); }

  std::vector<uint8_t> data;

 private:
  void Word(int v) {
    data.push_back(static_cast<uint8_t>(v & 0xFF));
    data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void Bytes(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
};

}  // namespace tidewell::htmlview::test
