// Any text as an SVG picture: imported, drawn into a small target (turned as the picture says) through the
// drawing walk onto a canvas that checks the state pairs and the paths it is given, then saved and the saved
// text imported again. Saved text must import, to as many elements as the first import made.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "graphics/graphics_init.h"
#include "graphics/svg/svg_import.h"
#include "graphics/svg/svg_render.h"

namespace {

using namespace tidewell;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

class TCheckingSvgCanvas : public IVgSVGCanvas {
 public:
  void SaveState() override { ++Depth; }
  void RestoreState() override {
    if (--Depth < 0) Fail("a state restored that was never saved");
  }
  void SetFill(const TVgGraphicsFill& AFill) override { Fill.Assign(AFill); }
  void SetStroke(const TVgGraphicsStroke& AStroke) override { Stroke.Assign(AStroke); }
  void ClipPath(const TVgGraphicsPath& APath) override { Walk(APath); }
  void DrawPath(const TVgGraphicsPath& APath) override { Walk(APath); }
  void DrawBitmap(const TRectF&, const TVgBitmap&, bool, const TVgGraphicsMatrix&) override {}
  float DrawText(const TPointF&, const std::string& AText, const std::string&, float AFontSize, TFontStyles, TColor,
                 float AOpacity, const TVgGraphicsMatrix&) override {
    if (!(AOpacity >= 0 && AOpacity <= 1)) Fail("a text opacity outside 0 to 1");
    return static_cast<float>(AText.size()) * AFontSize / 2;
  }
  int Depth = 0;

 private:
  void Walk(const TVgGraphicsPath& APath) {
    for (int i = 0; i < APath.Count(); ++i) (void)APath.GetPoint(i);
    (void)APath.GetBounds();
  }
  TVgGraphicsFill Fill;
  TVgGraphicsStroke Stroke;
};

// Imports the text; false when it is refused (not well-formed), which leaves the importer cleared.
bool Import(TVgGraphicsSVGImport& svg, const std::string& text) {
  try {
    svg.LoadFromText(text);
    return true;
  } catch (const std::exception&) {
    if (svg.ElementCount() != 0) Fail("a refused picture left elements behind");
    return false;
  }
}

void Draw(TVgGraphicsSVGImport& svg, const TRectF& target) {
  TVgGraphicsMatrix m;
  float sx = 0, sy = 0;
  if (!SvgViewMatrix(svg.ViewRect(), svg.RotationAngle(), target, true, m, sx, sy)) return;
  TCheckingSvgCanvas canvas;
  SvgRenderElements(svg, canvas, m, sx);
  if (canvas.Depth != 0) Fail("the drawing walk left states saved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Kept for the whole run and never destroyed; volatile so the pointer stays in memory, where the leak
  // checker at exit finds it reachable, rather than optimised away.
  static TGraphicsLibraryScope* volatile library = new TGraphicsLibraryScope;
  (void)library;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TVgGraphicsSVGImport svg;
  if (!Import(svg, text)) return 0;
  Draw(svg, {0, 0, 32, 32});
  Draw(svg, {3, 5, 19, 64});

  std::ostringstream saved;
  svg.SaveToStream(saved);
  if (saved.str().empty()) return 0;  // nothing loaded (a root that is not "svg")
  TVgGraphicsSVGImport again;
  if (!Import(again, saved.str())) {
    std::fprintf(stderr, "saved:\n%s\n", saved.str().c_str());
    Fail("saved picture does not import");
  }
  if (again.ElementCount() != svg.ElementCount()) {
    std::fprintf(stderr, "%d elements imported, %d after save\n", svg.ElementCount(), again.ElementCount());
    Fail("saving changed the picture");
  }
  Draw(again, {0, 0, 32, 32});
  return 0;
}
