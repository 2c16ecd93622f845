#pragma once

// Builds GIF files for the tests: a logical screen with a global table, NETSCAPE loops, graphic controls,
// frames encoded with a plain LZW encoder, or frames given as raw code streams (to craft broken data).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::htmlview::test {

// Codes packed least significant bit first, each with its own width.
inline std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> out;
  uint32_t buf = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    buf |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(buf & 0xFF));
      buf >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<uint8_t>(buf & 0xFF));
  return out;
}

// GIF's LZW: a clear code first, the table growing to 12 bits, a clear code when it is full (or, with
// deferClear, no clear: the full table goes on being used), the end code.
inline std::vector<std::pair<int, int>> LzwCodes(const std::vector<uint8_t>& pixels, int minSize,
                                                 bool deferClear = false) {
  const int clear = 1 << minSize, end = clear + 1;
  std::vector<std::pair<int, int>> codes;
  std::map<std::pair<int, int>, int> dict;
  int size = minSize + 1, next = end + 1;
  codes.push_back({clear, size});
  int prefix = -1;
  for (uint8_t p : pixels) {
    if (prefix < 0) {
      prefix = p;
      continue;
    }
    auto it = dict.find({prefix, p});
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    codes.push_back({prefix, size});
    if (next < 4096) {
      dict[{prefix, p}] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else if (!deferClear) {
      codes.push_back({clear, size});
      dict.clear();
      size = minSize + 1;
      next = end + 1;
    }
    prefix = p;
  }
  if (prefix >= 0) codes.push_back({prefix, size});
  // The decoder grows one code later than the encoder adds; it reads the end code at its own width.
  if (next == (1 << size) && size < 12) ++size;
  codes.push_back({end, size});
  return codes;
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
