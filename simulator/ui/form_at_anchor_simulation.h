#pragma once

// "At anchor simulation": the chart of the vessel around its anchor on the left, its settings on the right;
// the vessel moves to clicked points ("Manual") or swings by itself around an average point ("Random"). The
// main window hands over the vessel's position and heading and receives each step through OnVesselMoved.

#include <QCheckBox>
#include <QFrame>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "simulator/at_anchor_simulation.h"
#include "simulator/ui/at_anchor.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"

namespace tidewell {

class TSavePos;

class TFormAtAnchorSimulation : public QWidget {
  Q_OBJECT
 public:
  // Random: the draws of the random moves (a seeded one in tests).
  explicit TFormAtAnchorSimulation(QWidget* parent = nullptr, std::unique_ptr<TAnchorRandom> Random = nullptr);
  ~TFormAtAnchorSimulation() override;

  // Radians.
  void SetAnchorLatLon(double Lat, double Lon) { AtAnchor->SetAnchorLatLon(Lat, Lon); }
  void SetVesselHeading(double Heading) { AtAnchor->SetVesselHeading(Heading); }
  void SetVesselLatLon(double Lat, double Lon) { AtAnchor->SetVesselLatLon(Lat, Lon); }

  // Each step of a move: position in degrees, true heading in radians.
  std::function<void(double LatDeg, double LonDeg, double HeadingRad)> OnVesselMoved;

  TAtAnchorSimulation& Simulation() { return *FSimulation; }

  QFrame* PanelAtAnchor;
  TAtAnchor* AtAnchor;
  QTabWidget* PageControl1;
  TFrameSimulatorSliderValueWidget* EditAlarmRadius;
  TFrameSimulatorSliderValueWidget* EditMoveSpeed;
  QCheckBox* CBEnableRandomAvgPointGeneration;
  QSpinBox* EditRandomAvgPointGenerationPeriod;
  TFrameSimulatorSliderValueWidget* EditRandomDistanceMin;
  TFrameSimulatorSliderValueWidget* EditRandomDistanceVariation;
  TFrameSimulatorSliderValueWidget* EditRandomDirectionAverage;
  TFrameSimulatorSliderValueWidget* EditRandomDirectionVariation;
  TFrameSimulatorSliderValueWidget* EditRandomHeadingVariation;
  QTimer* TimerAtAnchorMovement;
  QTimer* TimerCalculatePos;
  QTimer* TimerGenerateNewAvgPoint;
  TSavePos* SavePos1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TFrameSimulatorSliderValueWidget* Slider(QWidget* parent, const char* name, const char* caption, TDataTypes type,
                                           const char* unit, double min, double max, const char* start,
                                           const char* hint);
  // The settings from the sliders, and the timers from the simulation's state.
  void ReadSettings();
  void SyncTimers();
  void SaveAnchor();

  std::unique_ptr<TAnchorRandom> FRandom;
  std::unique_ptr<TAtAnchorSimulation> FSimulation;
  std::vector<std::unique_ptr<TFrameSimulatorSliderValue>> FCells;
};

}  // namespace tidewell
