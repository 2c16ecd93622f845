// Headless Chromium judges our cascade and colours. Each case is a style sheet and an element chain: the test
// writes Chromium's page for it and pushes the same chain on our property stack; the resolved values must be
// equal. Whole pages are read by our HTML parser too. The browser starts once for all cases (one page framing
// every case).
//
// Deliberate divergences, not compared:
// - h1..h6 margins come from our default sheet (h2 0.75em, Chromium 0.83em); keyword font sizes follow the
//   HTML size table (large = 14/12 of the default, Chromium 18/16); border keywords are 2/4/6 px (Chromium
//   1/3/5).
// - Rules are ranked by the kind of key, not by specificity and source order: a contextual rule beats a class
//   rule, and two rules of one kind on different keys apply in the order of the keys (classes alphabetically).
// - text-decoration is kept as inherited text and accumulates (Chromium propagates decorations instead).
// - "=" is accepted for ":"; a font shorthand without a family adds nothing (Chromium drops it as invalid too).
// - A colour channel whose exact value lies on a half (rgb() percentages, hsl()) rounds to even: 76.5 gives 76
//   where Chromium rounds up to 77 (both give 128 for 127.5).
// - Quirks mode: table cells start from the default size (Chromium lets body's relative size reach them).

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "htmlview/css/css_text.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/parser/vocabulary.h"
#include "htmlview/printing/media_match.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/style_doc.h"
#include "htmlview/tests/tree_nodes.h"
#include "platform/color.h"
#include "platform/utf8.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

using nlohmann::json;

// The tests give one element to two readers: ChromiumPage writes it as an HTML start tag, and
// CheckCascade pushes it on the property stack of a StyleDoc. A chain of these, outermost first,
// is therefore the whole document both sides judge. The strings go into the page without escaping
// but to our side as plain values, so they must mean the same in both forms.
struct El {
  // Not explicit, and all but the tag default to empty, so that a row can write an element as a
  // bare brace list. The order is tag, class, id, style, attributes: {"p", "", "i"} is a paragraph
  // with the id "i" and no class, and {"td", "", "", "", "align=left"} is a cell with one
  // attribute.
  El(std::string t, std::string c = "", std::string i = "", std::string s = "", std::string a = "")
      : tag(std::move(t)), cls(std::move(c)), id(std::move(i)), style(std::move(s)), attrs(std::move(a)) {}
  // cls may list several classes apart by spaces, as in "a b". style and cls stand between double
  // quotation marks in the page, so they must not contain one themselves. attrs is copied as it
  // is, and AttributesOf splits it at spaces, so a value in it cannot contain a space.
  std::string tag, cls, id, style, attrs;
};
// A row holds no expected value: what Chromium computes for the page is the expectation. The two
// flags come last and have defaults, so that rows can leave them out; a row ending in "true" alone
// sets quirks, and one ending in "false, true" sets windowMedia.
struct Case {
  // Names the frame handed to the browser, and is also the key under which CheckCascade finds that
  // frame's values in the result.
  std::string name;
  // Goes unchanged into a style element for the browser and into StyleDoc::Sheet for our parser.
  // Text that would close a style element would cut the sheet short in the browser alone.
  std::string css;
  std::vector<El> chain;  // inside body; the last element is compared
  // Names of computed CSS properties as the browser spells them. Each one selects a branch in
  // CheckCascade; a name that no branch and no entry of kBox knows fails the test there, so a new
  // property needs its comparison added first.
  std::vector<std::string> props;
  // Reaches both sides by different ways: ChromiumPage leaves out the DOCTYPE, and CheckCascade
  // passes the flag to StyleDoc.
  bool quirks = false;
  bool windowMedia = false;  // media queries matched as the viewer's window matches them (300 x 150, a frame's)
};

// UTF-8 text (the pages are written in it) to UTF-16.
std::u16string U(const std::string& s) {
  std::u16string r;
  // The header has no increment because NextUtf8CodePoint moves i past the bytes it has read.
  for (size_t i = 0; i < s.size();) {
    // Starts as U+FFFD, the replacement character, so that it has a defined value before the call.
    char32_t cp = 0xFFFD;
    tidewell::NextUtf8CodePoint(s, i, cp);
    // One UTF-16 unit is stored for each code point, which holds up to U+FFFF. The "é" in the
    // class names is U+00E9: two bytes in the UTF-8 text, one unit here. A character beyond U+FFFF
    // would need a surrogate pair.
    r.push_back(static_cast<char16_t>(cp));
  }
  return r;
}

// Builds the table anew at each call; SetUpTestSuite calls it to write the pages and CheckCascade
// to compare them. The results are looked up by name, so rows can be moved freely. A new row needs
// a sheet, a chain with at least one element and the properties to compare; pick values that
// differ from the defaults, or a rule that fails to match will look the same as one that matches.
std::vector<Case> Cases() {
  // Colour is inherited, so this also sees a rule that matched an ancestor of the compared
  // element. In the row "inherited_color" the rule is on the div and the span inside the paragraph
  // is compared.
  const std::vector<std::string> C = {"color"};
  // Left margins are not inherited, so a value here shows that the rule matched the compared
  // element itself. In "child_no" the paragraph stands in a span inside the div, "div > p" does
  // not match, and the margin stays 0 instead of 5.
  const std::vector<std::string> ML = {"margin-left"};
  // Many media rows sit at the edge of the 300 px wide window, so that a wrong comparison or unit
  // shows. 18.75pc is 18.75 * 16 = 300 px and still fits a min-width, while 18.76pc is 300.16 px
  // and does not. 79.375mm is 79.375 / 25.4 * 96 = 300 px, and 79.4mm is just above.
  // calc(calc(600px / 2) - 0.5px) is 299.5 px, just below. Move such numbers only with the window
  // size in CheckCascade.
  return {
      {"type", "p{color:#102030}", {{"p"}}, C},
      {"class", ".c{color:red}", {{"p", "c"}}, C},
      {"multiclass", ".a{color:red} .b{margin-left:7px}", {{"p", "a b"}}, {"color", "margin-left"}},
      {"multiclass_same", ".a{color:red} .b{color:blue}", {{"p", "b a"}}, C},
      {"element_once",
       "td{font-size:90%} .a{color:red}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "a b"}},
       {"font-size", "color"}},
      {"id", "#i{color:red} p{color:blue}", {{"p", "", "i"}}, C},
      {"id_over_class", ".c{color:red} #i{color:green}", {{"p", "c", "i"}}, C},
      {"id_element_key", "p#i{margin-left:3px} #i{color:#00ff00}", {{"p", "", "i"}}, {"color", "margin-left"}},
      {"link", "a:link{color:#00aa00}", {{"a", "", "", "", "href=\"#x\""}}, C},
      // A group with an empty member or a member that starts or ends with ">" styles nothing.
      {"leading_child", "> p{color:red}", {{"p"}}, C},
      {"trailing_child", "p >{color:red}", {{"p"}}, C},
      {"empty_member_last", "p,{color:red}", {{"p"}}, C},
      {"empty_member_first", ",p{color:red}", {{"p"}}, C},
      {"empty_member_middle", "h1,,p{color:red} p{margin-left:3px}", {{"p"}}, {"color", "margin-left"}},
      {"border_colour_none", "p{border:3px solid red;border:green none}", {{"p"}}, {"border-top-color"}},
      {"comment_opener_in_string",
       "p{font-family:\"a/*b\";color:red} p{margin-left:3px}",
       {{"p"}},
       {"color", "margin-left"}},
      {"comment_never_closed", "p{color:red} p{margin-left:3px} /* never", {{"p"}}, {"color", "margin-left"}},
      {"comment_never_closed_attr", "", {{"p", "", "", "margin-left:3px;color:red/*"}}, {"color", "margin-left"}},
      // Strings end only at their own kind of quotation mark, also in blocks that are skipped; an unquoted
      // url() is one token.
      {"quote_of_other_kind",
       "p{font-family:\"Bob's Font\";color:red} p{margin-left:3px}",
       {{"p"}},
       {"color", "margin-left"}},
      {"quote_of_other_kind_single",
       "p{font-family:'a\"b';color:red} p{margin-left:3px}",
       {{"p"}},
       {"color", "margin-left"}},
      {"skipped_media_comment_opener", "@media print{p{font-family:\"/*\"}} p{color:red}", {{"p"}}, C},
      {"skipped_media_brace_in_string", "@media print{p{font-family:\"}\"}} p{color:red}", {{"p"}}, C},
      {"font_face_comment_opener", "@font-face{font-family:\"a/*b\"} p{color:red}", {{"p"}}, C},
      {"url_comment_opener",
       "p{background-image:url(a/*b.png);color:red} p{margin-left:3px}",
       {{"p"}},
       {"color", "margin-left"}},
      {"double_child", "div > > p{color:red}", {{"div"}, {"p"}}, C},
      {"metric_lengths",
       "p{margin-left:2.54cm; margin-right:12.7mm; padding-left:25.4mm}",
       {{"p"}},
       {"margin-left", "margin-right", "padding-left"}},
      {"link_id",
       "a#k:link{color:#00aa00; margin-left:2px}",
       {{"a", "", "k", "", "href=\"#x\""}},
       {"color", "margin-left"}},
      {"descendant", "div p{margin-left:6px}", {{"div"}, {"span"}, {"p"}}, ML},
      {"descendant3", "ul li a{margin-left:6px}", {{"ul"}, {"li"}, {"b"}, {"a"}}, ML},
      {"child_yes", "div > p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"child_no", "div > p{margin-left:5px}", {{"div"}, {"span"}, {"p"}}, ML},
      {"child_nospace", "div>p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"class_context", ".a .b{margin-left:3px}", {{"div", "x a"}, {"p", "b"}}, ML},
      {"group", "h1, p, .z{color:red}", {{"p"}}, C},
      {"group_unsupported", "a[title], p{color:red}", {{"p"}}, C},
      {"group_adjacent", "h1 + p, p{color:red}", {{"p"}}, C},
      {"important", "p{color:red !important} #i{color:blue}", {{"p", "", "i"}}, C},
      {"style_attr", "#i{color:red}", {{"p", "", "i", "color: blue"}}, C},
      {"style_attr_important", "p{margin-left:4px !important}", {{"p", "", "", "margin-left:9px"}}, ML},
      {"inherit", "div{color:green} p{color:red} .c{color:inherit}", {{"div"}, {"p", "c"}}, C},
      {"inherited_color", "div{color:#123456}", {{"div"}, {"p"}, {"span"}}, C},
      {"font_percent", "body{font-size:80%}", {{"table"}, {"tbody"}, {"tr"}, {"td"}}, {"font-size"}},
      {"font_em", "p{font-size:1.5em}", {{"div"}, {"p"}}, {"font-size"}},
      {"font_px", "div{font-size:10px} p{font-size:200%}", {{"div"}, {"p"}}, {"font-size"}},
      {"h2", "body{font-size:80%}", {{"h2"}}, {"font-size", "font-weight"}},
      {"bold",
       ".b{font-weight:bold} td{vertical-align:text-top}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "b"}},
       {"font-weight"}},
      {"topic",
       "body{font-size:80%} .topic{font-size:120%} .b{font-weight:bold}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "b topic"}},
       {"font-size", "font-weight"}},
      {"italic", "em{color:#010101}", {{"p"}, {"em"}}, {"font-style", "color"}},
      {"margin1", "p{margin:3px}", {{"p"}}, {"margin-top", "margin-left", "margin-right", "margin-bottom"}},
      {"margin2", "p{margin:3px 7px}", {{"p"}}, {"margin-top", "margin-left", "margin-right", "margin-bottom"}},
      {"margin3", "p{margin:3px 7px 11px}", {{"p"}}, {"margin-top", "margin-left", "margin-right", "margin-bottom"}},
      {"margin4",
       "p{margin:3px 7px 11px 13px}",
       {{"p"}},
       {"margin-top", "margin-left", "margin-right", "margin-bottom"}},
      {"padding4",
       "p{padding:1px 2px 3px 4px}",
       {{"p"}},
       {"padding-top", "padding-left", "padding-right", "padding-bottom"}},
      {"border", "p{border:3px solid #ff0000}", {{"p"}}, {"border-top-width", "border-top-style", "border-top-color"}},
      {"border_nostyle", "p{border-top-width:5px}", {{"p"}}, {"border-top-width", "border-top-style"}},
      {"border_current",
       "p{color:blue; border:2px dotted currentColor}",
       {{"p"}},
       {"border-top-width", "border-top-style", "border-top-color"}},
      {"background", "p{background: #00ff00 url(x.png) no-repeat}", {{"p"}}, {"background-color"}},
      {"background_not_inherited", "div{background-color:red}", {{"div"}, {"p"}}, {"background-color"}},
      {"font_shorthand", "p{font: italic bold 20px Arial}", {{"p"}}, {"font-size", "font-weight", "font-style"}},
      {"font_shorthand_nofamily", "p{font: bold 20px}", {{"p"}}, {"font-size", "font-weight"}},
      {"text_align", ".rt{text-align:right}", {{"table"}, {"tbody"}, {"tr"}, {"td", "rt"}}, {"text-align"}},
      {"vertical_align",
       ".vmt{vertical-align:middle}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "vmt"}},
       {"vertical-align"}},
      {"comments", "/**/p/* x */{color:/**/red}", {{"p"}}, C},
      {"media", "@media print{p{color:red}} @media screen{p{margin-left:3px}}", {{"p"}}, {"color", "margin-left"}},
      {"charset", "@charset \"utf-8\"; p{color:red}", {{"p"}}, C},
      {"font_face", "@font-face{font-family:x; src:url(x.ttf)} p{color:red}", {{"p"}}, C},
      {"quirks_table_color", "body{color:red; font-size:80%}", {{"table"}, {"tbody"}, {"tr"}, {"td"}}, {"color"}, true},
      // Presentational attributes give way to every rule of the style sheet, the element's own rules too.
      {"align_attr_under_rule",
       "td{text-align:right}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "", "", "", "align=left"}},
       {"text-align"}},
      {"align_attr_under_class",
       ".c{text-align:right}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "c", "", "", "align=left"}},
       {"text-align"}},
      {"valign_attr", "", {{"table"}, {"tbody"}, {"tr"}, {"td", "", "", "", "valign=top"}}, {"vertical-align"}},
      {"valign_attr_under_rule",
       "td{vertical-align:bottom}",
       {{"table"}, {"tbody"}, {"tr"}, {"td", "", "", "", "valign=top"}},
       {"vertical-align"}},
      {"border_attr_under_rule",
       "table{border:3px solid #000000}",
       {{"table", "", "", "", "border=1"}},
       {"border-top-width"}},
      // An escaped quotation mark inside a value ends neither the string nor the sheet.
      {"escaped_quote", "p{font-family:\"a\\\"b\", serif; color:red} em{color:green}", {{"p"}, {"em"}}, C},
      {"escaped_quote_own", "p{font-family:\"a\\\"b\", serif; color:red} em{color:green}", {{"p"}}, C},
      {"escaped_quote_lines", "p{font-family:\"a\\\"b\", serif; color:red}\nem{color:green}", {{"p"}}, C},
      {"escaped_single_quote_lines", "p{font-family:'a\\'b', serif;\ncolor:red}\nem{color:green}", {{"p"}, {"em"}}, C},
      {"import_unquoted", "@import url(none.css); p{color:red}", {{"p"}}, C},
      // Selectors the engine cannot match style nothing.
      {"sibling_combinator", "div ~ p{color:red}", {{"div"}}, C},
      {"universal_descendant", "p *{color:red}", {{"p"}}, C},
      {"universal_child", "div > *{color:red}", {{"div"}}, C},
      {"escaped_class", ".a\\:b{color:red}", {{"p", "a"}}, C},
      {"non_ascii_class", ".caf\u00e9{color:red}", {{"p", "caf"}}, C},
      {"non_ascii_class_match", ".caf\u00e9{color:red}", {{"p", "caf\u00e9"}}, C},
      {"media_trailing_words", "@media print foo{p{color:red}}", {{"p"}}, C},
      {"media_trailing_words_list", "@media print foo, screen{p{color:red}}", {{"p"}}, C},
      {"border_lines",
       "p{border: 4px\nsolid\n red}",
       {{"p"}},
       {"border-top-width", "border-top-style", "border-top-color"}},
      // A star between two compounds is one element of any name.
      {"universal_between_children_direct", "div > * > p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"universal_between_children", "div > * > p{margin-left:5px}", {{"div"}, {"span"}, {"p"}}, ML},
      {"universal_between_children_nospace", "div>*>p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"universal_between_descendants_direct", "div * p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"universal_between_descendants", "div * p{margin-left:5px}", {{"div"}, {"b"}, {"span"}, {"p"}}, ML},
      {"universal_with_class_between", "div *.c p{margin-left:5px}", {{"div"}, {"span", "c"}, {"p"}}, ML},
      {"universal_first", "* > p{margin-left:5px}", {{"p"}}, ML},
      // Font shorthand: the size, however the line height is written, and the family as the rest of the value.
      {"font_size_leading_point", "p{font: .5em Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_line_height_spaced", "p{font: 12px / 20px Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_line_height_space_after", "p{font: 12px/ 20px Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_line_height_space_before", "p{font: 12px /20px Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_point_em_line_height", "p{font: .8em/1.5 Verdana, sans-serif}", {{"p"}}, {"font-size", "font-family"}},
      {"font_family_words", "p{font: 12px Times New Roman}", {{"p"}}, {"font-size", "font-family"}},
      {"font_family_words_list", "p{font: 16px Arial, Times New Roman}", {{"p"}}, {"font-family"}},
      {"font_family_quoted",
       "p{font: italic 15px \"Courier New\", monospace}",
       {{"p"}},
       {"font-size", "font-style", "font-family"}},
      {"font_without_size", "p{font-size:20px; font: Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_without_size_bold", "p{font-size:20px; font: bold Arial}", {{"p"}}, {"font-size", "font-weight"}},
      {"font_word_before_size", "p{font-size:20px; font: Arial 12px}", {{"p"}}, {"font-size"}},
      // Media queries as the window matches them.
      {"media_window_width", "@media screen and (max-width: 400px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_window_too_narrow", "@media screen and (min-width: 400px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_unknown", "@media not hologram{p{color:red}}", {{"p"}}, C, false, true},
      {"media_unknown", "@media hologram{p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_whole_query", "@media not screen and (max-width:1px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_all_monochrome", "@media not all and (monochrome){p{color:red}}", {{"p"}}, C, false, true},
      {"media_and_function", "@media screen and(min-width:1px){p{color:red}}", {{"p"}}, C, false, true},
      {"leading_stars_need_ancestors", "* * * p{margin-left:5px}", {{"p"}}, ML},
      {"leading_stars_met", "* * * p{margin-left:5px}", {{"div"}, {"p"}}, ML},
      {"leading_star_child", "* > p{margin-left:5px}", {{"p"}}, ML},
      {"leading_star_then_class", "* p{color:red} .c{color:blue}", {{"p", "c"}}, C},
      // Nothing is above the root element: a star before html matches no ancestor, whatever follows.
      {"star_above_html", "* html p{color:red}", {{"p"}}, C},
      {"star_above_html_class", "* html .c{margin-left:7px}", {{"p", "c"}}, ML},
      {"star_parent_of_html", "* > html p{color:red}", {{"p"}}, C},
      {"star_above_html_body", "* html body{color:red}", {{"p"}}, C},
      {"star_above_body", "* body p{color:red}", {{"p"}}, C},
      // More ancestors win, however many: ten are more than one.
      {"ten_ancestors_win",
       "div div div div div div div div div div p{color:red} div p{color:blue}",
       {{"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"div"}, {"p"}},
       C},
      {"twelve_ancestors_beat_nine",
       "div div div div div div div div div div div div p{color:red} div div div div div div div div div p{color:blue}",
       {{"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"div"},
        {"p"}},
       C},
      {"star_before_pseudo_class", "div *:link{margin-left:5px}", {{"div"}, {"a", "", "", "", "href=\"x\""}}, ML},
      {"id_subject_descendant", "div #i{margin-left:5px}", {{"div"}, {"b"}, {"p", "", "i"}}, ML},
      {"id_subject_two_ancestors", "div b #i{margin-left:5px}", {{"div"}, {"b"}, {"p", "", "i"}}, ML},
      {"id_subject_star_children", "div > * > #i{margin-left:5px}", {{"div"}, {"b"}, {"p", "", "i"}}, ML},
      {"id_subject_class_star", ".x * #i{margin-left:5px}", {{"div", "x"}, {"b"}, {"p", "", "i"}}, ML},
      {"id_subject_no_match", "span #i{margin-left:5px}", {{"div"}, {"b"}, {"p", "", "i"}}, ML},
      {"id_subject_other_id", "div #j{margin-left:5px}", {{"div"}, {"b"}, {"p", "", "i"}}, ML},
      {"font_small_weight", "p{font: 50 12px serif}", {{"p"}}, {"font-size", "font-family", "font-weight"}},
      {"font_unitless_number", "p{font-size:30px; font: 20 Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_unitless_number_quirks", "p{font: 20 Arial}", {{"p"}}, {"font-size", "font-family"}, true},
      {"font_zero_size", "p{font: 0 Arial}", {{"p"}}, {"font-size", "font-family"}},
      {"font_width_word", "p{font: condensed 12px serif}", {{"p"}}, {"font-size", "font-family"}},
      {"media_range_keeps_the_rest",
       "@media (width <= 100px){p{color:red}} p{margin-left:5px}",
       {{"p"}},
       {"color", "margin-left"},
       false,
       true},
      {"media_unit_in_capitals", "@media SCREEN AND (MAX-WIDTH: 400PX){p{color:red}}", {{"p"}}, C, false, true},
      {"media_unitless_width", "@media (min-width: 100){p{color:red}}", {{"p"}}, C, false, true},
      {"media_unitless_zero", "@media (min-width: 0){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_value", "@media (max-width: calc(100px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_condition_then_words", "@media (max-width: 200px) foo{p{color:red}}", {{"p"}}, C, false, true},
      {"media_unreadable_then_match", "@media (a b c), (min-width: 1px){p{color:red}}", {{"p"}}, C, false, true},
      {"less_than_in_a_value", "p{color:red; x: a<b; margin-left:4px} i{margin-left:2px}", {{"i"}}, ML},
      {"media_unclosed_condition",
       "@media screen and (min-width: 1px{p{color:red}} p{margin-left:3px}",
       {{"p"}},
       {"color", "margin-left"},
       false,
       true},
      {"list_style_url",
       "li{list-style: square url(img/b.png)}",
       {{"ul"}, {"li"}},
       {"list-style-type", "list-style-image"}},
      // A compound after a child combinator may be a farther ancestor than the nearest that fits it.
      {"child_then_descendant_nested_list",
       "div > ul li{margin-left:5px}",
       {{"div"}, {"ul"}, {"li"}, {"ul"}, {"li"}},
       ML},
      {"child_then_descendant_same_tag",
       "section > div span{margin-left:5px}",
       {{"section"}, {"div"}, {"div"}, {"span"}},
       ML},
      {"child_then_star_descendant", "div > * p{margin-left:5px}", {{"div"}, {"b"}, {"i"}, {"p"}}, ML},
      {"child_then_descendant_no_parent", "div > ul li{margin-left:5px}", {{"div"}, {"span"}, {"ul"}, {"li"}}, ML},
      {"descendant_then_child_twice",
       "div > p > b i{margin-left:5px}",
       {{"div"}, {"p"}, {"b"}, {"p"}, {"b"}, {"i"}},
       ML},
      // Leading stars apart by tabs and line ends count as those apart by spaces.
      {"leading_stars_tab", "* *\t* p{margin-left:5px}", {{"p"}}, ML},
      {"leading_stars_tab_first", "*\t* * p{margin-left:5px}", {{"p"}}, ML},
      {"leading_stars_crlf", "*\r\n* * p{margin-left:5px}", {{"p"}}, ML},
      {"leading_stars_tab_met", "* *\tp{margin-left:5px}", {{"p"}}, ML},
      // Inside an @media block a "}" ends the block, also after a stray ";" or a selector without a body.
      {"media_block_stray_semicolon", "@media screen{p{margin-left:3px};} i{color:blue}", {{"i"}}, C},
      {"media_block_rule_without_body", "@media screen{p} i{color:blue}", {{"i"}}, C},
      {"media_block_rule_without_body_p", "@media screen{i} p{color:blue}", {{"p"}}, C},
      // Font shorthand: a weight may have a fraction; one weight only; a size is a number with its unit.
      {"font_weight_fraction", "p{font-size:30px; font: 100.5 12px serif}", {{"p"}}, {"font-size", "font-family"}},
      {"font_weight_fraction_bold", "p{font: 650.5 12px serif}", {{"p"}}, {"font-size", "font-weight"}},
      {"font_two_weights", "p{font-size:30px; font: bold 700 12px serif}", {{"p"}}, {"font-size", "font-family"}},
      {"font_two_styles", "p{font-size:30px; font: italic oblique 12px serif}", {{"p"}}, {"font-size", "font-style"}},
      {"font_point_alone", "p{font-size:30px; font: . serif}", {{"p"}}, {"font-size", "font-family"}},
      {"font_size_exponent", "p{font: 1e1px serif}", {{"p"}}, {"font-size", "font-family"}},
      {"font_size_exponent_em", "p{font: 1.5e0em serif}", {{"p"}}, {"font-size", "font-family"}},
      // Ranges and "or" (the window is 300 x 150).
      {"media_range_le", "@media (width <= 600px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_ge", "@media (width >= 100px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_lt_equal", "@media (width < 300px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_le_equal", "@media (width <= 300px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_gt", "@media (height > 149px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_eq", "@media (width = 300px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first", "@media (300px < width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_ge", "@media (300px <= width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_gt", "@media (400px > width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_two_sided", "@media (100px < width <= 300px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_two_sided_down", "@media (400px >= width > 300px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_two_sided_mixed", "@media (100px < width > 50px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_prefixed", "@media (min-width < 100px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_not", "@media not (width < 100px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or", "@media (max-width: 1px) or (min-width: 100px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_neither", "@media (max-width: 1px) or (min-width: 400px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_after_type",
       "@media screen and (max-width: 1px) or (min-width: 100px){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_in_brackets",
       "@media screen and ((max-width: 1px) or (min-width: 100px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_and_or_mixed",
       "@media (min-width: 1px) and (max-width: 1px) or (color){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_and_in_brackets",
       "@media not ((min-width: 100px) and (max-width: 1px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      // Lengths of a media query keep their fractions and sign; a percentage is none.
      {"media_fraction_above", "@media (min-width: 300.5px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_fraction_below", "@media (max-width: 299.5px){p{color:red}}", {{"p"}}, C, false, true},
      // A statement or block at-rule inside a block ends there and leaves the rule after it.
      {"charset_in_media", "@media screen{@charset 'x'; p{color:red}}", {{"p"}}, C},
      {"import_in_media", "@media screen{@import 'x.css'; p{color:red}}", {{"p"}}, C},
      {"namespace_in_media", "@media all{@namespace x url(y); p{color:red}}", {{"p"}}, C},
      {"font_face_in_media", "@media screen{@font-face{font-family:x} p{color:red}}", {{"p"}}, C},
      {"nested_media_in_media", "@media screen{@media print{i{color:blue}} p{color:red}}", {{"p"}}, C},
      {"statement_closing_media", "@media screen{@charset 'x'} p{color:red}", {{"p"}}, C},
      // A star with a name straight after it is no selector; the whole group is dropped.
      {"star_before_name", "*html p{color:red}", {{"p"}}, C},
      {"star_between_names", "div*p{color:red}", {{"div"}, {"p"}}, C},
      {"star_before_name_in_group", "i, *html p{color:red}", {{"i"}}, C},
      {"star_before_class_stays", "*.c{color:red}", {{"p", "c"}}, C},
      {"star_after_name_before_class", "div*.c{color:red}", {{"div"}, {"p", "c"}}, C},
      {"star_after_name_before_id", "div*#t{margin-left:3px}", {{"div"}, {"p", "", "t"}}, ML},
      {"star_after_name_before_pseudo_class",
       "div*:link{margin-left:5px}",
       {{"div"}, {"a", "", "", "", "href=\"x\""}},
       ML},
      {"star_after_class_before_class", ".a*.b{color:red}", {{"div", "a"}, {"p", "b"}}, C},
      {"star_after_name_at_end", "p*{color:red}", {{"p"}}, C},
      {"star_after_class_at_end", ".a*{color:red}", {{"p", "a"}}, C},
      {"star_after_name_in_group", "i, p*{color:red}", {{"i"}}, C},
      // A comment between a star and a name joins them as if it were not there; one after white space parts
      // nothing more.
      {"star_comment_name", "*/* div */p{color:red}", {{"div"}, {"p"}}, C},
      {"star_empty_comment_name", "*/**/p{color:red}", {{"p"}}, C},
      // In a style element, only "</style" ends a comment early; any other "</" is comment text.
      {"star_comment_end_tag_like_name", "*/* </b> */p{color:red}", {{"p"}}, C},
      {"star_comment_lt_slash_name", "*/*</*/p{color:red}", {{"p"}}, C},
      {"star_comment_name_in_group", "h1, */* div */p{color:red}", {{"div"}, {"p"}}, C},
      {"name_comment_star_class", "div/**/*.c{color:red}", {{"div"}, {"p", "c"}}, C},
      {"star_space_comment_name", "* /**/p{color:red}", {{"p"}}, C},
      {"star_comment_space_name", "div */**/ p{color:red}", {{"div"}, {"b"}, {"p"}}, C},
      // Two stars in one compound, side by side or joined by a comment, are no selector either.
      {"two_stars", "** p{color:red}", {{"div"}, {"p"}}, C},
      {"three_stars", "*** p{color:red}", {{"div"}, {"p"}}, C},
      {"star_comment_star", "*/**/* p{color:red}", {{"div"}, {"p"}}, C},
      {"name_two_stars", "div ** p{color:red}", {{"div"}, {"b"}, {"p"}}, C},
      {"two_stars_class", "**.c{color:red}", {{"p", "c"}}, C},
      {"two_stars_in_group", "i, ** p{color:red}", {{"div"}, {"i"}, {"p"}}, C},
      {"two_stars_child", "div > ** > p{color:red}", {{"div"}, {"b"}, {"p"}}, C},
      {"star_space_star_stays", "* * p{color:red}", {{"div"}, {"p"}}, C},
      {"class_digit", ".1a{color:red}", {{"p", "1a"}}, C},
      {"id_digit", "#1a{color:red}", {{"p", "", "1a"}}, C},
      {"class_dash_digit", ".-1a{color:red}", {{"p", "-1a"}}, C},
      {"compound_class_digit", "p.1a{color:red}", {{"p", "1a"}}, C},
      {"id_dash_digit", "#-1a{color:red}", {{"p", "", "-1a"}}, C},
      {"ancestor_class_digit", ".2x p{color:red}", {{"div", "2x"}, {"p"}}, C},
      {"class_digit_in_group", "i, .1a{color:red}", {{"i"}}, C},
      {"class_two_dashes", ".--a{color:red}", {{"p", "--a"}}, C},
      {"class_digit_inside", ".a1{color:red}", {{"p", "a1"}}, C},
      {"media_negative", "@media (min-width: -100px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_percentage", "@media (max-width: 200%){p{color:red}}", {{"p"}}, C, false, true},
      {"media_point_without_digit", "@media (min-width: 100.){p{color:red}}", {{"p"}}, C, false, true},
      // A feature named alone holds when its value is not zero or none; "min-" and "max-" need a value.
      {"media_orientation_alone", "@media (orientation){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_orientation_alone", "@media not (orientation){p{color:red}}", {{"p"}}, C, false, true},
      {"media_max_without_value", "@media (min-width: 100px) and (max-width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_min_without_value", "@media not all and (min-width){p{color:red}}", {{"p"}}, C, false, true},
      // "not" inside brackets, after "and", and around "or".
      {"media_not_in_brackets", "@media (not (max-width: 1px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_in_brackets_fails", "@media (not (min-width: 1px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_type_and_bracketed_not",
       "@media screen and (not (max-width: 1px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_and_bracketed_not",
       "@media (min-width: 100px) and (not (color-index)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_type_and_not", "@media screen and not (max-width: 1px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_or_list",
       "@media not ((max-width: 1px) or (min-width: 1000px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_or_list_fails",
       "@media not ((max-width: 1px) or (min-width: 100px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_type_or_list",
       "@media not screen and ((max-width: 1px) or (min-width: 1000px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_type_or_list_fails",
       "@media not screen and ((max-width: 1px) or (min-width: 100px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_print_or_list",
       "@media not print and ((max-width: 1px) or (min-width: 100px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_or_nested_and",
       "@media not ((max-width: 1px) or ((min-width: 100px) and (not (orientation: portrait)))){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_unknown_feature", "@media not (hologram < 3px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_percentage", "@media not (max-width: 200%){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_color_value", "@media not (color: 7){p{color:red}}", {{"p"}}, C, false, true},
      // calc() of lengths.
      {"media_calc", "@media (min-width: calc(100px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_calc", "@media not (max-width: calc(100px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_sum", "@media (max-width: calc(100px + 1em * 2)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_brackets", "@media (min-width: calc((100px + 1em) * 2)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_nested_quotient",
       "@media (min-width: calc(calc(600px / 2) - 0.5px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_calc_range", "@media (width <= calc(2 * 150px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_sum_without_spaces", "@media (min-width: calc(100px+1px)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_mixed_kinds", "@media (min-width: calc(100px + 1)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_number", "@media (min-width: calc(0)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_number_not_zero", "@media (min-width: calc(1)){p{color:red}}", {{"p"}}, C, false, true},
      {"media_calc_zero_sum", "@media (min-width: calc(1 - 1)){p{color:red}}", {{"p"}}, C, false, true},
      // "not" before a query with a condition that cannot be read: the query matches nothing either way.
      {"media_not_unknown_feature", "@media not all and (hologram){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_screen_unknown_feature",
       "@media not screen and (hologram: 1){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_print_unknown_feature", "@media not print and (hologram){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_percentage", "@media not all and (max-width: 50%){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_spaced_unit", "@media not all and (min-width: 100 px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_orientation_word",
       "@media not all and (orientation: sideways){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_and_grid_two", "@media not all and (grid: 2){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_grid_one", "@media not all and (grid: 1){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_color_fraction", "@media not all and (color: 2.5){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_resolution", "@media not all and (min-resolution: 1dppx){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_aspect_ratio",
       "@media not all and (min-aspect-ratio: 1/1){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_and_unknown_last",
       "@media not all and (min-width: 1000px) and (hologram){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_and_known", "@media not all and (min-width: 1000px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and_unknown_holding",
       "@media not all and (min-width: 100px) and (hologram){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_print_percentage", "@media not print and (max-width: 50%){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_print_grid_two", "@media not print and (grid: 2){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_print_orientation_word",
       "@media not print and (orientation: sideways){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_and_unknown_then_percentage",
       "@media not all and (min-width: 1000px) and (max-width: 50%){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      // Units and directions a 300 x 150 window tells apart.
      {"media_pc", "@media (min-width: 18.75pc){p{color:red}}", {{"p"}}, C, false, true},
      {"media_pc_above", "@media (min-width: 18.76pc){p{color:red}}", {{"p"}}, C, false, true},
      {"media_mm", "@media (min-width: 79.375mm){p{color:red}}", {{"p"}}, C, false, true},
      {"media_mm_above", "@media (min-width: 79.4mm){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_le", "@media (200px <= width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_le_above", "@media (400px <= width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_ge", "@media (400px >= width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_range_value_first_ge_below", "@media (200px >= width){p{color:red}}", {{"p"}}, C, false, true},
      // A bracket or a function that cannot be read is a condition that holds neither way: the rest of the query
      // may still decide it.
      {"media_or_unreadable_bracket",
       "@media (min-width: 1px) or (foo bar baz){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_unreadable_function", "@media (min-width: 1px) or foo(bar){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_min_without_value", "@media (min-width: 1px) or (min-width){p{color:red}}", {{"p"}}, C, false, true},
      {"media_unreadable_bracket_or",
       "@media (foo bar baz) or (min-width: 1px){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_unreadable_function_or", "@media foo(bar) or (min-width: 1px){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_unreadable_range", "@media (min-width: 1px) or (width <){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_unreadable_comma", "@media (min-width: 1px) or (foo: a, b){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_unreadable_string",
       "@media (min-width: 1px) or (foo: \"a)\" [b, (c)]){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_unreadable_in_brackets",
       "@media screen and ((foo bar) or (min-width: 1px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_unreadable_function_in_brackets",
       "@media (foo(bar) or (min-width: 1px)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_unreadable_neither", "@media (max-width: 1px) or (foo bar){p{color:red}}", {{"p"}}, C, false, true},
      {"media_or_unreadable_function_neither",
       "@media (max-width: 1px) or foo(bar){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_unreadable_alone", "@media (foo bar baz){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_unreadable", "@media not (foo bar baz){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_unreadable_function", "@media not foo(bar){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_false_and_unreadable",
       "@media not ((max-width: 1px) and (foo bar)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_true_and_unreadable",
       "@media not ((min-width: 1px) and (foo bar)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_true_or_unreadable",
       "@media not ((min-width: 1px) or (foo bar)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_false_or_unreadable",
       "@media not ((max-width: 1px) or (foo bar)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_not_print_and_unreadable", "@media not print and (foo bar){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_screen_and_unreadable", "@media not screen and (foo bar){p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_screen_or_unreadable",
       "@media not screen and ((max-width: 1px) or (foo bar)){p{color:red}}",
       {{"p"}},
       C,
       false,
       true},
      {"media_or_unclosed_bracket", "@media (min-width: 1px) or (foo [bar){p{color:red}}", {{"p"}}, C, false, true},
      // The words that join conditions name no medium.
      {"media_not_or", "@media not or{p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_and", "@media not and{p{color:red}}", {{"p"}}, C, false, true},
      {"media_only_or", "@media only or{p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_only", "@media not only{p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_not", "@media not not{p{color:red}}", {{"p"}}, C, false, true},
      {"media_not_or_then_screen", "@media not or, screen{p{color:red}}", {{"p"}}, C, false, true},
      // A query list without a block of its own ends at the closing brace of the block it stands in.
      {"media_inner_list_ends_at_brace", "@media screen{@media print} p{color:red}", {{"p"}}, C},
  };
}

// Whole pages, read by our HTML parser as the viewer reads them; the text of the element with the id "t" is
// compared by its colour. A page that leaves out its html and body tags still has both elements.
struct Page {
  // html is the complete source, given unchanged to the browser and to our parser. It needs an
  // element with the id "t" whose text has an "x", and no "x" in the text before it, because
  // CheckPages takes the first one it meets. name gets the prefix "page_" in the result.
  std::string name, html;
};
// Returns one table that is built at the first call and lives to the end of the program, so the
// reference stays valid.
const std::vector<Page>& Pages() {
  // Most rows turn on which ancestors exist when tags are left out. With the implied html and
  // body, a paragraph has two ancestors: "* * p" matches it and "* * * p" does not. "div body p"
  // matches nothing although a div is in the source, because body is the parent of that div and
  // not inside it. The first row has no DOCTYPE, so the same rule is also read in quirks mode.
  static const std::vector<Page> pages = {
      {"stars_no_tags", "<style>* * p{color:red}</style><p id=t>x"},
      {"stars_no_tags_standards", "<!DOCTYPE HTML><style>* * p{color:red}</style><p id=t>x"},
      {"three_stars_no_tags", "<!DOCTYPE HTML><style>* * * p{color:red}</style><p id=t>x"},
      {"body_p_no_tags", "<!DOCTYPE HTML><style>body p{color:red}</style><p id=t>x"},
      {"html_p_no_tags", "<!DOCTYPE HTML><style>html p{color:red}</style><p id=t>x"},
      {"body_child_no_tags", "<!DOCTYPE HTML><style>body > p{color:red}</style><p id=t>x"},
      {"html_child_no_tags", "<!DOCTYPE HTML><style>html > p{color:red}</style><p id=t>x"},
      {"html_tag_only", "<!DOCTYPE HTML><html><style>html > body > p{color:red}</style><p id=t>x</html>"},
      {"body_tag_only", "<!DOCTYPE HTML><style>html > body > p{color:red}</style><body><p id=t>x</body>"},
      {"body_subject_no_html_tag", "<!DOCTYPE HTML><style>html > body{color:red}</style><body><p id=t>x</body>"},
      {"both_tags", "<!DOCTYPE HTML><html><body><style>html > body > p{color:red}</style><p id=t>x</body></html>"},
      {"div_body_no_tags", "<!DOCTYPE HTML><style>div body p{color:red}</style><div><p id=t>x</p></div>"},
      {"star_above_html_tags", "<!DOCTYPE HTML><html><body><style>* html p{color:red}</style><p id=t>x</body></html>"},
  };
  return pages;
}

// Nests the elements in the order of the chain, puts an "x" into the innermost and closes them in
// reverse. A chain of div, span and p gives <div id="e0"><span id="e1"><p
// id="t">x</p></span></div>. Rows with table cells name the tbody themselves: the browser would
// insert one anyway, and our stack would then lack an ancestor that the browser has.
std::string ChromiumPage(const Case& c) {
  // A page without a DOCTYPE puts the browser into quirks mode; this one puts it into standards
  // mode.
  std::string h = c.quirks ? "" : "<!DOCTYPE HTML>";
  // head and body are written out, so that the chain starts directly below body, just as
  // CheckCascade pushes it after html and body.
  h += "<html><head><style>" + c.css + "</style></head><body>";
  for (size_t i = 0; i < c.chain.size(); ++i) {
    const El& e = c.chain[i];
    h += "<" + e.tag;
    if (!e.cls.empty()) h += " class=\"" + e.cls + "\"";
    // An element keeps its own id; without one, the last gets "t" and the others "e" and their
    // index. CheckCascade repeats the rule for the last element to find it, so both places must
    // change together. The made-up ids exist in the browser alone: a selector may name "#t" only
    // where the row gives that id itself, as "star_after_name_before_id" does.
    h += " id=\"" + (!e.id.empty() ? e.id : (i + 1 == c.chain.size() ? std::string("t") : "e" + std::to_string(i))) +
         "\"";
    // Left out when empty, so that an element without a style of its own has no style attribute at
    // all.
    if (!e.style.empty()) h += " style=\"" + e.style + "\"";
    // Written after class, id and style, which have fields of their own; an attribute repeated
    // here would be ignored by the browser, since HTML keeps the first of two equal names.
    if (!e.attrs.empty()) h += " " + e.attrs;
    h += ">";
  }
  h += "x";
  // Counts down with an unsigned index: the test compares i with 0 before the decrement takes
  // effect, so the body sees size - 1 down to 0 and an empty chain runs it zero times.
  for (size_t i = c.chain.size(); i-- > 0;) h += "</" + c.chain[i].tag + ">";
  return h + "</body></html>";
}

// Writes a colour in the form the browser uses for opaque computed colours, with a space after
// each comma, because the results are compared as text. Red is in the lowest byte and blue in the
// third: #102030 is held as 0x302010 and gives "rgb(16, 32, 48)". The top byte is ignored.
std::string Rgb(uint32_t c) {
  return "rgb(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
         std::to_string((c >> 16) & 0xFF) + ")";
}

// The attributes of an element as the parser gives them (name=value pairs apart by spaces, unquoted).
std::unique_ptr<TAttributeList> AttributesOf(const std::string& text) {
  // Handed over to the caller, who must keep it alive as long as the element that points to it.
  // Empty text gives an empty list, not a null pointer.
  auto list = std::make_unique<TAttributeList>();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    // The last pair has no space behind it; it then reaches to the end of the text, and i moves
    // past the end and stops the loop.
    if (j == std::string::npos) j = text.size();
    const std::string pair = text.substr(i, j - i);
    // Steps over one space. Two spaces in a row give an empty pair, which the test for "=" below
    // drops.
    i = j + 1;
    const size_t eq = pair.find('=');
    // An attribute without a value is not passed to our side, though the browser would still see
    // it in the page.
    if (eq == std::string::npos) continue;
    std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
    // Takes off the first and the last character when the value opens with a quotation mark: "#x"
    // in quotes, four characters, becomes #x. The length test keeps a lone quotation mark from
    // being cut. A closing mark is assumed, not looked for.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    // The lookup below is made with names in capitals, so "href" becomes "HREF". toupper is
    // defined for unsigned char values, hence the inner cast.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const TSymbolRec* sym = FindAttributeName(U(name));
    // A name the vocabulary does not know is passed over, so our side gets no attribute for it.
    if (!sym) continue;
    // The value is given both as a number and as text: "1" of border=1 gives 1 and "1", and "left"
    // of align=left gives 0 and "left", since atof returns 0 for text that starts with no number.
    list->Add(std::make_unique<TAttribute>(sym->Value, std::atof(value.c_str()), U(name), U(value), 1252));
  }
  return list;
}

// Reads the leading number and stops at the unit: "14.4px" gives 14.4. Text that starts with no
// number, such as "auto", gives 0, so it cannot be told apart from a real zero here.
double Px(const std::string& s) {
  return std::atof(s.c_str());
}

// Taken from the engine's own table, so a name added there is checked against the browser without
// a change here. The order does not matter, as the elements are found by name.
std::vector<std::string> ColourNames() {
  std::vector<std::string> names;
  for (const auto& c : kCssColorNames) names.push_back(c.Name);
  return names;
}
// The elements made from these have ids by position, "f0", "f1" and so on; SetUpTestSuite and
// CheckColours walk the same vector, so entries may be added anywhere. Several spell one colour in
// different ways: 0.5turn, 200grad and 3.14159265rad are all a hue of 180 degrees, 480 is 120
// after a full turn, and -60 is 300. rgb(300,-5,12) lies outside the range and stands for 255, 0,
// 12. The texts go into a double-quoted style attribute.
const std::vector<std::string> kColourFunctions = {
    "hsl(0, 100%, 50.5%)",
    "hsl(120, 50.5%, 40%)",
    "hsl(210, 33.3%, 66.7%)",
    "rgb(127.5, 0, 0)",
    "rgb(10.4, 20.6, 200.2)",
    "hsl(120,100%,50%)",
    "hsl(480,100%,50%)",
    "hsl(0,0%,50%)",
    "hsl(240,100%,25%)",
    "hsl(30,60%,40%)",
    "hsl(200,50%,70%)",
    "hsl(300,20%,90%)",
    "hsl(10,100%,50%)",
    "hsl(-60,100%,50%)",
    "rgb(255,0,0)",
    "rgb(100%,0%,0%)",
    "rgb(300,-5,12)",
    "#abc",
    "#a1b2c3",
    "hsl(0,100%,0%)",
    "rgb(50%,50%,50%)",
    "rgb(10%,90%,50%)",
    "hsl(0,100%,95%)",
    "hsl(0,80%,50%)",
    // With an opacity (compared without it: the viewer draws colours opaque), without commas, with units.
    "#ff000080",
    "#f008",
    "#00FF0033",
    "#0f0c",
    "rgb(255 0 0)",
    "rgb(10 20 30 / 50%)",
    "rgba(10, 20, 30, 0.5)",
    "hsl(120deg,100%,50%)",
    "hsl(240 100% 50%)",
    "hsl(0.5turn, 100%, 50%)",
    "hsl(200grad, 100%, 50%)",
    "hsl(3.14159265rad, 100%, 50%)",
    "hsl(1.0471976rad 100% 50%)",
};

// A border and a background in system colours, in a red text.
constexpr const char* kSystemColourElement =
    "<p id=\"s\" style=\"color:red; border:2px solid ButtonShadow; background-color:ButtonFace\">x</p>";

// Runs the browser once for the suite and shares its answer through two static pointers.
// SetUpTestSuite collects the frames, runs the probe and parses its JSON; SetUp then refuses to
// start a test without a readable answer. The check functions outside the class receive only the
// parsed JSON, whose first level is the frame name and whose second is the element id.
class ChromiumCheck : public test::HtmlViewTest {
 protected:
  // Hides the function of the same name in the base class, which GoogleTest would otherwise call;
  // the base's part is therefore called by hand, and first.
  static void SetUpTestSuite() {
    test::HtmlViewTest::SetUpTestSuite();
    // Static, so the object outlives this function instead of being destroyed when it returns.
    static tidewell::test::TempDir dir;
    // Pairs of frame name and page source. The names become the keys of the result, so the check
    // functions must use exactly the same ones.
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Case& c : Cases()) frames.emplace_back(c.name, ChromiumPage(c));
    // One page for all the colours, a paragraph for each, rather than a frame for each.
    std::string colours = "<!DOCTYPE HTML><html><body>";
    int k = 0;
    // The prefix "n_" keeps the ids of the names apart from the numbered "f" ids below. The name
    // "red" gives the id "n_red".
    for (const auto& n : ColourNames()) colours += "<p id=\"n_" + n + "\" style=\"color:" + n + "\">x</p>";
    for (const auto& f : kColourFunctions)
      colours += "<p id=\"f" + std::to_string(k++) + "\" style=\"color:" + f + "\">x</p>";
    frames.emplace_back("colours", colours + "</body></html>");
    // Uses a frame of its own; CheckSystemColours finds the paragraph in it by the id "s".
    frames.emplace_back("system_colours",
                        std::string("<!DOCTYPE HTML><html><body>") + kSystemColourElement + "</body></html>");
    // The prefix keeps the names of whole pages apart from those of the cases, since both share
    // one level of the result.
    for (const Page& p : Pages()) frames.emplace_back("page_" + p.name, p.html);
    // Kept by a plain pointer until the process ends, because tests read it after this function
    // has returned.
    Result =
        new tidewell::test::ChromiumProbeResult(tidewell::test::RunComputedStyleProbe(frames, dir.Path().string()));
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // SetUp reports with the start of the text. When the browser did not start there is nothing to
    // parse, and Data stays null.
    if (Result->Started) Data = new json(json::parse(Result->Json, nullptr, false));
  }
  void SetUp() override {
    // A browser that did not run is reported separately from one that gave an unreadable answer,
    // with the probe's own error text.
    if (!Result->Started) {
      TW_PEER_MISSING() << "headless Chromium did not run: " << Result->Error;
    }
    // The pointer is tested before it is followed. A fatal failure in SetUp keeps GoogleTest from
    // running the test body, so the body may use *Data without a test of its own. The message is
    // cut to 400 characters because the whole result can be long.
    ASSERT_TRUE(Data && !Data->is_discarded()) << "unreadable result: " << Result->Json.substr(0, 400);
  }
  // Set once in SetUpTestSuite, before the first test object is made, and only read afterwards.
  static inline tidewell::test::ChromiumProbeResult* Result = nullptr;
  // Null while there is no answer from the browser; a discarded value when the answer was not
  // JSON.
  static inline json* Data = nullptr;
  // A member, so it is constructed before SetUp runs and destroyed after the test body: what it
  // sets up covers every check of the test.
  test::ScopedFakeFonts fonts;
};

// Replays each case on our side and compares the last element, property by property. The steps
// follow the page: media matching, the sheet, html and body, then the chain. Colours, text values
// and the font size are read from the element's properties; bold and italic come from the font
// info, and box lengths from the resolved margin array. An ASSERT leaves the function and with it
// the remaining cases, while an EXPECT lets them go on.
void CheckCascade(const json& data) {
  // Counts comparisons over all cases, for the lower limit at the end.
  int compared = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name + ": " + c.css);
    // The frame and the element are looked for before they are read: operator[] on a constant json
    // object must not be given a missing key.
    ASSERT_TRUE(data.contains(c.name)) << "no frame";
    // The same choice of id as in ChromiumPage. back() requires a chain that is not empty.
    const std::string target = c.chain.back().id.empty() ? "t" : c.chain.back().id;
    ASSERT_TRUE(data[c.name].contains(target)) << "no element " << target;
    const json& t = data[c.name][target];
    // 12 points are 16 px at 96 pixels per inch, the browser's default font size. Percentages and
    // em sizes would otherwise start from different values on the two sides.
    test::StyleDoc doc(c.quirks, 12, u"Times New Roman");
    // Other rows keep the matching that StyleDoc brings with it.
    if (c.windowMedia) {
      // Answers a query as a window of 300 by 150 would, the size a frame has when none is given,
      // and returns the answer through the reference. It is set before the sheet is read, since
      // the queries are part of that sheet.
      doc.MatchMedia = [](void*, const ThtMediaQuery& q, bool& matches) {
        matches = MatchMediaQuery(TMediaEnvironment{300, 150, 1920, 1080, 24, 96, 16}, q);
      };
    }
    // The sheet comes before the first Push, because a pushed element takes its values from the
    // rules present.
    doc.Sheet(U(c.css), false);
    // html and body are in each page of the browser too, and they count as ancestors. In
    // "leading_stars_need_ancestors", "* * * p" finds just these two above the paragraph and does
    // not match; in "leading_stars_met" a div makes three and it does.
    doc.Push(u"html");
    doc.Push(u"body");
    // Replaced at each Push, so that after the loop it points to the innermost element, the one
    // compared. It is null only for an empty chain, which the rows must not have.
    TProperties* el = nullptr;
    // Owns the attribute lists, as Push receives a bare pointer. Growth of the vector moves the
    // owners, not the lists, so pointers given out earlier stay valid.
    std::vector<std::unique_ptr<TAttributeList>> attributes;
    for (const El& e : c.chain) {
      // The browser finds out for itself that an anchor with an address is a link; our stack has
      // to be told through the pseudo-class. An "a" without href, as in "descendant3", is no link
      // on either side.
      const bool link = e.tag == "a" && e.attrs.find("href") != std::string::npos;
      attributes.push_back(AttributesOf(e.attrs));
      // Ancestors are pushed in full, with their own classes and styles, since the element below
      // inherits from them and contextual selectors are matched against them.
      el = &doc.Push(U(e.tag), U(e.cls), U(e.id), link ? u"link" : u"", U(e.style), attributes.back().get());
    }
    // Our sizes are in points: 80% of 12 is 9.6 points, and 9.6 * 96 / 72 is 12.8 px.
    const double fontPx = VarNumber(el->Props[FontSize]) * 96 / 72;
    // The resolving functions take the em as a whole number of pixels: 12.8 becomes 13. The font
    // size itself is compared from the exact fontPx.
    const int em = static_cast<int>(std::lround(fontPx));
    ThtVMarginArray vm;
    // Gives the values as the cascade left them, before units are turned into pixels; the border
    // style is compared from this array, lengths and the border colour from the resolved one.
    el->GetVMarginArray(vm);
    ThtMarginArray m;
    int autoCount = 0;
    // Turns the lengths into whole pixels. Vertical margins are resolved by a separate call that
    // writes into the same array, so both must have run before a value of m is read.
    ResolveMarginArray(vm, 800, 600, em, em / 2, 3, autoCount, m, 96);
    ThtMarginContext ctx;
    // Is given the same sizes as the call above; if one changes and the other does not, horizontal
    // and vertical lengths would be measured against different bases.
    InitMarginContext(800, 600, em, em / 2, 3, ctx);
    ResolveVerticalMargins(vm, ctx, m, 96);
    ThtFontInfo info;
    // Weight and slant are compared through the flags of this structure, which is the form a font
    // is chosen by, and not through the text of the properties.
    el->FillFontInfo(info);
    for (const std::string& p : c.props) {
      // A property missing from the browser's result gives empty text instead of an exception.
      const std::string theirs = t.value(p, "");
      SCOPED_TRACE(p + " = " + theirs);
      ++compared;
      if (p == "color") {
        EXPECT_EQ(Rgb(static_cast<uint32_t>(VarInt(el->Props[Color]))), theirs);
      } else if (p == "background-color") {
        const TColor bg = el->GetBackgroundColor();
        // A transparent background is NoColor on our side and "rgba(0, 0, 0, 0)" in the browser,
        // so it is translated before the comparison. "background_not_inherited" expects just this
        // for a paragraph in a red div.
        EXPECT_EQ(bg == NoColor ? "rgba(0, 0, 0, 0)" : Rgb(bg), theirs);
      } else if (p == "font-size") {
        // Compared with a tolerance, since our value has gone through points and the browser's
        // through decimal text.
        EXPECT_NEAR(fontPx, Px(theirs), 0.02);
      } else if (p == "font-weight") {
        // Our font knows only bold or not, so the browser's number is reduced to that at 600. In
        // "font_weight_fraction_bold" atoi reads 650.5 as 650, which counts as bold.
        EXPECT_EQ((info.iStyle & fsBold) != 0, std::atoi(theirs.c_str()) >= 600);
      } else if (p == "font-style") {
        // Only "italic" sets the flag on the browser's side of the comparison; any other word
        // counts as upright.
        EXPECT_EQ((info.iStyle & fsItalic) != 0, theirs == "italic");
      } else if (p == "text-align" || p == "vertical-align") {
        const int idx = p == "text-align" ? TextAlign : VerticalAlign;
        // Compared as plain keywords, with no text on our side read as empty. The browser names an
        // initial value even where nothing is set, so a row with these properties should set them
        // by a rule or an attribute.
        EXPECT_EQ(css::ToUtf8(VarIsStr(el->Props[idx]) ? VarStr(el->Props[idx]) : u""), theirs);
      } else if (p == "border-top-style") {
        // Our side holds the style as a number and the browser names it, so the name is put
        // through the engine's own keyword table in a function called on the spot.
        EXPECT_EQ(static_cast<int>(VarInt(vm[BorderTopStyle])), [&] {
          ThtBorderStyle s = bssNone;
          KeywordToBorderStyle(U(theirs), s);
          return static_cast<int>(s);
        }());
      } else if (p == "font-family") {
        // Compared as names: without case, quotation marks and the spaces after commas.
        const auto names = [](std::string f) {
          std::string r;
          for (size_t i = 0; i < f.size(); ++i) {
            // A space is dropped only directly after a comma, so the spaces inside a name remain:
            // "Arial, Times New Roman" becomes "arial,times new roman", whichever side wrote
            // quotation marks.
            if (f[i] == '"' || f[i] == '\'' || (f[i] == ' ' && i > 0 && f[i - 1] == ',')) continue;
            r.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(f[i]))));
          }
          return r;
        };
        EXPECT_EQ(names(css::ToUtf8(VarIsStr(el->Props[FontFamily]) ? VarStr(el->Props[FontFamily]) : u"")),
                  names(theirs));
      } else if (p == "list-style-type") {
        EXPECT_EQ(css::ToUtf8(VarIsStr(el->Props[ListStyleType]) ? VarStr(el->Props[ListStyleType]) : u""), theirs);
      } else if (p == "list-style-image") {
        // The browser gives the address made absolute: ours, relative, must be its end.
        const std::string ours =
            css::ToUtf8(VarIsStr(el->Props[ListStyleImage]) ? VarStr(el->Props[ListStyleImage]) : u"");
        // Fatal, because the lengths below rely on this form. back() is reached only when the text
        // starts with "url(", so it is never called on empty text.
        ASSERT_TRUE(ours.rfind("url(", 0) == 0 && ours.back() == ')') << ours;
        // Five characters are the wrapping, four for "url(" and one for ")". "url(img/b.png)" has
        // 14, so 9 are taken from position 4: img/b.png.
        const std::string address = ours.substr(4, ours.size() - 5);
        // The browser's text must end with the address, a quotation mark and a bracket, and have a
        // slash just before the address, as in /img/b.png"). The slash keeps a longer name that
        // merely ends alike from passing. The length is tested first, so that the positions
        // counted from the end exist.
        EXPECT_TRUE(theirs.size() > address.size() + 2 &&
                    theirs.compare(theirs.size() - address.size() - 2, address.size() + 2, address + "\")") == 0 &&
                    theirs[theirs.size() - address.size() - 3] == '/')
            << "ours " << ours;
      } else if (p == "border-top-color") {
        // Read from the resolved array, where a border given as currentColor has to have become
        // the text colour: blue in "border_current".
        EXPECT_EQ(Rgb(static_cast<uint32_t>(m[BorderTopColor])), theirs);
      } else {
        // The remaining properties are lengths of the box, matched by name to their place in the
        // margin array. A new one needs only an entry here, as long as it is resolved to pixels
        // above.
        static const std::pair<const char*, int> kBox[] = {
            {"margin-top", MarginTop},         {"margin-right", MarginRight}, {"margin-bottom", MarginBottom},
            {"margin-left", MarginLeft},       {"padding-top", PaddingTop},   {"padding-right", PaddingRight},
            {"padding-bottom", PaddingBottom}, {"padding-left", PaddingLeft}, {"border-top-width", BorderTopWidth}};
        // No valid index, so that an unknown name is caught by the assertion below and is not used
        // to read outside the array.
        int index = -1;
        for (const auto& [name, i] : kBox)
          if (p == name) index = i;
        ASSERT_GE(index, 0) << "property not handled by the test";
        // Our lengths are whole pixels, so the browser's fraction is cut off, not rounded: 14.4px
        // is compared as 14. The metric row comes out even: 2.54cm is 96 px and 12.7mm is 48.
        EXPECT_EQ(m[index], static_cast<int>(std::trunc(Px(theirs))));
      }
    }
  }
  // Guards against a test that passes because it compared next to nothing, for instance after the
  // table was emptied. The limit is a floor, not the exact count.
  EXPECT_GT(compared, 60);
}

// Compares ParseColor itself with the browser, without a style sheet or a property stack. A text
// that ParseColor refuses ends the function, since there would be no colour to compare.
void CheckColours(const json& data) {
  const json& frame = data["colours"];
  for (const auto& n : ColourNames()) {
    TColor ours = 0;
    ASSERT_TRUE(ParseColor(U(n), true, ours)) << n;
    // The ids are rebuilt here in the way SetUpTestSuite made them.
    EXPECT_EQ(Rgb(ours), frame["n_" + n].value("color", "")) << n;
  }
  // Counts in step with the loop that wrote the page: the same vector in the same order, one
  // number for each entry.
  int k = 0;
  for (const auto& f : kColourFunctions) {
    TColor ours = 0;
    ASSERT_TRUE(ParseColor(U(f), true, ours)) << f;
    std::string theirs = frame["f" + std::to_string(k++)].value("color", "");
    // Removes the opacity by cutting at the last comma: in "rgba(10, 20, 30, 0.5)" the text from
    // position 5 up to there is "10, 20, 30", which becomes "rgb(10, 20, 30)". An opaque colour
    // comes as "rgb(" and is left alone.
    if (theirs.rfind("rgba(", 0) == 0 && theirs.rfind(", ") != std::string::npos)
      theirs = "rgb(" + theirs.substr(5, theirs.rfind(", ") - 5) + ")";
    EXPECT_EQ(Rgb(ours), theirs) << f;
  }
}

// The browser draws a border given in a system colour in that colour, not in the text's; so do we, in our own
// scheme of system colours (the browser has its own).
void CheckSystemColours(const json& data) {
  // The first three expectations concern the browser alone. They establish that it treats system
  // colours as colours of their own, which is what our side is then held to.
  const json& theirs = data["system_colours"]["s"];
  EXPECT_EQ(theirs.value("color", ""), "rgb(255, 0, 0)");
  // The text is red so that a border which fell back to the text colour would show.
  EXPECT_NE(theirs.value("border-top-color", ""), theirs.value("color", ""));
  EXPECT_NE(theirs.value("background-color", ""), "rgba(0, 0, 0, 0)");
  test::StyleDoc doc(false, 12, u"Times New Roman");
  doc.Push(u"html");
  doc.Push(u"body");
  // The style repeats that of kSystemColourElement; both must say the same for the comparison to
  // mean anything.
  TProperties& p =
      doc.Push(u"p", u"", u"", u"", u"color:red; border:2px solid ButtonShadow; background-color:ButtonFace");
  ThtVMarginArray vm;
  p.GetVMarginArray(vm);
  ThtMarginArray m;
  int autoCount = 0;
  // 16 and 8 are the em of 12 points in pixels and its half, which CheckCascade computes for
  // itself. Only colours are read from the result, so the vertical margins are not resolved.
  ResolveMarginArray(vm, 800, 600, 16, 8, 3, autoCount, m, 96);
  // The margin array may hold a system colour as a reference to the scheme and not as red, green
  // and blue, so it is converted before it is written as text.
  const auto resolved = [](int c) { return Rgb(static_cast<uint32_t>(tidewell::ColorToRGB(c))); };
  EXPECT_EQ(Rgb(static_cast<uint32_t>(VarInt(p.Props[Color]))), "rgb(255, 0, 0)");
  // The expected values are read from our scheme at run time, not written down, so the test holds
  // when the scheme changes. Entry 16 must be what ButtonShadow gives and entry 15 what ButtonFace
  // gives.
  EXPECT_EQ(resolved(m[BorderTopColor]), Rgb(static_cast<uint32_t>(tidewell::GetSysColor(16))));
  EXPECT_EQ(resolved(m[BackgroundColor]), Rgb(static_cast<uint32_t>(tidewell::GetSysColor(15))));
}

// Takes the long way that CheckCascade avoids: the source goes through the HTML parser, which has
// to supply missing html and body elements, and the colour is read from the font of the finished
// text. It thus covers how parser and cascade work together.
void CheckPages(const json& data) {
  // Cleared before the first page and again after the last, so that measurements are shared
  // neither with what ran earlier nor with what follows.
  ResetTextMeasureCache();
  for (const Page& p : Pages()) {
    SCOPED_TRACE(p.name + ": " + p.html);
    const std::string theirs = data["page_" + p.name]["t"].value("color", "");
    // Without this, an element the browser did not find would show up as a colour mismatch.
    ASSERT_FALSE(theirs.empty()) << "no element t";
    ThtDocument doc;
    // Comes before parsing, so that the document has its fonts and colours when the page is read.
    // Unstyled text has to be black, as in the browser: on pages whose rule matches nothing, both
    // sides must give rgb(0, 0, 0).
    doc.SetFonts(u"Arial", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
    // Held in a variable because the parser works on a reference to it; it must live until
    // ParseHtml is done.
    auto buffer = TBuffer::CreateFromText(U(p.html), 1252, u"page.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(doc);
    // Stays as it is when no section contains the text, so the failed comparison names the cause
    // instead of showing a colour.
    std::string ours = "no text";
    for (TSection* s : test::AllNodes<TSection>(doc, true)) {
      // Finds the letter in the text of a section. The first section that has one decides, and the
      // loop then ends.
      const size_t at = s->BuffS.find(u'x');
      if (at == std::u16string::npos) continue;
      // A section can consist of several runs in different fonts, so the font is asked for at the
      // position of the letter and not taken from the start of the section.
      const TFontObj* run = s->Fonts.GetFontObjAt(static_cast<int>(at));
      ASSERT_NE(run, nullptr);
      ours = Rgb(static_cast<uint32_t>(run->TheFont->Color) & 0xFFFFFF);
      break;
    }
    EXPECT_EQ(ours, theirs);
  }
  ResetTextMeasureCache();
}

// One test, so that the browser starts once however the tests are run (ctest runs each test in a process).
TEST_F(ChromiumCheck, CascadeAndColoursMatch) {
  // SetUp has made sure that Data points to readable JSON. A fatal failure inside one check
  // returns from that function only, so the other checks still run and report.
  CheckCascade(*Data);
  CheckColours(*Data);
  CheckSystemColours(*Data);
  CheckPages(*Data);
}

}  // namespace
}  // namespace tidewell::htmlview
