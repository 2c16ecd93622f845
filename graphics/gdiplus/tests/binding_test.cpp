// Binding, start-up and the base of the wrapper set that the drawing contexts use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gdiplus/gdiplus_binding.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::gdiplus {
namespace {

// A stand-in for a cached generic object that notes when it goes.
struct Noted : TGdiplusBase {
  Noted(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Noted() override { log_->push_back(name_ + (GdiplusStarted() ? " while started" : " after shut-down")); }
  std::vector<std::string>* log_;
  std::string name_;
};

class Binding : public ::testing::Test {
 protected:
  Binding() { tidewell::test::QtTestApp(); }
  ~Binding() override { DoneGdiplusBinding(); }
};

TEST_F(Binding, StatesRunUnboundBoundStartedAndBack) {
  EXPECT_FALSE(GdiplusBound());
  EXPECT_FALSE(GdiplusStarted());
  // Starting an unbound layer does nothing.
  StartGdiplus();
  EXPECT_FALSE(GdiplusStarted());
  EXPECT_EQ(GdiplusStartupToken(), 0u);

  BindGdiplusEntryPoints();
  EXPECT_TRUE(GdiplusBound());
  EXPECT_FALSE(GdiplusStarted());
  StartGdiplus();
  EXPECT_TRUE(GdiplusStarted());
  EXPECT_NE(GdiplusStartupToken(), 0u);

  ShutdownGdiplus();
  EXPECT_FALSE(GdiplusStarted());
  EXPECT_TRUE(GdiplusBound());
  UnbindGdiplusEntryPoints();
  UnbindGdiplusEntryPoints();  // twice is harmless
  EXPECT_FALSE(GdiplusBound());
}

TEST_F(Binding, FlatLayerAndWrappersBeforeStartReportNotInitialized) {
  GpPath* path = nullptr;
  EXPECT_EQ(GdipCreatePath(FillModeAlternate, &path), GdiplusNotInitialized);
  EXPECT_EQ(path, nullptr);
  // A wrapper of this set while the layer is unbound: recorded, nothing called.
  EXPECT_EQ(CallBound(GdipCreatePath, FillModeAlternate, &path), GdiplusNotInitialized);
  InitGdiplusBinding();
  EXPECT_EQ(CallBound(GdipCreatePath, FillModeAlternate, &path), Ok);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(GdipDeletePath(path), Ok);
}

TEST_F(Binding, LayerStartsCountSoEachStarterShutsDownItsOwn) {
  InitGdiplusBinding();
  std::uintptr_t second = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
  ShutdownGdiplus();
  EXPECT_TRUE(GdiplusStarted());  // the second starter still holds it
  GdiplusShutdown(second);
  EXPECT_FALSE(GdiplusStarted());
  input.GdiplusVersion = 2;
  EXPECT_EQ(GdiplusStartup(&second, &input, nullptr), UnsupportedGdiplusVersion);
}

TEST_F(Binding, GenericObjectsAreFreedInOrderWhileTheLayerStillRuns) {
  InitGdiplusBinding();
  std::vector<std::string> log;
  GenericObjects& g = GdiplusGenericObjects();
  g.Default = new Noted(&log, "default");
  g.SansSerif = new Noted(&log, "sans");
  g.Typographic = new Noted(&log, "typographic");
  g.Monospace = new Noted(&log, "mono");
  DoneGdiplusBinding();
  EXPECT_EQ(log, (std::vector<std::string>{"sans while started", "mono while started", "typographic while started",
                                           "default while started"}));
  EXPECT_EQ(g.SansSerif, nullptr);
  EXPECT_EQ(g.Default, nullptr);
  EXPECT_FALSE(GdiplusBound());
}

TEST(Values, ColoursPointsRectangles) {
  EXPECT_EQ(NewGPColor(255, 1, 2, 3), 0xFF010203u);
  EXPECT_EQ(NewGPColor(0, 255, 255, 255), 0x00FFFFFFu);
  const TGPPointF p = NewGPPointF(1.5f, -2);
  EXPECT_EQ(p.X, 1.5f);
  EXPECT_EQ(p.Y, -2.0f);
  const TGPRectF r = NewGPRectF(1, 2, 3, 4);
  EXPECT_EQ(r.X + r.Y + r.Width + r.Height, 10.0f);
  // The values that stored settings and callers pass as integers.
  EXPECT_EQ(HatchStyleTotal, 53);
  EXPECT_EQ(PropertyNotSupported, 20);
  EXPECT_EQ(LineJoinMiterClipped, 3);
  EXPECT_EQ(Rotate270FlipX, 7);
  EXPECT_EQ(ColorAdjustTypeAny, 6);
}

TEST(Values, FreshPathDataHoldsNothing) {
  TPathData d;
  EXPECT_EQ(d.Count, 0);
  EXPECT_EQ(d.Points, nullptr);
  EXPECT_EQ(d.Types, nullptr);
  d.Release();  // releasing nothing is fine
  EXPECT_EQ(d.Count, 0);
}

}  // namespace
}  // namespace tidewell::gdiplus
