#pragma once

// The decisions of the field value edit dialog without its widgets: one row per field (a text or a number,
// optionally with a check box that marks it as one to send), which rows count as changed, selected and valid,
// and the numbers of the rows the caller should act on. The dialog (node/ui/form_n2k_field_value_request.h)
// feeds the user's edits in and reads the answers out.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

class TFieldEditRow {
 public:
  // A text row. ALen above 2 puts the editor under the label across the panel (see the dialog).
  void EditStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal, int ALen,
                       bool ShowSelection, bool EnableSelection, bool CheckSelection);
  // A number row with ADesim decimals and the limits AMin..AMax.
  void EditValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin, int AMax, int ADesim,
                      bool ShowSelection, bool EnableSelection, bool CheckSelection);

  // The user's edits (any edit counts, even one that restores the initial content).
  void StringEdited(const std::string& Text);
  void ValueEdited(double Value);
  void SetChecked(bool v) { FChecked = v; }

  uint32_t Field() const { return FField; }
  const std::string& FieldName() const { return FFieldName; }
  bool IsStringRow() const { return FIsString; }
  int Len() const { return FLen; }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Desim() const { return FDesim; }
  bool ShowSelection() const { return FShowSelection; }
  bool EnableSelection() const { return FEnableSelection; }
  bool Checked() const { return FChecked; }

  // Edited and different from what the row was filled with (an unordered comparison counts as different).
  bool IsChanged() const;
  // Ticked, or the check box is hidden.
  bool IsSelected() const;
  // False only for a selected number row whose value lies outside its limits.
  bool IsValid() const;
  // The text of a text row; empty for a number row.
  std::string GetStringValue() const;
  // The value of a number row; N2kDoubleNA for a text row.
  double GetValue() const;

 private:
  uint32_t FField = 0;
  std::string FFieldName;
  bool FIsString = true;
  std::string FOrigString, FString;
  double FOrigValue = 0, FValue = 0;
  int FMin = 0, FMax = 0, FDesim = 0, FLen = 0;
  bool FShowSelection = false, FEnableSelection = false, FChecked = false;
  bool FChanged = false;
};

// The rows of one use of the dialog, by field number.
class TFieldValueRequest {
 public:
  // Removes every row.
  void Init() { FRows.clear(); }
  // The row for the field, made when missing (each field at most once between two Init calls).
  TFieldEditRow& Row(uint32_t AField);
  const TFieldEditRow* Find(uint32_t AField) const;
  size_t Count() const { return FRows.size(); }

  // Numbers of the rows that are selected, changed and valid, ascending.
  std::vector<uint32_t> GetChangedSelectedFields() const;
  // True when every row is valid (OK may be pressed).
  bool AllValid() const;
  // "" / N2kDoubleNA for an unknown field.
  std::string GetFieldStringValue(uint32_t AField) const;
  double GetFieldValue(uint32_t AField) const;
  // Rounded to the nearest integer; N2kInt64NA when the value is N2kDoubleNA.
  int64_t GetFieldIntValue(uint32_t AField) const;

 private:
  std::map<uint32_t, std::unique_ptr<TFieldEditRow>> FRows;
};

}  // namespace tidewell
