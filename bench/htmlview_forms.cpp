// A page of 200 form controls in the viewer control offscreen (526 x 344): load, layout and paint, then 100
// scroll steps each painted, beside the same page with every control replaced by an inline box of the
// control's size (the widgets' own cost is the difference). The form page also counts the widgets made and
// freed during the scroll steps (both must stay 0: widgets live from the load to the next load).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <string>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/form_controls.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"

using namespace tidewell::htmlview;

namespace {

std::u16string Num(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// 40 rows of five controls each: an edit, a check box, a radio button, a drop-down and a button.
std::u16string FormsPage() {
  std::u16string s = u"<!DOCTYPE HTML><html><body><form action=x>";
  for (int i = 0; i < 40; ++i) {
    const std::u16string n = Num(i);
    s += u"<p>Row " + n + u" <input name=e" + n + u" value=\"value " + n + u"\"> <input type=checkbox name=c" + n +
         u" checked> <input type=radio name=r value=" + n + u"> <select name=s" + n +
         u"><option>first<option>second<option>third</select> <input type=submit name=b" + n + u" value=Go></p>";
  }
  return s + u"</form></body></html>";
}

// The same page with an inline box of each control's size in its place.
std::u16string BoxesPage(TDocViewer& formsViewer) {
  const auto& controls = formsViewer.Document().Forms->FormControlList;
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  size_t k = 0;
  auto box = [&] {
    const TFormControlObj* c = controls.at(k++);
    return u"<img width=" + Num(c->GetClientWidth()) + u" height=" + Num(c->GetClientHeight()) + u" alt=\"\">";
  };
  for (int i = 0; i < 40; ++i) {
    s += u"<p>Row " + Num(i) + u" " + box() + u" " + box() + u" " + box() + u" " + box() + u" " + box() + u"</p>";
  }
  return s + u"</body></html>";
}

QByteArray Utf16(const std::u16string& s) {
  return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size() * 2));
}

struct TPhases {
  double Load = 0, Scroll = 0;
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void LoadScrollPaint(TDocViewer& v, QByteArray& bytes, QImage& target, long& made, long& freed, TPhases& phases) {
  const auto t0 = std::chrono::steady_clock::now();
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  v.LoadFromStream(&stream, u"", HTMLType);
  // The previous load's widgets are freed by the event loop.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  v.PaintPanel()->render(&target);
  const auto t1 = std::chrono::steady_clock::now();
  const long made0 = FormWidgetsCreated(), freed0 = FormWidgetsDestroyed();
  const int range = v.VScrollBarRange();
  for (int step = 1; step <= 100; ++step) {
    v.SetVScrollBarPosition(range * step / 100);
    v.PaintPanel()->render(&target);
  }
  made += FormWidgetsCreated() - made0;
  freed += FormWidgetsDestroyed() - freed0;
  const auto t2 = std::chrono::steady_clock::now();
  phases.Load += Ms(t0, t1);
  phases.Scroll += Ms(t1, t2);
}

void Run(benchmark::State& state, bool boxes) {
  TDocViewer v;
  v.SetLoadCursor(crDefault);
  v.resize(526, 344);
  QByteArray bytes = Utf16(FormsPage());
  if (boxes) {
    TDocViewer f;
    f.SetLoadCursor(crDefault);
    f.resize(526, 344);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    f.LoadFromStream(&stream, u"", HTMLType);
    bytes = Utf16(BoxesPage(f));
  }
  QImage target(526, 344, QImage::Format_RGB32);
  long made = 0, freed = 0;
  TPhases phases;
  for (auto _ : state) LoadScrollPaint(v, bytes, target, made, freed, phases);
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = phases.Load / n;
  state.counters["scroll_ms"] = phases.Scroll / n;
  state.counters["widgets_made_while_scrolling"] = static_cast<double>(made);
  state.counters["widgets_freed_while_scrolling"] = static_cast<double>(freed);
  state.counters["controls"] = static_cast<double>(v.Document().Forms->FormControlList.size());
}

void BM_FormsPage(benchmark::State& state) {
  Run(state, false);
}
void BM_BoxesPage(benchmark::State& state) {
  Run(state, true);
}

BENCHMARK(BM_FormsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxesPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitHtmlView();
  InitHtmlViewUi();
  InitDocViewer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  FinalizeHtmlViewUi();
  return 0;
}
