#include "platform/ui/painter_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <cmath>

#include "platform/ui/font_aliases.h"

namespace tidewell {

QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QPainterCanvas::QPainterCanvas(QPaintDevice* device) : own_(std::make_unique<QPainter>(device)), painter_(own_.get()) {}

QPainterCanvas::QPainterCanvas(QPainter* painter) : painter_(painter) {}

QPainterCanvas::~QPainterCanvas() {
  // Hand a borrowed painter back as it came.
  while (!saved_.empty()) Restore(static_cast<int>(saved_.size()));
}

QPen QPainterCanvas::MakePen() const {
  if (state_.penStyle == CanvasPenStyle::Clear) return QPen(Qt::NoPen);
  QPen pen(ToQColor(state_.penColor), std::max(1, state_.penWidth));
  switch (state_.penStyle) {
    case CanvasPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case CanvasPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case CanvasPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case CanvasPenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QFont QPainterCanvas::MakeFont() const {
  QFont f;
  QString family = ResolveFontFamily(state_.font.Name);
  f.setFamily(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
  // Pixels at 96 dpi, whatever the device says about itself.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(state_.font.Size * 96.0 / 72.0))));
  f.setBold(state_.font.Style & fsBold);
  f.setItalic(state_.font.Style & fsItalic);
  f.setUnderline(state_.font.Style & fsUnderline);
  f.setStrikeOut(state_.font.Style & fsStrikeOut);
  return f;
}

void QPainterCanvas::SetPen(TColor color, int width, CanvasPenStyle style) {
  state_.penColor = color;
  state_.penWidth = width;
  state_.penStyle = style;
}

void QPainterCanvas::SetBrush(TColor color, CanvasBrushStyle style) {
  state_.brushColor = color;
  state_.brushStyle = style;
}

void QPainterCanvas::SetFont(const CanvasFont& font) { state_.font = font; }

void QPainterCanvas::TextOut(int x, int y, const std::string& utf8) {
  const QFont f = MakeFont();
  QFontMetricsF fm(f);
  painter_->save();
  painter_->setFont(f);
  painter_->setPen(ToQColor(state_.font.Color));
  painter_->drawText(QPointF(x, y + fm.ascent()), QString::fromUtf8(utf8));
  painter_->restore();
  const auto w = fm.horizontalAdvance(QString::fromUtf8(utf8));
  state_.penX = x + static_cast<int>(std::lround(w));
  state_.penY = y;
}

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

void QPainterCanvas::MoveTo(int x, int y) {
  state_.penX = x;
  state_.penY = y;
}

void QPainterCanvas::LineTo(int x, int y) {
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(MakePen());
  painter_->drawLine(QPoint(state_.penX, state_.penY), QPoint(x, y));
  painter_->restore();
  state_.penX = x;
  state_.penY = y;
}

void QPainterCanvas::IntersectClipRect(const CanvasRect& r) {
  painter_->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                        painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QPainterCanvas::ResetClip() { painter_->setClipping(false); }

int QPainterCanvas::Save() {
  saved_.push_back(state_);
  painter_->save();
  return static_cast<int>(saved_.size());
}

void QPainterCanvas::Restore(int token) {
  if (token <= 0 || token > static_cast<int>(saved_.size())) return;
  while (static_cast<int>(saved_.size()) >= token) {
    state_ = saved_.back();
    saved_.pop_back();
    painter_->restore();
  }
}

}  // namespace tidewell
