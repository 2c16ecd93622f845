// Whole pages painted headless with the test fonts and compared with committed pictures (data/golden_*.png): the
// pages of the message-information window and a few pages of blocks and tables. The comparison allows for
// anti-aliasing: a pixel counts as different when a channel is off by more than 64, and at most 0.3 % of the
// pixels may differ. TW_UPDATE_GOLDEN=1 writes the pictures afresh (look at them before committing); a failing
// page leaves what was painted in the top of the build folder for a look.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "htmlview/ui/tests/painted_document.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace {

struct GoldenPage {
  const char* name;
  const char* fixture;  // a page of htmlview/tests/data, or null
  const char16_t* html;
  int width;
};

const GoldenPage kPages[] = {
    {"info_129029", "info_129029.htm", nullptr, 520},
    {"info_126996", "info_126996.htm", nullptr, 520},
    {"info_127489", "info_127489.htm", nullptr, 520},
    {"info_nmea0183", "info_nmea0183.htm", nullptr, 520},
    {"info_device", "info_device.htm", nullptr, 420},
    {"blocks", nullptr,
     u"<h1>Heading</h1><p style='text-align:justify;width:300px'>A justified paragraph of ordinary words that "
     u"wraps over a few lines, its last line left alone.</p>"
     u"<div style='float:left;width:80px;height:60px;margin:0 8px 4px 0;background:#c0d0ff;border:2px dashed "
     u"#0000ff'></div><p>Text flows beside the float and then below it when the float ends, as text does in "
     u"every page that has a picture at the side.</p>"
     u"<ul><li>disc<ul><li>circle<ul><li>square</ul></ul><li>back</ul>"
     u"<ol type=I start=3><li>three<li>four</ol><hr width=60%>"
     u"<fieldset><legend>Legend</legend>In a fieldset with <span style='border:1px solid red;background:#ffe0e0'>an "
     u"inline box</span>.</fieldset>"
     u"<blockquote style='border-left:4px double #008000;padding-left:6px'>quoted</blockquote>"
     u"<pre>pre  formatted\r\n  text</pre>"
     u"<div style='border:6px inset #808080;padding:4px;width:150px'>inset</div>"
     u"<div style='border:6px ridge #c08000;padding:4px;width:150px;margin-top:4px'>ridge</div>",
     400},
    {"tables", nullptr,
     u"<table border=1 cellpadding=4><caption>Caption</caption><tr><th>Head<th>Other"
     u"<tr><td bgcolor=#ffffc0>yellow<td rowspan=2 style='vertical-align:middle'>middle"
     u"<tr><td>third row</table><br>"
     u"<table frame=hsides border=2 width=300 cellspacing=0><tr><td colspan=2 align=center>spanning"
     u"<tr><td width=30%>30%<td style='border:2px dotted blue'>dotted</table><br>"
     u"<table style='border-collapse:collapse'><tr><td style='border:1px solid black'>a<td style='border:1px solid "
     u"black'>b</table>",
     400},
};

std::string SourcePath(const std::string& rest) {
  return (tidewell::test::SourceDir() / rest).string();
}

class GoldenPages : public PaintedDocumentTest {
 protected:
  void LoadPage(const GoldenPage& p) {
    if (p.fixture) {
      std::ifstream in(SourcePath(std::string("htmlview/tests/data/") + p.fixture), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      ASSERT_FALSE(bytes.empty()) << p.fixture;
      buffer = TBuffer::CreateFromStream(bytes, u"page");
      THtmlParser parser(*buffer);
      parser.ParseHtml(*doc);
      int sw = 0, curs = 0;
      height = doc->DoLogic(nullptr, 0, p.width, 400, 0, sw, curs);
    } else {
      Load(p.html, p.width);
    }
  }
  // The share of pixels that differ visibly.
  static double Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    long differ = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
            std::abs(qBlue(p) - qBlue(q)) > 64)
          ++differ;
      }
    return static_cast<double>(differ) / (a.width() * a.height());
  }
  std::vector<uint8_t> bytes;
};

TEST_F(GoldenPages, PagesPaintAsTheCommittedPictures) {
  const bool update = std::getenv("TW_UPDATE_GOLDEN") != nullptr;
  for (const GoldenPage& p : kPages) {
    SCOPED_TRACE(p.name);
    SetUp();
    LoadPage(p);
    ASSERT_GT(height, 50);
    const int h = std::min(height + 10, 1200);
    const QImage img = Paint(p.width, h).convertToFormat(QImage::Format_RGB32);
    // Something was painted: the page is not blank.
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ink += img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 500);
    const std::string golden = SourcePath(std::string("htmlview/ui/tests/data/golden_") + p.name + ".png");
    if (update) {
      ASSERT_TRUE(img.save(QString::fromStdString(golden)));
      continue;
    }
    QImage expected(QString::fromStdString(golden));
    ASSERT_FALSE(expected.isNull()) << golden << " is missing (TW_UPDATE_GOLDEN=1 makes it)";
    expected = expected.convertToFormat(QImage::Format_RGB32);
    const double d = Difference(img, expected);
    if (d > 0.003)
      img.save(
          QString::fromStdString((tidewell::test::BinaryDir() / (std::string("golden_") + p.name + ".png")).string()));
    EXPECT_LE(d, 0.003) << "size " << img.width() << "x" << img.height() << " against " << expected.width() << "x"
                        << expected.height();
  }
}

}  // namespace
}  // namespace tidewell::htmlview
