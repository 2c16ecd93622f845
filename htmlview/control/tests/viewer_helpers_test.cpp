// The viewer control's arithmetic without a window: which scroll bars a content size needs, the file-type
// table, the Position value that keeps a reader's place, and the "HTML Format" bytes of a selection.

#include <gtest/gtest.h>

#include <string>

#include "htmlview/control/html_clipboard.h"
#include "htmlview/control/scroll_geometry.h"
#include "htmlview/control/viewer_types.h"
#include "htmlview/document/tests/doc_builder.h"

namespace tidewell::htmlview {
namespace {

TEST(ScrollGeometryTest, BarsFollowTheContentAndTheSetting) {
  struct Case {
    const char* what;
    ThtScrollStyle bars;
    bool showV;
    int contentW, contentH;
    bool hbar, vbar;
    int viewW, viewH;
  };
  // A 200 x 100 control, a 2-pixel frame, 15-pixel bars.
  const Case cases[] = {
      {"short page: no bar", ssBoth, false, 100, 50, false, false, 198, 98},
      {"exactly as tall as the client: no bar", ssBoth, false, 100, 98, false, false, 198, 98},
      {"one pixel taller: vertical bar", ssBoth, false, 100, 99, false, true, 183, 98},
      {"htShowVScroll: bar on a short page", ssBoth, true, 100, 10, false, true, 183, 98},
      {"wide and short: horizontal only", ssBoth, false, 300, 50, true, false, 198, 83},
      {"wide, and the horizontal bar makes it too tall", ssBoth, false, 300, 90, true, true, 183, 83},
      {"vertical only never shows the horizontal", ssVertical, false, 300, 300, false, true, 183, 98},
      {"horizontal only never shows the vertical", ssHorizontal, false, 300, 300, true, false, 198, 83},
      {"none", ssNone, true, 300, 300, false, false, 198, 98},
  };
  for (const Case& c : cases) {
    TScrollFrame f;
    f.ControlWidth = 200;
    f.ControlHeight = 100;
    f.BorderSize = 2;
    f.SbWidth = 15;
    f.ScrollBars = c.bars;
    f.ShowVScroll = c.showV;
    const TScrollGeometry g = ComputeScrollGeometry(f, c.contentW, c.contentH);
    EXPECT_EQ(g.HBar, c.hbar) << c.what;
    EXPECT_EQ(g.VBar, c.vbar) << c.what;
    EXPECT_EQ(g.ViewWidth, c.viewW) << c.what;
    EXPECT_EQ(g.ViewHeight, c.viewH) << c.what;
    EXPECT_EQ(g.Margin, 1) << c.what;
  }
}

TEST(ScrollGeometryTest, ATinyControlShowsNoBarAndNoNegativeSize) {
  TScrollFrame f{10, 10, 30, 15, ssBoth, true};
  const TScrollGeometry g = ComputeScrollGeometry(f, 1000, 1000);
  EXPECT_FALSE(g.VBar);
  EXPECT_FALSE(g.HBar);
  EXPECT_EQ(g.ViewWidth, 0);
  EXPECT_EQ(g.ViewHeight, 0);
}

TEST(FileTypeTest, ExtensionsLowerCasedAndLookedUp) {
  InitFileTypeList();
  InitFileTypeList();  // a second call adds nothing
  EXPECT_EQ(FileTypeList().size(), 34u);
  EXPECT_EQ(GetFileType(u"/srv/Page.HTM"), HTMLType);
  EXPECT_EQ(GetFileType(u"a.xht"), XHtmlType);
  EXPECT_EQ(GetFileType(u"notes.txt"), TextType);
  EXPECT_EQ(GetFileType(u"pic.JPEG"), ImgType);
  EXPECT_EQ(GetFileType(u"song.ogg"), AudioType);
  EXPECT_EQ(GetFileType(u"film.mkv"), VideoType);
  EXPECT_EQ(GetFileType(u"doc.pdf"), PdfType);
  EXPECT_EQ(GetFileType(u"archive.zip"), OtherType);
  EXPECT_EQ(GetFileType(u"no_extension"), OtherType);
  EXPECT_EQ(GetFileType(u"dir.htm/file"), OtherType);
}

TEST(GraphicsStateTest, TrueColourScreenWithoutPalette) {
  InitGraphicsState();
  EXPECT_EQ(GraphicsState().ScreenColorBits, 24);
  EXPECT_EQ(GraphicsState().PaletteRelativeFlag, 0u);
  EXPECT_FALSE(GraphicsState().Win9xPlatform);
  EXPECT_FALSE(GraphicsState().Win95Platform);
}

// ---------------------------------------------------------------------------------------------------------
// "HTML Format"

long Field(const std::string& data, const std::string& label) {
  const size_t p = data.find(label + ":");
  if (p == std::string::npos) return -1;
  return std::stol(data.substr(p + label.size() + 1, 10));
}

TEST(HtmlClipboardTest, HeaderOffsetsSliceTheHtmlAndTheFragment) {
  const std::u16string page = u"<html><body><p>one two three</p></body></html>";
  // "two" is characters 20 to 22 (1-based); B is one past the end + 1.
  const std::u16string html = MakeHtmlFragment(page, 20, 23, 12, u"Serif");
  const std::string data = BuildHtmlClipboardData(html, u"");
  EXPECT_EQ(data.rfind("Version:1.0\r\nStartHTML:0000000142\r\nEndHTML:", 0), 0u) << data;
  EXPECT_NE(data.find("SourceURL:unsaved:///TDocViewer.htm\r\n"), std::string::npos);
  const long startHtml = Field(data, "StartHTML"), endHtml = Field(data, "EndHTML");
  const long startFrag = Field(data, "StartFragment"), endFrag = Field(data, "EndFragment");
  EXPECT_EQ(startHtml, 142);
  EXPECT_EQ(endHtml, static_cast<long>(data.size()));
  EXPECT_EQ(data.substr(static_cast<size_t>(startFrag), static_cast<size_t>(endFrag - startFrag)), "two");
  const std::string body = data.substr(static_cast<size_t>(startHtml));
  EXPECT_EQ(body.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n", 0), 0u);
  EXPECT_NE(body.find("<head><style> body {font-size: 12pt; font-family: \"Serif\"; }</style></head><html>"),
            std::string::npos)
      << body;
}

TEST(HtmlClipboardTest, SourceUrlOfAFileOrAUrl) {
  EXPECT_NE(BuildHtmlClipboardData(u"x", u"/srv/a.htm").find("SourceURL:file:///srv/a.htm\r\n"), std::string::npos);
  EXPECT_NE(BuildHtmlClipboardData(u"x", u"http://h/a.htm").find("SourceURL:http://h/a.htm\r\n"), std::string::npos);
}

TEST(HtmlClipboardTest, OffsetsCountUtf8Bytes) {
  const std::u16string page = u"<p>\u00e9t\u00e9 \u6c34</p>";
  const std::u16string html = MakeHtmlFragment(page, 8, 9, 10, u"Serif");
  const std::string data = BuildHtmlClipboardData(html, u"");
  const long startFrag = Field(data, "StartFragment"), endFrag = Field(data, "EndFragment");
  EXPECT_EQ(data.substr(static_cast<size_t>(startFrag), static_cast<size_t>(endFrag - startFrag)), "\u6c34");
}

TEST(HtmlClipboardTest, ACharacterBeyondTheBasicPlaneIsCopiedAsItsOwnUtf8) {
  // A page's emoji is a surrogate pair in the document; what lands on the clipboard (and in the source address) is
  // the character's four-byte form, which other programs read, not two halves they cannot.
  const std::u16string page = u"<p>ok \U0001F6A2 ok</p>";
  const std::u16string html = MakeHtmlFragment(page, 7, 9, 10, u"Serif");
  const std::string data = BuildHtmlClipboardData(html, u"/srv/\U0001F6A2.htm");
  const long startFrag = Field(data, "StartFragment"), endFrag = Field(data, "EndFragment");
  EXPECT_EQ(data.substr(static_cast<size_t>(startFrag), static_cast<size_t>(endFrag - startFrag)), "\U0001F6A2");
  EXPECT_NE(data.find("SourceURL:file:///srv/\xF0\x9F\x9A\xA2.htm\r\n"), std::string::npos) << data;
  EXPECT_EQ(data.find("\xED"), std::string::npos) << "a surrogate half was written on its own";
}

TEST(HtmlClipboardTest, TrailingMarkupTrimmedMetaDoctypeRemovedPageBreaksDisabled) {
  const std::u16string page =
      u"<!DOCTYPE HTML><html><head><META charset=x></head><body><div style=\"page-break-before:always\">"
      u"abc</div> <p>def</p></body></html>";
  const size_t a = page.find(u"abc") + 1;
  const size_t b = page.find(u"<p>def") + 3 + 1;  // the selection ends just before "def"
  const std::u16string html = MakeHtmlFragment(page, static_cast<int>(a), static_cast<int>(b), 12, u"Serif");
  EXPECT_EQ(html.find(u"<!DOCTYPE HTML>"), std::u16string::npos);
  EXPECT_NE(html.find(u"age-break-before"), std::u16string::npos);
  EXPECT_EQ(html.find(u"page-break"), std::u16string::npos);
  // "</div> <p>" after the selection is trimmed away.
  const size_t end = html.find(kEndFragment);
  EXPECT_EQ(html.substr(end - 3, 3), u"abc");
  EXPECT_EQ(html.find(u"META"), std::u16string::npos);
  // The default style goes in front of the document's own head.
  EXPECT_NE(html.find(u"<html><style> body {font-size: 12pt; font-family: \"Serif\"; }</style><head></head><body>"),
            std::u16string::npos)
      << std::string(html.begin(), html.end());
}

TEST(HtmlClipboardTest, FontNameQuotesCannotEscapeTheStyle) {
  const std::u16string html = MakeHtmlFragment(u"<p>x</p>", 4, 5, 12, u"A\"B</style><script>");
  EXPECT_NE(html.find(u"font-family: \"A\\\"B\\3c /style>\\3c script>\";"), std::u16string::npos);
  EXPECT_EQ(html.find(u"</style><script>"), std::u16string::npos);
}

TEST(HtmlClipboardTest, FragmentIndicesFromSourcePositions) {
  int a = 0, b = 0;
  // UTF-16 with a mark: bytes 2 + 2 * 5 .. 2 + 2 * 8 are characters 5 .. 8.
  FragmentIndices(12, 18, 2, 1200, 100, a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 9);
  // Single-byte text, no mark.
  FragmentIndices(5, 8, 0, 1252, 100, a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 9);
  // No end position: the rest of the text.
  FragmentIndices(10, -1, 0, 1200, 40, a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 41);
  // The rest of the text, its closing tags trimmed: the fragment ends with the last text.
  const std::u16string t = u"<p>abcdef</p>";
  EXPECT_NE(MakeHtmlFragment(t, 4, static_cast<int>(t.size()) + 1, 12, u"S").find(u"<!--StartFragment-->abcdef<!--EndFragment-->"),
            std::u16string::npos);
}

TEST(HtmlClipboardTest, WordCharacters) {
  for (char16_t c : std::u16string(u"09AZaz\u00c0\u00e9\u6c34")) EXPECT_TRUE(IsWordChar(c)) << int(c);
  for (char16_t c : std::u16string(u" -_.,\u00bf\u00a0")) EXPECT_FALSE(IsWordChar(c)) << int(c);
}

// ---------------------------------------------------------------------------------------------------------
// Position

class PositionTest : public test::DocTest {};

TEST_F(PositionTest, SectionIndexPlusOffsetAndSaturation) {
  // Paragraphs of 20-pixel lines at 100 px width.
  Paragraph(u"first");
  Paragraph(u"second");
  Paragraph(u"third");
  Layout(100);
  ASSERT_GE(doc->PositionList->Count(), 3);
  const int top1 = (*doc->PositionList)[1]->GetYPosition();
  const int v = ReadDocumentPosition(*doc, top1 + 3);
  EXPECT_EQ(v >> 16, 2);
  EXPECT_EQ(v & 0xFFFF, 3);
  int y = -1;
  ASSERT_TRUE(DecodeDocumentPosition(*doc, v, y));
  EXPECT_EQ(y, top1 + 3);
  // An offset far into the last section keeps 0xFFFF rather than its low bits.
  const int lastTop = (*doc->PositionList)[doc->PositionList->Count() - 1]->GetYPosition();
  const int far = ReadDocumentPosition(*doc, lastTop + 70000);
  EXPECT_EQ(far & 0xFFFF, 0xFFFF);
  // Upper bits 0: plain pixels; a section index beyond the list: not decoded.
  ASSERT_TRUE(DecodeDocumentPosition(*doc, 37, y));
  EXPECT_EQ(y, 37);
  EXPECT_FALSE(DecodeDocumentPosition(*doc, (50 << 16) + 1, y));
}

}  // namespace
}  // namespace tidewell::htmlview
