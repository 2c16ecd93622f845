// Building the tree from markup: implicit ends, lists and their numbers, headings, line breaks, anchors,
// fonts, the body element, and the depth limit that keeps hostile nesting from exhausting the stack.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "htmlview/document/block.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/parser/html_parser.h"

namespace tidewell::htmlview {
namespace {

class DocumentBuildingTest : public test::DocTest {
 protected:
  void Parse(std::u16string_view html) {
    buffer = TBuffer::CreateFromText(html, 1252, u"test.htm");
    THtmlParser parser(*buffer);
    parser.MarginWidth = 10;
    parser.MarginHeight = 10;
    parser.ParseHtml(*doc);
  }
  // One line per node: kind, element, text (no-break space as "~", line-break mark as "|"), list numbers.
  static void Tree(const TCellBasic& cell, const std::string& indent, std::string& out) {
    for (const TSectionBase* s : cell) {
      std::string line = indent;
      if (auto* f = dynamic_cast<const TFieldsetBlock*>(s)) {
        line += "fieldset";
        if (f->FLegend->Count() > 0) {
          std::string legend;
          Tree(*f->FLegend, indent + "    ", legend);
          line += "\n" + indent + "  legend\n" + legend.substr(0, legend.size() - 1);
        }
      } else if (auto* li = dynamic_cast<const TBlockLI*>(s)) {
        line += "li " + std::string(ElemSymbIdent(li->ListType)) + " " + std::to_string(li->FListNumb);
      } else if (dynamic_cast<const TListBlock*>(s)) {
        line += "list " + test::Utf8(s->TagClass);
      } else if (dynamic_cast<const TBlock*>(s)) {
        line += "block " + test::Utf8(s->TagClass);
      } else if (auto* t = dynamic_cast<const TSection*>(s)) {
        line += "text \"";
        std::u16string text = t->BuffS;
        if (!text.empty() && text.back() == u' ') text.pop_back();  // the closing space of every section
        for (char16_t c : text)
          line += c == 0xA0 ? '~' : c == BreakMark ? '|' : c == ObjectMark ? '*' : static_cast<char>(c);
        line += "\"";
      } else if (dynamic_cast<const TLineBreak*>(s)) {
        line += "br";
      } else {
        line += "section";
      }
      out += line + "\n";
      if (auto* b = dynamic_cast<const TBlock*>(s)) Tree(*b->MyCell, indent + "  ", out);
    }
  }
  std::string Tree() {
    std::string out;
    Tree(*doc, "", out);
    return out;
  }
  TBlock* Body() { return dynamic_cast<TBlock*>((*doc)[0]); }

  std::unique_ptr<TBuffer> buffer;
};

TEST_F(DocumentBuildingTest, ImplicitEndsAndSpacesBetweenBlocks) {
  struct Case {
    const char16_t* html;
    const char* tree;
  };
  const Case cases[] = {
      {u"<div>a</div> <div>b</div>",
       "block default.#\n  block div.#\n    text \"a\"\n  block div.#\n    text \"b\"\n"},
      {u"<p>a<p>b", "block default.#\n  block p.#\n    text \"a\"\n  block p.#\n    text \"b\"\n"},
      {u"<p>a<div>b</div>c", "block default.#\n  block p.#\n    text \"a\"\n  block div.#\n    text \"b\"\n  text \"c\"\n"},
      {u"<p>a<h2>b</h2>", "block default.#\n  block p.#\n    text \"a\"\n  block h2.#\n    text \"b\"\n"},
      {u"<p>a<ul><li>b</ul>",
       "block default.#\n  block p.#\n    text \"a\"\n  list ul.#\n    li ULSy 1\n      text \"b\"\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    EXPECT_EQ(Tree(), c.tree) << test::Utf8(c.html);
  }
}

TEST_F(DocumentBuildingTest, ListItemsWithoutEndTagsAndTheirNumbers) {
  Parse(u"<ul><li>a<li><li>c</ul><ol start=5><li>x<li>y</ol><ol><li>p<li value=10>q<li>r</ol>");
  EXPECT_EQ(Tree(),
            "block default.#\n"
            "  list ul.#\n    li ULSy 1\n      text \"a\"\n    li ULSy 2\n      text \"~\"\n    li ULSy 3\n"
            "      text \"c\"\n"
            "  list ol.#\n    li OLSy 5\n      text \"x\"\n    li OLSy 6\n      text \"y\"\n"
            "  list ol.#\n    li OLSy 1\n      text \"p\"\n    li OLSy 10\n      text \"q\"\n    li OLSy 11\n"
            "      text \"r\"\n");
}

TEST_F(DocumentBuildingTest, AnEmptyListAndAnItemOutsideAList) {
  Parse(u"<ul></ul>after<li>alone");
  EXPECT_EQ(Tree(), "block default.#\n  list ul.#\n  text \"after\"\n  li liAloneSy 1\n    text \"alone\"\n");
}

TEST_F(DocumentBuildingTest, ATableInsideAListItemStaysInTheItem) {
  Parse(u"<ul><li>x<table><tr><td>t</td></tr></table>y<li>z</ul>");
  EXPECT_EQ(Tree(),
            "block default.#\n  list ul.#\n    li ULSy 1\n      text \"x\"\n      block table.#\n        section\n"
            "      text \"y\"\n    li ULSy 2\n      text \"z\"\n");
}

TEST_F(DocumentBuildingTest, ACenterTagDirectlyInsideAHeadingCentresIt) {
  Parse(u"<h1><center>x</center></h1><h1>y</h1>");
  auto* h = dynamic_cast<TBlock*>((*Body()->MyCell)[0]);
  auto* plain = dynamic_cast<TBlock*>((*Body()->MyCell)[1]);
  ASSERT_TRUE(h && plain) << Tree();
  EXPECT_EQ(h->Justify, Centered);
  EXPECT_EQ(plain->Justify, Left);
}

TEST_F(DocumentBuildingTest, PreLineTextKeepsItsLineEndsAsLineBreaks) {
  struct Case {
    const char16_t* html;
    const char* tree;
  };
  const Case cases[] = {
      {u"<div style='white-space:pre-line'>a\nb  \n  c\r\nd\n</div>",
       "block default.#\n  block div.#\n    text \"a|b|c|d\"\n"},
      {u"<div style='white-space:pre-line'>a <b>b\n</b>\tc</div>",
       "block default.#\n  block div.#\n    text \"a b|c\"\n"},
      // Other text folds its line ends into spaces.
      {u"<div>a\nb</div><div style='white-space:nowrap'>c\nd</div>",
       "block default.#\n  block div.#\n    text \"a b\"\n  block div.#\n    text \"c d\"\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    EXPECT_EQ(Tree(), c.tree) << test::Utf8(c.html);
  }
}

TEST_F(DocumentBuildingTest, LineBreaksClearingOrPlain) {
  // A plain break ends its section (a break mark that ends text is dropped there); a break on an empty line
  // is a section of the mark alone.
  Parse(u"a<br>b<br clear=all>c<br><br>d");
  EXPECT_EQ(Tree(), "block default.#\n  text \"a\"\n  text \"b\"\n  br\n  text \"c\"\n  text \"|\"\n  text \"d\"\n");
}

TEST_F(DocumentBuildingTest, AnchorNamesAreRegisteredUpperCaseWithoutTheHash) {
  Parse(u"<p><a name=\"#Foo\">x</a></p>");
  EXPECT_NE(doc->IDNameList->Find(u"FOO"), nullptr);
  EXPECT_EQ(doc->IDNameList->Find(u"#Foo"), nullptr);
}

TEST_F(DocumentBuildingTest, AnIdNamesTheTopOfItsElement) {
  // A link to "#x" goes where the list's entry for x says: the element's top, below what comes before it and
  // never at a later piece of its content; above its first line by the padding and border the element draws
  // there (or, for a rule, by the rule itself and its margin).
  struct Case {
    const char16_t* element;
    const char* what;
    int above = 0;
  } cases[] = {
      {u"<div id=x>first<br>second</div>", "div whose text a break splits"},
      {u"<div id=x>first<p>second</p>tail</div>", "div of text, a block and text"},
      {u"<div id=x><p>first</p><p>second</p></div>", "div starting with a block"},
      {u"<div id=x></div><p>first</p><p>second</p>", "empty div"},
      {u"<section id=x><h3>first</h3><p>second</p></section>", "section with a heading"},
      {u"<ul><li id=x><p>first</p><p>second</p></li></ul>", "list item starting with a block"},
      {u"<table><tr><td id=x><p>first</p><p>second</p></td></tr></table>", "cell starting with a block"},
      {u"<table><tr><td id=x>first<br>second</td></tr></table>", "cell whose text a break splits"},
      {u"<h2 id=x>first<br>second</h2>", "heading whose text a break splits"},
      {u"<p id=x>first<br clear=all>second</p>", "paragraph split by a clearing break"},
      {u"<blockquote id=x><h2>first</h2><p>second</p></blockquote>", "blockquote with a heading"},
      {u"<fieldset id=x><legend>first</legend><p>second</p></fieldset>", "fieldset"},
      {u"<fieldset><legend id=x>first<br>second</legend></fieldset>", "legend whose text a break splits"},
      {u"<div id=x>first<br style=\"page-break-after:always\">second</div>", "div split by a page break"},
      {u"<div id=x style=\"padding-top:200px\">first<br>second</div>", "div of text with a top padding", 200},
      {u"<div id=x style=\"border-top:100px solid red\">first<br>second</div>", "div of text with a top border", 100},
      {u"<p id=x style=\"padding-top:200px\">first<br>second</p>", "paragraph with a top padding", 200},
      {u"<hr id=x>first<br>second", "rule followed by text", 10},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<p>before</p>" + std::u16string(c.element) + u"<p>after</p>");
    int scrollWidth = 0, curs = 0;
    doc->DoLogic(nullptr, 0, 600, 400, 0, scrollWidth, curs);
    std::map<std::u16string, int> lineY;
    std::function<void(const TCellBasic&)> walk = [&](const TCellBasic& cell) {
      for (const TSectionBase* s : cell) {
        if (auto* t = dynamic_cast<const TSection*>(s))
          for (const char16_t* word : {u"before", u"first", u"second"})
            if (t->BuffS.find(word) != std::u16string::npos && !lineY.count(word)) lineY[word] = t->YDraw;
        if (auto* f = dynamic_cast<const TFieldsetBlock*>(s)) walk(*f->FLegend);
        if (auto* tb = dynamic_cast<const TTableBlock*>(s)) {
          for (const auto& row : tb->Table->Rows)
            for (const auto& e : row->Items)
              if (e->Cell()) walk(*e->Cell());
        } else if (auto* b = dynamic_cast<const TBlock*>(s)) {
          walk(*b->MyCell);
        }
      }
    };
    walk(*doc);
    ASSERT_EQ(lineY.size(), 3u) << c.what;
    const TIDObject* entry = doc->IDNameList->Find(u"x");
    if (!entry) {
      ADD_FAILURE() << c.what << ": no entry";
      continue;
    }
    EXPECT_GT(entry->GetYPosition(), lineY[u"before"]) << c.what;
    EXPECT_LE(entry->GetYPosition(), lineY[u"first"] - c.above) << c.what;
  }
}

TEST_F(DocumentBuildingTest, ALinksRecordCoversEveryRunOfItsText) {
  TAttributeList attrs;
  attrs.Add(std::make_unique<TAttribute>(HrefSy, 0, u"HREF", u"a.htm", 1252));
  attrs.Add(std::make_unique<TAttribute>(TargetSy, 0, u"TARGET", u"main", 1252));
  TUrlTarget one, two;
  one.Assign(u"a.htm", u"main", attrs, 17);
  two.Assign(u"b.htm", u"", attrs, 40);
  EXPECT_EQ(one.URL, u"a.htm");
  EXPECT_EQ(one.Target, u"main");
  EXPECT_GE(one.ID, 10);
  EXPECT_GT(two.ID, one.ID) << "every link gets the next number";
  EXPECT_EQ(one.Attr, u"HREF=a.htm\nTARGET=main\n");
  EXPECT_EQ(one.utStart, 17);
  EXPECT_EQ(one.utLast, -1);

  // Three runs of one link, then a run of another: the end of the link's text reaches all three of its own.
  // (Source positions count bytes, two per character here; the text ends after the end tag.)
  const std::u16string_view source = u"x <a href=\"a.htm\">one <b>two</b> three</a> <a href=\"b.htm\">four</a>";
  Parse(source);
  ASSERT_TRUE(doc->LinkList);
  const TLinkList& runs = *doc->LinkList;
  ASSERT_EQ(runs.size(), 4u);
  const auto at = [](size_t index) { return static_cast<int>(index) * 2; };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i]->Url().ID, runs[0]->Url().ID);
    EXPECT_EQ(runs[i]->Url().utStart, at(source.find(u"one")));
    EXPECT_EQ(runs[i]->Url().utLast, at(source.find(u"</a>") + 4)) << i;
  }
  EXPECT_NE(runs[3]->Url().ID, runs[0]->Url().ID);
  EXPECT_EQ(runs[3]->Url().utLast, at(source.size()));
}

TEST_F(DocumentBuildingTest, FourHundredAndOneLinksStopTabbing) {
  for (int n : {400, 401}) {
    SetUp();
    std::u16string html;
    for (int i = 0; i < n; ++i) html += u"<a href=x>l</a> ";
    Parse(html);
    EXPECT_EQ(doc->StopTab, n == 401) << n;
  }
}

TEST_F(DocumentBuildingTest, TheLinksOfAnIncludedTextCountToo) {
  for (int n : {400, 401}) {
    SetUp();
    buffer = TBuffer::CreateFromText(u"<p>menu: <!--#include file=\"menu.htm\"--></p>", 1252, u"test.htm");
    THtmlParser parser(*buffer);
    int offered = 0;
    parser.ParseHtml(
        *doc,
        [&](const std::u16string&, const std::vector<std::u16string>&, std::unique_ptr<TBuffer>& included) {
          ++offered;
          std::u16string menu;
          for (int i = 0; i < n; ++i) menu += u"<a href=x>l</a> ";
          included = TBuffer::CreateFromText(menu, 1200, u"menu.htm");
        },
        nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(offered, 2) << "once for the count, once for the page";
    EXPECT_EQ(doc->StopTab, n == 401) << n;
    ASSERT_TRUE(doc->LinkList);
    EXPECT_EQ(doc->LinkList->size(), static_cast<size_t>(n));
  }
}

TEST_F(DocumentBuildingTest, RelativeFontSizesFollowTheBaseFontAndStayInOneToSeven) {
  // The font of "x" in each document has the height of the plain size it should get.
  auto heightOf = [&](std::u16string_view html) {
    SetUp();
    Parse(html);
    std::vector<TSection*> texts;
    for (TSectionBase* s : *Body()->MyCell)
      if (auto* t = dynamic_cast<TSection*>(s)) texts.push_back(t);
    EXPECT_FALSE(texts.empty()) << Tree();
    return texts.empty() ? 0 : texts.back()->Fonts.Last()->TheFont->Height;
  };
  EXPECT_EQ(heightOf(u"<basefont size=5><font size=\"+1\">x"), heightOf(u"<font size=6>x"));
  EXPECT_EQ(heightOf(u"<font size=9>x"), heightOf(u"<font size=7>x"));
  EXPECT_EQ(heightOf(u"<font size=\"-5\">x"), heightOf(u"<font size=1>x"));
  EXPECT_NE(heightOf(u"<font size=1>x"), heightOf(u"<font size=7>x"));
  // A bordered font element measures its font before its size is set: the size still counts.
  EXPECT_EQ(heightOf(u"<font size=7 style='border:1px solid red'>x"), heightOf(u"<font size=7>x"));
}

TEST_F(DocumentBuildingTest, BodyMarginsAreClampedAndASecondBodyIsSkipped) {
  Parse(u"<body leftmargin=300 topmargin=5>a<body leftmargin=20>b");
  Layout(800);
  TBlock* body = Body();
  EXPECT_EQ(doc->Count(), 1);
  EXPECT_EQ(body->MargArray[MarginLeft], 200);
  EXPECT_EQ(body->MargArray[MarginTop], 5);
  EXPECT_EQ(Tree(), "block body.#\n  text \"ab\"\n");
}

// White space before the body tag (a newline after the DOCTYPE, indentation in the head) is not content: the
// body keeps its sheet rule, its attributes and its margins. Text before the tag is content and keeps the tag
// from applying (the text stays).
TEST_F(DocumentBuildingTest, WhiteSpaceBeforeTheBodyTagKeepsTheBody) {
  const std::u16string style = u"<style>body{background:#00ff00;font-family:Courier New}</style>";
  const std::u16string bodyTag = u"<body leftmargin=33 text=#0000ff>";
  const std::u16string pages[] = {
      u"<!DOCTYPE HTML><html><head>" + style + u"</head>" + bodyTag,
      u"<!DOCTYPE HTML>\n<html><head>" + style + u"</head>" + bodyTag,
      u"<!DOCTYPE HTML>\n<html>\n<head>\n  " + style + u"\n</head>\n" + bodyTag,
      u"<html>\n  <head>\n    " + style + u"\n  </head>\n\n  " + bodyTag,
      u"\n\n<html>\t<head>" + style + u"</head> \r\n " + bodyTag,
  };
  for (const std::u16string& head : pages) {
    SCOPED_TRACE(test::Utf8(head));
    SetUp();
    Parse(head + u"\n  <p>x</p>\n</body>\n</html>\n");
    Layout(800);
    TBlock* body = Body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(test::Utf8(body->TagClass), "body.#");
    EXPECT_EQ(body->MargArray[MarginLeft], 33);
    EXPECT_EQ(doc->BackGround & 0xFFFFFF, TColor(0x00FF00));  // the body's background is the page's
    EXPECT_EQ(body->FGColor & 0xFFFFFF, TColor(0xFF0000));  // #0000ff as a TColor (blue in the high byte)
    auto* p = dynamic_cast<TBlock*>((*body->MyCell)[0]);
    ASSERT_NE(p, nullptr);
    auto* text = dynamic_cast<TSection*>((*p->MyCell)[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(test::Utf8(text->Fonts[0]->TheFont->Name), "courier new");
  }
  SetUp();
  Parse(u"<html><head></head>\n  seen <body leftmargin=33>x");
  EXPECT_NE(Body()->MargArray[MarginLeft], 33);
  EXPECT_EQ(Tree(), "block default.#\n  text \"seen x\"\n");
}

// The XHTML flag: an XML declaration sets it; a host that knows the document is XHTML sets it before the build,
// and the declaration's encoding then holds from the start of the buffer.
TEST_F(DocumentBuildingTest, TheXhtmlFlag) {
  for (const bool declared : {false, true}) {
    SetUp();
    buffer = TBuffer::CreateFromText(declared ? u"<?xml version=\"1.0\"?><p>x" : u"<p>x", 1252, u"t.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    EXPECT_EQ(parser.IsXHTML, declared);
  }
  SetUp();
  const std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>\xc3\xa9t\xc3\xa9</p>";
  auto b = TBuffer::CreateFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), 1252, u"t.xhtml");
  THtmlParser parser(*b);
  parser.IsXHTML = true;
  parser.ParseHtml(*doc);
  EXPECT_EQ(b->CodePage(), 65001);
  Layout(600);
  std::u16string text;
  for (int p = 0; p < doc->Len; ++p) {
    char16_t ch = 0;
    const TSectionBase* obj = nullptr;
    if (doc->GetChAtPos(p, ch, obj)) text.push_back(ch);
  }
  EXPECT_EQ(text.substr(0, 3), u"\u00E9t\u00E9");
}

TEST_F(DocumentBuildingTest, DeepNestingIsCutAtTheOpenLevelLimit) {
  for (const char16_t* open : {u"<div>", u"<ul><li>", u"<span>", u"<blockquote>"}) {
    SetUp();
    std::u16string html;
    for (int i = 0; i < 100000; ++i) html += open;
    html += u"deep";
    Parse(html);
    Layout(800);
    const std::string dump = DumpLayout(*doc);
    EXPECT_NE(dump.find("text"), std::string::npos) << test::Utf8(open);
    int depth = 0;
    const TCellBasic* cell = doc.get();
    while (cell->Count() > 0) {
      auto* b = dynamic_cast<const TBlock*>((*cell)[cell->Count() - 1]);
      if (!b) break;
      cell = b->MyCell.get();
      ++depth;
    }
    EXPECT_LE(depth, THtmlParser::kMaxOpenLevels + 2) << test::Utf8(open);
  }
}

}  // namespace
}  // namespace tidewell::htmlview

namespace tidewell::htmlview {
namespace {

class BytesToBoxesTest : public DocumentBuildingTest {};

TEST_F(BytesToBoxesTest, APageOfBlocksLaysOutAsWorkedOutByHand) {
  buffer = TBuffer::CreateFromText(
      u"<div style=\"margin:10px;padding:5px;border:2px solid\">ab</div> <p>cd</p>", 1252, u"t.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  Layout(300);
  // div: top margin 10, border 2 + padding 5 above the 20 px line; its bottom margin (10) went to the
  // paragraph, whose automatic 14 px margin is the larger.
  EXPECT_EQ(DumpLayout(*doc),
            "block default.# curs=0 len=6 y=0 top=0 bot=92 rect=(0,0,300,92)\n"
            "  block div.# curs=0 len=3 y=0 top=17 bot=44 rect=(10,10,276,54)\n"
            "    text div.# curs=0 len=3 y=17 top=17 bot=37 rect=(17,17,283,37)\n"
            "      line 0+3 x=0 w=20 h=20 base=16\n"
            "  block p.# curs=3 len=3 y=44 top=58 bot=92 rect=(0,58,300,106)\n"
            "    text p.# curs=3 len=3 y=58 top=58 bot=78 rect=(0,58,300,78)\n"
            "      line 0+3 x=0 w=20 h=20 base=16\n");
}

TEST_F(DocumentBuildingTest, PreformattedLinesAreSectionsOfTheirOwn) {
  struct Case {
    const char16_t* html;
    const char* tree;
  };
  const Case cases[] = {
      // The line break after the start tag and the one before the end tag show no empty line.
      {u"<pre>\nab  c\n\nd\n</pre>x",
       "block default.#\n  block pre.#\n    text \"ab  c\"\n    text \"\"\n    text \"d\"\n  text \"x\"\n"},
      // A paragraph inside keeps the text before it.
      {u"<pre>one<p>two</pre>",
       "block default.#\n  block pre.#\n    text \"one\"\n    block p.#\n      text \"two\"\n"},
      // A "<" that starts no tag is text; a br ends the line.
      {u"<pre>a < b<br>c</pre>", "block default.#\n  block pre.#\n    text \"a < b\"\n    text \"c\"\n"},
      // A picture keeps its place in the line (the object mark "*").
      {u"<pre>a<img src=x.png width=4 height=4>b\nc</pre>",
       "block default.#\n  block pre.#\n    text \"a*b\"\n    text \"c\"\n"},
      // A style sheet, a script and an image map take their content; the text after their end tags goes on.
      {u"<pre>a<style>p {}</style>bc\nd</pre>", "block default.#\n  block pre.#\n    text \"abc\"\n    text \"d\"\n"},
      {u"<pre>a<script>if (x<y) z();</script>bc\nd</pre>",
       "block default.#\n  block pre.#\n    text \"abc\"\n    text \"d\"\n"},
      {u"<pre>a<map name=m><area href=x.htm coords=1,2,3,4></map>bc\nd</pre>",
       "block default.#\n  block pre.#\n    text \"abc\"\n    text \"d\"\n"},
      // A stray style end tag is dropped alone: the text after it stays.
      {u"<pre>a</style>bc\nd</pre>", "block default.#\n  block pre.#\n    text \"abc\"\n    text \"d\"\n"},
      // A map given up at its fourth stray element leaves that element (and what follows) to the text.
      {u"<pre>a<map name=m><b><i><u><s>x</s></map>y\nz</pre>",
       "block default.#\n  block pre.#\n    text \"axy\"\n    text \"z\"\n"},
      // Text of a pre element whose white space is normal flows on over its line ends.
      {u"<pre style=\"white-space: normal\">a   b\nc\n  d</pre>",
       "block default.#\n  block pre.#\n    text \"a b c d\"\n"},
      // A break that asks for a page break makes one between its lines.
      {u"<pre>a<br style=\"page-break-after: always\">b</pre>",
       "block default.#\n  block pre.#\n    text \"a\"\n    section\n    text \"b\"\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    EXPECT_EQ(Tree(), c.tree) << test::Utf8(c.html);
  }
  SetUp();
  Parse(u"<pre>a<map name=\"Nav\"><area href=x.htm coords=1,2,3,4><area href=y.htm coords=5,6,7,8></map>b</pre>");
  ASSERT_EQ(doc->MapList.size(), 1u);
  EXPECT_EQ(doc->MapList[0]->MapName, u"NAV");
}

TEST_F(DocumentBuildingTest, ThePreElementEndsWithItsFontAndWhiteSpace) {
  Parse(u"<pre>one <b>two</pre>after  text<div>next</div>");
  auto font = [&](int i) -> const ThtFont& {
    auto* t = dynamic_cast<TSection*>((*Body()->MyCell)[i]);
    if (!t) throw std::runtime_error("not text");
    return *t->Fonts.GetFontObjAt(0)->TheFont;
  };
  ASSERT_EQ(Body()->MyCell->Count(), 3);
  auto* after = dynamic_cast<TSection*>((*Body()->MyCell)[1]);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->BuffS, u"after text ");  // white space collapses again
  EXPECT_EQ(font(1).Name, u"Arial");
  EXPECT_FALSE(font(1).Style & fsBold);  // an element left open inside ends with it
}

TEST_F(DocumentBuildingTest, HeadElementsTalkToTheHost) {
  buffer = TBuffer::CreateFromText(
      u"<html><head><title>A &amp; B</title><meta charset=\"utf-8\">"
      u"<link rel=StyleSheet href=\"s.css\"><link rel=icon href=\"i.png\">"
      u"<style type=\"text/foo\">p {color: #00ff00}</style>"
      u"<script src=\"x.js\"/><script type=\"text/js\">if (a < b) x();</script>"
      u"<bgsound src=\"s.wav\"></head><body><p>text</p></body></html>",
      1252, u"test.htm");
  THtmlParser parser(*buffer);
  std::vector<std::string> events;
  int codePageAtMeta = 0;
  parser.MetaEvent = [&](const std::u16string& h, const std::u16string& n, const std::u16string& c) {
    codePageAtMeta = parser.CodePage();
    events.push_back("meta " + test::Utf8(h) + "|" + test::Utf8(n) + "|" + test::Utf8(c));
  };
  parser.LinkEvent = [&](const std::u16string& rel, const std::u16string&, const std::u16string& href) {
    events.push_back("link " + test::Utf8(rel) + " " + test::Utf8(href));
  };
  parser.StreamRequest = [&](std::u16string& url, std::u16string& path) -> std::unique_ptr<TBuffer> {
    events.push_back("request " + test::Utf8(url));
    path = u"/sheets/";
    return TBuffer::CreateFromText(u"p {color: #ff0000}", 1252, url);
  };
  parser.StreamRequested = [&](const std::u16string& url) { events.push_back("requested " + test::Utf8(url)); };
  parser.ScriptEvent = [&](const std::u16string&, const std::u16string& type, const std::u16string& src,
                           const std::u16string& text) {
    events.push_back("script " + test::Utf8(type) + " " + test::Utf8(src) + " " + test::Utf8(text));
  };
  parser.SoundEvent = [&](const std::u16string& src, int loop, bool) {
    events.push_back("sound " + test::Utf8(src) + " " + std::to_string(loop));
  };
  parser.ParseHtml(*doc);
  EXPECT_EQ(test::Utf8(parser.Title()), "A & B");
  const std::vector<std::string> expected = {"meta content-type||utf-8", "request s.css", "requested s.css",
                                             "link StyleSheet s.css",    "link icon i.png",
                                             "script text/js  if (a < b) x();", "sound s.wav 1"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(codePageAtMeta, 65001);  // switched before the event (a text buffer keeps its own)
  // Only the paragraph's text is content; the linked sheet coloured it, the foreign style did not.
  EXPECT_EQ(Tree(), "block body.#\n  block p.#\n    text \"text\"\n");
  auto* p = dynamic_cast<TBlock*>((*Body()->MyCell)[0]);
  ASSERT_NE(p, nullptr);
  auto* t = dynamic_cast<TSection*>((*p->MyCell)[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Fonts[0]->TheFont->Color, 0x0000FFu);
}

TEST_F(DocumentBuildingTest, TheMediaHookDecidesEverySheet) {
  // Six sheets, each behind a query of its own; the host lets in those of odd widths.
  buffer = TBuffer::CreateFromText(
      u"<html><head><style media=\"(min-width: 1px)\">.a {color: red}</style>"
      u"<style media=\"(min-width: 2px)\">.b {color: red}</style>"
      u"<style>@media (min-width: 3px) { .c {color: red} } @media (min-width: 4px) { .d {color: red} }</style>"
      u"<link rel=stylesheet media=\"(min-width: 5px)\" href=e.css>"
      u"<link rel=stylesheet media=\"(min-width: 6px)\" href=f.css></head><body><p>text</p></body></html>",
      1252, u"test.htm");
  THtmlParser parser(*buffer);
  std::vector<std::string> asked;
  parser.MatchMediaQuery = [&](void*, const ThtMediaQuery& q, bool& matches) {
    ASSERT_EQ(q.Expressions.size(), 1u);
    const std::string value = test::Utf8(q.Expressions[0].Expression);
    asked.push_back(value);
    if (value == "1px" || value == "3px" || value == "5px") matches = true;
  };
  parser.StreamRequest = [&](std::u16string& url, std::u16string&) -> std::unique_ptr<TBuffer> {
    return TBuffer::CreateFromText(u"." + url.substr(0, 1) + u" {color: red}", 1252, url);
  };
  parser.ParseHtml(*doc);
  EXPECT_EQ(asked, (std::vector<std::string>{"1px", "2px", "3px", "4px", "5px", "6px"}));
  for (const char16_t* key : {u".a", u".c", u".e"}) EXPECT_NE(doc->Styles->Find(key), nullptr) << test::Utf8(key);
  for (const char16_t* key : {u".b", u".d", u".f"}) EXPECT_EQ(doc->Styles->Find(key), nullptr) << test::Utf8(key);
  // A style element passed over leaves the page as it was.
  EXPECT_EQ(Tree(), "block body.#\n  block p.#\n    text \"text\"\n");
}

TEST_F(DocumentBuildingTest, WithoutAHookAStyleElementsMediaTypeDecides) {
  buffer = TBuffer::CreateFromText(
      u"<style media=print>.a {color: red}</style><style media=\"screen, print\">"
      u".b {color: red}</style><p>text</p>",
      1252, u"test.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  EXPECT_EQ(doc->Styles->Find(u".a"), nullptr);
  EXPECT_NE(doc->Styles->Find(u".b"), nullptr);
  EXPECT_EQ(Tree(), "block default.#\n  block p.#\n    text \"text\"\n");
}

// The content of a style element is text up to its end tag, whatever its media or type: a comment opener, a
// tag or an end tag of another element inside a sheet that does not apply must not take the page after it.
// Sheets that apply still give their rules.
TEST_F(DocumentBuildingTest, StyleElementsOfEveryMediaEndAtTheirEndTag) {
  enum TApplies { No, Yes, Either };
  struct Media {
    const char16_t* attrs;
    TApplies applies;
  };
  const Media media[] = {
      {u"", Yes},
      {u" media=\"\"", Yes},
      {u" media=screen", Yes},
      {u" media=\"all\"", Yes},
      {u" media=\"screen, print\"", Yes},
      {u" media=\"not print\"", Yes},
      {u" media=\"screen and (min-width: 1px)\"", Either},
      {u" media=print", No},
      {u" media='PRINT'", No},
      {u" media=\"only print and (orientation: landscape)\"", No},
      {u" media=none", Either},
      {u" media=speech", Either},
      {u" media=\"not all\"", No},
      {u" media=\",,(\"", Either},
      {u" media=\"&lt;!--\"", Either},
      {u" media=\"print\" type=\"text/css\"", No},
      {u" type=\"text/x-template\"", No},
      {u" type=\"text/plain\" media=screen", No},
  };
  struct Sheet {
    const char16_t* text;
    bool read;  // an applying sheet reads it as CSS, whose own comment rule then runs past the end tag
  };
  const Sheet sheets[] = {
      {u"p:after{content:'<!--'} .v{color:red}", true},     {u".v{color:red} /* <!-- */", true},
      {u".v{color:red} p:before{content:'</p><p>'}", true}, {u".v{color:red} p:before{content:\"<script>\"}", true},
      {u".v{color:red}\n<!-- .w{color:blue} -->\n", true},  {u".v{color:red}<!--", false},
      {u".v{color:red} <p>shown?</p> <!-- <b>", false},
  };
  for (const Media& m : media) {
    for (const auto& [sheet, read] : sheets) {
      if (!read && m.applies != No) continue;
      SetUp();
      const std::u16string html = std::u16string(u"<style") + m.attrs + u">" + sheet + u"</style><p>visible</p>";
      Parse(html);
      EXPECT_EQ(Tree(), "block default.#\n  block p.#\n    text \"visible\"\n") << test::Utf8(html);
      if (m.applies != Either) {
        EXPECT_EQ(doc->Styles->Find(u".v") != nullptr, m.applies == Yes) << test::Utf8(html);
      }
    }
  }
  // The end tag in any case and with attributes; without one the sheet takes the rest.
  for (const char16_t* end : {u"</STYLE>", u"</Style >", u"</style foo=\"<!--\">"}) {
    SetUp();
    const std::u16string html = std::u16string(u"<style media=print><!-- .v{}") + end + u"<p>visible</p>";
    Parse(html);
    EXPECT_EQ(Tree(), "block default.#\n  block p.#\n    text \"visible\"\n") << test::Utf8(html);
  }
  SetUp();
  Parse(u"<style media=print>.v{}</styles><p>hidden</p>");
  EXPECT_EQ(Tree(), "block default.#\n");
  // A self-closed one has no content.
  for (const char16_t* html : {u"<style type=\"text/x\" /><p>visible</p>", u"<style media=\"print\"/><p>visible</p>"}) {
    SetUp();
    Parse(html);
    EXPECT_EQ(Tree(), "block default.#\n  block p.#\n    text \"visible\"\n") << test::Utf8(html);
  }
}

TEST_F(DocumentBuildingTest, PlainTextModeShowsMarkupAsText) {
  buffer = TBuffer::CreateFromText(u"a <b>\nsecond line", 1252, u"test.txt");
  THtmlParser parser(*buffer);
  parser.ParseText(*doc);
  EXPECT_EQ(Tree(), "block default.#\n  block pre.#\n    text \"a <b>\"\n    text \"second line\"\n");
}

TEST_F(DocumentBuildingTest, PercentageVerticalMarginsFollowTheContainingWidth) {
  Parse(u"<div style='border:1px solid'><p style='margin:10% 0 5% 0'>a</p><p style='margin:0'>b</p>"
        u"<p style='margin:0 0 0 0'>c</p><p style='margin:5% 0 0 0'>d</p></div>");
  auto* div = dynamic_cast<TBlock*>((*Body()->MyCell)[0]);
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(div->MyCell->Count(), 4);
  auto p = [&](int i) { return dynamic_cast<TBlock*>((*div->MyCell)[i]); };
  for (int width : {402, 202, 402}) {
    SCOPED_TRACE(width);
    Layout(width);  // the paragraphs' containing width is width - 2
    const int w = width - 2;
    EXPECT_EQ(p(0)->MargArray[MarginTop], w / 10);
    EXPECT_EQ(p(0)->MargArray[MarginBottom], 0);      // joined the next paragraph's top margin
    EXPECT_EQ(p(1)->MargArray[MarginTop], w / 20);    // 5% collapsed with 0
    EXPECT_EQ(p(3)->MargArray[MarginTop], w / 20);
    EXPECT_EQ(p(1)->DrawTop - p(0)->DrawTop, 20 + w / 20);  // one line of 20 px, then the collapsed margin
  }
}

TEST_F(DocumentBuildingTest, FieldsetsTakeTheirLegendIntoTheirOwnCell) {
  struct Case {
    const char16_t* html;
    const char* tree;
  };
  const Case cases[] = {
      {u"<fieldset><legend>L</legend>body</fieldset>after",
       "block default.#\n  fieldset\n    legend\n      text \"L\"\n    text \"body\"\n  text \"after\"\n"},
      // Text before the legend stays in the fieldset; a legend outside a fieldset is plain content.
      {u"<fieldset>a<legend>L</legend>b</fieldset>",
       "block default.#\n  fieldset\n    legend\n      text \"L\"\n    text \"a\"\n    text \"b\"\n"},
      {u"x<legend>L</legend>y", "block default.#\n  text \"x\"\n  text \"L\"\n  text \"y\"\n"},
      // A fieldset without its end tag takes the rest; one inside a list item stays in the item.
      {u"<ul><li><fieldset>f</fieldset>i</ul>",
       "block default.#\n  list ul.#\n    li ULSy 1\n      fieldset\n        text \"f\"\n      text \"i\"\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(c.html);
    EXPECT_EQ(Tree(), c.tree) << test::Utf8(c.html);
  }
}

TEST_F(DocumentBuildingTest, ATallLegendPutsTheTopBorderThroughItsMiddle) {
  // Fake fonts: a line is 20 px. Defaults: top margin 10, border 1, padding 10 (21 px above the content).
  Parse(u"<fieldset id=tall><legend><div style='height:30px'></div></legend><p style='margin:0'>x</p></fieldset>"
        u"<fieldset id=low><legend>L</legend>y</fieldset>"
        u"<fieldset style='border:3px dashed red;padding:2px;margin-top:4px'>z</fieldset>");
  Layout(300);
  auto fieldset = [&](int i) { return dynamic_cast<TFieldsetBlock*>((*Body()->MyCell)[i]); };
  ASSERT_TRUE(fieldset(0) && fieldset(1) && fieldset(2));
  TFieldsetBlock& tall = *fieldset(0);
  EXPECT_EQ(tall.FLegend->CellHeight, 30);
  EXPECT_EQ(tall.MargArray[MarginTop], 15);
  EXPECT_EQ(tall.MargArray[PaddingTop], 14);
  EXPECT_EQ(tall.MargArray[BorderTopWidth], 1);
  EXPECT_EQ(tall.MargArray[PaddingLeft], 10);
  EXPECT_EQ(tall.MargArray[BorderLeftColor], 0xB2ACA5);
  EXPECT_EQ(tall.MargArray[BorderLeftStyle], bssSolid);
  // The content starts right below the legend; the legend's characters come first.
  auto* p = dynamic_cast<TBlock*>((*tall.MyCell)[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ContentTop - tall.YDraw, 30);
  EXPECT_EQ(tall.StartCurs, 0);

  TFieldsetBlock& low = *fieldset(1);
  EXPECT_EQ(low.FLegend->CellHeight, 20);  // lower than the 21 px edge: nothing moves
  EXPECT_EQ(low.MargArray[MarginTop], 10);
  EXPECT_EQ(low.MargArray[PaddingTop], 10);
  // "L" comes before "y" in the display positions.
  EXPECT_EQ(low.FindString(0, u"y", false) - low.FindString(0, u"l", false), 2);

  TFieldsetBlock& styled = *fieldset(2);  // the style's values stand
  EXPECT_EQ(styled.MargArray[MarginTop], 4);
  EXPECT_EQ(styled.MargArray[BorderTopWidth], 3);
  EXPECT_EQ(styled.MargArray[BorderTopStyle], bssDashed);
  EXPECT_EQ(styled.MargArray[PaddingLeft], 2);
  EXPECT_EQ(styled.MargArray[BorderLeftColor], 0x0000FF);
}

}  // namespace
}  // namespace tidewell::htmlview
