// Block layout against headless Chromium: about forty documents of blocks (nested boxes, collapsing and auto
// margins, floats with text beside them, clear, lists, rules, preformatted text, white space, text alignment,
// relative, absolute and fixed positioning), each in the box font at 20 px without page margins. Every element
// with an id must have the same border box in both engines: exactly, and within 1 px where a width depends on
// text.
//
// Deliberate divergences, laid out by both but not compared:
// - An empty div (no height, no bottom padding, border or margin) takes no space at all, its top margin
//   included; in CSS its margins collapse through it and still separate its neighbours.
// - Headings and paragraphs keep the viewer's own default margins (h2 0.75 em, the automatic paragraph margin
//   of 14 px); the browser's are 0.83 em and 1 em.
// - A block with a width and centred text is centred in its line (the browser centres only its text).
// - A block's own top or bottom padding keeps its margin from joining its parent's (in CSS only the parent's
//   padding and border do).
// - List markers are drawn beside the item, not as boxes of their own (no element box to compare).
// - A percentage width or height is of the border box (the browser's is of the content box unless the box
//   sizing says otherwise).
// - A minimum or maximum height does not change a block's height.
// - A block grows to hold the floats inside it (the browser's grows only when it makes a new formatting
//   context, as one that hides its overflow does).

#include <gtest/gtest.h>

#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/chromium_boxes.h"

namespace tidewell::htmlview {
namespace {

struct Case {
  const char* name;
  const char* style;
  const char* body;
  double tolerance = 0;  // px: 1 where a width depends on text, 0.5 where the browser splits a pixel
  bool divergent = false;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Nested boxes with pixel margins, paddings and borders.
      {"nest1", "",
       "<div id=a style='margin:10px;padding:5px;border:3px solid'><div id=b style='height:20px'></div></div>"},
      {"nest2", "",
       "<div id=a style='margin:4px 8px 12px 16px;padding:1px 2px 3px 4px;border-width:2px 4px 6px 8px;"
       "border-style:solid'><div id=b style='margin:0 10px;height:30px;border:1px dotted'></div></div>"},
      {"nest3", "div{border:1px solid}",
       "<div id=a style='padding:10px'><div id=b style='padding:10px'><div id=c style='padding:10px;height:5px'>"
       "</div></div></div>"},
      {"nest4", "",
       "<div id=a style='width:200px;height:50px;padding:10px;border:5px solid'></div><div id=b "
       "style='width:100px;height:10px;margin-left:30px'></div>"},
      {"boxsizing", "",
       "<div id=a style='box-sizing:border-box;width:200px;height:60px;padding:10px;border:5px solid'></div>"},
      {"boxsizing2", "",
       "<div id=b style='width:50%;padding:10px;border:2px solid;box-sizing:border-box;height:10px'></div><div "
       "id=c style='height:50px'><div id=d style='height:50%;padding:5px;box-sizing:border-box'></div></div>"},
      {"pctwidth", "", "<div id=a style='width:50%;padding:10px;border:1px solid;height:10px'></div>", 0, true},
      {"floatinside", "",
       "<div id=w style='padding:10px;border:2px solid'><div id=f style='float:right;width:50px;height:30px'>"
       "</div><div id=t style='height:10px'></div></div>",
       0, true},
      {"minmax", "",
       "<div id=a style='max-width:150px;height:10px'></div><div id=b style='width:100px;min-width:250px;"
       "height:10px'></div><div id=c style='width:50%;height:10px'></div><div id=d style='max-width:100px;"
       "min-width:120px;height:10px'></div>"},
      // Collapsing margins.
      {"collapse1", "",
       "<div id=a style='margin-bottom:20px;height:10px'></div><div id=b style='margin-top:10px;"
       "height:10px'></div>"},
      {"collapse2", "",
       "<div id=a style='margin-bottom:-10px;height:10px'></div><div id=b style='margin-top:30px;"
       "height:10px'></div>"},
      {"collapse3", "",
       "<div id=a style='height:40px'></div><div id=b style='margin-bottom:-10px;height:10px'>"
       "</div><div id=c style='margin-top:-5px;height:10px'></div>"},
      {"collapse4", "", "<div id=a style='margin-top:10px'><div id=b style='margin-top:25px;height:10px'></div></div>"},
      {"collapse5", "",
       "<div id=a style='margin-top:10px;border-top:1px solid'><div id=b style='margin-top:25px;height:10px'>"
       "</div></div>"},
      {"collapse6", "",
       "<div id=a style='height:10px'></div><div id=b style='margin-top:10px;padding-top:5px'><div id=c "
       "style='height:10px'></div></div>"},
      // A parent's padding keeps its child's margin inside it.
      {"collapse7", "",
       "<div id=x style='height:10px'></div><div id=a style='padding-top:10px'><div id=b style='margin-top:20px;"
       "height:10px'></div></div>"},
      {"collapse8", "",
       "<div id=a style='padding-bottom:10px'><div id=b style='margin-bottom:20px;height:10px'></div></div><div "
       "id=y style='height:10px'></div>"},
      {"collapse9", "",
       "<div id=x style='height:10px'></div><div id=a><div id=b style='margin-top:20px;padding-top:5px;"
       "height:10px'></div></div>",
       0, true},
      {"emptydiv", "",
       "<div id=a style='height:10px'></div><div style='margin-top:20px'></div><div id=b "
       "style='height:10px'></div>",
       0, true},
      // Auto margins and widths.
      {"auto1", "", "<div id=a style='width:200px;margin:0 auto;height:10px'></div>"},
      {"auto2", "",
       "<div id=a style='width:100px;margin-left:auto;height:10px'></div><div id=b "
       "style='width:100px;margin-right:auto;margin-left:50px;height:10px'></div>"},
      {"auto3", "", "<div id=a style='width:201px;margin:0 auto;height:10px;border:2px solid'></div>", 0.5},
      // What a maximum width leaves goes to the automatic margins.
      {"auto4", "",
       "<div id=a style='max-width:100px;margin:0 auto;height:10px'></div><div id=b style='max-width:100px;"
       "margin-left:auto;height:10px'></div><div id=c style='max-width:100px;margin-right:auto;margin-left:20px;"
       "height:10px'></div><div id=d style='max-width:400px;margin:0 auto;height:10px'></div>"},
      {"centered", "", "<div style='text-align:center'><div id=a style='width:100px;height:10px'></div></div>", 0,
       true},
      // Floats with text beside them.
      {"float1", "", "<div id=f style='float:left;width:100px;height:60px'></div><div id=t>aa bb cc dd ee ff</div>", 1},
      {"float2", "", "<div id=f style='float:right;width:80px;height:50px'></div><div id=t>aa bb cc dd ee</div>", 1},
      {"float3", "", "<div id=f style='float:left'>abc de</div><div id=t>xx yy</div>", 1},
      {"float4", "",
       "<div id=f style='float:left;width:60px;height:30px;margin:5px 10px'></div><div id=g "
       "style='float:left;width:60px;height:50px'></div><p id=t style='margin:0'>a b c d e f g h</p>",
       1},
      {"float5", "", "<div id=f style='float:right;border:2px solid;padding:3px'>word</div><div id=t>text</div>", 1},
      // Clear.
      // A float without a width never grows past the line; one that does not fit beside another goes below it;
      // a float never goes above an earlier float of its side.
      {"float6", "", "<div id=f style='float:left'>aa bb cc dd ee ff gg hh ii jj kk ll mm</div>", 1},
      {"float7", "",
       "<div id=f style='float:left;width:150px;height:40px'></div><div id=g style='float:left;width:200px;"
       "height:10px'></div>"},
      {"float8", "",
       "<div id=f style='float:left;width:200px;height:30px'></div><div id=g style='float:left;width:200px;"
       "height:20px'></div><div id=h style='float:left;width:50px;height:10px'></div>"},
      {"clear1", "",
       "<div id=f style='float:left;width:50px;height:40px'></div><div id=c style='clear:left;height:10px'>"
       "</div>"},
      {"clear2", "",
       "<div id=f style='float:left;width:50px;height:40px'></div><div id=g style='float:right;width:50px;"
       "height:70px'></div><div id=c style='clear:both'>x</div>",
       1},
      // Lists.
      {"list1", "ul,ol{margin:0}", "<ul id=u><li id=a>one<li id=b>two</ul>", 1},
      {"list2", "ul,ol{margin:0}",
       "<ol id=o style='padding-left:60px'><li id=a>one<li id=b>two lines of text here</ol>", 1},
      {"list3", "ul,ol{margin:0}", "<ul id=u><li id=a>a<ul id=v><li id=b>b</ul><li id=c>c</ul>", 1},
      {"list4", "ul,ol{margin:0}", "<ul id=u style='list-style:none;padding:0'><li id=a style='height:30px'>x</ul>", 1},
      // Rules.
      {"hr1", "hr{margin:5px 0}", "<hr id=a><div id=b style='height:10px'></div>"},
      {"hr2", "hr{margin:5px auto;border:0;height:2px}", "<hr id=a style='width:100px'>"},
      // Preformatted text and white space.
      {"hr3", "hr{margin:5px auto;border:0;height:2px}", "<hr id=a width='50%'><hr id=b width=80>"},
      // Side margins and paddings in percentages of the line.
      {"pctbox", "",
       "<div id=a style='padding-left:10%;margin-left:5%;margin-right:10%;height:10px'></div><div id=r "
       "style='width:200px'><div id=b style='padding-right:5%;margin-left:20%;height:10px'></div></div>"},
      {"negmargin", "",
       "<div id=r style='margin-left:30px'><div id=a style='margin-left:-10px;margin-right:-20px;height:10px'>"
       "</div><div id=b style='margin:-5px 0 0 -30px;width:50px;height:10px'></div></div>"},
      // Automatic margins on floats, positioned boxes, list items and fieldsets.
      {"automargins", "ul{margin:0}",
       "<div id=f style='float:left;margin:0 auto;width:50px;height:10px'></div><div id=a "
       "style='position:absolute;top:40px;left:0;margin-left:auto;width:50px;height:10px'></div><ul id=u "
       "style='padding:0'><li id=l style='margin:0 auto;width:100px;height:10px'></li></ul><fieldset id=s "
       "style='margin:0 auto;width:100px;padding:0;border:1px solid'><div id=c style='height:10px'></div>"
       "</fieldset>"},
      {"pre1", "pre{margin:0;font:20px TwBox}", "<pre id=p>ab  cd\nefg</pre><div id=a style='height:10px'></div>", 1},
      {"pre2", "pre{margin:0;font:20px TwBox}", "<pre id=p style='width:100px'>long line of text</pre>", 1},
      {"nowrap", "", "<div id=a style='white-space:nowrap;width:100px'>aa bb cc dd</div><div id=b>x</div>", 1},
      {"prewrap", "", "<div id=a style='white-space:pre-wrap;width:100px'>aa  bb cc</div>", 1},
      // Spaces alone in pre-line text fold away as in normal text: the block after them is the first thing in
      // its parent, whose top margin it shares.
      {"prelinespaces", "",
       "<div id=y style='height:5px'></div><div id=a style='white-space:pre-line'> <dl id=b "
       "style='margin:15px 0 0;height:10px'></dl> </div><div id=z style='height:10px'></div>"},
      // Text alignment (the block's box does not depend on it).
      {"align1", "", "<div id=a style='text-align:right'>aa bb</div><div id=b style='text-align:center'>cc</div>", 1},
      {"align2", "", "<div id=a style='text-align:justify;width:190px'>aa bb cc dd ee ff gg</div>", 1},
      // A percentage of a height that is not known is no height: the block is as high as its content.
      {"pctheight1", "", "<div id=r style='height:100px'><div id=m><div id=a style='height:50%'>x</div></div></div>"},
      {"pctheight2", "ul{margin:0}", "<ul><li id=a style='height:50%'>x</li></ul><div id=b style='height:10px'></div>"},
      {"pctheight3", "", "<div id=r style='height:100px'><div id=a style='height:50%'></div></div>"},
      // Positioning.
      {"relative1", "",
       "<div id=a style='position:relative;left:10px;top:5px;height:20px'></div><div id=b "
       "style='height:10px'></div>"},
      {"relative2", "", "<div id=a style='position:relative;top:-5px;margin:10px;height:20px;width:50px'></div>"},
      {"relative3", "",
       "<div id=a style='position:relative;right:10px;bottom:5px;height:20px'></div><div id=b "
       "style='height:10px'></div>"},
      {"relative4", "",
       "<div id=r style='position:relative;right:20px;bottom:10px;height:40px'><div id=a style='position:absolute;"
       "left:5px;top:5px;width:10px;height:10px'></div></div><div id=b style='position:relative;left:5px;"
       "right:50px;top:3px;bottom:40px;height:10px'></div>"},
      {"minheight", "", "<div id=a style='min-height:50px'>x</div><div id=b style='height:10px'></div>", 1, true},
      {"absolute1", "",
       "<div id=r style='position:relative;height:100px;margin:10px'><div id=a style='position:absolute;left:20px;"
       "top:30px;width:40px;height:20px'></div></div>"},
      {"absolute2", "",
       "<div id=x style='height:20px'></div><div id=a style='position:absolute;width:50px;height:10px'></div>"
       "<div id=b style='height:10px'></div>"},
      {"absolute3", "",
       "<div id=r style='position:relative;width:200px;height:80px;border:2px solid'><div id=a "
       "style='position:absolute;right:10px;bottom:10px;width:40px;height:20px'></div></div>"},
      // Boxes positioned without a positioned block around them are placed in the view (300 x 150); anchored
      // on the right or bottom, the margin box's edge keeps the offset.
      {"absolute4", "",
       "<div id=x style='height:20px'></div><div id=a style='position:absolute;right:10px;bottom:10px;width:40px;"
       "height:20px'></div>"},
      {"absolute5", "", "<div id=a style='position:absolute;right:10px;bottom:10px'>ab</div>", 1},
      {"absolute6", "",
       "<div id=a style='position:absolute;right:10px;top:5px;width:40px;height:20px;padding:5px;margin:3px;"
       "border:2px solid'></div><div id=b style='position:absolute;left:7px;bottom:0;height:30px;padding:4px;"
       "border-bottom:3px solid;width:20px'></div>"},
      // Anchored by its bottom in a block whose height its content decides.
      {"absolute7", "",
       "<div id=r style='position:relative;margin:10px;border:2px solid'><div id=t>some text</div><div id=a "
       "style='position:absolute;right:0;bottom:0;width:30px;height:10px'></div></div>"},
      // In a table cell, and inside blocks with relative offsets: painted where the layout placed them in the
      // cell, with the offsets the blocks around add.
      {"absolute8", "",
       "<div style='height:20px'></div><table style='margin-left:50px'><tr><td id=c>ab<div id=a "
       "style='position:absolute;top:30px;width:20px;height:10px'></div><div id=b style='position:absolute;"
       "width:20px;height:10px'></div></td></tr></table>"},
      {"absolute9", "",
       "<table style='margin-left:50px'><tr><td><div id=r style='position:relative;width:100px;height:50px'><div "
       "id=a style='position:absolute;left:10px;top:5px;width:20px;height:10px'></div><div id=b "
       "style='position:absolute;right:10px;bottom:5px;width:20px;height:10px'></div></div></td></tr></table>"},
      {"absolute10", "",
       "<div style='position:relative;left:50px'><div id=r style='position:relative;left:10px;width:100px;"
       "height:40px'><div id=a style='position:absolute;left:5px;top:5px;width:10px;height:10px'></div></div>"
       "</div><div id=s style='position:relative;left:50px;height:30px'><div id=b style='position:absolute;"
       "top:5px;width:10px;height:10px'></div></div>"},
      {"absolute11", "",
       "<div id=r style='position:absolute;left:40px;top:10px;width:100px;height:50px'><div id=a "
       "style='position:absolute;left:5px;top:5px;width:10px;height:10px'></div><div id=b style='position:absolute;"
       "top:20px;width:10px;height:10px'></div></div><table style='margin-left:50px'><tr><td>x<div id=c "
       "style='position:absolute;left:10px;top:80px;width:10px;height:10px'></div></td></tr></table>"},
      // An automatic width beside the offsets given: what the view leaves right of the left offset (a line too
      // long for it wraps), or between both offsets.
      {"absolute12", "",
       "<div id=a style='position:absolute;left:100px;top:0'>aa bb cc dd ee ff gg hh ii jj kk ll mm</div>", 1},
      {"absolute13", "",
       "<div id=x style='height:20px'></div><div id=a style='position:absolute;left:50px;right:30px;padding:5px;"
       "border:1px solid'>ab</div><div id=b style='position:absolute;left:40px;top:60px;margin-left:10px'>aa bb "
       "cc dd ee ff gg hh ii jj kk</div>",
       1},
      {"absolute14", "",
       "<div id=r style='position:relative;padding:10px;border:3px solid;height:40px'><div id=a "
       "style='position:absolute;left:0;top:0;width:10px;height:10px'></div></div><div id=s "
       "style='position:relative;width:200px;height:50px'><div id=b style='position:absolute;left:50%;top:20%;"
       "margin-left:-20px;width:40px;height:10px'></div><div id=c style='position:relative;left:10%;top:40%;"
       "height:10px'></div><div id=d style='position:absolute;right:25%;bottom:10%;width:10px;height:10px'>"
       "</div></div>"},
      // Centred between both offsets by automatic margins.
      {"absolute15", "",
       "<div id=a style='position:absolute;left:0;right:0;top:0;margin:0 auto;width:100px;height:10px'></div>"
       "<div id=r style='position:relative;margin-left:40px;width:200px;height:50px;padding:0 10px'><div id=b "
       "style='position:absolute;left:0;right:20px;top:20px;margin:0 auto;width:60px;height:10px'></div></div>"},
      {"borderstyle", "", "<div id=a style='border-style:solid;height:10px'></div>"},
      {"fixed1", "", "<div id=a style='position:fixed;bottom:10px;left:0;width:50px'>f</div>", 1},
      {"fixed2", "",
       "<div id=x style='height:40px'></div><div id=a style='position:fixed;top:5px;right:5px;width:60px;"
       "height:30px'></div><div id=b style='position:fixed;left:20px;bottom:0;width:30px;height:10px'></div>"
       "<div id=c style='height:10px'></div>"},
      // A block inside a bordered span takes none of the span's box.
      {"spanblock", "",
       "x<span style='border:2px solid;padding:3px;margin:0 5px'>y<div id=a style='height:10px'></div>z</span>"},
      // Nor its float or positioning: the blocks inside a floated span stack in it, and a block in a relative
      // span is not itself relative (its own offsets do not move it).
      {"spanfloat", "",
       "<span style='float:left'><div id=a style='width:50px;height:10px'></div><div id=b style='width:30px;"
       "height:10px'></div></span><div id=c style='clear:left;height:10px'></div>"},
      {"spanrelative", "",
       "<span style='position:relative'><div id=r style='left:30px;top:20px;width:50px;height:10px'></div>"
       "</span><div id=b style='height:10px'></div>"},
      // A body of a given width between automatic margins is centred in the view, as pages that set a column
      // width on the body expect; its blocks take its width.
      {"bodywidth", "body{width:300px;margin:0 auto;padding:0 10px}",
       "<div id=a style='height:10px'></div><div id=b style='width:50%;height:10px'></div>"},
      {"bodyright", "body{width:200px;margin:5px 0 0 auto}", "<div id=a style='height:10px'></div>"},
      // Headings and paragraphs with the viewer's own margins.
      {"headings", "", "<h2 id=h>Title</h2><p id=p>text</p>", 0, true},
      {"paras", "p{margin:10px 0}", "<p id=a>one</p><p id=b>two</p><div id=c style='height:10px'></div>", 1},
  };
  return cases;
}

class ChromiumBlocks : public test::ChromiumBoxFontSuite {
 protected:
  static void SetUpTestSuite() {
    Run(
        [](const std::string& faceRules) {
          TFrames frames;
          for (const Case& c : Cases()) {
            frames.emplace_back(c.name, test::ChromiumPage(faceRules, c.style, c.body));
            frames.emplace_back(test::FormattedName(c.name),
                                test::ChromiumPage(faceRules, c.style, c.body, test::TPageForm::Formatted));
          }
          return frames;
        },
        "testsupport/htmlview/element_box_probe.js");
  }
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ChromiumBlocks, BorderBoxesMatch) {
  const auto theirs = test::ChromiumBoxes(Result->Json);
  ASSERT_FALSE(theirs.empty()) << Result->Json.substr(0, 400);
  int compared = 0;
  for (const Case& c : Cases()) {
    for (const test::TPageForm form : {test::TPageForm::Compact, test::TPageForm::Formatted}) {
      const std::string page = test::OurPage(c.style, c.body, form);
      const std::string dump = test::OurLayout(page);
      if (c.divergent) continue;
      const std::string name = form == test::TPageForm::Compact ? c.name : test::FormattedName(c.name);
      SCOPED_TRACE(name + "\n" + page + "\n" + dump);
      auto frame = theirs.find(name);
      ASSERT_NE(frame, theirs.end());
      const test::TBoxes ours = test::DumpBoxes(dump);
      for (const auto& [id, box] : frame->second) {
        SCOPED_TRACE(id);
        auto it = ours.find(id);
        ASSERT_NE(it, ours.end()) << "no box of ours";
        const double tolerance = c.tolerance + 0.01;
        EXPECT_NEAR(it->second.Left, box.Left, tolerance) << "left";
        EXPECT_NEAR(it->second.Top, box.Top, tolerance) << "top";
        EXPECT_NEAR(it->second.Width, box.Width, tolerance) << "width";
        EXPECT_NEAR(it->second.Height, box.Height, tolerance) << "height";
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace tidewell::htmlview
