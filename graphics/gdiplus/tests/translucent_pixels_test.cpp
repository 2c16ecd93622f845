// Translucent pixels of bitmaps made in a straight-alpha format come back as the caller wrote them, at every alpha
// (0 included) and every channel value: through LockBits, SetPixel and GetPixel, copies of the bitmap, painting
// elsewhere on it, and the PNG file that Pillow reads. Bitmaps of the premultiplied formats keep premultiplied
// pixels; a straight bitmap draws over what is below it as its alpha says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::gdiplus {
namespace translucent_pixels_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The grid every test writes: row y has alpha y, column x runs each colour channel through every value (red
// up, green down, blue in a scattered order), so that each alpha meets each value of each channel.
constexpr int kSide = 256;
std::uint8_t Red(int x) {
  return static_cast<std::uint8_t>(x);
}
std::uint8_t Green(int x) {
  return static_cast<std::uint8_t>(255 - x);
}
std::uint8_t Blue(int x) {
  return static_cast<std::uint8_t>(x * 167 + 13);
}  // 167 is odd: a permutation
ARGB Colour(int x, int a) {
  return static_cast<ARGB>(a) << 24 | static_cast<ARGB>(Red(x)) << 16 | static_cast<ARGB>(Green(x)) << 8 | Blue(x);
}

// 16-bit channels that are no whole 8-bit value (the low byte apart from the high one), and the 8-bit value
// each keeps: the nearest.
std::uint16_t Wide(std::uint8_t v, int x) {
  return static_cast<std::uint16_t>(v << 8 | ((x * 53 + 7) & 0xFF));
}
std::uint8_t Kept(std::uint16_t w) {
  return static_cast<std::uint8_t>((w * 255u + 32767u) / 65535u);
}

void Put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
unsigned Get16(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}

// The grid in 32bppARGB bytes (blue, green, red, alpha), rows of kSide * 4 bytes.
Bytes Grid32() {
  Bytes b(kSide * kSide * 4);
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = b.data() + (a * kSide + x) * 4;
      p[0] = Blue(x);
      p[1] = Green(x);
      p[2] = Red(x);
      p[3] = static_cast<std::uint8_t>(a);
    }
  return b;
}

// The grid in 64bppARGB words: colours of 16 bits; the alpha of row a is a * 257 + `alphaLow`, so that the
// alpha kept is a (or, for a low part above half, the next one up).
Bytes Grid64(int alphaLow) {
  Bytes b(kSide * kSide * 8);
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = b.data() + (a * kSide + x) * 8;
      Put16(p, Wide(Blue(x), x));
      Put16(p + 2, Wide(Green(x), x + 1));
      Put16(p + 4, Wide(Red(x), x + 2));
      Put16(p + 6, std::min(65535, a * 257 + alphaLow));
    }
  return b;
}

// Runs `use` on the whole bitmap locked in `format` (the layer's own buffer); false when it would not lock.
template <class F>
bool Locked(TGPBitmap& b, std::uint32_t mode, PixelFormat format, F use) {
  BitmapData d;
  const TGPRect all{0, 0, static_cast<std::int32_t>(b.GetWidth()), static_cast<std::int32_t>(b.GetHeight())};
  if (b.LockBits(all, mode, format, d) != Ok) return false;
  use(static_cast<std::uint8_t*>(d.Scan0), d.Stride);
  return b.UnlockBits(d) == Ok;
}

void Write(TGPBitmap& b, PixelFormat format, const Bytes& grid, int bytesPerPixel) {
  ASSERT_TRUE(Locked(b, ImageLockMode::Write, format, [&](std::uint8_t* scan0, std::int32_t stride) {
    for (int y = 0; y < kSide; ++y)
      std::memcpy(scan0 + y * stride, grid.data() + y * kSide * bytesPerPixel, kSide * bytesPerPixel);
  }));
}

Bytes Read(TGPBitmap& b, PixelFormat format, int bytesPerPixel) {
  Bytes out(kSide * kSide * bytesPerPixel);
  EXPECT_TRUE(Locked(b, ImageLockMode::Read, format, [&](std::uint8_t* scan0, std::int32_t stride) {
    for (int y = 0; y < kSide; ++y)
      std::memcpy(out.data() + y * kSide * bytesPerPixel, scan0 + y * stride, kSide * bytesPerPixel);
  }));
  return out;
}

// The first pixel where two grids of 32-bit pixels differ, for a readable failure ("" when none does).
std::string FirstDifference32(const Bytes& got, const Bytes& want) {
  for (std::size_t i = 0; i + 3 < want.size() && i + 3 < got.size(); i += 4)
    if (std::memcmp(got.data() + i, want.data() + i, 4) != 0) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel x %zu alpha %zu: got %02X%02X%02X%02X, wrote %02X%02X%02X%02X",
                    (i / 4) % kSide, (i / 4) / kSide, got[i + 3], got[i + 2], got[i + 1], got[i], want[i + 3],
                    want[i + 2], want[i + 1], want[i]);
      return text;
    }
  return got.size() == want.size() ? "" : "sizes differ";
}

// The bitmap's pixels as GetPixel gives them, against Colour(x, a) (the first difference, "" when none).
std::string GetPixelDifference(TGPBitmap& b) {
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x) {
      ARGB c = 0;
      if (b.GetPixel(x, a, c) != Ok) return "GetPixel failed";
      if (c != Colour(x, a)) {
        char text[80];
        std::snprintf(text, sizeof text, "pixel x %d alpha %d: got %08X, wrote %08X", x, a, c, Colour(x, a));
        return text;
      }
    }
  return "";
}

class TranslucentPixels : public test::BoundLayer {};

TEST_F(TranslucentPixels, ThirtyTwoBitAlphaReadsBackByteForByte) {
  const Bytes grid = Grid32();
  // Written through LockBits.
  TGPBitmap locked(kSide, kSide, PixelFormats::ARGB32);
  ASSERT_EQ(locked.GetLastStatus(), Ok);
  Write(locked, PixelFormats::ARGB32, grid, 4);
  EXPECT_EQ(FirstDifference32(Read(locked, PixelFormats::ARGB32, 4), grid), "");
  EXPECT_EQ(GetPixelDifference(locked), "");
  // Made from the caller's pixels.
  Bytes pixels = grid;
  TGPBitmap made(kSide, kSide, kSide * 4, PixelFormats::ARGB32, pixels.data());
  ASSERT_EQ(made.GetLastStatus(), Ok);
  EXPECT_EQ(FirstDifference32(Read(made, PixelFormats::ARGB32, 4), grid), "");
  EXPECT_EQ(GetPixelDifference(made), "");
  // Set pixel by pixel.
  TGPBitmap set(kSide, kSide, PixelFormats::ARGB32);
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(set.SetPixel(x, a, Colour(x, a)), Ok);
  EXPECT_EQ(GetPixelDifference(set), "");
  EXPECT_EQ(FirstDifference32(Read(set, PixelFormats::ARGB32, 4), grid), "");
}

// 64bppARGB keeps 8 bits of each channel: every channel comes back as the nearest 8-bit value (v * 257), the
// colour whatever the alpha, also where the alpha kept is 0.
TEST_F(TranslucentPixels, SixtyFourBitAlphaKeepsEachChannelsNearestEightBitValue) {
  for (const int alphaLow : {0, 100, 200}) {
    SCOPED_TRACE(alphaLow);
    const Bytes grid = Grid64(alphaLow);
    TGPBitmap b(kSide, kSide, PixelFormats::ARGB64);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    Write(b, PixelFormats::ARGB64, grid, 8);
    const Bytes back = Read(b, PixelFormats::ARGB64, 8);
    ASSERT_EQ(back.size(), grid.size());
    int wrong = 0;
    for (std::size_t i = 0; i < grid.size() && wrong < 5; i += 2) {
      const unsigned want = Kept(static_cast<std::uint16_t>(Get16(grid.data() + i))) * 257u;
      if (Get16(back.data() + i) != want) {
        ADD_FAILURE() << "word " << i / 2 << " (pixel x " << (i / 8) % kSide << " row " << (i / 8) / kSide
                      << "): wrote " << Get16(grid.data() + i) << ", read " << Get16(back.data() + i) << ", kept "
                      << want;
        ++wrong;
      }
    }
    // GetPixel: the 8-bit values kept.
    for (int a = 0; a < kSide; a += 51)
      for (int x = 0; x < kSide; ++x) {
        const std::uint8_t* p = grid.data() + (a * kSide + x) * 8;
        const ARGB want = static_cast<ARGB>(Kept(Get16(p + 6))) << 24 | static_cast<ARGB>(Kept(Get16(p + 4))) << 16 |
                          static_cast<ARGB>(Kept(Get16(p + 2))) << 8 | Kept(Get16(p));
        ARGB c = 0;
        ASSERT_EQ(b.GetPixel(x, a, c), Ok);
        ASSERT_EQ(c, want) << "x " << x << " row " << a;
      }
  }
}

// The other straight format, and the straight formats read in each other's layout: the colour of a transparent
// pixel survives each.
TEST_F(TranslucentPixels, TransparentPixelsKeepTheirColourAcrossStraightLayouts) {
  struct Case {
    const char* name;
    PixelFormat bitmap, lock;
    Bytes in, back;
  };
  const std::vector<Case> cases = {
      // 1-5-5-5, alpha bit clear: 0x7C00 is red.
      {"1-5-5-5", PixelFormats::ARGB1555, PixelFormats::ARGB1555, {0x00, 0x7C, 0x1F, 0x00}, {}},
      // Read as 32bppARGB: the colour at alpha 0.
      {"1-5-5-5 as 32-bit", PixelFormats::ARGB1555, PixelFormats::ARGB32, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0, 0, 0}, {}},
      {"32-bit as 64-bit",
       PixelFormats::ARGB32,
       PixelFormats::ARGB64,
       {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x01, 0x00},
       {0x12, 0x12, 0x56, 0x56, 0x9A, 0x9A, 0x00, 0x00}},
      {"64-bit as 32-bit", PixelFormats::ARGB64, PixelFormats::ARGB32, {0x10, 0x20, 0x30, 0x01}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bpp = CallerPixelBits(c.lock) / 8;
    const int w = static_cast<int>(c.in.size()) / bpp;
    TGPBitmap b(w, 1, c.bitmap);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    BitmapData d;
    ASSERT_EQ(b.LockBits({0, 0, w, 1}, ImageLockMode::Write, c.lock, d), Ok);
    std::memcpy(d.Scan0, c.in.data(), c.in.size());
    ASSERT_EQ(b.UnlockBits(d), Ok);
    ASSERT_EQ(b.LockBits({0, 0, w, 1}, ImageLockMode::Read, c.lock, d), Ok);
    const auto* row = static_cast<const std::uint8_t*>(d.Scan0);
    EXPECT_EQ(Bytes(row, row + c.in.size()), c.back.empty() ? c.in : c.back);
    ASSERT_EQ(b.UnlockBits(d), Ok);
  }
}

// Copies of a straight bitmap, and painting elsewhere on it, leave its translucent pixels as written.
TEST_F(TranslucentPixels, CopiesAndPaintingElsewhereKeepTheCallersColours) {
  TGPBitmap b(kSide, kSide + 8, PixelFormats::ARGB32);
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(b.SetPixel(x, a, Colour(x, a)), Ok);
  {
    // The rows below the grid get a translucent fill, an antialiased line and text.
    TGPGraphics g(&b);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    TGPSolidBrush fill(0x80336699);
    EXPECT_EQ(g.FillRectangle(&fill, 0.0f, Single(kSide), Single(kSide), 8.0f), Ok);
    TGPPen pen(0xC0FF0000, 1.5f);
    EXPECT_EQ(g.DrawLine(&pen, 2.0f, kSide + 1.0f, 250.0f, kSide + 6.0f), Ok);
  }
  EXPECT_EQ(GetPixelDifference(b), "");

  std::unique_ptr<TGPBitmap> whole(b.Clone(0, 0, kSide, kSide + 8, PixelFormats::ARGB32));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(GetPixelDifference(*whole), "");
  std::unique_ptr<TGPBitmap> part(b.Clone(0, 0, kSide, kSide, PixelFormats::ARGB32));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(GetPixelDifference(*part), "");
  // Turned a half turn twice: back where it was.
  ASSERT_EQ(part->RotateFlip(Rotate180FlipNone), Ok);
  ARGB c = 0;
  ASSERT_EQ(part->GetPixel(kSide - 1, kSide - 1, c), Ok);
  EXPECT_EQ(c, Colour(0, 0));
  ASSERT_EQ(part->RotateFlip(Rotate90FlipNone), Ok);
  ASSERT_EQ(part->RotateFlip(Rotate90FlipNone), Ok);
  EXPECT_EQ(GetPixelDifference(*part), "");
}

// Bitmaps hold premultiplied pixels, which the painter draws on and draws fastest, until the caller writes a
// bitmap of a straight-alpha format a colour that premultiplying would lose; bitmaps of the other formats stay
// premultiplied. A straight bitmap draws over what is below it as its alpha says, as a premultiplied one does.
TEST_F(TranslucentPixels, StraightBitmapsDrawByTheirAlphaAndPremultipliedOnesStayPremultiplied) {
  struct Held : TGPBitmap {
    using TGPBitmap::TGPBitmap;
    bool Straight() const { return HoldsStraightAlpha(nativeImage->image); }
  };
  for (const PixelFormat f :
       {PixelFormats::PARGB32, PixelFormats::PARGB64, PixelFormats::RGB24, PixelFormats::RGB32, PixelFormats::Indexed8,
        PixelFormats::ARGB32, PixelFormats::ARGB64, PixelFormats::ARGB1555}) {
    SCOPED_TRACE(testing::Message() << std::hex << f);
    const bool straightFormat = (f & 0x40000) && !(f & 0x80000);  // alpha, not premultiplied
    Held h(3, 1, f);
    EXPECT_FALSE(h.Straight());
    if (f != PixelFormats::Indexed8) {  // an indexed bitmap is never painted on
      // Painted on: premultiplied, whatever is painted.
      TGPGraphics g(&h);
      TGPSolidBrush fill(0x40336699);
      ASSERT_EQ(g.FillRectangle(&fill, 0.0f, 0.0f, 3.0f, 1.0f), Ok);
    }
    ASSERT_EQ(h.SetPixel(0, 0, 0xFF102030), Ok);
    ASSERT_EQ(h.SetPixel(1, 0, 0x00000000), Ok);
    EXPECT_FALSE(h.Straight()) << "opaque and transparent black survive premultiplying";
    ASSERT_EQ(h.SetPixel(2, 0, 0x00FF8040), Ok);
    EXPECT_EQ(h.Straight(), straightFormat);
    if (straightFormat) {
      const std::vector<ARGB> row = {0xFF102030, 0x00000000, 0x00FF8040};
      EXPECT_EQ(tidewell::test::PixelRow(h), row);
    }
  }

  // Premultiplied bytes read back as written (channels above the alpha held at it).
  TGPBitmap pm(3, 1, PixelFormats::PARGB32);
  const Bytes in = {0x10, 0x20, 0x30, 0x40, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x80};
  BitmapData d;
  ASSERT_EQ(pm.LockBits({0, 0, 3, 1}, ImageLockMode::Write, PixelFormats::PARGB32, d), Ok);
  std::memcpy(d.Scan0, in.data(), in.size());
  ASSERT_EQ(pm.UnlockBits(d), Ok);
  ASSERT_EQ(pm.LockBits({0, 0, 3, 1}, ImageLockMode::Read, PixelFormats::PARGB32, d), Ok);
  const auto* row = static_cast<const std::uint8_t*>(d.Scan0);
  EXPECT_EQ(Bytes(row, row + in.size()), (Bytes{0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0x80, 0x01, 0x02, 0x80}));
  ASSERT_EQ(pm.UnlockBits(d), Ok);

  // A straight and a premultiplied bitmap of the same colours drawn on white: the same picture.
  const ARGB colours[] = {0xFFFF0000, 0x80FF0000, 0x010000FF, 0x00FFFFFF, 0xC0204060};
  TGPBitmap straight(5, 1, PixelFormats::ARGB32), premultiplied(5, 1, PixelFormats::PARGB32);
  for (int x = 0; x < 5; ++x) {
    ASSERT_EQ(straight.SetPixel(x, 0, colours[x]), Ok);
    ASSERT_EQ(premultiplied.SetPixel(x, 0, colours[x]), Ok);
  }
  for (TGPBitmap* source : {&straight, &premultiplied}) {
    TGPBitmap canvas(5, 1, PixelFormats::RGB32);
    {
      TGPGraphics g(&canvas);
      ASSERT_EQ(g.Clear(0xFFFFFFFF), Ok);
      ASSERT_EQ(g.DrawImage(source, 0.0f, 0.0f), Ok);
    }
    const ARGB want[] = {0xFFFF0000, 0xFFFF7F7F, 0xFFFEFEFF, 0xFFFFFFFF, 0xFF576F87};
    for (int x = 0; x < 5; ++x) {
      ARGB c = 0;
      ASSERT_EQ(canvas.GetPixel(x, 0, c), Ok);
      for (const int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>((c >> shift) & 0xFF), static_cast<int>((want[x] >> shift) & 0xFF), 1)
            << "pixel " << x << (source == &straight ? " straight" : " premultiplied");
    }
  }
}

// Every alpha format saved to PNG and read by Pillow: the colours the caller wrote (the premultiplied ones as
// the colour they stand for: Pillow's straight colour premultiplied gives the caller's bytes).
TEST_F(TranslucentPixels, PillowReadsEveryAlphaAsTheCallerWroteIt) {
  const std::string python = tidewell::test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  tidewell::test::TempDir dir;
  struct Saved {
    const char* name;
    PixelFormat format;
    Bytes grid;
    int bytesPerPixel;
    std::string file;
  };
  // The premultiplied grids: each channel at most the alpha.
  Bytes pm32 = Grid32();
  for (std::size_t i = 0; i < pm32.size(); i += 4)
    for (int k = 0; k < 3; ++k) pm32[i + k] = static_cast<std::uint8_t>(pm32[i + k] * pm32[i + 3] / 255);
  Bytes pm64 = Grid64(0);
  for (std::size_t i = 0; i < pm64.size(); i += 8)
    for (int k = 0; k < 3; ++k)
      Put16(pm64.data() + i + 2 * k, Get16(pm64.data() + i + 2 * k) * Get16(pm64.data() + i + 6) / 65535);
  std::vector<Saved> saved = {
      {"32bppARGB", PixelFormats::ARGB32, Grid32(), 4, {}},
      {"64bppARGB", PixelFormats::ARGB64, Grid64(100), 8, {}},
      {"32bppPARGB", PixelFormats::PARGB32, pm32, 4, {}},
      {"64bppPARGB", PixelFormats::PARGB64, pm64, 8, {}},
  };
  // 1-5-5-5: each alpha row a as the alpha bit of a >= 128, the colours' top five bits.
  Bytes g1555(kSide * kSide * 2);
  for (int a = 0; a < kSide; ++a)
    for (int x = 0; x < kSide; ++x)
      Put16(g1555.data() + (a * kSide + x) * 2,
            (a >= 128 ? 0x8000u : 0u) | (Red(x) >> 3) << 10 | (Green(x) >> 3) << 5 | Blue(x) >> 3);
  saved.push_back({"16bppARGB1555", PixelFormats::ARGB1555, g1555, 2, {}});
  std::string list;
  for (Saved& s : saved) {
    TGPBitmap b(kSide, kSide, s.format);
    ASSERT_EQ(b.GetLastStatus(), Ok) << s.name;
    Write(b, s.format, s.grid, s.bytesPerPixel);
    s.file = (dir.Path() / (std::string(s.name) + ".png")).string();
    ASSERT_EQ(b.Save(s.file, EncoderClsidPNG), Ok) << s.name;
    list += s.file + "\n";
  }
  const auto files = dir.Write("files.txt", list);
  // Each file's pixels as RGBA bytes, into a file of its own beside it.
  const auto script = dir.Write("read.py",
                                "import sys\n"
                                "from PIL import Image\n"
                                "for name in open(sys.argv[1]).read().split():\n"
                                "    im = Image.open(name)\n"
                                "    assert im.mode == 'RGBA', (name, im.mode)\n"
                                "    open(name + '.rgba', 'wb').write(im.tobytes())\n");
  std::string out;
  ASSERT_TRUE(tidewell::test::RunPython(python, script, {files.string()}, out)) << out;
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.name);
    std::ifstream in(s.file + ".rgba", std::ios::binary);
    const Bytes rgba((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kSide * kSide * 4));
    int wrong = 0;
    for (int i = 0; i < kSide * kSide && wrong < 5; ++i) {
      const std::uint8_t* got = rgba.data() + i * 4;  // R, G, B, A
      const std::uint8_t* p = s.grid.data() + i * s.bytesPerPixel;
      int want[4] = {0, 0, 0, 0};  // R, G, B, A as the caller wrote them
      bool premultiplied = false;
      if (s.format == PixelFormats::ARGB32 || s.format == PixelFormats::PARGB32) {
        want[0] = p[2], want[1] = p[1], want[2] = p[0], want[3] = p[3];
        premultiplied = s.format == PixelFormats::PARGB32;
      } else if (s.format == PixelFormats::ARGB1555) {
        const unsigned v = Get16(p);
        const auto widen = [](unsigned c) { return static_cast<int>(c << 3 | c >> 2); };
        want[0] = widen((v >> 10) & 31), want[1] = widen((v >> 5) & 31), want[2] = widen(v & 31);
        want[3] = (v & 0x8000) ? 255 : 0;
      } else {
        for (int k = 0; k < 4; ++k) want[k] = Kept(static_cast<std::uint16_t>(Get16(p + 2 * (k == 3 ? 3 : 2 - k))));
        premultiplied = s.format == PixelFormats::PARGB64;
      }
      bool same = got[3] == want[3];
      for (int k = 0; k < 3 && same; ++k) {
        // A premultiplied colour is what Pillow's straight one gives premultiplied: exactly for 8-bit bytes,
        // within one for 16-bit words (kept to 8 bits before they are premultiplied).
        const int g = premultiplied ? (got[k] * got[3] + 127) / 255 : got[k];
        same = premultiplied && s.format == PixelFormats::PARGB64 ? std::abs(g - want[k]) <= 1 : g == want[k];
      }
      if (!same) {
        ADD_FAILURE() << "pixel x " << i % kSide << " row " << i / kSide << ": Pillow read " << int(got[0]) << ","
                      << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << ", the caller wrote " << want[0]
                      << "," << want[1] << "," << want[2] << "," << want[3];
        ++wrong;
      }
    }
  }
}

}  // namespace
}  // namespace translucent_pixels_test
}  // namespace tidewell::gdiplus
