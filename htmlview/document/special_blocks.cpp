#include "htmlview/document/special_blocks.h"

#include <algorithm>

#include "htmlview/css/css_units.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "platform/color.h"

namespace tidewell::htmlview {

namespace {

const char16_t* const kLowerRoman[26] = {u"i",     u"ii",    u"iii",    u"iv",    u"v",    u"vi",    u"vii",
                                         u"viii",  u"ix",    u"x",      u"xi",    u"xii",  u"xiii",  u"xiv",
                                         u"xv",    u"xvi",   u"xvii",   u"xviii", u"xix",  u"xx",    u"xxi",
                                         u"xxii",  u"xxiii", u"xxiv",   u"xxv",   u"xxvi"};

tidewell::TColor CanvasColor(TColor c) {
  return static_cast<tidewell::TColor>(ThemedColorToRGB(c) & 0xFFFFFF);
}

bool DirectlyGiven(const TProperties* p, int index) {
  // A value set on the element itself, not inherited from its parent.
  return p && !VarIsEmpty(p->Props[static_cast<size_t>(index)]) && p->Originals[static_cast<size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// List items

TBlockLI::TBlockLI(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, TElemSymb listType,
                   bool plain, char16_t indexType, int listNumber, int listLevel)
    : TBlock(parent, attributes, prop),
      ListType(listType),
      Plain(plain),
      IndexType(indexType),
      ListNumber(listNumber),
      ListLevel(listLevel) {
  const ThtBulletStyle css = prop ? prop->GetListStyleType() : lbBlank;
  if (css != lbBlank) FListStyleType = css;
  switch (listType) {
    case OLSy:
      FListType = Ordered;
      if (css == lbBlank) {
        switch (indexType) {
          case u'A': FListStyleType = lbUpperAlpha; break;
          case u'I': FListStyleType = lbUpperRoman; break;
          case u'a': FListStyleType = lbLowerAlpha; break;
          case u'i': FListStyleType = lbLowerRoman; break;
          default: FListStyleType = lbDecimal; break;
        }
      }
      break;
    case ULSy:
    case DirSy:
    case MenuSy:
      FListType = Unordered;
      if (plain || FDisplay == pdInline) {
        FListStyleType = lbNone;
      } else if (css == lbBlank) {
        switch (indexType) {
          case u'c': FListStyleType = lbCircle; break;
          case u'd': FListStyleType = lbDisc; break;
          case u's': FListStyleType = lbSquare; break;
          default: {
            static constexpr ThtBulletStyle kByLevel[3] = {lbSquare, lbDisc, lbCircle};
            FListStyleType = kByLevel[((listLevel % 3) + 3) % 3];
          }
        }
      }
      break;
    case DLSy:
      FListType = Definition;
      break;
    default:
      FListType = liAlone;
      if (css == lbBlank) FListStyleType = lbDisc;
      break;
  }
  if (prop) {
    FListFont = prop->Font();
    FListColor = prop->Font().Color;
  }
}

int TBlockLI::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                         TIndentManager* iMgr, int& maxWidth, int& curs) {
  ThtDocument* doc = FDocument;
  FirstLineHt = 0;
  // The first laid-out line stores its baseline through the pointer; it is cleared on every path.
  struct ClearPointer {
    ThtDocument* d;
    ~ClearPointer() {
      if (d) d->FirstLineHtPtr = nullptr;
    }
  } clear{doc};
  if (doc) doc->FirstLineHtPtr = &FirstLineHt;
  return TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
}

std::u16string TBlockLI::MarkerText() const {
  const int n = std::clamp(ListNumber, 1, 26);
  std::u16string s;
  switch (FListStyleType) {
    case lbDecimal: {
      const std::string d = std::to_string(ListNumber);
      s.assign(d.begin(), d.end());
      break;
    }
    case lbLowerAlpha: s = std::u16string(1, static_cast<char16_t>(u'a' + n - 1)); break;
    case lbUpperAlpha: s = std::u16string(1, static_cast<char16_t>(u'A' + n - 1)); break;
    case lbLowerRoman: s = kLowerRoman[n - 1]; break;
    case lbUpperRoman:
      s = kLowerRoman[n - 1];
      for (auto& c : s) c = static_cast<char16_t>(c - u'a' + u'A');
      break;
    default: return {};
  }
  return s + u".";
}

int TBlockLI::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  const int result = TBlock::Draw1(canvas, aRect, iMgr, x, xRef, yRef);
  ThtDocument* doc = FDocument;
  if (!doc || FirstLineHt <= 0 || GetDisplayInner() == pdNone || Visibility == viHidden || doc->NoOutput)
    return result;
  const int y = FirstLineHt - doc->YOff;
  if (y < aRect.Top - 50 || y > aRect.Bottom + 50) return result;
  if (FListType == None || FListType == Definition) return result;
  const int mx = x + FIndent;
  const int token = canvas->Save();
  const tidewell::TColor c = CanvasColor(FListColor);
  switch (FListStyleType) {
    case lbCircle:
      canvas->SetPen(c);
      canvas->SetBrush(c, tidewell::CanvasBrushStyle::Clear);
      canvas->Ellipse({mx - 16, y - 7, mx - 9, y});
      break;
    case lbDisc:
      canvas->SetPen(c);
      canvas->SetBrush(c);
      canvas->Ellipse({mx - 15, y - 6, mx - 10, y - 1});
      break;
    case lbSquare:
      canvas->SetPen(c);
      canvas->SetBrush(c);
      canvas->Rectangle({mx - 15, y - 6, mx - 10, y - 1});
      break;
    case lbDecimal:
    case lbLowerAlpha:
    case lbUpperAlpha:
    case lbLowerRoman:
    case lbUpperRoman: {
      const std::u16string text = MarkerText();
      tidewell::CanvasFont cf;
      cf.Name = css::ToUtf8(FListFont.Name);
      cf.PixelHeight = std::max(1, std::abs(FListFont.Height));
      cf.Style = FListFont.Style & (fsBold | fsItalic);
      cf.Color = c;
      canvas->SetFont(cf);
      canvas->SetBkMode(false);
      canvas->SetTextAlign(tidewell::CanvasTextAlign::Baseline);
      std::vector<int> adv;
      int w = 0;
      for (char16_t ch : text) {
        adv.push_back(CharAdvance(FListFont, ch));
        w += adv.back();
      }
      canvas->ExtTextOut(mx - w - 10, y, nullptr, text, adv.data());
      break;
    }
    default:
      break;
  }
  canvas->Restore(token);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Rules

THorzLine::THorzLine(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TSectionBase(parent, attributes, prop) {
  if (FDisplay == pdUnassigned) FDisplay = pdBlock;
  if (attributes)
    for (int i = 0; i < attributes->Count(); ++i) {
      const TAttribute& a = (*attributes)[i];
      switch (a.Which) {
        case AlignSy: {
          std::u16string v = a.Name;
          for (auto& ch : v)
            if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
          if (v == u"left")
            Align = Left;
          else if (v == u"right")
            Align = Right;
          break;
        }
        case ColorSy: {
          TColor c;
          if (ParseColor(a.Name, false, c)) {
            Color = c;
            if (prop) prop->Assign(TPropValue(int64_t{c}), htmlview::Color);
          }
          break;
        }
        case NoShadeSy:
          NoShade = true;
          break;
        case SizeSy:
          if (a.Value >= 1 && a.Value <= 20) VSize = a.Value;
          break;
        case WidthSy:
          if (a.Value > 0 && prop) {
            if (a.Name.find(u'%') != std::u16string::npos) {
              if (a.Value <= 100) {
                const std::string pc = std::to_string(a.Value) + "%";
                prop->Assign(TPropValue(std::u16string(pc.begin(), pc.end())), piWidth);
              }
            } else {
              prop->Assign(TPropValue(int64_t{a.Value}), piWidth);
            }
          }
          break;
        default:
          break;
      }
    }
  UseDefBorder = !(prop && prop->HasBorderStyle());
  if (prop) {
    prop->Assign(TPropValue(int64_t{VSize}), piHeight);
    if (DirectlyGiven(prop, htmlview::Color)) Color = prop->GetOriginalForegroundColor();
    if (DirectlyGiven(prop, TextAlign) && VarIsStr(prop->Props[static_cast<size_t>(TextAlign)])) {
      const std::u16string& t = VarStr(prop->Props[static_cast<size_t>(TextAlign)]);
      if (t == u"left") Align = Left;
      else if (t == u"right") Align = Right;
      else if (t == u"center") Align = Centered;
    }
  }
}

int THorzLine::DrawLogic1(ICanvas*, int x, int y, int, int, int aWidth, int, int, TIndentManager* iMgr,
                          int& maxWidth, int& curs) {
  YDraw = ContentTop = DrawTop = y;
  StartCurs = curs;
  Len = 0;
  Indent = iMgr ? std::max(0, iMgr->LeftIndent(y) - x) : 0;
  Width = (iMgr ? std::min(aWidth, iMgr->RightSide(y) - x) : aWidth) - Indent;
  maxWidth = Width;
  SectionHeight = DrawHeight = VSize;
  ContentBot = DrawBot = y + VSize;
  DrawRect = {x + Indent, y, x + Indent + Width, y + VSize};
  return VSize;
}

int THorzLine::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager*, int x, int, int) {
  const int result = YDraw + SectionHeight;
  ThtDocument* doc = FDocument;
  if (!doc) return result;
  const int y = YDraw - doc->YOff;
  if (y + SectionHeight < aRect.Top || y >= aRect.Bottom || (doc->Printing && YDraw >= doc->PageBottom))
    return result;
  if (!doc->NoOutput) {
    const int left = x + Indent, right = left + Width - 1;
    const int token = canvas->Save();
    if (Color != NoColor) {
      canvas->SetBrush(CanvasColor(Color));
      canvas->FillRect({left, y, right + 1, y + VSize});
    } else if (UseDefBorder) {
      const bool mono = NoShade;
      tidewell::TColor light, dark;
      if (mono) {
        light = dark = 0;
      } else {
        light = (doc->Printing || ThemedColorToRGB(doc->BackGround) == 0xFFFFFF)
                    ? tidewell::MakeColor(192, 192, 192)
                    : tidewell::ColorToRGB(tidewell::clBtnHighlight);
        dark = tidewell::ColorToRGB(tidewell::clBtnShadow);
      }
      canvas->SetPen(light);
      canvas->MoveTo(right, y);
      canvas->LineTo(right, y + VSize - 1);
      canvas->LineTo(left, y + VSize - 1);
      canvas->SetPen(dark);
      canvas->LineTo(left, y);
      canvas->LineTo(right, y);
    }
    canvas->Restore(token);
  }
  doc->FirstPageItem = false;
  return result;
}

void THorzLine::CopySelectedText() {
  if (FDocument && FDocument->CB) FDocument->CB->AddText(u"\r\n");
}

int THRBlock::FindWidth(ICanvas*, int aWidth, int, int) {
  if (FPositioning == posAbsolute) Align = Left;
  const int avail = aWidth - MargArray[MarginLeft] - MargArray[MarginRight] - MargArray[PaddingLeft] -
                    MargArray[PaddingRight] - MargArray[BorderLeftWidth] - MargArray[BorderRightWidth];
  const int given = MargArray[piWidth];
  int w;
  if (given >= 1 && given < avail)
    w = given;
  else if (given >= avail)
    w = avail;
  else
    w = std::max(15, avail);
  if (Align != Left && avail - w > 0) MargArray[MarginLeft] += Align == Right ? avail - w : (avail - w) >> 1;
  if (!IsCopy() && MyHRule) MargArray[piHeight] = MyHRule->VSize;
  return w;
}

// ---------------------------------------------------------------------------------------------------------
// The body

TBodyBlock::TBodyBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TBlock(parent, attributes, prop) {
  FPositioning = posStatic;
  // The body's background image is the document's.
  std::u16string image;
  if (prop && FDocument && prop->GetBackgroundImage(image) && !image.empty()) {
    PtPositionRec pos;
    prop->GetBackgroundPos(0, 0, pos);
    FDocument->SetBackgroundImage(image, pos);
  }
  const TColor bg = prop ? prop->GetBackgroundColor() : NoColor;
  if (bg != NoColor && FDocument) FDocument->SetBackground(bg);
}

int TBodyBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                           TIndentManager* iMgr, int& maxWidth, int& curs) {
  const int r = TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
  // A page narrower than the view never scrolls sideways.
  if (iMgr) maxWidth = std::max(maxWidth, iMgr->Width);
  maxWidth = std::max(maxWidth, aWidth);
  return r;
}

int TBodyBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  if (GetDisplayInner() == pdNone) return 0;
  const int result = YDraw + SectionHeight;
  // No background, border or image of its own: the viewer paints the page's background.
  const int c = x + FIndent;
  TIndentManager* mgr = MyCell->IMgr;
  const void* saved = mgr ? mgr->CurrentID : nullptr;
  if (mgr) mgr->CurrentID = this;
  DrawTheList(canvas, aRect, ContentWidth, c, xRef, yRef);
  if (mgr) mgr->CurrentID = saved;
  (void)iMgr;
  return result;
}

}  // namespace tidewell::htmlview
