// Where progress bars, meters and inline frames stand in a line of text, in an offscreen viewer: beside a
// picture of the same height on the same line, raised by a bottom margin, and aligned to the middle with
// margins. Headless Chromium lays out the same pages and judges the places relative to the picture (the fonts
// differ, the relations do not).

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/forms/forms.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace embedded_objects_test {
namespace {

std::string RedPng(int w, int h) {
  QImage p(w, h, QImage::Format_RGB32);
  p.fill(qRgb(255, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  p.save(&buffer, "PNG");
  return "data:image/png;base64," + bytes.toBase64().toStdString();
}

// A 40 px line: a 20 x 30 picture, then bars and a frame as tall, standing on the baseline.
std::string BaselinePage() {
  return "<!DOCTYPE HTML><html><body style='margin:0'><div style='font-size:40px'>Hg<img id=img src='" +
         RedPng(20, 30) +
         "' style='border:0'>H<progress id=progress style='width:30px;height:30px;margin:0' value=1 max=2>"
         "</progress>H<meter id=meter style='width:30px;height:30px;margin:0' value=0.5></meter>H<iframe "
         "id=frame style='width:30px;height:30px;border:0;margin:0' srcdoc=''></iframe>Hg</div></body></html>";
}

// Three bars aligned to the middle: without margins, with a top margin and with a bottom margin. The margin box
// is what is centred, so a top margin lowers the bar by half of it and a bottom margin raises it as much.
std::string MiddlePage() {
  const std::string bar = "<progress value=1 max=2 style='vertical-align:middle;width:30px;height:30px;margin:0";
  return "<!DOCTYPE HTML><html><body style='margin:0'><div style='font-size:40px'>Hg<img id=img src='" +
         RedPng(20, 30) + "' style='border:0;vertical-align:middle'>" + bar + "' id=plain></progress>H" + bar +
         ";margin-top:16px' id=top></progress>H" + bar +
         ";margin-bottom:16px' id=bottom></progress>Hg</div>"
         "</body></html>";
}

// The same line with bottom margins: bars and a frame with a 12 px bottom margin beside ones without. The margin
// box stands on the baseline, so the margin raises the object by as much.
std::string BottomMarginPage() {
  const std::string size = "width:30px;height:30px;border:0;margin:0";
  return "<!DOCTYPE HTML><html><body style='margin:0'><div style='font-size:40px'>Hg<img id=img src='" +
         RedPng(20, 30) + "' style='border:0'>H<progress id=plainbar style='" + size +
         "' value=1 max=2></progress>H<progress id=bar style='" + size +
         ";margin-bottom:12px' value=1 max=2></progress>H<meter id=meter style='" + size +
         ";margin-bottom:12px' value=0.5></meter>H<iframe id=plainframe style='" + size +
         "' srcdoc=''></iframe>H<iframe id=frame style='" + size +
         ";margin-bottom:12px' srcdoc=''></iframe>Hg</div>"
         "</body></html>";
}

struct Box {
  double Top = 0, Height = 0;
  double Bottom() const { return Top + Height; }
};
using Boxes = std::map<std::string, Box>;

// "frame id left top width height" records of the committed probe.
std::map<std::string, Boxes> BrowserBoxes(const std::string& json) {
  std::map<std::string, Boxes> out;
  const size_t a = json.find("\"boxes\":\"");
  if (a == std::string::npos) return out;
  std::stringstream all(json.substr(a + 9, json.find('"', a + 9) - a - 9));
  for (std::string rec; std::getline(all, rec, ';');) {
    std::istringstream in(rec);
    std::string frame, id;
    double left = 0, width = 0;
    Box b;
    if (in >> frame >> id >> left >> b.Top >> width >> b.Height) out[frame][id] = b;
  }
  return out;
}

class EmbeddedObjectsInLine : public ::testing::Test {
 protected:
  EmbeddedObjectsInLine() { test::ViewerApp(); }
  static void SetUpTestSuite() {
    static tidewell::test::TempDir dir;
    Browser = new tidewell::test::ChromiumProbeResult(tidewell::test::RunChromiumProbe(
        {{"baseline", BaselinePage()}, {"middle", MiddlePage()}, {"bottom_margin", BottomMarginPage()}},
        dir.Path().string(), "testsupport/htmlview/element_box_probe.js", 500, 300));
  }
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();
    viewer->resize(500, 300);
    viewer->show();
  }
  void TearDown() override { viewer.reset(); }

  // Our boxes: the picture from the painted pixels, the objects from where they were drawn (in page order).
  Boxes Ours(const std::string& page, const std::vector<std::string>& objectIds) {
    viewer->LoadFromString(test::U16(page));
    viewer->PaintPanel()->repaint();
    QApplication::processEvents();
    const QImage shot = viewer->PaintPanel()->grab().toImage();
    Boxes out;
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < 120; ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    if (top >= 0) out["img"] = {double(top), double(bottom + 1 - top)};
    const ThtDocument& doc = viewer->Document();
    size_t i = 0;
    for (TFloatingObj* o : doc.Forms->PanelList) {
      if (i >= objectIds.size()) break;
      out[objectIds[i++]] = {double(o->DrawYY - doc.YOff), double(o->GetClientHeight())};
      // A bar's window stands where the object was drawn.
      if (auto* c = dynamic_cast<TControlObj*>(o); c && !dynamic_cast<TFrameObj*>(o)) {
        EXPECT_EQ(NativeWidget(c->GetControl())->geometry().top(), o->DrawYY - doc.YOff) << objectIds[i - 1];
      }
    }
    return out;
  }

  static inline tidewell::test::ChromiumProbeResult* Browser = nullptr;
  std::unique_ptr<TDocViewer> viewer;
};

TEST_F(EmbeddedObjectsInLine, BarsAndFramesStandOnTheBaselineLikeAPicture) {
  const Boxes ours = Ours(BaselinePage(), {"progress", "meter", "frame"});
  ASSERT_EQ(ours.size(), 4u);
  const Box img = ours.at("img");
  // The line is taller than the picture's text cell: the objects do not simply fill it to its bottom.
  for (const char* id : {"progress", "meter", "frame"}) EXPECT_EQ(ours.at(id).Bottom(), img.Bottom()) << id;

  if (!Browser->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Browser->Error;
  const Boxes theirs = BrowserBoxes(Browser->Json)["baseline"];
  ASSERT_TRUE(theirs.count("img") && theirs.count("frame")) << Browser->Json;
  // The browser's own style sheet lowers bars and meters by a fifth of the font size; an inline frame it puts
  // exactly where the picture stands.
  EXPECT_NEAR(theirs.at("frame").Bottom() - theirs.at("img").Bottom(), ours.at("frame").Bottom() - img.Bottom(), 0.5);
}

TEST_F(EmbeddedObjectsInLine, MiddleAlignedObjectsCentreTheirMarginBox) {
  const Boxes ours = Ours(MiddlePage(), {"plain", "top", "bottom"});
  ASSERT_EQ(ours.size(), 4u);
  EXPECT_EQ(ours.at("top").Top - ours.at("plain").Top, 8);
  EXPECT_EQ(ours.at("bottom").Top - ours.at("plain").Top, -8);

  if (!Browser->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Browser->Error;
  Boxes theirs = BrowserBoxes(Browser->Json)["middle"];
  ASSERT_TRUE(theirs.count("plain") && theirs.count("top") && theirs.count("bottom")) << Browser->Json;
  for (const char* id : {"top", "bottom"})
    EXPECT_NEAR(theirs.at(id).Top - theirs.at("plain").Top, ours.at(id).Top - ours.at("plain").Top, 0.5) << id;
}

TEST_F(EmbeddedObjectsInLine, ABottomMarginRaisesBarsAndFramesOffTheBaseline) {
  const Boxes ours = Ours(BottomMarginPage(), {"plainbar", "bar", "meter", "plainframe", "frame"});
  ASSERT_EQ(ours.size(), 6u);
  EXPECT_EQ(ours.at("plainbar").Bottom(), ours.at("img").Bottom());
  EXPECT_EQ(ours.at("plainframe").Bottom(), ours.at("img").Bottom());
  for (const char* id : {"bar", "meter", "frame"}) EXPECT_EQ(ours.at(id).Bottom(), ours.at("img").Bottom() - 12) << id;

  if (!Browser->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Browser->Error;
  const Boxes theirs = BrowserBoxes(Browser->Json)["bottom_margin"];
  ASSERT_EQ(theirs.size(), 6u) << Browser->Json;
  // Each against its own kind without a margin (the browser lowers bars by its own style sheet's amount).
  const std::pair<const char*, const char*> pairs[] = {{"bar", "plainbar"}, {"meter", "plainbar"}, {"frame", "img"}};
  for (const auto& [id, plain] : pairs)
    EXPECT_NEAR(ours.at(id).Bottom() - ours.at(plain).Bottom(), theirs.at(id).Bottom() - theirs.at(plain).Bottom(), 0.5)
        << id;
}

}  // namespace
}  // namespace embedded_objects_test
}  // namespace tidewell::htmlview
