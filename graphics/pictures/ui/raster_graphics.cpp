/*
 * Raster pictures hold their encoded file bytes as the content and treat the decoded image as a
 * cache. Loading, assigning and setting an image replace the bytes, clear the decoded flag and
 * then call Changed, so the next draw or measurement decodes afresh. Metafiles keep a second
 * cache, a parsed picture checked against the bytes it came from. The registration functions at
 * the end tie the classes to their file extensions.
 */
#include "graphics/pictures/ui/raster_graphics.h"

#include <QBuffer>
#include <algorithm>
#include <QImageWriter>
#include <QPainter>
#include <istream>
#include <iterator>
#include <ostream>

#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ui/metafile_decoder.h"

namespace tidewell {

// The flag is set even when decoding gives a null image, so bytes that do not decode are tried
// once and not on each call. The reference is to the cached member, whose content changes when new
// bytes are decoded.
const QImage& TRasterGraphic::Image() const {
  if (!FDecoded) {
    FImage = DecodeQImage(FBytes);
    FDecoded = true;
  }
  return FImage;
}

void TRasterGraphic::Draw(ICanvas& ACanvas, const TRect& Rect) {
  QPainter* p = CanvasPainter(ACanvas);
  if (p == nullptr || Image().isNull()) return;
  // The image is stretched to fill Rect; its proportions are not kept.
  p->drawImage(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), Image());
}

void TBitmap::Draw(ICanvas& ACanvas, const TRect& Rect) {
  if (!Transparent()) {
    TRasterGraphic::Draw(ACanvas, Rect);
    return;
  }
  QPainter* p = CanvasPainter(ACanvas);
  if (p == nullptr || Image().isNull()) return;
  // The null check above must come first: a null image has height 0, which would ask for row -1.
  // For a 12 by 10 bitmap the key colour is read at (0, 9).
  const QImage& img = Image();
  p->drawImage(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()),
               KeyOutColor(img, img.pixel(0, img.height() - 1)));
}

void TRasterGraphic::LoadFromStream(std::istream& AStream) {
  FBytes.assign(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
  FDecoded = false;
  Changed();
}

void TRasterGraphic::SaveToStream(std::ostream& AStream) const {
  AStream.write(FBytes.data(), static_cast<std::streamsize>(FBytes.size()));
}

void TRasterGraphic::Assign(const TPersistent& Source) {
  auto* src = dynamic_cast<const TRasterGraphic*>(&Source);
  if (src == nullptr || src == this) return;
  // Equal classes share a format, so the bytes are copied without a lossy re-encoding. Otherwise
  // the decoded image is encoded anew, and a source that does not decode leaves this graphic
  // empty.
  if (src->ClassType() == ClassType()) {
    FBytes = src->FBytes;
    FDecoded = false;
    SetTransparent(src->Transparent());
    Changed();
  } else {
    SetImage(src->Image());
  }
}

void TRasterGraphic::SetImage(const QImage& AImage, int AQuality) {
  QByteArray out;
  if (!AImage.isNull()) {
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, QtFormat());
    if (AQuality >= 0) w.setQuality(AQuality);
    // A failed write may leave part of a file in the buffer; clearing it makes the graphic empty
    // instead.
    if (!w.write(AImage)) out.clear();
  }
  FBytes.assign(out.constData(), static_cast<size_t>(out.size()));
  FDecoded = false;
  Changed();
}

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

const TMetafilePicture& TMetafile::Picture() const {
  // Comparing bytes catches Assign and SetImage, which replace them without resetting FPicture.
  if (!FPicture || FPictureBytes != FBytes) {
    FPictureBytes = FBytes;
    FPicture = std::make_unique<TMetafilePicture>();
    FPicture->Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(FBytes.data()), FBytes.size()));
  }
  return *FPicture;
}

void TMetafile::LoadFromStream(std::istream& AStream) {
  FPicture.reset();
  TRasterGraphic::LoadFromStream(AStream);
}

int TMetafile::Width() const {
  return std::max(0, Picture().Size().width());
}

int TMetafile::Height() const {
  return std::max(0, Picture().Size().height());
}

void TMetafile::Draw(ICanvas& ACanvas, const TRect& Rect) {
  QPainter* p = CanvasPainter(ACanvas);
  if (p == nullptr || Picture().Empty()) return;
  Picture().Render(*p, QRectF(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()));
}

namespace {
template <class C>
void Format(const char* ext, const char* description, const char* className) {
  RegisterFileFormat(
      {ext, description, className, [] { return std::unique_ptr<TGraphic>(std::make_unique<C>()); }, {}});
}
}  // namespace

// TRasterGraphic gets no file format: it is abstract, so the factory could not create it.
void RegisterRasterGraphicFormats() {
  RegisterVgClass<TRasterGraphic>("TRasterGraphic", "TGraphic");
  RegisterVgClass<TBitmap>("TBitmap", "TRasterGraphic");
  RegisterVgClass<TPngImage>("TPngImage", "TRasterGraphic");
  RegisterVgClass<TJPEGImage>("TJPEGImage", "TRasterGraphic");
  RegisterVgClass<TGIFImage>("TGIFImage", "TRasterGraphic");
  RegisterVgClass<TWICImage>("TWICImage", "TRasterGraphic");
  RegisterVgClass<TIcon>("TIcon", "TRasterGraphic");
  RegisterVgClass<TMetafile>("TMetafile", "TRasterGraphic");
  Format<TBitmap>("bmp", "Bitmaps", "TBitmap");
  Format<TPngImage>("png", "Portable Network Graphics", "TPngImage");
  Format<TJPEGImage>("jpg", "JPEG Image File", "TJPEGImage");
  Format<TJPEGImage>("jpeg", "JPEG Image File", "TJPEGImage");
  Format<TGIFImage>("gif", "GIF Image", "TGIFImage");
  Format<TWICImage>("tif", "TIFF Image", "TWICImage");
  Format<TWICImage>("tiff", "TIFF Image", "TWICImage");
  Format<TIcon>("ico", "Icon", "TIcon");
  Format<TMetafile>("emf", "Enhanced Metafiles", "TMetafile");
  Format<TMetafile>("wmf", "Metafiles", "TMetafile");
}

// Goes by class name, not extension, so TJPEGImage appears once though it was registered for both
// jpg and jpeg.
void UnregisterRasterGraphicFormats() {
  for (const char* c : {"TBitmap", "TPngImage", "TJPEGImage", "TGIFImage", "TWICImage", "TIcon", "TMetafile"})
    UnregisterGraphicClass(c);
}

}  // namespace tidewell
