// System colours on a page and the application's palette: with a custom palette in place, the page's
// system colours follow it for the parts named in StyleElements (text, page and box backgrounds, borders) and keep the
// program's fixed scheme for the others; on the style's own palette nothing changes.

#include <QApplication>
#include <QBuffer>
#include <QPalette>
#include <QStyle>

#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "platform/color.h"

namespace tidewell::htmlview::test {
namespace {

// Laid out with no margins: a line of large spaces whose text background is the button face, then nothing:
// the viewer's own default background (the button face too) shows around and below it. Under it a rule,
// shaded (as a border) in the button shadow. (The style sheet
// keeps system colours out of block backgrounds and borders, so text and the page carry them.)
const std::u16string kPage =
    u"<!DOCTYPE HTML>\n<html>\n<head><style>body {margin: 0} div {margin: 0}</style></head>\n<body>\n"
    u"<div style=\"font-size: 40px\"><span style=\"background-color: buttonface\">&nbsp;&nbsp;&nbsp;&nbsp;"
    u"</span><span style=\"background-color: #ffffff\">&nbsp;&nbsp;&nbsp;&nbsp;</span></div>\n<hr>\n</body>\n</html>\n";

const QColor kCustomButton(20, 180, 60);
const QColor kCustomDark(150, 20, 20);

class ViewerTheme : public ::testing::Test {
 protected:
  ViewerTheme() { ViewerApp(); }
  void SetUp() override {
    saved = QApplication::palette();
    viewer = std::make_unique<TDocViewer>();
    viewer->resize(400, 300);
    viewer->show();
    QApplication::processEvents();
    QByteArray bytes(reinterpret_cast<const char*>(kPage.data()), static_cast<qsizetype>(kPage.size() * 2));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    viewer->LoadFromStream(&stream, u"", HTMLType);
  }
  void TearDown() override {
    viewer.reset();
    QApplication::setPalette(saved);
  }
  QImage Shot() { return viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static void UseCustomPalette() {
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Button, kCustomButton);
    p.setColor(QPalette::Dark, kCustomDark);
    QApplication::setPalette(p);
    QApplication::processEvents();
  }

  struct Probes {
    QRgb font, page;
    bool white;  // the second run's white background is on the line
    QRgb ruleShadow;  // the darker of the rule's shades (black when none is seen)
  };
  // Inside the first run's background, and below the text.
  Probes Probe() {
    const QImage s = Shot();
    bool white = false;
    for (int x = 0; x < s.width(); ++x) white = white || s.pixel(x, 20) == qRgb(255, 255, 255);
    QRgb shadow = qRgb(0, 0, 0);
    for (int y = 45; y < s.height(); ++y)
      if (const QRgb c = s.pixel(200, y); c == qRgb(0xA0, 0xA0, 0xA0) || c == kCustomDark.rgb()) shadow = c;
    return {s.pixel(10, 20), s.pixel(300, 280), white, shadow};
  }

  QPalette saved;
  std::unique_ptr<TDocViewer> viewer;
};

// The button face of the program's fixed scheme.
const QRgb kFixedFace = qRgb(GetRValue(ColorToRGB(clBtnFace)), GetGValue(ColorToRGB(clBtnFace)),
                             GetBValue(ColorToRGB(clBtnFace)));

TEST_F(ViewerTheme, OnTheStylesOwnPaletteSystemColoursKeepTheFixedScheme) {
  QApplication::setPalette(QApplication::style()->standardPalette());
  viewer->SetStyleElements(AllStyleElements);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] {
    const Probes p = Probe();
    return p.font == kFixedFace && p.page == kFixedFace && p.white && p.ruleShadow == qRgb(0xA0, 0xA0, 0xA0);
  }));
  for (ThtStyleElement e : {htseFont, htseClient, htseBorder})
    EXPECT_EQ(viewer->ThemedColor(static_cast<TColor>(clBtnFace), e), static_cast<TColor>(clBtnFace));
}

// Each set of style elements: which parts take the custom palette's button colour.
TEST_F(ViewerTheme, ACustomPaletteColoursOnlyTheElementsInStyleElements) {
  UseCustomPalette();
  const QRgb custom = kCustomButton.rgb();
  const TColor customRgb = static_cast<TColor>(MakeColor(20, 180, 60));
  const TColor fixedRgb = static_cast<TColor>(ColorToRGB(clBtnFace));
  for (TStyleElements elements : {AllStyleElements, TStyleElements{0}, TStyleElements{seClient},
                                  TStyleElements{seBorder}, TStyleElements{seFont}, TStyleElements{seFont | seBorder}}) {
    SCOPED_TRACE(elements);
    viewer->SetStyleElements(elements);
    EXPECT_EQ(viewer->StyleElements(), elements);
    EXPECT_EQ(viewer->Document().StyleElements(), elements);
    // Text backgrounds and colours are font colours; the page's background (the viewer's default colour,
    // a system colour) is a client colour. The change repaints: wait for the colours, not for a fixed time.
    const QRgb font = (elements & seFont) ? custom : kFixedFace;
    const QRgb page = (elements & seClient) ? custom : kFixedFace;
    // The rule's dark shade is of the font colours too.
    const QRgb shadow = (elements & seFont) ? kCustomDark.rgb() : qRgb(0xA0, 0xA0, 0xA0);
    Probes p{};
    ASSERT_TRUE(tidewell::test::WaitUntil([&] {
      p = Probe();
      return p.font == font && p.page == page && p.ruleShadow == shadow;
    })) << std::hex << p.font << " " << p.page << " " << p.ruleShadow;
    // Colours that are not system colours never change.
    EXPECT_TRUE(p.white);
    EXPECT_EQ(viewer->ThemedColorToRGB(static_cast<TColor>(clBtnFace), htseBorder),
              (elements & seBorder) ? customRgb : fixedRgb);
    EXPECT_EQ(viewer->ThemedColorToRGB(NoColor, htseFont), NoColor);
    EXPECT_EQ(viewer->ThemedColorToRGB(0x123456, htseClient), TColor(0x123456));
  }
}

// The palette changing under a loaded page: the page follows, and back, without being loaded again.
TEST_F(ViewerTheme, APaletteChangeRepaintsThePageInTheNewColours) {
  QApplication::setPalette(QApplication::style()->standardPalette());
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return Probe().page == kFixedFace; }));
  UseCustomPalette();
  ASSERT_TRUE(tidewell::test::WaitUntil([&] {
    const Probes p = Probe();
    return p.font == kCustomButton.rgb() && p.page == kCustomButton.rgb();
  }));
  QApplication::setPalette(QApplication::style()->standardPalette());
  ASSERT_TRUE(tidewell::test::WaitUntil([&] {
    const Probes p = Probe();
    return p.font == kFixedFace && p.page == kFixedFace;
  }));
}

// Form controls: the elements left out keep the widget style's own colours, whether the controls were
// made before the change or by a page loaded after it; the others follow the custom palette.
TEST_F(ViewerTheme, FormControlsKeepTheStylesColoursForTheElementsLeftOut) {
  UseCustomPalette();
  const auto load = [&] {
    const std::u16string page = u"<!DOCTYPE HTML>\n<html>\n<body>\n<form><input type=submit value=Go></form>\n</body>\n</html>\n";
    QByteArray bytes(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size() * 2));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    viewer->LoadFromStream(&stream, u"", HTMLType);
  };
  const auto button = [&]() -> QWidget* {
    const auto& list = viewer->Document().Forms->FormControlList;
    return list.empty() ? nullptr : NativeWidget(list.front()->TheControl());
  };
  load();
  ASSERT_NE(button(), nullptr);
  const QColor standardButton = QApplication::style()->standardPalette().color(QPalette::Button);
  const QColor standardDark = QApplication::style()->standardPalette().color(QPalette::Dark);
  // What Qt gives a widget of the control's class under the custom palette.
  const auto natural = [&](QPalette::ColorRole r) { return QApplication::palette(button()).color(r); };
  ASSERT_NE(standardDark, kCustomDark);
  ASSERT_EQ(natural(QPalette::Button), kCustomButton);
  EXPECT_EQ(button()->palette().color(QPalette::Button), natural(QPalette::Button));
  EXPECT_EQ(button()->palette().color(QPalette::Dark), natural(QPalette::Dark));

  viewer->SetStyleElements(seFont);
  EXPECT_EQ(button()->palette().color(QPalette::Button), standardButton);
  EXPECT_EQ(button()->palette().color(QPalette::Dark), standardDark);
  EXPECT_EQ(button()->palette().color(QPalette::ButtonText), natural(QPalette::ButtonText));

  load();  // controls made while the set stands get it too
  ASSERT_NE(button(), nullptr);
  EXPECT_EQ(button()->palette().color(QPalette::Button), standardButton);
  viewer->SetStyleElements(seClient);
  EXPECT_EQ(button()->palette().color(QPalette::Button), natural(QPalette::Button));
  EXPECT_EQ(button()->palette().color(QPalette::Dark), standardDark);
  viewer->SetStyleElements(AllStyleElements);
  EXPECT_EQ(button()->palette().color(QPalette::Dark), natural(QPalette::Dark));
}

// A picture of the page draws a box in place of each bar and panel, outlined in the colour of the text around
// it as the page shows that text: the custom palette's when text colours follow it, the fixed scheme's when
// they are left out.
TEST_F(ViewerTheme, APrintedBoxIsOutlinedInTheTextsThemedColour) {
  QPalette p = QApplication::style()->standardPalette();
  const QColor customText(200, 0, 0);
  p.setColor(QPalette::ButtonText, customText);
  p.setColor(QPalette::Text, customText);
  QApplication::setPalette(p);
  QApplication::processEvents();
  const QRgb fixedText =
      qRgb(GetRValue(ColorToRGB(clBtnText)), GetGValue(ColorToRGB(clBtnText)), GetBValue(ColorToRGB(clBtnText)));
  ASSERT_NE(fixedText, customText.rgb());
  // No text of its own on the page: only the boxes' outlines are drawn in the text colour.
  const std::u16string page =
      u"<body style='margin:0'><meter width=60 height=30></meter> <progress value=3 width=60 height=30></progress> "
      u"<panel width=60 height=30></panel></body>";
  QByteArray bytes(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size() * 2));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  viewer->LoadFromStream(&stream, u"", HTMLType);
  ASSERT_EQ(viewer->Document().Forms->PanelList.size(), 3u);
  const int outline = 3 * (2 * 60 + 2 * 28);
  for (TStyleElements elements : {AllStyleElements, TStyleElements{seFont}, TStyleElements{seClient | seBorder}}) {
    SCOPED_TRACE(elements);
    viewer->SetStyleElements(elements);
    const std::unique_ptr<QImage> picture = viewer->Printing().MakeBitmap(0, 400, 400, 100);
    ASSERT_TRUE(picture);
    const QImage image = picture->convertToFormat(QImage::Format_RGB32);
    int custom = 0, fixed = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        custom += image.pixel(x, y) == customText.rgb();
        fixed += image.pixel(x, y) == fixedText;
      }
    EXPECT_EQ(custom, (elements & seFont) ? outline : 0);
    EXPECT_EQ(fixed, (elements & seFont) ? 0 : outline);
  }
}

}  // namespace
}  // namespace tidewell::htmlview::test
