#include "graphics/controls/ui/smooth_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

namespace tidewell {

namespace {

// A caption as it reads: "&&" is an ampersand, a single '&' marks the mnemonic letter and is no text.
QString CaptionAsRead(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  QString read;
  read.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 >= text.size()) break;
      ++i;
    }
    read += text[i];
  }
  return read;
}

class TSmoothButtonAccessible : public QAccessibleWidget {
 public:
  explicit TSmoothButtonAccessible(TVgSmoothButton* b) : QAccessibleWidget(b, QAccessible::PushButton) {}
  TVgSmoothButton* Button() const { return static_cast<TVgSmoothButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return CaptionAsRead(Button()->Caption());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = Button()->Down();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action == pressAction() && widget()->isEnabled())
      Button()->Click();
    else
      QAccessibleWidget::doAction(action);
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    if (action != pressAction()) return QAccessibleWidget::keyBindingsForAction(action);
    const QKeySequence mnemonic = QKeySequence::mnemonic(QString::fromStdString(Button()->Caption()));
    return mnemonic.isEmpty() ? QStringList() : QStringList{mnemonic.toString(QKeySequence::NativeText)};
  }
};

// A label or a panel: it reads as the caption it shows.
template <class TControl>
class TSmoothCaptionAccessible : public QAccessibleWidget {
 public:
  TSmoothCaptionAccessible(TControl* c, QAccessible::Role role) : QAccessibleWidget(c, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return QString::fromStdString(static_cast<TControl*>(widget())->Caption().Text());
    return QAccessibleWidget::text(t);
  }
};

// A progress bar: its value is the position it shows (it glides towards the one it was given), and its
// description is the value text it paints, so a reader speaks "40%" as the eye reads it.
class TSmoothProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TSmoothProgressAccessible(TVgSmoothProgressBar* b) : QAccessibleWidget(b, QAccessible::ProgressBar) {}
  TVgSmoothProgressBar* Bar() const { return static_cast<TVgSmoothProgressBar*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if ((t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) || t == QAccessible::Value)
      return ValueText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  QVariant currentValue() const override { return Bar()->Position(); }
  void setCurrentValue(const QVariant&) override {}  // only the job moves it
  QVariant maximumValue() const override { return Bar()->Maximum(); }
  QVariant minimumValue() const override { return Bar()->Minimum(); }
  QVariant minimumStepSize() const override { return 0.0; }

 private:
  // The text the bar paints for its position (a bar that paints no text still tells its value this way).
  QString ValueText() const {
    TVgSmoothProgressBar* b = Bar();
    TGDIPProgress& look = b->Appearance();
    std::string text = look.ValueText(b->Minimum(), b->Maximum(), b->Position());
    // The same hooks as painting, in the same order, so a replaced text is heard as it is seen.
    if (look.OwnerDrawValue) look.OwnerDrawValue(&look, look.ValueFormat(), text);
    if (look.OnDrawValue) look.OnDrawValue(&look, look.ValueFormat(), text);
    return QString::fromStdString(text);
  }
};

// The controls have no meta-object of their own: they are asked for as plain widgets.
QAccessibleInterface* SmoothControlsFactory(const QString& key, QObject* object) {
  if (key != QLatin1String("QWidget")) return nullptr;
  if (auto* b = dynamic_cast<TVgSmoothButton*>(object)) return new TSmoothButtonAccessible(b);
  if (auto* l = dynamic_cast<TVgSmoothLabel*>(object))
    return new TSmoothCaptionAccessible<TVgSmoothLabel>(l, QAccessible::StaticText);
  if (auto* p = dynamic_cast<TVgSmoothPanel*>(object))
    return new TSmoothCaptionAccessible<TVgSmoothPanel>(p, QAccessible::Pane);
  if (auto* pb = dynamic_cast<TVgSmoothProgressBar*>(object)) return new TSmoothProgressAccessible(pb);
  return nullptr;
}

}  // namespace

void InstallSmoothControlsAccessibility() { QAccessible::installFactory(SmoothControlsFactory); }

void RemoveSmoothControlsAccessibility() { QAccessible::removeFactory(SmoothControlsFactory); }

}  // namespace tidewell
