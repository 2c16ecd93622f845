// Images and bitmaps of our flat layer (QImage, ARGB32 premultiplied, 96 dpi), their codecs and the image
// attributes that drawing an image applies.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "graphics/gdiplus/flat_internal.h"

namespace tidewell::gdiplus {
namespace {

QString FromWide(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

// Metafiles: placeable WMF, plain WMF header, or the EMF signature at offset 40.
bool IsMetafile(const QByteArray& d) {
  auto u8 = [&](int i) { return static_cast<unsigned char>(d[i]); };
  if (d.size() >= 4 && u8(0) == 0xD7 && u8(1) == 0xCD && u8(2) == 0xC6 && u8(3) == 0x9A) return true;
  if (d.size() >= 6 && (u8(0) == 1 || u8(0) == 2) && u8(1) == 0 && u8(2) == 9 && u8(3) == 0 &&
      (u8(4) == 0 && (u8(5) == 1 || u8(5) == 3)))
    return true;
  return d.size() >= 44 && d.mid(40, 4) == QByteArray(" EMF");
}

struct Format {
  const char* qt;
  GUID guid;
};
constexpr Format kFormats[] = {
    {"png", ImageFormatPNG}, {"bmp", ImageFormatBMP}, {"jpeg", ImageFormatJPEG}, {"jpg", ImageFormatJPEG},
    {"gif", ImageFormatGIF}, {"tiff", ImageFormatTIFF}, {"tif", ImageFormatTIFF}, {"ico", ImageFormatIcon},
};

PixelFormat PixelFormatOf(const QImage& img) {
  switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return PixelFormats::Indexed1;
    case QImage::Format_Indexed8: return img.colorCount() <= 16 ? PixelFormats::Indexed4 : PixelFormats::Indexed8;
    case QImage::Format_Grayscale8: return PixelFormats::Indexed8;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888: return PixelFormats::RGB24;
    case QImage::Format_RGB16: return PixelFormats::RGB565;
    case QImage::Format_ARGB32_Premultiplied: return PixelFormats::PARGB32;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64: return PixelFormats::RGB48;
    case QImage::Format_RGBA64: return PixelFormats::ARGB64;
    default: return img.hasAlphaChannel() ? PixelFormats::ARGB32 : PixelFormats::RGB24;
  }
}

Status Decode(const QByteArray& data, GpImage** image) {
  if (image == nullptr) return InvalidParameter;
  *image = nullptr;
  if (IsMetafile(data)) return UnknownImageFormat;
  QBuffer buf;
  buf.setData(data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  const QByteArray fmt = reader.format().toLower();
  QImage img = reader.read();
  if (img.isNull()) return UnknownImageFormat;
  auto* gi = new GpImage;
  gi->rawFormat = ImageFormatUndefined;
  for (const auto& f : kFormats)
    if (fmt == f.qt) gi->rawFormat = f.guid;
  gi->pixelFormat = PixelFormatOf(img);
  if (img.dotsPerMeterX() > 0) gi->dpiX = Single(img.dotsPerMeterX() * 0.0254);
  if (img.dotsPerMeterY() > 0) gi->dpiY = Single(img.dotsPerMeterY() * 0.0254);
  gi->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  *image = gi;
  return Ok;
}

Status LoadFile(const WCHAR* filename, GpImage** image) {
  TW_GP_CHECK();
  if (filename == nullptr || image == nullptr) return InvalidParameter;
  *image = nullptr;
  QFile f(FromWide(filename));
  if (!f.exists()) return FileNotFound;
  if (!f.open(QIODevice::ReadOnly)) return AccessDenied;
  return Decode(f.readAll(), image);
}

Status LoadStream(IStream* stream, GpImage** image) {
  TW_GP_CHECK();
  if (stream == nullptr || image == nullptr) return InvalidParameter;
  *image = nullptr;
  std::ostringstream all;
  all << stream->rdbuf();
  const std::string s = all.str();
  return Decode(QByteArray(s.data(), static_cast<qsizetype>(s.size())), image);
}

// The encoders we offer: Qt's writers under the published identifiers.
struct Encoder {
  const CLSID* clsid;
  const GUID* format;
  const char* name;
  const char* description;
  const char* extensions;
  const char* mime;
  const char* qt;
};
constexpr Encoder kEncoders[] = {
    {&EncoderClsidBMP, &ImageFormatBMP, "Built-in BMP Codec", "BMP", "*.BMP;*.DIB;*.RLE", "image/bmp", "BMP"},
    {&EncoderClsidJPEG, &ImageFormatJPEG, "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg",
     "JPEG"},
    {&EncoderClsidTIFF, &ImageFormatTIFF, "Built-in TIFF Codec", "TIFF", "*.TIF;*.TIFF", "image/tiff", "TIFF"},
    {&EncoderClsidPNG, &ImageFormatPNG, "Built-in PNG Codec", "PNG", "*.PNG", "image/png", "PNG"},
};

bool Writable(const Encoder& e) {
  return QImageWriter::supportedImageFormats().contains(QByteArray(e.qt).toLower());
}

const Encoder* EncoderFor(const CLSID* clsid) {
  if (clsid == nullptr) return nullptr;
  for (const auto& e : kEncoders)
    if (*e.clsid == *clsid && Writable(e)) return &e;
  return nullptr;
}

int QualityOf(const EncoderParameters* params) {
  if (params == nullptr) return -1;
  for (std::uint32_t i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    if (p.Guid == EncoderQuality && p.NumberOfValues >= 1 && p.Value != nullptr)
      return static_cast<int>(*static_cast<const std::uint32_t*>(p.Value));
  }
  return -1;
}

Status Encode(GpImage* image, QIODevice* device, const CLSID* clsid, const EncoderParameters* params) {
  const Encoder* e = EncoderFor(clsid);
  if (e == nullptr) return UnknownImageFormat;
  QImage img = image->image;
  const bool alpha = (image->pixelFormat & 0x40000) != 0 && std::string_view(e->qt) != "JPEG";
  img = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  img.setDotsPerMeterX(static_cast<int>(std::lround(image->dpiX / 0.0254)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(image->dpiY / 0.0254)));
  QImageWriter writer(device, e->qt);
  const int q = QualityOf(params);
  if (q >= 0) writer.setQuality(q);
  return writer.write(img) ? Ok : Win32Error;
}

}  // namespace

QImage AdjustedImage(const QImage& src, const GpImageAttributes* a) {
  if (a == nullptr || a->noOp) return src;
  if (!a->matrix && !a->gamma && !a->threshold && !a->colorKey && a->remap.empty()) return src;
  QImage img = src.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb px = line[x];
      const ARGB argb = NewGPColor(qAlpha(px), qRed(px), qGreen(px), qBlue(px));
      for (const ColorMap& m : a->remap)
        if (m.oldColor == argb) px = qRgba((m.newColor >> 16) & 0xFF, (m.newColor >> 8) & 0xFF, m.newColor & 0xFF, m.newColor >> 24);
      double c[4] = {qRed(px) / 255.0, qGreen(px) / 255.0, qBlue(px) / 255.0, qAlpha(px) / 255.0};
      if (a->matrix) {
        const auto& m = a->matrix->m;
        double o[4];
        for (int j = 0; j < 4; ++j) o[j] = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + c[3] * m[3][j] + m[4][j];
        for (int j = 0; j < 4; ++j) c[j] = std::clamp(o[j], 0.0, 1.0);
      }
      if (a->gamma && *a->gamma > 0)
        for (int j = 0; j < 3; ++j) c[j] = std::pow(c[j], static_cast<double>(*a->gamma));
      if (a->threshold)
        for (int j = 0; j < 3; ++j) c[j] = c[j] > *a->threshold ? 1 : 0;
      px = qRgba(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)),
                 int(std::lround(c[3] * 255)));
      if (a->colorKey) {
        const ARGB lo = a->colorKey->first, hi = a->colorKey->second;
        auto in = [&](int v, int shift) { return v >= int((lo >> shift) & 0xFF) && v <= int((hi >> shift) & 0xFF); };
        if (in(qRed(px), 16) && in(qGreen(px), 8) && in(qBlue(px), 0)) px = 0;
      }
      line[x] = px;
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Status GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) { return LoadFile(filename, image); }
// Embedded colour profiles are not applied: the colour-management forms load like the plain ones.
Status GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image) { return LoadFile(filename, image); }
Status GdipLoadImageFromStream(IStream* stream, GpImage** image) { return LoadStream(stream, image); }
Status GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) { return LoadStream(stream, image); }
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) { return LoadFile(filename, bitmap); }
Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) { return LoadStream(stream, bitmap); }
Status GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) { return LoadStream(stream, bitmap); }

Status GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                 std::uint8_t* scan0, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  if (width <= 0 || height <= 0 || (scan0 != nullptr && stride == 0)) return InvalidParameter;
  auto* b = new GpImage;
  b->pixelFormat = format == PixelFormats::Undefined ? PixelFormats::ARGB32 : format;
  b->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (b->image.isNull()) {
    delete b;
    return OutOfMemory;
  }
  const bool alpha = (b->pixelFormat & 0x40000) != 0;
  b->image.fill(alpha ? Qt::transparent : Qt::black);
  if (scan0 != nullptr) {
    // The caller's pixels are copied in (our images own their memory).
    QImage::Format f = QImage::Format_Invalid;
    if (format == PixelFormats::ARGB32) f = QImage::Format_ARGB32;
    if (format == PixelFormats::PARGB32) f = QImage::Format_ARGB32_Premultiplied;
    if (format == PixelFormats::RGB32) f = QImage::Format_RGB32;
    if (format == PixelFormats::RGB24) f = QImage::Format_BGR888;
    if (f == QImage::Format_Invalid) {
      delete b;
      return NotImplemented;
    }
    b->image = QImage(scan0, width, height, stride, f).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  b->image.setDotsPerMeterX(3780);
  b->image.setDotsPerMeterY(3780);
  *bitmap = b;
  return Ok;
}

Status GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* graphics, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (graphics == nullptr) return InvalidParameter;
  return GdipCreateBitmapFromScan0(width, height, 0, PixelFormats::PARGB32, nullptr, bitmap);
}

Status GdipCreateBitmapFromHBITMAP(HBITMAP, HPALETTE, GpBitmap** bitmap) {
  if (bitmap) *bitmap = nullptr;
  return NotImplemented;
}
Status GdipCreateHBITMAPFromBitmap(GpBitmap*, HBITMAP* hbm, ARGB) {
  if (hbm) *hbm = nullptr;
  return NotImplemented;
}
Status GdipCreateBitmapFromHICON(HICON, GpBitmap** bitmap) {
  if (bitmap) *bitmap = nullptr;
  return NotImplemented;
}
Status GdipCreateHICONFromBitmap(GpBitmap*, HICON* icon) {
  if (icon) *icon = nullptr;
  return NotImplemented;
}
Status GdipCreateBitmapFromResource(HINSTANCE, const WCHAR*, GpBitmap** bitmap) {
  if (bitmap) *bitmap = nullptr;
  return NotImplemented;
}
Status GdipCreateBitmapFromGdiDib(const void*, void*, GpBitmap** bitmap) {
  if (bitmap) *bitmap = nullptr;
  return NotImplemented;
}
Status GdipCreateMetafileFromFile(const WCHAR*, GpImage** metafile) {
  if (metafile) *metafile = nullptr;
  return NotImplemented;
}
Status GdipCreateMetafileFromStream(IStream*, GpImage** metafile) {
  if (metafile) *metafile = nullptr;
  return NotImplemented;
}

Status GdipCloneImage(GpImage* image, GpImage** clone) {
  TW_GP_CHECK();
  if (image == nullptr || clone == nullptr) return InvalidParameter;
  auto* c = new GpImage(*image);
  c->image = image->image.copy();
  c->painters = 0;
  *clone = c;
  return Ok;
}

Status GdipDisposeImage(GpImage* image) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  if (image->painters > 0) return ObjectBusy;
  delete image;
  return Ok;
}

Status GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                           const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr || filename == nullptr || encoder == nullptr) return InvalidParameter;
  if (EncoderFor(encoder) == nullptr) return UnknownImageFormat;
  QFile f(FromWide(filename));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Win32Error;
  return Encode(image, &f, encoder, params);
}

Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr || stream == nullptr || encoder == nullptr) return InvalidParameter;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  const Status s = Encode(image, &buf, encoder, params);
  if (s != Ok) return s;
  stream->write(buf.data().constData(), buf.data().size());
  return stream->good() ? Ok : Win32Error;
}

// Multi-frame files are not written: every encoder we have holds one frame.
Status GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters*) {
  TW_GP_CHECK();
  if (image == nullptr || newImage == nullptr) return InvalidParameter;
  return NotImplemented;
}

#define TW_GP_IMAGE_OUT(image, out) \
  TW_GP_CHECK();                    \
  if ((image) == nullptr || (out) == nullptr) return InvalidParameter

Status GdipGetImageWidth(GpImage* image, std::uint32_t* width) {
  TW_GP_IMAGE_OUT(image, width);
  *width = static_cast<std::uint32_t>(image->image.width());
  return Ok;
}
Status GdipGetImageHeight(GpImage* image, std::uint32_t* height) {
  TW_GP_IMAGE_OUT(image, height);
  *height = static_cast<std::uint32_t>(image->image.height());
  return Ok;
}
Status GdipGetImageDimension(GpImage* image, Single* width, Single* height) {
  TW_GP_CHECK();
  if (image == nullptr || width == nullptr || height == nullptr) return InvalidParameter;
  *width = static_cast<Single>(image->image.width());
  *height = static_cast<Single>(image->image.height());
  return Ok;
}
Status GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, PixelFormat,
                            GpBitmap* source, GpBitmap** clone) {
  TW_GP_CHECK();
  if (source == nullptr || clone == nullptr) return InvalidParameter;
  *clone = nullptr;
  const QRect area(x, y, width, height);
  if (width <= 0 || height <= 0 || !source->image.rect().contains(area)) return InvalidParameter;
  auto* c = new GpImage(*source);
  c->image = source->image.copy(area);
  c->painters = 0;
  *clone = c;
  return Ok;
}
Status GdipCloneBitmapArea(Single x, Single y, Single width, Single height, PixelFormat format, GpBitmap* source,
                           GpBitmap** clone) {
  return GdipCloneBitmapAreaI(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)),
                              static_cast<std::int32_t>(std::lround(width)),
                              static_cast<std::int32_t>(std::lround(height)), format, source, clone);
}
Status GdipGetImageType(GpImage* image, ImageType* type) {
  TW_GP_IMAGE_OUT(image, type);
  *type = ImageTypeBitmap;
  return Ok;
}
Status GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  TW_GP_IMAGE_OUT(image, format);
  *format = image->pixelFormat;
  return Ok;
}
Status GdipGetImageRawFormat(GpImage* image, GUID* format) {
  TW_GP_IMAGE_OUT(image, format);
  *format = image->rawFormat;
  return Ok;
}
Status GdipGetImageHorizontalResolution(GpImage* image, Single* dpi) {
  TW_GP_IMAGE_OUT(image, dpi);
  *dpi = image->dpiX;
  return Ok;
}
Status GdipGetImageVerticalResolution(GpImage* image, Single* dpi) {
  TW_GP_IMAGE_OUT(image, dpi);
  *dpi = image->dpiY;
  return Ok;
}
Status GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumb, ImageAbort,
                             void*) {
  TW_GP_IMAGE_OUT(image, thumb);
  if (width == 0 || height == 0) width = height = 120;
  auto* t = new GpImage;
  t->image = image->image.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  t->pixelFormat = PixelFormats::PARGB32;
  *thumb = t;
  return Ok;
}
Status GdipImageRotateFlip(GpImage* image, RotateFlipType type) {
  TW_GP_CHECK();
  if (image == nullptr || type < RotateNoneFlipNone || type > Rotate270FlipX) return InvalidParameter;
  if (image->painters > 0) return ObjectBusy;
  QImage img = image->image;
  if (type >= RotateNoneFlipX) img = img.mirrored(true, false);
  const int quarter = type % 4;
  if (quarter) img = img.transformed(QTransform().rotate(90 * quarter));
  image->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Ok;
}
Status GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color) {
  TW_GP_IMAGE_OUT(bitmap, color);
  if (!bitmap->image.valid(x, y)) return InvalidParameter;
  const QRgb px = qUnpremultiply(bitmap->image.pixel(x, y));
  *color = NewGPColor(qAlpha(px), qRed(px), qGreen(px), qBlue(px));
  return Ok;
}
namespace {
QImage::Format LockFormat(PixelFormat format) {
  switch (format) {
    case PixelFormats::ARGB32: return QImage::Format_ARGB32;
    case PixelFormats::PARGB32: return QImage::Format_ARGB32_Premultiplied;
    case PixelFormats::RGB32: return QImage::Format_RGB32;
    case PixelFormats::RGB24: return QImage::Format_BGR888;  // blue, green, red bytes
    default: return QImage::Format_Invalid;
  }
}
}  // namespace

Status GdipBitmapLockBits(GpBitmap* bitmap, const TGPRect* rect, std::uint32_t flags, PixelFormat format,
                          BitmapData* data) {
  TW_GP_CHECK();
  if (bitmap == nullptr || data == nullptr || (flags & (ImageLockMode::Read | ImageLockMode::Write)) == 0)
    return InvalidParameter;
  if (bitmap->lock) return WrongState;
  const QRect whole(QPoint(), bitmap->image.size());
  const QRect part = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : whole;
  if (part.isEmpty() || !whole.contains(part)) return InvalidParameter;
  const QImage::Format qf = LockFormat(format);
  if (qf == QImage::Format_Invalid) return NotImplemented;
  GpImage::Lock lock{QImage(), part, flags};
  const QImage current = (flags & ImageLockMode::Read) ? bitmap->image.copy(part).convertToFormat(qf) : QImage();
  if (flags & ImageLockMode::UserInputBuffer) {
    const int bytesPerLine = part.width() * (format == PixelFormats::RGB24 ? 3 : 4);
    if (data->Scan0 == nullptr || std::abs(data->Stride) < bytesPerLine) return InvalidParameter;
    lock.pixels = QImage(static_cast<uchar*>(data->Scan0), part.width(), part.height(), data->Stride, qf);
    if (!current.isNull())
      for (int y = 0; y < part.height(); ++y) std::memcpy(lock.pixels.scanLine(y), current.constScanLine(y), bytesPerLine);
  } else {
    lock.pixels = current.isNull() ? QImage(part.size(), qf) : current;
    if (lock.pixels.isNull()) return OutOfMemory;
  }
  data->Width = static_cast<std::uint32_t>(part.width());
  data->Height = static_cast<std::uint32_t>(part.height());
  data->Stride = static_cast<std::int32_t>(lock.pixels.bytesPerLine());
  data->PixelFormat_ = format;
  data->Scan0 = lock.pixels.bits();
  bitmap->lock = std::move(lock);
  return Ok;
}
Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  TW_GP_CHECK();
  if (bitmap == nullptr || data == nullptr) return InvalidParameter;
  if (!bitmap->lock) return WrongState;
  const GpImage::Lock lock = std::move(*bitmap->lock);
  bitmap->lock.reset();
  if (lock.mode & ImageLockMode::Write) {
    const QImage back = lock.pixels.convertToFormat(bitmap->image.format());
    const int pixelBytes = back.depth() / 8;
    for (int y = 0; y < back.height(); ++y)
      std::memcpy(bitmap->image.scanLine(lock.rect.y() + y) + lock.rect.x() * pixelBytes, back.constScanLine(y),
                  static_cast<std::size_t>(back.width() * pixelBytes));
  }
  return Ok;
}
Status GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color) {
  TW_GP_CHECK();
  if (bitmap == nullptr || !bitmap->image.valid(x, y)) return InvalidParameter;
  const QRgb px = qRgba((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24);
  reinterpret_cast<QRgb*>(bitmap->image.bits() + y * bitmap->image.bytesPerLine())[x] = qPremultiply(px);
  return Ok;
}
Status GdipBitmapSetResolution(GpBitmap* bitmap, Single dpiX, Single dpiY) {
  TW_GP_CHECK();
  if (bitmap == nullptr || dpiX <= 0 || dpiY <= 0) return InvalidParameter;
  bitmap->dpiX = dpiX;
  bitmap->dpiY = dpiY;
  return Ok;
}

Status GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size) {
  TW_GP_CHECK();
  if (count == nullptr || size == nullptr) return InvalidParameter;
  std::uint32_t n = 0;
  for (const auto& e : kEncoders)
    if (Writable(e)) ++n;
  *count = n;
  *size = n * sizeof(ImageCodecInfo);
  return Ok;
}

Status GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders) {
  TW_GP_CHECK();
  if (encoders == nullptr) return InvalidParameter;
  std::uint32_t n = 0;
  for (const auto& e : kEncoders)
    if (Writable(e)) ++n;
  if (count != n || size < n * sizeof(ImageCodecInfo)) return GenericError;
  std::uint32_t i = 0;
  for (const auto& e : kEncoders) {
    if (!Writable(e)) continue;
    encoders[i++] = ImageCodecInfo{*e.clsid, *e.format, e.name, e.description, e.extensions, e.mime};
  }
  return Ok;
}

// Drawing images: 1:1 copies land on whole pixels, so images ignore the half-pixel offset of lines and fills.

namespace {
Status DrawImagePart(GpGraphics* g, GpImage* image, const QRectF& dst, const QRectF& src,
                     const GpImageAttributes* attributes) {
  if (g == nullptr || image == nullptr) return InvalidParameter;
  g->Prepare();
  g->painter->setTransform(g->world);
  if (attributes)
    g->painter->drawImage(dst, AdjustedImage(image->image.copy(src.toAlignedRect()), attributes));
  else
    g->painter->drawImage(dst, image->image, src);
  g->painter->setTransform(g->DeviceTransform());
  return Ok;
}
}  // namespace

Status GdipDrawImage(GpGraphics* g, GpImage* image, Single x, Single y) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  const QRectF src(QPointF(), image->image.size());
  return DrawImagePart(g, image, QRectF(x, y, src.width() * 96 / image->dpiX, src.height() * 96 / image->dpiY), src,
                       nullptr);
}
Status GdipDrawImageI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y) {
  return GdipDrawImage(g, image, Single(x), Single(y));
}
Status GdipDrawImageRect(GpGraphics* g, GpImage* image, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  return DrawImagePart(g, image, QRectF(x, y, w, h), QRectF(QPointF(), image->image.size()), nullptr);
}
Status GdipDrawImageRectI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h) {
  return GdipDrawImageRect(g, image, x, y, w, h);
}
Status GdipDrawImageRectRect(GpGraphics* g, GpImage* image, Single dx, Single dy, Single dw, Single dh, Single sx,
                             Single sy, Single sw, Single sh, Unit srcUnit, const GpImageAttributes* attributes,
                             ImageAbort callback, void* callbackData) {
  TW_GP_CHECK();
  if (srcUnit != UnitPixel) return NotImplemented;
  if (callback && callback(callbackData)) return Aborted;
  return DrawImagePart(g, image, QRectF(dx, dy, dw, dh), QRectF(sx, sy, sw, sh), attributes);
}

Status GdipDrawImagePoints(GpGraphics* g, GpImage* image, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (g == nullptr || image == nullptr || points == nullptr || (count != 3 && count != 4)) return InvalidParameter;
  if (count == 4) return NotImplemented;
  // The unit square onto the parallelogram, then the image's pixels onto the unit square.
  const QSizeF size = image->image.size();
  if (size.isEmpty()) return Ok;
  const QTransform onto(points[1].X - points[0].X, points[1].Y - points[0].Y, points[2].X - points[0].X,
                        points[2].Y - points[0].Y, points[0].X, points[0].Y);
  g->Prepare();
  g->painter->setTransform(QTransform::fromScale(1 / size.width(), 1 / size.height()) * onto * g->world);
  g->painter->drawImage(QPointF(0, 0), image->image);
  g->painter->setTransform(g->DeviceTransform());
  return Ok;
}
Status GdipDrawImagePointsI(GpGraphics* g, GpImage* image, const TGPPoint* points, std::int32_t count) {
  if (points == nullptr || count < 0 || count > 4) return GdipDrawImagePoints(g, image, nullptr, count);
  TGPPointF f[4];
  for (std::int32_t i = 0; i < count; ++i) f[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipDrawImagePoints(g, image, f, count);
}

// Image attributes

Status GdipCreateImageAttributes(GpImageAttributes** attributes) {
  TW_GP_CHECK();
  if (attributes == nullptr) return InvalidParameter;
  *attributes = new GpImageAttributes;
  return Ok;
}
Status GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone) {
  TW_GP_CHECK();
  if (attributes == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpImageAttributes(*attributes);
  return Ok;
}
Status GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  TW_GP_CHECK();
  if (attributes == nullptr) return InvalidParameter;
  delete attributes;
  return Ok;
}

// Our images are drawn with one set of adjustments: the default and bitmap kinds are kept; the kinds for
// brushes, pens and text are accepted and kept apart only for the remap table.
#define TW_GP_ATTR(attributes, type)                                               \
  TW_GP_CHECK();                                                                   \
  if ((attributes) == nullptr || (type) < ColorAdjustTypeDefault || (type) >= ColorAdjustTypeCount) \
  return InvalidParameter

Status GdipSetImageAttributesToIdentity(GpImageAttributes* a, ColorAdjustType type) {
  TW_GP_ATTR(a, type);
  a->matrix.reset();
  return Ok;
}
Status GdipResetImageAttributes(GpImageAttributes* a, ColorAdjustType type) {
  TW_GP_ATTR(a, type);
  const WrapMode keep = a->wrap;
  *a = GpImageAttributes{};
  a->wrap = keep;
  return Ok;
}
Status GdipSetImageAttributesColorMatrix(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                         const ColorMatrix* matrix, const ColorMatrix*, ColorMatrixFlags flags) {
  TW_GP_ATTR(a, type);
  if (enable && (matrix == nullptr || flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray))
    return InvalidParameter;
  if (enable)
    a->matrix = *matrix;
  else
    a->matrix.reset();
  return Ok;
}
Status GdipSetImageAttributesThreshold(GpImageAttributes* a, ColorAdjustType type, bool enable, Single threshold) {
  TW_GP_ATTR(a, type);
  if (enable)
    a->threshold = threshold;
  else
    a->threshold.reset();
  return Ok;
}
Status GdipSetImageAttributesGamma(GpImageAttributes* a, ColorAdjustType type, bool enable, Single gamma) {
  TW_GP_ATTR(a, type);
  if (enable && gamma <= 0) return InvalidParameter;
  if (enable)
    a->gamma = gamma;
  else
    a->gamma.reset();
  return Ok;
}
Status GdipSetImageAttributesNoOp(GpImageAttributes* a, ColorAdjustType type, bool enable) {
  TW_GP_ATTR(a, type);
  a->noOp = enable;
  return Ok;
}
Status GdipSetImageAttributesColorKeys(GpImageAttributes* a, ColorAdjustType type, bool enable, ARGB low, ARGB high) {
  TW_GP_ATTR(a, type);
  if (enable)
    a->colorKey = std::make_pair(low, high);
  else
    a->colorKey.reset();
  return Ok;
}
Status GdipSetImageAttributesOutputChannel(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                           ColorChannelFlags) {
  TW_GP_ATTR(a, type);
  // CMYK separation is a printing matter our images never need.
  return enable ? NotImplemented : Ok;
}
Status GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                                       const WCHAR*) {
  TW_GP_ATTR(a, type);
  return enable ? NotImplemented : Ok;
}
Status GdipSetImageAttributesRemapTable(GpImageAttributes* a, ColorAdjustType type, bool enable, std::uint32_t size,
                                        const ColorMap* map) {
  TW_GP_ATTR(a, type);
  if (enable && (map == nullptr || size == 0)) return InvalidParameter;
  auto& table = type == ColorAdjustTypeBrush ? a->brushRemap : a->remap;
  if (enable)
    table.assign(map, map + size);
  else
    table.clear();
  return Ok;
}
Status GdipSetImageAttributesWrapMode(GpImageAttributes* a, WrapMode wrap, ARGB, bool) {
  TW_GP_CHECK();
  if (a == nullptr) return InvalidParameter;
  a->wrap = wrap;
  return Ok;
}
Status GdipGetImageAttributesAdjustedPalette(GpImageAttributes* a, ColorPalette* palette, ColorAdjustType type) {
  TW_GP_ATTR(a, type);
  if (palette == nullptr || palette->Count == 0) return InvalidParameter;
  for (std::uint32_t i = 0; i < palette->Count; ++i) {
    const ARGB c = palette->Entries[i];
    QImage one(1, 1, QImage::Format_ARGB32);
    one.setPixel(0, 0, qRgba((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24));
    const QRgb px = qUnpremultiply(AdjustedImage(one, a).pixel(0, 0));
    palette->Entries[i] = NewGPColor(qAlpha(px), qRed(px), qGreen(px), qBlue(px));
  }
  return Ok;
}

}  // namespace tidewell::gdiplus
