// Bordered inline elements left open around the parts of a table, painted by both engines in the box font and
// compared by the rows of the picture that hold the border's red: markup between the table's parts is shown
// in front of the table, so an element opened there frames that text and never the cells, the caption or the
// rows that follow it; one left open in a cell or a caption ends with it. Also inline elements whose border
// has a style and a colour but no width, which both engines frame. The browser starts once for all pages.
//
// Known divergence, kept out of these pages: a span (not a formatting element such as b) left open before the
// rows ends there in the browser; here it goes on after the table (see TableParseTest), so its frame takes in
// the text after the table too.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/chromium_boxes.h"
#include "testsupport/build_paths.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace chromium_table_borders_test {
namespace {

constexpr int kWidth = 300, kHeight = 200;
// Room for the frame's left and top edges.
constexpr const char* kStyle = "body{padding:6px}";

struct Case {
  std::string name, body;
  bool noWidth = false;  // a border given a style and no width, away from any table
};

std::vector<Case> Cases() {
  const std::string span = "<span style='border:2px solid #f00'>";
  return {
      // The frame of an element closed before the table, as both engines draw it.
      {"closed_before", span + "note</span><table><tr><td>one<tr><td>two</table>"},
      {"before_rows", "<table>" + span + "note<tr><td>one<td>two<tr><td>three<td>four</table>"},
      {"between_rows", "<table><tr><td>one</td></tr>" + span + "note<tr><td>two</td></tr><tr><td>three</table>"},
      {"in_row", "<table><tr>" + span + "note<td>one<td>two<tr><td>three</table>"},
      {"after_caption", "<table><caption>cap</caption>" + span + "note<tr><td>one<tr><td>two</table>"},
      {"before_caption", "<table>" + span + "note<caption>cap</caption><tr><td>one<tr><td>two</table>"},
      {"in_cell", "<table><tr><td>" + span + "one<td>two<tr><td>three</table>after"},
      {"in_caption", "<table><caption>" + span + "cap</caption><tr><td>one<tr><td>two</table>after"},
      {"nested", "<table><tr><td>out<td><table>" + span + "note<tr><td>in<tr><td>two</table></table>"},
      // A formatting element comes back after the table in both engines, and frames the text there.
      {"bold_after", "<table><b style='border:2px solid #f00'>note<tr><td>one<tr><td>two</table>after"},
      {"style_only", "text <span style='border-style:solid;border-color:#f00'>note</span> text", true},
      {"sides_only",
       "text<br>and <span style='border-top-style:solid;border-bottom-style:dotted;border-color:#f00'>note</span>",
       true},
  };
}

std::vector<std::pair<std::string, std::string>> Pages(const std::string& faceRules, bool chromium) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (const Case& c : Cases())
    pages.emplace_back(c.name,
                       chromium ? test::ChromiumPage(faceRules, kStyle, c.body) : test::OurPage(kStyle, c.body));
  return pages;
}

// The runs of picture rows holding a red pixel, top to bottom, as (first, last).
std::vector<std::pair<int, int>> RedBands(const QImage& img) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < img.height(); ++y) {
    bool red = false;
    for (int x = 0; x < img.width() && !red; ++x) {
      const QRgb p = img.pixel(x, y);
      red = qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
    }
    if (!red) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.emplace_back(y, y);
  }
  return bands;
}

std::string Text(const std::vector<std::pair<int, int>>& bands) {
  std::string out;
  for (const auto& [first, last] : bands) out += "[" + std::to_string(first) + "," + std::to_string(last) + "] ";
  return out;
}

class ChromiumTableBorders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static tidewell::test::TempDir dir;
    const test::TBoxFont& font = test::BoxFont();
    if (!font.Error.empty()) {
      Error = new std::string(font.Error);
      return;
    }
    InitHtmlView();
    InitHtmlViewUi();
    Shot = new tidewell::test::ChromiumScreenshot(
        tidewell::test::RunChromiumScreenshot(Pages(font.FaceRules(), true), dir.Path().string(), kWidth, kHeight));
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override {
    if (Error) TW_PEER_MISSING() << *Error;
    if (!Shot->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Shot->Error;
  }
  static inline std::string* Error = nullptr;
  static inline tidewell::test::ChromiumScreenshot* Shot = nullptr;
};

// Each page of the given kind drawn by both engines must hold the border's red on the same rows, within 2 px.
void CompareRedRows(const tidewell::test::ChromiumScreenshot& shot, bool noWidth) {
  const QImage pictures = QImage(QString::fromStdString(shot.PngPath)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(pictures.isNull());
  const auto ours = Pages("", false);
  for (size_t i = 0; i < ours.size(); ++i) {
    if (Cases()[i].noWidth != noWidth) continue;
    const std::string& name = ours[i].first;
    SCOPED_TRACE(name + ": " + Cases()[i].body);
    const int column = static_cast<int>(i) % shot.Columns, row = static_cast<int>(i) / shot.Columns;
    const QImage theirs = pictures.copy(column * kWidth, row * kHeight, kWidth, kHeight);
    QImage mine;
    const std::string& page = ours[i].second;
    const std::string dump = test::OurLayout(std::u16string(page.begin(), page.end()), kWidth, &mine, kHeight);
    mine = mine.copy(0, 0, kWidth, kHeight);
    const auto want = RedBands(theirs), got = RedBands(mine);
    ASSERT_FALSE(want.empty()) << "the browser drew no frame";
    bool same = want.size() == got.size();
    for (size_t k = 0; same && k < want.size(); ++k)
      same = std::abs(want[k].first - got[k].first) <= 2 && std::abs(want[k].second - got[k].second) <= 2;
    EXPECT_TRUE(same) << "red rows here " << Text(got) << "in the browser " << Text(want) << "\n" << dump;
    if (!same) {
      const std::string base = (tidewell::test::BinaryDir() / "table_borders_").string() + name;
      mine.save(QString::fromStdString(base + "_ours.png"));
      theirs.save(QString::fromStdString(base + "_chromium.png"));
    }
  }
}

TEST_F(ChromiumTableBorders, AnElementLeftOpenBetweenTablePartsFramesOnlyItsOwnText) {
  CompareRedRows(*Shot, false);
}

TEST_F(ChromiumTableBorders, AnInlineBorderWithAStyleAndNoWidthIsDrawn) {
  CompareRedRows(*Shot, true);
}

}  // namespace
}  // namespace chromium_table_borders_test
}  // namespace tidewell::htmlview
