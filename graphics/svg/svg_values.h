#pragma once

// The value grammars of SVG attributes and style declarations: numbers, the real-number tokenizer shared by
// path data and point lists, lengths with units, colour functions and paints, angles, transform lists, font
// family names and declaration lists. Plain C++: every number is read with '.' whatever the process locale,
// and nothing here reads or changes process-wide state.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing/vg_path.h"
#include "graphics/json/vg_classes.h"
#include "platform/color.h"

namespace tidewell {

// Characters 1 to 32 separate items in SVG texts.
inline bool SvgIsSpace(char c) {
  return c >= 1 && c <= 32;
}
std::string_view SvgTrim(std::string_view AText);

// A whole text (blanks around it allowed) as a finite number: optional sign, digits with one '.', optional
// exponent, within the range of Single. Words such as "inf" and "nan" are not numbers here.
bool SvgTryNumber(std::string_view AText, double& AValue);
// The number, 0 when the text is not one.
float SvgNumber(std::string_view AText);

// The numbers of path data and point lists. White space and commas separate numbers; a sign starts a new
// number unless it directly follows an exponent marker ("10-5" is 10 and -5, "1e-5-3" is 1e-5 and -3); a
// second '.' starts a new number ("0.5.5" is 0.5 and .5), as does a '.' after an exponent. Any other
// character ends the scan: AStopped then tells where (an index into AText), else it is AText's size.
std::vector<std::string> SvgTokenizeNumbers(std::string_view AText, size_t* AStopped = nullptr);

// Length units; the factor turns a value into user units (90 per inch).
enum class TVgSVGUnit { None, Px, Pt, Pc, Mm, Cm, In, Em, Ex, Percent };
struct TVgSVGLength {
  float Value = 0;  // already multiplied by the unit's factor
  TVgSVGUnit Unit = TVgSVGUnit::None;
};
// The unit is the last two characters when they name one of px pt pc mm cm in em ex, else "%" when the text
// ends in it. Factors: pt 1.25, pc 15, mm 3.543307, cm 35.43307, in 90 (the scale pt and pc imply), every
// other unit 1 (so "50%" reads as 50). A number that does not parse reads as 0.
TVgSVGLength SvgParseLength(std::string_view AText);
// The same, false (ALength untouched) when the number does not parse.
bool SvgTryLength(std::string_view AText, TVgSVGLength& ALength);
inline float SvgLength(std::string_view AText) {
  return SvgParseLength(AText).Value;
}
float SvgUnitFactor(TVgSVGUnit AUnit);

// "rgb(r, g, b)" or "rgba(r, g, b, a)". Components are numbers (a fraction, a sign, an exponent allowed),
// hexadecimal digits (an optional "#") or percentages; they are rounded and held to 0..255 (0..100 %). -1 when
// the text is not such a function or a component is no such number. AZeroAlpha tells that rgba's alpha is 0.
TColor SvgColorFunction(std::string_view AText, bool* AZeroAlpha = nullptr);
// Whether a paint value goes to the colour function parser: it starts with "rgb" in any letter case.
bool SvgIsColorFunction(std::string_view AValue);
// "none" or "transparent" in any letter case (white space around allowed): a paint of nothing.
bool SvgIsNoPaintKeyword(std::string_view AValue);

// A paint (fill or stroke) value.
struct TVgSVGPaint {
  enum TKind { pkColor, pkURL, pkNone, pkInvalid } Kind = pkInvalid;
  TColor Color = 0;
  std::string URL;  // the referenced id for pkURL
};
// "#RGB" or "#RRGGBB" (through HTMLToColor), "url(#id)" and "url('#id')", "rgb(...)"/"rgba(...)" (alpha 0 is
// none, and so is a function that cannot be read), the words "none" and "transparent" (any case), or a colour
// keyword (an unknown one is black). AStroke: the quoted url form of a stroke keeps the "#" in its id. A
// malformed "#" colour is pkInvalid.
TVgSVGPaint SvgParsePaint(std::string_view AValue, bool AStroke = false);
// Whether the text is a paint at all: "none", a reference, a colour function, a "#" colour or a colour name
// ("foo" is none of them, though the paint parser reads it as black).
bool SvgIsPaint(std::string_view AValue);

// An angle in degrees from a number with an optional "deg", "grad" or "rad" suffix; 0 when unparsable.
float SvgParseAngle(std::string_view AText);

// A transform list: functions matrix, translate, scale, rotate (about the origin, or about (cx, cy) with
// three arguments), skewX, skewY, separated by white space and/or one comma. The list composes as SVG does:
// the rightmost function acts on a point first. A function with a wrong argument count or an unknown name
// contributes the identity; text that is not a function ends the list.
TVgGraphicsMatrix SvgParseTransform(std::string_view AText);

// A font family value: a trailing "MT", then a trailing "-", removed; "Bold" and "Italic" anywhere add those
// styles to AStyles; of a comma-separated list the second entry is the family. Quotes around the chosen
// name are removed.
std::string SvgFontFamily(std::string_view AValue, TFontStyles& AStyles);

// Calls AOnDeclaration (name, value) for each "name: value" of a declaration list separated by ";", names and
// values trimmed; a declaration without ":" is passed over. "xlink:href" keeps its colon in the name.
void SvgForEachDeclaration(std::string_view AText,
                           const std::function<void(std::string_view, std::string_view)>& AOnDeclaration);

}  // namespace tidewell
