// The XML document, its nodes and node lists, and the writer.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/streams.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {
namespace {

class XmlTree : public ::testing::Test {
  TXdLibraryScope lib_;
};

template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EXdXMLDocError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(XmlTree, NodeKindsKeepTheirNumbers) {
  // Stored and exchanged numbers: the kinds must keep these values.
  EXPECT_EQ(ntElement, 0);
  EXPECT_EQ(ntAttribute, 1);
  EXPECT_EQ(ntText, 2);
  EXPECT_EQ(ntCData, 3);
  EXPECT_EQ(ntProcessingInstr, 6);
  EXPECT_EQ(ntComment, 7);
  EXPECT_EQ(ntDocument, 8);
  TXdXMLDocument doc(true);
  EXPECT_EQ(doc.Node()->NodeType(), ntDocument);
  EXPECT_EQ(doc.Node()->NodeName(), "#document");
  EXPECT_EQ(doc.CreateNode("t", ntText)->NodeName(), "#text");
  EXPECT_EQ(doc.CreateNode("c", ntCData)->NodeName(), "#cdata-section");
  EXPECT_EQ(doc.CreateNode("c", ntComment)->NodeName(), "#comment");
  EXPECT_EQ(doc.CreateNode("xml-stylesheet", ntProcessingInstr, "href=\"a\"")->NodeName(), "xml-stylesheet");
  EXPECT_EQ(doc.CreateNode("x", ntEntityRef), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.CreateNode("x", ntDocument); }), "Invalid node type");
}

TEST_F(XmlTree, WriterIsByteExact) {
  TXdXMLDocument doc(true);
  doc.SetEncoding("UTF-8");
  TXdXMLNode* gpx = doc.AddChild("gpx");
  gpx->SetAttribute("version", "1.1");
  gpx->AddChild("trk");
  EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.1\"><trk/></gpx>");

  std::string xml;
  gpx->SaveToXML(xml, true);
  EXPECT_EQ(xml, "<trk/>");
  doc.Node()->ChildNodes()->Add(doc.CreateNode(" tail ", ntComment));
  doc.ChildNodes()->Insert(1, doc.CreateNode("pi", ntProcessingInstr));
  EXPECT_EQ(
      doc.XML(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?pi?>\r\n<gpx version=\"1.1\"><trk/></gpx><!-- tail -->\r\n");
}

TEST_F(XmlTree, WriterEncodesTextsAndValues) {
  TXdXMLDocument doc(true);
  TXdXMLNode* a = doc.AddChild("a");
  a->SetAttribute("q", "say \"hi\" & <bye>");
  a->SetText("a<b & \"c\"");
  EXPECT_EQ(a->XML(), "<a q=\"say &#34;hi&#34; &#38; &#60;bye&#62;\">a&#60;b &#38; &#34;c&#34;</a>");

  doc.SetParseOptions({poIgnoreXMLReferences});
  EXPECT_EQ(a->XML(), "<a q='say \"hi\" & <bye>'>a<b & \"c\"</a>");
  a->SetAttribute("q", "plain 'x'");
  EXPECT_EQ(a->XML(), "<a q=\"plain 'x'\">a<b & \"c\"</a>");
}

TEST_F(XmlTree, WriterNeverProducesMalformedCommentsCDataOrInstructions) {
  struct Case {
    TXdXmlNodeType kind;
    const char* text;
    const char* written;
  } cases[] = {
      {ntComment, "a--b", "<!--a- -b-->"},
      {ntComment, "---", "<!--- - - -->"},
      {ntComment, "ends-", "<!--ends- -->"},
      {ntComment, "fine - dash", "<!--fine - dash-->"},
      {ntCData, "x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {ntCData, "]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {ntCData, "a]]b", "<![CDATA[a]]b]]>"},
      {ntProcessingInstr, "a?>b", "<?t a? >b?>"},
  };
  for (const Case& c : cases) {
    TXdXMLDocument doc(true);
    TXdXMLNode* root = doc.AddChild("r");
    if (c.kind == ntProcessingInstr)
      root->ChildNodes()->Add(doc.CreateNode("t", ntProcessingInstr, c.text));
    else
      root->ChildNodes()->Add(doc.CreateNode(c.text, c.kind));
    EXPECT_EQ(root->XML(), std::string("<r>") + c.written + "</r>") << c.text;
    // What was written reads back as one well-formed document; CDATA keeps its text exactly.
    TXdXMLDocument back(true);
    back.LoadFromXML(root->XML());
    if (c.kind == ntCData) {
      std::string joined;
      TXdXMLNodeList* kids = back.DocumentElement()->ChildNodes();
      for (int i = 0; i < kids->Count(); ++i) joined += kids->GetNodeByIndex(i)->NodeValue();
      EXPECT_EQ(joined, c.text);
    }
  }
}

TEST_F(XmlTree, EmptyChildListWritesAnEmptyElementTag) {
  TXdXMLDocument doc(true);
  TXdXMLNode* a = doc.AddChild("a");
  a->ChildNodes();  // the list exists but is empty
  EXPECT_EQ(a->XML(), "<a/>");
  std::string none = "unchanged";
  TXdXmlTextNode text("t");
  text.SaveToXML(none);
  EXPECT_EQ(none, "");
  // An attribute placed among children has no written form.
  a->ChildNodes()->Add(doc.CreateNode("stray", ntAttribute));
  EXPECT_EQ(ErrorOf([&] { (void)a->XML(); }), "Invalid node type");
}

TEST_F(XmlTree, DeclarationPseudoAttributes) {
  TXdXMLDocument doc(true);
  EXPECT_EQ(doc.Encoding(), "");
  doc.SetEncoding("UTF-8");
  ASSERT_EQ(doc.ChildNodes()->Count(), 1);
  EXPECT_EQ(doc.ChildNodes()->First()->NodeValue(), "version=\"1.0\" encoding=\"UTF-8\"");
  EXPECT_EQ(doc.Version(), "1.0");
  doc.SetEncoding("");
  EXPECT_EQ(doc.ChildNodes()->First()->NodeValue(), "version=\"1.0\"");

  // Setting the encoding beside a root element replaces the declaration in place.
  TXdXMLNode* root = doc.AddChild("root");
  doc.SetStandAlone("no");
  ASSERT_EQ(doc.ChildNodes()->Count(), 2);
  EXPECT_EQ(doc.DocumentElement(), root);
  EXPECT_EQ(doc.StandAlone(), "no");
  EXPECT_EQ(doc.ChildNodes()->First()->NodeValue(), "version=\"1.0\" standalone=\"no\"");

  TXdXMLDocument second("gpx", "ISO-8859-1");
  EXPECT_EQ(second.XML(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n<gpx/>");
  second.Clear("other", "UTF-8");
  EXPECT_EQ(second.DocumentElement()->NodeName(), "other");
  EXPECT_EQ(second.Encoding(), "UTF-8");

  // A declaration that is not the first child is no declaration.
  TXdXMLDocument late(true);
  late.LoadFromXML("<!-- c --><?xml version=\"1.0\"?><a/>");
  EXPECT_EQ(late.Version(), "");

  EXPECT_EQ(PseudoAttribute("encoding", "version='1.0' encoding='latin1'", "d"), "latin1");
  EXPECT_EQ(PseudoAttribute("encoding", "version=\"1.0\"", "d"), "d");
  EXPECT_EQ(PseudoAttribute("encoding", "encoding=\"utf-8", "d"), "utf-");
  EXPECT_EQ(PseudoAttribute("encoding", "encoding=", "d"), "");
  EXPECT_EQ(PseudoAttribute("encoding", "encoding=\"", "d"), "");  // a lone quote at the end opens nothing

  // A declaration read without a version gains "1.0" when one of its values is written.
  TXdXMLDocument noVersion(true);
  noVersion.LoadFromXML("<?xml encoding=\"UTF-8\"?><r/>");
  EXPECT_EQ(noVersion.Version(), "");
  noVersion.SetStandAlone("yes");
  EXPECT_EQ(noVersion.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<r/>");
}

TEST_F(XmlTree, InactiveDocument) {
  TXdXMLDocument doc(false);
  EXPECT_FALSE(doc.Active());
  EXPECT_TRUE(doc.IsEmptyDoc());
  for (auto op : std::initializer_list<std::function<void()>>{
           [&] { doc.Node(); }, [&] { doc.ChildNodes(); }, [&] { doc.DocumentElement(); }, [&] { doc.Encoding(); },
           [&] { doc.SetVersion("1.0"); }, [&] { (void)doc.XML(); }, [&] { doc.AddChild("a"); },
           [&] { doc.MultiThreadPrepare(); }})
    EXPECT_EQ(ErrorOf(op), "No active document");
  doc.SetActive(true);
  EXPECT_EQ(doc.DocumentElement(), nullptr);
  EXPECT_TRUE(doc.IsEmptyDoc());
}

TEST_F(XmlTree, DocumentElementSkipsOtherTopLevelNodes) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<?xml version=\"1.0\"?><!-- a --><root/><!-- trailing -->");
  ASSERT_NE(doc.DocumentElement(), nullptr);
  EXPECT_EQ(doc.DocumentElement()->NodeName(), "root");
  EXPECT_EQ(ErrorOf([&] { doc.AddChild("second"); }), "Only one top level element is allowed in an XML document");
  doc.ChildNodes()->Add(doc.CreateNode("after", ntComment));  // comments after the root are fine

  auto replacement = doc.CreateElement("new");
  doc.SetDocumentElement(std::move(replacement));
  EXPECT_EQ(doc.DocumentElement()->NodeName(), "new");
  EXPECT_EQ(doc.ChildNodes()->IndexOf(doc.DocumentElement()), 2);  // at the old element's place
}

TEST_F(XmlTree, TextOfElementsAndAttributes) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<r><a>x<b/>y</a><c><![CDATA[z]]></c><d/><e lat=\"1\" gpx:lon=\"2\"/></r>");
  TXdXMLNodeList* kids = doc.DocumentElement()->ChildNodes();
  EXPECT_EQ(ErrorOf([&] { (void)kids->FindNode("a")->Text(); }), "Element does not contain a single text node");
  EXPECT_EQ(kids->FindNode("c")->Text(), "z");
  EXPECT_EQ(kids->FindNode("d")->Text(), "");
  TXdXMLNode* e = kids->FindNode("e");
  EXPECT_EQ(e->GetAttribute("lat"), "1");
  EXPECT_EQ(e->GetAttribute("lon"), "2");  // by local name
  EXPECT_EQ(e->GetAttribute("gpx:lon"), "2");
  EXPECT_EQ(e->GetAttribute("LAT"), "");
  EXPECT_TRUE(e->HasAttribute("lon"));
  EXPECT_FALSE(e->HasAttribute("ele"));

  TXdXMLNode* d = kids->FindNode("d");
  EXPECT_FALSE(d->HasAttribute("x"));
  EXPECT_EQ(d->PeekAttributeNodes(), nullptr);  // reading does not create the list
  EXPECT_EQ(d->GetAttribute("x"), "");
  EXPECT_EQ(d->PeekAttributeNodes(), nullptr);
  EXPECT_TRUE(d->IsTextElement());
  EXPECT_EQ(d->PeekChildNodes(), nullptr);

  d->SetText("one");
  ASSERT_EQ(d->ChildNodes()->Count(), 1);
  d->SetText("two");
  ASSERT_EQ(d->ChildNodes()->Count(), 1);
  EXPECT_EQ(d->Text(), "two");

  e->SetAttribute("lat", "3");
  EXPECT_EQ(e->AttributeNodes()->Count(), 2);
  EXPECT_EQ(e->GetAttribute("lat"), "3");
  e->SetAttribute("empty", "");
  EXPECT_EQ(e->AttributeNodes()->FindNode("empty")->ChildNodes()->Count(), 1);
  EXPECT_EQ(ErrorOf([&] { e->SetAttribute("bad name", "v"); }), "The parameter is incorrect");

  TXdXMLNode* attr = e->AttributeNodes()->FindNode("lat");
  EXPECT_EQ(attr->ParentNode(), nullptr);
  EXPECT_EQ(attr->LocalName(), "lat");
  EXPECT_EQ(e->AttributeNodes()->FindNode("lon")->Prefix(), "gpx");
  EXPECT_EQ(ErrorOf([&] { attr->ChildNodes()->Add(doc.CreateNode("x", ntText)); }),
            "Only one child is allowed in an attribute node");
}

TEST_F(XmlTree, NamesAndKindSpecificFailures) {
  TXdXMLDocument doc(true);
  TXdXMLNode* a = doc.AddChild("a");
  a->SetNodeName("b");
  EXPECT_EQ(a->NodeName(), "b");
  EXPECT_EQ(ErrorOf([&] { a->SetNodeName(""); }), "The parameter is incorrect");
  EXPECT_EQ(ErrorOf([&] { a->SetNodeName("x y"); }), "The parameter is incorrect");
  auto text = doc.CreateNode("t", ntText);
  EXPECT_EQ(ErrorOf([&] { text->SetNodeName("n"); }), "This operation can not be performed with a node of type TEXT");
  EXPECT_EQ(ErrorOf([&] { doc.Node()->SetText("x"); }),
            "This operation can not be performed with a node of type DOCUMENT");
  EXPECT_EQ(ErrorOf([&] { doc.Node()->SetNodeName("x"); }),
            "This operation can not be performed with a node of type DOCUMENT");
  EXPECT_EQ(ErrorOf([&] { text->LoadFromXML("<a/>"); }),
            "This operation can not be performed with a node of type ntText");
  EXPECT_EQ(ErrorOf([&] { text->SetChildNodes(nullptr); }),
            "This operation can not be performed with a node of type ntText");
  EXPECT_EQ(ErrorOf([&] { doc.CreateNode("", ntElement); }), "The parameter is incorrect");
  EXPECT_EQ(ErrorOf([&] { doc.CreateNode("", ntProcessingInstr); }), "The parameter is incorrect");
  EXPECT_EQ(ErrorOf([&] { a->ChildNodes()->Add(std::make_unique<TXdXmlDocumentNode>(nullptr)); }),
            "The parameter is incorrect");
  EXPECT_EQ(ErrorOf([&] { doc.ChildNodes()->Add(doc.CreateNode("t", ntText)); }), "The parameter is incorrect");
}

TEST_F(XmlTree, NodeListOperations) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<gpx><a/><gpx:trkpt/><b/></gpx>");
  TXdXMLNodeList* kids = doc.DocumentElement()->ChildNodes();
  EXPECT_EQ(kids->Count(), 3);
  EXPECT_EQ(kids->FindNode("trkpt"), kids->GetNodeByIndex(1));
  EXPECT_EQ(kids->FindNode("TRKPT"), nullptr);
  EXPECT_EQ(ErrorOf([&] { kids->GetNodeByIndex(-1); }), "Node list index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { kids->GetNodeByIndex(3); }), "Node list index out of bounds (3)");
  EXPECT_EQ(kids->First()->NodeName(), "a");
  EXPECT_EQ(kids->Last()->NodeName(), "b");
  EXPECT_EQ(kids->First()->NextSibling()->NodeName(), "gpx:trkpt");
  EXPECT_EQ(kids->Last()->NextSibling(), nullptr);
  EXPECT_EQ(kids->First()->PreviousSibling(), nullptr);
  EXPECT_EQ(ErrorOf([&] { kids->GetNodeByName("zz"); }), "Node \"zz\" not found");

  TXdXMLNode* b = kids->Last();
  std::unique_ptr<TXdXMLNode> taken = kids->Extract(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(taken->ParentNode(), nullptr);
  EXPECT_EQ(taken->OwnerDocument(), nullptr);
  EXPECT_EQ(taken->NextSibling(), nullptr);
  EXPECT_EQ(kids->Count(), 2);

  std::unique_ptr<TXdXMLNode> old = kids->ReplaceNode(kids->First(), std::move(taken));
  EXPECT_EQ(old->NodeName(), "a");
  EXPECT_EQ(kids->First()->NodeName(), "b");
  EXPECT_EQ(kids->First()->OwnerDocument(), &doc);

  kids->Add(doc.CreateElement("c"));
  kids->Exchange(0, 2);
  EXPECT_EQ(kids->First()->NodeName(), "c");
  EXPECT_EQ(kids->Delete("gpx:trkpt"), 1);
  EXPECT_EQ(kids->Delete("nothing"), -1);
  EXPECT_EQ(kids->Remove(kids->First()), 0);
  EXPECT_EQ(kids->Count(), 1);
  EXPECT_EQ(ErrorOf([&] { kids->SetCapacity(0); }), "Node list capacity out of bounds (0)");
  EXPECT_EQ(ErrorOf([&] { kids->SetCount(-1); }), "Node list count out of bounds (-1)");
  kids->SetCount(0);
  EXPECT_EQ(kids->Count(), 0);
  EXPECT_EQ(kids->First(), nullptr);
  EXPECT_EQ(kids->Last(), nullptr);

  // A refused replacement leaves the list as it was.
  TXdXMLNodeList* top = doc.ChildNodes();
  TXdXMLNode* root = doc.DocumentElement();
  EXPECT_EQ(ErrorOf([&] { top->ReplaceNode(root, doc.CreateNode("t", ntText)); }), "The parameter is incorrect");
  EXPECT_EQ(doc.DocumentElement(), root);
  EXPECT_EQ(top->Count(), 1);
}

TEST_F(XmlTree, LongListsFindByNameAsAScanFromTheFrontWouldAfterEveryChange) {
  // Long lists look names up through an index; after every kind of change it must answer like a scan.
  TXdXMLDocument doc(true);
  std::string xml = "<r";
  for (int i = 0; i < 40; ++i) xml += " " + std::string(i % 3 == 0 ? "p:" : "") + "a" + std::to_string(i % 30) + "=\"" +
                                      std::to_string(i) + "\"";
  xml += ">";
  for (int i = 0; i < 30; ++i) xml += "<" + std::string(i % 4 == 0 ? "q:" : "") + "e" + std::to_string(i % 12) + "/>";
  xml += "</r>";
  // A repeated attribute name keeps its first place and takes the last value, as the parser always did.
  doc.LoadFromXML(xml);
  TXdXMLNode* root = doc.DocumentElement();
  TXdXMLNodeList* attrs = root->AttributeNodes();
  TXdXMLNodeList* kids = root->ChildNodes();
  auto scan = [](TXdXMLNodeList* list, const std::string& name) {
    for (int i = 0; i < list->Count(); ++i)
      if (list->GetNodeByIndex(i)->NodeName() == name || list->GetNodeByIndex(i)->LocalName() == name) return i;
    return -1;
  };
  auto agree = [&](const char* step) {
    for (TXdXMLNodeList* list : {attrs, kids})
      for (int i = 0; i < 35; ++i)
        for (const std::string prefix : {"", "p:", "q:"})
          for (const std::string stem : {"a", "e", "x"}) {
            const std::string name = prefix + stem + std::to_string(i);
            ASSERT_EQ(list->IndexOf(name), scan(list, name)) << step << ": " << name;
          }
  };
  agree("loaded");
  EXPECT_EQ(root->GetAttribute("a5"), "35");
  EXPECT_EQ(root->GetAttribute("p:a3"), "33");
  attrs->Insert(0, doc.CreateNode("a7", ntAttribute));
  agree("inserted at the front");
  attrs->Delete(3);
  agree("deleted");
  attrs->Exchange(1, 20);
  kids->Exchange(0, 29);
  agree("exchanged");
  attrs->GetNodeByIndex(10)->SetNodeName("x10");
  agree("attribute renamed");
  kids->GetNodeByIndex(5)->SetNodeName("e1");
  agree("child renamed");
  root->SetAttribute("a33", "new");
  root->SetAttribute("x10", "changed");
  agree("set");
  EXPECT_EQ(root->GetAttribute("x10"), "changed");
  attrs->CustomSort([](TXdXMLNodeList& l, int a, int b) {
    return l.GetNodeByIndex(a)->NodeName().compare(l.GetNodeByIndex(b)->NodeName());
  });
  agree("sorted");
  kids->Extract(2);
  attrs->SetCount(12);
  agree("shortened");
}

// An attribute has no parent link, yet renaming it must reach the list that finds it by name: in an element
// with many attributes, the new name (qualified and local) is found and the old one is not, and setting the
// renamed attribute changes it in place, so the saved element still holds each name once.
TEST_F(XmlTree, RenamedAttributesAreFoundByTheirNewName) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML(
      "<r a0=\"0\" a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" a10=\"10\"/>");
  TXdXMLNode* root = doc.DocumentElement();
  TXdXMLNodeList* attrs = root->AttributeNodes();
  ASSERT_EQ(attrs->Count(), 11);
  EXPECT_EQ(root->GetAttribute("a3"), "3");  // the list has answered by name before the renames
  TXdXMLNode* a3 = attrs->FindNode("a3");
  a3->SetNodeName("z");
  attrs->FindNode("a7")->SetNodeName("gpx:lat");

  EXPECT_EQ(attrs->IndexOf("z"), 3);
  EXPECT_EQ(attrs->FindNode("z"), a3);
  EXPECT_EQ(root->GetAttribute("z"), "3");
  EXPECT_TRUE(root->HasAttribute("z"));
  EXPECT_EQ(attrs->IndexOf("a3"), -1);
  EXPECT_EQ(attrs->FindNode("a3"), nullptr);
  EXPECT_EQ(root->GetAttribute("a3"), "");
  EXPECT_FALSE(root->HasAttribute("a3"));
  EXPECT_EQ(root->GetAttribute("lat"), "7");
  EXPECT_EQ(root->GetAttribute("gpx:lat"), "7");
  EXPECT_EQ(attrs->FindNode("a7"), nullptr);

  root->SetAttribute("z", "new");
  root->SetAttribute("lat", "60.5");
  EXPECT_EQ(attrs->Count(), 11);
  EXPECT_EQ(doc.XML(),
            "<r a0=\"0\" a1=\"1\" a2=\"2\" z=\"new\" a4=\"4\" a5=\"5\" a6=\"6\" gpx:lat=\"60.5\" a8=\"8\" a9=\"9\" "
            "a10=\"10\"/>");
  EXPECT_EQ(attrs->Delete("a3"), -1);
  EXPECT_EQ(attrs->Delete("z"), 3);
  EXPECT_EQ(root->GetAttribute("a4"), "4");
}

// Raising a list's count adds empty slots past its nodes (the capacity grows to hold them); look-ups pass over
// them, the document saves as if they were not there, taking one out gives nothing back, and lowering the count
// frees them with the nodes from the end.
TEST_F(XmlTree, RaisingTheCountAddsEmptySlots) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<r a=\"1\"><p id=\"1\"/><gpx:trkpt/></r>");
  TXdXMLNode* root = doc.DocumentElement();
  TXdXMLNodeList* kids = root->ChildNodes();
  TXdXMLNodeList* attrs = root->AttributeNodes();
  const int capacity = kids->Capacity();
  kids->SetCount(capacity + 3);
  attrs->SetCount(3);
  EXPECT_EQ(kids->Count(), capacity + 3);
  EXPECT_GE(kids->Capacity(), capacity + 3);
  for (int i = 2; i < kids->Count(); ++i) EXPECT_EQ(kids->GetNodeByIndex(i), nullptr) << i;
  EXPECT_EQ(kids->Last(), nullptr);
  EXPECT_EQ(attrs->GetNodeByIndex(2), nullptr);
  EXPECT_EQ(ErrorOf([&] { kids->GetNodeByIndex(capacity + 3); }),
            "Node list index out of bounds (" + std::to_string(capacity + 3) + ")");
  EXPECT_EQ(kids->IndexOf("trkpt"), 1);
  EXPECT_EQ(kids->IndexOf("absent"), -1);
  EXPECT_EQ(kids->FindNode("p", {"id=1"}), kids->First());
  EXPECT_EQ(kids->FindNode("absent", {"id=1"}), nullptr);
  EXPECT_EQ(root->GetAttribute("a"), "1");
  EXPECT_EQ(root->GetAttribute("b"), "");
  EXPECT_EQ(doc.XML(), "<r a=\"1\"><p id=\"1\"/><gpx:trkpt/></r>");
  // An element whose only slots are empty is written as an empty element.
  TXdXMLNode* p = kids->First();
  p->ChildNodes()->SetCount(2);
  EXPECT_EQ(doc.XML(), "<r a=\"1\"><p id=\"1\"/><gpx:trkpt/></r>");
  EXPECT_EQ(kids->Extract(capacity + 2), nullptr);
  EXPECT_EQ(kids->Count(), capacity + 2);
  // Appending goes after the empty slots.
  kids->Add(doc.CreateElement("q"));
  EXPECT_EQ(kids->IndexOf("q"), capacity + 2);
  kids->SetCount(1);
  EXPECT_EQ(kids->Count(), 1);
  EXPECT_EQ(doc.XML(), "<r a=\"1\"><p id=\"1\"/></r>");
  EXPECT_EQ(ErrorOf([&] { kids->SetCount(-1); }), "Node list count out of bounds (-1)");
}

// A full list grows by 4 while its capacity is at most 8, by 16 while at most 64, then by a quarter; whatever
// the steps, every node added stays in place and is found by position and by name.
TEST_F(XmlTree, NodeListsGrowInSteps) {
  TXdXMLDocument doc(true);
  TXdXMLNode* root = doc.AddChild("trk");
  TXdXMLNodeList* points = root->ChildNodes();
  std::vector<int> capacities;
  std::string expected = "<trk>";
  for (int i = 0; i < 140; ++i) {
    root->AddChild("p" + std::to_string(i));
    expected += "<p" + std::to_string(i) + "/>";
    if (capacities.empty() || capacities.back() != points->Capacity()) capacities.push_back(points->Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
  for (int i = 0; i < 140; ++i) {
    EXPECT_EQ(points->GetNodeByIndex(i)->NodeName(), "p" + std::to_string(i));
    EXPECT_EQ(points->IndexOf("p" + std::to_string(i)), i);
  }
  EXPECT_EQ(doc.XML(), expected + "</trk>");

  struct Step {
    int full;
    int grown;
  } steps[] = {{1, 5}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}, {1000, 1250}};
  for (const Step& step : steps) {
    TXdXMLDocument list(true);
    TXdXMLNode* r = list.AddChild("r");
    r->ChildNodes()->SetCapacity(step.full);
    for (int i = 0; i < step.full; ++i) r->AddChild("n");
    EXPECT_EQ(r->ChildNodes()->Capacity(), step.full);
    r->AddChild("last");
    EXPECT_EQ(r->ChildNodes()->Capacity(), step.grown) << step.full;
    EXPECT_EQ(r->ChildNodes()->IndexOf("last"), step.full);
  }
}

TEST_F(XmlTree, FindNodeByAttributesAndSorting) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<r><p id=\"3\" k=\"x\"/><p id=\"1\"/><q id=\"1\"/><p id=\"2\" k=\"y\"/></r>");
  TXdXMLNodeList* kids = doc.DocumentElement()->ChildNodes();
  EXPECT_EQ(kids->FindNode("p", {"id=2"})->GetAttribute("k"), "y");
  EXPECT_EQ(kids->FindNode("p", {"id=2", "k=x"}), nullptr);
  EXPECT_EQ(kids->FindNode("p", {"id"}), nullptr);
  EXPECT_EQ(kids->FindNode("p", {}), kids->First());
  kids->CustomSort([](TXdXMLNodeList& list, int i, int j) {
    return list.GetNodeByIndex(i)->GetAttribute("id").compare(list.GetNodeByIndex(j)->GetAttribute("id"));
  });
  std::string order;
  for (int i = 0; i < kids->Count(); ++i) order += kids->GetNodeByIndex(i)->GetAttribute("id");
  EXPECT_EQ(order, "1123");
}

TEST_F(XmlTree, AutoCreate) {
  TXdXMLDocument doc(true);
  doc.SetOptions({doNodeAutoCreate});
  TXdXMLNode* root = doc.ChildNodes()->GetNodeByName("root");
  EXPECT_EQ(doc.DocumentElement(), root);
  EXPECT_EQ(ErrorOf([&] { doc.ChildNodes()->GetNodeByName("second"); }), "Node \"second\" not found");
  TXdXMLNode* child = root->ChildNodes()->Nodes("child");
  EXPECT_EQ(child->ParentNode(), root);
  EXPECT_EQ(root->ChildNodes()->Nodes("child"), child);

  // An attribute list creates the attribute asked for, once; the children stay as they were.
  TXdXMLNode* lat = child->AttributeNodes()->GetNodeByName("lat");
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(lat->NodeType(), ntAttribute);
  EXPECT_EQ(child->AttributeNodes()->Nodes("lat"), lat);
  EXPECT_EQ(child->AttributeNodes()->Count(), 1);
  EXPECT_FALSE(child->HasChildNodes());
  EXPECT_EQ(doc.XML(), "<root><child lat=\"\"/></root>");
  lat->SetText("60.5");
  EXPECT_EQ(child->GetAttribute("lat"), "60.5");
  EXPECT_EQ(doc.XML(), "<root><child lat=\"60.5\"/></root>");
  // An attribute's value list takes no element.
  EXPECT_EQ(ErrorOf([&] { lat->ChildNodes()->GetNodeByName("x"); }), "The parameter is incorrect");

  doc.SetOptions({});
  EXPECT_EQ(ErrorOf([&] { child->AttributeNodes()->GetNodeByName("lon"); }), "Node \"lon\" not found");
  EXPECT_EQ(ErrorOf([&] { child->ChildNodes()->GetNodeByName("x"); }), "Node \"x\" not found");
}

TEST_F(XmlTree, AutoIndent) {
  TXdXMLDocument doc(true);
  doc.SetOptions({doNodeAutoIndent});
  doc.SetNodeIndentStr("  ");
  TXdXMLNode* a = doc.AddChild("a");
  a->AddChild("b");
  TXdXMLNode* c = a->AddChild("c");
  c->AddChild("d");
  c->SetAttribute("k", "v");
  EXPECT_EQ(doc.XML(), "<a>\r\n  <b/>\r\n  <c k=\"v\">\r\n    <d/>\r\n  </c>\r\n</a>");
  // The formatting text that goes before a node is in place when the node itself is refused, and stays: the
  // line break and indentation that open an empty list, and the indentation of an appended node.
  const int before = a->ChildNodes()->Count();
  EXPECT_EQ(ErrorOf([&] { a->ChildNodes()->Add(std::make_unique<TXdXmlDocumentNode>(nullptr)); }),
            "The parameter is incorrect");
  ASSERT_EQ(a->ChildNodes()->Count(), before + 1);
  EXPECT_EQ(a->ChildNodes()->Last()->NodeValue(), "  ");
  TXdXMLNode* d = c->ChildNodes()->FindNode("d");
  EXPECT_EQ(ErrorOf([&] { d->ChildNodes()->Add(std::make_unique<TXdXmlDocumentNode>(nullptr)); }),
            "The parameter is incorrect");
  EXPECT_EQ(doc.XML(), "<a>\r\n  <b/>\r\n  <c k=\"v\">\r\n    <d>\r\n      </d>\r\n  </c>\r\n  </a>");
  a->ChildNodes()->Delete(before);
  d->ChildNodes()->Clear();
  // Inserting at an index indents from the list's own level.
  a->AddChild("first", 0);
  EXPECT_EQ(a->ChildNodes()->GetNodeByIndex(0)->NodeName(), "first");
  EXPECT_EQ(a->ChildNodes()->GetNodeByIndex(1)->NodeValue(), "\r\n  ");
}

TEST_F(XmlTree, CloneNode) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<r a=\"1\" b=\"2\"><x>t</x><!--c--><?p d?><![CDATA[cd]]></r>");
  TXdXMLNode* r = doc.DocumentElement();
  auto shallow = r->CloneNode(false);
  EXPECT_EQ(shallow->XML(), "<r a=\"1\" b=\"2\"/>");
  EXPECT_EQ(shallow->ParentNode(), nullptr);
  auto deep = r->CloneNode(true);
  EXPECT_EQ(deep->XML(), r->XML());
  EXPECT_EQ(ErrorOf([&] { doc.Node()->CloneNode(true); }), "Invalid node type");
  auto textCopy = r->ChildNodes()->First()->ChildNodes()->First()->CloneNode(false);
  EXPECT_EQ(textCopy->NodeValue(), "t");
}

// Empty slots (a raised count) below the copied element, among its children, its grandchildren and its
// attributes: the copy holds the nodes in their order and writes what the original writes.
TEST_F(XmlTree, DeepCopyPassesOverEmptySlots) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<r a=\"1\"><p><q/></p>t</r>");
  TXdXMLNode* r = doc.DocumentElement();
  TXdXMLNodeList* kids = r->ChildNodes();
  TXdXMLNode* p = kids->First();
  p->ChildNodes()->SetCount(3);
  p->ChildNodes()->Add(doc.CreateElement("s"));
  kids->SetCount(kids->Count() + 2);
  kids->Add(doc.CreateElement("u"));
  r->AttributeNodes()->SetCount(2);
  r->SetAttribute("b", "2");
  const std::string written = "<r a=\"1\" b=\"2\"><p><q/><s/></p>t<u/></r>";
  ASSERT_EQ(r->XML(), written);

  const std::unique_ptr<TXdXMLNode> copy = r->CloneNode(true);
  EXPECT_EQ(copy->XML(), written);
  std::string order;
  for (int i = 0; i < copy->ChildNodes()->Count(); ++i)
    order += copy->ChildNodes()->GetNodeByIndex(i)->NodeName() + " ";
  EXPECT_EQ(order, "p #text u ");
  EXPECT_EQ(copy->ChildNodes()->First()->ChildNodes()->Count(), 2);
  EXPECT_EQ(copy->AttributeNodes()->Count(), 2);
}

TEST_F(XmlTree, NodeLevelLoading) {
  TXdXMLDocument doc(true);
  TXdXMLNode* a = doc.AddChild("a");
  a->SetAttribute("old", "1");
  a->LoadFromXML("<b k=\"v\"><c/></b>");  // the input holds the node itself: it is renamed
  EXPECT_EQ(a->NodeName(), "b");
  EXPECT_FALSE(a->HasAttribute("old"));
  EXPECT_EQ(a->GetAttribute("k"), "v");
  a->LoadFromXML("<d/><e/>", true, false);  // children appended
  EXPECT_EQ(a->XML(), "<b k=\"v\"><c/><d/><e/></b>");
  a->SetXML("<z/>");
  EXPECT_EQ(a->XML(), "<z/>");
  EXPECT_EQ(ErrorOf([&] { a->LoadFromXML("<q><unclosed></q>", true, true); }), "Xml Parse error");
  // Loading a whole element from nothing fails: no start tag names it.
  EXPECT_EQ(ErrorOf([&] { a->LoadFromXML(""); }), "Xml Parse error");
  EXPECT_EQ(ErrorOf([&] { a->LoadFromXML("<x/><y/>"); }), "Xml Parse error");
}

// A refused input leaves what it was loaded into as it was: the document with its declaration and tree, an
// element with its name, attributes and children, whichever way the load was asked for.
TEST_F(XmlTree, RefusedLoadsLeaveTheTargetAsItWas) {
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r k=\"v\"><x>t</x><!--c--><y a=\"1\"/></r>";
  struct Case {
    const char* input;
    bool refusedAsChildren;  // also refused as children of an element (not only as a whole document)
    bool refusedAsEvents;    // also refused when only the parse events are asked for
  } cases[] = {
      {"<a><b>1</b><c></a>", true, true},
      {"<q z='1'><b>", true, true},
      {"<a></b>", true, true},
      {"<a>", true, true},
      {"<!-- x", true, true},
      {"<![CDATA[x", true, true},
      {"<?pi x", true, true},
      {"<a b=1/>", true, true},
      {"< a/>", true, true},
      {"<a/>text<b>", true, true},
      {"<a =\"1\"/>", true, false},
      {"x<a/>", false, false},
      {"<a/>x", false, false},
      {"<a/><b/>", false, false},
  };
  for (const bool indent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.input) + (indent ? " (auto indent)" : ""));
      TXdXMLDocument doc(true);
      doc.LoadFromXML(original);
      if (indent) doc.SetOptions({doNodeAutoIndent});
      const std::string before = doc.XML();
      TXdXMLNode* root = doc.DocumentElement();

      EXPECT_NE(ErrorOf([&] { doc.LoadFromXML(c.input); }), "(no error)");
      EXPECT_EQ(doc.XML(), before);
      EXPECT_EQ(doc.Encoding(), "UTF-8");
      ASSERT_EQ(doc.DocumentElement(), root);

      if (c.refusedAsEvents) {
        // Events only: the tree goes whether or not the stream is refused, as it goes after a stream taken
        // whole, so the end state does not hang on the input.
        TXdXMLDocument events(true);
        events.LoadFromXML(original);
        EXPECT_NE(ErrorOf([&] { events.LoadFromXML(c.input, true); }), "(no error)");
        EXPECT_FALSE(events.Active());
        events.LoadFromXML(original, true);
        EXPECT_FALSE(events.Active());
      }

      EXPECT_NE(ErrorOf([&] { root->LoadFromXML(c.input); }), "(no error)");  // the input names the element
      EXPECT_EQ(doc.XML(), before);
      EXPECT_EQ(root->NodeName(), "r");

      if (c.refusedAsChildren) {
        EXPECT_NE(ErrorOf([&] { root->LoadFromXML(c.input, true, true); }), "(no error)");
        EXPECT_EQ(doc.XML(), before);
        EXPECT_NE(ErrorOf([&] { root->LoadFromXML(c.input, true, false); }), "(no error)");  // appending
        EXPECT_EQ(doc.XML(), before);
        EXPECT_NE(ErrorOf([&] { doc.Node()->LoadFromXML(c.input, true, false); }), "(no error)");
        EXPECT_EQ(doc.XML(), before);
      }
      EXPECT_EQ(ErrorOf([&] { root->ChildNodes()->FindNode("y")->SetAttribute("a", "2"); }), "(no error)");
      EXPECT_EQ(root->ChildNodes()->FindNode("y")->GetAttribute("a"), "2");  // the kept tree is whole and live
    }
  }
  // From a file too; the element keeps its place among its siblings.
  test::TempDir dir;
  const std::string file = (dir / "broken.xml").string();
  std::ofstream(file, std::ios::binary) << "<w><v></w>";
  TXdXMLDocument doc(true);
  doc.LoadFromXML(original);
  TXdXMLNode* x = doc.DocumentElement()->ChildNodes()->First();
  EXPECT_EQ(ErrorOf([&] { x->LoadFromFile(file); }), "Xml Parse error");
  EXPECT_EQ(ErrorOf([&] { doc.LoadFromFile(file); }), "Xml Parse error");
  EXPECT_EQ(doc.XML(), original);
  EXPECT_EQ(x->NextSibling()->NodeValue(), "c");
}

TEST_F(XmlTree, OwnerDocumentFollowsInsertion) {
  TXdXMLDocument doc(true);
  TXdXMLNode* root = doc.AddChild("root");
  auto branch = doc.CreateElement("branch");
  TXdXMLNode* leaf = branch->AddChild("leaf");
  leaf->SetAttribute("k", "v");
  EXPECT_EQ(leaf->OwnerDocument(), nullptr);
  root->ChildNodes()->Add(std::move(branch));
  EXPECT_EQ(leaf->OwnerDocument(), &doc);
  EXPECT_EQ(leaf->AttributeNodes()->First()->OwnerDocument(), &doc);
  EXPECT_EQ(leaf->AttributeNodes()->First()->ChildNodes()->First()->OwnerDocument(), &doc);
}

TEST_F(XmlTree, MultiThreadPrepareCreatesEveryList) {
  TXdXMLDocument doc(true);
  doc.LoadFromXML("<!--c--><r><a/><b><c/></b></r>");
  TXdXMLNode* c = doc.DocumentElement()->ChildNodes()->Last()->ChildNodes()->First();
  EXPECT_EQ(c->PeekChildNodes(), nullptr);
  doc.MultiThreadPrepare();
  EXPECT_NE(c->PeekChildNodes(), nullptr);
  EXPECT_NE(c->PeekAttributeNodes(), nullptr);
  EXPECT_NE(doc.DocumentElement()->PeekAttributeNodes(), nullptr);

  // Without a document element there is nothing to prepare: not even the document's own child list is made.
  TXdXMLDocument empty(true);
  empty.MultiThreadPrepare();
  EXPECT_EQ(empty.Node()->PeekChildNodes(), nullptr);
}

// After MultiThreadPrepare several threads read one tree at once, looking nodes up by name in long lists (a
// track's points, an element's many attributes): every reader finds what a single reader finds.
TEST_F(XmlTree, PreparedTreesAreReadFromSeveralThreadsAtOnce) {
  std::string xml = "<gpx";
  for (int i = 0; i < 300; ++i) xml += " k" + std::to_string(i) + "=\"" + std::to_string(i * 3) + "\"";
  xml += "><trk>";
  for (int i = 0; i < 300; ++i) xml += "<p" + std::to_string(i) + " lat=\"" + std::to_string(i) + "\"/>";
  xml += "</trk></gpx>";
  TXdXMLDocument doc(true);
  doc.LoadFromXML(xml);
  doc.MultiThreadPrepare();
  const TXdXMLNode* root = doc.DocumentElement();
  const TXdXMLNodeList* points = root->PeekChildNodes()->First()->PeekChildNodes();
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int n = 0; n < 300; ++n) {
        const int i = (n * 7 + t * 75) % 300;
        if (root->GetAttribute("k" + std::to_string(i)) != std::to_string(i * 3)) ++wrong;
        const TXdXMLNode* p = points->FindNode("p" + std::to_string(i));
        if (p == nullptr || p->GetAttribute("lat") != std::to_string(i)) ++wrong;
      }
    });
  go = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(XmlTree, FilesRoundTrip) {
  test::TempDir dir;
  const std::string file = (dir / "out.gpx").string();
  TXdXMLDocument doc("gpx", "UTF-8");
  doc.DocumentElement()->AddChild("trk")->SetText("caf\xC3\xA9 & co");
  doc.SaveToFile(file);
  TXdXMLDocument back(true);
  back.LoadFromFile(file);
  EXPECT_EQ(back.XML(), doc.XML());
  EXPECT_EQ(back.DocumentElement()->ChildNodes()->First()->Text(), "caf\xC3\xA9 & co");
  EXPECT_THROW(back.LoadFromFile((dir / "none.gpx").string()), EXdFileError);
}

// A node class of a caller's own answers the list and parent accessors itself, also when it is reached as a
// plain node.
TEST(XmlNodeKinds, AccessorsAreReachedThroughTheBase) {
  struct TOwnElement : TXdXmlElementNode {
    TOwnElement() : TXdXmlElementNode("own") {}
    TXdXMLNode* ParentNode() const override { return const_cast<TOwnElement*>(this); }
    TXdXMLNodeList* ChildNodes() override { return nullptr; }
    TXdXMLNodeList* AttributeNodes() override { return nullptr; }
    TXdXMLNodeList* PeekChildNodes() const override { return nullptr; }
    TXdXMLNodeList* PeekAttributeNodes() const override { return nullptr; }
  };
  TOwnElement own;
  TXdXMLNode& plain = own;
  EXPECT_EQ(plain.ParentNode(), &own);
  EXPECT_EQ(plain.ChildNodes(), nullptr);
  EXPECT_EQ(plain.AttributeNodes(), nullptr);
  EXPECT_EQ(plain.PeekChildNodes(), nullptr);
  EXPECT_EQ(plain.PeekAttributeNodes(), nullptr);
}

}  // namespace
}  // namespace tidewell
