/*
 * Carries a window's geometry between the widget and a position text, which a TIniSave helper is
 * told to load and save. Loaded has to run first: until it sets FForm, reading gives an empty text
 * and writing does nothing.
 */
#include "foundation/ui/save_pos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

#include "foundation/persist_text.h"

namespace tidewell {

TSavePos::TSavePos(QWidget* window) : QObject(window), FIni(new TIniSave(this)) {
  FIni->SetAutoSave(true);
  FIni->SetPropName("AsString");
  FIni->SetIniSection("Pos");
}

TSavePos::~TSavePos() {
  // Saving comes before the delete, while the helper still exists.
  if (FEnabled) FIni->Save();
  delete FIni;
}

void TSavePos::Loaded() {
  FLoading = false;
  QObject* owner = ComponentOwner(this);
  if (!IsWindowObject(owner)) return;
  FForm = static_cast<QWidget*>(owner);
  // A save name set before loading wins over the window's object name.
  if (FIni->SaveName().empty()) FIni->SetSaveName(FForm->objectName().toStdString());
  FIni->Load();
}

std::string TSavePos::AsString() const {
  if (!FForm) return {};
  return FormPositionString({FForm->x(), FForm->y(), FForm->width(), FForm->height()});
}

void TSavePos::SetAsString(const std::string& value) {
  if (!FForm) return;
  // Without a primary screen the limits stay this large, so they hold nothing back.
  int screenWidth = INT_MAX, screenHeight = INT_MAX;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screenWidth = screen->geometry().width();
    screenHeight = screen->geometry().height();
  }
  const TFormRect present{FForm->x(), FForm->y(), FForm->width(), FForm->height()};
  const TFormRect r = ApplyFormPositionText(value, present, FNoPos, FNoSize, screenWidth, screenHeight);
  FForm->move(r.left, r.top);
  FForm->resize(r.width, r.height);
}

}  // namespace tidewell
