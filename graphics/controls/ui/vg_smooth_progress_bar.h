#pragma once

// The smooth progress bar: the progress appearance drawn for the shown value, moving smoothly towards each new
// value on a 10 ms timer, with a soft light band sweeping the filled part (or, in marquee style, a coloured
// band running endlessly). It never fills its background, so a rounded or transparent look shows the parent.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "graphics/controls/gdip_progress.h"
#include "graphics/controls/smooth_progress_model.h"
#include "graphics/controls/ui/vg_control_common.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/controls/vg_style.h"
#include "graphics/json/vg_classes.h"

namespace tidewell {

enum TProgressBarStyle : std::uint8_t { pbstNormal, pbstMarquee };

// (Sender, Value): the value now shown.
using TVgSmoothProgressBarPositionChanged = TVgEvent<double>;

class TVgSmoothProgressBar : public QWidget, public TComponent, public IVgStyle, public IVgTones, public IVgScalable {
  TW_VG_CLASS()
 public:
  // Placement, hints, tab and drag settings and the common event handlers, kept for the window description.
  TVgControlCommon ControlCommon;
  explicit TVgSmoothProgressBar(QWidget* AParent = nullptr);
  ~TVgSmoothProgressBar() override;

  // Font heights (and rounding) times M / D, rounded half away from zero.
  void ChangeScale(int M, int D, bool AIsDpiChange) override;

  // Only from another bar: the settings and the shown value (not the target); other sources are ignored.
  void Assign(const TPersistent& Source) override;

  double Position() const { return FModel.Position(); }
  void SetPosition(double V);
  double NextPosition() const { return FModel.NextPosition(); }
  double Minimum() const { return FModel.Minimum(); }
  void SetMinimum(double V);
  double Maximum() const { return FModel.Maximum(); }
  void SetMaximum(double V);
  double Step() const { return FModel.Step(); }
  void SetStep(double V);
  bool GlowAnimation() const { return FModel.GlowAnimation(); }
  void SetGlowAnimation(bool V);
  bool ProgressAnimation() const { return FModel.ProgressAnimation(); }
  void SetProgressAnimation(bool V);
  TGDIPProgress& Appearance() { return FAppearance; }
  void SetAppearance(const TGDIPProgress& V) { FAppearance.Assign(V); }
  // The value text's format (the appearance's ValueFormat).
  const std::string& ValueFormat() const { return FAppearance.ValueFormat(); }
  void SetValueFormat(const std::string& V) { FAppearance.SetValueFormat(V); }
  TProgressBarStyle Style() const { return FStyle; }
  void SetStyle(TProgressBarStyle V);
  std::int32_t MarqueeInterval() const { return FMarqueeInterval; }
  void SetMarqueeInterval(std::int32_t V);
  TColor MarqueeColor() const { return FMarqueeColor; }
  void SetMarqueeColor(TColor V);
  std::int32_t MarqueeSize() const { return FMarqueeSize; }
  void SetMarqueeSize(std::int32_t V);
  TGDIPProgressDirection Direction() const { return FDirection; }
  void SetDirection(TGDIPProgressDirection V);
  int GetVersionNr() const { return 0x010A0102; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}
  TVgStyle UIStyle() const { return FVgStyle; }
  void SetUIStyle(TVgStyle V) { SetComponentStyle(V); }

  void Next() { SetPosition(FModel.NextPosition() + Step()); }
  void Next(double AStep) { SetPosition(FModel.NextPosition() + AStep); }
  void Previous() { SetPosition(FModel.NextPosition() - Step()); }
  void Previous(double AStep) { SetPosition(FModel.NextPosition() - AStep); }
  void GoToValue(double V) { SetPosition(V); }
  void GoToStart() { SetPosition(Minimum()); }
  void GoToEnd() { SetPosition(Maximum()); }
  bool AnimationInProgress() const { return FModel.AnimationInProgress(); }
  // Between BeginLoad and Loaded (a window description being read) neither animation is active: a position
  // takes effect at once and the glow rests.
  void BeginLoad() { FModel.SetLoading(true); }
  void Loaded() { FModel.SetLoading(false); }
  bool Loading() const { return FModel.Loading(); }

  TVgStyle GetComponentStyle() const { return FVgStyle; }
  void SetComponentStyle(TVgStyle AStyle) override;
  void SetColorTones(const TColorTones& ATones) override;
  // The class name. A theme file holds nothing of the bar: saving and loading leave file and bar alone.
  std::string GetThemeID() const { return ClassName(); }
  void SaveToTheme(const std::filesystem::path&) {}
  void LoadFromTheme(const std::filesystem::path&) {}

  // One tick of each timer, as the timers call them (tests step them directly).
  void AnimationTick();
  void MarqueeTick();
  QTimer& AnimationTimer() { return FAnimationTimer; }
  double GlowPos() const { return FModel.GlowPos(); }

  TVgSmoothProgressBarPositionChanged OnPositionChanged;
  TNotifyEvent OnChange;  // kept; the bar never raises it
  // The appearance's value text, relayed with the appearance as Sender.
  TGDIPProgressDrawValueEvent OnDrawValue;

 protected:
  // Raises the bound common events around the control's own handling.
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Repaints unless hidden: the 10 ms timer keeps asking while the glow runs.
  void Repaint();

 private:
  // The filled part's width (or height) for a shown value in the rectangle of the last paint.
  double FilledExtent(double APosition);
  TVgStyle FVgStyle = tsCustom;
  CanvasRect FRect{0, 0, 0, 0};  // (0, 0, Width, Height) at the last paint
  TVgSmoothProgressModel FModel;
  QTimer FAnimationTimer, FMarqueeTimer;
  TGDIPProgress FAppearance;
  TProgressBarStyle FStyle = pbstNormal;
  std::int32_t FMarqueeInterval = 10;
  TColor FMarqueeColor = 0x00FF00;
  std::int32_t FMarqueeSize = 60;
  TGDIPProgressDirection FDirection = pbdHorizontal;
};

void RegisterSmoothProgressBarClasses();

}  // namespace tidewell
