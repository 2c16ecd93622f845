#pragma once

// The SVG importer: reads an SVG document (a subset of SVG 1.1 with class rules of a little CSS) into a tree
// of elements, resolves the references between them and works out the picture's view rectangle. The XML is
// read by pugixml; a document type declaration, internal subset included, does not stop a load.
//
// What cannot be read is skipped and the rest loaded: an unknown element with its subtree, a declaration with
// a value that is not valid for it, an image that cannot be loaded (images come from data: addresses and from
// files in the document's folder only, never from the network), and path data after its first error.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/drawing/vg_path.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/svg/svg_element.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace tidewell {

class TVgGraphicsSVGImport : public TVgSVGImport {
  TW_VG_CLASS()
 public:
  TVgGraphicsSVGImport();
  ~TVgGraphicsSVGImport() override;
  TVgGraphicsSVGImport(const TVgGraphicsSVGImport&) = delete;
  TVgGraphicsSVGImport& operator=(const TVgGraphicsSVGImport&) = delete;

  bool HasElements() const override { return ElementCount() > 0; }
  int ElementCount() const override { return static_cast<int>(FElementList.size()); }
  // Drawing goes through the drawing layer's renderer (SetSVGRenderer); without one nothing is drawn and no
  // bitmap made.
  std::unique_ptr<TVgBitmap> GenerateBitmap(float AWidth, float AHeight) override;
  void Draw(ICanvas& ACanvas, const TRectF& ARect, bool ANative) override;
  void Draw(TVgGraphics& AGraphics, const TRectF& ARect, bool ANative, bool ARecreateGraphics) override;
  // Empties the lists, forgets the document, resets the matrices and the view rectangle (0, 0, 0, 0).
  void Clear() override;
  // Text that is not well-formed XML raises EVgException naming the line, column and fault, and leaves the
  // importer cleared. A root that is not "svg" leaves it empty.
  void LoadFromText(const std::string& AText) override;
  // Takes the file's folder as the folder images may come from.
  void LoadFromFile(const std::filesystem::path& AFile) override;
  // Reads the whole stream from its start (any byte-order mark, any encoding pugixml detects).
  void LoadFromStream(std::istream& AStream) override;
  // The document of the last load in pugixml's serialisation; nothing when there is none.
  void SaveToStream(std::ostream& AStream) override;
  void SaveToFile(const std::filesystem::path& AFile) override;

  // The top-level elements of the picture.
  const TVgGraphicsSVGElementList& ElementList() const { return FElementList; }
  // The elements inside defs and the rules of style elements.
  const TVgGraphicsSVGElementList& DefsList() const { return FDefsList; }
  // Every element with a class attribute outside gradients and patterns.
  const TVgGraphicsSVGElementClassList& ElementClassList() const { return FElementClassList; }
  // Every linear and radial gradient and pattern.
  const TVgGraphicsSVGElementClassList& ElementPatternList() const { return FElementPatternList; }
  const TVgGraphicsSVGElementClassList& ElementClipPathList() const { return FElementClipPathList; }
  // The last gradient or pattern with the id (a later one of the same id wins); nullptr when none has it.
  TVgGraphicsSVGElement* PaintNamed(std::string_view AID) const;
  // Picture to device units, set by each draw; the extra transform of text (the identity).
  const TVgGraphicsMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TVgGraphicsMatrix& AValue) { FMatrix = AValue; }
  const TVgGraphicsMatrix& TextMatrix() const { return FTextMatrix; }

  // Elements nested deeper than this are skipped with their subtree (a hostile document cannot exhaust the
  // stack).
  static constexpr int kMaxDepth = 256;

  // What a rule's selector asks of the element besides its class: the element's own type or id, and the
  // elements it must stand in ("svg .a", "g > .a"); and how specific the selector is, so that "rect.a" decides
  // over ".a" wherever either stands in the sheet.
  struct TRuleCompound {
    std::string Type, ID;
    std::vector<std::string> Classes;
  };
  struct TRuleSelector {
    TRuleCompound Subject;
    std::vector<TRuleCompound> Ancestors;  // outermost first
    std::vector<bool> ChildOf;             // per ancestor: the next one in (or the subject) is its direct child
    int Specificity = 0;
  };

 private:
  void ParseElements(TVgGraphicsSVGElementList& AList, const pugi::xml_node& ANode, TVgGraphicsSVGElement* AParent,
                     bool ATrack, int ADepth);
  void ParseElement(TVgGraphicsSVGElementList& AList, const pugi::xml_node& ANode, TVgGraphicsSVGElementType AType,
                    TVgGraphicsSVGElement* AParent, bool ATrack, int ADepth);
  void ParseStyleRules(const pugi::xml_node& ANode);
  void LoadImage(TVgGraphicsSVGElement& AElement, const pugi::xml_node& ANode);
  // Widens the tracked bounds by the corners of ARect moved through the element's own transform (unless
  // AOwnTransformApplied: the rectangle already is in its parent's units) and those of its enclosing groups and
  // text elements.
  void AddBounds(const TVgGraphicsSVGElement& AElement, const TRectF& ARect, bool AOwnTransformApplied = false);
  // Widens them by the points of a path taken through the element's own transform first, so that a turned
  // shape counts by where its points go, not by the corners of its unturned box.
  void AddPathBounds(const TVgGraphicsSVGElement& AElement, const TVgGraphicsPath& APath);
  void ResolveClassRules(TVgGraphicsSVGElementClassList& AList);
  // Whether the selector of the rule describes the element (its class, type, id and enclosing elements).
  bool RuleMatches(const TVgGraphicsSVGElement* ARule, const TVgGraphicsSVGElement* AElement) const;
  // Makes the class rule Q (or what its clip path or paint names) the element P's.
  void ApplyClassRule(TVgGraphicsSVGElement* P, TVgGraphicsSVGElement* Q);
  // The rule Q without its fill (AFill) and/or its stroke (AStroke), whose url names no element (made once,
  // owned by the importer).
  TVgGraphicsSVGElement* WithoutUnresolvedPaint(TVgGraphicsSVGElement* Q, bool AFill, bool AStroke);
  // Whether APaint is a paint reference whose name is nowhere in the picture.
  bool NamesNothing(const std::string& APaint) const;
  void ResolvePaintReferences(TVgGraphicsSVGElementList& AList);

  std::unique_ptr<pugi::xml_document> FXML;
  TVgGraphicsSVGElementClassList FElementClassList;
  TVgGraphicsSVGElementClassList FElementPatternList;
  TVgGraphicsSVGElementClassList FElementClipPathList;
  TVgGraphicsSVGElementList FElementList;
  TVgGraphicsSVGElementList FDefsList;
  // By the rules they are made of, the rules of elements that several rules apply to (and rules without a paint
  // that names nothing); the declarations of every rule.
  std::unordered_map<std::string, std::unique_ptr<TVgGraphicsSVGElement>> FMergedRules;
  std::unordered_map<const TVgGraphicsSVGElement*, std::string> FRuleTexts;
  std::unordered_map<const TVgGraphicsSVGElement*, TRuleSelector> FRuleSelectors;
  TVgGraphicsMatrix FMatrix;
  TVgGraphicsMatrix FTextMatrix;
  TRectF FTracked;
  bool FHasTracked = false;
};

// The transform that takes a point of an element to the picture: its own transform, then those of the
// enclosing g, text, tspan and textPath elements, innermost first, up to the first enclosing element of
// another kind. The identity when none has one.
TVgGraphicsMatrix SvgElementToPicture(const TVgGraphicsSVGElement& AElement);

// How imported pictures are drawn: by the drawing layer over Qt, which installs itself at start-up.
struct TVgSVGRenderer {
  std::function<void(TVgGraphicsSVGImport&, ICanvas&, const TRectF&, bool)> Draw;
  std::function<void(TVgGraphicsSVGImport&, TVgGraphics&, const TRectF&, bool, bool)> DrawGraphics;
  std::function<std::unique_ptr<TVgBitmap>(TVgGraphicsSVGImport&, float, float)> GenerateBitmap;
};
void SetSVGRenderer(TVgSVGRenderer ARenderer);

// Registers the importer and element classes with the persistence and installs the importer into the SVG
// pictures (the graphics library's init).
void InstallSVGImport();

}  // namespace tidewell
