#pragma once

// An offscreen viewer of the message-information window's size (526 x 344) with the Fusion style (so the
// scroll-bar thickness is the same everywhere), the test fonts and the stand-in drawing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <memory>
#include <string>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/tests/fake_painter.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::htmlview::test {

inline QApplication& ViewerApp() {
  static bool once = [] {
    tidewell::test::UseTestFonts();
    tidewell::test::QtTestApp();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    InitHtmlView();
    InitHtmlViewUi();
    InitDocViewer();
    return true;
  }();
  (void)once;
  return tidewell::test::QtTestApp();
}

inline std::u16string U16(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU16String();
}

// A page of rows, each a block of its own: "Row <i>: value <i> alpha beta".
inline std::u16string RowsPage(int rows, int grownRow = -1) {
  std::u16string s = u"<!DOCTYPE HTML><html><head><style>body {font-size: 80%} .b {font-weight: bold}</style></head>"
                     u"<body><h2>Info</h2>";
  for (int i = 0; i < rows; ++i) {
    s += u"<div class=\"row\">Row " + U16(std::to_string(i)) + u": value " + U16(std::to_string(i)) + u" alpha beta";
    if (i == grownRow) s += u"<br>extra line one<br>extra line two";
    s += u"</div>";
  }
  s += u"</body></html>";
  return s;
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() { ViewerApp(); }
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();
    auto p = std::make_unique<FakePainter>();
    painter = p.get();
    viewer->SetDocumentPainter(std::move(p));
    viewer->resize(526, 344);
    viewer->show();
  }
  void TearDown() override { viewer.reset(); }

  // The page as the window writes it: UTF-16 without a mark into a stream.
  void LoadPage(const std::u16string& page, std::u16string_view reference = u"") {
    QByteArray bytes(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size() * 2));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    viewer->LoadFromStream(&stream, reference, HTMLType);
  }
  // The image the surface shows now.
  QImage Shot() { return viewer->PaintPanel()->grab().toImage(); }
  // Display position of the first character of `text`, -1 when absent.
  int PosOf(std::u16string_view text) {
    int found = -1;
    FakePainter::ForEachLine(viewer->Document(), [&](const FakePainter::Line& l) {
      if (found >= 0) return;
      const size_t k = l.Section->BuffS.find(text);
      if (k != std::u16string::npos) found = l.Section->StartCurs + static_cast<int>(k);
    });
    return found;
  }
  // Surface point of a display position.
  QPoint PointOf(int pos) {
    QPoint r(-1, -1);
    FakePainter::ForEachLine(viewer->Document(), [&](const FakePainter::Line& l) {
      const int k = pos - l.Section->StartCurs - l.Rec->Start;
      if (r.x() >= 0 || k < 0 || k >= l.Rec->Ln) return;
      r = QPoint(FakePainter::CharX(l, k) + 1, l.Top - viewer->Document().YOff + l.Height / 2);
    });
    return r;
  }

  std::unique_ptr<TDocViewer> viewer;
  FakePainter* painter = nullptr;
};

}  // namespace tidewell::htmlview::test
