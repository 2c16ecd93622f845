/*
 * Carries out canvas calls on a QPainter. The pen, brush, font, text settings, pen position and
 * origin live in state_; SetPen, SetBrush and SetFont only record them, and the drawing methods
 * turn them into Qt objects at each call through MakePen, MakeFont and ToQColor. A method that
 * changes the painter's pen, brush, font or hints does so between save and restore, so nothing
 * leaks into a borrowed painter. The origin and the clip are different: they stay in the painter
 * between calls, so Save and Restore must move state_ and the painter together.
 */
#include "platform/ui/painter_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "platform/ui/font_aliases.h"
#include "platform/utf8.h"

namespace tidewell {

QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// own_ is declared before painter_ in the class, so it is already built when its pointer is taken
// here. The device must outlive the canvas.
QPainterCanvas::QPainterCanvas(QPaintDevice* device) : own_(std::make_unique<QPainter>(device)), painter_(own_.get()) {}

// own_ stays empty, so the destructor does not end the painter. The painter must outlive the
// canvas, because the destructor still undoes open saves on it.
QPainterCanvas::QPainterCanvas(QPainter* painter) : painter_(painter) {}

QPainterCanvas::~QPainterCanvas() {
  // Hand a borrowed painter back as it came.
  while (!saved_.empty()) Restore(static_cast<int>(saved_.size()));
}

QPen QPainterCanvas::MakePen() const {
  if (state_.penStyle == CanvasPenStyle::Clear) return QPen(Qt::NoPen);
  // Qt takes a width of 0 as a cosmetic pen that ignores scaling, so the width is at least 1.
  QPen pen(ToQColor(state_.penColor), std::max(1, state_.penWidth));
  switch (state_.penStyle) {
    case CanvasPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case CanvasPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case CanvasPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case CanvasPenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  pen.setCapStyle(state_.penCap == CanvasPenCap::Round    ? Qt::RoundCap
                  : state_.penCap == CanvasPenCap::Square ? Qt::SquareCap
                                                          : Qt::FlatCap);
  // Round and square caps are drawn past both ends of every dash, half the pen's width each: the pattern's dashes
  // are shortened by that much and its gaps lengthened, so that dashes and dots keep the lengths and period of
  // the plain pattern (a round dot is then a circle as wide as the pen) and only the ends of the line change.
  if (state_.penCap != CanvasPenCap::Flat && pen.style() != Qt::SolidLine) {
    // Pattern lengths are in pen widths, so the two half-width caps add exactly 1 to a dash. A
    // dash of 4 with a gap of 2 becomes 3 and 3: the period is still 6.
    QList<qreal> pattern = pen.dashPattern();
    for (qsizetype i = 0; i + 1 < pattern.size(); i += 2) {
      // A dot of length 1 would shrink to 0; the floor of 1/64 keeps a positive length for the
      // caps to sit on.
      const qreal dash = std::max<qreal>(pattern[i] - 1, 1.0 / 64);
      pattern[i + 1] += pattern[i] - dash;
      pattern[i] = dash;
    }
    pen.setDashPattern(pattern);
  }
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// Builds the Qt font anew from state_.font. A positive PixelHeight is used as the pixel size
// directly; otherwise Size, in points, is converted. Measuring and drawing both call this, which
// is what keeps their widths in agreement.
QFont QPainterCanvas::MakeFont() const {
  QFont f;
  if (state_.font.PixelHeight > 0) {
    // Measured fonts: the face as the page named it (through the alias table), no kerning, no shaping.
    const QString alias = FontAlias(state_.font.Name);
    f.setFamily(alias.isEmpty() ? QString::fromStdString(state_.font.Name) : alias);
    f.setPixelSize(state_.font.PixelHeight);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setBold(state_.font.Style & fsBold);
    f.setItalic(state_.font.Style & fsItalic);
    f.setUnderline(state_.font.Style & fsUnderline);
    f.setStrikeOut(state_.font.Style & fsStrikeOut);
    return f;
  }
  QString family = ResolveFontFamily(state_.font.Name);
  // 10 points give 13.33, so 13 pixels. Qt rejects a pixel size of 0 or less, hence the minimum of
  // 1 below.
  f.setFamily(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
  // Pixels at 96 dpi, whatever the device says about itself.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(state_.font.Size * 96.0 / 72.0))));
  f.setBold(state_.font.Style & fsBold);
  f.setItalic(state_.font.Style & fsItalic);
  f.setUnderline(state_.font.Style & fsUnderline);
  f.setStrikeOut(state_.font.Style & fsStrikeOut);
  return f;
}

void QPainterCanvas::SetPen(TColor color, int width, CanvasPenStyle style, CanvasPenCap cap) {
  state_.penColor = color;
  state_.penWidth = width;
  state_.penStyle = style;
  state_.penCap = cap;
}

void QPainterCanvas::SetBrush(TColor color, CanvasBrushStyle style) {
  state_.brushColor = color;
  state_.brushStyle = style;
}

void QPainterCanvas::SetFont(const CanvasFont& font) { state_.font = font; }

// Takes y as the top of the text, while Qt draws from the baseline, so the ascent is added.
// Afterwards the pen position is x plus the rounded width, with y unchanged.
void QPainterCanvas::TextOut(int x, int y, const std::string& utf8) {
  const QFont f = MakeFont();
  QFontMetricsF fm(f);
  painter_->save();
  painter_->setFont(f);
  painter_->setPen(ToQColor(state_.font.Color));
  if (state_.font.Orientation != 0) {
    // Counter-clockwise on the screen is a negative angle for the painter (y runs down).
    painter_->translate(x, y);
    // Orientation counts tenths of a degree: 900 turns the text by 90 degrees. The origin was
    // moved to (x, y) first, so the text turns about that point.
    painter_->rotate(-state_.font.Orientation / 10.0);
    painter_->drawText(QPointF(0, fm.ascent()), QString::fromUtf8(utf8));
  } else {
    painter_->drawText(QPointF(x, y + fm.ascent()), QString::fromUtf8(utf8));
  }
  painter_->restore();
  const auto w = fm.horizontalAdvance(QString::fromUtf8(utf8));
  state_.penX = x + static_cast<int>(std::lround(w));
  state_.penY = y;
}

// Measures the string as a whole and rounds once, without the character extra. TextExtent rounds
// every character instead, so the two can differ for the same text.
int QPainterCanvas::TextWidth(const std::string& utf8) {
  return static_cast<int>(std::lround(QFontMetricsF(MakeFont()).horizontalAdvance(QString::fromUtf8(utf8))));
}

int QPainterCanvas::TextHeight(const std::string&) {
  return static_cast<int>(std::lround(QFontMetricsF(MakeFont()).height()));
}

void QPainterCanvas::FillRect(const CanvasRect& r) {
  if (state_.brushStyle == CanvasBrushStyle::Clear) return;
  painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(state_.brushColor));
}

// Draws a frame one pixel wide inside the rectangle, in the brush colour even when the brush style
// is Clear. Right and Bottom are exclusive: with Left 10 and Right 20 the right edge is column 19.
void QPainterCanvas::FrameRect(const CanvasRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const QColor c = ToQColor(state_.brushColor);
  painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void QPainterCanvas::Rectangle(const CanvasRect& r) {
  // An empty rectangle paints nothing (Qt would normalise it and draw a line).
  if (r.Width() <= 0 || r.Height() <= 0) return;
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(MakePen());
  if (state_.brushStyle == CanvasBrushStyle::Clear)
    painter_->setBrush(Qt::NoBrush);
  else
    painter_->setBrush(ToQColor(state_.brushColor));
  // Qt's outline of a w x h rectangle covers w + 1 pixels; the canvas' covers w.
  painter_->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  painter_->restore();
}

void QPainterCanvas::Ellipse(const CanvasRect& r) {
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(MakePen());
  if (state_.brushStyle == CanvasBrushStyle::Clear)
    painter_->setBrush(Qt::NoBrush);
  else
    painter_->setBrush(ToQColor(state_.brushColor));
  // One less in each direction for the same reason as in Rectangle: Qt's outline reaches one pixel
  // beyond the given size.
  painter_->drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  painter_->restore();
}

void QPainterCanvas::MoveTo(int x, int y) {
  state_.penX = x;
  state_.penY = y;
}

// Starts at the recorded pen position and leaves it at the end point, so successive calls draw a
// connected line.
void QPainterCanvas::LineTo(int x, int y) {
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(MakePen());
  painter_->drawLine(QPoint(state_.penX, state_.penY), QPoint(x, y));
  painter_->restore();
  state_.penX = x;
  state_.penY = y;
}

// Puts a dot on every other pixel of the border. Each pixel may be listed only once, since a
// second xor would undo the first; hence the checks for a height or width of 1, and the side loop
// that leaves out the corners.
void QPainterCanvas::DrawFocusRect(const CanvasRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  QPolygon dots;
  const auto dot = [&](int x, int y) {
    // The parity comes from the coordinates, not from a running count, so the pattern goes evenly
    // round the corners. A 3 x 3 rectangle at (0, 0) gets just its four corners.
    if (((x + y) & 1) == 0) dots << QPoint(x, y);
  };
  for (int x = r.Left; x < r.Right; ++x) {
    dot(x, r.Top);
    if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    dot(r.Left, y);
    if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
  }
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setBrush(Qt::NoBrush);
  // White xor-ed over a pixel inverts it; an engine without raster operations (a picture, a PDF) gets black.
  const QPaintEngine* engine = painter_->paintEngine();
  if (engine && engine->hasFeature(QPaintEngine::RasterOpModes)) {
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->setPen(QPen(Qt::white, 1));
  } else {
    painter_->setPen(QPen(Qt::black, 1));
  }
  painter_->drawPoints(dots);
  painter_->restore();
}

bool QPainterCanvas::Monochrome() const {
  const QPaintDevice* device = painter_->device();
  return device && device->depth() == 1;
}

// The rectangle is in logical coordinates, moved by the current origin. With clipping off there is
// nothing to intersect, so it becomes the clip.
void QPainterCanvas::IntersectClipRect(const CanvasRect& r) {
  painter_->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                        painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QPainterCanvas::ResetClip() { painter_->setClipping(false); }

void CharacterAdvances(const QFont& font, std::u16string_view text, int extra, std::vector<int>& out) {
  const QFontMetricsF fm(font);
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (StartsSurrogatePair(text, i)) {
      // The extra is added after rounding: an advance of 6.6 with an extra of 1 gives 8.
      out[i] = static_cast<int>(std::lround(fm.horizontalAdvance(QString(reinterpret_cast<const QChar*>(&text[i]), 2)))) + extra;
      // Moves i on to the second unit as well, so the loop does not measure it as a character of
      // its own.
      out[++i] = 0;
    } else {
      out[i] = static_cast<int>(std::lround(fm.horizontalAdvance(QChar(text[i])))) + extra;
    }
  }
}

void QPainterCanvas::Advances(const QFont& font, std::u16string_view text, std::vector<int>& out) const {
  CharacterAdvances(font, text, state_.charExtra, out);
}

// Draws one line of text and returns the sum of its advances. Advances given by the caller must
// hold one entry for each UTF-16 unit, both halves of a pair included; with null they are measured
// here. The pen position ends at x plus that sum.
int QPainterCanvas::ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) {
  const QFont f = MakeFont();
  const QFontMetricsF fm(f);
  // Declared outside the if, because advances may point into it until the end of the method.
  std::vector<int> own;
  if (!advances) {
    Advances(f, text, own);
    advances = own.data();
  }
  int total = 0;
  for (size_t i = 0; i < text.size(); ++i) total += advances[i];
  const int ascent = static_cast<int>(std::lround(fm.ascent()));
  const int descent = static_cast<int>(std::lround(fm.descent()));
  // Ascent is rounded before use, so with baseline alignment top plus ascent gives back exactly y.
  const int top = state_.textAlign == CanvasTextAlign::Baseline ? y - ascent : y;
  painter_->save();
  if (clip) painter_->setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()), Qt::IntersectClip);
  // Painted before the glyphs, which it would otherwise cover, and as wide as the sum of the
  // advances.
  if (state_.bkOpaque) painter_->fillRect(QRect(x, top, total, ascent + descent), ToQColor(state_.bkColor));
  painter_->setFont(f);
  painter_->setPen(ToQColor(state_.font.Color));
  // One character at a time at its whole-pixel position: the layout measured it that way. A surrogate pair is
  // one character, drawn whole (either half alone has no glyph).
  int cx = x;
  const qreal base = top + ascent;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (StartsSurrogatePair(text, i)) {
      painter_->drawText(QPointF(cx, base), QString(reinterpret_cast<const QChar*>(&text[i]), 2));
      // Both entries are added, so a caller's advances may put width on the second unit too and
      // still match the total.
      cx += advances[i] + advances[i + 1];
      ++i;
      continue;
    }
    // Space and no-break space leave no ink, so only their advance counts.
    if (c != u' ' && c != 0xA0) painter_->drawText(QPointF(cx, base), QString(QChar(c)));
    cx += advances[i];
  }
  if (state_.font.Style & (fsUnderline | fsStrikeOut)) {
    // Lines run under (through) the whole output, spaces included.
    const int lw = std::max(1, static_cast<int>(std::lround(fm.lineWidth())));
    if (state_.font.Style & fsUnderline)
      painter_->fillRect(QRect(x, static_cast<int>(std::lround(base + fm.underlinePos())), total, lw),
                         ToQColor(state_.font.Color));
    if (state_.font.Style & fsStrikeOut)
      painter_->fillRect(QRect(x, static_cast<int>(std::lround(base - fm.strikeOutPos())), total, lw),
                         ToQColor(state_.font.Color));
  }
  painter_->restore();
  state_.penX = x + total;
  state_.penY = y;
  return total;
}

// Gives the same number that ExtTextOut returns when it is called without advances, character
// extra included.
int QPainterCanvas::TextExtent(std::u16string_view text) {
  std::vector<int> adv;
  Advances(MakeFont(), text, adv);
  int total = 0;
  for (int a : adv) total += a;
  return total;
}

// Rounds ascent and descent separately, as ExtTextOut does, so the cell matches its background.
// TextHeight rounds the sum: 10.4 and 3.4 give 13 here and 14 there.
void QPainterCanvas::TextCell(int& height, int& descent) {
  const QFontMetricsF fm(MakeFont());
  descent = static_cast<int>(std::lround(fm.descent()));
  height = static_cast<int>(std::lround(fm.ascent())) + descent;
}

// Fills only; an outline needs Polyline with closed set.
void QPainterCanvas::Polygon(const CanvasPoint* points, int count) {
  if (count < 3 || state_.brushStyle == CanvasBrushStyle::Clear) return;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].X, points[i].Y);
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(ToQColor(state_.brushColor));
  painter_->drawPolygon(poly);
  painter_->restore();
}

// Fills all figures as one path, so that they act on each other: with the odd-even rule a figure
// inside another cuts a hole, with winding that depends on their directions.
void QPainterCanvas::PolyPolygon(const CanvasPoint* points, const int* counts, int figures, bool winding) {
  if (state_.brushStyle == CanvasBrushStyle::Clear) return;
  QPainterPath path;
  path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
  // points must advance before f does, as the step uses the count of the figure just done. It also
  // runs after continue, so a skipped figure's points are passed over.
  for (int f = 0; f < figures; points += counts[f], ++f) {
    if (counts[f] < 3) continue;
    QPolygon poly;
    for (int i = 0; i < counts[f]; ++i) poly << QPoint(points[i].X, points[i].Y);
    path.addPolygon(poly);
    path.closeSubpath();
  }
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(ToQColor(state_.brushColor));
  painter_->drawPath(path);
  painter_->restore();
}

void QPainterCanvas::Polyline(const CanvasPoint* points, int count, bool closed) {
  if (count < 2) return;
  QPolygonF poly;
  for (int i = 0; i < count; ++i) poly << QPointF(points[i].X, points[i].Y);
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(MakePen());
  // drawPolygon would fill the closed shape with whatever brush the painter holds.
  painter_->setBrush(Qt::NoBrush);
  if (closed)
    painter_->drawPolygon(poly);
  else
    painter_->drawPolyline(poly);
  painter_->restore();
}

// Stride is counted in pixels of four bytes, hence the factor 4 below.
void QPainterCanvas::DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect& src) {
  if (!bitmap.Pixels || bitmap.Width <= 0 || bitmap.Height <= 0 || dest.Width() <= 0 || dest.Height() <= 0) return;
  // The pixels are wrapped, not copied; the image lives only for this call.
  const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels), bitmap.Width, bitmap.Height,
                     static_cast<qsizetype>(bitmap.Stride) * 4, QImage::Format_ARGB32);
  painter_->save();
  // Whole pixels: a stretched picture is sampled, not smoothed, as a blit would do.
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), image,
                      QRect(src.Left, src.Top, src.Width(), src.Height()));
  painter_->restore();
}

void QPainterCanvas::SetWindowOrg(int x, int y) {
  // Translations accumulate in the painter, so only the difference is applied. Going from (10, 5)
  // to (30, 5) translates by (-20, 0), which makes (-30, -5) in all.
  painter_->translate(state_.orgX - x, state_.orgY - y);
  state_.orgX = x;
  state_.orgY = y;
}

// Returns false and leaves r alone when no clip is set. The painter reports its clip in logical
// coordinates, so it is mapped to the device first.
bool QPainterCanvas::GetDeviceClipBox(CanvasRect& r) const {
  if (!painter_->hasClipping()) return false;
  const QRect b = painter_->worldTransform().map(painter_->clipRegion()).boundingRect();
  // QRect's right() is the last column inside, while CanvasRect ends one past it, so the edges
  // come from width and height.
  r = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return true;
}

// Replaces the clip, so callers combine it with the old one first. The painter reads a region
// through its current transform, which is therefore put aside for the call.
void QPainterCanvas::SetClipDevice(const QRegion& region) {
  const QTransform t = painter_->worldTransform();
  painter_->resetTransform();
  painter_->setClipRegion(region);
  painter_->setWorldTransform(t);
}

void QPainterCanvas::IntersectDeviceClipRect(const CanvasRect& r) {
  // A reversed rectangle counts as empty.
  QRegion region(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
  if (painter_->hasClipping()) region &= painter_->worldTransform().map(painter_->clipRegion());
  SetClipDevice(region);
}

void QPainterCanvas::ExcludeDeviceClipRect(const CanvasRect& r) {
  QRegion base;
  if (painter_->hasClipping())
    base = painter_->worldTransform().map(painter_->clipRegion());
  else if (painter_->device())
    base = QRegion(0, 0, painter_->device()->width(), painter_->device()->height());
  SetClipDevice(base - QRegion(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())));
}

// The token is the depth after the save, so the first one is 1.
int QPainterCanvas::Save() {
  saved_.push_back(state_);
  painter_->save();
  return static_cast<int>(saved_.size());
}

// Undoes the save that gave this token and all later ones. After three saves, Restore(2) undoes
// the third and second and leaves the first. A token out of range, such as one already restored,
// does nothing.
void QPainterCanvas::Restore(int token) {
  if (token <= 0 || token > static_cast<int>(saved_.size())) return;
  while (static_cast<int>(saved_.size()) >= token) {
    state_ = saved_.back();
    saved_.pop_back();
    painter_->restore();
  }
}

}  // namespace tidewell
