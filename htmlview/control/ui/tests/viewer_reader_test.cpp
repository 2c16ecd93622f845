// The viewer as a screen reader's bridge reads it, through the accessibility interfaces the bridge reads: a
// document named by its owner or by the page's title, whose text is the page as it shows (a line for each
// paragraph, heading and table row, the cells of a row side by side), with the caret and the selection in that
// text, places on the screen for its characters, and the page's links as links that are followed when pressed.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include "htmlview/control/ui/tests/viewer_fixture.h"

namespace tidewell::htmlview::test {
namespace viewer_reader_test {

const std::u16string kPage =
    u"<!DOCTYPE HTML><html><head><title>Page of the reader</title></head><body><h2>Heading</h2>"
    u"<table><tr><td>Source:</td><td>10</td></tr><tr><td>PGN:</td><td>127250</td></tr></table>"
    u"<p>First line<br>second line</p><p>Go to <a href=\"#end\">the end</a> now</p><p id=\"end\">End</p>"
    u"</body></html>";

class ViewerReader : public ViewerTest {
 protected:
  QAccessibleInterface* Read() { return QAccessible::queryAccessibleInterface(viewer.get()); }
  QString Text() { return Read()->textInterface()->text(0, -1); }
};

TEST_F(ViewerReader, ThePageReadsAsItShowsWithItsLinks) {
  LoadPage(kPage);
  QAccessibleInterface* page = Read();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->role(), QAccessible::Document);
  EXPECT_EQ(page->text(QAccessible::Name), "Page of the reader");
  viewer->setAccessibleName("Message info");
  EXPECT_EQ(page->text(QAccessible::Name), "Message info");
  ASSERT_NE(page->textInterface(), nullptr);
  EXPECT_EQ(Text(), "Heading\nSource: 10\nPGN: 127250\nFirst line\nsecond line\nGo to the end now\nEnd");
  EXPECT_EQ(page->textInterface()->characterCount(), Text().size());
  int start = 0, end = 0;
  EXPECT_EQ(page->textInterface()->textAtOffset(Text().indexOf("127"), QAccessible::LineBoundary, &start, &end),
            "PGN: 127250\n");

  // The link: a part of the document named by its text, pressed to follow it.
  ASSERT_EQ(page->childCount(), 1);
  QAccessibleInterface* link = page->child(0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->role(), QAccessible::Link);
  EXPECT_EQ(link->text(QAccessible::Name), "the end");
  EXPECT_EQ(link->parent(), page);
  EXPECT_EQ(page->indexOfChild(link), 0);
  std::u16string followed;
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string& url, bool& handled) {
    followed = url;
    handled = true;
  };
  ASSERT_NE(link->actionInterface(), nullptr);
  link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return !followed.empty(); }));
  EXPECT_EQ(followed, u"#end");
}

TEST_F(ViewerReader, TheCaretTheSelectionAndTheCharactersPlacesAreInTheText) {
  LoadPage(kPage);
  QAccessibleTextInterface* text = Read()->textInterface();
  // The viewer's own find selects a word and leaves the caret after it: the reader finds both there.
  const int pgn = static_cast<int>(Text().indexOf("PGN"));
  ASSERT_TRUE(viewer->Find(u"PGN", true));
  EXPECT_EQ(text->cursorPosition(), pgn + 3);
  ASSERT_EQ(text->selectionCount(), 1);
  int start = 0, end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, pgn);
  EXPECT_EQ(end, pgn + 3);
  // A selection the reader makes, up to the end of a line, is the viewer's.
  const int number = static_cast<int>(Text().indexOf("127250"));
  text->setSelection(0, number, number + 6);
  EXPECT_EQ(viewer->SelText(), u"127250");
  text->selection(0, &start, &end);
  EXPECT_EQ(start, number);
  EXPECT_EQ(end, number + 6);
  text->setCursorPosition(pgn);
  EXPECT_EQ(text->cursorPosition(), pgn);
  // Where a character shows: inside the drawing surface, the next one of its line to its right.
  const QRect surface(viewer->PaintPanel()->mapToGlobal(QPoint()), viewer->PaintPanel()->size());
  const QRect p = text->characterRect(pgn), g = text->characterRect(pgn + 1);
  EXPECT_TRUE(surface.contains(p)) << p.x() << "," << p.y();
  EXPECT_GT(g.x(), p.x());
  EXPECT_EQ(g.y(), p.y());
  EXPECT_GT(text->characterRect(number).y(), p.y() - 1);
}

TEST_F(ViewerReader, ANewPageIsReadAnew) {
  LoadPage(kPage);
  ASSERT_TRUE(Text().startsWith("Heading"));
  LoadPage(u"<p>Another page</p>");
  EXPECT_EQ(Text(), "Another page");
  EXPECT_EQ(Read()->childCount(), 0);
  viewer->Clear();
  EXPECT_EQ(Text(), "");
}

}  // namespace viewer_reader_test
}  // namespace tidewell::htmlview::test
