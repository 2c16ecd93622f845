/*
 * Spreads one look, either a named style or a set of colour tones, over the components of a form
 * or frame. A hidden notifier widget turns desktop theme events into a delayed callback, on which
 * a styler set to adapt takes the detected style. A form styler walks its owner's object tree and
 * offers the look to components with the matching interface, while an application styler hands its
 * settings to the form stylers registered with it. A style set while loading is only stored, and
 * the form styler's Loaded applies it. Both kinds of styler point at each other, so each
 * destructor has to break the link.
 */
#include "graphics/controls/ui/vg_stylers.h"

#include <QComboBox>
#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <algorithm>

#include "graphics/fill/gdip_fill.h"
#include "graphics/json/vg_rtti.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

// --- the notifier ---

TThemeNotifierWindow::TThemeNotifierWindow(QWidget* AParent) : QWidget(AParent) {
  setObjectName("ThemeNotifier");
  setAttribute(Qt::WA_DontShowOnScreen);
  hide();
  WatchWindow();
}

// Some theme events go to top-level windows only, so the notifier filters the events of the window
// it sits in. It runs again after a change of parent and moves the filter from the old window to
// the new one. A notifier that is itself top level watches nothing, as its own event method sees
// those events.
void TThemeNotifierWindow::WatchWindow() {
  QWidget* w = window() != this ? window() : nullptr;
  if (w == FWindow) return;
  if (FWindow) FWindow->removeEventFilter(this);
  FWindow = w;
  if (w != nullptr) w->installEventFilter(this);
}

// One change of look can arrive as several events, through the window as well as the notifier
// itself. FPending folds them into a single queued call, which runs once control is back in the
// event loop.
void TThemeNotifierWindow::Noticed() {
  if (FPending) return;
  FPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FPending = false;
        if (OnThemeChange) OnThemeChange(nullptr);
      },
      Qt::QueuedConnection);
}

namespace {
// The events by which the widget system tells of a new desktop look: its theme, the application's palette
// (both sent to top-level windows only) and a widget style (sent to every widget it reaches).
bool IsThemeEvent(const QEvent* e) {
  return e->type() == QEvent::ThemeChange || e->type() == QEvent::ApplicationPaletteChange ||
         e->type() == QEvent::StyleChange;
}
}  // namespace

bool TThemeNotifierWindow::event(QEvent* e) {
  if (IsThemeEvent(e)) Noticed();
  if (e->type() == QEvent::ParentChange) WatchWindow();
  return QWidget::event(e);
}

// Only listens: the result comes from the base class, so the watched window still gets its event.
bool TThemeNotifierWindow::eventFilter(QObject* AWatched, QEvent* e) {
  if (AWatched == FWindow && IsThemeEvent(e)) Noticed();
  return QWidget::eventFilter(AWatched, e);
}

// --- form helpers ---

TColor FormColor(const QWidget* AForm) {
  if (AForm == nullptr) return clBtnFace;
  const QVariant v = AForm->property("Color");
  return v.isValid() ? static_cast<TColor>(v.toUInt()) : clBtnFace;
}

// Stores the colour twice: the property keeps the TColor exactly as given for FormColor to return,
// and the palette makes Qt paint it. Setting a widget's palette raises PaletteChange, which
// IsThemeEvent does not count, so styling a form does not trigger the notifier.
void SetFormColor(QWidget* AForm, TColor AColor) {
  if (AForm == nullptr) return;
  AForm->setProperty("Color", QVariant::fromValue(static_cast<uint>(AColor)));
  QPalette pal = AForm->palette();
  pal.setColor(QPalette::Window, ToQColor(AColor));
  AForm->setPalette(pal);
}

// The test for a widget also matters to the callers, which cast an object that passes here to
// QWidget without a further check.
bool IsStylerFrame(const QObject* AObject) {
  return AObject != nullptr && AObject->isWidgetType() && AObject->property("Frame").toBool();
}

namespace {

TColor FormColorOfStyle(TVgStyle AStyle) {
  switch (AStyle) {
    case tsOffice2013White:
    case tsOffice2016White:
    case tsOffice2019White:
      return 0xFFFFFF;
    case tsOffice2013LightGray:
      return 0xC0C0C0;
    case tsOffice2013Gray:
    case tsOffice2016Gray:
      return 0x808080;
    case tsOffice2016Black:
    case tsOffice2019Black:
      return 0x000000;
    case tsOffice2019Gray:
      return 0x666666;
    default:
      return clBtnFace;
  }
}

// Lists a parent before its children and includes objects that are not widgets. A frame is listed,
// but its contents are left to the frame walk, which keeps them from being styled twice.
void CollectOwned(QObject* AParent, std::vector<QPointer<QObject>>& AList) {
  for (QObject* child : AParent->children()) {
    AList.emplace_back(child);
    // What sits inside a frame belongs to the frame.
    if (!IsStylerFrame(child)) CollectOwned(child, AList);
  }
}

}  // namespace

// --- form styler ---

TVgFormStyler::TVgFormStyler(QWidget* AOwner) : QObject(AOwner), TComponent(dynamic_cast<TComponent*>(AOwner)) {
  InitDefaultTones(FTones);
  FMetroColor = FTones.Selected.BrushColor;
  if (AOwner != nullptr) {
    FNotifier = new TThemeNotifierWindow(AOwner);
    FNotifier->OnThemeChange = [this](TObject*) { AutoAdapt(); };
  }
}

// Unregistering keeps the application styler from calling a dead object. The notifier has to go as
// well, since its callback captures this styler and its parent is the owner widget.
TVgFormStyler::~TVgFormStyler() {
  if (FAppStyle != nullptr) FAppStyle->UnRegisterFormStyler(this);
  delete FNotifier.data();
}

// The adapt flag goes first, because its setter may switch to the detected style; the copied style
// is set last and wins.
void TVgFormStyler::Assign(const TPersistent& Source) {
  if (const auto* s = dynamic_cast<const TVgFormStyler*>(&Source)) {
    SetAutoThemeAdapt(s->FAutoThemeAdapt);
    SetStyle(s->FStyle);
    return;
  }
  TComponent::Assign(Source);
}

QWidget* TVgFormStyler::OwnerWidget() const {
  return qobject_cast<QWidget*>(parent());
}

std::vector<QPointer<QObject>> TVgFormStyler::OwnedComponents(QWidget* AOwner) {
  std::vector<QPointer<QObject>> list;
  if (AOwner != nullptr) CollectOwned(AOwner, list);
  return list;
}

// An owner that is neither a window nor a frame gets no styling, yet OnChange is still raised.
// While disabled, neither happens.
void TVgFormStyler::ApplyStyle() {
  if (!FEnabled) return;
  if (QWidget* owner = OwnerWidget()) {
    if (owner->isWindow())
      ApplyStyleToForm(owner, FStyle);
    else if (IsStylerFrame(owner))
      ApplyStyleToFrame(owner, FStyle);
  }
  Changed();
}

// The extended interface is tried first, so a component that has both also receives the
// application colour and is styled once, not twice. OnApplyStyle can clear allow to leave a
// component as it is, and OnAppliedStyle is then not raised for it.
void TVgFormStyler::OfferStyle(QObject* C, TVgStyle AStyle) {
  if (C == nullptr) return;
  if (auto* ex = dynamic_cast<IVgStyleEx*>(C)) {
    bool allow = true;
    if (OnApplyStyle) OnApplyStyle(this, C, allow);
    if (!allow) return;
    ex->SetComponentStyleAndAppColor(AStyle, FAppColor);
    if (OnAppliedStyle) OnAppliedStyle(this, C);
  } else if (auto* st = dynamic_cast<IVgStyle*>(C)) {
    bool allow = true;
    if (OnApplyStyle) OnApplyStyle(this, C, allow);
    if (!allow) return;
    st->SetComponentStyle(AStyle);
    if (OnAppliedStyle) OnAppliedStyle(this, C);
  }
}

void TVgFormStyler::OfferTones(QObject* C, const TColorTones& ATones) {
  auto* tones = dynamic_cast<IVgTones*>(C);
  if (tones == nullptr) return;
  bool allow = true;
  if (OnApplyColorTones) OnApplyColorTones(this, C, allow);
  if (!allow) return;
  tones->SetColorTones(ATones);
  if (OnAppliedColorTones) OnAppliedColorTones(this, C);
}

// Colours the form, offers it the style, then goes through its components. Here the contents of a
// frame are styled before the frame, whereas ApplyStyleToFrame offers a nested frame the style
// before going into it.
void TVgFormStyler::ApplyStyleToForm(QWidget* Form, TVgStyle AStyle) {
  if (Form == nullptr) return;
  SetFormColor(Form, FormColorOfStyle(AStyle));
  OfferStyle(Form, AStyle);
  // A handler may delete widgets: each is held weakly and skipped once gone.
  for (const QPointer<QObject>& c : OwnedComponents(Form)) {
    if (c.isNull()) continue;
    if (IsStylerFrame(c)) ApplyStyleToFrame(static_cast<QWidget*>(c.data()), AStyle);
    // Tested a second time because handlers run during the frame walk may have deleted the frame.
    if (!c.isNull()) OfferStyle(c, AStyle);
  }
}

void TVgFormStyler::ApplyStyleToFrame(QWidget* Frame, TVgStyle AStyle) {
  if (Frame == nullptr) return;
  for (const QPointer<QObject>& c : OwnedComponents(Frame)) {
    if (c.isNull()) continue;
    OfferStyle(c, AStyle);
    if (!c.isNull() && IsStylerFrame(c)) ApplyStyleToFrame(static_cast<QWidget*>(c.data()), AStyle);
  }
}

// The same walk as for a style, but the form's own colour is not set here: a form takes the tones
// only if it implements IVgTones.
void TVgFormStyler::ApplyColorTonesToForm(QWidget* Form, const TColorTones& ATones) {
  if (Form == nullptr) return;
  OfferTones(Form, ATones);
  for (const QPointer<QObject>& c : OwnedComponents(Form)) {
    if (c.isNull()) continue;
    if (IsStylerFrame(c)) ApplyColorTonesToFrame(static_cast<QWidget*>(c.data()), ATones);
    if (!c.isNull()) OfferTones(c, ATones);
  }
}

void TVgFormStyler::ApplyColorTonesToFrame(QWidget* Frame, const TColorTones& ATones) {
  if (Frame == nullptr) return;
  for (const QPointer<QObject>& c : OwnedComponents(Frame)) {
    if (c.isNull()) continue;
    OfferTones(c, ATones);
    if (!c.isNull() && IsStylerFrame(c)) ApplyColorTonesToFrame(static_cast<QWidget*>(c.data()), ATones);
  }
}

// Both fields are written directly. Going through SetMetro could push the tones held in FTones to
// the components ahead of the ones given. With the style now tsCustom, choosing the earlier named
// style again counts as a change and is applied.
void TVgFormStyler::SetColorTones(const TColorTones& ATones) {
  FMetro = true;
  FStyle = tsCustom;
  if (QWidget* owner = OwnerWidget()) {
    if (owner->isWindow())
      ApplyColorTonesToForm(owner, ATones);
    else if (IsStylerFrame(owner))
      ApplyColorTonesToFrame(owner, ATones);
  }
}

// The order here is the order in the combo box. Some shown names differ from the constants:
// "Office 2007 Blue" is tsOffice2007Luna and "Office 2007 Black" is tsOffice2007Obsidian.
std::vector<std::pair<std::string, TVgStyle>> TVgFormStyler::GetStyles() {
  return {{"Office 2003 Blue", tsOffice2003Blue},
          {"Office 2003 Silver", tsOffice2003Silver},
          {"Office 2003 Olive", tsOffice2003Olive},
          {"Office 2003 Classic", tsOffice2003Classic},
          {"Office 2007 Blue", tsOffice2007Luna},
          {"Office 2007 Silver", tsOffice2007Silver},
          {"Office 2007 Black", tsOffice2007Obsidian},
          {"Windows XP", tsWindowsXP},
          {"Windows Vista", tsWindowsVista},
          {"Windows 7", tsWindows7},
          {"Windows 8", tsWindows8},
          {"Windows 10", tsWindows10},
          {"Terminal", tsTerminal},
          {"Office 2010 Blue", tsOffice2010Blue},
          {"Office 2010 Silver", tsOffice2010Silver},
          {"Office 2010 Black", tsOffice2010Black},
          {"Office 2013 White", tsOffice2013White},
          {"Office 2013 Light gray", tsOffice2013LightGray},
          {"Office 2013 Gray", tsOffice2013Gray},
          {"Office 2016 White", tsOffice2016White},
          {"Office 2016 Gray", tsOffice2016Gray},
          {"Office 2016 Black", tsOffice2016Black},
          {"Office 2019 White", tsOffice2019White},
          {"Office 2019 Gray", tsOffice2019Gray},
          {"Office 2019 Black", tsOffice2019Black},
          {"Custom", tsCustom}};
}

// Reads the style from the item's data, not its text. A missing selection, data that is no number,
// or a number outside 0 to tsOffice2019Black is ignored, so no stray value is cast to the enum.
void TVgFormStyler::HandleStyleSelect(QObject* Sender) {
  auto* combo = qobject_cast<QComboBox*>(Sender);
  if (combo == nullptr || combo->currentIndex() < 0) return;
  bool ok = false;
  const int style = combo->currentData().toInt(&ok);
  if (ok && style >= 0 && style <= tsOffice2019Black) SetStyle(static_cast<TVgStyle>(style));
}

QComboBox* TVgFormStyler::ComboBox() const {
  return FComboBox.data();
}

// Lets go of the previous combo box, then replaces whatever the new one held with the style list.
// A null pointer just detaches.
void TVgFormStyler::SetComboBox(QComboBox* V) {
  if (FComboBox == V) return;
  if (FComboBox != nullptr) QObject::disconnect(FComboBox, nullptr, this, nullptr);
  FComboBox = V;
  if (V == nullptr) return;
  V->clear();
  for (const auto& [name, style] : GetStyles()) V->addItem(QString::fromStdString(name), static_cast<int>(style));
  V->setEditable(false);
  // The activated signal is sent for a user's choice only, so setting the index in code below does
  // not come back as a style change.
  QObject::connect(V, &QComboBox::activated, this, [this, V](int) { HandleStyleSelect(V); });
  // findData gives -1 for a style that is not in the list, such as tsWhidbey, and the combo box
  // then shows no selection.
  V->setCurrentIndex(V->findData(static_cast<int>(FStyle)));
}

void TVgFormStyler::AutoAdapt() {
  if (FAutoThemeAdapt) SetStyle(DetectThemeStyle());
}

// tsCustom is stored without restyling anything, which Loaded relies on to get past the test for
// an unchanged style.
void TVgFormStyler::SetStyle(TVgStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (V != tsCustom && !FLoading) ApplyStyle();
}

void TVgFormStyler::SetAppColor(TColor V) {
  if (FAppColor == V) return;
  FAppColor = V;
  if (FStyle != tsCustom && !FLoading) ApplyStyle();
}

// Has no test for an unchanged flag: setting it to true again detects the theme anew.
void TVgFormStyler::SetAutoThemeAdapt(bool V) {
  FAutoThemeAdapt = V;
  AutoAdapt();
}

// A style set while disabled is stored but not applied, so enabling applies the present one.
void TVgFormStyler::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  if (V) ApplyStyle();
}

void TVgFormStyler::SetMetro(bool V) {
  if (FMetro == V) return;
  FMetro = V;
  if (V) UpdateMetro();
}

void TVgFormStyler::SetMetroColor(TColor V) {
  if (FMetroColor == V) return;
  FMetroColor = V;
  UpdateMetro();
}

void TVgFormStyler::SetMetroTextColor(TColor V) {
  if (FMetroTextColor == V) return;
  FMetroTextColor = V;
  UpdateMetro();
}

void TVgFormStyler::SetMetroStyle(TMetroStyle V) {
  if (FMetroStyle == V) return;
  FMetroStyle = V;
  UpdateMetro();
}

// Rebuilds FTones from the metro colour and the light or dark choice, even when a named style is
// active. The components see the new tones only in metro mode with tsCustom, so a named style is
// not overridden.
void TVgFormStyler::UpdateMetro() {
  if (!FEnabled) return;
  InitMetroTones(FMetroStyle == msLight, FMetroColor, FTones);
  if (FStyle == tsCustom && FMetro) SetColorTones(FTones);
}

void TVgFormStyler::Changed() {
  if (OnChange) OnChange(this);
}

// Leaves the old application styler before joining the new one, so this styler is never in two
// lists. The new styler's style is taken over at once, or in Loaded if the form is still being
// read.
void TVgFormStyler::SetAppStyle(TVgAppStyler* V) {
  if (FAppStyle == V) return;
  if (FAppStyle != nullptr) FAppStyle->UnRegisterFormStyler(this);
  FAppStyle = V;
  if (V == nullptr) return;
  if (!FLoading) SetStyle(V->Style());
  V->RegisterFormStyler(this);
}

void TVgFormStyler::Loaded() {
  // Must come first, as the setters below only store a style while this flag is set.
  FLoading = false;
  if (FAppStyle != nullptr) {
    // Style and metro settings come from the application styler and replace those read for the
    // form. The tones are copied before the metro setters, which may rebuild them.
    SetStyle(FAppStyle->Style());
    FTones = FAppStyle->Tones();
    SetMetro(FAppStyle->Metro());
    SetMetroStyle(FAppStyle->MetroStyle());
    SetMetroTextColor(FAppStyle->MetroTextColor());
    SetMetroColor(FAppStyle->MetroColor());
  } else {
    // Through tsCustom and back, so the loaded style is applied once.
    const TVgStyle loaded = FStyle;
    // With tsWindows10 loaded, the first call merely stores tsCustom and the second sees a
    // difference and applies tsWindows10. If tsCustom was loaded, both calls return at once.
    SetStyle(tsCustom);
    SetStyle(loaded);
  }
  // Metro tones go over the loaded style and turn it into tsCustom. AutoAdapt follows, so a
  // detected style has the last word when adapting is on.
  if (FMetro) SetColorTones(FTones);
  AutoAdapt();
}

// --- application styler ---

TVgAppStyler::TVgAppStyler(QObject* AOwner, QWidget* ANotifierParent)
    : QObject(AOwner), TComponent(dynamic_cast<TComponent*>(AOwner)) {
  if (ANotifierParent != nullptr) {
    FNotifier = new TThemeNotifierWindow(ANotifierParent);
    FNotifier->OnThemeChange = [this](TObject*) { AutoAdapt(); };
  }
}

// The list is emptied first, then each form styler's pointer is cleared directly, so that their
// destructors do not call back into this object.
TVgAppStyler::~TVgAppStyler() {
  const std::vector<TVgFormStyler*> forms = std::move(FForms);
  FForms.clear();
  for (TVgFormStyler* f : forms) f->FAppStyle = nullptr;
  delete FNotifier.data();
}

void TVgAppStyler::Assign(const TPersistent& Source) {
  if (const auto* s = dynamic_cast<const TVgAppStyler*>(&Source)) {
    // The reverse order of the form styler: when the copied flag is on, the detected style
    // replaces the copied one.
    SetStyle(s->FStyle);
    SetAutoThemeAdapt(s->FAutoThemeAdapt);
    return;
  }
  TComponent::Assign(Source);
}

// Null and repeated registrations are ignored, so a form styler is never styled twice in one pass.
void TVgAppStyler::RegisterFormStyler(TVgFormStyler* Item) {
  if (Item != nullptr && std::find(FForms.begin(), FForms.end(), Item) == FForms.end()) FForms.push_back(Item);
}

void TVgAppStyler::UnRegisterFormStyler(TVgFormStyler* Item) {
  std::erase(FForms, Item);
}

void TVgAppStyler::ApplyStyle() {
  if (!FEnabled) return;
  // A form styler's handler may unregister stylers: walk a copy, skipping those gone from the list.
  const std::vector<TVgFormStyler*> forms = FForms;
  for (TVgFormStyler* f : forms) {
    if (std::find(FForms.begin(), FForms.end(), f) == FForms.end()) continue;
    // The metro settings go before the style. For a form in tsCustom they may push tones, and a
    // named style set afterwards then replaces them. The colour also precedes the style, so the
    // style is applied with the new colour.
    f->SetMetro(FMetro);
    f->SetMetroStyle(FMetroStyle);
    f->SetMetroColor(FMetroColor);
    f->SetMetroTextColor(FMetroTextColor);
    f->SetAppColor(FAppColor);
    f->SetStyle(FStyle);
    f->SetAppColor(FAppColor);
  }
  Changed();
}

void TVgAppStyler::SetColorTones(const TColorTones& ATones) {
  FTones = ATones;
  FMetro = true;
  FStyle = tsCustom;
  FMetroColor = ATones.Selected.BrushColor;
  FMetroTextColor = ATones.Selected.BrushColor;
  // The light or dark choice is read from the background: white means light and black means dark.
  // With another colour the previous choice stays.
  if (ATones.Background.BrushColor == 0xFFFFFF)
    FMetroStyle = msLight;
  else if (ATones.Background.BrushColor == 0)
    FMetroStyle = msDark;
  if (!FLoading) {
    const std::vector<TVgFormStyler*> forms = FForms;
    for (TVgFormStyler* f : forms) f->SetColorTones(ATones);
  }
  Changed();
}

void TVgAppStyler::Loaded() {
  FLoading = false;
  AutoAdapt();
}

// Unlike in the form styler, the tones are built in a local variable and handed to the form
// stylers, and OnChange is raised only when metro mode with tsCustom is active.
void TVgAppStyler::UpdateMetro() {
  TColorTones t;
  InitMetroTones(FMetroStyle == msLight, FMetroColor, t);
  if (FStyle == tsCustom && FMetro) {
    if (!FLoading) {
      const std::vector<TVgFormStyler*> forms = FForms;
      for (TVgFormStyler* f : forms) f->SetColorTones(t);
    }
    Changed();
  }
}

void TVgAppStyler::Changed() {
  if (OnChange) OnChange(this);
}

void TVgAppStyler::AutoAdapt() {
  if (FAutoThemeAdapt) SetStyle(DetectThemeStyle());
}

// Here tsCustom is passed on too, so the form stylers store it along with the metro settings.
void TVgAppStyler::SetStyle(TVgStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (!FLoading) ApplyStyle();
}

void TVgAppStyler::SetAppColor(TColor V) {
  FAppColor = V;
  if (FLoading) return;
  const std::vector<TVgFormStyler*> forms = FForms;
  // The style goes first because a form styler applies a new colour only under a named style. One
  // already on both values does nothing.
  for (TVgFormStyler* f : forms) {
    f->SetStyle(FStyle);
    f->SetAppColor(V);
  }
  Changed();
}

void TVgAppStyler::SetAutoThemeAdapt(bool V) {
  FAutoThemeAdapt = V;
  AutoAdapt();
}

void TVgAppStyler::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  if (V) ApplyStyle();
}

void TVgAppStyler::SetMetro(bool V) {
  if (FMetro == V) return;
  FMetro = V;
  UpdateMetro();
}

void TVgAppStyler::SetMetroColor(TColor V) {
  if (FMetroColor == V) return;
  FMetroColor = V;
  UpdateMetro();
}

void TVgAppStyler::SetMetroTextColor(TColor V) {
  if (FMetroTextColor == V) return;
  FMetroTextColor = V;
  UpdateMetro();
}

void TVgAppStyler::SetMetroStyle(TMetroStyle V) {
  if (FMetroStyle == V) return;
  FMetroStyle = V;
  UpdateMetro();
}

// --- persistence ---

namespace {

// The properties both stylers publish alike.
template <class S>
TVgClassBuilder<S>& StylerProperties(TVgClassBuilder<S>& b) {
  return b.Color("AppColor", "TColor", VgColorGetter(&S::AppColor), VgColorSetter(&S::SetAppColor))
      .Boolean("AutoThemeAdapt", &S::AutoThemeAdapt, &S::SetAutoThemeAdapt)
      .Boolean("Enabled", &S::Enabled, &S::SetEnabled)
      .Boolean("Metro", &S::Metro, &S::SetMetro)
      .Color("MetroColor", "TColor", VgColorGetter(&S::MetroColor), VgColorSetter(&S::SetMetroColor))
      .Color("MetroTextColor", "TColor", VgColorGetter(&S::MetroTextColor), VgColorSetter(&S::SetMetroTextColor))
      .Enumeration("MetroStyle", "TMetroStyle", {"msLight", "msDark"}, &S::MetroStyle, &S::SetMetroStyle)
      .Enumeration("Style", "TVgStyle", VgStyleNames(), &S::Style, &S::SetStyle)
      .Event("OnChange", "TNotifyEvent", &S::OnChange);
}

}  // namespace

void RegisterStylerClasses() {
  // The application styler first: the form styler's AppStyle reference names its class.
  auto app = RegisterVgClass<TVgAppStyler>("TVgAppStyler", "TComponent");
  StylerProperties(app);
  using F = TVgFormStyler;
  // In the AppStyle setter below, an object that is not a TVgAppStyler becomes null in the cast,
  // and SetAppStyle then detaches the form styler.
  auto form = RegisterVgClass<F>("TVgFormStyler", "TComponent");
  StylerProperties(form)
      // A component reference, written as its name and found among the root object's components.
      .Object(
          "AppStyle", "TVgAppStyler", [](const F& f) -> TObject* { return f.AppStyle(); },
          [](F& f, TObject* v) { f.SetAppStyle(dynamic_cast<TVgAppStyler*>(v)); })
      .Event("OnApplyStyle", "TApplyStyleEvent", &F::OnApplyStyle)
      .Event("OnApplyColorTones", "TApplyStyleEvent", &F::OnApplyColorTones)
      .Event("OnAppliedStyle", "TAppliedStyleEvent", &F::OnAppliedStyle)
      .Event("OnAppliedColorTones", "TAppliedStyleEvent", &F::OnAppliedColorTones);
}

}  // namespace tidewell
