// Images through the static set: pixels, formats, and files that Pillow reads and writes.

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::static_gdiplus::test {
namespace {

// Checks that bitmaps keep their pixels, that image files survive saving and loading, and that
// images land where they are drawn. Most tests share one small pattern: it is set pixel by pixel,
// saved or drawn, and compared with the same formula afterwards. For an outside opinion, two tests
// write files to the temporary folder, run a Pillow script over them and parse what it prints.
// Those two must check for an interpreter before running a script, and must save their files
// before the script opens them.
class Images : public GpTest {
 protected:
  // The pattern both sides draw: colour (x * 30, y * 50, 200), opaque.
  static ARGB PatternAt(int x, int y) { return MakeARGB(255, std::uint8_t(x * 30), std::uint8_t(y * 50), 200); }

  // The size keeps the formula within a byte: at the last pixel (7, 4) red is 210 and green 200. A
  // wider or taller bitmap would wrap round and repeat colours.
  std::unique_ptr<Bitmap> PatternBitmap() {
    auto b = std::make_unique<Bitmap>(8, 5, PixelFormats::RGB24);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) b->SetPixel(x, y, PatternAt(x, y));
    return b;
  }
  // Runs a Python script with Pillow; its standard output, or an empty list after reporting the failure.
  QStringList RunPillow(const std::string& script) {
    QProcess proc;
    proc.start(QString::fromStdString(python_), {"-c", QString::fromStdString(script)});
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns a list.
    EXPECT_TRUE(proc.waitForFinished(60000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    // Skipping empty parts drops the piece after the last newline, so four printed lines give
    // exactly four entries.
    return QString::fromUtf8(proc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }
  // Looked up anew for each test, since GoogleTest builds a fresh fixture object every time. An
  // empty string means that no Python with Pillow was found.
  std::string python_ = tidewell::test::PythonWith("PIL.Image");
  tidewell::test::TempDir dir_;
};

TEST_F(Images, PixelsAndQueriesOfANewBitmap) {
  auto b = PatternBitmap();
  EXPECT_EQ(b->GetWidth(), 8u);
  EXPECT_EQ(b->GetHeight(), 5u);
  EXPECT_EQ(b->GetPixelFormat(), PixelFormats::RGB24);
  EXPECT_EQ(b->GetPixelDepth(), 24u);
  EXPECT_FALSE(b->HasAlphaChannel());
  EXPECT_FALSE(b->HasPalette());
  EXPECT_EQ(b->GetFormat(), ifMemoryBMP);
  ARGB c = 0;
  EXPECT_EQ(b->GetPixel(7, 4, c), Ok);
  EXPECT_EQ(c, PatternAt(7, 4));
  // Columns run from 0 to 7, so 8 is the first one outside.
  EXPECT_EQ(b->GetPixel(8, 0, c), InvalidParameter);
  Bitmap alpha(4, 4, PixelFormats::ARGB32);
  EXPECT_TRUE(alpha.HasAlphaChannel());
  alpha.SetPixel(1, 1, 0x80FF0000);
  alpha.GetPixel(1, 1, c);
  EXPECT_EQ(c >> 24, 0x80u);
  // Alpha must come back exactly, while red may be off by one, which leaves room for rounding
  // where colour is scaled by alpha.
  EXPECT_NEAR(GetRed(c), 255, 1);
  Bitmap none(0, 4);
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

TEST_F(Images, SavedFilesLoadBackWithTheirFormat) {
  auto b = PatternBitmap();
  struct Case {
    int type;
    const char* file;
    TGPImageFormat format;
    bool lossless;
  };
  // The first number is the encoder's index for GetEncoderClsid. The lossless flag decides whether
  // a pixel can be compared exactly after the round trip.
  const Case cases[] = {{0, "p.png", ifPNG, true}, {1, "p.bmp", ifBMP, true}, {2, "p.jpg", ifJPEG, false},
                        {3, "p.tif", ifTIFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CLSID clsid;
    ASSERT_TRUE(GetEncoderClsid(c.type, clsid));
    const std::string path = (dir_ / c.file).string();
    ASSERT_EQ(b->Save(path, clsid), Ok);
    Image back(path);
    ASSERT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(back.GetFormat(), c.format);
    EXPECT_EQ(back.GetWidth(), 8u);
    if (c.lossless) {
      EXPECT_EQ(back.PixelAt(3, 2), PatternAt(3, 2));
    }
  }
  // Into a stream too, and with a quality for JPEG.
  std::stringstream out;
  CLSID jpeg;
  GetEncoderClsid(2, jpeg);
  TQualityParameters q;
  MakeQualityParameters(10, q);
  // The call receives a pointer into q, so q has to stay alive until Save returns.
  ASSERT_EQ(b->Save(&out, jpeg, &q.Parameters), Ok);
  EXPECT_GT(out.str().size(), 100u);
  // A string stream keeps separate read and write positions, so loading starts at the first byte
  // without a rewind.
  TGPImage fromStream(&out);
  EXPECT_EQ(fromStream.GetFormat(), ifJPEG);
  // An encoder nobody offers saves nothing.
  CLSID unknown{};
  EXPECT_EQ(b->Save((dir_ / "p.xyz").string(), unknown), UnknownImageFormat);
  TGPImage missing((dir_ / "none.png").string());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
}

TEST_F(Images, PillowReadsWhatWeWriteAndWeReadWhatPillowWrites) {
  if (python_.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  auto b = PatternBitmap();
  // The position in this array is the encoder index, so the order must stay PNG, BMP, JPEG, TIFF.
  const char* ours[] = {"ours.png", "ours.bmp", "ours.jpg", "ours.tif"};
  for (int type = 0; type < 4; ++type) {
    CLSID clsid;
    ASSERT_TRUE(GetEncoderClsid(type, clsid));
    ASSERT_EQ(b->Save((dir_ / ours[type]).string(), clsid), Ok);
  }
  const std::string d = dir_.Path().string();
  std::string script = "from PIL import Image\nimport sys\n";
  script += "for name in ['ours.png', 'ours.bmp', 'ours.jpg', 'ours.tif']:\n";
  script += "    im = Image.open('" + d + "/' + name).convert('RGB')\n";
  script += "    print(name, im.size[0], im.size[1], *im.getpixel((3, 2)))\n";
  script += "im = Image.new('RGBA', (8, 5))\n";
  // The same formula as PatternAt, written in Python; change one and the other must follow.
  script += "for y in range(5):\n    for x in range(8):\n        im.putpixel((x, y), (x * 30, y * 50, 200, 255))\n";
  script += "im.save('" + d + "/theirs.png')\nim.convert('RGB').save('" + d + "/theirs.bmp')\n";
  script += "im.convert('RGB').save('" + d + "/theirs.tif')\nim.convert('RGB').save('" + d + "/theirs.jpg', quality=95)\n";
  const QStringList lines = RunPillow(script);
  ASSERT_EQ(lines.size(), 4);
  for (const QString& line : lines) {
    const QStringList f = line.split(' ');
    // Name, width, height, red, green and blue. The split relies on file names without spaces.
    ASSERT_EQ(f.size(), 6) << line.toStdString();
    EXPECT_EQ(f[1], "8");
    EXPECT_EQ(f[2], "5");
    const bool jpeg = f[0].endsWith("jpg");
    // Pixel (3, 2) of the pattern is (3 * 30, 2 * 50, 200) = (90, 100, 200). Only JPEG gets a
    // tolerance.
    EXPECT_NEAR(f[3].toInt(), 90, jpeg ? 12 : 0) << line.toStdString();
    EXPECT_NEAR(f[4].toInt(), 100, jpeg ? 12 : 0) << line.toStdString();
    EXPECT_NEAR(f[5].toInt(), 200, jpeg ? 12 : 0) << line.toStdString();
  }
  for (const char* name : {"theirs.png", "theirs.bmp", "theirs.tif", "theirs.jpg"}) {
    SCOPED_TRACE(name);
    Image img((dir_ / name).string());
    ASSERT_EQ(img.GetLastStatus(), Ok);
    EXPECT_EQ(img.GetWidth(), 8u);
    EXPECT_EQ(img.GetHeight(), 5u);
    const bool jpeg = std::string(name).ends_with("jpg");
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) {
        const ARGB px = img.PixelAt(x, y);
        const ARGB want = PatternAt(x, y);
        if (jpeg) {
          EXPECT_NEAR(GetRed(px), GetRed(want), 40);  // a tiny picture of steep steps
        } else {
          // Compares all four channels, so files without alpha must also read back as opaque.
          EXPECT_EQ(px, want) << x << "," << y;
        }
      }
  }
}

// GIF: a picture of up to 256 colours, with fully transparent pixels beside opaque ones, comes back pixel for
// pixel through Pillow and through our own reader; a wide gradient of many more colours (whose codes fill the
// compression table many times over) comes back close to each pixel through both.
TEST_F(Images, GifFilesDecodeToThePixelsSaved) {
  if (python_.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  CLSID gif;
  ASSERT_TRUE(GetEncoderClsid(4, gif));
  // 37 x 23: 200 colours, and every seventh pixel transparent.
  const int w = 37, h = 23;
  Bitmap few(w, h, PixelFormats::ARGB32);
  // x + y * 37 is the pixel's index in row order, so (3, 0) is the first transparent one. Red
  // equals k, which stays below 200, so at most 200 opaque colours occur and a 256-entry table has
  // room for transparency too. At (1, 0), k is 13 and the colour (13, 242, 91). Zero can stand for
  // transparent because opaque pixels carry alpha 255.
  auto fewAt = [](int x, int y) -> ARGB {
    if ((x + y * 37) % 7 == 3) return 0;
    const int k = (x * 13 + y * 29) % 200;
    return MakeARGB(255, std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t((k * 7) % 256));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) few.SetPixel(x, y, fewAt(x, y));
  ASSERT_EQ(few.Save((dir_ / "few.gif").string(), gif), Ok);
  // One colour: the smallest colour table and code size.
  Bitmap one(3, 2, PixelFormats::RGB24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) one.SetPixel(x, y, 0xFF102030);
  ASSERT_EQ(one.Save((dir_ / "one.gif").string(), gif), Ok);
  Image oneBack((dir_ / "one.gif").string());
  ASSERT_EQ(oneBack.GetLastStatus(), Ok);
  EXPECT_EQ(oneBack.PixelAt(2, 1), 0xFF102030u);
  // 300 x 200: every pixel its own colour.
  const int W = 300, H = 200;
  Bitmap many(W, H, PixelFormats::RGB24);
  // Neighbouring columns can share a red value, as x = 0 and x = 1 both give 0, but then blue
  // differs by one. Green differs in every row, so all 60,000 colours are distinct.
  auto manyAt = [](int x, int y) -> ARGB {
    return MakeARGB(255, std::uint8_t(x * 255 / 299), std::uint8_t(y * 255 / 199), std::uint8_t((x + y) % 256));
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) many.SetPixel(x, y, manyAt(x, y));
  ASSERT_EQ(many.Save((dir_ / "many.gif").string(), gif), Ok);

  const std::string d = dir_.Path().string();
  std::string script = "from PIL import Image\n";
  script += "for name in ['few', 'many', 'one']:\n";
  script += "    im = Image.open('" + d + "/' + name + '.gif')\n";
  script += "    print(im.format, im.size[0], im.size[1])\n";
  script += "    open('" + d + "/' + name + '.rgba', 'wb').write(im.convert('RGBA').tobytes())\n";
  const QStringList lines = RunPillow(script);
  // The script prints in the order of its own name list, which this list has to match.
  ASSERT_EQ(lines, (QStringList{"GIF 37 23", "GIF 300 200", "GIF 3 2"}));
  // Pillow's RGBA bytes come as four per pixel in row order without padding: in the 37 wide
  // picture, (2, 1) starts at byte 4 * (37 + 2) = 156.
  auto pillowAt = [](const std::string& bytes, int width, int x, int y) -> ARGB {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * (y * width + x);
    return MakeARGB(p[3], p[0], p[1], p[2]);
  };
  const std::string fewBytes = tidewell::test::TempDir::Read(dir_.Path() / "few.rgba");
  // pillowAt does no bounds check, so the size, here 3404 bytes, must be right before any pixel is
  // read.
  ASSERT_EQ(fewBytes.size(), std::size_t(4 * w * h));
  Image fewBack((dir_ / "few.gif").string());
  ASSERT_EQ(fewBack.GetLastStatus(), Ok);
  EXPECT_EQ(fewBack.GetFormat(), ifGIF);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const ARGB want = fewAt(x, y);
      const ARGB pillow = pillowAt(fewBytes, w, x, y), ours = fewBack.PixelAt(x, y);
      // A transparent pixel is transparent, whatever colour it carries.
      const bool same = want == 0 ? (pillow >> 24) == 0 && (ours >> 24) == 0 : pillow == want && ours == want;
      // Every mismatch is counted, but only the first five are printed.
      if (!same && ++wrong <= 5)
        ADD_FAILURE() << x << "," << y << " want " << std::hex << want << " Pillow " << pillow << " ours " << ours;
    }
  EXPECT_EQ(wrong, 0);

  const std::string manyBytes = tidewell::test::TempDir::Read(dir_.Path() / "many.rgba");
  ASSERT_EQ(manyBytes.size(), std::size_t(4 * W * H));
  Image manyBack((dir_ / "many.gif").string());
  ASSERT_EQ(manyBack.GetLastStatus(), Ok);
  ASSERT_EQ(manyBack.GetWidth(), std::uint32_t(W));
  int far = 0;
  double total = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const ARGB want = manyAt(x, y), pillow = pillowAt(manyBytes, W, x, y);
      // Saving had to reduce the colours, yet both readers decode the same file and so must agree
      // exactly.
      EXPECT_EQ(manyBack.PixelAt(x, y), pillow) << x << "," << y;
      // The error of a pixel is that of its worst channel.
      const int e = std::max({std::abs(int(GetRed(pillow)) - GetRed(want)),
                              std::abs(int(GetGreen(pillow)) - GetGreen(want)),
                              std::abs(int(GetBlue(pillow)) - GetBlue(want))});
      total += e;
      if (e > 48) ++far;
      // Stops at the first failure instead of reporting up to 60,000 pixels.
      if (HasFailure()) return;
    }
  EXPECT_LT(total / (W * H), 16.0);
  EXPECT_EQ(far, 0);
}

TEST_F(Images, ImagesDrawAtTheirPlaceAndThroughTextureBrushes) {
  auto pattern = PatternBitmap();
  NewCanvas(30, 30);
  ASSERT_EQ(g_->DrawImage(pattern.get(), 10, 10), Ok);
  EXPECT_EQ(Pixel(10, 10), PatternAt(0, 0));
  EXPECT_EQ(Pixel(17, 14), PatternAt(7, 4));
  // The picture covers columns 10 to 17, so 18 is the first one still white.
  EXPECT_EQ(Pixel(18, 14), 0xFFFFFFFFu);
  TGPTextureBrush tex(pattern.get());
  ASSERT_EQ(tex.GetLastStatus(), Ok);
  g_->FillRectangle(&tex, 0, 20, 30, 10);
  // 9 % 8 = 1 and 21 % 5 = 1.
  EXPECT_EQ(Pixel(9, 21), PatternAt(1, 1));  // tiled from the origin
  // The caller owns the returned image, hence the unique_ptr.
  std::unique_ptr<TGPImage> copy(tex.GetImage());
  EXPECT_EQ(copy->GetWidth(), 8u);
  // Attributes: a colour key makes the first pixel's colour transparent.
  TGPImageAttributes keyed;
  // Equal low and high bounds key out a single colour, (0, 0, 200); the next pixel, (30, 0, 200),
  // falls outside and is drawn.
  keyed.SetColorKey(PatternAt(0, 0), PatternAt(0, 0));
  NewCanvas(30, 30);
  g_->DrawImage(pattern.get(), TGPRectF{0, 0, 8, 5}, 0, 0, 8, 5, UnitPixel, &keyed);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 0), PatternAt(1, 0));
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
