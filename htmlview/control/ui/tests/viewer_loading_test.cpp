// Creating and loading the viewer: defaults and clamps, every way in (stream, string, buffer, file, resource,
// "source:" and "res:" URLs), their errors, the processing guard that drops re-entrant loads, progress
// events, and retext through the posted message.

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/document/block.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/layout_dump.h"
#include "htmlview/document/table.h"
#include "platform/resources.h"

namespace tidewell::htmlview::test {
namespace {

TEST_F(ViewerTest, CreationDefaultsAndClamps) {
  TDocViewer v;
  EXPECT_EQ(v.width(), 150);
  EXPECT_EQ(v.height(), 150);
  EXPECT_EQ(v.BorderStyle(), htFocused);
  EXPECT_EQ(v.DefBackground(), clBtnFace);
  EXPECT_EQ(v.DefFontColor(), clBtnText);
  EXPECT_EQ(v.DefFontName(), u"Serif");
  EXPECT_EQ(v.DefPreFontName(), u"Monospace");
  EXPECT_EQ(v.DefFontSize(), 12);
  EXPECT_EQ(v.DefHotSpotColor(), MakeColor(0, 0, 255));
  EXPECT_EQ(v.DefVisitedLinkColor(), MakeColor(128, 0, 128));
  EXPECT_EQ(v.HtOptions(), OptionBit(htPrintTableBackground) | OptionBit(htPrintMonochromeBlack));
  EXPECT_EQ(v.ImageCacheCount(), 5);
  EXPECT_EQ(v.LoadCursor(), crHourGlass);
  EXPECT_EQ(v.MarginHeight(), 5);
  EXPECT_EQ(v.MarginWidth(), 10);
  EXPECT_EQ(v.PrintMarginLeft(), 2.0);
  EXPECT_EQ(v.PrintMaxHPages(), 2);
  EXPECT_EQ(v.QuirksMode(), qmStandards);
  EXPECT_EQ(v.ScrollBars(), ssBoth);
  EXPECT_EQ(v.VisitedMaxCount(), 50);
  EXPECT_EQ(v.cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(v.focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(v.SbWidth(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));

  v.SetImageCacheCount(50);
  EXPECT_EQ(v.ImageCacheCount(), 20);
  v.SetImageCacheCount(-3);
  EXPECT_EQ(v.ImageCacheCount(), 0);
  v.SetPrintScale(10);
  EXPECT_EQ(v.PrintScale(), 8.0);
  v.SetPrintScale(0.01);
  EXPECT_EQ(v.PrintScale(), 0.125);
  v.SetHistoryMaxCount(4);
  v.SetHistoryMaxCount(-1);
  EXPECT_EQ(v.HistoryMaxCount(), 4);
  v.SetServerRoot(u"  /srv/www/ ");
  EXPECT_EQ(v.ServerRoot(), u"/srv/www");
}

TEST_F(ViewerTest, StreamIsReadFromItsStartAndANullStreamDoesNothing) {
  const std::u16string page = u"<p>alpha beta</p>";
  QByteArray bytes(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size() * 2));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  stream.seek(stream.size());  // the writer left it at its end
  viewer->LoadFromStream(&stream, u"", HTMLType);
  EXPECT_EQ(viewer->Text(), page);
  EXPECT_GE(PosOf(u"alpha beta"), 0);
  EXPECT_EQ(viewer->InputBuffer()->CodePage(), 1200) << "UTF-16 recognised by its zero high bytes";

  int progress = 0;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage, int) { ++progress; };
  viewer->LoadFromStream(nullptr, u"", HTMLType);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(viewer->Text(), page);
}

// An XHTML document is read in the encoding its XML declaration names, from the first character after it.
TEST_F(ViewerTest, AnXhtmlDocumentIsReadInItsDeclaredEncoding) {
  // "<?xml ... encoding=utf-8?>" and the Cyrillic word for "hello" right after it.
  QByteArray bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 world");
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  viewer->LoadFromStream(&stream, u"page.xhtml", XHtmlType);
  EXPECT_GE(PosOf(u"\u041F\u0440\u0438\u0432\u0435\u0442 world"), 0);
  EXPECT_EQ(viewer->InputBuffer()->CodePage(), 65001);
}

TEST_F(ViewerTest, LoadErrorsCarryTheirMessages) {
  const std::filesystem::path missing = std::filesystem::path("no_such_dir") / "missing.htm";
  const std::string abs = (std::filesystem::current_path() / missing).lexically_normal().string();
  try {
    viewer->LoadFromFile(U16(missing.string()));
    FAIL() << "no error";
  } catch (const EhtLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "Can't locate file '" + abs + "'.");
  }
  try {
    viewer->LoadFromResource(u"NoSuchPage");
    FAIL() << "no error";
  } catch (const EhtLoadError& e) {
    EXPECT_STREQ(e.what(), "Can't locate resource 'NoSuchPage'.");
  }
  try {
    viewer->LoadFromString(u"<p>x</p>", u"", ImgType);
    FAIL() << "no error";
  } catch (const EhtException& e) {
    EXPECT_STREQ(e.what(), "LoadDocument with DocType = 'ImgType' not supported.");
  }
  try {
    viewer->LoadFromDocument(nullptr, u"", HTMLType);
    FAIL() << "no error";
  } catch (const EhtException& e) {
    EXPECT_STREQ(e.what(), "LoadDocument requires document to load. Parameter 'Document' must not be nil.");
  }
  EXPECT_FALSE(viewer->ViewerState() & vsProcessing);
  // An empty file name is ignored.
  EXPECT_NO_THROW(viewer->LoadFromFile(u""));
}

TEST_F(ViewerTest, FileResourceAndUrlLoads) {
  QTemporaryDir dir;
  const QString name = dir.filePath("page.htm");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<p>from a file</p><p><a name=\"Spot\">spot</a></p>");
  f.close();
  viewer->LoadFromFile(name.toStdU16String() + u"#spot");
  EXPECT_EQ(viewer->CurrentFile(), name.toStdU16String());
  EXPECT_GE(PosOf(u"from a file"), 0);

  static const char kRes[] = "<p>from a resource</p>";
  RegisterResource("VIEWERTESTPAGE", "HTML",
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kRes), sizeof kRes - 1));
  viewer->LoadFromResource(u"VIEWERTESTPAGE");
  EXPECT_GE(PosOf(u"from a resource"), 0);
  EXPECT_EQ(viewer->CurrentFile(), u"res:///VIEWERTESTPAGE");

  viewer->Load(u"source://<p>from source</p>");
  EXPECT_GE(PosOf(u"from source"), 0);
  EXPECT_EQ(viewer->CurrentFile(), u"");

  viewer->Load(u"res:///VIEWERTESTPAGE.htm");
  EXPECT_GE(PosOf(u"from a resource"), 0);

  viewer->Load(name.toStdU16String());
  EXPECT_GE(PosOf(u"from a file"), 0);
}

TEST_F(ViewerTest, SameReferenceKeepsTheScrollPositionAnEmptyOneGoesToTheTop) {
  LoadPage(RowsPage(80), u"info.htm");
  viewer->SetVScrollBarPosition(300);
  ASSERT_EQ(viewer->VScrollBarPosition(), 300);
  LoadPage(RowsPage(80), u"info.htm");
  EXPECT_EQ(viewer->VScrollBarPosition(), 300);
  LoadPage(RowsPage(80), u"other.htm");
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
  viewer->SetVScrollBarPosition(300);
  LoadPage(RowsPage(80), u"");
  EXPECT_EQ(viewer->VScrollBarPosition(), 0);
}

// A page loaded after a hostile one lays out and draws as in a fresh viewer. The hostile page's table (1,049
// cells spanning 1,000 columns each) takes nearly all of the budget of grid placeholders a page's tables share;
// the next page's wide table needs 600,000 of them, and has them only when the new page starts the budget anew.
TEST_F(ViewerTest, APageAfterAHostilePageLaysOutAsInAFreshViewer) {
  std::u16string hostile = u"<style media=print>p:after{content:'<!--'}</style><table><tr>";
  for (int i = 0; i < 1049; ++i) hostile += u"<td colspan=1000>x</td>";
  hostile += u"</table><p>hostile</p>";
  std::u16string next = u"<style>.b {font-weight: bold}</style><p class=b>next</p><table><tr>";
  for (int i = 0; i < 300; ++i) next += u"<td colspan=1000>x</td>";
  next += u"<tr><td colspan=300000>under</table>";
  for (int i = 0; i < 20; ++i) next += u"<table><tr><td colspan=2>head<tr><td>a<td>b</table>";
  LoadPage(hostile);
  ASSERT_GE(PosOf(u"hostile"), 0);
  ASSERT_GT(viewer->Document().TableGridPlaceholders, kMaxDocumentGridPlaceholders - 10000);
  LoadPage(next);
  const std::string afterHostile = DumpLayout(viewer->Document());
  const QImage shotAfterHostile = Shot();
  SetUp();  // a fresh viewer
  LoadPage(next);
  EXPECT_EQ(afterHostile, DumpLayout(viewer->Document()));
  EXPECT_TRUE(shotAfterHostile == Shot());
}

// A nobr holds its own text only: the paragraphs after its end tag, and every page loaded afterwards (a page
// that left one open included), wrap to the window's width.
TEST_F(ViewerTest, AfterANobrPageLaterTextAndLaterPagesWrap) {
  std::u16string words;
  for (int i = 0; i < 60; ++i) words += u"word ";
  const std::u16string plain = u"<p>" + words + u"</p>";
  LoadPage(plain);
  const int freshWidth = viewer->ScrollWidth();
  ASSERT_LE(freshWidth, viewer->width());
  ASSERT_FALSE(viewer->HScrollBar()->isVisible());

  // A page as wide as its nobr line; the paragraph after it three times as long.
  LoadPage(u"<p><nobr>" + words + u"</nobr></p><p>" + words + words + words + u"</p>");
  EXPECT_GT(viewer->ScrollWidth(), viewer->width());  // the nobr line runs off to the right
  // The nobr paragraph is one line; the paragraph after it wraps to the page's width.
  std::vector<std::pair<const TSection*, int>> lines;
  FakePainter::ForEachLine(viewer->Document(), [&](const FakePainter::Line& l) {
    if (lines.empty() || lines.back().first != l.Section) lines.emplace_back(l.Section, 0);
    ++lines.back().second;
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, 1);
  EXPECT_GT(lines[1].second, 1);

  for (const std::u16string& before :
       {u"<p><nobr>" + words + u"</nobr></p>", u"<p><nobr>" + words + u"</p>" /* never closed */}) {
    LoadPage(before);
    LoadPage(plain);
    EXPECT_EQ(viewer->ScrollWidth(), freshWidth);
    EXPECT_FALSE(viewer->HScrollBar()->isVisible());
    LoadPage(before);
    viewer->Clear();
    viewer->LoadFromString(plain);
    EXPECT_EQ(viewer->ScrollWidth(), freshWidth);
  }
}

TEST_F(ViewerTest, WhileProcessingLoadsRelayoutsAndClearsAreIgnored) {
  int starting = 0, ending = 0, processingOn = 0;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int) {
    if (s == psStarting) ++starting;
    if (s == psEnding) ++ending;
  };
  viewer->OnProcessing = [&](TDocViewer*, bool on) { processingOn += on ? 1 : 0; };
  viewer->OnParseBegin = [&](TDocViewer* v, std::unique_ptr<TBuffer>&) {
    v->LoadFromString(u"<p>nested load</p>");
    v->Clear();
    v->Relayout();
    v->LoadFromDocument(TBuffer::CreateFromText(u"<p>nested buffer</p>", 1200, u""), u"", HTMLType);
  };
  viewer->LoadFromString(u"<p>the real page</p>");
  EXPECT_EQ(starting, 1);
  EXPECT_EQ(ending, 1);
  EXPECT_EQ(processingOn, 1);
  EXPECT_GE(PosOf(u"the real page"), 0);
  EXPECT_LT(PosOf(u"nested"), 0);
  EXPECT_EQ(viewer->Text(), u"<p>the real page</p>");

  // A failing handler: the exception passes, the finishing steps ran.
  viewer->OnParseBegin = [](TDocViewer*, std::unique_ptr<TBuffer>&) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(viewer->LoadFromString(u"<p>again</p>"), std::runtime_error);
  EXPECT_EQ(starting, 2);
  EXPECT_EQ(ending, 2);
  EXPECT_FALSE(viewer->ViewerState() & (vsProcessing | vsDontDraw));
  viewer->OnParseBegin = nullptr;
  viewer->LoadFromString(u"<p>after the failure</p>");
  EXPECT_GE(PosOf(u"after the failure"), 0);
}

TEST_F(ViewerTest, TextReloadsLaterThroughThePostedMessage) {
  int loads = 0;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int) { loads += s == psStarting; };
  viewer->SetText(u"");  // the same: nothing
  QApplication::processEvents();
  EXPECT_EQ(loads, 0);
  viewer->SetText(u"<p>new text</p>");
  EXPECT_EQ(loads, 0) << "not at once";
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return loads == 1; }));
  EXPECT_GE(PosOf(u"new text"), 0);
  viewer->SetText(u"<p>new text</p>");
  QApplication::processEvents();
  EXPECT_EQ(loads, 1);

  // rtmNewText wins over a later rtmRetext: the stored text is loaded.
  viewer->LoadFromString(u"<p>shown</p>");
  loads = 0;
  viewer->SetText(u"<p>stored</p>");
  viewer->Retext(rtmRetext);
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return loads >= 1; }));
  QApplication::processEvents();
  EXPECT_EQ(loads, 1);
  EXPECT_GE(PosOf(u"stored"), 0);
}

TEST_F(ViewerTest, RetextKeepsTheDocumentKindReferenceAndPlace) {
  std::u16string text;
  for (int i = 0; i < 120; ++i) text += u"line <" + U16(std::to_string(i)) + u"> & more\n";
  viewer->LoadFromString(text, u"notes.txt", TextType);
  ASSERT_GE(PosOf(u"line <5> & more"), 0) << "plain text shown as it is";
  viewer->SetVScrollBarPosition(400);
  const int pos = viewer->Position();
  int loads = 0;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int) { loads += s == psStarting; };
  viewer->Retext(rtmRetext);
  EXPECT_TRUE(tidewell::test::WaitUntil([&] { return loads == 1; }));
  EXPECT_EQ(viewer->CurrentFile(), u"notes.txt");
  EXPECT_EQ(viewer->CurrentFileType(), TextType);
  EXPECT_GE(PosOf(u"line <5> & more"), 0) << "not re-read as markup";
  EXPECT_EQ(viewer->Position(), pos);
}

}  // namespace
}  // namespace tidewell::htmlview::test

namespace tidewell::htmlview::test {
namespace {

// The default font of the page: that of its first text run.
std::pair<std::string, TColor> FirstRunFont(const ThtDocument& doc) {
  std::function<const TSection*(const TCellBasic&)> find = [&](const TCellBasic& cell) -> const TSection* {
    for (const TSectionBase* s : cell) {
      if (auto* t = dynamic_cast<const TSection*>(s)) return t;
      if (auto* b = dynamic_cast<const TBlock*>(s))
        if (const TSection* t = find(*b->MyCell)) return t;
    }
    return nullptr;
  };
  const TSection* t = find(doc);
  if (!t) return {};
  return {QString::fromStdU16String(t->Fonts[0]->TheFont->Name).toStdString(), t->Fonts[0]->TheFont->Color & 0xFFFFFF};
}

// ParentFont and ParentColor take the page's default font and background from what Qt hands the control down
// from its parent; a later change of the parent's font or palette lays the page out again with the new ones.
// Without them the viewer's own defaults stand whatever the parent does.
TEST_F(ViewerTest, ALongPageReportsHowFarItsReadingAndItsLayoutGot) {
  std::vector<std::pair<ThtProgressStage, int>> seen;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int percent) { seen.emplace_back(s, percent); };
  LoadPage(RowsPage(600));  // about 30,000 characters
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(psStarting, 0));
  EXPECT_EQ(seen.back(), std::make_pair(psEnding, 100));
  // The reading reports every 4096 characters, up to 75; the layout carries on from 75 towards 100.
  std::vector<int> reading;
  bool layoutStarted = false;
  for (size_t i = 1; i + 1 < seen.size(); ++i) {
    ASSERT_EQ(seen[i].first, psRunning);
    EXPECT_GE(seen[i].second, 0);
    EXPECT_LE(seen[i].second, 100);
    if (seen[i].second < 75) {
      EXPECT_FALSE(layoutStarted) << "reading reported after the layout began";
      reading.push_back(seen[i].second);
    } else {
      layoutStarted = true;
    }
  }
  ASSERT_GE(reading.size(), 5u);
  EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
  EXPECT_GT(reading.front(), 0);
}

TEST_F(ViewerTest, ANewDefaultBackgroundReloadsOnlyAPageThatShowsIt) {
  LoadPage(u"<p>text</p>");
  int loads = 0;
  viewer->OnProgress = [&](TDocViewer*, ThtProgressStage s, int) { loads += s == psStarting; };
  viewer->SetParentColor(true);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return loads == 1; }));
  // The page shows the parent's colour: a new default is kept for later, and nothing is loaded again.
  viewer->SetDefBackground(MakeColor(1, 2, 3));
  QCoreApplication::sendPostedEvents(viewer.get());
  QApplication::processEvents();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(viewer->DefBackground(), MakeColor(1, 2, 3));
  viewer->SetParentColor(false);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return loads == 2; }));
  EXPECT_EQ(viewer->Document().BackGround, MakeColor(1, 2, 3));
  // Without the parent's colour the page takes a new default at once.
  viewer->SetDefBackground(MakeColor(4, 5, 6));
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return loads == 3; }));
  EXPECT_EQ(viewer->Document().BackGround, MakeColor(4, 5, 6));
}

TEST_F(ViewerTest, ParentFontAndColourFollowTheParent) {
  QWidget parent;
  QFont font("Liberation Mono");
  font.setPointSize(14);
  parent.setFont(font);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(0, 200, 0));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 180));
  parent.setPalette(palette);
  viewer->setParent(&parent);
  parent.show();
  const std::u16string page = u"<!DOCTYPE HTML>\n<html>\n<body>\n<p>text</p>\n</body>\n</html>\n";
  LoadPage(page);
  const auto own = FirstRunFont(viewer->Document());
  EXPECT_NE(own.first, "Liberation Mono");
  EXPECT_EQ(viewer->Document().BackGround, viewer->DefBackground());

  viewer->SetParentFont(true);
  viewer->SetParentColor(true);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return FirstRunFont(viewer->Document()).first == "Liberation Mono"; }));
  EXPECT_EQ(FirstRunFont(viewer->Document()).second, TColor(0xB40000));  // blue 180 as a TColor
  EXPECT_EQ(viewer->Document().BackGround & 0xFFFFFF, TColor(0x00C800));

  // The parent changes: the page follows.
  font.setFamily("DejaVu Sans");
  parent.setFont(font);
  palette.setColor(QPalette::Window, QColor(200, 0, 0));
  parent.setPalette(palette);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] {
    return FirstRunFont(viewer->Document()).first == "DejaVu Sans" && (viewer->Document().BackGround & 0xFFFFFF) == 0xC8;
  }));

  // Back to the viewer's own defaults.
  viewer->SetParentFont(false);
  viewer->SetParentColor(false);
  ASSERT_TRUE(tidewell::test::WaitUntil([&] { return FirstRunFont(viewer->Document()) == own; }));
  EXPECT_EQ(viewer->Document().BackGround, viewer->DefBackground());
  viewer->setParent(nullptr);
}

}  // namespace
}  // namespace tidewell::htmlview::test
