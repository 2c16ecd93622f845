// Pages as a fuzzer or a hostile bus peer writes them: they must build, lay out and paint in bounded time with
// every number kept to what the layout can carry. Preformatted text cut off by the end of input (alone, in a
// table cell, in a list item), the pages the fuzzer found (seed corpus of the HTML fuzz target), and a table
// of extreme values for every numeric attribute and CSS property family. Under the sanitizer build a signed
// overflow or an out-of-range conversion anywhere in parsing, layout or painting aborts the test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "htmlview/document/layout_dump.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/null_canvas.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace {

class HostilePagesTest : public test::TableTest {
 protected:
  // Runs `work` with a deadline far above what any of these pages needs: a parser or layout that never ends
  // would otherwise hold the test (and grow its memory) until the test runner kills it.
  static void WithinDeadline(const std::string& what, const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::fprintf(stderr, "%s did not finish within 60 s\n", what.c_str());
      std::fflush(stderr);
      std::abort();  // the worker cannot be stopped; a hung test must not run on
    }
    done.get();
  }

  // Parses, lays out at a few widths and paints the whole page each time.
  void LoadLayoutPaint(const std::string& what, std::unique_ptr<TBuffer> buffer) {
    SetUp();
    WithinDeadline(what, [&] {
      THtmlParser parser(*buffer);
      parser.ParseHtml(*doc);
      for (int width : {1, 317, 1024}) {
        const int height = Layout(width);
        EXPECT_GE(height, 0) << what << " at width " << width;
        test::NullCanvas canvas;
        doc->Draw(&canvas, ThtRect{0, 0, width, std::max(height, 1)}, width, 0, 0, 0, 0);
      }
    });
  }
  void LoadLayoutPaint(const std::string& html) {
    std::u16string text(html.begin(), html.end());
    LoadLayoutPaint(html, TBuffer::CreateFromText(text, 1252, u"test.htm"));
  }
};

TEST_F(HostilePagesTest, PreformattedTextEndsWithTheInput) {
  struct Case {
    const char16_t* html;
    int lines;               // preformatted text sections: one a source line (or paragraph)
    const char16_t* text[2];  // what the page shows
  };
  const Case cases[] = {
      {u"<pre>", 0, {}},
      {u"<pre>a", 1, {u"a"}},
      {u"<pre>a\nb", 2, {u"a", u"b"}},
      {u"<pre><b>a", 1, {u"a"}},
      {u"<pre>a<font size=7>b", 1, {u"ab"}},
      {u"<pre>a<p>b", 2, {u"a", u"b"}},
      {u"<table><tr><td><pre>", 0, {}},
      {u"<table><tr><td><pre>a", 1, {u"a"}},
      {u"<ul><li><pre>", 0, {}},
      {u"<ul><li><pre>a", 1, {u"a"}},
      {u"<ol><li>x<table><tr><td><ul><li><pre>a\n", 1, {u"x", u"a"}},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string what = test::Utf8(c.html);
    WithinDeadline(what, [&] {
      auto buffer = TBuffer::CreateFromText(c.html, 1252, u"test.htm");
      THtmlParser parser(*buffer);
      parser.ParseHtml(*doc);
      Layout(600);
    });
    // One block for the element (an element seen again would add one each time), its lines as sections.
    const std::string dump = DumpLayout(*doc);
    int blocks = 0, lines = 0;
    for (size_t at = 0, end; at < dump.size(); at = end + 1) {
      end = dump.find('\n', at);
      if (end == std::string::npos) end = dump.size();
      const std::string line = dump.substr(at, end - at);
      const std::string kind = line.substr(line.find_first_not_of(' '));
      if (kind.starts_with("block pre.")) ++blocks;
      if (kind.starts_with("pre ")) ++lines;
    }
    EXPECT_EQ(blocks, 1) << what << "\n" << dump;
    EXPECT_EQ(lines, c.lines) << what << "\n" << dump;
    for (const char16_t* t : c.text)
      if (t) {
        EXPECT_GE(doc->FindString(0, t, true), 0) << what << ": " << test::Utf8(t);
      }
  }
}

// The fuzzer's finds, kept as seeds of the HTML fuzz target: each loads, lays out and paints.
TEST_F(HostilePagesTest, FuzzerFindsLoadLayOutAndPaint) {
  for (const char* name : {"pre_eof_hang.htm", "doc_pre_eof.bin", "font_size_huge", "ol_start_huge", "width_huge"}) {
    const std::string path = (tidewell::test::SourceDir() / "fuzz/corpus/html" / name).string();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadLayoutPaint(name, TBuffer::CreateFromStream(bytes, u"page.htm"));
  }
}

// Small pages that once stalled the viewer: a 7 KB table of 300 cells spanning 1,000 columns each (its grid was
// built by inserting each placeholder into the middle of the row), the same table over 1,000 one-cell rows
// (16 KB: its grid padded every row to 300,000 columns), and 420 bytes of GIF pictures whose 7,000 x 7,000
// screens each hold a single 1 x 1 frame (a seed of the document fuzz target, as are the tables cut down to a
// few cells and rows, which the fuzzer runs a hundred times faster). Tripled, the table has 900,000 columns. A
// table of 10,000 specified columns with a cell spanning 65,534 rows once took 650 MB to note which of its
// columns were taken, in rows that never came.
TEST_F(HostilePagesTest, PagesThatOnceStalledTheViewer) {
  std::string cells = "<table><tr>";
  for (int i = 0; i < 300; ++i) cells += "<td colspan=1000>x</td>";
  LoadLayoutPaint(cells + "</tr></table>");
  for (int i = 0; i < 1000; ++i) cells += "<tr><td>y";
  LoadLayoutPaint(cells + "</table>");
  for (const char* name : {"colspan_cells.htm", "colspan_cells_rows.htm", "gif_screens_page.htm"}) {
    const std::string path = (tidewell::test::SourceDir() / "fuzz/corpus/html_document" / name).string();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadLayoutPaint(name, TBuffer::CreateFromStream(bytes, u"page.htm"));
  }
  LoadLayoutPaint("<table><col span=10000><tr><td rowspan=65534>x</table>");
  std::string wide = "<table><tr>";
  for (int i = 0; i < 900; ++i) wide += "<td colspan=1000>x</td>";
  LoadLayoutPaint(wide + "</table>");
  const THtmlTable& table = Table();
  EXPECT_EQ(table.NumCols, 900000);
  EXPECT_EQ(table.Rows[0]->Count(), 900000);
}

// Column definitions are kept to 10,000 for the whole table, not per element: every row of the table notes
// which of the defined columns its cells take, so 1,000 columns elements of span 10,000 (17 KB) over 20,000
// rows (160 KB) would have the parser mark 200 billion slots. Cells keep the definitions of the columns that
// have one.
TEST_F(HostilePagesTest, ColumnDefinitionsAreCappedForTheWholeTable) {
  std::string page = "<table><col width=33 align=right><col span=9998>";
  for (int i = 0; i < 1000; ++i) page += "<col span=10000>";
  for (int i = 0; i < 20000; ++i) page += "<tr><td>y";
  LoadLayoutPaint(page + "</table>");
  const THtmlTable& table = Table();
  EXPECT_EQ(table.FColSpecs.size(), 10000u);
  EXPECT_EQ(table.Rows.size(), 20000u);
  ASSERT_FALSE(table.FColSpecs.empty());
  EXPECT_EQ(test::Utf8(table.FColSpecs[0]->FAlign), "right");
}

// Rows under wide rows ask for a placeholder in every slot their spans and short rows leave: 300 cells spanning
// 1,000 columns over 1,000 one-cell rows (16 KB) would need 300 million. Each grid keeps within the document's
// budget in the first form that fits, and keeps every cell: the full grid up to the budget (1,048 one-cell rows
// under 1,000 cells), unpadded past it, merged where columns run unsplit (also under cells spanning rows),
// clamped where neither is enough (rows spanning all of 1,000 split columns, cells spanning 2,000 rows).
TEST_F(HostilePagesTest, RowsUnderWideRowsKeepTheGridWithinItsBudget) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string wide = repeat("<td colspan=1000>x</td>", 300), split = repeat("<td>h", 1000);
  struct Case {
    std::string what, html;
    TTableGrid grid;
    int cells;
  };
  const Case cases[] = {
      {"one-cell rows under wide cells", "<table><tr>" + wide + repeat("<tr><td>y", 1000), tgUnpadded, 1300},
      {"one-cell rows under split columns, up to the budget", "<table><tr>" + split + repeat("<tr><td>y", 1048), tgFull,
       2048},
      {"one-cell rows under split columns, past the budget", "<table><tr>" + split + repeat("<tr><td>y", 4000),
       tgUnpadded, 5000},
      {"spanning rows under split columns", "<table><tr>" + split + repeat("<tr><td colspan=1000>y", 4000), tgClamped,
       5000},
      {"wide cells spanning rows",
       "<table><tr>" + repeat("<td colspan=1000 rowspan=1000>x", 300) + repeat("<tr><td>y", 999), tgMerged, 1299},
      {"split cells spanning rows", "<table><tr>" + repeat("<td rowspan=2000>x", 1000) + repeat("<tr><td>y", 1999),
       tgClamped, 2999},
  };
  for (const Case& c : cases) {
    LoadLayoutPaint(c.what, TBuffer::CreateFromText(std::u16string(c.html.begin(), c.html.end()), 1252, u"x.htm"));
    const THtmlTable& t = Table();
    EXPECT_EQ(t.Grid, c.grid) << c.what;
    EXPECT_LE(doc->TableGridPlaceholders, kMaxDocumentGridPlaceholders) << c.what;
    int cells = 0;
    for (auto& row : t.Rows)
      for (auto& e : row->Items) cells += e->Cell() ? 1 : 0;
    EXPECT_EQ(cells, c.cells) << c.what;
  }
}

// Every numeric attribute and CSS property family with values at and beyond the ends of int, absurd floats,
// text that is no number, and nothing at all. "@" in a page stands for the value.
TEST_F(HostilePagesTest, ExtremeNumbersInAttributesAndProperties) {
  const char* values[] = {
      "2147483647", "+2147483647", "-2147483648", "2147483648", "-2147483649", "4294967296", "99999999999999999999999",
      "1e30",       "-1e30",       "1e309",       "NaN",        "inf",         "",           "-"};
  const char* pages[] = {
      // Attributes.
      "<font size=@>a</font><font size=+@>b</font><font size=-@>c</font>",
      "<basefont size=@>a<font size=+1>b</font>",
      "<ol start=@><li>a<li>b<li>c</ol>",
      "<ol><li value=@>a<li>b</ol><ul><li value=@>c</ul>",
      "<ol type=I start=@><li>a<li>b</ol><ol type=a start=@><li>a<li>b</ol><ol type=i><li value=@>a<li>b</ol>",
      "<table width=@><tr><td>x<td>y</table>",
      "<table cellpadding=@ cellspacing=@><tr><td>x<td>y<tr><td colspan=2>z</table>",
      "<table border=@ frame=box rules=all><tr><td>x<td>y</table>",
      "<table><tr><td width=@ height=@>x<td width=@>y</table>",
      "<table><tr><td colspan=@ rowspan=@>x<td>y<tr><td>z</table>",
      "<table><colgroup span=@><col width=@ span=@></colgroup><tr><td>x<td>y</table>",
      "<table width=@ cellspacing=@ cellpadding=@ border=@><tr><td width=@>x<td>y</table>",
      "<img src=a.png width=@ height=@>x<img src=b.png hspace=@ vspace=@ border=@>",
      "<img src=a.png align=left width=@ height=@>x<img src=b.png align=right width=@>y",
      "<hr size=@ width=@><hr width=@%>",
      "<body marginwidth=@ marginheight=@ leftmargin=@ topmargin=@>x",
      "<form><input size=@ maxlength=@><textarea rows=@ cols=@></textarea><select size=@><option>a</select></form>",
      "<progress value=@ max=@></progress><meter value=@ min=@ max=@></meter>",
      "<iframe width=@ height=@></iframe>x",
      // Properties in style attributes.
      "<p style=\"font-size:@px\">a</p><p style=\"font-size:@em\">b<span style=\"font-size:@%\">c</span></p>",
      "<p style=\"font-size:@pt;line-height:@\">a</p><p style=\"line-height:@px\">b</p>",
      "<p style=\"letter-spacing:@px;word-spacing:@px\">a b c</p>",
      "<p style=\"text-indent:@px\">a b</p><p style=\"text-indent:@%\">c</p>",
      "<div style=\"margin:@px\">a</div><div style=\"margin:@em @px @% @px\">b</div>",
      "<div style=\"padding:@px\">a</div><div style=\"padding:@% @em\">b</div>",
      "<div style=\"border:@px solid red\">a</div><div style=\"border-width:@px @em;border-style:dashed\">b</div>",
      "<div style=\"width:@px;height:@px\">a</div><div style=\"width:@%;height:@%\">b</div>",
      "<div style=\"min-width:@px;max-width:@px;min-height:@px;max-height:@px\">a</div>",
      "<div style=\"position:absolute;left:@px;top:@px;width:@px\">a</div>b",
      "<div style=\"position:absolute;right:@px;bottom:@px\">a</div>b",
      "<div style=\"position:relative;left:@px;top:@px\">a</div>b",
      "<div style=\"float:left;width:@px;margin-left:@px\">a</div><div style=\"float:right;width:@%\">b</div>c",
      "<div style=\"z-index:@;position:relative\">a</div>",
      "<table style=\"border-spacing:@px;width:@px\"><tr><td style=\"padding:@px;width:@px\">x<td>y</table>",
      "<table style=\"border-collapse:collapse\"><tr><td style=\"border:@px solid\">x<td style=\"height:@px\">y</table>",
      "<ul style=\"margin-left:@px\"><li style=\"padding-left:@px\">a</ul>",
      "<p style=\"font-size:@px\">a<span style=\"margin-left:@em;padding:@em\">b</span></p>",
      "<span style=\"border:@px solid;padding:@px;margin:@px\">a b</span>",
      "<img src=a.png style=\"width:@px;height:@px;margin:@px\">",
      "<p style=\"background:url(a.png) @px @px\">a</p>",
      // Properties in a style sheet.
      "<style>p{font-size:@px;margin:@px;padding:@px} td{width:@px;padding:@px}</style><p>a</p><table><tr><td>b</table>",
      "<style>body{margin:@px} li{text-indent:@px;line-height:@px}</style><ol><li>a</ol>",
  };
  for (const char* page : pages) {
    for (const char* value : values) {
      std::string html;
      for (const char* p = page; *p; ++p) html += *p == '@' ? std::string(value) : std::string(1, *p);
      LoadLayoutPaint(html);
    }
  }
}

// Lengths that are each within bounds still add up beyond int when there are enough of them: thousands of
// widest cells in one row, spans past the table, nested indents, thousands of the tallest paragraphs, and list
// items counting past the end of int.
TEST_F(HostilePagesTest, ManyLargestLengthsAddUpWithoutOverflow) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string pages[] = {
      "<table cellspacing=1000000 cellpadding=1000000 border=1000000><tr>" +
          repeat("<td width=1000000>x", 2500) + "</table>",
      "<table><tr>" + repeat("<td style=\"width:1000000px;padding:1000000px\">x", 2500) + "</table>",
      "<table><tr>" + repeat("<td colspan=1000000>x", 3) + "<tr>" + repeat("<td rowspan=1000000>y", 300) +
          "</table>",
      repeat("<div style=\"margin:1000000px;padding:1000000px;border:1000000px solid\">", 200) + "x",
      repeat("<ul style=\"margin-left:1000000px\"><li>", 200) + "x",
      repeat("<p style=\"margin-bottom:1000000px;height:1000000px\">x</p>", 2500),
      "<ol start=2147483640>" + repeat("<li>x", 20) + "</ol><ol start=-2147483647 type=I>" + repeat("<li>x", 5) +
          "</ol>",
      // The largest pictures side by side on one line, and each on a line of its own.
      "<p style=\"white-space:nowrap\">" + repeat("<img src=a.png width=1000000 height=1000000>", 2500) + "</p>",
      "<p>" + repeat("<img src=a.png width=1000000 height=1000000 hspace=1000000 vspace=1000000> ", 2500) + "</p>",
      // The largest letter and word spacing along one line.
      "<p style=\"white-space:nowrap;letter-spacing:1000000px\">" + repeat("ab", 2500) + "</p>",
      "<p style=\"white-space:nowrap;word-spacing:1000000px\">" + repeat("a ", 2500) + "</p>",
      "<p style=\"text-align:justify;word-spacing:1000000px\">" + repeat("a ", 2500) + "</p>",
      // The widest and tallest floats, each pushed below the one before.
      repeat("<div style=\"float:left;width:1000000px;height:1000000px\">x</div>", 2500) + "y",
      repeat("<div style=\"float:right;width:1000000px;height:1000000px;margin:1000000px\">x</div>", 2500) + "y",
      repeat("<img src=a.png align=left width=1000000 height=1000000>", 2500) + "y",
  };
  for (const std::string& html : pages) LoadLayoutPaint(html.substr(0, 80) + "...", TBuffer::CreateFromText(
                                                             std::u16string(html.begin(), html.end()), 1252, u"x.htm"));
}

}  // namespace
}  // namespace tidewell::htmlview
