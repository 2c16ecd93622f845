// The message information window on the program's own viewer control: pages show and read back as text, a
// reload keeps the reader's place and selection, and the page paints.

#include "console/doc_viewer_html_view.h"
#include "console/message_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cstdlib>

#include "foundation/tests/settings_sandbox.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "foundation/date_time.h"
#include "messages/nmea0183_msg.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace {

std::string Page(const std::string& text, int rows) {
  std::string page = "<html><body><h2>" + text + "</h2>";
  for (int i = 0; i < rows; ++i) page += "<div>" + text + " row " + std::to_string(i) + " value " + std::to_string(i * 7) + "</div>";
  return page + "</body></html>";
}

class DocViewerInfo : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() {
    test::QtTestApp();
    test::UseTestFonts();
    htmlview::InitHtmlView();
    htmlview::InitHtmlViewUi();
    htmlview::InitDocViewer();
  }
  test::SettingsSandbox box;
  QWidget owner;
};

TEST_F(DocViewerInfo, PagesShowKeepTheirPlaceAndPaint) {
  TFormMessageInfo info(&owner, MakeDocViewerHtmlView);
  auto* view = dynamic_cast<TDocViewerHtmlView*>(info.DocViewer());
  ASSERT_NE(view, nullptr);
  info.resize(526, 344);
  info.AddHtml(true, [](std::string& s) { s += Page("first", 60); });
  ASSERT_TRUE(test::WaitUntil([&] { return info.isVisible(); }, 5000));
  EXPECT_NE(view->Text().find("first row 59 value 413"), std::string::npos);

  // Scrolled and selected, then the same page reloaded: the place and the selection stay.
  view->Viewer().SetVScrollBarPosition(300);
  view->SetSelStart(20);
  view->SetSelLength(6);
  const int position = view->Position();
  ASSERT_GT(position, 0);
  // Reading the text leaves the selection alone.
  EXPECT_FALSE(view->Text().empty());
  EXPECT_EQ(view->SelStart(), 20);
  EXPECT_EQ(view->SelLength(), 6);
  info.UpdateHtml(false, [](std::string& s) { s += Page("first", 60); });
  ASSERT_TRUE(test::WaitUntil([&] { return !info.UpdatePending(); }));
  EXPECT_EQ(view->Position(), position);
  EXPECT_EQ(view->SelStart(), 20);
  EXPECT_EQ(view->SelLength(), 6);

  // The page paints: some ink on the shown part.
  const QImage shot = view->Widget()->grab().toImage();
  int ink = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) ink += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(ink, 50);
  if (const char* dir = std::getenv("TW_KEEP_GRABS")) shot.save(QString::fromUtf8(dir) + "/info_docviewer.png");

  info.Clear();
  EXPECT_EQ(view->Text(), "");
}

// The page of a received sentence whose interface has a non-ASCII name and whose text carries Latin-1
// characters: both read back from the viewer as written (the page travels as UTF-16).
TEST_F(DocViewerInfo, NonAsciiDeviceNameAndFieldTextShowAsWritten) {
  TFormMessageInfo info(&owner, MakeDocViewerHtmlView);
  auto* view = dynamic_cast<TDocViewerHtmlView*>(info.DocViewer());
  ASSERT_NE(view, nullptr);
  info.resize(526, 344);
  const std::string device = "Kompass \xC3\x86r\xC3\xB8 \xCE\xA9 \xE6\xB8\xAC \xF0\x9D\x84\x9E";  // Kompass Ærø Ω 測 𝄞
  const std::string sentence = "$GPTXT,01,01,02,Temp\xE9rature 25\xB0" "C*00\r\n";     // ISO-8859-1 on the wire
  const std::vector<uint8_t> bytes(sentence.begin(), sentence.end());
  TNMEA0183Msg msg(device, UtcNow(), bytes, static_cast<int32_t>(bytes.size()));
  info.AddHtml(true, [&](std::string& s) { msg.GetAsHtml(&s); });
  ASSERT_TRUE(test::WaitUntil([&] { return info.isVisible(); }, 5000));
  const std::string text = view->Text();
  EXPECT_NE(text.find(device), std::string::npos) << text;
  EXPECT_NE(text.find("Temp\xC3\xA9rature 25\xC2\xB0" "C"), std::string::npos) << text;  // Température 25°C
  // The page is a standards-mode page with its own style: the heading and the table are there.
  EXPECT_NE(text.find("Source interface:"), std::string::npos);
}

// The window's viewer has no border, also while the reader works in it: the page reaches the viewer's edges.
TEST_F(DocViewerInfo, TheViewerHasNoBorderEvenWithTheFocus) {
  TFormMessageInfo info(&owner, MakeDocViewerHtmlView);
  auto* view = dynamic_cast<TDocViewerHtmlView*>(info.DocViewer());
  ASSERT_NE(view, nullptr);
  info.resize(526, 344);
  info.AddHtml(true, [](std::string& s) { s += "<html><body bgcolor=#00FF00><p>green</p></body></html>"; });
  ASSERT_TRUE(test::WaitUntil([&] { return info.isVisible(); }, 5000));
  EXPECT_EQ(view->Viewer().BorderStyle(), htmlview::htNone);
  info.activateWindow();
  view->Viewer().setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return view->Viewer().hasFocus(); }, 5000));
  const QImage shot = view->Widget()->grab().toImage();
  ASSERT_GT(shot.width(), 20);
  // The left and top edges are the page's colour, not a frame's.
  for (const QPoint p : {QPoint(0, shot.height() / 2), QPoint(shot.width() / 3, 0), QPoint(1, 1)})
    EXPECT_EQ(QColor(shot.pixel(p)).name().toStdString(), "#00ff00") << p.x() << "," << p.y();
}

}  // namespace
}  // namespace tidewell
