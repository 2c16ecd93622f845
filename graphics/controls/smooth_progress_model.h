#pragma once

// The value model of the smooth progress bar, without the window: the clamped target, the shown value that
// a 10 ms tick moves a fifteenth of the remaining distance towards it, and the glow band's pause and sweep.
// The bar widget owns one, calls Tick from its timer and repaints when asked.

#include <functional>

namespace tidewell {

// One animation step from the shown value s towards the target t: true while still moving (s moved by
// max(|t - s| / 15, 1e-6)), false when s was within 1e-6 of t (s becomes t).
bool SmoothProgressStep(double& s, double t);

class TVgSmoothProgressModel {
 public:
  // Raised with the new shown value (OnPositionChanged of the bar).
  std::function<void(double)> OnPositionChanged;

  double Position() const { return FPosition; }
  double NextPosition() const { return FPositionTo; }
  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }
  double Step() const { return FStep; }
  bool ProgressAnimation() const { return FProgressAnimation; }
  bool GlowAnimation() const { return FGlowAnimation; }

  void SetPosition(double x);
  void SetMinimum(double x);
  void SetMaximum(double x);
  void SetStep(double x) { FStep = x; }
  void SetProgressAnimation(bool v);
  // The setting alone, for Assign: switching animation off here does not settle the value on the target, which
  // would replace the shown value just copied with this bar's own target.
  void CopyProgressAnimation(bool v) { FProgressAnimation = v; }
  void SetGlowAnimation(bool v) { FGlowAnimation = v; }
  // Copies the shown value only (Assign of the bar): neither the target nor the value the animation moves
  // is touched, so a bar at rest keeps showing the copied value.
  void SetShownPosition(double x) { FPosition = x; }

  void Next() { SetPosition(FPositionTo + FStep); }
  void Next(double AStep) { SetPosition(FPositionTo + AStep); }
  void Previous() { SetPosition(FPositionTo - FStep); }
  void Previous(double AStep) { SetPosition(FPositionTo - AStep); }
  void GoToValue(double v) { SetPosition(v); }
  void GoToStart() { SetPosition(FMinimum); }
  void GoToEnd() { SetPosition(FMaximum); }

  bool AnimationInProgress() const;
  // While loading (a window description being read) neither animation is active: a position takes effect at
  // once and the glow rests.
  bool Loading() const { return FLoading; }
  void SetLoading(bool v) { FLoading = v; }
  bool ProgressAnimationActive() const { return FProgressAnimation && !FLoading; }
  bool GlowAnimationActive() const { return FGlowAnimation && !FLoading; }

  // One tick of the animation timer; AFilledExtent gives the width (or height) of the filled part for a
  // shown value. Returns true when the bar should repaint.
  bool Tick(const std::function<double(double)>& AFilledExtent);
  // The same with a filled part that does not depend on the value.
  bool Tick(double AFilledExtent) {
    return Tick([AFilledExtent](double) { return AFilledExtent; });
  }
  // One tick of the marquee timer for a bar extent (width or height).
  void MarqueeTick(int AExtent, int AMarqueeSize);

  double GlowPos() const { return FGlowPos; }
  int GlowCount() const { return FGlowCount; }

 private:
  double FPositionTo = 0;
  double FPositionTemp = 0;
  bool FDoAnimation = false;
  bool FAnimate = false;
  int FGlowCount = 0;
  double FGlowPos = -40;
  double FMaximum = 100;
  bool FGlowAnimation = true;
  double FMinimum = 0;
  bool FProgressAnimation = true;
  double FStep = 10;
  double FPosition = 0;
  bool FLoading = false;
  // Brings a shown value the animation does not carry to a new bound.
  void HoldShownValue(double ABound);
};

}  // namespace tidewell
