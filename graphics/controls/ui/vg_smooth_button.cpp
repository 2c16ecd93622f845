#include "graphics/controls/ui/vg_smooth_button.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <cmath>

#include "graphics/fill/gdip_fill.h"
#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/oziverav.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/gdip_fill_picture.h"
#include "graphics/pictures/ui/picture_draw.h"

namespace tidewell {

using namespace static_gdiplus;

int FormModalResult(const QWidget* AForm) {
  if (AForm == nullptr) return 0;
  // A dialog's is its result, which every showing clears as it opens: a dialog shown again starts with no
  // answer, not with the one it ended with last time.
  if (const auto* d = qobject_cast<const QDialog*>(AForm)) return d->result();
  return AForm->property("ModalResult").toInt();
}

void SetFormModalResult(QWidget* AForm, int AResult) {
  if (AForm == nullptr) return;
  AForm->setProperty("ModalResult", AResult);
  if (auto* d = qobject_cast<QDialog*>(AForm)) d->setResult(AResult);
}

TVgSmoothButtonStatus::TVgSmoothButtonStatus() {
  FAppearance.OnChange = [this](TObject*) {
    if (OnRefresh) OnRefresh();
  };
}

void TVgSmoothButtonStatus::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgSmoothButtonStatus*>(&Source);
  if (s == nullptr || s == this) return;
  FAppearance.Assign(s->FAppearance);
  FOffsetLeft = s->FOffsetLeft;
  FOffsetTop = s->FOffsetTop;
  FVisible = s->FVisible;
  FCaption = s->FCaption;
  if (OnRefresh) OnRefresh();
}

bool TVgSmoothButtonStatus::Shows() const {
  return FVisible && (!FCaption.empty() || !const_cast<TGDIPStatus&>(FAppearance).Fill().Picture().Empty());
}

TVgSmoothButton::TVgSmoothButton(QWidget* AParent) : QWidget(AParent) {
  // The size limits are the widget's from the start: written in code they hold at once.
  ControlCommon.Constraints.Bind(this);
  setMouseTracking(true);  // the hand cursor over the badge
  FButtonStatus.OnRefresh = [this] { Refresh(); };
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFocusPolicy(Qt::StrongFocus);
  resize(120, 35);
  FAppearance.OnChange = [this](TObject*) { Refresh(); };
  FAppearance.OwnerFontChange = [this](TObject*) {
    if (!FTakingParentFont) FParentFont = false;
  };
  FAppearance.OwnerIsFontStored = [this](TObject*, bool& AStored) { AStored = !FParentFont; };
  TakeParentFont();
  FPictureView = NewGDIPFillPictureView(FPicture);
  FPicture.OnChange = [this](TObject*) { Refresh(); };
  FFlashTimer.setSingleShot(true);
  QObject::connect(&FFlashTimer, &QTimer::timeout, this, [this] { FlashStep(); });
}

TVgSmoothButton::~TVgSmoothButton() {
  FFlashTimer.stop();
  QObject::disconnect(FActionChanged);
  FButtonStatus.OnRefresh = nullptr;
  FAppearance.OnChange = nullptr;
  FAppearance.OwnerFontChange = nullptr;
  FPicture.OnChange = nullptr;
}

void TVgSmoothButton::Refresh() {
  FValidCache = false;
  update();
}

void TVgSmoothButton::SetCaption(const std::string& V) {
  if (FCaption == V) return;
  FCaption = V;
  delete FShortcut;
  FShortcut = nullptr;
  // A custom widget gets no mnemonic from the framework: register the marked letter ourselves.
  const QKeySequence seq = QKeySequence::mnemonic(QString::fromStdString(V));
  if (!seq.isEmpty()) {
    FShortcut = new QShortcut(seq, this);
    FShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(FShortcut, &QShortcut::activated, this, [this] { Mnemonic(); });
  }
  Refresh();
}

void TVgSmoothButton::SetAllowTimer(bool V) {
  if (FAllowTimer == V) return;
  FAllowTimer = V;
  if (V) {
    FClickTimer = std::make_unique<QTimer>();
    FClickTimer->setInterval(500);
    QObject::connect(FClickTimer.get(), &QTimer::timeout, this, [this] { RepeatTick(); });
  } else {
    FClickTimer.reset();
  }
}

void TVgSmoothButton::RaiseClick() {
  if (OnClick)
    OnClick(this);
  else if (FAction)
    FAction->trigger();
}

void TVgSmoothButton::DoClick() {
  SetFormModalResult(window(), FModalResult);
  RaiseClick();
}

void TVgSmoothButton::DoRightClick() {
  if (OnRightClick) OnRightClick(this);
}

void TVgSmoothButton::Click() {
  QPointer<TVgSmoothButton> self(this);
  RaiseClick();
  if (!self) return;
  SetFormModalResult(window(), FModalResult);
  EndModalForm();
}

void TVgSmoothButton::EndModalForm() {
  // As a modal loop ends once a message leaves a result on its form: the result as it stands now, after the
  // click handler (which may have changed it, or cleared it to keep the form open).
  auto* d = qobject_cast<QDialog*>(window());
  if (d == nullptr || !d->isModal() || !d->isVisible()) return;
  if (const int result = FormModalResult(d); result != 0) d->done(result);
}

void TVgSmoothButton::SetParentFont(bool V) {
  if (FParentFont == V) return;
  FParentFont = V;
  TakeParentFont();
}

void TVgSmoothButton::TakeParentFont() {
  if (!FParentFont || parentWidget() == nullptr) return;
  // The widget's own font is its parent's as long as nobody set one on it.
  const QFont f = font();
  TFontStyles style = 0;
  if (f.bold()) style |= 1;
  if (f.italic()) style |= 2;
  if (f.underline()) style |= 4;
  if (f.strikeOut()) style |= 8;
  // Name, pixel height and style as they are (the colour stays).
  FTakingParentFont = true;
  TFont& own = FAppearance.Font();
  own.SetName(f.family().toStdString());
  own.SetHeight(-(f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(std::nearbyint(f.pointSizeF() * 96 / 72))));
  own.SetStyle(style);
  FTakingParentFont = false;
}

TComponent* TVgSmoothButton::ActionComponent() const {
  if (FActionReference.Get() != nullptr) return FActionReference.Get();
  return dynamic_cast<TComponent*>(FAction.data());
}

void TVgSmoothButton::SetActionComponent(TComponent* AValue) {
  FActionReference.Set(AValue);
  SetAction(dynamic_cast<QAction*>(AValue));
}

void TVgSmoothButton::SetAction(QAction* AAction) {
  // An action set from code replaces the one a description named.
  if (dynamic_cast<QAction*>(FActionReference.Get()) != AAction) FActionReference.Set(nullptr);
  if (FAction == AAction) return;
  QObject::disconnect(FActionChanged);
  FAction = AAction;
  if (AAction != nullptr)
    FActionChanged = QObject::connect(AAction, &QAction::changed, this, [this] { ActionChanged(); });
  ActionChanged();
}

void TVgSmoothButton::ActionChanged() {
  if (FAction) {
    // The action's text carries its mnemonic with "&", as the caption does.
    SetCaption(FAction->text().toStdString());
    setEnabled(FAction->isEnabled());
    setVisible(FAction->isVisible());
  }
  Refresh();
}

void TVgSmoothButton::SaveToTheme(const std::filesystem::path& FileName) {
  WriteProfileInteger(FileName, GetThemeId(), "Color", static_cast<std::int32_t>(FColor));
}

void TVgSmoothButton::LoadFromTheme(const std::filesystem::path& FileName) {
  SetColor(static_cast<TColor>(ReadProfileInteger(FileName, GetThemeId(), "Color", static_cast<std::int32_t>(FColor))));
  Refresh();
}

void TVgSmoothButton::RepeatTick() {
  if (!FAllowTimer || !FClickTimer) return;
  if (!FPauseClick) {
    FPauseClick = true;
    FClickTimer->setInterval(FRepeatInterval);
  }
  QPointer<TVgSmoothButton> self(this);
  DoClick();
  if (self) EndModalForm();
}

void TVgSmoothButton::StartFlash(int AFirstPhaseMs, bool AClicked) {
  FDown = true;
  FMouseInside = true;
  Refresh();
  // A flash still running for an earlier click keeps that click's end of the form.
  const bool earlierClick = FFlashPhase == 3 || (FFlashPhase != 0 && FFlashEndsForm);
  FFlashEndsForm = AClicked || earlierClick;
  FFlashPhase = 1;
  FFlashTimer.start(AFirstPhaseMs);
}

void TVgSmoothButton::FlashStep() {
  if (FFlashPhase == 3) {
    // The accelerator's pressed look is over, and with it the click: a modal form ends now.
    FFlashPhase = 0;
    FDown = false;
    Refresh();
    EndModalForm();
    return;
  }
  if (FFlashPhase == 1) {
    FDown = false;
    Refresh();
    FFlashPhase = 2;
    FFlashTimer.start(100);
    return;
  }
  FFlashPhase = 0;
  // The flash is over: a modal form that got a result from this click ends now. A press that gave no click
  // (dragged off the button and back) flashes too, but answers nothing: whatever result the form still holds
  // from before is not this press's.
  if (FFlashEndsForm) EndModalForm();
  FFlashEndsForm = false;
}

void TVgSmoothButton::Mnemonic() {
  // A button that can take the focus (shown and enabled, a tab stop or not) clicks.
  if (!isEnabled() || !isVisible()) return;
  FDown = true;
  repaint();
  QPointer<TVgSmoothButton> self(this);
  DoClick();
  if (!self) return;
  if (FClickDelay) {
    // The 150 ms pressed look, then the normal face and the end of a modal form.
    FFlashPhase = 3;
    FFlashTimer.start(150);
  } else {
    FDown = false;
    Refresh();
    EndModalForm();
  }
}

void TVgSmoothButton::mousePressEvent(QMouseEvent* e) {
  FPauseClick = false;
  if (e->button() == Qt::RightButton) {
    FRightButton = true;
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (FClickTimer) {
    FClickTimer->stop();
    FClickTimer->setInterval(FInitPause);
  }
  if (!isEnabled() || XYToIndicator(e->position().toPoint().x(), e->position().toPoint().y())) return;
  FDown = true;
  if (FClickTimer) FClickTimer->start();
  if (focusPolicy() != Qt::NoFocus && isVisible()) setFocus(Qt::MouseFocusReason);
  Refresh();
  repaint();
}

void TVgSmoothButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && FRightButton) {
    FRightButton = false;
    DoRightClick();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (FClickTimer) FClickTimer->stop();
  if (XYToIndicator(e->position().toPoint().x(), e->position().toPoint().y())) {
    FAfterDoubleClick = false;
    if (OnStatusClick) OnStatusClick(this);
    return;
  }
  if (FAfterDoubleClick) {
    // Qt sends press, release, double click, release: the second release is no click.
    FAfterDoubleClick = false;
    return;
  }
  const bool over = rect().contains(e->position().toPoint());
  bool clicked = false;
  if (FDown && !FPauseClick && over) {
    QPointer<TVgSmoothButton> self(this);
    DoClick();
    if (!self) return;  // the handler destroyed the button
    clicked = true;
  }
  if (!over) FDown = false;
  FRightButton = false;
  if (isEnabled() && FClickDelay && over) {
    StartFlash(100, clicked);  // after a click its end ends the modal form
  } else {
    Refresh();
    if (clicked) EndModalForm();
  }
}

QRect TVgSmoothButton::IndicatorRect() {
  if (!FButtonStatus.Shows()) return {};
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  PaintWithGraphics(scratch,
                    [&](TGPGraphics& g) { FButtonStatus.Appearance().CalculateSize(&g, FButtonStatus.Caption(), 1); });
  const int w = FButtonStatus.Appearance().GetWidth(), h = FButtonStatus.Appearance().GetHeight();
  return QRect(width() + FButtonStatus.OffsetLeft() - w, FButtonStatus.OffsetTop(), w, h);
}

bool TVgSmoothButton::XYToIndicator(int X, int Y) {
  const QRect r = IndicatorRect();
  // The rectangle's far edges are outside it, as in a point-in-rectangle test.
  return !r.isEmpty() && X >= r.left() && X < r.left() + r.width() && Y >= r.top() && Y < r.top() + r.height();
}

void TVgSmoothButton::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // While a button is held the window system keeps the mouse on the control and holds its leave and enter back
  // until the release: a move across the edge is that leave or enter, and leaving ends the press, so a user who
  // drags off a button and back before letting go does not click it.
  if (e->buttons() != Qt::NoButton) {
    const bool inside = rect().contains(p);
    if (inside != FMouseInside) {
      FMouseInside = inside;
      if (!inside) FDown = false;
      Refresh();
    }
  }
  const bool onBadge = XYToIndicator(p.x(), p.y());
  if (onBadge != FHandCursor) {
    FHandCursor = onBadge;
    if (onBadge) {
      // The button's own cursor (whatever was set on it until now) comes back once the mouse leaves the badge.
      FDefCursor = testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(cursor()) : std::nullopt;
      setCursor(Qt::PointingHandCursor);
    } else if (FDefCursor) {
      setCursor(*FDefCursor);
    } else {
      unsetCursor();
    }
  }
  QWidget::mouseMoveEvent(e);
}

void TVgSmoothButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FAfterDoubleClick = true;
  if (OnDblClick) OnDblClick(this);
}

void TVgSmoothButton::keyPressEvent(QKeyEvent* e) {
  // Each typed Space or Enter clicks, the repeated ones of a held key too. With Ctrl, Alt or Meta held the key
  // types no such character (it is a shortcut of the window or the system), so it does not click.
  const bool typed = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  if (typed && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    QPointer<TVgSmoothButton> self(this);
    SetFormModalResult(window(), FModalResult);
    DoClick();
    if (self) EndModalForm();
    return;
  }
  QWidget::keyPressEvent(e);
  // A tab stop takes every key itself: none goes on to its form, so Escape on a focused button does not cancel
  // a dialog. Without the tab stop the keys go on as to any control.
  if (TakesAllKeys()) e->accept();
}

void TVgSmoothButton::keyReleaseEvent(QKeyEvent* e) {
  QWidget::keyReleaseEvent(e);
  if (TakesAllKeys()) e->accept();
}

bool TVgSmoothButton::TakesAllKeys() const {
  return (focusPolicy() & Qt::TabFocus) != 0;
}

void TVgSmoothButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  FMouseInside = true;
  Refresh();
}

void TVgSmoothButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  FMouseInside = false;
  FDown = false;
  Refresh();
}

void TVgSmoothButton::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  FFocused = true;
  Refresh();
}

void TVgSmoothButton::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  FFocused = false;
  Refresh();
}

void TVgSmoothButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) Refresh();
  // The parent's font reaches the button as a change of its own (resolved) font.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::ParentChange) TakeParentFont();
}

bool TVgSmoothButton::event(QEvent* e) {
  return ControlCommon.RaiseEvents(*this, *this, e, [this](QEvent* ev) { return QWidget::event(ev); });
}

void TVgSmoothButton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Refresh();
}

void TVgSmoothButton::paintEvent(QPaintEvent*) {
  if (width() < 1 || height() < 1) return;
  const bool rightToLeft = ControlCommon.BiDiMode == bdRightToLeft;
  if (!FValidCache || FCache.size() != size() || FCacheRightToLeft != rightToLeft) {
    FCacheRightToLeft = rightToLeft;
    FCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    FCache.fill(Qt::transparent);
    PaintWithGraphics(FCache, [&](TGPGraphics& g) {
      g.SetSmoothingMode(SmoothingMode::AntiAlias);
      const auto hint = FTextRendering == btAntiAlias          ? TextRenderingHintAntiAlias
                        : FTextRendering == btAntiAliasGridFit ? TextRenderingHintAntiAliasGridFit
                                                               : TextRenderingHintClearTypeGridFit;
      g.SetTextRenderingHint(hint);
      const bool enabled = isEnabled();
      TGDIPButton::TDrawArgs a;
      a.Caption = FCaption;
      a.Width = width();
      a.Height = height();
      a.Color = enabled ? FColor : FDisabledColor;
      a.ColorDown = FColorDown;
      a.BevelColor = FBevelColor;
      a.TextColor = enabled ? static_cast<TColor>(FAppearance.Font().Color()) : FDisabledFontColor;
      a.Shadow = FShadow;
      a.Down = FDown && FMouseInside;
      a.Bevel = FBevel;
      a.RightToLeft = rightToLeft;
      a.RoundingType = rtBoth;
      a.WW = true;
      a.APicture = FPicture.Empty() ? nullptr : FPictureView.get();
      a.AImageIndex = enabled ? FAppearance.ImageIndex() : FAppearance.DisabledImageIndex();
      a.APictureName = enabled ? FAppearance.PictureName() : FAppearance.DisabledPictureName();
      a.ATextRendering = hint;
      a.ADPIScale = 1;
      const bool badge = FButtonStatus.Shows();
      a.HorizontalSpacing = badge ? FHorizontalSpacing : 0;
      a.VerticalSpacing = badge ? FVerticalSpacing : 0;
      FAppearance.Draw(&g, a);
      if (focusPolicy() != Qt::NoFocus && FFocused && FShowFocus) {
        auto path = CreateRoundedPath(TGPRectF(0, 0, width() - 1, height() - 1), FAppearance.Rounding(), rtBoth);
        g.SetSmoothingMode(SmoothingMode::Default);
        TGPPen pen(ColorToARGB(255, FAppearance.FocusColor()), 1);
        pen.SetDashStyle(gdiplus::DashStyleDot);
        g.DrawPath(&pen, path.get());
      }
      if (badge) {
        TGDIPStatus& st = FButtonStatus.Appearance();
        st.CalculateSize(&g, FButtonStatus.Caption(), 1);
        st.Draw(&g, width() + FButtonStatus.OffsetLeft() - st.GetWidth(), FButtonStatus.OffsetTop(), st.GetWidth(),
                st.GetHeight(), true, FButtonStatus.Caption(), 1);
      }
    });
    FValidCache = true;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, FCache);
}

void TVgSmoothButton::SetComponentStyle(TVgStyle AStyle) {
  FVgStyle = AStyle;
  if (AStyle == tsCustom) return;
  struct Row {
    TVgStyle style;
    TColor color;
    bool flat;
    TColor down, font;
  };
  constexpr TColor N = clNone;
  static constexpr Row rows[] = {
      {tsOffice2003Blue, 0xE3B28D, false, N, N},
      {tsOffice2003Silver, 0x927476, false, N, N},
      {tsOffice2003Olive, 0x447A63, false, N, N},
      {tsOffice2003Classic, 0xC9D1D5, false, N, N},
      {tsOffice2007Luna, 0xFDEADA, false, N, N},
      {tsOffice2007Obsidian, 0x6E6E6D, false, N, N},
      {tsWindowsXP, 0xB9D8DC, false, N, N},
      {tsWhidbey, 0x828F92, false, N, N},
      {tsOffice2007Silver, 0xE7DCD5, false, N, N},
      {tsWindowsVista, 0xFDF8F1, false, N, N},
      {tsWindows7, 0xFCEBDC, false, N, N},
      {tsTerminal, clBtnFace, false, N, N},
      {tsOffice2010Blue, 0xF0DAC7, false, N, N},
      {tsOffice2010Silver, 0xEDE5E0, false, N, N},
      {tsOffice2010Black, 0x919191, false, N, N},
      {tsWindows8, 0xF7F6F5, true, 0xF7E0C9, N},
      {tsWindows10, 0xF7F6F5, true, 0xF7E0C9, N},
      {tsOffice2013White, 0xFFFFFF, true, 0xFCE2C8, N},
      {tsOffice2013LightGray, 0xF6F6F6, true, 0xFCE2C8, N},
      {tsOffice2013Gray, 0xE5E5E5, true, 0xFCE2C8, N},
      {tsOffice2016White, 0xF0F0F0, true, 0xE3BDA3, 0x505050},
      {tsOffice2016Gray, 0xB2B2B2, true, 0xE3BDA3, 0x424242},
      {tsOffice2016Black, 0x363636, true, 0x444444, 0xA6A6A6},
      {tsOffice2019White, 0xFFFFFF, true, 0xE3BDA3, 0x232425},
      {tsOffice2019Gray, 0xD4D4D4, true, 0x666666, 0x424242},
      {tsOffice2019Black, 0x444444, true, 0x828282, 0xFFFFFF},
  };
  FColorDown = clNone;
  FAppearance.SetRounding(8);
  FAppearance.SetSimpleLayout(false);
  FAppearance.Font().SetColor(0);
  for (const Row& r : rows) {
    if (r.style != AStyle) continue;
    if (r.flat) {
      FAppearance.SetSimpleLayout(true);
      FAppearance.SetRounding(0);
    }
    if (r.down != N) FColorDown = r.down;
    if (r.font != N) FAppearance.Font().SetColor(r.font);
    SetColor(r.color);
  }
  Refresh();
}

void TVgSmoothButton::SetColorTones(const TColorTones& ATones) {
  SetColor(ATones.Foreground.BrushColor);
  FAppearance.Font().SetColor(ATones.Selected.TextColor);
  FAppearance.Font().SetName(GetDefaultFontName());
  FAppearance.SetSimpleLayout(true);
  Refresh();
}

void TVgSmoothButton::ChangeScale(int M, int D, bool) {
  FAppearance.SetRounding(ROziVerav::MulDivInt(FAppearance.Rounding(), M, D));
  // A new height is a change of the appearance's font like any other: the font is the button's own from then
  // on (and saved with it), so the parent's next font does not undo the scaling.
  FAppearance.Font().SetHeight(ROziVerav::MulDivInt(FAppearance.Font().Height(), M, D));
  TFont& badge = FButtonStatus.Appearance().Font();
  badge.SetHeight(ROziVerav::MulDivInt(badge.Height(), M, D));
  Refresh();
}

void RegisterSmoothButtonClasses() {
  using S = TVgSmoothButtonStatus;
  RegisterVgClass<S>("TVgSmoothButtonStatus", "TPersistent")
      .Boolean("Visible", &S::Visible, &S::SetVisible)
      .String("Caption", &S::Caption, &S::SetCaption)
      .Ordinal("OffsetLeft", tkInteger, "Integer", &S::OffsetLeft, &S::SetOffsetLeft)
      .Ordinal("OffsetTop", tkInteger, "Integer", &S::OffsetTop, &S::SetOffsetTop)
      .Object(
          "Appearance", "TGDIPStatus", [](const S& s) -> TObject* { return &const_cast<S&>(s).Appearance(); }, nullptr)
      .Event("OnChange", "TNotifyEvent", &S::OnChangeEvent);
  using B = TVgSmoothButton;
  RegisterControlCommonClasses();
  auto builder = RegisterVgClass<B>("TVgSmoothButton", "TComponent");
  builder.Boolean("AllowTimer", &B::AllowTimer, &B::SetAllowTimer)
      .Ordinal("InitPause", tkInteger, "Integer", &B::InitPause, &B::SetInitPause)
      .Ordinal("RepeatInterval", tkInteger, "Integer", &B::RepeatInterval, &B::SetRepeatInterval)
      .Boolean("ClickDelay", &B::ClickDelay, &B::SetClickDelay)
      .Object(
          "Appearance", "TGDIPButton", [](const B& b) -> TObject* { return &const_cast<B&>(b).Appearance(); }, nullptr)
      .Boolean("Bevel", &B::Bevel, &B::SetBevel)
      .Color("BevelColor", "TColor", VgColorGetter(&B::BevelColor), VgColorSetter(&B::SetBevelColor))
      .Color("Color", "TColor", VgColorGetter(&B::Color), VgColorSetter(&B::SetColor))
      .Boolean("Shadow", &B::Shadow, &B::SetShadow)
      .Color("DisabledColor", "TColor", VgColorGetter(&B::DisabledColor), VgColorSetter(&B::SetDisabledColor))
      .Color("DisabledFontColor", "TColor", VgColorGetter(&B::DisabledFontColor),
             VgColorSetter(&B::SetDisabledFontColor))
      .Boolean("ShowFocus", &B::ShowFocus, &B::SetShowFocus)
      .String("Version", &B::Version, &B::SetVersion)
      .Object(
          "OfficeHint", "TVgHintInfo", [](const B& c) -> TObject* { return &const_cast<B&>(c).OfficeHint(); }, nullptr)
      .Ordinal("ModalResult", tkInteger, "TModalResult", &B::ModalResult, &B::SetModalResult)
      .String("Caption", &B::Caption, &B::SetCaption)
      .Object(
          "Status", "TVgSmoothButtonStatus", [](const B& b) -> TObject* { return &const_cast<B&>(b).Status(); },
          nullptr)
      .Ordinal("HorizontalSpacing", tkInteger, "Integer", &B::HorizontalSpacing, &B::SetHorizontalSpacing)
      .Ordinal("VerticalSpacing", tkInteger, "Integer", &B::VerticalSpacing, &B::SetVerticalSpacing)
      .Boolean("AutoSizeToPicture", &B::AutoSizeToPicture, &B::SetAutoSizeToPicture)
      .Object(
          "Picture", "TVgGDIPPicture", [](const B& b) -> TObject* { return &const_cast<B&>(b).Picture(); }, nullptr)
      .Enumeration("TextRendering", "TVgSmoothButtonTextRenderingHint",
                   {"btAntiAlias", "btAntiAliasGridFit", "btClearType"}, &B::TextRendering, &B::SetTextRendering)
      .Enumeration("UIStyle", "TVgStyle", VgStyleNames(), &B::UIStyle, &B::SetUIStyle)
      .Boolean("ParentFont", &B::ParentFont, &B::SetParentFont)
      // A component reference: written as the action's name, found among the root object's components.
      .Object(
          "Action", "TBasicAction", [](const B& b) -> TObject* { return b.ActionComponent(); },
          [](B& b, TObject* v) { b.SetActionComponent(dynamic_cast<TComponent*>(v)); })
      .Event("OnStatusClick", "TNotifyEvent", &B::OnStatusClick)
      .Event("OnRightClick", "TNotifyEvent", &B::OnRightClick)
      .Event("OnClick", "TNotifyEvent", &B::OnClick)
      .Event("OnDblClick", "TNotifyEvent", &B::OnDblClick)
      // Streamed beside the published properties: the style in force; a value read changes nothing.
      .Ordinal(
          "VUDStyle", tkInteger, "Integer", [](const B& b) { return static_cast<int>(b.UIStyle()); },
          [](B&, std::int64_t) {});
  PublishControlCommon(
      builder, &B::ControlCommon,
      {"Align",      "Anchors",        "BiDiMode",        "Constraints",  "PopupMenu",    "ParentShowHint",
       "ShowHint",   "TabOrder",       "TabStop",         "Visible",      "Enabled",      "DragKind",
       "DragCursor", "DragMode",       "OnMouseDown",     "OnMouseUp",    "OnMouseMove",  "OnDragDrop",
       "OnDragOver", "OnContextPopup", "OnMouseActivate", "OnMouseEnter", "OnMouseLeave", "OnExit",
       "OnEnter",    "OnKeyDown",      "OnKeyUp",         "OnKeyPress",   "OnResize"});
}

}  // namespace tidewell
