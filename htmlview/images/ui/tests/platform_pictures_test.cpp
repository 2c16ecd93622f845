// The image loader with the window system's decoders, checked against independent decoders: Pillow makes
// the pictures at test time and decodes them too (PNG and BMP pixel-exact, JPEG within 1 per channel, ICO
// exact, GIF animations frame by frame with delays and loops); giflib's gif2rgb decodes crafted LZW files;
// an EMF written with libEMF and a WMF built from bytes draw their rectangles.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "htmlview/images/ht_image.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/ui/image_decoders_ui.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/build_paths.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

#ifdef TW_HAVE_LIBEMF
#include <libEMF/emf.h>
#endif

namespace tidewell::htmlview::test {
namespace {

// A file that cannot be opened reads as an empty vector, with no error of its own; the callers
// notice it by a wrong size or a failed load.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Rows run top to bottom with four bytes a pixel, and `c` picks red, green, blue or alpha as 0 to
// 3. With W = 64, pixel (2, 1) starts at byte (1 * 64 + 2) * 4 = 264. Coordinates are not checked
// here.
struct Rgba {
  int W = 0, H = 0;
  std::vector<uint8_t> Px;
  uint8_t At(int x, int y, int c) const { return Px[(static_cast<size_t>(y) * W + x) * 4 + c]; }
};

// The expected pictures are raw dumps: width and height as two 4-byte integers in the machine's
// byte order, then the RGBA bytes. A missing or shorter file gives 0 x 0, which ExpectSame reports
// as a size mismatch against a picture that has pixels.
Rgba ReadRgba(const std::string& path) {
  const std::vector<uint8_t> b = ReadFile(path);
  Rgba r;
  if (b.size() < 8) return r;
  std::memcpy(&r.W, b.data(), 4);
  std::memcpy(&r.H, b.data() + 4, 4);
  r.Px.assign(b.begin() + 8, b.end());
  return r;
}

// What the loader made, as RGBA: the mask (or the defined alpha) gives the alpha.
Rgba Ours(ThtImage& image) {
  Rgba r;
  const ThtPixmap* b = image.Bitmap();
  // An image without a bitmap compares as 0 x 0 instead of being dereferenced.
  if (!b) return r;
  const ThtMask* m = image.Mask();
  r.W = b->Width();
  r.H = b->Height();
  for (int y = 0; y < r.H; ++y)
    for (int x = 0; x < r.W; ++x) {
      // A pixel is 0xAARRGGBB. Its top byte counts only when the pixmap says its alpha is defined;
      // otherwise the pixel is taken as opaque, and the mask can still clear it.
      const uint32_t p = b->Pixel(x, y);
      uint8_t a = b->AlphaDefined() ? static_cast<uint8_t>(p >> 24) : 255;
      if (m && m->Transparent(x, y)) a = 0;
      r.Px.insert(r.Px.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), a});
    }
  return r;
}

// A plain graphic's pixels as RGBA: its own mask (or defined alpha) gives the alpha.
Rgba PixmapRgba(const ThtPixmap& b) {
  // Same conversion as Ours, but the mask comes from the pixmap itself, as there is no image
  // object here to hold one.
  Rgba r;
  const ThtMask* m = b.BitmapMask();
  r.W = b.Width();
  r.H = b.Height();
  for (int y = 0; y < r.H; ++y)
    for (int x = 0; x < r.W; ++x) {
      const uint32_t p = b.Pixel(x, y);
      uint8_t a = b.AlphaDefined() ? static_cast<uint8_t>(p >> 24) : 255;
      if (m && m->Transparent(x, y)) a = 0;
      r.Px.insert(r.Px.end(),
                  {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), a});
    }
  return r;
}

// Alpha equal everywhere; colours within `tolerance` where the pixel is opaque (or everywhere with `all`).
void ExpectSame(const Rgba& ours, const Rgba& theirs, int tolerance, bool all, const std::string& what) {
  // A fatal failure here leaves only this helper, and the calling test goes on. It must come
  // before the loops, which index both pictures with the sizes of `ours`.
  ASSERT_EQ(ours.W, theirs.W) << what;
  ASSERT_EQ(ours.H, theirs.H) << what;
  // Both loops stop after five bad pixels, so a wholly wrong decode does not flood the log.
  int bad = 0;
  for (int y = 0; y < ours.H && bad < 5; ++y)
    for (int x = 0; x < ours.W && bad < 5; ++x) {
      const bool opaque = theirs.At(x, y, 3) == 255;
      if (ours.At(x, y, 3) != theirs.At(x, y, 3)) {
        ADD_FAILURE() << what << " alpha at " << x << "," << y << ": " << int(ours.At(x, y, 3)) << " vs "
                      << int(theirs.At(x, y, 3));
        ++bad;
        continue;
      }
      // Without `all`, translucent pixels are skipped as well as fully transparent ones: only an
      // expected alpha of 255 has its colours compared.
      if (!opaque && !all) continue;
      for (int c = 0; c < 3; ++c)
        if (std::abs(ours.At(x, y, c) - theirs.At(x, y, c)) > tolerance) {
          ADD_FAILURE() << what << " channel " << c << " at " << x << "," << y << ": " << int(ours.At(x, y, c))
                        << " vs " << int(theirs.At(x, y, c));
          ++bad;
          break;
        }
    }
}

// Fixture for tests that need the platform decoders but no pictures from Pillow. The setup runs
// once for the suite, and the decoders are in place before a test loads a BMP, icon or metafile.
class PlatformPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tidewell::test::QtTestApp();
    InstallPlatformImageDecoders();
    LoadBuiltInImages();
  }
  // `tr` goes both ways: it carries the transparency asked for and comes back as the one the
  // loader settled on. Tests therefore set it again before a new load.
  std::unique_ptr<ThtImage> Load(const std::vector<uint8_t>& bytes, ThtImageTransparency& tr) {
    return LoadImageStream(bytes, tr);
  }
};

// Runs make_pictures.py once for the suite and shares its output folder among the tests. A null
// Dir means no Python with PIL was found; Made tells whether the script then exited with 0.
class PillowPictures : public PlatformPictures {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base fixture's, and GoogleTest calls only this one, so the
    // decoders would not be installed without the explicit call.
    PlatformPictures::SetUpTestSuite();
    const std::string py = tidewell::test::PythonWith("PIL");
    if (py.empty()) return;
    Dir = std::make_unique<tidewell::test::TempDir>();
    const std::string script = (tidewell::test::TestDataDir() / "make_pictures.py").string();
    Made = std::system((py + " " + script + " " + Dir->Path().string()).c_str()) == 0;
  }
  static void TearDownTestSuite() { Dir.reset(); }
  void SetUp() override {
    // An absent Pillow is reported through TW_PEER_MISSING, while a script that ran and failed is
    // a plain test failure. The checks sit in SetUp because the suite-wide setup only records the
    // outcome.
    if (!Dir) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is not installed";
    ASSERT_TRUE(Made) << "make_pictures.py failed";
  }
  // Dereferences Dir, so it may be called only once SetUp has found the folder present.
  static std::string P(const std::string& name) { return (Dir->Path() / name).string(); }
  static inline std::unique_ptr<tidewell::test::TempDir> Dir;
  static inline bool Made = false;
};

// Each PNG is checked for how its transparency is held (nothing, a one-bit mask or an alpha
// channel) as well as for its pixels. The mask and the defined alpha exclude each other in these
// cases.
TEST_F(PillowPictures, PngOfEveryKindAgreesPixelForPixel) {
  struct Case {
    const char* name;
    const char* kind;  // "none", "mask" or "alpha"
  } cases[] = {{"rgb.png", "none"},          {"grey.png", "none"},         {"grey16.png", "none"},
               {"rgb16.png", "none"},        {"rgb16_interlaced.png", "none"}, {"palette.png", "none"},
               {"palette_trns.png", "mask"}, {"rgb_trns.png", "mask"},     {"palette_partial.png", "alpha"},
               {"rgba.png", "alpha"},        {"grey_alpha.png", "alpha"}};
  for (const Case& c : cases) {
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> img = Load(ReadFile(P(c.name)), tr);
    ASSERT_NE(img, nullptr) << c.name;
    EXPECT_NE(dynamic_cast<ThtGraphicImage*>(img.get()), nullptr) << c.name;
    // The loader is expected to report itrIntrinsic even for the opaque PNGs, so this value alone
    // does not tell whether a picture has transparent pixels.
    EXPECT_EQ(img->Transp, itrIntrinsic) << c.name;
    const ThtPixmap* b = img->Bitmap();
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(img->Mask() != nullptr, std::string(c.kind) == "mask") << c.name;
    EXPECT_EQ(b->AlphaDefined(), std::string(c.kind) == "alpha") << c.name;
    ExpectSame(Ours(*img), ReadRgba(P(std::string(c.name) + ".rgba")), 0, true, c.name);
  }
}

// The three formats differ in how strictly they are compared: BMP exactly, JPEG within 1 because
// decoders may round differently, and the icon without the colours of its transparent pixels,
// which DecodeIcon turns black.
TEST_F(PillowPictures, BmpJpegAndIcon) {
  ThtImageTransparency tr = itrNone;
  std::unique_ptr<ThtImage> bmp = Load(ReadFile(P("rgb.bmp")), tr);
  ASSERT_NE(bmp, nullptr);
  ExpectSame(Ours(*bmp), ReadRgba(P("rgb.bmp.rgba")), 0, true, "rgb.bmp");
  for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg", "cmyk.jpg"}) {
    tr = itrLLCorner;  // asked for, but a JPEG is always opaque
    std::unique_ptr<ThtImage> jpg = Load(ReadFile(P(name)), tr);
    ASSERT_NE(jpg, nullptr) << name;
    EXPECT_EQ(tr, itrNone) << name;
    EXPECT_EQ(jpg->Mask(), nullptr) << name;
    ExpectSame(Ours(*jpg), ReadRgba(P(std::string(name) + ".rgba")), 1, true, name);
  }
  tr = itrNone;
  std::unique_ptr<ThtImage> ico = Load(ReadFile(P("icon.ico")), tr);
  ASSERT_NE(ico, nullptr);
  EXPECT_EQ(tr, itrIntrinsic);
  ASSERT_NE(ico->Mask(), nullptr);
  EXPECT_TRUE(ico->Mask()->Transparent(0, 0));
  ExpectSame(Ours(*ico), ReadRgba(P("icon.ico.rgba")), 0, false, "icon.ico");
  // A BMP asked for with the lower-left corner gets the mask of that pixel's colour.
  tr = itrLLCorner;
  bmp = Load(ReadFile(P("rgb.bmp")), tr);
  ASSERT_NE(bmp->Mask(), nullptr);
  const ThtPixmap& b = *bmp->Bitmap();
  // The top byte is cut off so that only red, green and blue decide whether a pixel matches the
  // corner.
  const uint32_t corner = b.Pixel(0, b.Height() - 1) & 0xFFFFFF;
  // The mask has to agree in both directions: each pixel of the corner's colour is transparent
  // wherever it stands, not just where it touches the corner, and no other pixel is.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      EXPECT_EQ(bmp->Mask()->Transparent(x, y), (b.Pixel(x, y) & 0xFFFFFF) == corner);
}

// The loader's plain graphics (no image object around them) show the pictures as Pillow decodes them.
TEST_F(PillowPictures, PlainGraphicsAgreeWithPillow) {
  const struct {
    const char* file;
    const char* rgba;
    int tolerance;
    bool all;
  } cases[] = {{"rgb.png", "rgb.png.rgba", 0, true},           {"palette_trns.png", "palette_trns.png.rgba", 0, true},
               {"rgba.png", "rgba.png.rgba", 0, true},         {"rgb.bmp", "rgb.bmp.rgba", 0, true},
               {"baseline.jpg", "baseline.jpg.rgba", 1, true}, {"icon.ico", "icon.ico.rgba", 0, false},
               {"anim.gif", "anim.gif.0.rgba", 0, false}};
  for (const auto& c : cases) {
    std::unique_ptr<IhtGraphic> g = GetImageLoader().LoadGraphicFromStream(ReadFile(P(c.file)), false);
    // A picture that came back as another kind of graphic fails here, since only a ThtPixmap gives
    // direct access to pixels and mask.
    auto* px = dynamic_cast<ThtPixmap*>(g.get());
    ASSERT_NE(px, nullptr) << c.file;
    ExpectSame(PixmapRgba(*px), ReadRgba(P(c.rgba)), c.tolerance, c.all, c.file);
  }
  // The decoder's own picture of the first frame (which covers the screen) too.
  TGif gif;
  gif.LoadFromStream(ReadFile(P("anim.gif")));
  ExpectSame(PixmapRgba(gif.GetBitmap(0)), ReadRgba(P("anim.gif.0.rgba")), 0, false, "anim.gif frame 0");
}

TEST_F(PillowPictures, GifAnimationsFrameByFrame) {
  for (const char* name : {"anim.gif", "anim_once.gif"}) {
    const std::vector<uint8_t> bytes = ReadFile(P(name));
    TGIFImage gif;
    gif.LoadFromStream(bytes);
    std::ifstream frames(P(std::string(name) + ".frames"));
    int loop = 0;
    frames >> loop;
    // A negative count is expected as one play and 0 stays 0. A positive count is the number of
    // repeats after the first play, so 2 is expected as 3.
    EXPECT_EQ(gif.NumIterations(), loop < 0 ? 1 : loop == 0 ? 0 : loop + 1) << name;
    std::vector<int> durations;
    // Reads until the stream fails. A missing .frames file leaves no durations, which the frame
    // count check below catches.
    for (int d; frames >> d;) durations.push_back(d);
    ASSERT_EQ(gif.NumFrames(), static_cast<int>(durations.size())) << name;
    const ThtPixmap& strip = gif.Strip();
    const ThtMask* mask = strip.BitmapMask();
    for (int f = 0; f < gif.NumFrames(); ++f) {
      // GetFrame counts from 1 while `f` counts from 0. Short delays are raised to 30: a duration
      // of 20 is expected as 30, and 100 stays 100.
      EXPECT_EQ(gif.Frames().GetFrame(f + 1).frDelay, (std::max)(30, durations[static_cast<size_t>(f)])) << name;
      Rgba ours;
      ours.W = gif.Width();
      ours.H = gif.Height();
      for (int y = 0; y < ours.H; ++y)
        for (int x = 0; x < ours.W; ++x) {
          // The strip holds the frames side by side, so frame `f` starts at column f * width: in a
          // 64-pixel-wide animation, column 5 of frame 2 is strip column 133.
          const int sx = f * ours.W + x;
          const uint32_t p = strip.Pixel(sx, y);
          const uint8_t a = mask && mask->Transparent(sx, y) ? 0 : 255;
          ours.Px.insert(ours.Px.end(),
                         {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), a});
        }
      ExpectSame(ours, ReadRgba(P(std::string(name) + "." + std::to_string(f) + ".rgba")), 0, false,
                 std::string(name) + " frame " + std::to_string(f));
    }
  }
}

// gif2rgb (giflib) as a second opinion on crafted code streams.
TEST_F(PlatformPictures, CraftedLzwAgreesWithGif2rgb) {
  if (std::system("command -v gif2rgb >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "gif2rgb (giflib-tools)";
  tidewell::test::TempDir dir;
  const int w = 64, h = 50;
  std::vector<uint8_t> px;
  // A fixed seed gives the same noise on each run, so a mismatch can be reproduced. The values 0
  // to 12 fit the 4-bit code size used below.
  uint32_t s = 7;
  for (int i = 0; i < w * h; ++i) {
    s = s * 1103515245u + 12345u;
    px.push_back(static_cast<uint8_t>((s >> 16) % 13));
  }
  struct Case {
    const char* name;
    bool defer, interlaced;
  } cases[] = {{"saturated", false, false}, {"deferred", true, false}, {"interlaced", false, true}};
  for (const Case& c : cases) {
    GifBuilder b(w, h, 16);
    std::vector<uint8_t> order = px;
    if (c.interlaced) {
      // Rows in the order the passes send them.
      order.clear();
      // The four interlace passes of GIF. With 50 rows they send 7 (0, 8, ... 48), then 6 (4, 12,
      // ... 44), then 12 (2, 6, ... 46), then 25 odd rows, which together make 50.
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < h; y += step) order.insert(order.end(), px.begin() + y * w, px.begin() + (y + 1) * w);
    }
    b.Descriptor(0, 0, w, h, c.interlaced);
    b.Data(4, PackCodes(LzwCodes(order, 4, c.defer)));
    b.Trailer();
    const std::string gifPath = (dir.Path() / (std::string(c.name) + ".gif")).string();
    const std::string rgbPath = (dir.Path() / (std::string(c.name) + ".rgb")).string();
    {
      // The inner scope closes the stream, and so flushes the file, before gif2rgb opens it.
      std::ofstream o(gifPath, std::ios::binary);
      o.write(reinterpret_cast<const char*>(b.data.data()), static_cast<std::streamsize>(b.data.size()));
    }
    ASSERT_EQ(std::system(("gif2rgb -1 -o " + rgbPath + " " + gifPath + " >/dev/null 2>&1").c_str()), 0) << c.name;
    const std::vector<uint8_t> theirs = ReadFile(rgbPath);
    // With -1, gif2rgb writes one file of RGB triples. The exact size is asserted because the
    // comparison below reads through a raw pointer.
    ASSERT_EQ(theirs.size(), static_cast<size_t>(w * h * 3)) << c.name;
    TGif gif;
    gif.LoadFromStream(b.data);
    const ThtPixmap strip = gif.GetStripBitmap();
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = strip.Pixel(x, y);
        const uint8_t* t = theirs.data() + (static_cast<size_t>(y) * w + x) * 3;
        if (((p >> 16) & 0xFF) != t[0] || ((p >> 8) & 0xFF) != t[1] || (p & 0xFF) != t[2]) ++bad;
      }
    EXPECT_EQ(bad, 0) << c.name;
  }
}

// Draws an image onto a white 100 x 100 picture at its own size.
QImage Paint(ThtImage& image, int w = 100, int h = 100) {
  QImage out(w, h, QImage::Format_RGB32);
  // White is what remains wherever the image draws nothing; the metafile test relies on it to see
  // the area outside the rectangle.
  out.fill(Qt::white);
  QPainterCanvas canvas(&out);
  image.Draw(canvas, 0, 0, w, h);
  return out;
}

// Builds a placeable WMF in memory: a 22-byte placeable header, the 18-byte standard header, then
// the drawing records. Values are little-endian, and the sizes in the standard header and records
// count 16-bit words, not bytes.
std::vector<uint8_t> RedRectangleWmf() {
  std::vector<uint8_t> b;
  auto w16 = [&](int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto w32 = [&](uint32_t v) {
    w16(static_cast<int>(v & 0xFFFF));
    w16(static_cast<int>(v >> 16));
  };
  // Placeable header: 100 x 100 units at 96 units an inch, then its checksum.
  w32(0x9AC6CDD7);
  // The handle, then the box as left, top, right and bottom, the units per inch, and a reserved
  // 32-bit zero. With the key that makes 20 bytes.
  w16(0);
  w16(0);
  w16(0);
  w16(100);
  w16(100);
  w16(96);
  w32(0);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten 16-bit words written so far, so it has to be
  // computed before anything else is appended.
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
  w16(sum);
  const size_t header = b.size();
  struct Rec {
    int fn;
    std::vector<int> words;
  };
  // Created objects take slots in order, so the brush is 0 and the pen 1, and the select records
  // name them by these numbers. Reordering the create records would change what is selected.
  // Coordinates are stored y before x.
  const std::vector<Rec> recs = {
      {0x020B, {0, 0}},                   // window origin
      {0x020C, {100, 100}},               // window extent (y, x)
      {0x02FC, {0, 0x00FF, 0x0000, 0}},   // solid brush, red (COLORREF 0x000000FF), hatch
      {0x012D, {0}},                      // select it
      {0x02FA, {5, 0, 0, 0, 0}},          // null pen
      {0x012D, {1}},                      // select it
      {0x041B, {60, 90, 10, 10}},         // rectangle: bottom, right, top, left
      {0x0000, {}},                       // end
  };
  // The total starts at the 9 words of the standard header. Each record adds 3 words, for its
  // 32-bit size and function number, plus its parameters: 8 * 3 + 19 = 43, so 52 in all. The
  // largest record is the pen's, with 3 + 5 = 8.
  uint32_t total = 9, maxRec = 0;
  for (const Rec& r : recs) {
    total += 3 + static_cast<uint32_t>(r.words.size());
    maxRec = (std::max)(maxRec, 3 + static_cast<uint32_t>(r.words.size()));
  }
  // Standard header: type, header size in words, version, total size, number of object slots (the
  // brush and the pen), largest record, and an unused zero.
  w16(1);
  w16(9);
  w16(0x0300);
  w32(total);
  w16(2);
  w32(maxRec);
  w16(0);
  for (const Rec& r : recs) {
    w32(3 + static_cast<uint32_t>(r.words.size()));
    w16(r.fn);
    for (int v : r.words) w16(v);
  }
  (void)header;
  return b;
}

TEST_F(PlatformPictures, MetafilesDrawTheirRectangles) {
  ThtImageTransparency tr = itrNone;
  std::unique_ptr<ThtImage> wmf = Load(RedRectangleWmf(), tr);
  ASSERT_NE(wmf, nullptr);
  EXPECT_NE(dynamic_cast<ThtGraphicImage*>(wmf.get()), nullptr);
  EXPECT_GT(wmf->Width(), 0);
  const QImage shown = Paint(*wmf, wmf->Width(), wmf->Height());
  const int w = shown.width(), h = shown.height();
  // The rectangle spans 10 to 90 across and 10 to 60 down out of 100, so half the width and 35
  // percent of the height is its centre, whatever size the decoder gives the picture. The point at
  // 95 percent lies outside it.
  EXPECT_EQ(shown.pixel(w / 2, h * 35 / 100), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(w * 95 / 100, h * 95 / 100), qRgb(255, 255, 255));
  // Its pixels and mask: the rectangle is opaque, the rest transparent.
  ASSERT_NE(wmf->Bitmap(), nullptr);
  ASSERT_NE(wmf->Mask(), nullptr);
  EXPECT_FALSE(wmf->Mask()->Transparent(w / 2, h * 35 / 100));
  EXPECT_TRUE(wmf->Mask()->Transparent(w - 2, h - 2));
#ifdef TW_HAVE_LIBEMF
  tidewell::test::TempDir dir;
  const std::string path = (dir.Path() / "rect.emf").string();
  HDC dc = CreateEnhMetaFileA(0, path.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, 0u);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, brush);
  // Without a pen the rectangle has no outline, only the blue fill.
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 200, 100);
  // Closing finishes the file on disk, and deleting then releases only the handle that closing
  // returned. Both must happen before ReadFile below.
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  tr = itrNone;
  std::unique_ptr<ThtImage> emf = Load(ReadFile(path), tr);
  ASSERT_NE(emf, nullptr);
  EXPECT_GT(emf->Width(), 0);
  EXPECT_GT(emf->Height(), 0);
  const QImage e = Paint(*emf, emf->Width(), emf->Height());
  EXPECT_EQ(e.pixel(e.width() / 2, e.height() / 2), qRgb(0, 0, 255));
#else
  TW_PEER_MISSING() << "libEMF (libemf-dev) was not found when building";
#endif
}

TEST_F(PlatformPictures, OversizedHeadersGiveNoPicture) {
  // A BMP header claiming 65535 x 65535 pixels.
  std::vector<uint8_t> bmp(54 + 12, 0);
  // Fills in a 14-byte file header and a 40-byte info header: file size at 2, pixel offset at 10,
  // info header size at 14, width at 18, height at 22, planes at 26 and bits per pixel at 28. At
  // four bytes a pixel the claimed size would need about 17 GB.
  bmp[0] = 'B';
  bmp[1] = 'M';
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 65535);
  put32(22, 65535);
  bmp[26] = 1;
  bmp[28] = 24;
  ThtImageTransparency tr = itrNone;
  EXPECT_EQ(Load(bmp, tr), nullptr);
  // The same bytes with a small size do load, which shows that the size caused the refusal above.
  // A width of 0 must again give no picture.
  put32(18, 2);
  put32(22, 2);
  EXPECT_NE(Load(bmp, tr), nullptr);
  put32(18, 0);
  EXPECT_EQ(Load(bmp, tr), nullptr);
}

// The window system's decoders read the size from the header too, against the cap on one picture and the
// caller's budget (four bytes a pixel for a bitmap, five for an icon with its mask). A BMP header claiming
// 2,000 x 2,000 over the data of 2 x 2 is refused there, without a decode; the loader counts the mask that
// the lower-left corner asks for.
TEST_F(PlatformPictures, SizesAreRefusedFromTheHeaderWithinTheBudget) {
  // Encodes through Qt's own writers, so this test needs no outside tool.
  auto encode = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  QImage rgb(10, 10, QImage::Format_RGB32);
  rgb.fill(qRgb(10, 20, 30));
  QImage argb(16, 16, QImage::Format_ARGB32);
  argb.fill(qRgba(200, 100, 50, 255));
  // One fully transparent pixel gives the icon's mask something to show at (0, 0).
  argb.setPixel(0, 0, qRgba(0, 0, 0, 0));
  const std::vector<uint8_t> bmp = encode(rgb, "BMP"), ico = encode(argb, "ICO");
  std::vector<uint8_t> claiming = bmp;
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(claiming.data() + at, &v, 4); };
  // Overwrites only the width and height. 2000 * 2000 * 4 is 16,000,000 bytes, well over the
  // budget of 1,000,000 given below.
  put32(18, 2000);
  put32(22, 2000);
  const ThtPlatformDecoders& d = PlatformImageDecoders();
  ASSERT_TRUE(d.DecodeBitmap && d.DecodeIcon);
  ThtPixmap px;
  ThtMask mask;
  // The budget is inclusive: 10 * 10 * 4 = 400 bytes fit exactly, and one byte less is refused.
  // The icon is tried the same way at 16 * 16 * 5 = 1280.
  EXPECT_EQ(d.DecodeBitmap(bmp, px, 400), TDecodeResult::Decoded);
  EXPECT_EQ(px.Pixel(9, 9) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(d.DecodeBitmap(bmp, px, 399), TDecodeResult::TooLarge);
  EXPECT_EQ(d.DecodeBitmap(claiming, px, 1000000), TDecodeResult::TooLarge);
  EXPECT_EQ(d.DecodeIcon(ico, px, mask, 16 * 16 * 5), TDecodeResult::Decoded);
  EXPECT_TRUE(mask.Transparent(0, 0));
  EXPECT_EQ(d.DecodeIcon(ico, px, mask, 16 * 16 * 5 - 1), TDecodeResult::TooLarge);
  // A metafile holds the pixels and mask it is drawn into for tiling (at its own size, five bytes a pixel).
  const std::vector<uint8_t> wmf = RedRectangleWmf();
  ThtImageTransparency wmfTr = itrNone;
  // Loaded once without an explicit budget just to learn the metafile's size, from which its
  // expected byte count is worked out below.
  const std::unique_ptr<ThtImage> measured = LoadImageStream(wmf, wmfTr);
  ASSERT_NE(measured, nullptr);
  struct Case {
    const char* what;
    // A reference, not a copy: the vectors above must outlive the table.
    const std::vector<uint8_t>& bytes;
    ThtImageTransparency asked;
    int64_t held;
  };
  const Case cases[] = {
      {"BMP", bmp, itrNone, 400},
      {"BMP with the lower-left corner's mask", bmp, itrLLCorner, 500},
      {"icon", ico, itrNone, 16 * 16 * 5},
      {"metafile", wmf, itrNone, int64_t{measured->Width()} * measured->Height() * 5},
  };
  // Each picture must load with exactly the bytes it holds as budget, report that same number, and
  // be refused with one byte less. The BMP goes from 400 to 500 when the corner's mask adds a byte
  // a pixel.
  for (const Case& c : cases) {
    ThtImageTransparency tr = c.asked;
    std::unique_ptr<ThtImage> fits = LoadImageStream(c.bytes, tr, c.held);
    ASSERT_NE(fits, nullptr) << c.what;
    EXPECT_EQ(fits->DecodedBytes(), c.held) << c.what;
    tr = c.asked;
    EXPECT_EQ(LoadImageStream(c.bytes, tr, c.held - 1), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace tidewell::htmlview::test
