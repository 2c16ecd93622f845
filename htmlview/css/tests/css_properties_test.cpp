// The property set of one element or rule, member by member: construction and copies, the stack, the name
// list against the property table, what a child takes from its parent, how each property stores the text it
// is given, the link fonts, and colours and sizes as a page styled, laid out and painted shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "htmlview/css/style_list.h"
#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/parser/vocabulary.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/tests/style_doc.h"
#include "platform/color.h"

namespace tidewell::htmlview::css_properties_test {
namespace {

class PropertyModel : public test::HtmlViewTest {
 protected:
  test::ScopedFakeFonts fonts;
};

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

std::u16string Text(const TProperties& p, int i) {
  const TPropValue& v = p.Props[static_cast<size_t>(i)];
  return VarIsStr(v) ? VarStr(v) : u"<not text>";
}

// Every member of the property set called once, with what each one answers.
TEST_F(PropertyModel, EveryPropertiesMemberAnswers) {
  // Markers and the four kinds of value.
  EXPECT_EQ(UnsetInt, -12345678);
  EXPECT_EQ(AutoValue, -12348765);
  EXPECT_EQ(AutoParagraphValue, -12348766);
  EXPECT_EQ(NoColor, 0x1FFFFFFFu);
  EXPECT_EQ(PaletteRelativeFlag() & 0xFFFFFF, 0u);  // a flag above the colour, never inside it
  const TPropValue kinds[4] = {TPropValue(), TPropValue(int64_t{7}), TPropValue(9.5), TPropValue(u"80%")};
  EXPECT_TRUE(VarIsEmpty(kinds[0]));
  EXPECT_TRUE(VarIsInt(kinds[1]) && VarIsNumber(kinds[1]) && VarNumber(kinds[1]) == 7);
  EXPECT_TRUE(VarIsReal(kinds[2]) && VarNumber(kinds[2]) == 9.5);
  EXPECT_TRUE(VarIsStr(kinds[3]) && !VarIsNumber(kinds[3]));

  // Create: the three forms.
  TPropStack stack;
  TProperties plain;
  TProperties onStack(&stack, true, 120);
  TProperties loose(true, 144);
  EXPECT_EQ(onStack.ID, plain.ID + 1);
  EXPECT_EQ(loose.ID, plain.ID + 2);
  EXPECT_EQ(plain.FontBG, NoColor);
  EXPECT_FALSE(plain.UseQuirksMode());
  EXPECT_EQ(plain.PropStack, nullptr);
  for (int i = 0; i < kStoredPropCount; ++i) {
    const TPropValue& v = plain.Props[static_cast<size_t>(i)];
    if (i >= MarginTop && i <= BorderSpacingVert)
      EXPECT_TRUE(IsUnsetInt(v)) << i;
    else if (i == ZIndex)
      EXPECT_EQ(v, TPropValue(int64_t{0}));
    else
      EXPECT_TRUE(VarIsEmpty(v)) << i;
    EXPECT_FALSE(plain.Originals[static_cast<size_t>(i)]);
    EXPECT_FALSE(plain.Important[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(onStack.PropStack, &stack);
  EXPECT_TRUE(onStack.UseQuirksMode());
  EXPECT_EQ(onStack.PixelsPerInch(), 120);
  EXPECT_EQ(loose.PropStack, nullptr);
  EXPECT_TRUE(loose.FUseQuirksMode);
  EXPECT_EQ(loose.FPixelsPerInch, 144);

  // The fields, written and read back through a copy.
  TProperties src(&stack, true, 120);
  src.SetDefPointSize(10.5);
  EXPECT_EQ(src.DefPointSize(), 10.5);
  EXPECT_EQ(src.FDefFontSizeInPt, 10.5);
  src.InLink = true;
  src.DefFontname = u"Arial";
  src.PropSym = 3;
  src.PropTag = u"td";
  src.PropClass = u"b.topic";
  src.PropID = u"k";
  src.PropPseudo = u"link";
  src.PropTitle = u"tip";
  src.PropStyle = &loose;
  src.FontBG = 0x010203;
  src.SetCodePage(1251);
  src.AddPropertyByName(u"color", u"#0000ff", true);
  src.Assign(std::u16string(u"bold"), FontWeight);
  src.FIArray = std::make_unique<TFontInfoArray>();
  src.FIArray->Ar[2].iSize = 17;
  src.Font();
  ASSERT_NE(src.TheFont, nullptr);
  const auto copy = TProperties::CreateCopy(src);
  EXPECT_EQ(copy->ID, src.ID);
  EXPECT_EQ(copy->FDefFontSizeInPt, 10.5);
  EXPECT_EQ(copy->FPixelsPerInch, 120);
  EXPECT_EQ(copy->PropStack, &stack);
  EXPECT_TRUE(copy->InLink);
  EXPECT_EQ(copy->DefFontname, u"Arial");
  EXPECT_TRUE(copy->FUseQuirksMode);
  EXPECT_EQ(copy->PropTag, u"td");
  EXPECT_EQ(copy->PropClass, u"b.topic");
  EXPECT_EQ(copy->PropID, u"k");
  EXPECT_EQ(copy->PropPseudo, u"link");
  EXPECT_EQ(copy->PropTitle, u"tip");
  EXPECT_EQ(copy->PropStyle, &loose);
  EXPECT_EQ(copy->FontBG, 0x010203u);
  EXPECT_EQ(copy->FCharSet, src.FCharSet);
  EXPECT_EQ(copy->FCodePage, 1251);
  EXPECT_EQ(copy->Props, src.Props);
  EXPECT_EQ(copy->Originals, src.Originals);
  EXPECT_FALSE(copy->Important[Color]);  // not copied by CreateCopy
  ASSERT_NE(copy->FIArray, nullptr);
  EXPECT_NE(copy->FIArray.get(), src.FIArray.get());  // a copy of its own
  EXPECT_EQ(copy->FIArray->Ar[2].iSize, 17);
  ASSERT_NE(copy->TheFont, nullptr);
  EXPECT_NE(copy->TheFont.get(), src.TheFont.get());
  EXPECT_EQ(copy->TheFont->Style, src.TheFont->Style);
  // Clone, the one virtual operation, copies the importance too.
  const TProperties& base = src;
  const std::unique_ptr<TProperties> clone = base.Clone();
  EXPECT_EQ(clone->ID, src.ID);
  EXPECT_TRUE(clone->Important[Color]);
  // Destroy releases the owned font and link fonts (nothing to see but a clean leak check).
  { const auto dropped = TProperties::CreateCopy(src); }

  // Copy: the default size and the values only.
  TProperties values;
  values.Copy(src);
  EXPECT_EQ(values.Props, src.Props);
  EXPECT_EQ(values.DefPointSize(), 10.5);
  EXPECT_FALSE(values.Originals[FontWeight]);
  EXPECT_EQ(values.DefFontname, u"");
  EXPECT_EQ(values.CodePage(), 0);
  // CopyDefault: values, code page, default face and size, and the tag "default".
  TProperties bottom;
  bottom.CopyDefault(src);
  EXPECT_EQ(bottom.Props, src.Props);
  EXPECT_EQ(bottom.CodePage(), 1251);
  EXPECT_EQ(bottom.CharSet(), src.CharSet());
  EXPECT_EQ(bottom.DefFontname, u"Arial");
  EXPECT_EQ(bottom.DefPointSize(), 10.5);
  EXPECT_EQ(bottom.PropTag, u"default");

  // Assignment.
  TProperties child;
  child.Inherit(u"p", src);
  EXPECT_EQ(child.Props[FontWeight], src.Props[FontWeight]);
  child.Assign(int64_t{0x00FF00}, Color);
  EXPECT_TRUE(child.Originals[Color]);
  TStyleList noRules;
  child.Update(bottom, noRules, 0);
  EXPECT_EQ(child.FIArray, nullptr);  // neither a link nor under one any more
  EXPECT_FALSE(child.InLink);
  EXPECT_EQ(VarInt(child.Props[Color]), 0x00FF00);     // its own
  EXPECT_EQ(child.Props[FontWeight], bottom.Props[FontWeight]);
  child.AddPropertyByIndex(TextAlign, u"right", true);
  EXPECT_TRUE(child.Important[TextAlign]);
  child.AddPropertyByName(u"TEXT-ALIGN", u"left", false);
  EXPECT_EQ(Text(child, TextAlign), u"left");
  EXPECT_FALSE(child.Important[TextAlign]);
  child.SetPropertyDefault(MarginTop, int64_t{3});
  child.SetPropertyDefault(TextAlign, std::u16string(u"center"));
  EXPECT_EQ(child.Props[MarginTop], TPropValue(int64_t{3}));
  EXPECT_EQ(Text(child, TextAlign), u"left");
  child.SetPropertyDefaults(ThtPropIndexSet{PaddingTop, PaddingLeft, TextAlign}, int64_t{4});
  EXPECT_EQ(child.Props[PaddingLeft], TPropValue(int64_t{4}));
  EXPECT_EQ(Text(child, TextAlign), u"left");
  child.AssignCharSetAndCodePage(238, 1250);
  EXPECT_EQ(child.CharSet(), 238);
  EXPECT_EQ(child.CodePage(), 1250);
  child.SetCodePage(1200);
  EXPECT_EQ(child.CharSet(), 1);
  EXPECT_EQ(child.CodePage(), 1200);

  // The cascade: both forms.
  test::StyleDoc doc;
  doc.Sheet(u".c { margin-left: 5px } #k { margin-right: 6px }");
  TProperties& parent = doc.Push(u"body");
  auto combined = std::make_unique<TProperties>(&doc.Stack, false, 96);
  TProperties& e = *combined;
  e.Inherit(u"p", parent);
  doc.Stack.Add(std::move(combined));
  TAttributeList attributes;
  attributes.Add(std::make_unique<TAttribute>(ClassSy, 0, u"CLASS", u"c", 1252));
  e.Combine(doc.Styles, 0, u"p", u"", nullptr, &attributes, doc.Stack.Count() - 2);
  EXPECT_EQ(Text(e, MarginLeft), u"5px");
  TProperties& f = doc.Push(u"p");
  f.Combine(doc.Styles, 0, u"p", u"", u"k", u"", u"", nullptr, nullptr, doc.Stack.Count() - 2);
  EXPECT_EQ(Text(f, MarginRight), u"6px");

  // The reads (their answers are tested with the cascade); each one asked of an entry with nothing given.
  TProperties r(false, 96);
  std::u16string image = u"kept";
  EXPECT_FALSE(r.GetBackgroundImage(image));
  EXPECT_EQ(image, u"kept");
  PtPositionRec pos;
  r.GetBackgroundPos(16, 8, pos);
  EXPECT_EQ(pos[0].PosType, bpDim);
  EXPECT_EQ(pos[1].Value, 0);
  EXPECT_TRUE(pos[0].RepeatD && pos[1].RepeatD);
  EXPECT_FALSE(pos[0].Fixed || pos[1].Fixed);
  ThtAlignmentStyle align = aJustify;
  EXPECT_FALSE(r.GetVertAlign(align));
  EXPECT_FALSE(r.IsOverflowHidden());
  EXPECT_FALSE(r.GetFloat(align));
  EXPECT_EQ(align, aJustify);
  ThtClearStyle clear = clrLeft;
  EXPECT_FALSE(r.GetClear(clear));
  EXPECT_EQ(r.Display(), pdUnassigned);
  EXPECT_EQ(r.GetListStyleType(), lbBlank);
  EXPECT_EQ(r.GetListStyleImage(), u"");
  EXPECT_EQ(r.GetPosition(), posStatic);
  EXPECT_EQ(r.GetVisibility(), viVisible);
  EXPECT_EQ(r.GetZIndex(), 0);
  EXPECT_FALSE(r.HasBorderWidth());
  EXPECT_FALSE(r.Collapse());
  EXPECT_EQ(r.GetLineHeight(20), -1);
  bool pc = true;
  EXPECT_EQ(r.GetTextIndent(pc), 0);
  EXPECT_FALSE(pc);
  EXPECT_EQ(r.GetTextTransform(), txNone);
  EXPECT_EQ(r.GetFontVariant(), u"normal");
  bool before = true, after = true, intact = true;
  r.GetPageBreaks(before, after, intact);
  EXPECT_FALSE(before || after || intact);
  EXPECT_EQ(r.GetBackgroundColor(), NoColor);
  EXPECT_EQ(r.GetOriginalForegroundColor(), NoColor);
  ThtBorderStyle style = bssGroove;
  EXPECT_FALSE(r.GetBorderStyle(BorderTopStyle, style));  // the unset marker is no style
  EXPECT_EQ(style, bssGroove);
  ThtBoxSizing sizing = BorderBox;
  EXPECT_FALSE(r.GetBoxSizing(sizing));
  EXPECT_FALSE(r.BorderStyleNotBlank());
  EXPECT_FALSE(r.HasBorderStyle());
  EXPECT_EQ(r.GetBorderSpacingHorz(), -1);
  EXPECT_EQ(r.GetBorderSpacingVert(), -1);
  EXPECT_FALSE(r.HasBorderSpacing());
  EXPECT_TRUE(r.ShowEmptyCells());
  r.AddPropertyByName(u"font-size", u"12pt", false);
  r.Props[FontSize] = 15.0;  // as the cascade leaves it: points
  r.DefFontname = u"Arial";
  ThtFont& font = r.Font();
  EXPECT_EQ(&font, r.TheFont.get());  // kept by the entry
  EXPECT_EQ(&r.Font(), &font);        // and made once
  EXPECT_EQ(r.EmSize(), 20);
  EXPECT_EQ(r.ExSize(), font.ExSize);
  TFontInfoArray links;
  links.Ar[1].iSize = 3;
  r.GetFontInfo(links);
  EXPECT_EQ(links.Ar[1].iSize, 3);  // no link fonts to copy
  r.SetFontBG();
  EXPECT_EQ(r.FontBG, NoColor);
  ThtVMarginArray vm, vmDef;
  r.GetVMarginArray(vm);
  r.GetVMarginArrayDefBorder(vmDef, int64_t{0x0A0B0C});
  EXPECT_TRUE(VarIsEmpty(vm[BorderTopColor]));  // the element's colour: none given here
  EXPECT_EQ(vmDef[BorderTopColor], TPropValue(int64_t{0x0A0B0C}));
  EXPECT_EQ(vmDef[BorderLeftStyle], TPropValue(int64_t{bssNone}));
  EXPECT_TRUE(IsUnsetInt(vmDef[MarginTop]));
  ThtFontInfo info;
  r.FillFontInfo(info);
  EXPECT_EQ(info.iName, u"Arial");
  EXPECT_EQ(info.iSize, 15);
  EXPECT_EQ(info.ibgColor, NoColor);
  EXPECT_EQ(info.iStyle, 0);
  EXPECT_EQ(info.iCharSet, r.CharSet());
  EXPECT_TRUE(VarIsEmpty(info.iCharExtra));
}

TEST_F(PropertyModel, PropertyStackMembers) {
  TPropStack stack;
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.Last(), std::out_of_range);
  EXPECT_THROW(stack[0], std::out_of_range);
  EXPECT_THROW(stack.Delete(0), std::out_of_range);
  EXPECT_THROW(stack.Insert(1, std::make_unique<TProperties>()), std::out_of_range);
  auto a = std::make_unique<TProperties>(&stack, false, 96);
  auto b = std::make_unique<TProperties>(&stack, false, 96);
  auto c = std::make_unique<TProperties>(&stack, false, 96);
  TProperties *pa = a.get(), *pb = b.get(), *pc = c.get();
  stack.Add(std::move(a));
  stack.Add(std::move(c));
  stack.Insert(1, std::move(b));
  EXPECT_EQ(stack.Count(), 3);
  EXPECT_EQ(&stack[0], pa);
  EXPECT_EQ(&stack[1], pb);
  EXPECT_EQ(&stack.Last(), pc);
  EXPECT_THROW(stack[3], std::out_of_range);
  EXPECT_THROW(stack[-1], std::out_of_range);
  stack.Delete(1);
  EXPECT_EQ(&stack[1], pc);
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.Last(), std::out_of_range);
}

// The names of the property table, in index order; the list finds them in any case, on first use.
TEST_F(PropertyModel, PropertyNamesAreTheTable) {
  static const char16_t* const kNames[] = {
      u"font-family",
      u"font-size",
      u"font-style",
      u"font-weight",
      u"text-align",
      u"text-decoration",
      u"letter-spacing",
      u"color",
      u"background-color",
      u"background-image",
      u"background-position",
      u"background-repeat",
      u"background-attachment",
      u"box-sizing",
      u"margin-top",
      u"margin-right",
      u"margin-bottom",
      u"margin-left",
      u"padding-top",
      u"padding-right",
      u"padding-bottom",
      u"padding-left",
      u"border-top-width",
      u"border-right-width",
      u"border-bottom-width",
      u"border-left-width",
      u"border-top-color",
      u"border-right-color",
      u"border-bottom-color",
      u"border-left-color",
      u"border-top-style",
      u"border-right-style",
      u"border-bottom-style",
      u"border-left-style",
      u"min-height",
      u"min-width",
      u"max-height",
      u"max-width",
      u"width",
      u"height",
      u"top",
      u"right",
      u"bottom",
      u"left",
      u"thv-border-spacing-horz",
      u"thv-border-spacing-vert",
      u"visibility",
      u"line-height",
      u"vertical-align",
      u"position",
      u"z-index",
      u"list-style-type",
      u"list-style-image",
      u"float",
      u"clear",
      u"text-indent",
      u"page-break-before",
      u"page-break-after",
      u"page-break-inside",
      u"text-transform",
      u"word-wrap",
      u"font-variant",
      u"border-collapse",
      u"overflow",
      u"display",
      u"empty-cells",
      u"white-space",
      u"caption-side",
      u"margin",
      u"padding",
      u"border-width",
      u"border",
      u"border-top",
      u"border-right",
      u"border-bottom",
      u"border-left",
      u"font",
      u"background",
      u"list-style",
      u"border-color",
      u"border-style",
      u"border-spacing",
  };
  static_assert(std::size(kNames) == PropertyIndexCount);
  static_assert(ThtPropIndices::First == FontFamily && ThtPropIndices::Last == piCaptionSide);
  static_assert(ThtMarginIndices::First == BackgroundColor && ThtMarginIndices::Last == BorderSpacingVert);
  static_assert(ThtPropIndices::Contains(piWhiteSpace) && !ThtPropIndices::Contains(MarginX));
  static_assert(std::tuple_size_v<ThtPropertyArray> == ThtPropIndices::Count);
  static_assert(sizeof(ThtMarginArray::V) / sizeof(int) == ThtMarginIndices::Count);

  // Before the viewer's start-up (or after its shutdown) the list is built when first asked.
  FinalizePropertyNames();
  EXPECT_EQ(FindPropertyName(u"Margin-Left"), MarginLeft);
  const TPropertyNameList& list = PropertyNameList();
  EXPECT_EQ(list.size(), static_cast<size_t>(PropertyIndexCount));
  for (int i = 0; i < PropertyIndexCount; ++i) {
    const std::u16string name = kNames[i];
    EXPECT_EQ(PropertyName(i), name) << i;
    EXPECT_EQ(FindPropertyName(name), i) << test::Utf8(name);
    EXPECT_EQ(FindPropertyName(Upper(name)), i) << test::Utf8(name);
    EXPECT_EQ(list.at(name), i);
  }
  EXPECT_EQ(std::prev(list.end())->first, u"z-index");  // sorted
  EXPECT_EQ(list.begin()->first, u"background");
  for (const char16_t* unknown : {u"column-span", u"list-style-position", u"", u"margin-", u"colour"})
    EXPECT_EQ(FindPropertyName(unknown), -1) << test::Utf8(unknown);
  EXPECT_EQ(PropertyName(-1), u"");
  EXPECT_EQ(PropertyName(PropertyIndexCount), u"");
  InitPropertyNames();
  EXPECT_EQ(&PropertyNameList(), &list);  // start-up keeps the list already built
}

enum class Kind { Copy, Unset, Keep };
Kind InheritKind(int i) {
  if (i >= MarginTop && i <= piLeft) return Kind::Unset;
  for (int keep : {BackgroundColor, BackgroundImage, BackgroundPosition, BackgroundRepeat, BackgroundAttachment,
                   Position, Float, Clear, PageBreakBefore, PageBreakAfter, PageBreakInside, BorderCollapse, OverFlow,
                   piDisplay})
    if (i == keep) return Kind::Keep;
  return Kind::Copy;
}

// What a child of an ordinary element, of a row group and of a span takes, value by value.
TEST_F(PropertyModel, InheritFollowsThePropertyTable) {
  TProperties parent(false, 96);
  for (int i = 0; i < kStoredPropCount; ++i) {
    parent.Props[static_cast<size_t>(i)] = u"v" + css::Widen(std::to_string(i));
    parent.Originals[static_cast<size_t>(i)] = true;
    parent.Important[static_cast<size_t>(i)] = true;
  }
  parent.PropTag = u"div";
  parent.SetDefPointSize(11);
  parent.DefFontname = u"Courier New";
  parent.FontBG = 0x445566;
  parent.PropTitle = u"title";
  parent.PropClass = u"cls";
  parent.PropID = u"id";
  parent.SetCodePage(1253);

  TProperties fresh(false, 96);
  TProperties child(false, 96);
  child.Inherit(u"p", parent);
  for (int i = 0; i < kStoredPropCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    switch (InheritKind(i)) {
      case Kind::Copy:
        EXPECT_EQ(child.Props[k], parent.Props[k]) << test::Utf8(PropertyName(i));
        break;
      case Kind::Unset:
        EXPECT_TRUE(IsUnsetInt(child.Props[k])) << test::Utf8(PropertyName(i));
        break;
      case Kind::Keep:
        EXPECT_EQ(child.Props[k], fresh.Props[k]) << test::Utf8(PropertyName(i));
        break;
    }
    EXPECT_FALSE(child.Originals[k]) << i;
    EXPECT_FALSE(child.Important[k]) << i;
  }
  EXPECT_EQ(child.DefPointSize(), 11);
  EXPECT_EQ(child.DefFontname, u"Courier New");
  EXPECT_EQ(child.FontBG, 0x445566u);
  EXPECT_EQ(child.PropTitle, u"title");
  EXPECT_EQ(child.PropClass, u"");  // the element's own
  EXPECT_EQ(child.PropID, u"");
  EXPECT_EQ(child.CodePage(), 1253);
  EXPECT_EQ(child.CharSet(), parent.CharSet());
  EXPECT_FALSE(child.InLink);

  // A row group passes everything, flags included; word-wrap of a table is "normal" whatever the parent.
  for (const char16_t* group : {u"thead", u"tbody", u"tfoot"}) {
    parent.PropTag = group;
    TProperties row(false, 96);
    row.Inherit(u"tr", parent);
    EXPECT_EQ(row.Props, parent.Props) << test::Utf8(group);
    EXPECT_EQ(row.Originals, parent.Originals) << test::Utf8(group);
    EXPECT_FALSE(row.Important[Color]);
  }
  for (const char16_t* tag : {u"div", u"span", u"tbody"}) {
    parent.PropTag = tag;
    parent.Props[WordWrap] = std::u16string(u"break-word");
    TProperties table(false, 96);
    table.Inherit(u"table", parent);
    EXPECT_EQ(Text(table, WordWrap), u"normal") << test::Utf8(tag);
    TProperties div(false, 96);
    div.Inherit(u"div", parent);
    EXPECT_EQ(Text(div, WordWrap), u"break-word") << test::Utf8(tag);
  }
}

// How each property keeps the text it is given.
TEST_F(PropertyModel, EachPropertyStoresItsForm) {
  // Text kept as given (lower case, as the parser leaves it).
  for (int i = 0; i < kStoredPropCount; ++i) {
    if (i == Color || i == BackgroundColor || (i >= BorderTopColor && i <= BorderLeftColor) || i == Visibility ||
        i == TextTransform || i == WordWrap || i == FontVariant || i == piWhiteSpace || i == piCaptionSide)
      continue;
    TProperties p(false, 96);
    p.AddPropertyByIndex(i, u"some 3px text", false);
    EXPECT_EQ(Text(p, i), u"some 3px text") << test::Utf8(PropertyName(i));
    EXPECT_FALSE(p.Originals[static_cast<size_t>(i)]);  // only the cascade and Assign mark them
  }
  struct Case {
    int index;
    const char16_t* before;  // given first (nullptr: nothing)
    const char16_t* text;
    TPropValue stored;
  };
  const TPropValue kRed = int64_t{0x0000FF};
  const Case cases[] = {
      {Color, nullptr, u"ff0000", kRed},  // no number sign needed
      {Color, nullptr, u"#ff0000", kRed},
      {Color, u"red", u"nonsense", int64_t{0}},
      {BackgroundColor, nullptr, u"red", kRed},
      {BackgroundColor, nullptr, u"transparent", int64_t{NoColor}},
      {BackgroundColor, u"red", u"nonsense", int64_t{NoColor}},
      {BorderTopColor, nullptr, u"red", kRed},
      {BorderRightColor, nullptr, u"CurrentColor", std::u16string(u"currentColor")},
      {BorderBottomColor, u"red", u"nonsense", kRed},
      {BorderLeftColor, nullptr, u"nonsense", int64_t{UnsetInt}},
      {BorderLeftColor, nullptr, u"buttonshadow", int64_t{0xFF000010}},
      {Visibility, nullptr, u"visible", int64_t{viVisible}},
      {Visibility, nullptr, u"hidden", int64_t{viHidden}},
      {Visibility, u"hidden", u"collapse", int64_t{viHidden}},
      {Visibility, nullptr, u"collapse", TPropValue()},
      {TextTransform, nullptr, u"uppercase", int64_t{txUpper}},
      {TextTransform, nullptr, u"lowercase", int64_t{txLower}},
      {TextTransform, u"uppercase", u"capitalize", int64_t{txNone}},
      {WordWrap, nullptr, u"break-word", std::u16string(u"break-word")},
      {WordWrap, u"break-word", u"anywhere", std::u16string(u"normal")},
      {FontVariant, nullptr, u"small-caps", std::u16string(u"small-caps")},
      {FontVariant, u"small-caps", u"normal", std::u16string(u"normal")},
      {FontVariant, u"small-caps", u"all-small-caps", std::u16string(u"small-caps")},
      {piWhiteSpace, nullptr, u"nowrap", std::u16string(u"nowrap")},
      {piWhiteSpace, nullptr, u"pre-line", std::u16string(u"pre-line")},
      {piWhiteSpace, u"pre", u"bogus", std::u16string(u"pre")},
      {piCaptionSide, nullptr, u"bottom", std::u16string(u"bottom")},
      {piCaptionSide, u"bottom", u"left", std::u16string(u"bottom")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(PropertyName(c.index)) + ": " + test::Utf8(c.text));
    TProperties p(false, 96);
    if (c.before) p.AddPropertyByIndex(c.index, c.before, false);
    p.AddPropertyByIndex(c.index, c.text, true);
    EXPECT_EQ(p.Props[static_cast<size_t>(c.index)], c.stored);
    EXPECT_TRUE(p.Important[static_cast<size_t>(c.index)]);  // marked also when the text was rejected
  }
  // Shorthands are expanded by the parser: neither door stores them.
  TProperties p(false, 96);
  const ThtPropertyArray initial = p.Props;
  for (int i = MarginX; i < PropertyIndexCount; ++i) {
    p.AddPropertyByIndex(i, u"1px", true);
    p.AddPropertyByName(PropertyName(i), u"1px", true);
  }
  p.AddPropertyByName(u"column-span", u"all", true);
  EXPECT_EQ(p.Props, initial);
  for (bool important : p.Important) EXPECT_FALSE(important);
}

// Link fonts: an attribute assigned to a link reaches its four fonts, children take them, and a re-derived
// entry copies, drops or rebuilds them.
TEST_F(PropertyModel, LinkFontsFollowTheLink) {
  test::StyleDoc doc;
  doc.Sheet(u"a:hover { color: lime } a:visited { font-style: italic }");
  doc.Push(u"body");
  TProperties& link = doc.Push(u"a", u"", u"", u"link");
  ASSERT_TRUE(link.InLink);
  ASSERT_NE(link.FIArray, nullptr);
  EXPECT_TRUE(link.FIArray->Ar[1].iStyle & fsItalic);
  EXPECT_EQ(link.FIArray->Ar[2].iColor, 0x00FF00u);
  // An attribute of a link (a value its rules did not set) reaches all four fonts.
  TProperties attributed(false, 96);
  attributed.InLink = true;
  attributed.FIArray = std::make_unique<TFontInfoArray>();
  attributed.Assign(std::u16string(u"Courier New"), FontFamily);
  attributed.Assign(14.0, FontSize);
  attributed.Assign(int64_t{0x0000AA}, Color);
  attributed.Assign(int64_t{0x000011}, Color);  // set already: the first stays
  TFontInfoArray fonts4;
  attributed.GetFontInfo(fonts4);
  for (const ThtFontInfo& f : fonts4.Ar) {
    EXPECT_EQ(f.iName, u"Courier New");
    EXPECT_EQ(f.iSize, 14);
    EXPECT_EQ(f.iColor, 0x0000AAu);
  }

  TProperties& bold = doc.Push(u"b");
  EXPECT_TRUE(bold.InLink);
  ASSERT_NE(bold.FIArray, nullptr);
  EXPECT_EQ(bold.FIArray->Ar[2].iColor, 0x00FF00u);
  EXPECT_TRUE(bold.FIArray->Ar[1].iStyle & fsItalic);
  EXPECT_NE(bold.FIArray.get(), link.FIArray.get());

  // Re-derived from a link: the link's fonts.
  link.FIArray->Ar[0].iSize = 21;
  bold.Update(link, doc.Styles, doc.Stack.Count() - 1);
  EXPECT_EQ(bold.FIArray->Ar[0].iSize, 21);
  // Re-derived from an entry that is no link: no link fonts left.
  TProperties& body = doc.Stack[1];
  bold.Update(body, doc.Styles, doc.Stack.Count() - 1);
  EXPECT_FALSE(bold.InLink);
  EXPECT_EQ(bold.FIArray, nullptr);
  doc.Pop();
  // A link entry itself, re-derived from its parent: its fonts are built again from the rules.
  const int count = doc.Stack.Count();
  link.FIArray->Ar[2].iColor = 0;
  link.Update(body, doc.Styles, count - 1);
  ASSERT_NE(link.FIArray, nullptr);
  EXPECT_EQ(link.FIArray->Ar[2].iColor, 0x00FF00u);
  EXPECT_EQ(doc.Stack.Count(), count);  // the entries of the states are gone again
}

TEST_F(PropertyModel, UrlsOfValues) {
  const std::pair<TPropValue, const char16_t*> cases[] = {
      {std::u16string(u"url(a.png)"), u"a.png"},
      {std::u16string(u"x url(a.png) y"), u"a.png"},
      {std::u16string(u"url( \n\r\f\"a b.png\" )"), u"a b.png"},
      {std::u16string(u"url('a.png"), u"a.png"},  // to the end without a closing mark
      {std::u16string(u"url(a(b)c.png) no-repeat"), u"a(b)c.png"},
      {std::u16string(u"url(a.png x"), u"a.png"},
      {std::u16string(u"url(abc"), u"abc"},
      {std::u16string(u"url(\ta.png)"), u""},  // a tab is not skipped, and ends the text
      {std::u16string(u"URL(a.png)"), u""},
      {std::u16string(u"none"), u""},
      {int64_t{5}, u""},
      {TPropValue(), u""},
  };
  for (const auto& [value, url] : cases) EXPECT_EQ(ExtractUrl(value), url) << test::Utf8(VarIsStr(value) ? VarStr(value) : u"");
}

// The first installed face of a family list (the test's faces: Arial, Courier New, Times New Roman, DejaVu
// Sans, Symbol), spelled as the list has it.
TEST_F(PropertyModel, FirstInstalledFamily) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"serif", u"Times New Roman"},
      {u" SANS-SERIF ", u"Arial"},
      {u"monospace", u"Courier New"},
      {u"Helvetica", u"Arial"},
      {u"cursive", u""},  // Lucida Handwriting is not installed
      {u"cursive, arial", u"arial"},
      {u"nosuch,,ARIAL", u"ARIAL"},
      {u"\"courier new\", courier, monospace", u"courier new"},
      {u"'Dejavu Sans'", u"Dejavu Sans"},
      {u"\"serif\"", u""},  // a quoted name is a face name, not a generic one
      {u"'arial\"", u""},    // marks that do not match stay
      {u"", u""},
  };
  for (const auto& [list, face] : cases) EXPECT_EQ(PickInstalledFontName(list), face) << test::Utf8(list);
}

// A system colour given for a border or a background is drawn in that colour, as a browser draws it: not in
// the text's colour, and not as another colour cut to the range of a length.
TEST_F(PropertyModel, SystemColoursReachTheMarginArray) {
  TProperties p(false, 96);
  p.AddPropertyByName(u"color", u"red", false);
  p.AddPropertyByName(u"border-top-color", u"buttonshadow", false);
  p.AddPropertyByName(u"border-left-color", u"threeddarkshadow", false);
  p.Assign(int64_t{static_cast<int32_t>(0xFF000014u)}, BorderRightColor);  // as a signed 32-bit colour
  p.AddPropertyByName(u"background-color", u"buttonface", false);
  ThtVMarginArray vm;
  p.GetVMarginArray(vm);
  EXPECT_EQ(VarInt(vm[BorderTopColor]), 0xFF000010);
  EXPECT_EQ(VarInt(vm[BorderLeftColor]), 0xFF000015);
  EXPECT_EQ(VarInt(vm[BorderRightColor]), static_cast<int32_t>(0xFF000014u));
  EXPECT_EQ(VarInt(vm[BorderBottomColor]), 0x0000FF);  // not given: the text's colour
  ThtMarginArray m;
  int autoCount = 0;
  ResolveMarginArray(vm, 800, 600, 16, 8, 3, autoCount, m, 96);
  EXPECT_EQ(static_cast<uint32_t>(m[BorderTopColor]), 0xFF000010u);
  EXPECT_EQ(static_cast<uint32_t>(m[BorderRightColor]), 0xFF000014u);
  EXPECT_EQ(static_cast<uint32_t>(m[BackgroundColor]), 0xFF00000Fu);
  // The markers are no colours.
  for (int64_t marker : {int64_t{UnsetInt}, int64_t{AutoValue}, int64_t{NoColor}, int64_t{0x100000000}})
    EXPECT_FALSE(IsSystemColorValue(marker)) << marker;
}

// Records the brush of every filled shape.
class BrushCanvas : public test::NullCanvas {
 public:
  void SetBrush(tidewell::TColor c, CanvasBrushStyle) override { Brush = c; }
  void Polygon(const CanvasPoint*, int) override { Polygons.insert(Brush & 0xFFFFFF); }
  void FillRect(const CanvasRect&) override { Fills.insert(Brush & 0xFFFFFF); }
  tidewell::TColor Brush = 0;
  std::set<tidewell::TColor> Polygons, Fills;
};

class PropertyModelPage : public test::TableTest {};

TEST_F(PropertyModelPage, SystemColourBordersAndBackgroundsArePainted) {
  Parse(
      u"<!DOCTYPE HTML><div style=\"color: red; border: 6px solid ButtonShadow; background-color: ButtonFace;"
      u" width: 60px; height: 30px\">x</div>");
  const int height = Layout(400);
  BrushCanvas canvas;
  doc->Draw(&canvas, ThtRect{0, 0, 400, std::max(height, 100)}, 400, 0, 0, 0, 0);
  EXPECT_TRUE(canvas.Polygons.count(tidewell::GetSysColor(16))) << "no border side in button shadow";
  EXPECT_FALSE(canvas.Polygons.count(0x0000FF)) << "a border side in the text's red";
  EXPECT_TRUE(canvas.Fills.count(tidewell::GetSysColor(15))) << "no background in button face";
}

// A replaced element of no natural width or height under limits: no ratio to keep, each side within its own.
TEST_F(PropertyModel, ReplacedSizeWithoutANaturalSide) {
  struct Case {
    int w, h, minW, maxW, minH, maxH, width, height;
  };
  const Case cases[] = {
      {50, 0, 0, -1, 10, -1, 50, 10},  {0, 30, 20, -1, 0, -1, 20, 30},  {0, 0, 10, -1, 20, -1, 10, 20},
      {0, 0, 0, -1, 0, -1, 0, 0},      {0, 40, 0, 5, 0, 25, 0, 25},     {70, 0, 0, 60, 0, 5, 60, 0},
      {0, 0, 30, 20, 0, -1, 30, 0},  // a maximum below the minimum gives way to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    int width = -1, height = -1;
    ConstrainReplacedSize(c.w, c.h, c.minW, c.maxW, c.minH, c.maxH, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

}  // namespace
}  // namespace tidewell::htmlview::css_properties_test
