#include "simulator/ui/at_anchor.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "platform/color.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

TAtAnchor::TAtAnchor(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) {
    setGeometry(parent->contentsRect());
    parent->installEventFilter(this);
  }
  FGeometry.Resize(width(), height(), QFontMetrics(font()).height());
}

void TAtAnchor::Invalidate(bool changed) {
  if (!changed) return;
  ++FInvalidations;
  update();
}

void TAtAnchor::SetAlarmRadius(double Metres) {
  Invalidate(FGeometry.SetAlarmRadius(Metres));
}
void TAtAnchor::SetAnchorLatLon(double Lat, double Lon, double Dist, double Dir) {
  Invalidate(FGeometry.SetAnchorLatLon(Lat, Lon, Dist, Dir));
}
void TAtAnchor::SetVesselLatLon(double Lat, double Lon) {
  Invalidate(FGeometry.SetVesselLatLon(Lat, Lon));
}
void TAtAnchor::SetVesselHeading(double Heading) {
  Invalidate(FGeometry.SetVesselHeading(Heading));
}

bool TAtAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->contentsRect());
  return QWidget::eventFilter(watched, event);
}

void TAtAnchor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FGeometry.Resize(width(), height(), QFontMetrics(font()).height());
}

void TAtAnchor::mousePressEvent(QMouseEvent* event) {
  MouseX = static_cast<int>(event->position().x());
  MouseY = static_cast<int>(event->position().y());
  FPressed = true;
}

void TAtAnchor::mouseReleaseEvent(QMouseEvent* event) {
  // A click: released on the control where it was pressed.
  if (FPressed && rect().contains(event->position().toPoint())) FGeometry.Click(MouseX, MouseY);
  FPressed = false;
}

void TAtAnchor::paintEvent(QPaintEvent*) {
  const TAtAnchorGeometry& g = FGeometry;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor own = palette().color(QPalette::Window);
  p.fillRect(rect(), own);
  const QFontMetrics fm(font());
  const auto pt = [](TChartPoint c) { return QPointF(c.X, c.Y); };

  // The anchorage disc, then the alarm disc in the control's own colour: the band between marks the alarm zone.
  const TChartPoint centre = g.ChartToScreen(0, 0);
  const double radius = g.Radius() * g.Scale(), alarm = g.AlarmRadius() * g.Scale();
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(AnchorageColor));
  p.drawEllipse(pt(centre), radius, radius);
  p.setBrush(own);
  p.drawEllipse(pt(centre), alarm, alarm);

  // Compass lines with their letters.
  p.setPen(QPen(Qt::black, 1));
  const int r = static_cast<int>(std::lround(radius));
  p.drawLine(centre.X, centre.Y + r + 5, centre.X, centre.Y - r - 5);
  p.drawLine(centre.X - r - 5, centre.Y, centre.X + r + 5, centre.Y);
  const int h = fm.height();
  p.drawText(QRect(centre.X - h, centre.Y + r + 5, 2 * h, h), Qt::AlignHCenter | Qt::AlignTop, "S");
  p.drawText(QRect(centre.X - h, centre.Y - r - 5 - h, 2 * h, h), Qt::AlignHCenter | Qt::AlignBottom, "N");
  // "W" ends left of the line; where the font is wider than the margin the geometry leaves, it starts at the
  // control's edge instead of being cut by it.
  const int wRight = std::max(centre.X - r - 5 - 6, fm.horizontalAdvance("W") + 1);
  p.drawText(QRect(wRight - 2 * h, centre.Y - h / 2, 2 * h, h), Qt::AlignRight | Qt::AlignVCenter, "W");
  p.drawText(QRect(centre.X + r + 5 + 1, centre.Y - h / 2, 2 * h, h), Qt::AlignLeft | Qt::AlignVCenter, "E");

  // Distance and bearing to the anchor, top left; the alarm radius, bottom right.
  const QString lines[3] = {"To anchorage point", QString::asprintf("%.0f m", g.DistanceToAnchor()),
                            QString::asprintf("%.0f \u00B0", g.DirectionToAnchor() * 180 / std::numbers::pi)};
  for (int i = 0; i < 3; ++i) p.drawText(QPoint(1, 1 + i * h + fm.ascent()), lines[i]);
  const QString alarmLines[2] = {"Alarm radius", QString::asprintf("%.0f m", g.AlarmRadius())};
  for (int i = 0; i < 2; ++i) {
    const int y = height() - (2 - i) * h;
    p.drawText(QRect(0, y, width() - 1, h), Qt::AlignRight | Qt::AlignTop, alarmLines[i]);
  }

  // The vessel: a green triangle to its heading and a red circle of 1 m at its position.
  const QPointF hull[3] = {pt(g.VesselToScreen(13, -1)), pt(g.VesselToScreen(-1, -3)), pt(g.VesselToScreen(-1, 1))};
  p.setPen(QPen(Qt::darkGreen, 1));
  p.setBrush(QColor(0, 160, 0));
  p.drawPolygon(hull, 3);
  p.setPen(QPen(Qt::red, 1));
  p.setBrush(Qt::NoBrush);
  const double half = 0.5 * g.Scale();
  p.drawEllipse(pt(g.ChartToScreen(g.VesselX(), g.VesselY())), half, half);
}

}  // namespace tidewell
