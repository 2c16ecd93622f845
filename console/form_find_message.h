#pragma once

// "Find message": edits one search rule over recorded messages, a text rule for NMEA 0183 sentences or a field
// rule for NMEA 2000 messages, both with an optional start and end time (local on screen, UTC in the rule). The
// consoles share one as their find dialog; the filters dialog uses a second one, named "FormFilterMessage", as
// its rule editor. What the fields mean is in console/console_tools.h.

#include "console/console_tools.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tidewell {

class TCheckBoxIni;
class TDateEditPicker;
class TEditIni;
class TTimeEdit;

// A dialog's "Help" button and its F1 key: both open the help topic that `topic` gives at that moment.
void AddHelpButton(QWidget* dialog, QPushButton* button, std::function<int()> topic);

class TFormFindMessage : public QDialog {
  Q_OBJECT
 public:
  // Name: the component name its settings are kept under ("FormFindMessage", "FormFilterMessage").
  explicit TFormFindMessage(QWidget* AOwner, const std::string& Name = "FormFindMessage");

  // The UTC times of the first and last message of the store the dialog serves (0 = unknown).
  void SetDefStartEndTime(TDateTime AStartTime, TDateTime AEndTime);
  IRawMessageFindPtr GetRawFind() const;
  void SetRawFind(const IRawMessageFindPtr& Rule);
  bool FindForward() const;
  bool Changed() const { return FChanged; }
  int HelpID() const { return FHelpID; }
  void SetHelpID(int v) { FHelpID = v; }

  // The dialog's values as a rule's fields, and back.
  TFindRuleFields ReadFields() const;
  void WriteFields(const TFindRuleFields& F);

  // Controls, for the filters dialog and tests.
  QPushButton* ButtonFind;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  TCheckBoxIni* CBFindForward;
  QRadioButton* RBNMEA0183;
  QRadioButton* RBNMEA2000;
  QStackedWidget* PageControl1;
  TCheckBoxIni* CBUseStartTime;
  TDateEditPicker* DateStart;
  TTimeEdit* TimeStart;
  TCheckBoxIni* CBUseEndTime;
  TDateEditPicker* DateEnd;
  TTimeEdit* TimeEnd;
  TEditIni* EditNMEA0183FindText;
  TEditIni* EditNMEA2000FindData;
  TCheckBoxIni* CBUsePGN;
  TEditIni* EditPGN;
  QComboBox* ComboBoxSelectPGN;
  TCheckBoxIni* CBUseInstance;
  TEditIni* EditInstance;
  QLabel* LabelMfgCode;
  TEditIni* EditMfgCode;
  QComboBox* ComboBoxManufacturers;
  TCheckBoxIni* CBUseSource;
  TEditIni* EditSource;
  TCheckBoxIni* CBUseDestination;
  TEditIni* EditDestination;
  TEditIni* EditFindTab;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetPage(int index);
  void UpdateUseFields();
  void PGNChanged();
  void MfgCodeChanged();
  void PGNRowChosen(int index);
  void MfgRowChosen(int index);
  int32_t PGNValue() const;
  int32_t MfgValue() const;
  TDateTime ReadRow(TDateEditPicker* date, TTimeEdit* time) const;
  void WriteRow(TDateEditPicker* date, TTimeEdit* time, TDateTime utc);

  bool FChanged = false;
  bool FListsFilled = false;
  bool FUpdating = false;
  TDateTime DefStartTime = 0;
  TDateTime DefEndTime = 0;
  TDateTime FStartTime = 0;
  TDateTime FEndTime = 0;
  int FHelpID = 80;
  std::vector<std::string> FPGNRows;
  std::vector<std::string> FMfgRows;
};

}  // namespace tidewell
