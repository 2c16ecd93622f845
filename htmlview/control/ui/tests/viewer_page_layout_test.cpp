// Pages as authors write them, in the viewer itself with its real painting at the message-information window's
// size: a percentage height in the body, boxes positioned in the view and with the page, the pointer over an
// image input. The pictures of the surface go to $TW_GRAB_DIR to be looked at.

#include <QTest>

#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/ui/tests/painted_document.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace viewer_page_layout_test {
namespace {

class ViewerPageLayout : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    viewer->SetDocumentPainter(MakeDocumentPainter());
  }
  // The surface as shown, also written to `name` for a person to look at.
  QImage Grab(const std::string& name) {
    const QImage img = Shot().convertToFormat(QImage::Format_RGB32);
    img.save(QString::fromStdString(dir.GrabPath(name).string()));
    return img;
  }
  // The view the page was laid out in (the surface less its frame).
  QSize View() const { return {viewer->Document().FViewWidth, viewer->Document().FViewHeight}; }
  tidewell::test::TempDir dir;
};

// Half the view's height, and the paragraph after it below.
TEST_F(ViewerPageLayout, APercentageHeightInTheBodyIsOfTheView) {
  LoadPage(
      u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"height:50%;background-color:#00ff00\">x</div>"
      u"<p>next</p></body></html>");
  ASSERT_FALSE(viewer->VScrollBar()->isVisible());
  const QImage img = Grab("percentage_height.png");
  const QSize view = View();
  EXPECT_EQ(ColourBounds(img, qRgb(0, 255, 0)), QRect(0, 0, view.width(), view.height() / 2));
  const QPoint next = PointOf(PosOf(u"next"));
  EXPECT_GT(next.y(), view.height() / 2);
}

// A long page with a box fixed to the view's bottom right and a box placed absolute from the left with no
// width: the fixed box stays where it is however far the page is scrolled and makes the page no longer; the
// absolute one ends at the view's right edge (no horizontal bar) and scrolls with the page.
TEST_F(ViewerPageLayout, PositionedBoxesStayInTheView) {
  std::u16string rows = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < 60; ++i) rows += u"<div>Row " + U16(std::to_string(i)) + u" of the page</div>";
  const std::u16string boxes =
      u"<div style=\"position:fixed;right:10px;bottom:10px;width:40px;height:20px;background:#ff0000\"></div>"
      u"<div style=\"position:absolute;left:100px;top:5px;background:#0000ff;color:#ffffff\">absolute box</div>";
  LoadPage(rows + u"</body></html>");
  const int plainHeight = viewer->MaxVertical();
  LoadPage(rows + boxes + u"</body></html>");
  EXPECT_EQ(viewer->MaxVertical(), plainHeight);
  ASSERT_TRUE(viewer->VScrollBar()->isVisible());
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
  const QSize view = View();
  const QImage top = Grab("positioned_top.png");
  const QRect fixed(view.width() - 50, view.height() - 30, 40, 20);
  EXPECT_EQ(ColourBounds(top, qRgb(255, 0, 0)), fixed);
  const QRect absolute = ColourBounds(top, qRgb(0, 0, 255));
  EXPECT_EQ(absolute.left(), 100);
  EXPECT_EQ(absolute.top(), 5);
  EXPECT_EQ(absolute.right(), view.width() - 1);
  viewer->SetVScrollBarPosition(120);
  const QImage scrolled = Grab("positioned_scrolled.png");
  EXPECT_EQ(ColourBounds(scrolled, qRgb(255, 0, 0)), fixed);
  EXPECT_TRUE(ColourBounds(scrolled, qRgb(0, 0, 255)).isEmpty());
}

// A box placed absolute moves with the page when it is scrolled sideways, as the text around it does.
TEST_F(ViewerPageLayout, AnAbsoluteBoxScrollsSidewaysWithThePage) {
  LoadPage(
      u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"width:1500px\">wide</div>"
      u"<div style=\"position:absolute;left:100px;top:50px;width:60px;height:20px;background:#00ff00\"></div>"
      u"</body></html>");
  ASSERT_TRUE(viewer->HScrollBar()->isVisible());
  EXPECT_EQ(ColourBounds(Shot().convertToFormat(QImage::Format_RGB32), qRgb(0, 255, 0)), QRect(100, 50, 60, 20));
  viewer->SetHScrollBarPosition(80);
  EXPECT_EQ(ColourBounds(Grab("absolute_scrolled_sideways.png"), qRgb(0, 255, 0)), QRect(20, 50, 60, 20));
}

// A page wider than the view gets a horizontal bar under it: a box fixed to the view's bottom stands above
// the bar, and a height taken of the view is of what the bar leaves.
TEST_F(ViewerPageLayout, ABoxFixedAtTheBottomStandsAboveTheHorizontalBar) {
  LoadPage(
      u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"width:1500px;height:50%;"
      u"background:#00ff00\">wide</div><div style=\"position:fixed;left:10px;bottom:10px;width:40px;height:20px;"
      u"background:#ff0000\"></div></body></html>");
  ASSERT_TRUE(viewer->HScrollBar()->isVisible());
  ASSERT_FALSE(viewer->VScrollBar()->isVisible());
  const QImage img = Grab("fixed_above_horizontal_bar.png");
  const int surface = viewer->PaintPanel()->height();
  EXPECT_EQ(ColourBounds(img, qRgb(255, 0, 0)), QRect(10, surface - 30, 40, 20));
  EXPECT_EQ(ColourBounds(img, qRgb(0, 255, 0)).height(), surface / 2);
}

// Over an image input the pointer is the hand, as over a link; over a plain picture it is not.
TEST_F(ViewerPageLayout, TheHandPointsAtAnImageInput) {
  LoadPage(
      u"<!DOCTYPE HTML><html><body><form action=a><input type=image name=pt width=40 height=30 "
      u"src=none.png></form><p><img width=40 height=30 src=none.png></p></body></html>");
  Grab("image_input.png");
  TDocumentForms& forms = *viewer->Document().Forms;
  ASSERT_EQ(forms.ImageControls.size(), 1u);
  const TImageObj* input = static_cast<TImageFormControlObj*>(forms.ImageControls[0].get())->MyImage;
  ASSERT_NE(input, nullptr);
  QTest::mouseMove(viewer->PaintPanel(), QPoint(input->DrawXX + 10, input->DrawYY + 10));
  EXPECT_EQ(viewer->PaintPanel()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(viewer->PaintPanel(), QPoint(input->DrawXX + 10, input->DrawYY + 60));
  EXPECT_NE(viewer->PaintPanel()->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace viewer_page_layout_test
}  // namespace tidewell::htmlview::test
