// Property sets and the cascade: inheritance, the typed reads, the default sheet, author rules read by the
// CSS parser and elements pushed on the property stack as the HTML builder will push them.

#include <gtest/gtest.h>

#include "htmlview/css/style_list.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/style_doc.h"

namespace tidewell::htmlview {
namespace {

using test::StyleDoc;

// GoogleTest builds a new fixture object for each test, so the fonts member is constructed before
// a test body runs and destroyed after it. No fixture state carries over from one test to the
// next.
class CssCascade : public test::HtmlViewTest {
 protected:
  test::ScopedFakeFonts fonts;
};

// Reads the stored number, not the text of the rule. A size given as a percentage must therefore
// already be resolved when the element is on the stack, which is why the tests compare with
// products such as 0.8 * 12.
double SizeOf(const TProperties& p) {
  return VarNumber(p.Props[FontSize]);
}
// A value that isn't text gives a marker, so that an unexpected number or empty value shows up as
// a readable mismatch in EXPECT_EQ instead of being read as a string.
std::u16string TextOf(const TProperties& p, int i) {
  return VarIsStr(p.Props[static_cast<size_t>(i)]) ? VarStr(p.Props[static_cast<size_t>(i)]) : u"<not text>";
}

// A span's children take its values but not its box: background, margins, paddings, borders, sizes and
// offsets are the span's own (a bordered span's paragraphs and bold words draw no borders of their own); nor
// its float and positioning, which no element's children take.
TEST_F(CssCascade, SpanChildrenInheritEverythingButTheBoxAndItsPlacement) {
  StyleDoc doc;
  doc.Sheet(
      u"span { margin-left: 7px; padding-top: 3px; background-color: red; border: 2px solid blue; width: 50px;"
      u" top: 4px; float: left; position: relative; white-space: nowrap }");
  doc.Push(u"body");
  // This reference and the next are still read after later pushes, so entries already on the stack
  // must keep their address while it grows.
  TProperties& span = doc.Push(u"span");
  TProperties& child = doc.Push(u"b");
  for (int i = 0; i < kStoredPropCount; ++i) {
    if (i == FontWeight) continue;  // b's own rule
    // Relies on the order of the property enum: the run from BackgroundColor to piLeft is the box.
    // BoxSizing is excepted from the skip and must match the span's value.
    if (i >= BackgroundColor && i <= piLeft && i != BoxSizing) continue;
    // These two are named one by one because the range above does not skip them. Their own values
    // are checked below.
    if (i == Float || i == Position) continue;
    EXPECT_EQ(child.Props[static_cast<size_t>(i)], span.Props[static_cast<size_t>(i)])
        << PropertyName(i).size() << " " << i;
  }
  EXPECT_EQ(TextOf(span, Float), u"left");
  EXPECT_TRUE(VarIsEmpty(child.Props[Float]));
  EXPECT_TRUE(VarIsEmpty(child.Props[Position]));
  // There are two forms of "not given" here: these box values hold the integer UnsetInt, while
  // Float, Position and BackgroundColor are empty. A test for one form misses the other.
  for (int i : {MarginLeft, PaddingTop, BorderTopWidth, BorderLeftStyle, BorderRightColor, piWidth, piTop})
    EXPECT_EQ(child.Props[static_cast<size_t>(i)], TPropValue(int64_t{UnsetInt})) << i;
  EXPECT_TRUE(VarIsEmpty(child.Props[BackgroundColor]));
  EXPECT_FALSE(child.HasBorderStyle());
  // A block two levels below the span, to show that the border does not come back further down.
  TProperties& p = doc.Push(u"p");
  EXPECT_FALSE(p.HasBorderStyle());
  EXPECT_EQ(child.GetBackgroundColor(), NoColor);
}

TEST_F(CssCascade, RowGroupsPassOriginals) {
  StyleDoc doc;
  doc.Sheet(u"tbody { background-color: #102030 }");
  doc.Push(u"body");
  doc.Push(u"table");
  doc.Push(u"tbody");
  TProperties& tr = doc.Push(u"tr");
  // Colours are stored with red in the low byte: #102030 has red 10, green 20 and blue 30, which
  // gives 0x302010. The row reports the colour of its tbody, but the cell below it does not.
  EXPECT_EQ(tr.GetBackgroundColor(), 0x302010u);
  TProperties& td = doc.Push(u"td");
  EXPECT_EQ(td.GetBackgroundColor(), NoColor);
  EXPECT_TRUE(VarIsEmpty(td.Props[BackgroundColor]));  // not inherited either
}

TEST_F(CssCascade, TableStartsWithNormalWordWrap) {
  StyleDoc doc;
  doc.Sheet(u"div { word-wrap: break-word }");
  doc.Push(u"div");
  EXPECT_EQ(TextOf(doc.Push(u"table"), WordWrap), u"normal");
  // The table has to come off first, or the paragraph would be its child and not the div's, and
  // the test would no longer show what the div passes on.
  doc.Pop();
  EXPECT_EQ(TextOf(doc.Push(u"p"), WordWrap), u"break-word");
}

TEST_F(CssCascade, TypedReads) {
  // A property set used alone, with no parent and no style list, so what is read below comes from
  // the values added here and the built-in defaults.
  TProperties p(false, 96);
  ThtAlignmentStyle a = aNone;
  p.AddPropertyByName(u"vertical-align", u"text-top", false);
  EXPECT_TRUE(p.GetVertAlign(a));
  EXPECT_EQ(a, aTop);
  p.AddPropertyByName(u"vertical-align", u"middle", false);
  EXPECT_TRUE(p.GetVertAlign(a));
  EXPECT_EQ(a, aMiddle);
  p.AddPropertyByName(u"vertical-align", u"3px", false);
  // A length is no alignment keyword: the read returns false and leaves the caller's variable as
  // it was, here still aMiddle from the read before. Callers must look at the result and not just
  // at the variable.
  EXPECT_FALSE(p.GetVertAlign(a));
  EXPECT_EQ(a, aMiddle);

  // A bare number multiplies the height passed in: 1.5 * 20 = 30. With "normal" the answer is -1,
  // which a caller must not take for a height.
  p.AddPropertyByName(u"line-height", u"1.5", false);
  EXPECT_EQ(p.GetLineHeight(20), 30);
  p.AddPropertyByName(u"line-height", u"2.5", false);
  EXPECT_EQ(p.GetLineHeight(1), 2);  // half to even
  p.AddPropertyByName(u"line-height", u"normal", false);
  EXPECT_EQ(p.GetLineHeight(20), -1);

  bool pc = false;
  p.AddPropertyByName(u"text-indent", u"10%", false);
  // A percentage comes back as the plain number 10 with the flag set. The caller has to apply it
  // to a width, since this read is not given one.
  EXPECT_EQ(p.GetTextIndent(pc), 10);
  EXPECT_TRUE(pc);

  p.AddPropertyByName(u"visibility", u"hidden", false);
  p.AddPropertyByName(u"visibility", u"collapse", false);
  EXPECT_EQ(p.GetVisibility(), viHidden);
  EXPECT_EQ(TProperties(false, 96).GetVisibility(), viVisible);

  p.AddPropertyByName(u"text-transform", u"uppercase", false);
  EXPECT_EQ(p.GetTextTransform(), txUpper);
  // Capitalize takes the place of uppercase but reads as no transform. The bogus white-space value
  // below behaves differently: it is dropped and the earlier "pre" stays.
  p.AddPropertyByName(u"text-transform", u"capitalize", false);
  EXPECT_EQ(p.GetTextTransform(), txNone);

  p.AddPropertyByName(u"white-space", u"pre", false);
  p.AddPropertyByName(u"white-space", u"bogus", false);
  EXPECT_EQ(TextOf(p, piWhiteSpace), u"pre");

  // A colour that can't be read ends differently by property: the text colour reads 0, the
  // background NoColor, and a border side keeps the blue it already had.
  p.AddPropertyByName(u"color", u"nonsense", false);
  EXPECT_EQ(VarInt(p.Props[Color]), 0);
  p.AddPropertyByName(u"background-color", u"nonsense", false);
  EXPECT_EQ(VarInt(p.Props[BackgroundColor]), NoColor);
  p.AddPropertyByName(u"border-left-color", u"blue", false);
  p.AddPropertyByName(u"border-left-color", u"nonsense", false);
  EXPECT_EQ(VarInt(p.Props[BorderLeftColor]), 0xFF0000);
  // Kept as text in one fixed spelling, whatever case the sheet used, so that it can be resolved
  // against the element's colour later, as GetVMarginArrayDefBorder does.
  p.AddPropertyByName(u"border-top-color", u"CurrentColor", false);
  EXPECT_EQ(TextOf(p, BorderTopColor), u"currentColor");

  p.AddPropertyByName(u"column-span", u"all", false);  // unknown: dropped
  p.AddPropertyByName(u"margin", u"3px", false);       // shorthand: not through this door
  EXPECT_TRUE(IsUnsetInt(p.Props[MarginTop]));

  p.AddPropertyByName(u"display", u"table-cell", false);
  EXPECT_EQ(p.Display(), pdTableCell);
  p.AddPropertyByName(u"position", u"fixed", false);
  EXPECT_EQ(p.GetPosition(), posFixed);
  // The spaces and quotes around the name are removed, but the space inside it stays.
  p.AddPropertyByName(u"list-style-image", u"url( 'a b.png' )", false);
  EXPECT_EQ(p.GetListStyleImage(), u"a b.png");
  std::u16string img;
  // The name contains brackets of its own, so it must not end at the first closing one, which
  // would give "x(1".
  p.AddPropertyByName(u"background-image", u"url(x(1).png)", false);
  EXPECT_TRUE(p.GetBackgroundImage(img));
  EXPECT_EQ(img, u"x(1).png");
}

// The reads the layout makes of the box, page and table values, from nothing given to given.
TEST_F(CssCascade, BoxPageAndTableReads) {
  TProperties p(false, 96);
  ThtBoxSizing sizing = BorderBox;
  EXPECT_FALSE(p.GetBoxSizing(sizing));
  p.AddPropertyByName(u"box-sizing", u"border-box", false);
  // Set to the opposite of the expected answer, so the check below fails if the read returns true
  // without writing the variable.
  sizing = ContentBox;
  EXPECT_TRUE(p.GetBoxSizing(sizing));
  EXPECT_EQ(sizing, BorderBox);

  // A style of none is a style given (not blank) that draws no border.
  EXPECT_FALSE(p.BorderStyleNotBlank());
  p.AddPropertyByName(u"border-top-style", u"none", false);
  EXPECT_TRUE(p.BorderStyleNotBlank());
  EXPECT_FALSE(p.HasBorderStyle());
  // Style and width are separate questions: a dotted side counts as a border style while no width
  // has been given, and the width of another side then counts without regard to its style.
  p.AddPropertyByName(u"border-left-style", u"dotted", false);
  EXPECT_TRUE(p.HasBorderStyle());
  EXPECT_FALSE(p.HasBorderWidth());
  p.AddPropertyByName(u"border-right-width", u"thin", false);
  EXPECT_TRUE(p.HasBorderWidth());

  EXPECT_FALSE(p.Collapse());
  p.AddPropertyByName(u"border-collapse", u"collapse", false);
  EXPECT_TRUE(p.Collapse());
  EXPECT_TRUE(p.ShowEmptyCells());
  p.AddPropertyByName(u"empty-cells", u"hide", false);
  EXPECT_FALSE(p.ShowEmptyCells());
  EXPECT_FALSE(p.HasBorderSpacing());
  // Without a given spacing the read is -1, which keeps "not given" apart from a spacing of 0.
  EXPECT_EQ(p.GetBorderSpacingHorz(), -1);
  p.AddPropertyByName(u"thv-border-spacing-horz", u"2.5", false);
  p.AddPropertyByName(u"thv-border-spacing-vert", u"1em", false);
  EXPECT_TRUE(p.HasBorderSpacing());
  EXPECT_EQ(p.GetBorderSpacingHorz(), 2);  // a bare number rounds half to even
  EXPECT_EQ(p.GetBorderSpacingVert(), p.EmSize());

  // The first two start as true to show that the call writes them even when no page break property
  // was given.
  bool before = true, after = true, intact = false;
  p.GetPageBreaks(before, after, intact);
  EXPECT_FALSE(before || after || intact);
  p.AddPropertyByName(u"page-break-before", u"always", false);
  p.AddPropertyByName(u"page-break-after", u"avoid", false);
  p.AddPropertyByName(u"page-break-inside", u"avoid", false);
  // The meaning of "avoid" depends on the property: after the element it just leaves the break
  // flag false, while inside it sets the flag for keeping the element whole.
  p.GetPageBreaks(before, after, intact);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(intact);

  EXPECT_EQ(p.GetZIndex(), 0);
  p.AddPropertyByName(u"z-index", u"5", false);
  EXPECT_EQ(p.GetZIndex(), 5);
  // "auto" replaces the 5 and reads as 0, the same as no z-index at all, so a caller can't tell
  // the two apart from this result.
  p.AddPropertyByName(u"z-index", u"auto", false);
  EXPECT_EQ(p.GetZIndex(), 0);
  EXPECT_FALSE(p.IsOverflowHidden());
  p.AddPropertyByName(u"overflow", u"hidden", false);
  EXPECT_TRUE(p.IsOverflowHidden());
  ThtAlignmentStyle side = aNone;
  p.AddPropertyByName(u"float", u"center", false);
  EXPECT_FALSE(p.GetFloat(side));
  p.AddPropertyByName(u"float", u"right", false);
  EXPECT_TRUE(p.GetFloat(side));
  EXPECT_EQ(side, aRight);
  ThtClearStyle clear = clrNone;
  // "all" is accepted in the style value and reads as clearing both sides.
  p.AddPropertyByName(u"clear", u"all", false);
  EXPECT_TRUE(p.GetClear(clear));
  EXPECT_EQ(clear, clrBoth);
  EXPECT_EQ(p.GetListStyleType(), lbBlank);
  p.AddPropertyByName(u"list-style-type", u"upper-roman", false);
  EXPECT_EQ(p.GetListStyleType(), lbUpperRoman);
  EXPECT_EQ(p.GetFontVariant(), u"normal");
  p.AddPropertyByName(u"font-variant", u"small-caps", false);
  EXPECT_EQ(p.GetFontVariant(), u"small-caps");
  std::u16string image = u"x";
  p.AddPropertyByName(u"background-image", u"none", false);
  // True means that a value was given, not that there is an image: "none" returns true and empties
  // the name, which starts as "x" to show that it is written.
  EXPECT_TRUE(p.GetBackgroundImage(image));
  EXPECT_TRUE(image.empty());
  // A text-indent in ex is measured with the em size.
  bool pc = true;
  p.AddPropertyByName(u"text-indent", u"2ex", false);
  EXPECT_EQ(p.GetTextIndent(pc), 2 * p.EmSize());
  EXPECT_FALSE(pc);
}

// Colours given on the element itself (by the cascade or an attribute), the font background, defaults for
// table values, and the copies.
TEST_F(CssCascade, OwnColoursDefaultsAndCopies) {
  TProperties p(false, 96);
  p.AddPropertyByName(u"color", u"#010203", false);
  EXPECT_EQ(p.GetOriginalForegroundColor(), NoColor);  // a value, but not set on this element
  // Assign marks the colour as the element's own, which AddPropertyByName above did not do.
  p.Assign(int64_t{0x123456}, Color);
  p.Assign(int64_t{0x654321}, Color);  // the first assignment stays
  EXPECT_EQ(p.GetOriginalForegroundColor(), 0x123456u);
  p.SetFontBG();
  EXPECT_EQ(p.FontBG, NoColor);
  p.Assign(int64_t{0x00FF00}, BackgroundColor);
  // FontBG is a snapshot. It does not follow the background by itself, so SetFontBG has to be
  // called again after the colour changes.
  p.SetFontBG();
  EXPECT_EQ(p.FontBG, 0x00FF00u);
  TFontInfoArray links;
  links.Ar[0].iSize = 99;
  p.GetFontInfo(links);  // no link fonts: nothing copied
  EXPECT_EQ(links.Ar[0].iSize, 99);

  p.AddPropertyByName(u"padding-top", u"1px", false);
  // Fills in just those listed properties that have no value yet, with the same text for each and
  // no check that it suits the property: FontFamily really receives "7px".
  p.SetPropertyDefaults({MarginTop, PaddingTop, FontFamily}, std::u16string(u"7px"));
  EXPECT_EQ(TextOf(p, MarginTop), u"7px");  // was not given
  EXPECT_EQ(TextOf(p, PaddingTop), u"1px");
  EXPECT_EQ(TextOf(p, FontFamily), u"7px");

  p.AddPropertyByName(u"z-index", u"3", true);
  p.SetDefPointSize(9);
  // Clone and CreateCopy both keep the ID, but differ in importance: the mark on ZIndex survives
  // in the clone and is dropped in the copy. The copy still knows the element's own colour.
  const auto clone = p.Clone();
  const auto copy = TProperties::CreateCopy(p);
  EXPECT_EQ(clone->ID, p.ID);
  EXPECT_EQ(copy->ID, p.ID);
  EXPECT_TRUE(clone->Important[ZIndex]);
  EXPECT_FALSE(copy->Important[ZIndex]);
  EXPECT_EQ(copy->GetOriginalForegroundColor(), 0x123456u);
  TProperties values(false, 96);
  // Copy brings over the values and the default point size, but not the record of which colours
  // were set on the element itself.
  values.Copy(p);
  EXPECT_EQ(values.DefPointSize(), 9);
  EXPECT_EQ(values.Props, p.Props);
  EXPECT_EQ(values.GetOriginalForegroundColor(), NoColor);  // values only

  p.DefFontname = u"Face";
  p.SetCodePage(1251);
  TProperties base(false, 96);
  // Besides the values, this takes the default font name, the code page and the character set, and
  // it sets the tag to "default", whatever the source was called.
  base.CopyDefault(p);
  EXPECT_EQ(base.PropTag, u"default");
  EXPECT_EQ(base.DefFontname, u"Face");
  EXPECT_EQ(base.CodePage(), 1251);
  EXPECT_EQ(base.CharSet(), p.CharSet());
  EXPECT_EQ(base.Props, p.Props);
  // The Central European ISO set is known under the Windows set's number.
  base.AssignCharSetAndCodePage(31, 28592);
  EXPECT_EQ(base.CharSet(), 238);
  EXPECT_EQ(base.CodePage(), 28592);
}

TEST_F(CssCascade, ImportanceMarksEvenARejectedValue) {
  TProperties p(false, 96);
  p.AddPropertyByName(u"visibility", u"bogus", true);
  EXPECT_TRUE(p.Important[Visibility]);
  // The mark records the last add, not the strongest one, so a plain value clears it. At this
  // level nothing protects an important value from being replaced.
  p.AddPropertyByName(u"visibility", u"visible", false);
  EXPECT_FALSE(p.Important[Visibility]);
}

TEST_F(CssCascade, BackgroundPositions) {
  TProperties p(false, 96);
  PtPositionRec r;
  // The first entry is the horizontal position and the second the vertical. With nothing given the
  // horizontal one is a length of 0.
  p.GetBackgroundPos(16, 8, r);
  EXPECT_EQ(r[0].PosType, bpDim);
  EXPECT_EQ(r[0].Value, 0);
  // A single keyword settles its own axis and the other one is centred: "top" gives center and
  // top, "left" gives left and center.
  p.AddPropertyByName(u"background-position", u"top", false);
  p.GetBackgroundPos(16, 8, r);
  EXPECT_EQ(r[0].PosType, bpCenter);
  EXPECT_EQ(r[1].PosType, bpTop);
  p.AddPropertyByName(u"background-position", u"left", false);
  p.GetBackgroundPos(16, 8, r);
  EXPECT_EQ(r[0].PosType, bpLeft);
  EXPECT_EQ(r[1].PosType, bpCenter);
  p.AddPropertyByName(u"background-position", u"25% 10px", false);
  p.AddPropertyByName(u"background-repeat", u"repeat-x", false);
  p.GetBackgroundPos(16, 8, r);
  EXPECT_EQ(r[0].PosType, bpPercent);
  EXPECT_EQ(r[0].Value, 25);
  EXPECT_EQ(r[1].PosType, bpDim);
  EXPECT_EQ(r[1].Value, 10);
  // repeat-x reaches the flag of the horizontal entry and leaves the vertical one false.
  EXPECT_TRUE(r[0].RepeatD);
  EXPECT_FALSE(r[1].RepeatD);
}

TEST_F(CssCascade, BorderColoursDefaultAndCurrentColor) {
  TProperties p(false, 96);
  p.AddPropertyByName(u"color", u"#010203", false);
  p.AddPropertyByName(u"border-top-color", u"currentcolor", false);
  p.AddPropertyByName(u"border-left-color", u"#0000ff", false);
  ThtVMarginArray vm;
  // Turns the stored values into a full array. The top side takes the element's colour, #010203
  // stored as 0x030201, the left keeps its own blue, and the right, which was not given, takes the
  // default passed in. An absent style becomes the number for none.
  p.GetVMarginArrayDefBorder(vm, int64_t{0x123456});
  EXPECT_EQ(VarInt(vm[BorderTopColor]), 0x030201);
  EXPECT_EQ(VarInt(vm[BorderLeftColor]), 0xFF0000);
  EXPECT_EQ(VarInt(vm[BorderRightColor]), 0x123456);  // unset
  EXPECT_EQ(VarInt(vm[BorderTopStyle]), bssNone);
}

TEST_F(CssCascade, NoInstalledFamilyGivesTheDefaultFont) {
  StyleDoc doc(false, 12, u"Times New Roman");
  doc.Sheet(u"p { font-family: nosuchface, \"other missing\" }");
  TProperties& p = doc.Push(u"p");
  ThtFontInfo info;
  p.FillFontInfo(info);
  EXPECT_EQ(info.iName, u"Times New Roman");
  // The list is tried from the left with the quotes removed, and the generic name monospace stands
  // for Courier New. If nothing matches, the result is empty and the choice is left to the caller,
  // as with the document's default font above.
  EXPECT_EQ(PickInstalledFontName(u"'Courier New', Arial"), u"Courier New");
  EXPECT_EQ(PickInstalledFontName(u"nosuch, monospace"), u"Courier New");
  EXPECT_EQ(PickInstalledFontName(u"nosuch"), u"");
}

// The message-information pages, end to end.
TEST_F(CssCascade, InfoPageSheet) {
  StyleDoc doc;
  // Sheet returns the character at which parsing stopped, here the "<" of the closing tag, so the
  // embedded sheet must have been read to its end.
  EXPECT_EQ(doc.Sheet(std::u16string(test::kInfoPageSheet) + u"</style>", false), u'<');
  for (const char16_t* key : {u"body", u".hex", u".rt", u".rl", u".pr20", u".pl20", u".vmt", u".b", u"td"})
    EXPECT_NE(doc.Styles.Find(key), nullptr) << test::Utf8(key);
  EXPECT_EQ(doc.Styles.Find(u".csall"), nullptr);
  doc.Push(u"html");
  TProperties& body = doc.Push(u"body");
  EXPECT_DOUBLE_EQ(SizeOf(body), 0.8 * 12);
  TProperties& h2 = doc.Push(u"h2");
  // Percentages compound down the stack: the body is 0.8 * 12 = 9.6 and the heading 1.5 times
  // that, 14.4.
  EXPECT_DOUBLE_EQ(SizeOf(h2), 1.5 * 0.8 * 12);
  EXPECT_TRUE(h2.Font().Style & fsBold);
  doc.Pop();
  doc.Push(u"table");
  doc.Push(u"tbody");
  doc.Push(u"tr");
  // One cell with three classes. The alignment, padding and font checks below all read the same
  // element, so the class rules must add up rather than replace one another.
  TProperties& hex = doc.Push(u"td", u"hex rt pr20");
  ThtAlignmentStyle a = aNone;
  EXPECT_TRUE(hex.GetVertAlign(a));
  EXPECT_EQ(a, aTop);
  EXPECT_EQ(TextOf(hex, TextAlign), u"right");
  EXPECT_EQ(TextOf(hex, PaddingRight), u"20px");
  EXPECT_EQ(hex.Font().Name, u"courier new");
  // Still 9.6: in standards mode the body's size passes through the table to the cell and is not
  // applied a second time on the way.
  EXPECT_DOUBLE_EQ(SizeOf(hex), 0.8 * 12);
  doc.Pop();
  TProperties& vmt = doc.Push(u"td", u"vmt");
  EXPECT_TRUE(vmt.GetVertAlign(a));
  EXPECT_EQ(a, aMiddle);
}

TEST_F(CssCascade, DevicePageTopicCell) {
  StyleDoc doc;
  doc.Sheet(test::kDevicePageSheet);
  doc.Push(u"html");
  doc.Push(u"body");
  doc.Push(u"table");
  doc.Push(u"tbody");
  doc.Push(u"tr");
  TProperties& topic = doc.Push(u"td", u"b topic");
  EXPECT_DOUBLE_EQ(SizeOf(topic), 0.96 * 12);
  EXPECT_TRUE(topic.Font().Style & fsBold);
  ThtAlignmentStyle a = aNone;
  EXPECT_TRUE(topic.GetVertAlign(a));
  EXPECT_EQ(a, aTop);
  doc.Pop();
  TProperties& i = doc.Push(u"td", u"i");
  EXPECT_EQ(TextOf(i, PaddingLeft), u"10px");
}

// A relative size on the element rule applies once, however many classes the element has.
TEST_F(CssCascade, ElementRulesMergeOncePerElement) {
  StyleDoc doc;
  doc.Sheet(u"td { font-size: 90% } .a { color: red } .b { font-weight: bold } td { color: blue }");
  doc.Push(u"body");
  TProperties& td = doc.Push(u"td", u"a b");
  // Both td rules are merged and applied one time: 0.9 * 12 = 10.8. Applied again for a class, the
  // size would fall to 0.9 * 10.8 = 9.72.
  EXPECT_DOUBLE_EQ(SizeOf(td), 0.9 * 12);
  EXPECT_EQ(VarInt(td.Props[Color]), 0x0000FF);  // the class rule beats the element rule
  EXPECT_EQ(TextOf(td, FontWeight), u"bold");
}

TEST_F(CssCascade, ClassRuleOrderAndWholeClassKey) {
  StyleDoc doc;
  doc.Sheet(u".b.topic { color: #000001 } .b { color: #000002; margin-left: 1px } .topic { margin-left: 2px }");
  // The attribute names the classes in the other order from the selector and still matches. The
  // rule for both classes also wins over the later rule for .b alone: #000001 is stored as
  // 0x010000.
  TProperties& both = doc.Push(u"td", u"topic b");
  EXPECT_EQ(VarInt(both.Props[Color]), 0x010000);
  doc.Pop();
  TProperties& one = doc.Push(u"td", u"b");
  EXPECT_EQ(VarInt(one.Props[Color]), 0x020000);
}

TEST_F(CssCascade, DefaultSheetRows) {
  StyleDoc doc;
  for (const char16_t* key :
       {u"default", u"::link", u"::visited", u"::hover", u"null",  u"pre",        u"p",        u"p 11pre", u"ul",
        u"ol",      u"menu",   u"dir",       u"dl",      u"dd",    u"blockquote", u"code",     u"tt",      u"kbd",
        u"samp",    u"b",      u"strong",    u"th",      u"table", u"sup",        u"sub",      u"big",     u"small",
        u"i",       u"em",     u"cite",      u"var",     u"dfn",   u"address",    u"u",        u"ins",     u"s",
        u"strike",  u"del",    u"center",    u"caption", u"input", u"select",     u"textarea", u"hr",      u"h1",
        u"h2",      u"h3",     u"h4",        u"h5",      u"h6",    u"mark",       u"abbr",     u"acronym"})
    EXPECT_NE(doc.Styles.Find(key), nullptr) << test::Utf8(key);
  // The quirks sheet below does have a row for td. Adding one here would change how cells inherit
  // in standards mode.
  EXPECT_EQ(doc.Styles.Find(u"td"), nullptr);  // standards mode
  EXPECT_EQ(TextOf(*doc.Styles.Find(u"textarea"), FontFamily), u"Courier New");
  EXPECT_EQ(TextOf(*doc.Styles.Find(u"select"), FontFamily), u"Arial Unicode MS, Arial");
  StyleDoc quirks(true);
  EXPECT_NE(quirks.Styles.Find(u"td"), nullptr);
  EXPECT_EQ(TextOf(*quirks.Styles.Find(u"th"), FontWeight), u"bold");

  doc.Push(u"body");
  TProperties& p = doc.Push(u"p");
  EXPECT_EQ(VarInt(p.Props[MarginTop]), AutoParagraphValue);
  doc.Pop();
  doc.Push(u"pre");
  TProperties& inPre = doc.Push(u"p");
  // Inside pre just the top margin is set to 0. The bottom one keeps the automatic paragraph
  // value.
  EXPECT_EQ(VarInt(inPre.Props[MarginTop]), 0);
  EXPECT_EQ(VarInt(inPre.Props[MarginBottom]), AutoParagraphValue);
}

TEST_F(CssCascade, ChildAgainstDescendant) {
  StyleDoc doc;
  doc.Sheet(u"div > p { margin-left: 5px } div p { padding-left: 6px }");
  doc.Push(u"body");
  doc.Push(u"div");
  TProperties& direct = doc.Push(u"p");
  EXPECT_EQ(TextOf(direct, MarginLeft), u"5px");
  EXPECT_EQ(TextOf(direct, PaddingLeft), u"6px");
  doc.Pop();
  // The span now stands between div and paragraph, so "div > p" no longer matches while "div p"
  // still does.
  doc.Push(u"span");
  TProperties& nested = doc.Push(u"p");
  EXPECT_FALSE(VarIsStr(nested.Props[MarginLeft]));
  EXPECT_EQ(TextOf(nested, PaddingLeft), u"6px");
}

TEST_F(CssCascade, DecorationsAccumulateAndNoneClears) {
  StyleDoc doc;
  doc.Sheet(u"p { text-decoration: underline } .x { text-decoration: line-through } .y { text-decoration: none }");
  TProperties& both = doc.Push(u"p", u"x");
  // The decorations of the two rules are joined instead of the later one replacing the earlier. In
  // the next case "none" comes last and removes both.
  EXPECT_EQ(TextOf(both, TextDecoration), u"underline line-through");
  EXPECT_EQ(both.Font().Style & (fsUnderline | fsStrikeOut), fsUnderline | fsStrikeOut);
  doc.Pop();
  TProperties& none = doc.Push(u"p", u"x y");
  EXPECT_EQ(TextOf(none, TextDecoration), u"none");
}

TEST_F(CssCascade, StyleAttributeImportanceAndInherit) {
  StyleDoc doc;
  doc.Sheet(u"#i { color: red } p { margin-left: 4px !important } .c { color: inherit } div { color: green }");
  doc.Push(u"div");
  // The arguments after the tag are the class, the id, the pseudo-class and the text of the style
  // attribute.
  TProperties& p = doc.Push(u"p", u"", u"i", u"", u"color: #0000ff; margin-left: 9px");
  EXPECT_EQ(VarInt(p.Props[Color]), 0xFF0000);  // the style attribute beats the id rule
  EXPECT_EQ(TextOf(p, MarginLeft), u"4px");     // but not an important rule
  doc.Pop();
  TProperties& inh = doc.Push(u"p", u"c");
  EXPECT_EQ(VarInt(inh.Props[Color]), 0x008000);  // kept from the div
}

// "inherit" takes the parent's value even when a rule of lower rank already set this element's.
TEST_F(CssCascade, InheritRestoresTheParentsValue) {
  StyleDoc doc;
  doc.Sheet(
      u"div { color: green; margin-left: 3px } p { color: red; margin-left: 9px } .c { color: inherit; "
      u"margin-left: inherit }");
  doc.Push(u"div");
  // The element rule is applied first and sets red and 9px, so "inherit" can't simply leave the
  // value alone: it has to fetch the div's. This holds for margin-left too, which a paragraph
  // would not normally take from its parent.
  TProperties& p = doc.Push(u"p", u"c");
  EXPECT_EQ(VarInt(p.Props[Color]), 0x008000);
  EXPECT_EQ(TextOf(p, MarginLeft), u"3px");
}

TEST_F(CssCascade, ImportantBeatsLaterRulesButARepeatReplacesIt) {
  StyleDoc doc;
  doc.Sheet(u"p { color: red !important } .c { color: blue } .d { color: green !important; color: olive }");
  TProperties& p = doc.Push(u"p", u"c");
  EXPECT_EQ(VarInt(p.Props[Color]), 0x0000FF);
  doc.Pop();
  // A span, so that the important red of the p rule plays no part. Within the one .d rule the
  // later olive replaces the green: #808000 is stored as 0x008080.
  TProperties& q = doc.Push(u"span", u"d");
  EXPECT_EQ(VarInt(q.Props[Color]), 0x008080);
  EXPECT_FALSE(doc.Styles.Find(u".d")->Important[Color]);
}

TEST_F(CssCascade, IdAndPseudoClassKeys) {
  StyleDoc doc;
  doc.Sheet(
      u"a:link#k.z { margin-left: 3px } a.z { margin-right: 4px } :link { margin-top: 1px } "
      u"a:hover { color: lime }");
  // The parts of a selector are put in a fixed order for the key, element, class, id and then
  // pseudo-class, however the sheet wrote them. A lookup must use that order.
  EXPECT_NE(doc.Styles.Find(u"a.z#k:link"), nullptr);
  doc.Push(u"body");
  TProperties& a = doc.Push(u"a", u"z", u"k", u"link");
  EXPECT_EQ(TextOf(a, MarginLeft), u"3px");
  EXPECT_EQ(TextOf(a, MarginRight), u"4px");
  EXPECT_EQ(TextOf(a, MarginTop), u"1px");
  EXPECT_TRUE(a.InLink);
  EXPECT_EQ(VarInt(a.Props[Color]), 0xFF0000);  // the link colour
  // A link carries one font per state: 0 for the link itself, 1 visited, 2 hover and 3 hover over
  // visited. The assertion stops the test here because the lines below read through the pointer.
  ASSERT_NE(a.FIArray, nullptr);
  EXPECT_EQ(a.FIArray->Ar[1].iColor, 0x800080u);
  EXPECT_EQ(a.FIArray->Ar[2].iColor, 0x00FF00u);
  EXPECT_EQ(a.FIArray->Ar[3].iColor, 0x00FF00u);
  EXPECT_TRUE(doc.Styles.LinksActive());
  EXPECT_TRUE(a.FIArray->Ar[0].iStyle & fsUnderline);
  // Working out the states uses the same stack, so a leftover entry would become the parent of the
  // next element. Two pushes on top of the one entry already there make 3.
  EXPECT_EQ(doc.Stack.Count(), 3);  // the temporary state entries are gone
}

// Every state of a link takes child rules and "inherit" from the link's parent, as the link itself does: not
// from the link, nor (hover over a visited link) from its own visited state.
TEST_F(CssCascade, LinkStatesMatchChildRulesOfTheLinksParent) {
  StyleDoc doc;
  // The last rule is the trap: if a state were worked out with the link, or its visited state, as
  // parent, "a a:hover" or "a:visited a:hover" would match and strike the text out.
  doc.Sheet(
      u"p { color: #008000 } p > a:visited { font-style: italic } p > a:hover { font-weight: bold } "
      u"a:hover { color: inherit } a a:hover, a:visited a:hover { text-decoration: line-through }");
  doc.Push(u"body");
  doc.Push(u"p");
  TProperties& a = doc.Push(u"a", u"", u"", u"link");
  ASSERT_NE(a.FIArray, nullptr);
  const TFontInfoArray& f = *a.FIArray;
  EXPECT_TRUE(f.Ar[1].iStyle & fsItalic);
  EXPECT_TRUE(f.Ar[3].iStyle & fsItalic);  // hover over visited: both rules
  for (const int state : {2, 3}) {
    SCOPED_TRACE(state);
    EXPECT_TRUE(f.Ar[state].iStyle & fsBold);
    EXPECT_EQ(f.Ar[state].iColor, 0x008000u);        // the paragraph's colour, not the link's
    EXPECT_FALSE(f.Ar[state].iStyle & fsStrikeOut);  // a lone link is not inside a link
  }
  // The link's own font must stay free of what the visited and hover rules added to the other
  // entries.
  EXPECT_FALSE(f.Ar[0].iStyle & (fsBold | fsItalic));
}

// The colours of the link states in the style list: a colour given to ":link" becomes the visited and the
// hover colour too, one given to ":visited" the hover colour; other rules leave them.
TEST_F(CssCascade, LinkAndVisitedColoursCarryToTheLaterStates) {
  // The mask keeps the three colour bytes, so a missing key, reported as -1, can't be mistaken for
  // a colour.
  auto colourOf = [](const StyleDoc& doc, const char16_t* key) -> int64_t {
    const TProperties* p = doc.Styles.Find(key);
    return p ? VarInt(p->Props[Color]) & 0xFFFFFF : -1;
  };
  StyleDoc visited;
  visited.Sheet(u":visited { color: #00ff00 }");
  EXPECT_EQ(colourOf(visited, u"::hover"), 0x00FF00);
  EXPECT_EQ(colourOf(visited, u"::visited"), 0x800080);  // the viewer's visited colour stays
  EXPECT_EQ(colourOf(visited, u"::link"), 0xFF0000);
  StyleDoc link;
  // The visited colour can't be read, so it carries nothing on, and the red from ":link" remains
  // in both later states, stored as 0x0000FF.
  link.Sheet(u":link { color: #ff0000 } :visited { color: bogus }");
  EXPECT_EQ(colourOf(link, u"::hover"), 0x0000FF);
  EXPECT_EQ(colourOf(link, u"::visited"), 0x0000FF);
  StyleDoc other;
  // Neither rule is a bare ":link" or ":visited": one is tied to the a element and the other names
  // hover itself, so the shared state colours don't move.
  other.Sheet(u"a:visited { color: #00ff00 } :hover { color: #ffff00 }");
  EXPECT_EQ(colourOf(other, u"::hover"), 0x0000FF);  // the viewer's active colour
  EXPECT_EQ(colourOf(other, u"::visited"), 0x800080);
}

TEST_F(CssCascade, QuirksModeBodyColourReachesTables) {
  StyleDoc doc(true);
  doc.Sheet(u"body { color: red; font-size: 80% }");
  doc.Push(u"body");
  doc.Push(u"table");
  doc.Push(u"tbody");
  doc.Push(u"tr");
  for (const char16_t* cell : {u"td", u"th"}) {
    TProperties& c = doc.Push(cell);
    EXPECT_EQ(VarInt(c.Props[Color]), 0x0000FF) << test::Utf8(cell);
    EXPECT_DOUBLE_EQ(SizeOf(c), 12) << test::Utf8(cell);  // body's 80% does not reach the cells
    doc.Pop();
  }
  // The colour reaches the cells because the body rule also changes the table's entry in the style
  // list. That entry is altered for the whole document, not just for the elements now on the
  // stack.
  EXPECT_EQ(VarInt(doc.Styles.Find(u"table")->Props[Color]), 0x0000FF);
}

// Each document converts keyword sizes with its own table: loading one with another default size leaves the
// other alone.
TEST_F(CssCascade, FontSizeTablesArePerDocument) {
  // Both documents exist before either sheet is read. With a shared table the second default size
  // would win, and the small document's paragraph would come out at 28 instead of 14.
  StyleDoc small(false, 12), large(false, 24);
  small.Sheet(u"p { font-size: large }");
  large.Sheet(u"p { font-size: large }");
  EXPECT_DOUBLE_EQ(SizeOf(small.Push(u"p")), 14);
  EXPECT_DOUBLE_EQ(SizeOf(large.Push(u"p")), 28);
  small.Pop();
  EXPECT_DOUBLE_EQ(SizeOf(small.Push(u"p")), 14);
}

TEST_F(CssCascade, UpdateRederivesFromANewParent) {
  StyleDoc doc;
  doc.Sheet(u"div { color: red } p { margin-left: 3px }");
  TProperties& body = doc.Push(u"body");
  doc.Push(u"div");
  TProperties& p = doc.Push(u"p");
  EXPECT_EQ(VarInt(p.Props[Color]), 0xFF);
  // Builds the cached font first, as otherwise the null check at the end would prove nothing.
  p.Font();
  // The last argument is the paragraph's own place on the stack, its top entry. The body is passed
  // as parent in place of the div, so the red is no longer inherited.
  p.Update(body, doc.Styles, doc.Stack.Count() - 1);
  EXPECT_EQ(VarInt(p.Props[Color]), 0);      // from the new parent
  EXPECT_EQ(TextOf(p, MarginLeft), u"3px");  // its own
  EXPECT_EQ(p.TheFont, nullptr);             // the cached font is released
}

TEST_F(CssCascade, InlineMarginArray) {
  ThtVMarginArray vm;
  vm[MarginLeft] = std::u16string(u"10%");
  vm[piWidth] = std::u16string(u"auto");
  // No width is given, but the side has a solid style, so it gets a default width of 4. The top
  // side is the reverse: "thin" is given, yet a style of none makes the width 0.
  vm[BorderLeftWidth] = int64_t{UnsetInt};
  vm[BorderLeftStyle] = int64_t{bssSolid};
  vm[BorderTopWidth] = std::u16string(u"thin");
  vm[BorderTopStyle] = int64_t{bssNone};
  vm[PaddingLeft] = std::u16string(u"5px");
  ThtMarginArray m;
  // A value that no input here could produce, so a write to the padding would be noticed, although
  // vm does hold 5px for it.
  m[PaddingLeft] = 99;
  // The percentage is taken of the 200 passed in: 10% gives 20. "auto" becomes the AutoValue
  // marker, and a side that was never given stays UnsetInt, so callers must check for both before
  // calculating.
  ResolveInlineMarginArray(vm, 200, 16, 8, 3, m, 96);
  EXPECT_EQ(m[MarginLeft], 20);
  EXPECT_EQ(m[piWidth], AutoValue);
  EXPECT_EQ(m[BorderLeftWidth], 4);
  EXPECT_EQ(m[BorderTopWidth], 0);
  EXPECT_EQ(m[MarginRight], UnsetInt);
  EXPECT_EQ(m[PaddingLeft], 99);  // paddings are left alone
}

TEST_F(CssCascade, CharacterSetFollowsCodePage) {
  TProperties p(false, 96);
  // Setting the code page also sets the character set, so the two can't be changed apart through
  // this call. The second call replaces both results of the first.
  p.SetCodePage(65001);
  EXPECT_EQ(p.CharSet(), 1);
  p.SetCodePage(1251);
  EXPECT_EQ(p.CharSet(), 204);
  EXPECT_EQ(p.CodePage(), 1251);
}

}  // namespace
}  // namespace tidewell::htmlview
