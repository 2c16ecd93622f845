// The smooth controls' frame costs, offscreen:
//   build/release/bench/bench_smooth_controls
// - the progress window's bar (544 x 33): 10,000 animation ticks, each painted, µs per frame and the growth of
//   the resident memory over the run; next to a QProgressBar of the same size repainted with a new value each
//   frame (target: at most 3x);
// - the message box's panel (640 x 330): a plain repaint (the cache copied) next to QPainter::drawImage of an
//   image of the same size (target: at most 2x), and a cache rebuild at that size and at 1920 x 1080.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

// Median over runs of the mean µs per call.
double UsPerCall(int runs, int calls, const std::function<void()>& fn) {
  std::vector<double> us;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) fn();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / calls);
  }
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

void Report(const char* what, double ours, const char* baseName, double base, double limit) {
  std::printf("%-40s %9.1f us   %-26s %9.1f us   ratio %5.2f (target <= %.0f)\n", what, ours, baseName, base,
              ours / base, limit);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitGraphicsLibrary();
  InitGraphicsUiLibrary();
  {
    // ---- the bar ----
    QWidget form;
    const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
    w.Bar->Appearance().SetValueVisible(true);
    QImage frame(w.Bar->size(), QImage::Format_ARGB32_Premultiplied);
    w.Bar->SetPosition(0);
    w.Bar->SetPosition(100);
    // Warm up (fonts, caches), then 10,000 ticks: the bar glides, the glow sweeps; a new target whenever it
    // arrives, so every tick moves something.
    for (int i = 0; i < 300; ++i) {
      w.Bar->AnimationTick();
      w.Bar->render(&frame);
    }
    const long before = ResidentKiB();
    int tick = 0;
    const double bar = UsPerCall(1, 10000, [&] {
      if (w.Bar->Position() == w.Bar->NextPosition()) w.Bar->SetPosition(++tick % 2 == 0 ? 100 : 0);
      w.Bar->AnimationTick();
      w.Bar->render(&frame);
    });
    const long after = ResidentKiB();
    QProgressBar plain;
    plain.resize(544, 33);
    plain.setRange(0, 1000);
    QImage plainFrame(plain.size(), QImage::Format_ARGB32_Premultiplied);
    int v = 0;
    const double qbar = UsPerCall(5, 2000, [&] {
      plain.setValue(v = (v + 7) % 1000);
      plain.render(&plainFrame);
    });
    Report("Bar: animation tick + paint", bar, "QProgressBar repaint", qbar, 3);
    std::printf("%-40s %9ld KiB over 10,000 frames\n", "Bar: resident memory growth", after - before);
  }
  {
    // ---- the panel ----
    QWidget form;
    const TSmoothMessageBox m = BuildSmoothMessageBox(&form);
    QImage frame(m.Panel->size(), QImage::Format_ARGB32_Premultiplied);
    m.Panel->render(&frame, QPoint(), QRegion(), QWidget::RenderFlags());  // builds the cache
    const double copy = UsPerCall(5, 500, [&] { m.Panel->render(&frame, QPoint(), QRegion(), QWidget::RenderFlags()); });
    QImage source(m.Panel->size(), QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(200, 210, 230, 255));
    QImage target(m.Panel->size(), QImage::Format_ARGB32_Premultiplied);
    const double draw = UsPerCall(5, 500, [&] {
      QPainter p(&target);
      p.drawImage(0, 0, source);
    });
    Report("Panel: repaint from its cache (640x330)", copy, "QPainter::drawImage", draw, 2);
    bool flip = false;
    const double rebuild = UsPerCall(5, 50, [&] {
      m.Panel->Fill().SetColor((flip = !flip) ? 0xFAF1E9 : 0xFAF1EA);
      m.Panel->render(&frame, QPoint(), QRegion(), QWidget::RenderFlags());
    });
    std::printf("%-40s %9.1f us\n", "Panel: cache rebuild (640x330)", rebuild);
    m.Panel->resize(1920, 1080);
    QImage big(m.Panel->size(), QImage::Format_ARGB32_Premultiplied);
    const double rebuildBig = UsPerCall(3, 10, [&] {
      m.Panel->Fill().SetColor((flip = !flip) ? 0xFAF1E9 : 0xFAF1EA);
      m.Panel->render(&big, QPoint(), QRegion(), QWidget::RenderFlags());
    });
    std::printf("%-40s %9.1f us\n", "Panel: cache rebuild (1920x1080)", rebuildBig);
  }
  FinalizeGraphicsUiLibrary();
  FinalizeGraphicsLibrary();
  return 0;
}
