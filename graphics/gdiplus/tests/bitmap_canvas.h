#pragma once

// A white bitmap with a graphics object of the context wrapper set on it, read back pixel by pixel (pixel
// centres lie on whole world coordinates); Keep saves what it shows for looking at (TW_KEEP_PICTURES=dir).

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"

namespace tidewell::test {

struct BitmapCanvas {
  struct Bitmap : gdiplus::TGPBitmap {
    using gdiplus::TGPBitmap::TGPBitmap;
    const QImage& Pixels() const { return nativeImage->image; }
  };
  BitmapCanvas(int w, int h) : bmp(w, h), g(&bmp) {
    EXPECT_EQ(g.GetLastStatus(), gdiplus::Ok);
    g.Clear(0xFFFFFFFF);
  }
  // The pixel nearest to (x, y).
  gdiplus::ARGB At(double x, double y) {
    gdiplus::ARGB c = 0;
    EXPECT_EQ(bmp.GetPixel(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)), c),
              gdiplus::Ok);
    return c;
  }
  int Grey(double x, double y) { return int((At(x, y) >> 8) & 0xFF); }
  bool Black(double x, double y) { return Grey(x, y) < 64; }
  void Keep(const QString& name) const {
    if (const char* dir = std::getenv("TW_KEEP_PICTURES")) bmp.Pixels().save(QString("%1/%2.png").arg(dir, name));
  }
  Bitmap bmp;
  gdiplus::TGPGraphics g;
};

}  // namespace tidewell::test
