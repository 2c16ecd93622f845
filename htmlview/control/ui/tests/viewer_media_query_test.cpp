// Which style sheets a page's media queries let in, decided by the viewer as a screen of its own size: an
// @media block, a style element's media attribute and a linked sheet's media attribute, each colouring a
// strip of its own. Headless Chromium draws the same pages in frames of the same size and is the judge of
// which strips are coloured.
//
// Known divergences, kept out of the table: aspect-ratio and resolution never match here, and the device size
// is the screen's here but the browser window's there.

#include <QImage>
#include <string>
#include <vector>

#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace viewer_media_query_test {
namespace {

constexpr int kWidth = 800, kHeight = 400;

// The queries at 800 x 400 and whether they apply.
struct Case {
  const char* query;
  bool applies;
};
const Case kCases[] = {
    {"screen", true},
    {"all", true},
    {"print", false},
    {"not print", true},
    {"not screen", false},
    {"tv", false},
    {"print, screen", true},
    {"(min-width: 600px)", true},
    {"(max-width: 600px)", false},
    {"(width: 800px)", true},
    {"(min-width: 800px)", true},
    {"(max-width: 799px)", false},
    {"(max-width: 50%)", false},
    {"(min-height: 300px)", true},
    {"(max-height: 300px)", false},
    {"(height: 400px)", true},
    {"(min-width: 50em)", true},  // the default font is 12 points, 16 pixels
    {"(min-width: 51em)", false},
    {"(orientation: landscape)", true},
    {"(orientation: portrait)", false},
    {"(color)", true},
    {"(min-color: 4)", true},
    {"(color: 8)", true},
    {"(color: 2.5)", false},
    {"(monochrome)", false},
    {"(color-index)", false},
    {"(grid)", false},
    {"(aspect-ratio: 1/1)", false},
    {"screen and (max-width: 1000px)", true},
    {"only screen and (min-width: 700px)", true},
    {"print and (min-width: 100px)", false},
    {"screen and (orientation: portrait), (min-height: 399px)", true},
};

// Three strips, one per way of naming the media: green when the query let its rule in.
std::string Page(const std::string& query) {
  const std::string rule = "{background:rgb(0,160,0)}";
  std::string html = "<!DOCTYPE HTML><html><head><style>body{margin:0;background:#fff} div{height:20px}";
  html += "@media " + query + "{.a" + rule + "}</style>";
  html += "<style media=\"" + query + "\">.b" + rule + "</style>";
  html += "<link rel=stylesheet media=\"" + query + "\" href=\"data:text/css,.c" + rule + "\">";
  return html + "</head><body><div class=a></div><div class=b></div><div class=c></div></body></html>";
}

bool Green(QRgb c) {
  return qGreen(c) > 120 && qRed(c) < 60 && qBlue(c) < 60;
}

// Which of the three strips are green, as "abc" with a dash for a plain strip.
std::string Applied(const QImage& img, int left, int top) {
  std::string r;
  for (int i = 0; i < 3; ++i) r += Green(img.pixel(left + 10, top + 10 + 20 * i)) ? "abc"[i] : '-';
  return r;
}

// A viewer of 800 x 400 drawing with the document's own painting.
class ViewerMediaQuery : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    viewer->SetDocumentPainter(MakeDocumentPainter());
    viewer->resize(kWidth, kHeight);
    // A linked sheet named by a "data:" address is its text after the comma.
    viewer->OnhtStreamRequest = [](TDocViewer*, const std::u16string& url,
                                   std::shared_ptr<std::vector<uint8_t>>& stream) {
      const std::u16string prefix = u"data:text/css,";
      if (url.rfind(prefix, 0) != 0) return;
      stream = std::make_shared<std::vector<uint8_t>>(url.begin() + static_cast<long>(prefix.size()), url.end());
    };
  }
  // The strips of our drawing of a page at the viewer's size.
  std::string Ours(const std::string& query) {
    viewer->LoadFromString(U16(Page(query)));
    return Applied(Shot(), 0, 0);
  }
};

// The same with the browser's drawing of every page, made once.
class ViewerMediaQueryChromium : public ViewerMediaQuery {
 protected:
  static void SetUpTestSuite() {
    static tidewell::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Case& c : kCases) frames.emplace_back(c.query, Page(c.query));
    Browser = new tidewell::test::ChromiumScreenshot(
        tidewell::test::RunChromiumScreenshot(frames, dir.Path().string(), kWidth, kHeight));
  }
  static inline tidewell::test::ChromiumScreenshot* Browser = nullptr;
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ViewerMediaQueryChromium, TheSameSheetsApplyAsInChromiumAtTheSameSize) {
  // Ours first: it needs no peer.
  for (const Case& c : kCases) EXPECT_EQ(Ours(c.query), c.applies ? "abc" : "---") << c.query;
  if (!Browser->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Browser->Error;
  const QImage shot = QImage(QString::fromStdString(Browser->PngPath)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const int column = static_cast<int>(i) % Browser->Columns, row = static_cast<int>(i) / Browser->Columns;
    EXPECT_EQ(Applied(shot, column * kWidth, row * kHeight), kCases[i].applies ? "abc" : "---") << kCases[i].query;
  }
}

TEST_F(ViewerMediaQuery, TheViewersOwnSizeDecides) {
  struct Size {
    int w, h;
    const char* query;
    bool applies;
  } sizes[] = {
      {400, 400, "(orientation: portrait)", true},  {400, 400, "(orientation: landscape)", false},
      {401, 400, "(orientation: landscape)", true}, {300, 500, "(max-width: 300px) and (min-height: 500px)", true},
      {301, 500, "(max-width: 300px)", false},
  };
  for (const Size& s : sizes) {
    viewer->resize(s.w, s.h);
    viewer->LoadFromString(U16(Page(s.query)));
    EXPECT_EQ(Applied(Shot(), 0, 0), s.applies ? "abc" : "---") << s.w << " x " << s.h << " " << s.query;
  }
}

}  // namespace
}  // namespace viewer_media_query_test
}  // namespace tidewell::htmlview::test
