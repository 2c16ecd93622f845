/*
 * Turns encoded picture bytes into images and paints them on a canvas, a wrapper surface or a
 * QImage. The drawing routines each decode the bytes afresh through DecodeBitmap and keep nothing
 * between calls, so a repaint pays for decoding again. Bytes that do not decode come back as an
 * info with Ok false, or as false from the fills, while running out of memory for the copy raises.
 * DecodeQImage goes through Qt's own image reader instead.
 */
#include "graphics/pictures/ui/picture_draw.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/vg_errors.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

std::unique_ptr<TGPBitmap> DecodeBitmap(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  // The decoder reads a stream of its own over a copy of the bytes; a copy that cannot be had is an error of its
  // own (a picture too large for the memory left), not a picture that is not there.
  std::unique_ptr<std::stringstream> s;
  try {
    s = std::make_unique<std::stringstream>(std::string(bytes), std::ios::in | std::ios::out | std::ios::binary);
  } catch (const std::bad_alloc&) {
    throw EVgException("Could not allocate memory for image");
  } catch (const std::length_error&) {
    throw EVgException("Could not allocate memory for image");
  }
  auto b = std::make_unique<TGPBitmap>(s.get(), false);
  if (b->GetLastStatus() != Ok) return nullptr;
  return b;
}

TDecodedImageInfo InfoOf(TGPBitmap& b) {
  TDecodedImageInfo i;
  i.Ok = true;
  i.IsBMP = b.GetFormat() == ifBMP;
  i.Width = static_cast<int>(b.GetWidth());
  i.Height = static_cast<int>(b.GetHeight());
  i.PixelDepth = b.GetPixelDepth();
  i.PixelFormat = static_cast<int32_t>(b.GetPixelFormat());
  i.HasAlpha = b.HasAlphaChannel();
  i.HasPalette = b.HasPalette();
  return i;
}

// The keyed draw of a BMP: the colour of its bottom-left pixel (or the given one) becomes transparent.
Status DrawKeyed(TGPGraphics& g, TGPBitmap& b, const TGPRectF& dest, bool autoKey, ARGB key) {
  if (autoKey) {
    ARGB c = 0;
    // Rows count from the top, so the bottom-left pixel of a 16-pixel-high image is at row 15.
    b.GetPixel(0, static_cast<int>(b.GetHeight()) - 1, c);
    // Alpha is forced to full, so a pixel read as 0x00FF00FF gives the key 0xFFFF00FF.
    key = c | 0xFF000000;
  }
  TGPImageAttributes attr;
  // The same value as lower and upper bound keys out that one colour, not a range.
  attr.SetColorKey(key, key);
  return g.DrawImage(&b, dest, 0, 0, static_cast<Single>(b.GetWidth()), static_cast<Single>(b.GetHeight()), UnitPixel,
                     &attr);
}

}  // namespace

TDecodedImageInfo DecodeImageInfo(std::string_view ABytes) {
  auto b = DecodeBitmap(ABytes);
  return b ? InfoOf(*b) : TDecodedImageInfo{};
}

QImage DecodeQImage(std::string_view ABytes) {
  QByteArray data(ABytes.data(), static_cast<qsizetype>(ABytes.size()));
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  QImageReader r(&buf);
  QImage img;
  if (!r.read(&img)) return {};
  return img;
}

QImage KeyOutColor(const QImage& AImage, QRgb AKey) {
  // Straight alpha is needed for the comparison: premultiplied, a half-transparent red 0x80FF0000
  // would be held as 0x80800000 and miss the key. The conversion also leaves the caller's image
  // untouched.
  QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
  // Alpha takes no part in the match, so a key of 0xFFFF0000 also clears a pixel 0x80FF0000.
  AKey &= 0x00FFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0x00FFFFFF) == AKey) line[x] = 0;
  }
  return img;
}

QPainter* CanvasPainter(ICanvas& ACanvas) {
  auto* c = dynamic_cast<QPainterCanvas*>(&ACanvas);
  return c != nullptr ? c->Painter() : nullptr;
}

void PaintOnImage(QImage& AImage, const std::function<void(ICanvas&)>& APaint) {
  QPainterCanvas canvas(&AImage);
  APaint(canvas);
}

TDecodedImageInfo CanvasDrawBytes(ICanvas& ACanvas, std::string_view ABytes, int ALeft, int ATop, int ARight,
                                  int ABottom, TBmpDrawMode AMode, float AAngle) {
  auto b = DecodeBitmap(ABytes);
  if (!b) return {};
  const TDecodedImageInfo info = InfoOf(*b);
  TGPGraphics g(&ACanvas);
  // Ok in the result tells that the bytes decoded, not that anything was drawn.
  if (g.GetLastStatus() != Ok) return info;
  // The keyed modes hold for BMPs alone; another format falls through to the stretched draw
  // whatever the mode. A keyed BMP returns before the rotation, so AAngle has no effect on it.
  if (info.IsBMP && AMode != TBmpDrawMode::Stretched) {
    const TGPRectF dest = AMode == TBmpDrawMode::BmpUnscaledAutoTransparent
                              ? TGPRectF{Single(ALeft), Single(ATop), Single(info.Width), Single(info.Height)}
                              : TGPRectF{Single(ALeft), Single(ATop), Single(ARight - ALeft), Single(ABottom - ATop)};
    DrawKeyed(g, *b, dest, true, 0);
    return info;
  }
  if (AAngle != 0) {
    TGPMatrix m;
    // The centre comes from the image's own size: a 40 by 20 image at 10, 10 turns about 30, 20
    // even when the rectangle is larger.
    m.RotateAt(AAngle, TGPPointF{ALeft + info.Width / 2.0f, ATop + info.Height / 2.0f});
    g.SetTransform(&m);
  }
  g.DrawImage(b.get(), TGPRectF{Single(ALeft), Single(ATop), Single(ARight - ALeft), Single(ABottom - ATop)});
  if (AAngle != 0) g.ResetTransform();
  return info;
}

TDecodedImageInfo GdipDrawBytes(TGPGraphics* AGraphics, std::string_view ABytes, const TGPRectF& ARect,
                                bool ATransparent, bool AAutoKey, uint32_t AKeyColor) {
  if (AGraphics == nullptr) return {};
  auto b = DecodeBitmap(ABytes);
  if (!b) return {};
  const TDecodedImageInfo info = InfoOf(*b);
  if (info.IsBMP && ATransparent)
    DrawKeyed(*AGraphics, *b, ARect, AAutoKey, AKeyColor);
  else
    AGraphics->DrawImage(b.get(), ARect);
  return info;
}

TDecodedImageInfo GdipDrawBytesAt(TGPGraphics* AGraphics, std::string_view ABytes, int AX, int AY) {
  if (AGraphics == nullptr) return {};
  auto b = DecodeBitmap(ABytes);
  if (!b) return {};
  AGraphics->DrawImage(b.get(), AX, AY);
  return InfoOf(*b);
}

bool GdipFillPathWithBytes(TGPGraphics* AGraphics, std::string_view ABytes, TGPGraphicsPath* APath) {
  if (AGraphics == nullptr || APath == nullptr) return false;
  auto b = DecodeBitmap(ABytes);
  if (!b) return false;
  // The brush is made from the bitmap, which is declared first and so outlives it.
  TGPTextureBrush brush(b.get(), WrapModeTile);
  return AGraphics->FillPath(&brush, APath) == Ok;
}

bool GdipFillRectWithBytes(TGPGraphics* AGraphics, std::string_view ABytes, const TGPRectF& ARect) {
  if (AGraphics == nullptr) return false;
  auto b = DecodeBitmap(ABytes);
  if (!b) return false;
  TGPTextureBrush brush(b.get(), WrapModeTile);
  return AGraphics->FillRectangle(&brush, ARect) == Ok;
}

void WithGraphicsCanvas(TGPGraphics* AGraphics, const std::function<void(ICanvas&)>& APaint) {
  if (AGraphics == nullptr) return;
  HDC dc = AGraphics->GetHDC();
  if (dc == nullptr) return;
  // The device context is itself a canvas here, lent for the length of the call; APaint must not
  // use it after that.
  APaint(*dc);
  AGraphics->ReleaseHDC(dc);
}

void PaintWithGraphics(QImage& AImage, const std::function<void(TGPGraphics&)>& APaint) {
  QPainterCanvas canvas(&AImage);
  // Declared after the canvas it draws on, so it is destroyed before it.
  TGPGraphics g(&canvas);
  APaint(g);
}

}  // namespace tidewell
