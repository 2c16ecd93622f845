/*
 * Paints a compass card that fills its parent panel. A heading passed to SetRotation goes to the
 * geometry object, and a repaint is requested only when that object reports a change. paintEvent
 * reads scale, centre and rotation back from the same object, so resizeEvent has to keep its size
 * in step with the widget. The parent's own resizes arrive through an event filter, which moves
 * the widget and so leads to resizeEvent.
 */
#include "simulator/ui/compass_rose.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

#include "platform/color.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

namespace {

QPointF Pt(TScreenPoint p) {
  return QPointF(p.X, p.Y);
}

}  // namespace

TCompassRose::TCompassRose(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
  // rectangle itself, which its fillRect does before anything else is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) {
    setGeometry(parent->contentsRect());
    parent->installEventFilter(this);
  }
  FGeometry.Resize(width(), height());
}

bool TCompassRose::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->contentsRect());
  return QWidget::eventFilter(watched, event);
}

void TCompassRose::SetRotation(double Heading) {
  if (!FGeometry.SetRotation(Heading)) return;
  ++FInvalidations;
  update();
}

void TCompassRose::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FGeometry.Resize(width(), height());
}

void TCompassRose::paintEvent(QPaintEvent*) {
  const TCompassRoseGeometry& g = FGeometry;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The parent panel's colour around the card (button face under anything that is not a panel).
  const QWidget* parent = parentWidget();
  const QColor back = parent && qobject_cast<const QFrame*>(parent) && parent->autoFillBackground()
                          ? parent->palette().color(parent->backgroundRole())
                          : ToQColor(clBtnFace);
  p.fillRect(rect(), back);

  const double s = g.Scale();
  const QPointF centre(g.CenterX(), g.CenterY());
  p.setPen(QPen(back, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, 100 * s + 2.5, 100 * s + 2.5);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(ToQColor(clWindow));
  p.drawEllipse(QRectF(Pt(g.FixedToScreen({-100, 100})), Pt(g.FixedToScreen({100, -100}))));

  // Ticks straight up from the centre, turned about it.
  const double rotation = g.Rotation() < 0 ? 0 : g.Rotation();
  p.setPen(QPen(Qt::black, 1));
  // One tick every 5 degrees: even steps start at radius 90 and odd ones at 95, so the multiples
  // of ten get the longer tick. With a rotation of 30 the tick for 90 is turned 60 degrees
  // clockwise from the top. A negative rotation is drawn as 0.
  for (int i = 0; i < 72; ++i) {
    const double angle = i * 5.0;
    const double inner = (i % 2 == 0) ? 90 : 95;
    p.save();
    p.translate(centre);
    p.rotate(std::round(angle - rotation));
    p.drawLine(QPointF(0, -inner * s), QPointF(0, -100 * s));
    p.restore();
  }

  const auto triangle = [&](const TTrianglePoints& t) {
    const QPointF pts[3] = {Pt(g.CardToScreen(t[0])), Pt(g.CardToScreen(t[1])), Pt(g.CardToScreen(t[2]))};
    p.drawPolygon(pts, 3);
  };
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::red);
  for (const auto& t : g.RoseBlack()) triangle(t);
  p.setPen(QPen(Qt::blue, 1));
  p.setBrush(Qt::blue);
  {
    const auto& m = g.HeadingMark();
    const QPointF pts[3] = {Pt(g.FixedToScreen(m[0])), Pt(g.FixedToScreen(m[1])), Pt(g.FixedToScreen(m[2]))};
    p.drawPolygon(pts, 3);
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::black);
  for (const auto& t : g.RoseWhite()) triangle(t);
  p.setBrush(Qt::white);
  // The hub is drawn after the triangles, so it covers whatever part of them reaches the centre.
  const double c = 4 * TCompassRoseGeometry::RS;
  p.drawEllipse(QRectF(Pt(g.FixedToScreen({-c, c})), Pt(g.FixedToScreen({c, -c}))));

  // The letters at radius 80, each upright towards the centre of the card.
  const QFontMetricsF fm(font());
  static const char* const kLetters[] = {"N", "E", "S", "W"};
  p.setPen(Qt::black);
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.translate(centre);
    p.rotate(std::round(90.0 * i - rotation));
    const QString letter = kLetters[i];
    const double w = fm.horizontalAdvance(letter);
    // Half the text width to the left centres the letter on its radius. drawText takes the
    // baseline, so a quarter of the font height moves it down to put the letter roughly at the
    // middle of radius 80.
    p.drawText(QPointF(-w / 2, -80 * s + fm.height() / 4), letter);
    p.restore();
  }
}

}  // namespace tidewell
