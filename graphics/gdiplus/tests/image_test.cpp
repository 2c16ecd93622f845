// Images through the static set: pixels, formats, and files that Pillow reads and writes.

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <sstream>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::static_gdiplus::test {
namespace {

class Images : public GpTest {
 protected:
  // The pattern both sides draw: colour (x * 30, y * 50, 200), opaque.
  static ARGB PatternAt(int x, int y) { return MakeARGB(255, std::uint8_t(x * 30), std::uint8_t(y * 50), 200); }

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
    EXPECT_TRUE(proc.waitForFinished(60000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    return QString::fromUtf8(proc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }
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
  EXPECT_EQ(b->GetPixel(8, 0, c), InvalidParameter);
  Bitmap alpha(4, 4, PixelFormats::ARGB32);
  EXPECT_TRUE(alpha.HasAlphaChannel());
  alpha.SetPixel(1, 1, 0x80FF0000);
  alpha.GetPixel(1, 1, c);
  EXPECT_EQ(c >> 24, 0x80u);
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
  ASSERT_EQ(b->Save(&out, jpeg, &q.Parameters), Ok);
  EXPECT_GT(out.str().size(), 100u);
  TGPImage fromStream(&out);
  EXPECT_EQ(fromStream.GetFormat(), ifJPEG);
  // No GIF writer: the zero CLSID saves nothing.
  CLSID gif;
  EXPECT_FALSE(GetEncoderClsid(4, gif));
  EXPECT_EQ(b->Save((dir_ / "p.gif").string(), gif), UnknownImageFormat);
  TGPImage missing((dir_ / "none.png").string());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
}

TEST_F(Images, PillowReadsWhatWeWriteAndWeReadWhatPillowWrites) {
  if (python_.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  auto b = PatternBitmap();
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
  script += "for y in range(5):\n    for x in range(8):\n        im.putpixel((x, y), (x * 30, y * 50, 200, 255))\n";
  script += "im.save('" + d + "/theirs.png')\nim.convert('RGB').save('" + d + "/theirs.bmp')\n";
  script += "im.convert('RGB').save('" + d + "/theirs.tif')\nim.convert('RGB').save('" + d + "/theirs.jpg', quality=95)\n";
  const QStringList lines = RunPillow(script);
  ASSERT_EQ(lines.size(), 4);
  for (const QString& line : lines) {
    const QStringList f = line.split(' ');
    ASSERT_EQ(f.size(), 6) << line.toStdString();
    EXPECT_EQ(f[1], "8");
    EXPECT_EQ(f[2], "5");
    const bool jpeg = f[0].endsWith("jpg");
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
          EXPECT_EQ(px, want) << x << "," << y;
        }
      }
  }
}

TEST_F(Images, ImagesDrawAtTheirPlaceAndThroughTextureBrushes) {
  auto pattern = PatternBitmap();
  NewCanvas(30, 30);
  ASSERT_EQ(g_->DrawImage(pattern.get(), 10, 10), Ok);
  EXPECT_EQ(Pixel(10, 10), PatternAt(0, 0));
  EXPECT_EQ(Pixel(17, 14), PatternAt(7, 4));
  EXPECT_EQ(Pixel(18, 14), 0xFFFFFFFFu);
  TGPTextureBrush tex(pattern.get());
  ASSERT_EQ(tex.GetLastStatus(), Ok);
  g_->FillRectangle(&tex, 0, 20, 30, 10);
  EXPECT_EQ(Pixel(9, 21), PatternAt(1, 1));  // tiled from the origin
  std::unique_ptr<TGPImage> copy(tex.GetImage());
  EXPECT_EQ(copy->GetWidth(), 8u);
  // Attributes: a colour key makes the first pixel's colour transparent.
  TGPImageAttributes keyed;
  keyed.SetColorKey(PatternAt(0, 0), PatternAt(0, 0));
  NewCanvas(30, 30);
  g_->DrawImage(pattern.get(), TGPRectF{0, 0, 8, 5}, 0, 0, 8, 5, UnitPixel, &keyed);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 0), PatternAt(1, 0));
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
