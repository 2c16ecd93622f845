#pragma once

// The at-anchor chart: the anchorage disc around the anchor with its alarm circle, the compass lines, the
// vessel as a small triangle turned to its heading, and the distance and bearing from the vessel to the
// anchor. It fills its parent panel; a click reports the clicked position through the geometry's OnNewLatLon.

#include <QWidget>

#include "simulator/at_anchor_geometry.h"

namespace tidewell {

class TAtAnchor : public QWidget {
  Q_OBJECT
 public:
  explicit TAtAnchor(QWidget* parent);

  TAtAnchorGeometry& Geometry() { return FGeometry; }
  const TAtAnchorGeometry& Geometry() const { return FGeometry; }

  void SetAlarmRadius(double Metres);
  void SetAnchorLatLon(double Lat, double Lon, double Dist = 0, double Dir = 0);
  void SetVesselLatLon(double Lat, double Lon);
  void SetVesselHeading(double Heading);
  // Repaints requested so far (for tests).
  int Invalidations() const { return FInvalidations; }

  // The anchorage disc's colour (BGR 12695295, light pink).
  static constexpr unsigned AnchorageColor = 12695295;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Invalidate(bool changed);

  TAtAnchorGeometry FGeometry;
  int MouseX = 0, MouseY = 0;
  bool FPressed = false;
  int FInvalidations = 0;
};

}  // namespace tidewell
