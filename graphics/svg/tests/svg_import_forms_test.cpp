// The importer's and the element's members that the importer tests do not reach: a fresh element's values and
// presence tests, its lists made on first use, the importer's overrides before any load, and loading and
// saving through streams and files.

#include <gtest/gtest.h>

#include <sstream>

#include "graphics/graphics_init.h"
#include "graphics/svg/svg_import.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace svg_import_forms_test {

TEST(SvgImportForms, AFreshElement) {
  TVgGraphicsSVGElement e;
  EXPECT_EQ(e.Type(), etContainer);
  for (const std::string* text : {&e.FillColorValue(), &e.StrokeColorValue(), &e.StrokeWidthValue(), &e.OpacityValue(),
                                  &e.OffsetValue(), &e.StopColorValue(), &e.StopOpacityValue(),
                                  &e.PreserveAspectRatioValue(), &e.FillOpacityValue(), &e.StrokeOpacityValue()})
    EXPECT_EQ(*text, "default");
  EXPECT_EQ(e.FontSizeValue(), "");
  EXPECT_EQ(e.DisplayValue(), "");
  for (float one : {e.FillOpacity(), e.StrokeOpacity(), e.StrokeWidth(), e.Opacity(), e.StopOpacity()})
    EXPECT_EQ(one, 1.0f);
  for (float zero : {e.X(), e.Y(), e.Width(), e.Height(), e.Rx(), e.Ry(), e.Offset(), e.FontSize(), e.FR(), e.CX(),
                     e.CY(), e.FX(), e.FY()})
    EXPECT_EQ(zero, 0.0f);
  EXPECT_EQ(e.FillColor(), 0);
  EXPECT_EQ(e.StrokeColor(), 0);
  EXPECT_EQ(e.StopColor(), 0);
  EXPECT_EQ(e.PreserveAspectRatio(), parOther);
  EXPECT_TRUE(MatrixIsEmpty(e.Matrix()));
  EXPECT_TRUE(MatrixIsEmpty(e.GradientMatrix()));
  EXPECT_FALSE(e.HasMatrix());
  EXPECT_FALSE(e.HasCX());
  EXPECT_FALSE(e.HasCY());
  EXPECT_EQ(e.Parent(), nullptr);
  EXPECT_EQ(e.ClassRef(), nullptr);
  EXPECT_EQ(e.HRefRef(), nullptr);
  EXPECT_EQ(e.PatternRef(), nullptr);
  EXPECT_EQ(e.ClipPathRef(), nullptr);
  EXPECT_EQ(e.FontStyle(), 0);

  // Presence: "default" (and for paints "none" and "transparent") is absence; an empty font size is present.
  EXPECT_FALSE(e.HasFillColor());
  EXPECT_FALSE(e.HasStrokeColor());
  EXPECT_FALSE(e.HasStopColor());
  EXPECT_FALSE(e.HasStrokeWidth());
  EXPECT_FALSE(e.HasOpacity());
  EXPECT_FALSE(e.HasOffset());
  EXPECT_FALSE(e.HasStopOpacity());
  EXPECT_FALSE(e.HasFillOpacity());
  EXPECT_FALSE(e.HasStrokeOpacity());
  EXPECT_FALSE(e.HasPreserveAspectRatio());
  EXPECT_TRUE(e.HasFontSize());
  e.SetFillColorValue("transparent");
  EXPECT_FALSE(e.HasFillColor());
  e.SetStrokeColorValue("none");
  EXPECT_FALSE(e.HasStrokeColor());
  e.SetStopColorValue("red");
  EXPECT_TRUE(e.HasStopColor());

  // Lists and the picture are made on first use.
  EXPECT_FALSE(e.HasPaths());
  EXPECT_FALSE(e.HasElements());
  EXPECT_FALSE(e.HasBitmap());
  EXPECT_FALSE(e.HasActivePath());
  EXPECT_EQ(e.ActivePath(), nullptr);
  e.Paths().push_back(std::make_unique<TVgGraphicsPath>());
  e.Paths().push_back(std::make_unique<TVgGraphicsPath>());
  EXPECT_TRUE(e.HasPaths());
  EXPECT_EQ(e.ActivePath(), e.Paths()[1].get());
  EXPECT_TRUE(e.HasActivePath());
  e.Elements();
  EXPECT_TRUE(e.HasElements());
  e.Bitmap();
  EXPECT_TRUE(e.HasBitmap());
  e.ClearBitmap();
  EXPECT_FALSE(e.HasBitmap());
}

TEST(SvgImportForms, TheImporterBeforeAndAfterALoad) {
  TGraphicsLibraryScope library;
  TVgGraphicsSVGImport svg;
  EXPECT_EQ(svg.RotationAngle(), 0);
  EXPECT_FALSE(svg.GrayScale());
  EXPECT_EQ(svg.CustomFillColor(), -1);
  EXPECT_EQ(svg.CustomStrokeColor(), -1);
  EXPECT_EQ(svg.TintColor(), -1);
  EXPECT_EQ(svg.CustomOpacity(), -1.0f);
  EXPECT_EQ(svg.Matrix(), MatrixIdentity());
  EXPECT_EQ(svg.TextMatrix(), MatrixIdentity());
  EXPECT_FALSE(svg.HasElements());
  EXPECT_EQ(svg.ElementCount(), 0);
  std::ostringstream nothing;
  svg.SaveToStream(nothing);
  EXPECT_EQ(nothing.str(), "");

  // A stream is read from its start, wherever it stands, a byte-order mark passed over.
  const std::string text =
      "\xEF\xBB\xBF<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
      "<rect width=\"1\" height=\"1\"/><circle r=\"2\"/></svg>";
  std::istringstream in(text);
  in.seekg(20);
  svg.LoadFromStream(in);
  EXPECT_EQ(svg.ElementCount(), 2);
  EXPECT_EQ(svg.ViewRect(), (TRectF{0, 0, 10, 10}));

  // Saved to a file and read back from it: the same picture.
  test::TempDir dir;
  svg.SaveToFile(dir / "saved.svg");
  TVgGraphicsSVGImport back;
  back.LoadFromFile(dir / "saved.svg");
  EXPECT_EQ(back.ElementCount(), 2);
  EXPECT_EQ(back.ElementList()[1]->Type(), etCircle);
  EXPECT_THROW(back.LoadFromFile(dir / "missing.svg"), EVgException);

  // Clearing forgets the elements, the lists, the document and the view.
  svg.SetMatrix(MatrixCreateScaling(2, 2));
  svg.Clear();
  EXPECT_EQ(svg.ElementCount(), 0);
  EXPECT_TRUE(svg.DefsList().empty());
  EXPECT_TRUE(svg.ElementClassList().empty());
  EXPECT_TRUE(svg.ElementPatternList().empty());
  EXPECT_TRUE(svg.ElementClipPathList().empty());
  EXPECT_EQ(svg.Matrix(), MatrixIdentity());
  EXPECT_EQ(svg.ViewRect(), TRectF{});
  std::ostringstream cleared;
  svg.SaveToStream(cleared);
  EXPECT_EQ(cleared.str(), "");
  // No renderer installed here: drawing and bitmaps do nothing.
  EXPECT_EQ(back.GenerateBitmap(10, 10), nullptr);
}

}  // namespace svg_import_forms_test
}  // namespace tidewell
