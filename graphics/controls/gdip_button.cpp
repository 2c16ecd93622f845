/*
 * Handles the settings side of a smooth button's face: reporting changes, copying, letting go of
 * removed components and publishing properties by name. The setters, Assign and the font's hook go
 * through Changed, which an update counter can silence. The two colour converters agree on NaN as
 * the hue of a grey, so the result of one can be fed to the other.
 */
#include "graphics/controls/gdip_button.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

// A negative n darkens. The sum is clamped before it is narrowed to a byte: 230 + 40 gives 255
// instead of wrapping to 14.
TColor BrightenColor(TColor AColor, int n) {
  const TColor rgb = ColorToRGB(AColor);
  auto ch = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + n, 0, 255)); };
  return MakeColor(ch(GetRValue(rgb)), ch(GetGValue(rgb)), ch(GetBValue(rgb)));
}

THSV RGBToHSV(TColor AColor) {
  const TColor rgb = ColorToRGB(AColor);
  const double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  THSV hsv;
  hsv.V = mx;
  hsv.S = mx == 0 ? 0 : delta / mx;
  // Black lands here too, its S forced to 0 above. Returning now keeps a delta of 0 out of the
  // divisions below.
  if (hsv.S == 0) {
    hsv.H = std::nan("");  // a grey has no hue
    return hsv;
  }
  if (r == mx)
    hsv.H = (g - b) / delta;
  else if (g == mx)
    hsv.H = 2 + (b - r) / delta;
  else
    hsv.H = 4 + (r - g) / delta;
  hsv.H *= 60;
  // Only the red branch can go negative: (255, 0, 128) gives about -0.5, so -30 degrees, which
  // becomes 330.
  if (hsv.H < 0) hsv.H += 360;
  return hsv;
}

TColor HSVToRGB(const THSV& AHSV) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)); };
  if (AHSV.S == 0) {
    // A default THSV has H = 0, so a caller building a grey must set H to NaN explicitly.
    if (!std::isnan(AHSV.H)) throw EColorError("HSVtoRGB: S = 0 and H has a value");
    return MakeColor(byte(AHSV.V), byte(AHSV.V), byte(AHSV.V));
  }
  // Left at 360, the sector would be 6 and fall to the default case, turning pure red into
  // magenta.
  double h = AHSV.H == 360 ? 0 : AHSV.H;
  h /= 60;
  const int i = static_cast<int>(std::floor(h));
  const double f = h - i, v = AHSV.V, s = AHSV.S;
  // Across a sector p stays lowest, q falls and t rises. H = 210, S = 0.5, V = 0.8 gives i = 3, f
  // = 0.5, p = 0.4, q = 0.6, so case 3 returns (102, 153, 204).
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (i) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  return MakeColor(byte(r), byte(g), byte(b));
}

TGDIPButton::TGDIPButton() {
  // The two font hooks run even while updates are suspended; only Changed looks at the counter.
  FFont.OnChange = [this](TObject*) {
    Changed();
    if (OwnerFontChange) OwnerFontChange(this);
    if (OnFontChange) OnFontChange(this);
  };
}

void TGDIPButton::Changed() {
  // The change is not remembered: EndUpdate only lowers the counter, so whoever suspends updates
  // calls Changed afterwards for a report, as Assign does.
  if (FUpdateCount != 0) return;
  if (OnChange) OnChange(this);
  if (OnChangeEvent) OnChangeEvent(this);
}

bool TGDIPButton::IsFontStored() {
  bool stored = true;
  // Both handlers get the same variable, so the published event sees the owner's answer and has
  // the last word.
  if (OwnerIsFontStored) OwnerIsFontStored(this, stored);
  if (OnIsFontStored) OnIsFontStored(this, stored);
  return stored;
}

void TGDIPButton::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TGDIPButton*>(&Source);
  if (s == nullptr || s == this) return;
  // Silences Changed while the font is copied, so the copy ends in one report. Inside an outer
  // BeginUpdate even that one is held back.
  ++FUpdateCount;
  FPictureStretch = s->FPictureStretch;
  FFont.Assign(s->FFont);
  FLayout = s->FLayout;
  FSpacing = s->FSpacing;
  FShiftDown = s->FShiftDown;
  FAlignment = s->FAlignment;
  FPictureAlignment = s->FPictureAlignment;
  FFocusColor = s->FFocusColor;
  FSimpleLayout = s->FSimpleLayout;
  FSimpleLayoutBorder = s->FSimpleLayoutBorder;
  FPictureStretchMode = s->FPictureStretchMode;
  FGlowPercentage = s->FGlowPercentage;
  FWordWrapping = s->FWordWrapping;
  --FUpdateCount;
  Changed();
}

void TGDIPButton::DoNotification(TComponent* AOwner, TComponent* AComponent, TOperation AOperation,
                                 bool AOwnerDestroying) {
  if (AOwner == nullptr || AOwnerDestroying || AOperation != opRemove || AComponent == nullptr) return;
  if (AComponent == FPictureContainer) FPictureContainer = nullptr;
  if (static_cast<void*>(AComponent) == static_cast<void*>(FImageList)) FImageList = nullptr;
}

const std::vector<std::string>& AlignmentNames() {
  // Built on the first call, so it is ready whenever registration runs. The order must follow
  // TAlignment.
  static const std::vector<std::string> names = {"taLeftJustify", "taRightJustify", "taCenter"};
  return names;
}

void RegisterButtonClasses() {
  using B = TGDIPButton;
  const std::vector<std::string>& alignments = AlignmentNames();
  RegisterVgClass<B>("TGDIPButton", "TPersistent")
      .Object(
          "Font", "TFont", [](const B& b) -> TObject* { return &const_cast<B&>(b).Font(); }, nullptr)
      .Enumeration("Layout", "TGDIPButtonLayout",
                   {"blPictureLeft", "blPictureRight", "blPictureBottom", "blPictureTop", "blNone"}, &B::Layout,
                   &B::SetLayout)
      .Ordinal("Spacing", tkInteger, "Integer", &B::Spacing, &B::SetSpacing)
      .Ordinal("ShiftDown", tkInteger, "Integer", &B::ShiftDown, &B::SetShiftDown)
      .Enumeration("Alignment", "TAlignment", alignments, &B::Alignment, &B::SetAlignment)
      .Color("FocusColor", "TColor", VgColorGetter(&B::FocusColor), VgColorSetter(&B::SetFocusColor))
      .Enumeration("PictureAlignment", "TAlignment", alignments, &B::PictureAlignment, &B::SetPictureAlignment)
      .Boolean("SimpleLayout", &B::SimpleLayout, &B::SetSimpleLayout)
      .String("PictureName", &B::PictureName, &B::SetPictureName)
      .Ordinal("ImageIndex", tkInteger, "Integer", &B::ImageIndex, &B::SetImageIndex)
      .Ordinal("DisabledImageIndex", tkInteger, "Integer", &B::DisabledImageIndex, &B::SetDisabledImageIndex)
      .String("DisabledPictureName", &B::DisabledPictureName, &B::SetDisabledPictureName)
      .Ordinal("GlowPercentage", tkInteger, "Integer", &B::GlowPercentage, &B::SetGlowPercentage)
      .Ordinal("Rounding", tkInteger, "Integer", &B::Rounding, &B::SetRounding)
      .Boolean("PictureStretch", &B::PictureStretch, &B::SetPictureStretch)
      .Enumeration("PictureStretchMode", "TPictureMode", {"pmStretch", "pmNormal"}, &B::PictureStretchMode,
                   &B::SetPictureStretchMode)
      .Boolean("WordWrapping", &B::WordWrapping, &B::SetWordWrapping)
      .Boolean("SimpleLayoutBorder", &B::SimpleLayoutBorder, &B::SetSimpleLayoutBorder)
      // A component reference, written as its name: only a component that holds named pictures is taken. (The
      // image list, known to the window side only, is added to the class there.)
      .Object(
          "PictureContainer", "TGDIPPictureContainer", [](const B& b) -> TObject* { return b.PictureContainer(); },
          [](B& b, TObject* v) {
            // A null v, or one that is not a component, gives null here and stays null through the
            // cast below, which clears the reference.
            auto* c = dynamic_cast<TComponent*>(v);
            b.SetPictureContainer(dynamic_cast<IGDIPPictureContainer*>(c) != nullptr ? c : nullptr);
          })
      .Event("OnChange", "TNotifyEvent", &B::OnChangeEvent)
      .Event("OnFontChange", "TNotifyEvent", &B::OnFontChange)
      .Event("OnIsFontStored", "TFontStoredEvent", &B::OnIsFontStored);
}

}  // namespace tidewell
