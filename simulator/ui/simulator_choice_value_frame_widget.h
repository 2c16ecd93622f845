#pragma once

// Widgets of the choice cells: a drop-down list, a row of radio buttons, a set of check boxes (bit set). Each
// builds its controls from the cell's items and hides the value edit.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QRadioButton>
#include <functional>
#include <vector>

#include "simulator/simulator_choice_value_frame.h"
#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell {

class TFrameSimulatorDropDownValueWidget : public TFrameSimulatorValueWidget {
  Q_OBJECT
 public:
  explicit TFrameSimulatorDropDownValueWidget(QWidget* parent = nullptr, TFrameSimulatorDropDownValue* cell = nullptr);
  ~TFrameSimulatorDropDownValueWidget() override;
  QComboBox* DropDownChoices() const { return FDropDownChoices; }
  TFrameSimulatorDropDownValue& DropDownCell() const { return *FDropCell; }

  void ShowValue() override;
  void UpdateEnabled() override;
  void ChoicesChanged() override;
  void RefreshView() override;
  void PositionValueControl(const QObject* Sender) override;
  void SetValueMargin(int value) override;

 protected:
  bool ReadControlValue(const QObject* Sender, double& Value) override;
  int ValueControlsRight() const override;
  int ValueControlsBottom() const override;
  std::vector<QWidget*> ValueControls() const override;

 private:
  TFrameSimulatorDropDownValue* FDropCell;
  QComboBox* FDropDownChoices;
};

// How the check boxes of a bit-set frame are laid out: Columns per row (0: one row; -1: wrap at the panel's
// right edge) and the spacing between rows. Every setter stores and notifies (OnChange, not re-entrant), so the
// frame that owns the arrangement lays its boxes out again whichever member changes.
class TItemsArrangement {
 public:
  TItemsArrangement() = default;
  TItemsArrangement(int Columns, int ColumnSeparation) : FColumns(Columns), FColumnSeparation(ColumnSeparation) {}
  // The values only: the listener stays with the object it was bound to.
  TItemsArrangement(const TItemsArrangement& other)
      : FColumns(other.FColumns), FColumnSeparation(other.FColumnSeparation) {}
  TItemsArrangement& operator=(const TItemsArrangement& other) {
    Assign(other);
    return *this;
  }

  std::function<void(TItemsArrangement* Sender)> OnChange;

  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int ColumnSeparation() const { return FColumnSeparation; }
  void SetColumnSeparation(int Value);
  // Copies both members, then notifies once.
  void Assign(const TItemsArrangement& Source);

 private:
  void Changed();

  bool FRunningOnChange = false;
  int FColumns = 0;
  int FColumnSeparation = 2;
};

// Radio buttons and check boxes share the items panel.
class TFrameSimulatorItemsValueWidget : public TFrameSimulatorValueWidget {
  Q_OBJECT
 public:
  QFrame* PanelControlItems() const { return FPanelControlItems; }
  void SetValueMargin(int value) override;
  void RefreshView() override;
  void ChoicesChanged() override;
  void UpdateEnabled() override;

 protected:
  TFrameSimulatorItemsValueWidget(QWidget* parent, TFrameSimulatorChoiceValue* cell,
                                  std::unique_ptr<TFrameSimulatorValue> owned);
  void resizeEvent(QResizeEvent* event) override;
  int ValueControlsRight() const override;
  // The panel that holds the buttons, then the buttons (each keeps its choice as its name).
  std::vector<QWidget*> ValueControls() const override;
  virtual void BuildControls() = 0;
  virtual void Arrange() = 0;
  // The width the items need in the panel (one row where the arrangement allows it).
  virtual int ItemsWidth() const = 0;
  void PlacePanel();
  std::vector<QAbstractButton*> FButtons;

 private:
  QFrame* FPanelControlItems;
  bool FPassControlItemsMoveOrResize = false;
};

class TFrameSimulatorRadioButtonValueWidget : public TFrameSimulatorItemsValueWidget {
  Q_OBJECT
 public:
  explicit TFrameSimulatorRadioButtonValueWidget(QWidget* parent = nullptr,
                                                 TFrameSimulatorRadioButtonValue* cell = nullptr);
  ~TFrameSimulatorRadioButtonValueWidget() override;
  std::vector<QRadioButton*> RadioButtons() const;
  void ShowValue() override;

 protected:
  bool ReadControlValue(const QObject* Sender, double& Value) override;
  int ValueControlsBottom() const override;
  void BuildControls() override;
  void Arrange() override;
  int ItemsWidth() const override;

 private:
  // Every button is as wide as the widest caption needs.
  int ButtonWidth() const;
};

class TFrameSimulatorMultiCheckBoxValueWidget : public TFrameSimulatorItemsValueWidget {
  Q_OBJECT
 public:
  explicit TFrameSimulatorMultiCheckBoxValueWidget(QWidget* parent = nullptr,
                                                   TFrameSimulatorMultiCheckBoxValue* cell = nullptr);
  ~TFrameSimulatorMultiCheckBoxValueWidget() override;
  std::vector<QCheckBox*> CheckBoxes() const;
  const TItemsArrangement& ItemsArrangement() const { return FItemsArrangement; }
  // The frame's own arrangement: a change of either member lays the boxes out again.
  TItemsArrangement& ItemsArrangement() { return FItemsArrangement; }
  // Copies the arrangement and lays the boxes out again.
  void SetItemsArrangement(const TItemsArrangement& value);
  // The frame's height follows the rows its boxes need (off by default).
  void SetAutoHeight(bool value);
  void ShowValue() override;

 protected:
  bool ReadControlValue(const QObject* Sender, double& Value) override;
  int ValueControlsBottom() const override;
  void BuildControls() override;
  void Arrange() override;
  int ItemsWidth() const override;
  // The arrangement changed: the boxes are laid out again.
  virtual void ItemsArrangementChanged();

 private:
  int ButtonWidth() const;
  TItemsArrangement FItemsArrangement;
  bool FAutoHeight = false;
};

}  // namespace tidewell
