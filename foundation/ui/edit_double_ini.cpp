#include "foundation/ui/edit_double_ini.h"

#include "foundation/number_text.h"
#include "foundation/persist_text.h"

namespace tidewell {

TEditDoubleIni::TEditDoubleIni(QWidget* parent) : TEditDouble(parent), TIniControlState(this, "AsString") {
  FIni->TextProblem = [](const std::string& text) { return NumberTextProblem(text); };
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
