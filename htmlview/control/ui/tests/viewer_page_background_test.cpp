// The page's background picture as the surface shows it: stripes one pixel wide or high, fixed pictures on a
// page scrolled sideways, and a new page's picture where the former page's was.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "htmlview/control/document_painter.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/ui/tests/painted_document.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview::test {
namespace viewer_page_background_test {
namespace {

std::u16string Page(const std::string& background, const std::string& body) {
  return U16("<!DOCTYPE HTML><html><head><style>body{margin:0;background:#fff " + background +
             "}</style></head><body>" + body + "</body></html>");
}

constexpr QRgb kRed = qRgb(200, 0, 0);

bool IsRed(QRgb c) {
  return (c & 0xFFFFFF) == (kRed & 0xFFFFFF);
}

class ViewerPageBackground : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    viewer->SetDocumentPainter(MakeDocumentPainter());
    viewer->SetScrollBars(ssNone);
    viewer->resize(400, 300);
  }
};

// A picture one pixel wide (high) that does not repeat across (down) is a line one pixel wide (high), where
// its position puts it; along a side that repeats it fills the page.
TEST_F(ViewerPageBackground, AStripeNotRepeatedAlongItsThinSideIsOnePixel) {
  const struct {
    const char* name;
    int w, h;
    const char* placing;
    QPoint on, off;  // a pixel of the line and its neighbour
  } cases[] = {
      {"1 wide, repeat-y", 1, 20, "repeat-y 50px 0", {50, 150}, {51, 150}},
      {"1 wide, once", 1, 20, "no-repeat 50px 10px", {50, 20}, {51, 20}},
      {"1 wide, once, at the right", 1, 20, "no-repeat 100% 100px", {399, 105}, {398, 105}},
      {"1 high, repeat-x", 20, 1, "repeat-x 0 100px", {200, 100}, {200, 101}},
      {"1 high, once", 20, 1, "no-repeat 30px 40px", {35, 40}, {35, 41}},
      {"1 x 1, once", 1, 1, "no-repeat 70px 80px", {70, 80}, {71, 81}},
      {"1 wide, repeat-x", 1, 20, "repeat-x 0 100px", {390, 110}, {390, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewer->LoadFromString(Page("url(" + SolidPngDataUri(c.w, c.h, kRed) + ") " + c.placing,
                                "<div style='height:3000px'></div>"));
    const QImage shot = Shot();
    EXPECT_TRUE(IsRed(shot.pixel(c.on)));
    EXPECT_FALSE(IsRed(shot.pixel(c.off)));
  }
}

// A fixed picture stays where the view puts it when the page is scrolled sideways, placed within the view (not
// within the page's width); one that is not fixed moves with the page.
TEST_F(ViewerPageBackground, AFixedPictureStaysInTheViewWhenThePageIsScrolledSideways) {
  const std::string tile = SolidPngDataUri(10, 10, kRed);
  const std::string wide = "<div style='width:2000px;height:3000px;color:#fff'>x</div>";
  const struct {
    const char* placing;
    int scrollX;
    QPoint on;
  } cases[] = {
      {"no-repeat right top fixed", 500, {395, 5}},
      {"no-repeat center center fixed", 700, {200, 150}},
      {"no-repeat 20px 20px fixed", 300, {25, 25}},
      {"no-repeat 520px 120px", 500, {25, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placing);
    viewer->LoadFromString(Page("url(" + tile + ") " + c.placing, wide));
    viewer->SetVScrollBarPosition(100);
    viewer->SetHScrollBarPosition(c.scrollX);
    ASSERT_EQ(viewer->HScrollBarPosition(), c.scrollX);
    const QImage shot = Shot();
    EXPECT_TRUE(IsRed(shot.pixel(c.on)));
    EXPECT_FALSE(IsRed(shot.pixel(c.on - QPoint(10, 0))));
  }
}

// Each page shows its own stripe, also when the next page's picture takes the memory of the former one (no
// pictures kept between pages).
TEST_F(ViewerPageBackground, EachPageShowsItsOwnStripe) {
  viewer->SetImageCacheCount(0);
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(0, 150, 0)};
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const QRgb c = colours[i % 3];
    viewer->LoadFromString(Page("url(" + SolidPngDataUri(1, 20, c) + ")", "<p>x</p>"));
    EXPECT_EQ(Shot().pixel(300, 200) & 0xFFFFFF, c & 0xFFFFFF);
  }
}

// The same with other pages loaded between: the stripe's widened copy must not outlive its page, whatever
// picture later takes its memory.
TEST_F(ViewerPageBackground, EachPageShowsItsOwnStripeWithPagesBetween) {
  viewer->SetImageCacheCount(0);
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(0, 150, 0)};
  for (int between : {1, 3})
    for (int i = 0; i < 60; ++i) {
      SCOPED_TRACE(i);
      const QRgb c = colours[i % 3];
      for (int k = 0; k < between; ++k) viewer->LoadFromString(u"<p>between</p>");
      viewer->LoadFromString(Page("url(" + SolidPngDataUri(1, 20, c) + ")", "<p>x</p>"));
      ASSERT_EQ(Shot().pixel(300, 200) & 0xFFFFFF, c & 0xFFFFFF);
    }
}

// A dot repeated along one side only is a line one pixel thick, not a band.
TEST_F(ViewerPageBackground, ADotRepeatedAlongOneSideIsALine) {
  const struct {
    const char* placing;
    QPoint on, off;
  } cases[] = {{"repeat-y 50px 0", {50, 150}, {51, 150}}, {"repeat-x 0 100px", {200, 100}, {200, 101}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placing);
    viewer->LoadFromString(Page("url(" + SolidPngDataUri(1, 1, kRed) + ") " + c.placing,
                                "<div style='height:3000px'></div>"));
    const QImage shot = Shot();
    EXPECT_TRUE(IsRed(shot.pixel(c.on)));
    EXPECT_FALSE(IsRed(shot.pixel(c.off)));
  }
}

// A playing page background shows each frame, also when it is one pixel wide (tiled through a widened copy).
TEST_F(ViewerPageBackground, AThinPlayingPictureShowsItsFrames) {
  const QRgb first = qRgb(40, 20, 245), second = qRgb(80, 40, 235);
  for (const int w : {2, 1}) {
    SCOPED_TRACE(w);
    GifBuilder b(w, 20, 4);
    b.Netscape(0);
    for (int i = 0; i < 2; ++i) {
      b.Gce(1, 2);
      b.Frame(0, 0, w, 20, std::vector<uint8_t>(static_cast<size_t>(w) * 20, static_cast<uint8_t>(1 + i)));
    }
    b.Trailer();
    const QByteArray gif(reinterpret_cast<const char*>(b.data.data()), static_cast<qsizetype>(b.data.size()));
    viewer->LoadFromString(Page("url(data:image/gif;base64," + gif.toBase64().toStdString() + ")", "<p>x</p>"));
    EXPECT_EQ(Shot().pixel(300, 200) & 0xFFFFFF, first & 0xFFFFFF);
    auto* playing = dynamic_cast<ThtGifImage*>(viewer->Document().BackgroundImage);
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(tidewell::test::WaitUntil(
        [&] {
          (void)Shot();
          return playing->Gif().CurrentFrame() == 2;
        },
        5000));
    EXPECT_EQ(Shot().pixel(300, 200) & 0xFFFFFF, second & 0xFFFFFF);
  }
}

}  // namespace
}  // namespace viewer_page_background_test
}  // namespace tidewell::htmlview::test
