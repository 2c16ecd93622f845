/*
 * Lays out and paints the blocks that need more than the plain block logic: list items with a
 * marker, horizontal rules with the block around them, the page body and fieldsets with a legend.
 * Constructors turn attributes and style properties into fields, the layout pass stores positions,
 * and the drawing pass reads them, so layout has to come first. A list item's baseline comes
 * through pointers in the document that its lines write to. A fieldset keeps its legend in a
 * second cell, which is laid out before the body and takes the lower text positions.
 */
#include "htmlview/document/special_blocks.h"

#include <algorithm>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/images/image_obj.h"
#include "platform/color.h"

namespace tidewell::htmlview {

namespace {

// Indexed by number minus one. Its 26 entries match the clamp in MarkerText, which serves the
// letters and the Roman numerals alike, so the size here and that upper bound have to change
// together.
const char16_t* const kLowerRoman[26] = {u"i",     u"ii",    u"iii",    u"iv",    u"v",    u"vi",    u"vii",
                                         u"viii",  u"ix",    u"x",      u"xi",    u"xii",  u"xiii",  u"xiv",
                                         u"xv",    u"xvi",   u"xvii",   u"xviii", u"xix",  u"xx",    u"xxi",
                                         u"xxii",  u"xxiii", u"xxiv",   u"xxv",   u"xxvi"};

bool DirectlyGiven(const TProperties* p, int index) {
  // A value set on the element itself, not inherited from its parent.
  return p && !VarIsEmpty(p->Props[static_cast<size_t>(index)]) && p->Originals[static_cast<size_t>(index)];
}

// A length of zero in any unit ("0", "0px", "0em", "0.0%"): no indent at all.
bool IsZeroLength(std::u16string_view text) {
  // The number is split from its unit: "0px" gives n = 1, v = 0 and a tail of letters, so it
  // counts as zero. "10px" fails on v, an empty text fails on n, and "0 px" fails because a space
  // is not accepted in the tail.
  const std::u16string t = css::Trim(text);
  const size_t n = css::LeadingNumberLength(t);
  double v = 0;
  if (n == 0 || !css::TryStrToFloat(std::u16string_view(t).substr(0, n), v) || v != 0) return false;
  for (size_t i = n; i < t.size(); ++i)
    if (!((t[i] >= u'a' && t[i] <= u'z') || (t[i] >= u'A' && t[i] <= u'Z') || t[i] == u'%')) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// List items

TBlockLI::TBlockLI(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, TElemSymb listType,
                   bool plain, char16_t indexType, int listNumb, int listLevel)
    : TBlock(parent, attributes, prop),
      ListType(listType),
      Plain(plain),
      IndexType(indexType),
      FListNumb(listNumb),
      ListLevel(listLevel) {
  // lbBlank stands for no type given by the style. A given type is stored at once, and the cases
  // below mostly fill in a type only when it is blank.
  const ThtBulletStyle css = prop ? prop->GetListStyleType() : lbBlank;
  if (css != lbBlank) FListStyleType = css;
  switch (listType) {
    case OLSy:
      FListType = Ordered;
      if (css == lbBlank) {
        // The comparison is case-sensitive, since the case of the letter picks between upper and
        // lower numbering. Any other index type counts in decimal.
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
      // This test comes before the check for a blank style, so a plain or inline list loses its
      // bullet even when the style names one.
      if (plain || FDisplay == pdInline) {
        FListStyleType = lbNone;
      } else if (css == lbBlank) {
        switch (indexType) {
          case u'c': FListStyleType = lbCircle; break;
          case u'd': FListStyleType = lbDisc; break;
          case u's': FListStyleType = lbSquare; break;
          default: {
            static constexpr ThtBulletStyle kByLevel[3] = {lbSquare, lbDisc, lbCircle};
            // The marker changes with nesting: level 1 gives a disc, level 2 a circle, level 3 a
            // square, then it repeats. Adding 3 before the second remainder keeps the index in
            // range for a negative level: -1 gives 2, a circle.
            FListStyleType = kByLevel[((listLevel % 3) + 3) % 3];
          }
        }
      }
      break;
    case DLSy:
      FListType = Definition;
      break;
    default: {
      FListType = liAlone;
      if (css == lbBlank) FListStyleType = lbDisc;
      // No list gives it an indent: without one its marker, drawn left of the content, would be off the page.
      const TPropValue& left = MargArrayO[MarginLeft];
      // A missing, unset or zero margin is replaced, whether it is held as a number or as text
      // such as "0em". Any other margin stays, so "2em" is kept. The 16 pixels equal the farthest
      // left that the bullets and the image start in Draw1.
      if (VarIsEmpty(left) || (VarIsInt(left) && (VarInt(left) == UnsetInt || VarInt(left) == 0)) ||
          (VarIsStr(left) && IsZeroLength(VarStr(left))))
        MargArrayO[MarginLeft] = TPropValue(int64_t{16});
      break;
    }
  }
  if (prop) {
    SetListFont(prop->Font());
    if (const std::u16string image = prop->GetListStyleImage(); !css::Trim(image).empty())
      Image = std::make_unique<TImageObj>(MyCell.get(), image);
  }
}

TBlockLI::~TBlockLI() = default;

// The marker image is built anew from its source for the copy's own cell, because each item owns
// its image object. FirstLineHt is not taken over; the copy's own layout sets it.
TBlockLI::TBlockLI(TCellBasic* parent, const TBlockLI& s)
    : TBlock(parent, s),
      ListType(s.ListType),
      Plain(s.Plain),
      IndexType(s.IndexType),
      FListNumb(s.FListNumb),
      ListLevel(s.ListLevel),
      FListType(s.FListType),
      FListStyleType(s.FListStyleType),
      FListFont(s.FListFont) {
  if (s.Image) Image = std::make_unique<TImageObj>(MyCell.get(), s.Image->Source());
}

std::unique_ptr<TSectionBase> TBlockLI::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TBlockLI>(parent, *this);
}

// Lays out the item as a plain block and, on the way, learns the baseline for its marker. The
// document's two line pointers are aimed at this item's variables during the base call, so
// whichever line or float is laid out first inside fills them.
int TBlockLI::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                         TIndentManager* iMgr, int& maxWidth, int& curs) {
  ThtDocument* doc = FDocument;
  // An item without a document treats images as shown. The picture is measured before the content,
  // so a failed one is dropped here and Draw1 goes straight to the style's marker.
  if (Image && (!doc || doc->ShowImages)) {
    Image->DrawLogicInline(canvas, nullptr, 100, 0);
    if (PictureFailed(*Image)) Image.reset();  // the list style's marker instead
  }
  // Each layout starts from the sentinel; a baseline left from an earlier layout would otherwise
  // look like a line already found.
  FirstLineHt = kNoFirstLine;
  int floatLine = kNoFirstLine;
  // The first laid-out line stores its baseline through the pointer. An item inside another item lays out
  // within the outer one's layout: the outer item's pointers are put back on every path.
  struct RestorePointers {
    ThtDocument* d;
    int* first;
    int* floats;
    ~RestorePointers() {
      if (d) {
        d->FirstLineHtPtr = first;
        d->FloatLineHtPtr = floats;
      }
    }
  } restore{doc, doc ? doc->FirstLineHtPtr : nullptr, doc ? doc->FloatLineHtPtr : nullptr};
  if (doc) {
    doc->FirstLineHtPtr = &FirstLineHt;
    doc->FloatLineHtPtr = &floatLine;
  }
  const int result = TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
  // This item's first line is also the first line of an outer item that has none yet (a list first in an
  // item): the outer marker stands level with this one. A floating or positioned item gives it none.
  if (IsInFlow()) {
    // The outer value is written only while it is still unset, so the earliest line wins: an outer
    // item with text at 20 keeps 20 when a nested item reports 40. Text and float lines are passed
    // on separately, before the fallback below mixes them; otherwise the top of a nested float
    // would reach the outer item as a line of text.
    if (restore.first && *restore.first == kNoFirstLine && FirstLineHt != kNoFirstLine) *restore.first = FirstLineHt;
    if (restore.floats && *restore.floats == kNoFirstLine && floatLine != kNoFirstLine) *restore.floats = floatLine;
  }
  // An item of floats alone still shows its marker, on a first line at the top of those floats; an item with
  // a line of text anywhere has its marker beside that line.
  if (FirstLineHt == kNoFirstLine) FirstLineHt = floatLine;
  return result;
}

// Builds the numbered or lettered marker with its full stop. Decimal numbers are used as they are,
// while letters and Roman numerals are held to 1 to 26: number 4 in lower Roman reads entry 3 and
// gives "iv.", and 30 in lower letters gives "z.". Bullet styles return an empty text without a
// full stop.
std::u16string TBlockLI::MarkerText() const {
  const int n = std::clamp(FListNumb, 1, 26);
  std::u16string s;
  switch (FListStyleType) {
    case lbDecimal: {
      const std::string d = std::to_string(FListNumb);
      s.assign(d.begin(), d.end());
      break;
    }
    case lbLowerAlpha: s = std::u16string(1, static_cast<char16_t>(u'a' + n - 1)); break;
    case lbUpperAlpha: s = std::u16string(1, static_cast<char16_t>(u'A' + n - 1)); break;
    case lbLowerRoman: s = kLowerRoman[n - 1]; break;
    case lbUpperRoman:
      s = kLowerRoman[n - 1];
      // The shift works because the table holds only the lower-case letters i, v and x: 'i' - 'a'
      // + 'A' is 'I'.
      for (auto& c : s) c = static_cast<char16_t>(c - u'a' + u'A');
      break;
    default: return {};
  }
  return s + u".";
}

// Paints the block first, then its marker beside the baseline that DrawLogic1 found. The block's
// result is returned on every path, so a marker that is skipped or fails has no effect on the
// caller's vertical position.
int TBlockLI::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  const int result = TBlock::Draw1(canvas, aRect, iMgr, x, xRef, yRef);
  ThtDocument* doc = FDocument;
  if (!doc || FirstLineHt == kNoFirstLine || GetDisplayInner() == pdNone || Visibility == viHidden || doc->NoOutput)
    return result;
  // The stored baseline is in document coordinates; taking off the scroll offset gives the canvas
  // position. The 50 pixels of slack below keep a marker whose baseline lies just outside the
  // rectangle but which still reaches into it.
  const int y = FirstLineHt - doc->YOff;
  if (y < aRect.Top - 50 || y > aRect.Bottom + 50) return result;
  // A first line that goes to the next printed page takes its marker with it.
  if (doc->Printing && FirstLineHt > doc->PageBottom) return result;
  // The content's left as the block was painted (moved by its relative offset, or placed as positioned).
  const int mx = PaintedX(x) + FIndent;
  if (Image && doc->ShowImages) {
    // After the reset, control falls out of this block to the style's marker in the same paint.
    // While the picture is only awaited, the return below keeps that marker from showing first and
    // then being replaced.
    if (!Image->Missing && PictureFailed(*Image)) {  // a late delivery that failed: the list style's marker
      Image.reset();
    } else {
      // Its top left 16 pixels left of the content, its bottom on the first line's baseline; nothing while
      // the picture is awaited.
      if (ThtImage* picture = Image->Image(); picture && !Image->Missing) {
        const int token = canvas->Save();
        picture->Draw(*canvas, mx - 16, y - picture->Height(), picture->Width(), picture->Height());
        canvas->Restore(token);
      }
      return result;
    }
  }
  if (FListType == None || FListType == Definition) return result;
  const int token = canvas->Save();
  const tidewell::TColor c = static_cast<tidewell::TColor>(doc->ThemedColorToRGB(FListFont.Color, htseFont));
  switch (FListStyleType) {
    case lbCircle:
      canvas->SetPen(c);
      // The clear brush leaves just the outline, which sets the circle apart from the filled disc.
      // The box is 7 pixels wide and ends on the baseline; the disc and square are 5 wide and end
      // one pixel above it.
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
      // The marker is neither underlined nor struck through, and its advances are given below.
      ThtFont markerFont = FListFont;
      markerFont.Style = FListFont.Style & (fsBold | fsItalic);
      markerFont.CharExtra = 0;
      markerFont.AssignToCanvas(*canvas, static_cast<TColor>(c));
      canvas->SetBkMode(false);
      canvas->SetTextAlign(tidewell::CanvasTextAlign::Baseline);
      std::vector<int> adv;
      int w = 0;
      // The widths are summed before drawing because the text is placed by its right end.
      for (char16_t ch : text) {
        adv.push_back(CharAdvance(FListFont, ch));
        w += adv.back();
      }
      // The text ends 10 pixels left of the content and grows to the left, so the full stops of
      // "9." and "10." line up. A marker 14 pixels wide starts at mx - 24.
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
  // Only a display that nothing has set becomes a block; a value from the style is kept.
  if (FDisplay == pdUnassigned) FDisplay = pdBlock;
  // The attributes are read first and the style values after the loop, so a colour or alignment
  // set by the style on the element itself overrides its attribute.
  if (attributes)
    for (int i = 0; i < attributes->Count(); ++i) {
      const TAttribute& a = (*attributes)[i];
      switch (a.Which) {
        case AlignSy: {
          std::u16string v = a.Name;
          for (auto& ch : v)
            if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
          // Only left and right are taken here; any other word leaves Align as it was.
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
            // The parsed colour goes into the properties as well as the field, so both agree when
            // the properties are read again below.
            if (prop) prop->Assign(TPropValue(int64_t{c}), htmlview::Color);
          }
          break;
        }
        case NoShadeSy:
          NoShade = true;
          break;
        case SizeSy:
          // A thickness outside 1 to 20 is ignored, not clamped: 30 leaves VSize as it was.
          if (a.Value >= 1 && a.Value <= 20) VSize = a.Value;
          break;
        case WidthSy:
          if (a.Value > 0 && prop) {
            // A percentage is stored as text such as "50%", so that it can be resolved against the
            // available width later; a pixel width is stored as an integer. Zero, negative values
            // and percentages over 100 are dropped.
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
    // Colour and text alignment are inherited in CSS, so only values given on the rule itself
    // count. Without this test, a rule inside right-aligned text would move to the right and take
    // the text's colour.
    if (DirectlyGiven(prop, htmlview::Color)) Color = prop->GetOriginalForegroundColor();
    if (DirectlyGiven(prop, TextAlign) && VarIsStr(prop->Props[static_cast<size_t>(TextAlign)])) {
      const std::u16string& t = VarStr(prop->Props[static_cast<size_t>(TextAlign)]);
      if (t == u"left") Align = Left;
      else if (t == u"right") Align = Right;
      else if (t == u"center") Align = Centered;
    }
  }
}

THorzLine::THorzLine(TCellBasic* parent, const THorzLine& s)
    : TSectionBase(parent, s),
      VSize(s.VSize),
      Color(s.Color),
      Align(s.Align),
      UseDefBorder(s.UseDefBorder),
      NoShade(s.NoShade),
      BkGnd(s.BkGnd),
      Width(s.Width),
      Indent(s.Indent) {}

std::unique_ptr<TSectionBase> THorzLine::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<THorzLine>(parent, *this);
}

// Fits the rule between the floats at height y. With x = 10, aWidth = 300, a left indent at 60 and
// a right side at 260, Indent is 50 and Width is min(300, 250) - 50 = 200. The rule takes no text
// positions: Len is 0 and curs is left alone.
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
  // A rule outside the rectangle, or one starting at or past the printed page's bottom, is
  // skipped, yet the position below it is still returned.
  if (y + SectionHeight < aRect.Top || y >= aRect.Bottom || (doc->Printing && YDraw >= doc->PageBottom))
    return result;
  if (!doc->NoOutput) {
    // Here right is the last pixel column inside the rule, as the groove's lines need it; the fill
    // adds one to get its outer edge.
    const int left = x + Indent, right = left + Width - 1;
    const int token = canvas->Save();
    // A colour fills the whole bar and takes precedence over the groove. With no colour, the
    // groove is drawn only when the style gave no border, since UseDefBorder is false otherwise.
    if (Color != NoColor) {
      canvas->SetBrush(static_cast<tidewell::TColor>(doc->ThemedColorToRGB(Color, htseClient)));
      canvas->FillRect({left, y, right + 1, y + VSize});
    } else if (UseDefBorder) {
      const bool mono = NoShade || (doc->Printing && canvas->Monochrome());
      tidewell::TColor light, dark;
      if (mono) {
        // Equal colours on both sides turn the groove into a flat frame.
        light = dark = 0;
      } else {
        // The groove's light side is of the client area's colours, its dark side and the test of the page
        // against white of the text's.
        light = (doc->Printing || doc->ThemedColorToRGB(doc->BackGround, htseFont) == 0xFFFFFF)
                    ? tidewell::MakeColor(192, 192, 192)
                    : static_cast<tidewell::TColor>(
                          doc->ThemedColorToRGB(static_cast<TColor>(tidewell::clBtnHighlight), htseClient));
        dark =
            static_cast<tidewell::TColor>(doc->ThemedColorToRGB(static_cast<TColor>(tidewell::clBtnShadow), htseFont));
      }
      // The light pen draws the right and bottom edges and stops at the bottom left corner. The
      // dark pen goes on from there up the left side and along the top, so the order of these
      // calls matters.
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
  // This stands outside the NoOutput test, so a pass that paints nothing leaves the flag in the
  // same state as one that paints.
  doc->FirstPageItem = false;
  return result;
}

// In copied text a rule is just a line break. Nothing is added when the document has no copy
// buffer in CB.
void THorzLine::CopySelectedText() {
  if (FDocument && FDocument->CB) FDocument->CB->AddText(u"\r\n");
}

// MyHRule has to point at the rule in this copy's own cell, not at the source's, so it is looked
// up again after the base has copied the contents. The rule is expected as the first section;
// otherwise the pointer is null, which FindWidth allows for.
THRBlock::THRBlock(TCellBasic* parent, const THRBlock& s) : TBlock(parent, s), Align(s.Align) {
  MyHRule = MyCell->Count() > 0 ? dynamic_cast<THorzLine*>((*MyCell)[0]) : nullptr;
}

std::unique_ptr<TSectionBase> THRBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<THRBlock>(parent, *this);
}

// Returns the rule's width and does the aligning by enlarging the left margin, which it changes in
// place.
int THRBlock::FindWidth(ICanvas*, int aWidth, int, int) {
  // An absolutely positioned rule is placed by its position, so no alignment shift may be added to
  // it.
  if (FPositioning == posAbsolute) Align = Left;
  // Automatic side margins (from the style) take no room: the rule's alignment places it in the line.
  if (MargArray[MarginLeft] == AutoValue) MargArray[MarginLeft] = 0;
  if (MargArray[MarginRight] == AutoValue) MargArray[MarginRight] = 0;
  const int avail = aWidth - MargArray[MarginLeft] - MargArray[MarginRight] - MargArray[PaddingLeft] -
                    MargArray[PaddingRight] - MargArray[BorderLeftWidth] - MargArray[BorderRightWidth];
  const int given = MargArray[piWidth];
  int w;
  // A given width of at least 1 is used up to the available room. Without one, the rule takes all
  // the room but never less than 15 pixels, even when margins and paddings leave less.
  if (given >= 1 && given < avail)
    w = given;
  else if (given >= avail)
    w = avail;
  else
    w = std::max(15, avail);
  // With 500 available and a width of 200, a right-aligned rule gets 300 more left margin and a
  // centred one 150. When nothing is left over, the margin stays as it is.
  if (Align != Left && avail - w > 0) MargArray[MarginLeft] += Align == Right ? avail - w : (avail - w) >> 1;
  if (!IsCopy() && MyHRule) MargArray[piHeight] = MyHRule->VSize;
  return w;
}

// ---------------------------------------------------------------------------------------------------------
// The body

TBodyBlock::TBodyBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TBlock(parent, attributes, prop, 0, true) {
  Background.reset();  // the body's picture is the document's
  // The body stays in the normal flow whatever position its style gives.
  FPositioning = posStatic;
  // The body's background image is the document's.
  std::u16string image;
  if (prop && FDocument && prop->GetBackgroundImage(image) && !image.empty()) {
    PtPositionRec pos;
    prop->GetBackgroundPos(0, 0, pos);
    FDocument->SetBackgroundImage(image, pos);
  }
  const TColor bg = prop ? prop->GetBackgroundColor() : NoColor;
  // Without a background colour in the style, the document keeps the one it has.
  if (bg != NoColor && FDocument) FDocument->SetBackground(bg | PaletteRelativeFlag());
}

std::unique_ptr<TSectionBase> TBodyBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TBodyBlock>(parent, *this);
}

int TBodyBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                           TIndentManager* iMgr, int& maxWidth, int& curs) {
  const int r = TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
  // A page narrower than the view never scrolls sideways.
  if (iMgr) maxWidth = std::max(maxWidth, iMgr->Width);
  maxWidth = std::max(maxWidth, aWidth);
  return r;
}

// The children's height is what remains between the top and bottom margins, never below zero: 600
// with margins of 8 and 8 gives 584. The second height is passed on unchanged.
void TBodyBlock::ChildHeights(int aHeight, int blHt, int& childHeight, int& childBlHt) const {
  childHeight = std::max(0, aHeight - MargArray[MarginTop] - MargArray[MarginBottom]);
  childBlHt = blHt;
}

int TBodyBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  if (GetDisplayInner() == pdNone) return 0;
  const int result = YDraw + SectionHeight;
  // No background, border or image of its own: the viewer paints the page's background.
  const int c = x + FIndent;
  TIndentManager* mgr = MyCell->IMgr;
  const void* saved = mgr ? mgr->CurrentID : nullptr;
  // The body is named as the current owner in its cell's indent manager only while its children
  // draw. The former owner is put back afterwards, so an enclosing block finds its own value
  // again.
  if (mgr) mgr->CurrentID = this;
  DrawTheList(canvas, aRect, ContentWidth, c, xRef, yRef);
  if (mgr) mgr->CurrentID = saved;
  (void)iMgr;
  // The body stands for the whole document under the pointer.
  DrawRect = {c, YDraw, c + ContentWidth, YDraw + DrawHeight};
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Fieldsets

namespace {

// The element's properties with the fieldset's own defaults where its style gives nothing: solid 1 px borders in
// grey RGB(165, 172, 178) and 10 px paddings.
std::unique_ptr<TProperties> FieldsetProperties(TProperties* prop) {
  // The defaults go into a clone, so the caller's properties never pick up the fieldset's borders
  // and paddings.
  std::unique_ptr<TProperties> p = prop ? prop->Clone() : std::make_unique<TProperties>();
  // This loop and those below rely on the four sides of each property being consecutive in the
  // enumeration, from top to left.
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) p->SetPropertyDefault(i, TPropValue(int64_t{bssSolid}));
  // The colour holds blue in its high byte: B2, AC, A5 are 178, 172 and 165, read from blue to
  // red.
  const TColor grey = 0xB2ACA5;
  for (int i = BorderTopColor; i <= BorderLeftColor; ++i) p->SetPropertyDefault(i, TPropValue(int64_t{grey}));
  for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) p->SetPropertyDefault(i, TPropValue(int64_t{1}));
  for (int i = PaddingTop; i <= PaddingLeft; ++i) p->SetPropertyDefault(i, TPropValue(int64_t{10}));
  return p;
}

// An automatic margin is held as a marker value, which would spoil the sums of the layout if it
// were added as a number.
int NotAuto(int v) {
  return v == AutoValue ? 0 : v;
}

}  // namespace

// The merged properties are a temporary that lasts only until the base constructor returns, so the
// base must not keep the pointer.
TFieldsetBlock::TFieldsetBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TBlock(parent, attributes, FieldsetProperties(prop).get()) {
  HasBorderStyle = true;
  FLegend = std::make_unique<TBlockCell>(FDocument, this);
}

TFieldsetBlock::TFieldsetBlock(TCellBasic* parent, const TFieldsetBlock& s) : TBlock(parent, s) {
  // Each fieldset owns its legend cell. The copy gets a new one tied to itself, then the sections
  // are copied into it.
  FLegend = std::make_unique<TBlockCell>(FDocument, this);
  FLegend->CopySectionsFrom(*s.FLegend);
}

std::unique_ptr<TSectionBase> TFieldsetBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TFieldsetBlock>(parent, *this);
}

// The fieldset must be wide enough for both its body and its legend, so the larger value counts in
// each case: a body minimum of 40 and a legend minimum of 90 give 90.
void TFieldsetBlock::ContentMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth,
                                        int availableHeight) {
  TBlock::ContentMinMaxWidth(canvas, min, max, availableWidth, availableHeight);
  int lmin = 0, lmax = 0;
  FLegend->MinMaxWidth(canvas, lmin, lmax, availableWidth, availableHeight);
  min = std::max(min, lmin);
  max = std::max(max, lmax);
}

// Makes room for the legend after the plain conversion. It reads the legend's CellHeight, so the
// legend has to be laid out before this gives the final margins.
void TFieldsetBlock::ConvertMargins(int aWidth, int aHeight, int& autoCount) {
  TBlock::ConvertMargins(aWidth, aHeight, autoCount);
  const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
  int& top = MargArray[MarginTop];
  int& padding = MargArray[PaddingTop];
  top = ResolveLengthVariant(MargArrayO[MarginTop], false, aWidth, FEmSize, FExSize, 10, ppi);
  // A legend taller than the top edge: the border moves down to the legend's middle.
  const int legend = FLegend->CellHeight;
  // With a legend of 30, a top margin of 10, a border of 1 and a padding of 10, e is 9. The margin
  // becomes 30 - 10 - 1 - 4 = 15 and the padding 14. The border then starts halfway down the
  // legend and the content right below it, at 15 + 1 + 14 = 30. The margin is computed first
  // because it needs the old padding.
  const int e = legend - (top + MargArray[BorderTopWidth] + padding);
  if (e > 0) {
    top = legend - padding - MargArray[BorderTopWidth] - e / 2;
    padding += e / 2;
  }
}

int TFieldsetBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight,
                               int blHt, TIndentManager* iMgr, int& maxWidth, int& curs) {
  if (GetDisplayInner() == pdNone)
    return TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
  // The legend first, at the fieldset's top, in the width the plain block conversion gives.
  int autoCount = 0;
  // The base version is called by name: the override would use a legend height that this layout
  // has not yet worked out.
  TBlock::ConvertMargins(aWidth, aHeight, autoCount);
  ApplyBoxSizing();
  const int xl = NotAuto(MargArray[MarginLeft]) + MargArray[BorderLeftWidth] + MargArray[PaddingLeft];
  ContentWidth =
      aWidth - xl - NotAuto(MargArray[MarginRight]) - MargArray[BorderRightWidth] - MargArray[PaddingRight];
  const int startCurs = curs;
  // The legend shares the surrounding indent manager, so it is laid out among the same floats as
  // the fieldset.
  FLegend->IMgr = iMgr;
  const void* savedOwner = iMgr ? iMgr->CurrentID : nullptr;
  int li = -1, ri = -1;
  if (iMgr) {
    iMgr->CurrentID = this;
    // These indents hold the legend within the content's sides. They are removed by their indexes
    // right after its layout, or they would also narrow the fieldset's body.
    li = iMgr->SetLeftIndent(x + xl, y);
    ri = iMgr->SetRightIndent(x + xl + ContentWidth, y);
  }
  const int height = MargArray[piHeight];
  // The height handed to the legend is the fieldset's own if it has one, else the available
  // height, else blHt.
  const int bh = height >= 1 ? height : (aHeight >= 1 ? aHeight : blHt);
  int legendWidth = 0;
  FLegend->LayOutChildren(canvas, x + xl, y, xRef, yRef, ContentWidth, height, bh, legendWidth, curs);
  if (iMgr) {
    iMgr->FreeLeftIndentRec(li);
    iMgr->FreeRightIndentRec(ri);
    iMgr->CurrentID = savedOwner;
  }
  // Then the fieldset as a block; its margins now know the legend's height.
  const int h = TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
  // The range is set once more to span the legend and the body: a legend of 5 positions and a body
  // of 12, starting at 0, give StartCurs 0 and Len 17.
  StartCurs = startCurs;
  Len = curs - StartCurs;
  return h;
}

int TFieldsetBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef,
                          int yRef) {
  if (GetDisplayInner() == pdNone) return 0;
  // A hidden fieldset skips its legend and the clipping, and leaves the rest to the base.
  if (Visibility == viHidden) return TBlock::Draw1(canvas, aRect, iMgr, x, xRef, yRef);
  const int a = x + NotAuto(MargArray[MarginLeft]) + MargArray[BorderLeftWidth] + MargArray[PaddingLeft];
  FLegend->IMgr = iMgr;
  // The legend is painted before its box is cut from the clip region, since afterwards nothing
  // could be painted there.
  FLegend->Draw(canvas, aRect, ContentWidth, a, YDraw, xRef, yRef);
  // The legend's box is kept out of the fieldset's background and border (only while the fieldset draws, so
  // nothing painted later is hidden by it).
  const int token = canvas->Save();
  if (FLegend->CellHeight > 0) {
    const int top = YDraw - (FDocument ? FDocument->YOff : 0);
    // The box is 2 pixels wider than the text on each side, which leaves a small gap between the
    // legend and the border line. The clip call takes device coordinates, hence the conversion.
    canvas->ExcludeDeviceClipRect(
        DeviceRect(canvas, {a - 2, top, a + FLegend->TextWidth + 2, top + FLegend->CellHeight}));
  }
  const int r = TBlock::Draw1(canvas, aRect, iMgr, x, xRef, yRef);
  canvas->Restore(token);
  return r;
}

// The legend is asked first and the body only when it answers with a negative number, which means
// not found. The lookups below work in the same way.
int TFieldsetBlock::FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const {
  if (FDisplay == pdNone) return -1;
  const int r = FLegend->FindCursor(canvas, x, y, xr, yr, caretHt, inText);
  return r >= 0 ? r : TBlock::FindCursor(canvas, x, y, xr, yr, caretHt, inText);
}

int TFieldsetBlock::FindDocPos(int sourcePos, bool prev) const {
  if (FDisplay == pdNone) return -1;
  // The legend's positions come before the body's, so a backward search has to try the body first;
  // the legend first would jump over nearer matches.
  if (prev) {
    const int r = TBlock::FindDocPos(sourcePos, prev);
    return r >= 0 ? r : FLegend->FindDocPos(sourcePos, prev);
  }
  const int r = FLegend->FindDocPos(sourcePos, prev);
  return r >= 0 ? r : TBlock::FindDocPos(sourcePos, prev);
}

int TFieldsetBlock::FindSourcePos(int docPos) const {
  if (FDisplay == pdNone) return -1;
  const int r = FLegend->FindSourcePos(docPos);
  return r >= 0 ? r : TBlock::FindSourcePos(docPos);
}

int TFieldsetBlock::FindString(int from, const std::u16string& toFind, bool matchCase) const {
  if (FDisplay == pdNone) return -1;
  const int r = FLegend->FindString(from, toFind, matchCase);
  return r >= 0 ? r : TBlock::FindString(from, toFind, matchCase);
}

// Searches backwards, so the order is the reverse of FindString: the body holds the later
// positions and is tried before the legend.
int TFieldsetBlock::FindStringR(int from, const std::u16string& toFind, bool matchCase) const {
  if (FDisplay == pdNone) return -1;
  const int r = TBlock::FindStringR(from, toFind, matchCase);
  return r >= 0 ? r : FLegend->FindStringR(from, toFind, matchCase);
}

bool TFieldsetBlock::GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const {
  if (FDisplay == pdNone) return false;
  return FLegend->GetChAtPos(pos, ch, obj) || TBlock::GetChAtPos(pos, ch, obj);
}

bool TFieldsetBlock::CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const {
  if (FDisplay == pdNone) return false;
  return FLegend->CursorToXY(canvas, cursor, x, y) || TBlock::CursorToXY(canvas, cursor, x, y);
}

// The legend is added before the body, in the order of their text positions.
void TFieldsetBlock::AddSectionsToList() {
  if (FDisplay == pdNone) return;
  FLegend->AddSectionsToList();
  TBlock::AddSectionsToList();
}

// The legend's text is copied ahead of the body's, as it is read on the page.
void TFieldsetBlock::CopySelectedText() {
  if (FDisplay == pdNone) return;
  FLegend->CopySelectedText();
  TBlock::CopySelectedText();
}

// The hit is cleared first, so nothing from an earlier query remains. The body's title is used
// only when no content under the point set guTitle, so the title of an inner element wins over the
// page's.
unsigned TBodyBlock::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  if (FDisplay == pdNone) return 0;
  MyCell->GetURL(canvas, x, y, hit);
  if (!(hit.Result & guTitle) && !BlockTitle.empty()) {
    hit.Title = BlockTitle;
    hit.Result |= guTitle;
  }
  return hit.Result;
}

}  // namespace tidewell::htmlview
