#pragma once

// The form and application stylers: non-visual components that recolour whole windows at once. A form styler
// lives on a form (a top-level widget) or a frame and offers one predefined style, or one set of tones, to the
// form and to every widget the form holds that takes styles; an application styler passes one style to all
// form stylers registered with it. Both can follow the desktop theme: a hidden notifier widget reports the
// widget system's theme-change event.
//
// Ownership here follows the widget tree: the styler is a child object of its form (or frame) and goes with
// it. The components a form "owns" are its descendant widgets in child order, depth first; a descendant
// widget whose dynamic property "Frame" is true is a frame, and the widgets inside it belong to that frame.
// The form's colour is its palette's window colour, also kept as the dynamic property "Color" (a TColor).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/controls/vg_style.h"
#include "graphics/json/vg_classes.h"

class QComboBox;

namespace tidewell {

// A hidden widget that raises OnThemeChange when the desktop's look changes: the widget system's theme-change
// event, a new application palette (the desktop's colours) and a new widget style, of the application or of
// the window. The first two go to top-level windows only, so the notifier watches its window for them. The
// events of one change come together: they raise OnThemeChange once, from the event loop, after them.
class TThemeNotifierWindow : public QWidget {
 public:
  explicit TThemeNotifierWindow(QWidget* AParent);
  std::function<void(TObject* Sender)> OnThemeChange;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* AWatched, QEvent* e) override;

 private:
  // Watches the window the notifier sits in now.
  void WatchWindow();
  void Noticed();
  QPointer<QWidget> FWindow;
  bool FPending = false;
};

// The colour of a form as the stylers set it; clBtnFace when never set.
TColor FormColor(const QWidget* AForm);
void SetFormColor(QWidget* AForm, TColor AColor);
// A widget marked as a frame (dynamic property "Frame").
bool IsStylerFrame(const QObject* AObject);

// (Sender, AComponent, var Allow): asked before a style or tones go to a component; Allow False skips it.
using TApplyStyleEvent = TVgEvent<QObject*, bool&>;
// (Sender, AComponent): after a style or tones went to a component.
using TAppliedStyleEvent = TVgEvent<QObject*>;

class TVgAppStyler;

class TVgFormStyler : public QObject, public TComponent, public IVgFormStyler {
  TW_VG_CLASS()

 public:
  // AOwner is the form or frame the styler serves; the styler is its child object. When AOwner is also a
  // component, the styler is listed among its components too, so FindFormStylerStyle finds it.
  explicit TVgFormStyler(QWidget* AOwner);
  ~TVgFormStyler() override;

  // From another form styler: AutoThemeAdapt, then Style.
  void Assign(const TPersistent& Source) override;

  // Offers Style to the owner (form or frame) when Enabled, then Changed.
  void ApplyStyle();
  void ApplyStyleToForm(QWidget* Form, TVgStyle AStyle);
  void ApplyStyleToFrame(QWidget* Frame, TVgStyle AStyle);
  void ApplyColorTonesToForm(QWidget* Form, const TColorTones& ATones);
  void ApplyColorTonesToFrame(QWidget* Frame, const TColorTones& ATones);
  // Switches to Metro with tsCustom (nothing applied) and offers the tones to the owner.
  void SetColorTones(const TColorTones& ATones);
  // The 26 selectable style names with their style numbers, "Custom" last.
  static std::vector<std::pair<std::string, TVgStyle>> GetStyles();
  // The combo box's selection: Style becomes the selected item's style number.
  void HandleStyleSelect(QObject* Sender);

  // Loading: setters skip applying between BeginLoad and Loaded; Loaded then applies what was loaded (takes
  // over the application styler's style and tones, or applies the loaded style once; then tones, auto-adapt).
  void BeginLoad() { FLoading = true; }
  void Loaded();
  bool Loading() const { return FLoading; }

  virtual void UpdateMetro();
  virtual void Changed();

  TVgStyle Style() const { return FStyle; }
  void SetStyle(TVgStyle V);
  TColor AppColor() const { return FAppColor; }
  void SetAppColor(TColor V);
  bool AutoThemeAdapt() const { return FAutoThemeAdapt; }
  void SetAutoThemeAdapt(bool V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Metro() const { return FMetro; }
  void SetMetro(bool V);
  TColor MetroColor() const { return FMetroColor; }
  void SetMetroColor(TColor V);
  TColor MetroTextColor() const { return FMetroTextColor; }
  void SetMetroTextColor(TColor V);
  TMetroStyle MetroStyle() const { return FMetroStyle; }
  void SetMetroStyle(TMetroStyle V);
  TVgAppStyler* AppStyle() const { return FAppStyle; }
  void SetAppStyle(TVgAppStyler* V);
  QComboBox* ComboBox() const;
  void SetComboBox(QComboBox* V);
  const TColorTones& Tones() const { return FTones; }
  TThemeNotifierWindow* Notifier() const { return FNotifier.data(); }
  int GetVersionNr() const { return 0x02040001; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}

  bool StylerEnabled() const override { return FEnabled; }
  TVgStyle StylerStyle() const override { return FStyle; }

  TNotifyEvent OnChange;
  TApplyStyleEvent OnApplyStyle, OnApplyColorTones;
  TAppliedStyleEvent OnAppliedStyle, OnAppliedColorTones;

 private:
  friend class TVgAppStyler;
  void AutoAdapt();
  void OfferStyle(QObject* C, TVgStyle AStyle);
  void OfferTones(QObject* C, const TColorTones& ATones);
  // The owner's components in order: descendants depth first, stopping at frames.
  static std::vector<QPointer<QObject>> OwnedComponents(QWidget* AOwner);
  QWidget* OwnerWidget() const;

  TVgStyle FStyle = tsCustom;
  TVgAppStyler* FAppStyle = nullptr;
  bool FAutoThemeAdapt = false;
  QPointer<TThemeNotifierWindow> FNotifier;
  TMetroStyle FMetroStyle = msLight;
  bool FMetro = false;
  TColor FMetroTextColor = 0;
  TColor FMetroColor = clHighlight;
  TColorTones FTones;
  bool FEnabled = true;
  QPointer<QComboBox> FComboBox;
  TColor FAppColor = 0;
  bool FLoading = false;
};

class TVgAppStyler : public QObject, public TComponent {
  TW_VG_CLASS()

 public:
  // ANotifierParent (normally the main window) carries the hidden theme notifier; without it the styler
  // adapts only after loading and when AutoThemeAdapt is set.
  explicit TVgAppStyler(QObject* AOwner = nullptr, QWidget* ANotifierParent = nullptr);
  ~TVgAppStyler() override;

  // From another application styler: Style, then AutoThemeAdapt.
  void Assign(const TPersistent& Source) override;

  void RegisterFormStyler(TVgFormStyler* Item);
  void UnRegisterFormStyler(TVgFormStyler* Item);
  const std::vector<TVgFormStyler*>& Forms() const { return FForms; }
  // When Enabled, hands Metro, MetroStyle, MetroColor, MetroTextColor, AppColor, Style and AppColor again to
  // every registered form styler in order; then Changed.
  void ApplyStyle();
  void SetColorTones(const TColorTones& ATones);

  void BeginLoad() { FLoading = true; }
  void Loaded();
  bool Loading() const { return FLoading; }

  virtual void UpdateMetro();
  virtual void Changed();

  TVgStyle Style() const { return FStyle; }
  void SetStyle(TVgStyle V);
  TColor AppColor() const { return FAppColor; }
  void SetAppColor(TColor V);
  bool AutoThemeAdapt() const { return FAutoThemeAdapt; }
  void SetAutoThemeAdapt(bool V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Metro() const { return FMetro; }
  void SetMetro(bool V);
  TColor MetroColor() const { return FMetroColor; }
  void SetMetroColor(TColor V);
  TColor MetroTextColor() const { return FMetroTextColor; }
  void SetMetroTextColor(TColor V);
  TMetroStyle MetroStyle() const { return FMetroStyle; }
  void SetMetroStyle(TMetroStyle V);
  const TColorTones& Tones() const { return FTones; }
  TThemeNotifierWindow* Notifier() const { return FNotifier.data(); }
  int GetVersionNr() const { return 0x02040001; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}

  TNotifyEvent OnChange;

 private:
  void AutoAdapt();

  TColorTones FTones;
  std::vector<TVgFormStyler*> FForms;
  TVgStyle FStyle = tsCustom;
  bool FAutoThemeAdapt = false;
  QPointer<TThemeNotifierWindow> FNotifier;
  TMetroStyle FMetroStyle = msLight;
  bool FMetro = false;
  TColor FMetroTextColor = 0;
  TColor FMetroColor = clHighlight;
  bool FEnabled = true;
  TColor FAppColor = clNone;
  bool FLoading = false;
};

// The stylers' published properties and events (the combo box, a widget of no class the persistence knows, is
// not among them); called by the window-side start-up.
void RegisterStylerClasses();

}  // namespace tidewell
