// The caller's pixels in every pixel format: a bitmap made from them, and LockBits reading and writing them,
// lay them out as each format defines it (stride, bit order, channel order, palette); Pillow reads the bitmaps
// back from the layer's BMP, PNG and TIFF files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::gdiplus {
namespace pixel_formats_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One row of pixels in a format, literally: the bytes given, the colours they mean (ARGB as GetPixel gives
// it), and the bytes the same pixels read back as (a different text where the format holds more than the
// bitmap keeps: 16-bit channels keep their nearest 8-bit value, unused bits read as the format fills them).
struct LayoutCase {
  const char* name;
  PixelFormat format;
  std::int32_t width;
  Bytes in;
  std::vector<ARGB> colours;
  Bytes back;
  std::int32_t stride;  // of the layer's own buffer: rows of whole 32-bit words
};

const std::vector<LayoutCase>& Cases() {
  static const std::vector<LayoutCase> cases = {
      // The first pixel in the byte's top bit; the standard palette is black and white.
      {"1-bit indexed",
       PixelFormats::Indexed1,
       10,
       {0xA5, 0x80},
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFF000000},
       {},
       4},
      // The first pixel in the high nibble; 9 red, 12 blue, 15 white of the sixteen standard colours.
      {"4-bit indexed", PixelFormats::Indexed4, 3, {0x9C, 0xF0}, {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}, {}, 4},
      // The halftone palette: 10 green, 40 the cube's black (also entry 0), 91 = cube (1, 2, 3), 255 white.
      {"8-bit indexed",
       PixelFormats::Indexed8,
       4,
       {0x0A, 0x28, 0x5B, 0xFF},
       {0xFF00FF00, 0xFF000000, 0xFF336699, 0xFFFFFFFF},
       {},
       4},
      // Little-endian 16-bit grey.
      {"16-bit grey",
       PixelFormats::GrayScale16,
       4,
       {0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF, 0x34, 0x12},
       {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF121212},
       {0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF, 0x12, 0x12},
       8},
      // x5-5-5: red in bits 10-14; the top bit is unused (and reads as 0).
      {"5-5-5",
       PixelFormats::RGB555,
       4,
       {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42, 0x1F, 0x80},
       {0xFFFF0000, 0xFF00FF00, 0xFF848484, 0xFF0000FF},
       {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42, 0x1F, 0x00},
       8},
      // 5-6-5: red in bits 11-15, green 5-10.
      {"5-6-5",
       PixelFormats::RGB565,
       4,
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284},
       {},
       8},
      // 1-5-5-5: the top bit is alpha (straight: a transparent pixel keeps its colour).
      {"1-5-5-5",
       PixelFormats::ARGB1555,
       3,
       {0x00, 0xFC, 0x00, 0x7C, 0xE0, 0x83},
       {0xFFFF0000, 0x00FF0000, 0xFF00FF00},
       {},
       8},
      // Blue, green, red bytes.
      {"24-bit",
       PixelFormats::RGB24,
       3,
       {0x01, 0x02, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF},
       {0xFF030201, 0xFF0000FF, 0xFFFF0000},
       {},
       12},
      // Blue, green, red and an unused byte (read as 0xFF).
      {"32-bit",
       PixelFormats::RGB32,
       2,
       {0x01, 0x02, 0x03, 0x00, 0x10, 0x20, 0x30, 0x40},
       {0xFF030201, 0xFF302010},
       {0x01, 0x02, 0x03, 0xFF, 0x10, 0x20, 0x30, 0xFF},
       8},
      // Straight alpha: a transparent pixel keeps its colour.
      {"32-bit alpha",
       PixelFormats::ARGB32,
       3,
       {0x01, 0x02, 0x03, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x10, 0x20, 0x30, 0x00},
       {0xFF030201, 0x80FF0000, 0x00302010},
       {},
       12},
      {"32-bit premultiplied",
       PixelFormats::PARGB32,
       2,
       {0x00, 0x00, 0x80, 0x80, 0x40, 0x00, 0x00, 0xFF},
       {0x80FF0000, 0xFF000040},
       {},
       8},
      // Blue, green, red 16-bit words.
      {"48-bit",
       PixelFormats::RGB48,
       3,
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x33, 0x33, 0x66, 0x66, 0x99, 0x99, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFE},
       {0xFFFF0000, 0xFF996633, 0xFFFE0201},
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x33, 0x33, 0x66, 0x66, 0x99, 0x99, 0x01, 0x01, 0x02, 0x02, 0xFE, 0xFE},
       20},
      // Blue, green, red, alpha 16-bit words.
      {"64-bit alpha",
       PixelFormats::ARGB64,
       2,
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80},
       {0xFFFF0000, 0x800000FF},
       {},
       16},
      {"64-bit premultiplied",
       PixelFormats::PARGB64,
       2,
       {0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x80FF0000, 0xFFFFFFFF},
       {},
       16},
  };
  return cases;
}

const Bytes& Back(const LayoutCase& c) {
  return c.back.empty() ? c.in : c.back;
}

// The case's row as a buffer of `rows` rows of `stride` bytes (rows past the first hold the row again).
Bytes Buffer(const LayoutCase& c, int rows, int stride) {
  Bytes b(static_cast<std::size_t>(stride) * rows, 0xEE);
  for (int y = 0; y < rows; ++y) std::memcpy(b.data() + y * stride, c.in.data(), c.in.size());
  return b;
}

// The row's bytes as LockBits hands them out for reading.
Bytes ReadRow(TGPBitmap& b, const LayoutCase& c, int y) {
  BitmapData d;
  const TGPRect all{0, 0, static_cast<std::int32_t>(b.GetWidth()), static_cast<std::int32_t>(b.GetHeight())};
  if (b.LockBits(all, ImageLockMode::Read, c.format, d) != Ok) return {};
  EXPECT_EQ(d.Stride, c.stride) << c.name;
  EXPECT_EQ(d.PixelFormat, c.format);
  const auto* row = static_cast<const std::uint8_t*>(d.Scan0) + static_cast<std::ptrdiff_t>(y) * d.Stride;
  Bytes out(row, row + c.in.size());
  EXPECT_EQ(b.UnlockBits(d), Ok);
  return out;
}

class PixelFormatsSet : public test::BoundLayer {};

TEST_F(PixelFormatsSet, BitmapsFromTheCallersPixelsMeanWhatEachFormatSays) {
  for (const LayoutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Two rows with room to spare at each row's end.
    const int stride = c.stride + 4;
    Bytes pixels = Buffer(c, 2, stride);
    TGPBitmap b(c.width, 2, stride, c.format, pixels.data());
    ASSERT_EQ(b.GetLastStatus(), Ok);
    EXPECT_EQ(b.GetPixelFormat(), c.format);
    EXPECT_EQ(tidewell::test::PixelRow(b, 0), c.colours);
    EXPECT_EQ(tidewell::test::PixelRow(b, 1), c.colours);
    EXPECT_EQ(ReadRow(b, c, 1), Back(c));
  }
}

TEST_F(PixelFormatsSet, LockWriteUnlockAndReadBackEveryFormat) {
  for (const LayoutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TGPBitmap b(c.width, 3, c.format);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    BitmapData d;
    // The middle row only, in the layer's own buffer.
    ASSERT_EQ(b.LockBits({0, 1, c.width, 1}, ImageLockMode::Write, c.format, d), Ok);
    EXPECT_EQ(d.Stride, c.stride);
    EXPECT_EQ(d.Width, static_cast<std::uint32_t>(c.width));
    std::memcpy(d.Scan0, c.in.data(), c.in.size());
    ASSERT_EQ(b.UnlockBits(d), Ok);
    EXPECT_EQ(tidewell::test::PixelRow(b, 1), c.colours);
    EXPECT_EQ(ReadRow(b, c, 1), Back(c));
    // The rows around it are as new: index 0 (black), black, or transparent where the format has alpha.
    ARGB around = 1;
    ASSERT_EQ(b.GetPixel(0, 0, around), Ok);
    EXPECT_EQ(around, (c.format & 0x40000) ? 0u : 0xFF000000u);

    // The caller's buffer, bottom row first (a negative stride), read and written in place.
    Bytes user(static_cast<std::size_t>(c.stride) * 3, 0);
    BitmapData u;
    u.Stride = -c.stride;
    u.Scan0 = user.data() + 2 * c.stride;
    ASSERT_EQ(b.LockBits({0, 0, c.width, 3},
                         ImageLockMode::Read | ImageLockMode::Write | ImageLockMode::UserInputBuffer, c.format, u),
              Ok);
    EXPECT_EQ(Bytes(user.begin() + c.stride, user.begin() + c.stride + c.in.size()), Back(c));  // the middle row
    std::memcpy(user.data(), c.in.data(), c.in.size());  // the last row of the part
    ASSERT_EQ(b.UnlockBits(u), Ok);
    EXPECT_EQ(tidewell::test::PixelRow(b, 2), c.colours);
  }
}

TEST_F(PixelFormatsSet, BuffersTooNarrowAndUnknownFormatsAreRefused) {
  std::uint8_t pixels[64] = {};
  TGPBitmap narrow(4, 2, 6, PixelFormats::RGB24, pixels);  // 4 pixels of 3 bytes need 12
  EXPECT_EQ(narrow.GetLastStatus(), InvalidParameter);
  TGPBitmap wide(4, 2, 8, PixelFormats::RGB555, pixels);
  EXPECT_EQ(wide.GetLastStatus(), Ok);
  constexpr PixelFormat kCmyk = 0x200F;  // a format the layer has no layout for
  TGPBitmap cmyk(4, 2, 16, kCmyk, pixels);
  EXPECT_EQ(cmyk.GetLastStatus(), NotImplemented);
  BitmapData d;
  EXPECT_EQ(wide.LockBits({0, 0, 4, 2}, ImageLockMode::Read, kCmyk, d), NotImplemented);
  d.Scan0 = pixels;
  d.Stride = 1;  // one byte for four 1-bit pixels is enough, for four 4-bit ones not
  EXPECT_EQ(
      wide.LockBits({0, 0, 4, 1}, ImageLockMode::Read | ImageLockMode::UserInputBuffer, PixelFormats::Indexed1, d), Ok);
  EXPECT_EQ(wide.UnlockBits(d), Ok);
  EXPECT_EQ(
      wide.LockBits({0, 0, 4, 1}, ImageLockMode::Read | ImageLockMode::UserInputBuffer, PixelFormats::Indexed4, d),
      InvalidParameter);
}

// An indexed bitmap's pixels are indices: a new palette recolours them, and they read back as written.
TEST_F(PixelFormatsSet, IndexedPixelsFollowTheirPalette) {
  std::uint8_t indices[4] = {0, 1, 2, 1};
  TGPBitmap b(4, 1, 4, PixelFormats::Indexed8, indices);
  ASSERT_EQ(b.GetLastStatus(), Ok);
  EXPECT_EQ(b.GetPaletteSize(), static_cast<std::int32_t>(8 + 256 * 4));
  EXPECT_EQ(tidewell::test::PixelRow(b, 0), (std::vector<ARGB>{0xFF000000, 0xFF800000, 0xFF008000, 0xFF800000}));
  std::vector<std::uint8_t> buffer(8 + 3 * 4);
  auto* palette = reinterpret_cast<ColorPalette*>(buffer.data());
  palette->Count = 3;
  palette->Flags = PaletteFlags::HasAlpha;
  ARGB* entries = palette->Entries;
  entries[0] = 0xFF102030;
  entries[1] = 0x80FF0000;
  entries[2] = 0xFF00FF00;
  ASSERT_EQ(b.SetPalette(palette), Ok);
  EXPECT_EQ(tidewell::test::PixelRow(b, 0), (std::vector<ARGB>{0xFF102030, 0x80FF0000, 0xFF00FF00, 0x80FF0000}));
  BitmapData d;
  ASSERT_EQ(b.LockBits({0, 0, 4, 1}, ImageLockMode::Read | ImageLockMode::Write, PixelFormats::Indexed8, d), Ok);
  auto* row = static_cast<std::uint8_t*>(d.Scan0);
  EXPECT_EQ(Bytes(row, row + 4), (Bytes{0, 1, 2, 1}));
  row[3] = 2;
  ASSERT_EQ(b.UnlockBits(d), Ok);
  ARGB last = 0;
  ASSERT_EQ(b.GetPixel(3, 0, last), Ok);
  EXPECT_EQ(last, 0xFF00FF00u);
  // Pixels set as colours are found in the palette again.
  ASSERT_EQ(b.SetPixel(0, 0, 0xFF00FF00), Ok);
  ASSERT_EQ(b.LockBits({0, 0, 4, 1}, ImageLockMode::Read, PixelFormats::Indexed8, d), Ok);
  row = static_cast<std::uint8_t*>(d.Scan0);
  EXPECT_EQ(Bytes(row, row + 4), (Bytes{2, 1, 2, 2}));
  ASSERT_EQ(b.UnlockBits(d), Ok);
  // A bitmap of another format read as indices: the format's standard palette.
  TGPBitmap rgb(2, 1, PixelFormats::RGB24);
  ASSERT_EQ(rgb.SetPixel(1, 0, 0xFFFFFFFF), Ok);
  ASSERT_EQ(rgb.LockBits({0, 0, 2, 1}, ImageLockMode::Read, PixelFormats::Indexed1, d), Ok);
  EXPECT_EQ(*static_cast<std::uint8_t*>(d.Scan0), 0x40);
  ASSERT_EQ(rgb.UnlockBits(d), Ok);
}

// The bitmaps of every format saved through the layer's encoders, read by Pillow: the same colours.
TEST_F(PixelFormatsSet, PillowReadsTheBitmapsOfEveryFormat) {
  const std::string python = tidewell::test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  tidewell::test::TempDir dir;
  struct Saved {
    const LayoutCase* c;
    std::string file;
    bool alphaKept;  // BMP keeps no alpha that Pillow reads
  };
  std::vector<Saved> saved;
  std::ostringstream list;
  for (const LayoutCase& c : Cases()) {
    Bytes pixels = Buffer(c, 1, c.stride);
    TGPBitmap b(c.width, 1, c.stride, c.format, pixels.data());
    ASSERT_EQ(b.GetLastStatus(), Ok) << c.name;
    for (const auto& [ext, clsid] :
         {std::pair{"bmp", EncoderClsidBMP}, std::pair{"png", EncoderClsidPNG}, std::pair{"tif", EncoderClsidTIFF}}) {
      const std::string file = (dir.Path() / (std::to_string(saved.size()) + "." + ext)).string();
      ASSERT_EQ(b.Save(file, clsid, nullptr), Ok) << c.name << " " << ext;
      saved.push_back({&c, file, std::string(ext) != "bmp"});
      list << file << "\n";
    }
  }
  const auto files = dir.Write("files.txt", list.str());
  const auto out = dir.Path() / "pixels.txt";
  const auto script = dir.Write("read.py",
                                "import sys\n"
                                "from PIL import Image\n"
                                "with open(sys.argv[2], 'w') as out:\n"
                                "    for name in open(sys.argv[1]).read().split():\n"
                                "        im = Image.open(name).convert('RGBA')\n"
                                "        out.write(' '.join('%02X%02X%02X%02X' % (a, r, g, b)\n"
                                "                           for r, g, b, a in im.getdata()) + '\\n')\n");
  const std::string cmd = python + " '" + script.string() + "' '" + files.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  for (const Saved& s : saved) {
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << s.file;
    for (std::size_t i = 0; i < s.c->colours.size(); ++i) {
      ARGB c = s.c->colours[i];
      if (!s.alphaKept || !(s.c->format & 0x40000)) c = 0xFF000000u | (c & 0xFFFFFF);
      // A file without alpha keeps no translucent colour as it was written.
      if (!s.alphaKept && (s.c->colours[i] >> 24) != 0xFF && (s.c->format & 0x40000)) {
        const std::string got = line.substr(i * 9, 8);
        EXPECT_EQ(got.substr(0, 2), "FF") << s.c->name << " " << s.file;
        continue;
      }
      char text[9];
      std::snprintf(text, sizeof text, "%08X", c);
      EXPECT_EQ(line.substr(i * 9, 8), text) << s.c->name << " pixel " << i << " " << s.file;
    }
  }
}

}  // namespace
}  // namespace pixel_formats_test
}  // namespace tidewell::gdiplus
