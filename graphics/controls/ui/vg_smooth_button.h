#pragma once

// The smooth button: a glossy (or, in the newer styles, flat) face drawn by the glass button painter into a
// cached image, a dotted focus frame, a short pressed flash after each click, optional auto-repeat while held,
// and a modal result handed to its form. The flash runs on timers, never in a nested event loop, so the form
// may close or go away while it runs.

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/gdip_status.h"
#include "graphics/controls/ui/vg_control_common.h"
#include "graphics/controls/ui/vg_hint_info.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/controls/vg_style.h"
#include "graphics/json/vg_classes.h"
#include "graphics/pictures/ui/gdip_picture.h"

class QShortcut;

namespace tidewell {

enum TVgSmoothButtonTextRenderingHint : std::uint8_t { btAntiAlias, btAntiAliasGridFit, btClearType };

// The form's modal result as the buttons hand it over: the dynamic property "ModalResult" of the top-level
// widget, and a dialog's result (a modal dialog also ends with it once the click is over, however the button
// was clicked). A dialog's reads back its result, which a showing through exec clears.
int FormModalResult(const QWidget* AForm);
void SetFormModalResult(QWidget* AForm, int AResult);

// The badge in the button's top-right corner: a TGDIPStatus pill with a caption, moved by the offsets. It
// shows when Visible and it has a caption or a fill picture. Every change refreshes the button.
class TVgSmoothButtonStatus : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgSmoothButtonStatus();
  TVgSmoothButtonStatus(const TVgSmoothButtonStatus&) = delete;
  TVgSmoothButtonStatus& operator=(const TVgSmoothButtonStatus&) = delete;
  // From another badge: the appearance, both offsets, Visible and Caption.
  void Assign(const TPersistent& Source) override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool V) { SetValue(FVisible, V); }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V) { SetValue(FCaption, V); }
  std::int32_t OffsetLeft() const { return FOffsetLeft; }
  void SetOffsetLeft(std::int32_t V) { SetValue(FOffsetLeft, V); }
  std::int32_t OffsetTop() const { return FOffsetTop; }
  void SetOffsetTop(std::int32_t V) { SetValue(FOffsetTop, V); }
  TGDIPStatus& Appearance() { return FAppearance; }
  void SetAppearance(const TGDIPStatus& V) { FAppearance.Assign(V); }
  // Visible, with a caption or a fill picture.
  bool Shows() const;

  // Published as OnChange and kept, never raised.
  TNotifyEvent OnChangeEvent;
  // How the owning button hears of a change.
  std::function<void()> OnRefresh;

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    if (OnRefresh) OnRefresh();
  }
  std::int32_t FOffsetTop = 0;
  std::int32_t FOffsetLeft = 0;
  bool FVisible = false;
  std::string FCaption;
  TGDIPStatus FAppearance;
};

class TVgSmoothButton : public QWidget, public TComponent, public IVgStyle, public IVgTones, public IVgScalable {
  TW_VG_CLASS()
 public:
  // Placement, hints, tab and drag settings and the common event handlers, kept for the window description.
  TVgControlCommon ControlCommon;
  explicit TVgSmoothButton(QWidget* AParent = nullptr);
  ~TVgSmoothButton() override;

  // Font heights (and rounding) times M / D, rounded half away from zero. The scaled font is the button's own:
  // ParentFont goes off.
  void ChangeScale(int M, int D, bool AIsDpiChange) override;

  // Raises the click, then hands ModalResult to the form (a modal dialog then ends with it).
  void Click();

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int V) { FModalResult = V; }
  TColor Color() const { return FColor; }
  void SetColor(TColor V) { SetValue(FColor, V); }
  TColor ColorDown() const { return FColorDown; }
  void SetColorDown(TColor V) { SetValue(FColorDown, V); }
  TColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(TColor V) { SetValue(FDisabledColor, V); }
  TColor DisabledFontColor() const { return FDisabledFontColor; }
  void SetDisabledFontColor(TColor V) { SetValue(FDisabledFontColor, V); }
  TColor BevelColor() const { return FBevelColor; }
  void SetBevelColor(TColor V) { SetValue(FBevelColor, V); }
  bool Bevel() const { return FBevel; }
  void SetBevel(bool V) { SetValue(FBevel, V); }
  bool Shadow() const { return FShadow; }
  void SetShadow(bool V) { SetValue(FShadow, V); }
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool V) { SetValue(FShowFocus, V); }
  bool ClickDelay() const { return FClickDelay; }
  void SetClickDelay(bool V) { SetValue(FClickDelay, V); }
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool V);
  std::int32_t InitPause() const { return FInitPause; }
  void SetInitPause(std::int32_t V) { SetValue(FInitPause, V); }
  std::int32_t RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(std::int32_t V) { SetValue(FRepeatInterval, V); }
  TVgSmoothButtonTextRenderingHint TextRendering() const { return FTextRendering; }
  void SetTextRendering(TVgSmoothButtonTextRenderingHint V) { SetValue(FTextRendering, V); }
  TGDIPButton& Appearance() { return FAppearance; }
  void SetAppearance(const TGDIPButton& V) { FAppearance.Assign(V); }
  TVgSmoothButtonStatus& Status() { return FButtonStatus; }
  void SetStatus(const TVgSmoothButtonStatus& V) { FButtonStatus.Assign(V); }
  std::int32_t HorizontalSpacing() const { return FHorizontalSpacing; }
  void SetHorizontalSpacing(std::int32_t V) { SetValue(FHorizontalSpacing, V); }
  std::int32_t VerticalSpacing() const { return FVerticalSpacing; }
  void SetVerticalSpacing(std::int32_t V) { SetValue(FVerticalSpacing, V); }
  // Whether (X, Y) lies on the badge as drawn (false while it does not show).
  bool XYToIndicator(int X, int Y);
  // The badge's rectangle for the current caption and size (empty while it does not show).
  QRect IndicatorRect();
  int GetVersionNr() const { return 0x02020301; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}
  // Held for whoever shows rich hints; the control itself never reads it.
  TVgHintInfo& OfficeHint() { return FOfficeHint; }
  void SetOfficeHint(const TVgHintInfo& V) { FOfficeHint.Assign(V); }
  TVgStyle UIStyle() const { return FVgStyle; }
  void SetUIStyle(TVgStyle V) { SetComponentStyle(V); }
  // The picture the appearance lays out beside the caption (before a named or listed one); writing copies.
  TVgGDIPPicture& Picture() { return FPicture; }
  void SetPicture(const TVgGDIPPicture& V) { FPicture.Assign(V); }
  // Fits the height to the picture in a form designer only; there is none here, so it is only kept.
  bool AutoSizeToPicture() const { return FAutoSizeToPicture; }
  void SetAutoSizeToPicture(bool V) { SetValue(FAutoSizeToPicture, V); }

  TVgStyle GetComponentStyle() const { return FVgStyle; }
  void SetComponentStyle(TVgStyle AStyle) override;
  void SetColorTones(const TColorTones& ATones) override;
  // The class name: the theme file's section is named after it.
  std::string GetThemeId() const { return ClassName(); }
  // Color as the integer value "Color" of the section; loading keeps the current colour when the value is
  // missing, and refreshes. Saving raises EVgFileError when the file cannot be written.
  void SaveToTheme(const std::filesystem::path& FileName);
  void LoadFromTheme(const std::filesystem::path& FileName);

  // With ParentFont (the default) the appearance's font is the parent's: taken when the button is made or
  // moved to another parent, and whenever the parent's font changes. Changing the appearance's font yourself
  // turns it off; turning it on takes the parent's font at once. The text colour is no part of a font here
  // (it is the palette's): the appearance keeps its own.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool V);

  // The action a click runs when no OnClick handler is set (not owned: the button forgets it when it goes).
  // While one is set, the button shows its text as caption and follows its enabled and visible state.
  QAction* Action() const { return FAction.data(); }
  void SetAction(QAction* AAction);
  // The action as a component of the form, as a window description names it: the one the description gave
  // (kept even when it is no action the button can run), else the action set when that is a component.
  TComponent* ActionComponent() const;
  void SetActionComponent(TComponent* AValue);

  bool Down() const { return FDown; }
  // The timers, for tests that step them.
  QTimer* RepeatTimer() const { return FClickTimer.get(); }
  QTimer& FlashTimer() { return FFlashTimer; }
  void RepeatTick();

  TNotifyEvent OnClick, OnDblClick, OnRightClick, OnStatusClick;

 protected:
  // Hands ModalResult to the form, then raises OnClick.
  virtual void DoClick();
  virtual void DoRightClick();
  // Raises the bound common events around the control's own handling.
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void Refresh();

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Refresh();
  }
  // Raises OnClick, or runs the action when there is no handler.
  void RaiseClick();
  void TakeParentFont();
  void ActionChanged();
  // AClicked: the press clicked, so the flash's end ends a modal form with its result.
  void StartFlash(int AFirstPhaseMs, bool AClicked);
  void FlashStep();
  void Mnemonic();
  // A tab stop keeps every key it gets from its form (a dialog's Escape and default button included).
  bool TakesAllKeys() const;
  // Ends the modal dialog the button sits on with the form's modal result, when it has one. Every click runs
  // it once the click is over: after the handler returns, or after the flash that follows a mouse click.
  void EndModalForm();

  TVgStyle FVgStyle = tsCustom;
  TVgHintInfo FOfficeHint;
  bool FPauseClick = false;
  std::unique_ptr<QTimer> FClickTimer;
  TColor FColorDown = clNone;
  bool FMouseInside = false;
  QImage FCache;
  bool FValidCache = false;
  bool FCacheRightToLeft = false;  // the reading order the cache was drawn in
  bool FFocused = false;
  TGDIPButton FAppearance;
  TVgGDIPPicture FPicture;
  std::unique_ptr<IGDIPFillPicture> FPictureView;  // the picture as the appearance draws it
  bool FAutoSizeToPicture = false;
  TVgSmoothButtonStatus FButtonStatus;
  std::int32_t FVerticalSpacing = 5, FHorizontalSpacing = 5;
  TColor FColor = 0x808080;
  bool FDown = false;
  bool FBevel = true;
  bool FShadow = false;
  TColor FDisabledColor = 0x808080;
  TColor FBevelColor = 0xFFFFFF;
  int FModalResult = 0;
  bool FShowFocus = true;
  TColor FDisabledFontColor = 0xC0C0C0;
  bool FClickDelay = true;
  bool FAllowTimer = false;
  std::int32_t FRepeatInterval = 100;
  std::int32_t FInitPause = 500;
  TVgSmoothButtonTextRenderingHint FTextRendering = btClearType;
  bool FRightButton = false;
  bool FAfterDoubleClick = false;
  std::string FCaption;
  // The flash: phase 1 shows the pressed face, phase 2 the normal one; then a modal form with a result ends.
  // Phase 3 is the accelerator's pressed face, whose end ends the modal form at once.
  QTimer FFlashTimer;
  int FFlashPhase = 0;
  bool FFlashEndsForm = false;  // the running flash follows a click
  QShortcut* FShortcut = nullptr;
  bool FHandCursor = false;           // the hand is shown over the badge
  std::optional<QCursor> FDefCursor;  // the button's own cursor while the hand is shown (none: the parent's)
  bool FParentFont = true;
  bool FTakingParentFont = false;  // the appearance's font is being set for the parent: ParentFont stays
  QPointer<QAction> FAction;
  TVgComponentReference FActionReference;
  QMetaObject::Connection FActionChanged;
};

void RegisterSmoothButtonClasses();

}  // namespace tidewell
