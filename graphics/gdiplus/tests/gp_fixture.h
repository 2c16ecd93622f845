#pragma once

// Shared by the drawing-layer tests: the test fonts, the application object, the layer started for the
// static set, and pixel probes on 96-dpi ARGB bitmaps.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>

#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::static_gdiplus::test {

// Reaches the protected handles of the wrappers, for the few layer settings that the static set has no
// operation for (pixel offset mode) and for reading the pixels.
struct Graphics : TGPGraphics {
  using TGPGraphics::TGPGraphics;
  GpGraphics* Native() const { return nativeGraphics; }
  void SetPixelOffset(std::int32_t mode) { ASSERT_EQ(GdipSetPixelOffsetMode(nativeGraphics, mode), Ok); }
};
struct Bitmap : TGPBitmap {
  using TGPBitmap::TGPBitmap;
  GpImage* Native() const { return nativeImage; }
  const QImage& Pixels() const { return nativeImage->image; }
};

struct Image : TGPImage {
  using TGPImage::TGPImage;
  ARGB PixelAt(int x, int y) const {
    ARGB c = 0;
    EXPECT_EQ(GdipBitmapGetPixel(nativeImage, x, y, &c), Ok);
    return c;
  }
};

class GpTest : public ::testing::Test {
 protected:
  GpTest() {
    tidewell::test::UseTestFonts();
    tidewell::test::QtTestApp();
    StartStaticGdiplus();
  }
  ~GpTest() override { ShutdownStaticGdiplus(); }

  // A w x h bitmap cleared to `background` and a graphics object on it.
  void NewCanvas(int w, int h, ARGB background = 0xFFFFFFFF) {
    g_.reset();
    bmp_ = std::make_unique<Bitmap>(w, h, PixelFormats::ARGB32);
    g_ = std::make_unique<Graphics>(bmp_.get());
    ASSERT_EQ(g_->GetLastStatus(), Ok);
    g_->Clear(background);
  }
  ARGB Pixel(int x, int y) {
    ARGB c = 0;
    EXPECT_EQ(bmp_->GetPixel(x, y, c), Ok);
    return c;
  }
  int Red(int x, int y) { return GetRed(Pixel(x, y)); }
  int Alpha(int x, int y) { return Pixel(x, y) >> 24; }
  // Saves what is drawn so far, for looking at it (TW_KEEP_PICTURES=dir).
  void Keep(const char* name) {
    if (const char* dir = std::getenv("TW_KEEP_PICTURES")) bmp_->Pixels().save(QString("%1/%2.png").arg(dir, name));
  }

  std::unique_ptr<Bitmap> bmp_;
  std::unique_ptr<Graphics> g_;
};

}  // namespace tidewell::static_gdiplus::test
