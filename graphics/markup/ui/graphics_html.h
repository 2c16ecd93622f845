#pragma once

// The caption markup drawn through the drawing API (TVgGraphics): the same markup, passes and switches as the
// caption renderer, in Single coordinates, with embedded form controls ("<CONTROL>"), pictures from the
// container, from files and from Base64 data, a line count and the control under the test point. The API's
// font, fill and stroke (colour and kind) are the same after a call as before it.

#include <string>
#include <string_view>

#include "graphics/drawing/vg_values.h"
#include "graphics/pictures/vg_rect.h"
#include "platform/color.h"

namespace tidewell {

class TVgGraphics;
class TVgImageList;
namespace picture_container {
class TPictureContainer;
}

struct TGraphicsHTMLArgs {
  std::string Text;
  TRectF Rect;
  int XPos = -1, YPos = -1;  // the test point
  int FocusLink = -1, HoverLink = -1, ShadowOffset = 0;
  bool CheckAnchor = false;  // the second pass only measures and hit-tests
  bool CheckHeight = false;  // measure only
  bool Print = false, SuppressColors = false, Blink = false, HoverStyle = false, WordWrap = true;
  bool ActiveControl = false;   // draw the control ActiveControlID focused or pressed
  std::string ActiveControlID;
  double ResFactor = 1.0;  // size factor of check boxes and radio buttons
  TColor URLColor = 0xFF0000, HoverColor = clNullColor, HoverFontColor = clNullColor, ShadowColor = 0x808080;
  int LineSpacing = 0;  // added to every line's height
  picture_container::TPictureContainer* PictureContainer = nullptr;
  float Scale = 1;  // not used: list indents are not scaled here (callers pass 1)
  bool URLUnderline = true;
  const TVgImageList* ImageList = nullptr;
  TColor HighlightColor = 0xFF0000, HighlightTextColor = 0xFFFFFF;
  TFontStyles HighlightFontStyles = 0;
};

struct TGraphicsHTMLResults {
  std::string AnchorVal, StripVal, FocusAnchor;
  float XSize = 0, YSize = 0;  // widest line + 2, total height
  int HyperLinks = 0, MouseLink = -1;
  TRectF HoverRect;
  // The control under the test point; ControlID is also an input (kept when CheckAnchor is set).
  TRectF ControlRect;
  std::string ControlID, ControlValue, ControlType;
  int LineCount = 0;
};

// True when the test point hit a control, an image inside an anchor, or anchor text.
bool GraphicsDrawHTML(TVgGraphics& Graphics, const TGraphicsHTMLArgs& Args, TGraphicsHTMLResults& Results);

// Marks every occurrence of AHilight in AText with "<" ATag ">" ... "</" ATag ">" (marks of that tag already in
// the text are removed first). A text holding "</" is markup: tags and references are skipped while matching.
// Otherwise the text is plain and is escaped around the marks. Upper case comparison unless ADoCase.
std::string HilightHTML(std::string_view AText, std::string_view AHilight, std::string_view ATag, bool ADoCase);

// The text without its tags (a "<" after the last ">" and what follows stay).
std::string StripTags(std::string_view AText);

}  // namespace tidewell
