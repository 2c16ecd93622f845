#pragma once

// Keeps a window's position and size: placed on a window, it restores them when ComponentsLoaded runs and saves
// them when it is destroyed with the window, in section "Pos" under the window's name ("FormMain" =
// "10,20,800,600"). A restored window is pulled back onto the primary screen.

#include <QObject>
#include <string>

#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_save.h"

class QWidget;

namespace tidewell {

class TSavePos : public QObject, public IComponentLoad {
  Q_OBJECT
  Q_PROPERTY(tidewell::TIniSave* Ini READ Ini)
  Q_PROPERTY(QString AsString READ AsStringQ WRITE SetAsStringQ)
  Q_PROPERTY(bool NoPos READ NoPos WRITE SetNoPos)
  Q_PROPERTY(bool NoSize READ NoSize WRITE SetNoSize)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
 public:
  // The window is the Qt parent.
  explicit TSavePos(QWidget* window);
  ~TSavePos() override;

  TIniSave* Ini() const { return FIni; }
  // The window whose position is kept (set by Loaded).
  QWidget* Form() const { return FForm; }
  // Do not restore the position / the size.
  bool NoPos() const { return FNoPos; }
  void SetNoPos(bool value) { FNoPos = value; }
  bool NoSize() const { return FNoSize; }
  void SetNoSize(bool value) { FNoSize = value; }
  // Save at destruction (default true).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }

  // "left,top,width,height" of the window in whole pixels; empty without one.
  std::string AsString() const;
  // Applies a position text (missing or bad numbers keep the present ones).
  void SetAsString(const std::string& value);

  void Loaded() override;
  bool IsLoading() const override { return FLoading; }

 private:
  QString AsStringQ() const { return QString::fromStdString(AsString()); }
  void SetAsStringQ(const QString& value) { SetAsString(value.toStdString()); }

  QWidget* FForm = nullptr;
  TIniSave* FIni;
  bool FNoPos = false;
  bool FNoSize = false;
  bool FEnabled = true;
  bool FLoading = true;
};

}  // namespace tidewell
