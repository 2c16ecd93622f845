#pragma once

// The one EMF/WMF decoder of the program: an enhanced metafile is turned into SVG by libemf2svg, a Windows
// metafile (placeable or plain) by libwmf's SVG device, and Qt's SVG renderer draws the result at any size.
// Serves the HTML viewer's pictures and the graphics layer's TMetafile.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <memory>
#include <span>

class QPainter;
class QSvgRenderer;

namespace tidewell {

enum class TMetafileKind { None, Enhanced, Windows };
// By signature: " EMF" at offset 40 after a record type of 1; the placeable key 0x9AC6CDD7, or a plain header
// (type 1 or 2, header size 9, version 0x100 or 0x300).
TMetafileKind MetafileKindOf(std::span<const uint8_t> bytes);

class TMetafilePicture {
 public:
  TMetafilePicture();
  ~TMetafilePicture();
  TMetafilePicture(const TMetafilePicture&) = delete;
  TMetafilePicture& operator=(const TMetafilePicture&) = delete;

  // False when the bytes are no metafile or do not decode; the picture is then empty.
  bool Load(std::span<const uint8_t> bytes);
  bool Empty() const { return !FRenderer; }
  // The picture's own size in pixels.
  QSize Size() const { return FSize; }
  // Draws the picture stretched into the target.
  void Render(QPainter& painter, const QRectF& target) const;
  // The picture at a size over a background colour (transparent when the colour is).
  QImage ToImage(QSize size, QColor background) const;
  const QByteArray& Svg() const { return FSvg; }

 private:
  QByteArray FSvg;
  QSize FSize;
  std::unique_ptr<QSvgRenderer> FRenderer;
};

}  // namespace tidewell
