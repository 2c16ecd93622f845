/*
 * Draws Windows metafiles by way of SVG. The leading bytes decide the kind, libemf2svg or libwmf
 * converts the file to SVG text in memory, and QSvgRenderer parses that text. Load does all this
 * once and keeps the renderer; Render and ToImage draw from it, and draw nothing while no picture
 * is loaded.
 */
#include "platform/ui/metafile_decoder.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace tidewell {

namespace {

// No bounds check: the caller must know that at + 4 bytes exist. The bytes D7 CD C6 9A read as
// 0x9AC6CDD7. Widening to uint32_t before the shift keeps a top byte of 0x80 or more out of the
// sign bit of an int.
uint32_t ReadLe32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t ReadLe16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

QByteArray EmfToSvg(std::span<const uint8_t> bytes) {
  generatorOptions options{};
  char ns[] = "";
  options.nameSpace = ns;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  size_t outLength = 0;
  // The converter takes a writable buffer; it gets its own copy.
  QByteArray copy(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  const int ok = emf2svg(copy.data(), static_cast<size_t>(copy.size()), &out, &outLength, &options);
  QByteArray svg;
  if (ok && out) svg = QByteArray(out, static_cast<qsizetype>(outLength));
  // The converter's buffer is ours to free, also after a failure; svg already holds its own copy,
  // and freeing null does nothing.
  std::free(out);
  return svg;
}

// Returns empty on failure; size is written only once the file has played through.
QByteArray WmfToSvg(std::span<const uint8_t> bytes, QSize& size) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return {};
  }
  QByteArray svg;
  // Must outlive wmf_mem_close, since libwmf reads from this buffer while scanning and playing.
  QByteArray copy(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) ==
      wmf_E_None) {
    wmfD_Rect bbox{};
    // The scan measures the drawn extent, which the display size below is worked out from.
    if (wmf_scan(api, 0, &bbox) == wmf_E_None) {
      wmf_svg_t* ddata = WMF_SVG_GetData(api);
      unsigned int w = 0, h = 0;
      if (wmf_display_size(api, &w, &h, 96, 96) == wmf_E_None && w > 0 && h > 0 && w <= 20000 && h <= 20000) {
        ddata->out = wmf_stream_create(api, nullptr);  // into memory
        // A placeable metafile keeps its frame (the drawn extent alone would be stretched over the picture).
        if (ReadLe32(bytes, 0) == 0x9AC6CDD7 && bytes.size() >= 22) {
          // Units per inch, with 1440 in place of a zero that would otherwise be divided by.
          const double inch = ReadLe16(bytes, 14) ? ReadLe16(bytes, 14) : 1440;
          // Converts a signed 16-bit coordinate to points: at 1440 units per inch, 2880 becomes
          // 144, and 0xFFFF counts as -1 rather than 65535.
          auto pt = [&](size_t at) { return static_cast<int16_t>(ReadLe16(bytes, at)) * 72.0 / inch; };
          bbox.TL.x = static_cast<float>(pt(6));
          bbox.TL.y = static_cast<float>(pt(8));
          bbox.BR.x = static_cast<float>(pt(10));
          bbox.BR.y = static_cast<float>(pt(12));
        }
        ddata->bbox = bbox;
        ddata->width = w;
        ddata->height = h;
        if (ddata->out && wmf_play(api, 0, &bbox) == wmf_E_None) {
          char* text = nullptr;
          unsigned long length = 0;
          // Destroying the memory stream hands over the text written to it, which is copied before
          // the API object goes.
          wmf_stream_destroy(api, ddata->out, &text, &length);
          ddata->out = nullptr;
          if (text) svg = QByteArray(text, static_cast<qsizetype>(length));
          size = QSize(static_cast<int>(w), static_cast<int>(h));
        }
      }
    }
    wmf_mem_close(api);
  }
  wmf_api_destroy(api);
  return svg;
}

}  // namespace

// Each size test stands before the reads it covers: the signature at offset 40 needs 44 bytes. A
// file starting with 01 00 00 00 but lacking that signature ends as None, because its second word
// is 0 and not 9. One starting 01 00 09 00 00 03 is Windows.
TMetafileKind MetafileKindOf(std::span<const uint8_t> b) {
  if (b.size() < 4) return TMetafileKind::None;
  const uint32_t v = ReadLe32(b, 0);
  if (v == 1 && b.size() >= 44 && ReadLe32(b, 40) == 0x464D4520) return TMetafileKind::Enhanced;
  if (v == 0x9AC6CDD7) return TMetafileKind::Windows;
  if (b.size() >= 6 && (ReadLe16(b, 0) == 1 || ReadLe16(b, 0) == 2) && ReadLe16(b, 2) == 9 &&
      (ReadLe16(b, 4) == 0x0100 || ReadLe16(b, 4) == 0x0300))
    return TMetafileKind::Windows;
  return TMetafileKind::None;
}

TMetafilePicture::TMetafilePicture() = default;
TMetafilePicture::~TMetafilePicture() = default;

bool TMetafilePicture::Load(std::span<const uint8_t> bytes) {
  // The old picture goes first, so a failed load leaves nothing of it to draw.
  FRenderer.reset();
  FSvg.clear();
  FSize = {};
  QSize size;
  switch (MetafileKindOf(bytes)) {
    case TMetafileKind::Enhanced: {
      FSvg = EmfToSvg(bytes);
      // The frame in device pixels: the header's bounds rectangle.
      if (bytes.size() >= 24) {
        const auto l = static_cast<int32_t>(ReadLe32(bytes, 8)), t = static_cast<int32_t>(ReadLe32(bytes, 12));
        const auto r = static_cast<int32_t>(ReadLe32(bytes, 16)), bo = static_cast<int32_t>(ReadLe32(bytes, 20));
        // Both edges belong to the rectangle: left 0 and right 99 make 100 pixels. Reversed bounds
        // leave size empty for the fallback below.
        if (r >= l && bo >= t) size = QSize(r - l + 1, bo - t + 1);
      }
      break;
    }
    case TMetafileKind::Windows:
      FSvg = WmfToSvg(bytes, size);
      break;
    case TMetafileKind::None:
      return false;
  }
  if (FSvg.isEmpty()) return false;
  auto renderer = std::make_unique<QSvgRenderer>(FSvg);
  if (!renderer->isValid()) return false;
  // An empty or oversized frame gives way to the size the SVG itself states; the picture is
  // refused if that is empty too.
  if (size.isEmpty() || size.width() > 20000 || size.height() > 20000) size = renderer->defaultSize();
  if (size.isEmpty()) return false;
  FSize = size;
  FRenderer = std::move(renderer);
  return true;
}

void TMetafilePicture::Render(QPainter& painter, const QRectF& target) const {
  if (FRenderer) FRenderer->render(&painter, target);
}

QImage TMetafilePicture::ToImage(QSize size, QColor background) const {
  if (!FRenderer || size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the fill is needed even for a transparent background.
  image.fill(background);
  QPainter p(&image);
  // The picture is stretched over the whole image, so the caller picks a size with the right
  // proportions.
  FRenderer->render(&p, QRectF(0, 0, size.width(), size.height()));
  return image;
}

}  // namespace tidewell
