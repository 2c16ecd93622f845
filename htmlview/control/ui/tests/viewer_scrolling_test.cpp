// Layout with the vertical-bar guess and the scroll bars, Position, keys, wheel, pan gestures, resizing,
// anchors, drawing into an image, and painting that never throws out of its paint event.

#include <QBuffer>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>

#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/document/table.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::htmlview::test {
namespace {

namespace viewer_scrolling_test {

// Document Y of the first text section that holds `text`, in blocks and table cells alike; -1 when none does.
int TopOfText(const TCellBasic& cell, std::u16string_view text) {
  for (const TSectionBase* s : cell) {
    int y = -1;
    if (auto* t = dynamic_cast<const TSection*>(s)) {
      if (t->BuffS.find(text) != std::u16string::npos) y = t->YDraw;
    } else if (auto* tb = dynamic_cast<const TTableBlock*>(s)) {
      for (const auto& row : tb->Table->Rows)
        for (const auto& e : row->Items)
          if (y < 0 && e->Cell()) y = TopOfText(*e->Cell(), text);
    } else if (auto* b = dynamic_cast<const TBlock*>(s)) {
      y = TopOfText(*b->MyCell, text);
    }
    if (y >= 0) return y;
  }
  return -1;
}

}  // namespace viewer_scrolling_test

TEST_F(ViewerTest, ShortPageHasNoBarLongPageHasOne) {
  LoadPage(RowsPage(3));
  EXPECT_FALSE(viewer->VScrollBar()->isVisible());
  EXPECT_EQ(viewer->PaintPanel()->width(), 526);
  LoadPage(RowsPage(80));
  ASSERT_TRUE(viewer->VScrollBar()->isVisible());
  EXPECT_TRUE(viewer->VScrollBar()->isEnabled());
  EXPECT_EQ(viewer->PaintPanel()->width(), 526 - viewer->SbWidth());
  // Qt's maximum is the content less the page.
  EXPECT_EQ(viewer->VScrollBar()->maximum(), viewer->MaxVertical() - viewer->PaintPanel()->height());
  EXPECT_EQ(viewer->VScrollBarRange(), viewer->VScrollBar()->maximum());
  EXPECT_EQ(viewer->VScrollBar()->geometry().left(), viewer->PaintPanel()->geometry().right() + 1);
}

TEST_F(ViewerTest, ShowVScrollShowsADisabledBarAndNarrowsTheLayout) {
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htShowVScroll));
  LoadPage(u"<p>short</p>");
  EXPECT_TRUE(viewer->VScrollBar()->isVisible());
  EXPECT_FALSE(viewer->VScrollBar()->isEnabled());
  EXPECT_EQ(viewer->PaintPanel()->width(), 526 - viewer->SbWidth());
  // The text was laid out in the narrower width: a right-aligned line ends left of the bar.
  LoadPage(u"<p style=\"text-align:right\">right</p>");
  int right = 0;
  FakePainter::ForEachLine(viewer->Document(), [&](const FakePainter::Line& l) {
    right = std::max(right, FakePainter::CharX(l, l.Rec->Ln));
  });
  EXPECT_LE(right, 526 - viewer->SbWidth());
  EXPECT_GT(right, 400);
}

TEST_F(ViewerTest, APageExactlyAsTallAsTheClientAreaGetsNoBar) {
  viewer->SetMarginHeight(0);
  viewer->SetMarginWidth(0);
  LoadPage(u"<div style=\"height:344px;margin:0\"></div>");
  ASSERT_EQ(viewer->MaxVertical(), 344);
  EXPECT_FALSE(viewer->VScrollBar()->isVisible());
  LoadPage(u"<div style=\"height:345px;margin:0\"></div>");
  EXPECT_TRUE(viewer->VScrollBar()->isVisible());
}

TEST_F(ViewerTest, EachViewerKeepsItsOwnBarGuess) {
  // What one viewer showed must not change how many passes another needs.
  const auto passesForLongPage = [](TDocViewer& v) {
    const int before = v.LayoutPasses();
    v.LoadFromString(RowsPage(80));
    return v.LayoutPasses() - before;
  };
  TDocViewer fresh;
  fresh.resize(526, 344);
  EXPECT_EQ(passesForLongPage(fresh), 1) << "a new viewer guesses a bar";
  // Short pages teach this viewer to guess no bar...
  for (int i = 0; i < 6; ++i) LoadPage(RowsPage(2));
  const int before = viewer->LayoutPasses();
  LoadPage(RowsPage(2));
  EXPECT_EQ(viewer->LayoutPasses() - before, 1);
  // ...and leave another viewer's guess alone.
  TDocViewer other;
  other.resize(526, 344);
  EXPECT_EQ(passesForLongPage(other), 1);
}

TEST_F(ViewerTest, PositionKeepsThePlaceAndIgnoresAMissingSection) {
  LoadPage(RowsPage(80));
  viewer->SetVScrollBarPosition(viewer->VScrollBarRange() / 2);
  const int y = viewer->VScrollBarPosition();
  const int pos = viewer->Position();
  EXPECT_GT(pos >> 16, 0);
  viewer->SetPosition(0);
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  viewer->SetPosition(pos);
  EXPECT_EQ(viewer->VScrollBarPosition(), y);
  viewer->SetPosition((5000 << 16) + 3);
  EXPECT_EQ(viewer->VScrollBarPosition(), y) << "a section index beyond the list is ignored";
  viewer->SetPosition(123);
  EXPECT_EQ(viewer->VScrollBarPosition(), 123);
  viewer->SetPosition(0xFFFF);
  EXPECT_EQ(viewer->VScrollBarPosition(), viewer->VScrollBarRange()) << "clamped to the range";
}

TEST_F(ViewerTest, ResizeRelayoutsAndKeepsPosition) {
  LoadPage(RowsPage(80));
  viewer->SetVScrollBarPosition(600);
  const int firstRow = PosOf(u"Row 30");
  viewer->SetPosition(viewer->Position());
  const int pos = viewer->Position();
  viewer->resize(400, 300);
  EXPECT_EQ(viewer->PaintPanel()->width(), 400 - viewer->SbWidth());
  EXPECT_EQ(viewer->Position(), pos);
  EXPECT_EQ(PosOf(u"Row 30"), firstRow);
}

TEST_F(ViewerTest, Keys) {
  LoadPage(RowsPage(120));
  const int large = viewer->PaintPanel()->height() - 16;
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    int start;
    int expected;  // -1: the end of the range
  };
  const Case cases[] = {
      {"Space", Qt::Key_Space, Qt::NoModifier, 100, 100 + large},
      {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, 1000, 1000 - large},
      {"Ctrl+Space does nothing", Qt::Key_Space, Qt::ControlModifier, 100, 100},
      {"PgDn", Qt::Key_PageDown, Qt::NoModifier, 100, 100 + large},
      {"PgUp", Qt::Key_PageUp, Qt::NoModifier, 1000, 1000 - large},
      {"PgUp at the top", Qt::Key_PageUp, Qt::NoModifier, 10, 0},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 100, -1},
      {"End alone does nothing", Qt::Key_End, Qt::NoModifier, 100, 100},
      {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 500, 0},
      {"Down", Qt::Key_Down, Qt::NoModifier, 100, 116},
      {"Up", Qt::Key_Up, Qt::NoModifier, 100, 84},
      {"Shift+Down does nothing", Qt::Key_Down, Qt::ShiftModifier, 100, 100},
  };
  for (const Case& c : cases) {
    viewer->SetVScrollBarPosition(c.start);
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
    QApplication::sendEvent(viewer.get(), &e);
    const int expected = c.expected < 0 ? viewer->VScrollBarRange() : c.expected;
    EXPECT_EQ(viewer->VScrollBarPosition(), expected) << c.what;
    EXPECT_EQ(viewer->Document().YOff, expected) << c.what;
  }
}

// An arrow key moves the shown pixels by one small step and paints only the strip it uncovers; a larger
// jump paints the whole surface.
TEST_F(ViewerTest, AOneStepScrollPaintsOnlyTheUncoveredStrip) {
  LoadPage(RowsPage(120));
  QWidget* surface = viewer->PaintPanel();
  struct Recorder : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } recorder;
  QApplication::processEvents();
  surface->installEventFilter(&recorder);
  const auto press = [&](int key) {
    recorder.painted = QRegion();
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(viewer.get(), &e);
    QApplication::processEvents();
    return recorder.painted.boundingRect();
  };
  viewer->SetVScrollBarPosition(100);
  QApplication::processEvents();
  QRect r = press(Qt::Key_Down);
  EXPECT_EQ(viewer->VScrollBarPosition(), 116);
  EXPECT_EQ(r, QRect(0, surface->height() - 16, surface->width(), 16));
  r = press(Qt::Key_Up);
  EXPECT_EQ(viewer->VScrollBarPosition(), 100);
  EXPECT_EQ(r, QRect(0, 0, surface->width(), 16));
  r = press(Qt::Key_PageDown);
  EXPECT_EQ(r, surface->rect());
  surface->removeEventFilter(&recorder);
}

TEST_F(ViewerTest, LeftAndRightScrollAWidePage) {
  LoadPage(u"<div style=\"width:2000px\">wide</div>" + RowsPage(3));
  ASSERT_TRUE(viewer->HScrollBar()->isVisible());
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(viewer.get(), &right);
  EXPECT_EQ(viewer->HScrollBarPosition(), 15);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(viewer.get(), &left);
  QApplication::sendEvent(viewer.get(), &left);
  EXPECT_EQ(viewer->HScrollBarPosition(), 0);
}

TEST_F(ViewerTest, WheelAddsUpNotchesAndUsesPixelDeltas) {
  LoadPage(RowsPage(120));
  const int step = QApplication::wheelScrollLines() * 16;
  ASSERT_GT(step, 0);
  // A touchpad's small deltas: nothing until they make a notch of 120.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer->PaintPanelMouseWheel(QPoint(0, -30), QPoint()));
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  EXPECT_TRUE(viewer->PaintPanelMouseWheel(QPoint(0, -30), QPoint()));
  EXPECT_EQ(viewer->VScrollBarPosition(), step);
  EXPECT_TRUE(viewer->PaintPanelMouseWheel(QPoint(0, -240), QPoint()));
  EXPECT_EQ(viewer->VScrollBarPosition(), 3 * step);
  EXPECT_TRUE(viewer->PaintPanelMouseWheel(QPoint(0, 120), QPoint()));
  EXPECT_EQ(viewer->VScrollBarPosition(), 2 * step);
  EXPECT_TRUE(viewer->PaintPanelMouseWheel(QPoint(0, 0), QPoint(0, -7)));
  EXPECT_EQ(viewer->VScrollBarPosition(), 2 * step + 7);
  // Through a real wheel event on the surface.
  QWheelEvent e(QPointF(10, 10), viewer->PaintPanel()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewer->PaintPanel(), &e);
  EXPECT_EQ(viewer->VScrollBarPosition(), 3 * step + 7);

  LoadPage(RowsPage(2));
  EXPECT_FALSE(viewer->PaintPanelMouseWheel(QPoint(0, -120), QPoint())) << "a short page leaves the wheel alone";
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
}

TEST_F(ViewerTest, PanGestureScrollsByTheFingersMovement) {
  LoadPage(RowsPage(120));
  EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, true, QPoint(0, 0)}));
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, false, QPoint(0, -40)}));
  EXPECT_EQ(viewer->VScrollBarPosition(), 40);
  EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, false, QPoint(0, -100)}));
  EXPECT_EQ(viewer->VScrollBarPosition(), 100);
  EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, false, QPoint(0, -90)}));
  EXPECT_EQ(viewer->VScrollBarPosition(), 90);
  EXPECT_FALSE(viewer->PaintPanelGesture({261, false, QPoint(0, -500)})) << "only the pan gesture";
  EXPECT_EQ(viewer->VScrollBarPosition(), 90);
}

// A finger pans the page only in the directions the touch options allow (both by default).
TEST_F(ViewerTest, PanGestureKeepsToTheDirectionsTheTouchOptionsAllow) {
  LoadPage(u"<div style=\"width:2000px\">wide</div>" + RowsPage(120));
  ASSERT_TRUE(viewer->HScrollBar()->isVisible());
  const struct {
    unsigned options;
    int x, y;
  } cases[] = {{tpoHorizontal | tpoVertical, 30, 40}, {tpoVertical, 0, 40}, {tpoHorizontal, 30, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    viewer->SetTouchPanOptions(c.options);
    EXPECT_EQ(viewer->TouchPanOptions(), c.options);
    viewer->SetVScrollBarPosition(0);
    viewer->SetHScrollBarPosition(0);
    EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, true, QPoint(100, 100)}));
    EXPECT_TRUE(viewer->PaintPanelGesture({igiPan, false, QPoint(70, 60)}));
    EXPECT_EQ(viewer->HScrollBarPosition(), c.x);
    EXPECT_EQ(viewer->VScrollBarPosition(), c.y);
  }
  // A copy of the viewer pans as the original does.
  viewer->SetTouchPanOptions(tpoVertical);
  std::unique_ptr<TDocViewer> copy(viewer->CreateCopy(nullptr, *viewer));
  EXPECT_EQ(copy->TouchPanOptions(), unsigned{tpoVertical});
}

TEST_F(ViewerTest, PositionToAnIdShowsTheFirstLineOfItsElement) {
  std::u16string filler, lines;
  for (int i = 0; i < 40; ++i) filler += u"<p>filler line</p>";
  // Taller than the view: following the id to a later piece of the element would hide its first line above.
  for (int i = 0; i < 30; ++i) lines += u"<br>line " + U16(std::to_string(i));
  // The element's top goes to the top of the view: its first line lies below it by the padding and border the
  // element draws above it (for a rule, the rule and its margin), and by no more than its margin beyond that.
  struct Target {
    std::u16string html;
    const char* what;
    int above = 0;
  };
  const Target targets[] = {
      {u"<div id=x>firstline" + lines + u"</div>", "div whose text breaks split"},
      {u"<div id=x><p>firstline</p><p>" + lines + u"</p></div>", "div starting with a block"},
      {u"<div id=x></div><p>firstline" + lines + u"</p>", "empty div"},
      {u"<section id=x><h3>firstline</h3><p>" + lines + u"</p></section>", "section with a heading"},
      {u"<ul><li id=x>firstline" + lines + u"</li></ul>", "list item"},
      {u"<ul><li id=x><p>firstline</p><p>" + lines + u"</p></li></ul>", "list item starting with a block"},
      {u"<table><tr><td id=x>firstline" + lines + u"</td></tr></table>", "table cell"},
      {u"<table><tr><td id=x><p>firstline</p><p>" + lines + u"</p></td></tr></table>",
       "table cell starting with a block"},
      {u"<p id=x>firstline" + lines + u"</p>", "paragraph split by breaks"},
      {u"<blockquote id=x><h2>firstline</h2><p>" + lines + u"</p></blockquote>", "blockquote with a heading"},
      {u"<fieldset id=x><legend>L</legend>firstline" + lines + u"</fieldset>", "fieldset"},
      {u"<div id=x style=\"padding-top:200px;background:#eee\">firstline" + lines + u"</div>",
       "div of text with a top padding", 200},
      {u"<div id=x style=\"border-top:100px solid red\">firstline" + lines + u"</div>", "div of text with a top border",
       100},
      {u"<p id=x style=\"padding-top:200px\">firstline" + lines + u"</p>", "paragraph with a top padding", 200},
      {u"<hr id=x>firstline" + lines, "rule followed by text", 10},
  };
  for (const Target& t : targets) {
    LoadPage(u"<html><body>" + filler + t.html + filler + u"</body></html>");
    viewer->ScrollTo(0);
    if (!viewer->PositionTo(u"#x")) {
      ADD_FAILURE() << t.what << ": no such id";
      continue;
    }
    const int first = viewer_scrolling_test::TopOfText(viewer->Document(), u"firstline") - viewer->Document().YOff;
    EXPECT_GE(first, t.above) << t.what;
    EXPECT_LT(first, t.above + 60) << t.what;
  }
}

TEST_F(ViewerTest, PositionToFindsAnchorsInAnyCase) {
  std::u16string page = RowsPage(60);
  page.insert(page.find(u"Row 40"), u"<a name=\"Target\">t</a>");
  LoadPage(page);
  for (const char16_t* name : {u"Target", u"#target", u"TARGET", u"#TaRgEt"}) {
    viewer->ScrollTo(0);
    EXPECT_TRUE(viewer->PositionTo(name)) << QString::fromStdU16String(name).toStdString();
    EXPECT_GT(viewer->VScrollBarPosition(), 0);
  }
  viewer->ScrollTo(77);
  EXPECT_FALSE(viewer->PositionTo(u"nowhere"));
  EXPECT_FALSE(viewer->PositionTo(u""));
  EXPECT_EQ(viewer->VScrollBarPosition(), 77);
  // A reference with the anchor scrolls there on load.
  LoadPage(page, u"p.htm#target");
  EXPECT_GT(viewer->VScrollBarPosition(), 0);
}

TEST_F(ViewerTest, DrawIntoAnImageLeavesTheShownDocumentAlone) {
  LoadPage(RowsPage(80));
  viewer->SetVScrollBarPosition(200);
  viewer->SetSelStart(10);
  viewer->SetSelLength(5);
  const int yOff = viewer->Document().YOff, maxV = viewer->MaxVertical(), pos = viewer->Position();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  viewer->Draw(image, 0, 300);
  EXPECT_NE(painter->LastDrawn, &viewer->Document()) << "a copy is drawn";
  EXPECT_EQ(viewer->Document().YOff, yOff);
  EXPECT_EQ(viewer->MaxVertical(), maxV);
  EXPECT_EQ(viewer->Position(), pos);
  EXPECT_EQ(viewer->SelLength(), 5);
  // The image shows the page's top: the heading's line colour at its first line.
  bool inked = false;
  for (int y = 0; y < 60 && !inked; ++y)
    for (int x = 0; x < 300 && !inked; ++x)
      inked = image.pixelColor(x, y).blue() >= 0x80 && image.pixelColor(x, y) != QColor(Qt::white) &&
              image.pixelColor(x, y) != ToQColor(clBtnFace);
  EXPECT_TRUE(inked);
  // Narrow enough for the rows to wrap: taller.
  const QSize full = viewer->FullDisplaySize(100);
  EXPECT_GT(full.height(), maxV) << "narrower: taller";
  EXPECT_EQ(viewer->FullDisplaySize(0), QSize(0, 0));
}

TEST_F(ViewerTest, AFailingPaintIsSkippedNotThrown) {
  LoadPage(RowsPage(20));
  painter->ThrowOnDraw = true;
  QImage shot;
  EXPECT_NO_THROW(shot = Shot());
  EXPECT_GT(painter->Draws, 0);
  painter->ThrowOnDraw = false;
  const int before = painter->Draws;
  shot = Shot();
  EXPECT_GT(painter->Draws, before);
}

// The palette of a palette screen (8 bits a pixel): read as a copy, written to change what pictures loaded
// afterwards are reduced to. A true-colour screen has none, and a palette written there is ignored.
TEST_F(ViewerTest, APaletteScreensPaletteIsReadAndReplaced) {
  struct RestoreScreen {
    int bits = GraphicsState().ScreenColorBits;
    ~RestoreScreen() { InitGraphicsState(bits); }
  } restore;
  InitGraphicsState(24);
  EXPECT_TRUE(viewer->Palette().empty());
  viewer->SetPalette({{1, 2, 3, 0}});
  EXPECT_TRUE(viewer->Palette().empty());

  InitGraphicsState(8);
  const TPalette shared = viewer->Palette();
  ASSERT_EQ(shared.size(), 256u);
  EXPECT_EQ(shared[245], (TPaletteEntry{255, 255, 254, 0}));
  viewer->SetPalette({});
  EXPECT_EQ(viewer->Palette(), shared) << "an empty palette is ignored";
  const TPalette blackAndWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  viewer->SetPalette(blackAndWhite);
  EXPECT_EQ(viewer->Palette(), blackAndWhite);

  // A red picture (a bitmap: pictures of their own palette or with alpha are not reduced) loaded now is made of
  // the palette's two colours.
  QImage red(30, 30, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  red.save(&out, "BMP");
  viewer->SetDocumentPainter(MakeDocumentPainter());
  LoadPage(u"<body style='margin:0'><img src='data:image/bmp;base64," + U16(png.toBase64().toStdString()) +
           u"' style='display:block'></body>");
  const QImage shot = Shot();
  int black = 0, white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const QRgb p = shot.pixel(x, y);
      black += p == qRgb(0, 0, 0);
      white += p == qRgb(255, 255, 255);
    }
  EXPECT_EQ(black + white, 900);
  EXPECT_GT(black, 100);
}

}  // namespace
}  // namespace tidewell::htmlview::test
