#pragma once

// The main window's track-following controls: "Follow track", "Use track values", the current point (persisted),
// the direction ("TR": towards lower indexes), the follow-track speed multiplier and the information line. They
// show and set the engine's track follower.

#include <QWidget>
#include <functional>

#include "foundation/track.h"

class QCheckBox;
class QLabel;

namespace tidewell {

class TCheckBoxIni;
class TEditDoubleIni;
class TSimulatorMain;

class TPanelTrack : public QWidget {
  Q_OBJECT
 public:
  TPanelTrack(QWidget* parent, TSimulatorMain& Engine);

  TCheckBoxIni* CBFollowTrack() const { return FFollow; }
  TCheckBoxIni* CBUseTrackValues() const { return FUseValues; }
  TEditDoubleIni* EditCurTrackPoint() const { return FCurPoint; }
  TCheckBoxIni* CBCurTrackDir() const { return FDir; }
  TEditDoubleIni* EditFollowTrackMultiplier() const { return FMultiplier; }
  QLabel* LabelTrackInfo() const { return FInfo; }

  // The options chose a track (null: none): following is possible only with a track of two points or more.
  void TrackChanged(ITrackPtr Track);
  // The at-anchor window steers: following cannot be switched on meanwhile.
  void SetAtAnchor(bool AtAnchor);
  // The display pass: the current point, the direction and the information line as the follower has them.
  void Refresh();
  // Following switched on or off (the window hides the rudder meanwhile).
  std::function<void(bool Following)> OnFollowChanged;

 private:
  void UpdateEnabled();

  TSimulatorMain& FEngine;
  TCheckBoxIni* FFollow = nullptr;
  TCheckBoxIni* FUseValues = nullptr;
  TEditDoubleIni* FCurPoint = nullptr;
  TCheckBoxIni* FDir = nullptr;
  TEditDoubleIni* FMultiplier = nullptr;
  QLabel* FInfo = nullptr;
  bool FAtAnchor = false;
  bool FRefreshing = false;
};

}  // namespace tidewell
