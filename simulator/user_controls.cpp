/*
 * Holds two process-wide registries, one of control creators and one of panels by name, and the
 * arithmetic that ties a slider's whole-number position to its floating-point value. Making a
 * control runs the chosen entry's settings form first and hands its answer to the entry's creator.
 * In the slider, the position counts steps of the multiplier, limits are compared as values, and
 * the DisableLoop flag keeps one update from setting off another.
 */
#include "simulator/user_controls.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/json_values.h"
#include "foundation/number_text.h"

namespace tidewell {

namespace {

// Built on first use, so registering works even from another file's static initialiser.
std::vector<TCreatorRef>& Creators() {
  static std::vector<TCreatorRef> creators;
  return creators;
}

}  // namespace

void RegisterControlCreator(const std::string& RefType, const std::string& Text, TControlCreator Creator,
                            TGetControlSettingsForm SettingsForm) {
  Creators().push_back({RefType, Text, std::move(Creator), std::move(SettingsForm)});
}

void ClearControlCreators() { Creators().clear(); }

void GetControlCreatorTexts(std::vector<std::string>& List) {
  List.clear();
  for (const TCreatorRef& c : Creators()) List.push_back(c.Text);
}

void CreateControlByIndex(int Index, QWidget* Parent) {
  if (Index < 0 || Index >= static_cast<int>(Creators().size())) return;
  // Copied: a dialog run by the settings form may register or clear creators meanwhile.
  const TCreatorRef ref = Creators()[static_cast<size_t>(Index)];
  // Stays empty when the entry has no settings form, which ends the call just as a cancelled
  // dialog does.
  std::optional<TJSONValue> settings;
  if (ref.SettingsForm) settings = ref.SettingsForm(nullptr);
  if (!settings || !ref.Creator) return;
  ref.Creator(&*settings, Parent);
}

bool TPGNPanels::Register(const std::string& Name, QWidget* Panel) {
  if (!Panel) return false;
  return FPanels.emplace(Name, Panel).second;
}

QWidget* TPGNPanels::Find(const std::string& Name) const {
  const auto it = FPanels.find(Name);
  return it == FPanels.end() ? nullptr : it->second;
}

void TPGNPanels::Remove(const std::string& Name, QWidget* Panel) {
  const auto it = FPanels.find(Name);
  // The pointer is compared because a panel refused by Register may share the name; its removal
  // must not drop the first panel.
  if (it != FPanels.end() && it->second == Panel) FPanels.erase(it);
}

TPGNPanels& PGNPanels() {
  static TPGNPanels panels;
  return panels;
}

TJSONValue MakeSliderValueSettings(const std::string& Text, const std::string& LinkID, double SliderMultiplier,
                                   double Min, double Max) {
  TJSONValue s = TJSONValue::object();
  s["Type"] = kSliderValueType;
  s["Text"] = Text;
  s["LinkID"] = LinkID;
  s["SliderMultiplier"] = SliderMultiplier;
  s["Min"] = Min;
  s["Max"] = Max;
  return s;
}

bool IsSliderValueSettings(const TJSONValue* Settings) {
  return Settings && GetJSONStr(Settings, "Type", "") == kSliderValueType;
}

// ---- the slider

int TSliderValueModel::Steps(double X) const {
  // With a multiplier of 0.5, a value of 45 becomes step 90. The range checks come before the
  // cast, since converting a double outside int's range is undefined; NaN ends up at the int
  // maximum.
  const double steps = RoundHalfEven(X / Multiplier);
  if (!std::isfinite(steps)) return steps < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (steps <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (steps >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(steps);
}

double TSliderValueModel::Clamp(double V) const {
  // NaN is tested by name because its comparisons are false, so it would otherwise pass through
  // unchanged.
  if (std::isnan(V) || V > Upper()) return Upper();
  if (V < Lower()) return Lower();
  return V;
}

void TSliderValueModel::ScrollRangeChanged() {
  // A scroll bar never has its upper end below its lower one.
  if (ScrollMax < ScrollMin) ScrollMax = ScrollMin;
  // The value is recomputed only if the position had to move. From the defaults, SetMax(50) pulls
  // position 100 to 50 and the value becomes 50, while SetMax(150) leaves both alone.
  const int kept = Position < ScrollMin ? ScrollMin : Position > ScrollMax ? ScrollMax : Position;
  if (kept != Position) ScrollBarMoved(kept);
}

void TSliderValueModel::ScrollBarMoved(int NewPosition) {
  Position = NewPosition;
  if (DisableLoop) return;
  DisableLoop = true;
  Value = Position * Multiplier;
  ViewValue = Value;
  DisableLoop = false;
}

void TSliderValueModel::ValueTyped(double V) {
  // Stored ahead of the guard, so a nested call still records the number but skips clamping.
  Value = V;
  if (DisableLoop) return;
  DisableLoop = true;
  Value = Clamp(Value);
  // Only the position is rounded: with multiplier 1, typing 42.3 gives position 42 and keeps the
  // value 42.3.
  Position = Steps(Value);
  ViewValue = Value;
  DisableLoop = false;
}

void TSliderValueModel::SetValue(double V) {
  if (DisableLoop) return;
  V = Clamp(V);
  // Writing the edit runs its change once more with the same value.
  ValueTyped(V);
  Position = Steps(V);
  ViewValue = V;
}

void TSliderValueModel::SetMin(double X) {
  ScrollMin = Steps(X);
  CheckMin = X;
  // The end being set wins and pushes the other: SetMin(120) on 0 to 100 gives 120 to 120.
  if (ScrollMin > ScrollMax) ScrollMax = ScrollMin;
  ScrollRangeChanged();
}

void TSliderValueModel::SetMax(double X) {
  ScrollMax = Steps(X);
  CheckMax = X;
  if (ScrollMax < ScrollMin) ScrollMin = ScrollMax;
  ScrollRangeChanged();
}

void TSliderValueModel::MaxEditChanged(double M) {
  if (M == 0 || std::isnan(M)) return;
  ScrollMax = Steps(std::fabs(M));
  CheckMax = std::fabs(M);
  if (ScrollMax < ScrollMin) ScrollMin = ScrollMax;
  ScrollRangeChanged();
}

void TSliderValueModel::SetMultiplier(double M) {
  // Steps divides by this, so zero must never get in. The ends keep their step counts, so Lower
  // and Upper scale with the new multiplier.
  if (M > 0 && std::isfinite(M)) Multiplier = M;
}

}  // namespace tidewell
