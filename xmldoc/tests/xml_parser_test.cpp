// The parser: constructs, errors, options, encodings, callbacks, chunk boundaries and deep nesting.

#include "xmldoc/xml/xml_parser.h"

#include <gtest/gtest.h>

#include "xmldoc/library.h"
#include "xmldoc/strings/streams.h"
#include "xmldoc/strings/string_list.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {
namespace {

class XmlParser : public ::testing::Test {
  TXdLibraryScope lib_;
};

// A compact picture of a tree: elements with their attributes, texts, comments, CDATA and instructions.
std::string Outline(TXdXMLNode* node) {
  std::string out;
  TXdXMLNodeList* kids = node->PeekChildNodes();
  for (int i = 0; kids != nullptr && i < kids->Count(); ++i) {
    TXdXMLNode* n = kids->GetNodeByIndex(i);
    switch (n->NodeType()) {
      case ntElement: {
        out += "<" + n->NodeName();
        if (TXdXMLNodeList* attrs = n->PeekAttributeNodes())
          for (int a = 0; a < attrs->Count(); ++a)
            out += " " + attrs->GetNodeByIndex(a)->NodeName() + "=[" + attrs->GetNodeByIndex(a)->Text() + "]";
        out += ">" + Outline(n) + "</>";
        break;
      }
      case ntText:
        out += "T[" + n->NodeValue() + "]";
        break;
      case ntCData:
        out += "D[" + n->NodeValue() + "]";
        break;
      case ntComment:
        out += "C[" + n->NodeValue() + "]";
        break;
      case ntProcessingInstr:
        out += "P[" + n->NodeName() + "|" + n->NodeValue() + "]";
        break;
      default:
        out += "?";
        break;
    }
  }
  return out;
}

std::string Parse(std::string_view xml, TXdXMLParseOptions po = {}, TXdXMLDocOptions opts = {}) {
  TXdXMLDocument doc(true);
  doc.SetParseOptions(po);
  doc.SetOptions(opts);
  try {
    doc.LoadFromXML(xml);
  } catch (const EXdXMLDocError& e) {
    return std::string("error: ") + e.what();
  }
  return Outline(doc.Node());
}

TEST_F(XmlParser, Constructs) {
  struct Case {
    const char* xml;
    const char* outline;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx><trk/></gpx>",
       "P[xml|version=\"1.0\" encoding=\"UTF-8\"]<gpx><trk></></>"},
      {"\xEF\xBB\xBF<a/>", "<a></>"},
      {"<a> x </a>", "<a>T[ x ]</>"},
      {"<a>  </a>", "<a></>"},
      {"<a b='1' c=\"2\"/>", "<a b=[1] c=[2]></>"},
      {"<a b = \"1\" c= '2' d ='3'/>", "<a b=[1] c=[2] d=[3]></>"},
      {"<a\n\tb=\"1\"\r\n/>", "<a b=[1]></>"},
      {"<a b=\"1\" b=\"2\"/>", "<a b=[2]></>"},
      {"<a>1 &lt; 2 &amp;&amp; &#65;&#x42;</a>", "<a>T[1 < 2 && AB]</>"},
      {"<a t=\"&quot;&#x263A;\"/>", "<a t=[\"\xE2\x98\xBA]></>"},
      {"<a><!-- c &amp; --><![CDATA[<x>&amp;]]><?pi some data?></a>", "<a>C[ c &amp; ]D[<x>&amp;]P[pi|some data]</>"},
      {"<!DOCTYPE gpx><gpx/>", "<gpx></>"},
      {"<a/><!-- after -->", "<a></>C[ after ]"},
      {"<a/>\r\n  \r\n", "<a></>"},
      {"<gpx:a xmlns:gpx=\"u\"><gpx:b/></gpx:a >", "<gpx:a xmlns:gpx=[u]><gpx:b></></>"},
      {"", ""},
      // A ">" inside a quoted attribute value belongs to the value.
      {"<a href=\"x>y\" t='>'>z</a>", "<a href=[x>y] t=[>]>T[z]</>"},
      {"<a q='say \"hi\" > bye'/>", "<a q=[say \"hi\" > bye]></>"},
      // A value only has to start and end with the same quote; that quote may stand inside it too.
      {"<a b='it's'/>", "<a b=[it's]></>"},
      {"<a b=\"1\"c\"2\"/>", "<a b=[1\"c\"2]></>"},
      {"<a b=\"x\"c=\"y\"/>", "<a b=[x\"c=\"y]></>"},
      {"<a c=\"z\" b='x'y'/>", "<a c=[z] b=[x'y]></>"},
      {"<a b='it's'>don't</a>", "<a b=[it's]>T[don't]</>"},
      // Such a value still ends where white space follows its closing quote.
      {"<a b='it's' c='d'/>", "<a b=[it's] c=[d]></>"},
      {"<a b = 'it's'\tc=\"x\"y\"/>", "<a b=[it's] c=[x\"y]></>"},
      // An internal subset may hold ">" in declarations, strings, comments and instructions.
      {"<!DOCTYPE r [ <!ENTITY e \"a>b\"> <!-- > ] --> <?p >?> <!ELEMENT r ANY> ]><r/>", "<r></>"},
      {"<!DOCTYPE r SYSTEM \"a>b.dtd\"><r/>", "<r></>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.xml), c.outline) << c.xml;
}

TEST_F(XmlParser, Errors) {
  const char* bad[] = {
      "<a b=1>",       "<a></b>",     "<a>",         "<a/>text", "text<a/>", "<a",        "<a><!-- x",
      "<a><![CDATA[x", "<?pi",        "<>",          "</a>",     "<a/></a>", "<a b></a>", "<a b=\"1></a>",
      "<!DOCTYPE",     "<a b='x'y/>", "<a b=\"x'/>", "<A></a>",  "< a/>",
      // A value whose closing quote is missing does not take in the markup after it.
      "<r><a b=\"x></a><c d=\"1\"/></r>", "<r><a b='x></a><c d='1'/></r>", "<r><a b=\"x><!-- c --></a></r>",
  };
  for (const char* xml : bad) EXPECT_EQ(Parse(xml), "error: Xml Parse error") << xml;
  EXPECT_EQ(Parse("<a =\"1\"/>"), "error: The parameter is incorrect");
  EXPECT_EQ(Parse("<a/><b/>"), "error: Only one top level element is allowed in an XML document");
  EXPECT_EQ(Parse("<?xml version=\"1.0\"?><a/><!-- ok -->  <?x?>"), "P[xml|version=\"1.0\"]<a></>C[ ok ]P[x|]");
}

TEST_F(XmlParser, Options) {
  EXPECT_EQ(Parse("<a>  </a>", {poPreserveWhiteSpace}), "<a>T[  ]</>");
  EXPECT_EQ(Parse("<a>  </a>", {poPreserveWhiteSpace}, {doNodeAutoIndent}), "<a></>");
  EXPECT_EQ(Parse("<a>1 &lt; 2 &#65;</a>", {poIgnoreXMLReferences}), "<a>T[1 &lt; 2 &#65;]</>");
  EXPECT_EQ(Parse(" <a/> ", {poPreserveWhiteSpace}), "<a></>");  // white space beside the root adds no node
}

TEST_F(XmlParser, ReferencesKeepFullCodePoints) {
  EXPECT_EQ(Parse("<a>&#x1F600;&#128512;</a>"), "<a>T[\xF0\x9F\x98\x80\xF0\x9F\x98\x80]</>");
  EXPECT_EQ(Parse("<a v=\"&#xD800;\"/>"), "<a v=[\xEF\xBF\xBD]></>");
}

TEST_F(XmlParser, EncodingOfCharacterReferences) {
  struct Case {
    const char* preset;  // Encoding set on the document before loading
    const char* xml;
    const char* text;
  } cases[] = {
      // No declaration and nothing preset: UTF-8.
      {"", "<a>&#233;</a>", "\xC3\xA9"},
      // A declaration without an encoding: UTF-8 too.
      {"", "<?xml version=\"1.0\"?><a>&#233;</a>", "\xC3\xA9"},
      // A preset encoding decodes a document without a declaration; a declaration without an encoding
      // declares UTF-8.
      {"ISO-8859-1", "<a>&#233;</a>", "\xE9"},
      {"ISO-8859-1", "<?xml version=\"1.0\"?><a>&#233;</a>", "\xC3\xA9"},
      {"ISO-8859-1", "<?xml version=\"1.0\" standalone=\"yes\"?><a v=\"&#233;\">&#233;</a>", "\xC3\xA9"},
      {"ISO-8859-1", "<?xml-stylesheet href=\"s.xsl\"?><a>&#233;</a>", "\xE9"},
      // The declaration's own encoding wins.
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9 &#233;</a>", "caf\xE9 \xE9"},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>&#233;</a>", "\xC3\xA9"},
      {"", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>&#x20AC;</a>", "\x80"},
      // An unknown name decodes as UTF-8.
      {"", "<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><a>&#233;</a>", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    TXdXMLDocument doc(true);
    if (*c.preset != 0) doc.SetEncoding(c.preset);
    doc.LoadFromXML(c.xml);
    EXPECT_EQ(doc.DocumentElement()->Text(), c.text) << c.xml;
  }
  // The declaration set before loading is replaced by what the file holds.
  TXdXMLDocument doc(true);
  doc.SetEncoding("UTF-8");
  doc.LoadFromXML("<a/>");
  EXPECT_EQ(doc.Encoding(), "");
  doc.LoadFromXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx><trk/></gpx>");
  EXPECT_EQ(doc.Encoding(), "UTF-8");
}

TEST_F(XmlParser, ADeclarationLaterInTheFileDoesNotSwitchTheEncoding) {
  // Put the second instruction right where the read buffer slides, so it starts the buffer anew.
  std::string xml = "<r>";
  xml += std::string(8192 - xml.size() - 2, 'x');
  xml += "<?xml encoding=\"ISO-8859-1\"?>&#233;</r>";
  TXdXMLDocument doc(true);
  doc.LoadFromXML(xml);
  TXdXMLNodeList* kids = doc.DocumentElement()->ChildNodes();
  EXPECT_EQ(kids->Last()->NodeValue(), "\xC3\xA9");
}

TEST_F(XmlParser, Callbacks) {
  TXdXMLDocument doc(true);
  std::vector<std::string> events;
  doc.OnParseStartDocument = [&](TXdXMLDocument& d) { events.push_back(d.Active() ? "start(tree)" : "start(sax)"); };
  doc.OnParseEndDocument = [&](TXdXMLDocument&) { events.push_back("end"); };
  doc.OnParseStartElement = [&](TXdXMLDocument&, const std::string& path, const std::string& name,
                                const TXdStringList& attrs) {
    events.push_back("<" + path + "|" + name + "|" + attrs.CommaText());
  };
  doc.OnParseEndElement = [&](TXdXMLDocument&, const std::string& path, const std::string& name) {
    events.push_back(">" + path + "|" + name);
  };
  doc.OnParseText = [&](TXdXMLDocument&, const std::string& path, const std::string& text) {
    events.push_back("T" + path + "|" + text);
  };
  doc.OnParseComment = [&](TXdXMLDocument&, const std::string& path, const std::string& text) {
    events.push_back("C" + path + "|" + text);
  };
  doc.OnParseCData = [&](TXdXMLDocument&, const std::string& path, const std::string& text) {
    events.push_back("D" + path + "|" + text);
  };
  doc.OnParseProcessingInstruction = [&](TXdXMLDocument&, const std::string& path, const std::string& target,
                                         const std::string& data) {
    events.push_back("P" + path + "|" + target + "|" + data);
  };
  const char* xml =
      "<?xml version=\"1.0\"?><gpx><trk><trkpt lat=\"1&amp;2\" lon='3'><time>t&lt;</time></trkpt>"
      "<!--c--><![CDATA[d]]><?pi x?></trk></gpx>";
  const std::vector<std::string> expected = {
      "Pxml|xml|version=\"1.0\"",
      "<gpx|gpx|",
      "<gpx.trk|trk|",
      "<gpx.trk.trkpt|trkpt|lat=1&2,lon=3",
      "<gpx.trk.trkpt.time|time|",
      "Tgpx.trk.trkpt.time|t<",
      ">gpx.trk.trkpt.time|time",
      ">gpx.trk.trkpt|trkpt",
      "Cgpx.trk|c",
      "Dgpx.trk|d",
      "Pgpx.trk.pi|pi|x",
      ">gpx.trk|trk",
      ">gpx|gpx",
      "end",
  };
  doc.LoadFromXML(xml);
  EXPECT_EQ(events.front(), "start(tree)");
  events.erase(events.begin());
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(doc.Active());

  events.clear();
  doc.SetPathSeparator('/');
  doc.LoadFromXML("<a><b/></a>", true);
  EXPECT_FALSE(doc.Active());  // SAX mode builds nothing
  EXPECT_EQ(events, (std::vector<std::string>{"start(sax)", "<a|a|", "<a/b|b|", ">a/b|b", ">a|a", "end"}));

  // SAX mode reports the same errors, and the end is not reported after one.
  events.clear();
  EXPECT_THROW(doc.LoadFromXML("<a><b></a>", true), EXdXMLDocError);
  EXPECT_NE(events.back(), "end");
}

// What a refused input built before the fault is dropped: the document is as it was, empty or inactive.
TEST_F(XmlParser, FailedLoadKeepsNothingOfWhatWasBuilt) {
  for (const bool active : {true, false}) {
    TXdXMLDocument doc(active);
    EXPECT_THROW(doc.LoadFromXML("<a><b/><c>"), EXdXMLDocError);
    EXPECT_EQ(doc.Active(), active);
    EXPECT_TRUE(doc.IsEmptyDoc());
  }
}

// A document with every construct, in which some construct straddles each of many consecutive offsets.
std::string BoundaryFixture() {
  std::string body;
  int i = 0;
  while (body.size() < 9000) {
    body += "<trkpt lat=\"59." + std::to_string(i) + "\" lon='10.5' who='it's' note=\"a>b &amp; &#x263A;\">";
    body += "<time>2024-01-01T00:00:" + std::to_string(i % 60) + "Z</time>";
    body += "<!-- c" + std::to_string(i) + " > -->";
    body += "<![CDATA[x]]y" + std::to_string(i) + "]]>";
    body += "<?pi d" + std::to_string(i) + "?>";
    body += "<name>n &lt;" + std::to_string(i) + "&gt;</name></trkpt>";
    ++i;
  }
  return "<gpx version=\"1.1\">" + body + "<gpx:trkpt lat=\"1\"/></gpx>";
}

TEST_F(XmlParser, ConstructsAcrossTheReadChunkBoundaryParseTheSame) {
  const std::string fixture = BoundaryFixture();
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string reference = Parse(decl + fixture);
  ASSERT_EQ(reference.rfind("error", 0), std::string::npos) << reference;
  // Shifting by up to 400 bytes moves every kind of construct (the longest is under 300 bytes) across
  // the boundary at 8192.
  for (int k = 0; k <= 400; ++k) {
    const std::string shifted = decl + std::string(static_cast<size_t>(k), k % 2 ? ' ' : '\n') + fixture;
    ASSERT_EQ(Parse(shifted), reference) << "shift " << k;
  }
}

TEST_F(XmlParser, ConstructsLongerThanAChunk) {
  const std::string longText(50000, 'x');
  const std::string longValue(20000, 'v');
  const std::string xml =
      "<a k=\"" + longValue + "\"><!--" + longText + "--><![CDATA[" + longText + "]]>" + longText + "<b>&amp;</b></a>";
  const std::string expected =
      "<a k=[" + longValue + "]>C[" + longText + "]D[" + longText + "]T[" + longText + "]<b>T[&]</></>";
  EXPECT_EQ(Parse(xml), expected);
}

// A stream that hands out at most a few bytes per read, as a pipe or a slow device may.
class TrickleStream : public TXdStringStream {
 public:
  using TXdStringStream::TXdStringStream;
  int64_t Read(void* buffer, int64_t count) override { return TXdStringStream::Read(buffer, count < 3 ? count : 3); }
};

TEST_F(XmlParser, ShortReadsParseTheSame) {
  const std::string xml = "<?xml version=\"1.0\"?><a x=\"1>2\" y='it's'><![CDATA[c]]><!--m--><b>t &amp; u</b></a>";
  TXdXMLDocument doc(true);
  TrickleStream stream(xml);
  doc.LoadFromStream(stream);
  EXPECT_EQ(Outline(doc.Node()), Parse(xml));
}

// A stream that hands out one byte per read.
class OneByteAtATimeStream : public TXdStringStream {
 public:
  using TXdStringStream::TXdStringStream;
  int64_t Read(void* buffer, int64_t count) override { return TXdStringStream::Read(buffer, count < 1 ? count : 1); }
};

TEST_F(XmlParser, ByteOrderMarkArrivingByteByByte) {
  const std::string body = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"1\">caf&#233;</a>";
  for (const std::string& xml : {"\xEF\xBB\xBF" + body, body}) {
    TXdXMLDocument doc(true);
    OneByteAtATimeStream stream(xml);
    ASSERT_NO_THROW(doc.LoadFromStream(stream)) << xml;
    EXPECT_EQ(Outline(doc.Node()), Parse(body)) << xml;
    EXPECT_EQ(doc.DocumentElement()->Text(), "caf\xE9");
  }
  // A stream that ends inside what could have been a mark.
  for (const std::string xml : {"\xEF", "\xEF\xBB"}) {
    TXdXMLDocument doc(true);
    OneByteAtATimeStream stream(xml);
    EXPECT_THROW(doc.LoadFromStream(stream), EXdXMLDocError);
  }
}

TEST_F(XmlParser, InstructionTargetEndsAtAnyWhiteSpace) {
  struct Case {
    const char* xml;
    const char* outline;
  } cases[] = {
      {"<a><?pi data?></a>", "<a>P[pi|data]</>"},
      {"<a><?pi\tdata?></a>", "<a>P[pi|data]</>"},
      {"<a><?pi\ndata?></a>", "<a>P[pi|data]</>"},
      {"<a><?pi\rdata?></a>", "<a>P[pi|data]</>"},
      // Only the first white-space byte separates; the data keeps the rest as written.
      {"<a><?pi\t\tdata x?></a>", "<a>P[pi|\tdata x]</>"},
      {"<a><?pi\r\n data?></a>", "<a>P[pi|\n data]</>"},
      {"<a><?pi?></a>", "<a>P[pi|]</>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.xml), c.outline) << c.xml;
}

// An element loaded as a whole takes its name from the first start tag: nothing may come before it but white
// space that is dropped.
TEST_F(XmlParser, NothingBeforeTheStartTagOfAnElementLoadedAsAWhole) {
  struct Case {
    const char* xml;
    bool preserveWhiteSpace;
    const char* outline;  // of the document after the load, or the error
  } cases[] = {
      {"<b>x</b>", false, "<b>T[x]</>"},
      {" \r\n<b>x</b>", false, "<b>T[x]</>"},
      {"x<b/>", false, "error: Xml Parse error"},
      {" <b/>", true, "error: Xml Parse error"},
      {"<!-- c --><b/>", false, "error: Xml Parse error"},
      {"<?pi?><b/>", false, "error: Xml Parse error"},
      {"<![CDATA[c]]><b/>", false, "error: Xml Parse error"},
  };
  for (const Case& c : cases) {
    TXdXMLDocument doc(true);
    doc.LoadFromXML("<a/>");
    if (c.preserveWhiteSpace) doc.SetParseOptions({poPreserveWhiteSpace});
    std::string got;
    try {
      doc.DocumentElement()->LoadFromXML(c.xml);
      got = Outline(doc.Node());
    } catch (const EXdXMLDocError& e) {
      got = std::string("error: ") + e.what();
    }
    EXPECT_EQ(got, c.outline) << c.xml;
  }
  // Loaded as child nodes, text may come first.
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<a/>");
  doc.DocumentElement()->LoadFromXML("x<b/>", true);
  EXPECT_EQ(Outline(doc.Node()), "<a>T[x]<b></></>");
}

// A declaration at the start of the data names the encoding of a document load, a load into the document
// node and a parse that builds nothing; one loaded into an element is just an instruction.
TEST_F(XmlParser, LeadingDeclarationSetsTheEncodingOnlyForTheDocument) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b>&#233;</b>";
  {
    TXdXMLDocument doc(true);
    doc.LoadFromXML(xml);
    EXPECT_EQ(doc.DocumentElement()->Text(), "\xE9");
  }
  {
    TXdXMLDocument doc(true);
    doc.LoadFromXML("<a/>");
    doc.Node()->LoadFromXML(xml);
    EXPECT_EQ(doc.DocumentElement()->Text(), "\xE9");
  }
  {
    TXdXMLDocument doc(true);
    std::string text;
    doc.OnParseText = [&](TXdXMLDocument&, const std::string&, const std::string& t) { text += t; };
    TXdStringStream stream(xml);
    doc.LoadFromStream(stream, true);
    EXPECT_EQ(text, "\xE9");
  }
  {
    TXdXMLDocument doc(true);
    doc.LoadFromXML("<a/>");
    doc.DocumentElement()->LoadFromXML(xml, true);
    EXPECT_EQ(Outline(doc.Node()), "<a>P[xml|version=\"1.0\" encoding=\"ISO-8859-1\"]<b>T[\xC3\xA9]</></>");
  }
}

TEST_F(XmlParser, ParsingStartsAtTheStreamPosition) {
  TXdStringStream stream("garbage<a>x</a>");
  stream.Seek(7, soBeginning);
  TXdXMLDocument doc(true);
  doc.LoadFromStream(stream);
  EXPECT_EQ(doc.DocumentElement()->Text(), "x");
}

TEST_F(XmlParser, DeeplyNestedDocumentsLoadWalkCopySaveAndFree) {
  // Far deeper than a recursive walk or tear-down could go on the call stack.
  const int depth = 100000;
  std::string xml;
  xml.reserve(static_cast<size_t>(depth) * 8 + 32);
  for (int i = 0; i < depth; ++i) xml += "<e a=\"1\">";
  xml += "leaf";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  {
    TXdXMLDocument doc(true);
    doc.LoadFromXML(xml);
    doc.MultiThreadPrepare();
    TXdXMLNode* n = doc.DocumentElement();
    int levels = 1;
    while (n->ChildNodes()->First()->NodeType() == ntElement) {
      n = n->ChildNodes()->First();
      ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(n->Text(), "leaf");
    EXPECT_EQ(doc.XML(), xml);
    std::unique_ptr<TXdXMLNode> copy = doc.DocumentElement()->CloneNode(true);
    EXPECT_EQ(copy->XML(), xml);
    // Moving the whole copy into another document walks it to set its owner.
    TXdXMLDocument other(true);
    other.SetDocumentElement(std::move(copy));
    EXPECT_EQ(n->OwnerDocument(), &doc);
    std::unique_ptr<TXdXMLNode> back = other.ChildNodes()->Extract(0);
    EXPECT_EQ(back->OwnerDocument(), nullptr);
  }  // both trees freed here
  // SAX mode and a failing parse of the same depth.
  TXdXMLDocument sax(false);
  int starts = 0;
  sax.OnParseStartElement = [&](TXdXMLDocument&, const std::string&, const std::string&, const TXdStringList&) {
    ++starts;
  };
  sax.LoadFromXML(xml, true);
  EXPECT_EQ(starts, depth);
  TXdXMLDocument broken(true);
  EXPECT_THROW(broken.LoadFromXML(xml.substr(0, xml.size() - 4)), EXdXMLDocError);
}

}  // namespace
}  // namespace tidewell
