#include "htmlview/document/floating_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/text_measure.h"

namespace tidewell::htmlview {

namespace {

// Lines make room only for the alignments a picture or control can take: sub and super, meant for text, stand the
// object on the baseline instead of drawing it above its line over what comes before.
ThtAlignmentStyle ObjectVertAlign(ThtAlignmentStyle va) { return va == aSub || va == aSuper ? aBaseline : va; }

// Attribute sizes are bounded like CSS lengths, so sums of sizes and spaces stay inside 32 bits.
int Bounded(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -kMaxLengthPx, kMaxLengthPx));
}

std::u16string UpperTrim(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  std::u16string r(s.substr(a, b - a));
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

// A width or height attribute's number, read as a browser reads it: a digit first (after spaces), then digits and
// a decimal point with its digits; whatever follows ("px", "%", an exponent, a word) ends it, and the number is a
// percentage only when "%" follows it at once ("40 %", "40px%" and "1e2%" are pixels). False when no digit
// comes first: "", "auto", a word, ".5", "-0", "+40" give no size. The attribute's own number (the tokenizer's)
// reads signs, a leading point and exponents, which would hide the object (".5", "-0") or size it ("1e2").
bool DimensionNumber(std::u16string_view s, int64_t& value, bool& percent) {
  const auto digit = [&](size_t i) { return i < s.size() && s[i] >= u'0' && s[i] <= u'9'; };
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  if (!digit(i)) return false;
  double v = 0;
  for (; digit(i); ++i) v = v * 10 + (s[i] - u'0');
  if (i < s.size() && s[i] == u'.') {
    double scale = 0.1;
    for (++i; digit(i); ++i, scale /= 10) v += (s[i] - u'0') * scale;
  }
  value = static_cast<int64_t>(std::nearbyint(std::min(v, static_cast<double>(kMaxLengthPx))));
  percent = i < s.size() && s[i] == u'%';
  return true;
}

// The words a browser reads as auto for a picture's width or height: auto itself, the cascade's resets (a size
// is not inherited and the browser's own sheet gives a picture none) and the content sizes with their older
// prefixed names, which for a picture are its own size. revert-layer is not among them: it rolls back only the
// page's own layer, and the width and height attributes, which lie below it, still size the picture.
bool MeansAutoSize(std::u16string_view s) {
  s = css::TrimView(s);
  for (const std::u16string_view word :
       {u"auto", u"initial", u"unset", u"revert", u"min-content", u"max-content", u"fit-content",
        u"-webkit-min-content", u"-webkit-max-content", u"-webkit-fit-content"})
    if (css::SameText(s, word)) return true;
  return false;
}

}  // namespace

TFloatingObj::TFloatingObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TBlockBase(parent, position, l, prop) {
  StartCurs = position;
  VertAlign = aBottom;
}

TFloatingObj::TFloatingObj(TCellBasic* parent, const TFloatingObj& s) : TBlockBase(parent, s) {
  VertAlign = s.VertAlign;
  HSpaceL = s.HSpaceL;
  HSpaceR = s.HSpaceR;
  VSpaceT = s.VSpaceT;
  VSpaceB = s.VSpaceB;
  PercentWidth = s.PercentWidth;
  PercentHeight = s.PercentHeight;
  DrawXX = s.DrawXX;
  DrawYY = s.DrawYY;
  FloatTop = s.FloatTop;
}

int TFloatingObj::DrawLogic1(ICanvas*, int, int, int, int, int, int, int, TIndentManager*, int&, int&) {
  return (FPositioning == posAbsolute || FPositioning == posFixed) ? 0 : SectionHeight;
}

int TFloatingObj::Draw1(ICanvas*, const ThtRect&, TIndentManager*, int, int, int) {
  return ContentBot;
}

TSizeableObj::TSizeableObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop)
    : TFloatingObj(parent, position, l, prop) {
  SpecWidth = SpecHeight = -1;
  bool haveH = false, haveV = false;
  int hspace = 0, vspace = 0;
  bool percent = false;
  for (int i = 0; l && i < l->Count(); ++i) {
    const TAttribute& a = (*l)[i];
    const int64_t value = a.Value;
    if (a.WhichName == u"ALIGN") {
      const std::u16string s = UpperTrim(a.Name);
      if (s == u"TOP") {
        VertAlign = aTop;
      } else if (s == u"MIDDLE" || s == u"ABSMIDDLE") {
        VertAlign = aMiddle;
      } else if (s == u"LEFT") {
        VertAlign = aNone;
        FFloating = aLeft;
      } else if (s == u"RIGHT") {
        VertAlign = aNone;
        FFloating = aRight;
      }
    } else if (int64_t size = 0; (a.WhichName == u"HEIGHT" || a.WhichName == u"WIDTH") &&
                                 DimensionNumber(a.Name, size, percent)) {
      const bool isHeight = a.WhichName == u"HEIGHT";
      if (percent) {
        if (size <= 100) {
          (isHeight ? SpecHeight : SpecWidth) = static_cast<int>(size);
          (isHeight ? PercentHeight : PercentWidth) = true;
        }
      } else {
        (isHeight ? SpecHeight : SpecWidth) = (isHeight ? AttrHeight : AttrWidth) = Bounded(size);
      }
    } else if (a.WhichName == u"HSPACE") {
      haveH = true;
      hspace = static_cast<int>(std::min<int64_t>(std::llabs(value), 40));
    } else if (a.WhichName == u"VSPACE") {
      haveV = true;
      vspace = static_cast<int>(std::min<int64_t>(std::llabs(value), 40));
    }
  }
  if (haveV) VSpaceT = VSpaceB = vspace;
  if (haveH) {
    HSpaceL = HSpaceR = hspace;
  } else {
    HSpaceR = HSpaceL;
    const bool quirks = FDocument ? FDocument->FUseQuirksMode : false;
    if (quirks && FFloating == aLeft) {
      HSpaceL = 0;
      HSpaceR = 3;
    } else if (quirks && FFloating == aRight) {
      HSpaceL = 3;
      HSpaceR = 0;
    }
  }
}

TSizeableObj::TSizeableObj(TCellBasic* parent) : TFloatingObj(parent, 0, nullptr, nullptr) {
  VertAlign = aBottom;
  NoBorder = true;
  BorderWidth = 0;
  SpecWidth = SpecHeight = -1;
}

TSizeableObj::TSizeableObj(TCellBasic* parent, const TSizeableObj& s) : TFloatingObj(parent, s) {
  FAlt = s.FAlt;
  FClientHeight = s.FClientHeight;
  FClientWidth = s.FClientWidth;
  ClientSizeKnown = s.ClientSizeKnown;
  SpecWidth = s.SpecWidth;
  SpecHeight = s.SpecHeight;
  AttrWidth = s.AttrWidth;
  AttrHeight = s.AttrHeight;
  Title = s.Title;
  NoBorder = s.NoBorder;
  BorderWidth = s.BorderWidth;
  MargArray = s.MargArray;
}

std::unique_ptr<TFloatingObj> TSizeableObj::Clone(TCellBasic* parent) const {
  return std::make_unique<TSizeableObj>(parent, *this);
}

void TSizeableObj::ProcessProperties(TProperties* prop) {
  if (!prop) return;
  ThtAlignmentStyle va;
  if (prop->GetVertAlign(va)) VertAlign = ObjectVertAlign(va);
  ThtAlignmentStyle fl;
  if (prop->GetFloat(fl) && fl != aNone) {
    FFloating = fl;
    VertAlign = aNone;
  }
  if (Title.empty()) Title = prop->PropTitle;
  ThtVMarginArray vm;
  prop->GetVMarginArray(vm);
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  ResolveInlineMarginArray(vm, 200, prop->EmSize(), prop->ExSize(), BorderWidth, MargArray, ppi);
  if (MargArray[MarginLeft] != UnsetInt) HSpaceL = Bounded(MargArray[MarginLeft]);
  if (MargArray[MarginRight] != UnsetInt) HSpaceR = Bounded(MargArray[MarginRight]);
  if (MargArray[MarginTop] != UnsetInt) VSpaceT = Bounded(MargArray[MarginTop]);
  if (MargArray[MarginBottom] != UnsetInt) VSpaceB = Bounded(MargArray[MarginBottom]);
  // A width or height of the style wins over the attribute's: a percentage is kept as the percentage (of the
  // base of 200 the conversion used), a length as pixels; auto leaves the size to the picture (an attribute's
  // size would otherwise stand, a percentage of it read as pixels).
  const auto styleSize = [&](int index, int& size, bool& percent) {
    const int v = MargArray[index];
    const TPropValue& raw = vm[static_cast<size_t>(index)];
    // A negative size is no size, nor is a value the conversion could not read (it gives auto for any word, not
    // only for those that mean auto): the declaration is dropped and the attribute's size (or the object's own)
    // stands.
    if (v == UnsetInt || (v != AutoValue && v < 0)) return;
    if (v == AutoValue && !(VarIsStr(raw) && MeansAutoSize(VarStr(raw)))) return;
    percent = false;
    if (v == AutoValue) {
      size = -1;
      return;
    }
    if (VarIsStr(raw) && VarStr(raw).find(u'%') != std::u16string::npos) {
      percent = true;
      size = MulDiv(v, 100, 200);
    } else {
      size = Bounded(v);
    }
  };
  styleSize(piWidth, SpecWidth, PercentWidth);
  styleSize(piHeight, SpecHeight, PercentHeight);
  if (prop->GetVertAlign(va)) VertAlign = ObjectVertAlign(va);
  if (prop->GetFloat(fl) && fl != aNone) {
    FFloating = fl;
    VertAlign = aNone;
  }
  // A border style of the style's own (none included) means the style draws the border, not the attribute.
  if (prop->BorderStyleNotBlank()) {
    NoBorder = true;
    BorderWidth = 0;
  }
  TakeBorderRoom(*prop);
}

void TSizeableObj::TakeBorderRoom(TProperties& prop) {
  // The border the style draws around the object takes its room beside it, as the spaces around it do: the
  // object is drawn inside it and the line makes way for it.
  if (!prop.HasBorderStyle()) return;
  ThtVMarginArray vm;
  prop.GetVMarginArray(vm);
  ThtMarginArray m;
  int autoCount = 0;
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  // A side with a style and no width is medium wide here as where the object's border is drawn.
  ResolveMarginArray(vm, 200, 200, prop.EmSize(), prop.ExSize(), kMediumBorderWidth, autoCount, m, ppi);
  const auto side = [&](int width, int style) {
    ThtBorderStyle s = bssNone;
    if (!prop.GetBorderStyle(style, s) || s == bssNone) return 0;
    const int w = m[width];
    return w > 0 && w != UnsetInt && w != AutoValue ? Bounded(w) : 0;
  };
  HSpaceL += side(BorderLeftWidth, BorderLeftStyle);
  HSpaceR += side(BorderRightWidth, BorderRightStyle);
  VSpaceT += side(BorderTopWidth, BorderTopStyle);
  VSpaceB += side(BorderBottomWidth, BorderBottomStyle);
}

void TSizeableObj::SetAlt(int, std::u16string_view value) {
  while (!value.empty() && (value.back() == u'\r' || value.back() == u'\n')) value.remove_suffix(1);
  FAlt = std::u16string(value);
}

void TSizeableObj::CalcSize(int aw, int ah, bool known, int ih, int iw, int shapeHeight, int shapeWidth) {
  int minW = 0, maxW = 0, minH = 0, maxH = 0;
  bool pcConstraint = false;
  if (FProperties) {
    ThtVMarginArray vm;
    FProperties->GetVMarginArray(vm);
    const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
    ResolveInlineMarginArray(vm, aw, FEmSize, FExSize, BorderWidth, MargArray, ppi);
    auto val = [&](int i) {
      const int v = MargArray[i];
      return (v == UnsetInt || v == AutoValue) ? 0 : v;
    };
    minW = val(piMinWidth);
    maxW = val(piMaxWidth);
    minH = val(piMinHeight);
    maxH = val(piMaxHeight);
    for (int i : {piMinWidth, piMaxWidth, piMinHeight, piMaxHeight}) {
      const TPropValue& v = FProperties->Props[static_cast<size_t>(i)];
      if (VarIsStr(v) && VarStr(v).find(u'%') != std::u16string::npos) pcConstraint = true;
    }
  }
  auto clamp = [](int v, int mn, int mx) {
    if (mx > 0 && v >= mx) v = mx;
    if (mn > 0 && mn >= v) v = mn;
    return v;
  };
  // A ratio of a size that is not known (0) means nothing: such a side keeps the other side's value.
  auto ratio = [](int a, int num, int den) { return (num > 0 && den > 0) ? MulDiv(a, num, den) : a; };
  // A side that follows the other one follows the shape given for an object with none of its own.
  const bool ownShape = shapeWidth <= 0 || shapeHeight <= 0;
  const int rh = ownShape ? ih : shapeHeight, rw = ownShape ? iw : shapeWidth;
  aw = Bounded(aw);
  ah = Bounded(ah);
  int w, h;
  // A size given as 0 is a size: the object takes no room (not given is negative).
  if (PercentWidth) {
    w = clamp(MulDiv(aw, SpecWidth, 100), minW, maxW);
    if (SpecHeight < 0)
      h = ratio(w, rh, rw);
    else if (PercentHeight)
      h = MulDiv(ah, SpecHeight, 100);
    else
      h = SpecHeight;
    h = clamp(h, minH, maxH);
  } else if (PercentHeight) {
    h = clamp(MulDiv(ah, SpecHeight, 100), minH, maxH);
    w = SpecWidth < 0 ? ratio(h, rw, rh) : SpecWidth;
    w = clamp(w, minW, maxW);
  } else if (SpecWidth >= 0 && SpecHeight >= 0) {
    h = clamp(SpecHeight, minH, maxH);
    w = clamp(SpecWidth, minW, maxW);
    ClientSizeKnown = true;
  } else {
    if (SpecHeight >= 0) {
      h = clamp(SpecHeight, minH, maxH);
      w = clamp(ratio(h, rw, rh), minW, maxW);
    } else if (SpecWidth >= 0) {
      w = clamp(SpecWidth, minW, maxW);
      h = clamp(ratio(w, rh, rw), minH, maxH);
    } else {
      // No maximum (0 here) is a negative one there.
      ConstrainReplacedSize(std::max(iw, 0), std::max(ih, 0), minW, maxW > 0 ? maxW : -1, minH, maxH > 0 ? maxH : -1, w,
                            h);
    }
    ClientSizeKnown = known;
  }
  SetClientWidth(std::max(0, Bounded(w)));
  SetClientHeight(std::max(0, Bounded(h)));
  if (ClientSizeKnown && pcConstraint) ClientSizeKnown = false;
}

bool TSizeableObj::PtInDrawRect(int x, int y, int& ix, int& iy) const {
  if (DrawRect.Left != kNotLaidOut) return TFloatingObj::PtInDrawRect(x, y, ix, iy);
  const int dx = x - DrawXX, dy = y - DrawYY;
  if (dx >= 0 && dx < FClientWidth - 2 * BorderWidth && dy >= 0 && dy < FClientHeight - 2 * BorderWidth) {
    ix = dx;
    iy = dy;
    return true;
  }
  return false;
}

void TSizeableObj::DrawInline(ICanvas*, int x, int y, int, TFontObj*) {
  if (IsCopy()) return;
  DrawXX = x;
  DrawYY = y;
}

void TDrawList::AddImage(TFloatingObj* obj, ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) {
  TImageRec r{obj, canvas, x, y, yBaseline, fo, false, {}, {}};
  if (canvas) r.Clipped = canvas->GetDeviceClipBox(r.Clip);
  FItems.push_back(std::move(r));
}

void TDrawList::AddPaint(ICanvas* canvas, std::function<void()> paint) {
  TImageRec r{nullptr, canvas, 0, 0, 0, nullptr, false, {}, std::move(paint)};
  if (canvas) r.Clipped = canvas->GetDeviceClipBox(r.Clip);
  FItems.push_back(std::move(r));
}

void TDrawList::DrawImages() {
  for (const TImageRec& r : FItems) {
    const auto paint = [&r] {
      if (r.Paint)
        r.Paint();
      else
        r.AObj->DrawInline(r.ACanvas, r.AX, r.AY, r.AYBaseline, r.AFO);
    };
    if (!r.ACanvas) {
      paint();
      continue;
    }
    const int token = r.ACanvas->Save();
    if (r.Clipped) r.ACanvas->IntersectDeviceClipRect(r.Clip);
    paint();
    r.ACanvas->Restore(token);
  }
}

void TFloatingObjList::CreateCopy(TCellBasic* parent, const TFloatingObjList* source) {
  FItems.clear();
  FOrdered = true;
  if (!source) return;
  FOrdered = source->FOrdered;
  for (const auto& o : source->FItems) FItems.push_back(o->Clone(parent));
}

void TFloatingObjList::Decrement(int n) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    if ((*it)->StartCurs <= n) break;
    --(*it)->StartCurs;
  }
}

int TFloatingObjList::GetObjectAt(int posn, TFloatingObj*& obj) const {
  auto atOrAfter = [posn](const std::unique_ptr<TFloatingObj>& o) { return o->StartCurs >= posn; };
  const auto it = FOrdered ? std::partition_point(FItems.begin(), FItems.end(),
                                                  [&](const auto& o) { return !atOrAfter(o); })
                           : std::find_if(FItems.begin(), FItems.end(), atOrAfter);
  if (it != FItems.end()) {
    obj = it->get();
    return (*it)->StartCurs - posn;
  }
  obj = nullptr;
  return 99999999;
}

TFloatingObj* TFloatingObjList::FindObject(int posn) const {
  TFloatingObj* obj = nullptr;
  return GetObjectAt(posn, obj) == 0 ? obj : nullptr;
}

bool TFloatingObjList::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) const {
  for (const auto& o : FItems)
    if (o->PtInDrawRect(x, y, ix, iy)) {
      obj = o.get();
      return true;
    }
  return false;
}

}  // namespace tidewell::htmlview
