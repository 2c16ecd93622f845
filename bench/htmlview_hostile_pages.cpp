// Small pages that once stalled the viewer control, each loaded (LoadFromString), laid out and painted offscreen
// at 800 x 600, as a user would see them: a 7 KB table of 300 cells spanning 1,000 columns each (300,000
// columns), the same table over 1,000 one-cell rows (16 KB), a 420-byte page of five GIF pictures (data
// addresses) whose 7,000 x 7,000 screens hold one 1 x 1 frame each, and a 56-byte table of 10,000 specified
// columns with a cell spanning 65,534 rows. The iteration time is one load with its layout and paint;
// "peak_rss_MB" is the process's peak resident memory so far, so run one page at a time for its own figure:
//
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=ColspanCells$
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=ColspanCellsOverRows
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=GifScreens
//
// (/usr/bin/time -v on the same command lines gives the whole program's figures.)
//
// ThinTallBackground: a 91-byte GIF of two 1 x 1 (or 2 x 1) frames on a w x h screen as the page's background,
// repeated, in a 400 x 300 viewer; one iteration moves to the other frame and paints. A picture one pixel wide is
// tiled through a copy 100 pixels wide made anew at each frame change, so its time grows with the screen's
// height; two pixels wide it is tiled as it is. The frames change at most every 30 ms while the GIF plays.
//
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=ThinTallBackground

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QByteArray>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/htmlview_bench.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/images/tests/gif_builder.h"

using namespace tidewell::htmlview;

namespace {

std::u16string ColspanCellsPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 300; ++i) s += u"<td colspan=1000>x</td>";
  s += u"</tr></table>\n";
  return s;
}

// Five names for the same 35-byte GIF (a 7,000 x 7,000 screen, one 1 x 1 frame): the padding differs, so each
// is a picture of its own in the image cache.
std::u16string GifScreensPage() {
  std::u16string s;
  std::u16string pad = u"=";
  for (int i = 0; i < 5; ++i, pad += u"=")
    s += u"<img src=\"data:image/gif;base64,R0lGODlhWBtYG4AAAAAAAP///ywAAAAAAQABAAACAkQBADs" + pad + u"\">";
  return s;
}

// The table of ColspanCellsPage over 1,000 one-cell rows (16 KB).
std::u16string ColspanCellsOverRowsPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 300; ++i) s += u"<td colspan=1000>x</td>";
  for (int i = 0; i < 1000; ++i) s += u"<tr><td>y";
  s += u"</table>\n";
  return s;
}

// A table of 1,049 cells spanning 1,000 columns each (nearly all of the grid budget a page's tables share),
// then 700 ordinary tables of three cells, one spanning two columns, each laid out on its full grid (59 KB):
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=HostileThenOrdinaryTables
std::u16string HostileThenOrdinaryTablesPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 1049; ++i) s += u"<td colspan=1000>x</td>";
  s += u"</tr></table>\n";
  for (int i = 0; i < 700; ++i) s += u"<table><tr><td colspan=2>head<tr><td>a<td>b</table>\n";
  return s;
}

std::u16string ColSpecsRowSpanPage() {
  return u"<table><col span=10000><tr><td rowspan=65534>x</table>";
}

double PeakRssMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void LoadLayOutAndPaint(benchmark::State& state, const std::u16string& page) {
  TDocViewer v;
  v.SetBorderStyle(htNone);
  v.SetLoadCursor(crDefault);
  v.resize(800, 600);
  QImage target(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    v.LoadFromString(page);
    v.PaintPanel()->render(&target);
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// Pages of pictures, each iteration the first showing of its page (the viewer keeps no picture from the
// iteration before), in a viewer started as the program starts it (the error picture loaded, the window
// system's decoders installed):
// - FullFrameGifs: five 7,000 x 7,000 GIFs whose frame covers the screen (777 KB each, 196 MB once decoded),
//   served by the host; the first fits the document's cap on decoded pictures, the other four are refused
//   from their headers and show as failed pictures;
// - PicturesNearTheCap: three 4,000 x 4,000 GIFs (64 MB each once decoded) and a 7,000 x 7,000 one, which
//   the cap then refuses from its header;
// - GifFramesWiderThanScreens: a 1.75 KB page of twenty 32-byte GIFs whose 65,300 x 65,535 frames overhang
//   20 x 2,011 screens (the fuzzer's file, its code size of 0 refused once decoding starts).
//
//   taskset -c 0 /usr/bin/time -v build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=FullFrameGifs
//   ... --benchmark_filter=PicturesNearTheCap, ... --benchmark_filter=GifFramesWiderThanScreens

// A w x h GIF whose one frame covers its screen: diagonal bands of 96 pixels in four colours, or with `dense`
// a code stream of one pixel (the rest of the frame keeps colour 0: a few dozen bytes).
std::vector<uint8_t> ScreenGif(int w, int h, bool dense) {
  test::GifBuilder b(w, h, 4);
  if (dense) {
    b.Descriptor(0, 0, w, h, false);
    b.Data(2, test::PackCodes({{4, 3}, {1, 3}, {5, 3}}));
  } else {
    b.FrameOf(0, 0, w, h, [w](size_t i) { return static_cast<int>((i % w / 96 + i / w / 96) & 3); });
  }
  b.Trailer();
  return b.data;
}

std::u16string ImgPage(int count) {
  std::u16string s;
  for (int i = 1; i <= count; ++i) s += u"<img src=\"" + tidewell::bench::Num16(i) + u".gif\">";
  return s;
}

// Twenty names for the fuzzer's 32-byte GIF, each padded differently, so each is a picture of its own.
std::u16string GifFramesWiderThanScreensPage() {
  std::u16string s;
  std::u16string pad;
  for (int i = 0; i < 20; ++i, pad += u"=")
    s += u"<img src=\"data:image/gif;base64,R0lGODlhFADbB4AAAAAAAP///ywAAAAAFP///wAAADs=" + pad + u"\">";
  return s;
}

// `pictures(i)`: the bytes served for "<i>.gif".
void LoadPicturesPage(benchmark::State& state, const std::u16string& page,
                      const std::function<const std::vector<uint8_t>*(int)>& pictures) {
  static const bool started = [] {
    InitDocViewer();
    return true;
  }();
  (void)started;
  TDocViewer v;
  v.SetBorderStyle(htNone);
  v.SetLoadCursor(crDefault);
  v.SetImageCacheCount(0);
  v.resize(800, 600);
  v.OnImageRequest = [&](TDocViewer*, const std::u16string& src, const std::vector<uint8_t>*& stream) {
    stream = pictures(std::stoi(std::string(src.begin(), src.end())));
  };
  QImage target(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    v.LoadFromString(page);
    v.PaintPanel()->render(&target);
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_FullFrameGifs(benchmark::State& state) {
  const std::vector<uint8_t> gif = ScreenGif(7000, 7000, false);
  state.counters["gif_bytes"] = static_cast<double>(gif.size());
  LoadPicturesPage(state, ImgPage(5), [&](int) { return &gif; });
}
void BM_PicturesNearTheCap(benchmark::State& state) {
  const std::vector<uint8_t> big = ScreenGif(7000, 7000, true);
  const std::vector<uint8_t> pictures[] = {ScreenGif(4000, 4000, true), ScreenGif(4001, 4000, true),
                                           ScreenGif(4002, 4000, true)};
  LoadPicturesPage(state, ImgPage(4), [&](int i) { return i <= 3 ? &pictures[i - 1] : &big; });
}
void BM_GifFramesWiderThanScreens(benchmark::State& state) {
  LoadPicturesPage(state, GifFramesWiderThanScreensPage(), [](int) { return nullptr; });
}
BENCHMARK(BM_FullFrameGifs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturesNearTheCap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifFramesWiderThanScreens)->Unit(benchmark::kMillisecond);

void BM_ColspanCells(benchmark::State& state) { LoadLayOutAndPaint(state, ColspanCellsPage()); }
void BM_ColspanCellsOverRows(benchmark::State& state) {
  LoadLayOutAndPaint(state, ColspanCellsOverRowsPage());
}
void BM_GifScreens(benchmark::State& state) { LoadLayOutAndPaint(state, GifScreensPage()); }
void BM_ColSpecsRowSpan(benchmark::State& state) { LoadLayOutAndPaint(state, ColSpecsRowSpanPage()); }
void BM_HostileThenOrdinaryTables(benchmark::State& state) {
  LoadLayOutAndPaint(state, HostileThenOrdinaryTablesPage());
}

BENCHMARK(BM_ColspanCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColspanCellsOverRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifScreens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColSpecsRowSpan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileThenOrdinaryTables)->Unit(benchmark::kMillisecond);

// range(0): the screen's width (1 or 2), range(1): its height; range(2): 1 to change the frame each
// iteration, 0 to paint the same frame again.
void BM_ThinTallBackground(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool change = state.range(2) != 0;
  test::GifBuilder b(w, h, 4);
  b.Netscape(0);
  for (int i = 0; i < 2; ++i) {
    b.Gce(1, 1000);
    b.Frame(0, 0, w, 1, std::vector<uint8_t>(static_cast<size_t>(w), static_cast<uint8_t>(1 + i)));
  }
  b.Trailer();
  const QByteArray gif(reinterpret_cast<const char*>(b.data.data()), static_cast<qsizetype>(b.data.size()));
  const std::string page = "<!DOCTYPE HTML><html><head><style>body{margin:0;background:#fff url(data:image/gif;base64," +
                           gif.toBase64().toStdString() + ")}</style></head><body><p>x</p></body></html>";
  TDocViewer v;
  v.SetBorderStyle(htNone);
  v.SetLoadCursor(crDefault);
  v.SetScrollBars(ssNone);
  v.resize(400, 300);
  v.LoadFromString(std::u16string(page.begin(), page.end()));
  auto* g = dynamic_cast<ThtGifImage*>(v.Document().BackgroundImage);
  if (!g) {
    state.SkipWithError("the background is no GIF");
    return;
  }
  g->SetAnimate(false);  // the frames change here, not on the timer
  QImage target(400, 300, QImage::Format_RGB32);
  v.PaintPanel()->render(&target);
  int k = 0;
  for (auto _ : state) {
    if (change) g->Gif().SetCurrentFrame(++k % 2 + 1);
    v.PaintPanel()->render(&target);
  }
  state.counters["gif_bytes"] = static_cast<double>(b.data.size());
}
BENCHMARK(BM_ThinTallBackground)
    ->ArgNames({"w", "h", "change"})
    ->ArgsProduct({{1, 2}, {2000, 20000, 65535}, {1}})
    ->Args({1, 65535, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
