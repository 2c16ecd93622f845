#pragma once

// The panels of one piece of equipment: engine, battery, DC source, charger, AC bus and tank. Each shows the
// cells of its engine object (simulator/engine_frame.h, simulator/equipment_frames.h), which it owns unless one
// is given, and persists them under its own name.

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_controls.h"
#include "simulator/engine_frame.h"
#include "simulator/equipment_frames.h"
#include "simulator/ui/simulator_value_frame_widget.h"

class QVBoxLayout;

namespace tidewell {

// The widget that shows a cell of whatever kind it is (slider, check box, choices or plain).
TFrameSimulatorValueWidget* CreateValueFrameWidget(TFrameSimulatorValue* cell, QWidget* parent);

// A column of value frames, one under the other.
class TValueFrameColumn : public QWidget {
  Q_OBJECT
 public:
  explicit TValueFrameColumn(QWidget* parent = nullptr);
  TFrameSimulatorValueWidget* Add(TFrameSimulatorValue* cell, const char* objectName);
  void AddWidget(QWidget* widget);

 private:
  QVBoxLayout* FLayout;
  std::vector<TFrameSimulatorValueWidget*> FFrames;
};

class TFrameEngineWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameEngineWidget(QWidget* parent = nullptr, TFrameEngine* engine = nullptr);
  TFrameEngine& Engine() const { return *FEngine; }
  QTabWidget* PageControl() const { return FPageControl; }
  QFrame* PanelBottom() const { return FPanelBottom; }
  TCheckBoxIni* CBEngineValuesDependOnRPM() const { return FCBDependOnRPM; }
  // The frame showing a cell of the engine.
  TFrameSimulatorValueWidget* FrameOf(const TFrameSimulatorValue& cell) const;

  // After the window is shown and loaded: the engine takes the check box's mode and keeps the user's values (the
  // mode follows the box from the frame's creation on).
  void Init();
  void SetEngineSettings(const std::string& SaveName, int Instance);
  void SetHasTransmission(bool Value);

 private:
  std::unique_ptr<TFrameEngine> FOwned;
  TFrameEngine* FEngine;
  QTabWidget* FPageControl;
  QFrame* FPanelBottom;
  TCheckBoxIni* FCBDependOnRPM;
  std::vector<TFrameSimulatorValueWidget*> FFrames;
};

class TFrameBatteryWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameBatteryWidget(QWidget* parent = nullptr, TFrameBattery* battery = nullptr);
  TFrameBattery& Battery() const { return *FBattery; }
  QLabel* LabelBattery() const { return FLabel; }
  void SetBattTitle(const std::string& Title);
  // The component name; the cells persist under it.
  void SetName(const std::string& Name);

 private:
  std::unique_ptr<TFrameBattery> FOwned;
  TFrameBattery* FBattery;
  QLabel* FLabel;
};

class TFrameDCWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameDCWidget(QWidget* parent = nullptr, TFrameDC* dc = nullptr);
  TFrameDC& DC() const { return *FDC; }

 private:
  std::unique_ptr<TFrameDC> FOwned;
  TFrameDC* FDC;
};

class TFrameChargerWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameChargerWidget(QWidget* parent = nullptr, TFrameCharger* charger = nullptr);
  TFrameCharger& Charger() const { return *FCharger; }

 private:
  std::unique_ptr<TFrameCharger> FOwned;
  TFrameCharger* FCharger;
};

class TFrameACLineWidget : public TFrame {
  Q_OBJECT
 public:
  TFrameACLineWidget(QWidget* parent, TFrameACLine* line);
  TFrameACLine& Line() const { return *FLine; }
  TCheckBoxIni* CBLineEnabled() const { return FCBLineEnabled; }
  TFrameSimulatorValueWidget* FrameOf(const TFrameSimulatorValue& cell) const;
  // Applies the check box's state once and follows its clicks from now on.
  void Init();

 private:
  TFrameACLine* FLine;
  TCheckBoxIni* FCBLineEnabled;
  std::vector<TFrameSimulatorValueWidget*> FFrames;
};

class TFrameACWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameACWidget(QWidget* parent = nullptr, TFrameAC* ac = nullptr);
  TFrameAC& AC() const { return *FAC; }
  QTabWidget* PageControlACLines() const { return FPages; }
  TFrameACLineWidget* LineWidget(int index) const { return FLines[index]; }
  void Init();

 private:
  std::unique_ptr<TFrameAC> FOwned;
  TFrameAC* FAC;
  QTabWidget* FPages;
  TFrameACLineWidget* FLines[3];
};

class TFrameTankWidget : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameTankWidget(QWidget* parent = nullptr, TFrameTank* tank = nullptr);
  TFrameTank& Tank() const { return *FTank; }
  TFrameSimulatorValueWidget* FrameOf(const TFrameSimulatorValue& cell) const;
  void SetName(const std::string& Name);
  // After the window is shown and loaded.
  void Init();

 private:
  std::unique_ptr<TFrameTank> FOwned;
  TFrameTank* FTank;
  std::vector<TFrameSimulatorValueWidget*> FFrames;
};

}  // namespace tidewell
