// Mouse, caret and selection: the events the message-information window assigns, selection by the API, by
// shift-click, by dragging (with auto-scroll past the edge) and by double click, middle-button scrolling,
// find, the selected text, and copying to the clipboard read back as bytes in this process.

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>

#include "htmlview/control/html_clipboard.h"
#include "htmlview/control/ui/ht_bitmap.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "platform/color.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell::htmlview::test {
namespace {

TEST_F(ViewerTest, SelStartThenSelLengthAndBack) {
  LoadPage(RowsPage(10));
  viewer->SetSelStart(5);
  viewer->SetSelLength(3);
  EXPECT_EQ(viewer->Document().SelB, 5);
  EXPECT_EQ(viewer->Document().SelE, 8);
  EXPECT_EQ(viewer->CaretPos(), 5);
  EXPECT_EQ(viewer->SelLength(), 3);
  // The caret at the end: a negative length, and writing both back reproduces the selection.
  viewer->SetSelStart(20);
  viewer->SetSelLength(-6);
  EXPECT_EQ(viewer->Document().SelB, 14);
  EXPECT_EQ(viewer->Document().SelE, 20);
  EXPECT_EQ(viewer->SelLength(), -6);
  viewer->SetCaretPos(-4);
  EXPECT_EQ(viewer->CaretPos(), 20) << "negative caret positions are ignored";
}

TEST_F(ViewerTest, MouseEventsFireInOrderAndShiftClickSelectsBackwards) {
  LoadPage(RowsPage(10));
  Shot();  // hit tests need a paint first
  std::vector<std::string> events;
  viewer->OnMouseDown = [&](TDocViewer*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
    events.push_back(b == Qt::LeftButton ? "down left" : "down other");
  };
  viewer->OnMouseUp = [&](TDocViewer*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
    events.push_back(b == Qt::LeftButton ? "up left" : "up other");
  };
  const int a = PosOf(u"value 4"), b = PosOf(u"value 2");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(a));
  EXPECT_EQ(viewer->CaretPos(), a);
  EXPECT_EQ(viewer->SelLength(), 0);
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::ShiftModifier, PointOf(b));
  EXPECT_EQ(events, (std::vector<std::string>{"down left", "up left", "down left", "up left"}));
  EXPECT_EQ(viewer->Document().SelB, b);
  EXPECT_EQ(viewer->Document().SelE, a);
  EXPECT_EQ(viewer->CaretPos(), a) << "the caret stays at the end";
  const int start = viewer->SelStart(), len = viewer->SelLength();
  EXPECT_EQ(len, b - a);
  viewer->SetSelStart(0);
  viewer->SetSelStart(start);
  viewer->SetSelLength(len);
  EXPECT_EQ(viewer->Document().SelB, b);
  EXPECT_EQ(viewer->Document().SelE, a);
}

TEST_F(ViewerTest, MiddleClickStartsMiddleScrollingAndTheNextClickEndsIt) {
  LoadPage(RowsPage(80));
  int ups = 0;
  viewer->OnMouseUp = [&](TDocViewer*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
  QTest::mouseClick(viewer->PaintPanel(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(viewer->ViewerState() & vsMiddleScrollOn);
  // Moving more than 20 pixels below scrolls down step by step.
  viewer->PaintPanelMouseMove(Qt::NoButton, Qt::NoModifier, 100, 200);
  // The first step, (100 - 16) div 4 pixels, comes with the message; the timer goes on from there.
  QCoreApplication::sendPostedEvents(viewer.get());
  EXPECT_EQ(viewer->VScrollBarPosition(), 21);
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return viewer->VScrollBarPosition() > 21; }));
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
  EXPECT_FALSE(viewer->ViewerState() & vsMiddleScrollOn);
  EXPECT_EQ(ups, 1) << "the middle click's own up fires; the ending click's does not";
  // With htNoWheelMouse the middle button does nothing.
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoWheelMouse));
  QTest::mouseClick(viewer->PaintPanel(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(viewer->ViewerState() & vsMiddleScrollOn);
}

TEST_F(ViewerTest, DragSelectsAndScrollsPastTheBottomEdge) {
  LoadPage(RowsPage(80));
  Shot();
  const int a = PosOf(u"Row 1:");
  QTest::mousePress(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(a));
  QTest::mouseMove(viewer->PaintPanel(), PointOf(PosOf(u"Row 3:")));
  EXPECT_EQ(viewer->Document().SelB, a);
  EXPECT_EQ(viewer->Document().SelE, PosOf(u"Row 3:"));
  // Below the surface: the 100 ms step scrolls and extends the selection.
  const QPoint below(60, viewer->PaintPanel()->height() + 30);
  viewer->PaintPanelMouseMove(Qt::LeftButton, Qt::NoModifier, below.x(), below.y());
  // The first step (eight small steps, the pointer being more than 15 pixels below) comes with the message.
  QCoreApplication::sendPostedEvents(viewer.get());
  EXPECT_EQ(viewer->VScrollBarPosition(), 8 * 16);
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return viewer->VScrollBarPosition() >= 2 * 128; }));
  EXPECT_GT(viewer->Document().SelE, PosOf(u"Row 12:"));
  // A load while auto-scrolling meets the ordinary guard, not a nested loop.
  viewer->PaintPanelMouseUp(Qt::LeftButton, Qt::NoModifier, below.x(), below.y());
  EXPECT_FALSE(viewer->ViewerState() & (vsMouseScrolling | vsLeftButtonDown | vsHiliting));
  const int stopped = viewer->VScrollBarPosition();
  QTest::qWait(250);
  EXPECT_EQ(viewer->VScrollBarPosition(), stopped);
}

TEST_F(ViewerTest, DoubleClickSelectsARunOfLettersAndDigitsWithinItsSection) {
  LoadPage(u"<div>alpha b\u00e9ta42 gamma</div><div>delta</div>");
  Shot();
  int doubles = 0;
  viewer->OnMouseDouble = [&](TDocViewer*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++doubles; };
  const int w = PosOf(u"b\u00e9ta42");
  QTest::mouseDClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(w + 2));
  EXPECT_EQ(viewer->Document().SelB, w);
  EXPECT_EQ(viewer->Document().SelE, w + 6);
  EXPECT_EQ(viewer->SelText(), u"b\u00e9ta42");
  EXPECT_EQ(doubles, 1);
  // The last word of one block and the first of the next are separate words.
  const int g = PosOf(u"gamma");
  QTest::mouseDClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(g + 4));
  EXPECT_EQ(viewer->SelText(), u"gamma");
  const int d = PosOf(u"delta");
  QTest::mouseDClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(d));
  EXPECT_EQ(viewer->SelText(), u"delta");
  // NoSelect: no word, but the event still fires.
  viewer->SetNoSelect(true);
  EXPECT_EQ(viewer->Document().SelB, -1);
  QTest::mouseDClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(w + 2));
  EXPECT_EQ(viewer->SelText(), u"");
  EXPECT_EQ(doubles, 4);
  viewer->SelectAll();
  EXPECT_EQ(viewer->SelText(), u"") << "SelectAll does nothing with NoSelect";
}

// Select all after a click inside the text: the caret goes to the selection's end, as a forward selection
// leaves it, so the whole selection comes back after the page is laid out again.
TEST_F(ViewerTest, SelectAllAfterAClickSurvivesARetext) {
  LoadPage(RowsPage(10));
  Shot();  // hit tests need a paint first
  const int a = PosOf(u"value 4");
  ASSERT_GE(a, 0);
  QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, PointOf(a));
  ASSERT_EQ(viewer->CaretPos(), a);
  viewer->SelectAll();
  const std::u16string all = viewer->SelText();
  EXPECT_EQ(viewer->CaretPos(), viewer->Document().SelE);
  viewer->Retext(rtmRetext);
  QApplication::processEvents();
  EXPECT_EQ(viewer->SelText(), all);
}

TEST_F(ViewerTest, SelectAllFindAndTheSelectedText) {
  LoadPage(u"<p>first<br>second <img src=\"dot.png\" width=4 height=4>line</p><p>abc DEF</p>" + RowsPage(60));
  viewer->SelectAll();
  const std::u16string all = viewer->SelText();
  EXPECT_EQ(all.rfind(u"first", 0), 0u);
  EXPECT_NE(all.find(u"second line"), std::u16string::npos) << "the picture leaves no mark";
  EXPECT_NE(all.find(u"Row 59"), std::u16string::npos);
  for (char16_t c : all) EXPECT_TRUE(c != 2 && c != 4 && c != 8) << "a mark character";
  std::u16string buf(all.size() + 10, u'x');
  EXPECT_EQ(viewer->GetSelTextBuf(buf.data(), static_cast<int>(buf.size())), static_cast<int>(all.size()) + 1);
  EXPECT_EQ(viewer->GetSelTextBuf(buf.data(), 0), 0);
  EXPECT_EQ(viewer->GetSelTextBuf(buf.data(), 4), 4);
  EXPECT_EQ(buf.substr(0, 4), std::u16string(u"fir\0", 4));

  viewer->SetSelStart(0);
  EXPECT_TRUE(viewer->FindEx(u"ABC", false, false));
  EXPECT_EQ(viewer->SelText(), u"abc");
  EXPECT_EQ(viewer->CaretPos(), viewer->Document().SelE);
  EXPECT_FALSE(viewer->FindEx(u"ABC", true, false)) << "match case";
  viewer->SetSelStart(0);
  EXPECT_TRUE(viewer->Find(u"row 55", false));
  EXPECT_GT(viewer->VScrollBarPosition(), 0) << "scrolled into view";
  int x = 0, y = 0;
  ASSERT_TRUE(viewer->DisplayPosToXy(viewer->Document().SelB, x, y));
  EXPECT_GE(y, viewer->VScrollBarPosition());
  EXPECT_LE(y, viewer->VScrollBarPosition() + viewer->PaintPanel()->height() - 20);
  EXPECT_TRUE(viewer->FindEx(u"first", false, true)) << "reverse";
  EXPECT_EQ(viewer->CaretPos(), viewer->Document().SelB);
  // Searching back for text that is not there finds nothing (the walk over blocks answered position 0).
  const int b = viewer->Document().SelB;
  viewer->SetCaretPos(viewer->Document().SelE);
  EXPECT_FALSE(viewer->FindEx(u"not in the page", false, true));
  EXPECT_EQ(viewer->Document().SelB, b);
  EXPECT_FALSE(viewer->FindEx(u"", false, false));
}

// Found text in the last 50 pixels of the view's width is brought to the middle of the view sideways; text
// just left of that band stays where it is.
TEST_F(ViewerTest, FindScrollsSidewaysWhenTheTextIsWithinFiftyPixelsOfTheRightEdge) {
  LoadPage(u"<p style=\"white-space:nowrap\">" + std::u16string(400, u'x') + u"</p>");
  ASSERT_GT(viewer->HScrollBarRange(), 0) << "the line is wider than the view";
  const int cw = viewer->PaintPanel()->width();
  const int first = PosOf(u"x");
  // The characters nearest the band's edge on either side.
  int inside = -1, outside = -1;
  for (int p = first; p < first + 400; ++p) {
    int x = 0, y = 0;
    ASSERT_TRUE(viewer->DisplayPosToXy(p, x, y));
    if (x <= cw - 51) outside = p;
    if (x > cw - 50 && inside < 0) inside = p;
  }
  ASSERT_GE(outside, 0);
  ASSERT_GE(inside, 0);
  int insideX = 0, y = 0;
  ASSERT_TRUE(viewer->DisplayPosToXy(inside, insideX, y));
  ASSERT_LT(insideX, cw - 40) << "no character close to the band's edge";
  for (const auto& [p, scrolled] : {std::pair{outside, false}, std::pair{inside, true}}) {
    SCOPED_TRACE(p);
    viewer->SetHScrollBarPosition(0);
    viewer->SetCaretPos(p);
    ASSERT_TRUE(viewer->FindEx(u"x", false, false));
    ASSERT_EQ(viewer->Document().SelB, p);
    int x = 0;
    ASSERT_TRUE(viewer->DisplayPosToXy(p, x, y));
    EXPECT_EQ(viewer->HScrollBarPosition(), scrolled ? std::min(x - cw / 2, viewer->HScrollBarRange()) : 0);
  }
}

TEST_F(ViewerTest, TheDummyCaretShowsWhereTheCaretIsOnlyWhileTheOptionIsSet) {
  viewer->SetDocumentPainter(MakeDocumentPainter());
  LoadPage(u"<p style=\"font-size:20px\">Hello world</p>");
  viewer->SetSelStart(3);
  const QImage plain = Shot();
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htShowDummyCaret));
  const QImage caret = Shot();
  // One column of the font cell turned to the text's colour, at the caret's place.
  int column = -1, changed = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x)
      if (plain.pixel(x, y) != caret.pixel(x, y)) {
        if (column < 0) column = x;
        EXPECT_EQ(x, column) << "a caret one pixel wide";
        EXPECT_LT(qGray(caret.pixel(x, y)), 64);
        ++changed;
      }
  EXPECT_GE(changed, 15);
  int x = 0, y = 0;
  ASSERT_TRUE(viewer->DisplayPosToXy(3, x, y));
  EXPECT_NEAR(column, x, 1);
  // A picture of the page has no caret; clearing the option takes it away.
  ASSERT_NE(caret.pixel(column, y + 5), plain.pixel(column, y + 5));
  QImage drawn(viewer->PaintPanel()->width(), viewer->PaintPanel()->height(), QImage::Format_RGB32);
  viewer->Draw(drawn, 0, drawn.width());
  EXPECT_EQ(drawn.pixel(column, y + 5), plain.pixel(column, y + 5));
  viewer->SetHtOptions(viewer->HtOptions() & ~OptionBit(htShowDummyCaret));
  EXPECT_EQ(Shot(), plain);
}

// ---------------------------------------------------------------------------------------------------------
// Clipboard

std::string ClipBytes(const char* mime) {
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  if (!d) return {};
  const QByteArray b = d->data(QString::fromLatin1(mime));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

long Field(const std::string& data, const std::string& label) {
  const size_t p = data.find(label + ":");
  return p == std::string::npos ? -1 : std::stol(data.substr(p + label.size() + 1, 10));
}

TEST_F(ViewerTest, CopyPutsTextHtmlAndTheHtmlFormatBytes) {
  const std::u16string page = RowsPage(10);
  LoadPage(page);
  viewer->SetSelStart(PosOf(u"value 3"));
  viewer->SetSelLength(PosOf(u"value 5") - PosOf(u"value 3"));
  const std::u16string selected = viewer->SelText();
  ASSERT_EQ(selected.rfind(u"value 3 alpha beta", 0), 0u) << QString::fromStdU16String(selected).toStdString();
  viewer->CopyToClipboard();

  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), selected);
  std::string data = ClipBytes(kHtmlFormatMime);
  ASSERT_FALSE(data.empty());
  ASSERT_EQ(data.back(), '\0') << "ends with its terminating zero byte";
  data.pop_back();
  EXPECT_EQ(data.rfind("Version:1.0\r\nStartHTML:0000000142\r\nEndHTML:", 0), 0u);
  EXPECT_NE(data.find("SourceURL:unsaved:///TDocViewer.htm\r\n"), std::string::npos);
  const long sh = Field(data, "StartHTML"), eh = Field(data, "EndHTML");
  const long sf = Field(data, "StartFragment"), ef = Field(data, "EndFragment");
  EXPECT_EQ(eh, static_cast<long>(data.size()));
  const std::string fragment = data.substr(static_cast<size_t>(sf), static_cast<size_t>(ef - sf));
  EXPECT_EQ(fragment.rfind("value 3 alpha beta</div><div class=\"row\">Row 4: value 4 alpha beta</div>", 0), 0u)
      << fragment;
  EXPECT_EQ(fragment.find("<!--"), std::string::npos);
  const std::string html = ClipBytes("text/html");
  EXPECT_EQ(html, data.substr(static_cast<size_t>(sh), static_cast<size_t>(eh - sh)));

  // An empty selection leaves the clipboard as it is.
  viewer->SetSelStart(3);
  viewer->CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), selected);

  // An independent HTML parser reads both and finds the selected text.
  const std::string py = tidewell::test::PythonWith("html5lib");
  if (py.empty()) {
    TW_PEER_MISSING() << "python3-html5lib is not installed";
    return;
  }
  QTemporaryDir dir;
  const std::string htmlFile = dir.filePath("clip.html").toStdString();
  const std::string fragFile = dir.filePath("fragment.html").toStdString();
  std::ofstream(htmlFile, std::ios::binary) << html;
  std::ofstream(fragFile, std::ios::binary) << fragment;
  const std::string script = dir.filePath("check.py").toStdString();
  std::ofstream(script) << R"(import sys, html5lib
def text(path, fragment):
    data = open(path, 'rb').read().decode('utf-8')
    p = html5lib.HTMLParser(namespaceHTMLElements=False)
    tree = p.parseFragment(data) if fragment else p.parse(data)
    # A document cut after the selection leaves elements open at its end, and the fixed doctype line is not
    # an HTML5 one; a fragment slice starts inside an element, so it may close one it never opened.
    # The default style sheet goes in front of the page's first <head>, so a parser that opens a head for that
    # <style> then meets a second one; the page's head is still read, so only the whole document may say so.
    # Anything else is a fault of the data.
    allowed = {'unknown-doctype', 'expected-closing-tag-but-got-eof'}
    if fragment:
        allowed |= {'end-tag-too-early', 'unexpected-end-tag'}
    else:
        allowed |= {'two-heads-are-not-better-than-one'}
    errors = [e[1] for e in p.errors if e[1] not in allowed]
    if errors:
        print(path, errors)
        sys.exit(1)
    return ''.join(tree.itertext())
whole = text(sys.argv[1], False)
frag = text(sys.argv[2], True)
want = 'value 3 alpha betaRow 4: value 4 alpha beta'
if want not in whole or not frag.startswith(want):
    print(repr(whole), repr(frag))
    sys.exit(2)
)";
  const std::string cmd = py + " " + script + " " + htmlFile + " " + fragFile;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST_F(ViewerTest, PopupMenuAttachesAsOnAnyWidget) {
  QMenu menu;
  menu.addAction("Copy");
  viewer->SetPopupMenu(&menu);
  const QPoint p(40, 40);
  QContextMenuEvent e(QContextMenuEvent::Mouse, p, viewer->PaintPanel()->mapToGlobal(p));
  QApplication::sendEvent(viewer->PaintPanel(), &e);
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return menu.isVisible(); }));
  menu.close();
}

// ---------------------------------------------------------------------------------------------------------
// Bitmaps and edits

TEST(ThtBitmapTest, MaskBecomesAlphaAndFollowsTheFlag) {
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(200, 10, 10));
  picture.setPixel(1, 0, qRgb(10, 200, 10));
  QImage mask(2, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, qRgb(255, 255, 255));  // keep the destination
  mask.setPixel(1, 0, qRgb(0, 0, 0));        // show the picture
  ThtBitmap b(picture, true);
  b.SetBitmapMask(&mask);
  ASSERT_NE(b.BitmapMask(), nullptr);
  const QImage alpha = b.ToImage();
  EXPECT_EQ(qAlpha(alpha.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(alpha.pixel(1, 0)), 255);
  EXPECT_EQ(qGreen(alpha.pixel(1, 0)), 200);
  // Drawn over blue: the masked pixel stays blue.
  QImage dest(2, 1, QImage::Format_RGB32);
  dest.fill(qRgb(0, 0, 255));
  {
    QPainter p(&dest);
    b.Draw(p, QRect(0, 0, 2, 1));
  }
  EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(dest.pixel(1, 0), qRgb(10, 200, 10));

  b.SetWithTransparentMask(true);  // unchanged: nothing happens
  EXPECT_NE(b.BitmapMask(), nullptr);
  b.SetWithTransparentMask(false);
  EXPECT_EQ(b.BitmapMask(), nullptr);
  EXPECT_FALSE(b.ToImage().hasAlphaChannel());
  // Assign from another ThtBitmap copies flag and mask; from a plain image keeps them.
  ThtBitmap c;
  c.Assign(ThtBitmap(picture, true));
  EXPECT_TRUE(c.WithTransparentMask());
  ThtBitmap d(picture, true);
  d.SetBitmapMask(&mask);
  d.Assign(picture);
  EXPECT_NE(d.BitmapMask(), nullptr);
}

TEST_F(ViewerTest, EditSelectsAllOnCtrlAOnly) {
  ThtEdit edit;
  edit.setText("hello");
  edit.show();
  edit.deselect();
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(edit.hasSelectedText());
  EXPECT_EQ(edit.text(), "hello");
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText(), "hello");
}

TEST(ThtBitmapTest, MaskedStretchKeepsTheCutOutAtAnyScaleAndMaskOrigin) {
  // A 4 x 2 picture whose left half is cut out by a mask read from (1, 0) of a wider mask.
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(qRgb(200, 10, 10));
  QImage mask(5, 2, QImage::Format_RGB32);
  mask.fill(qRgb(0, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 3; ++x) mask.setPixel(x, y, qRgb(255, 255, 255));
  QImage dest(8, 4, QImage::Format_RGB32);
  dest.fill(qRgb(0, 0, 255));
  {
    QPainter p(&dest);
    MaskedStretchBlt(p, QRect(0, 0, 8, 4), picture, QRect(0, 0, 4, 2), mask, QPoint(1, 0));
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dest.pixel(x, y), x < 4 ? qRgb(0, 0, 255) : qRgb(200, 10, 10)) << x << "," << y;
  // The bitmap's stretched part: the mask at the source rectangle's origin.
  ThtBitmap b(picture, true);
  QImage m2(4, 2, QImage::Format_RGB32);
  m2.fill(qRgb(0, 0, 0));
  m2.setPixel(3, 0, qRgb(255, 255, 255));
  b.SetBitmapMask(&m2);
  dest.fill(qRgb(0, 0, 255));
  {
    QPainter p(&dest);
    b.StretchDraw(p, QRect(0, 0, 4, 2), QRect(2, 0, 2, 1));
  }
  EXPECT_EQ(dest.pixel(0, 0), qRgb(200, 10, 10));
  EXPECT_EQ(dest.pixel(3, 1), qRgb(0, 0, 255));
}

// A hint of several lines: each line one text height (of "MLZ") below the one before, from (1, 1), in the
// grey-text colour; measured on the grabbed memo, not on the hint's own arithmetic.
TEST_F(ViewerTest, AMemoHintOfSeveralLinesStandsOneTextHeightApart) {
  ThtMemo memo;
  memo.resize(200, 120);
  memo.setCursorWidth(0);
  memo.SetTextHint({u"MLZ", u"MLZ", u"MLZ"});
  memo.show();
  QApplication::processEvents();
  ASSERT_FALSE(memo.hasFocus());
  const QImage shot = memo.viewport()->grab().toImage();
  const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
  const QRgb grey = ToQColor(static_cast<TColor>(ColorToRGB(clGrayText))).rgb();
  // The first row of each band of inked rows.
  std::vector<int> tops;
  bool inBand = false;
  int greyPixels = 0;
  for (int y = 0; y < shot.height(); ++y) {
    bool inked = false;
    for (int x = 0; x < shot.width(); ++x) {
      if (shot.pixel(x, y) == background) continue;
      inked = true;
      greyPixels += shot.pixel(x, y) == grey;
    }
    if (inked && !inBand) tops.push_back(y);
    inBand = inked;
  }
  ASSERT_EQ(tops.size(), 3u);
  const int height = QFontMetrics(memo.font()).height();
  EXPECT_EQ(tops[1] - tops[0], height);
  EXPECT_EQ(tops[2] - tops[1], height);
  EXPECT_GT(greyPixels, 20);
}

TEST_F(ViewerTest, TextInARectIsClippedAndFilledUnlessTheBrushIsClear) {
  QImage img(60, 20, QImage::Format_RGB32);
  img.fill(qRgb(255, 255, 255));
  const auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == qRgb(0, 0, 0);
    return n;
  };
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 0));
    DrawTextInRect(p, QRect(10, 0, 20, 20), 5, u"WWWWWWWW", 2);
  }
  EXPECT_EQ(img.pixel(12, 1), qRgb(255, 255, 0)) << "filled";
  EXPECT_EQ(img.pixel(40, 1), qRgb(255, 255, 255));
  EXPECT_GT(inked(10, 30), 0);
  EXPECT_EQ(inked(0, 10) + inked(30, 60), 0) << "clipped to the rectangle";
  img.fill(qRgb(255, 255, 255));
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    DrawTextInRect(p, QRect(0, 0, 60, 20), 2, u"ab", 2);
  }
  EXPECT_EQ(img.pixel(50, 1), qRgb(255, 255, 255)) << "a clear brush fills nothing";
  // A right-to-left painter writes the text in the same place: from x on, inside the rectangle.
  img.fill(qRgb(255, 255, 255));
  {
    QPainter p(&img);
    p.setLayoutDirection(Qt::RightToLeft);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    DrawTextInRect(p, QRect(10, 0, 40, 20), 20, u"ab", 2);
  }
  EXPECT_GT(inked(20, 50), 0);
  EXPECT_EQ(inked(0, 20) + inked(50, 60), 0);
}

TEST(ClipboardWritersTest, EmptyTextAndHtmlStillPutTheirFormats) {
  QMimeData text;
  CopyTextToClipboard(text, u"");
  EXPECT_TRUE(text.hasText());
  EXPECT_TRUE(text.text().isEmpty());
  QMimeData html;
  CopyHtmlToClipboard(html, "");
  EXPECT_EQ(html.data(QString::fromLatin1(kHtmlFormatMime)), QByteArray(1, '\0')) << "the terminating zero byte";
}

TEST_F(ViewerTest, MemoHintShowsOnlyWhenEmptyAndUnfocusedAndTheMaximumHolds) {
  ThtMemo memo;
  memo.resize(200, 80);
  memo.SetTextHint({u"first hint", u"second hint"});
  memo.show();
  QApplication::processEvents();
  const auto inked = [&] {
    const QImage shot = memo.viewport()->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) != background;
    return n;
  };
  EXPECT_GT(inked(), 20) << "the hint";
  const int withHint = inked();
  memo.SetTextHint({u"first hint"});
  EXPECT_LT(inked(), withHint) << "one line less";
  memo.setCursorWidth(0);  // no caret in the pictures
  memo.setFocus();
  QApplication::processEvents();
  if (memo.hasFocus()) {
    EXPECT_EQ(inked(), 0) << "no hint while focused";
  }
  memo.clearFocus();
  memo.setPlainText("x");
  const int withText = inked();
  memo.SetTextHint({});
  EXPECT_EQ(inked(), withText) << "no hint over text";

  memo.clear();
  memo.SetMaxLength(5);
  memo.setFocus();
  QTest::keyClicks(&memo, "abcdefgh");
  EXPECT_EQ(memo.toPlainText(), "abcde");
  // A paste in the middle is cut to what fits.
  QTextCursor c = memo.textCursor();
  c.setPosition(2);
  memo.setTextCursor(c);
  memo.SetMaxLength(7);
  memo.insertPlainText("XYZW");
  EXPECT_EQ(memo.toPlainText(), "abXYcde");
  // The page's text is kept whole, and so is the text when the maximum is lowered: while it is longer than
  // the maximum nothing can be added, and what is deleted cannot be typed again.
  memo.SetPageText("0123456789");
  EXPECT_EQ(memo.toPlainText(), "0123456789");
  memo.SetMaxLength(3);
  EXPECT_EQ(memo.toPlainText(), "0123456789");
  memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&memo, "ab");
  EXPECT_EQ(memo.toPlainText(), "0123456789");
  QTest::keyClick(&memo, Qt::Key_Backspace);
  QTest::keyClicks(&memo, "ab");
  EXPECT_EQ(memo.toPlainText(), "012345678");
  memo.SetPageText("");
  QTest::keyClicks(&memo, "abcdef");
  EXPECT_EQ(memo.toPlainText(), "abc");
}

// What a copy puts on the clipboard: every block's text on a line of its own, an empty line after a
// paragraph the selection goes on past, one cell a line, and no closing space of any text.
TEST_F(ViewerTest, ACopyKeepsTheLineBreaksBetweenBlocks) {
  struct Case {
    const char16_t* body;
    const char16_t* copied;
  };
  const Case cases[] = {
      {u"<p>one</p><p>two</p>", u"one\r\n\r\ntwo"},
      {u"<p>first<br>second</p><p>third</p>", u"first\r\nsecond\r\n\r\nthird"},
      {u"<h1>Head</h1><h2>Sub</h2><p>text</p>", u"Head\r\nSub\r\ntext"},
      {u"<ul><li>apple</li><li>pear</li></ul><ol><li>one</li></ol>", u"apple\r\npear\r\none"},
      {u"<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td><div>b2</div></td></tr></table><div>end</div>",
       u"a1\r\nb1\r\na2\r\nb2\r\nend"},
      {u"<div>x</div><div>y</div>", u"x\r\ny"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.body).toStdString());
    LoadPage(std::u16string(u"<!DOCTYPE HTML><html><body>") + c.body + u"</body></html>");
    viewer->SelectAll();
    viewer->CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), c.copied);
    EXPECT_EQ(viewer->SelText(), c.copied);
  }
  // A selection from inside the first paragraph into the second.
  LoadPage(u"<p>one two</p><p>three four</p>");
  const int from = PosOf(u"two"), to = PosOf(u"four");
  viewer->SetSelStart(from);
  viewer->SetSelLength(to - from);
  EXPECT_EQ(viewer->SelText(), u"two\r\n\r\nthree ");
}

TEST_F(ViewerTest, GetCharAtPosAnswersTheCharacterAndTheFontOfItsRun) {
  LoadPage(u"<p>ab<b>cd</b><font face=\"Courier New\">ef</font></p><table><tr><td>cell</td></tr></table>");
  char16_t ch = 0;
  const ThtFont* font = nullptr;
  ASSERT_TRUE(viewer->GetCharAtPos(PosOf(u"ab"), ch, font));
  EXPECT_EQ(ch, u'a');
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->Style & fsBold);
  ASSERT_TRUE(viewer->GetCharAtPos(PosOf(u"cd") + 1, ch, font));
  EXPECT_EQ(ch, u'd');
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->Style & fsBold);
  ASSERT_TRUE(viewer->GetCharAtPos(PosOf(u"ef"), ch, font));
  EXPECT_EQ(ch, u'e');
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name, u"Courier New");
  // In a table cell: the document's characters read one by one spell the cell's text.
  std::u16string all;
  for (int p = 0; p < viewer->Document().Len; ++p)
    if (viewer->GetCharAtPos(p, ch, font)) all.push_back(ch);
  EXPECT_NE(all.find(u"cell"), std::u16string::npos) << QString::fromStdU16String(all).toStdString();
  font = nullptr;
  EXPECT_FALSE(viewer->GetCharAtPos(viewer->Document().Len + 5, ch, font));
  EXPECT_FALSE(viewer->GetCharAtPos(-1, ch, font));
  EXPECT_EQ(font, nullptr);
  // The object under a point, with and without the point inside it.
  Shot();
  const QPoint p = PointOf(PosOf(u"cd"));
  TSectionBase *a = nullptr, *b = nullptr;
  int ix = 0, iy = 0;
  EXPECT_EQ(viewer->PtInObject(p.x(), p.y(), a), viewer->PtInObject(p.x(), p.y(), b, ix, iy));
  EXPECT_EQ(a, b);
}

// The default border shows only while the viewer has the focus; the page is laid out for the width inside it
// either way, so taking the focus after a load brings no horizontal bar and no new layout.
TEST_F(ViewerTest, TakingTheFocusBringsTheBorderButNoHorizontalBar) {
  ASSERT_EQ(viewer->BorderStyle(), htFocused);
  LoadPage(u"<table width=100% border=1><tr><td>a cell as wide as the page</td></tr></table>" + RowsPage(30));
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
  ASSERT_TRUE(viewer->VScrollBar()->isVisible());
  const int passes = viewer->LayoutPasses();
  const int width = viewer->ScrollWidth();
  viewer->activateWindow();
  viewer->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(viewer->hasFocus());
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
  EXPECT_LE(viewer->ScrollWidth(), viewer->PaintPanel()->width());
  EXPECT_EQ(viewer->PaintPanel()->x(), 1) << "inside the border";
  EXPECT_EQ(viewer->LayoutPasses(), passes);
  EXPECT_EQ(viewer->ScrollWidth(), width);
  viewer->clearFocus();
  QApplication::processEvents();
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
  EXPECT_EQ(viewer->PaintPanel()->x(), 0);
  // A relayout while focused keeps the same width.
  viewer->setFocus();
  QApplication::processEvents();
  viewer->Relayout();
  EXPECT_EQ(viewer->ScrollWidth(), width);
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
}

}  // namespace
}  // namespace tidewell::htmlview::test
