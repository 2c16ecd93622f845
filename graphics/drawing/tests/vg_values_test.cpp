// The drawing API's value objects: change notification, the none and default colour mapping, assignment
// between fills and strokes, gradient stops, the font and the saved state.

#include <gtest/gtest.h>

#include "graphics/drawing/vg_values.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_json_family.h"
#include "graphics/json/vg_rtti.h"

namespace tidewell {
namespace {

struct Counter {
  int n = 0;
  TVgNotifyEvent Event() {
    return [this](TObject*) { ++n; };
  }
};

TEST(VgGraphicsValues, FillColoursMapNoneAndDefaultAndFireOnRealChanges) {
  TVgGraphicsFill fill(gfkSolid, 0x123456);
  Counter c;
  fill.OnChanged = c.Event();
  fill.SetColor(0x123456);  // the same: nothing
  EXPECT_EQ(c.n, 0);
  fill.SetColor(clNone);
  EXPECT_EQ(fill.Color(), -1);
  EXPECT_EQ(c.n, 1);
  // Given again, the none colour differs from the stored -1: another change.
  fill.SetColor(clNone);
  EXPECT_EQ(c.n, 2);
  fill.SetColorTo(clDefault);
  EXPECT_EQ(static_cast<uint32_t>(fill.ColorTo()), 0xFF00000Fu);
  EXPECT_EQ(c.n, 3);
  // The constructor keeps what it is given.
  TVgGraphicsFill raw(gfkSolid, clNone, clDefault);
  EXPECT_EQ(raw.Color(), clNone);
  EXPECT_EQ(raw.ColorTo(), clDefault);
  EXPECT_EQ(raw.DefaultColor(), clNone);
}

TEST(VgGraphicsValues, UpdatesFireOnceAndStopsFireThrough) {
  TVgGraphicsFill fill;
  Counter c;
  fill.OnChanged = c.Event();
  fill.BeginUpdate();
  fill.SetKind(gfkGradient);
  fill.SetOpacity(0.5f);
  fill.SetGradientAngle(30);
  EXPECT_EQ(c.n, 0);
  fill.EndUpdate();
  EXPECT_EQ(c.n, 1);

  c.n = 0;
  TVgGraphicsFillGradientItem* stop = fill.AddGradientItem(0x00FF00, 0.5f, 0.25f);
  EXPECT_EQ(c.n, 3);  // colour, position, opacity
  EXPECT_EQ(stop->Color(), 0x00FF00);
  // Defaults of a stop fire nothing when set again.
  c.n = 0;
  fill.AddGradientItem(0xFFFFFF, 0, 1.0f);
  EXPECT_EQ(c.n, 0);
  // Whole-collection changes do not fire.
  TVgGraphicsFill other;
  other.GradientItems().Assign(fill.GradientItems());
  EXPECT_EQ(other.GradientItems().Count(), 2);
  fill.ClearGradientItems();
  EXPECT_EQ(c.n, 0);
  // A copied stop still reaches its new fill.
  Counter o;
  other.OnChanged = o.Event();
  other.GradientItems().Items(0)->SetPosition(0.75f);
  EXPECT_EQ(o.n, 1);
  // The centre point always fires.
  fill.SetGradientCenterPoint({0, 0});
  EXPECT_EQ(c.n, 1);
  // A change of the texture is a change of the fill.
  fill.Texture().OnChange(&fill.Texture());
  EXPECT_EQ(c.n, 2);
}

TEST(VgGraphicsValues, AssignBetweenFillsAndStrokes) {
  TVgGraphicsFill a(gfkGradient, 0x010203, 0x040506, 0x070809, 0x0A0B0C);
  a.SetOpacity(0.5f);
  a.SetOrientation(gfoHorizontal);
  a.SetGradientMatrix(TVgGraphicsMatrix::CreateRotation(1));
  a.AddGradientItem(0x112233, 0.3f, 1);
  TVgGraphicsFill b(gfkNone, 0x999999, 0x888888, 0x777777, 0x666666);
  Counter c;
  b.OnChanged = c.Event();
  b.Assign(a);
  EXPECT_EQ(c.n, 1);
  EXPECT_EQ(b.Kind(), gfkGradient);
  EXPECT_EQ(b.ColorMirrorTo(), 0x0A0B0C);
  EXPECT_EQ(b.Opacity(), 0.5f);
  EXPECT_EQ(b.Orientation(), gfoHorizontal);
  EXPECT_EQ(b.GradientItems().Count(), 1);
  // Neither the defaults nor the matrix.
  EXPECT_EQ(b.DefaultColor(), 0x999999);
  EXPECT_EQ(b.DefaultKind(), gfkNone);
  EXPECT_EQ(b.DefaultColorTo(), 0x888888);
  EXPECT_EQ(b.DefaultColorMirror(), 0x777777);
  EXPECT_EQ(b.DefaultColorMirrorTo(), 0x666666);
  EXPECT_EQ(b.GradientMatrix(), TVgGraphicsMatrix::Identity());

  TVgGraphicsStroke stroke(gskDash, 0x00FF00);
  stroke.SetWidth(3);
  stroke.SetOpacity(0.2f);
  Counter s;
  stroke.OnChanged = s.Event();
  stroke.Assign(a);
  EXPECT_EQ(s.n, 1);
  EXPECT_EQ(stroke.Kind(), gskSolid);
  EXPECT_EQ(stroke.Width(), 1.0f);
  EXPECT_EQ(stroke.Opacity(), 1.0f);
  EXPECT_EQ(stroke.Color(), 0x010203);

  stroke.SetColor(0x445566);
  b.Assign(stroke);
  EXPECT_EQ(b.Color(), 0x445566);
  EXPECT_EQ(b.ColorTo(), -1);
  EXPECT_EQ(b.Kind(), gfkSolid);
  EXPECT_EQ(b.Orientation(), gfoVertical);
  EXPECT_EQ(b.Opacity(), 1.0f);

  // Anything else: only the change notice.
  c.n = 0;
  TFont font;
  b.Assign(font);
  EXPECT_EQ(c.n, 1);
  EXPECT_EQ(b.Color(), 0x445566);
}

TEST(VgGraphicsValues, FontAndSavedState) {
  TVgGraphicsFont font;
  EXPECT_EQ(font.Height(), -11);
  Counter c;
  font.OnChanged = c.Event();
  font.SetName("Arial");
  EXPECT_EQ(c.n, 1);
  font.BeginUpdate();
  font.SetHeight(-20);
  font.SetStyle(fsBold);
  font.EndUpdate();
  EXPECT_EQ(c.n, 2);
  TVgGraphicsFont other;
  other.OnChanged = c.Event();
  other.AssignSource(font);
  EXPECT_EQ(c.n, 3);
  EXPECT_EQ(other.Name(), "Arial");

  TVgGraphicsSaveState state;
  EXPECT_EQ(state.Fill().Kind(), gfkSolid);
  EXPECT_EQ(state.Fill().Color(), 0xFFFFFF);
  EXPECT_EQ(state.Fill().ColorTo(), 0x808080);
  EXPECT_EQ(state.Fill().ColorMirror(), -1);
  EXPECT_EQ(state.Stroke().Color(), 0xC0C0C0);
  state.SetFont(font);
  EXPECT_EQ(state.Font().Height(), font.Height());
  EXPECT_EQ(ModifyRect({1, 2, 3, 4}, gcrmExpandAll).Right, 3.0f);
}

// The listed operations are virtual: a derived class's own version is reached through the base.
class TLoggingFill : public TVgGraphicsFill {
 public:
  std::string Log;
  void BeginUpdate() override { Log += "B"; }
  void EndUpdate() override { Log += "E"; }
  void ClearGradientItems() override { Log += "C"; }
  TVgGraphicsFillGradientItem* AddGradientItem(TColor, float, float) override {
    Log += "A";
    return nullptr;
  }
};
class TLoggingStroke : public TVgGraphicsStroke {
 public:
  std::string Log;
  void BeginUpdate() override { Log += "B"; }
  void EndUpdate() override { Log += "E"; }
};
class TLoggingFont : public TVgGraphicsFont {
 public:
  std::string Log;
  void AssignSource(const TPersistent&) override { Log += "S"; }
  void BeginUpdate() override { Log += "B"; }
  void EndUpdate() override { Log += "E"; }
};

TEST(VgGraphicsValues, ListedOperationsAreReachedThroughTheBase) {
  TLoggingFill fill;
  TVgGraphicsFill& f = fill;
  f.BeginUpdate();
  f.EndUpdate();
  f.ClearGradientItems();
  EXPECT_EQ(f.AddGradientItem(0, 0, 1), nullptr);
  EXPECT_EQ(fill.Log, "BECA");
  EXPECT_EQ(fill.GradientItems().Count(), 0);

  TLoggingStroke stroke;
  TVgGraphicsStroke& s = stroke;
  s.BeginUpdate();
  s.EndUpdate();
  EXPECT_EQ(stroke.Log, "BE");

  TLoggingFont font;
  TVgGraphicsFont& t = font;
  const TVgGraphicsFont other;
  t.AssignSource(other);
  t.BeginUpdate();
  t.EndUpdate();
  EXPECT_EQ(font.Log, "SBE");
}

// The stops are a collection: saved as an array of stops with their colour, opacity and position, and loaded
// back; the fill and the stroke write their unbound change event as null.
TEST(VgGraphicsValues, StopsAndTheChangeEventInJson) {
  TGraphicsLibraryScope library;
  TVgGraphicsFill fill(gfkGradient, 0x0000FF, 0x00FF00);
  fill.SetGradientMode(gfgmCollection);
  fill.AddGradientItem(0xFF0000, 0.25f, 0.5f);
  fill.AddGradientItem(0x00FFFF, 1.0f, 1.0f);
  fill.OnChanged = [](TObject*) {};  // a plain handler is no published method: still null

  const std::string stops = ObjectToJSON(&fill.GradientItems());
  EXPECT_EQ(stops.front(), '[') << stops;
  EXPECT_EQ(stops.back(), ']') << stops;
  EXPECT_NE(stops.find("\"Color\":\"#0000FF\""), std::string::npos) << stops;  // 0xFF0000 has blue in its top byte
  EXPECT_NE(stops.find("\"Opacity\":0.5"), std::string::npos) << stops;
  EXPECT_NE(stops.find("\"Position\":0.25"), std::string::npos) << stops;

  TVgGraphicsFill loaded;
  int changes = 0;
  loaded.OnChanged = [&](TObject*) { ++changes; };
  ObjectFromJSON(&loaded.GradientItems(), stops);
  ASSERT_EQ(loaded.GradientItems().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TVgGraphicsFillGradientItem* a = fill.GradientItems().Items(i);
    const TVgGraphicsFillGradientItem* b = loaded.GradientItems().Items(i);
    EXPECT_EQ(b->Color(), a->Color()) << i;
    EXPECT_EQ(b->Opacity(), a->Opacity()) << i;
    EXPECT_EQ(b->Position(), a->Position()) << i;
    EXPECT_EQ(b->Collection(), &loaded.GradientItems());
  }
  // The loaded stops belong to the new fill: changing one is a change of that fill.
  changes = 0;
  loaded.GradientItems().Items(0)->SetPosition(0.5f);
  EXPECT_EQ(changes, 1);

  const std::string text = ObjectToJSON(&fill);
  EXPECT_NE(text.find("\"OnChanged\":null"), std::string::npos) << text;
  TVgGraphicsFill back;
  ObjectFromJSON(&back, text);
  EXPECT_EQ(back.Kind(), gfkGradient);
  EXPECT_EQ(back.Color(), 0x0000FF);
  EXPECT_EQ(back.ColorTo(), 0x00FF00);

  TVgGraphicsStroke stroke(gskDash, 0x123456);
  EXPECT_NE(ObjectToJSON(&stroke).find("\"OnChanged\":null"), std::string::npos) << ObjectToJSON(&stroke);
}

TEST(VgGraphicsValues, RegisteredForThePersistence) {
  InitGraphicsLibrary();
  const TVgClassInfo* fill = FindVgClass("TVgGraphicsFill");
  ASSERT_NE(fill, nullptr);
  TVgGraphicsFill f;
  EXPECT_EQ(f.ClassType(), fill);
  ASSERT_NE(FindVgClass("TVgGraphicsStroke"), nullptr);
  ASSERT_NE(FindVgClass("TVgGraphicsFont"), nullptr);
  FinalizeGraphicsLibrary();
}

}  // namespace
}  // namespace tidewell
