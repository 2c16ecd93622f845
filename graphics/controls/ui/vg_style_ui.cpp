#include "graphics/controls/ui/vg_style_ui.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace tidewell {

float GetControlDPIScale(const QWidget* AControl, const QPaintDevice* ACanvas) {
  float scale = 0;
  if (AControl != nullptr && AControl->window() != nullptr) {
    const QWidget* form = AControl->window();
    scale = form->property("Scaled").toBool() ? static_cast<float>(form->logicalDpiY()) / 96.0f : 1.0f;
  } else if (ACanvas != nullptr) {
    scale = static_cast<float>(ACanvas->logicalDpiY()) / 96.0f;
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    scale = static_cast<float>(screen->logicalDotsPerInchY()) / 96.0f;
  }
  return scale == 0 ? 1.0f : scale;
}

namespace {

void ScaleChildren(QObject* AParent, int M, int D, bool AIsDpiChange) {
  for (QObject* child : AParent->children()) {
    ScaleChildren(child, M, D, AIsDpiChange);
    if (auto* s = dynamic_cast<IVgScalable*>(child)) s->ChangeScale(M, D, AIsDpiChange);
  }
}

}  // namespace

void ScaleSmoothControls(QWidget* AForm, int M, int D, bool AIsDpiChange) {
  if (AForm != nullptr) ScaleChildren(AForm, M, D, AIsDpiChange);
}

}  // namespace tidewell
