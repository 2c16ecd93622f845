// The main of a drawing benchmark: an offscreen Qt application around the run, and the static drawing library
// shut down after it, so its Qt objects go before the application does.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "graphics/gdiplus/static_gdiplus.h"

inline int RunGdiplusBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tidewell::static_gdiplus::ShutdownStaticGdiplus();
  return 0;
}
