#pragma once

// The colour names the drawing layer and the vector import understand (the CSS colour keywords) and the
// small colour helpers the drawing contexts share. The list is built by the graphics library's init
// function and freed by its finaliser; in between it is only read.

#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"

namespace tidewell {

// A colour carried as the object of a colour-name entry.
class TVgGraphicsColorObject {
 public:
  explicit TVgGraphicsColorObject(TColor AColor) : FColor(AColor) {}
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

}  // namespace tidewell
