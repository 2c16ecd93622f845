#pragma once

// The choice of one quantity type's display unit: the quantity's label and a drop-down of its units. A choice
// selects the unit for the whole program; a unit changed elsewhere is shown at once. The choice is kept in
// section "Units" under the frame's name ("UnitString" + the quantity's name).

#include <QWidget>
#include <string>

#include "foundation/data_types.h"

class QComboBox;
class QLabel;

namespace tidewell {

class TFrameUnitStringSelection : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameUnitStringSelection(QWidget* parent = nullptr);
  ~TFrameUnitStringSelection() override;

  TDataTypes DataType() const { return FDataType; }
  void SetDataType(TDataTypes kind);
  // The selected unit text of the quantity; empty without a definition.
  std::string AsString() const;
  // Selects unit s for the quantity (a text naming no unit changes nothing).
  void SetAsString(const std::string& s);
  // The saved choice is read and applied (false: the current choice is saved).
  void ReadSettings();
  void SaveSettings() const;

  // Where the list starts: at least 120 pixels and never over the label's text.
  void SetValueMargin(int margin);
  int NeededValueMargin() const;

  QLabel* LabelDataType() const { return FLabelDataType; }
  QComboBox* CBUnitStrings() const { return FCBUnitStrings; }

 private:
  void Refill();
  void SelectCurrent();

  QLabel* FLabelDataType;
  QComboBox* FCBUnitStrings;
  TDataTypes FDataType = DT_Number;
  TDataTypeDefinition* FDataTypeDefinition = nullptr;
  bool FChanging = false;
};

// Installs the frame and its settings walk into the node windows' services (node/ui/ui_services.h).
void InstallUnitChoiceFrames();

}  // namespace tidewell
