#pragma once

// The compass card of the main window: it turns with the vessel's heading under a fixed lubber mark and fills
// its parent panel.

#include <QWidget>

#include "simulator/compass_rose_geometry.h"

namespace tidewell {

class TCompassRose : public QWidget {
  Q_OBJECT
 public:
  explicit TCompassRose(QWidget* parent);

  // Redraws only when the whole degrees shown change.
  void SetRotation(double Heading);
  const TCompassRoseGeometry& Geometry() const { return FGeometry; }
  // Repaints requested so far (for tests).
  int Invalidations() const { return FInvalidations; }

 protected:
  // Follows the parent's size (the card fills it).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TCompassRoseGeometry FGeometry;
  int FInvalidations = 0;
};

}  // namespace tidewell
