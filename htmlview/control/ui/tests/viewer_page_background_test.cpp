// The page's background picture as the surface shows it: stripes one pixel wide or high, fixed pictures on a
// page scrolled sideways, and a new page's picture where the former page's was.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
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
  // Loads the GIF as the page background and returns it (none when the page has no GIF background).
  ThtGifImage* Load(const std::vector<uint8_t>& bytes, const std::string& placing, const std::string& body) {
    const QByteArray gif(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    viewer->LoadFromString(Page("url(data:image/gif;base64," + gif.toBase64().toStdString() + ") " + placing, body));
    return dynamic_cast<ThtGifImage*>(viewer->Document().BackgroundImage);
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

// Table colour i of GifBuilder: (i*40, i*20, 255-i*10). W (white) is the page's colour showing through.
QRgb C(int i) { return i < 0 ? qRgb(255, 255, 255) : qRgb(i * 40, i * 20, 255 - i * 10); }
constexpr int W = -1, K = -2;  // K: black (no frame reaches, GIF not transparent)
QRgb Colour(int i) { return i == K ? qRgb(0, 0, 0) : C(i); }

struct Case {
  const char* name;
  std::function<void(GifBuilder&, int w)> build;  // the frames for a screen w x 20
  std::vector<std::vector<int>> expect;          // per frame: 20 rows of colour (index, W or K)
};

std::vector<int> Rows(std::initializer_list<std::pair<int, int>> runs) {  // (count, colour)
  std::vector<int> r;
  for (auto [n, c] : runs) r.insert(r.end(), static_cast<size_t>(n), c);
  return r;
}

std::vector<uint8_t> Fill(int w, int h, int idx) { return std::vector<uint8_t>(static_cast<size_t>(w) * h, static_cast<uint8_t>(idx)); }
std::vector<uint8_t> Halves(int w, int h, int top, int bottom) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(y < h / 2 ? top : bottom);
  return v;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"frames smaller than the screen, not transparent",
       [](GifBuilder& b, int w) {
         b.Gce(1, 1000);
         b.Frame(0, 0, w, 10, Fill(w, 10, 1));
         b.Gce(1, 1000);
         b.Frame(0, 5, w, 10, Fill(w, 10, 2));
       },
       {Rows({{10, 1}, {10, K}}), Rows({{5, 1}, {10, 2}, {5, K}})}},
      {"transparent frame over frame 1, disposal none",
       [](GifBuilder& b, int w) {
         b.Gce(1, 1000, 0);
         b.Frame(0, 0, w, 20, Fill(w, 20, 1));
         b.Gce(1, 1000, 0);
         b.Frame(0, 4, w, 12, Halves(w, 12, 0, 2));
       },
       {Rows({{20, 1}}), Rows({{10, 1}, {6, 2}, {4, 1}})}},
      {"transparent frame, frame 1 restored to background",
       [](GifBuilder& b, int w) {
         b.Gce(2, 1000, 0);
         b.Frame(0, 0, w, 20, Fill(w, 20, 1));
         b.Gce(1, 1000, 0);
         b.Frame(0, 4, w, 12, Halves(w, 12, 0, 2));
       },
       {Rows({{20, 1}}), Rows({{10, W}, {6, 2}, {4, W}})}},
      {"three frames, frame 2 transparent at the top, small, interlaced third",
       [](GifBuilder& b, int w) {
         b.Gce(1, 1000, 0);
         b.Frame(0, 0, w, 20, Fill(w, 20, 1));
         b.Gce(2, 1000, 0);
         b.Frame(0, 0, w, 8, Halves(w, 8, 0, 2));
         b.Gce(1, 1000, 0);
         b.Frame(0, 10, w, 10, Halves(w, 10, 3, 0), 2, true);
       },
       // frame 3: frame 2's rectangle (rows 0-7) cleared; its data rows 0-4 (colour 3) land interlaced on rows
       // 0, 8, 4, 2, 6 of the frame, the transparent rows 5-9 on 1, 3, 5, 7, 9 (frame 1 shows through)
       {Rows({{20, 1}}), Rows({{4, 1}, {4, 2}, {12, 1}}),
        Rows({{8, W}, {2, 1}, {1, 3}, {1, 1}, {1, 3}, {1, 1}, {1, 3}, {1, 1}, {1, 3}, {1, 1}, {1, 3}, {1, 1}})}},
  };
  return cases;
}

std::vector<uint8_t> Make(const Case& c, int w) {
  GifBuilder b(w, 20, 4);
  b.Netscape(0);
  c.build(b, w);
  b.Trailer();
  return b.data;
}

// Each frame of a thin playing picture, widened and tiled, shows what the same picture two pixels wide shows
// (drawn by the GIF itself), and what the frames say.
TEST_F(ViewerPageBackground, EachFrameOfAThinPlayingPictureIsTheFrameItself) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const int w : {2, 1}) {
      SCOPED_TRACE(w);
      ThtGifImage* g = Load(Make(c, w), "", "<p>x</p>");
      ASSERT_NE(g, nullptr);
      g->SetAnimate(false);
      for (int f = 1; f <= static_cast<int>(c.expect.size()); ++f) {
        SCOPED_TRACE(f);
        g->Gif().SetCurrentFrame(f);
        const QImage shot = Shot();
        for (int y = 0; y < 20; ++y)
          EXPECT_EQ(shot.pixel(301, 200 + y) & 0xFFFFFF, Colour(c.expect[f - 1][y]) & 0xFFFFFF) << "row " << y;
      }
    }
  }
}

// The same frame in every placing: repeated both ways, across only, once, on a scrolled page and fixed.
TEST_F(ViewerPageBackground, AThinPlayingPictureInEveryPlacing) {
  const Case& c = Cases()[1];
  const struct {
    const char* placing;
    int scroll;
    QPoint at;  // where row 0 of the tile falls on the surface
  } placings[] = {
      {"", 0, {300, 200}},
      {"repeat-x 0 40px", 0, {300, 40}},
      {"no-repeat 30px 40px", 0, {30, 40}},
      {"", 50, {300, 190}},  // rows repeat every 20 from the page's top, 50 above the view: row 0 at 190
      {"repeat-x 0 100px fixed", 50, {300, 100}},
      {"repeat-x 0 100px", 50, {300, 50}},
  };
  for (const auto& p : placings) {
    SCOPED_TRACE(p.placing);
    SCOPED_TRACE(p.scroll);
    ThtGifImage* g = Load(Make(c, 1), p.placing, "<div style='height:3000px'></div>");
    ASSERT_NE(g, nullptr);
    g->SetAnimate(false);
    viewer->SetScrollBars(ssBoth);
    viewer->ScrollTo(p.scroll);
    for (int f = 1; f <= 2; ++f) {
      SCOPED_TRACE(f);
      g->Gif().SetCurrentFrame(f);
      const QImage shot = Shot();
      for (int y = 0; y < 20; ++y)
        EXPECT_EQ(shot.pixel(p.at.x(), p.at.y() + y) & 0xFFFFFF, Colour(c.expect[f - 1][y]) & 0xFFFFFF)
            << "row " << y;
    }
    viewer->SetScrollBars(ssNone);
  }
}

// A 1 x 1 playing dot repeated both ways and repeated once.
TEST_F(ViewerPageBackground, APlayingDot) {
  for (const char* placing : {"", "no-repeat 30px 40px", "repeat-y 30px 0"}) {
    SCOPED_TRACE(placing);
    GifBuilder b(1, 1, 4);
    b.Netscape(0);
    for (int i = 1; i <= 3; ++i) {
      b.Gce(1, 1000);
      b.Frame(0, 0, 1, 1, {static_cast<uint8_t>(i)});
    }
    b.Trailer();
    ThtGifImage* g = Load(b.data, placing, "<p>x</p>");
    ASSERT_NE(g, nullptr);
    g->SetAnimate(false);
    for (int f : {1, 2, 3, 1}) {
      SCOPED_TRACE(f);
      g->Gif().SetCurrentFrame(f);
      EXPECT_EQ(Shot().pixel(30, 40) & 0xFFFFFF, C(f) & 0xFFFFFF);
    }
  }
}

}  // namespace
}  // namespace viewer_page_background_test
}  // namespace tidewell::htmlview::test
