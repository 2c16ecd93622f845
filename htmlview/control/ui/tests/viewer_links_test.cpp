// Links, URL actions, visited links, history, expand/collapse links, style sheets, late pictures and the
// links' keyboard stops, on an offscreen viewer with the document's own drawing and real files in a temp folder.

#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/document/html_section.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/gif_image.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/image_objects.h"
#include "platform/resources.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace {

// Exercises the viewer the way a user and a host program do: pages are written to a temp folder or
// given as strings, mouse, key and wheel events are sent to its widgets, and the results are read
// from handlers, history, focus and grabbed pixels. Link targets are found through LinkPoint,
// which paints first so that positions match what is on the surface. A load replaces the document
// with its link runs, stops and picture objects, so those are looked up again after it. Work that
// the viewer posts or leaves to a timer is awaited with processEvents or qWaitFor before it is
// checked.
std::string Png(int w, int h, QRgb color) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(color);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "PNG");
  return png.toStdString();
}

// Reads the path's narrow string as UTF-8. Expected file names go through here as well as the
// names given to the viewer, so both sides of a comparison with CurrentFile() or a visited link
// are spelled the same way.
std::u16string PathU16(const std::filesystem::path& p) {
  return U16(p.string());
}

// Many rows so the page scrolls.
std::string Rows(int n) {
  // Rows are numbered from 0 and each is a paragraph of its own, so the height grows with n; an n
  // of 0 gives an empty string.
  std::string s;
  for (int i = 0; i < n; ++i) s += "<p>Row " + std::to_string(i) + " of the page</p>";
  return s;
}

// Gives the first picture in the order CollectImageObjects finds them, or null for a page without
// one, which callers assert before use. The object belongs to the loaded document: after another
// load it has to be fetched again, while hiding and showing pictures keeps the same object.
TImageObj* FirstImage(const ThtDocument& doc) {
  std::vector<TImageObj*> v;
  CollectImageObjects(doc, v);
  return v.empty() ? nullptr : v[0];
}

// Gives the tests a viewer that draws with the document's own code. SetUp replaces the base
// version instead of calling it, so no FakePainter is installed and the inherited painter pointer
// stays null; the base TearDown still frees the viewer. The temp folder is a member and so
// outlives the viewer that reads from it.
class ViewerLinks : public ViewerTest {
 protected:
  void SetUp() override {
    viewer = std::make_unique<TDocViewer>();
    viewer->resize(526, 344);
    viewer->show();
    // Lets the events caused by show and resize run now, so that they do not arrive in the middle
    // of a test and disturb its counts of loads, moves or paints.
    QApplication::processEvents();
  }
  // Returns the full path, ready for LoadFromFile or a comparison. The name may hold a folder, as
  // css/look.css does.
  std::u16string Write(const std::string& name, const std::string& bytes) { return PathU16(dir.Write(name, bytes)); }
  // The surface point over the first character of link run `index` (after a paint).
  QPoint LinkPoint(int index) {
    // The grab paints the page at once, without the event loop, so the line and run positions read
    // below belong to the page as it is now laid out and scrolled.
    viewer->PaintPanel()->grab();
    // The list holds font runs, not links: a link with nested markup has several. In "first
    // <b>bold</b>" followed by "second", index 0 is first, 1 is bold and 2 is the second link.
    const TLinkList& list = *viewer->LinkList();
    const TFontObj* run = list.at(static_cast<size_t>(index));
    const TSection* s = run->FSection;
    for (const ThtLineRec& l : s->Lines)
      if (run->Pos >= l.Start && run->Pos < l.Start + l.Ln) {
        // A run belongs to the line whose half-open range holds its start: with Start 10 and Ln 5,
        // positions 10 to 14 match and 15 is already on the next line.
        int x = 0, y = 0;
        EXPECT_TRUE(viewer->DisplayPosToXy(s->StartCurs + run->Pos, x, y));
        // DisplayPosToXy answers in document coordinates, so the scroll offset comes off to get a
        // surface point. With y 700, YOff 600, SpaceBefore 4 and LineHt 20 the result is 700 - 600
        // + 4 + 10 = 114, the middle of the line; the 2 pixels to the right put the point inside
        // the first character instead of on its edge.
        return QPoint(x + 2, y - viewer->Document().YOff + l.SpaceBefore + l.LineHt / 2);
      }
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
    // here and the caller goes on with the point 0, 0.
    ADD_FAILURE() << "link run not laid out";
    return {};
  }
  // Press and release are both delivered before this returns, so handlers that the click calls
  // directly have run by then. The point is in surface coordinates, as LinkPoint gives it.
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(viewer->PaintPanel(), Qt::LeftButton, mods, p);
  }
  int Loads() const { return loads; }
  // Counts starts of loads from here on, as psStarting is the stage that opens one. Call it after
  // the first page is in, or that load is counted too; it also takes the place of an OnProgress
  // handler set earlier.
  void CountLoads() {
    viewer->OnProgress = [this](TDocViewer*, ThtProgressStage s, int) {
      if (s == psStarting) ++loads;
    };
  }
  tidewell::test::TempDir dir;
  int loads = 0;
};

TEST_F(ViewerLinks, AnAnchorLinkScrollsWithoutReloadingAndLeavesItsPlaceInTheHistory) {
  const auto page = Write("page.htm", "<html><head><title>Page</title></head><body><p><a href=\"#far\">go far</a></p>" +
                                          Rows(60) + "<p id=\"far\">far away</p>" + Rows(20) + "</body></html>");
  // The history must be switched on with room to spare before the load, since the jump to the
  // anchor adds a second entry to the page's own.
  viewer->SetHistoryMaxCount(10);
  int changes = 0;
  viewer->OnHistoryChange = [&](TDocViewer*) { ++changes; };
  viewer->LoadFromFile(page);
  CountLoads();
  ASSERT_EQ(viewer->History().Count(), 1);
  EXPECT_EQ(viewer->DocumentTitle(), u"Page");
  // The click adds an entry without a load: item 0 is now the anchor's place and item 1 the page
  // as it was left, with its scroll position 0. Together with the first load that makes two
  // history changes.
  Click(LinkPoint(0));
  EXPECT_EQ(viewer->URL(), u"#far");
  EXPECT_EQ(Loads(), 0);
  const int far = viewer->VScrollBarPosition();
  EXPECT_GT(far, 500);
  ASSERT_EQ(viewer->History().Count(), 2);
  EXPECT_EQ(viewer->History().GetItem(1)->Position, 0);
  EXPECT_EQ(viewer->HistoryIndex(), 0);
  EXPECT_EQ(changes, 2);

  // The anchor counts as visited.
  ASSERT_FALSE(viewer->Visited().empty());
  // The newest visited link stands in front and is kept as the whole name, the file followed by
  // #far, although URL() gives the link as the page writes it.
  EXPECT_EQ(viewer->Visited().front(), page + u"#far");
  EXPECT_TRUE((*viewer->LinkList())[0]->Visited());

  viewer->HistoryBack();
  EXPECT_EQ(viewer->HistoryIndex(), 1);
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  EXPECT_EQ(Loads(), 0);  // the same file: no reload
  viewer->HistoryBack();  // the oldest entry: nothing
  EXPECT_EQ(viewer->HistoryIndex(), 1);
  viewer->HistoryForward();
  EXPECT_EQ(viewer->HistoryIndex(), 0);
  EXPECT_EQ(viewer->VScrollBarPosition(), far);
  viewer->HistoryForward();  // the newest: nothing
  EXPECT_EQ(viewer->HistoryIndex(), 0);

  // A smaller maximum clears the history (and forgets the current file).
  viewer->SetHistoryMaxCount(1);
  EXPECT_EQ(viewer->History().Count(), 0);
  EXPECT_TRUE(viewer->CurrentFile().empty());
}

TEST_F(ViewerLinks, LinksToOtherFilesLoadByTheirKind) {
  // Three targets exist on disk. The pdf and the mp3 are not written, so an attempt to open either
  // would fail the test with a load error instead of passing unnoticed.
  Write("notes.txt", "plain <b>text</b> file");
  Write("picture.png", Png(40, 30, qRgb(10, 120, 200)));
  Write("other.htm", "<p>the other page</p>");
  const auto page = Write("page.htm",
                          "<p><a href=\"notes.txt\">text</a> <a href=\"picture.png\">picture</a> "
                          "<a href=\"manual.pdf\">pdf</a> <a href=\"song.mp3\">song</a> "
                          "<a href=\"sub/../other.htm\">other</a></p>");
  std::vector<std::u16string> clicked;
  bool handle = false;
  // The handler reads handle by reference, so flipping that local later decides whether the same
  // handler stops a link or lets it through.
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string& url, bool& handled) {
    clicked.push_back(url);
    handled = handle;
  };
  viewer->LoadFromFile(page);

  Click(LinkPoint(0));
  EXPECT_EQ(viewer->CurrentFile(), PathU16(dir / "notes.txt"));
  EXPECT_EQ(viewer->CurrentFileType(), TextType);
  EXPECT_GE(viewer->Document().FindString(0, u"plain <b>text</b> file", true), 0);  // text, not markup

  // The text file has replaced the page, so the links must be loaded again before the next one can
  // be found and clicked.
  viewer->LoadFromFile(page);
  Click(LinkPoint(1));
  EXPECT_EQ(viewer->CurrentFile(), PathU16(dir / "picture.png"));
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  // A picture that could not be read would show the shared error image; this and the width of 40
  // show that the file was decoded and not just named.
  EXPECT_NE(image->Image(), ErrorImage());
  EXPECT_EQ(image->GetClientWidth(), 40);

  viewer->LoadFromFile(page);
  const std::u16string before = viewer->CurrentFile();
  Click(LinkPoint(2));
  Click(LinkPoint(3));
  EXPECT_EQ(viewer->CurrentFile(), before);  // pdf and mp3: nothing
  // The handler is asked about links the viewer then does nothing with: the text, the picture, the
  // pdf and the mp3 make four calls.
  ASSERT_EQ(clicked.size(), 4u);
  EXPECT_EQ(clicked[2], u"manual.pdf");

  handle = true;  // a handled click stops the link
  Click(LinkPoint(4));
  EXPECT_EQ(viewer->CurrentFile(), before);
  handle = false;
  Click(LinkPoint(4));
  // The link says sub/../other.htm and no folder sub is written, so the name must be folded to
  // other.htm before the file is opened; CurrentFile() holds the folded form.
  EXPECT_EQ(viewer->CurrentFile(), PathU16(dir / "other.htm"));
}

TEST_F(ViewerLinks, CtrlClickReportsTheBlankTargetAndHoverReportsTheLink) {
  viewer->LoadFromString(u"<p>before <a href=\"x.htm\" target=\"main\" title=\"Tip\">the link</a> after</p>");
  std::vector<std::u16string> covered;
  viewer->OnHotSpotCovered = [&](TDocViewer*, const std::u16string& url) { covered.push_back(url); };
  // The clicks below are there for the URL and target they leave behind; reporting them as handled
  // keeps the viewer from loading x.htm.
  viewer->OnHotSpotClick = [](TDocViewer*, const std::u16string&, bool& handled) { handled = true; };
  const QPoint p = LinkPoint(0);
  QTest::mouseMove(viewer->PaintPanel(), p);
  ASSERT_FALSE(covered.empty());
  EXPECT_EQ(covered.back(), u"x.htm");
  EXPECT_EQ(viewer->Target(), u"main");
  EXPECT_EQ(viewer->TitleAttr(), u"Tip");
  EXPECT_EQ(viewer->LinkText(), u"the link");
  // Attributes are listed as NAME=value with the name in capitals, so the page's target="main" is
  // looked for as TARGET=main. The position in the list is not relied on.
  EXPECT_NE(std::find(viewer->LinkAttributes().begin(), viewer->LinkAttributes().end(), u"TARGET=main"),
            viewer->LinkAttributes().end());
  // The text between two source positions (the page is UTF-16: two bytes a character), the selection kept.
  const std::u16string page = viewer->Text();
  // Source positions count bytes, so a character index is doubled. Here "the link" begins at
  // character 52, which makes start 104, and its 8 characters end at 104 + 16 = 120.
  const int start = static_cast<int>(page.find(u"the link")) * 2;
  // A caret at 1 is set first so that a change would show: reading text by source positions must
  // leave both selection ends at 1, also when the range is empty or begins below 0.
  viewer->SetSelStart(1);
  EXPECT_EQ(viewer->GetTextByIndices(start, start + 8 * 2), u"the link");
  EXPECT_EQ(viewer->GetTextByIndices(start, start), u"");
  EXPECT_EQ(viewer->GetTextByIndices(-1, start), u"");
  EXPECT_EQ(viewer->Document().SelB, 1);
  EXPECT_EQ(viewer->Document().SelE, 1);
  // The point lies left and far below the one line of text, so the link is no longer covered and
  // the handler hears an empty URL.
  QTest::mouseMove(viewer->PaintPanel(), QPoint(2, 300));
  EXPECT_EQ(covered.back(), u"");
  // Covered again, then the mouse leaves the surface without a move over it: the hover timer ends the hover.
  QTest::mouseMove(viewer->PaintPanel(), p);
  EXPECT_EQ(covered.back(), u"x.htm");
  // Moves the system cursor itself and sends the surface no event. The viewer can then notice the
  // departure through its timer alone, which is why the next line runs the event loop for up to 2
  // seconds.
  QCursor::setPos(viewer->mapToGlobal(QPoint(0, 0)) + QPoint(2000, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return covered.back().empty(); }, 2000));
  EXPECT_TRUE(viewer->URL().empty());
  // Control replaces the target for this click and does not stick: the plain click that follows
  // reports the link's own main again.
  Click(p, Qt::ControlModifier);
  EXPECT_EQ(viewer->URL(), u"x.htm");
  EXPECT_EQ(viewer->Target(), u"_blank");
  Click(p);
  EXPECT_EQ(viewer->Target(), u"main");
}

// A right click on a link while it is covered leaves the hover running: when the mouse then leaves the
// surface without a move over it, the hover still ends.
TEST_F(ViewerLinks, ARightClickOnACoveredLinkKeepsTheHoverEnding) {
  viewer->LoadFromString(u"<p>before <a href=\"x.htm\">the link</a> after</p>");
  std::vector<std::u16string> covered;
  viewer->OnHotSpotCovered = [&](TDocViewer*, const std::u16string& url) { covered.push_back(url); };
  int rightClicks = 0;
  viewer->OnRightClick = [&](TDocViewer*, const TRightClickParameters&) { ++rightClicks; };
  const QPoint p = LinkPoint(0);
  QTest::mouseMove(viewer->PaintPanel(), p);
  ASSERT_FALSE(covered.empty());
  ASSERT_EQ(covered.back(), u"x.htm");
  // The right click comes between the hover's start and the cursor's departure. The covered URL
  // must still be x.htm straight after it, or the wait below would pass without the timer having
  // ended anything.
  QTest::mouseClick(viewer->PaintPanel(), Qt::RightButton, Qt::NoModifier, p);
  ASSERT_EQ(rightClicks, 1);
  ASSERT_EQ(covered.back(), u"x.htm");
  // The viewer is 526 x 344, so 2000 pixels beyond its corner is well outside. No move is sent to
  // the surface, so a hover timer stopped by the right click would leave the link covered until
  // the wait runs out.
  QCursor::setPos(viewer->mapToGlobal(QPoint(0, 0)) + QPoint(2000, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return covered.back().empty(); }, 2000));
  EXPECT_TRUE(viewer->URL().empty());
}

TEST_F(ViewerLinks, VisitedLinksAreMarkedAndAMaximumOfZeroUnmarksThemAll) {
  Write("one.htm", "<p>one</p>");
  Write("two.htm", "<p>two</p>");
  const auto page = Write("page.htm", "<p><a href=\"one.htm\">one</a> and <a href=\"two.htm\">two</a></p>");
  viewer->LoadFromFile(page);
  Click(LinkPoint(0));
  EXPECT_EQ(viewer->CurrentFile(), PathU16(dir / "one.htm"));
  ASSERT_EQ(viewer->Visited().size(), 1u);
  // The page is loaded anew with new link runs, so the mark on the first one comes from the
  // viewer's visited list and not from the run that was clicked.
  viewer->LoadFromFile(page);
  const TLinkList& links = *viewer->LinkList();
  EXPECT_TRUE(links[0]->Visited());
  EXPECT_FALSE(links[1]->Visited());
  Click(LinkPoint(1));
  viewer->LoadFromFile(page);
  // The latest visit goes to the front: after one.htm and then two.htm the list starts with
  // two.htm.
  EXPECT_EQ(viewer->Visited().front(), PathU16(dir / "two.htm"));
  EXPECT_TRUE((*viewer->LinkList())[1]->Visited());
  // Lowering the maximum cuts the list at once. From two entries it goes to one, and the 0 below
  // empties it and takes the mark off the runs of the page on show, without a reload.
  viewer->SetVisitedMaxCount(1);
  EXPECT_EQ(viewer->Visited().size(), 1u);
  viewer->SetVisitedMaxCount(0);
  EXPECT_TRUE(viewer->Visited().empty());
  for (TFontObj* run : *viewer->LinkList()) EXPECT_FALSE(run->Visited());
  // A negative maximum is raised to 0 instead of being stored.
  viewer->SetVisitedMaxCount(-3);
  EXPECT_EQ(viewer->VisitedMaxCount(), 0);
}

TEST_F(ViewerLinks, AnExpandLinkSwapsTheDisplayOfItsTwoElementsAndLaysOutAgain) {
  // The part of the link after IDEXPAND_ names a pair of elements by their ids with Plus and Minus
  // added: IDEXPAND_sec stands for secPlus and secMinus. One of the two starts hidden.
  viewer->LoadFromString(
      u"<p><a href=\"IDEXPAND_sec\">toggle</a></p><div id=\"secPlus\">plus text</div>"
      u"<div id=\"secMinus\" style=\"display: none\">minus text<br>second line<br>third line</div>");
  EXPECT_EQ(viewer->GetIDDisplay(u"secMinus"), pdNone);
  // The display is taken from the visible element and compared later, so the test does not fix
  // which style a div has. After the swap secMinus must hold this very value. An id the page lacks
  // answers pdUnassigned, which is distinct from hidden.
  const ThtDisplayStyle shown = viewer->GetIDDisplay(u"secPlus");
  EXPECT_NE(shown, pdNone);
  EXPECT_EQ(viewer->GetIDDisplay(u"nothing"), pdUnassigned);
  const int passes = viewer->LayoutPasses();
  const int height = viewer->MaxVertical();
  Click(LinkPoint(0));
  EXPECT_EQ(viewer->GetIDDisplay(u"secPlus"), pdNone);
  EXPECT_EQ(viewer->GetIDDisplay(u"secMinus"), shown);
  // The swap changes the flow of the page, so a new layout pass has to follow. The page grows
  // because the three lines of secMinus take the place of the one line of secPlus.
  EXPECT_GT(viewer->LayoutPasses(), passes);
  EXPECT_GT(viewer->MaxVertical(), height);
}

TEST_F(ViewerLinks, AfterAnExpandTheCursorShowsWhatIsNowUnderThePointer) {
  viewer->LoadFromString(
      u"<div id=\"secPlus\">plain words under the pointer</div>"
      u"<div id=\"secMinus\" style=\"display: none\"><a href=\"far.htm\">a link in the same place</a></div>");
  viewer->PaintPanel()->grab();
  const int plain = viewer->Document().FindString(0, u"plain", true);
  ASSERT_GE(plain, 0);
  int x = 0, y = 0;
  ASSERT_TRUE(viewer->DisplayPosToXy(plain, x, y));
  // Document coordinates again become a surface point by taking off the scroll offset; 4 and 6
  // pixels in from the start of the line land on its first word.
  const QPoint at(x + 4, y - viewer->Document().YOff + 6);
  // The system cursor is put where the reported move says it is. After the toggle no further move
  // is sent, so the cursor's real place has to agree with the point the viewer heard of.
  QCursor::setPos(viewer->PaintPanel()->mapToGlobal(at));
  viewer->PaintPanelMouseMove(Qt::NoButton, Qt::NoModifier, at.x(), at.y());
  EXPECT_EQ(viewer->PaintPanel()->cursor().shape(), Qt::IBeamCursor);
  std::vector<std::u16string> covered;
  viewer->OnHotSpotCovered = [&](TDocViewer*, const std::u16string& url) { covered.push_back(url); };
  // The pointer stays where it is; the layout brings the link under it.
  ASSERT_TRUE(viewer->ToggleIDExpand(u"IDEXPAND_sec"));
  // Checked without running the event loop: the toggle itself lays the page out and looks again at
  // what is under the pointer. The hover handler hears the new link once, and URL() follows it.
  EXPECT_EQ(viewer->PaintPanel()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(covered, std::vector<std::u16string>{u"far.htm"});
  EXPECT_EQ(viewer->URL(), u"far.htm");
}

TEST_F(ViewerLinks, APictureInsertedDuringALoadWaitsForTheTimer) {
  const std::string png = Png(40, 30, qRgb(200, 30, 40));
  // The picture is handed over by address, both in the queued insertion and in the direct one at
  // the end, so these bytes have to stay in place until the test is over.
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  viewer->OnImageRequest = [](TDocViewer*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    // Answers the request with the marker for a picture that comes later, so the page loads
    // without it and leaves a place that InsertImage can fill by the same name.
    stream = PendingStream();
  };
  // OnParseEnd runs inside LoadFromString, while the document is still in use, so the insertion is
  // queued. It is taken off again after the load so that the second page is not given the picture
  // in the same way.
  viewer->OnParseEnd = [&](TDocViewer* v) {
    v->InsertImage(u"late.png", &bytes);
    EXPECT_EQ(v->QueuedImageCount(), 1);
  };
  viewer->LoadFromString(u"<p>before <img src=\"late.png\"> after</p>");
  viewer->OnParseEnd = nullptr;
  EXPECT_EQ(viewer->QueuedImageCount(), 1);  // not inserted within the load
  // The queue is emptied by a timer, which needs a running event loop; the load by itself returns
  // with the picture still waiting.
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->QueuedImageCount() == 0; }, 2000));
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->Image(), ErrorImage());
  EXPECT_EQ(image->GetClientWidth(), 40);
  const QImage shot = viewer->PaintPanel()->grab().toImage();
  // 20 and 15 are half of 40 and 30, so this is the middle of the picture, and its colour shows
  // that the inserted picture was drawn and not just measured.
  EXPECT_EQ(shot.pixel(image->DrawRect.Left + 20, image->DrawRect.Top + 15), qRgb(200, 30, 40));

  // Outside a load the picture goes in at once.
  viewer->LoadFromString(u"<p><img src=\"late.png\"></p>");
  viewer->InsertImage(u"late.png", &bytes);
  EXPECT_EQ(viewer->QueuedImageCount(), 0);
}

TEST_F(ViewerLinks, StyleSheetsAreReadAndKeptUntilClear) {
  Write("css/look.css", "p { color: red }");
  const auto page = Write("page.htm", "<head><link rel=\"stylesheet\" href=\"css/look.css\"></head><p>styled</p>");
  std::vector<std::u16string> requested;
  std::vector<bool> found;
  // Called after a style sheet has been asked for: the stream is null when the file could not be
  // read, so found holds true for look.css and false for none.css further down.
  viewer->OnhtStreamRequested = [&](TDocViewer*, const std::u16string& url,
                                    const std::shared_ptr<std::vector<uint8_t>>& stream) {
    requested.push_back(url);
    found.push_back(stream != nullptr);
  };
  viewer->LoadFromFile(page);
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0], PathU16(dir / "css/look.css"));
  EXPECT_TRUE(found[0]);
  // The viewer itself opened the sheet and keeps it while the page is there. The count covers the
  // streams it opened, so bytes supplied by a handler are not part of it.
  EXPECT_EQ(viewer->OpenedStreamCount(), 1);
  auto* block = dynamic_cast<TBlock*>(viewer->Document()[0]);
  ASSERT_NE(block, nullptr);
  const TSection* text = nullptr;
  // The page has a single paragraph, so whichever line comes last gives the section whose font
  // must show the sheet's colour.
  FakePainter::ForEachLine(viewer->Document(), [&](const FakePainter::Line& l) { text = l.Section; });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Fonts[0]->TheFont->Color & 0xFFFFFF, 0x0000FFu);  // red as 0x00BBGGRR
  viewer->Clear();
  EXPECT_EQ(viewer->OpenedStreamCount(), 0);
  // A missing sheet: nothing kept, the page still shows.
  const auto broken = Write("broken.htm", "<head><link rel=\"stylesheet\" href=\"none.css\"></head><p>plain</p>");
  viewer->LoadFromFile(broken);
  EXPECT_EQ(viewer->OpenedStreamCount(), 0);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_FALSE(found[1]);
  EXPECT_GE(viewer->Document().FindString(0, u"plain", true), 0);

  // A handler answers the sheet itself; left without an answer, the file is read after all.
  std::vector<std::u16string> handled;
  // The request handler is asked before the file is read. It answers for given.css and leaves the
  // stream empty for other names, which sends the viewer on to its own reading.
  viewer->OnhtStreamRequest = [&](TDocViewer*, const std::u16string& url, std::shared_ptr<std::vector<uint8_t>>& stream) {
    handled.push_back(url);
    if (url == u"given.css") {
      const std::string css = "p { color: lime }";
      stream = std::make_shared<std::vector<uint8_t>>(css.begin(), css.end());
    }
  };
  viewer->LoadFromFile(Write("given.htm", "<head><link rel=\"stylesheet\" href=\"given.css\"></head><p>given</p>"));
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(viewer->OpenedStreamCount(), 0) << "the handler's bytes are its own";
  viewer->LoadFromFile(page);
  EXPECT_EQ(viewer->OpenedStreamCount(), 1) << "no answer: the default request read the file";
  viewer->Clear();
  // With a name rewriter the handler alone answers, under the rewritten name.
  viewer->SetOnExpandName([](TDocViewer*, const std::u16string& src, std::u16string& result) {
    result = u"http://host/styles/" + src;
  });
  // The page is the same one that read its sheet from disk before. With the rewriter set, the
  // request handler gets the new name and leaves it unanswered, and the viewer does not fall back
  // on the file: the count stays 0.
  viewer->LoadFromFile(page);
  EXPECT_EQ(handled.back(), u"http://host/styles/css/look.css");
  EXPECT_EQ(viewer->OpenedStreamCount(), 0);
  EXPECT_EQ(viewer->Forms().ExpandFrameName(u"frame.htm"), u"http://host/styles/frame.htm") << "frames' names too";
  viewer->SetOnExpandName(nullptr);
}

TEST_F(ViewerLinks, EveryLinkHasOneKeyboardStopAndEnterFollowsItAfterTheKeyHandling) {
  viewer->LoadFromString(u"<p><a href=\"#a\">one <b>two</b> <i>three</i></a> and <a href=\"#b\">second</a></p>");
  // The first link is made of three runs, one, two and three, yet the page has two stops in all: a
  // stop belongs to the link and not to a run.
  ASSERT_EQ(viewer->LinkStops().size(), 2u);
  std::vector<std::u16string> followed;
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string& url, bool& handled) {
    followed.push_back(url);
    handled = true;
  };
  viewer->activateWindow();
  TLinkStop* stop = viewer->LinkStops()[1];
  stop->setFocus();
  EXPECT_LT(stop->x(), -1000);  // parked outside the view
  // Return puts the action in the event queue, so a handler that replaces the page does not
  // destroy the stop while it is still dealing with its key. The handler is therefore silent until
  // processEvents.
  QTest::keyClick(stop, Qt::Key_Return);
  EXPECT_TRUE(followed.empty());  // posted
  QApplication::processEvents();
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0], u"#b");

  // A link far down the page scrolls into view when its stop takes the focus.
  viewer->OnHotSpotClick = nullptr;
  viewer->LoadFromString(U16("<p><a href=\"#top\">top link</a></p>" + Rows(80) + "<p><a href=\"#end\">end link</a></p>"));
  ASSERT_EQ(viewer->LinkStops().size(), 2u);
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  viewer->LinkStops()[1]->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // FYValue is the run's vertical place in the document. The view runs from the scroll position
  // over the surface's height, so the two checks below ask that the link's top and 10 pixels under
  // it lie inside.
  const int endY = (*viewer->LinkList())[1]->FYValue;
  EXPECT_GT(endY, 1000);
  EXPECT_LE(viewer->VScrollBarPosition(), endY);
  EXPECT_GE(viewer->VScrollBarPosition() + viewer->PaintPanel()->height(), endY + 10);
  // Put back after the scrolling part so that the next Enter is recorded. The list still holds #b
  // from the first page, which makes #moved the second entry.
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string& url, bool& handled) {
    followed.push_back(url);
    handled = true;
  };

  // A link whose first run held only a space that white-space handling removed: its stop went to the next run
  // of the link, and Enter still follows it.
  viewer->LoadFromString(u"<p>text <a href=\"#moved\"> <b>bold part</b></a> end</p>");
  ASSERT_EQ(viewer->LinkStops().size(), 1u);
  TLinkStop* moved = viewer->LinkStops()[0];
  ASSERT_NE(moved->Control()->Run, nullptr);
  EXPECT_EQ(moved->Control()->Run->Url().URL, u"#moved");
  const TFontObj* owner = moved->Control()->Run;
  // The run that now owns the stop starts at the word bold in the section's final text, after the
  // space was taken out. Its position must be valid in that shortened text, not in the source.
  EXPECT_EQ(owner->FSection->BuffS.substr(static_cast<size_t>(owner->Pos), 4), u"bold");
  moved->setFocus();
  QTest::keyClick(moved, Qt::Key_Enter);
  QApplication::processEvents();
  ASSERT_EQ(followed.size(), 2u);
  EXPECT_EQ(followed[1], u"#moved");

  // More than 400 links: no stops at all.
  std::u16string many = u"<p>";
  // 401 is the first count past the limit, so the whole page goes without stops, not just the last
  // link.
  for (int i = 0; i < 401; ++i) many += u"<a href=\"#x\">l</a> ";
  viewer->LoadFromString(many);
  EXPECT_TRUE(viewer->LinkStops().empty());
}

// Links and form controls share one keyboard order: tab indexes first (links and controls mixed, by index),
// then the rest as the page has them; Tab from the viewer walks it and Shift+Tab walks it back.
TEST_F(ViewerLinks, TabWalksLinksAndControlsInOneOrder) {
  viewer->resize(500, 300);
  viewer->show();
  viewer->LoadFromString(
      u"<p>x <a href=\"a.htm\" tabindex=2>A2</a> <a href=\"b.htm\" tabindex=1>B1</a> <input name=i3 tabindex=3> "
      u"<a href=\"c.htm\">C</a> <input name=plain> <a href=\"d.htm\">D</a> <select name=s4 tabindex=4>"
      u"<option>o</select> <input type=hidden name=h value=1> <a href=\"e.htm\">E</a></p>");
  QApplication::processEvents();
  // Turns the focused widget into a name to compare: a link's URL or a control's name. A control
  // may keep the focus in an inner widget, so its descendants count as the control. Another widget
  // gives its class name, which shows in a failure where the focus went.
  const auto name = [this](QWidget* w) -> std::string {
    if (auto* stop = dynamic_cast<TLinkStop*>(w))
      return stop->Control()->Run ? QString::fromStdU16String(stop->Control()->Run->Url().URL).toStdString() : "?";
    for (TFormControlObj* c : viewer->Document().Forms->FormControlList)
      if (c->TheControl() && (NativeWidget(c->TheControl()) == w || NativeWidget(c->TheControl())->isAncestorOf(w)))
        return QString::fromStdU16String(c->Name()).toStdString();
    return w ? w->metaObject()->className() : "none";
  };
  viewer->activateWindow();
  viewer->setFocus();
  QApplication::processEvents();
  std::vector<std::string> forward;
  // Eight steps for nine elements: the hidden input takes no place in the chain. The indexes 1 to
  // 4 give b.htm, a.htm, i3 and s4, then come c.htm, plain, d.htm and e.htm in page order.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward.push_back(name(QApplication::focusWidget()));
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"b.htm", "a.htm", "i3", "s4", "c.htm", "plain", "d.htm", "e.htm"}));
  std::vector<std::string> back;
  for (int i = 0; i < 7; ++i) {
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier, so that is what is sent.
    // The walk starts on e.htm, and seven steps back end on b.htm.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    back.push_back(name(QApplication::focusWidget()));
  }
  EXPECT_EQ(back, (std::vector<std::string>{"d.htm", "plain", "c.htm", "s4", "i3", "a.htm", "b.htm"}));
}

// A control class of a host's own that answers its own tab index takes that place in the Tab chain too: the
// edit below answers 0, so it comes before the page's two inputs that have none.
class TOwnOrderEdit : public TEditFormControlObj {
 public:
  // Sets the name directly because there is no tag to read it from; the tests below find the
  // control in the lists by this name.
  explicit TOwnOrderEdit(TCellBasic* parent) : TEditFormControlObj(parent, 0, nullptr, nullptr) { FName = u"own"; }
  int TabOrder() const override { return 0; }
};

TEST_F(ViewerLinks, TabFollowsTheTabIndexAControlClassAnswers) {
  viewer->LoadFromString(u"<p><input name=a> <input name=b></p>");
  // The control is built on the loaded document and joins its form controls, but the test keeps
  // the ownership. It is added after the load, so the page is laid out and painted again before
  // the chain is read.
  auto own = std::make_unique<TOwnOrderEdit>(&viewer->Document());
  viewer->Reformat();
  viewer->PaintPanel()->repaint();
  QApplication::processEvents();
  const auto name = [this](QWidget* w) -> std::string {
    for (TFormControlObj* c : viewer->Document().Forms->FormControlList)
      if (c->TheControl() && (NativeWidget(c->TheControl()) == w || NativeWidget(c->TheControl())->isAncestorOf(w)))
        return QString::fromStdU16String(c->FName).toStdString();
    return w ? w->metaObject()->className() : "none";
  };
  std::vector<std::string> documentOrder;
  // The document's own list is checked first and then serves as the expected result, so the second
  // half compares the widgets' real Tab chain with it. 0 counts as an index and goes ahead of the
  // inputs without one.
  for (TFormControlObj* c : viewer->Document().Forms->TabOrder())
    documentOrder.push_back(QString::fromStdU16String(c->FName).toStdString());
  ASSERT_EQ(documentOrder, (std::vector<std::string>{"own", "a", "b"}));
  viewer->activateWindow();
  viewer->setFocus();
  QApplication::processEvents();
  std::vector<std::string> tabs;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    tabs.push_back(name(QApplication::focusWidget()));
  }
  EXPECT_EQ(tabs, documentOrder);
  // Destroyed here, while the document it was built on still exists; TearDown frees the viewer
  // later.
  own.reset();
}

// A link holding the keyboard focus whose page goes (Enter on a link the host answers with a new page, or any
// reload) hands the focus to the page first: the next PageDown still scrolls, without a click.
TEST_F(ViewerLinks, AFocusedLinkThatGoesWithItsPageLeavesTheKeysToThePage) {
  // The fixture's viewer goes away first, so the one inside the host window is the only viewer
  // that can hold the focus.
  viewer.reset();
  QWidget window;  // the viewer inside a window of the host, as a program shows it
  auto* layout = new QVBoxLayout(&window);
  auto* inside = new TDocViewer;
  // The layout makes the viewer a child of the window, which frees it at the end of the test; that
  // is why it is a plain pointer.
  layout->addWidget(inside);
  window.resize(526, 344);
  window.show();
  window.activateWindow();
  // QApplication reports a focus widget for the active window, so the focus checks below mean
  // nothing until the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::u16string links = u"<p><a href=\"x.htm\">first</a> <a href=\"y.htm\">second</a></p>" + RowsPage(80);
  const struct {
    const char* how;
    std::function<void()> leave;
  } cases[] = {
      {"Enter on a link that loads a page",
       [&] {
         // The handler loads another page while the link that called it is being followed, so the
         // stop with the focus goes as part of its own action.
         inside->OnHotSpotClick = [](TDocViewer* v, const std::u16string&, bool& handled) {
           handled = true;
           v->LoadFromString(RowsPage(80));
         };
         // Sent to the window and not to a chosen widget: Qt passes the key to whatever has the
         // focus, as it does for a real key press.
         QTest::keyClick(window.windowHandle(), Qt::Key_Return);
         QApplication::processEvents();
         inside->OnHotSpotClick = nullptr;
       }},
      {"the page reloaded", [&] { inside->LoadFromString(RowsPage(80)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    inside->LoadFromString(links);
    ASSERT_EQ(inside->LinkStops().size(), 2u);
    inside->LinkStops()[0]->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), inside->LinkStops()[0]);
    c.leave();
    // The new page has rows and no links, so the old stop cannot have been replaced by another
    // that takes the focus.
    ASSERT_TRUE(inside->LinkStops().empty());
    EXPECT_EQ(QApplication::focusWidget(), inside->PaintPanel());
    const int before = inside->VScrollBarPosition();
    // Goes through the window once more. If the focus had been lost with the stop, the key would
    // reach nothing that scrolls, and the position would stay where it was.
    QTest::keyClick(window.windowHandle(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_GT(inside->VScrollBarPosition(), before);
  }
}

TEST_F(ViewerLinks, LinkStopsTakeTheTabIndexOrderAndEnterTellsTheLinksTextAndAttributes) {
  viewer->LoadFromString(
      u"<p><a href=\"#one\" tabindex=2 target=main>first <b>link</b></a> <a href=\"#two\">plain</a> "
      u"<a href=\"#three\" tabindex=1>third</a> <a href=\"#four\">fourth</a></p>");
  ASSERT_EQ(viewer->LinkStops().size(), 4u);
  // Gives an empty text for a widget that is not a stop or has no run, so a wrong focus shows as a
  // wrong entry in the list instead of a crash.
  const auto urlOf = [](QWidget* w) {
    auto* stop = dynamic_cast<TLinkStop*>(w);
    return stop && stop->Control()->Run ? stop->Control()->Run->Url().URL : u"";
  };
  TLinkStop* start = nullptr;
  // The stop is looked up by its URL, so the test does not depend on how LinkStops() is sorted.
  for (TLinkStop* s : viewer->LinkStops())
    if (urlOf(s) == u"#three") start = s;
  ASSERT_NE(start, nullptr);
  viewer->activateWindow();
  start->setFocus();
  // The stops with a tab index come first, by index; the links without one follow them in document order.
  std::vector<std::u16string> order{urlOf(QApplication::focusWidget())};
  // The walk begins at #three with index 1, then takes #one with index 2, and ends with #two and
  // #four, which have none.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(urlOf(QApplication::focusWidget()));
  }
  EXPECT_EQ(order, (std::vector<std::u16string>{u"#three", u"#one", u"#two", u"#four"}));

  // Enter on the first link's stop: the hot-spot handler finds the link's text and attributes as a click
  // leaves them.
  std::u16string text;
  std::vector<std::u16string> attributes;
  viewer->OnHotSpotClick = [&](TDocViewer* v, const std::u16string&, bool& handled) {
    // Read inside the handler, since that is when a host asks for them. The text joins the link's
    // two runs, "first " and "link", into one.
    text = v->LinkText();
    attributes = v->LinkAttributes();
    handled = true;
  };
  TLinkStop* first = nullptr;
  for (TLinkStop* s : viewer->LinkStops())
    if (urlOf(s) == u"#one") first = s;
  ASSERT_NE(first, nullptr);
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(text, u"first link");
  EXPECT_NE(std::find(attributes.begin(), attributes.end(), u"TARGET=main"), attributes.end());
}

TEST_F(ViewerLinks, ParseBeginMayReplaceTheBufferMetaRefreshAndSoundEvents) {
  viewer->OnParseBegin = [](TDocViewer*, std::unique_ptr<TBuffer>& source) {
    // Assigning to the pointer frees the original buffer, so from here on the replacement is the
    // source. Text() returns it afterwards, and the original words are not found in the document.
    source = TBuffer::CreateFromText(u"<p>replacement text</p>", 1200, u"");
  };
  viewer->LoadFromString(u"<p>original</p>");
  // Taken off before the next load, whose page would otherwise be replaced as well and lose its
  // meta tags.
  viewer->OnParseBegin = nullptr;
  EXPECT_EQ(viewer->Text(), u"<p>replacement text</p>");
  EXPECT_GE(viewer->Document().FindString(0, u"replacement", true), 0);
  EXPECT_LT(viewer->Document().FindString(0, u"original", true), 0);

  std::vector<std::u16string> metas;
  int delay = -1;
  std::u16string refresh;
  int stops = 0;
  viewer->OnMeta = [&](TDocViewer*, const std::u16string& h, const std::u16string& n, const std::u16string&) {
    metas.push_back(h + u"|" + n);
  };
  viewer->OnMetaRefresh = [&](TDocViewer*, int d, const std::u16string& url) {
    delay = d;
    refresh = url;
  };
  viewer->OnSoundRequest = [&](TDocViewer*, const std::u16string& src, int loop, bool terminate) {
    // Counts the request that ends a sound: an empty name, no loops and the terminate flag
    // together. The load sends one before the new page and Clear sends another, which makes 2.
    if (src.empty() && loop == 0 && terminate) ++stops;
  };
  viewer->LoadFromString(
      u"<head><meta http-equiv=\"Refresh\" content=\"0; URL=next.htm\"><meta name=\"author\" content=\"me\"></head>"
      u"<p>x</p>");
  EXPECT_EQ(metas.size(), 2u);
  EXPECT_EQ(delay, 1);  // 0 becomes 1
  EXPECT_EQ(refresh, u"next.htm");
  EXPECT_EQ(stops, 1);
  viewer->Clear();
  EXPECT_EQ(stops, 2);
}

TEST_F(ViewerLinks, KeyDownAndWheelHandlersComeFirst) {
  viewer->LoadFromString(U16(Rows(80)));
  bool eatKeys = true, eatWheel = true;
  viewer->OnKeyDown = [&](TDocViewer*, int& key, Qt::KeyboardModifiers) {
    // A key of 0 tells the viewer that the handler has used it up, so PageDown must not scroll.
    if (eatKeys) key = 0;
  };
  viewer->OnMouseWheel = [&](TDocViewer*, Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = eatWheel; };
  QTest::keyClick(viewer.get(), Qt::Key_PageDown);
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  eatKeys = false;
  QTest::keyClick(viewer.get(), Qt::Key_PageDown);
  EXPECT_GT(viewer->VScrollBarPosition(), 0);
  const int at = viewer->VScrollBarPosition();
  // An angle of -120 is one notch of a common wheel turned towards the user, which scrolls down. A
  // second event is built for the second try instead of sending one that has already been handled.
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewer.get(), &wheel);
  EXPECT_EQ(viewer->VScrollBarPosition(), at);
  eatWheel = false;
  QWheelEvent wheel2(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewer.get(), &wheel2);
  EXPECT_GT(viewer->VScrollBarPosition(), at);
}

// The user's wheel reaches the drawing surface under the pointer: the viewer's handler hears of it first (at
// the pointer in the viewer's own coordinates), and htNoWheelMouse keeps the page still.
TEST_F(ViewerLinks, TheWheelOverTheSurfaceGoesThroughTheViewersHandling) {
  viewer->LoadFromString(U16(Rows(80)));
  bool eat = true;
  int heard = 0;
  QPoint heardAt;
  viewer->OnMouseWheel = [&](TDocViewer*, Qt::KeyboardModifiers, int delta, QPoint at, bool& handled) {
    ++heard;
    heardAt = at;
    EXPECT_EQ(delta, -120);
    handled = eat;
  };
  QWidget* surface = viewer->PaintPanel();
  // The global point is worked out from the same local point, so the two agree, and the viewer can
  // map the place into its own coordinates from either.
  const auto wheel = [&] {
    QWheelEvent e(QPointF(10, 12), surface->mapToGlobal(QPointF(10, 12)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &e);
  };
  wheel();
  EXPECT_EQ(heard, 1);
  // The surface's 10, 12 has to arrive as the same spot measured from the viewer's corner, which
  // differs by however far the surface is set in.
  EXPECT_EQ(heardAt, surface->mapTo(viewer.get(), QPoint(10, 12)));
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  eat = false;
  // The option stops the scrolling, not the report: the handler's count still goes to 2 while the
  // page stays at 0. With the option gone, the same notch scrolls.
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoWheelMouse));
  wheel();
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  viewer->SetHtOptions(viewer->HtOptions() & ~OptionBit(htNoWheelMouse));
  wheel();
  EXPECT_EQ(heard, 3);
  EXPECT_GT(viewer->VScrollBarPosition(), 0);
}

TEST_F(ViewerLinks, ALinkInATableCellAndAPictureLinkAreFound) {
  const std::string png = Png(20, 20, qRgb(0, 200, 0));
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  viewer->OnImageRequest = [&](TDocViewer*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = &bytes;
  };
  viewer->LoadFromString(
      u"<table border=1><tr><td>cell</td><td><a href=\"cell.htm\">in a cell</a></td></tr></table>"
      u"<p><a href=\"pic.htm\"><img src=\"g.png\" title=\"Green\"></a></p>");
  viewer->PaintPanel()->grab();
  // The cell's link is the first run of the page, so the search has to go down into the table to
  // find it.
  EXPECT_EQ(viewer->GetURL(LinkPoint(0).x(), LinkPoint(0).y()).Url, u"cell.htm");
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  const TPointInfo hit = viewer->GetURL(image->DrawRect.Left + 5, image->DrawRect.Top + 5);
  EXPECT_EQ(hit.Url, u"pic.htm");
  EXPECT_EQ(hit.Title, u"Green");
  // Compared as a whole, so a further flag would fail the test too. The picture gives the title
  // and the link around it the URL.
  EXPECT_EQ(hit.Result, unsigned{guUrl | guTitle});
  EXPECT_EQ(viewer->Document().ActiveImage, image);
}

TEST_F(ViewerLinks, AnActivePictureShowsItsHoverAndPressedFramesUnderTheMouse) {
  // Three frames of 16 x 16 in colour entries 1, 2 and 3: normal, covered, pressed.
  GifBuilder b(16, 16, 4);
  for (int i = 1; i <= 3; ++i) {
    b.Gce(1, 10);
    // 16 x 16 makes 256 pixels, and each frame is filled with one colour entry, so a single pixel
    // is enough to tell which frame is on show.
    b.Frame(0, 0, 16, 16, std::vector<uint8_t>(256, static_cast<uint8_t>(i)));
  }
  b.Trailer();
  const std::vector<uint8_t> gif = b.data;
  viewer->OnImageRequest = [&](TDocViewer*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = &gif;
  };
  std::vector<std::u16string> clicked;
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string& url, bool& handled) {
    clicked.push_back(url);
    handled = true;
  };
  viewer->LoadFromString(u"<p>text <a href=\"go.htm\"><img src=\"button.gif\" active></a> more text</p>");
  viewer->PaintPanel()->grab();
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  auto* picture = dynamic_cast<ThtGifImage*>(image->Image());
  ASSERT_NE(picture, nullptr);
  const QPoint inside(image->DrawRect.Left + 8, image->DrawRect.Top + 8);
  // Paints and reads the pixel 8, 8 inside the picture. Frame number and pixel are checked side by
  // side, since the number alone would not show that the surface was drawn again with the new
  // frame.
  const auto shown = [&] { return viewer->PaintPanel()->grab().toImage().pixel(inside); };
  const QRgb normal = shown();
  EXPECT_EQ(picture->Gif().CurrentFrame(), 1);
  QTest::mouseMove(viewer->PaintPanel(), inside);
  EXPECT_EQ(picture->Gif().CurrentFrame(), 2);
  EXPECT_EQ(shown(), qRgb(80, 40, 235));
  QTest::mousePress(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(picture->Gif().CurrentFrame(), 3);
  EXPECT_EQ(shown(), qRgb(120, 60, 225));
  // The mouse is still over the picture, so letting go returns to the covered frame 2 and not to
  // 1. The link fires on this release.
  QTest::mouseRelease(viewer->PaintPanel(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(picture->Gif().CurrentFrame(), 2);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], u"go.htm");
  // Leaving the picture brings back frame 1 and the very pixel read before the mouse came.
  QTest::mouseMove(viewer->PaintPanel(), QPoint(2, 300));
  EXPECT_EQ(picture->Gif().CurrentFrame(), 1);
  EXPECT_EQ(shown(), normal);
}

TEST_F(ViewerLinks, RightClicksPicturesAndSectionsReportWhatIsUnderTheMouse) {
  const std::string png = Png(30, 20, qRgb(0, 0, 200));
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  viewer->OnImageRequest = [&](TDocViewer*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = &bytes;
  };
  viewer->LoadFromString(u"<p><a href=\"w.htm\">linked words</a> plain <img src=\"p.png\"></p>");
  const QPoint onLink = LinkPoint(0);
  std::vector<TRightClickParameters> right;
  viewer->OnRightClick = [&](TDocViewer*, const TRightClickParameters& p) { right.push_back(p); };
  std::vector<std::pair<int, int>> imageClicks, imageOvers;
  viewer->OnImageClick = [&](TDocViewer*, TImageObj*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    imageClicks.push_back({x, y});
  };
  viewer->OnImageOver = [&](TDocViewer*, TImageObj*, Qt::KeyboardModifiers, int x, int y) { imageOvers.push_back({x, y}); };
  int sectionClicks = 0, sectionOvers = 0;
  viewer->OnSectionClick = [&](TDocViewer*, TSectionBase* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int, int, int) {
    // Counts a report when it names a section; one without a section does not add to it.
    sectionClicks += s != nullptr;
  };
  viewer->OnSectionOver = [&](TDocViewer*, TSectionBase* s, Qt::KeyboardModifiers, int, int, int, int) {
    sectionOvers += s != nullptr;
  };
  // Three pixels further right is still in the first word. ClickWord gives the word under the
  // mouse, linked, and not the link's whole text.
  QTest::mouseClick(viewer->PaintPanel(), Qt::RightButton, Qt::NoModifier, onLink + QPoint(3, 0));
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].URL, u"w.htm");
  EXPECT_EQ(right[0].ClickWord, u"linked");
  EXPECT_EQ(right[0].Image, nullptr);
  EXPECT_GE(sectionClicks, 1);

  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  // The offsets 7 and 5 come back unchanged in the over, click and right-click reports, because
  // these give the place from the picture's own top left corner.
  const QPoint inside(image->DrawRect.Left + 7, image->DrawRect.Top + 5);
  QTest::mouseMove(viewer->PaintPanel(), inside);
  ASSERT_FALSE(imageOvers.empty());
  EXPECT_EQ(imageOvers.back(), std::make_pair(7, 5));
  QTest::mouseClick(viewer->PaintPanel(), Qt::RightButton, Qt::NoModifier, inside);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[1].Image, image);
  EXPECT_EQ(right[1].ImageX, 7);
  EXPECT_EQ(right[1].ImageY, 5);
  ASSERT_EQ(imageClicks.size(), 1u);
  EXPECT_EQ(imageClicks[0], std::make_pair(7, 5));
  EXPECT_GE(sectionOvers, 1);
}

// A linked float taller than its block is painted over the block below it: there the mouse is on the picture,
// for its link, its title, the hover and the clicks alike, not on the block it covers.
TEST_F(ViewerLinks, TheMouseOnAFloatOverALaterBlockIsOnThePicture) {
  const std::string png = Png(40, 80, qRgb(0, 160, 0));
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  viewer->OnImageRequest = [&](TDocViewer*, const std::u16string&, const std::vector<uint8_t>*& stream) {
    stream = &bytes;
  };
  viewer->LoadFromString(u"<body style='margin:0'><div>ab<a href='pic.htm'><img style='float:left' title='Pic' "
                         u"src='p.png'></a></div><div style='height:200px' title='Later'>cd</div>");
  viewer->PaintPanel()->grab();
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  // The full 80 pixels are needed here: the point used below lies 75 down and would miss a picture
  // that was cut off or scaled to its block.
  ASSERT_EQ(image->DrawRect.Bottom - image->DrawRect.Top, 80);
  std::vector<std::u16string> covered;
  viewer->OnHotSpotCovered = [&](TDocViewer*, const std::u16string& url) { covered.push_back(url); };
  std::vector<std::pair<TImageObj*, std::pair<int, int>>> overs, clicks;
  viewer->OnImageOver = [&](TDocViewer*, TImageObj* i, Qt::KeyboardModifiers, int x, int y) {
    overs.push_back({i, {x, y}});
  };
  viewer->OnImageClick = [&](TDocViewer*, TImageObj* i, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    clicks.push_back({i, {x, y}});
  };
  std::vector<TRightClickParameters> right;
  viewer->OnRightClick = [&](TDocViewer*, const TRightClickParameters& p) { right.push_back(p); };
  // 75 pixels into the picture: well below the block that holds it (one line of text).
  const QPoint on(image->DrawRect.Left + 7, image->DrawRect.Top + 75 - viewer->Document().YOff);
  QTest::mouseMove(viewer->PaintPanel(), on);
  ASSERT_FALSE(overs.empty());
  // The report names the picture and gives 7, 75 within it, although at that height the later
  // block with the title Later lies underneath.
  EXPECT_EQ(overs.back(), std::make_pair(image, std::make_pair(7, 75)));
  ASSERT_FALSE(covered.empty());
  EXPECT_EQ(covered.back(), u"pic.htm");
  EXPECT_EQ(viewer->PaintPanel()->toolTip(), "Pic");
  QTest::mouseClick(viewer->PaintPanel(), Qt::RightButton, Qt::NoModifier, on);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(image, std::make_pair(7, 75)));
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].Image, image);
  EXPECT_EQ(right[0].ImageY, 75);
  EXPECT_EQ(right[0].URL, u"pic.htm");

  // A picture with no title of its own shows its block's (or none), not the title of the block it covers.
  for (const auto& [own, shown] : {std::pair<std::u16string, QString>{u" title='Own'", "Own"}, {u"", ""}}) {
    SCOPED_TRACE(shown.toStdString());
    viewer->LoadFromString(u"<body style='margin:0'><div" + own + u">ab<img style='float:left' src='p.png'></div>"
                           u"<div style='height:200px' title='Later'>cd</div>");
    viewer->PaintPanel()->grab();
    image = FirstImage(viewer->Document());
    ASSERT_NE(image, nullptr);
    const QPoint below(image->DrawRect.Left + 7, image->DrawRect.Top + 75 - viewer->Document().YOff);
    // The mouse first goes 200 pixels to the right, onto the later block and its title, and then
    // onto the picture. A tool tip left over from the block would show if the picture did not
    // replace it.
    QTest::mouseMove(viewer->PaintPanel(), below + QPoint(200, 0));
    QTest::mouseMove(viewer->PaintPanel(), below);
    ASSERT_FALSE(overs.empty());
    EXPECT_EQ(overs.back(), std::make_pair(image, std::make_pair(7, 75)));
    EXPECT_EQ(viewer->PaintPanel()->toolTip(), shown);
  }
}

TEST_F(ViewerLinks, WithActiveLinksTheCoveredLinkTakesItsHoverColourInAllItsRuns) {
  // A white background holds no pure red, so the count starts at 0 and what is found later comes
  // from the hover.
  viewer->SetDefBackground(0xFFFFFF);
  QApplication::processEvents();
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htOverLinksActive));
  // The hover colour comes from the page's a:hover rule (the style list merges no default hover colour).
  viewer->LoadFromString(u"<style>a:hover {color: #ff0000}</style>"
                         u"<p style=\"font-size: 24px\"><a href=\"a.htm\">first <b>bold</b></a> and "
                         u"<a href=\"b.htm\">second</a></p>");
  // Counts exact matches in the top 60 rows from x0 up to but not including x1; a match adds 1.
  // Text has blended edges, so the expectations ask for more than 10 pixels and not for a number.
  const auto count = [&](QRgb colour, int x0, int x1) {
    const QImage shot = viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = x0; x < x1; ++x) n += shot.pixel(x, y) == colour;
    return n;
  };
  const int last = static_cast<int>(viewer->LinkList()->size()) - 1;
  const QPoint first = LinkPoint(0), bold = LinkPoint(1), second = LinkPoint(last);
  // Without this gap the strip of 20 pixels from the bold run could reach into the second link,
  // and the counts would no longer tell the links apart.
  ASSERT_GT(second.x(), bold.x() + 40);
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(count(red, 0, 526), 0);
  QTest::mouseMove(viewer->PaintPanel(), first);
  QApplication::processEvents();
  // With TW_KEEP_GRABS set to a folder, the picture is saved there to look at; unset or empty,
  // nothing is written.
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    viewer->PaintPanel()->grab().save(QString::fromUtf8(keep) + "/viewer_link_hover.png");
  EXPECT_GT(count(red, first.x(), bold.x()), 10) << "the covered run";
  EXPECT_GT(count(red, bold.x(), bold.x() + 20), 10) << "the link's other run";
  // LinkPoint adds 2 to the link's left edge, so taking 2 off starts the strip right at the first
  // character of the second link.
  EXPECT_EQ(count(red, second.x() - 2, 526), 0) << "the other link";
  QTest::mouseMove(viewer->PaintPanel(), second);
  QApplication::processEvents();
  EXPECT_EQ(count(red, 0, bold.x() + 20), 0);
  EXPECT_GT(count(red, second.x() - 2, 526), 10);
}

// The body's OLINK turns the hover on and colours the covered link, without the viewer's option.
TEST_F(ViewerLinks, TheBodysOlinkColoursTheCoveredLink) {
  viewer->SetDefBackground(0xFFFFFF);
  viewer->LoadFromString(
      u"<body olink=#ff0000><p style=\"font-size: 24px\"><a href=\"a.htm\">first</a> and "
      u"<a href=\"b.htm\">second</a></p>");
  // Counts over the full width, as there is one colour to look for and no need to tell the two
  // links apart.
  const auto red = [&] {
    const QImage shot = viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  EXPECT_EQ(red(), 0);
  QTest::mouseMove(viewer->PaintPanel(), LinkPoint(0));
  QApplication::processEvents();
  if (const QByteArray keep = qgetenv("TW_KEEP_GRABS"); !keep.isEmpty())
    viewer->PaintPanel()->grab().save(QString::fromUtf8(keep) + "/viewer_olink_hover.png");
  EXPECT_GT(red(), 20);
}

TEST_F(ViewerLinks, HistoryEntriesOfFilesAndResourcesAndTheirLimits) {
  // Static, because the registered span points at these bytes and the registration is not undone
  // at the end of the test.
  static const std::string resourcePage = "<p>page from the program</p>";
  RegisterResource("viewer_history_page", "HTML",
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(resourcePage.data()), resourcePage.size()));
  const auto a = Write("a.htm", "<p>page a</p>" + Rows(40));
  const auto b = Write("b.htm", "<p>page b</p>");
  viewer->SetHistoryMaxCount(3);
  std::vector<std::u16string> asked;
  bool handle = false;
  viewer->OnLoadHistoryItem = [&](TDocViewer*, ThvHistoryItem* item, bool& handled) {
    asked.push_back(item->Url);
    handled = handle;
  };
  viewer->LoadFromFile(a);
  // Scrolls before leaving, so the entry of a.htm has a place other than the top to bring back;
  // its forty rows make the page long enough for that.
  viewer->SetVScrollBarPosition(120);
  viewer->LoadFromResource(u"viewer_history_page");
  EXPECT_EQ(viewer->CurrentFile(), u"res:///viewer_history_page");
  viewer->LoadFromFile(b);
  ASSERT_EQ(viewer->History().Count(), 3);
  // Back to the program's page, then to a.htm at the place it was left.
  viewer->HistoryBack();
  EXPECT_EQ(viewer->CurrentFile(), u"res:///viewer_history_page");
  EXPECT_GE(viewer->Document().FindString(0, u"page from the program", true), 0);
  viewer->HistoryBack();
  EXPECT_EQ(viewer->CurrentFile(), a);
  EXPECT_EQ(viewer->VScrollBarPosition(), 120);
  // Each of the two steps back asked the handler first, and with handle false the viewer went on
  // to load the entry itself.
  EXPECT_EQ(asked.size(), 2u);
  // A handler that takes the load over: the viewer loads nothing itself.
  handle = true;
  // The step moves the index from 2 to 1 even though the handler keeps the viewer from loading, so
  // the current file is still a.htm.
  viewer->HistoryForward();
  EXPECT_EQ(viewer->CurrentFile(), a);
  EXPECT_EQ(viewer->HistoryIndex(), 1);
  handle = false;
  // Out of range and while processing: nothing.
  viewer->SetHistoryIndex(7);
  viewer->SetHistoryIndex(-1);
  EXPECT_EQ(viewer->HistoryIndex(), 1);
  // A new load from the middle drops the newer entries; the maximum holds.
  const auto c = Write("c.htm", "<p>page c</p>");
  // The index stands at 1, so the entry of b.htm at 0 is newer and goes; c.htm takes place 0. With
  // the two older entries the count is back at the maximum of 3.
  viewer->LoadFromFile(c);
  EXPECT_EQ(viewer->HistoryIndex(), 0);
  EXPECT_LE(viewer->History().Count(), 3);
  EXPECT_EQ(viewer->History().GetItem(0)->Url, c);
  // Loading the same file at the same place again leaves no entry.
  const int count = viewer->History().Count();
  viewer->LoadFromFile(c);
  EXPECT_EQ(viewer->History().Count(), count);
  viewer->ClearHistory();
  EXPECT_EQ(viewer->History().Count(), 0);
  EXPECT_TRUE(viewer->CurrentFile().empty());
  // A load that fails leaves the history alone.
  viewer->LoadFromFile(a);
  // The missing file throws before the history is touched, so the entry of a.htm stays the single
  // one.
  EXPECT_THROW(viewer->LoadFromFile(PathU16(dir / "missing.htm")), EhtLoadError);
  EXPECT_EQ(viewer->History().Count(), 1);
}

TEST_F(ViewerLinks, IncludesExpandedNamesAndPictureVisibility) {
  // An include comment is answered with a buffer read in its place.
  std::vector<std::u16string> commands;
  // The handler supplies the replacement as a new buffer, whose ownership passes to the viewer
  // through the pointer, and its markup is read as part of the page.
  viewer->OnInclude = [&](TDocViewer*, const std::u16string& command, const std::vector<std::u16string>&,
                          std::unique_ptr<TBuffer>& included) {
    commands.push_back(command);
    included = TBuffer::CreateFromText(u"<b>included words</b>", 1200, u"");
  };
  viewer->LoadFromString(u"<p>before <!--#insert file=\"x\"--> after</p>");
  // Offered to the host in the links' counting pass and in the reading one.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], u"insert");
  EXPECT_EQ(commands[1], u"insert");
  EXPECT_GE(viewer->Document().FindString(0, u"included words", true), 0);
  viewer->OnInclude = nullptr;

  // OnFilenameExpanded has the last word on every expanded name, pictures included.
  std::vector<std::u16string> expanded;
  viewer->OnFilenameExpanded = [&](TDocViewer*, std::u16string& name) {
    expanded.push_back(name);
    // old.png is not written, so the picture can load only if the changed name is the one used;
    // the width of 12 is that of new.png.
    if (name.find(u"old.png") != std::u16string::npos) name = PathU16(dir / "new.png");
  };
  Write("new.png", Png(12, 8, qRgb(1, 2, 3)));
  viewer->LoadFromFile(Write("pics.htm", "<p><img src=\"old.png\"></p>"));
  ASSERT_FALSE(expanded.empty());
  TImageObj* image = FirstImage(viewer->Document());
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->Image(), ErrorImage());
  EXPECT_EQ(image->GetClientWidth(), 12);

  // Pictures hidden and shown again: a relayout keeps the place, nothing while processing.
  int progress = 0;
  // Adds 1 for the start of a load. It must still be 0 after hiding and showing the pictures,
  // which lays the page out again without reading it.
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int) { progress += s == psStarting; };
  // The load cursor shows meanwhile, as during a load.
  viewer->SetLoadCursor(crHandPoint);
  std::vector<Qt::CursorShape> shown;
  viewer->OnProcessing = [&](TDocViewer*, bool on) {
    // Records the cursor at the moment processing begins, with the blank shape standing for no
    // override at all. Afterwards the override must be gone again.
    if (on) shown.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor);
  };
  viewer->SetViewImages(false);
  viewer->OnProcessing = nullptr;
  EXPECT_EQ(shown, std::vector<Qt::CursorShape>{Qt::PointingHandCursor});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(viewer->ViewImages());
  EXPECT_FALSE(viewer->Document().ShowImages);
  viewer->SetViewImages(false);  // unchanged: nothing
  // Searches the surface for the picture's exact colour, so it can tell a picture that was drawn
  // from one that just keeps its place.
  const auto pictureShown = [&] {
    const QImage shot = viewer->PaintPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (shot.pixel(x, y) == qRgb(1, 2, 3)) return true;
    return false;
  };
  EXPECT_FALSE(pictureShown());
  viewer->SetViewImages(true);
  EXPECT_TRUE(viewer->Document().ShowImages);
  EXPECT_EQ(progress, 0) << "no load";
  // Shown again, the picture is back in its place.
  EXPECT_TRUE(pictureShown());
  // The pointer fetched before hiding is still good, because the change lays the same document out
  // again instead of building a new one.
  EXPECT_EQ(image->GetClientWidth(), 12);

  // A shared cache is used and not freed by the viewer.
  ThtImageCache shared;
  viewer->SetImageCache(&shared);
  EXPECT_EQ(viewer->Document().ImageCache, &shared);
  EXPECT_FALSE(viewer->ViewerState() & vsLocalImageCache);
  viewer->LoadFromString(u"<p>x</p>");
  // The cache is a local of this test and is destroyed when the body ends, which is before
  // TearDown. The viewer uses it, so the viewer has to go first.
  viewer.reset();  // the shared cache outlives the viewer
}

// A link that holds the keyboard focus is drawn with the focus rectangle around the font cell of each of its
// runs (every other pixel of the outline inverted); nothing else of the page changes, and the rectangle goes
// with the focus. With htNoFocusRect the focused link looks like the others.
TEST_F(ViewerLinks, AKeyboardFocusedLinkShowsAFocusRectangle) {
  viewer->LoadFromString(u"<p>before <a href=\"#a\">the link</a> between <a href=\"#b\">other</a> after</p>");
  ASSERT_EQ(viewer->LinkStops().size(), 2u);
  viewer->activateWindow();
  // The surface takes the focus for the first picture, so neither link is drawn as focused in the
  // image the others are compared with.
  viewer->PaintPanel()->setFocus();
  QApplication::processEvents();
  const QImage unfocused = viewer->PaintPanel()->grab().toImage();
  const TFontObj* run = (*viewer->LinkList())[0];
  const TSection* section = run->FSection;
  const ThtLineRec& line = section->Lines[0];
  int left = 0, right = 0, y = 0;
  ASSERT_TRUE(viewer->DisplayPosToXy(section->StartCurs + run->Pos, left, y));
  ASSERT_TRUE(viewer->DisplayPosToXy(section->StartCurs + run->Pos + 8, right, y));  // after "the link"
  // The baseline is the bottom of the line less its descent: DrawY 10, LineHt 20 and Descent 5
  // give 25.
  const int baseline = line.DrawY + line.LineHt - line.Descent;
  // The cell is set on the baseline with the run's own sizes. With the baseline at 25, descent 4
  // and font height 16 it covers rows 25 + 4 - 16 = 13 to 25 + 4 - 1 = 28, which is 16 rows; a
  // QRect made of two corners includes both.
  const QRect cell(QPoint(left, baseline + run->Descent - run->FontHeight), QPoint(right, baseline + run->Descent - 1));

  viewer->LinkStops()[0]->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(run->Active);
  const QImage focused = viewer->PaintPanel()->grab().toImage();
  int changed = 0;
  QRect bounds;
  for (int py = 0; py < focused.height(); ++py)
    for (int px = 0; px < focused.width(); ++px) {
      if (focused.pixel(px, py) == unfocused.pixel(px, py)) continue;
      ++changed;
      bounds |= QRect(px, py, 1, 1);
      const bool onOutline = px == cell.left() || px == cell.right() || py == cell.top() || py == cell.bottom();
      EXPECT_TRUE(onOutline) << px << "," << py;
      // Inverted: the white page turns black, the link's blue turns yellow.
      const QRgb was = unfocused.pixel(px, py);
      EXPECT_EQ(focused.pixel(px, py), qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)));
    }
  // The changed pixels reach all four sides of the cell, so the rectangle is neither smaller than
  // the cell nor open on one side.
  EXPECT_EQ(bounds, cell);
  // For a cell of 50 x 16 the outline has 128 pixels, and every other one is about 64: above the
  // width of 50 and below 2 * 66 = 132.
  EXPECT_GT(changed, cell.width());
  EXPECT_LT(changed, 2 * (cell.width() + cell.height()));

  // The other link takes the focus: the first looks as before.
  viewer->LinkStops()[1]->setFocus();
  QApplication::processEvents();
  const QImage second = viewer->PaintPanel()->grab().toImage();
  // The comparison takes in 2 pixels around the cell, so a remnant just outside the old rectangle
  // would show as well.
  EXPECT_EQ(second.copy(cell.adjusted(-2, -2, 2, 2)), unfocused.copy(cell.adjusted(-2, -2, 2, 2)));
  // The whole picture still differs, because the rectangle is now on the other link.
  EXPECT_NE(second, unfocused);

  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoFocusRect));
  viewer->LinkStops()[0]->setFocus();
  QApplication::processEvents();
  viewer->PaintPanel()->repaint();
  // The option changes the drawing and not the state: the run is still marked active while the
  // page looks exactly as it did without a focus.
  EXPECT_TRUE(run->Active);
  EXPECT_EQ(viewer->PaintPanel()->grab().toImage(), unfocused);
}

// Counts the paint events a widget receives from the event loop (a grab paints without one).
class PaintCounter : public QObject {
 public:
  // Watches from outside as an event filter, and Qt drops the filter by itself when this object is
  // destroyed.
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Count;
    // False passes the event on, so the widget paints as usual while it is being counted.
    return false;
  }
};

// Switching htNoFocusRect on or off repaints the page by itself: the focused link's rectangle goes or comes
// without anything else asking for a repaint.
TEST_F(ViewerLinks, ChangingTheFocusRectangleOptionRepaintsThePage) {
  viewer->LoadFromString(u"<p>before <a href=\"#a\">the link</a> after</p>");
  viewer->activateWindow();
  viewer->LinkStops()[0]->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE((*viewer->LinkList())[0]->Active);
  // Made after the focus has settled, so the paint that drew the rectangle is not counted. The run
  // of the event loop below then shows that nothing was left waiting.
  PaintCounter paints(viewer->PaintPanel());
  QApplication::processEvents();
  EXPECT_EQ(paints.Count, 0) << "a settled page is not repainted";
  // Nothing here grabs or repaints the surface, so a paint counted after this line was asked for
  // by the option change itself.
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoFocusRect));
  QApplication::processEvents();
  EXPECT_GE(paints.Count, 1) << "the rectangle goes";
  const int before = paints.Count;
  viewer->SetHtOptions(viewer->HtOptions() | OptionBit(htNoFocusRect));  // no change, no repaint
  QApplication::processEvents();
  EXPECT_EQ(paints.Count, before);
  viewer->SetHtOptions(static_cast<TDocViewerOptions>(viewer->HtOptions() & ~OptionBit(htNoFocusRect)));
  QApplication::processEvents();
  EXPECT_GT(paints.Count, before) << "the rectangle comes back";
}

}  // namespace
}  // namespace tidewell::htmlview::test
