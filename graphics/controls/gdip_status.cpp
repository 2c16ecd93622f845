/*
 * Keeps the settings of a status badge and publishes them by name. Changes to the fill, the font
 * or a plain setting meet in Changed, which tells the owner before the published event.
 */
#include "graphics/controls/gdip_status.h"

namespace tidewell {

TGDIPStatus::TGDIPStatus() {
  FFont.SetHeight(-11);
  auto report = [this](TObject*) { Changed(); };
  FFill.OnChange = report;
  FFont.OnChange = report;
  (void)FAutoSize;
}

void TGDIPStatus::Changed() {
  TPersistent::Changed();
  if (OnChangeEvent) OnChangeEvent(this);
}

void TGDIPStatus::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TGDIPStatus*>(&Source);
  if (s == nullptr || s == this) return;
  FFill.Assign(s->FFill);
  FFont.Assign(s->FFont);
  FGlow = s->FGlow;
  FSpacing = s->FSpacing;
  // Glow and Spacing are written directly, so this call is what reports them; it comes last, when
  // the whole copy is in place.
  Changed();
}

void RegisterStatusClasses() {
  using S = TGDIPStatus;
  RegisterVgClass<S>("TGDIPStatus", "TPersistent")
      .Object(
          "Fill", "TGDIPFill", [](const S& s) -> TObject* { return &const_cast<S&>(s).Fill(); }, nullptr)
      .Object(
          "Font", "TFont", [](const S& s) -> TObject* { return &const_cast<S&>(s).Font(); }, nullptr)
      .Ordinal("Spacing", tkInteger, "Integer", &S::Spacing, &S::SetSpacing)
      .Boolean("Glow", &S::Glow, &S::SetGlow)
      .Event("OnChange", "TNotifyEvent", &S::OnChangeEvent);
}

}  // namespace tidewell
