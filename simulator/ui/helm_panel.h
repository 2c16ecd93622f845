#pragma once

// The helm widgets of the main window over THelmControls: the throttle panel (PanelThrottle: the port and
// starboard throttles, "Lock throttles", the automatic gear boxes, the centring buttons and the maximum speed
// label) and the altitude panel (the altitude bar SBAltitude, the elevator SBElevator and its angle
// EditElevator). The throttles run in RPM, full ahead at the top.

#include <QPoint>
#include <QSlider>
#include <QWidget>
#include <functional>

#include "simulator/parameter_menu.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tidewell {

class TCheckBoxIni;
class TComboBoxIni;
class TEditDoubleIni;
class THelmControls;
class TSimulatorMain;

// A throttle. While its engine's speed comes from the bus it is read-only, not disabled: it keeps its place in the
// Tab order and its value menu (where the listening is undone), and it follows the speeds the bus brings, but no
// key, wheel turn, click or drag moves it, nor a value set through the accessibility bus. It looks greyed, its focus
// still shown, and a screen reader hears it as read-only.
class TThrottleSlider : public QSlider {
  Q_OBJECT
 public:
  explicit TThrottleSlider(QWidget* parent);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FReadOnly = false;
};

class TPanelThrottle : public QWidget {
  Q_OBJECT
 public:
  // Switches: the listening rules' throttle switches, shown here (their OnChange is taken).
  TPanelThrottle(QWidget* parent, THelmControls& Helm, TThrottleControls& Switches);
  ~TPanelThrottle() override;

  QSlider* ControlPortThrottle() const { return FPort; }
  QSlider* ControlStbdThrottle() const { return FStbd; }
  TCheckBoxIni* CBLockThrottle() const { return FLock; }
  TCheckBoxIni* CBAutoGearPort() const { return FAutoGearPort; }
  TCheckBoxIni* CBAutoGearStbd() const { return FAutoGearStbd; }
  QPushButton* ButtonCenterThrottle() const { return FCenterThrottle; }
  QPushButton* ButtonCenterRudder() const { return FCenterRudder; }
  QLabel* LabelRPM() const { return FLabelRPM; }

  // A right click on a throttle, or the menu key or Shift+F10 on it: the value menu for its engine's speed (the
  // window opens it).
  std::function<void(TParameterControlKind Kind, const QPoint& GlobalPos, bool FromKeyboard)> OnThrottleMenu;

  // Shows the helm's state: positions, ranges, visibility, the switches.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  THelmControls& FHelm;
  TThrottleControls& FSwitches;
  TThrottleSlider* FPort = nullptr;
  TThrottleSlider* FStbd = nullptr;
  TCheckBoxIni* FLock = nullptr;
  TCheckBoxIni* FAutoGearPort = nullptr;
  TCheckBoxIni* FAutoGearStbd = nullptr;
  QPushButton* FCenterThrottle = nullptr;
  QPushButton* FCenterRudder = nullptr;
  QLabel* FLabelRPM = nullptr;
  bool FRefreshing = false;
};

class TPanelAltitude : public QWidget {
  Q_OBJECT
 public:
  TPanelAltitude(QWidget* parent, THelmControls& Helm);

  QScrollBar* SBAltitude() const { return FAltitude; }
  QScrollBar* SBElevator() const { return FElevator; }
  QLineEdit* EditElevator() const { return FEditElevator; }

  void Refresh();

 private:
  THelmControls& FHelm;
  QScrollBar* FAltitude = nullptr;
  QScrollBar* FElevator = nullptr;
  QLineEdit* FEditElevator = nullptr;
  bool FRefreshing = false;
};

// The model's settings of the main window (persisted): "Yaw setting" (automatic with current and wind, manual
// with current and wind, manual without) and the speed multiplier of the vessel's movement.
class TPanelMotionSettings : public QWidget {
  Q_OBJECT
 public:
  TPanelMotionSettings(QWidget* parent, TSimulatorMain& Engine);

  TComboBoxIni* EditYAWSetting() const { return FYawSetting; }
  TEditDoubleIni* EditSpeedMultiplier() const { return FSpeedMultiplier; }

 private:
  TSimulatorMain& FEngine;
  TComboBoxIni* FYawSetting = nullptr;
  TEditDoubleIni* FSpeedMultiplier = nullptr;
};

}  // namespace tidewell
