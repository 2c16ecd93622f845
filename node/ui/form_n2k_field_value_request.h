#pragma once

// "Request": a modal dialog showing a chosen set of fields of one NMEA 2000 message, one editor row per field
// (a text or a number), that hands back the numbers of the fields the user really changed. It sends nothing
// itself. The rules live in node/field_value_request.h; the rows here only show them and feed edits in.

#include "node/field_value_request.h"

#include <QDialog>
#include <QFrame>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tidewell {

class TEditDouble;

// One editor row.
class TFrameFieldEdit : public QFrame {
  Q_OBJECT
 public:
  TFrameFieldEdit(TFieldEditRow& Row, QWidget* parent);

  void EditStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal, int ALen,
                       bool ShowSelection, bool EnableSelection, bool CheckSelection);
  void EditValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin, int AMax, int ADesim,
                      bool ShowSelection, bool EnableSelection, bool CheckSelection);

  uint32_t Field() const { return FRow.Field(); }
  bool IsChanged() const { return FRow.IsChanged(); }
  bool IsSelected() const { return FRow.IsSelected(); }
  bool IsValid() const { return FRow.IsValid(); }
  // The text of a text row (empty for a number row); the value of a number row (N2kDoubleNA for a text row).
  std::string GetStringValue() const { return FRow.GetStringValue(); }
  double GetValue() const { return FRow.GetValue(); }

  QLabel* LabelFieldName;
  QLineEdit* EditString;
  QCheckBox* CBSelection;
  TEditDouble* EditValue;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutRow();

  TFieldEditRow& FRow;
  bool FFilling = false;
};

enum TFormN2kFieldValueEditModes { TN2kFVM_Other, TN2kFVM_Request, TN2kFVM_Command };

class TFormN2kFieldValueRequest : public QDialog {
  Q_OBJECT
 public:
  explicit TFormN2kFieldValueRequest(QWidget* parent = nullptr);

  // Removes every row; caption, header and the panels of the mode.
  void Init(const std::string& ACaption, const std::string& AHeader, TFormN2kFieldValueEditModes AMode);
  void AddStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal, int ALen,
                      bool ShowSelection, bool EnableSelection, bool CheckSelection);
  void AddValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin, int AMax, int ADesim,
                     bool ShowSelection, bool EnableSelection, bool CheckSelection);

  std::vector<uint32_t> GetChangedSelectedFields() const { return FRequest.GetChangedSelectedFields(); }
  std::string GetFieldStringValue(uint32_t AField) const { return FRequest.GetFieldStringValue(AField); }
  double GetFieldValue(uint32_t AField) const { return FRequest.GetFieldValue(AField); }
  int64_t GetFieldIntValue(uint32_t AField) const { return FRequest.GetFieldIntValue(AField); }

  // The row of a field, or null.
  TFrameFieldEdit* FieldEdit(uint32_t AField) const;
  size_t FieldCount() const { return FFieldEdits.size(); }

  // The 500 ms check: OK only while every row is valid.
  void TimerCheckTimer();
  void CBPeriodTypeChange();
  void CBOffsetTypeChange();

  QLabel* LabelHeader;
  QWidget* PanelPeriod;
  QWidget* PanelPriority;
  QComboBox* CBPeriodType;
  QLineEdit* EditPeriodHex;
  TEditDouble* EditPeriodValue;
  QComboBox* CBOffsetType;
  QLineEdit* EditOffsetHex;
  TEditDouble* EditOffsetValue;
  QComboBox* CBPriorityType;
  TEditDouble* EditPriority;
  QScrollArea* ScrollBoxFields;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QTimer* TimerCheck;

 private:
  TFrameFieldEdit* NewRow(uint32_t AField);

  QWidget* FFieldsHost;
  QVBoxLayout* FFieldsLayout;
  TFieldValueRequest FRequest;
  std::map<uint32_t, TFrameFieldEdit*> FFieldEdits;
};

}  // namespace tidewell
