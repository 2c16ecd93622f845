/*
 * Ties the numeric edit to a settings entry: the base class first stores a changed text as the
 * value, then Change offers it for saving, and a loaded text comes back through setText along the
 * same path.
 */
#include "foundation/ui/edit_double_ini.h"

#include <cmath>
#include <string>

#include "foundation/number_text.h"
#include "foundation/persist_text.h"

namespace tidewell {

TEditDoubleIni::TEditDoubleIni(QWidget* parent) : TEditDouble(parent), TIniControlState(this, "AsString") {
  FIni->TextProblem = [](const std::string& text) { return NumberTextProblem(text); };
  // No text of NaN or an infinity reads back: the stored number stays in its place.
  FIni->HoldsNothingToStore = [this] { return !std::isfinite(Value()); };
  FNoSave = false;
}

TEditDoubleIni::~TEditDoubleIni() {
  FinishIni(true);
}

void TEditDoubleIni::Change() {
  TEditDouble::Change();
  if (FIni && !FNoSave && !FLoading) FIni->DoAutoSave();
}

std::string TEditDoubleIni::AsString() const {
  // Built from the value, not from the shown text: 0.45 displayed as "0.5" is saved as "0.45".
  return FormatGeneral(Value(), DotFormatSettings());
}

void TEditDoubleIni::SetAsString(const std::string& value) {
  setText(QString::fromStdString(value));
}

qlonglong TEditDoubleIni::AsInteger() const {
  return RoundToInt64(Value());
}

bool TEditDoubleIni::event(QEvent* event) {
  HandleShowHide(event);
  return TEditDouble::event(event);
}

}  // namespace tidewell
