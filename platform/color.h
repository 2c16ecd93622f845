#pragma once

// Colour values as the drawing code passes them around: TColor packs red in the low byte (0x00BBGGRR).
// Two values carry a meaning of their own (clNone, clDefault) and the top byte 0xFF marks a system colour,
// an index into one fixed light scheme written down here once: we never read the desktop's palette, so a
// picture looks the same on every machine.

#include <cstdint>

namespace tidewell {

using TColor = std::int32_t;

// No colour at all (the smooth controls, the fill and the caption renderer).
inline constexpr TColor clNone = 0x1FFFFFFF;
// "Use the control's default".
inline constexpr TColor clDefault = 0x20000000;
// No colour in the drawing API and its contexts.
inline constexpr TColor clNullColor = -1;

// Named colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;

inline constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index)); }

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

inline constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}
inline constexpr std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
inline constexpr std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
inline constexpr std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

inline constexpr bool IsSystemColor(TColor c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0xFF000000u; }

// The light scheme, one 0x00BBGGRR value per system-colour index (0 to 30); indexes outside give black.
inline constexpr int kSystemColorCount = 31;
inline constexpr TColor GetSysColor(int index) {
  constexpr TColor table[kSystemColorCount] = {
      MakeColor(0xC8, 0xC8, 0xC8),  // scroll bar
      MakeColor(0x00, 0x00, 0x00),  // desktop background
      MakeColor(0x99, 0xB4, 0xD1),  // active caption
      MakeColor(0xBF, 0xCD, 0xDB),  // inactive caption
      MakeColor(0xF0, 0xF0, 0xF0),  // menu
      MakeColor(0xFF, 0xFF, 0xFF),  // window
      MakeColor(0x64, 0x64, 0x64),  // window frame
      MakeColor(0x00, 0x00, 0x00),  // menu text
      MakeColor(0x00, 0x00, 0x00),  // window text
      MakeColor(0x00, 0x00, 0x00),  // caption text
      MakeColor(0xB4, 0xB4, 0xB4),  // active border
      MakeColor(0xF4, 0xF7, 0xFC),  // inactive border
      MakeColor(0xAB, 0xAB, 0xAB),  // application workspace
      MakeColor(0x00, 0x78, 0xD7),  // highlight
      MakeColor(0xFF, 0xFF, 0xFF),  // highlight text
      MakeColor(0xF0, 0xF0, 0xF0),  // button face
      MakeColor(0xA0, 0xA0, 0xA0),  // button shadow
      MakeColor(0x6D, 0x6D, 0x6D),  // grey text
      MakeColor(0x00, 0x00, 0x00),  // button text
      MakeColor(0x00, 0x00, 0x00),  // inactive caption text
      MakeColor(0xFF, 0xFF, 0xFF),  // button highlight
      MakeColor(0x69, 0x69, 0x69),  // 3-D dark shadow
      MakeColor(0xE3, 0xE3, 0xE3),  // 3-D light
      MakeColor(0x00, 0x00, 0x00),  // tool-tip text
      MakeColor(0xFF, 0xFF, 0xE1),  // tool-tip background
      MakeColor(0x00, 0x00, 0x00),  // (no colour at this index)
      MakeColor(0x00, 0x66, 0xCC),  // hot-tracked item
      MakeColor(0xB9, 0xD1, 0xEA),  // gradient end of the active caption
      MakeColor(0xD7, 0xE4, 0xF2),  // gradient end of the inactive caption
      MakeColor(0x33, 0x99, 0xFF),  // menu highlight
      MakeColor(0xF0, 0xF0, 0xF0),  // menu bar
  };
  return index >= 0 && index < kSystemColorCount ? table[index] : 0;
}

// A system colour resolved to its RGB value; any other value unchanged (clNone and clDefault included).
inline constexpr TColor ColorToRGB(TColor c) { return IsSystemColor(c) ? GetSysColor(c & 0xFF) : c; }

}  // namespace tidewell
