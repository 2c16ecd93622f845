#pragma once

// The colour names the drawing layer and the vector import understand (the CSS colour keywords) and the
// small colour helpers the drawing contexts share. The list is built by the graphics library's init
// function and freed by its finaliser; in between it is only read.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/json/vg_classes.h"
#include "graphics/pictures/platform_helpers.h"
#include "platform/color.h"

namespace tidewell {

// A colour carried as the object of a colour-name entry.
class TVgGraphicsColorObject : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TVgGraphicsColorObject(TColor AColor = 0) : FColor(AColor) {}
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }

 private:
  TColor FColor;
};

struct TVgGraphicsColorEntry {
  std::string Name;
  std::unique_ptr<TVgGraphicsColorObject> Object;
};

// The 147 CSS colour keywords with thirteen of them entered twice (160 entries), sorted case-insensitively
// with the duplicates kept. Empty before BuildGraphicsColors and after FreeGraphicsColors.
const std::vector<TVgGraphicsColorEntry>& GetGraphicsColors();
void BuildGraphicsColors();
void FreeGraphicsColors();

// Each channel of the resolved RGB colour moved APercent of the way to white (a system colour gives a direct
// colour). A percent above 100 saturates at white instead of spilling into the next channel.
TColor Lighter(TColor AColor, int APercent);

// The colour class operations of the drawing API, free of any context.
// "#RRGGBB" in upper-case hex of the resolved colour.
std::string ColorToHTML(TColor AColor);
// "" gives -1; "#RGB" doubles each digit; anything else is read as "#RRGGBB" (the first character is not
// checked). A character that is not a hex digit, or a text too short for its form, raises EVgConvertError.
TColor HTMLToColor(std::string_view AHTML);
// Lower-cased, a leading "cl", then "cla", then "gc" removed, then looked up in the colour-name list; no match
// gives 0.
TColor TextToColor(std::string_view AText);

}  // namespace tidewell
