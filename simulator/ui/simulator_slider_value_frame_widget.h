#pragma once

// Widgets of the slider and check-box cells: a scroll bar between the slider's limits beside the edit, and a
// check box in place of the edit.

#include <QCheckBox>
#include <QFrame>
#include <QScrollBar>

#include "simulator/simulator_slider_value_frame.h"
#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell {

class TFrameSimulatorSliderValueWidget : public TFrameSimulatorValueWidget {
  Q_OBJECT
 public:
  explicit TFrameSimulatorSliderValueWidget(QWidget* parent = nullptr, TFrameSimulatorSliderValue* cell = nullptr);
  ~TFrameSimulatorSliderValueWidget() override;

  TFrameSimulatorSliderValue& SliderCell() const { return *FSliderCell; }
  QScrollBar* Slider() const { return FSlider; }
  // Marks the thumb position while the scroll bar is disabled.
  QFrame* PanelThumb() const { return FPanelThumb; }

  void ShowValue() override;
  void UpdateEnabled() override;
  void PositionValueControl(const QObject* Sender) override;

 protected:
  bool ReadControlValue(const QObject* Sender, double& Value) override;
  int ValueControlsRight() const override;
  int ValueControlsBottom() const override;
  std::vector<QWidget*> ValueControls() const override;

 private:
  void PlaceThumbMarker();

  TFrameSimulatorSliderValue* FSliderCell;
  QScrollBar* FSlider;
  QFrame* FPanelThumb;
};

class TFrameSimulatorCheckBoxValueWidget : public TFrameSimulatorValueWidget {
  Q_OBJECT
 public:
  explicit TFrameSimulatorCheckBoxValueWidget(QWidget* parent = nullptr,
                                              TFrameSimulatorCheckBoxValue* cell = nullptr);
  ~TFrameSimulatorCheckBoxValueWidget() override;
  QCheckBox* CBValue() const { return FCBValue; }

  void SetValueMargin(int value) override;
  void ShowValue() override;
  void UpdateEnabled() override;

 protected:
  bool ReadControlValue(const QObject* Sender, double& Value) override;
  int ValueControlsRight() const override;
  int ValueControlsBottom() const override;
  std::vector<QWidget*> ValueControls() const override;

 private:
  TFrameSimulatorCheckBoxValue* FCheckCell;
  QCheckBox* FCBValue;
};

}  // namespace tidewell
