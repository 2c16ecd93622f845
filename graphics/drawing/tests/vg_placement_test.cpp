// Placing a picture in a box: sizes under the aspect, stretch and cropping flags, the centred rectangle
// (offsets rounded half to even) and the point tests of the drawing API.

#include <gtest/gtest.h>

#include <memory>

#include "graphics/drawing/vg_placement.h"
#include "graphics/pictures/svg_picture.h"

namespace tidewell {
namespace {

// A picture of a fixed size; nothing is drawn here.
class SizedGraphic : public TGraphic {
 public:
  SizedGraphic(int w, int h) : FW(w), FH(h) {}
  void Draw(ICanvas&, const TRect&) override {}
  bool Empty() const override { return false; }
  int Width() const override { return FW; }
  int Height() const override { return FH; }
  void LoadFromStream(std::istream&) override {}
  void SaveToStream(std::ostream&) const override {}

 private:
  int FW, FH;
};

TEST(VgPlacement, AspectSizes) {
  struct Case {
    float ow, oh, nw, nh;
    bool aspect, stretch;
    float w, h;
  };
  const Case cases[] = {
      {50, 25, 200, 200, true, false, 50, 25},    // smaller than the box: kept
      {50, 25, 200, 200, true, true, 200, 100},   // stretched with its aspect
      {400, 100, 200, 200, true, false, 200, 50}, // larger: fitted
      {100, 400, 200, 200, true, false, 50, 200},
      {0, 25, 200, 200, true, true, 0, 0},        // degenerate sizes
      {50, 25, 200, 0, true, false, 0, 0},
      {50, 25, 200, 300, false, true, 200, 300},  // stretched without aspect
      {50, 25, 20, 30, false, false, 50, 25},     // neither: own size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ow << "x" << c.oh << " in " << c.nw << "x" << c.nh);
    float w = -1, h = -1;
    GetAspectSize(w, h, c.ow, c.oh, c.nw, c.nh, c.aspect, c.stretch, false);
    EXPECT_FLOAT_EQ(w, c.w);
    EXPECT_FLOAT_EQ(h, c.h);
    GetAspectSize(w, h, c.ow, c.oh, c.nw, c.nh, c.aspect, c.stretch, true);  // cropping keeps the size
    EXPECT_FLOAT_EQ(w, c.w);
  }
}

TEST(VgPlacement, DrawRectangleCentredWithHalvesToEven) {
  TVgBitmap pic;
  pic.SetGraphic(std::make_unique<SizedGraphic>(10, 10));
  EXPECT_EQ(GetBitmapDrawRectangle(TRectF{0, 0, 31, 31}, &pic, false, false, true, false), (TRectF{10, 10, 20, 20}));
  EXPECT_EQ(GetBitmapDrawRectangle(TRectF{0, 0, 33, 33}, &pic, false, false, true, false), (TRectF{12, 12, 22, 22}));
  EXPECT_EQ(GetBitmapDrawRectangle(TRectF{5, 5, 31, 31}, &pic, false, false, false, false), (TRectF{5, 5, 15, 15}));
  // Cropping centres too, and a picture larger than the box overhangs it.
  EXPECT_EQ(GetBitmapDrawRectangle(TRectF{0, 0, 4, 4}, &pic, false, false, false, true), (TRectF{-3, -3, 7, 7}));
  EXPECT_EQ(GetBitmapDrawRectangle(TRect{0, 0, 40, 20}, &pic, true, true, true, false), (TRect{10, 0, 30, 20}));
  EXPECT_EQ(GetBitmapDrawRectangle(TRectF{0, 0, 31, 31}, nullptr, true, true, true, true), (TRectF{}));
}

TEST(VgPlacement, PointTests) {
  const TRectF r{0, 0, 10, 10};
  EXPECT_TRUE(PointInRect({0, 0}, r));
  EXPECT_TRUE(PointInRect({9.99f, 9.99f}, r));
  EXPECT_FALSE(PointInRect({10, 5}, r));
  EXPECT_FALSE(PointInRect({5, 10}, r));
  EXPECT_FALSE(PointInCircle({0, 0}, {0, 0}, 0));
  EXPECT_FALSE(PointInCircle({0, 0}, {0, 0}, -1));
  EXPECT_TRUE(PointInCircle({3, 4}, {0, 0}, 5));
  EXPECT_FALSE(PointInCircle({3, 4.01f}, {0, 0}, 5));
}

}  // namespace
}  // namespace tidewell
