// Headless Chromium judges our line breaking. A test font whose every glyph is a 1 em square with a 1 em
// advance (made by data/make_box_font.py with fontTools) is given to Chromium as an @font-face data: URL and to
// Qt as an application font; at 20 px every character is 20 px wide and every line 20 px high in both engines.
// Each row of the table is a paragraph with a width and a style; Chromium reports each line's first word and
// the box of its visible characters, and our section built from the same row must break at the same places
// and give the same boxes within 1 px. The browser starts once for all rows (one page).
//
// Deliberate divergences, not compared:
// - A taller line-height puts the whole surplus above the text (CSS splits it in two half-leadings).
// - "-" followed by a digit never ends a line ("a-1" stays whole); Chromium breaks there when the line is
//   full ("xx a-" / "1234").

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "htmlview/css/css_parser.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

using nlohmann::json;

struct Row {
  std::string text;  // UTF-8; "\n" is a forced line break
  int width;
  std::string style;
  bool divergent = false;  // laid out by both, not compared (see the list above)
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"aaa bbb ccc ddd eee fff ggg", 200, ""},
      {"ab cd ef gh ij kl", 100, ""},
      {"The quick brown fox jumps over the lazy dog", 100, ""},
      {"The quick brown fox jumps over the lazy dog", 200, ""},
      {"The quick brown fox jumps over the lazy dog", 300, ""},
      {"The quick brown fox jumps over the lazy dog", 400, ""},
      {"The quick brown fox jumps over the lazy dog", 500, ""},
      {"The quick brown fox jumps over the lazy dog", 600, ""},
      {"supercalifragilistic is long", 150, ""},
      {"a b supercalifragilistic c", 200, ""},
      {"aaa bbb ccc", 100, "white-space: nowrap"},
      {"aa  bb   cc", 100, "white-space: pre"},
      {"aa bb cc dd ee ff", 120, "white-space: pre-wrap"},
      {"aaa bbb\nccc ddd eee fff", 200, "white-space: pre-line"},
      {"aaa bbb ccc ddd\neee", 160, "white-space: pre-line"},
      {"  aa\n  bb\n    cc dd", 200, "white-space: pre-wrap"},
      {"aa bb\ncc dd ee ff gg hh\nii", 200, "white-space: pre-line; text-align: justify"},
      {"aa bb\xc2\xa0"
       "cc dd ee",
       140, ""},
      {"x\xc2\xa0y\xc2\xa0z w", 100, ""},
      {"aaa-bbb-ccc", 100, ""},
      {"xx a-1234 yy", 120, "", true},
      {"aaaa\xc2\xad"
       "bbbb\xc2\xad"
       "cccc",
       120, ""},
      // The first soft hyphen would fit, the second would not with its "-": the line ends at the first.
      {"aa\xc2\xad"
       "bb\xc2\xad"
       "cccc",
       90, ""},
      {"aa bb cc dd ee ff gg hh", 200, "text-align: right"},
      {"aa bb cc dd ee ff gg", 200, "text-align: center"},
      {"aa bb cc dd ee ff gg hh ii", 200, "text-align: justify"},
      {"aaa bbb ccc dd ee ff gg", 220, "text-align: justify"},
      {"aaa bbb ccc ddd eee fff", 200, "text-indent: 40px"},
      {"aaa bbb ccc ddd eee fff", 200, "text-indent: 40px; text-align: right"},
      {"aaa bbb ccc ddd eee", 200, "letter-spacing: 2px"},
      {"aa bb cc dd ee ff", 150, "letter-spacing: 5px"},
      {"one two three four five six seven", 260, ""},
      {"a bb ccc dddd eeeee ffffff", 120, ""},
      // Spaces after a full line, and the line end after them, stay on that line: no empty line follows.
      {"aa bb   \ncc", 100, "white-space: pre-wrap"},
      {"aa bb \ncc dd", 100, "white-space: pre-wrap"},
      {"aa bb   \ncc", 120, "white-space: pre-wrap"},
      {"supercalifragilistic   \ncc", 100, "white-space: pre-wrap"},
      {"supercalifragilistic\ncc", 100, ""},
      // A line wider than the block starts at its left edge, centred or right-aligned.
      {"supercalifragilistic", 100, "text-align: center"},
      {"supercalifragilistic", 100, "text-align: right"},
      {"aa supercalifragilistic bb", 100, "text-align: center; text-indent: 20px"},
      {"aa supercalifragilistic bb", 100, "text-align: right"},
      {"aaa bbb ccc", 100, "white-space: nowrap; text-align: center"},
  };
  return rows;
}

std::string PageFor(const std::string& faceRules) {
  std::string h = "<!DOCTYPE HTML><html><head><style>" + faceRules + " body{margin:0} p{margin:0;font:20px TwBox;line-height:normal}</style></head><body>";
  int i = 0;
  for (const Row& r : Rows()) {
    std::string text;
    for (char c : r.text) {
      if (c == '&')
        text += "&amp;";
      else if (c == '<')
        text += "&lt;";
      else
        text += c;
    }
    h += "<p id=\"r" + std::to_string(i++) + "\" style=\"width:" + std::to_string(r.width) + "px;" + r.style + "\">" +
         text + "</p>";
  }
  return h + "</body></html>";
}

struct OurLine {
  std::string word;
  int left, right, top, height;
};

class ChromiumLineBreak : public test::ChromiumBoxFontSuite {
 protected:
  static void SetUpTestSuite() {
    Run([](const std::string& faceRules) { return TFrames{{"rows", PageFor(faceRules)}}; },
        "testsupport/htmlview/line_box_probe.js");
    if (Result && Result->Started) Data = new json(json::parse(Result->Json, nullptr, false));
  }
  void SetUp() override {
    test::ChromiumBoxFontSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Data && !Data->is_discarded()) << "unreadable result: " << Result->Json.substr(0, 400);
  }

  static std::vector<OurLine> Ours(const Row& row) {
    ResetTextMeasureCache();
    GlobalFontCache().Clear();
    ThtDocument doc;
    doc.SetFonts(u"TwBox", u"TwBox", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
    TProperties style(false, 96);
    ParseStyleAttribute(QString::fromStdString(row.style).toStdU16String(), style);
    doc.FPropStack->PushNewProp(PSy, &style, nullptr, u"");
    auto s = std::make_unique<TSection>(&doc, nullptr, &doc.FPropStack->Last(), nullptr, true);
    TTokenObj t;
    const std::u16string text = QString::fromUtf8(row.text.c_str()).toStdU16String();
    for (size_t i = 0; i < text.size(); ++i)
      t.AddUnicodeChar(text[i] == u'\n' ? BreakMark : text[i], static_cast<int>(i));
    s->AddTokenObj(t);
    std::unique_ptr<TSectionBase> item = std::move(s);
    auto* sec = static_cast<TSection*>(doc.Add(item, 0));
    std::vector<OurLine> lines;
    if (!sec) return lines;
    int sw = 0, curs = 0;
    doc.DoLogic(nullptr, 0, row.width, 0, 0, sw, curs);
    int y = 0;
    for (const ThtLineRec& l : sec->Lines) {
      const int h = l.LineHt + l.SpaceBefore + l.SpaceAfter;
      int first = l.Start;
      while (first < l.Start + l.Ln && sec->BuffS[static_cast<size_t>(first)] == u' ') ++first;
      if (l.Ln > 0 && first < l.Start + l.Ln && sec->BuffS[static_cast<size_t>(first)] != BreakMark) {
        std::string word;
        for (int i = first; i < l.Start + l.Ln; ++i) {
          const char16_t c = sec->BuffS[static_cast<size_t>(i)];
          if (c == u' ' || c == 0xA0 || c == BreakMark) break;
          word += QString(QChar(c)).toStdString();
        }
        const int lead = sec->FindTextSize(l.Start, first - l.Start, false).cx;
        int width = sec->FindTextSize(first, l.Start + l.Ln - first, true).cx;
        if (l.Extra > 0) width += l.Extra;
        lines.push_back({word, l.LineIndent + lead, l.LineIndent + lead + width, y, h});
      }
      y += h;
    }
    return lines;
  }

  static inline json* Data = nullptr;
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ChromiumLineBreak, LinesAndBoxesMatch) {
  const json& frame = (*Data)["rows"];
  for (size_t i = 0; i < Rows().size(); ++i) {
    const Row& row = Rows()[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": [" + row.text + "] width " + std::to_string(row.width) + " " +
                 row.style);
    const json& theirs = frame["r" + std::to_string(i)];
    const std::vector<OurLine> ours = Ours(row);
    if (row.divergent) continue;
    ASSERT_EQ(ours.size(), theirs.size()) << theirs.dump();
    for (size_t k = 0; k < ours.size(); ++k) {
      SCOPED_TRACE("line " + std::to_string(k) + ": " + theirs[k].dump());
      EXPECT_EQ(ours[k].word, theirs[k].value("word", ""));
      EXPECT_NEAR(ours[k].left, theirs[k].value("left", -1.0), 1.0);
      EXPECT_NEAR(ours[k].right, theirs[k].value("right", -1.0), 1.0);
      EXPECT_NEAR(ours[k].top, theirs[k].value("top", -1.0), 1.0);
      EXPECT_NEAR(ours[k].height, theirs[k].value("height", -1.0), 1.0);
    }
  }
}

}  // namespace
}  // namespace tidewell::htmlview
