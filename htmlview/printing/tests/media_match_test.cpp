// Media queries against the viewer's environment: a true-colour screen of its own window size.

#include <gtest/gtest.h>

#include "htmlview/css/css_parser.h"
#include "htmlview/printing/media_match.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace {

// Query text goes through ParseMediaQueryList and then MatchMediaQuery, so an expectation here
// pins the parser and the matcher together, and a failure may lie in either. The class adds
// nothing to its base, but deriving from it is what runs InitHtmlView once before the first test
// of the suite. The environments are plain locals of the tests and the fixture holds no state of
// its own, so a new test only has to fill in an environment and ask Matches.
class MediaMatch : public test::HtmlViewTest {};

// Tells whether a comma-separated query list applies to env. The expectations in this suite rest
// on three outcomes for a condition, true, false and undecided, but a bool carries only two, so
// undecided comes out as false. To tell those two apart, ask again with "not" in front: "(width <
// 800px)" is false at 800 pixels and its negation is true, while "(hologram < 3px)" and its
// negation are both false.
bool Matches(const TMediaEnvironment& env, std::u16string_view list) {
  // The comma acts as "or": the first query that matches settles the list and the later ones are
  // not asked. In "print, screen and (max-width: 1000px)" the first query fails and the second
  // matches an 800 pixel window. An undecided query does not spoil its neighbours, so
  // "(max-width), screen" still matches through its second part.
  for (const auto& q : ParseMediaQueryList(list))
    if (MatchMediaQuery(env, q)) return true;
  // Reached when no query matched, which also covers a list from which the parser yields no query
  // at all.
  return false;
}

// Walks one table of queries through Matches. Many rows pin how an undecided condition combines:
// "and" is false as soon as one side is false, "or" is true as soon as one side is true, otherwise
// the result stays undecided, and "not" leaves undecided as it is. For example, "not all and
// (min-width: 1000px) and (hologram)" matches, because 800 pixels fail the first condition
// whatever the second says. With 100px instead, the first condition holds, the unknown feature
// decides, and the query matches nothing.
TEST_F(MediaMatch, EdgeCases) {
  // The values are window width and height, screen width and height, bits per pixel, pixels per
  // inch and font size. Expected results near a boundary follow from them: "calc(66em + 8px)" is
  // 66 * 12 + 8 = 800 and just fits a min-width, 9px more than 66em gives 801 and does not. 600pt
  // is 600 * 96 / 72 = 800 pixels, and 24 bits over three colours give the 8 that "(color: 8)"
  // asks for. Changing a number here means working out the rows again.
  TMediaEnvironment wide{800, 600, 1920, 1080, 24, 96, 12};
  // Equal sides are the tie case for orientation: a square window counts as portrait, so landscape
  // needs a width strictly greater than the height.
  TMediaEnvironment square{400, 400, 1920, 1080, 24, 96, 12};
  // A width of zero makes "(width)" false rather than undecided, which is why "not (width)" is
  // expected to match here. An unknown feature in the same place would match neither way.
  TMediaEnvironment empty{0, 0, 1920, 1080, 24, 96, 12};  // a window not laid out yet
  // A row stands alone, so rows may be added or moved freely. When a row expects false because
  // something cannot be read, add its "not" form as well; without it the row would also pass if
  // the condition were wrongly taken as plainly false.
  struct Case {
    // Points at one of the three locals above, which outlive the table; it is dereferenced without
    // a check, so it must not be null.
    const TMediaEnvironment* env;
    // A null-terminated literal, since the view handed to Matches finds its length by looking for
    // the terminator.
    const char16_t* query;
    // The result for the whole list, after any "not" has been applied, and not for a single
    // condition in it.
    bool matches;
  } cases[] = {
      {&wide, u"screen", true},
      {&wide, u"all", true},
      {&wide, u"print", false},
      {&wide, u"not print", true},
      {&wide, u"not screen", false},
      {&wide, u"hologram", false},
      {&wide, u"screen and (min-width: 600px)", true},
      {&wide, u"screen and (min-width: 801px)", false},
      {&wide, u"screen and (max-width: 50%)", false},
      {&wide, u"screen and (width: 800px)", true},
      {&wide, u"screen and (MAX-WIDTH: 800PX)", true},
      {&wide, u"(min-width: 5Em)", true},
      {&wide, u"(max-width: 799Px)", false},
      // A length needs its unit; only zero may stand alone.
      {&wide, u"screen and (min-width: 100)", false},
      {&wide, u"screen and (max-width: 1000)", false},
      {&wide, u"screen and (min-width: 0)", true},
      {&wide, u"screen and (min-width: 0.0)", true},
      {&wide, u"screen and (max-height: 50em)", true},  // em is the viewer font: 12 * 50 = 600
      {&wide, u"screen and (max-height: 49em)", false},
      {&square, u"screen and (orientation: landscape)", false},
      {&square, u"screen and (orientation: portrait)", true},
      {&wide, u"screen and (orientation: landscape)", true},
      {&wide, u"screen and (color)", true},
      {&wide, u"screen and (min-color: 4)", true},
      {&wide, u"screen and (color: 2.5)", false},
      {&wide, u"screen and (color: 8)", true},
      // A colour screen is not monochrome.
      {&wide, u"screen and (monochrome)", false},
      {&wide, u"screen and (monochrome: 0)", true},
      {&wide, u"screen and (max-monochrome: 0)", true},
      {&wide, u"screen and (color-index)", false},
      {&wide, u"screen and (grid)", false},
      {&wide, u"screen and (grid: 0)", true},
      {&wide, u"screen and (grid: 2)", false},
      {&wide, u"screen and (aspect-ratio: 4/3)", false},
      {&wide, u"screen and (resolution: 96dpi)", false},
      // A plain device-width compares for equality.
      {&wide, u"screen and (device-width: 1920px)", true},
      {&wide, u"screen and (device-width: 1024px)", false},
      {&wide, u"screen and (device-width)", true},
      {&wide, u"screen and (min-device-height: 1000px)", true},
      {&wide, u"print, screen and (max-width: 1000px)", true},
      // "not" negates the whole query; a medium nobody has matches nothing, so "not" before it everything.
      {&wide, u"not screen and (max-width: 1px)", true},
      {&wide, u"not screen and (min-width: 1px)", false},
      {&wide, u"not all and (monochrome)", true},
      {&wide, u"not print and (max-width: 1px)", true},
      {&wide, u"not hologram", true},
      {&wide, u"not hologram and (max-width: 1px)", true},
      {&wide, u"hologram and (min-width: 1px)", false},
      // "and(" is no word and condition: the query is not understood and matches nothing.
      {&wide, u"screen and(min-width: 1px)", false},
      {&wide, u"not screen and(max-width: 1px)", false},
      // Lengths keep their fractions and their sign; a percentage, a point without a digit after it or an unknown
      // unit is no length.
      {&wide, u"(min-width: 800.5px)", false},
      {&wide, u"(min-width: 799.5px)", true},
      {&wide, u"(max-width: 799.9px)", false},
      {&wide, u"(min-width: -100px)", true},
      {&wide, u"(max-width: -100px)", false},
      {&wide, u"(max-width: 200%)", false},
      {&wide, u"(min-width: 1%)", false},
      {&wide, u"(min-width: 100.)", false},
      {&wide, u"(min-width: 100.px)", false},
      {&wide, u"(min-width: 1furlong)", false},
      {&wide, u"(min-width: 8.3333in)", true},  // 799.99 pixels
      {&wide, u"(min-width: 8.3334in)", false},
      {&wide, u"(min-width: 50pc)", true},  // a pica is a sixth of an inch: 16 pixels
      {&wide, u"(min-width: 50.1pc)", false},
      {&wide, u"(min-width: 211.6mm)", true},  // 799.75 pixels
      {&wide, u"(min-width: 211.7mm)", false},
      {&wide, u"(min-width: 21.16cm)", true},
      {&wide, u"(min-width: 21.17cm)", false},
      {&wide, u"(min-width: 600pt)", true},
      {&wide, u"(min-width: 600.1pt)", false},
      {&wide, u"(max-width: 1e3px)", true},
      {&wide, u"(min-width: 0.0)", true},
      // Ranges, either way round and with two sides; "or" between conditions.
      {&wide, u"(width <= 800px)", true},
      {&wide, u"(width < 800px)", false},
      {&wide, u"(width > 799.5px)", true},
      {&wide, u"(width >= 800.5px)", false},
      {&wide, u"(width = 800px)", true},
      {&wide, u"(800px = width)", true},
      {&wide, u"(800px > width)", false},
      {&wide, u"(800px >= width)", true},
      {&wide, u"(700px <= width)", true},
      {&wide, u"(900px <= width)", false},
      {&wide, u"(900px >= width)", true},
      {&wide, u"(700px >= width)", false},
      {&wide, u"(799px < width)", true},
      {&wide, u"(801px < width)", false},
      {&wide, u"(600px < height)", false},
      {&wide, u"( 100px<width<=800px )", true},
      {&wide, u"(100px < width < 800px)", false},
      {&wide, u"(900px > width >= 800px)", true},
      {&wide, u"(900px > width > 800px)", false},
      {&wide, u"(WIDTH <= 800PX)", true},
      {&wide, u"(color > 7)", true},
      {&wide, u"(color > 8)", false},
      {&wide, u"(hologram < 3px)", false},
      // An unknown feature holds neither way.
      {&wide, u"not (hologram < 3px)", false},
      {&wide, u"not (width < 100px)", true},
      {&wide, u"screen and (width > 100px) and (height < 601px)", true},
      {&wide, u"(max-width: 1px) or (min-width: 100px)", true},
      {&wide, u"(max-width: 1px) or (min-width: 900px)", false},
      {&wide, u"(max-width: 1px) or (max-height: 1px) or (color)", true},
      {&wide, u"screen and ((max-width: 1px) or (orientation: landscape))", true},
      {&wide, u"print and ((max-width: 1px) or (orientation: landscape))", false},
      {&wide, u"((min-width: 1px) or (max-width: 1px)) and ((color) or (grid))", true},
      {&wide, u"((min-width: 1px) or (max-width: 1px)) and ((monochrome) or (grid))", false},
      {&wide, u"not ((width > 100px) and (height > 100px))", false},
      {&wide, u"not ((width > 100px) and (height > 900px))", true},
      {&wide, u"not ((width > 100px) or (height > 900px))", false},
      {&wide, u"not ((width < 100px) or (height > 900px))", true},
      // "not" inside brackets and after "and"; a value that cannot be read holds neither way.
      {&wide, u"(not (max-width: 1px))", true},
      {&wide, u"(not (min-width: 1px))", false},
      {&wide, u"screen and (not (max-width: 1px))", true},
      {&wide, u"screen and not (max-width: 1px)", true},
      {&wide, u"print and not (max-width: 1px)", false},
      {&wide, u"(min-width: 100px) and (not (color-index))", true},
      {&wide, u"(min-width: 100px) and (not (color))", false},
      {&wide, u"(not (not (color)))", true},
      {&wide, u"(not (color: 7))", true},
      {&wide, u"(not (color: 8))", false},
      {&wide, u"(not (orientation: portrait))", true},
      {&square, u"(not (orientation: portrait))", false},
      {&wide, u"(not (orientation: upright))", false},
      {&wide, u"not (max-width: 200%)", false},
      {&wide, u"(not (width = 800px))", false},
      {&wide, u"(not (width >= 800px))", false},
      {&wide, u"(not (width < 800px))", true},
      // "not" around "or": on another medium the query holds whatever its conditions.
      {&wide, u"not ((max-width: 1px) or (min-width: 1000px))", true},
      {&wide, u"not ((max-width: 1px) or (min-width: 100px))", false},
      {&wide, u"not screen and ((max-width: 1px) or (min-width: 1000px))", true},
      {&wide, u"not screen and ((max-width: 1px) or (min-width: 100px))", false},
      {&wide, u"not print and ((max-width: 1px) or (min-width: 100px))", true},
      {&wide, u"not ((max-width: 1px) or ((min-width: 100px) and (not (orientation: portrait))))", false},
      {&square, u"not ((max-width: 1px) or ((min-width: 100px) and (not (orientation: portrait))))", true},
      // A feature named alone: every window has an orientation; "min-" and "max-" need a value.
      {&wide, u"(orientation)", true},
      {&square, u"(orientation)", true},
      {&wide, u"not (orientation)", false},
      {&wide, u"(max-width)", false},
      {&wide, u"not all and (max-width)", false},
      {&wide, u"(min-width: 100px) and (max-width)", false},
      {&wide, u"(min-width: 100px) and (max-width), print", false},
      {&wide, u"(max-width), screen", true},
      {&wide, u"(not (width))", false},
      {&empty, u"(width)", false},
      {&empty, u"not (width)", true},
      // A bracket or a function that cannot be read holds neither way: it decides nothing alone, the rest of the
      // query may.
      {&wide, u"(foo bar baz)", false},
      {&wide, u"not (foo bar baz)", false},
      {&wide, u"(min-width: 1px) or (foo bar baz)", true},
      {&wide, u"(foo bar baz) or (min-width: 1px)", true},
      {&wide, u"(max-width: 1px) or (foo bar baz)", false},
      {&wide, u"(min-width: 1px) or foo(bar)", true},
      {&wide, u"foo(bar) or (min-width: 1px)", true},
      {&wide, u"(max-width: 1px) or foo(bar)", false},
      {&wide, u"(min-width: 1px) or (min-width)", true},
      {&wide, u"(min-width: 1px) or (width <)", true},
      {&wide, u"(min-width: 1px) or (foo: \"a)\" [b, (c)])", true},
      {&wide, u"(min-width: 1px) or (foo [bar)", false},
      {&wide, u"(min-width: 1px) or (foo \"bar)", false},
      {&wide, u"(min-width: 1px) and (foo bar)", false},
      {&wide, u"screen and ((foo bar) or (min-width: 1px))", true},
      {&wide, u"screen and (foo(bar) or (min-width: 1px))", true},
      {&wide, u"screen and foo(bar)", false},
      {&wide, u"not ((max-width: 1px) and (foo bar))", true},
      {&wide, u"not ((min-width: 1px) and (foo bar))", false},
      {&wide, u"not ((min-width: 1px) or (foo bar))", false},
      {&wide, u"not ((max-width: 1px) or (foo bar))", false},
      {&wide, u"not print and (foo bar)", true},
      {&wide, u"not screen and (foo bar)", false},
      {&wide, u"not screen and ((max-width: 1px) or (foo bar))", false},
      {&wide, u"not foo(bar)", false},
      // The words that join conditions name no medium.
      {&wide, u"not or", false},
      {&wide, u"not and", false},
      {&wide, u"not only", false},
      {&wide, u"not not", false},
      {&wide, u"only or", false},
      {&wide, u"not or, screen", true},
      // calc() of lengths, also on either side of a range.
      {&wide, u"(min-width: calc(100px))", true},
      {&wide, u"not (max-width: calc(100px))", true},
      {&wide, u"(min-width: CALC(50em))", true},
      {&wide, u"(min-width: calc(66em + 8px))", true},  // em is 12 pixels
      {&wide, u"(min-width: calc(66em + 9px))", false},
      {&wide, u"(max-width: calc((752px + 4em) * 2 / 2))", true},
      {&wide, u"(max-width: calc((752px + 4em) * 2 / 2 - 0.5px))", false},
      {&wide, u"(min-width: calc(calc(1600px / 2) - 1px))", true},
      {&wide, u"(width = calc(2 * 400px))", true},
      {&wide, u"(calc(801px) > width)", true},
      {&wide, u"(calc(800px) > width)", false},
      {&wide, u"(calc(1px) < width < calc(801px))", true},
      {&wide, u"(calcx(801px) > width)", false},
      {&wide, u"(min-width: calc(0))", true},
      {&wide, u"(min-width: calc(1))", false},
      {&wide, u"(min-width: calc(100px+1px))", false},
      {&wide, u"(min-width: calc(1px +2px))", false},  // "+" and "-" need white space on both sides
      {&wide, u"(min-width: calc(100px + 1))", false},
      {&wide, u"(min-width: calc(100px * 2px))", false},
      {&wide, u"(min-width: calc(100px / 0))", false},
      {&wide, u"(min-width: calc(100px / 2px))", false},
      {&wide, u"(min-width: calc(100px) 1px)", false},
      {&wide, u"(min-width: calc(100%))", false},
      {&wide, u"(min-width: calc(100px)", false},
      // A feature not known here, or a value that cannot be read, holds neither way: the query is undecided and
      // matches nothing, with "not" before it too, unless the medium or another condition fails it.
      {&wide, u"not all and (hologram)", false},
      {&wide, u"not screen and (hologram: 1)", false},
      {&wide, u"not print and (hologram)", true},
      {&wide, u"not print and (max-width: 50%)", true},
      {&wide, u"not print and (grid: 2)", true},
      {&wide, u"not print and (orientation: sideways)", true},
      {&wide, u"not all and (max-width: 50%)", false},
      {&wide, u"not all and (min-width: 100 px)", false},
      {&wide, u"not all and (orientation: sideways)", false},
      {&wide, u"not all and (color: 2.5)", false},
      {&wide, u"not all and (prefers-color-scheme: light)", false},
      {&wide, u"not all and (min-resolution: 1dppx)", false},
      {&wide, u"not all and (min-aspect-ratio: 1/1)", false},
      {&wide, u"not all and (min-width: 1000px) and (hologram)", true},
      {&wide, u"not all and (hologram) and (min-width: 1000px)", true},
      {&wide, u"not all and (min-width: 100px) and (hologram)", false},
      {&wide, u"not all and (min-width: 1000px) and (max-width: 50%)", true},
      {&wide, u"not all and (min-width: 100px) and (max-width: 50%)", false},
      {&wide, u"not all and (min-width: 1000px)", true},
      {&wide, u"not all and (orientation: portrait)", true},
      // A grid is 0 or 1.
      {&wide, u"not all and (grid: 1)", true},
      {&wide, u"not all and (grid: 2)", false},
      {&wide, u"(not (grid: 1))", true},
      {&wide, u"(not (grid: 2))", false},
  };
  // EXPECT_EQ does not stop the loop, so one run reports all the rows that fail. The rows carry no
  // names, so the query is printed as UTF-8 to identify the failing one; the environment is not
  // printed, which matters for queries listed with both wide and square.
  for (const auto& c : cases) EXPECT_EQ(Matches(*c.env, c.query), c.matches) << test::Utf8(c.query);
}

// The font size may be negative, as font heights often are, and an em is then its magnitude.
TEST_F(MediaMatch, EmIsTheViewerFontSize) {
  // With -16 the two widths below come to 50 * 16 = 800 and 50.1 * 16 = 801.6 pixels, just on and
  // just over the window's 800. If the sign were kept, both would be negative and both min-width
  // queries would hold, so it is the second expectation that catches a lost sign change.
  TMediaEnvironment env{800, 600, 1920, 1080, 24, 96, -16};
  EXPECT_TRUE(Matches(env, u"(min-width: 50em)"));
  // Also shows that the product is not cut to whole pixels before a comparison finer than one em.
  EXPECT_FALSE(Matches(env, u"(min-width: 50.1em)"));
}

// Dividing all 32 bits by three would give 10 bits a colour; the fourth byte must not count.
TEST_F(MediaMatch, AScreenWithAnAlphaByteHasEightBitsAColour) {
  TMediaEnvironment env{800, 600, 1920, 1080, 32, 96, 16};
  // An exact comparison, so a depth of 10 would fail here.
  EXPECT_TRUE(Matches(env, u"(color: 8)"));
  // Bounds the depth from above: 8 is less than 9, while 10 would let this query match.
  EXPECT_FALSE(Matches(env, u"(min-color: 9)"));
}

// The counterpart of the colour rows in the table: at one bit per pixel the two features swap
// their answers.
TEST_F(MediaMatch, MonochromeScreen) {
  // The fifth value, 1, is the one that matters; the sizes play no part in either query.
  TMediaEnvironment env{800, 600, 800, 600, 1, 96, 12};
  // Named without a value, the feature holds when its depth is not zero.
  EXPECT_TRUE(Matches(env, u"(monochrome)"));
  EXPECT_FALSE(Matches(env, u"(color)"));
}

}  // namespace
}  // namespace tidewell::htmlview
