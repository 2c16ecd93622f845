/*
 * Copies hint records and publishes part of their settings by name through the class registry.
 */
#include "graphics/controls/ui/vg_hint_info.h"

#include "graphics/json/vg_rtti.h"

namespace tidewell {

void TVgHintInfo::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TVgHintInfo*>(&Source);
  if (s == nullptr || s == this) return;  // other sources are ignored
  FPicture.Assign(s->FPicture);
  FShowHelp = s->FShowHelp;
  FNotes.Assign(s->FNotes);
  FTitle = s->FTitle;
  FWideTitle = s->FWideTitle;
  FWideNotes = s->FWideNotes;
}

void RegisterHintInfoClass() {
  using H = TVgHintInfo;
  // WideTitle and WideNotes are not registered, although Assign copies them. Notes and Picture
  // pass nullptr as setter; their getters return the record's own member objects, so they live
  // only as long as the record.
  RegisterVgClass<H>("TVgHintInfo", "TPersistent")
      .String("Title", &H::Title, &H::SetTitle)
      .Object(
          "Notes", "TStringList", [](const H& h) -> TObject* { return &const_cast<H&>(h).Notes(); }, nullptr)
      .Object(
          "Picture", "TGDIPPicture", [](const H& h) -> TObject* { return &const_cast<H&>(h).Picture(); }, nullptr)
      .Boolean("ShowHelp", &H::ShowHelp, &H::SetShowHelp);
}

}  // namespace tidewell
