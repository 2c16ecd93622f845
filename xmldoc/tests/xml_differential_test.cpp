// Differential test against Python's expat parser: for well-formed documents both see the same element,
// attribute and text structure; both reject the malformed ones. The short list of documents on which this
// library deliberately differs is kept here too, and checked to still differ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "testsupport/python_peer.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {
namespace {

std::string Esc(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The same outline the expat side writes (see data/expat_outline.py).
void OutlineOf(TXdXMLNode* node, std::string& out) {
  std::string text;
  auto flush = [&] {
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) out += "T[" + Esc(text) + "]";
    text.clear();
  };
  TXdXMLNodeList* kids = node->PeekChildNodes();
  for (int i = 0; kids != nullptr && i < kids->Count(); ++i) {
    TXdXMLNode* n = kids->GetNodeByIndex(i);
    switch (n->NodeType()) {
      case ntText:
      case ntCData:
        text += n->NodeValue();
        break;
      case ntElement: {
        flush();
        out += '<';
        out += Esc(n->NodeName());
        if (TXdXMLNodeList* attrs = n->PeekAttributeNodes()) {
          for (int a = 0; a < attrs->Count(); ++a) {
            out += ' ';
            out += Esc(attrs->GetNodeByIndex(a)->NodeName());
            out += "=[";
            out += Esc(attrs->GetNodeByIndex(a)->Text());
            out += ']';
          }
        }
        out += '>';
        OutlineOf(n, out);
        out += "</>";
        break;
      }
      case ntComment:
        flush();
        out += "C[" + Esc(n->NodeValue()) + "]";
        break;
      case ntProcessingInstr:
        flush();
        if (node->NodeType() == ntDocument && i == 0 && n->NodeName() == "xml") break;  // the declaration
        out += "P[" + Esc(n->NodeName()) + "|" + Esc(n->NodeValue()) + "]";
        break;
      default:
        break;
    }
  }
  flush();
}

std::string OurOutline(const std::string& xml) {
  TXdXMLDocument doc(true);
  try {
    doc.LoadFromXML(xml);
  } catch (const EXdXMLDocError&) {
    return "ERROR";
  }
  std::string out;
  OutlineOf(doc.Node(), out);
  return out;
}

// Runs expat over every document at once; empty when python3 with expat is not there.
std::vector<std::string> ExpatOutlines(const std::vector<std::string>& docs) {
  const std::string python = test::PythonWith("xml.parsers.expat");
  if (python.empty()) return {};
  test::TempDir dir;
  std::string cmd = python + " '" + (test::TestDataDir() / "expat_outline.py").string() + "'";
  std::vector<std::filesystem::path> files;
  for (size_t i = 0; i < docs.size(); ++i) {
    files.push_back(dir.Write("doc" + std::to_string(i) + ".xml", docs[i]));
    cmd += " '" + files.back().string() + "'";
  }
  if (std::system(cmd.c_str()) != 0) return {};
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(test::TempDir::Read(f.string() + ".outline"));
  return out;
}

class XmlDifferential : public ::testing::Test {
 protected:
  TXdLibraryScope lib_;
};

// Well-formed documents: both parsers must see the same structure.
const std::vector<std::string> kWellFormed = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"x\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n  <trk><name>Track</name><trkseg>\n"
    "    <trkpt lat=\"59.1\" lon=\"10.2\"><ele>3.5</ele><time>2024-05-01T12:00:00Z</time></trkpt>\n"
    "  </trkseg></trk>\n</gpx>\n",
    "<gpx:gpx xmlns:gpx=\"u\"><gpx:trkpt gpx:lat=\"1\"/></gpx:gpx>",
    "<a>1 &lt; 2 &amp;&amp; &#65;&#x42; &gt; &quot;&apos;</a>",
    "<a t=\"&lt;&amp;&#x263A;&#128512;\" u='&quot;'/>",
    "<a href=\"x>y\" t='>' q='say \"hi\"'>z</a>",
    "<!DOCTYPE r [ <!ELEMENT r ANY> <!ATTLIST r k CDATA \"d>\"> ]><r k=\"v\"/>",
    "<!DOCTYPE gpx SYSTEM \"gpx>.dtd\"><gpx/>",
    "<?pi first?><!-- before --><r/><!-- after --><?pi last?>",
    "<a>x<![CDATA[<b>&amp;</b> ]] ]]>y</a>",
    "<a><b/><c /><d></d><e x=\"1\" /></a>",
    "<a b = \"1\"  c= '2'\n d ='3'></a  >",
    "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>bom</a>",
    "<a>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 &#xE9;</a>",
    "<a>mixed <b>bold</b> and <i>it<u>al</u></i> tail</a>",
    "<r><a><b><c><d><e><f>deep</f></e></d></c></b></a></r>",
    "<a>]]&gt; and &#93;]&gt;</a>",
    "<a k=\"\"></a>",
    "<a>&#x10FFFF;</a>",
};

// Malformed documents: both parsers must reject them.
const std::vector<std::string> kMalformed = {
    "<a>",      "<a></b>",     "<a b=1/>",    "<a b/>",        "<a/><b/>",          "<a/>text",
    "text<a/>", "<a b='x'y/>", "<a b=\"x'/>", "<a><!-- x</a>", "<a><![CDATA[x</a>", "<a><?pi</a>",
    "<>",       "</a>",        "<A></a>",     "< a/>",         "<a></a></a>",       "<a b=\"1></a>",
    "<a",       "<!DOCTYPE a",
};

// Where this library deliberately differs from expat (it is a forgiving reader, not a validating one):
//   an empty document or one without a root element is accepted (it simply has no document element);
//   undeclared entity references and a bare "&" are kept as written;
//   a "<" inside a quoted attribute value is accepted;
//   a repeated attribute keeps its last value;
//   element and attribute names are not checked beyond "no white space";
//   "--" inside a comment is accepted;
//   character references to non-characters become U+FFFD instead of failing;
//   entities declared in a document type are not expanded;
//   line ends and white space in attribute values are kept as they are;
//   a reference body longer than nine bytes ("&#x00000041;") is kept as written;
//   "<?xml ...?>" after the start is kept as a processing instruction;
//   an attribute value only has to start and end with the same quote, which may also stand inside it.
struct Differing {
  std::string xml;
  std::string ours;
};
const std::vector<Differing> kDiffering = {
    {"", ""},
    {"<!-- only a comment -->", "C[ only a comment ]"},
    {"<a>&nbsp;</a>", "<a>T[&nbsp;]</>"},
    {"<a>AT&T</a>", "<a>T[AT&T]</>"},
    {"<a b=\"<\"/>", "<a b=[<]></>"},
    {"<a b=\"1\" b=\"2\"/>", "<a b=[2]></>"},
    {"<1a/>", "<1a></>"},
    {"<a><!-- x -- y --></a>", "<a>C[ x -- y ]</>"},
    {"<a>&#0;</a>", "<a>T[\xEF\xBF\xBD]</>"},
    {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "<a>T[&e;]</>"},
    {"<a>1\r\n2</a>", "<a>T[1\\x0D\\x0A2]</>"},
    {"<a b=\"1\t2\"/>", "<a b=[1\\x092]></>"},
    {"<a>&#x00000041;</a>", "<a>T[&#x00000041;]</>"},
    {"<a/><?xml version=\"1.0\"?>", "<a></>P[xml|version=\"1.0\"]"},
    {"<a b='it's'/>", "<a b=[it's]></>"},
    {"<a b=\"1\"c=\"2\"/>", "<a b=[1\"c=\"2]></>"},
};

TEST_F(XmlDifferential, WellFormedDocumentsGiveTheSameStructure) {
  const std::vector<std::string> expat = ExpatOutlines(kWellFormed);
  if (expat.empty()) TW_PEER_MISSING() << "python3 with xml.parsers.expat is not installed";
  for (size_t i = 0; i < kWellFormed.size(); ++i) {
    ASSERT_NE(expat[i], "ERROR") << "expat rejects a document meant to be well-formed: " << kWellFormed[i];
    EXPECT_EQ(OurOutline(kWellFormed[i]), expat[i]) << kWellFormed[i];
  }
}

TEST_F(XmlDifferential, MalformedDocumentsAreRejectedByBoth) {
  const std::vector<std::string> expat = ExpatOutlines(kMalformed);
  if (expat.empty()) TW_PEER_MISSING() << "python3 with xml.parsers.expat is not installed";
  for (size_t i = 0; i < kMalformed.size(); ++i) {
    EXPECT_EQ(expat[i], "ERROR") << "expat accepts " << kMalformed[i];
    EXPECT_EQ(OurOutline(kMalformed[i]), "ERROR") << kMalformed[i];
  }
}

// What the writer writes, expat reads as the tree holds it: texts and attribute values with every character
// that needs a reference, CDATA holding its own end marker, indented documents, raw values between single
// quotes; comments and instructions whose text had to be altered are still read as well-formed.
TEST_F(XmlDifferential, WrittenDocumentsReadTheSameInExpat) {
  std::vector<std::string> written;
  std::vector<std::string> expected;
  auto add = [&](TXdXMLDocument& doc, bool faithful) {
    written.push_back(doc.XML());
    std::string tree;
    OutlineOf(doc.Node(), tree);
    expected.push_back(faithful ? tree : OurOutline(written.back()));
  };

  TXdXMLDocument plain("gpx", "UTF-8");
  TXdXMLNode* gpx = plain.DocumentElement();
  gpx->SetAttribute("creator", "a<b & \"c\" 'd' >e");
  gpx->SetAttribute("gpx:note", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  TXdXMLNode* trk = gpx->AddChild("trk");
  trk->AddChild("name")->SetText("x < y && z > \"w\" 'v'");
  trk->ChildNodes()->Add(plain.CreateNode("x]]>y ]]> z", ntCData));
  trk->ChildNodes()->Add(plain.CreateNode(" kept <as> is & ", ntComment));
  trk->ChildNodes()->Add(plain.CreateNode("pi", ntProcessingInstr, "d=\"1\" <x>"));
  trk->AddChild("empty");
  plain.ChildNodes()->Add(plain.CreateNode(" after ", ntComment));
  add(plain, true);

  TXdXMLDocument indented(true);
  indented.SetOptions({doNodeAutoIndent});
  indented.SetEncoding("UTF-8");
  TXdXMLNode* root = indented.AddChild("gpx");
  for (int i = 0; i < 3; ++i) {
    TXdXMLNode* pt = root->AddChild("trkpt");
    pt->SetAttribute("lat", std::to_string(59 + i) + ".5");
    pt->AddChild("ele")->SetText(std::to_string(i) + " & more");
  }
  add(indented, true);

  TXdXMLDocument raw(true);
  raw.SetParseOptions({poIgnoreXMLReferences});
  TXdXMLNode* r = raw.AddChild("r");
  r->SetAttribute("q", "say \"hi\"");
  r->SetAttribute("p", "it's");
  r->SetText("plain text");
  add(raw, true);

  TXdXMLDocument altered(true);
  TXdXMLNode* a = altered.AddChild("a");
  a->ChildNodes()->Add(altered.CreateNode("a--b---c-", ntComment));
  a->ChildNodes()->Add(altered.CreateNode("t", ntProcessingInstr, "a?>b?\?>"));
  add(altered, false);

  const std::vector<std::string> expat = ExpatOutlines(written);
  if (expat.empty()) TW_PEER_MISSING() << "python3 with xml.parsers.expat is not installed";
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(expat[i], expected[i]) << written[i];
}

TEST_F(XmlDifferential, TheDeliberateDifferencesStillHold) {
  std::vector<std::string> docs;
  for (const Differing& d : kDiffering) docs.push_back(d.xml);
  const std::vector<std::string> expat = ExpatOutlines(docs);
  if (expat.empty()) TW_PEER_MISSING() << "python3 with xml.parsers.expat is not installed";
  for (size_t i = 0; i < kDiffering.size(); ++i) {
    EXPECT_EQ(OurOutline(kDiffering[i].xml), kDiffering[i].ours) << kDiffering[i].xml;
    EXPECT_NE(expat[i], kDiffering[i].ours) << "no longer a difference: " << kDiffering[i].xml;
  }
}

}  // namespace
}  // namespace tidewell
