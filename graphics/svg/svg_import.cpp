#include "graphics/svg/svg_import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "graphics/json/oziverav.h"
#include "graphics/json/vg_errors.h"
#include "graphics/svg/svg_entities.h"
#include "graphics/svg/svg_values.h"

namespace tidewell {

namespace {

// Image files larger than this are not read.
constexpr std::uintmax_t kMaxImageFileSize = 64u << 20;

bool IsTextContainer(TVgGraphicsSVGElementType t) {
  return t == etContainer || t == etText || t == etTextSpan || t == etTextPath;
}

bool IsPaintServer(const TVgGraphicsSVGElement* e) {
  return e != nullptr && (e->Type() == etLinearGradient || e->Type() == etRadialGradient || e->Type() == etPattern);
}

bool IsGradient(const TVgGraphicsSVGElement* e) {
  return e->Type() == etLinearGradient || e->Type() == etRadialGradient;
}

std::string NodeName(const pugi::xml_node& n) {
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return "#text";
  if (n.type() == pugi::node_element) return n.name();
  return {};
}

// The text of a node's text and CDATA children.
std::string TextContent(const pugi::xml_node& n) {
  std::string s;
  for (const pugi::xml_node& c : n.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  return s;
}

TRectF TransformedBounds(const TRectF& R, const TVgGraphicsMatrix& M) {
  const TPointF corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
  TRectF b;
  for (int i = 0; i < 4; ++i) {
    const TPointF p = corners[i] * M;
    if (i == 0) {
      b = {p.X, p.Y, p.X, p.Y};
    } else {
      b.Left = std::min(b.Left, p.X), b.Top = std::min(b.Top, p.Y);
      b.Right = std::max(b.Right, p.X), b.Bottom = std::max(b.Bottom, p.Y);
    }
  }
  return b;
}

bool StartsWithNoCase(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if ((s[i] | 0x20) != (head[i] | 0x20)) return false;
  return true;
}

// The bytes a data: address carries (Base64 or percent-encoded); false when it is malformed.
bool DataURIBytes(std::string_view AURI, std::string& ABytes) {
  const size_t comma = AURI.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view header = AURI.substr(5, comma - 5);
  const std::string_view payload = AURI.substr(comma + 1);
  const bool base64 = header.size() >= 7 && StartsWithNoCase(header.substr(header.size() - 7), ";base64");
  try {
    if (base64) {
      std::string compact;
      for (char c : payload)
        if (!SvgIsSpace(c)) compact += c;
      ABytes = ROziVerav::Decode64ToBytes(compact);
    } else {
      ABytes = ROziVerav::URLDecode(payload);
    }
  } catch (const EVgException&) {
    return false;
  }
  return true;
}

// The bytes of a file the reference names inside the folder (or below it); false for anything else: an
// absolute path, an address with a scheme, a path that leaves the folder, a missing or oversized file.
bool FolderFileBytes(const std::filesystem::path& AFolder, std::string_view ARef, std::string& ABytes) {
  namespace fs = std::filesystem;
  if (AFolder.empty() || ARef.empty() || ARef.front() == '/' || ARef.front() == '\\') return false;
  const size_t colon = ARef.find(':');
  if (colon != std::string_view::npos && ARef.find('/') > colon) return false;  // a scheme: never fetched
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(AFolder, ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(folder / fs::path(std::string(ARef)), ec);
  if (ec) return false;
  const auto rel = file.lexically_relative(folder);
  if (rel.empty() || *rel.begin() == "..") return false;
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxImageFileSize || ec) return false;
  std::ifstream f(file, std::ios::binary);
  if (!f) return false;
  ABytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

namespace {
// The transforms of the enclosing g, text, tspan and textPath elements, innermost first, applied after M.
TVgGraphicsMatrix SvgThroughEnclosing(const TVgGraphicsSVGElement& AElement, TVgGraphicsMatrix M) {
  for (const TVgGraphicsSVGElement* p = AElement.Parent(); p != nullptr && IsTextContainer(p->Type()); p = p->Parent())
    if (p->HasMatrix()) M = M * p->Matrix();
  return M;
}
}  // namespace

TVgGraphicsMatrix SvgElementToPicture(const TVgGraphicsSVGElement& AElement) {
  return SvgThroughEnclosing(AElement, AElement.HasMatrix() ? AElement.Matrix() : TVgGraphicsMatrix::Identity());
}

TVgGraphicsSVGImport::TVgGraphicsSVGImport() {
  Clear();
}

TVgGraphicsSVGImport::~TVgGraphicsSVGImport() = default;

namespace {
TVgSVGRenderer& Renderer() {
  static TVgSVGRenderer r;
  return r;
}
}  // namespace

void SetSVGRenderer(TVgSVGRenderer ARenderer) {
  Renderer() = std::move(ARenderer);
}

std::unique_ptr<TVgBitmap> TVgGraphicsSVGImport::GenerateBitmap(float AWidth, float AHeight) {
  return Renderer().GenerateBitmap ? Renderer().GenerateBitmap(*this, AWidth, AHeight) : nullptr;
}

void TVgGraphicsSVGImport::Draw(ICanvas& ACanvas, const TRectF& ARect, bool ANative) {
  if (Renderer().Draw) Renderer().Draw(*this, ACanvas, ARect, ANative);
}

void TVgGraphicsSVGImport::Draw(TVgGraphics& AGraphics, const TRectF& ARect, bool ANative, bool ARecreateGraphics) {
  if (Renderer().DrawGraphics) Renderer().DrawGraphics(*this, AGraphics, ARect, ANative, ARecreateGraphics);
}

void TVgGraphicsSVGImport::Clear() {
  FElementClassList.clear();
  FElementPatternList.clear();
  FElementClipPathList.clear();
  FElementList.clear();
  FDefsList.clear();
  FMergedRules.clear();
  FRuleTexts.clear();
  FRuleSelectors.clear();
  FXML.reset();
  FMatrix = TVgGraphicsMatrix::Identity();
  FTextMatrix = TVgGraphicsMatrix::Identity();
  FTracked = {};
  FHasTracked = false;
  // Empty, not an inverted accumulator: a picture reads its width and height from this rectangle.
  SetViewRect({});
}

void TVgGraphicsSVGImport::LoadFromText(const std::string& AText) {
  Clear();
  // The parser leaves a reference to an entity of the document's own DTD as it stands, and the tree would keep
  // it as text ("&ns_svg;" for a namespace, "&red;" for a colour) and save it escaped: the values go in place
  // first.
  TSvgEntityText replaced;
  const bool hasEntities = SvgReplaceDeclaredEntities(AText, replaced);
  const std::string& text = hasEntities ? replaced.Text : AText;
  // Where a fault of the text stands in the document: the offset counts bytes of the text; lines and columns are
  // what a reader finds the fault by.
  const auto faultAt = [&](size_t AOffset, const std::string& AWhat) {
    if (hasEntities) AOffset = replaced.SourceOffset(AOffset);
    AOffset = std::min(AOffset, AText.size());
    const size_t line = 1 + static_cast<size_t>(std::count(AText.begin(), AText.begin() + AOffset, '\n'));
    const size_t lineStart = AText.rfind('\n', AOffset == 0 ? 0 : AOffset - 1);
    const size_t column = AOffset - (lineStart == std::string::npos || AOffset == 0 ? 0 : lineStart + 1) + 1;
    return EVgException("SVG document, line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                        AWhat);
  };
  // The parser would put a NUL in place of "&#0;" (cutting the text there) and the bytes of a surrogate for
  // "&#xD800;", none of them UTF-8: such a reference is refused.
  size_t refEnd = 0;
  if (const size_t ref = SvgReferenceToNoCharacter(text, refEnd); ref != std::string::npos)
    throw faultAt(ref, "\"" + text.substr(ref, refEnd - ref) + "\" is a reference to no character");
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      // White space alone is kept as text: inside a text element it is the space between two spans' words.
      // The declaration, instructions and comments stay in the tree where they stood: saving writes them back (a
      // licence in a comment is part of the file).
      doc->load_buffer(text.data(), text.size(),
                       pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata | pugi::parse_declaration |
                           pugi::parse_pi | pugi::parse_comments,
                       pugi::encoding_auto);
  if (!result) throw faultAt(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), result.description());
  // The tree holds the text as UTF-8 and is saved so, whatever encoding the file named.
  for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_declaration && n.attribute("encoding")) n.attribute("encoding").set_value("UTF-8");
  FXML = std::move(doc);
  const pugi::xml_node root = FXML->document_element();
  if (!root || std::string_view(root.name()) != "svg") return;

  // The candidate view rectangle: a viewBox of exactly four numbers, else width and height.
  bool hasCandidate = false;
  TRectF candidate;
  // A viewBox that is there but not four numbers (blanks too) gives none, and the size is not consulted.
  const std::string viewBox = root.attribute("viewBox").value();
  if (!viewBox.empty()) {
    std::vector<std::string_view> items;
    std::string_view s = viewBox;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
      if (i == s.size() || s[i] == ',' || SvgIsSpace(s[i])) {
        if (i > start) items.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    double v[4];
    if (items.size() == 4 && SvgTryNumber(items[0], v[0]) && SvgTryNumber(items[1], v[1]) &&
        SvgTryNumber(items[2], v[2]) && SvgTryNumber(items[3], v[3])) {
      candidate = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[0] + v[2]),
                   static_cast<float>(v[1] + v[3])};
      hasCandidate = true;
    }
  } else {
    const std::string w = root.attribute("width").value(), h = root.attribute("height").value();
    if (!w.empty() && !h.empty()) {
      candidate = {0, 0, SvgLength(w), SvgLength(h)};
      hasCandidate = true;
    }
  }

  ParseElements(FElementList, root, nullptr, true, 1);

  ResolveClassRules(FElementPatternList);
  ResolveClassRules(FElementClipPathList);
  ResolveClassRules(FElementClassList);
  ResolvePaintReferences(FElementList);
  for (TVgGraphicsSVGElement* p : FElementPatternList)
    for (TVgGraphicsSVGElement* q : FElementPatternList)
      if (!q->HRefID().empty() && q->HRefID() == p->ID()) q->SetHRefRef(p);

  SetViewRect(hasCandidate ? candidate : FHasTracked ? FTracked : TRectF{});
}

void TVgGraphicsSVGImport::ParseElements(TVgGraphicsSVGElementList& AList, const pugi::xml_node& ANode,
                                         TVgGraphicsSVGElement* AParent, bool ATrack, int ADepth) {
  if (ADepth > kMaxDepth) return;
  for (const pugi::xml_node& child : ANode.children()) {
    const TVgGraphicsSVGElementType type = SvgElementTypeOf(NodeName(child));
    if (type == etUnknown) continue;
    if (type == etTextSpanChild) {
      // Text counts inside text elements only. White space alone is kept: between two spans it is the space
      // between their words; how much of it shows is decided when the text is drawn.
      if (AParent == nullptr ||
          !(AParent->Type() == etText || AParent->Type() == etTextSpan || AParent->Type() == etTextPath))
        continue;
    }
    switch (type) {
      case etSwitch:
      case etUse:
        break;
      case etDefs:
        ParseElements(FDefsList, child, nullptr, false, ADepth + 1);
        break;
      case etStyle:
        ParseStyleRules(child);
        break;
      default:
        ParseElement(AList, child, type, AParent, ATrack, ADepth);
        break;
    }
  }
}

void TVgGraphicsSVGImport::ParseElement(TVgGraphicsSVGElementList& AList, const pugi::xml_node& ANode,
                                        TVgGraphicsSVGElementType AType, TVgGraphicsSVGElement* AParent, bool ATrack,
                                        int ADepth) {
  AList.push_back(std::make_unique<TVgGraphicsSVGElement>());
  TVgGraphicsSVGElement& e = *AList.back();
  e.SetType(AType);
  e.SetParent(AParent);
  if (const auto t = ANode.attribute("transform")) e.SetMatrix(SvgParseTransform(t.value()));
  if (const auto t = ANode.attribute("gradientTransform")) e.SetGradientMatrix(SvgParseTransform(t.value()));

  auto len = [&](const char* name) { return SvgLength(ANode.attribute(name).value()); };
  // Either kind of gradient may give the units to the gradients that link to it.
  const auto units = ANode.attribute("gradientUnits");
  const bool userSpace = std::string_view(units.value()) == "userSpaceOnUse";
  if (AType == etLinearGradient || AType == etRadialGradient) {
    e.SetUserSpaceUnits(userSpace);
    e.SetHasGradientUnits(units);
  }
  switch (AType) {
    case etCircle:
      e.SetX(len("cx")), e.SetY(len("cy")), e.SetRx(len("r")), e.SetRy(len("r"));
      break;
    case etEllipse:
      e.SetX(len("cx")), e.SetY(len("cy")), e.SetRx(len("rx")), e.SetRy(len("ry"));
      break;
    case etLine:
    case etLinearGradient:
      e.SetX(len("x1")), e.SetY(len("y1")), e.SetWidth(len("x2")), e.SetHeight(len("y2"));
      if (AType == etLinearGradient) {
        e.SetHasX(ANode.attribute("x1")), e.SetHasY(ANode.attribute("y1"));
        e.SetHasWidth(ANode.attribute("x2")), e.SetHasHeight(ANode.attribute("y2"));
      }
      break;
    case etRadialGradient: {
      // Percentages of the shape's bounds; a plain number there is a fraction of them. The units a gradient
      // draws in may come through its links: CXHasUnit (CYHasUnit) lets the drawing read the number again.
      auto percent = [&](const char* name) {
        const TVgSVGLength l = SvgParseLength(ANode.attribute(name).value());
        return l.Unit == TVgSVGUnit::None && !userSpace ? l.Value * 100 : l.Value;
      };
      auto hasUnit = [&](const char* name) {
        return SvgParseLength(ANode.attribute(name).value()).Unit != TVgSVGUnit::None;
      };
      if (ANode.attribute("cx")) e.SetCX(percent("cx")), e.SetHasCX(true), e.SetCXHasUnit(hasUnit("cx"));
      if (ANode.attribute("cy")) e.SetCY(percent("cy")), e.SetHasCY(true), e.SetCYHasUnit(hasUnit("cy"));
      break;
    }
    default: {
      e.SetX(len("x")), e.SetY(len("y")), e.SetWidth(len("width")), e.SetHeight(len("height"));
      e.SetHasX(!SvgTrim(ANode.attribute("x").value()).empty());
      e.SetHasY(!SvgTrim(ANode.attribute("y").value()).empty());
      const bool hasRx = ANode.attribute("rx"), hasRy = ANode.attribute("ry");
      float rx = len("rx"), ry = len("ry");
      if (AType == etRect) {
        // A rounded rectangle given one radius uses it for both; radii end at half the side.
        if (hasRx && !hasRy) ry = rx;
        if (hasRy && !hasRx) rx = ry;
        rx = std::min(rx, e.Width() / 2), ry = std::min(ry, e.Height() / 2);
      }
      e.SetRx(rx), e.SetRy(ry);
      break;
    }
  }

  // Presentation attributes first, the style attribute last: its declarations win.
  bool hasClass = false;
  for (const pugi::xml_attribute& a : ANode.attributes())
    if (std::string_view(a.name()) != "style") hasClass = e.ApplyDeclaration(a.name(), a.value()) || hasClass;
  hasClass = e.ApplyStyleAttribute(ANode.attribute("style").value()) || hasClass;
  if (hasClass && !IsPaintServer(AParent) &&
      std::find(FElementClassList.begin(), FElementClassList.end(), &e) == FElementClassList.end())
    FElementClassList.push_back(&e);

  switch (AType) {
    case etContainer:
    case etClipPath:
    case etLinearGradient:
    case etRadialGradient:
    case etPattern:
      ParseElements(e.Elements(), ANode, &e, ATrack && AType == etContainer, ADepth + 1);
      if (AType == etClipPath)
        FElementClipPathList.push_back(&e);
      else if (AType != etContainer)
        FElementPatternList.push_back(&e);
      break;
    case etRect:
    case etImage:
      if (AType == etImage) LoadImage(e, ANode);
      if (ATrack) AddBounds(e, {e.X(), e.Y(), e.X() + e.Width(), e.Y() + e.Height()});
      break;
    case etLine:
      if (ATrack)
        AddBounds(e, {std::min(e.X(), e.Width()), std::min(e.Y(), e.Height()), std::max(e.X(), e.Width()),
                      std::max(e.Y(), e.Height())});
      break;
    case etCircle:
    case etEllipse:
      if (ATrack) AddBounds(e, {e.X() - e.Rx(), e.Y() - e.Ry(), e.X() + e.Rx(), e.Y() + e.Ry()});
      break;
    case etPolyline:
    case etPolygon: {
      size_t stopped = 0;
      const std::string_view text = ANode.attribute("points").value();
      const auto tokens = SvgTokenizeNumbers(text, &stopped);
      std::vector<float> v;
      bool ok = stopped == text.size() && tokens.size() % 2 == 0;
      for (size_t i = 0; ok && i < tokens.size(); ++i) {
        double d;
        ok = SvgTryNumber(tokens[i], d);
        v.push_back(static_cast<float>(d));
      }
      // A list in error (an odd count, something not a number) gives no path.
      if (!ok || v.empty()) break;
      auto path = std::make_unique<TVgGraphicsPath>();
      path->MoveTo({v[0], v[1]});
      for (size_t i = 2; i < v.size(); i += 2) path->LineTo({v[i], v[i + 1]});
      if (AType == etPolygon) path->ClosePath();
      if (ATrack) AddPathBounds(e, *path);
      e.Paths().push_back(std::move(path));
      break;
    }
    case etPath:
      SvgParsePathData(ANode.attribute("d").value(), e.Paths());
      if (ATrack)
        for (const auto& p : e.Paths())
          if (p->Count() > 0) AddPathBounds(e, *p);
      break;
    case etText:
    case etTextSpan:
    case etTextSpanChild:
    case etTextPath: {
      if (ANode.type() != pugi::node_element) {
        e.SetText(ANode.value());
        break;
      }
      // Comments and instructions beside a text's only text leave it the text's own.
      pugi::xml_node only;
      bool single = true;
      for (const pugi::xml_node& c : ANode.children())
        if (c.type() != pugi::node_comment && c.type() != pugi::node_pi) {
          single = !only;
          if (!single) break;
          only = c;
        }
      if (AType == etText && single && only && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata)) {
        e.SetText(only.value());
        break;
      }
      ParseElements(e.Elements(), ANode, &e, ATrack, ADepth + 1);
      break;
    }
    default:
      break;
  }
}

namespace {

// One compound of a selector ("rect", "#k", ".a", "g.b#k", "*"); false for what it cannot read.
bool SvgImportRuleCompound(std::string_view AText, TVgGraphicsSVGImport::TRuleCompound& ACompound, int& ASpecificity) {
  if (AText.empty()) return false;
  size_t i = 0;
  const auto name = [&]() {
    const size_t from = i;
    while (i < AText.size() && (std::isalnum(static_cast<unsigned char>(AText[i])) || AText[i] == '-' ||
                                AText[i] == '_' || static_cast<unsigned char>(AText[i]) >= 0x80))
      ++i;
    return std::string(AText.substr(from, i - from));
  };
  if (AText[0] == '*') {
    ++i;
  } else if (AText[0] != '.' && AText[0] != '#') {
    ACompound.Type = name();
    if (ACompound.Type.empty()) return false;
    ASpecificity += 1;
  }
  while (i < AText.size()) {
    const char c = AText[i++];
    const std::string n = name();
    if (n.empty()) return false;
    if (c == '.') {
      ACompound.Classes.push_back(n);
      ASpecificity += 100;
    } else if (c == '#' && ACompound.ID.empty()) {
      ACompound.ID = n;
      ASpecificity += 10000;
    } else {
      return false;
    }
  }
  return true;
}

bool SvgImportIsSelectorSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The selector whose last compound names exactly one class; false for any other (attribute selectors,
// pseudo-classes, sibling combinators, several classes on the element itself).
bool SvgImportRuleSelector(std::string_view AText, TVgGraphicsSVGImport::TRuleSelector& ASelector) {
  std::vector<TVgGraphicsSVGImport::TRuleCompound> compounds;
  std::vector<bool> childOf;
  size_t i = 0;
  while (i < AText.size()) {
    while (i < AText.size() && SvgImportIsSelectorSpace(AText[i])) ++i;
    if (i < AText.size() && AText[i] == '>') {
      if (compounds.empty() || childOf.back()) return false;
      childOf.back() = true;
      ++i;
      continue;
    }
    if (i >= AText.size()) break;
    const size_t from = i;
    while (i < AText.size() && !SvgImportIsSelectorSpace(AText[i]) && AText[i] != '>') ++i;
    TVgGraphicsSVGImport::TRuleCompound compound;
    if (!SvgImportRuleCompound(AText.substr(from, i - from), compound, ASelector.Specificity)) return false;
    compounds.push_back(std::move(compound));
    childOf.push_back(false);
  }
  if (compounds.empty() || childOf.back() || compounds.back().Classes.size() != 1) return false;
  ASelector.Subject = std::move(compounds.back());
  compounds.pop_back();
  childOf.pop_back();
  ASelector.Ancestors = std::move(compounds);
  ASelector.ChildOf = std::move(childOf);
  return true;
}

// The names of an element's class attribute.
std::vector<std::string_view> SvgImportClassNames(std::string_view AList) {
  std::vector<std::string_view> names;
  for (size_t i = 0; i < AList.size();) {
    size_t end = i;
    while (end < AList.size() && !SvgIsSpace(AList[end])) ++end;
    if (end > i) names.push_back(AList.substr(i, end - i));
    i = end + 1;
  }
  return names;
}

// Whether the element (nullptr: the document's root "svg") is what the compound describes.
bool SvgImportCompoundMatches(const TVgGraphicsSVGImport::TRuleCompound& ACompound, const TVgGraphicsSVGElement* e) {
  if (e == nullptr)
    return (ACompound.Type.empty() || ACompound.Type == "svg") && ACompound.ID.empty() && ACompound.Classes.empty();
  if (!ACompound.Type.empty()) {
    const TVgGraphicsSVGElementType type = SvgElementTypeOf(ACompound.Type);
    if (type == etUnknown || type != e->Type()) return false;
  }
  if (!ACompound.ID.empty() && ACompound.ID != e->ID()) return false;
  if (ACompound.Classes.empty()) return true;
  const std::vector<std::string_view> names = SvgImportClassNames(e->ClassRefID());
  for (const std::string& c : ACompound.Classes)
    if (std::find(names.begin(), names.end(), c) == names.end()) return false;
  return true;
}

// Whether the ancestors up to index K of the selector stand around the element, outward from it.
bool SvgImportAncestorsMatch(const TVgGraphicsSVGImport::TRuleSelector& ASelector, size_t K,
                             const TVgGraphicsSVGElement* AChild) {
  for (const TVgGraphicsSVGElement* p = AChild->Parent();; p = p->Parent()) {
    if (SvgImportCompoundMatches(ASelector.Ancestors[K], p) &&
        (K == 0 || (p != nullptr && SvgImportAncestorsMatch(ASelector, K - 1, p))))
      return true;
    if (ASelector.ChildOf[K] || p == nullptr) return false;
  }
}

}  // namespace

bool TVgGraphicsSVGImport::RuleMatches(const TVgGraphicsSVGElement* ARule,
                                       const TVgGraphicsSVGElement* AElement) const {
  const auto it = FRuleSelectors.find(ARule);
  if (it == FRuleSelectors.end()) return false;
  const TRuleSelector& s = it->second;
  if (!SvgImportCompoundMatches(s.Subject, AElement)) return false;
  return s.Ancestors.empty() || SvgImportAncestorsMatch(s, s.Ancestors.size() - 1, AElement);
}

void TVgGraphicsSVGImport::ParseStyleRules(const pugi::xml_node& ANode) {
  std::string css = TextContent(ANode);
  // Comments go first: they may hold braces.
  for (size_t open = css.find("/*"); open != std::string::npos; open = css.find("/*", open)) {
    const size_t close = css.find("*/", open + 2);
    css.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  std::string_view s = css;
  while (true) {
    const size_t open = s.find('{');
    if (open == std::string_view::npos) break;
    const size_t close = s.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view selectors = s.substr(0, open), body = s.substr(open + 1, close - open - 1);
    s.remove_prefix(close + 1);
    // Only selectors that end in one class are understood; each of a selector list gets its own rule. A type or
    // id joined to the class ("rect.a") and the elements it must stand in ("svg .a", "#k > .a") narrow it.
    size_t start = 0;
    for (size_t i = 0; i <= selectors.size(); ++i) {
      if (i < selectors.size() && selectors[i] != ',') continue;
      const std::string_view item = SvgTrim(selectors.substr(start, i - start));
      start = i + 1;
      TRuleSelector selector;
      if (!SvgImportRuleSelector(item, selector)) continue;
      FDefsList.push_back(std::make_unique<TVgGraphicsSVGElement>());
      TVgGraphicsSVGElement& rule = *FDefsList.back();
      rule.SetType(etStyle);
      rule.SetClassRefID(selector.Subject.Classes.front());
      rule.ApplyStyle(body);
      FRuleTexts[&rule] = std::string(body);
      FRuleSelectors[&rule] = std::move(selector);
    }
  }
}

void TVgGraphicsSVGImport::LoadImage(TVgGraphicsSVGElement& AElement, const pugi::xml_node& ANode) {
  pugi::xml_attribute ref = ANode.attribute("xlink:href");
  if (!ref) ref = ANode.attribute("href");
  const std::string_view value = SvgTrim(ref.value());
  std::string bytes;
  const bool found =
      StartsWithNoCase(value, "data:") ? DataURIBytes(value, bytes) : FolderFileBytes(BaseFolder(), value, bytes);
  if (!found || bytes.empty()) return;
  try {
    std::istringstream in(bytes);
    AElement.Bitmap().LoadFromStream(in);
    if (AElement.Bitmap().IsEmptyPicture()) AElement.ClearBitmap();
  } catch (...) {
    // A picture no format can read is left out; the rest of the document loads.
    AElement.ClearBitmap();
  }
}

void TVgGraphicsSVGImport::AddPathBounds(const TVgGraphicsSVGElement& AElement, const TVgGraphicsPath& APath) {
  if (!AElement.HasMatrix()) {
    AddBounds(AElement, APath.GetBounds());
    return;
  }
  TVgGraphicsPath moved;
  moved.AddPath(APath);
  moved.ApplyMatrix(AElement.Matrix());
  AddBounds(AElement, moved.GetBounds(), true);
}

void TVgGraphicsSVGImport::AddBounds(const TVgGraphicsSVGElement& AElement, const TRectF& ARect,
                                     bool AOwnTransformApplied) {
  const TRectF b =
      TransformedBounds(ARect, AOwnTransformApplied ? SvgThroughEnclosing(AElement, TVgGraphicsMatrix::Identity())
                                                    : SvgElementToPicture(AElement));
  if (!FHasTracked) {
    FTracked = b;
    FHasTracked = true;
    return;
  }
  FTracked.Left = std::min(FTracked.Left, b.Left), FTracked.Top = std::min(FTracked.Top, b.Top);
  FTracked.Right = std::max(FTracked.Right, b.Right), FTracked.Bottom = std::max(FTracked.Bottom, b.Bottom);
}

void TVgGraphicsSVGImport::ApplyClassRule(TVgGraphicsSVGElement* P, TVgGraphicsSVGElement* Q) {
  if (!Q->ClipPathRefID().empty()) {
    // The clip shape only cuts the element: the shape's own class rule paints neither the element nor what it
    // holds (a group clipped to a rectangle drawn with "fill:none" keeps its children's paint). Whatever else
    // the element's rule gives is the element's, its paint references resolved as those of any rule.
    for (const auto& r : FDefsList)
      if (r->ID() == Q->ClipPathRefID() && r->HasElements() && !r->Elements().empty())
        P->SetClipPathRef(r->Elements().back().get());
  }
  if (Q->URLRefID().empty()) {
    P->SetClassRef(Q);
    return;
  }
  // The rule keeps one reference, the paint written last; that one's gradient or pattern is bound here.
  for (const auto& r : FDefsList)
    if (r->ID() == Q->URLRefID()) {
      if (IsGradient(r.get())) {
        // The rule stays the element's style source, so that the drawing knows whether its fill or its stroke
        // names the gradient, and it keeps the gradient itself for the children of a group it paints.
        P->SetPatternRef(r.get());
        Q->SetPatternRef(r.get());
      } else if (r->HasElements() && !r->Elements().empty()) {
        P->SetClassRef(r->Elements().back()->ClassRef());
        return;
      }
    }
  // The fill and the stroke are each looked up by their own name: a paint that names nothing paints nothing
  // from the rule, the property counts as not given there (the element's own paint or its parents' decides),
  // while the rule's other paint and other declarations stay the element's.
  const bool fill = NamesNothing(Q->FillColorValue()), stroke = NamesNothing(Q->StrokeColorValue());
  P->SetClassRef(fill || stroke ? WithoutUnresolvedPaint(Q, fill, stroke) : Q);
}

bool TVgGraphicsSVGImport::NamesNothing(const std::string& APaint) const {
  if (APaint.rfind("url(", 0) != 0) return false;
  const std::string id = SvgParsePaint(APaint).URL;
  if (PaintNamed(id) != nullptr) return false;
  for (const auto& r : FDefsList)
    if (r->ID() == id && (IsGradient(r.get()) || (r->HasElements() && !r->Elements().empty()))) return false;
  return true;
}

TVgGraphicsSVGElement* TVgGraphicsSVGImport::WithoutUnresolvedPaint(TVgGraphicsSVGElement* Q, bool AFill,
                                                                     bool AStroke) {
  std::unique_ptr<TVgGraphicsSVGElement>& rule =
      FMergedRules["unresolved " + std::string(AFill ? "fill " : "") + std::string(AStroke ? "stroke " : "") +
                   std::to_string(reinterpret_cast<std::uintptr_t>(Q))];
  if (!rule) {
    rule = std::make_unique<TVgGraphicsSVGElement>();
    rule->SetType(etStyle);
    rule->SetClassRefID(Q->ClassRefID());
    rule->ApplyStyle(FRuleTexts[Q]);
    rule->SetPatternRef(Q->PatternRef());
    if (AFill) rule->ForgetProperty("fill");
    if (AStroke) rule->ForgetProperty("stroke");
  }
  return rule.get();
}

void TVgGraphicsSVGImport::ResolveClassRules(TVgGraphicsSVGElementClassList& AList) {
  if (FDefsList.empty()) return;
  for (TVgGraphicsSVGElement* P : AList) {
    std::vector<TVgGraphicsSVGElement*> rules;
    for (const auto& q : FDefsList) {
      TVgGraphicsSVGElement* Q = q.get();
      if (!Q->ClassRefID().empty() && RuleMatches(Q, P)) {
        rules.push_back(Q);
        continue;
      }
      if (rules.empty() && !P->ID().empty() && (Q->URLRefID() == P->ID() || Q->ClipPathRefID() == P->ID())) {
        if (P->HasElements() && !P->Elements().empty()) {
          TVgGraphicsSVGElementClassList children;
          for (const auto& c : P->Elements()) children.push_back(c.get());
          ResolveClassRules(children);
        }
        break;
      }
    }
    if (rules.empty()) continue;
    if (rules.size() == 1) {
      ApplyClassRule(P, rules.front());
      continue;
    }
    // Several rules: one made of their declarations, the more specific selector's after the less specific one's
    // and otherwise in the order of the sheet, so that the rule that decides a property both give comes last;
    // elements the same rules apply to share it.
    std::stable_sort(rules.begin(), rules.end(), [&](const TVgGraphicsSVGElement* a, const TVgGraphicsSVGElement* b) {
      return FRuleSelectors[a].Specificity < FRuleSelectors[b].Specificity;
    });
    std::string key;
    for (const TVgGraphicsSVGElement* rule : rules) key += std::to_string(reinterpret_cast<std::uintptr_t>(rule)) + ' ';
    std::unique_ptr<TVgGraphicsSVGElement>& merged = FMergedRules[key];
    if (!merged) {
      merged = std::make_unique<TVgGraphicsSVGElement>();
      merged->SetType(etStyle);
      merged->SetClassRefID(P->ClassRefID());
      std::string& text = FRuleTexts[merged.get()];
      for (const TVgGraphicsSVGElement* rule : rules) text += FRuleTexts[rule] + ';';
      merged->ApplyStyle(text);
    }
    ApplyClassRule(P, merged.get());
  }
}

TVgGraphicsSVGElement* TVgGraphicsSVGImport::PaintNamed(std::string_view AID) const {
  if (AID.empty()) return nullptr;
  for (auto it = FElementPatternList.rbegin(); it != FElementPatternList.rend(); ++it)
    if ((*it)->ID() == AID) return *it;
  return nullptr;
}

void TVgGraphicsSVGImport::ResolvePaintReferences(TVgGraphicsSVGElementList& AList) {
  for (const auto& e : AList) {
    if (TVgGraphicsSVGElement* paint = PaintNamed(e->URLRefID())) e->SetPatternRef(paint);
    if (e->HasElements()) ResolvePaintReferences(e->Elements());
  }
}

void TVgGraphicsSVGImport::LoadFromFile(const std::filesystem::path& AFile) {
  std::ifstream f(AFile, std::ios::binary);
  if (!f) throw EVgException("Cannot open file \"" + AFile.string() + "\"");
  SetBaseFolder(std::filesystem::absolute(AFile).parent_path());
  LoadFromStream(f);
}

void TVgGraphicsSVGImport::LoadFromStream(std::istream& AStream) {
  AStream.clear();
  AStream.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  LoadFromText(bytes);
}

namespace {

// Whether the document nests deeper than `limit` (pugixml walks the tree without recursion).
bool NestsDeeperThan(pugi::xml_document& doc, int limit) {
  struct Walker : pugi::xml_tree_walker {
    int Limit = 0;
    bool Deeper = false;
    bool for_each(pugi::xml_node&) override {
      Deeper = depth() > Limit;
      return !Deeper;
    }
  } walker;
  walker.Limit = limit;
  doc.traverse(walker);
  return walker.Deeper;
}

// Inside a text element white space between elements is part of the text. An empty text before each element
// there that follows no text, and after the last, keeps the indented writer from putting a line break and an
// indent between them, which would read back as a space between their words.
void KeepTextContentUnindented(pugi::xml_document& doc) {
  struct Walker : pugi::xml_tree_walker {
    std::vector<pugi::xml_node> InText;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() != pugi::node_element) return true;
      for (pugi::xml_node e = n; e; e = e.parent())
        if (std::string_view(e.name()) == "text") {
          InText.push_back(n);
          break;
        }
      return true;
    }
  } walker;
  doc.traverse(walker);
  const auto isText = [](const pugi::xml_node& n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
  };
  for (pugi::xml_node& e : walker.InText) {
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && !isText(c.previous_sibling())) e.insert_child_before(pugi::node_pcdata, c);
    if (e.last_child() && !isText(e.last_child())) e.append_child(pugi::node_pcdata);
  }
}

}  // namespace

void TVgGraphicsSVGImport::SaveToStream(std::ostream& AStream) {
  if (!FXML) return;
  // Indented, one level per nesting level, as long as that stays readable; a document nesting deeper is
  // written without indentation, so the text grows with the document rather than with the square of its depth.
  constexpr int kIndentedDepth = 32;
  if (NestsDeeperThan(*FXML, kIndentedDepth)) {
    FXML->save(AStream, "", pugi::format_raw);
  } else {
    KeepTextContentUnindented(*FXML);
    FXML->save(AStream, "  ");
  }
}

void TVgGraphicsSVGImport::SaveToFile(const std::filesystem::path& AFile) {
  std::ofstream f(AFile, std::ios::binary | std::ios::trunc);
  if (!f) throw EVgException("Cannot create file \"" + AFile.string() + "\"");
  SaveToStream(f);
}

void InstallSVGImport() {
  using E = TVgGraphicsSVGElement;
  RegisterVgClass<E>("TVgGraphicsSVGElement", "TPersistent")
      .Enumeration("Type", "TVgGraphicsSVGElementType",
                   {"etContainer",      "etSwitch",   "etDefs",          "etUse",      "etRect",     "etLine",
                    "etPolyline",       "etPolygon",  "etCircle",        "etEllipse",  "etPath",     "etImage",
                    "etText",           "etTextSpan", "etTextSpanChild", "etTextPath", "etClipPath", "etLinearGradient",
                    "etRadialGradient", "etStyle",    "etStop",          "etPattern",  "etUnknown"},
                   &E::Type, &E::SetType)
      .Float("Width", "Single", &E::Width, &E::SetWidth)
      .Float("X", "Single", &E::X, &E::SetX)
      .Float("Y", "Single", &E::Y, &E::SetY)
      .Float("Height", "Single", &E::Height, &E::SetHeight)
      .Float("Rx", "Single", &E::Rx, &E::SetRx)
      .Float("Ry", "Single", &E::Ry, &E::SetRy)
      .Color("FillColor", "TColor", &E::FillColor, &E::SetFillColor)
      .Color("StrokeColor", "TColor", &E::StrokeColor, &E::SetStrokeColor)
      .String("FillColorValue", &E::FillColorValue, &E::SetFillColorValue)
      .String("StrokeColorValue", &E::StrokeColorValue, &E::SetStrokeColorValue)
      .Float("StrokeWidth", "Single", &E::StrokeWidth, &E::SetStrokeWidth)
      .String("StrokeWidthValue", &E::StrokeWidthValue, &E::SetStrokeWidthValue)
      .String("OpacityValue", &E::OpacityValue, &E::SetOpacityValue)
      .String("OffsetValue", &E::OffsetValue, &E::SetOffsetValue)
      .Float("Offset", "Single", &E::Offset, &E::SetOffset)
      .String("StopColorValue", &E::StopColorValue, &E::SetStopColorValue)
      .Color("StopColor", "TColor", &E::StopColor, &E::SetStopColor)
      .String("StopOpacityValue", &E::StopOpacityValue, &E::SetStopOpacityValue)
      .Float("StopOpacity", "Single", &E::StopOpacity, &E::SetStopOpacity)
      .Float("Opacity", "Single", &E::Opacity, &E::SetOpacity)
      .Float("FillOpacity", "Single", &E::FillOpacity, &E::SetFillOpacity)
      .Float("StrokeOpacity", "Single", &E::StrokeOpacity, &E::SetStrokeOpacity)
      .String("ID", &E::ID, &E::SetID)
      .String("ClassRefID", &E::ClassRefID, &E::SetClassRefID)
      .String("HRefID", &E::HRefID, &E::SetHRefID)
      .String("URLRefID", &E::URLRefID, &E::SetURLRefID)
      .String("ClipPathRefID", &E::ClipPathRefID, &E::SetClipPathRefID)
      .String("FontFamily", &E::FontFamily, &E::SetFontFamily)
      .String("FontSizeValue", &E::FontSizeValue, &E::SetFontSizeValue)
      .Float("FontSize", "Single", &E::FontSize, &E::SetFontSize)
      .Set("FontStyle", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &E::FontStyle,
           &E::SetFontStyle)
      .String("Text", &E::Text, &E::SetText)
      .String("DisplayValue", &E::DisplayValue, &E::SetDisplayValue)
      .String("PreserveAspectRatioValue", &E::PreserveAspectRatioValue, &E::SetPreserveAspectRatioValue)
      .Enumeration("PreserveAspectRatio", "TVgGraphicsSVGElementPreserveAspectRatio", {"parNone", "parOther"},
                   &E::PreserveAspectRatio, &E::SetPreserveAspectRatio)
      .Float("FR", "Single", &E::FR, &E::SetFR)
      .Float("CX", "Single", &E::CX, &E::SetCX)
      .Float("CY", "Single", &E::CY, &E::SetCY)
      .Float("FX", "Single", &E::FX, &E::SetFX)
      .Float("FY", "Single", &E::FY, &E::SetFY)
      .Boolean("HasCX", &E::HasCX, &E::SetHasCX)
      .Boolean("HasCY", &E::HasCY, &E::SetHasCY)
      // What the import found written, which decides what a linked gradient takes from the gradients it links
      // to and which units it draws in.
      .Boolean("HasX", &E::HasX, &E::SetHasX)
      .Boolean("HasY", &E::HasY, &E::SetHasY)
      .Boolean("HasWidth", &E::HasWidth, &E::SetHasWidth)
      .Boolean("HasHeight", &E::HasHeight, &E::SetHasHeight)
      .Boolean("UserSpaceUnits", &E::UserSpaceUnits, &E::SetUserSpaceUnits)
      .Boolean("HasGradientUnits", &E::HasGradientUnits, &E::SetHasGradientUnits)
      .Boolean("CXHasUnit", &E::CXHasUnit, &E::SetCXHasUnit)
      .Boolean("CYHasUnit", &E::CYHasUnit, &E::SetCYHasUnit)
      .String("FillOpacityValue", &E::FillOpacityValue, &E::SetFillOpacityValue)
      .String("StrokeOpacityValue", &E::StrokeOpacityValue, &E::SetStrokeOpacityValue);
  RegisterVgClass<TVgGraphicsSVGImport>("TVgGraphicsSVGImport", "TVgSVGImport");
  SetSVGImportFactory([] { return std::unique_ptr<TVgSVGImport>(std::make_unique<TVgGraphicsSVGImport>()); });
}

}  // namespace tidewell
