#include "foundation/ui/ini_save.h"

#include <functional>
#include <optional>
#include <string>

#include "foundation/ini_read_order.h"
#include "foundation/item_names.h"
#include "foundation/settings.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/prop_access.h"

namespace tidewell {

namespace {

const std::string kCurrentValue = std::string("\\") + kMissingValue;

std::string ClassGenName(const QObject* owner) {
  return owner ? DefaultGenName(owner->metaObject()->className()) : std::string();
}

void ForEachIniSaveIn(QObject* owner, const std::function<void(TIniSave&)>& fn, const std::string& filter) {
  if (!owner) return;
  const QObjectList children = owner->children();
  for (QObject* child : children) {
    if (TIniSave* ini = IniSaveOf(child)) {
      if (filter.empty() || ini->IniName() == filter) fn(*ini);
    } else if (!qobject_cast<TIniSave*>(child)) {
      ForEachIniSaveIn(child, fn, filter);
    }
  }
}

// A walk is one save pass: whatever its objects write (a save, or a restored value saving itself) reaches the
// settings file in one rewrite.
void ForEachIniSave(QObject* owner, const std::function<void(TIniSave&)>& fn, const std::string& filter) {
  TSettingsSavePass pass;
  ForEachIniSaveIn(owner, fn, filter);
}

}  // namespace

TIniSave::TIniSave(QObject* owner) : QObject(owner), FOwner(owner) {}

std::string TIniSave::GenName() const {
  return FGenNameSet ? FGenName : ClassGenName(FOwner);
}

void TIniSave::SetSaveName(const std::string& value) {
  FSaveName = value;
  FItemResolved = false;
}

void TIniSave::SetGenName(const std::string& value) {
  FGenName = value;
  FGenNameSet = true;
  FItemResolved = false;
}

// The window-description writer leaves GenName out when it equals the class name's short form, cut to 20.
bool TIniSave::GenNameStored() const {
  return GenName() != ClassGenName(FOwner).substr(0, 20);
}
bool TIniSave::PropNameStored() const {
  return FPropName != "AsString";
}

std::string TIniSave::GetAsString() const {
  return GetPropString(FOwner, FPropName.c_str(), "");
}

bool TIniSave::SetAsString(const std::string& value) {
  return SetPropString(FOwner, FPropName.c_str(), value);
}

std::string TIniSave::GetIniName() const {
  if (!FOwner || FIniName == "-" || FIniSection == "-") return "-";
  return FIniName;
}

std::string TIniSave::GetSection() const {
  if (!FIniSection.empty()) return FIniSection;
  if (!FOwner || !ComponentOwner(FOwner)) return {};
  QWidget* window = OwnerWindow(FOwner);
  return (window ? window->objectName().toStdString() : std::string()) + "-Params";
}

std::string TIniSave::GetItem() {
  if (FItemResolved) return FResolvedItem;
  if (!FSaveName.empty() && FSaveName[0] != '<') {
    FItemResolved = true;
    return FResolvedItem = FSaveName;
  }
  if (!FOwner) return {};
  std::string name = StripGenName(FOwner->objectName().toStdString(), GenName());
  for (QObject* o = ComponentOwner(FOwner); o && !IsWindowObject(o); o = ComponentOwner(o))
    name = o->objectName().toStdString() + "." + name;
  if (!FSaveName.empty()) name = ApplySaveNameRule(FSaveName, name);
  FItemResolved = true;
  return FResolvedItem = name;
}

bool TIniSave::Read() {
  if (!FOwner) return false;
  FItemResolved = false;
  const std::string text = ReadSetting(GetIniName(), GetSection(), GetItem(), kMissingValue);
  FOrigString = text;
  if (text == kMissingValue) return false;
  if (TextProblem) {
    const std::string why = TextProblem(text);
    if (!why.empty()) {
      if (ReadsReportedText) {
        // The control reads the text its own way (a check box: 0); that value is what the next save writes.
        SetAsString(text);
        ReportBadSetting(GetIniName(), GetSection(), GetItem(), why, GetAsString());
        return true;
      }
      // The control keeps its value: that is what the next save writes in place of the text.
      ReportBadSetting(GetIniName(), GetSection(), GetItem(), why, GetAsString());
      return false;
    }
  }
  SetAsString(text);
  return true;
}

void TIniSave::Load() {
  if (FLoaded) return;
  FInLoading = true;
  try {
    if (Read()) {
      FLoaded = true;
      SaveOld(FOrigString);
    }
  } catch (...) {
  }
  FInLoading = false;
}

bool TIniSave::Save() {
  if (!FOwner || FInLoading) return false;
  const std::string value = GetAsString();
  const std::optional<std::string> text = TextToStore(value);
  if (text && *text != FOrigString) {
    WriteSetting(GetIniName(), GetSection(), GetItem(), *text);
    FOrigString = *text;
  }
  SaveOld(value);
  return true;
}

bool TIniSave::Save(const std::string& order, bool force, bool lastSave) {
  if (!FOwner || FInLoading) return false;
  const std::string value = GetAsString();
  const std::optional<std::string> text = TextToStore(value);
  if (text && (force || *text != FOrigString)) {
    WriteSetting(order.empty() ? GetIniName() : order, GetSection(), GetItem(), *text);
    // Only a write into the object's own settings makes the value the stored one there: after "Save settings as"
    // another file, the close must still write a changed value into the settings the program runs on.
    if (order.empty() || order == GetIniName()) FOrigString = *text;
  }
  FLastSaveDone = lastSave;
  SaveOld(value);
  return true;
}

std::optional<std::string> TIniSave::TextToStore(const std::string& value) const {
  if (!HoldsNothingToStore || !HoldsNothingToStore()) return value;
  if (TextInPlaceOf) return TextInPlaceOf(FOrigString);
  // A text the control refused at the read is no stored value either.
  if (FOrigString == kMissingValue || (TextProblem && !TextProblem(FOrigString).empty())) return std::nullopt;
  return FOrigString;
}

bool TIniSave::SaveCond() {
  if (IsComponentLoading(FOwner)) return false;
  return Save();
}

void TIniSave::DoAutoSave() {
  if (FAutoSave && GetAsString() != FOldString) SaveCond();
}

void TIniSave::Restore() {
  SetAsString(FOldString);
}

void TIniSave::SaveOld(const std::string& value) {
  FOldString = value == kCurrentValue ? GetAsString() : value;
}

void TIniSave::DoLastSave() {
  if (FLastSaveDone) return;
  DoAutoSave();
  FLastSaveDone = true;
}

void TIniSave::ReleaseLastSave() {
  FLastSaveDone = false;
}

TIniSave* IniSaveOf(const QObject* component) {
  return qobject_cast<TIniSave*>(GetPropObject(component, "Ini"));
}

void SaveAllSettings(QObject* owner, const std::string& iniNameFilter) {
  ForEachIniSave(
      owner,
      [](TIniSave& ini) {
        if (!ini.Save()) ini.SaveOld(ini.GetAsString());
      },
      iniNameFilter);
}

void RestoreAllSettings(QObject* owner, const std::string& iniNameFilter) {
  ForEachIniSave(
      owner, [](TIniSave& ini) { ini.Restore(); }, iniNameFilter);
}

void ReloadAllSettings(QObject* owner, const std::string& iniNameFilter) {
  ForEachIniSave(
      owner,
      [](TIniSave& ini) {
        if (ini.Read())
          ini.SaveOld(ini.OrigString());
        else
          ini.SaveOld(ini.GetAsString());
      },
      iniNameFilter);
}

void SaveAllSettingsTo(QObject* owner, const std::string& order, bool force, bool lastSave) {
  ForEachIniSave(
      owner,
      [&](TIniSave& ini) {
        if (!ini.Save(order, force, lastSave)) ini.SaveOld(ini.GetAsString());
      },
      "");
}

}  // namespace tidewell
