#pragma once

// Controls a user adds at run time and the registries behind them:
// - the control-creator registry: the kinds of control the main window's control menu offers (the menu index
//   is the registry index), each made from a settings object its dialog gives;
// - the panel registry: column panels by component name, where a sendable row made from JSON finds the panel
//   its "Parent" member names (the first panel of a name stays);
// - the settings object of the one kind registered, the slider, and the rules of the slider itself.
// Widgets appear here only as pointers; the windows that make them are in simulator/ui.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tidewell {

using TJSONValue = nlohmann::ordered_json;

// Makes a control on Parent from Settings (null: none); the control, or null when the settings do not fit.
using TControlCreator = std::function<QWidget*(const TJSONValue* Settings, QWidget* Parent)>;
// Asks for a new control's settings (Settings: a start, or null); nothing when the user cancelled.
using TGetControlSettingsForm = std::function<std::optional<TJSONValue>(const TJSONValue* Settings)>;

struct TCreatorRef {
  std::string RefType;
  std::string Text;
  TControlCreator Creator;
  TGetControlSettingsForm SettingsForm;
};

void RegisterControlCreator(const std::string& RefType, const std::string& Text, TControlCreator Creator,
                            TGetControlSettingsForm SettingsForm);
// Empties the registry (start-up registers anew).
void ClearControlCreators();
// The creators' texts in registration order (the list is emptied first).
void GetControlCreatorTexts(std::vector<std::string>& List);
// Asks creator Index for its settings and makes the control on Parent; nothing for an index outside the list
// or when the user cancelled.
void CreateControlByIndex(int Index, QWidget* Parent);

// Column panels by component name.
class TPGNPanels {
 public:
  // False (and the first panel kept) when the name is taken.
  bool Register(const std::string& Name, QWidget* Panel);
  QWidget* Find(const std::string& Name) const;
  // Forgets Name when it stands for Panel (a panel that goes away).
  void Remove(const std::string& Name, QWidget* Panel);

 private:
  std::map<std::string, QWidget*> FPanels;
};
// The program's one registry (GUI thread only).
TPGNPanels& PGNPanels();

// The slider kind: its key, its menu text and the settings object its dialog gives.
inline constexpr const char* kSliderValueType = "SliderValue";
inline constexpr const char* kSliderValueText = "Slider value";
TJSONValue MakeSliderValueSettings(const std::string& Text, const std::string& LinkID, double SliderMultiplier,
                                   double Min, double Max);
// True for settings of the slider kind.
bool IsSliderValueSettings(const TJSONValue* Settings);

// The state of a slider frame: a scroll bar (Min, Max, Position in steps), the value edit with its check
// limits, the shown copy of the value and the multiplier between steps and values. The operations are the
// frame's events; each keeps scroll bar and value in step as the frame shows them.
class TSliderValueModel {
 public:
  int ScrollMin = 0, ScrollMax = 100, Position = 100;
  double Value = 90.0;      // the value edit
  double CheckMin = 0, CheckMax = 1000;
  double ViewValue = 90.0;  // the edit shown over the value edit
  double Multiplier = 1.0;
  bool DisableLoop = false;

  // The limits: the scroll bar's ends times the multiplier.
  double Lower() const { return ScrollMin * Multiplier; }
  double Upper() const { return ScrollMax * Multiplier; }
  // The scroll bar moved (by the user or by a change of its ends).
  void ScrollBarMoved(int NewPosition);
  // The value edit changed to V: clamped into the limits (a value that is not a number goes to the upper one).
  void ValueTyped(double V);
  // The value set from outside; clamped the same way.
  void SetValue(double V);
  // The limits as values.
  void SetMin(double X);
  void SetMax(double X);
  // The hidden maximum edit changed: a non-zero M sets the upper limit to |M|.
  void MaxEditChanged(double M);
  // A multiplier that is not above 0 (or not a number) keeps the one there is.
  void SetMultiplier(double M);

 private:
  int Steps(double X) const;
  double Clamp(double V) const;
  // The scroll bar's ends changed: the position is kept inside them and, when it moved, reported.
  void ScrollRangeChanged();
};

}  // namespace tidewell
