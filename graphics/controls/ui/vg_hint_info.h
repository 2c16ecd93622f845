#pragma once

// The rich-hint record the smooth panel and button carry: a title, note lines, a picture and a help flag. The
// controls only hold it; nothing reads it when hints are shown.

#include <string>

#include "graphics/json/vg_classes.h"
#include "graphics/pictures/ui/gdip_picture.h"

namespace tidewell {

class TVgHintInfo : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgHintInfo() = default;
  TVgHintInfo(const TVgHintInfo&) = delete;
  TVgHintInfo& operator=(const TVgHintInfo&) = delete;
  // From another hint record: all six settings.
  void Assign(const TPersistent& Source) override;

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& V) { FTitle = V; }
  TStringList& Notes() { return FNotes; }
  const TStringList& Notes() const { return FNotes; }
  void SetNotes(const TStrings& V) { FNotes.Assign(V); }
  TGDIPPicture& Picture() { return FPicture; }
  void SetPicture(const TGDIPPicture& V) { FPicture.Assign(V); }
  bool ShowHelp() const { return FShowHelp; }
  void SetShowHelp(bool V) { FShowHelp = V; }
  const std::u16string& WideTitle() const { return FWideTitle; }
  void SetWideTitle(const std::u16string& V) { FWideTitle = V; }
  const std::u16string& WideNotes() const { return FWideNotes; }
  void SetWideNotes(const std::u16string& V) { FWideNotes = V; }
  // No title and no note text.
  bool IsEmpty() const { return FTitle.empty() && FNotes.Count() == 0; }

 private:
  TGDIPPicture FPicture;
  bool FShowHelp = false;
  TStringList FNotes;
  std::string FTitle;
  std::u16string FWideTitle, FWideNotes;
};

void RegisterHintInfoClass();

}  // namespace tidewell
