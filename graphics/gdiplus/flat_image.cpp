// Images and bitmaps of our flat layer (QImage, ARGB32 premultiplied or, for the straight-alpha formats, straight;
// 96 dpi), their codecs and the image attributes that drawing an image applies.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include <tiffio.h>

#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/gif_encoder.h"
#include "platform/resources.h"
#include "platform/ui/metafile_decoder.h"

namespace tidewell::gdiplus {
namespace {

// Wraps the bytes in a view without copying them, so the array has to outlive the call. Decode
// uses the answer to choose its path before any Qt reader sees the data, and the metafile entry
// points pass it on to DecodeMetafile even when it is None.
TMetafileKind MetafileKind(const QByteArray& d) {
  return MetafileKindOf({reinterpret_cast<const uint8_t*>(d.constData()), static_cast<size_t>(d.size())});
}

// An EMF or WMF picture through the platform's decoder, drawn once at its own size: it then measures, draws and
// clones as any image. Bytes with a metafile's signature that do not decode are no image.
Status DecodeMetafile(const QByteArray& data, TMetafileKind kind, GpImage** image) {
  // The object is allocated only after the picture has loaded and has a size, so the refusing
  // return has nothing to free and leaves the caller's pointer as the caller set it, which is null
  // at each call here.
  TMetafilePicture picture;
  // The two failures differ by what the bytes claimed to be: a metafile signature that does not
  // load gives UnknownImageFormat, while bytes with no such signature, which come only from the
  // GdipCreateMetafile calls, give GenericError.
  if (!picture.Load({reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())}) ||
      picture.Size().isEmpty())
    return kind == TMetafileKind::None ? GenericError : UnknownImageFormat;
  auto* gi = new GpImage;
  gi->metafile = true;
  gi->rawFormat = kind == TMetafileKind::Enhanced ? ImageFormatEMF : ImageFormatWMF;
  gi->pixelFormat = PixelFormats::ARGB32;
  gi->flags = ImageFlags::ColorSpaceRGB | ImageFlags::HasAlpha | ImageFlags::Scalable;
  // The records are played once into a transparent raster, so every later step works on these
  // pixels alone. Drawing the image larger scales the raster and does not play the records again.
  gi->image = picture.ToImage(picture.Size(), Qt::transparent).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // 96 dots per inch over 0.0254 metres per inch is 3779.5 dots per metre, rounded to 3780.
  gi->image.setDotsPerMeterX(3780);
  gi->image.setDotsPerMeterY(3780);
  *image = gi;
  return Ok;
}

// Pairs a reader's lower-case format name with the published identifier. Several names may lead to
// one identifier, as "jpg" and "jpeg" do, and a name that is not in the table leaves the image's
// raw format at ImageFormatUndefined.
struct Format {
  const char* qt;
  GUID guid;
};
constexpr Format kFormats[] = {
    {"png", ImageFormatPNG}, {"bmp", ImageFormatBMP}, {"jpeg", ImageFormatJPEG}, {"jpg", ImageFormatJPEG},
    {"gif", ImageFormatGIF}, {"tiff", ImageFormatTIFF}, {"tif", ImageFormatTIFF}, {"ico", ImageFormatIcon},
};

// Names the format the picture had in its file, so it must see the image as the reader returned
// it. After the conversion in TakeFrame each picture would report premultiplied ARGB.
PixelFormat PixelFormatOf(const QImage& img) {
  switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return PixelFormats::Indexed1;
    // Qt has no four-bit format, so the size of the colour table decides: a picture with 12
    // colours is reported as Indexed4, one with 17 as Indexed8.
    case QImage::Format_Indexed8: return img.colorCount() <= 16 ? PixelFormats::Indexed4 : PixelFormats::Indexed8;
    case QImage::Format_Grayscale8: return PixelFormats::Indexed8;
    // The fourth byte of RGB32 carries no alpha, so both layouts are reported as plain 24-bit
    // colour.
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

// The texts of a file that are property items, by Qt's text key.
struct TextTag {
  // Ties a Qt text key to a property id. Decode reads the table one way to make property items,
  // and Encode reads it the other way to write the texts back.
  const char* key;
  std::uint32_t id;
};
constexpr TextTag kTextTags[] = {
    {"Description", PropertyTag::ImageDescription}, {"Software", PropertyTag::Software},
    {"Author", PropertyTag::Artist},           {"Title", PropertyTag::ImageTitle},
    {"Copyright", PropertyTag::Copyright},
};

// Keeps at most one property for each id. A known id is replaced in place, so its position in the
// property lists stays the same, and a new id goes to the end. FindProperty and
// GdipRemovePropertyItem stop at the first match and depend on this.
void SetProperty(GpImage* image, GpImage::Property p) {
  for (auto& q : image->properties)
    if (q.id == p.id) {
      q = std::move(p);
      return;
    }
  image->properties.push_back(std::move(p));
}

// What one decoded frame gives the image: its pixels, pixel format, resolution and palette.
void TakeFrame(GpImage* gi, const QImage& img) {
  // Format, resolution, palette and greyness are all read from the frame before the conversion in
  // the last line, because the converted image no longer has a colour table or the file's pixel
  // format. The function overwrites the image's flags and palette, which matters to
  // GdipImageSelectActiveFrame when it calls this on an existing image.
  gi->pixelFormat = PixelFormatOf(img);
  // Dots per metre times 0.0254 gives dots per inch: 11811 becomes about 300. A frame without a
  // resolution leaves the value the image already had.
  if (img.dotsPerMeterX() > 0) gi->dpiX = Single(img.dotsPerMeterX() * 0.0254);
  if (img.dotsPerMeterY() > 0) gi->dpiY = Single(img.dotsPerMeterY() * 0.0254);
  gi->palette.clear();
  gi->paletteFlags = 0;
  // Asked once, while the colour table is still there, and used twice: for the palette's grey flag
  // and for the image's colour-space flag.
  bool gray = img.isGrayscale();
  for (const QRgb c : img.colorTable()) {
    gi->palette.push_back(c);  // QRgb is laid out as ARGB
    if (qAlpha(c) != 255) gi->paletteFlags |= PaletteFlags::HasAlpha;
  }
  if (!gi->palette.empty() && gray) gi->paletteFlags |= PaletteFlags::GrayScale;
  // An assignment, not an addition: flags from an earlier frame are dropped here and the later
  // lines only add to this new set.
  gi->flags = ImageFlags::HasRealPixelSize | (gray ? ImageFlags::ColorSpaceGRAY : ImageFlags::ColorSpaceRGB);
  if (img.dotsPerMeterX() > 0) gi->flags |= ImageFlags::HasRealDPI;
  if (img.hasAlphaChannel()) gi->flags |= ImageFlags::HasAlpha;
  // Premultiplied is the form a decoded image starts in. HoldStraight may later turn a bitmap of a
  // straight-alpha format to straight pixels.
  gi->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The closing zero is part of the stored value and so of the length callers see: "Abc" is kept as
// four bytes. Encode stops at that zero when it turns the item back into a text.
GpImage::Property AsciiProperty(std::uint32_t id, const QString& text) {
  QByteArray v = text.toUtf8();
  v.append('\0');
  return {id, PropertyTagType::ASCII, v};
}

// The one decoder behind the file, stream and resource loaders. Metafiles are recognised by their
// signature and leave early; all else goes to Qt. On failure the caller's pointer stays null, and
// on success the caller owns the new image and gives it back through GdipDisposeImage.
Status Decode(const QByteArray& data, GpImage** image) {
  if (image == nullptr) return InvalidParameter;
  *image = nullptr;
  if (const TMetafileKind kind = MetafileKind(data); kind != TMetafileKind::None)
    return DecodeMetafile(data, kind, image);
  QBuffer buf;
  buf.setData(data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  const QByteArray fmt = reader.format().toLower();
  const int frames = reader.imageCount();
  QImage img = reader.read();
  // The image object is created only after this test, so undecodable bytes cost no allocation that
  // would need undoing.
  if (img.isNull()) return UnknownImageFormat;
  auto* gi = new GpImage;
  gi->rawFormat = ImageFormatUndefined;
  for (const auto& f : kFormats)
    if (fmt == f.qt) gi->rawFormat = f.guid;
  // Frames of a GIF are steps in time. Other formats keep the dimension a new GpImage starts with,
  // and later frame calls must name the same dimension.
  if (gi->rawFormat == ImageFormatGIF) gi->frameDimension = FrameDimensionTime;
  TakeFrame(gi, img);
  for (const auto& t : kTextTags)
    if (!img.text(t.key).isEmpty()) SetProperty(gi, AsciiProperty(t.id, img.text(t.key)));
  // Only the first frame is decoded into the image. The encoded bytes are kept so that
  // GdipImageSelectActiveFrame can decode another one later; an image without `source` therefore
  // counts as having a single frame.
  if (frames > 1) {
    gi->source = std::make_shared<const QByteArray>(data);
    gi->frameCount = static_cast<std::uint32_t>(frames);
    if (gi->rawFormat == ImageFormatGIF) {
      // Each frame's delay in hundredths of a second, and, when the file says, how often the animation repeats
      // (0: for ever; Qt reads a file that does not say as 0 and one that repeats for ever as -1).
      QByteArray delays;
      auto addDelay = [&](int ms) {
        // Milliseconds become hundredths: 100 ms is stored as 10, 45 ms as 4, and a negative
        // answer from the reader as 0.
        const std::uint32_t d = static_cast<std::uint32_t>(std::max(ms, 0) / 10);
        delays.append(reinterpret_cast<const char*>(&d), sizeof d);
      };
      addDelay(reader.nextImageDelay());
      // The remaining frames are decoded only to learn their delays, since the reader reports the
      // delay of the frame it has just read. The loop ends at the first frame that does not
      // decode, so a damaged animation yields fewer delays than `frames`.
      for (int i = 1; i < frames && !reader.read().isNull(); ++i) addDelay(reader.nextImageDelay());
      SetProperty(gi, {PropertyTag::FrameDelay, PropertyTagType::Long, delays});
      // A loop count of 3 is stored as 3, -1 is raised to 0, and 0 produces no item at all, so
      // callers can tell "for ever" from "not said".
      if (const int repeats = reader.loopCount(); repeats != 0) {
        const std::uint16_t loops = static_cast<std::uint16_t>(std::max(repeats, 0));
        SetProperty(gi, {PropertyTag::LoopCount, PropertyTagType::Short,
                         QByteArray(reinterpret_cast<const char*>(&loops), sizeof loops)});
      }
    }
  }
  *image = gi;
  return Ok;
}

// The whole of a picture file, or the status its absence or refusal answers.
Status ReadPictureFile(const WCHAR* filename, QByteArray& data) {
  QFile f(FromWide(filename));
  // Asked before opening, because a failed open alone would not tell a missing file from one that
  // may not be read.
  if (!f.exists()) return FileNotFound;
  if (!f.open(QIODevice::ReadOnly)) return AccessDenied;
  data = f.readAll();
  return Ok;
}

// Arguments are checked and the result is cleared before the file is touched, so after any later
// failure the caller holds null and not a stale pointer.
Status LoadFile(const WCHAR* filename, GpImage** image) {
  TW_GP_CHECK();
  if (filename == nullptr || image == nullptr) return InvalidParameter;
  *image = nullptr;
  QByteArray data;
  if (const Status s = ReadPictureFile(filename, data); s != Ok) return s;
  return Decode(data, image);
}

// Takes what lies between the stream's current position and its end, not the whole stream from its
// start. The bytes are gathered in memory first, because the Qt reader needs a device it can seek
// in.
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
  // These pointers are also the entry's identity: Writable, ParametersOf, ReadParameters and
  // Encode compare `clsid` by address with the named constants. An entry must therefore point at
  // those very objects, not at equal copies.
  const CLSID* clsid;
  const GUID* format;
  const char* name;
  const char* description;
  const char* extensions;
  const char* mime;
  const char* qt;
};
// The order here is the order in which GdipGetImageEncoders lists the codecs.
constexpr Encoder kEncoders[] = {
    {&EncoderClsidBMP, &ImageFormatBMP, "Built-in BMP Codec", "BMP", "*.BMP;*.DIB;*.RLE", "image/bmp", "BMP"},
    {&EncoderClsidJPEG, &ImageFormatJPEG, "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg",
     "JPEG"},
    {&EncoderClsidTIFF, &ImageFormatTIFF, "Built-in TIFF Codec", "TIFF", "*.TIF;*.TIFF", "image/tiff", "TIFF"},
    {&EncoderClsidPNG, &ImageFormatPNG, "Built-in PNG Codec", "PNG", "*.PNG", "image/png", "PNG"},
    {&EncoderClsidGIF, &ImageFormatGIF, "Built-in GIF Codec", "GIF", "*.GIF", "image/gif", "GIF"},
};

// Whether a format can be written depends on the Qt image plugins present at run time, so the set
// may differ between installations. Qt lists its formats in lower case, hence the conversion
// before the lookup.
bool Writable(const Encoder& e) {
  if (e.clsid == &EncoderClsidGIF) return true;  // our own writer
  return QImageWriter::supportedImageFormats().contains(QByteArray(e.qt).toLower());
}

// The caller's identifier is compared by value, but the answer points into the static table. That
// is what makes the later comparisons of `clsid` by address work. Null stands for an unknown
// identifier as well as for a format that cannot be written here; the callers answer
// UnknownImageFormat to both.
const Encoder* EncoderFor(const CLSID* clsid) {
  if (clsid == nullptr) return nullptr;
  for (const auto& e : kEncoders)
    if (*e.clsid == *clsid && Writable(e)) return &e;
  return nullptr;
}

// The parameters an encoder lists: JPEG its quality as a range, TIFF the compressions it writes.
struct ListedParameter {
  // `numberOfValues` is what the caller is told, `values` is what gets stored, and the two can
  // differ: a range counts as one value yet takes two numbers, as JPEG's quality does with 0 and
  // 100. Buffer sizes have to be computed from `values`.
  const GUID* guid;
  std::uint32_t type;
  std::uint32_t numberOfValues;
  std::vector<std::uint32_t> values;
};
std::vector<ListedParameter> ParametersOf(const Encoder& e) {
  if (e.clsid == &EncoderClsidJPEG) return {{&EncoderQuality, EncoderParameterValueTypeLongRange, 1, {0, 100}}};
  if (e.clsid == &EncoderClsidTIFF)
    return {{&EncoderCompression, EncoderParameterValueTypeLong, 5,
             {EncoderValue::CompressionLZW, EncoderValue::CompressionCCITT3, EncoderValue::CompressionRle,
              EncoderValue::CompressionCCITT4, EncoderValue::CompressionNone}},
            {&EncoderSaveFlag, EncoderParameterValueTypeLong, 1, {EncoderValue::MultiFrame}}};
  return {};
}

// The defaults mean "not asked for": a quality of -1 and a compression of 0 leave the Qt writer's
// own settings alone, and a save flag of 0 makes an ordinary one-picture save.
struct WriteOptions {
  int quality = -1;
  std::uint32_t compression = 0;  // the encoder's value; 0 when none was asked for
  std::uint32_t saveFlag = 0;
};

// The caller's parameters, checked against what the encoder honours; the others are ignored.
Status ReadParameters(const Encoder& e, const EncoderParameters* params, WriteOptions& out) {
  // No parameters at all is a valid request here and leaves the defaults, unlike in AddFlag, where
  // a missing list is an error.
  if (params == nullptr) return Ok;
  for (std::uint32_t i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    // The only shape accepted for a parameter we honour: a single long with a pointer to it. The
    // test comes before the pointer is read, but it rejects the call only for parameters that
    // matter to this encoder, so a malformed quality passed to PNG is ignored.
    const bool one = p.Type == EncoderParameterValueTypeLong && p.NumberOfValues == 1 && p.Value != nullptr;
    if (p.Guid == EncoderQuality && e.clsid == &EncoderClsidJPEG) {
      if (!one) return InvalidParameter;
      const std::uint32_t q = *static_cast<const std::uint32_t*>(p.Value);
      // The value is read as unsigned, so one upper bound covers negative numbers too: -1 arrives
      // as 4294967295 and is refused.
      if (q > 100) return InvalidParameter;
      out.quality = static_cast<int>(q);
    } else if (p.Guid == EncoderSaveFlag) {
      // The save flag is taken for every encoder and only checked for its shape. StartPages
      // decides whether it has an effect.
      if (!one) return InvalidParameter;
      out.saveFlag = *static_cast<const std::uint32_t*>(p.Value);
    } else if (p.Guid == EncoderCompression && e.clsid == &EncoderClsidTIFF) {
      if (!one) return InvalidParameter;
      const std::uint32_t c = *static_cast<const std::uint32_t*>(p.Value);
      // One range test is enough because the five compression values lie next to each other, from
      // LZW at the low end to None at the high end.
      if (c < EncoderValue::CompressionLZW || c > EncoderValue::CompressionNone) return InvalidParameter;
      out.compression = c;
    }
  }
  return Ok;
}

QByteArray TiffPages(const std::vector<QImage>& pages, std::uint32_t compression, bool several);
QImage PageOf(const GpImage* image);

Status Encode(GpImage* image, QIODevice* device, const Encoder& e, const WriteOptions& options) {
  // CCITT3, CCITT4 and Rle lie side by side among the compression values, so the range picks
  // exactly the three black-and-white schemes. They leave here and never reach the Qt writer
  // below, which is told only about LZW and None.
  if (e.clsid == &EncoderClsidTIFF && options.compression >= EncoderValue::CompressionCCITT3 &&
      options.compression <= EncoderValue::CompressionRle) {
    // The fax compressions are libtiff's alone.
    const QByteArray bytes = TiffPages({PageOf(image)}, options.compression, false);
    // TiffPages answers empty bytes on failure, and a short write counts as a failure too, so Ok
    // means that the device took the complete file.
    return !bytes.isEmpty() && device->write(bytes) == bytes.size() ? Ok : Win32Error;
  }
  // The 0x40000 bit of a pixel format says that it has alpha. JPEG cannot hold any, so it takes
  // the opaque path whatever the bitmap's format is. The string_view makes this a comparison of
  // text and not of pointers.
  const bool alpha = (image->pixelFormat & 0x40000) != 0 && std::string_view(e.qt) != "JPEG";
  // Without alpha a translucent pixel shows what it covers of black, whichever way the bitmap holds it.
  const QImage& pixels = alpha || !HoldsStraightAlpha(image->image)
                             ? image->image
                             : image->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Has to stay alive while `img` is in use, since `img` is constructed on top of this image's
  // pixel memory.
  const QImage converted = pixels.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // A new image on the same pixels, so that no text of the file it was read from goes out again: the
  // property items alone say what is written.
  QImage img(converted.constBits(), converted.width(), converted.height(), converted.bytesPerLine(),
             converted.format());
  // The reverse of TakeFrame: 300 dpi over 0.0254 is 11811.02, written as 11811. The image's own
  // fields are used because GdipBitmapSetResolution changes only those.
  img.setDotsPerMeterX(static_cast<int>(std::lround(image->dpiX / 0.0254)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(image->dpiY / 0.0254)));
  // Text property items go out as the file's texts.
  for (const auto& t : kTextTags)
    for (const auto& p : image->properties)
      if (p.id == t.id && p.type == PropertyTagType::ASCII)
        img.setText(t.key, QString::fromUtf8(p.value.constData(), qstrnlen(p.value.constData(), p.value.size())));
  // GIF has its own writer and so needs no Qt plugin, which is also why Writable answers true for
  // it without asking Qt.
  if (e.clsid == &EncoderClsidGIF) {
    const QByteArray bytes = EncodeGif(img);
    return !bytes.isEmpty() && device->write(bytes) == bytes.size() ? Ok : Win32Error;
  }
  QImageWriter writer(device, e.qt);
  if (options.quality >= 0) writer.setQuality(options.quality);
  // The Qt TIFF writer takes 1 for LZW and 0 for none. Nothing is set when the caller asked for no
  // compression in particular.
  if (options.compression != 0) writer.setCompression(options.compression == EncoderValue::CompressionLZW ? 1 : 0);
  return writer.write(img) ? Ok : Win32Error;
}


// libtiff writing into memory: the file grows as it is written, seeks past its end included.
struct TiffMemory {
  // The bytes written so far and the read and write position. TiffPages owns it on its stack and
  // libtiff gets only its address as the handle, so it must outlive the TIFF object.
  QByteArray data;
  qint64 pos = 0;
};
tmsize_t TiffMemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  // The clamp turns a position past the end into an empty read: 8 bytes of data at position 10
  // leave -2, which becomes 0, and libtiff sees the end of the file.
  const qint64 take = std::clamp<qint64>(m->data.size() - m->pos, 0, n);
  std::memcpy(buf, m->data.constData() + m->pos, static_cast<std::size_t>(take));
  m->pos += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t TiffMemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  // Grows only when the write passes the end. libtiff also goes back to fill in offsets it could
  // not know earlier, and those writes replace bytes in place.
  if (m->pos + n > m->data.size()) m->data.resize(m->pos + n);
  std::memcpy(m->data.data() + m->pos, buf, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}
// libtiff passes the offset as an unsigned number, so a step backwards arrives as a huge value;
// the cast to a signed one restores it, turning 2^64 - 4 back into -4.
toff_t TiffMemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  const qint64 base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
  m->pos = base + static_cast<qint64>(off);
  return static_cast<toff_t>(m->pos);
}
// Reports success and frees nothing, since the buffer belongs to TiffPages, which still reads it
// after closing.
int TiffMemClose(thandle_t) { return 0; }
toff_t TiffMemSize(thandle_t h) { return static_cast<toff_t>(static_cast<TiffMemory*>(h)->data.size()); }
// Zero says that the data cannot be mapped, and libtiff then goes through the read callback.
int TiffMemMap(thandle_t, void**, toff_t*) { return 0; }
void TiffMemUnmap(thandle_t, void*, toff_t) {}

// Pages as one little-endian TIFF file in the encoder's compression. None and LZW keep the colours: RGBA, 8
// bits a sample, alpha not premultiplied. The fax compressions (CCITT3, CCITT4 and the CCITT run lengths) are
// for black and white: each pixel, over white, is black when its luminance is below half. With `several` each
// page is marked as a page of a document with its number. Empty when libtiff refuses.
QByteArray TiffPages(const std::vector<QImage>& pages, std::uint32_t compression, bool several) {
  // Each page is a directory of its own. For each one the tags are set, the rows written in order
  // and the directory closed. `ok` stops both loops at the first refusal, yet the TIFF object is
  // still closed on the way out. The callers in this layer pass at least one page.
  TiffMemory memory;
  // In the mode, "w" creates a new file and "l" fixes the byte order as little-endian, whatever
  // machine this runs on.
  TIFF* tif = TIFFClientOpen("pages", "wl", &memory, TiffMemRead, TiffMemWrite, TiffMemSeek, TiffMemClose,
                             TiffMemSize, TiffMemMap, TiffMemUnmap);
  if (tif == nullptr) return {};
  const bool fax = compression == EncoderValue::CompressionCCITT3 || compression == EncoderValue::CompressionCCITT4 ||
                   compression == EncoderValue::CompressionRle;
  const std::uint16_t scheme = compression == EncoderValue::CompressionLZW      ? COMPRESSION_LZW
                               : compression == EncoderValue::CompressionCCITT3 ? COMPRESSION_CCITTFAX3
                               : compression == EncoderValue::CompressionCCITT4 ? COMPRESSION_CCITTFAX4
                               : compression == EncoderValue::CompressionRle    ? COMPRESSION_CCITTRLE
                                                                                : COMPRESSION_NONE;
  bool ok = true;
  const auto count = static_cast<std::uint16_t>(pages.size());
  for (std::uint16_t i = 0; i < count && ok; ++i) {
    // In this format the bytes lie in memory as red, green, blue, alpha on any byte order, and the
    // alpha is straight. Both the extra-sample tag and the fax branch's indexing of p[0] to p[3]
    // rely on that.
    const QImage rgba = pages[i].convertToFormat(QImage::Format_RGBA8888);
    const auto w = static_cast<std::uint32_t>(rgba.width()), h = static_cast<std::uint32_t>(rgba.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, scheme);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(pages[i].dotsPerMeterX() * 0.0254));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(pages[i].dotsPerMeterY() * 0.0254));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (several) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      // The number counts from zero and comes with the total, so two pages are marked 0 of 2 and 1
      // of 2. As the total is in every page, adding a page changes the earlier ones as well, and
      // WritePages writes the whole file again.
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, i, count);
    }
    std::vector<std::uint8_t> line;
    if (fax) {
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      // With this setting a 0 bit is white and a 1 bit is black, which lets a row start as all
      // zeros and have only its black pixels set.
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
      // One bit for each pixel, rounded up to whole bytes: a width of 10 gives 17 / 8, which is 2
      // bytes.
      line.resize((w + 7) / 8);
    } else {
      // Declares the fourth sample as straight alpha. Without this tag a reader would not know
      // what the extra sample means or whether the colours are premultiplied.
      const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
      line.resize(std::size_t(w) * 4);
    }
    // Must follow the tags above: libtiff works out the default strip size from the length of a
    // row, which depends on the width, the samples and the bits of each sample.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    for (std::uint32_t y = 0; y < h && ok; ++y) {
      const std::uint8_t* px = rgba.constScanLine(static_cast<int>(y));
      if (fax) {
        // The row buffer is reused and black pixels are set with OR, so black bits of the previous
        // row would stay if it were not cleared.
        std::fill(line.begin(), line.end(), 0);
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint8_t* p = px + x * 4;
          // Over white: c' = c * a + 255 * (1 - a), then the luminance in thousandths.
          auto over = [&](int c) { return (c * p[3] + 255 * (255 - p[3])) / 255; };
          // The weights add up to 1000, so 128 * 1000 is the middle of the scale. Black at alpha
          // 128 becomes 255 * 127 / 255 = 127 over white, gives 127000 and prints black; at alpha
          // 127 it becomes 128, gives 128000 and stays white.
          const int luma = over(p[0]) * 299 + over(p[1]) * 587 + over(p[2]) * 114;
          // The leftmost pixel is the highest bit of its byte, matching the fill order set above.
          // Pixel 10 goes into byte 1 as 0x80 >> 2, which is 0x20.
          if (luma < 128 * 1000) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      } else {
        // The row is copied first because TIFFWriteScanline takes a writable buffer, while the
        // page's pixels are read-only here.
        std::memcpy(line.data(), px, line.size());
      }
      ok = TIFFWriteScanline(tif, line.data(), y, 0) == 1;
    }
    // Ends the page and gives libtiff an empty directory for the next one, which is why every tag
    // is set again on each turn of the loop.
    ok = ok && TIFFWriteDirectory(tif) == 1;
  }
  // Closing flushes what libtiff still holds, so the memory is complete only after this call.
  TIFFClose(tif);
  return ok ? memory.data : QByteArray();
}

// Writes the sink's pages where they go, over what an earlier step wrote.
Status WritePages(const GpImage::PageSink& sink) {
  // The whole document is encoded again for each added page, so the cost of a save grows with the
  // number of pages. Encoding comes before the destination is touched: when libtiff refuses, the
  // file or stream keeps what the previous step wrote.
  const QByteArray bytes = TiffPages(sink.pages, sink.compression, true);
  if (bytes.isEmpty()) return Win32Error;
  if (sink.stream != nullptr) {
    // A stream whose fail bit is set ignores seekp, so earlier states such as a reached end are
    // cleared first.
    sink.stream->clear();
    // The start is the write position at the time of the first page, so anything the caller had
    // put before it stays.
    sink.stream->seekp(sink.start);
    sink.stream->write(bytes.constData(), bytes.size());
    sink.stream->flush();
    return sink.stream->good() ? Ok : Win32Error;
  }
  QFile f(sink.file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Win32Error;
  return f.write(bytes) == bytes.size() ? Ok : Win32Error;
}

// The image as a page: its pixels with its resolution.
QImage PageOf(const GpImage* image) {
  // The dpi fields are put on the page itself because TiffPages sees only QImages and takes the
  // resolution tags from them.
  QImage page = image->image.convertToFormat(QImage::Format_ARGB32);
  page.setDotsPerMeterX(static_cast<int>(std::lround(image->dpiX / 0.0254)));
  page.setDotsPerMeterY(static_cast<int>(std::lround(image->dpiY / 0.0254)));
  return page;
}

// Starts a file of several pages when the options ask for one (true: started, `status` says how it went).
bool StartPages(GpImage* image, const Encoder& e, const WriteOptions& options, QString file, std::iostream* stream,
                Status& status) {
  // False means "not my case", and the caller then goes on with an ordinary save through Encode.
  // Multi-frame saving exists for TIFF only; with another encoder the flag has no effect.
  if (options.saveFlag != EncoderValue::MultiFrame || e.clsid != &EncoderClsidTIFF) return false;
  auto sink = std::make_shared<GpImage::PageSink>();
  sink->compression = options.compression;
  sink->file = std::move(file);
  // The stream is borrowed, not owned. It has to live as long as pages may be added, that is until
  // GdipSaveAdd flushes or the image is disposed of.
  sink->stream = stream;
  if (stream) sink->start = stream->tellp();
  sink->pages.push_back(PageOf(image));
  status = WritePages(*sink);
  // The sink is attached only once the first page has been written. GdipSaveAdd and
  // GdipSaveAddImage take its presence as the sign that a document is open.
  if (status == Ok) image->pageSink = std::move(sink);
  return true;
}

}  // namespace

namespace {

// One colour (not premultiplied) through a kind's adjustments, in the order the layer's header gives.
QRgb AdjustColor(QRgb px, const GpImageAttributes::Adjustments& a) {
  // The first matching entry wins and the result is not looked up again: with red to green and
  // green to blue in the table, red becomes green, not blue. The match covers all four channels,
  // so the same colour with another alpha is left alone.
  for (const ColorMap& m : a.remap)
    if (m.oldColor == px) {  // QRgb and ARGB share their layout
      px = m.newColor;
      break;
    }
  // Both ends belong to the range, all three colour channels must lie inside, and alpha plays no
  // part. With keys 0xFFF00000 and 0xFFFF0F0F, the colour (250, 10, 10) turns transparent while
  // (250, 10, 16) stays. A keyed pixel skips all the steps below.
  if (a.colorKey) {
    const ARGB lo = a.colorKey->first, hi = a.colorKey->second;
    auto in = [&](int v, int shift) { return v >= int((lo >> shift) & 0xFF) && v <= int((hi >> shift) & 0xFF); };
    if (in(qRed(px), 16) && in(qGreen(px), 8) && in(qBlue(px), 0)) return 0;
  }
  double c[4] = {qRed(px) / 255.0, qGreen(px) / 255.0, qBlue(px) / 255.0, qAlpha(px) / 255.0};
  // Greyness is judged after remapping, so a colour that the table turned grey counts as grey for
  // the matrix flags.
  const bool gray = qRed(px) == qGreen(px) && qGreen(px) == qBlue(px);
  const ColorMatrix* m = a.matrix ? &*a.matrix : nullptr;
  if (gray && a.matrixFlags == ColorMatrixFlagsSkipGrays) m = nullptr;
  if (gray && a.matrixFlags == ColorMatrixFlagsAltGray) m = a.grayMatrix ? &*a.grayMatrix : nullptr;
  if (m) {
    double o[4];
    // A row vector times the matrix, with the fifth row as a constant added to each channel: an
    // identity matrix with 0.2 in m[4][0] moves red from 0.5 to 0.7. The results go into a
    // separate array because each output needs all four original inputs.
    for (int j = 0; j < 4; ++j)
      o[j] = c[0] * m->m[0][j] + c[1] * m->m[1][j] + c[2] * m->m[2][j] + c[3] * m->m[3][j] + m->m[4][j];
    // Clamped before the next steps, since a negative base with a fractional exponent would make
    // pow return NaN in the gamma step.
    for (int j = 0; j < 4; ++j) c[j] = std::clamp(o[j], 0.0, 1.0);
  }
  if (a.gamma)
    for (int j = 0; j < 3; ++j) c[j] = std::pow(c[j], static_cast<double>(*a.gamma));
  // The comparison is strict, so a channel equal to the threshold becomes 0. A threshold of 1
  // therefore makes every colour black. Alpha is left out here, as it is in the gamma step.
  if (a.threshold)
    for (int j = 0; j < 3; ++j) c[j] = c[j] > *a.threshold ? 1 : 0;
  if (a.separate) {
    // The colour split into cyan, magenta, yellow and black ink (black taking what the three share); the
    // chosen ink is shown as a grey plate, full ink black and none white.
    const double k = 1 - std::max({c[0], c[1], c[2]});
    // The C, M and Y channel values serve directly as indices, because cyan, magenta and yellow
    // are what red, green and blue lack.
    const double ink = a.channel == ColorChannelFlagsK ? k : k >= 1 ? 0 : (1 - c[a.channel] - k) / (1 - k);
    c[0] = c[1] = c[2] = std::clamp(1 - ink, 0.0, 1.0);
  }
  return qRgba(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)),
               int(std::lround(c[3] * 255)));
}

}  // namespace

// Gives the source back, sharing its pixels, when there is nothing to adjust. Otherwise the pixels
// go to straight alpha, since AdjustColor matches and computes on colours that are not
// premultiplied, and return premultiplied for drawing.
QImage AdjustedImage(const QImage& src, const GpImageAttributes* attributes, ColorAdjustType kind) {
  if (attributes == nullptr) return src;
  const auto& a = attributes->For(kind);
  if (a.noOp || a.Empty()) return src;
  QImage img = src.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = AdjustColor(line[x], a);
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
QImage AdjustedImage(const QImage& src, const GpImageAttributes* attributes) {
  return AdjustedImage(src, attributes, ColorAdjustTypeBitmap);
}

Status GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) { return LoadFile(filename, image); }
// Embedded colour profiles are not applied: the colour-management forms load like the plain ones.
Status GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image) { return LoadFile(filename, image); }
Status GdipLoadImageFromStream(IStream* stream, GpImage** image) { return LoadStream(stream, image); }
Status GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) { return LoadStream(stream, image); }
// The bitmap forms share the loader of the image forms, so a metafile opened through them also
// comes back, as its raster.
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) { return LoadFile(filename, bitmap); }
Status GdipCreateBitmapFromFileICM(const WCHAR* filename, GpBitmap** bitmap) { return LoadFile(filename, bitmap); }
Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) { return LoadStream(stream, bitmap); }
Status GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) { return LoadStream(stream, bitmap); }

namespace {

// An indexed bitmap's index plane, current with its pixels: kept while its pixels are still what the indices
// show, otherwise found again from the colours (the nearest palette entry of each).
QImage& IndexPlaneOf(GpImage* b) {
  // The plane is stale in three cases: its size is not the image's (as when there is none yet), a
  // painter is at work and may be changing pixels, or the image's cache key has moved since the
  // plane was last matched. While a painter is active the plane is rebuilt on each call.
  if (b->indices.size() != b->image.size() || b->painters > 0 || b->image.cacheKey() != b->indexKey) {
    b->indices = QImage(b->image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < b->image.height(); ++y) {
      const auto* px = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
      std::uint8_t* idx = b->indices.scanLine(y);
      for (int x = 0; x < b->image.width(); ++x) idx[x] = NearestPaletteIndex(b->palette, px[x]);
    }
    // Qt changes an image's cache key when its pixels are altered, so storing it now lets the next
    // call notice any later drawing.
    b->indexKey = b->image.cacheKey();
  }
  return b->indices;
}

// A bitmap of a straight-alpha format turns to straight pixels (false for another format, and while a graphics
// object paints on its pixels: they stay where the painter has them).
bool HoldStraight(GpImage* b) {
  if (HoldsStraightAlpha(b->image)) return true;
  // Converting allocates new pixels. A painter that is already open would go on writing to the old
  // ones, so the bitmap then stays premultiplied.
  if (StoreFormat(b->pixelFormat) != QImage::Format_ARGB32 || b->painters > 0) return false;
  b->image = b->image.convertToFormat(QImage::Format_ARGB32);
  return true;
}

// Writes the caller's straight colours into row y from x on, turning the bitmap straight first when one of them
// would not survive premultiplying.
void PutStraightColors(GpImage* b, int x, int y, const QRgb* colours, int n) {
  // Premultiplying loses colour at low alpha: red 100 at alpha 1 becomes 100 / 255, rounded to 0,
  // and cannot be recovered. HoldStraight may refuse, in which case the branch below stores the
  // premultiplied, rounded value.
  if (!HoldsStraightAlpha(b->image) && !std::all_of(colours, colours + n, SurvivesPremultiplying)) HoldStraight(b);
  // Fetched after HoldStraight, which may have replaced the image; a row pointer taken earlier
  // would point at the old pixels.
  auto* px = reinterpret_cast<QRgb*>(b->image.scanLine(y)) + x;
  if (HoldsStraightAlpha(b->image))
    std::copy(colours, colours + n, px);
  else
    std::transform(colours, colours + n, px, [](QRgb c) { return qPremultiply(c); });
}

// Paints the part of an indexed bitmap's pixels from its index plane and palette (an index beyond the palette
// shows transparent black); the plane is then current.
void ShowIndexPlane(GpImage* b, const QRect& part) {
  // bottom() and right() of a QRect name the last row and column inside it, hence the inclusive
  // comparisons.
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const std::uint8_t* idx = b->indices.constScanLine(y);
    auto* px = reinterpret_cast<QRgb*>(b->image.scanLine(y));
    for (int x = part.left(); x <= part.right(); ++x)
      px[x] = idx[x] < b->palette.size() ? qPremultiply(b->palette[idx[x]]) : 0;  // QRgb and ARGB share a layout
  }
  // Taken after the writes, because scanLine itself changes the key. A key read before the loop
  // would make IndexPlaneOf discard the plane and guess the indices from the colours again.
  b->indexKey = b->image.cacheKey();
}

}  // namespace

Status GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                 std::uint8_t* scan0, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  // A stride of 0 is accepted only when there is no buffer, as in GdipCreateBitmapFromGraphics.
  if (width <= 0 || height <= 0 || (scan0 != nullptr && stride == 0)) return InvalidParameter;
  const PixelFormat pf = format == PixelFormats::Undefined ? PixelFormats::ARGB32 : format;
  // The caller's rows must hold their pixels (a stride may run backwards, from the last row up).
  if (scan0 != nullptr) {
    if (CallerPixelBits(pf) == 0) return NotImplemented;
    // Widened to 64 bits first, since the absolute value of the smallest 32-bit number does not
    // fit in 32 bits.
    if (std::abs(static_cast<std::int64_t>(stride)) < CallerRowBytes(pf, width)) return InvalidParameter;
  }
  // Held in a unique_ptr so that the error returns below free it; release() hands it to the caller
  // only at the end.
  auto b = std::make_unique<GpImage>();
  b->pixelFormat = pf;
  // 32-bit ARGB pixels, straight or premultiplied, are what our images hold: the bitmap works on the caller's
  // buffer itself (a write by either shows in the other), which the caller keeps until the bitmap is deleted.
  // Rows that run backwards or are not whole 32-bit words apart cannot be shared and are copied in.
  const bool share = scan0 != nullptr && (pf == PixelFormats::ARGB32 || pf == PixelFormats::PARGB32) && stride > 0 &&
                     stride % 4 == 0 && reinterpret_cast<std::uintptr_t>(scan0) % 4 == 0;
  if (share) {
    // QImage neither copies nor frees a buffer given to it. This is the one path on which a bitmap
    // does not own its pixels, and so GdipCloneImage has to make a deep copy.
    b->image = QImage(scan0, width, height, stride,
                      pf == PixelFormats::ARGB32 ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (b->image.isNull()) return OutOfMemory;
    b->image.setDotsPerMeterX(3780);
    b->image.setDotsPerMeterY(3780);
    *bitmap = b.release();
    return Ok;
  }
  b->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (b->image.isNull()) return OutOfMemory;
  const bool alpha = (b->pixelFormat & 0x40000) != 0;
  // A format without alpha starts as opaque black; transparent pixels would let the background
  // show through a picture that claims to be opaque.
  b->image.fill(alpha ? Qt::transparent : Qt::black);
  if (IsIndexedPixelFormat(pf)) {
    b->palette = DefaultPalette(pf, &b->paletteFlags);
    b->indices = QImage(width, height, QImage::Format_Grayscale8);
    if (b->indices.isNull()) return OutOfMemory;
    // All indices start at entry 0, and ShowIndexPlane below paints that entry's colour over the
    // fill, so an empty indexed bitmap shows its first palette colour.
    b->indices.fill(0);
  }
  // The caller's pixels of any other format are copied in.
  std::vector<QRgb> straight(scan0 != nullptr && StoreFormat(pf) == QImage::Format_ARGB32 ? width : 0);
  for (std::int32_t y = 0; scan0 != nullptr && y < height; ++y) {
    // The product is made in pointer width, so large bitmaps do not overflow 32 bits. With a
    // negative stride, `scan0` is the picture's top row and later rows lie before it: row 2 at
    // stride -400 starts 800 bytes earlier.
    const std::uint8_t* row = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
    if (IsIndexedPixelFormat(pf)) {
      UnpackIndices(row, pf, width, b->indices.scanLine(y));
    } else if (!straight.empty()) {
      UnpackColors(row, pf, width, straight.data(), true);
      // May turn the whole bitmap to straight pixels partway through; the rows already written are
      // converted along with it.
      PutStraightColors(b.get(), 0, y, straight.data(), width);
    } else {
      UnpackColors(row, pf, width, reinterpret_cast<QRgb*>(b->image.scanLine(y)), false);
    }
  }
  if (IsIndexedPixelFormat(pf)) ShowIndexPlane(b.get(), b->image.rect());
  b->image.setDotsPerMeterX(3780);
  b->image.setDotsPerMeterY(3780);
  // Setting the resolution can change the cache key recorded by ShowIndexPlane, so it is recorded
  // once more as the last step.
  if (IsIndexedPixelFormat(pf)) b->indexKey = b->image.cacheKey();
  *bitmap = b.release();
  return Ok;
}

Status GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* graphics, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (graphics == nullptr) return InvalidParameter;
  // PARGB32 with no buffer gives a transparent bitmap that owns its pixels. The graphics object
  // contributes only its resolution, so its clip and transform have no influence.
  const Status s = GdipCreateBitmapFromScan0(width, height, 0, PixelFormats::PARGB32, nullptr, bitmap);
  // The new bitmap has the resolution of the device it was made for.
  if (s == Ok) {
    (*bitmap)->dpiX = Single(graphics->dpiX);
    (*bitmap)->dpiY = Single(graphics->dpiY);
  }
  return s;
}

// The handle conversions from here to GdipCreateHICONFromBitmap are not available in this layer.
// Each clears its result before answering, so a caller that ignores the status finds null and not
// an uninitialised handle.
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
namespace {
// Builds the number from its highest byte down, so the bytes 28 00 00 00 give 40 on any machine.
// Callers make sure that four bytes exist at `at`.
std::uint32_t Le32(const QByteArray& d, qsizetype at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
  return v;
}
std::uint16_t Le16(const QByteArray& d, qsizetype at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[at]) | (static_cast<std::uint8_t>(d[at + 1]) << 8));
}
// A packed device-independent bitmap (info header, colour table, bits: what a bitmap resource holds) as a
// bitmap file: the file header in front, pointing past the header, the colour table and the colour masks.
// Bytes that are no such bitmap come back as they are (and then do not decode).
QByteArray BitmapFileOfPackedDib(const QByteArray& dib) {
  // Sixteen bytes cover the fields read for the old core header; the longer header is looked into
  // only after the second size test, as its last field read ends at byte 36.
  if (dib.size() < 16) return dib;
  const std::uint32_t headerSize = Le32(dib, 0);
  qsizetype table = 0;
  if (headerSize == 12) {  // the old core header: three-byte colours
    const std::uint16_t bits = Le16(dib, 10);
    // Three bytes for each colour: 8 bits a pixel make 256 * 3 = 768 bytes of table, and more than
    // 8 bits have no table.
    table = bits <= 8 ? (qsizetype{1} << bits) * 3 : 0;
  } else if (headerSize >= 40 && headerSize <= 124 && dib.size() >= 36) {
    const std::uint16_t bits = Le16(dib, 14);
    const std::uint32_t compression = Le32(dib, 16), used = Le32(dib, 32);
    if (used > 256 && bits <= 8) return dib;
    // A stated number of colours counts at any depth; 0 means the full table for depths up to 8
    // bits. Four bits a pixel with 0 stated give 16 * 4 = 64 bytes.
    table = (used != 0 ? qsizetype{used} : bits <= 8 ? qsizetype{1} << bits : 0) * 4;
    // The masks follow a plain info header; the larger headers hold them.
    if (headerSize == 40 && compression == 3) table += 12;
    if (headerSize == 40 && compression == 6) table += 16;
  } else {
    return dib;
  }
  // Where the pixels begin in the finished file. A 4-bit picture with a 40-byte header and a full
  // table has them at 14 + 40 + 64 = 118.
  const qsizetype offset = 14 + qsizetype{headerSize} + table;
  // Colour counts come from the data itself, so a table that would reach past the end marks the
  // bytes as no bitmap.
  if (offset > 14 + dib.size()) return dib;
  QByteArray file("BM", 2);
  auto put32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The file header is 14 bytes: the two letters, the file's total size, four reserved bytes of
  // zero and the pixel offset.
  put32(static_cast<std::uint32_t>(14 + dib.size()));
  put32(0);
  put32(static_cast<std::uint32_t>(offset));
  return file + dib;
}
}  // namespace

// A bitmap among the program's compiled-in resources, found by its name under the type "BITMAP": the packed
// bitmap that a resource compiler stores, or a whole bitmap file. One process has one set of resources, so the
// module handle picks nothing. A name that no bitmap resource has is an invalid parameter.
Status GdipCreateBitmapFromResource(HINSTANCE, const WCHAR* name, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  if (name == nullptr) return InvalidParameter;
  const auto bytes = FindResource(FromWide(name).toStdString(), "BITMAP");
  if (!bytes) return InvalidParameter;
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  // A stored file already starts with "BM" and is decoded as it stands; a packed bitmap first gets
  // its file header.
  const Status s = Decode(data.startsWith("BM") ? data : BitmapFileOfPackedDib(data), bitmap);
  // Replaces the BMP identifier set by the decoder, since the bitmap did not come from a file.
  if (s == Ok) (*bitmap)->rawFormat = ImageFormatMemoryBMP;
  return s;
}
// A device-independent bitmap in memory: an info header and the pixels apart from it. Built for the plain
// uncompressed (BI_RGB) 24- and 32-bit layouts, rows bottom-up (a positive height) or top-down (a negative
// one), each row padded to whole 32-bit words; the pixels are copied in, the fourth byte of a 32-bit pixel is
// unused. Other layouts (the old core header, colour tables, bit fields, compressed and embedded image data)
// answer NotImplemented.
Status GdipCreateBitmapFromGdiDib(const void* info, void* bits, GpBitmap** bitmap) {
  TW_GP_CHECK();
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  if (info == nullptr || bits == nullptr) return InvalidParameter;
  const auto* header = static_cast<const std::uint8_t*>(info);
  // Reads byte by byte, so the header may lie at any address and the machine's byte order does not
  // matter.
  auto le = [header](int at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | header[at + i];
    return v;
  };
  const std::uint32_t headerSize = le(0, 4);
  if (headerSize < 40 || headerSize > 124) return NotImplemented;
  const auto width = static_cast<std::int32_t>(le(4, 4));
  const auto height = static_cast<std::int32_t>(le(8, 4));
  const std::uint32_t bitCount = le(14, 2), compression = le(16, 4);
  if (compression != 0 || (bitCount != 24 && bitCount != 32)) return NotImplemented;
  // The smallest 32-bit value is refused because its negation, needed for the row count below,
  // does not exist in 32 bits.
  if (width <= 0 || height == 0 || height == INT32_MIN) return InvalidParameter;
  // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4
  // words, so 16 bytes hold the 15 used.
  const std::int64_t stride = (static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4;
  const std::int32_t rows = height > 0 ? height : -height;
  // The stride is bounded first, which keeps the product of two 31-bit numbers within 64 bits. The
  // later cast of the stride to 32 bits depends on this test as well.
  if (stride > INT32_MAX || stride * rows > PTRDIFF_MAX) return InvalidParameter;
  // RGB32 and not ARGB32: the fourth byte must not be read as alpha, and only the ARGB formats
  // would make the new bitmap share the caller's buffer.
  const PixelFormat format = bitCount == 32 ? PixelFormats::RGB32 : PixelFormats::RGB24;
  auto* first = static_cast<std::uint8_t*>(bits);
  if (height < 0)
    return GdipCreateBitmapFromScan0(width, rows, static_cast<std::int32_t>(stride), format, first, bitmap);
  // Bottom-up: the first row in memory is the picture's last.
  return GdipCreateBitmapFromScan0(width, rows, -static_cast<std::int32_t>(stride), format,
                                   first + static_cast<std::ptrdiff_t>(stride * (rows - 1)), bitmap);
}
// The metafile forms take only metafiles: other pictures answer GenericError.
Status GdipCreateMetafileFromFile(const WCHAR* file, GpImage** metafile) {
  TW_GP_CHECK();
  if (file == nullptr || metafile == nullptr) return InvalidParameter;
  *metafile = nullptr;
  QByteArray data;
  if (const Status s = ReadPictureFile(file, data); s != Ok) return s;
  // The kind is passed on even when it is None, so that DecodeMetafile can answer GenericError for
  // a picture that is not a metafile.
  return DecodeMetafile(data, MetafileKind(data), metafile);
}
Status GdipCreateMetafileFromStream(IStream* stream, GpImage** metafile) {
  TW_GP_CHECK();
  if (stream == nullptr || metafile == nullptr) return InvalidParameter;
  *metafile = nullptr;
  std::ostringstream all;
  all << stream->rdbuf();
  const std::string s = all.str();
  const QByteArray data(s.data(), static_cast<qsizetype>(s.size()));
  return DecodeMetafile(data, MetafileKind(data), metafile);
}

namespace {
// A copy of an area of an image takes the area of its index plane, while that is current.
void CarryIndexPlane(const GpImage* from, GpImage* to, const QRect& area) {
  // The same test of freshness as in IndexPlaneOf. A stale plane is not copied; the copy gets none
  // and rebuilds its indices from its colours when they are needed. `to` must already have its
  // final pixels, because its own cache key is recorded here.
  const bool current = from->indices.size() == from->image.size() && from->painters == 0 &&
                       from->image.cacheKey() == from->indexKey;
  to->indices = current ? from->indices.copy(area) : QImage();
  to->indexKey = current ? to->image.cacheKey() : 0;
}
}  // namespace

Status GdipCloneImage(GpImage* image, GpImage** clone) {
  TW_GP_CHECK();
  if (image == nullptr || clone == nullptr) return InvalidParameter;
  // The copy constructor brings over everything, including state that must not be shared. The
  // lines below replace the pixels and reset whatever belongs to the original alone.
  auto* c = new GpImage(*image);
  // A deep copy: plain assignment would share the pixels, and for a bitmap built on the caller's
  // buffer the clone would then depend on that buffer too.
  c->image = image->image.copy();
  CarryIndexPlane(image, c, image->image.rect());
  c->painters = 0;
  c->lock.reset();      // a lock belongs to the image that handed it out,
  c->pageSink.reset();  // and a file of pages being written to the image that started it
  *clone = c;
  return Ok;
}

Status GdipDisposeImage(GpImage* image) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  // An image that a graphics object still paints on cannot be freed, as the painter would be left
  // writing to released pixels.
  if (image->painters > 0) return ObjectBusy;
  delete image;
  return Ok;
}

Status GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                           const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr || filename == nullptr || encoder == nullptr) return InvalidParameter;
  const Encoder* e = EncoderFor(encoder);
  if (e == nullptr) return UnknownImageFormat;
  // Parameters are checked before the file is touched, so a refused save leaves it as it was.
  WriteOptions options;
  if (const Status s = ReadParameters(*e, params, options); s != Ok) return s;
  // StartPages sets `s` when it takes the save over. It is asked before the file is opened here,
  // because it opens and writes the file itself.
  if (Status s = Ok; StartPages(image, *e, options, FromWide(filename), nullptr, s)) return s;
  QFile f(FromWide(filename));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Win32Error;
  return Encode(image, &f, *e, options);
}

Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr || stream == nullptr || encoder == nullptr) return InvalidParameter;
  const Encoder* e = EncoderFor(encoder);
  if (e == nullptr) return UnknownImageFormat;
  WriteOptions options;
  if (const Status s = ReadParameters(*e, params, options); s != Ok) return s;
  if (Status s = Ok; StartPages(image, *e, options, QString(), stream, s)) return s;
  // The picture is encoded into memory first, so a failed encoding puts nothing into the caller's
  // stream. It also gives Encode the QIODevice it needs, which a standard stream is not.
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  const Status s = Encode(image, &buf, *e, options);
  if (s != Ok) return s;
  stream->write(buf.data().constData(), buf.data().size());
  return stream->good() ? Ok : Win32Error;
}

namespace {
// The size of one block holding the count, the parameter array and then all the values. For TIFF
// that is two parameters and 5 + 1 values, so 24 bytes of values; for JPEG one parameter and 8
// bytes.
std::uint32_t ParameterListSize(const std::vector<ListedParameter>& list) {
  std::size_t size = offsetof(EncoderParameters, Parameter) + list.size() * sizeof(EncoderParameter);
  for (const auto& p : list) size += p.values.size() * sizeof(std::uint32_t);
  return static_cast<std::uint32_t>(size);
}
}  // namespace

// The answer depends on the encoder alone; the image is only checked for null.
Status GdipGetEncoderParameterListSize(GpImage* image, const CLSID* clsidEncoder, std::uint32_t* size) {
  TW_GP_CHECK();
  if (image == nullptr || clsidEncoder == nullptr || size == nullptr) return InvalidParameter;
  *size = 0;
  const Encoder* e = EncoderFor(clsidEncoder);
  if (e == nullptr) return UnknownImageFormat;
  *size = ParameterListSize(ParametersOf(*e));
  return Ok;
}

Status GdipGetEncoderParameterList(GpImage* image, const CLSID* clsidEncoder, std::uint32_t size,
                                   EncoderParameters* buffer) {
  TW_GP_CHECK();
  if (image == nullptr || clsidEncoder == nullptr || buffer == nullptr) return InvalidParameter;
  const Encoder* e = EncoderFor(clsidEncoder);
  if (e == nullptr) return UnknownImageFormat;
  const auto list = ParametersOf(*e);
  if (size < ParameterListSize(list)) return InvalidParameter;
  auto* base = reinterpret_cast<std::byte*>(buffer);
  // The values start right behind the last parameter. Each `Value` pointer leads into this same
  // buffer, so the caller must not move or copy the block elsewhere and go on using the pointers.
  auto* values = reinterpret_cast<std::uint32_t*>(base + offsetof(EncoderParameters, Parameter) +
                                                  list.size() * sizeof(EncoderParameter));
  buffer->Count = static_cast<std::uint32_t>(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EncoderParameter& p = buffer->Parameter[i];
    p.Guid = *list[i].guid;
    p.Type = list[i].type;
    p.NumberOfValues = list[i].numberOfValues;
    p.Value = values;
    // `values` moves on with each number stored, so the next parameter's pointer begins where this
    // one's numbers end.
    for (const std::uint32_t v : list[i].values) *values++ = v;
  }
  return Ok;
}

namespace {
// The save flag of an adding call: FrameDimensionPage, or Flush where `flushAllowed`.
Status AddFlag(const EncoderParameters* params, bool flushAllowed, std::uint32_t& flag) {
  // Other parameters are passed over. If the save flag appears more than once, the last one
  // counts; if it is missing, the flag stays 0 and the call is refused.
  flag = 0;
  if (params == nullptr) return InvalidParameter;
  for (std::uint32_t i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    if (!(p.Guid == EncoderSaveFlag)) continue;
    if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 || p.Value == nullptr) return InvalidParameter;
    flag = *static_cast<const std::uint32_t*>(p.Value);
  }
  return flag == EncoderValue::FrameDimensionPage || (flushAllowed && flag == EncoderValue::Flush) ? Ok
                                                                                                     : InvalidParameter;
}
Status AddPage(GpImage* image, const GpImage* page) {
  image->pageSink->pages.push_back(PageOf(page));
  const Status s = WritePages(*image->pageSink);
  // The page is taken out again when it could not be written, so a repeated call does not add it
  // twice and the sink keeps matching the pages the caller was told about.
  if (s != Ok) image->pageSink->pages.pop_back();
  return s;
}
}  // namespace

Status GdipSaveAdd(GpImage* image, const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  std::uint32_t flag = 0;
  // The parameters are judged before the state: a wrong flag gives InvalidParameter even when no
  // document is open, and a right one gives WrongState.
  if (const Status s = AddFlag(params, true, flag); s != Ok) return s;
  if (!image->pageSink) return WrongState;
  // Each added page has already been written out in full, so finishing needs no output and only
  // drops the sink. The next add then answers WrongState.
  if (flag == EncoderValue::Flush) {
    image->pageSink.reset();
    return Ok;
  }
  // Adds the image's own current pixels. A caller can select another frame of the same image and
  // add that, since selecting a frame leaves the sink in place.
  return AddPage(image, image);
}

Status GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* params) {
  TW_GP_CHECK();
  if (image == nullptr || newImage == nullptr) return InvalidParameter;
  std::uint32_t flag = 0;
  // Flush is not accepted here, because this form always has a page to add.
  if (const Status s = AddFlag(params, false, flag); s != Ok) return s;
  if (!image->pageSink) return WrongState;
  return AddPage(image, newImage);
}

// Expands to several statements with a return among them, so it belongs at the top of a function
// body and not behind an unbraced `if`. The user writes the closing semicolon.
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
// The requested pixel format is unnamed because it is not used: the copy keeps the source's
// format, palette and properties.
Status GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, PixelFormat,
                            GpBitmap* source, GpBitmap** clone) {
  TW_GP_CHECK();
  if (source == nullptr || clone == nullptr) return InvalidParameter;
  *clone = nullptr;
  const QRect area(x, y, width, height);
  // The area must lie wholly inside the source; it is not clipped. Empty and negative sizes are
  // refused first.
  if (width <= 0 || height <= 0 || !source->image.rect().contains(area)) return InvalidParameter;
  auto* c = new GpImage(*source);
  c->image = source->image.copy(area);
  // Follows the assignment of the new pixels, since it records their cache key for the carried
  // indices.
  CarryIndexPlane(source, c, area);
  c->painters = 0;
  c->lock.reset();
  c->pageSink.reset();
  *clone = c;
  return Ok;
}
Status GdipCloneBitmapArea(Single x, Single y, Single width, Single height, PixelFormat format, GpBitmap* source,
                           GpBitmap** clone) {
  // Each number is rounded on its own, halves away from zero: an x of 0.5 becomes 1, and a width
  // of 0.4 becomes 0, which the integer form refuses.
  return GdipCloneBitmapAreaI(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)),
                              static_cast<std::int32_t>(std::lround(width)),
                              static_cast<std::int32_t>(std::lround(height)), format, source, clone);
}
Status GdipGetImageType(GpImage* image, ImageType* type) {
  TW_GP_IMAGE_OUT(image, type);
  *type = image->metafile ? ImageTypeMetafile : ImageTypeBitmap;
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
Status GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumb,
                             ImageAbort callback, void* callbackData) {
  TW_GP_IMAGE_OUT(image, thumb);
  *thumb = nullptr;
  // The callback is asked once, before any work, and a true answer ends the call.
  if (callback && callback(callbackData)) return Aborted;
  // The default applies only when both sides are 0; a single 0 falls through to the next test and
  // is refused.
  if (width == 0 && height == 0) width = height = 120;
  if (width == 0 || height == 0 || width > 0x8000 || height > 0x8000) return InvalidParameter;
  auto* t = new GpImage;
  // Scaled to exactly the asked size without keeping the proportions: 200 by 100 asked for at 120
  // by 120 comes out stretched. The thumbnail is a new image without the original's properties,
  // palette or frames.
  t->image = image->image.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  t->pixelFormat = PixelFormats::PARGB32;
  t->flags = ImageFlags::HasAlpha | ImageFlags::ColorSpaceRGB;
  *thumb = t;
  return Ok;
}
// The rotation (clockwise) comes first, then the flip: Rotate90FlipX turns the image, then mirrors it.
Status GdipImageRotateFlip(GpImage* image, RotateFlipType type) {
  TW_GP_CHECK();
  if (image == nullptr || type < RotateNoneFlipNone || type > Rotate270FlipX) return InvalidParameter;
  // Turning replaces the pixel storage, which neither an open painter nor an outstanding lock
  // would notice.
  if (image->painters > 0 || image->lock) return ObjectBusy;
  QImage img = image->image;
  // Remembered because transformed() may return another format, and the bitmap must stay straight
  // or premultiplied as it was.
  const QImage::Format store = img.format();
  // The types run in two groups of four, first without and then with the mirroring, so the
  // remainder is the number of quarter turns. Type 5 gives one quarter turn and, being in the
  // second group, a mirroring.
  const int quarter = type % 4;
  if (quarter) img = img.transformed(QTransform().rotate(90 * quarter));
  if (type >= RotateNoneFlipX) img = img.mirrored(true, false);
  // The new pixels come with a new cache key, so an indexed bitmap's plane no longer counts as
  // current and is found again on its next use.
  image->image = img.convertToFormat(store);
  // After a quarter or three-quarter turn the old columns are rows, so the two resolutions change
  // places with them; a half turn leaves them.
  if (quarter % 2) std::swap(image->dpiX, image->dpiY);
  return Ok;
}
Status GdipGetImageBounds(GpImage* image, TGPRectF* rect, Unit* unit) {
  TW_GP_CHECK();
  if (image == nullptr || rect == nullptr || unit == nullptr) return InvalidParameter;
  *rect = {0, 0, Single(image->image.width()), Single(image->image.height())};
  *unit = UnitPixel;
  return Ok;
}
// Alpha is also read from the pixel format, so a bitmap made with an alpha format reports it even
// when its stored flags were never set by a decoder.
Status GdipGetImageFlags(GpImage* image, std::uint32_t* flags) {
  TW_GP_IMAGE_OUT(image, flags);
  *flags = image->flags | ((image->pixelFormat & 0x40000) ? ImageFlags::HasAlpha : 0);
  return Ok;
}

// Palettes

namespace {
// Room for at least one entry is always counted, so an image without a palette still has a valid,
// non-zero size to ask for. Sixteen entries add 64 bytes.
std::int32_t PaletteBytes(std::size_t entries) {
  return static_cast<std::int32_t>(offsetof(ColorPalette, Entries) + std::max<std::size_t>(entries, 1) * sizeof(ARGB));
}
}  // namespace

Status GdipGetImagePaletteSize(GpImage* image, std::int32_t* size) {
  TW_GP_IMAGE_OUT(image, size);
  *size = PaletteBytes(image->palette.size());
  return Ok;
}
Status GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size) {
  TW_GP_IMAGE_OUT(image, palette);
  if (size < PaletteBytes(image->palette.size())) return InvalidParameter;
  palette->Flags = image->paletteFlags;
  palette->Count = static_cast<std::uint32_t>(image->palette.size());
  ARGB* entries = palette->Entries;
  std::copy(image->palette.begin(), image->palette.end(), entries);
  return Ok;
}
Status GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  TW_GP_IMAGE_OUT(image, palette);
  // An index takes one byte, so more than 256 entries could never be reached.
  if (palette->Count == 0 || palette->Count > 256) return InvalidParameter;
  const ARGB* entries = palette->Entries;
  // An indexed bitmap keeps its indices: they show the new palette's colours. (An image read without a
  // palette, such as a grey one, has no indices to keep.)
  const bool indexed =
      IsIndexedPixelFormat(image->pixelFormat) && !image->palette.empty() && !image->metafile && !image->lock;
  // Must run before the palette changes: if the plane has to be rebuilt, the present colours can
  // be matched only against the palette they were painted with.
  if (indexed) IndexPlaneOf(image);
  image->palette.assign(entries, entries + palette->Count);
  image->paletteFlags = palette->Flags;
  if (indexed) ShowIndexPlane(image, image->image.rect());
  return Ok;
}

// Frames

Status GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count) {
  TW_GP_IMAGE_OUT(image, count);
  *count = 1;
  return Ok;
}
Status GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, std::uint32_t count) {
  TW_GP_IMAGE_OUT(image, dimensionIDs);
  if (count != 1) return InvalidParameter;
  // There is one dimension, so the caller's array needs a single place, and the count has to say
  // exactly that.
  dimensionIDs[0] = image->frameDimension;
  return Ok;
}
Status GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, std::uint32_t* count) {
  TW_GP_IMAGE_OUT(image, count);
  if (dimensionID == nullptr || !(*dimensionID == image->frameDimension)) return InvalidParameter;
  *count = image->frameCount;
  return Ok;
}
Status GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, std::uint32_t frameIndex) {
  TW_GP_CHECK();
  if (image == nullptr || dimensionID == nullptr || !(*dimensionID == image->frameDimension) ||
      frameIndex >= image->frameCount)
    return InvalidParameter;
  // Another frame replaces the pixels, so it is refused while a painter or a lock refers to them.
  if (image->painters > 0 || image->lock) return ObjectBusy;
  if (!image->source) return Ok;  // one frame, already shown
  QBuffer buf;
  // A new reader starts from the kept bytes on each call, so going back to an earlier frame works
  // like going forward.
  buf.setData(*image->source);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  // Readers that cannot jump (GIF) decode the frames before it, which also builds an animation's frame.
  if (!reader.jumpToImage(static_cast<int>(frameIndex)))
    for (std::uint32_t i = 0; i < frameIndex; ++i)
      if (reader.read().isNull()) return GenericError;
  // After a jump or after the discarded reads this is the wanted frame: for index 2 the loop has
  // thrown away frames 0 and 1. The image is untouched until the frame has decoded, so a failure
  // leaves the old one in place.
  const QImage frame = reader.read();
  if (frame.isNull()) return GenericError;
  // TakeFrame rebuilds the flags from one frame, while the image goes on reporting those it was
  // loaded with.
  const std::uint32_t flags = image->flags;
  TakeFrame(image, frame);
  image->flags = flags;
  image->activeFrame = frameIndex;
  return Ok;
}

// Property items: laid out as GDI+ does, the items first, then their values.

namespace {
// The pointer leads into the image's vector and is good only until a property is added or removed.
const GpImage::Property* FindProperty(const GpImage* image, std::uint32_t id) {
  for (const auto& p : image->properties)
    if (p.id == id) return &p;
  return nullptr;
}
std::uint32_t ItemBytes(const GpImage::Property& p) {
  return static_cast<std::uint32_t>(sizeof(PropertyItem) + p.value.size());
}
// `value` is where the bytes go, and the item points there, so items and bytes must stay in the
// same caller buffer. An empty value gets a null pointer and writes nothing.
void WriteItem(const GpImage::Property& p, PropertyItem* item, std::byte* value) {
  item->id = p.id;
  item->length = static_cast<std::uint32_t>(p.value.size());
  item->type_ = p.type;
  item->value = p.value.isEmpty() ? nullptr : value;
  if (!p.value.isEmpty()) std::memcpy(value, p.value.constData(), static_cast<std::size_t>(p.value.size()));
}
}  // namespace

Status GdipGetPropertyCount(GpImage* image, std::uint32_t* count) {
  TW_GP_IMAGE_OUT(image, count);
  *count = static_cast<std::uint32_t>(image->properties.size());
  return Ok;
}
Status GdipGetPropertyIdList(GpImage* image, std::uint32_t count, std::uint32_t* list) {
  TW_GP_IMAGE_OUT(image, list);
  // The count must match exactly, not merely be large enough, so a caller that asked for it before
  // a property was added or removed is told.
  if (count != image->properties.size()) return InvalidParameter;
  for (std::uint32_t i = 0; i < count; ++i) list[i] = image->properties[i].id;
  return Ok;
}
Status GdipGetPropertyItemSize(GpImage* image, std::uint32_t propId, std::uint32_t* size) {
  TW_GP_IMAGE_OUT(image, size);
  *size = 0;
  const auto* p = FindProperty(image, propId);
  if (p == nullptr) return PropertyNotFound;
  *size = ItemBytes(*p);
  return Ok;
}
Status GdipGetPropertyItem(GpImage* image, std::uint32_t propId, std::uint32_t size, PropertyItem* buffer) {
  TW_GP_IMAGE_OUT(image, buffer);
  const auto* p = FindProperty(image, propId);
  if (p == nullptr) return PropertyNotFound;
  if (size < ItemBytes(*p)) return InvalidParameter;
  // The value follows its item directly; ItemBytes counts both, and the size test above covers the
  // whole write.
  WriteItem(*p, buffer, reinterpret_cast<std::byte*>(buffer + 1));
  return Ok;
}
Status GdipGetPropertySize(GpImage* image, std::uint32_t* totalBufferSize, std::uint32_t* numProperties) {
  TW_GP_CHECK();
  if (image == nullptr || totalBufferSize == nullptr || numProperties == nullptr) return InvalidParameter;
  std::uint32_t total = 0;
  for (const auto& p : image->properties) total += ItemBytes(p);
  *totalBufferSize = total;
  *numProperties = static_cast<std::uint32_t>(image->properties.size());
  return Ok;
}
Status GdipGetAllPropertyItems(GpImage* image, std::uint32_t totalBufferSize, std::uint32_t numProperties,
                               PropertyItem* allItems) {
  TW_GP_IMAGE_OUT(image, allItems);
  std::uint32_t total = 0;
  for (const auto& p : image->properties) total += ItemBytes(p);
  // The number of items fixes where the values begin, so it must be exact, whereas the buffer may
  // be larger than needed.
  if (numProperties != image->properties.size() || totalBufferSize < total) return InvalidParameter;
  // The layout is all items first, then the values packed one behind the other. Two items with
  // values of 4 and 8 bytes have them at offsets 0 and 4 of the value area.
  auto* value = reinterpret_cast<std::byte*>(allItems + numProperties);
  for (std::uint32_t i = 0; i < numProperties; ++i) {
    WriteItem(image->properties[i], allItems + i, value);
    value += image->properties[i].value.size();
  }
  return Ok;
}
Status GdipRemovePropertyItem(GpImage* image, std::uint32_t propId) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  auto& ps = image->properties;
  const auto it = std::find_if(ps.begin(), ps.end(), [&](const auto& p) { return p.id == propId; });
  if (it == ps.end()) return PropertyNotFound;
  ps.erase(it);
  return Ok;
}
Status GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  TW_GP_IMAGE_OUT(image, item);
  constexpr std::uint16_t kTypes[] = {PropertyTagType::Byte,     PropertyTagType::ASCII,    PropertyTagType::Short,
                                      PropertyTagType::Long,     PropertyTagType::Rational, PropertyTagType::Undefined,
                                      PropertyTagType::SLong,    PropertyTagType::SRational};
  if (std::find(std::begin(kTypes), std::end(kTypes), item->type_) == std::end(kTypes)) return InvalidParameter;
  // A null value is fine for an empty item; with a length it would be read from.
  if (item->length > 0 && item->value == nullptr) return InvalidParameter;
  // Values above 16 MiB are refused before any copy is made.
  if (item->length > (1u << 24)) return ValueOverflow;
  SetProperty(image, {item->id, item->type_,
                      QByteArray(static_cast<const char*>(item->value), static_cast<qsizetype>(item->length))});
  return Ok;
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color) {
  TW_GP_IMAGE_OUT(bitmap, color);
  if (!bitmap->image.valid(x, y)) return InvalidParameter;
  const QRgb held = bitmap->image.pixel(x, y);
  // Callers get straight colours. On a premultiplied bitmap they are computed back, so at low
  // alpha the answer can differ slightly from what was drawn.
  const QRgb px = HoldsStraightAlpha(bitmap->image) ? held : qUnpremultiply(held);
  *color = NewGPColor(qAlpha(px), qRed(px), qGreen(px), qBlue(px));
  return Ok;
}
// The part handed out in the asked format. An indexed format gives indices into the bitmap's own palette when
// the bitmap is indexed and its palette fits the format, else into the format's standard palette.
Status GdipBitmapLockBits(GpBitmap* bitmap, const TGPRect* rect, std::uint32_t flags, PixelFormat format,
                          BitmapData* data) {
  TW_GP_CHECK();
  if (bitmap == nullptr || data == nullptr || (flags & (ImageLockMode::Read | ImageLockMode::Write)) == 0)
    return InvalidParameter;
  // One lock at a time, whatever its area: the bitmap has a single slot to remember it in.
  if (bitmap->lock) return WrongState;
  const QRect whole(QPoint(), bitmap->image.size());
  const QRect part = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : whole;
  // The part must lie within the bitmap; like the area copy, a lock is not clipped.
  if (part.isEmpty() || !whole.contains(part)) return InvalidParameter;
  if (CallerPixelBits(format) == 0) return NotImplemented;
  GpImage::Lock lock;
  lock.rect = part;
  lock.mode = flags;
  lock.format = format;
  if (IsIndexedPixelFormat(format)) {
    // The palette has to be addressable in the asked depth. A 16-colour bitmap locked at four bits
    // fits 1 << 4 and gives its own indices; locked at one bit it does not fit 2, and its colours
    // are matched to the standard palette.
    lock.bitmapPalette = IsIndexedPixelFormat(bitmap->pixelFormat) && !bitmap->palette.empty() &&
                         bitmap->palette.size() <= (std::size_t{1} << CallerPixelBits(format));
    // A copy kept in the lock, so unlocking reads the indices against the same palette even if the
    // bitmap's palette is set in between.
    lock.palette = lock.bitmapPalette ? bitmap->palette : DefaultPalette(format);
  }
  if (flags & ImageLockMode::UserInputBuffer) {
    // The caller's stride may be negative, so its absolute value is compared with the bytes a row
    // needs.
    if (data->Scan0 == nullptr || std::abs(static_cast<std::int64_t>(data->Stride)) < CallerRowBytes(format, part.width()))
      return InvalidParameter;
    lock.scan0 = static_cast<std::uint8_t*>(data->Scan0);
    lock.stride = data->Stride;
  } else {
    lock.stride = CallerStride(format, part.width());
    try {
      // Zero-filled, because a lock without the read flag gets no pixels. Unlocking writes the
      // whole part back, so whoever locks for writing only has to fill all of it.
      lock.own.assign(static_cast<std::size_t>(lock.stride) * static_cast<std::size_t>(part.height()), 0);
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
    lock.scan0 = lock.own.data();
  }
  if (flags & ImageLockMode::Read) {
    // Tells the packing which form the stored pixels have, as it must convert them when the asked
    // format is of the other form.
    const bool straight = HoldsStraightAlpha(bitmap->image);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(part.width()));
    // Fetched once before the rows: the call may rebuild the whole plane.
    const QImage* plane = lock.bitmapPalette ? &IndexPlaneOf(bitmap) : nullptr;
    for (int y = 0; y < part.height(); ++y) {
      std::uint8_t* row = lock.scan0 + static_cast<std::ptrdiff_t>(y) * lock.stride;
      const auto* px = reinterpret_cast<const QRgb*>(bitmap->image.constScanLine(part.y() + y)) + part.x();
      if (!IsIndexedPixelFormat(format)) {
        PackColors(px, format, part.width(), row, straight);
        continue;
      }
      if (plane != nullptr)
        std::memcpy(indices.data(), plane->constScanLine(part.y() + y) + part.x(), indices.size());
      else
        for (int x = 0; x < part.width(); ++x)
          indices[x] = NearestPaletteIndex(lock.palette, straight ? qPremultiply(px[x]) : px[x]);
      PackIndices(indices.data(), format, part.width(), row);
    }
  }
  data->Width = static_cast<std::uint32_t>(part.width());
  data->Height = static_cast<std::uint32_t>(part.height());
  data->Stride = lock.stride;
  data->PixelFormat = format;
  data->Scan0 = lock.scan0;
  // Moved and not copied, since `Scan0`, already given to the caller, may point into the lock's
  // own buffer.
  bitmap->lock = std::move(lock);
  return Ok;
}
Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  TW_GP_CHECK();
  if (bitmap == nullptr || data == nullptr) return InvalidParameter;
  if (!bitmap->lock) return WrongState;
  // Taken out of the bitmap before anything else, so the lock is gone on every path from here. The
  // local object keeps its buffer alive while the rows below are read from it.
  const GpImage::Lock lock = std::move(*bitmap->lock);
  bitmap->lock.reset();
  // A lock for reading only has nothing to bring back, and any changes the caller made in the
  // buffer are dropped. From `data` no field is read; the lock's own record says where the rows
  // are.
  if (!(lock.mode & ImageLockMode::Write)) return Ok;
  const QRect& part = lock.rect;
  if (lock.bitmapPalette) {
    // The bitmap's own indices: written into its index plane, which then shows them.
    QImage& plane = IndexPlaneOf(bitmap);
    // Only the locked part is replaced. IndexPlaneOf has made the plane current first, so the
    // indices around the part keep their values.
    for (int y = 0; y < part.height(); ++y)
      UnpackIndices(lock.scan0 + static_cast<std::ptrdiff_t>(y) * lock.stride, lock.format, part.width(),
                    plane.scanLine(part.y() + y) + part.x());
    ShowIndexPlane(bitmap, part);
    return Ok;
  }
  // Colours in a straight-alpha layout, written to a bitmap of a straight-alpha format, are the caller's to keep.
  const bool keep =
      StoreFormat(lock.format) == QImage::Format_ARGB32 && StoreFormat(bitmap->pixelFormat) == QImage::Format_ARGB32;
  std::vector<QRgb> colours(keep ? part.width() : 0);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(part.width()));
  for (int y = 0; y < part.height(); ++y) {
    const std::uint8_t* row = lock.scan0 + static_cast<std::ptrdiff_t>(y) * lock.stride;
    // Asked again for each row, together with the row's address, as the pixel storage may change
    // while rows are stored.
    const bool straight = HoldsStraightAlpha(bitmap->image);
    auto* px = reinterpret_cast<QRgb*>(bitmap->image.scanLine(part.y() + y)) + part.x();
    if (keep) {
      UnpackColors(row, lock.format, part.width(), colours.data(), true);
      // Passes coordinates and not `px`, because the call may turn the bitmap to straight pixels
      // and thereby replace its storage; it finds the row itself.
      PutStraightColors(bitmap, part.x(), part.y() + y, colours.data(), part.width());
      continue;
    }
    if (!IsIndexedPixelFormat(lock.format)) {
      UnpackColors(row, lock.format, part.width(), px, straight);
      continue;
    }
    UnpackIndices(row, lock.format, part.width(), indices.data());
    for (int x = 0; x < part.width(); ++x) {
      // The palette may have fewer entries than the depth allows, so an index beyond it becomes
      // transparent black, as in ShowIndexPlane.
      const QRgb c = indices[x] < lock.palette.size() ? lock.palette[indices[x]] : 0;  // QRgb and ARGB share a layout
      px[x] = straight ? c : qPremultiply(c);
    }
  }
  return Ok;
}
Status GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color) {
  TW_GP_CHECK();
  if (bitmap == nullptr || !bitmap->image.valid(x, y)) return InvalidParameter;
  // Splits the colour by its bytes: 0x80FF0000 is alpha 128 and red 255. It goes through
  // PutStraightColors, so a bitmap of a straight-alpha format returns exactly this colour later.
  const QRgb px = qRgba((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24);
  PutStraightColors(bitmap, x, y, &px, 1);
  return Ok;
}
Status GdipBitmapSetResolution(GpBitmap* bitmap, Single dpiX, Single dpiY) {
  TW_GP_CHECK();
  if (bitmap == nullptr || dpiX <= 0 || dpiY <= 0) return InvalidParameter;
  // Changes only the recorded resolution. The pixels stay, but the natural size at which
  // GdipDrawImage draws them follows: twice the dpi halves it.
  bitmap->dpiX = dpiX;
  bitmap->dpiY = dpiY;
  return Ok;
}

Status GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size) {
  TW_GP_CHECK();
  if (count == nullptr || size == nullptr) return InvalidParameter;
  // Counts only what can be written at present. GdipGetImageEncoders counts the same way, so the
  // two answers can be used as a pair.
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
  // The count must be exactly the one GdipGetImageEncodersSize gave, while the buffer may be
  // larger.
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

// The source part of an image; where it reaches beyond the image the attributes' wrap mode fills it in.
QImage SourcePart(const QImage& held, const QRect& src, const GpImageAttributes* a) {
  // Without attributes or with the part inside the image a plain copy is enough, and Qt fills
  // anything outside with transparent pixels. A null image leaves here too, since its width of 0
  // would divide by zero below.
  if (a == nullptr || held.rect().contains(src) || held.isNull()) return held.copy(src);
  const QImage img = held.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // as the part is made
  QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
  const int w = img.width(), h = img.height();
  const QRgb outside = qPremultiply(a->wrapColor);
  const bool flipX = a->wrap == WrapModeTileFlipX || a->wrap == WrapModeTileFlipXY;
  const bool flipY = a->wrap == WrapModeTileFlipY || a->wrap == WrapModeTileFlipXY;
  // The pixel of the image that stands at `v` along a side of `n` pixels: its tile, then its place in the tile.
  auto wrapped = [](int v, int n, bool flip) {
    // Rounds towards minus infinity, which plain division does not do for negatives. With n = 10,
    // v = -1 gives tile -1 and place 9, v = -11 gives tile -2 and place 9, and v = 12 gives tile 1
    // and place 2.
    const int tile = v >= 0 ? v / n : -((-v - 1) / n) - 1;
    const int at = v - tile * n;
    // Every odd tile is mirrored, negative ones included: place 2 in tile 1 reads pixel 7 of 10,
    // so neighbouring tiles meet in the same pixel.
    return flip && (tile & 1) ? n - 1 - at : at;
  };
  for (int y = 0; y < src.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const int sy = src.y() + y;
    for (int x = 0; x < src.width(); ++x) {
      const int sx = src.x() + x;
      if (a->wrap == WrapModeClamp)
        line[x] = img.rect().contains(sx, sy) ? img.pixel(sx, sy) : outside;
      else
        line[x] = img.pixel(wrapped(sx, w, flipX), wrapped(sy, h, flipY));
    }
  }
  return out;
}

// Draws the source part `src` of the image (pixels) through `onto`, which maps the part's own pixel space
// (0, 0, src width, src height) into world space, with the attributes' adjustments.
Status DrawImageThrough(GpGraphics* g, GpImage* image, const QRectF& src, const QTransform& onto,
                        const GpImageAttributes* attributes) {
  if (g == nullptr || image == nullptr) return InvalidParameter;
  if (src.width() <= 0 || src.height() <= 0) return InvalidParameter;
  g->Prepare();
  // Qt applies the left factor first: from the part's pixels into the world, then through the
  // world transform.
  g->painter->setTransform(onto * g->world);
  if (attributes) {
    // The adjustments work on whole pixels, so the part is widened to the pixels it touches. For x
    // = 0.5 and width 3 that is 0 to 4, and the drawing below starts 0.5 into it, so the fraction
    // is kept.
    const QRect whole = src.toAlignedRect();
    const QImage part = AdjustedImage(SourcePart(image->image, whole, attributes), attributes);
    g->painter->drawImage(QRectF(QPointF(), src.size()), part,
                          QRectF(src.topLeft() - QPointF(whole.topLeft()), src.size()));
  } else {
    g->painter->drawImage(QRectF(QPointF(), src.size()), image->image, src);
  }
  // Puts back the transform that other drawing calls on this painter expect.
  g->painter->setTransform(g->DeviceTransform());
  return Ok;
}

// The part's pixel space onto a destination rectangle.
QTransform OntoRect(const QRectF& dst, const QSizeF& src) {
  // A 10-pixel part onto a width of 20 scales by 2. A negative destination width or height gives a
  // negative scale and so a mirrored picture. The source size must not be 0, which the callers
  // check first.
  return QTransform(dst.width() / src.width(), 0, 0, dst.height() / src.height(), dst.x(), dst.y());
}
// The part's pixel space onto a parallelogram (upper-left, upper-right, lower-left corners).
QTransform OntoPoints(const TGPPointF* p, const QSizeF& src) {
  // The matrix takes the unit square to the parallelogram, so the part is first scaled to size 1
  // by 1. The fourth corner follows from the three: upper-right plus lower-left minus upper-left.
  const QTransform onto(p[1].X - p[0].X, p[1].Y - p[0].Y, p[2].X - p[0].X, p[2].Y - p[0].Y, p[0].X, p[0].Y);
  return QTransform::fromScale(1 / src.width(), 1 / src.height()) * onto;
}

// An image's natural size in world units: its physical size (pixels at its own resolution) in the device's pixels.
QSizeF NaturalSize(const GpGraphics* g, const GpImage* image, const QSizeF& pixels) {
  // A picture 300 pixels wide at 300 dpi is one inch, so on a 96 dpi device it is 96 wide. The
  // graphics pointer may still be null here, because the callers compute the size before
  // DrawImageThrough refuses it.
  const qreal dpiX = g ? g->dpiX : 96, dpiY = g ? g->dpiY : 96;
  return {pixels.width() * dpiX / image->dpiX, pixels.height() * dpiY / image->dpiY};
}

// A source rectangle given in a physical unit, in the image's pixels: its own resolution converts the unit. False
// for the units that have no size on an image (world, display).
bool SourceInPixels(const GpImage* image, Unit unit, QRectF& src) {
  if (unit == UnitPixel) return true;
  // The physical units lie side by side from point to millimetre, so one range test separates them
  // from world and display.
  if (unit < UnitPoint || unit > UnitMillimeter) return false;
  const qreal kx = PixelsPerUnit(unit, image->dpiX), ky = PixelsPerUnit(unit, image->dpiY);
  src = QRectF(src.x() * kx, src.y() * ky, src.width() * kx, src.height() * ky);
  return true;
}

Status DrawImagePart(GpGraphics* g, GpImage* image, const QRectF& dst, const QRectF& src,
                     const GpImageAttributes* attributes) {
  // Tested here although DrawImageThrough tests it again, because OntoRect divides by the size
  // before that call is entered.
  if (src.width() <= 0 || src.height() <= 0) return InvalidParameter;
  return DrawImageThrough(g, image, src, OntoRect(dst, src.size()), attributes);
}
}  // namespace

Status GdipDrawImage(GpGraphics* g, GpImage* image, Single x, Single y) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  const QRectF src(QPointF(), image->image.size());
  return DrawImagePart(g, image, QRectF(QPointF(x, y), NaturalSize(g, image, src.size())), src, nullptr);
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
Status GdipDrawImagePointRect(GpGraphics* g, GpImage* image, Single x, Single y, Single sx, Single sy, Single sw,
                              Single sh, Unit srcUnit) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  QRectF src(sx, sy, sw, sh);
  // Rewrites `src` into pixels, so the natural size in the next line is computed from the
  // converted part.
  if (!SourceInPixels(image, srcUnit, src)) return NotImplemented;
  return DrawImagePart(g, image, QRectF(QPointF(x, y), NaturalSize(g, image, src.size())), src, nullptr);
}
Status GdipDrawImagePointRectI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t sx,
                               std::int32_t sy, std::int32_t sw, std::int32_t sh, Unit srcUnit) {
  return GdipDrawImagePointRect(g, image, x, y, sx, sy, sw, sh, srcUnit);
}
Status GdipDrawImageRectRect(GpGraphics* g, GpImage* image, Single dx, Single dy, Single dw, Single dh, Single sx,
                             Single sy, Single sw, Single sh, Unit srcUnit, const GpImageAttributes* attributes,
                             ImageAbort callback, void* callbackData) {
  TW_GP_CHECK();
  if (g == nullptr || image == nullptr) return InvalidParameter;
  QRectF src(sx, sy, sw, sh);
  if (!SourceInPixels(image, srcUnit, src)) return NotImplemented;
  // Asked once, after the arguments have been found good and before anything is drawn.
  if (callback && callback(callbackData)) return Aborted;
  return DrawImagePart(g, image, QRectF(dx, dy, dw, dh), src, attributes);
}
Status GdipDrawImageRectRectI(GpGraphics* g, GpImage* image, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                              std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                              Unit srcUnit, const GpImageAttributes* attributes, ImageAbort callback,
                              void* callbackData) {
  return GdipDrawImageRectRect(g, image, dx, dy, dw, dh, sx, sy, sw, sh, srcUnit, attributes, callback,
                               callbackData);
}

Status GdipDrawImagePointsRect(GpGraphics* g, GpImage* image, const TGPPointF* points, std::int32_t count, Single sx,
                               Single sy, Single sw, Single sh, Unit srcUnit, const GpImageAttributes* attributes,
                               ImageAbort callback, void* callbackData) {
  TW_GP_CHECK();
  if (g == nullptr || image == nullptr || points == nullptr || (count != 3 && count != 4)) return InvalidParameter;
  QRectF src(sx, sy, sw, sh);
  // Four points are a known form that is not drawn here, so they answer NotImplemented, whereas
  // other counts were already refused as invalid.
  if (count == 4 || !SourceInPixels(image, srcUnit, src)) return NotImplemented;
  if (callback && callback(callbackData)) return Aborted;
  // OntoPoints divides by the source's size, so an empty one has to stop here.
  if (src.isEmpty()) return InvalidParameter;
  return DrawImageThrough(g, image, src, OntoPoints(points, src.size()), attributes);
}
Status GdipDrawImagePointsRectI(GpGraphics* g, GpImage* image, const TGPPoint* points, std::int32_t count,
                                std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Unit srcUnit,
                                const GpImageAttributes* attributes, ImageAbort callback, void* callbackData) {
  // The local array has four places, so other counts must not reach the loop. Passing a null point
  // list lets the floating-point form give its usual InvalidParameter.
  if (points == nullptr || count < 0 || count > 4)
    return GdipDrawImagePointsRect(g, image, nullptr, count, sx, sy, sw, sh, srcUnit, attributes, callback,
                                   callbackData);
  TGPPointF f[4];
  for (std::int32_t i = 0; i < count; ++i) f[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipDrawImagePointsRect(g, image, f, count, sx, sy, sw, sh, srcUnit, attributes, callback, callbackData);
}

Status GdipDrawImagePoints(GpGraphics* g, GpImage* image, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (image == nullptr) return InvalidParameter;
  return GdipDrawImagePointsRect(g, image, points, count, 0, 0, Single(image->image.width()),
                                 Single(image->image.height()), UnitPixel, nullptr, nullptr, nullptr);
}
Status GdipDrawImagePointsI(GpGraphics* g, GpImage* image, const TGPPoint* points, std::int32_t count) {
  if (points == nullptr || count < 0 || count > 4) return GdipDrawImagePoints(g, image, nullptr, count);
  TGPPointF f[4];
  for (std::int32_t i = 0; i < count; ++i) f[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipDrawImagePoints(g, image, f, count);
}

// Cached bitmaps

Status GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics, GpCachedBitmap** cached) {
  TW_GP_CHECK();
  if (cached == nullptr) return InvalidParameter;
  *cached = nullptr;
  if (bitmap == nullptr || graphics == nullptr) return InvalidParameter;
  *cached = new GpCachedBitmap{PremultipliedCopy(bitmap->image)};
  return Ok;
}
Status GdipDeleteCachedBitmap(GpCachedBitmap* cached) {
  TW_GP_CHECK();
  if (cached == nullptr) return InvalidParameter;
  delete cached;
  return Ok;
}
// The pixels land 1:1 on whole device pixels; a world transform that turns or scales cannot keep them so.
Status GdipDrawCachedBitmap(GpGraphics* g, GpCachedBitmap* cached, std::int32_t x, std::int32_t y) {
  TW_GP_CHECK();
  if (g == nullptr || cached == nullptr) return InvalidParameter;
  // Only the identity and plain shifts pass; any other transform would force the pixels to be
  // resampled.
  if (g->world.type() > QTransform::TxTranslate) return WrongState;
  g->Prepare();
  // The shift is rounded to whole pixels and then drawn with no transform at all, so x = 5 under a
  // shift of 10.6 lands at 16 and each pixel is copied unchanged.
  const QPoint at(x + static_cast<int>(std::lround(g->world.dx())), y + static_cast<int>(std::lround(g->world.dy())));
  g->painter->setTransform(QTransform());
  g->painter->drawImage(at, cached->image);
  g->painter->setTransform(g->DeviceTransform());
  return Ok;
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

// Each call works on the adjustments of one kind (default, bitmap, brush, pen, text), which from then on no
// longer follows the default kind's.
namespace {
// Even a call that switches something off marks the kind as used. For that reason the setters
// below check their own arguments before they come here: a refused call must not cut the kind
// loose from the default.
GpImageAttributes::Adjustments* KindOf(GpImageAttributes* a, ColorAdjustType type) {
  if (a == nullptr || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return nullptr;
  auto& k = a->kinds[type];
  k.used = true;
  return &k;
}
}  // namespace

// Declares `k` in the surrounding function and returns from it on a bad kind, so it can stand only
// once in a body and not behind an unbraced `if`.
#define TW_GP_KIND(k, attributes, type)  \
  TW_GP_CHECK();                         \
  auto* k = KindOf((attributes), (type)); \
  if (k == nullptr) return InvalidParameter

Status GdipSetImageAttributesToIdentity(GpImageAttributes* a, ColorAdjustType type) {
  TW_GP_KIND(k, a, type);
  // Clears the matrices only; gamma, threshold, keys and the rest stay. As the kind is now in use,
  // it has no matrix even when the default kind has one.
  k->matrix.reset();
  k->grayMatrix.reset();
  k->matrixFlags = ColorMatrixFlagsDefault;
  return Ok;
}
// Back to following the default kind (the default kind: no adjustments); the wrap mode stays.
Status GdipResetImageAttributes(GpImageAttributes* a, ColorAdjustType type) {
  // KindOf has just marked the kind as used; the assignment below clears that mark together with
  // every adjustment.
  TW_GP_KIND(k, a, type);
  *k = {};
  return Ok;
}
Status GdipSetImageAttributesColorMatrix(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                         const ColorMatrix* matrix, const ColorMatrix* grayMatrix,
                                         ColorMatrixFlags flags) {
  TW_GP_CHECK();
  if (enable && (matrix == nullptr || flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray ||
                 (flags == ColorMatrixFlagsAltGray && grayMatrix == nullptr)))
    return InvalidParameter;
  TW_GP_KIND(k, a, type);
  // The old matrices go first in either case, so disabling ends here and enabling never mixes a
  // new colour matrix with an older grey one.
  k->matrix.reset();
  k->grayMatrix.reset();
  k->matrixFlags = ColorMatrixFlagsDefault;
  if (enable) {
    k->matrix = *matrix;
    // The grey matrix is kept only for the flag that uses it; with any other flag it is ignored,
    // even if given.
    if (flags == ColorMatrixFlagsAltGray) k->grayMatrix = *grayMatrix;
    k->matrixFlags = flags;
  }
  return Ok;
}
Status GdipSetImageAttributesThreshold(GpImageAttributes* a, ColorAdjustType type, bool enable, Single threshold) {
  TW_GP_CHECK();
  // Written as a negated range, so that a NaN, for which every comparison is false, is refused as
  // well.
  if (enable && !(threshold >= 0 && threshold <= 1)) return InvalidParameter;
  TW_GP_KIND(k, a, type);
  if (enable)
    k->threshold = threshold;
  else
    k->threshold.reset();
  return Ok;
}
Status GdipSetImageAttributesGamma(GpImageAttributes* a, ColorAdjustType type, bool enable, Single gamma) {
  TW_GP_CHECK();
  if (enable && !(gamma > 0)) return InvalidParameter;
  TW_GP_KIND(k, a, type);
  if (enable)
    k->gamma = gamma;
  else
    k->gamma.reset();
  return Ok;
}
Status GdipSetImageAttributesNoOp(GpImageAttributes* a, ColorAdjustType type, bool enable) {
  TW_GP_KIND(k, a, type);
  // Suspends the kind's adjustments without erasing them: switching it off again brings them all
  // back into effect.
  k->noOp = enable;
  return Ok;
}
Status GdipSetImageAttributesColorKeys(GpImageAttributes* a, ColorAdjustType type, bool enable, ARGB low, ARGB high) {
  TW_GP_KIND(k, a, type);
  if (enable)
    k->colorKey = std::make_pair(low, high);
  else
    k->colorKey.reset();
  return Ok;
}
Status GdipSetImageAttributesOutputChannel(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                           ColorChannelFlags flags) {
  TW_GP_CHECK();
  // The "last" value stands for no channel, so it may be passed when switching the output channel
  // off but not when switching it on. This also keeps the channel usable as an index in
  // AdjustColor.
  if (a == nullptr || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount || flags < ColorChannelFlagsC ||
      flags > ColorChannelFlagsLast || (enable && flags == ColorChannelFlagsLast))
    return InvalidParameter;
  auto* k = KindOf(a, type);
  k->channel = flags;
  k->separate = enable;
  return Ok;
}
Status GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* a, ColorAdjustType type, bool enable,
                                                       const WCHAR*) {
  TW_GP_CHECK();
  if (a == nullptr || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return InvalidParameter;
  // Profiles are not supported, so there is none to remove and disabling succeeds. The kind is not
  // marked as used.
  return enable ? NotImplemented : Ok;
}
Status GdipSetImageAttributesRemapTable(GpImageAttributes* a, ColorAdjustType type, bool enable, std::uint32_t size,
                                        const ColorMap* map) {
  TW_GP_CHECK();
  if (enable && (map == nullptr || size == 0)) return InvalidParameter;
  TW_GP_KIND(k, a, type);
  if (enable)
    k->remap.assign(map, map + size);
  else
    k->remap.clear();
  return Ok;
}
Status GdipSetImageAttributesWrapMode(GpImageAttributes* a, WrapMode wrap, ARGB color, bool clamp) {
  TW_GP_CHECK();
  if (a == nullptr || wrap < WrapModeTile || wrap > WrapModeClamp) return InvalidParameter;
  // The wrap mode belongs to the attributes as a whole and not to a kind. SourcePart reads it when
  // a source rectangle reaches beyond the image, and uses the colour only in clamp mode.
  a->wrap = wrap;
  a->wrapColor = color;
  a->clamp = clamp;
  a->wrapChosen = true;
  return Ok;
}
Status GdipGetImageAttributesAdjustedPalette(GpImageAttributes* a, ColorPalette* palette, ColorAdjustType type) {
  TW_GP_CHECK();
  if (a == nullptr || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount || palette == nullptr ||
      palette->Count == 0)
    return InvalidParameter;
  const auto& k = a->For(type);
  if (k.noOp) return Ok;
  ARGB* entries = palette->Entries;
  // The entries are straight ARGB, which is what AdjustColor expects, and are replaced in place: a
  // second call on the same palette adjusts the adjusted colours again.
  for (std::uint32_t i = 0; i < palette->Count; ++i) entries[i] = AdjustColor(entries[i], k);
  return Ok;
}

}  // namespace tidewell::gdiplus
