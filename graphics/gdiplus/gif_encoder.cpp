/*
 * Turns a picture into the bytes of a single-frame GIF. EncodeGif counts the opaque colours, takes
 * them as the palette if they fit or lets MedianCut reduce them, then maps each pixel to a palette
 * index. The palette must be complete before the header is written, because the table size and the
 * LZW code size both follow from its length. LzwWriter appends the compressed indices to the same
 * byte array, between the image descriptor and the trailer.
 */
#include "graphics/gdiplus/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tidewell::gdiplus {
namespace gif_encoder {
namespace {

struct ColourCount {
  QRgb colour;  // opaque
  std::uint64_t count;
};

// Median cut: the box whose widest channel spans most is split at the pixel median of that channel, until
// there are AWanted boxes or none can be split; each box gives the mean of its pixels.
std::vector<QRgb> MedianCut(std::vector<ColourCount> AColours, int AWanted) {
  // A half-open range of AColours. Splitting sorts inside one box's range, so the other boxes keep
  // their contents.
  struct Box {
    std::size_t begin, end;
  };
  auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
  // Returns the channel with the largest spread and puts that spread in span. The strict
  // comparison settles ties in the order red, green, blue.
  auto widest = [&](const Box& b, int& span) {
    int best = 0;
    span = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (std::size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, channel(AColours[i].colour, k));
        hi = std::max(hi, channel(AColours[i].colour, k));
      }
      if (hi - lo > span) {
        span = hi - lo;
        best = k;
      }
    }
    return best;
  };
  std::vector<Box> boxes{{0, AColours.size()}};
  while (static_cast<int>(boxes.size()) < AWanted) {
    // Starting pickSpan at 0 passes over a box whose colours are all equal; if no box qualifies,
    // pick stays -1 and the loop ends with fewer boxes.
    int pick = -1, pickSpan = 0, pickChannel = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int span = 0;
      const int k = widest(boxes[i], span);
      if (span > pickSpan) {
        pick = static_cast<int>(i);
        pickSpan = span;
        pickChannel = k;
      }
    }
    if (pick < 0) break;
    Box& b = boxes[static_cast<std::size_t>(pick)];
    const auto first = AColours.begin() + static_cast<std::ptrdiff_t>(b.begin);
    const auto last = AColours.begin() + static_cast<std::ptrdiff_t>(b.end);
    std::sort(first, last, [&](const ColourCount& x, const ColourCount& y) {
      return channel(x.colour, pickChannel) < channel(y.colour, pickChannel);
    });
    std::uint64_t total = 0;
    for (auto it = first; it != last; ++it) total += it->count;
    // Moves the cut forward while the pixels below it stay within half the total. Counts 1, 1, 6
    // have a half of 4, so the cut lands before the 6.
    std::uint64_t seen = 0;
    std::size_t cut = b.begin;
    while (cut < b.end - 1 && seen + AColours[cut].count <= total / 2) seen += AColours[cut++].count;
    // Keeps both halves non-empty: with counts 6, 1, 1 the first colour already exceeds the half,
    // and the cut would stay at the box's start.
    cut = std::clamp(cut, b.begin + 1, b.end - 1);
    const Box upper{cut, b.end};
    // Must precede push_back, which may reallocate boxes and leave b dangling.
    b.end = cut;
    boxes.push_back(upper);
  }
  std::vector<QRgb> palette;
  for (const Box& b : boxes) {
    std::uint64_t n = 0, r = 0, g = 0, bl = 0;
    for (std::size_t i = b.begin; i < b.end; ++i) {
      const ColourCount& c = AColours[i];
      n += c.count;
      r += c.count * static_cast<std::uint64_t>(qRed(c.colour));
      g += c.count * static_cast<std::uint64_t>(qGreen(c.colour));
      bl += c.count * static_cast<std::uint64_t>(qBlue(c.colour));
    }
    n = std::max<std::uint64_t>(n, 1);
    // Adding n / 2 rounds to nearest: two pixels of red 10 and 11 give (21 + 1) / 2 = 11.
    palette.push_back(
        qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n), static_cast<int>((bl + n / 2) / n)));
  }
  return palette;
}

// Variable-width LZW codes, least significant bit first, in sub-blocks of at most 255 bytes.
class LzwWriter {
 public:
  LzwWriter(QByteArray& AOut, int AMinCodeSize) : FOut(AOut), FMin(AMinCodeSize) {}

  void Encode(const std::vector<std::uint8_t>& AIndices) {
    // The two codes after the palette indices are reserved. With FMin 2, clear is 4, end is 5, the
    // first new string gets 6 and codes start 3 bits wide.
    const int clear = 1 << FMin, end = clear + 1;
    std::unordered_map<std::uint32_t, std::uint16_t> table;
    table.reserve(4096);
    int next = end + 1, width = FMin + 1;
    Put(clear, width);
    int prefix = -1;
    for (std::uint8_t index : AIndices) {
      if (prefix < 0) {
        prefix = index;
        continue;
      }
      // A prefix is below 4096 and an index below 256, so each pair has its own key.
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | index;
      if (const auto it = table.find(key); it != table.end()) {
        prefix = it->second;
        continue;
      }
      Put(prefix, width);
      if (next < 4096) {
        // With FMin 2, storing code 8, the first that needs four bits, widens the output from 3 to
        // 4.
        table.emplace(key, static_cast<std::uint16_t>(next));
        // The decoder widens its codes once the table reaches the next power of two.
        if (next == (1 << width) && width < 12) ++width;
        ++next;
      } else {
        // The table is full: start afresh.
        Put(clear, width);
        // The clear code has gone out at the old width, which the decoder still uses when it reads
        // it; the reset follows.
        table.clear();
        next = end + 1;
        width = FMin + 1;
      }
      // The index that broke the match was not written yet, so it begins the next string.
      prefix = index;
    }
    // No indices at all leave prefix at -1, and the stream is then just the clear and end codes.
    if (prefix >= 0) Put(prefix, width);
    Put(end, width);
    if (FBits > 0) Byte(static_cast<std::uint8_t>(FAccumulator & 0xFF));
    Flush();
    // An empty sub-block marks the end of the image data.
    FOut.append('\0');
  }

 private:
  void Put(int ACode, int AWidth) {
    // At most 7 bits wait here and a code has at most 12, so 32 bits are enough. Code 4 then code
    // 1, three bits each, give 4 | 1 << 3 = 12.
    FAccumulator |= static_cast<std::uint32_t>(ACode) << FBits;
    FBits += AWidth;
    while (FBits >= 8) {
      Byte(static_cast<std::uint8_t>(FAccumulator & 0xFF));
      FAccumulator >>= 8;
      FBits -= 8;
    }
  }
  void Byte(std::uint8_t AByte) {
    FBlock[FBlockSize++] = AByte;
    if (FBlockSize == 255) Flush();
  }
  void Flush() {
    if (FBlockSize == 0) return;
    FOut.append(static_cast<char>(FBlockSize));
    FOut.append(reinterpret_cast<const char*>(FBlock.data()), FBlockSize);
    FBlockSize = 0;
  }

  QByteArray& FOut;
  int FMin;
  std::uint32_t FAccumulator = 0;
  int FBits = 0;
  std::array<std::uint8_t, 255> FBlock{};
  int FBlockSize = 0;
};

// Low byte first, as GIF stores its sizes: 300 becomes 0x2C, 0x01.
void PutWord(QByteArray& AOut, int AValue) {
  AOut.append(static_cast<char>(AValue & 0xFF));
  AOut.append(static_cast<char>((AValue >> 8) & 0xFF));
}

}  // namespace
}  // namespace gif_encoder

QByteArray EncodeGif(const QImage& AImage) {
  using namespace gif_encoder;
  // The size fields are 16 bits wide, so a larger picture, like a null one, yields an empty array.
  if (AImage.isNull() || AImage.width() > 65535 || AImage.height() > 65535) return {};
  const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  // The colours the picture uses; a pixel at least half transparent is left out and marked transparent.
  std::unordered_map<QRgb, std::uint64_t> counts;
  bool transparent = false;
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (qAlpha(line[x]) < 128) {
        transparent = true;
      } else {
        // Forcing full alpha makes pixels that differ only in opacity count as one colour.
        ++counts[line[x] | 0xFF000000u];
      }
    }
  }
  const int room = transparent ? 255 : 256;
  std::vector<QRgb> palette;
  std::unordered_map<QRgb, std::uint8_t> indexOf;
  if (static_cast<int>(counts.size()) <= room) {
    for (const auto& [colour, n] : counts) palette.push_back(colour);
    std::sort(palette.begin(), palette.end());  // the same picture always gives the same file
    for (std::size_t i = 0; i < palette.size(); ++i) indexOf[palette[i]] = static_cast<std::uint8_t>(i);
  } else {
    std::vector<ColourCount> colours;
    colours.reserve(counts.size());
    for (const auto& [colour, n] : counts) colours.push_back({colour, n});
    // The map's iteration order is unspecified; sorting gives MedianCut the same input for the
    // same picture.
    std::sort(colours.begin(), colours.end(),
              [](const ColourCount& a, const ColourCount& b) { return a.colour < b.colour; });
    palette = MedianCut(std::move(colours), room);
  }
  // Taken before the entry is appended, so it is the last index, 255 at most.
  const int transparentIndex = transparent ? static_cast<int>(palette.size()) : -1;
  if (transparent) palette.push_back(qRgb(0, 0, 0));
  // Looks a colour up in indexOf first and stores what it finds by search, so each distinct colour
  // is searched for once. An exact palette is fully in the map already.
  auto nearest = [&](QRgb c) {
    if (const auto it = indexOf.find(c); it != indexOf.end()) return it->second;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
      // The transparent entry is stored as black; without this, dark opaque pixels could match it
      // and vanish.
      if (i == transparentIndex) continue;
      const long dr = qRed(c) - qRed(palette[static_cast<std::size_t>(i)]);
      const long dg = qGreen(c) - qGreen(palette[static_cast<std::size_t>(i)]);
      const long db = qBlue(c) - qBlue(palette[static_cast<std::size_t>(i)]);
      const long d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return indexOf[c] = static_cast<std::uint8_t>(best);
  };
  std::vector<std::uint8_t> indices;
  indices.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x)
      indices.push_back(qAlpha(line[x]) < 128 ? static_cast<std::uint8_t>(transparentIndex)
                                              : nearest(line[x] | 0xFF000000u));
  }
  // The colour table holds a power of two entries, two at least.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(palette.size())) ++bits;

  QByteArray out("GIF89a");
  PutWord(out, w);
  PutWord(out, h);
  // Both size fields hold bits - 1. Five colours need bits = 3, a table of 8, and give 0x80 | 0x20
  // | 0x02 = 0xA2.
  out.append(static_cast<char>(0x80 | (bits - 1) << 4 | (bits - 1)));  // a global colour table of 2^bits
  out.append('\0');                                                    // background: entry 0
  out.append('\0');                                                    // square pixels
  for (int i = 0; i < (1 << bits); ++i) {
    // The decoder reads exactly 2^bits entries, so black fills the places past the palette.
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : qRgb(0, 0, 0);
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  if (transparent) {
    // Graphic control extension: no disposal, no delay, the transparent entry.
    const char gce[] = {'\x21', '\xF9', '\x04', '\x01', '\0', '\0', static_cast<char>(transparentIndex), '\0'};
    out.append(gce, sizeof gce);
  }
  out.append('\x2C');
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, w);
  PutWord(out, h);
  out.append('\0');  // no local table, not interlaced
  // GIF requires a code size of at least 2, even for a two-colour table.
  const int minCodeSize = std::max(bits, 2);
  out.append(static_cast<char>(minCodeSize));
  LzwWriter(out, minCodeSize).Encode(indices);
  out.append('\x3B');
  return out;
}

}  // namespace tidewell::gdiplus
