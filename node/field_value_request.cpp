/*
 * Holds the values a user edits, one row per field number, together with the value each row was
 * filled with. Row creates a row on first use, one of the Edit methods fills it, and StringEdited
 * or ValueEdited record the changes. The request then gathers the rows that are selected, changed
 * and valid. Reading a field that has no row creates nothing and gives an empty text or the
 * not-available value.
 */
#include "node/field_value_request.h"

#include "messages/n2k_field_coding.h"

#include <cmath>

namespace tidewell {

void TFieldEditRow::EditStringField(uint32_t AField, const std::string& AFieldName, const std::string& AVal, int ALen,
                                    bool ShowSelection, bool EnableSelection, bool CheckSelection) {
  FField = AField;
  FFieldName = AFieldName;
  FIsString = true;
  FOrigString = FString = AVal;
  FLen = ALen;
  FShowSelection = ShowSelection;
  FEnableSelection = EnableSelection;
  FChecked = CheckSelection;
  FChanged = false;  // filling the row is not an edit
}

void TFieldEditRow::EditValueField(uint32_t AField, const std::string& AFieldName, double AVal, int AMin, int AMax,
                                   int ADesim, bool ShowSelection, bool EnableSelection, bool CheckSelection) {
  FField = AField;
  FFieldName = AFieldName;
  FIsString = false;
  FString.clear();
  // The original is kept beside the working value for IsChanged to compare.
  FOrigValue = FValue = AVal;
  FMin = AMin;
  FMax = AMax;
  FDesim = ADesim;
  FShowSelection = ShowSelection;
  FEnableSelection = EnableSelection;
  FChecked = CheckSelection;
  FChanged = false;
}

void TFieldEditRow::StringEdited(const std::string& Text) {
  FString = Text;
  FChanged = true;
}

void TFieldEditRow::ValueEdited(double Value) {
  FValue = Value;
  FChanged = true;
}

bool TFieldEditRow::IsChanged() const {
  // The flag comes first because a row filled with NaN would otherwise count as changed untouched.
  // An edit from 5 to 6 and back to 5 is no change.
  if (!FChanged) return false;
  if (FIsString) return FString != FOrigString;
  return !(FValue == FOrigValue);  // NaN on either side counts as different
}

bool TFieldEditRow::IsSelected() const {
  // A row that shows no check box counts as selected whatever FChecked says.
  return FChecked || !FShowSelection;
}

bool TFieldEditRow::IsValid() const {
  // An unselected row passes with any value, so it cannot make AllValid fail.
  if (!IsSelected() || FIsString) return true;
  // Both limits are allowed values; NaN fails the comparisons and is invalid.
  return FValue >= FMin && FValue <= FMax;
}

std::string TFieldEditRow::GetStringValue() const {
  return FIsString ? FString : std::string();
}

double TFieldEditRow::GetValue() const {
  return FIsString ? N2kDoubleNA : FValue;
}

TFieldEditRow& TFieldValueRequest::Row(uint32_t AField) {
  // The index operator inserts an empty entry for a new field, which the next line fills.
  auto& row = FRows[AField];
  if (!row) row = std::make_unique<TFieldEditRow>();
  return *row;
}

const TFieldEditRow* TFieldValueRequest::Find(uint32_t AField) const {
  auto it = FRows.find(AField);
  return it == FRows.end() ? nullptr : it->second.get();
}

std::vector<uint32_t> TFieldValueRequest::GetChangedSelectedFields() const {
  std::vector<uint32_t> out;  // the map keeps them ascending
  for (const auto& [field, row] : FRows)
    if (row->IsSelected() && row->IsChanged() && row->IsValid()) out.push_back(field);
  return out;
}

bool TFieldValueRequest::AllValid() const {
  for (const auto& [field, row] : FRows)
    if (!row->IsValid()) return false;
  return true;
}

std::string TFieldValueRequest::GetFieldStringValue(uint32_t AField) const {
  const TFieldEditRow* row = Find(AField);
  return row ? row->GetStringValue() : std::string();
}

double TFieldValueRequest::GetFieldValue(uint32_t AField) const {
  const TFieldEditRow* row = Find(AField);
  return row ? row->GetValue() : N2kDoubleNA;
}

int64_t TFieldValueRequest::GetFieldIntValue(uint32_t AField) const {
  const double v = GetFieldValue(AField);
  // Tested before rounding, because NaN and infinities have no integer result.
  if (v == N2kDoubleNA || !std::isfinite(v)) return N2kInt64NA;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  return std::llround(v);
}

}  // namespace tidewell
