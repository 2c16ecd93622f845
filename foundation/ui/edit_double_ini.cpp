#include "foundation/ui/edit_double_ini.h"

#include "foundation/number_text.h"

namespace tidewell {

TEditDoubleIni::TEditDoubleIni(QWidget* parent) : TEditDouble(parent), TIniControlState(this, "AsString") {
  OnChange = [this](TEditDouble&) {
    if (FIni && !FNoSave && !FLoading) FIni->DoAutoSave();
  };
  FNoSave = false;
}

TEditDoubleIni::~TEditDoubleIni() {
  FinishIni(true);
  OnChange = nullptr;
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
