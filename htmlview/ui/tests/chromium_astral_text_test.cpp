// Characters beyond the basic plane (two UTF-16 units each) on a page given to the viewer as UTF-16, drawn by
// headless Chromium and by us in DejaVu Sans at 20 px: each is drawn as its glyph, with the advance of its
// glyph, so the ink of a line covers about as many pixels and ends about where the browser's does. Glyph edges
// are smoothed differently by the two engines and the baselines may differ by a pixel, so the comparison is of
// the ink's count and horizontal extent, not pixel for pixel.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/tests/chromium_boxes.h"
#include "htmlview/ui/tests/painted_document.h"
#include "testsupport/build_paths.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace chromium_astral_text_test {
namespace {

constexpr int kWidth = 240, kHeight = 40;

struct Case {
  std::string name;
  std::u16string text;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"alone", u"\U0001D400"},
      {"between-letters", u"a\U0001D400b"},
      {"several", u"\U0001D400\U0001D41A\U0001D401 x"},
      {"words", u"ab \U0001D41A\U0001D41B cd"},
  };
  return cases;
}

std::u16string Page(const std::u16string& text) {
  return u"<!DOCTYPE HTML><html><body style=\"margin:0\"><p style=\"margin:8px;font-family:'DejaVu Sans';"
         u"font-size:20px\">" +
         text + u"</p></body></html>";
}

class ChromiumAstralText : public PaintedDocumentTest {
 protected:
  static void SetUpTestSuite() {
    PaintedDocumentTest::SetUpTestSuite();
    static tidewell::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Case& c : Cases()) frames.emplace_back(c.name, test::Utf8(Page(c.text)));
    Shot = new tidewell::test::ChromiumScreenshot(
        tidewell::test::RunChromiumScreenshot(frames, dir.Path().string(), kWidth, kHeight));
  }
  void SetUp() override {
    PaintedDocumentTest::SetUp();
    if (!Shot->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Shot->Error;
  }
  static inline tidewell::test::ChromiumScreenshot* Shot = nullptr;
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ChromiumAstralText, CharactersBeyondTheBasicPlaneAreDrawnAsTheBrowserDrawsThem) {
  const QImage shot = QImage(QString::fromStdString(Shot->PngPath)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(c.name);
    const int column = static_cast<int>(i) % Shot->Columns, row = static_cast<int>(i) / Shot->Columns;
    const QImage theirs = shot.copy(column * kWidth, row * kHeight, kWidth, kHeight);
    QImage mine;
    test::OurLayout(Page(c.text), kWidth, &mine, kHeight);
    mine = mine.copy(0, 0, kWidth, kHeight);
    const int inkTheirs = InkOf(theirs), inkMine = InkOf(mine);
    const QRect boundsTheirs = InkBounds(theirs), boundsMine = InkBounds(mine);
    ASSERT_GT(inkTheirs, 40);
    EXPECT_NEAR(inkMine, inkTheirs, inkTheirs / 5);
    EXPECT_NEAR(boundsMine.left(), boundsTheirs.left(), 2);
    EXPECT_NEAR(boundsMine.right(), boundsTheirs.right(), 3);
    if (std::abs(inkMine - inkTheirs) > inkTheirs / 5 || std::abs(boundsMine.right() - boundsTheirs.right()) > 3) {
      const std::string base = (tidewell::test::BinaryDir() / "astral_").string() + c.name;
      mine.save(QString::fromStdString(base + "_ours.png"));
      theirs.save(QString::fromStdString(base + "_chromium.png"));
    }
  }
}

}  // namespace
}  // namespace chromium_astral_text_test
}  // namespace tidewell::htmlview
