#include "graphics/svg/svg_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/svg/svg_values.h"

namespace tidewell {

namespace {

constexpr double kRenderPi = 3.14159265358979323846;

bool IsGradientElement(const TVgGraphicsSVGElement* e) {
  return e != nullptr && (e->Type() == etLinearGradient || e->Type() == etRadialGradient);
}

bool HasStops(const TVgGraphicsSVGElement* e) {
  for (const auto& c : e->Elements())
    if (c->Type() == etStop) return true;
  return false;
}

// The element whose text of the given property decides for E drawn with the style source S (E's class rule, or
// E itself). At each level, from E up through its parents, the level's style attribute decides when it gives
// the property (also "inherit", which leaves the level's text "default" and so goes on to the parent), then the
// level's class rule when it gives it (its "inherit" likewise goes on to the parent, past the level's own
// attributes), then the level's presentation attribute; the first that gives one decides. A rule that gives only
// the stroke thus leaves the element's own fill and its parents' (else the shape would be drawn black), and a
// group's rule reaches its children as the group's own attributes do. With nothing anywhere: the top element, or
// its rule that says "inherit", whose text is "default".
template <class F>
const TVgGraphicsSVGElement& Decides(const TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S,
                                     std::string_view AProperty, F AText) {
  const TVgGraphicsSVGElement* e = &E;
  const TVgGraphicsSVGElement* rule = &S;
  for (;;) {
    const bool ruleDecides = rule != nullptr && !e->StyleAttributeGives(AProperty);
    if (ruleDecides && AText(*rule) != "default") return *rule;
    if (ruleDecides && rule->GivesInherit(AProperty)) {
      if (e->Parent() == nullptr) return *rule;
    } else if (AText(*e) != "default" || e->Parent() == nullptr) {
      return *e;
    }
    e = e->Parent();
    rule = e->ClassRef();
  }
}

const std::string& FillText(const TVgGraphicsSVGElement& e) {
  return e.FillColorValue();
}

// The gradient the fill of F names; nullptr when it names none. F has one paint reference for its fill and its
// stroke, the one written last: when the stroke names another gradient, the fill's is found by its own id.
const TVgGraphicsSVGElement* FillGradient(const TVgGraphicsSVGImport& AImport, const TVgGraphicsSVGElement& F) {
  if (F.FillColorValue().rfind("url(", 0) != 0) return nullptr;
  const std::string id = SvgParsePaint(F.FillColorValue()).URL;
  const TVgGraphicsSVGElement* paint =
      F.PatternRef() != nullptr && F.PatternRef()->ID() == id ? F.PatternRef() : AImport.PaintNamed(id);
  return IsGradientElement(paint) ? paint : nullptr;
}

// Text takes its fill from the parents as shapes do: the colour of the nearest element that gives a paint; none
// when that paint is "none" or "transparent"; black when no element gives one. (Its own colour alone would
// draw the text of a coloured group in black, and text whose fill is "inherit" not at all.)
TColor TextColor(const TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S) {
  const TVgGraphicsSVGElement& f = Decides(E, S, "fill", FillText);
  if (f.HasFillColor()) return f.FillColor();
  return f.FillColorValue() == "default" ? 0 : -1;
}

// The share of a paint that shows as its fill-opacity or stroke-opacity gives it (from the element, its rule or
// its parents): 1 when none gives one, held within 0 and 1.
float PaintOpacity(const TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S, std::string_view AProperty,
                   const std::string& (TVgGraphicsSVGElement::*AText)() const,
                   float (TVgGraphicsSVGElement::*AValue)() const) {
  const TVgGraphicsSVGElement& o =
      Decides(E, S, AProperty, [AText](const TVgGraphicsSVGElement& e) -> const std::string& { return (e.*AText)(); });
  return (o.*AText)() == "default" ? 1.0f : std::clamp((o.*AValue)(), 0.0f, 1.0f);
}

// The opacity one element gives itself, held within 0 and 1; 1 when it gives none. As for the paint, its style
// attribute decides first, then its class rule ARule, then its own attribute; "inherit" takes its parent's.
float OwnOpacity(const TVgGraphicsSVGElement& e, const TVgGraphicsSVGElement* ARule) {
  const bool ruleDecides = ARule != nullptr && !e.StyleAttributeGives("opacity");
  const TVgGraphicsSVGElement* from = nullptr;
  bool inherit = false;
  if (ruleDecides && ARule->HasOpacity())
    from = ARule;
  else if (ruleDecides && ARule->GivesInherit("opacity"))
    inherit = true;
  else if (e.HasOpacity())
    from = &e;
  else
    inherit = e.GivesInherit("opacity");
  if (from != nullptr) return std::clamp(from->Opacity(), 0.0f, 1.0f);
  return inherit && e.Parent() != nullptr ? OwnOpacity(*e.Parent(), e.Parent()->ClassRef()) : 1.0f;
}

// How much of E (drawn with the style source S) shows: its own opacity times that of every element around it. A
// group's opacity thus dims all it holds, and an element's own cannot undo it (opacity 1 inside a group of 0.5
// shows half, and nothing inside a group of 0 shows).
float ShownOpacity(const TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S) {
  float opacity = OwnOpacity(E, &S == &E ? nullptr : &S);
  for (const TVgGraphicsSVGElement* e = E.Parent(); e != nullptr && opacity > 0; e = e->Parent())
    opacity *= OwnOpacity(*e, e->ClassRef());
  return opacity;
}

// Whether E is left out of the drawing (display none). As for paint, its class rule decides only when it gives a
// display and E's style attribute does not; else E's own display does.
bool IsHidden(const TVgGraphicsSVGElement& E) {
  const TVgGraphicsSVGElement& S = E.ClassRef() != nullptr ? *E.ClassRef() : E;
  return (S.DisplayValue().empty() || E.StyleAttributeGives("display") ? E : S).DisplayValue() == "none";
}

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of each element of a text element that has text, its white space taken as readers of SVG take it:
// line breaks and tabs are spaces, a run of them is one space, and a space is dropped where the text before it
// (in this element or an earlier one) ends in one, at the start of the text element and at its end. A pretty-
// printed text thus draws its letters alone, and "H <tspan>N</tspan>" keeps the one space between them. A span
// that is not shown is not on the line: its white space swallows none after it.
void CollapseWhiteSpace(const TVgGraphicsSVGElement& AText,
                        std::unordered_map<const TVgGraphicsSVGElement*, std::string>& ATexts) {
  std::vector<std::string*> order;
  bool afterSpace = true;  // nothing before, or a space: a space here would be dropped
  const auto visit = [&](const auto& self, const TVgGraphicsSVGElement& e) -> void {
    if (IsHidden(e)) return;
    if (!e.Text().empty()) {
      std::string& text = ATexts[&e];  // the map's values stay where they are as it grows
      text.clear();
      for (const char c : e.Text()) {
        const bool space = IsXmlSpace(c);
        if (!(space && afterSpace)) text += space ? ' ' : c;
        afterSpace = space;
      }
      order.push_back(&text);
    }
    for (const auto& child : e.Elements()) self(self, *child);
  };
  visit(visit, AText);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if ((*it)->empty()) continue;
    if ((*it)->back() == ' ') (*it)->pop_back();
    break;
  }
}

TColor Overridden(const TVgSVGImport& AImport, TColor AColor, TColor ACustom) {
  if (AImport.GrayScale()) return SvgGrayColor(AColor);
  if (AImport.TintColor() != -1) return SvgTintColor(AColor, AImport.TintColor());
  if (ACustom != -1) return ACustom;
  return AColor;
}

// AOpacity: the share of the gradient that shows; its stops carry it, as the fill's own opacity does not reach
// a gradient of stops.
// What a gradient draws with, each taken from the nearest gradient along its links (itself first) that gives
// it; nullptr where none does.
struct TGradientSources {
  const TVgGraphicsSVGElement* Stops = nullptr;
  const TVgGraphicsSVGElement* Units = nullptr;
  const TVgGraphicsSVGElement* CX = nullptr;
  const TVgGraphicsSVGElement* CY = nullptr;
  const TVgGraphicsSVGElement* X1 = nullptr;
  const TVgGraphicsSVGElement* Y1 = nullptr;
  const TVgGraphicsSVGElement* X2 = nullptr;
  const TVgGraphicsSVGElement* Y2 = nullptr;
};

// A gradient that links to another keeps its own kind: it takes the stops of the nearest gradient along its links
// that has some when it has none of its own, the units of the nearest one that writes gradientUnits, and each
// coordinate it does not write (cx, cy; x1, y1, x2, y2 one by one) from the nearest one of its own kind that
// writes it. (Drawing
// programs link every radial gradient to a linear one that only holds the stops, and link again to that.) Links
// that come back end the chain; the walk ends once everything is found, and visits each gradient once, so a long
// chain costs its length.
TGradientSources GradientSources(const TVgGraphicsSVGElement& ARef) {
  TGradientSources r;
  const bool radial = ARef.Type() == etRadialGradient;
  const auto take = [](const TVgGraphicsSVGElement*& ASlot, const TVgGraphicsSVGElement* g, bool AGives) {
    if (ASlot == nullptr && AGives) ASlot = g;
  };
  std::unordered_set<const TVgGraphicsSVGElement*> seen;
  for (const TVgGraphicsSVGElement* g = &ARef; g != nullptr && seen.insert(g).second; g = g->HRefRef()) {
    take(r.Stops, g, HasStops(g));
    take(r.Units, g, g->HasGradientUnits());
    if (g->Type() == ARef.Type()) {
      if (radial) {
        take(r.CX, g, g->HasCX());
        take(r.CY, g, g->HasCY());
      } else {
        take(r.X1, g, g->HasX());
        take(r.Y1, g, g->HasY());
        take(r.X2, g, g->HasWidth());
        take(r.Y2, g, g->HasHeight());
      }
    }
    const bool geometry = radial ? r.Units && r.CX && r.CY : r.X1 && r.Y1 && r.X2 && r.Y2;
    if (r.Stops != nullptr && geometry) break;
  }
  return r;
}

// A centre coordinate as a number of the units the gradient draws in: percent of the bounds, or user space. A
// plain number was read in its own gradient's units (times 100 there when those are the bounds); one written
// with a unit is the same number in either.
float CentreIn(bool AUserSpace, const TVgGraphicsSVGElement& AFrom, float AValue, bool AHasUnit) {
  if (AHasUnit || AFrom.UserSpaceUnits() == AUserSpace) return AValue;
  return AUserSpace ? AValue / 100 : AValue * 100;
}

// AOpacity: the share of the gradient that shows; its stops carry it, as the fill's own opacity does not reach
// a gradient of stops.
void ApplyGradient(TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& ARef, const TVgGraphicsMatrix& M,
                   float AOpacity, TVgGraphicsFill& AFill) {
  const TVgGraphicsSVGElement* ref = &ARef;
  const TGradientSources from = GradientSources(ARef);
  const TVgGraphicsSVGElement* stops = from.Stops != nullptr ? from.Stops : ref;
  AFill.BeginUpdate();
  AFill.SetKind(gfkGradient);
  AFill.SetGradientMode(gfgmCollection);
  AFill.ClearGradientItems();
  if (ref->Type() == etLinearGradient) {
    AFill.SetGradientType(gfgtLinear);
    AFill.SetOrientation(gfoCustom);
    // x1, y1, x2, y2 are kept in X, Y, Width, Height; one written nowhere along the links is 0.
    const float x1 = from.X1 ? from.X1->X() : 0, y1 = from.Y1 ? from.Y1->Y() : 0;
    const float x2 = from.X2 ? from.X2->Width() : 0, y2 = from.Y2 ? from.Y2->Height() : 0;
    double angle = std::atan2(y2 - y1, x2 - x1) * 180 / kRenderPi;
    if (angle < 0) angle += 360;
    if (angle >= 360) angle -= 360;
    AFill.SetGradientAngle(static_cast<float>(angle));
  } else {
    AFill.SetGradientType(gfgtRadial);
    TVgGraphicsPath shape = SvgShapePath(E);
    const bool userSpace = from.Units != nullptr && from.Units->UserSpaceUnits();
    const auto cx = [&](float ADefault) {
      return from.CX ? CentreIn(userSpace, *from.CX, from.CX->CX(), from.CX->CXHasUnit()) : ADefault;
    };
    const auto cy = [&](float ADefault) {
      return from.CY ? CentreIn(userSpace, *from.CY, from.CY->CY(), from.CY->CYHasUnit()) : ADefault;
    };
    if (userSpace) {
      // A point of the element's own coordinates, placed as the shape is; a coordinate not given is the middle
      // of the shape.
      const TRectF b = shape.GetBounds();
      const TPointF c{cx(b.Left + b.Width() / 2), cy(b.Top + b.Height() / 2)};
      AFill.SetGradientCenterPoint(c * M);
    } else {
      shape.ApplyMatrix(M);
      const TRectF b = shape.GetBounds();
      AFill.SetGradientCenterPoint({b.Left + b.Width() * cx(50) / 100, b.Top + b.Height() * cy(50) / 100});
    }
  }
  // A stop written below an earlier one stands at the earlier one's offset: the stops reach both contexts in
  // order, and the colours keep the order they are written in.
  float reached = 0;
  for (const auto& c : stops->Elements())
    if (c->Type() == etStop) {
      reached = std::max(reached, c->Offset());
      AFill.AddGradientItem(c->StopColor(), reached, std::clamp(c->StopOpacity(), 0.0f, 1.0f) * AOpacity);
    }
  AFill.EndUpdate();
}

class TRenderWalk {
 public:
  TRenderWalk(TVgGraphicsSVGImport& AImport, IVgSVGCanvas& ACanvas, const TVgGraphicsMatrix& AMatrix, float ASx)
      : FImport(AImport), FCanvas(ACanvas), FMatrix(AMatrix), FSx(ASx) {}

  void DrawList(const TVgGraphicsSVGElementList& AList) {
    for (const auto& e : AList) {
      FCanvas.SaveState();
      const TTextFont saved = FFont;
      DrawElement(*e);
      FFont = saved;
      FCanvas.RestoreState();
    }
  }

 private:
  struct TTextFont {
    std::string Name = "Arial";
    float Size = 12;
    TFontStyles Styles = 0;
    TColor Color = 0;
  };

  void DrawElement(TVgGraphicsSVGElement& E) {
    const TVgGraphicsMatrix M = SvgElementToPicture(E) * FMatrix;
    const TVgGraphicsSVGElement& S = E.ClassRef() != nullptr ? *E.ClassRef() : E;
    if (IsHidden(E)) return;
    TVgGraphicsFill fill(gfkSolid, 0);
    TVgGraphicsStroke stroke(gskNone, 0);
    SvgResolvePaint(FImport, E, S, M, FSx, fill, stroke);
    FCanvas.SetFill(fill);
    FCanvas.SetStroke(stroke);
    if (E.ClipPathRef() != nullptr) {
      TVgGraphicsPath clip = SvgShapePath(*E.ClipPathRef());
      clip.ApplyMatrix(M);
      FCanvas.ClipPath(clip);
    }
    switch (E.Type()) {
      case etContainer:
        DrawList(E.Elements());
        break;
      case etRect:
      case etLine:
      case etCircle:
      case etEllipse:
      case etPolyline:
      case etPolygon:
      case etPath: {
        TVgGraphicsPath path = SvgShapePath(E);
        if (path.Count() == 0) break;
        path.ApplyMatrix(M);
        const TVgGraphicsSVGElement& rule =
            Decides(E, S, "fill-rule", [](const TVgGraphicsSVGElement& e) { return e.FillRuleValue(); });
        path.SetFillMode(rule.FillRuleValue() == "evenodd" ? gpfmAlternate : gpfmWinding);
        FCanvas.DrawPath(path);
        break;
      }
      case etImage:
        if (E.HasBitmap())
          FCanvas.DrawBitmap({E.X(), E.Y(), E.X() + E.Width(), E.Y() + E.Height()}, E.Bitmap(),
                             E.PreserveAspectRatio() == parNone, M);
        break;
      case etText:
      case etTextSpan:
      case etTextSpanChild:
      case etTextPath: {
        // White space is taken across the whole text element at once: whether a space shows depends on the
        // text before it and after it, in other spans.
        const bool outermost = !FInText;
        if (outermost) {
          FTexts.clear();
          CollapseWhiteSpace(E, FTexts);
          FInText = true;
        }
        DrawText(E, S, M, fill.Opacity());
        DrawList(E.Elements());
        if (outermost) FInText = false;
        break;
      }
      default:
        break;
    }
  }

  // AOpacity: how much of the text's fill shows, as for a shape's.
  void DrawText(const TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S, const TVgGraphicsMatrix& M,
                float AOpacity) {
    if (E.Type() == etText) {
      FFont.Name = E.FontFamily().empty() ? "Arial" : E.FontFamily();
      FFont.Size = E.HasFontSize() && E.FontSize() != 0 ? E.FontSize() : 12;
      FFont.Styles = E.FontStyle();
      FPen = {E.X(), E.Y()};
    } else if (E.Type() != etTextSpanChild) {
      // A span starts where it says; a coordinate it does not give goes on from the text before it.
      if (E.HasX()) FPen.X = E.X();
      if (E.HasY()) FPen.Y = E.Y();
    }
    // A span colours its own letters; one that gives no fill (and a text node) takes its parents'.
    FFont.Color = TextColor(E, S);
    const auto collapsed = FTexts.find(&E);
    const std::string& text = collapsed != FTexts.end() ? collapsed->second : E.Text();
    if (text.empty()) return;
    FPen.X += FCanvas.DrawText(FPen, text, FFont.Name, FFont.Size, FFont.Styles, FFont.Color, AOpacity,
                               M * FImport.TextMatrix());
  }

  TVgGraphicsSVGImport& FImport;
  IVgSVGCanvas& FCanvas;
  TVgGraphicsMatrix FMatrix;
  float FSx;
  TTextFont FFont;
  // Where the next text on the current text element's line starts (picture units); kept past the end of a
  // span, so that what follows the span goes on after it.
  TPointF FPen;
  // The texts of the text element being drawn with their white space collapsed, by element.
  std::unordered_map<const TVgGraphicsSVGElement*, std::string> FTexts;
  bool FInText = false;
};

}  // namespace

bool SvgViewMatrix(const TRectF& AView, float ARotation, const TRectF& ARect, bool ARoundOrigin,
                   TVgGraphicsMatrix& AMatrix, float& ASx, float& ASy) {
  const float w = AView.Width(), h = AView.Height();
  if (!(w > 0 && h > 0)) return false;
  ASx = ARect.Width() / w;
  ASy = ARect.Height() / h;
  if (ASx == 0 || ASy == 0 || !std::isfinite(ASx) || !std::isfinite(ASy)) return false;
  // The turn is about the view's centre (for a view at the origin, (w/2, h/2)).
  const float cx = AView.Left + w / 2, cy = AView.Top + h / 2;
  const TVgGraphicsMatrix R = TVgGraphicsMatrix::CreateTranslation(-cx, -cy) *
                              TVgGraphicsMatrix::CreateRotation(static_cast<float>(ARotation * kRenderPi / 180)) *
                              TVgGraphicsMatrix::CreateTranslation(cx, cy);
  float ox = ARect.Left / ASx, oy = ARect.Top / ASy;
  if (ARoundOrigin) ox = std::floor(ox), oy = std::floor(oy);
  AMatrix = R * TVgGraphicsMatrix::CreateTranslation(-AView.Left, -AView.Top) *
            TVgGraphicsMatrix::CreateTranslation(ox, oy) * TVgGraphicsMatrix::CreateScaling(ASx, ASy);
  return true;
}

TColor SvgGrayColor(TColor AColor) {
  const uint32_t c = static_cast<uint32_t>(AColor);
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // In tenths, so that halves are exact.
  const int tenths = 3 * r + 6 * g + b;
  int grey = tenths / 10;
  const int rest = tenths % 10;
  if (rest > 5 || (rest == 5 && grey % 2 == 1)) ++grey;
  return static_cast<TColor>(grey | (grey << 8) | (grey << 16));
}

TColor SvgTintColor(TColor AColor, TColor ATint) {
  const uint32_t a = static_cast<uint32_t>(AColor), t = static_cast<uint32_t>(ATint);
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) result |= (((a >> shift) & 0xFF) * ((t >> shift) & 0xFF) / 255) << shift;
  return static_cast<TColor>(result);
}

TVgGraphicsPath SvgShapePath(TVgGraphicsSVGElement& AElement) {
  TVgGraphicsPath path;
  const float x = AElement.X(), y = AElement.Y();
  switch (AElement.Type()) {
    case etRect:
      if (AElement.Width() > 0 && AElement.Height() > 0)
        path.AddRectangle({x, y, x + AElement.Width(), y + AElement.Height()}, AElement.Rx(), AElement.Ry());
      break;
    case etLine:
      path.MoveTo({x, y});
      path.LineTo({AElement.Width(), AElement.Height()});
      break;
    case etCircle:
    case etEllipse:
      if (AElement.Rx() > 0 && AElement.Ry() > 0)
        path.AddEllipse({x - AElement.Rx(), y - AElement.Ry(), x + AElement.Rx(), y + AElement.Ry()});
      break;
    case etPolyline:
    case etPolygon:
    case etPath:
      if (AElement.HasPaths()) path.AddPath(AElement.CombinedPath());
      break;
    default:
      break;
  }
  return path;
}

void SvgResolvePaint(const TVgGraphicsSVGImport& AImport, TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S,
                     const TVgGraphicsMatrix& M, float ASx, TVgGraphicsFill& AFill, TVgGraphicsStroke& AStroke) {
  // Each opacity is held within 0 and 1 before it meets the paint's own: opacity 2 with fill-opacity 0.5 paints
  // half, not solid.
  const float opacity =
      AImport.CustomOpacity() != -1 ? std::clamp(AImport.CustomOpacity(), 0.0f, 1.0f) : ShownOpacity(E, S);
  // The element's opacity and the paint's own together: a shape given fill-opacity 0 (a place to click over an
  // icon) lets what lies beneath show.
  const float fillOpacity = opacity * PaintOpacity(E, S, "fill-opacity", &TVgGraphicsSVGElement::FillOpacityValue,
                                                   &TVgGraphicsSVGElement::FillOpacity);
  const float strokeOpacity = opacity * PaintOpacity(E, S, "stroke-opacity",
                                                     &TVgGraphicsSVGElement::StrokeOpacityValue,
                                                     &TVgGraphicsSVGElement::StrokeOpacity);

  // Fill. The fill is resolved as a whole first (class rules, the element, its parents); a gradient fills only
  // when that fill names it: the gradient named by the fill of the element, class rule or parent whose fill
  // decides (drawn over the element's own shape). A gradient a stroke names, the element's own or its class
  // rule's, never becomes the fill.
  const TVgGraphicsSVGElement& f = Decides(E, S, "fill", FillText);
  const TVgGraphicsSVGElement* gradient = FillGradient(AImport, f);
  if (gradient != nullptr) {
    ApplyGradient(E, *gradient, M, fillOpacity, AFill);
  } else {
    AFill.BeginUpdate();
    if (f.HasFillColor()) {
      AFill.SetKind(gfkSolid);
      AFill.SetColor(Overridden(AImport, f.FillColor(), AImport.CustomFillColor()));
    } else if (f.FillColorValue() == "none" || f.FillColorValue() == "transparent") {
      AFill.SetKind(gfkNone);
    } else {
      AFill.SetKind(gfkSolid);
      TColor c = 0;
      if (AImport.GrayScale())
        c = 0x808080;
      else if (AImport.TintColor() != -1)
        c = AImport.TintColor();
      else if (AImport.CustomFillColor() != -1)
        c = AImport.CustomFillColor();
      AFill.SetColor(c);
    }
    AFill.EndUpdate();
  }

  AStroke.BeginUpdate();
  const TVgGraphicsSVGElement& s =
      Decides(E, S, "stroke", [](const TVgGraphicsSVGElement& e) { return e.StrokeColorValue(); });
  if (s.HasStrokeColor()) {
    AStroke.SetKind(gskSolid);
    AStroke.SetColor(Overridden(AImport, s.StrokeColor(), AImport.CustomStrokeColor()));
  } else {
    AStroke.SetKind(gskNone);
  }
  const TVgGraphicsSVGElement& w =
      Decides(E, S, "stroke-width", [](const TVgGraphicsSVGElement& e) { return e.StrokeWidthValue(); });
  float width = w.StrokeWidth();
  // A percentage is of the view's normalised diagonal, sqrt((w² + h²) / 2), as browsers draw it: "20%" of a
  // 200 x 200 view is 40 units, not 20.
  if (w.HasStrokeWidth() && !w.StrokeWidthValue().empty() && w.StrokeWidthValue().back() == '%') {
    const double vw = AImport.ViewRect().Width(), vh = AImport.ViewRect().Height();
    width = static_cast<float>(width / 100.0 * std::sqrt((vw * vw + vh * vh) / 2));
  }
  // A width of 0 (or a negative one, held at 0) paints no outline; the drawing layer would draw a pen of width 0
  // as a hairline.
  if (w.HasStrokeWidth() && !(width > 0)) AStroke.SetKind(gskNone);
  AStroke.SetWidth(w.HasStrokeWidth() ? std::max(0.0f, width * ASx) : 1.0f);

  AStroke.SetOpacity(strokeOpacity);
  AStroke.EndUpdate();
  AFill.SetOpacity(fillOpacity);
}

void SvgRenderElements(TVgGraphicsSVGImport& AImport, IVgSVGCanvas& ACanvas, const TVgGraphicsMatrix& AMatrix,
                       float ASx) {
  AImport.SetMatrix(AMatrix);
  TRenderWalk(AImport, ACanvas, AMatrix, ASx).DrawList(AImport.ElementList());
}

}  // namespace tidewell
