#include "simulator/ui/read_only_controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace tidewell {

namespace {

constexpr const char* kReadOnlyProperty = "TidewellReadOnly";

// Eats what would change a read-only control; the focus keys and the menu keys pass.
class TReadOnlyGate : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->property(kReadOnlyProperty).toBool()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent*>(event)->key()) {
          case Qt::Key_Space:
          case Qt::Key_Select:
          case Qt::Key_Left:
          case Qt::Key_Right:
          case Qt::Key_Up:
          case Qt::Key_Down:
          case Qt::Key_PageUp:
          case Qt::Key_PageDown:
          case Qt::Key_Home:
          case Qt::Key_End:
          case Qt::Key_F4:
            return true;
          default:
            return false;
        }
      default:
        return false;
    }
  }
};

}  // namespace

QPalette GreyedPalette(QPalette Colours) {
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
          QPalette::Highlight, QPalette::HighlightedText})
      Colours.setColor(group, role, Colours.color(QPalette::Disabled, role));
  return Colours;
}

void ShowControlReadOnly(QWidget* Control, bool ReadOnly, const QPalette& Colours) {
  static TReadOnlyGate* gate = new TReadOnlyGate;
  if (ReadOnly && !Control->property(kReadOnlyProperty).isValid()) Control->installEventFilter(gate);
  if (ReadOnly || Control->property(kReadOnlyProperty).isValid()) Control->setProperty(kReadOnlyProperty, ReadOnly);
  Control->setPalette(ReadOnly ? GreyedPalette(Colours) : Colours);
}

}  // namespace tidewell
