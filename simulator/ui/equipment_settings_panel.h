#pragma once

// The settings the equipment step takes from the window: "Tanks and batteries are time based" (on the tanks
// page when one is given, else on this panel), and on this panel the windlass run time, "Open at anchor
// simulation when chain at bottom (m)" with the chain length, and "Stop rode run on multiple of depth" with the
// multiple. The controls persist themselves; their values go to the engine's
// equipment step as they change, and the run time the windlass adds is shown by Refresh.

#include <QWidget>

namespace tidewell {

class TCheckBoxIni;
class TEditDoubleIni;
class TEquipmentSimulation;

class TPanelEquipmentSettings : public QWidget {
  Q_OBJECT
 public:
  TPanelEquipmentSettings(QWidget* parent, TEquipmentSimulation& Equipment, QWidget* TanksPage = nullptr);

  TCheckBoxIni* CBRunTanksBatteries = nullptr;
  TEditDoubleIni* EditWindlassRunTime = nullptr;  // s
  TCheckBoxIni* CBWindlassOpenAnchorSimulation = nullptr;
  TEditDoubleIni* EditWindlassChainOnBottom = nullptr;
  TCheckBoxIni* CBStopWindlassRunOnRodeMultipleOfDepth = nullptr;
  TEditDoubleIni* EditStopWindlassRunOnRodeDepthMultiple = nullptr;

  // The controls' values into the equipment step (after loading, and on every change).
  void Apply();
  // The run time the windlass counted is shown (display pass).
  void Refresh();

 private:
  TEquipmentSimulation& FEquipment;
  bool FRefreshing = false;
};

}  // namespace tidewell
