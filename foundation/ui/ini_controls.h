#pragma once

// Self-saving controls: each owns a TIniSave (property "Ini", AutoSave on) that loads its value when
// ComponentsLoaded runs over it, saves every change, saves once more when the control is hidden or destroyed and
// is released again when the control is shown anew.
//
//   control         persisted property     text form
//   TEditIni        "Text"                 the text (Qt's "text" under the persisted name)
//   TMemoIni        "AsString"             every line in double quotes, inner quotes as "\0x22", joined by ','
//   TCheckBoxIni    "AsString"             0 clear, 1 ticked, 2 greyed
//   TComboBoxIni    "AsString"             the selected item's text (the edit text when editable)
//   TEditDoubleIni  "AsString"             foundation/ui/edit_double_ini.h

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_save.h"

namespace tidewell {

// What the self-saving controls share: the persistence object and the loading state.
class TIniControlState : public IComponentLoad {
 public:
  TIniSave* Ini() const { return FIni; }
  void Loaded() override;
  bool IsLoading() const override { return FLoading; }

  // The persisted text of controls whose property is "AsString" (declared by each with
  // Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)).
  virtual std::string AsString() const { return {}; }
  virtual void SetAsString(const std::string&) {}
  QString AsStringQ() const { return QString::fromStdString(AsString()); }
  void SetAsStringQ(const QString& value) { SetAsString(value.toStdString()); }

 protected:
  // Creates the TIniSave of `self` with AutoSave on and the given property name.
  TIniControlState(QObject* self, const char* propName);
  // Show releases the final save, hide does it (spontaneous events of the window system excepted).
  void HandleShowHide(QEvent* event);
  // Runs the final save (or a plain auto-save) and frees the TIniSave; called by the control's destructor.
  void FinishIni(bool lastSave);

  TIniSave* FIni;
  bool FLoading = true;
};

class TEditIni : public QLineEdit, public TIniControlState {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString Text READ text WRITE setText)
 public:
  explicit TEditIni(QWidget* parent = nullptr);
  ~TEditIni() override;

 protected:
  bool event(QEvent* event) override;
};

class TMemoIni : public QPlainTextEdit, public TIniControlState {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
 public:
  explicit TMemoIni(QWidget* parent = nullptr);
  ~TMemoIni() override;
  // Empty while the memo has no parent.
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;

 protected:
  bool event(QEvent* event) override;
};

class TCheckBoxIni : public QCheckBox, public TIniControlState {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
 public:
  explicit TCheckBoxIni(QWidget* parent = nullptr);
  ~TCheckBoxIni() override;
  std::string AsString() const override;
  // A decimal number clamped to 0..2 (0 when not a number); 2 makes the box tri-state.
  void SetAsString(const std::string& value) override;

 private:
  std::string FName;
};

class TComboBoxIni : public QComboBox, public TIniControlState {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
 public:
  explicit TComboBoxIni(QWidget* parent = nullptr);
  ~TComboBoxIni() override;
  // Not editable: the selected item's text ("" when none); editable: the edit text.
  std::string AsString() const override;
  // Not editable: selects the item of that text (compared without regard to case), keeps the selection when there
  // is none; editable: sets the edit text.
  void SetAsString(const std::string& value) override;

 protected:
  bool event(QEvent* event) override;

 private:
  std::string FName;
};

}  // namespace tidewell
