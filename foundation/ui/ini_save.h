#pragma once

// The persistence object of a self-saving control: which property of its owner to store (as one text), under
// which section and item, through which read order of the settings store (foundation/settings.h).
//
// Section: IniSection, or the owning window's name followed by "-Params". Item: SaveName, or the owner's name
// without its generic prefix GenName, preceded by the names of the frames it sits in ("FramePGN1.Enable"); a
// SaveName "<pattern><replacement>" rewrites that derived name (foundation/item_names.h). Order: IniName ("" is
// "U"); IniName or IniSection "-" means not persisted.
//
// Life cycle: Load once the window is set up (ComponentsLoaded); with AutoSave every change is saved; without it
// the value stays as loaded until SaveAllSettings accepts it or RestoreAllSettings puts the loaded value back.
// At close SaveAllSettingsTo with lastSave marks the final save done, so destroying the windows writes nothing
// more.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace tidewell {

class TIniSave : public QObject {
  Q_OBJECT
  // Published as its controls' properties are, so that walkers and window descriptions reach them by name.
  Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
  Q_PROPERTY(QString SaveName READ SaveNameQ WRITE SetSaveNameQ)
  Q_PROPERTY(QString IniName READ IniNameQ WRITE SetIniNameQ)
  Q_PROPERTY(QString IniSection READ IniSectionQ WRITE SetIniSectionQ)
  Q_PROPERTY(QString PropName READ PropNameQ WRITE SetPropNameQ)
  Q_PROPERTY(QString GenName READ GenNameQ WRITE SetGenNameQ)
 public:
  // The owner is also the Qt parent; PropName "AsString".
  explicit TIniSave(QObject* owner);

  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool value) { FAutoSave = value; }
  const std::string& SaveName() const { return FSaveName; }
  void SetSaveName(const std::string& value);
  const std::string& IniName() const { return FIniName; }
  void SetIniName(const std::string& value) { FIniName = value; }
  const std::string& IniSection() const { return FIniSection; }
  void SetIniSection(const std::string& value) { FIniSection = value; }
  const std::string& PropName() const { return FPropName; }
  void SetPropName(const std::string& value) { FPropName = value; }
  // Until set: the owner's class name without its first letter (taken when first needed, as the owner is still
  // being built when its TIniSave is).
  std::string GenName() const;
  void SetGenName(const std::string& value);
  QObject* Owner() const { return FOwner; }
  bool IsLoaded() const { return FLoaded; }
  // The value to return to on Restore, and the value last read from or written to the store ("§" after a read
  // that found nothing).
  const std::string& OldString() const { return FOldString; }
  const std::string& OrigString() const { return FOrigString; }

  // Reads the item and applies it; true when the store held it. A text that TextProblem refuses is reported
  // (ReportBadSetting, with the control's value as the value in use) and not applied: the control keeps its
  // value, and the next save writes that.
  virtual bool Read();
  // Read, once only; never saves while it runs.
  virtual void Load();
  // Writes the current value when it differs from what was read or last written; false for a missing owner or
  // while loading.
  virtual bool Save();
  // Writes into `order` (IniName when empty; a given order is used even when the object is not persisted), always
  // with `force`; lastSave marks the final save done. Only a write into the object's own order counts as what is
  // stored, so another order leaves a changed value for the next save.
  virtual bool Save(const std::string& order, bool force, bool lastSave);
  // Save, unless the owner is still loading.
  virtual bool SaveCond();
  // With AutoSave, SaveCond when the current value differs from the one to return to.
  virtual void DoAutoSave();
  virtual bool SetAsString(const std::string& value);
  virtual std::string GetAsString() const;
  virtual bool GenNameStored() const;
  virtual bool PropNameStored() const;
  virtual void Restore();
  // The value to return to; the text "\§" means the current value.
  virtual void SaveOld(const std::string& value);
  virtual void DoLastSave();
  virtual void ReleaseLastSave();
  virtual std::string GetIniName() const;
  virtual std::string GetItem();
  virtual std::string GetSection() const;

  // Why a stored text is nothing the control can hold ("is not a number"); empty when it can. Set by controls
  // whose value has a form; without it every text is applied.
  std::function<std::string(const std::string& text)> TextProblem;
  // A text TextProblem reports is still applied, the control reading it its own way (a check box reads it as
  // clear), rather than the control keeping its value.
  bool ReadsReportedText = false;
  // Whether the owner holds nothing the store can keep just now (a value that is no number). The saves then write
  // the stored text in its place (OrigString, or what TextInPlaceOf makes of it), so that the next start, and a start
  // on a file the settings are saved as, reads the stored value; nothing while nothing usable was read.
  std::function<bool()> HoldsNothingToStore;
  // The text to write in place of such a value, made from the stored one (kMissingValue when nothing was read):
  // the stored value with what else the owner holds now (a flag the user set on it), which is not to be lost;
  // nullopt writes nothing.
  std::function<std::optional<std::string>(const std::string& stored)> TextInPlaceOf;

 private:
  // The text the saves write for the owner's `value`; nullopt for none.
  std::optional<std::string> TextToStore(const std::string& value) const;
  QString SaveNameQ() const { return QString::fromStdString(FSaveName); }
  void SetSaveNameQ(const QString& value) { SetSaveName(value.toStdString()); }
  QString IniNameQ() const { return QString::fromStdString(FIniName); }
  void SetIniNameQ(const QString& value) { SetIniName(value.toStdString()); }
  QString IniSectionQ() const { return QString::fromStdString(FIniSection); }
  void SetIniSectionQ(const QString& value) { SetIniSection(value.toStdString()); }
  QString PropNameQ() const { return QString::fromStdString(FPropName); }
  void SetPropNameQ(const QString& value) { SetPropName(value.toStdString()); }
  QString GenNameQ() const { return QString::fromStdString(GenName()); }
  void SetGenNameQ(const QString& value) { SetGenName(value.toStdString()); }

  QObject* FOwner;
  bool FAutoSave = false;
  std::string FSaveName;
  std::string FIniName;
  std::string FIniSection;
  std::string FPropName = "AsString";
  std::string FGenName;
  bool FGenNameSet = false;
  bool FLoaded = false;
  bool FInLoading = false;
  std::string FOldString;
  std::string FOrigString;
  bool FLastSaveDone = false;
  std::string FResolvedItem;  // the item name once resolved
  bool FItemResolved = false;
};

// The TIniSave of a component (its object property "Ini"), or nullptr.
TIniSave* IniSaveOf(const QObject* component);

// Walk the owner's components (frames and containers included; a component with an "Ini" is handled and not
// descended into). With a non-empty filter only objects whose IniName equals it are handled. Each walk is one
// save pass (TSettingsSavePass, foundation/settings.h): the settings file is written once, at its end.
// SaveAllSettings: Save, or when that refuses, take the current value as the one to return to.
void SaveAllSettings(QObject* owner, const std::string& iniNameFilter = "");
// RestoreAllSettings: Restore.
void RestoreAllSettings(QObject* owner, const std::string& iniNameFilter = "");
// ReloadAllSettings: Read; the value read (or the current one when none was found) becomes the one to return to.
void ReloadAllSettings(QObject* owner, const std::string& iniNameFilter = "");
// SaveAllSettingsTo: Save(order, force, lastSave) on every object; no filter.
void SaveAllSettingsTo(QObject* owner, const std::string& order, bool force, bool lastSave);

}  // namespace tidewell
