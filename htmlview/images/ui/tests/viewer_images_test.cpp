// Pictures in the viewer control on an offscreen window: the one-image page of a PNG stream, the error
// picture's sunken box, the alternative text, and GIF animation driven by the document's QTimer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QRect>
#include <QStyleFactory>
#include <filesystem>
#include <string>
#include <vector>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/html_section.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/forms/form_widget.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/tests/tree_nodes.h"
#include "htmlview/ui/qt_font_provider.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace {

void Collect(const TCellBasic& cell, std::vector<TImageObj*>& out) {
  for (TSectionBase* s : cell) {
    if (auto* b = dynamic_cast<TBlock*>(s); b && b->MyCell) Collect(*b->MyCell, out);
    if (auto* t = dynamic_cast<TSection*>(s))
      for (const auto& o : t->Images)
        if (auto* i = dynamic_cast<TImageObj*>(o.get())) out.push_back(i);
  }
}

class ViewerImages : public ::testing::Test {
 protected:
  ViewerImages() { ViewerApp(); }
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();
    viewer->resize(400, 300);
    viewer->SetDefBackground(0xFFFFFF);
    viewer->show();
    // The colour change reloads through a posted retext: let it run before the test loads its page.
    QApplication::processEvents();
  }
  TImageObj* FirstImage() {
    std::vector<TImageObj*> v;
    Collect(viewer->Document(), v);
    return v.empty() ? nullptr : v[0];
  }
  QImage Shot() { return viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  std::unique_ptr<TDocViewer> viewer;
};

TEST_F(ViewerImages, OneImagePageShowsThePictureFromTheStream) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 40));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&out, "PNG"));
  QBuffer stream(&png);
  stream.open(QIODevice::ReadOnly);
  viewer->LoadFromStream(&stream, u"picture.png", ImgType);
  TImageObj* img = FirstImage();
  ASSERT_NE(img, nullptr);
  ASSERT_NE(img->Image(), ErrorImage());
  EXPECT_EQ(img->GetClientWidth(), 40);
  const QImage shot = Shot();
  const ThtRect r = img->DrawRect;
  EXPECT_EQ(shot.pixel(r.Left + 20, r.Top + 15), qRgb(200, 30, 40));
  EXPECT_EQ(shot.pixel(r.Left + 41, r.Top + 15), qRgb(255, 255, 255));
  // The stream served only that load.
  viewer->LoadFromString(u"<img src=\"picture2.png\">");
  EXPECT_EQ(FirstImage()->Image(), ErrorImage());
}

TEST_F(ViewerImages, ErrorPictureInItsSunkenBoxAndTheAlternativeText) {
  viewer->LoadFromString(u"<img><br><img src=\"missing.png\" alt=\"Hello\">");
  std::vector<TImageObj*> images;
  Collect(viewer->Document(), images);
  ASSERT_EQ(images.size(), 2u);
  const QImage shot = Shot();
  shot.save(QString::fromStdString((std::filesystem::temp_directory_path() / "tw_viewer_images.png").string()));
  const ThtRect r = images[0]->DrawRect;
  EXPECT_EQ(r.Right - r.Left, 24);
  EXPECT_EQ(r.Bottom - r.Top, 24);
  const QRgb shadow = ToQColor(static_cast<TColor>(ThemedColorToRGB(static_cast<TColor>(clBtnShadow)))).rgb();
  EXPECT_EQ(shot.pixel(r.Left, r.Top + 10), shadow);
  EXPECT_EQ(shot.pixel(r.Left + 10, r.Top), shadow);
  // White page: the right and bottom sides are silver.
  EXPECT_EQ(shot.pixel(r.Right - 1, r.Top + 10), qRgb(0xC0, 0xC0, 0xC0));
  // The error picture 4 pixels inside: its opaque pixels as they are.
  const ThtPixmap& err = *ErrorImage()->Bitmap();
  const ThtMask& mask = *ErrorImage()->Mask();
  int same = 0, opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (!mask.Transparent(x, y)) {
        ++opaque;
        if (shot.pixel(r.Left + 4 + x, r.Top + 4 + y) == (err.Pixel(x, y) | 0xFF000000u)) ++same;
      }
  EXPECT_GT(opaque, 50);
  EXPECT_EQ(same, opaque);
  // The alternative text starts 24 pixels in: nothing drawn between the frame and there.
  const ThtRect a = images[1]->DrawRect;
  EXPECT_EQ(a.Right - a.Left, images[1]->AltWidth);
  int inked = 0, early = 0;
  for (int y = a.Top + 2; y < a.Bottom - 2; ++y)
    for (int x = a.Left + 2; x < a.Right - 2; ++x) {
      const bool ink = shot.pixel(x, y) != qRgb(255, 255, 255);
      if (!ink) continue;
      if (x < a.Left + 24)
        ++early;
      else
        ++inked;
    }
  EXPECT_GT(inked, 10);
  // Only the error picture may stand left of the text.
  EXPECT_LE(early, 16 * 16);
}

namespace viewer_images_test {

// A w x h PNG of one colour, written into the folder.
void WritePng(const tidewell::test::TempDir& dir, std::string_view name, QRgb colour, int w = 40, int h = 40) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(colour);
  const auto path = dir / name;
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

}  // namespace viewer_images_test

// Pages in two folders that both show "logo.png": the viewer keeps pictures from page to page, and each page
// shows its own folder's picture, in whichever order they are visited (its page background as well).
TEST_F(ViewerImages, EachPageShowsThePictureOfItsOwnFolder) {
  tidewell::test::TempDir dir;
  const QRgb red = qRgb(220, 20, 20), blue = qRgb(20, 20, 220);
  viewer_images_test::WritePng(dir, "a/logo.png", red);
  viewer_images_test::WritePng(dir, "b/logo.png", blue);
  viewer_images_test::WritePng(dir, "a/paper.png", red, 8, 8);
  viewer_images_test::WritePng(dir, "b/paper.png", blue, 8, 8);
  const std::string page = "<html><body style='margin:0' background='paper.png'><img src='logo.png'></body></html>";
  dir.Write("a/page.htm", page);
  dir.Write("b/page.htm", page);
  const struct {
    const char* folder;
    QRgb colour;
  } visits[] = {{"a", red}, {"b", blue}, {"a", red}};
  for (const auto& visit : visits) {
    viewer->LoadFromFile((dir / visit.folder / "page.htm").u16string());
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(10, 10), visit.colour) << "the picture on " << visit.folder << "/page.htm";
    EXPECT_EQ(shot.pixel(300, 200), visit.colour) << "the page background of " << visit.folder << "/page.htm";
  }
}

// A picture named by a file URL, in the forms a page may write it, is the local file.
TEST_F(ViewerImages, APictureNamedByAFileUrlIsTheLocalFile) {
  tidewell::test::TempDir dir;
  const QRgb green = qRgb(20, 200, 20);
  viewer_images_test::WritePng(dir, "pics/logo.png", green);
  const std::string path = (dir / "pics/logo.png").string();
  for (const std::string& src :
       {"file://" + path, "FILE://" + path, "file://localhost" + path, "File://LOCALHOST" + path, "file:" + path}) {
    dir.Write("page.htm", "<html><body style='margin:0'><img src='" + src + "'></body></html>");
    viewer->LoadFromFile((dir / "page.htm").u16string());
    EXPECT_EQ(Shot().pixel(10, 10), green) << src;
  }
}

TEST_F(ViewerImages, AnimationRunsOnTheViewersTimerOnlyWhileAPictureIsAnimated) {
  viewer->LoadFromString(u"<p>no pictures</p>");
  ThtDocument& doc = viewer->Document();
  ASSERT_NE(doc.Timer, nullptr);
  EXPECT_FALSE(doc.Timer->Enabled());
  EXPECT_EQ(doc.Timer->Interval(), 50);
  GifBuilder b(8, 8, 4);
  b.Netscape(0);
  for (int i = 0; i < 2; ++i) {
    b.Gce(1, 2);
    b.Frame(0, 0, 8, 8, std::vector<uint8_t>(64, static_cast<uint8_t>(1 + i)));
  }
  b.Trailer();
  QByteArray bytes(reinterpret_cast<const char*>(b.data.data()), static_cast<qsizetype>(b.data.size()));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  viewer->LoadFromStream(&stream, u"anim.gif", ImgType);
  TImageObj* img = FirstImage();
  auto* gif = dynamic_cast<ThtGifImage*>(img ? img->Image() : nullptr);
  ASSERT_NE(gif, nullptr);
  ASSERT_NE(doc.Timer, nullptr);
  EXPECT_TRUE(doc.Timer->Enabled());
  // Painted, the picture plays: its frame changes within a few seconds, and the interval becomes 40 ms.
  (void)Shot();
  // (A reload in between, as a retext, serves the picture from the cache to a new object: look it up each time.)
  EXPECT_TRUE(tidewell::test::WaitUntil(
      [&] {
        TImageObj* now = FirstImage();
        auto* g = dynamic_cast<ThtGifImage*>(now ? now->Image() : nullptr);
        return g && g->Gif().CurrentFrame() == 2;
      },
      5000));
  EXPECT_EQ(doc.Timer->Interval(), 40);
}

}  // namespace
// A page scrolled down: its pictures still answer the mouse where they are shown (a map area, a linked picture).
TEST_F(ViewerImages, PicturesAnswerTheMouseOnAScrolledPage) {
  viewer->LoadFromString(u"<html><body style='margin:0'><div style='height:500px'></div>"
                         u"<img usemap='#m' width=100 height=60><map name=m><area shape=rect coords='0,0,99,59' "
                         u"href='area.htm'></map><br>"
                         u"<a href='link.htm'><img width=100 height=60></a><div style='height:800px'></div></body></html>");
  (void)Shot();
  viewer->ScrollTo(450);
  QApplication::processEvents();
  (void)Shot();
  std::vector<TImageObj*> v;
  Collect(viewer->Document(), v);
  ASSERT_EQ(v.size(), 2u);
  const int yOff = viewer->Document().YOff;
  ASSERT_GT(yOff, 0);
  EXPECT_EQ(viewer->GetURL(50, v[0]->DrawRect.Top - yOff + 30).Url, u"area.htm");
  EXPECT_EQ(viewer->GetURL(50, v[1]->DrawRect.Top - yOff + 30).Url, u"link.htm");
}

// A host's picture handlers find the picture under the mouse on a page scrolled down, at the point inside it.
TEST_F(ViewerImages, ImageHandlersFindThePictureOnAScrolledPage) {
  viewer->LoadFromString(
      u"<html><body style='margin:0'><div style='height:500px'></div>"
      u"<img src='missing.png' width=100 height=60><div style='height:800px'></div></body></html>");
  TImageObj* over = nullptr;
  int overX = -1, overY = -1;
  viewer->OnImageOver = [&](TDocViewer*, TImageObj* image, Qt::KeyboardModifiers, int ix, int iy) {
    over = image;
    overX = ix;
    overY = iy;
  };
  (void)Shot();
  viewer->ScrollTo(450);
  QApplication::processEvents();
  (void)Shot();
  TImageObj* img = FirstImage();
  ASSERT_NE(img, nullptr);
  const int yOff = viewer->Document().YOff;
  ASSERT_GT(yOff, 0);
  viewer->PaintPanelMouseMove(Qt::NoButton, Qt::NoModifier, img->DrawRect.Left + 10, img->DrawRect.Top - yOff + 20);
  EXPECT_EQ(over, img);
  EXPECT_EQ(overX, 10);
  EXPECT_EQ(overY, 20);
}

// A bar or a panel given a width or height of 0 takes no room in its line, and its window shows nothing over
// the text after it: the page looks as it does without the element.
TEST_F(ViewerImages, ABarOfNoSizeShowsNoWindowOverTheText) {
  const auto page = [](const std::string& element) {
    const std::string html =
        "<html><body style='margin:0'><p style='margin:0'>Ab" + element + "cdefgh</p></body></html>";
    return std::u16string(html.begin(), html.end());
  };
  // The embedded controls of the page shown.
  const auto Controls = [&] {
    std::vector<TControlObj*> out;
    for (TSection* s : AllNodes<TSection>(viewer->Document(), true))
      for (const auto& o : s->Images)
        if (auto* c = dynamic_cast<TControlObj*>(o.get())) out.push_back(c);
    return out;
  };
  viewer->LoadFromString(page(""));
  const QImage plain = Shot();
  for (const char* element :
       {"<progress value=5 max=10 style='width:0'></progress>", "<meter value=0.5 style='width:0'></meter>",
        "<progress value=5 max=10 width=0></progress>", "<progress value=5 max=10 style='height:0'></progress>",
        "<panel width=0 height=0>", "<panel style='width:0'>"}) {
    SCOPED_TRACE(element);
    SetUp();
    viewer->LoadFromString(page(element));
    const QImage shot = Shot();
    const std::vector<TControlObj*> controls = Controls();
    ASSERT_EQ(controls.size(), 1u);
    const TControlObj& c = *controls[0];
    ASSERT_TRUE(c.GetClientWidth() == 0 || c.GetClientHeight() == 0);
    const IFormWidget* w = c.GetControl();
    ASSERT_NE(w, nullptr);
    const QRect window(w->Left(), w->Top(), w->Width(), w->Height());
    EXPECT_FALSE(w->Visible() && window.intersects(viewer->PaintPanel()->rect()))
        << "a window of " << w->Width() << "x" << w->Height() << " at " << w->Left() << "," << w->Top()
        << " over a place of " << c.GetClientWidth() << "x" << c.GetClientHeight();
    EXPECT_TRUE(shot == plain) << "the page differs from the page without the element";
  }
  // A bar of its own size keeps its window.
  SetUp();
  viewer->LoadFromString(page("<progress value=5 max=10></progress>"));
  (void)Shot();
  const std::vector<TControlObj*> controls = Controls();
  ASSERT_EQ(controls.size(), 1u);
  const IFormWidget* w = controls[0]->GetControl();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Width(), controls[0]->GetClientWidth());
  EXPECT_GT(w->Width(), 0);
}

}  // namespace tidewell::htmlview::test
