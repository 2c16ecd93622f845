#include "graphics/controls/smooth_progress_model.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

bool SmoothProgressStep(double& s, double t) {
  constexpr double margin = 0.000001;
  if (t - margin < s && s < t + margin) {
    s = t;
    return false;
  }
  const double d = std::max(std::fabs(t - s) / 15, margin);
  s = s < t ? s + d : s - d;
  return true;
}

bool TVgSmoothProgressModel::AnimationInProgress() const {
  return ProgressAnimationActive() && std::fabs(FPositionTemp - FPositionTo) >= 0.001;
}

void TVgSmoothProgressModel::SetPosition(double x) {
  const bool running = AnimationInProgress();
  double v = x >= FMinimum ? x : FMinimum;  // NaN compares false: Minimum
  if (!(FMaximum > v)) v = FMaximum;
  FPositionTo = v;
  if (running) FPosition = FPositionTemp = v;
  if (ProgressAnimationActive()) {
    FAnimate = true;
  } else {
    FPosition = FPositionTemp = v;
    if (OnPositionChanged) OnPositionChanged(v);
  }
}

// A new bound is held against the value the bar is moving to, not the one it shows on its way there: a target
// within the new bounds stays, and one beyond them is brought to the bound (else the bar would come to rest
// outside its bounds, or short of a value still within them). A shown value the animation does not carry (one
// copied from another bar) is brought to the bound at once: no tick would ever move it back within the bounds.
void TVgSmoothProgressModel::HoldShownValue(double ABound) {
  FPosition = ABound;
  // A target held to the same bound leaves nothing to move to: the bar rests there, not sliding back from the
  // value it had before.
  if (FPositionTo == ABound) FPositionTemp = ABound;
}

void TVgSmoothProgressModel::SetMaximum(double x) {
  if (x == FMaximum) return;
  FMaximum = x;
  if (!(x >= FPositionTo)) {
    FPositionTo = x;
    if (!ProgressAnimationActive()) FPosition = FPositionTemp = x;
  }
  if (FPosition != FPositionTemp && !(x >= FPosition)) HoldShownValue(x);
}

void TVgSmoothProgressModel::SetMinimum(double x) {
  if (x == FMinimum) return;
  FMinimum = x;
  if (x > FPositionTo) {
    FPositionTo = x;
    if (!ProgressAnimationActive()) FPosition = FPositionTemp = x;
  }
  if (FPosition != FPositionTemp && x > FPosition) HoldShownValue(x);
}

void TVgSmoothProgressModel::SetProgressAnimation(bool v) {
  if (FProgressAnimation == v) return;
  FProgressAnimation = v;
  if (!v) SetPosition(FPositionTo);
}

bool TVgSmoothProgressModel::Tick(const std::function<double(double)>& AFilledExtent) {
  bool repaint = false;
  if ((ProgressAnimationActive() && FAnimate) || std::fabs(FPositionTo - FPositionTemp) > 0) {
    double s = FPositionTemp;
    FDoAnimation = SmoothProgressStep(s, FPositionTo);
    if (FDoAnimation) {
      FPosition = FPositionTemp = s;
    } else {
      FAnimate = false;
      FPosition = FPositionTemp = FPositionTo;
    }
    if (OnPositionChanged) OnPositionChanged(FPosition);
    repaint = true;
  }
  if (FPosition > FMinimum && GlowAnimationActive()) {
    if (FGlowCount >= 1500) FGlowPos += 3;
    if (FGlowPos > AFilledExtent(FPosition)) {  // the fill as this tick left it
      FGlowCount = 0;
      FGlowPos = -60;
    } else {
      FGlowCount += 10;
    }
    repaint = true;
  }
  return repaint;
}

void TVgSmoothProgressModel::MarqueeTick(int AExtent, int AMarqueeSize) {
  FGlowPos += 8;
  if (FGlowPos > AExtent + 2 * AMarqueeSize) {
    FGlowCount = 0;
    FGlowPos = -2 * AMarqueeSize;
  }
}

}  // namespace tidewell
