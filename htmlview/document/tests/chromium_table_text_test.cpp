// Headless Chromium judges the style of text in and after tables whose markup leaves inline elements open:
// each page's words in spans with an id are read by the browser as computed styles and by us as the font of
// the word in the built document. The browser starts once for all pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/document/font_obj.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/tests/tree_nodes.h"
#include "platform/color.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace chromium_table_text_test {
namespace {

struct Page {
  std::string name, body;
  std::vector<std::string> words;  // each in a span whose id is the word
  bool tableParts = false;         // the words lie in cells and captions after markup left open around them
  bool colours = false;            // the words' colours are compared (and only they)
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"caption_italic",
       "<table><caption><i>cap <span id=inside>inside</span></caption><tr><td>cell</td></tr></table>"
       "<span id=after>after</span>",
       {"inside", "after"}},
      {"caption_bold",
       "<table><caption><b>cap</caption><tr><td><span id=cell>cell</span></table>"
       "<span id=after>after</span>",
       {"cell", "after"}},
      {"caption_bottom_two",
       "<table><caption align=bottom><i><b>two</caption><tr><td>c</table>"
       "<span id=after>after</span>",
       {"after"}},
      {"caption_then_table",
       "<table><caption><i>cap</caption><tr><td>a</table><table><tr><td>"
       "<span id=second>second</span></table><span id=after>after</span>",
       {"second", "after"}},
      // An element between the caption and the rows is outside the table; it stays open after it.
      {"bold_between", "<table><caption>cap</caption><b><tr><td>cell</table><span id=after>after</span>", {"after"}},
      // The same pages with the words in the table: cells and captions start from the table's style.
      {"bold_between_cell",
       "<table><caption>cap</caption><b><tr><td><span id=cell>cell</span></table><span id=after>after</span>",
       {"cell", "after"},
       true},
      {"bold_before_rows",
       "<table><b>Note:<tr><td><span id=value>value</span><td><span id=next>next</span>"
       "<tr><td><span id=below>below</span></table><span id=after>after</span>",
       {"value", "next", "below", "after"},
       true},
      {"bold_before_caption",
       "<table><b>Note:<caption><span id=cap>cap</span></caption><tr><td><span id=cell>cell</span></table>",
       {"cap", "cell"},
       true},
      {"italic_between_rows",
       "<table><tr><td>a</td></tr><i>Note:<tr><td><span id=cell>cell</span></td></tr></table>"
       "<span id=after>after</span>",
       {"cell", "after"},
       true},
      {"italic_in_row_before_cell",
       "<table><tr><i>Note:<td><span id=cell>cell</span></table><span id=after>after</span>",
       {"cell", "after"},
       true},
      {"italic_cell_then_caption",
       "<table><tr><td><i>a</td><caption><span id=cap>cap</span></caption><tr><td><span id=cell>cell</span>"
       "</table><span id=after>after</span>",
       {"cap", "cell", "after"},
       true},
      // An element left open before the rows goes on after the table in the style of what holds the table,
      // not of the table.
      {"bold_in_coloured_table",
       "<table style='color:#008000'><b>Note:<tr><td><span id=cell>cell</span></table><span id=after>after</span>",
       {"cell", "after"},
       false,
       true},
      {"italic_in_coloured_table_in_div",
       "<div style='color:#0000ff'><table style='color:#008000'><tr><td>a</td></tr><i>Note:<tr><td>b</table>"
       "<span id=after>after</span></div>",
       {"after"},
       false,
       true},
  };
  return pages;
}

std::string Doc(const Page& p) {
  return "<!DOCTYPE HTML><html><head><meta charset=\"utf-8\"></head><body>" + p.body + "</body></html>";
}

// The value of one computed property of an element in a frame of the probe's JSON.
std::string Computed(const std::string& json, const std::string& frame, const std::string& id,
                     const std::string& prop) {
  size_t at = json.find("\"" + frame + "\":{");
  if (at == std::string::npos) return "";
  at = json.find("\"" + id + "\":{", at);
  if (at == std::string::npos) return "";
  const std::string key = "\"" + prop + "\":\"";
  at = json.find(key, at);
  if (at == std::string::npos) return "";
  at += key.size();
  return json.substr(at, json.find('"', at) - at);
}

class ChromiumTableText : public test::TableTest {
 protected:
  static void SetUpTestSuite() {
    test::TableTest::SetUpTestSuite();
    static tidewell::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Page& p : Pages()) frames.emplace_back(p.name, Doc(p));
    Result =
        new tidewell::test::ChromiumProbeResult(tidewell::test::RunComputedStyleProbe(frames, dir.Path().string()));
  }
  void SetUp() override {
    test::TableTest::SetUp();
    if (!Result->Started) {
      TW_PEER_MISSING() << "headless Chromium did not run: " << Result->Error;
    }
  }
  // The font of a word in our document: "italic"/"normal" and "700"/"400", as the browser writes them.
  std::pair<std::string, std::string> Ours(const std::string& word) {
    const std::u16string w(word.begin(), word.end());
    for (TSection* s : test::AllNodes<TSection>(*doc, true)) {
      const size_t at = s->BuffS.find(w);
      if (at == std::u16string::npos) continue;
      const TFontObj* run = s->Fonts.GetFontObjAt(static_cast<int>(at));
      if (!run) return {"no run", ""};
      const auto style = run->TheFont->Style;
      return {style & fsItalic ? "italic" : "normal", style & fsBold ? "700" : "400"};
    }
    return {"not found", ""};
  }
  // The colour of a word in our document as the browser writes it: "rgb(r, g, b)".
  std::string OurColour(const std::string& word) {
    const std::u16string w(word.begin(), word.end());
    for (TSection* s : test::AllNodes<TSection>(*doc, true)) {
      const size_t at = s->BuffS.find(w);
      if (at == std::u16string::npos) continue;
      const TFontObj* run = s->Fonts.GetFontObjAt(static_cast<int>(at));
      if (!run) return "no run";
      const TColor c = run->TheFont->Color;
      return "rgb(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
             std::to_string((c >> 16) & 0xFF) + ")";
    }
    return "not found";
  }
  static inline tidewell::test::ChromiumProbeResult* Result = nullptr;
};

TEST_F(ChromiumTableText, InlineElementsLeftOpenInACaptionEndWithIt) {
  int compared = 0;
  for (const Page& p : Pages()) {
    if (p.tableParts || p.colours) continue;
    SCOPED_TRACE(p.name + ": " + p.body);
    test::TableTest::SetUp();
    const std::string html = Doc(p);
    Parse(std::u16string(html.begin(), html.end()));
    for (const std::string& word : p.words) {
      const std::string style = Computed(Result->Json, p.name, word, "font-style");
      const std::string weight = Computed(Result->Json, p.name, word, "font-weight");
      ASSERT_FALSE(style.empty()) << word << " missing in " << Result->Json.substr(0, 400);
      const auto [ourStyle, ourWeight] = Ours(word);
      EXPECT_EQ(ourStyle, style) << word;
      EXPECT_EQ(ourWeight, weight) << word;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 8);
}

TEST_F(ChromiumTableText, CellsAndCaptionsStartFromTheTablesStyle) {
  for (const Page& p : Pages()) {
    if (!p.tableParts || p.colours) continue;
    SCOPED_TRACE(p.name + ": " + p.body);
    test::TableTest::SetUp();
    const std::string html = Doc(p);
    Parse(std::u16string(html.begin(), html.end()));
    for (const std::string& word : p.words) {
      const std::string style = Computed(Result->Json, p.name, word, "font-style");
      const std::string weight = Computed(Result->Json, p.name, word, "font-weight");
      ASSERT_FALSE(style.empty()) << word << " missing in " << Result->Json.substr(0, 400);
      const auto [ourStyle, ourWeight] = Ours(word);
      EXPECT_EQ(ourStyle, style) << word;
      EXPECT_EQ(ourWeight, weight) << word;
    }
  }
}

TEST_F(ChromiumTableText, ElementsLeftOpenBeforeTheRowsTakeTheStyleAroundTheTableAfterIt) {
  for (const Page& p : Pages()) {
    if (!p.colours) continue;
    SCOPED_TRACE(p.name + ": " + p.body);
    test::TableTest::SetUp();
    const std::string html = Doc(p);
    Parse(std::u16string(html.begin(), html.end()));
    for (const std::string& word : p.words) {
      const std::string colour = Computed(Result->Json, p.name, word, "color");
      ASSERT_FALSE(colour.empty()) << word << " missing in " << Result->Json.substr(0, 400);
      EXPECT_EQ(OurColour(word), colour) << word;
    }
  }
}

}  // namespace
}  // namespace chromium_table_text_test
}  // namespace tidewell::htmlview
