#pragma once

// The self-saving numeric edit: its value persists as "AsString", the shortest form with '.' as decimal separator
// whatever the locale.

#include "foundation/ui/edit_double.h"
#include "foundation/ui/ini_controls.h"

namespace tidewell {

class TEditDoubleIni : public TEditDouble, public TIniControlState {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
  Q_PROPERTY(qlonglong AsInteger READ AsInteger WRITE SetAsInteger)
 public:
  explicit TEditDoubleIni(QWidget* parent = nullptr);
  ~TEditDoubleIni() override;

  std::string AsString() const override;
  // Sets the text, which the edit then reads in its number format ('.' and ',' both read as its separator).
  void SetAsString(const std::string& value) override;
  // The value rounded half to even.
  qlonglong AsInteger() const;
  void SetAsInteger(qlonglong value) { SetValue(static_cast<double>(value)); }

 protected:
  bool event(QEvent* event) override;
  // OnChange, then the auto-save (not while being built or loading).
  void Change() override;

 private:
  bool FNoSave = true;
};

}  // namespace tidewell
