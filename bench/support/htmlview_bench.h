#pragma once

// Helpers of the HTML viewer's document benchmarks: numbers as page text, a per-unit cost counter, and a main
// that runs the benchmarks offscreen with the viewer's Qt fonts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>
#include <string>

#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"

namespace tidewell::bench {

inline std::u16string Num16(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Microseconds per unit (KB, row) of one iteration.
inline benchmark::Counter MicrosecondsPer(int units) {
  return benchmark::Counter(static_cast<double>(units) * 1e-6,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// `prepare` runs once the application and the viewer's fonts are there (a benchmark of the viewer control
// starts its layer there), `finish` after the benchmarks, while the application still exists.
inline int RunOffscreenHtmlViewBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                                          const std::function<void()>& finish = {}) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  htmlview::InitHtmlView();
  htmlview::InitHtmlViewUi();
  if (prepare) prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (finish) finish();
  htmlview::FinalizeHtmlViewUi();
  return 0;
}

}  // namespace tidewell::bench
