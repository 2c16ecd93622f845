#pragma once

// A document parsed, laid out and painted into an image with the Qt fonts (the test fonts of
// testsupport/fonts.conf), for the drawing tests.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <memory>
#include <string>

#include "htmlview/document/ht_document.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/ui/qt_font_provider.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview {

// A picture as a "data:" address (PNG), which both engines read without a file or a host.
inline std::string PngDataUri(const QImage& picture) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

// A w x h picture of one colour.
inline std::string SolidPngDataUri(int w, int h, QRgb color) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(color);
  return PngDataUri(picture);
}

// The smallest rectangle holding every pixel of `color` (empty when there is none).
inline QRect ColourBounds(const QImage& img, QRgb color) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == color) r |= QRect(x, y, 1, 1);
  return r;
}

// The dark pixels (grey below half) of a picture of black text on white: how many, and the smallest rectangle
// holding them.
inline int InkOf(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
  return n;
}

inline QRect InkBounds(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) r |= QRect(x, y, 1, 1);
  return r;
}

class PaintedDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string conf = (tidewell::test::SourceDir() / "testsupport/fonts.conf").string();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    tidewell::test::QtTestApp();
    InitHtmlView();
    InitHtmlViewUi();
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override {
    GlobalFontCache().Clear();
    ResetTextMeasureCache();
    doc = std::make_unique<ThtDocument>();
    doc->SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  }
  void TearDown() override { doc.reset(); }

  // Parses, lays out `width` wide and paints into a white image of width x height (document scrolled by yOff).
  void Load(std::u16string_view html, int width = 300) {
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    parser.MarginWidth = 0;
    parser.MarginHeight = 0;
    parser.ParseHtml(*doc);
    int curs = 0;
    scrollWidth = 0;
    height = doc->DoLogic(nullptr, 0, width, 400, 0, scrollWidth, curs);
  }
  QImage Paint(int width, int imageHeight, int yOff = 0) {
    QImage img(width, imageHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    doc->SetYOffset(yOff);
    {
      QPainterCanvas canvas(&img);
      doc->Draw(&canvas, {0, 0, width, imageHeight}, 100000, 0, 0, 0, 0);
    }
    return img;
  }
  std::unique_ptr<TBuffer> buffer;
  std::unique_ptr<ThtDocument> doc;
  int height = 0;
  int scrollWidth = 0;
};

}  // namespace tidewell::htmlview
