// Table layout against headless Chromium (started once for all pages): about forty tables, and the pages of the
// message-information window, in the box font with "td,th{vertical-align:top}" (the browser's default spacing
// of 2 px and padding of 1 px are ours). Every td, th and table must have the same border box in both engines:
// exactly when the cells hold fixed boxes, within 1 px when they hold text. The frames are 1800 px wide. The
// message pages are compared with their hex cells in the box font too; their heading keeps the viewer's own
// margins (see chromium_blocks_test.cpp), so their boxes are compared from the top of their first table, and
// the value and unit columns of their field tables, which share the values that span both, only vertically.
//
// Known divergences (cases marked divergent are laid out by both but not compared; the others are left out):
// - How a spanning cell's surplus is spread when its columns have different ranges (the proportions differ).
// - Percentage widths whose sum exceeds 100 %, and a percentage cell width itself: a 25 % cell in a table of
//   WIDTH 200 is 48 px wide here (25 % of the width less one spacing, spacing included in the column) and 49 px
//   in the browser.
// - A text column squeezed below its maximum shares the spare width in proportion to max - min; the browser
//   weighs differently, so tables of text narrower than their content are compared only where every column
//   reaches its maximum or its minimum.
// - A table wider than its columns' maximums shares the extra width in proportion to column widths that
//   include the cell spacing (a few pixels apart from the browser's shares).
// - A COL width and a cell's CSS height count the cell spacing or padding (2 px less than the browser).
// - border-collapse: neighbouring cells overlap by one pixel (spacing -1); the browser halves the borders.
// - A THEAD after body rows is a body group, so it stays where it was written.
// - A caption wider than its table: the table is centred under it (the browser widens the table). The box of
//   a table with a caption is its grid; the browser's takes in the caption.
// - Rows sharing a row span's height get whole pixels, the last one the remainder (within 1 px).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/chromium_boxes.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace chromium_tables_test {
namespace {

// Wide enough for every column of the message pages to reach its maximum width.
constexpr int kFrameWidth = 1800;

struct Case {
  std::string name;
  std::string style;
  std::string body;  // cells carry ids c0, c1, ...; tables t, t1, ...
  double tolerance = 0;
  bool page = false;  // a message page: compared from the top of its first table
  bool divergent = false;
  bool caption = false;  // the table's own box is not compared
  test::TPageForm form = test::TPageForm::Compact;
};

// Every table case once more, its page written with white space between the tags.
std::vector<Case> Formatted(const std::vector<Case>& cases) {
  std::vector<Case> out;
  for (Case c : cases) {
    c.name = test::FormattedName(c.name);
    c.form = test::TPageForm::Formatted;
    out.push_back(c);
  }
  return out;
}

std::string Box(int w, int h = 10) {
  return "<div style=\"width:" + std::to_string(w) + "px;height:" + std::to_string(h) + "px\"></div>";
}

// Gives every table an id t0, t1, ... and every cell c0, c1, ... in the order of the source.
std::string WithIds(const std::string& html) {
  std::string out;
  int tables = 0, cells = 0;
  for (size_t i = 0; i < html.size();) {
    auto starts = [&](const char* tag) {
      const size_t n = std::strlen(tag);
      if (html.compare(i, n, tag) != 0 || i + n >= html.size()) return false;
      const char next = html[i + n];
      return next == ' ' || next == '>';
    };
    if (starts("<table")) {
      out += "<table id=t" + std::to_string(tables++);
      i += 6;
    } else if (starts("<td") || starts("<th")) {
      out += html.substr(i, 3) + " id=c" + std::to_string(cells++);
      i += 3;
    } else {
      out += html[i++];
    }
  }
  return out;
}

std::string Utf8Of(const std::vector<uint8_t>& utf16le) {
  std::u16string s;
  for (size_t i = 0; i + 1 < utf16le.size(); i += 2) s.push_back(char16_t(utf16le[i] | (utf16le[i + 1] << 8)));
  return test::Utf8(s);
}

std::u16string Utf16Of(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      // Fixed boxes: exact.
      {"single", "", "<table><tr><td>" + Box(40) + "</td></tr></table>"},
      {"grid", "",
       "<table><tr><td>" + Box(40) + "</td><td>" + Box(70, 20) + "</td></tr><tr><td>" + Box(60) + "</td><td>" +
           Box(10) + "</td></tr></table>"},
      {"colspan", "",
       "<table><tr><td>" + Box(30) + "</td><td>" + Box(30) + "</td></tr><tr><td colspan=2>" + Box(50) +
           "</td></tr></table>"},
      {"rowspan", "",
       "<table><tr><td rowspan=2>" + Box(30, 50) + "</td><td>" + Box(30) + "</td></tr><tr><td>" + Box(20) +
           "</td></tr></table>"},
      {"rowspan3", "",
       "<table><tr><td rowspan=3>" + Box(20, 90) + "<td>" + Box(20) + "<tr><td>" + Box(20) + "<tr><td>" + Box(20) +
           "</table>",
       1},
      {"spacing0", "",
       "<table cellspacing=0 cellpadding=5><tr><td>" + Box(40) + "</td><td>" + Box(20) + "</td></tr></table>"},
      {"spacing10", "", "<table cellspacing=10><tr><td>" + Box(40) + "</td><td>" + Box(20) + "</td></tr></table>"},
      {"spacingcss", "table{border-spacing:5px 9px}",
       "<table><tr><td>" + Box(40) + "<td>" + Box(20) + "<tr><td>" + Box(10) + "<td>" + Box(30) + "</table>"},
      {"width", "", "<table width=200><tr><td>" + Box(40) + "</td><td>" + Box(40) + "</td></tr></table>"},
      {"width100", "", "<table width=100%><tr><td>" + Box(40) + "</td><td>" + Box(80) + "</td></tr></table>", 0, false,
       true},
      {"cellwidth", "", "<table><tr><td width=100>" + Box(40) + "</td><td>" + Box(40) + "</td></tr></table>"},
      {"colwidth", "", "<table><col width=80><col><tr><td>" + Box(40) + "</td><td>" + Box(40) + "</td></tr></table>", 0,
       false, true},
      {"height", "",
       "<table style=\"height:100px\"><tr><td>" + Box(40) + "</td></tr><tr><td>" + Box(40) + "</td></tr></table>"},
      {"cellheight", "",
       "<table><tr><td style=\"height:50px\">" + Box(40) + "</td><td>" + Box(20) + "</td></tr></table>", 0, false,
       true},
      {"rowheight", "", "<table><tr height=50><td>" + Box(40) + "</td><td>" + Box(20) + "</td></tr></table>"},
      {"padding", "",
       "<table><tr><td style=\"padding-right:20px\">" + Box(40) + "</td><td>" + Box(40) + "</td></tr></table>"},
      {"cellpadding0", "",
       "<table cellpadding=0 cellspacing=0><tr><td>" + Box(10) + "<td>" + Box(20, 30) + "<td>" + Box(30) + "<tr><td>" +
           Box(30) + "<td>" + Box(20) + "<td>" + Box(10, 20) + "</table>"},
      {"nested", "",
       "<table><tr><td><table><tr><td>" + Box(30) + "</td><td>" + Box(20, 30) + "</td></tr></table></td><td>" +
           Box(15) + "</td></tr></table>"},
      {"center", "", "<table align=center><tr><td>" + Box(40) + "</td></tr></table>"},
      // A table takes the alignment of the block it stands in from that block's ALIGN (or a center element);
      // its own ALIGN=center wins.
      {"incenter", "", "<center><table><tr><td>" + Box(40) + "</td></tr></table></center>"},
      {"indivcenter", "", "<div align=center><table><tr><td>" + Box(40) + "<td>" + Box(20) + "</table></div>"},
      {"indivright", "", "<div align=right><table><tr><td>" + Box(40) + "</table></div>"},
      {"indivrightcenter", "", "<div align=right><table align=center><tr><td>" + Box(40) + "</table></div>"},
      {"nestedindivright", "",
       "<table width=300><tr><td><div align=right><table><tr><td>" + Box(40) + "</table></div></table>"},
      {"automargins", "table{margin:0 auto}", "<table><tr><td>" + Box(60) + "</td></tr></table>"},
      {"th", "", "<table><tr><th>" + Box(40) + "</th><td>" + Box(25) + "</td></tr></table>"},
      {"threecols", "",
       "<table><tr><td>" + Box(10) + "</td><td>" + Box(20) + "</td><td>" + Box(30) + "</td></tr><tr><td colspan=3>" +
           Box(40) + "</td></tr></table>"},
      {"border1", "",
       "<table border=1><tr><td>" + Box(40) + "<td>" + Box(20) + "<tr><td>" + Box(10) + "<td>" + Box(30, 20) +
           "</table>"},
      {"border4", "", "<table border=4 cellspacing=3><tr><td>" + Box(40) + "<td>" + Box(20) + "</table>"},
      {"collapse", "table{border-collapse:collapse} td{border:1px solid}",
       "<table><tr><td>" + Box(40) + "<td>" + Box(20) + "<tr><td>" + Box(10) + "<td>" + Box(30) + "</table>", 0, false,
       true},
      {"emptycell", "", "<table><tr><td>" + Box(40) + "<td></td><td>" + Box(10) + "</table>"},
      {"groups", "",
       "<table><thead><tr><td>" + Box(20) + "</thead><tfoot><tr><td>" + Box(30) + "</tfoot><tbody><tr><td>" + Box(40) +
           "</tbody></table>"},
      {"indiv", "",
       "<div style=\"padding:10px;border:2px solid\"><table><tr><td>" + Box(40) + "<td>" + Box(40) + "</table></div>"},
      {"margin", "table{margin-left:20px;margin-top:7px}",
       "<div style=\"height:5px\"></div><table><tr><td>" + Box(40) + "</table>"},
      {"caption", "", "<table><caption>" + Box(30, 20) + "</caption><tr><td>" + Box(40) + "</table>", 0, false, false,
       true},
      {"widecaption", "", "<table><caption>" + Box(80, 20) + "</caption><tr><td>" + Box(40) + "</table>", 0, false,
       true},
      {"float", "", "<div style=\"float:left;width:50px;height:60px\"></div><table><tr><td>" + Box(40) + "</table>"},
      // A minimum width widens the columns as a width would; a maximum width narrows the table to its columns'
      // minimums, not below.
      {"minwidth", "table{min-width:300px}", "<table><tr><td>" + Box(40) + "<td>" + Box(40) + "</table>"},
      {"maxwidth", "table{max-width:50px}", "<table><tr><td>" + Box(40) + "<td>" + Box(60) + "</table>"},
      // Text: within 1 px.
      {"text1", "", "<table><tr><td>aa bb<td>cc</table>", 1},
      {"text2", "", "<table><tr><td>one two<td>three<tr><td>four<td>five six seven</table>", 1},
      {"nowrap", "", "<table width=150><tr><td nowrap>aa bb cc<td>dd</table>", 1},
      {"textpad", "", "<table cellpadding=6><tr><td>ab<td style=\"padding-left:15px\">cd ef</table>", 1},
      {"textalign", "", "<table width=250><tr><td align=right>ab<td align=center>cd<tr><td>x<td>y</table>", 1},
      {"vmiddle", "", "<table><tr><td>aa<br>bb<br>cc<td style=\"vertical-align:middle\">dd</table>", 1},
      {"textnested", "", "<table><tr><td>x<td><table><tr><td>ab<td>cd</table></table>", 1},
      {"textrowspan", "", "<table><tr><td rowspan=2>a<br>b<br>c<td>d<tr><td>e</table>", 1},
      // A nested table given a width asks its cell for that width (or its minimum), not for its text's length.
      {"nestedwidth", "",
       "<table><tr><td><table width=200><tr><td>aa bb cc dd ee ff gg hh ii jj kk ll</table><td>x</table>", 1},
      {"nestedwidthmin", "", "<table><tr><td><table width=100><tr><td>aaaaaaaaaaaa bb</table><td>x</table>", 1},
      {"infoshape", ".b{font-weight:bold}",
       "<table><tr><td class=b>Source:</td><td>10</td></tr><tr><td class=b>Name:</td><td>abc def</td></tr>"
       "<tr><td colspan=2>NA</td></tr></table>",
       1},
  };
  for (auto& c : cases) c.body = WithIds(c.body);
  return cases;
}

// The message pages, with their ids, their heading and body in the box font, and the hex cells too.
std::vector<Case> PageCases() {
  std::vector<Case> out;
  for (const char* name : {"info_129029", "info_126996", "info_127489", "info_nmea0183", "info_device"}) {
    std::ifstream in(tidewell::test::SourceDir() / "htmlview/tests/data" / (std::string(name) + ".htm"),
                     std::ios::binary);
    std::string page = Utf8Of(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    const std::string face = "\"Courier New\", Courier, monospace";
    if (const size_t at = page.find(face); at != std::string::npos) page.replace(at, face.size(), "TwBox");
    // Within 1.5 px: the browser's columns under a cell spanning several are fractional.
    out.push_back({name, "", WithIds(page), 1.5, true});
  }
  return out;
}

// A message page with the test's own style put first in its head.
std::string PageWithStyle(const std::string& page, const std::string& style) {
  std::string p = page;
  const size_t head = p.find("<head>");
  if (head != std::string::npos) p.insert(head + 6, "<style>" + style + "</style>");
  return p;
}

const std::string kTableStyle = "td,th{vertical-align:top}";

class ChromiumTables : public test::ChromiumBoxFontSuite {
 protected:
  static void SetUpTestSuite() {
    // The frames are as wide as the message pages need; the table cases sit at the left of theirs, and ours
    // are laid out as wide.
    Run(
        [](const std::string& faceRules) {
          TFrames frames;
          std::vector<Case> cases = Cases();
          for (Case& c : Formatted(Cases())) cases.push_back(c);
          for (const Case& c : cases)
            frames.emplace_back(c.name, test::ChromiumPage(faceRules, kTableStyle + " " + c.style, c.body, c.form));
          for (const Case& c : PageCases())
            frames.emplace_back(c.name, PageWithStyle(c.body, test::ChromiumStyle(faceRules)));
          return frames;
        },
        "testsupport/htmlview/element_box_probe.js", kFrameWidth, 2000);
  }
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ChromiumTables, CellAndTableBoxesMatch) {
  const auto theirs = test::ChromiumBoxes(Result->Json);
  ASSERT_FALSE(theirs.empty()) << Result->Json.substr(0, 400);
  std::vector<Case> all = Cases();
  for (Case& c : Formatted(Cases())) all.push_back(c);
  for (Case& c : PageCases()) all.push_back(c);
  int compared = 0;
  for (const Case& c : all) {
    const std::string dump = c.page ? test::OurLayout(Utf16Of(PageWithStyle(c.body, test::BaseStyle())), kFrameWidth)
                                    : test::OurLayout(test::OurPage(kTableStyle + " " + c.style, c.body, c.form),
                                                      kFrameWidth);
    if (c.divergent) continue;
    SCOPED_TRACE(c.name + "\n" + dump);
    auto frame = theirs.find(c.name);
    ASSERT_NE(frame, theirs.end());
    const test::TBoxes ours = test::DumpBoxes(dump);
    double dy = 0;
    if (c.page) {
      ASSERT_TRUE(ours.count("t0") && frame->second.count("t0"));
      dy = ours.at("t0").Top - frame->second.at("t0").Top;
    }
    // The cells of the pages' field tables (all tables but the first) in the value and unit columns.
    std::set<std::string> verticalOnly;
    if (c.page) {
      std::istringstream lines(dump);
      int tables = 0;
      for (std::string line; std::getline(lines, line);) {
        if (line.find("table table.") != std::string::npos) ++tables;
        int column = -1;
        char id[32] = {};
        const size_t at = line.find("cell ");
        if (tables > 1 && at != std::string::npos && std::sscanf(line.c_str() + at, "cell %d #%31s", &column, id) == 2 &&
            column >= 3)
          verticalOnly.insert(id);
      }
    }
    for (const auto& [id, box] : frame->second) {
      if (c.caption && id[0] == 't') continue;
      SCOPED_TRACE(id);
      auto it = ours.find(id);
      ASSERT_NE(it, ours.end()) << "no box of ours";
      const double tolerance = c.tolerance + 0.01;
      if (!verticalOnly.count(id)) {
        EXPECT_NEAR(it->second.Left, box.Left, tolerance) << "left";
        EXPECT_NEAR(it->second.Width, box.Width, tolerance) << "width";
      }
      EXPECT_NEAR(it->second.Top - dy, box.Top, tolerance) << "top";
      EXPECT_NEAR(it->second.Height, box.Height, tolerance) << "height";
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace chromium_tables_test
}  // namespace tidewell::htmlview
