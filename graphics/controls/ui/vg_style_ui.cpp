/*
 * Tells the controls about the look around them: the drawing scale that applies to a control, and
 * the application's widget style as a named set of colours. It also passes a rescale down the
 * object tree of a form. The remembered startup style name is the one piece of shared state, and
 * ApplicationVisualStyle compares the present style with it, so it has to be recorded before the
 * application switches styles.
 */
#include "graphics/controls/ui/vg_style_ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace tidewell {

// A form at 144 dpi that scales itself gives 144 / 96 = 1.5. Without a "Scaled" property the
// variant is invalid and toBool gives false, so the controls of that form get 1.
float GetControlDPIScale(const QWidget* AControl, const QPaintDevice* ACanvas) {
  float scale = 0;
  // The form is the window a control sits in; a control without a parent is no form and sits in none.
  const QWidget* form = AControl != nullptr && AControl->parentWidget() != nullptr ? AControl->window() : nullptr;
  if (form != nullptr) {
    scale = form->property("Scaled").toBool() ? static_cast<float>(form->logicalDpiY()) / 96.0f : 1.0f;
  } else if (ACanvas != nullptr) {
    scale = static_cast<float>(ACanvas->logicalDpiY()) / 96.0f;
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    scale = static_cast<float>(screen->logicalDotsPerInchY()) / 96.0f;
  }
  // The scale is still 0 when there is neither form, canvas nor screen, or when a device reports 0
  // dpi.
  return scale == 0 ? 1.0f : scale;
}

namespace {

// Visits all QObject children, not just widgets, and goes down before it scales, so a parent is
// rescaled after its contents. AParent itself is left out.
void ScaleChildren(QObject* AParent, int M, int D, bool AIsDpiChange) {
  for (QObject* child : AParent->children()) {
    ScaleChildren(child, M, D, AIsDpiChange);
    if (auto* s = dynamic_cast<IVgScalable*>(child)) s->ChangeScale(M, D, AIsDpiChange);
  }
}

}  // namespace

namespace {

// The widget style the application started with (lower case, as styles name themselves).
QString& StartupWidgetStyle() {
  static QString name;
  return name;
}

}  // namespace

void RememberStartupWidgetStyle() {
  // A plain core or GUI application has no widget style, so nothing is recorded for it.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (const QStyle* style = QApplication::style()) StartupWidgetStyle() = style->name().toLower();
}

std::optional<TVgVisualStyle> ApplicationVisualStyle() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  const QStyle* style = QApplication::style();
  if (style == nullptr) return std::nullopt;
  if (StartupWidgetStyle().isEmpty()) RememberStartupWidgetStyle();
  TVgVisualStyle out;
  QString name = style->name();
  // Finds the listed spelling without regard to case, so "fusion" becomes "Fusion". A style
  // missing from the list keeps its own name.
  for (const QString& key : QStyleFactory::keys())
    if (key.compare(name, Qt::CaseInsensitive) == 0) name = key;
  // Qt sets AA_SetPalette once the application sets a palette, so even the startup style then
  // counts as a visual style.
  const bool own = name.toLower() == StartupWidgetStyle() && !QCoreApplication::testAttribute(Qt::AA_SetPalette);
  out.Name = own ? "Windows" : name.toStdString();
  const QPalette palette = QApplication::palette();
  auto color = [&](QPalette::ColorGroup group, QPalette::ColorRole role) -> std::optional<TColor> {
    const QColor c = palette.color(group, role);
    return MakeColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()));
  };
  const auto on = QPalette::Active;
  out.Foreground = {color(on, QPalette::Button), color(on, QPalette::Mid), color(on, QPalette::ButtonText)};
  out.Background = {color(on, QPalette::Window), color(on, QPalette::Dark), color(on, QPalette::WindowText)};
  out.Selected = {color(on, QPalette::Highlight), color(on, QPalette::Highlight), color(on, QPalette::HighlightedText)};
  out.ButtonDisabled = color(QPalette::Disabled, QPalette::Button);
  out.ButtonTextDisabled = color(QPalette::Disabled, QPalette::ButtonText);
  return out;
}

void ScaleSmoothControls(QWidget* AForm, int M, int D, bool AIsDpiChange) {
  if (AForm != nullptr) ScaleChildren(AForm, M, D, AIsDpiChange);
}

}  // namespace tidewell
