#include "graphics/svg/svg_element.h"

#include <algorithm>
#include <cctype>

#include "graphics/svg/svg_values.h"
#include "platform/ascii_case.h"

namespace tidewell {

namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool IsInheritedProperty(std::string_view AName) {
  static constexpr std::string_view kProperties[] = {
      "display",      "fill",       "stroke",       "stroke-width", "font-family",    "font-style", "font-size",
      "stop-opacity", "stop-color", "fill-opacity", "fill-rule",    "stroke-opacity", "opacity"};
  return std::find(std::begin(kProperties), std::end(kProperties), AName) != std::end(kProperties);
}

// An opacity written as a percentage is that share of 1 ("50%" is 0.5), as browsers read it.
float OpacityOf(const TVgSVGLength& ALength) {
  return ALength.Unit == TVgSVGUnit::Percent ? ALength.Value / 100 : ALength.Value;
}

// An opacity property: a plain number or a percentage; anything else is ignored (reading it as 0 would hide what
// it paints). False when it was ignored.
bool ReadOpacity(const std::string& AValue, std::string& AText, float& AOpacity) {
  TVgSVGLength opacity;
  if (!SvgTryLength(AValue, opacity) || (opacity.Unit != TVgSVGUnit::None && opacity.Unit != TVgSVGUnit::Percent))
    return false;
  AText = AValue;
  AOpacity = OpacityOf(opacity);
  return true;
}

}  // namespace

TVgGraphicsSVGElementType SvgElementTypeOf(std::string_view AName) {
  static constexpr struct {
    std::string_view Name;
    TVgGraphicsSVGElementType Type;
  } kTypes[] = {{"g", etContainer},
                {"switch", etSwitch},
                {"defs", etDefs},
                {"use", etUse},
                {"rect", etRect},
                {"line", etLine},
                {"polyline", etPolyline},
                {"polygon", etPolygon},
                {"circle", etCircle},
                {"ellipse", etEllipse},
                {"stop", etStop},
                {"path", etPath},
                {"image", etImage},
                {"text", etText},
                {"tspan", etTextSpan},
                {"#text", etTextSpanChild},
                {"textPath", etTextPath},
                {"clipPath", etClipPath},
                {"linearGradient", etLinearGradient},
                {"radialGradient", etRadialGradient},
                {"style", etStyle},
                {"pattern", etPattern}};
  for (const auto& t : kTypes)
    if (t.Name == AName) return t.Type;
  return etUnknown;
}

TVgGraphicsSVGElement::TVgGraphicsSVGElement() = default;
TVgGraphicsSVGElement::~TVgGraphicsSVGElement() = default;

TVgBitmap& TVgGraphicsSVGElement::Bitmap() {
  if (!FBitmap) FBitmap = std::make_unique<TVgBitmap>();
  return *FBitmap;
}

TVgGraphicsSVGElementPathList& TVgGraphicsSVGElement::Paths() {
  if (!FPaths) FPaths = std::make_unique<TVgGraphicsSVGElementPathList>();
  return *FPaths;
}

TVgGraphicsSVGElementList& TVgGraphicsSVGElement::Elements() {
  if (!FElements) FElements = std::make_unique<TVgGraphicsSVGElementList>();
  return *FElements;
}

const TVgGraphicsSVGElementPathList& TVgGraphicsSVGElement::Paths() const {
  static const TVgGraphicsSVGElementPathList kNone;
  return FPaths ? *FPaths : kNone;
}

const TVgGraphicsSVGElementList& TVgGraphicsSVGElement::Elements() const {
  static const TVgGraphicsSVGElementList kNone;
  return FElements ? *FElements : kNone;
}

const TVgGraphicsPath& TVgGraphicsSVGElement::CombinedPath() {
  if (!FCombinedPath) {
    FCombinedPath = std::make_unique<TVgGraphicsPath>();
    if (FPaths)
      for (const auto& p : *FPaths) FCombinedPath->AddPath(*p);
  }
  return *FCombinedPath;
}

TVgGraphicsPath* TVgGraphicsSVGElement::ActivePath() const {
  return FPaths && !FPaths->empty() ? FPaths->back().get() : nullptr;
}

bool TVgGraphicsSVGElement::ApplyPaint(std::string_view AValue, bool AStroke) {
  const TVgSVGPaint paint = SvgParsePaint(AValue, AStroke);
  if (paint.Kind == TVgSVGPaint::pkInvalid) return false;
  std::string& text = AStroke ? FStrokeColorValue : FFillColorValue;
  TColor& color = AStroke ? FStrokeColor : FFillColor;
  // A colour function with alpha 0 paints nothing; "None" or "TRANSPARENT" is kept in the lower case the
  // renderer and the paint tests look for.
  if (paint.Kind == TVgSVGPaint::pkNone) {
    text = SvgIsColorFunction(AValue) ? "none" : std::string(SvgTrim(AValue));
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else {
    text = std::string(AValue);
    // "URL(#g)" is kept as "url(#g)", the form the renderer looks for a paint reference in.
    if (paint.Kind == TVgSVGPaint::pkURL) {
      text = std::string(SvgTrim(AValue));
      for (size_t i = 0; i < 3 && i < text.size(); ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
  }
  switch (paint.Kind) {
    case TVgSVGPaint::pkColor:
      color = paint.Color;
      break;
    case TVgSVGPaint::pkURL:
      FURLRefID = paint.URL;
      break;
    default:
      color = -1;
      break;
  }
  return true;
}

bool TVgGraphicsSVGElement::ApplyDeclaration(std::string_view AName, std::string_view AValue) {
  bool accepted = false;
  return ApplyDeclaration(AName, AValue, accepted);
}

bool TVgGraphicsSVGElement::ApplyDeclaration(std::string_view AName, std::string_view AValue, bool& AAccepted) {
  AAccepted = true;
  AValue = SvgTrim(AValue);
  // "inherit" (in any letter case, as keywords are read) takes the parent's value: the property goes back to
  // "not given" (what the renderer looks through to the parents for), also when the element said something of
  // its own before. A name, a class or a reference called "inherit" is kept as it stands.
  if (SameTextAscii(AValue, "inherit") && IsInheritedProperty(AName)) {
    ForgetProperty(AName);
    FInheritedProperties.emplace_back(AName);
    return false;
  }
  const std::string value(AValue);
  if (AName == "display") {
    FDisplayValue = Lower(value);
  } else if (AName == "fill" || AName == "stroke") {
    AAccepted = ApplyPaint(value, AName == "stroke");
  } else if (AName == "stroke-width") {
    // A width with a unit ("2px") is a length like any other; a percentage keeps its number here and is taken
    // of the view when drawn. A width that does not parse is ignored whole, so the width set before (or the
    // parent's) stays.
    TVgSVGLength width;
    if (value == "default") {
      FStrokeWidthValue = value;
    } else if (SvgTryLength(value, width)) {
      FStrokeWidthValue = value;
      FStrokeWidth = width.Value;
    } else {
      AAccepted = false;
    }
  } else if (AName == "font-family") {
    TFontStyles styles = 0;
    FFontFamily = SvgFontFamily(value, styles);
    if (FFontStyle == 0) FFontStyle = styles;
  } else if (AName == "font-style") {
    if (FFontStyle == 0 && value == "italic") FFontStyle = fsItalic;
  } else if (AName == "font-size") {
    FFontSizeValue = value;
    if (HasFontSize()) FFontSize = SvgLength(value);
  } else if (AName == "preserveAspectRatio") {
    FPreserveAspectRatioValue = value;
    if (HasPreserveAspectRatio()) FPreserveAspectRatio = value == "none" ? parNone : parOther;
  } else if (AName == "offset") {
    FOffsetValue = value;
    if (HasOffset()) {
      // A stop beyond either end lies at that end, as browsers draw it.
      const TVgSVGLength l = SvgParseLength(value);
      FOffset = std::clamp(l.Unit == TVgSVGUnit::Percent ? l.Value / 100 : l.Value, 0.0f, 1.0f);
    }
  } else if (AName == "stop-opacity") {
    AAccepted = ReadOpacity(value, FStopOpacityValue, FStopOpacity);
  } else if (AName == "stop-color") {
    const std::string previous = FStopColorValue;
    FStopColorValue = value;
    if (HasStopColor()) {
      const TVgSVGPaint paint = SvgParsePaint(value);
      if (paint.Kind == TVgSVGPaint::pkColor)
        FStopColor = paint.Color;
      else if (paint.Kind == TVgSVGPaint::pkNone)
        FStopColor = -1;
      else
        FStopColorValue = previous, AAccepted = false;  // not a colour: the declaration is ignored
    } else {
      FStopColor = -1;
    }
  } else if (AName == "fill-opacity") {
    AAccepted = ReadOpacity(value, FFillOpacityValue, FFillOpacity);
  } else if (AName == "fill-rule") {
    // Any other value is not a fill rule: the declaration is ignored.
    const std::string rule = Lower(value);
    if (rule == "nonzero" || rule == "evenodd")
      FFillRuleValue = rule;
    else
      AAccepted = false;
  } else if (AName == "stroke-opacity") {
    AAccepted = ReadOpacity(value, FStrokeOpacityValue, FStrokeOpacity);
  } else if (AName == "opacity") {
    AAccepted = ReadOpacity(value, FOpacityValue, FOpacity);
  } else if (AName == "xlink:href" || AName == "href") {
    const size_t hash = value.find('#');
    FHRefID = hash == std::string::npos ? value : value.substr(hash + 1);
  } else if (AName == "class") {
    FClassRefID = value;
    return true;
  } else if (AName == "id") {
    FID = value;
  } else if (AName == "clip-path") {
    const size_t hash = value.find('#');
    FClipPathRefID.clear();
    if (hash != std::string::npos) {
      const size_t close = value.find(')', hash);
      FClipPathRefID = value.substr(hash + 1, close == std::string::npos ? std::string::npos : close - hash - 1);
    }
  } else {
    AAccepted = false;
  }
  // A value taken after an "inherit" replaces it.
  if (AAccepted) std::erase(FInheritedProperties, AName);
  return false;
}

bool TVgGraphicsSVGElement::GivesInherit(std::string_view AName) const {
  return std::find(FInheritedProperties.begin(), FInheritedProperties.end(), AName) != FInheritedProperties.end();
}

void TVgGraphicsSVGElement::ForgetProperty(std::string_view AName) {
  std::erase(FInheritedProperties, AName);
  // The texts and numbers a new element starts with.
  if (AName == "display") {
    FDisplayValue.clear();
  } else if (AName == "fill") {
    FFillColorValue = "default";
    FFillColor = 0;
  } else if (AName == "stroke") {
    FStrokeColorValue = "default";
    FStrokeColor = 0;
  } else if (AName == "stroke-width") {
    FStrokeWidthValue = "default";
    FStrokeWidth = 1;
  } else if (AName == "font-family") {
    FFontFamily.clear();
  } else if (AName == "font-size") {
    // "default", not the empty text of a fresh element: that one counts as a size given.
    FFontSizeValue = "default";
    FFontSize = 0;
  } else if (AName == "stop-opacity") {
    FStopOpacityValue = "default";
    FStopOpacity = 1;
  } else if (AName == "stop-color") {
    FStopColorValue = "default";
    FStopColor = 0;
  } else if (AName == "fill-opacity") {
    FFillOpacityValue = "default";
    FFillOpacity = 1;
  } else if (AName == "fill-rule") {
    FFillRuleValue = "default";
  } else if (AName == "stroke-opacity") {
    FStrokeOpacityValue = "default";
    FStrokeOpacity = 1;
  } else if (AName == "opacity") {
    FOpacityValue = "default";
    FOpacity = 1;
  }
  // "font-style" only ever adds italic; its "inherit" leaves the styles the family name gave.
}

void TVgGraphicsSVGElement::ApplyStyle(std::string_view AText) {
  SvgForEachDeclaration(AText, [this](std::string_view n, std::string_view v) { ApplyDeclaration(n, v); });
}

bool TVgGraphicsSVGElement::ApplyStyleAttribute(std::string_view AText) {
  bool hasClass = false;
  SvgForEachDeclaration(AText, [&](std::string_view n, std::string_view v) {
    // A fill or stroke that is no paint ("fill:foo") is dropped: it neither changes the element's paint nor
    // stands over its class rule's.
    if ((n == "fill" || n == "stroke") && !SameTextAscii(SvgTrim(v), "inherit") && !SvgIsPaint(v)) return;
    bool accepted = false;
    hasClass = ApplyDeclaration(n, v, accepted) || hasClass;
    if (accepted && !StyleAttributeGives(n)) FStyleAttributeProperties.emplace_back(n);
  });
  return hasClass;
}

bool TVgGraphicsSVGElement::StyleAttributeGives(std::string_view AName) const {
  return std::find(FStyleAttributeProperties.begin(), FStyleAttributeProperties.end(), AName) !=
         FStyleAttributeProperties.end();
}

}  // namespace tidewell
