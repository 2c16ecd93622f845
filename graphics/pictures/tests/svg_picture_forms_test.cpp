// The members of the SVG graphic, the scaled-bitmap collection and the picture and rectangle helpers that the
// other picture tests do not reach: copying into another graphic, the file name, clearing, the stream probe,
// each way of adding a scaled bitmap, and the small conversions.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "graphics/graphics_init.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace svg_picture_forms_test {

const std::string kWide = "<svg viewBox=\"0 0 24 16\"><rect/></svg>";
const std::string kTall = "<svg viewBox=\"0 0 10 30\"><rect/><rect/></svg>";

class SvgPictureForms : public ::testing::Test {
 protected:
  TGraphicsLibraryScope lib_;
  test::UseFakeSVGImport fake_;
  test::TempDir dir_;
};

std::unique_ptr<TVgSVGGraphic> Loaded(const std::string& AText) {
  auto g = std::make_unique<TVgSVGGraphic>();
  std::istringstream in(AText);
  g->LoadFromStream(in);
  return g;
}

std::string Saved(const TGraphic& AGraphic) {
  std::ostringstream out;
  AGraphic.SaveToStream(out);
  return out.str();
}

TEST_F(SvgPictureForms, CopyingClearingAndTheFileName) {
  auto wide = Loaded(kWide);
  // AssignTo hands the copy to another SVG graphic and leaves anything else alone.
  TVgSVGGraphic copy;
  wide->AssignTo(copy);
  EXPECT_EQ(Saved(copy), kWide);
  EXPECT_EQ(copy.Width(), 24);
  TVgBitmap unrelated;
  wide->AssignTo(unrelated);
  EXPECT_EQ(unrelated.Graphic(), nullptr);

  // Setting another file name loads that file; the same name again loads nothing.
  const auto file = dir_.Write("tall.svg", kTall);
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };
  copy.SetFileName(file.string());
  EXPECT_EQ(copy.FileName(), file.string());
  EXPECT_EQ(copy.Height(), 30);
  EXPECT_EQ(changes, 1);
  copy.SetFileName(file.string());
  EXPECT_EQ(changes, 1);
  // Saved to a file as loaded, and read back by a picture chosen by the extension.
  copy.SaveToFile(dir_ / "again.svg");
  EXPECT_EQ(test::TempDir::Read(dir_ / "again.svg"), kTall);
  TVgBitmap picture;
  picture.LoadFromFile(dir_ / "again.svg");
  ASSERT_TRUE(picture.HasSVG());
  EXPECT_EQ(picture.SVG()->ElementCount(), 3);

  // Clearing empties the picture, its name and its bytes: nothing comes back on saving or copying.
  copy.Clear();
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(copy.Empty());
  EXPECT_FALSE(copy.HasSVG());
  EXPECT_EQ(copy.FileName(), "");
  EXPECT_EQ(Saved(copy), "");
  TVgSVGGraphic fromCleared;
  fromCleared.Assign(copy);
  EXPECT_TRUE(fromCleared.Empty());
  EXPECT_EQ(unrelated.SVG(), nullptr);
}

TEST_F(SvgPictureForms, AnEmptyDataPropertyEmptiesALoadedPicture) {
  auto g = Loaded(kWide);
  ASSERT_TRUE(g->HasSVG());
  std::istringstream none(std::string("\x00\x00\x00\x00", 4));
  g->ReadData(none);
  EXPECT_TRUE(g->Empty());
  EXPECT_EQ(g->Bytes(), "");
}

TEST_F(SvgPictureForms, OnlyStreamsWithoutARasterSignatureAreOfferedToSvg) {
  std::istringstream png(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  EXPECT_FALSE(TVgSVGBitmap::CanLoadFromStream(png));
  std::istringstream svg(kWide);
  EXPECT_TRUE(TVgSVGBitmap::CanLoadFromStream(svg));
}

TEST_F(SvgPictureForms, EveryWayOfAddingAScaledBitmap) {
  TVgBitmap owner;
  TVgScaledBitmaps list(&owner);
  EXPECT_EQ(list.Owner(), &owner);
  int changes = 0;
  list.OnChangeEvent = [&](TObject*) { ++changes; };

  auto wide = Loaded(kWide);
  TVgBitmap widePicture;
  widePicture.SetGraphic(wide.get());
  TVgScaledBitmap* a = list.AddBitmap(widePicture, 1);
  TVgScaledBitmap* b = list.AddDrawBitmap(*wide, 1.25f);
  TVgScaledBitmap* c = list.AddBitmapFromFile(dir_.Write("tall.svg", kTall), 1.5f);
  static const std::string resource = kTall;
  test::ScopedResource named("SVGFORMSTALL", {reinterpret_cast<const uint8_t*>(resource.data()), resource.size()});
  TVgScaledBitmap* d = list.AddBitmapFromResource("SVGFORMSTALL", 2);
  TVgScaledBitmap* e = list.AddBitmapName("logo", 3);
  TVgScaledBitmap* missing = list.AddBitmapFromResource("NOSUCHRESOURCE", 4);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(a->Bitmap()->Width(), 24);
  EXPECT_EQ(b->Bitmap()->Width(), 24);
  EXPECT_EQ(b->Scale(), 1.25f);
  EXPECT_EQ(c->Bitmap()->Height(), 30);
  EXPECT_EQ(d->Bitmap()->Height(), 30);
  EXPECT_TRUE(e->Bitmap()->IsEmptyPicture());
  EXPECT_EQ(e->BitmapName(), "logo");
  EXPECT_TRUE(missing->Bitmap()->IsEmptyPicture());
  EXPECT_EQ(list.GetBitmapByScale(1.5f), c->Bitmap());
  EXPECT_GE(changes, 6);

  // An item's name and scale report through the collection; Assign copies picture, name and scale; writing
  // an item by position does the same.
  changes = 0;
  e->SetBitmapName("mark");
  e->SetScale(3.5f);
  e->SetScale(3.5f);
  EXPECT_EQ(changes, 2);
  TVgScaledBitmap lone;
  lone.Assign(*c);
  EXPECT_EQ(lone.Scale(), 1.5f);
  EXPECT_EQ(lone.Bitmap()->Height(), 30);
  list.SetItem(0, *e);
  EXPECT_EQ(list.Item(0)->BitmapName(), "mark");
  EXPECT_EQ(list.Item(0)->Scale(), 3.5f);
  EXPECT_TRUE(list.Item(0)->Bitmap()->IsEmptyPicture());
  // Giving an item its own bitmap changes nothing; another one is copied in.
  d->SetBitmap(d->Bitmap());
  d->SetBitmap(&widePicture);
  EXPECT_EQ(d->Bitmap()->Width(), 24);
}

TEST_F(SvgPictureForms, PictureHelpers) {
  EXPECT_TRUE(IsBitmapEmpty(nullptr));
  TVgBitmap picture;
  EXPECT_TRUE(IsBitmapEmpty(&picture));
  EXPECT_EQ(GetPictureGraphic(nullptr), nullptr);
  EXPECT_EQ(GetPictureGraphic(&picture), nullptr);
  TVgSVGGraphic empty;
  picture.SetGraphic(&empty);
  EXPECT_TRUE(IsBitmapEmpty(&picture));
  EXPECT_NE(GetPictureGraphic(&picture), nullptr);

  static const std::string resource = kWide;
  test::ScopedResource named("SVGFORMSWIDE", {reinterpret_cast<const uint8_t*>(resource.data()), resource.size()});
  const auto fromResource = BitmapFromResource("SVGFORMSWIDE");
  EXPECT_EQ(fromResource->Width(), 24);
  EXPECT_TRUE(BitmapFromResource("NOSUCHRESOURCE")->IsEmptyPicture());
  TVgBitmap kept;
  LoadBitmapFromResource(kept, "SVGFORMSWIDE");
  EXPECT_FALSE(IsBitmapEmpty(&kept));
  LoadBitmapFromResource(kept, "NOSUCHRESOURCE");  // a missing resource leaves the picture as it was
  EXPECT_EQ(kept.Width(), 24);
  LoadBitmapFromFileOrURL(kept, dir_.Write("tall.svg", kTall).string());
  EXPECT_EQ(kept.Height(), 30);
}

TEST(RectangleForms, MovesSizesAndConversions) {
  EXPECT_EQ(OffsetRectF({1, 2, 3, 4}, 10, 20), (TRectF{11, 22, 13, 24}));
  EXPECT_EQ(InflateRectF({1, 2, 3, 4}, 1, 2), (TRectF{0, 0, 4, 6}));
  EXPECT_EQ(RectWidthF({1, 2, 4, 8}), 3);
  EXPECT_EQ(RectHeightF({1, 2, 4, 8}), 6);
  EXPECT_TRUE(IsRectEmptyF({1, 1, 1, 5}));
  EXPECT_TRUE(IsRectEmptyF({1, 5, 4, 5}));
  EXPECT_FALSE(IsRectEmptyF({1, 1, 2, 2}));
  EXPECT_EQ(FitRectF({0, 0, 100, 50}, {0, 0, 50, 50}), (TRectF{0, 12, 50, 37}));
  EXPECT_EQ(RectToRectF({1, 2, 3, 4}), (TRectF{1, 2, 3, 4}));
  const TPoint p = PointToPointF({1.5f, 2.5f});  // halves to even
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 2);
  const TSize s = SizeFToSize({3.5f, 4.5f});
  EXPECT_EQ(s.cx, 4);
  EXPECT_EQ(s.cy, 4);
}

}  // namespace svg_picture_forms_test
}  // namespace tidewell
