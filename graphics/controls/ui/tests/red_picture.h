#pragma once

// A picture that shows where it is drawn: the bytes of a small PNG of one colour, and how red the reddest pixel
// of a shot is.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <sstream>
#include <string>

namespace tidewell::test {

// A PNG of width x height pixels of one colour, as a stream a picture loads from.
inline std::stringstream PlainPngStream(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::stringstream(std::string(png.constData(), static_cast<size_t>(png.size())));
}

// A PNG of size x size red pixels.
inline std::stringstream RedPngStream(int size) {
  return PlainPngStream(size, size, QColor(255, 0, 0));
}

// How far the red of the reddest (nearly opaque) pixel in the area of the shot exceeds its green and blue.
inline int Reddest(const QImage& shot, const QRect& area) {
  int best = 0;
  const QRect within = area.intersected(shot.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.alpha() > 200) best = std::max(best, c.red() - std::max(c.green(), c.blue()));
    }
  return best;
}

}  // namespace tidewell::test
