// The viewer's form data in the history, its copy for frames, drag and drop on the drawing surface, a form
// control's mouse move, quirks detection and sizing to the content, on an offscreen viewer.

#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace {

// Loads small pages into a real TDocViewer, calls its setters and event entry points directly, and
// reads the outcome back through getters and handlers. ViewerTest builds a new viewer before a
// case and frees it afterwards, so no viewer state passes between cases. The fixture installs a
// FakePainter; cases that depend on the document's own hit tests or size take it away before they
// load a page. Settings that shape a load, such as the quirks mode or the history length, are also
// made before it. Handlers are lambdas that record into locals of the test, which the expectations
// then read.
std::string U16ToUtf8(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

class ViewerEvents : public ViewerTest {};

TEST_F(ViewerEvents, FormDataTravelsWithTheHistory) {
  viewer->SetDocumentPainter(nullptr);
  tidewell::test::TempDir dir;
  const auto one = U16(dir.Write("one.htm", "<form><input name=a value=first></form>").string());
  const auto two = U16(dir.Write("two.htm", "<p>no form</p>").string());
  // Room for two entries is needed: the typed data is stored in the entry of one.htm, which must
  // still be there when two.htm comes in.
  viewer->SetHistoryMaxCount(5);
  viewer->LoadFromFile(one);
  ASSERT_NE(viewer->FormData(), nullptr);
  // What the user typed is kept with the page's history entry when another page is shown.
  SetFormData(*viewer, TFormData{{u"a=typed"}});
  viewer->LoadFromFile(two);
  EXPECT_EQ(viewer->FormData(), nullptr) << "a page without a form has no form data";
  ASSERT_EQ(viewer->History().Count(), 2);
  // Entries run from the newest at 0, so after the second load item 1 is one.htm, and the typed
  // data waits there until the viewer goes back.
  ASSERT_NE(viewer->History().GetItem(1)->FormData, nullptr);
  viewer->HistoryBack();
  EXPECT_EQ(viewer->CurrentFile(), one);
  // The data is a list of forms, each a list of name=value strings: one form with one field gives
  // back[0][0] as a=typed, in place of the page's own value first.
  const TFormData back = GetFormData(*viewer);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].size(), 1u);
  EXPECT_EQ(back[0][0], u"a=typed");
  EXPECT_EQ(viewer->History().GetItem(1)->FormData, nullptr) << "handed over and freed";
  // The control under an id; a paragraph is none.
  viewer->LoadFromString(u"<p id=para>text</p><input id=field name=f>");
  ASSERT_EQ(viewer->FormControlList().size(), 1u);
  EXPECT_EQ(viewer->GetIDControl(u"field"), static_cast<TSectionBase*>(viewer->FormControlList()[0]));
  EXPECT_EQ(viewer->GetIDControl(u"para"), nullptr);
}

TEST_F(ViewerEvents, ACopyTakesEverySettingAndHandler) {
  viewer->SetDefFontName(u"Sans");
  viewer->SetDefFontSize(15);
  viewer->SetDefHotSpotColor(MakeColor(1, 2, 3));
  // Given with a closing slash, which the viewer drops: the copy reads back /srv/root.
  viewer->SetServerRoot(u"/srv/root/");
  viewer->SetMarginWidth(3);
  viewer->SetPrintScale(2.0);
  viewer->SetHistoryMaxCount(7);
  viewer->SetVisitedMaxCount(9);
  viewer->SetBorderStyle(htSingle);
  viewer->SetHtOptions(OptionBit(htNoLinkUnderline) | OptionBit(htNoFocusRect));
  int clicks = 0, drops = 0;
  // Marking the click as handled keeps UrlAction below from going on to load x.htm, for which the
  // test has no file.
  viewer->OnHotSpotClick = [&](TDocViewer*, const std::u16string&, bool& handled) {
    ++clicks;
    handled = true;
  };
  viewer->SetOnDragDrop([&](TDocViewer*, QObject*, int, int) { ++drops; });
  viewer->SetParentColor(true);
  viewer->SetParentFont(true);
  std::vector<std::u16string> names;
  viewer->SetOnExpandName([&](TDocViewer*, const std::u16string& src, std::u16string& result) {
    names.push_back(src);
    result = src;
  });
  int printing = 0;
  viewer->Printing().OnPrinting = [&](TViewerPrinting*, bool&) { ++printing; };
  // Declared after the counters and the name list that the handlers capture, so it is destroyed
  // before them and takes the copy, its child widget, along.
  QWidget owner;
  TDocViewer* copy = viewer->CreateCopy(&owner, *viewer);
  EXPECT_EQ(copy->parentWidget(), &owner);
  EXPECT_EQ(copy->DefFontName(), u"Sans");
  EXPECT_EQ(copy->DefFontSize(), 15);
  EXPECT_EQ(copy->DefHotSpotColor(), MakeColor(1, 2, 3));
  EXPECT_EQ(copy->ServerRoot(), u"/srv/root");
  EXPECT_EQ(copy->MarginWidth(), 3);
  EXPECT_EQ(copy->PrintScale(), 2.0);
  EXPECT_EQ(copy->HistoryMaxCount(), 7);
  EXPECT_EQ(copy->VisitedMaxCount(), 9);
  EXPECT_EQ(copy->BorderStyle(), htSingle);
  EXPECT_FALSE(copy->ShowFocusRect());
  EXPECT_TRUE(viewer->ShowFocusRect() == copy->ShowFocusRect());
  copy->SetURL(u"x.htm");
  copy->UrlAction();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(copy->PaintPanel()->acceptDrops()) << "the drop handler and what it switches on go together";
  ASSERT_TRUE(copy->OnDragDrop());
  copy->OnDragDrop()(copy, nullptr, 1, 1);
  EXPECT_EQ(drops, 1);
  EXPECT_TRUE(copy->ParentColor());
  EXPECT_TRUE(copy->ParentFont());
  // The copy's own document asks the copied handler for the names of its pictures and style sheets.
  ASSERT_TRUE(copy->Document().OnExpandName);
  std::u16string result;
  copy->Document().OnExpandName(&copy->Document(), u"pic.png", result);
  EXPECT_EQ(names, std::vector<std::u16string>{u"pic.png"});
  ASSERT_TRUE(copy->Printing().OnPrinting);
  bool stop = false;
  copy->Printing().OnPrinting(&copy->Printing(), stop);
  EXPECT_EQ(printing, 1);
}

TEST_F(ViewerEvents, DragsReachTheHandlersOnlyWhileTheyAreSet) {
  EXPECT_FALSE(viewer->PaintPanel()->acceptDrops());
  std::vector<std::string> seen;
  viewer->SetOnDragOver([&](TDocViewer* sender, QObject*, int x, int y, TDocViewer::TDragState state, bool& accept) {
    EXPECT_EQ(sender, viewer.get());
    seen.push_back("over " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(state));
    accept = true;
  });
  viewer->SetOnDragDrop([&](TDocViewer*, QObject*, int x, int y) {
    seen.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  });
  EXPECT_TRUE(viewer->PaintPanel()->acceptDrops());
  QMimeData data;
  data.setText("dragged");
  // Delivered to the surface itself (the application routes drag events only while a real drag runs).
  QObject* surface = viewer->PaintPanel();
  // The mime data is a local that outlives both events, since a Qt drag or drop event keeps a
  // pointer to it.
  QDragMoveEvent move(QPoint(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  surface->event(&move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(31, 41), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  surface->event(&drop);
  ASSERT_EQ(seen.size(), 2u);
  // The move reaches the handler as state 2 with its surface point unchanged; the drop's 31.0,
  // 41.0 comes through as whole numbers.
  EXPECT_EQ(seen[0], "over 30,40 2");
  EXPECT_EQ(seen[1], "drop 31,41");
  viewer->SetOnDragOver(nullptr);
  viewer->SetOnDragDrop(nullptr);
  EXPECT_FALSE(viewer->PaintPanel()->acceptDrops());
}

TEST_F(ViewerEvents, AControlsMouseMoveShowsItsTitleOrTheOneBelowIt) {
  viewer->SetDocumentPainter(nullptr);  // the document's own hit tests
  viewer->LoadFromString(u"<p title=\"Below\">some text under a control</p>");
  viewer->PaintPanel()->grab();
  QWidget control(viewer->PaintPanel());
  // The control lies at 10, 5 on the surface and the moves below report 2, 2 inside it, which is
  // 12, 7 on the surface.
  control.setGeometry(10, 5, 40, 10);
  int moves = 0;
  viewer->OnMouseMove = [&](TDocViewer*, Qt::KeyboardModifiers, int, int) { ++moves; };
  viewer->ControlMouseMove(&control, u"Own title", QPoint(10, 5), Qt::NoModifier, 2, 2);
  EXPECT_EQ(viewer->TitleAttr(), u"Own title");
  EXPECT_EQ(control.toolTip(), "Own title");
  // With no title of its own the control leaves the answer to the page under it, so the
  // paragraph's title turns up.
  viewer->ControlMouseMove(&control, u"", QPoint(10, 5), Qt::NoModifier, 2, 2);
  EXPECT_EQ(viewer->TitleAttr(), u"Below");
  EXPECT_EQ(moves, 2);
}

TEST_F(ViewerEvents, QuirksModeIsDetectedFromTheDoctypeWhenAsked) {
  struct Case {
    THtQuirksMode mode;
    const char16_t* page;
    bool quirks;
  };
  const Case cases[] = {
      {qmStandards, u"<p>no doctype</p>", false},
      {qmQuirks, u"<!DOCTYPE HTML><p>x</p>", true},
      {qmDetect, u"<!DOCTYPE HTML><p>x</p>", false},
      {qmDetect, u"<p>no doctype</p>", true},
  };
  for (const Case& c : cases) {
    // The mode has to be in place before the load, as the doctype is looked at while the page is
    // read. qmStandards and qmQuirks go against what their pages say; with qmDetect the same two
    // pages give the opposite answers.
    viewer->SetQuirksMode(c.mode);
    viewer->LoadFromString(c.page);
    EXPECT_EQ(viewer->UseQuirksMode(), c.quirks) << static_cast<int>(c.mode) << " " << U16ToUtf8(c.page);
  }
  viewer->SetQuirksMode(qmDetect);
  viewer->LoadFromString(u"<!DOCTYPE HTML><p>first words</p>");
  EXPECT_GE(viewer->Document().FindString(0, u"first words", true), 0);
}

TEST_F(ViewerEvents, AutoSizeFitsTheControlToItsContent) {
  viewer->SetDocumentPainter(nullptr);
  viewer->LoadFromString(u"<p>short page</p>");
  const QSize before = viewer->size();
  // A plain widget without a layout has an invalid size hint, and the viewer gives the same while
  // AutoSize is off.
  EXPECT_EQ(viewer->sizeHint().isValid(), QWidget().sizeHint().isValid()) << "without AutoSize: the usual hint";
  viewer->SetAutoSize(true);
  viewer->LoadFromString(u"<p style=\"width: 300px\">a paragraph three hundred pixels wide</p><p>second</p>");
  // (The width is the laid-out width plus 2; a resize lays the page out again at the new width.)
  EXPECT_EQ(viewer->height(), viewer->MaxVertical() + 2);
  EXPECT_GE(viewer->width(), 300);
  EXPECT_NE(viewer->size(), before);
  EXPECT_FALSE(viewer->VScrollBar()->isVisible());
  EXPECT_FALSE(viewer->HScrollBar()->isVisible());
  // The size asked of a layout: the content, plus the thickness (not the length) of a visible bar.
  const QSize plain = viewer->sizeHint();
  EXPECT_EQ(plain, QSize(viewer->ScrollWidth(), viewer->MaxVertical()));
  // The bar is shown by hand, since the page fits. Its thickness adds to the height alone: a
  // horizontal bar takes room below the content, not beside it.
  viewer->HScrollBar()->show();
  EXPECT_EQ(viewer->sizeHint(), QSize(plain.width(), plain.height() + viewer->SbWidth()));
}

}  // namespace
}  // namespace tidewell::htmlview::test
