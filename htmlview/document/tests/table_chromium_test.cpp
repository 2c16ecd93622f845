// Table geometry against headless Chromium (started once for all pages): cells holding fixed boxes must give
// the same border boxes for every td and table. Chromium's default cell spacing (2 px) and padding (1 px) are
// ours; the frames are 300 px wide.
//
// Known divergences, left out of the cases: how a spanning cell's surplus is spread when columns have
// different ranges (the proportions differ from Chromium's), percentage widths whose sum exceeds 100 %, and a
// percentage cell width itself: a 25% cell in a table of WIDTH 200 is 48 px wide here (25 % of the width less
// one spacing, spacing included in the column) and 49 px in Chromium.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "htmlview/document/tests/table_test_support.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

std::string Box(int w, int h = 10) {
  return "<div style=\"width:" + std::to_string(w) + "px;height:" + std::to_string(h) + "px\"></div>";
}

struct Case {
  std::string name;
  std::string table;  // cells carry ids c0, c1, ... in document order; the table id t
};

std::vector<Case> Cases() {
  return {
      {"single", "<table id=t><tr><td id=c0>" + Box(40) + "</td></tr></table>"},
      {"grid", "<table id=t><tr><td id=c0>" + Box(40) + "</td><td id=c1>" + Box(70, 20) + "</td></tr><tr><td id=c2>" +
                   Box(60) + "</td><td id=c3>" + Box(10) + "</td></tr></table>"},
      {"colspan", "<table id=t><tr><td id=c0>" + Box(30) + "</td><td id=c1>" + Box(30) +
                      "</td></tr><tr><td id=c2 colspan=2>" + Box(50) + "</td></tr></table>"},
      {"rowspan", "<table id=t><tr><td id=c0 rowspan=2>" + Box(30, 50) + "</td><td id=c1>" + Box(30) +
                      "</td></tr><tr><td id=c2>" + Box(20) + "</td></tr></table>"},
      {"spacing0", "<table id=t cellspacing=0 cellpadding=5><tr><td id=c0>" + Box(40) + "</td><td id=c1>" + Box(20) +
                       "</td></tr></table>"},
      {"spacing10", "<table id=t cellspacing=10><tr><td id=c0>" + Box(40) + "</td><td id=c1>" + Box(20) +
                        "</td></tr></table>"},
      {"width", "<table id=t width=200><tr><td id=c0>" + Box(40) + "</td><td id=c1>" + Box(40) + "</td></tr></table>"},
      {"cellwidth", "<table id=t><tr><td id=c0 width=100>" + Box(40) + "</td><td id=c1>" + Box(40) +
                        "</td></tr></table>"},
      {"height", "<table id=t style=\"height:100px\"><tr><td id=c0>" + Box(40) + "</td></tr><tr><td id=c1>" + Box(40) +
                     "</td></tr></table>"},
      {"padding", "<table id=t><tr><td id=c0 style=\"padding-right:20px\">" + Box(40) + "</td><td id=c1>" + Box(40) +
                      "</td></tr></table>"},
      {"nested", "<table id=t><tr><td id=c0><table><tr><td>" + Box(30) + "</td><td>" + Box(20, 30) +
                     "</td></tr></table></td><td id=c1>" + Box(15) + "</td></tr></table>"},
      {"center", "<table id=t align=center><tr><td id=c0>" + Box(40) + "</td></tr></table>"},
      {"th", "<table id=t><tr><th id=c0>" + Box(40) + "</th><td id=c1>" + Box(25) + "</td></tr></table>"},
      {"threecols", "<table id=t><tr><td id=c0>" + Box(10) + "</td><td id=c1>" + Box(20) + "</td><td id=c2>" +
                        Box(30) + "</td></tr><tr><td id=c3 colspan=3>" + Box(40) + "</td></tr></table>"},
  };
}

std::string Page(const Case& c) {
  return "<!DOCTYPE HTML><html><head><style>html,body{margin:0} td,th{vertical-align:top}</style></head><body>" +
         c.table + "</body></html>";
}

class TableChromiumTest : public test::TableTest {
 protected:
  static void SetUpTestSuite() {
    test::TableTest::SetUpTestSuite();
    static tidewell::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Case& c : Cases()) frames.emplace_back(c.name, Page(c));
    Result = new tidewell::test::ChromiumProbeResult(tidewell::test::RunChromiumProbe(
        frames, dir.Path().string(), "htmlview/document/tests/data/table_box_probe.js"));
  }
  static inline tidewell::test::ChromiumProbeResult* Result = nullptr;

  // "frame id" -> {left, top, width, height}, from the probe's records.
  static std::map<std::string, std::vector<double>> Boxes() {
    std::map<std::string, std::vector<double>> out;
    const std::string& j = Result->Json;
    const size_t a = j.find("\"boxes\":\"");
    if (a == std::string::npos) return out;
    const size_t b = j.find('"', a + 9);
    std::stringstream all(j.substr(a + 9, b - a - 9));
    for (std::string rec; std::getline(all, rec, ';');) {
      std::istringstream in(rec);
      std::string frame, id;
      double l, t, w, h;
      if (in >> frame >> id >> l >> t >> w >> h) out[frame + " " + id] = {l, t, w, h};
    }
    return out;
  }
};

TEST_F(TableChromiumTest, FixedBoxCellsMatchExactly) {
  if (!Result->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Result->Error;
  const auto theirs = Boxes();
  ASSERT_FALSE(theirs.empty()) << Result->Json.substr(0, 300);
  size_t compared = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    Parse(Wide(c.table));
    Layout(300);
    THtmlTable& t = Table();
    auto check = [&](const std::string& id, int l, int top, int w, int h) {
      auto it = theirs.find(c.name + " " + id);
      ASSERT_NE(it, theirs.end()) << id;
      ++compared;
      EXPECT_EQ(l, std::lround(it->second[0])) << id << " left";
      EXPECT_EQ(top, std::lround(it->second[1])) << id << " top";
      EXPECT_EQ(w, std::lround(it->second[2])) << id << " width";
      EXPECT_EQ(h, std::lround(it->second[3])) << id << " height";
    };
    check("t", t.DrawX, t.YDraw, t.TableWidth, t.SectionHeight);
    int n = 0, y = t.YDraw;
    for (auto& row : t.Rows) {
      int x = t.DrawX;
      for (int i = 0; i < row->Count(); ++i) {
        if (auto* cell = dynamic_cast<TCellObj*>((*row)[i])) {
          check("c" + std::to_string(n++), x + t.FCellSpacingHorz, y + t.FCellSpacingVert,
                cell->FWd - t.FCellSpacingHorz, cell->FHt - t.FCellSpacingVert);
        }
        x += t.Widths[static_cast<size_t>(i)];
      }
      y += row->RowHeight;
    }
  }
  EXPECT_EQ(compared, theirs.size());  // every box Chromium reported was compared
}

}  // namespace
}  // namespace tidewell::htmlview
