// Brushes and pens of our flat layer, and how Qt paints with them.

#include <QLinearGradient>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <functional>

#include "graphics/gdiplus/flat_internal.h"

namespace tidewell::gdiplus {
namespace {

// 8 x 8 device-pixel patterns, one byte a row, the high bit on the left.
constexpr std::array<std::array<std::uint8_t, 8>, HatchStyleTotal> kHatches{{
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // 5 %
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10 %
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 20 %
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // 25 %
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 30 %
    {0xAA, 0x55, 0xAA, 0x54, 0xAA, 0x55, 0xAA, 0x45},  // 40 %
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 50 %
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},  // 60 %
    {0xF7, 0x5D, 0x7F, 0xD5, 0xF7, 0x5D, 0x7F, 0xD5},  // 70 %
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},  // 75 %
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},  // 80 %
    {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF},  // 90 %
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},  // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},  // dark upward diagonal
    {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},  // wide downward diagonal
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1},  // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // light vertical
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // narrow vertical
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},  // dark vertical
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // dark horizontal
    {0x00, 0x00, 0x88, 0x44, 0x22, 0x11, 0x00, 0x00},  // dashed downward diagonal
    {0x00, 0x00, 0x11, 0x22, 0x44, 0x88, 0x00, 0x00},  // dashed upward diagonal
    {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00},  // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},  // dashed vertical
    {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04},  // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},  // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},  // zig-zag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03},  // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},  // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},  // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},  // plaid
    {0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01},  // divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},  // dotted grid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},  // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},  // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},  // trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},  // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // small grid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},  // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // large checker board
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},  // outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},  // solid diamond
}};

// Gamma correction interpolates in linear light with this exponent.
constexpr double kGamma = 2.2;

// Blends two ARGB colours channel by channel, t = 0 giving a and t = 1 giving b. Alpha is blended
// linearly even with gamma on, since it is coverage and not light. Black to white at t = 0.5 gives
// 128 a channel without gamma (127.5 rounded) and 186 with it (255 * 0.5 ^ (1 / 2.2)).
ARGB Lerp(ARGB a, ARGB b, double t, bool gamma) {
  auto ch = [&](int shift, bool linear) {
    const double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    double v;
    if (linear) {
      v = 255.0 * std::pow((1 - t) * std::pow(x / 255.0, kGamma) + t * std::pow(y / 255.0, kGamma), 1 / kGamma);
    } else {
      v = x + (y - x) * t;
    }
    // Rounds before clamping, so that a t slightly outside 0 .. 1 or a rounding error in pow
    // cannot spill a channel into its neighbour's bits once it is shifted into place.
    return static_cast<ARGB>(std::clamp(std::lround(v), 0L, 255L)) << shift;
  };
  return ch(24, false) | ch(16, gamma) | ch(8, gamma) | ch(0, gamma);
}

// The colour stops of a gradient in blend space (0 .. 1), gamma samples included.
QGradientStops Stops(std::vector<std::pair<Single, ARGB>> stops, bool gamma) {
  QGradientStops out;
  if (stops.empty()) return out;
  // Callers may hold presets in any order, as SetPreset checks just the two ends. The sort has to
  // be stable: two stops at one position form a hard step, and swapping them would exchange the
  // colours on its two sides.
  std::stable_sort(stops.begin(), stops.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const qreal pos = std::clamp<qreal>(stops[i].first, 0, 1);
    // Qt interpolates straight between stops, so the gamma curve is approximated by 31 extra stops
    // in each gap. A plain two-colour gradient thus grows from 2 stops to 33, at positions 0,
    // 1/32, 2/32 and so on up to 1. The first stop has no gap before it.
    if (gamma && i > 0) {
      const qreal from = std::clamp<qreal>(stops[i - 1].first, 0, 1);
      constexpr int kSteps = 32;
      for (int k = 1; k < kSteps; ++k) {
        const double t = double(k) / kSteps;
        out.append({from + (pos - from) * t, ToQColor(Lerp(stops[i - 1].second, stops[i].second, t, true))});
      }
    }
    // The stop itself is added after the samples that lead up to it, which keeps the list
    // ascending. KeptApart and BlendTable both depend on that order.
    out.append({pos, ToQColor(stops[i].second)});
  }
  return out;
}

// A gradient keeps one colour stop per position (a later stop at the same position replaces the earlier), so
// a hard step, two stops at one position, would lose the colour that ends the part before it. Each stop that
// does not lie above the one before moves up by the smallest step a double keeps apart, far below a pixel's
// share of any gradient; a run pushed past 1 at the top moves down below it instead.
QGradientStops KeptApart(QGradientStops stops) {
  // Compares with the stop before it as already moved, so a run of equal positions fans out one
  // step at a time: 0.5, 0.5, 0.5 becomes 0.5 and the next two doubles above it. The target of 2
  // lets a run at the top pass 1 for the moment; the second loop brings it back.
  for (qsizetype i = 1; i < stops.size(); ++i)
    if (stops[i].first <= stops[i - 1].first) stops[i].first = std::nextafter(stops[i - 1].first, qreal(2));
  // Walks down from the last stop, whose ceiling is 1; each earlier stop's ceiling is the double
  // just below its successor. Two stops at 1 leave the first loop as 1 and a hair above 1, and end
  // here as a hair below 1 and exactly 1.
  for (qsizetype i = stops.size() - 1; i >= 0; --i) {
    const qreal top = i + 1 < stops.size() ? std::nextafter(stops[i + 1].first, qreal(-1)) : qreal(1);
    // The list is strictly ascending after the first loop, so once one stop fits under its ceiling
    // the ones before it fit too, and the walk can end.
    if (stops[i].first <= top) break;
    stops[i].first = top;
  }
  return stops;
}

// Colour stops of a blend between two colours (empty without a blend).
std::vector<std::pair<Single, ARGB>> BlendStops(const GpBrush& b, ARGB from, ARGB to) {
  // A factor of 0 gives `from` and 1 gives `to`. Factors are clamped here because SetBlend stores
  // them unchecked. Gamma is left off at this point; Stops applies it later between the colours
  // produced here, so the curve is not applied twice.
  std::vector<std::pair<Single, ARGB>> out;
  for (const auto& [pos, factor] : b.blend) out.emplace_back(pos, Lerp(from, to, std::clamp<Single>(factor, 0, 1), false));
  return out;
}

// Presets win over a blend, and a blend over the plain pair of colours. SetPreset, SetBlend and
// SetShapedBlend each empty the other list, so at most one of them is filled and the last setter
// called decides.
std::vector<std::pair<Single, ARGB>> LinearStops(const GpBrush& b) {
  if (!b.preset.empty()) return b.preset;
  if (!b.blend.empty()) return BlendStops(b, b.c1, b.c2);
  return {{0.f, b.c1}, {1.f, b.c2}};
}

// Blend space of a path gradient: 0 on the outline, 1 at the centre. Focus scales shrink the blend towards the
// outline: inside the outline scaled by them about the centre the last colour holds (one scale for both
// directions: their mean).
std::vector<std::pair<Single, ARGB>> PathStops(const GpBrush& b, ARGB surround) {
  std::vector<std::pair<Single, ARGB>> stops;
  if (!b.preset.empty()) {
    stops = b.preset;
  } else if (!b.blend.empty()) {
    stops = BlendStops(b, surround, b.centreColor);
  } else {
    stops = {{0.f, surround}, {1.f, b.centreColor}};
  }
  // The setter stores the focus scales unchecked, so the mean is clamped here. Scales of 0.5 and
  // 0.3 give 0.4.
  const Single focus = std::clamp<Single>((b.focusX + b.focusY) / 2, 0, 1);
  if (focus > 0 && !stops.empty()) {
    // With a focus of 0.4 the blend is squeezed into 0 .. 0.6, and the stop added at 1 repeats the
    // last colour, so 0.6 .. 1 is flat. A focus of 1 moves all the old stops to 0 and leaves the
    // last colour over the whole shape.
    for (auto& stop : stops) stop.first *= 1 - focus;
    stops.emplace_back(1.f, stops.back().second);
  }
  return stops;
}

// A linear gradient changes along one line only, so the flip modes need no telling apart by axis:
// each becomes a reflection, where every second repeat runs backwards.
QGradient::Spread SpreadOf(WrapMode w) {
  switch (w) {
    case WrapModeTile: return QGradient::RepeatSpread;
    case WrapModeClamp: return QGradient::PadSpread;
    default: return QGradient::ReflectSpread;
  }
}

// Qt's texture brush can only repeat a picture as it is, so a flipping mode is built into the
// picture: it is doubled along each flipped axis and the second half mirrored. Columns 0 1 2 3
// become 0 1 2 3 3 2 1 0, which then tiles plainly. Clamp is returned unchanged too; BrushReach
// limits it to one copy.
QImage WrapTexture(const QImage& img, WrapMode w) {
  if (w == WrapModeTile || w == WrapModeClamp || img.isNull()) return img;
  const bool fx = w == WrapModeTileFlipX || w == WrapModeTileFlipXY;
  const bool fy = w == WrapModeTileFlipY || w == WrapModeTileFlipXY;
  QImage out(img.width() * (fx ? 2 : 1), img.height() * (fy ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // The new picture's pixels are uninitialised. Source mode overwrites them, alpha included, while
  // the default mode would blend translucent texture pixels with whatever the memory held.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, img);
  if (fx) p.drawImage(img.width(), 0, img.mirrored(true, false));
  if (fy) p.drawImage(0, img.height(), img.mirrored(false, true));
  // The quarter diagonal to the original is mirrored both ways, so that it continues both the
  // right-hand and the lower copy without a seam.
  if (fx && fy) p.drawImage(img.width(), img.height(), img.mirrored(true, true));
  return out;
}

// The gradient line through a rectangle at `angle` (degrees, clockwise): colour 1 on the line through the first
// corner, colour 2 on the line through the opposite one.
std::pair<QPointF, QPointF> GradientLine(const QRectF& r, qreal angle) {
  // Projects the four corners onto the direction and takes the largest distance from the centre as
  // half the line's length. A 200 x 100 rectangle at the origin gives (0, 50) to (200, 50) at 0
  // degrees. At 45 degrees half the length is (100 + 50) * 0.7071, about 106. With y pointing
  // down, positive angles turn clockwise.
  const qreal a = angle * M_PI / 180;
  const QPointF d(std::cos(a), std::sin(a));
  const QPointF c = r.center();
  qreal half = 0;
  for (QPointF corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
    const QPointF v = corner - c;
    half = std::max(half, std::abs(v.x() * d.x() + v.y() * d.y()));
  }
  return {c - d * half, c + d * half};
}

// 256 premultiplied colours along a blend (0 .. 1).
std::vector<QRgb> BlendTable(const QGradientStops& stops) {
  // Expects ascending stops. The index k only moves forward as t grows, so the table is built in a
  // single walk over both lists. Below the first stop its colour holds, above the last stop the
  // last one does, and with no stops the table is transparent.
  std::vector<QRgb> table(256);
  std::size_t k = 0;
  for (int i = 0; i < 256; ++i) {
    const qreal t = i / 255.0;
    while (k + 1 < static_cast<std::size_t>(stops.size()) && stops[k + 1].first < t) ++k;
    QColor col;
    if (stops.isEmpty()) {
      col = Qt::transparent;
    } else if (k + 1 >= static_cast<std::size_t>(stops.size()) || t <= stops[k].first) {
      col = t <= stops[k].first ? stops[k].second : stops.back().second;
    } else {
      const auto& [p0, c0] = stops[k];
      const auto& [p1, c1] = stops[k + 1];
      // The channels are mixed before premultiplying, the same way round as in Lerp. Two stops at
      // one position would make the divisor 0; the guard takes the later colour instead.
      const qreal f = p1 > p0 ? (t - p0) / (p1 - p0) : 1;
      col = QColor::fromRgbF(c0.redF() + (c1.redF() - c0.redF()) * f, c0.greenF() + (c1.greenF() - c0.greenF()) * f,
                             c0.blueF() + (c1.blueF() - c0.blueF()) * f, c0.alphaF() + (c1.alphaF() - c0.alphaF()) * f);
    }
    // Entries are premultiplied because FillTriangle copies them straight into an image of a
    // premultiplied format.
    table[i] = qPremultiply(col.rgba());
  }
  return table;
}

// Writes the triangle's pixels (centres inside, edges included) with table[t], t = ax x + ay y + a0 clamped to
// 0 .. 1: one pass over the pixels, without Qt's per-fill set-up, which dominates for a fan of many triangles.
void FillTriangle(QImage& img, QPointF p0, QPointF p1, QPointF p2, qreal ax, qreal ay, qreal a0,
                  const std::vector<QRgb>& table) {
  const QPointF v[3] = {p0, p1, p2};
  const qreal top = std::min({p0.y(), p1.y(), p2.y()}), bottom = std::max({p0.y(), p1.y(), p2.y()});
  // The first row is the one whose centre is not above the top, the last the one whose centre is
  // not below the bottom. A triangle from 2.3 to 5.5 covers rows 2 (centre 2.5) to 5 (centre 5.5).
  // Clipping to the image here and on the columns below keeps the writes inside the buffer.
  const int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
  const int y1 = std::min(img.height() - 1, static_cast<int>(std::floor(bottom - 0.5)));
  for (int y = y0; y <= y1; ++y) {
    const qreal yc = y + 0.5;
    // Starts as an inverted span, so a row that meets no edge leaves xl above xr and is skipped
    // below. Taking the least and greatest crossing makes the result independent of the order in
    // which the corners were given.
    qreal xl = 1e30, xr = -1e30;
    for (int e = 0; e < 3; ++e) {
      const QPointF a = v[e], z = v[(e + 1) % 3];
      // An edge counts when the row's centre lies between its ends or exactly on one of them. At a
      // corner two edges report the same x, which does no harm to a minimum and maximum.
      if ((yc < a.y() && yc < z.y()) || (yc > a.y() && yc > z.y())) continue;
      // A level edge lying exactly on the row's centre gives both its ends, since the crossing
      // formula below would divide by zero.
      if (a.y() == z.y()) {
        xl = std::min({xl, a.x(), z.x()});
        xr = std::max({xr, a.x(), z.x()});
        continue;
      }
      const qreal x = a.x() + (yc - a.y()) * (z.x() - a.x()) / (z.y() - a.y());
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    if (xl > xr) continue;
    const int x0 = std::max(0, static_cast<int>(std::ceil(xl - 0.5)));
    const int x1 = std::min(img.width() - 1, static_cast<int>(std::floor(xr - 0.5)));
    // Each pixel is written as a whole QRgb, so the image must have a 32-bit format. The row is
    // overwritten, not blended: where neighbouring triangles share an edge, the later one wins.
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // t * 255 in 16.16 fixed point, stepped along the row.
    std::int64_t t = std::llround((ax * (x0 + 0.5) + ay * yc + a0) * 255 * 65536 + 32768);
    // One unit of t is 255 * 65536 = 16711680, so a 32-bit counter would overflow once t passed
    // about 128; hence 64 bits. Rounding the step loses at most half a unit per pixel, about 0.03
    // of a table entry over 4096 pixels.
    const std::int64_t step = std::llround(ax * 255 * 65536);
    // The half added to the start makes the shift round to the nearest table entry. Pixels beyond
    // the edge or past the centre give an index outside the table, and the clamp turns it into the
    // end colour.
    for (int x = x0; x <= x1; ++x, t += step) line[x] = table[std::clamp<std::int64_t>(t >> 16, 0, 255)];
  }
}

// Shared by the four calls that build a linear gradient from a rectangle. The output is cleared
// before the arguments are judged, so after a failure past the first check the caller holds null.
// The brush is allocated only once the checks have passed, so no error return has to free it.
Status NewLineBrush(const QRectF& r, ARGB c1, ARGB c2, qreal angle, bool scalable, WrapMode wrap,
                    GpLineGradient** brush) {
  if (brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  if (wrap == WrapModeClamp) return InvalidParameter;
  // A rectangle without area has no line to run the colours along. OutOfMemory is the status that
  // GDI+ itself uses for this case.
  if (r.width() == 0 || r.height() == 0) return OutOfMemory;
  auto* b = new GpBrush;
  b->type = BrushTypeLinearGradient;
  b->c1 = c1;
  b->c2 = c2;
  b->wrap = wrap;
  b->rect = r;
  if (scalable) {
    // Computed on the unit square and stretched onto the rectangle, so the iso-colour lines follow the
    // rectangle's proportions (45 degrees runs corner to corner).
    auto [s, e] = GradientLine(QRectF(0, 0, 1, 1), angle);
    b->start = s;
    b->end = e;
    // Scales first, then moves, as Qt applies the left factor first. For a rectangle of 200 x 100
    // at (10, 20), the unit line (0, 0) to (1, 1) at 45 degrees lands on (10, 20) to (210, 120).
    // The brush's start and end stay in unit space, so they mean something only together with
    // unitToRect.
    b->unitToRect = QTransform::fromScale(r.width(), r.height()) * QTransform::fromTranslate(r.x(), r.y());
  } else {
    auto [s, e] = GradientLine(r, angle);
    b->start = s;
    b->end = e;
  }
  *brush = b;
  return Ok;
}

}  // namespace

// Builds one 8 x 8 tile, which Qt then repeats. The style is clamped to the table, so a value out
// of range picks the first or last pattern instead of reading past the array.
QImage HatchPattern(HatchStyle style, ARGB fore, ARGB back) {
  QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
  const auto& rows = kHatches[std::clamp<int>(style, 0, HatchStyleTotal - 1)];
  const QRgb f = ToQColor(fore).rgba(), bk = ToQColor(back).rgba();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.setPixel(x, y, qPremultiply((rows[y] & (0x80 >> x)) ? f : bk));
  // Bit 0x80 >> x belongs to column x: a row byte of 0x88 sets columns 0 and 4. The image stores
  // premultiplied pixels and setPixel does no conversion, so the colour is premultiplied here.
  return img;
}

// Turns a brush into its Qt counterpart. `device` is the transform from painter coordinates to
// device pixels, and only hatches use it. An empty QBrush, which paints nothing, is returned for a
// texture brush without a picture and for an unlisted type.
QBrush MakeQBrush(const GpBrush& b, const QTransform& device) {
  switch (b.type) {
    case BrushTypeSolidColor: return QBrush(ToQColor(b.color));
    case BrushTypeHatchFill: {
      QBrush q(HatchPattern(b.hatch, b.fore, b.back));
      // Qt applies the painter's transform after the brush's own, so the inverse cancels it. A
      // hatch cell stays 8 pixels wide at any zoom, and its pattern is anchored to the device's
      // origin and not to the shape.
      q.setTransform(device.inverted());  // device pixels, never transformed
      return q;
    }
    case BrushTypeTextureFill: {
      if (!b.texture) return QBrush();
      QBrush q(WrapTexture(*b.texture, b.wrap));
      q.setTransform(b.transform);
      return q;
    }
    case BrushTypeLinearGradient: {
      // Pulled back a hair, so that the first row of a tiled fill, whose centre lies exactly on the start
      // line, gets the start colour and not the end colour of the tile before it.
      QLinearGradient lg(b.start - (b.end - b.start) * 1e-4, b.end);
      // Order matters: Stops sorts and samples, and KeptApart needs its ascending result. Giving
      // the stops to Qt directly would drop one colour of each hard step.
      lg.setStops(KeptApart(Stops(LinearStops(b), b.gamma)));
      lg.setSpread(SpreadOf(b.wrap));
      QBrush q(lg);
      // First from the unit square to the rectangle, then through the transform set by the caller.
      // Swapping the factors would apply a rotation in unit space and skew it by the rectangle's
      // proportions.
      q.setTransform(b.unitToRect * b.transform);
      return q;
    }
    case BrushTypePathGradient:
      // Only pens get here (fills go through FillWithPathGradient): the centre colour.
      return QBrush(ToQColor(b.centreColor));
  }
  return QBrush();
}

// A QPen can hold only part of what a GpPen describes. The width, brush, dashes, join and miter
// limit are carried over here; the pen's transform, alignment and compound array are not read.
QPen MakeQPen(const GpPen& p, const QTransform& device) {
  QPen q(MakeQBrush(p.brush, device), p.width);
  auto capOf = [](std::int32_t cap) {
    switch (cap) {
      case LineCap::Square: return Qt::SquareCap;
      case LineCap::Round: return Qt::RoundCap;
      // Qt knows just three cap styles, so any other value, triangle and custom caps among them,
      // leaves the line itself flat.
      default: return Qt::FlatCap;
    }
  };
  if (p.dashStyle != DashStyleSolid) {
    QList<qreal> pattern;
    for (Single d : DashPattern(p)) pattern.append(d);
    // Qt reads the pattern as pairs of dash and gap and asks for an even count. An odd list gets
    // its last length once more: 3, 1, 2 becomes 3, 1, 2, 2. Lengths are in units of the pen's
    // width.
    if (pattern.size() % 2) pattern.append(pattern.back());
    if (!pattern.isEmpty()) q.setDashPattern(pattern);
    q.setDashOffset(p.dashOffset);
    // QPen has one cap style, applied to both ends of each dash, so in a dashed line the dash cap
    // takes its place. Anything but a round dash cap comes out flat.
    q.setCapStyle(p.dashCap == DashCap::Round ? Qt::RoundCap : Qt::FlatCap);
  } else {
    q.setCapStyle(capOf(LineEndCap(p.startCap, p.customStart)));
  }
  // The limit is the miter's length over the width. A miter past it is cut off at the limit (LineJoinMiter) or
  // falls back to a bevel (LineJoinMiterClipped, the SVG rule): Qt's MiterJoin cuts, its SvgMiterJoin bevels.
  // Qt's MiterJoin measures its limit in whole widths from the corner, not half widths: it gets half the limit.
  q.setMiterLimit(p.miterLimit);
  switch (p.join) {
    case LineJoinMiter:
      q.setJoinStyle(Qt::MiterJoin);
      // Replaces the limit set just above, for this join only. A pen limit of 10 is passed as 5
      // here, while the clipped join keeps 10, because Qt's SVG join takes the SVG measure.
      q.setMiterLimit(p.miterLimit / 2);
      break;
    case LineJoinMiterClipped: q.setJoinStyle(Qt::SvgMiterJoin); break;
    case LineJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
    case LineJoinRound: q.setJoinStyle(Qt::RoundJoin); break;
  }
  return q;
}

// Qt repeats a texture without end, so for a clamped one the painter is clipped to the single copy
// of the picture, carried through the brush's transform. For other brushes painter_ is not
// assigned and nothing is saved. The object has to stay alive until the painting is done, and its
// save must nest with those of the caller.
BrushReach::BrushReach(QPainter* painter, const GpBrush& b, const QBrush& q) {
  if (b.type != BrushTypeTextureFill || b.wrap != WrapModeClamp || !b.texture) return;
  painter_ = painter;
  painter->save();
  QPainterPath picture;
  picture.addRect(QRectF(QPointF(0, 0), QSizeF(b.texture->size())));
  // Intersects with the clip already set, so that a clip chosen by the caller still holds. The
  // path is given in the painter's current coordinates, so the painter's transform must not change
  // between building q and this point.
  painter->setClipPath(q.transform().map(picture), Qt::IntersectClip);
}
// Undoes the save of the constructor, and with it the clip. Any other painter state changed while
// the object lived goes back as well.
BrushReach::~BrushReach() {
  if (painter_) painter_->restore();
}

namespace {
// Fills `area`, within the brush's outline, with a picture of device pixels whose top-left corner is at `box`.
void FillWithPicture(GpGraphics* g, const GpBrush& b, const QPainterPath& area, const GpPath& shape,
                     const QImage& pic, const QRect& box) {
  QBrush tex(pic);
  // Puts the picture's pixel (0, 0) on device pixel (box.x, box.y) and cancels the painter's
  // transform, so one picture pixel covers exactly one device pixel and nothing is resampled. With
  // the box at (30, 40), device pixel (35, 42) shows picture pixel (5, 2).
  tex.setTransform(QTransform::fromTranslate(box.x(), box.y()) * g->DeviceTransform().inverted());
  // The outline is put through the brush's transform, which brings it into the same coordinates as
  // `area`. The fill rule is set afterwards from the brush, so holes follow the rule the brush was
  // made with.
  QPainterPath inside = b.transform.map(shape.ToQt());
  inside.setFillRule(b.pathFill == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  // Filling the brush's own outline (the usual case) needs no intersection, which is costly on curves.
  g->painter->fillPath(area == inside ? area : area.intersected(inside), tex);
}
}  // namespace

// Paints a path gradient in one of two ways. An ellipse with a single surround colour becomes a Qt
// radial gradient. Anything else is drawn as a fan of triangles into a picture, which is then used
// as a texture. Several surround colours rule out the first way, since a radial gradient has one
// colour all round its rim.
void FillWithPathGradient(GpGraphics* g, const GpBrush& b, const QPainterPath& area) {
  QPainter* painter = g->painter;
  // Without surround colours the rim is opaque white.
  const ARGB surround0 = b.surround.empty() ? 0xFFFFFFFF : b.surround.front();
  if (b.ellipse && b.surround.size() <= 1) {
    // An ellipse: a radial gradient on the unit circle, stretched onto the ellipse.
    const QRectF& e = *b.ellipse;
    const QTransform unit = QTransform::fromScale(e.width() / 2, e.height() / 2) *
                            QTransform::fromTranslate(e.center().x(), e.center().y());
    // The gradient's centre is given in the brush's coordinates and has to be carried back to the
    // unit circle. For an ellipse 200 wide and 100 high centred on (100, 50), a centre at (150,
    // 50) becomes the focal point (0.5, 0).
    const QPointF focal = unit.inverted().map(b.centre);
    QRadialGradient rg(QPointF(0, 0), 1, focal);
    QGradientStops stops = Stops(PathStops(b, surround0), b.gamma);
    QGradientStops radial;
    // Blend space runs from the rim to the centre, Qt's radial gradient from the focal point to
    // the rim. So each position is turned round, and the list is read backwards to stay ascending:
    // 0, 0.6, 1 becomes 0, 0.4, 1.
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) radial.append({1 - it->first, it->second});
    rg.setStops(KeptApart(radial));
    rg.setSpread(QGradient::PadSpread);
    QBrush q(rg);
    // Takes the unit circle to the ellipse first, then through the brush's transform. This is also
    // what makes an elliptical gradient out of a circular one.
    q.setTransform(unit * b.transform);
    // Outside the ellipse the brush paints nothing.
    QPainterPath inside;
    inside.addEllipse(e);
    painter->fillPath(area.intersected(b.transform.map(inside)), q);
    return;
  }
  // Any other outline: a fan of triangles from the centre, each with a linear gradient from its edge to the
  // centre, painted without anti-aliasing into a device-pixel picture that then fills the area.
  GpPath shape;
  shape.points = b.pathPoints;
  shape.types = b.pathTypes;
  // Curves are flattened here, so a corner below is a corner of the flattened outline and need not
  // be one of the path's own points. An outline that yields no polygon paints nothing.
  const QList<QPolygonF> polys = shape.ToQt().toSubpathPolygons();
  if (polys.isEmpty()) return;
  const QTransform full = b.transform * g->DeviceTransform();
  QRect box = full.map(area).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
  // The picture never needs to be larger than the device, so a huge shape at high zoom costs at
  // most one device-sized image. A shape wholly outside leaves an empty box and ends the call.
  box = box.intersected(QRect(0, 0, painter->device()->width(), painter->device()->height()));
  if (box.isEmpty()) return;
  // Panels repaint the same picture again and again: the last fan drawn is kept, keyed by all it depends on.
  std::vector<double> key = {full.m11(), full.m12(), full.m13(), full.m21(), full.m22(), full.m23(),
                             full.m31(), full.m32(), full.m33(), double(box.x()), double(box.y()),
                             double(box.width()), double(box.height()), b.centre.x(), b.centre.y(),
                             double(b.gamma), double(b.centreColor), double(b.pathFill)};
  // Anything new that changes the pixels of the fan has to be added to this key as well, or a
  // stale picture would be painted after it changes.
  for (const QPointF& p : b.pathPoints) key.insert(key.end(), {p.x(), p.y()});
  for (std::uint8_t t : b.pathTypes) key.push_back(t);
  for (ARGB c : b.surround) key.push_back(c);
  for (const auto& [pos, c] : b.preset) key.insert(key.end(), {pos, double(c)});
  for (const auto& [pos, factor] : b.blend) key.insert(key.end(), {pos, factor});
  key.insert(key.end(), {b.focusX, b.focusY});
  // One slot for the whole process, kept between calls. Two different path gradients painted in
  // turn push each other out and are drawn anew each time; repeating one of them takes the short
  // way below.
  static struct {
    std::vector<double> key;
    QImage pic;
  } last;
  if (last.key == key) {
    FillWithPicture(g, b, area, shape, last.pic, box);
    return;
  }
  QImage pic(box.size(), QImage::Format_ARGB32_Premultiplied);
  // A new image holds undefined pixels. Those the fan does not reach have to be transparent, or
  // they would show up as noise.
  pic.fill(Qt::transparent);
  // From brush coordinates to device pixels, then shifted so that the box's corner becomes pixel
  // (0, 0). The fan is worked out in this space, so distances across an edge are measured in
  // pixels.
  const QTransform toPic = full * QTransform::fromTranslate(-box.x(), -box.y());
  const QPointF c = toPic.map(b.centre);
  std::vector<std::pair<ARGB, std::vector<QRgb>>> tables;  // colour along the blend, per surround colour
  // Most outlines use few surround colours, so a table is built once per colour and found again by
  // a linear search. The reference returned points into the vector and holds only until the next
  // table is added; it is used at once by the FillTriangle call that asked for it.
  auto tableFor = [&](ARGB surround) -> const std::vector<QRgb>& {
    for (const auto& [colour, table] : tables)
      if (colour == surround) return table;
    return tables.emplace_back(surround, BlendTable(Stops(PathStops(b, surround), b.gamma))).second;
  };
  for (const QPolygonF& poly0 : polys) {
    QPolygonF poly = toPic.map(poly0);
    // A closed polygon repeats its first point at the end. Dropping it makes n the number of real
    // corners, and the wrap to corner 0 then supplies the closing edge, for open figures too.
    if (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    const int n = static_cast<int>(poly.size());
    for (int i = 0; i < n; ++i) {
      const QPointF a = poly[i], z = poly[(i + 1) % n];
      const QPointF edge = z - a;
      const qreal len2 = QPointF::dotProduct(edge, edge);
      // Two corners in one place span no triangle, and the projection below would divide by zero.
      if (len2 <= 0) continue;
      // The blend runs from the edge's line (0) to the centre (1), straight across the edge.
      const QPointF foot = a + edge * (QPointF::dotProduct(c - a, edge) / len2);
      // The foot is the centre's projection onto the edge's line, and t is the share of the way
      // from foot to centre. With the centre at (5, 5) and an edge along y = 0, the foot is (5,
      // 0), dir is (0, 5) and d2 is 25, so t = 0.2 y: 0 on the edge, 0.5 at y = 2.5 and 1 at the
      // centre.
      const QPointF dir = c - foot;
      const qreal d2 = QPointF::dotProduct(dir, dir);
      // A centre on the edge's own line gives a triangle without area and a gradient without
      // direction, so the edge is left out.
      if (d2 < 1e-12) continue;
      // Corners beyond the end of the list take the last colour. This is why the setter may drop
      // trailing repeats without changing what is painted.
      const ARGB sa = b.surround.empty() ? surround0 : b.surround[std::min<std::size_t>(i, b.surround.size() - 1)];
      const ARGB sz =
          b.surround.empty() ? surround0 : b.surround[std::min<std::size_t>((i + 1) % n, b.surround.size() - 1)];
      // Grown outwards by a pixel and a half so that anti-aliased edges find colour under them.
      auto grow = [&](QPointF p) {
        const QPointF v = p - c;
        const qreal l = std::hypot(v.x(), v.y());
        // Pushes the corner away from the centre along the ray that joins them. The strip gained
        // lies outside the edge, where t is negative and clamps to the surround colour. A corner
        // on the centre itself has no direction and stays put.
        return l > 0 ? c + v * ((l + 1.5) / l) : p;
      };
      // Each triangle has one surround colour, the mean of those at its edge's two ends, so a
      // change of colour along the outline goes in steps, one per edge of the flattened outline.
      FillTriangle(pic, c, grow(a), grow(z), dir.x() / d2, dir.y() / d2, -QPointF::dotProduct(foot, dir) / d2,
                   tableFor(Lerp(sa, sz, 0.5, false)));
    }
  }
  // Stored only after the fan is complete, key and picture together. Copying the QImage shares its
  // pixels and does not duplicate them.
  last.key = std::move(key);
  last.pic = pic;
  FillWithPicture(g, b, area, shape, pic, box);
}

// Brush entry points

Status GdipCloneBrush(GpBrush* brush, GpBrush** clone) {
  TW_GP_CHECK();
  if (brush == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpBrush(*brush);
  return Ok;
}
Status GdipDeleteBrush(GpBrush* brush) {
  TW_GP_CHECK();
  if (brush == nullptr) return InvalidParameter;
  delete brush;
  return Ok;
}
Status GdipGetBrushType(GpBrush* brush, BrushType* type) {
  TW_GP_CHECK();
  if (brush == nullptr || type == nullptr) return InvalidParameter;
  *type = brush->type;
  return Ok;
}
// Sets the colour only and relies on a fresh GpBrush being of the solid type. GdipCreatePen1 and
// GdipSetPenColor lean on the same default.
Status GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  TW_GP_CHECK();
  if (brush == nullptr) return InvalidParameter;
  *brush = new GpBrush;
  (*brush)->color = color;
  return Ok;
}
Status GdipSetSolidFillColor(GpSolidFill* brush, ARGB color) {
  TW_GP_CHECK();
  if (brush == nullptr || brush->type != BrushTypeSolidColor) return InvalidParameter;
  brush->color = color;
  return Ok;
}
Status GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color) {
  TW_GP_CHECK();
  if (brush == nullptr || color == nullptr || brush->type != BrushTypeSolidColor) return InvalidParameter;
  *color = brush->color;
  return Ok;
}
Status GdipCreateHatchBrush(HatchStyle style, ARGB fore, ARGB back, GpHatch** brush) {
  TW_GP_CHECK();
  if (brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  // The style is later used as an index into the pattern table, so it is refused here; the clamp
  // in HatchPattern is a second barrier.
  if (style < HatchStyleHorizontal || style >= HatchStyleTotal) return InvalidParameter;
  auto* b = new GpBrush;
  b->type = BrushTypeHatchFill;
  b->hatch = style;
  b->fore = fore;
  b->back = back;
  *brush = b;
  return Ok;
}
Status GdipGetHatchStyle(GpHatch* brush, HatchStyle* style) {
  TW_GP_CHECK();
  if (brush == nullptr || style == nullptr || brush->type != BrushTypeHatchFill) return InvalidParameter;
  *style = brush->hatch;
  return Ok;
}
Status GdipGetHatchForegroundColor(GpHatch* brush, ARGB* color) {
  TW_GP_CHECK();
  if (brush == nullptr || color == nullptr || brush->type != BrushTypeHatchFill) return InvalidParameter;
  *color = brush->fore;
  return Ok;
}
Status GdipGetHatchBackgroundColor(GpHatch* brush, ARGB* color) {
  TW_GP_CHECK();
  if (brush == nullptr || color == nullptr || brush->type != BrushTypeHatchFill) return InvalidParameter;
  *color = brush->back;
  return Ok;
}

QImage AdjustedImage(const QImage& img, const GpImageAttributes* attributes);

namespace {
// Common core of the texture constructors. `part` cuts out a piece of the image and `attributes`
// adjusts its colours; either may be null. The brush is created last, so a refused argument leaves
// the output null and nothing to free.
Status NewTexture(GpImage* image, WrapMode mode, const QRectF* part, const GpImageAttributes* attributes,
                  GpTexture** brush) {
  if (image == nullptr || brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  // A copy of its own: painting on the image later must neither change the brush nor lose the image's pixels
  // to a shared buffer.
  QImage img = PremultipliedCopy(image->image);
  if (part) {
    // Rounds outwards to whole pixels: a part from x = 0.5 with width 10 covers columns 0 to 10,
    // eleven in all. The rounded rectangle has to lie wholly inside the image, so a fraction past
    // the right or lower edge is already refused.
    const QRect r = part->toAlignedRect();
    if (!QRect(QPoint(), img.size()).contains(r) || r.isEmpty()) return InvalidParameter;
    img = img.copy(r);
  }
  // Done after the cut, so only the pixels the brush will keep are adjusted.
  if (attributes) img = AdjustedImage(img, attributes);
  auto* b = new GpBrush;
  b->type = BrushTypeTextureFill;
  b->texture = std::make_shared<QImage>(img);
  b->wrap = mode;
  *brush = b;
  return Ok;
}
}  // namespace

Status GdipCreateTexture(GpImage* image, WrapMode mode, GpTexture** brush) {
  TW_GP_CHECK();
  return NewTexture(image, mode, nullptr, nullptr, brush);
}
Status GdipCreateTexture2(GpImage* image, WrapMode mode, Single x, Single y, Single w, Single h, GpTexture** brush) {
  TW_GP_CHECK();
  const QRectF r(x, y, w, h);
  return NewTexture(image, mode, &r, nullptr, brush);
}
Status GdipCreateTexture2I(GpImage* image, WrapMode mode, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, GpTexture** brush) {
  return GdipCreateTexture2(image, mode, x, y, w, h, brush);
}
Status GdipCreateTextureIA(GpImage* image, const GpImageAttributes* attributes, Single x, Single y, Single w,
                           Single h, GpTexture** brush) {
  TW_GP_CHECK();
  const QRectF r(x, y, w, h);
  // The wrap mode comes from the attributes only if one was set there; otherwise the texture
  // tiles.
  return NewTexture(image, attributes && attributes->wrapChosen ? attributes->wrap : WrapModeTile, &r, attributes,
                    brush);
}
Status GdipCreateTextureIAI(GpImage* image, const GpImageAttributes* attributes, std::int32_t x, std::int32_t y,
                            std::int32_t w, std::int32_t h, GpTexture** brush) {
  return GdipCreateTextureIA(image, attributes, x, y, w, h, brush);
}

// Opens an entry point that works on one kind of brush: it makes the layer's common check, then
// returns from the enclosing method if the brush is null or of another kind. It expands to several
// statements, so it must stand on its own line at the start of a body, not under an unbraced if.
#define TW_GP_BRUSH(brush, kind)                                                  \
  TW_GP_CHECK();                                                                  \
  if ((brush) == nullptr || (brush)->type != (kind)) return InvalidParameter

namespace {
// The transform set shared by the three brush kinds that have one.
Status ResetBrushTransform(GpBrush* brush, BrushType kind) {
  TW_GP_BRUSH(brush, kind);
  brush->transform.reset();
  return Ok;
}
Status ApplyBrushTransform(GpBrush* brush, BrushType kind, const QTransform& m, MatrixOrder order) {
  TW_GP_BRUSH(brush, kind);
  ApplyOrder(brush->transform, m, order);
  return Ok;
}
// The angle is in degrees, and positive angles turn clockwise because y points down.
QTransform Rotation(Single angle) {
  QTransform r;
  r.rotate(angle);
  return r;
}
}  // namespace

Status GdipResetTextureTransform(GpTexture* brush) { return ResetBrushTransform(brush, BrushTypeTextureFill); }
Status GdipTranslateTextureTransform(GpTexture* brush, Single dx, Single dy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeTextureFill, QTransform::fromTranslate(dx, dy), order);
}
Status GdipScaleTextureTransform(GpTexture* brush, Single sx, Single sy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeTextureFill, QTransform::fromScale(sx, sy), order);
}
Status GdipRotateTextureTransform(GpTexture* brush, Single angle, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeTextureFill, Rotation(angle), order);
}
Status GdipSetTextureWrapMode(GpTexture* brush, WrapMode mode) {
  TW_GP_BRUSH(brush, BrushTypeTextureFill);
  brush->wrap = mode;
  return Ok;
}
Status GdipGetTextureWrapMode(GpTexture* brush, WrapMode* mode) {
  TW_GP_BRUSH(brush, BrushTypeTextureFill);
  if (mode == nullptr) return InvalidParameter;
  *mode = brush->wrap;
  return Ok;
}
// Hands out a new GpImage that the caller has to release. It holds the picture as the brush stores
// it, after any cut and colour adjustment, and without the mirrored copies, which are made only
// when painting.
Status GdipGetTextureImage(GpTexture* brush, GpImage** image) {
  TW_GP_BRUSH(brush, BrushTypeTextureFill);
  if (image == nullptr) return InvalidParameter;
  auto* img = new GpImage;
  img->image = brush->texture ? *brush->texture : QImage();
  *image = img;
  return Ok;
}

Status GdipCreateLineBrush(const TGPPointF* p1, const TGPPointF* p2, ARGB c1, ARGB c2, WrapMode mode,
                           GpLineGradient** brush) {
  TW_GP_CHECK();
  if (p1 == nullptr || p2 == nullptr || brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  // Two equal points give the gradient no direction. As with an empty rectangle, the answer is
  // OutOfMemory, and the output has already been set to null.
  if (p1->X == p2->X && p1->Y == p2->Y) return OutOfMemory;
  if (mode == WrapModeClamp) return InvalidParameter;
  auto* b = new GpBrush;
  b->type = BrushTypeLinearGradient;
  b->start = QPointF(p1->X, p1->Y);
  b->end = QPointF(p2->X, p2->Y);
  b->c1 = c1;
  b->c2 = c2;
  b->wrap = mode;
  // Normalised because the second point may lie to the left of or above the first. The rectangle
  // serves the queries; the colours run along start and end, which keep their direction.
  b->rect = QRectF(b->start, b->end).normalized();
  *brush = b;
  return Ok;
}
Status GdipCreateLineBrushI(const TGPPoint* p1, const TGPPoint* p2, ARGB c1, ARGB c2, WrapMode mode,
                            GpLineGradient** brush) {
  // The whole-number variants have to read their arguments before the common check in the call
  // they forward to. So they test for null themselves and still report a layer that was not
  // started ahead of a bad argument.
  if (p1 == nullptr || p2 == nullptr) return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  const TGPPointF a{Single(p1->X), Single(p1->Y)}, z{Single(p2->X), Single(p2->Y)};
  return GdipCreateLineBrush(&a, &z, c1, c2, mode, brush);
}
Status GdipCreateLineBrushFromRect(const TGPRectF* rect, ARGB c1, ARGB c2, LinearGradientMode mode, WrapMode wrap,
                                   GpLineGradient** brush) {
  TW_GP_CHECK();
  if (rect == nullptr || mode < LinearGradientModeHorizontal || mode > LinearGradientModeBackwardDiagonal)
    return InvalidParameter;
  // Indexed by the mode: horizontal, vertical, forward and backward diagonal. The range test above
  // must therefore come first. 135 degrees runs from the top right corner to the bottom left one.
  // The brush is always scalable, so the diagonals follow the rectangle's proportions.
  static constexpr qreal kAngles[] = {0, 90, 45, 135};
  return NewLineBrush(QRectF(rect->X, rect->Y, rect->Width, rect->Height), c1, c2, kAngles[mode], true, wrap, brush);
}
Status GdipCreateLineBrushFromRectI(const TGPRect* rect, ARGB c1, ARGB c2, LinearGradientMode mode, WrapMode wrap,
                                    GpLineGradient** brush) {
  if (rect == nullptr) return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  const TGPRectF r{Single(rect->X), Single(rect->Y), Single(rect->Width), Single(rect->Height)};
  return GdipCreateLineBrushFromRect(&r, c1, c2, mode, wrap, brush);
}
Status GdipCreateLineBrushFromRectWithAngle(const TGPRectF* rect, ARGB c1, ARGB c2, Single angle, bool scalable,
                                            WrapMode wrap, GpLineGradient** brush) {
  TW_GP_CHECK();
  if (rect == nullptr) return InvalidParameter;
  return NewLineBrush(QRectF(rect->X, rect->Y, rect->Width, rect->Height), c1, c2, angle, scalable, wrap, brush);
}
Status GdipCreateLineBrushFromRectWithAngleI(const TGPRect* rect, ARGB c1, ARGB c2, Single angle, bool scalable,
                                             WrapMode wrap, GpLineGradient** brush) {
  if (rect == nullptr) return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  const TGPRectF r{Single(rect->X), Single(rect->Y), Single(rect->Width), Single(rect->Height)};
  return GdipCreateLineBrushFromRectWithAngle(&r, c1, c2, angle, scalable, wrap, brush);
}
Status GdipSetLineGammaCorrection(GpLineGradient* brush, bool use) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  brush->gamma = use;
  return Ok;
}
Status GdipGetLineGammaCorrection(GpLineGradient* brush, bool* use) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  if (use == nullptr) return InvalidParameter;
  *use = brush->gamma;
  return Ok;
}

namespace {
// Shared by the linear and the path gradient. All checks come before the lists are cleared, so a
// refused call leaves the old colours in place. Clearing the blend as well keeps the rule that
// only one of the two lists is filled.
Status SetPreset(GpBrush* brush, const ARGB* colors, const Single* positions, std::int32_t count) {
  if (colors == nullptr || positions == nullptr || count < 2) return InvalidParameter;
  // The positions run from 0 to 1.
  if (positions[0] != 0.0f || positions[count - 1] != 1.0f) return InvalidParameter;
  brush->preset.clear();
  brush->blend.clear();
  for (int i = 0; i < count; ++i) brush->preset.emplace_back(positions[i], colors[i]);
  return Ok;
}
}  // namespace

Status GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const Single* positions, std::int32_t count) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  return SetPreset(brush, colors, positions, count);
}
Status GdipSetLineWrapMode(GpLineGradient* brush, WrapMode mode) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  // Clamp is not taken over, in keeping with the constructors, which refuse it for a linear
  // gradient. The call still returns Ok and the earlier mode stays in force.
  if (mode != WrapModeClamp) brush->wrap = mode;
  return Ok;
}

Status GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** brush) {
  TW_GP_CHECK();
  if (path == nullptr || brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  // Fewer than two points enclose nothing, and the averaging further down relies on the list not
  // being empty.
  if (path->points.size() < 2) return OutOfMemory;
  auto* b = new GpBrush;
  b->type = BrushTypePathGradient;
  b->pathPoints = path->points;
  b->pathTypes = path->types;
  b->pathFill = path->fillMode;
  b->ellipse = path->ellipse;
  b->wrap = WrapModeClamp;
  // Centre: the centroid of the outline (the points of the flattened path, as a polygon).
  const QList<QPolygonF> polys = path->ToQt().toSubpathPolygons();
  qreal area = 0, cx = 0, cy = 0;
  for (const QPolygonF& poly : polys) {
    for (int i = 0, n = static_cast<int>(poly.size()); i < n; ++i) {
      const QPointF a = poly[i], z = poly[(i + 1) % n];
      // The shoelace sum: `area` collects twice the signed area, which is why the division below
      // is by 3 and not 6. The square (0,0) (2,0) (2,2) (0,2) gives area 8 and cx 24, so the
      // centre's x is 24 / (3 * 8) = 1. The sign cancels, so the direction of the outline does not
      // matter. A repeated closing point adds 0.
      const qreal cross = a.x() * z.y() - z.x() * a.y();
      area += cross;
      cx += (a.x() + z.x()) * cross;
      cy += (a.y() + z.y()) * cross;
    }
  }
  if (std::abs(area) > 1e-9) {
    b->centre = QPointF(cx / (3 * area), cy / (3 * area));
  } else {
    // An outline without area, such as a straight line, would divide by almost nothing. The plain
    // mean of the path's own points stands in, control points of curves included.
    QPointF sum;
    for (const QPointF& p : path->points) sum += p;
    b->centre = sum / static_cast<qreal>(path->points.size());
  }
  b->rect = path->ToQt().boundingRect();
  *brush = b;
  return Ok;
}
Status GdipGetPathGradientCenterColor(GpPathGradient* brush, ARGB* color) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (color == nullptr) return InvalidParameter;
  *color = brush->centreColor;
  return Ok;
}
Status GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB color) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  brush->centreColor = color;
  return Ok;
}
Status GdipGetPathGradientCenterPoint(GpPathGradient* brush, TGPPointF* point) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (point == nullptr) return InvalidParameter;
  *point = {Single(brush->centre.x()), Single(brush->centre.y())};
  return Ok;
}
Status GdipGetPathGradientCenterPointI(GpPathGradient* brush, TGPPoint* point) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (point == nullptr) return InvalidParameter;
  *point = {std::int32_t(std::lround(brush->centre.x())), std::int32_t(std::lround(brush->centre.y()))};
  return Ok;
}
Status GdipSetPathGradientCenterPoint(GpPathGradient* brush, const TGPPointF* point) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (point == nullptr) return InvalidParameter;
  brush->centre = QPointF(point->X, point->Y);
  return Ok;
}
Status GdipSetPathGradientCenterPointI(GpPathGradient* brush, const TGPPoint* point) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (point == nullptr) return InvalidParameter;
  brush->centre = QPointF(point->X, point->Y);
  return Ok;
}
Status GdipGetPathGradientPointCount(GpPathGradient* brush, std::int32_t* count) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(brush->pathPoints.size());
  return Ok;
}
Status GdipGetPathGradientSurroundColorCount(GpPathGradient* brush, std::int32_t* count) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(brush->surround.size());
  return Ok;
}
Status GdipGetPathGradientSurroundColorsWithCount(GpPathGradient* brush, ARGB* colors, std::int32_t* count) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (colors == nullptr || count == nullptr) return InvalidParameter;
  // `count` works both ways: on entry the room in the caller's array, on success the number of
  // colours written. If the room is too small nothing is written and the count keeps its value.
  if (*count < static_cast<std::int32_t>(brush->surround.size())) return InsufficientBuffer;
  std::copy(brush->surround.begin(), brush->surround.end(), colors);
  *count = static_cast<std::int32_t>(brush->surround.size());
  return Ok;
}
Status GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* colors, std::int32_t* count) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (colors == nullptr || count == nullptr || *count <= 0 ||
      *count > static_cast<std::int32_t>(brush->pathPoints.size()))
    return InvalidParameter;
  // The caller's A, B, B is stored as A, B, and A, A, A as a single A. Painting repeats the last
  // colour for later corners, so the result is the same, and a uniform rim on an ellipse qualifies
  // for the quicker radial gradient.
  brush->surround.assign(colors, colors + *count);
  // Trailing repeats of one colour count once.
  while (brush->surround.size() > 1 && brush->surround.back() == brush->surround[brush->surround.size() - 2])
    brush->surround.pop_back();
  return Ok;
}
Status GdipSetPathGradientWrapMode(GpPathGradient* brush, WrapMode mode) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  brush->wrap = mode;
  return Ok;
}
Status GdipSetPathGradientGammaCorrection(GpPathGradient* brush, bool use) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  brush->gamma = use;
  return Ok;
}
Status GdipSetPathGradientPresetBlend(GpPathGradient* brush, const ARGB* colors, const Single* positions,
                                      std::int32_t count) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  return SetPreset(brush, colors, positions, count);
}

// Interpolation colours and brush transforms of the two gradient kinds.
namespace {
// Reports 0 when no preset colours are set, whereas GetPreset refuses such a brush; a caller
// should ask for the count first.
Status PresetCount(GpBrush* brush, BrushType kind, std::int32_t* count) {
  TW_GP_BRUSH(brush, kind);
  if (count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(brush->preset.size());
  return Ok;
}
Status GetPreset(GpBrush* brush, BrushType kind, ARGB* colors, Single* positions, std::int32_t count) {
  TW_GP_BRUSH(brush, kind);
  if (colors == nullptr || positions == nullptr || count < 0) return InvalidParameter;
  // A buffer shorter than the list would be overrun, one without a list has nothing to read.
  if (brush->preset.empty() || static_cast<std::size_t>(count) < brush->preset.size()) return InvalidParameter;
  // A larger buffer is allowed: only as many entries as the list has are written, and the rest are
  // left untouched.
  for (std::size_t i = 0; i < brush->preset.size(); ++i) {
    positions[i] = brush->preset[i].first;
    colors[i] = brush->preset[i].second;
  }
  return Ok;
}
Status GetBrushTransform(GpBrush* brush, BrushType kind, GpMatrix* matrix) {
  TW_GP_BRUSH(brush, kind);
  if (matrix == nullptr) return InvalidParameter;
  matrix->m = brush->transform;
  return Ok;
}
Status MultiplyBrushTransform(GpBrush* brush, BrushType kind, const GpMatrix* matrix, MatrixOrder order) {
  TW_GP_BRUSH(brush, kind);
  // No matrix counts as nothing to do and is a success, but only after the brush itself has passed
  // its checks.
  if (matrix == nullptr) return Ok;
  ApplyOrder(brush->transform, matrix->m, order);
  return Ok;
}
}  // namespace

Status GdipGetLinePresetBlendCount(GpLineGradient* brush, std::int32_t* count) {
  return PresetCount(brush, BrushTypeLinearGradient, count);
}
Status GdipGetLinePresetBlend(GpLineGradient* brush, ARGB* colors, Single* positions, std::int32_t count) {
  return GetPreset(brush, BrushTypeLinearGradient, colors, positions, count);
}
Status GdipGetLineTransform(GpLineGradient* brush, GpMatrix* matrix) {
  return GetBrushTransform(brush, BrushTypeLinearGradient, matrix);
}
Status GdipMultiplyLineTransform(GpLineGradient* brush, const GpMatrix* matrix, MatrixOrder order) {
  return MultiplyBrushTransform(brush, BrushTypeLinearGradient, matrix, order);
}
Status GdipGetPathGradientPresetBlendCount(GpPathGradient* brush, std::int32_t* count) {
  return PresetCount(brush, BrushTypePathGradient, count);
}
Status GdipGetPathGradientPresetBlend(GpPathGradient* brush, ARGB* colors, Single* positions, std::int32_t count) {
  return GetPreset(brush, BrushTypePathGradient, colors, positions, count);
}
Status GdipGetPathGradientTransform(GpPathGradient* brush, GpMatrix* matrix) {
  return GetBrushTransform(brush, BrushTypePathGradient, matrix);
}
Status GdipMultiplyPathGradientTransform(GpPathGradient* brush, const GpMatrix* matrix, MatrixOrder order) {
  return MultiplyBrushTransform(brush, BrushTypePathGradient, matrix, order);
}

// Pens

namespace {
// The pen keeps its own copy of the brush, so the caller may change or delete the original
// afterwards without affecting the pen.
Status NewPen(const GpBrush& brush, Single width, Unit unit, GpPen** pen) {
  if (pen == nullptr) return InvalidParameter;
  auto* p = new GpPen;
  p->brush = brush;
  p->width = width;
  p->unit = unit;
  *pen = p;
  return Ok;
}
}  // namespace

Status GdipCreatePen1(ARGB color, Single width, Unit unit, GpPen** pen) {
  TW_GP_CHECK();
  GpBrush b;
  b.color = color;
  return NewPen(b, width, unit, pen);
}
Status GdipCreatePen2(GpBrush* brush, Single width, Unit unit, GpPen** pen) {
  TW_GP_CHECK();
  if (brush == nullptr) return InvalidParameter;
  return NewPen(*brush, width, unit, pen);
}
Status GdipClonePen(GpPen* pen, GpPen** clone) {
  TW_GP_CHECK();
  if (pen == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpPen(*pen);
  return Ok;
}
Status GdipDeletePen(GpPen* pen) {
  TW_GP_CHECK();
  if (pen == nullptr) return InvalidParameter;
  delete pen;
  return Ok;
}

// Opens each pen entry point and may return from it. The second form also refuses a null output
// pointer, so getters can write through it without a further test.
#define TW_GP_PEN(pen)   \
  TW_GP_CHECK();         \
  if ((pen) == nullptr) return InvalidParameter
#define TW_GP_PEN_OUT(pen, out) \
  TW_GP_CHECK();                \
  if ((pen) == nullptr || (out) == nullptr) return InvalidParameter

Status GdipSetPenWidth(GpPen* pen, Single width) { TW_GP_PEN(pen); pen->width = width; return Ok; }
Status GdipGetPenWidth(GpPen* pen, Single* width) { TW_GP_PEN_OUT(pen, width); *width = pen->width; return Ok; }
Status GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
  TW_GP_PEN(pen);
  if (brush == nullptr) return InvalidParameter;
  pen->brush = *brush;
  return Ok;
}
Status GdipGetPenBrushFill(GpPen* pen, GpBrush** brush) {
  TW_GP_PEN_OUT(pen, brush);
  *brush = new GpBrush(pen->brush);
  return Ok;
}
Status GdipGetPenFillType(GpPen* pen, std::int32_t* type) {
  TW_GP_PEN_OUT(pen, type);
  *type = pen->brush.type;
  return Ok;
}
Status GdipSetPenColor(GpPen* pen, ARGB color) {
  TW_GP_PEN(pen);
  // Replaces the whole brush and not just its colour, so a gradient or texture pen becomes a plain
  // one and no settings of the old brush survive.
  pen->brush = GpBrush{};
  pen->brush.color = color;
  return Ok;
}
Status GdipGetPenColor(GpPen* pen, ARGB* color) {
  TW_GP_PEN_OUT(pen, color);
  // Only a solid pen has one colour to report; for a gradient, hatch or texture the caller is told
  // the request does not apply.
  if (pen->brush.type != BrushTypeSolidColor) return InvalidParameter;
  *color = pen->brush.color;
  return Ok;
}
Status GdipSetPenDashStyle(GpPen* pen, DashStyle style) {
  TW_GP_PEN(pen);
  if (style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  pen->dashStyle = style;
  return Ok;
}
Status GdipGetPenDashStyle(GpPen* pen, DashStyle* style) { TW_GP_PEN_OUT(pen, style); *style = pen->dashStyle; return Ok; }
Status GdipSetPenDashArray(GpPen* pen, const Single* dashes, std::int32_t count) {
  TW_GP_PEN(pen);
  if (dashes == nullptr || count <= 0) return InvalidParameter;
  // All lengths are checked before anything is stored, so one bad value leaves the old pattern and
  // style untouched. Lengths of zero are refused as well.
  for (int i = 0; i < count; ++i)
    if (dashes[i] <= 0) return InvalidParameter;
  pen->dashes.assign(dashes, dashes + count);
  // Giving a pattern switches the style too, so that the new lengths take effect without a
  // separate call to GdipSetPenDashStyle.
  pen->dashStyle = DashStyleCustom;
  return Ok;
}
Status GdipSetPenDashOffset(GpPen* pen, Single offset) { TW_GP_PEN(pen); pen->dashOffset = offset; return Ok; }
Status GdipSetPenStartCap(GpPen* pen, std::int32_t cap) { TW_GP_PEN(pen); pen->startCap = cap; return Ok; }
Status GdipSetPenEndCap(GpPen* pen, std::int32_t cap) { TW_GP_PEN(pen); pen->endCap = cap; return Ok; }
Status GdipGetPenStartCap(GpPen* pen, std::int32_t* cap) { TW_GP_PEN_OUT(pen, cap); *cap = pen->startCap; return Ok; }
Status GdipGetPenEndCap(GpPen* pen, std::int32_t* cap) { TW_GP_PEN_OUT(pen, cap); *cap = pen->endCap; return Ok; }
Status GdipSetPenLineCap197819(GpPen* pen, std::int32_t start, std::int32_t end, std::int32_t dash) {
  TW_GP_PEN(pen);
  pen->startCap = start;
  pen->endCap = end;
  pen->dashCap = dash;
  return Ok;
}
Status GdipSetPenDashCap197819(GpPen* pen, std::int32_t dash) { TW_GP_PEN(pen); pen->dashCap = dash; return Ok; }
Status GdipGetPenDashCap197819(GpPen* pen, std::int32_t* dash) { TW_GP_PEN_OUT(pen, dash); *dash = pen->dashCap; return Ok; }
Status GdipSetPenCustomStartCap(GpPen* pen, GpCustomLineCap* cap) {
  TW_GP_PEN(pen);
  if (cap == nullptr) return InvalidParameter;
  // The cap is copied into the pen, so the caller still owns the original and may delete it.
  // Setting the plain cap value to Custom goes with it, so that GdipGetPenStartCap reports the
  // change.
  pen->customStart = *cap;
  pen->startCap = LineCap::Custom;
  return Ok;
}
Status GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* cap) {
  TW_GP_PEN(pen);
  if (cap == nullptr) return InvalidParameter;
  pen->customEnd = *cap;
  pen->endCap = LineCap::Custom;
  return Ok;
}
Status GdipGetPenCustomStartCap(GpPen* pen, GpCustomLineCap** cap) {
  TW_GP_PEN_OUT(pen, cap);
  *cap = pen->customStart ? new GpCustomLineCap(*pen->customStart) : nullptr;
  // With no custom cap set, the output becomes null and the call fails. Otherwise the caller gets
  // a copy to delete.
  return *cap ? Ok : InvalidParameter;
}
Status GdipGetPenCustomEndCap(GpPen* pen, GpCustomLineCap** cap) {
  TW_GP_PEN_OUT(pen, cap);
  *cap = pen->customEnd ? new GpCustomLineCap(*pen->customEnd) : nullptr;
  return *cap ? Ok : InvalidParameter;
}

// Custom line caps

Status GdipCreateCustomLineCap(GpPath* fillPath, GpPath* strokePath, std::int32_t baseCap, Single baseInset,
                               GpCustomLineCap** cap) {
  TW_GP_CHECK();
  if (cap == nullptr) return InvalidParameter;
  *cap = nullptr;
  // One of the two outlines is enough, but a cap with neither would have nothing to draw. Both are
  // converted to Qt paths here, so the caller's paths are not needed afterwards.
  if (fillPath == nullptr && strokePath == nullptr) return InvalidParameter;
  auto* c = new GpCustomLineCap;
  if (fillPath) c->fill = fillPath->ToQt();
  if (strokePath) c->stroke = strokePath->ToQt();
  c->baseCap = baseCap;
  c->baseInset = baseInset;
  *cap = c;
  return Ok;
}
Status GdipDeleteCustomLineCap(GpCustomLineCap* cap) {
  TW_GP_CHECK();
  if (cap == nullptr) return InvalidParameter;
  delete cap;
  return Ok;
}
Status GdipCloneCustomLineCap(GpCustomLineCap* cap, GpCustomLineCap** clone) {
  TW_GP_CHECK();
  if (cap == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpCustomLineCap(*cap);
  return Ok;
}
// The guard for caps, with a second pointer that must not be null either. Setters have no output
// to test and pass the cap twice.
#define TW_GP_CAP(cap, out)                     \
  TW_GP_CHECK();                                \
  if ((cap) == nullptr || (out) == nullptr) return InvalidParameter
Status GdipSetCustomLineCapStrokeCaps(GpCustomLineCap* cap, std::int32_t startCap, std::int32_t endCap) {
  TW_GP_CAP(cap, cap);
  cap->strokeStartCap = startCap;
  cap->strokeEndCap = endCap;
  return Ok;
}
Status GdipGetCustomLineCapStrokeCaps(GpCustomLineCap* cap, std::int32_t* startCap, std::int32_t* endCap) {
  TW_GP_CAP(cap, startCap);
  if (endCap == nullptr) return InvalidParameter;
  *startCap = cap->strokeStartCap;
  *endCap = cap->strokeEndCap;
  return Ok;
}
Status GdipSetCustomLineCapStrokeJoin(GpCustomLineCap* cap, LineJoin join) {
  TW_GP_CAP(cap, cap);
  cap->strokeJoin = join;
  return Ok;
}
Status GdipGetCustomLineCapStrokeJoin(GpCustomLineCap* cap, LineJoin* join) {
  TW_GP_CAP(cap, join);
  *join = cap->strokeJoin;
  return Ok;
}
Status GdipSetCustomLineCapBaseCap(GpCustomLineCap* cap, std::int32_t baseCap) {
  TW_GP_CAP(cap, cap);
  // The base is one of the plain caps.
  if (baseCap != LineCap::Flat && baseCap != LineCap::Square && baseCap != LineCap::Round &&
      baseCap != LineCap::Triangle)
    return InvalidParameter;
  cap->baseCap = baseCap;
  return Ok;
}
Status GdipGetCustomLineCapBaseCap(GpCustomLineCap* cap, std::int32_t* baseCap) {
  TW_GP_CAP(cap, baseCap);
  *baseCap = cap->baseCap;
  return Ok;
}
Status GdipSetCustomLineCapBaseInset(GpCustomLineCap* cap, Single inset) {
  TW_GP_CAP(cap, cap);
  cap->baseInset = inset;
  return Ok;
}
Status GdipGetCustomLineCapBaseInset(GpCustomLineCap* cap, Single* inset) {
  TW_GP_CAP(cap, inset);
  *inset = cap->baseInset;
  return Ok;
}
Status GdipSetCustomLineCapWidthScale(GpCustomLineCap* cap, Single widthScale) {
  TW_GP_CAP(cap, cap);
  cap->widthScale = widthScale;
  return Ok;
}
Status GdipGetCustomLineCapWidthScale(GpCustomLineCap* cap, Single* widthScale) {
  TW_GP_CAP(cap, widthScale);
  *widthScale = cap->widthScale;
  return Ok;
}
#undef TW_GP_CAP

Status GdipSetPenLineJoin(GpPen* pen, LineJoin join) { TW_GP_PEN(pen); pen->join = join; return Ok; }
Status GdipGetPenLineJoin(GpPen* pen, LineJoin* join) { TW_GP_PEN_OUT(pen, join); *join = pen->join; return Ok; }
// A limit below 1 is raised to 1 and not refused, so the getter may return a different value from
// the one set. A miter is never shorter than the line is wide, so smaller limits would mean
// nothing.
Status GdipSetPenMiterLimit(GpPen* pen, Single limit) { TW_GP_PEN(pen); pen->miterLimit = std::max(1.0f, limit); return Ok; }
Status GdipGetPenMiterLimit(GpPen* pen, Single* limit) { TW_GP_PEN_OUT(pen, limit); *limit = pen->miterLimit; return Ok; }
Status GdipSetPenMode(GpPen* pen, PenAlignment mode) { TW_GP_PEN(pen); pen->alignment = mode; return Ok; }
Status GdipGetPenMode(GpPen* pen, PenAlignment* mode) { TW_GP_PEN_OUT(pen, mode); *mode = pen->alignment; return Ok; }

// ---- Brush transforms, blends and the remaining gradient settings ----

namespace {
Status SetBrushTransform(GpBrush* brush, BrushType kind, const GpMatrix* matrix) {
  TW_GP_BRUSH(brush, kind);
  // Painting and hit positions need the way back from device to brush, which a matrix that
  // flattens the plane, such as a scale by 0, does not have. The old transform stays on refusal.
  if (matrix == nullptr || !matrix->m.isInvertible()) return InvalidParameter;
  brush->transform = matrix->m;
  return Ok;
}
Status MultiplyInvertible(GpBrush* brush, BrushType kind, const GpMatrix* matrix, MatrixOrder order) {
  // Tested ahead of the common check inside MultiplyBrushTransform, hence the separate answer for
  // a layer that was not started. A null matrix passes through, since it is accepted there as no
  // change.
  if (matrix && !matrix->m.isInvertible()) return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  return MultiplyBrushTransform(brush, kind, matrix, order);
}

Status BlendCount(GpBrush* brush, BrushType kind, std::int32_t* count) {
  TW_GP_BRUSH(brush, kind);
  if (count == nullptr) return InvalidParameter;
  *count = brush->blend.empty() ? 1 : static_cast<std::int32_t>(brush->blend.size());
  return Ok;
}
Status GetBlend(GpBrush* brush, BrushType kind, Single* factors, Single* positions, std::int32_t count) {
  TW_GP_BRUSH(brush, kind);
  if (factors == nullptr || positions == nullptr || count <= 0) return InvalidParameter;
  const std::vector<std::pair<Single, Single>> blend =
      brush->blend.empty() ? std::vector<std::pair<Single, Single>>{{0.f, 1.f}} : brush->blend;
  if (static_cast<std::size_t>(count) < blend.size()) return InsufficientBuffer;
  for (std::size_t i = 0; i < blend.size(); ++i) {
    positions[i] = blend[i].first;
    factors[i] = blend[i].second;
  }
  return Ok;
}
Status SetBlend(GpBrush* brush, BrushType kind, const Single* factors, const Single* positions, std::int32_t count) {
  TW_GP_BRUSH(brush, kind);
  if (factors == nullptr || positions == nullptr || count < 2) return InvalidParameter;
  if (positions[0] != 0.0f || positions[count - 1] != 1.0f) return InvalidParameter;
  // Equal neighbours are allowed and make a hard step; only a position that goes back is refused.
  // The checks are finished before the lists are cleared, so a failed call changes nothing.
  for (int i = 1; i < count; ++i)
    if (positions[i] < positions[i - 1]) return InvalidParameter;
  brush->blend.clear();
  // A preset left behind would win over the new blend when the stops are gathered, and this call
  // would have no visible effect.
  brush->preset.clear();
  for (int i = 0; i < count; ++i) brush->blend.emplace_back(positions[i], factors[i]);
  return Ok;
}

// Rises from 0 to `scale` at `focus` and falls back to 0 at the far end, along `shape` (0 .. 1 onto 0 .. 1).
Status SetShapedBlend(GpBrush* brush, BrushType kind, Single focus, Single scale,
                      const std::function<qreal(qreal)>& shape, int samples) {
  TW_GP_BRUSH(brush, kind);
  // Written as the negation of the valid range, so that a NaN, for which each comparison is false,
  // is refused as well.
  if (!(focus >= 0 && focus <= 1 && scale >= 0 && scale <= 1)) return InvalidParameter;
  auto factor = [&](qreal t) -> qreal {
    // Neither branch can divide by zero: t below focus means focus is above 0, and t above focus
    // means it is below 1. With focus at 0 the curve starts at its peak and only falls; with focus
    // at 1 it only rises.
    if (t < focus) return scale * shape(t / focus);
    if (t > focus) return scale * shape((1 - t) / (1 - focus));
    return scale;
  };
  std::vector<qreal> at;
  for (int k = 0; k <= samples; ++k) at.push_back(qreal(k) / samples);
  // The peak is added to the even grid so that it is hit exactly. With one sample interval and
  // focus 0.5 the positions are 0, 0.5, 1 and the factors 0, scale, 0. A focus that falls on a
  // grid point is removed again as a duplicate.
  at.push_back(focus);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  brush->blend.clear();
  brush->preset.clear();
  for (qreal t : at) brush->blend.emplace_back(Single(t), Single(factor(t)));
  return Ok;
}
// The bell's rising half: the normal distribution's integral over two standard deviations each side.
qreal Bell(qreal u) {
  constexpr qreal k = 2;
  // Shifted and scaled so that the curve meets its ends exactly: Bell(0) = 0, Bell(0.5) = 0.5,
  // Bell(1) = 1. The bare integral would begin at about 0.0023 and leave a small jump where the
  // blend starts.
  return (std::erf(k * (2 * u - 1)) + std::erf(k)) / (2 * std::erf(k));
}
// Qt draws straight lines between stops, so the bell is cut into 64 pieces. The linear shape needs
// a single piece, as its only bend is at the focus.
constexpr int kBellSamples = 64;
}  // namespace

Status GdipSetTextureTransform(GpTexture* brush, const GpMatrix* matrix) {
  return SetBrushTransform(brush, BrushTypeTextureFill, matrix);
}
Status GdipGetTextureTransform(GpTexture* brush, GpMatrix* matrix) {
  return GetBrushTransform(brush, BrushTypeTextureFill, matrix);
}
Status GdipMultiplyTextureTransform(GpTexture* brush, const GpMatrix* matrix, MatrixOrder order) {
  return MultiplyInvertible(brush, BrushTypeTextureFill, matrix, order);
}
Status GdipSetLineTransform(GpLineGradient* brush, const GpMatrix* matrix) {
  return SetBrushTransform(brush, BrushTypeLinearGradient, matrix);
}
Status GdipResetLineTransform(GpLineGradient* brush) { return ResetBrushTransform(brush, BrushTypeLinearGradient); }
Status GdipTranslateLineTransform(GpLineGradient* brush, Single dx, Single dy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeLinearGradient, QTransform::fromTranslate(dx, dy), order);
}
Status GdipScaleLineTransform(GpLineGradient* brush, Single sx, Single sy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeLinearGradient, QTransform::fromScale(sx, sy), order);
}
Status GdipRotateLineTransform(GpLineGradient* brush, Single angle, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypeLinearGradient, Rotation(angle), order);
}
Status GdipSetPathGradientTransform(GpPathGradient* brush, GpMatrix* matrix) {
  return SetBrushTransform(brush, BrushTypePathGradient, matrix);
}
Status GdipResetPathGradientTransform(GpPathGradient* brush) {
  return ResetBrushTransform(brush, BrushTypePathGradient);
}
Status GdipTranslatePathGradientTransform(GpPathGradient* brush, Single dx, Single dy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypePathGradient, QTransform::fromTranslate(dx, dy), order);
}
Status GdipScalePathGradientTransform(GpPathGradient* brush, Single sx, Single sy, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypePathGradient, QTransform::fromScale(sx, sy), order);
}
Status GdipRotatePathGradientTransform(GpPathGradient* brush, Single angle, MatrixOrder order) {
  return ApplyBrushTransform(brush, BrushTypePathGradient, Rotation(angle), order);
}

Status GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  brush->c1 = color1;
  brush->c2 = color2;
  return Ok;
}
Status GdipGetLineColors(GpLineGradient* brush, ARGB* colors) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  if (colors == nullptr) return InvalidParameter;
  // Writes two entries, so the caller's array must have room for both.
  colors[0] = brush->c1;
  colors[1] = brush->c2;
  return Ok;
}
Status GdipGetLineRect(GpLineGradient* brush, TGPRectF* rect) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  if (rect == nullptr) return InvalidParameter;
  *rect = ToRectF(brush->rect);
  return Ok;
}
Status GdipGetLineRectI(GpLineGradient* brush, TGPRect* rect) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  if (rect == nullptr) return InvalidParameter;
  *rect = AlignedRect(brush->rect);
  return Ok;
}
Status GdipGetLineWrapMode(GpLineGradient* brush, WrapMode* mode) {
  TW_GP_BRUSH(brush, BrushTypeLinearGradient);
  if (mode == nullptr) return InvalidParameter;
  *mode = brush->wrap;
  return Ok;
}
Status GdipGetLineBlendCount(GpLineGradient* brush, std::int32_t* count) {
  return BlendCount(brush, BrushTypeLinearGradient, count);
}
Status GdipGetLineBlend(GpLineGradient* brush, Single* factors, Single* positions, std::int32_t count) {
  return GetBlend(brush, BrushTypeLinearGradient, factors, positions, count);
}
Status GdipSetLineBlend(GpLineGradient* brush, const Single* factors, const Single* positions, std::int32_t count) {
  return SetBlend(brush, BrushTypeLinearGradient, factors, positions, count);
}
Status GdipSetLineSigmaBlend(GpLineGradient* brush, Single focus, Single scale) {
  return SetShapedBlend(brush, BrushTypeLinearGradient, focus, scale, Bell, kBellSamples);
}
Status GdipSetLineLinearBlend(GpLineGradient* brush, Single focus, Single scale) {
  return SetShapedBlend(brush, BrushTypeLinearGradient, focus, scale, [](qreal u) { return u; }, 1);
}
Status GdipGetPathGradientBlendCount(GpPathGradient* brush, std::int32_t* count) {
  return BlendCount(brush, BrushTypePathGradient, count);
}
Status GdipGetPathGradientBlend(GpPathGradient* brush, Single* factors, Single* positions, std::int32_t count) {
  return GetBlend(brush, BrushTypePathGradient, factors, positions, count);
}
Status GdipSetPathGradientBlend(GpPathGradient* brush, const Single* factors, const Single* positions,
                                std::int32_t count) {
  return SetBlend(brush, BrushTypePathGradient, factors, positions, count);
}
Status GdipSetPathGradientSigmaBlend(GpPathGradient* brush, Single focus, Single scale) {
  return SetShapedBlend(brush, BrushTypePathGradient, focus, scale, Bell, kBellSamples);
}
Status GdipSetPathGradientLinearBlend(GpPathGradient* brush, Single focus, Single scale) {
  return SetShapedBlend(brush, BrushTypePathGradient, focus, scale, [](qreal u) { return u; }, 1);
}

Status GdipCreatePathGradient(const TGPPointF* points, std::int32_t count, WrapMode wrap, GpPathGradient** brush) {
  TW_GP_CHECK();
  if (brush == nullptr) return InvalidParameter;
  *brush = nullptr;
  // An outline that is too short is reported differently from a missing one: points with a count
  // below 2 give OutOfMemory, no points give InvalidParameter.
  if (points == nullptr || count < 2) return count < 2 && points ? OutOfMemory : InvalidParameter;
  GpPath outline;
  if (GdipAddPathLine2(&outline, points, count) != Ok) return InvalidParameter;
  const Status s = GdipCreatePathGradientFromPath(&outline, brush);
  // Has to follow the creation, which sets the mode to clamp for every path gradient. On failure
  // the output is null and must not be touched.
  if (s == Ok) (*brush)->wrap = wrap;
  return s;
}
Status GdipCreatePathGradientI(const TGPPoint* points, std::int32_t count, WrapMode wrap, GpPathGradient** brush) {
  TW_GP_CHECK();
  // A negative count has to be stopped here, because it would size the vector below. A count of 1
  // goes on and is turned down by the call it is forwarded to.
  if (points == nullptr || count < 0) {
    if (brush) *brush = nullptr;
    return InvalidParameter;
  }
  std::vector<TGPPointF> pf(count);
  for (int i = 0; i < count; ++i) pf[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipCreatePathGradient(pf.data(), count, wrap, brush);
}
Status GdipGetPathGradientGammaCorrection(GpPathGradient* brush, bool* use) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (use == nullptr) return InvalidParameter;
  *use = brush->gamma;
  return Ok;
}
Status GdipGetPathGradientWrapMode(GpPathGradient* brush, WrapMode* mode) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (mode == nullptr) return InvalidParameter;
  *mode = brush->wrap;
  return Ok;
}
Status GdipGetPathGradientRect(GpPathGradient* brush, TGPRectF* rect) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (rect == nullptr) return InvalidParameter;
  *rect = ToRectF(brush->rect);
  return Ok;
}
Status GdipGetPathGradientRectI(GpPathGradient* brush, TGPRect* rect) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (rect == nullptr) return InvalidParameter;
  *rect = AlignedRect(brush->rect);
  return Ok;
}
Status GdipGetPathGradientFocusScales(GpPathGradient* brush, Single* xScale, Single* yScale) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (xScale == nullptr || yScale == nullptr) return InvalidParameter;
  *xScale = brush->focusX;
  *yScale = brush->focusY;
  return Ok;
}
Status GdipSetPathGradientFocusScales(GpPathGradient* brush, Single xScale, Single yScale) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  // Stored as given; the range is applied only when painting, so the getter returns exactly what
  // was set.
  brush->focusX = xScale;
  brush->focusY = yScale;
  return Ok;
}
Status GdipGetPathGradientPath(GpPathGradient* brush, GpPath* path) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  if (path == nullptr) return InvalidParameter;
  const FillMode mode = brush->pathFill;
  *path = GpPath{};
  path->fillMode = mode;
  path->points = brush->pathPoints;
  path->types = brush->pathTypes;
  path->ellipse = brush->ellipse;
  // If the outline is empty or ends closed, the next segment added to the path must begin a figure
  // of its own. An open end lets it continue the last figure.
  path->newFigure = path->types.empty() || (path->types.back() & PathPointType::CloseSubpath);
  return Ok;
}
Status GdipSetPathGradientPath(GpPathGradient* brush, const GpPath* path) {
  TW_GP_BRUSH(brush, BrushTypePathGradient);
  // The same minimum of two points as at creation, tested before any field is replaced. The
  // rectangle is derived from the outline, so it is worked out again along with it.
  if (path == nullptr || path->points.size() < 2) return InvalidParameter;
  brush->pathPoints = path->points;
  brush->pathTypes = path->types;
  brush->pathFill = path->fillMode;
  brush->ellipse = path->ellipse;
  brush->rect = path->ToQt().boundingRect();
  return Ok;
}

// ---- Pen transforms, dash and compound arrays ----

namespace {
Status ApplyPenTransform(GpPen* pen, const QTransform& m, MatrixOrder order) {
  TW_GP_CHECK();
  // Refuses a change that could not be undone, such as scaling by 0, before the pen is touched.
  // The stored transform thus stays invertible as long as it started so.
  if (pen == nullptr || !m.isInvertible()) return InvalidParameter;
  ApplyOrder(pen->transform, m, order);
  return Ok;
}
}  // namespace

Status GdipSetPenTransform(GpPen* pen, GpMatrix* matrix) {
  TW_GP_PEN(pen);
  if (matrix == nullptr || !matrix->m.isInvertible()) return InvalidParameter;
  pen->transform = matrix->m;
  return Ok;
}
Status GdipGetPenTransform(GpPen* pen, GpMatrix* matrix) {
  TW_GP_PEN_OUT(pen, matrix);
  matrix->m = pen->transform;
  return Ok;
}
Status GdipResetPenTransform(GpPen* pen) {
  TW_GP_PEN(pen);
  pen->transform.reset();
  return Ok;
}
Status GdipMultiplyPenTransform(GpPen* pen, const GpMatrix* matrix, MatrixOrder order) {
  // A null matrix changes nothing and succeeds, but the pen is still checked, so a null pen is
  // reported either way. The guard macro sits in its own braces because it expands to more than
  // one statement.
  if (matrix == nullptr) {
    TW_GP_PEN(pen);
    return Ok;
  }
  return ApplyPenTransform(pen, matrix->m, order);
}
Status GdipTranslatePenTransform(GpPen* pen, Single dx, Single dy, MatrixOrder order) {
  return ApplyPenTransform(pen, QTransform::fromTranslate(dx, dy), order);
}
Status GdipScalePenTransform(GpPen* pen, Single sx, Single sy, MatrixOrder order) {
  return ApplyPenTransform(pen, QTransform::fromScale(sx, sy), order);
}
Status GdipRotatePenTransform(GpPen* pen, Single angle, MatrixOrder order) {
  return ApplyPenTransform(pen, Rotation(angle), order);
}
Status GdipGetPenDashOffset(GpPen* pen, Single* offset) {
  TW_GP_PEN_OUT(pen, offset);
  *offset = pen->dashOffset;
  return Ok;
}
Status GdipGetPenDashCount(GpPen* pen, std::int32_t* count) {
  TW_GP_PEN_OUT(pen, count);
  *count = static_cast<std::int32_t>(DashPattern(*pen).size());
  return Ok;
}
Status GdipGetPenDashArray(GpPen* pen, Single* dashes, std::int32_t count) {
  TW_GP_PEN_OUT(pen, dashes);
  const std::vector<Single> pattern = DashPattern(*pen);
  if (count <= 0) return InvalidParameter;
  // The whole pattern is copied or none of it. A longer buffer keeps its remaining entries.
  if (static_cast<std::size_t>(count) < pattern.size()) return InsufficientBuffer;
  std::copy(pattern.begin(), pattern.end(), dashes);
  return Ok;
}
Status GdipGetPenCompoundCount(GpPen* pen, std::int32_t* count) {
  TW_GP_PEN_OUT(pen, count);
  *count = static_cast<std::int32_t>(pen->compound.size());
  return Ok;
}
Status GdipSetPenCompoundArray(GpPen* pen, const Single* compound, std::int32_t count) {
  TW_GP_PEN(pen);
  // The values come in pairs, the start and end of each stripe across the pen's width, so the
  // count must be even: 0, 0.3, 0.7, 1 describes two stripes with a gap between them.
  if (compound == nullptr || count < 2 || count % 2 != 0) return InvalidParameter;
  // Each value must lie in 0 .. 1 and must not be smaller than the one before it. The negated
  // range test also turns away NaN. All values are checked before the pen's own list is replaced.
  for (int i = 0; i < count; ++i)
    if (!(compound[i] >= 0 && compound[i] <= 1) || (i > 0 && compound[i] < compound[i - 1])) return InvalidParameter;
  pen->compound.assign(compound, compound + count);
  return Ok;
}
Status GdipGetPenCompoundArray(GpPen* pen, Single* compound, std::int32_t count) {
  TW_GP_PEN_OUT(pen, compound);
  if (count <= 0) return InvalidParameter;
  if (static_cast<std::size_t>(count) < pen->compound.size()) return InsufficientBuffer;
  std::copy(pen->compound.begin(), pen->compound.end(), compound);
  return Ok;
}

}  // namespace tidewell::gdiplus
