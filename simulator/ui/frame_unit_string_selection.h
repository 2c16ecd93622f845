#pragma once

// The choice of one quantity type's display unit: the quantity's label and a drop-down of its units. A choice
// selects the unit for the whole program; a unit changed elsewhere is shown at once. The choice is kept by the
// frame's Ini in section "Units" under the frame's name ("UnitString" + the quantity's name): read once the
// frame is set up (Loaded), saved by the settings walks and, for a unit changed since, when the frame goes.

#include <QString>
#include <QWidget>
#include <string>

#include "foundation/data_types.h"
#include "foundation/ui/ini_save.h"

class QComboBox;
class QLabel;

namespace tidewell {

class TFrameUnitStringSelection : public QWidget {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)

 public:
  // The list's left edge in pixels at 96 pixels per inch when ValueMargin is 0.
  static constexpr int DefaultValueMargin = 120;

  explicit TFrameUnitStringSelection(QWidget* parent = nullptr);
  ~TFrameUnitStringSelection() override;

  TIniSave* Ini() const { return FIni; }
  TDataTypes DataType() const { return FDataType; }
  void SetDataType(TDataTypes kind);
  // The selected unit text of the quantity; empty without a definition.
  std::string AsString() const;
  // Selects unit s for the quantity (a text naming no unit changes nothing); only once constructed.
  void SetAsString(const std::string& s);
  // The label's text.
  std::string Caption() const;
  void SetCaption(const std::string& value);
  // The list's row; -1 none. Choosing a row selects its unit for the quantity.
  int Selection() const;
  void SetSelection(int index);

  // The frame is set up (named, its quantity set): refill, read the saved choice, move the list to the margin.
  void Loaded();
  // The saved choice is read and applied; it becomes the choice the last save compares with.
  void ReadSettings();
  void SaveSettings() const;

  // Where the list starts: 0 the default, 120 pixels scaled with the screen; negative leaves the list where it
  // is; a margin narrower than the label's text is widened to clear it.
  int ValueMargin() const { return FValueMargin; }
  void SetValueMargin(int margin);
  // The margin that clears the label's text, at least the default one.
  int NeededValueMargin() const;

  QLabel* LabelDataType() const { return FLabelDataType; }
  QComboBox* CBUnitStrings() const { return FCBUnitStrings; }

 private:
  QString AsStringQ() const { return QString::fromStdString(AsString()); }
  void SetAsStringQ(const QString& value) { SetAsString(value.toStdString()); }
  void Refill();
  void SelectCurrent();
  void MoveList();
  int ScaledDefaultMargin() const;
  // The margin that just clears the label's text.
  int LabelTextMargin() const;

  QLabel* FLabelDataType;
  QComboBox* FCBUnitStrings;
  TIniSave* FIni;
  int FValueMargin = 0;
  TDataTypes FDataType = DT_Number;
  TDataTypeDefinition* FDataTypeDefinition = nullptr;
  bool IsConstructed = false;
  bool FLoading = false;
  // Set while a choice in the list is applied: its change notification must not refill the list.
  bool FChanging = false;
};

// Installs the frame and its settings walk into the node windows' services (node/ui/ui_services.h).
void InstallUnitChoiceFrames();

}  // namespace tidewell
