#pragma once

// One node of an imported SVG picture: its kind, geometry, transform, paint and text settings as written
// and as resolved, its paths, picture and children, and the references the importer resolves between
// nodes (class rules, gradients, clip shapes). The importer builds the tree; the renderer reads it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing/vg_path.h"
#include "graphics/json/vg_classes.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/svg/svg_path_data.h"
#include "platform/color.h"

namespace tidewell {

enum TVgGraphicsSVGElementType : uint8_t {
  etContainer,
  etSwitch,
  etDefs,
  etUse,
  etRect,
  etLine,
  etPolyline,
  etPolygon,
  etCircle,
  etEllipse,
  etPath,
  etImage,
  etText,
  etTextSpan,
  etTextSpanChild,
  etTextPath,
  etClipPath,
  etLinearGradient,
  etRadialGradient,
  etStyle,
  etStop,
  etPattern,
  etUnknown
};

enum TVgGraphicsSVGElementPreserveAspectRatio : uint8_t { parNone, parOther };

// The type of an element name (case-sensitive; "#text" for a text node); etUnknown for any other.
TVgGraphicsSVGElementType SvgElementTypeOf(std::string_view AName);

class TVgGraphicsSVGElement;
// Elements owned by their list.
using TVgGraphicsSVGElementList = std::vector<std::unique_ptr<TVgGraphicsSVGElement>>;
// Elements borrowed from the tree.
using TVgGraphicsSVGElementClassList = std::vector<TVgGraphicsSVGElement*>;

class TVgGraphicsSVGElement : public TPersistent, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TVgGraphicsSVGElement();
  ~TVgGraphicsSVGElement() override;
  TVgGraphicsSVGElement(const TVgGraphicsSVGElement&) = delete;
  TVgGraphicsSVGElement& operator=(const TVgGraphicsSVGElement&) = delete;

  // Applies one style declaration (names compare case-sensitively; unknown names and values that are not
  // valid for their name are ignored). True for "class", which the importer lists.
  bool ApplyDeclaration(std::string_view AName, std::string_view AValue);
  // Applies a declaration list ("fill: red; stroke: blue") in order.
  void ApplyStyle(std::string_view AText);
  // Applies the element's own style attribute, a declaration list, after its presentation attributes; every
  // property it gives a valid value (or "inherit") is remembered as the style attribute's: that one beats the
  // element's class rule, a presentation attribute does not. True when it names a class.
  bool ApplyStyleAttribute(std::string_view AText);
  // Whether the element's style attribute gave the property.
  bool StyleAttributeGives(std::string_view AName) const;
  // Whether the last declaration of the property was "inherit": the property is not given here, and a class
  // rule that says so takes the parent's value over the element's own attributes.
  bool GivesInherit(std::string_view AName) const;
  // Puts a property back to "not given" (the texts and numbers of a new element), as if never declared.
  void ForgetProperty(std::string_view AName);

  // Created on first use.
  TVgBitmap& Bitmap();
  TVgGraphicsSVGElementPathList& Paths();
  TVgGraphicsSVGElementList& Elements();
  // Read without creating: an empty list when there is none.
  const TVgGraphicsSVGElementPathList& Paths() const;
  const TVgGraphicsSVGElementList& Elements() const;
  // All paths joined, built on first use after the paths are complete.
  const TVgGraphicsPath& CombinedPath();
  bool HasBitmap() const { return FBitmap != nullptr; }
  bool HasPaths() const { return FPaths != nullptr; }
  bool HasElements() const { return FElements != nullptr; }
  void ClearBitmap() { FBitmap.reset(); }
  // The last path, nil when there is none.
  TVgGraphicsPath* ActivePath() const;
  bool HasActivePath() const { return ActivePath() != nullptr; }

  bool HasFillColor() const { return IsPaintText(FFillColorValue); }
  bool HasStrokeColor() const { return IsPaintText(FStrokeColorValue); }
  bool HasStopColor() const { return IsPaintText(FStopColorValue); }
  bool HasStrokeWidth() const { return FStrokeWidthValue != "default"; }
  bool HasOpacity() const { return FOpacityValue != "default"; }
  bool HasOffset() const { return FOffsetValue != "default"; }
  bool HasStopOpacity() const { return FStopOpacityValue != "default"; }
  bool HasFillOpacity() const { return FFillOpacityValue != "default"; }
  bool HasStrokeOpacity() const { return FStrokeOpacityValue != "default"; }
  bool HasPreserveAspectRatio() const { return FPreserveAspectRatioValue != "default"; }
  bool HasFontSize() const { return FFontSizeValue != "default"; }
  // The transform attribute was given (all nine entries 0 means none).
  bool HasMatrix() const { return !MatrixIsEmpty(FMatrix); }

  TVgGraphicsSVGElementType Type() const { return FType; }
  void SetType(TVgGraphicsSVGElementType AValue) { FType = AValue; }
  float Width() const { return FWidth; }
  void SetWidth(float AValue) { FWidth = AValue; }
  float X() const { return FXV; }
  void SetX(float AValue) { FXV = AValue; }
  float Y() const { return FYV; }
  void SetY(float AValue) { FYV = AValue; }
  // The element gives its x (y) itself: a text span without one goes on where the text before it ended. A
  // linear gradient gives x1 (y1), and x2 (y2) with HasWidth (HasHeight): a linked gradient takes each one it
  // does not give on its own, an explicit 0 included. An element counts all four as given until the import
  // says otherwise, so one set up through its properties, or read from JSON that holds no such marks, draws
  // with its own coordinates.
  bool HasX() const { return FHasX; }
  void SetHasX(bool AValue) { FHasX = AValue; }
  bool HasY() const { return FHasY; }
  void SetHasY(bool AValue) { FHasY = AValue; }
  bool HasWidth() const { return FHasWidth; }
  void SetHasWidth(bool AValue) { FHasWidth = AValue; }
  bool HasHeight() const { return FHasHeight; }
  void SetHasHeight(bool AValue) { FHasHeight = AValue; }
  float Height() const { return FHeight; }
  void SetHeight(float AValue) { FHeight = AValue; }
  float Rx() const { return FRx; }
  void SetRx(float AValue) { FRx = AValue; }
  float Ry() const { return FRy; }
  void SetRy(float AValue) { FRy = AValue; }
  const TVgGraphicsMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TVgGraphicsMatrix& AValue) { FMatrix = AValue; }
  TColor FillColor() const { return FFillColor; }
  void SetFillColor(TColor AValue) { FFillColor = AValue; }
  TColor StrokeColor() const { return FStrokeColor; }
  void SetStrokeColor(TColor AValue) { FStrokeColor = AValue; }
  const std::string& FillColorValue() const { return FFillColorValue; }
  void SetFillColorValue(const std::string& AValue) { FFillColorValue = AValue; }
  const std::string& StrokeColorValue() const { return FStrokeColorValue; }
  void SetStrokeColorValue(const std::string& AValue) { FStrokeColorValue = AValue; }
  TVgGraphicsSVGElement* Parent() const { return FParent; }
  void SetParent(TVgGraphicsSVGElement* AValue) { FParent = AValue; }
  float StrokeWidth() const { return FStrokeWidth; }
  void SetStrokeWidth(float AValue) { FStrokeWidth = AValue; }
  const std::string& StrokeWidthValue() const { return FStrokeWidthValue; }
  void SetStrokeWidthValue(const std::string& AValue) { FStrokeWidthValue = AValue; }
  const std::string& OpacityValue() const { return FOpacityValue; }
  void SetOpacityValue(const std::string& AValue) { FOpacityValue = AValue; }
  const std::string& OffsetValue() const { return FOffsetValue; }
  void SetOffsetValue(const std::string& AValue) { FOffsetValue = AValue; }
  float Offset() const { return FOffset; }
  void SetOffset(float AValue) { FOffset = AValue; }
  const std::string& StopColorValue() const { return FStopColorValue; }
  void SetStopColorValue(const std::string& AValue) { FStopColorValue = AValue; }
  TColor StopColor() const { return FStopColor; }
  void SetStopColor(TColor AValue) { FStopColor = AValue; }
  const std::string& StopOpacityValue() const { return FStopOpacityValue; }
  void SetStopOpacityValue(const std::string& AValue) { FStopOpacityValue = AValue; }
  float StopOpacity() const { return FStopOpacity; }
  void SetStopOpacity(float AValue) { FStopOpacity = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  float FillOpacity() const { return FFillOpacity; }
  void SetFillOpacity(float AValue) { FFillOpacity = AValue; }
  float StrokeOpacity() const { return FStrokeOpacity; }
  void SetStrokeOpacity(float AValue) { FStrokeOpacity = AValue; }
  const std::string& ID() const { return FID; }
  void SetID(const std::string& AValue) { FID = AValue; }
  const std::string& ClassRefID() const { return FClassRefID; }
  void SetClassRefID(const std::string& AValue) { FClassRefID = AValue; }
  TVgGraphicsSVGElement* ClassRef() const { return FClassRef; }
  void SetClassRef(TVgGraphicsSVGElement* AValue) { FClassRef = AValue; }
  const std::string& HRefID() const { return FHRefID; }
  void SetHRefID(const std::string& AValue) { FHRefID = AValue; }
  const std::string& URLRefID() const { return FURLRefID; }
  void SetURLRefID(const std::string& AValue) { FURLRefID = AValue; }
  TVgGraphicsSVGElement* HRefRef() const { return FHRefRef; }
  void SetHRefRef(TVgGraphicsSVGElement* AValue) { FHRefRef = AValue; }
  TVgGraphicsSVGElement* PatternRef() const { return FPatternRef; }
  void SetPatternRef(TVgGraphicsSVGElement* AValue) { FPatternRef = AValue; }
  const std::string& ClipPathRefID() const { return FClipPathRefID; }
  void SetClipPathRefID(const std::string& AValue) { FClipPathRefID = AValue; }
  TVgGraphicsSVGElement* ClipPathRef() const { return FClipPathRef; }
  void SetClipPathRef(TVgGraphicsSVGElement* AValue) { FClipPathRef = AValue; }
  const std::string& FontFamily() const { return FFontFamily; }
  void SetFontFamily(const std::string& AValue) { FFontFamily = AValue; }
  const std::string& FontSizeValue() const { return FFontSizeValue; }
  void SetFontSizeValue(const std::string& AValue) { FFontSizeValue = AValue; }
  float FontSize() const { return FFontSize; }
  void SetFontSize(float AValue) { FFontSize = AValue; }
  TFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TFontStyles AValue) { FFontStyle = AValue; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue) { FText = AValue; }
  const std::string& DisplayValue() const { return FDisplayValue; }
  void SetDisplayValue(const std::string& AValue) { FDisplayValue = AValue; }
  const std::string& PreserveAspectRatioValue() const { return FPreserveAspectRatioValue; }
  void SetPreserveAspectRatioValue(const std::string& AValue) { FPreserveAspectRatioValue = AValue; }
  TVgGraphicsSVGElementPreserveAspectRatio PreserveAspectRatio() const { return FPreserveAspectRatio; }
  void SetPreserveAspectRatio(TVgGraphicsSVGElementPreserveAspectRatio AValue) { FPreserveAspectRatio = AValue; }
  float FR() const { return FFR; }
  void SetFR(float AValue) { FFR = AValue; }
  float CX() const { return FCX; }
  void SetCX(float AValue) { FCX = AValue; }
  float CY() const { return FCY; }
  void SetCY(float AValue) { FCY = AValue; }
  float FX() const { return FFX; }
  void SetFX(float AValue) { FFX = AValue; }
  float FY() const { return FFY; }
  void SetFY(float AValue) { FFY = AValue; }
  bool HasCX() const { return FHasCX; }
  void SetHasCX(bool AValue) { FHasCX = AValue; }
  bool HasCY() const { return FHasCY; }
  void SetHasCY(bool AValue) { FHasCY = AValue; }
  // A gradient whose cx and cy are points of the painted element's own coordinates (gradientUnits
  // "userSpaceOnUse"), not percentages of the shape's bounds.
  bool UserSpaceUnits() const { return FUserSpaceUnits; }
  void SetUserSpaceUnits(bool AValue) { FUserSpaceUnits = AValue; }
  // The gradient writes gradientUnits itself; one that does not draws in the units of the nearest gradient
  // along its links that does.
  bool HasGradientUnits() const { return FHasGradientUnits; }
  void SetHasGradientUnits(bool AValue) { FHasGradientUnits = AValue; }
  // cx (cy) was written with a unit ("%", "px"): the same number in either units, where a plain number is a
  // fraction of the bounds (times 100 in CX) in the gradient's own units "objectBoundingBox" and taken as it is
  // in user space.
  bool CXHasUnit() const { return FCXHasUnit; }
  void SetCXHasUnit(bool AValue) { FCXHasUnit = AValue; }
  bool CYHasUnit() const { return FCYHasUnit; }
  void SetCYHasUnit(bool AValue) { FCYHasUnit = AValue; }
  const TVgGraphicsMatrix& GradientMatrix() const { return FGradientMatrix; }
  void SetGradientMatrix(const TVgGraphicsMatrix& AValue) { FGradientMatrix = AValue; }
  const std::string& FillOpacityValue() const { return FFillOpacityValue; }
  void SetFillOpacityValue(const std::string& AValue) { FFillOpacityValue = AValue; }
  const std::string& StrokeOpacityValue() const { return FStrokeOpacityValue; }
  void SetStrokeOpacityValue(const std::string& AValue) { FStrokeOpacityValue = AValue; }
  // "nonzero", "evenodd" or "default" (not given: inherited, nonzero at the top).
  const std::string& FillRuleValue() const { return FFillRuleValue; }
  void SetFillRuleValue(const std::string& AValue) { FFillRuleValue = AValue; }

 private:
  static bool IsPaintText(const std::string& s) { return s != "none" && s != "transparent" && s != "default"; }
  // ApplyDeclaration, telling whether the value was taken (false for an unknown name or a value not valid for it).
  bool ApplyDeclaration(std::string_view AName, std::string_view AValue, bool& AAccepted);
  // A paint declaration: false when the value is not a valid paint (it is then ignored).
  bool ApplyPaint(std::string_view AValue, bool AStroke);

  std::unique_ptr<TVgBitmap> FBitmap;
  std::unique_ptr<TVgGraphicsPath> FCombinedPath;
  std::unique_ptr<TVgGraphicsSVGElementPathList> FPaths;
  std::unique_ptr<TVgGraphicsSVGElementList> FElements;
  TVgGraphicsSVGElementType FType = etContainer;
  float FWidth = 0, FXV = 0, FYV = 0, FHeight = 0, FRx = 0, FRy = 0;
  bool FHasX = true, FHasY = true, FHasWidth = true, FHasHeight = true;
  TVgGraphicsMatrix FMatrix = MatrixEmpty();
  TColor FFillColor = 0, FStrokeColor = 0;
  std::string FFillColorValue = "default", FStrokeColorValue = "default";
  TVgGraphicsSVGElement* FParent = nullptr;
  float FStrokeWidth = 1;
  std::string FStrokeWidthValue = "default", FOpacityValue = "default", FOffsetValue = "default";
  float FOffset = 0;
  std::string FStopColorValue = "default";
  TColor FStopColor = 0;
  std::string FStopOpacityValue = "default";
  float FStopOpacity = 1, FOpacity = 1, FFillOpacity = 1, FStrokeOpacity = 1;
  std::string FID, FClassRefID;
  TVgGraphicsSVGElement* FClassRef = nullptr;
  std::string FHRefID, FURLRefID;
  TVgGraphicsSVGElement* FHRefRef = nullptr;
  TVgGraphicsSVGElement* FPatternRef = nullptr;
  std::string FClipPathRefID;
  TVgGraphicsSVGElement* FClipPathRef = nullptr;
  std::string FFontFamily, FFontSizeValue;
  float FFontSize = 0;
  TFontStyles FFontStyle = 0;
  std::string FText, FDisplayValue;
  std::string FPreserveAspectRatioValue = "default";
  TVgGraphicsSVGElementPreserveAspectRatio FPreserveAspectRatio = parOther;
  float FFR = 0, FCX = 0, FCY = 0, FFX = 0, FFY = 0;
  bool FHasCX = false, FHasCY = false, FUserSpaceUnits = false, FHasGradientUnits = false;
  bool FCXHasUnit = false, FCYHasUnit = false;
  TVgGraphicsMatrix FGradientMatrix = MatrixEmpty();
  std::string FFillOpacityValue = "default", FStrokeOpacityValue = "default";
  std::string FFillRuleValue = "default";
  std::vector<std::string> FStyleAttributeProperties;
  std::vector<std::string> FInheritedProperties;
};

}  // namespace tidewell
