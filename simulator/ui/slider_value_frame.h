#pragma once

// The slider a user adds to a control tab: caption, scroll bar and value edit kept in step by the rules of
// TSliderValueModel (simulator/user_controls.h); the dialog that asks for its settings; the creator the control
// menu runs; and the start-up step that registers it and the panel registry.

#include <QDialog>
#include <optional>
#include <string>

#include "foundation/ui/component_tree.h"
#include "simulator/user_controls.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace tidewell {

class TCheckBoxIni;
class TEditDouble;
class TEditDoubleIni;

// A frame whose value may be marked not available (then sent as such).
class IFrameEnableExt {
 public:
  virtual ~IFrameEnableExt() = default;
  virtual bool GetEnabledExt() const = 0;
  virtual void SetEnabledExt(bool Value) = 0;
};

class TFrameSliderValue : public TFrame, public IFrameEnableExt {
  Q_OBJECT
  Q_PROPERTY(bool EnabledExt READ EnabledExt WRITE SetEnabledExt)
 public:
  explicit TFrameSliderValue(QWidget* parent);

  QLabel* LabelValue;
  QWidget* PanelDisabled;
  QLabel* LabelDisabled;
  TCheckBoxIni* CBEnabled;
  QScrollBar* SBValue;
  TEditDoubleIni* EditValue;
  TEditDoubleIni* EditExt;
  TEditDoubleIni* EditMax;

  // Persists the value as Name, the extra number as Name + "_Ext", the hidden maximum as Name + "_Max" and the
  // enabled flag as Name + "_Enabled", all in Section, and reads them now. Until then nothing is persisted.
  void SetIni(const std::string& Name, const std::string& Section);

  double Value() const { return FModel.Value; }
  int ValueAsInteger() const;
  void SetValue(double V);
  double Min() const { return FModel.Lower(); }
  double Max() const { return FModel.Upper(); }
  void SetMin(double X);
  void SetMax(double X);
  double Multiplier() const { return FModel.Multiplier; }
  void SetMultiplier(double M);
  QString Caption() const;
  void SetCaption(const QString& Text);
  int Decimals() const;
  void SetDecimals(int Value);
  bool EnabledExt() const;
  void SetEnabledExt(bool Value) override;
  bool GetEnabledExt() const override { return EnabledExt(); }
  double Ext() const;
  int ExtAsInteger() const;
  const TSliderValueModel& Model() const { return FModel; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The controls show the model (their own change events are not taken while they do).
  void ShowModel();
  TSliderValueModel FModel;
  bool FShowing = false;
};

// "Slider value settings".
class TFormSliderValueSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSliderValueSettings(QWidget* parent = nullptr);

  QLineEdit* EditText;
  QLineEdit* EditLinkID;
  TEditDouble* EditMin;
  TEditDouble* EditMax;
  TEditDouble* EditSliderMultiplier;

  // Shows the dialog modally: the settings from the fields on OK, nothing otherwise.
  std::optional<TJSONValue> GetSettings();
};

// The slider creator: a slider on Parent (placed at the top) from slider settings; null for other settings.
QWidget* CreateSliderValueControl(const TJSONValue* Settings, QWidget* Parent);

// The panel registry of the windows: Panel under its component name (false when the name is taken); a panel
// that is destroyed leaves the registry.
bool RegisterPGNPanel(QWidget* Panel);
QWidget* FindPGNPanel(const std::string& Name);

// Start-up: the slider kind registered with its settings dialog, and the options window's column panels going
// into the panel registry. Uninstall (which frees the dialog) before the application ends.
void InstallUserControls();
void UninstallUserControls();
// The one settings dialog: made by the start-up in its place among the program's windows, or on first use, and
// kept; null before that.
TFormSliderValueSettings* CreateFormSliderValueSettings();
TFormSliderValueSettings* FormSliderValueSettings();

}  // namespace tidewell
