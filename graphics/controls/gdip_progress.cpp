/*
 * Holds the settings of the smooth progress bar and works out its geometry and value text.
 * GetInsideRect takes the background border off the bar, and CalculateProgressRectangle scales the
 * position into what is left. Fills and fonts report through hooks set in the constructor, meeting
 * the plain setters in Changed.
 */
#include "graphics/controls/gdip_progress.h"

#include <algorithm>

#include "graphics/controls/value_format.h"

namespace tidewell {

TGDIPProgress::TGDIPProgress() {
  FFont.SetHeight(-11);
  FProgressFont.SetHeight(-11);
  // The heights are set before the hooks exist, so construction itself reports nothing.
  auto report = [this](TObject*) { Changed(); };
  FBackGroundFill.OnChange = report;
  FProgressFill.OnChange = report;
  FFont.OnChange = report;
  FProgressFont.OnChange = report;
}

void TGDIPProgress::Changed() {
  TPersistent::Changed();
  if (OnChangeEvent) OnChangeEvent(this);
}

void TGDIPProgress::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TGDIPProgress*>(&Source);
  if (s == nullptr || s == this) return;
  // The plain fields below are written directly, not through SetValue, so they raise no report of
  // their own.
  FBackGroundFill.Assign(s->FBackGroundFill);
  FProgressFill.Assign(s->FProgressFill);
  FValueFormat = s->FValueFormat;
  FValueType = s->FValueType;
  FValuePositionTop = s->FValuePositionTop;
  FValuePositionLeft = s->FValuePositionLeft;
  FValuePosition = s->FValuePosition;
  FValueVisible = s->FValueVisible;
  FFont.Assign(s->FFont);
  FProgressFont.Assign(s->FProgressFont);
  FTransparent = s->FTransparent;
  FShadows = s->FShadows;
  FOverlays = s->FOverlays;
}

CanvasRect TGDIPProgress::GetInsideRect(const CanvasRect& R) const {
  CanvasRect r = R;
  r.Right -= 1;
  r.Bottom -= 1;
  if (FBackGroundFill.BorderColor() != clNone) {
    const int bw = FBackGroundFill.BorderWidth();
    // Half the border width, rounded up: 1 and 2 give 1, 3 gives 2. A bar of (0, 0, 200, 20) with
    // a border of 3 comes out as (2, 2, 197, 17).
    const int d = bw == 1 ? 1 : (bw + 1) / 2;
    r.Left += d;
    r.Top += d;
    r.Right -= d;
    r.Bottom -= d;
  }
  return r;
}

TGPRectF TGDIPProgress::GetInsideRectF(const CanvasRect& R) const {
  const CanvasRect r = GetInsideRect(R);
  return {static_cast<float>(r.Left), static_cast<float>(r.Top), static_cast<float>(r.Right - r.Left),
          static_cast<float>(r.Bottom - r.Top)};
}

TGPRectF TGDIPProgress::CalculateProgressRectangle(const CanvasRect& R, double min, double max, double pos,
                                                   TGDIPProgressDirection Direction) const {
  const CanvasRect I = GetInsideRect(R);
  const int b = FProgressFill.BorderWidth();
  const bool border = FProgressFill.BorderColor() != clNone && b != 0;
  auto length = [&](double available) {
    // An empty or reversed range gives no fill and avoids dividing by zero. Only the upper end is
    // capped below, so pos is expected not to be under min.
    if (max - min <= 0) return 0.0;
    return std::min((pos - min) / (max - min) * available, available);
  };
  const double hb = b / 2.0;
  if (Direction == pbdHorizontal) {
    // With an inside area of (2, 2, 197, 17), a range of 0 to 100 and pos 40, the length is 0.4 *
    // 195 = 78. A progress border of 2 leaves 193, giving 77.2, and moves the origin to (3, 3).
    const double len = length((border ? I.Right - b : I.Right) - I.Left);
    if (border) return TGPRectF{float(I.Left + hb), float(I.Top + hb), float(len), float(I.Bottom - b - I.Top)};
    return TGPRectF{float(I.Left), float(I.Top), float(len), float(I.Bottom - I.Top)};
  }
  // A vertical bar grows upwards, so its top is the bottom edge less the length.
  const double len = length((border ? I.Bottom - b : I.Bottom) - I.Top);
  if (border) return TGPRectF{float(I.Left + hb), float(I.Bottom - hb - len), float(I.Right - b - I.Left), float(len)};
  return TGPRectF{float(I.Left), float(I.Bottom - len), float(I.Right - I.Left), float(len)};
}

std::string TGDIPProgress::ValueText(double min, double max, double position) const {
  if (position < min)
    position = min;
  else if (position > max)
    position = max;
  double value = position;
  // In a range of 50 to 250, position 100 gives 25, and 300, already clamped to 250, gives 100. An
  // empty range yields max itself, since there is nothing to divide by.
  if (FValueType == vtPercentage) value = min >= max ? max : (position - min) / (max - min) * 100;
  return FormatValueText(FValueFormat, value);
}

void RegisterProgressClasses() {
  using P = TGDIPProgress;
  // Enumeration names stand in the order the enums declare them. Fills and fonts get no setter, as
  // they are members handed out by address.
  RegisterVgClass<P>("TGDIPProgress", "TPersistent")
      .Object(
          "BackGroundFill", "TGDIPFill", [](const P& p) -> TObject* { return &const_cast<P&>(p).BackGroundFill(); },
          nullptr)
      .String("ValueFormat", &P::ValueFormat, &P::SetValueFormat)
      .Enumeration("ValueType", "TGDIPProgressValueType", {"vtPercentage", "vtAbsolute"}, &P::ValueType,
                   &P::SetValueType)
      .Object(
          "ProgressFill", "TGDIPFill", [](const P& p) -> TObject* { return &const_cast<P&>(p).ProgressFill(); },
          nullptr)
      .Ordinal("ValuePositionTop", tkInteger, "Integer", &P::ValuePositionTop, &P::SetValuePositionTop)
      .Ordinal("ValuePositionLeft", tkInteger, "Integer", &P::ValuePositionLeft, &P::SetValuePositionLeft)
      .Object(
          "Font", "TFont", [](const P& p) -> TObject* { return &const_cast<P&>(p).Font(); }, nullptr)
      .Enumeration("ValuePosition", "TGDIPProgressValuePosition",
                   {"vpProgressCenter", "vpProgressRight", "vpCenter", "vpLeft", "vpRight", "vpCustom"},
                   &P::ValuePosition, &P::SetValuePosition)
      .Boolean("ValueVisible", &P::ValueVisible, &P::SetValueVisible)
      .Object(
          "ProgressFont", "TFont", [](const P& p) -> TObject* { return &const_cast<P&>(p).ProgressFont(); }, nullptr)
      .Boolean("Transparent", &P::Transparent, &P::SetTransparent)
      .Boolean("Shadows", &P::Shadows, &P::SetShadows)
      .Boolean("Overlays", &P::Overlays, &P::SetOverlays)
      .Event("OnChange", "TNotifyEvent", &P::OnChangeEvent)
      .Event("OnDrawValue", "TGDIPProgressDrawValueEvent", &P::OnDrawValue);
}

}  // namespace tidewell
