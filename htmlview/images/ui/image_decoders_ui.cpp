#include "htmlview/images/ui/image_decoders_ui.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "htmlview/images/ht_image.h"
#include "platform/ui/metafile_decoder.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::htmlview {

namespace {

// The picture at `bytesPerPixel` (with the caller's mask) must fit the cap on one picture and the budget.
TDecodeResult ReadImage(std::span<const uint8_t> bytes, const char* format, int64_t bytesPerPixel, int64_t budget,
                        QImage& out) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // A header may claim any size: refuse before decoding.
  const QSize size = reader.size();
  if (size.isValid() && !ImageFitsBudget(size.width(), size.height(), bytesPerPixel, budget))
    return TDecodeResult::TooLarge;
  // Without a size in the header the reader's own limit on what it allocates (whole megabytes) holds it.
  const int64_t limit = std::min(kMaxDecodedImageBytes, budget);
  reader.setAllocationLimit(static_cast<int>(limit / (1024 * 1024)) + 1);
  out = reader.read();
  if (out.isNull()) return TDecodeResult::Failed;
  return ImageFitsBudget(out.width(), out.height(), bytesPerPixel, budget) ? TDecodeResult::Decoded
                                                                           : TDecodeResult::TooLarge;
}

TDecodeResult DecodeBitmap(std::span<const uint8_t> bytes, ThtPixmap& out, int64_t budget) {
  QImage image;
  const TDecodeResult r = ReadImage(bytes, "BMP", 4, budget, image);
  if (r != TDecodeResult::Decoded) return r;
  CopyPixels(image.convertToFormat(QImage::Format_RGB32), out);
  return r;
}

// The colour picture (black where transparent) and the icon's mask (white where transparent).
TDecodeResult DecodeIcon(std::span<const uint8_t> bytes, ThtPixmap& out, ThtMask& mask, int64_t budget) {
  QImage image;
  const TDecodeResult r = ReadImage(bytes, "ICO", 5, budget, image);
  if (r != TDecodeResult::Decoded) return r;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  CopyPixels(argb, out);
  mask = ThtMask(argb.width(), argb.height(), 0);
  for (int y = 0; y < argb.height(); ++y) {
    uint32_t* row = out.Row(y);
    for (int x = 0; x < argb.width(); ++x) {
      if ((row[x] >> 24) == 0) {
        mask.Bits[static_cast<size_t>(y) * argb.width() + x] = 1;
        row[x] = 0xFF000000u;
      } else {
        row[x] |= 0xFF000000u;
      }
    }
  }
  return r;
}

// A metafile as a drawable graphic: drawn as vectors on a painter canvas, rendered into pixels for masks.
class TMetafileGraphic : public IhtGraphic {
 public:
  bool Load(std::span<const uint8_t> bytes) { return FPicture.Load(bytes); }
  int Width() const override { return FPicture.Size().width(); }
  int Height() const override { return FPicture.Size().height(); }
  void Draw(ICanvas& canvas, const CanvasRect& dest) const override {
    auto* c = dynamic_cast<QPainterCanvas*>(&canvas);
    if (c && c->Painter()) {
      FPicture.Render(*c->Painter(), QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()));
      return;
    }
    // Any other canvas gets the pixels.
    ThtPixmap px(Width(), Height());
    if (RenderTo(px, 0)) {
      px.SetAlphaDefined(true);
      px.Draw(canvas, dest);
    }
  }
  bool RenderTo(ThtPixmap& out, uint32_t background) const override {
    const QImage image = FPicture.ToImage(FPicture.Size(), QColor::fromRgb(0xFF000000u | background));
    if (image.isNull()) return false;
    CopyPixels(image, out);
    return true;
  }

 private:
  TMetafilePicture FPicture;
};

std::unique_ptr<IhtGraphic> DecodeMetafile(std::span<const uint8_t> bytes) {
  auto g = std::make_unique<TMetafileGraphic>();
  if (!g->Load(bytes)) return nullptr;
  return g;
}

}  // namespace

void CopyPixels(const QImage& argb, ThtPixmap& out) {
  out.SetSize(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y)
    std::memcpy(out.Row(y), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
}

void InstallPlatformImageDecoders() {
  SetPlatformImageDecoders({DecodeBitmap, DecodeIcon, DecodeMetafile});
}

}  // namespace tidewell::htmlview
