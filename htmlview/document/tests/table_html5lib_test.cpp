// Tag-soup tables against an independent HTML parser (python3-html5lib): the grid of cell texts, row by row,
// of every table, and the body text outside tables (stray text between rows lands before the table in both),
// from tag soup and from formatted pages.

#include <gtest/gtest.h>

#include <cstdio>

#include "htmlview/document/tests/table_test_support.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

class TableHtml5libTest : public test::TableTest {
 protected:
  std::string Ours(std::u16string_view html) {
    SetUp();
    Parse(html);
    auto* body = dynamic_cast<TBlock*>((*doc)[0]);
    std::string out = "body: " + (body ? CellText(*body->MyCell) : std::string()) + "\n";
    for (TTableBlock* t : Tables()) out += "table\n" + Grid(*t->Table);
    return out;
  }
};

TEST_F(TableHtml5libTest, GridsAgree) {
  const std::string python = tidewell::test::PythonWith("html5lib");
  if (python.empty()) TW_PEER_MISSING() << "python3-html5lib is not installed";
  const char16_t* cases[] = {
      u"<table><tr><td>a<td>b<tr><td>c</table>",
      u"<table><td>a<td>b</table>",
      u"<table><tr><td>a</td></tr>stray<tr><td>b</td></tr></table>after",
      u"<table> <tr> <td> a  b </td> </tr> </table>",
      u"<table><tr><td>x<table><tr><td>y</table><td>z</table>",
      u"<table><tr><td>a<table><tr><td>b",
      u"<table><tr><td>Status<td><table><tr><td>bit0<tr><td>bit1</table><tr><td>Next<td>v</table>",
      u"<table><tr><th>h1<th>h2<tr><td>1<td>2</tr><tr><td colspan=2>wide</table>",
      u"<table><tbody><tr><td>a</tbody><tbody><tr><td>b</table>",
      // Known divergence: html5lib appends fostered text to the text before the table ("xbetween"), while
      // here it starts a section of its own; with white space between them both read "x between".
      u"x <table><tr><td>a</td>between<td>b</table>y",
      // Pages as people format them: white space after the DOCTYPE, in the head and between the rows.
      u"<!DOCTYPE HTML>\n<html>\n  <head>\n    <title>T</title>\n    <style>td{color:red}</style>\n  </head>\n"
      u"  <body>\n    <p>before</p>\n    <table>\n      <tr>\n        <td>a</td>\n        <td>b</td>\n      </tr>\n"
      u"      <tr><td>c</td><td>d</td></tr>\n    </table>\n    after\n  </body>\n</html>\n",
      // One page over two lines; the parentheses tell the compiler the literals are joined on purpose.
      (u"<!DOCTYPE HTML>\n<html>\n<body bgcolor=\"#00ff00\">\n<table>\n<tbody>\n<tr>\n<th>h</th>\n</tr>\n"
       u"</tbody>\n</table>\n</body>\n</html>"),
  };
  tidewell::test::TempDir dir;
  std::string cmd = python + " " + (tidewell::test::TestDataDir() / "html5lib_table_grid.py").string();
  int n = 0;
  for (const char16_t* c : cases) cmd += " '" + dir.Write("c" + std::to_string(n++) + ".html", test::Utf8(c)).string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::vector<std::string> theirs;
  size_t start = 0;
  for (size_t end; (end = out.find("=====\n", start)) != std::string::npos; start = end + 6)
    theirs.push_back(out.substr(start, end - start));
  ASSERT_EQ(theirs.size(), std::size(cases));
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(Ours(cases[i]), theirs[i]) << test::Utf8(cases[i]);
}

}  // namespace
}  // namespace tidewell::htmlview
