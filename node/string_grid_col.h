#pragma once

#include <string>

namespace tidewell {

// One grid column of the device list and the message consoles: Caption (short header, may be empty), Name,
// Width in pixels, Index in the grid.
struct TStringGridCol {
  std::string Name;
  std::string Caption;
  int Width = 0;
  int Index = 0;
  // The header text: the caption, or the name when there is none.
  const std::string& GetCaption() const { return Caption.empty() ? Name : Caption; }
};

}  // namespace tidewell
