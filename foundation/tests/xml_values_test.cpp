/*
 * Checks the functions that read and write XML attributes as text, integers, floats and booleans
 * on pugixml nodes. SetUp loads one small document whose attributes are partly malformed on
 * purpose, so that readers have to fall back to the default they are given. Writers change the
 * same tree through node handles, and the tests look at the result through the readers or through
 * the serialised text from Saved.
 */
#include "foundation/xml_values.h"

#include "testsupport/comma_locale.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace tidewell {
namespace {

class XmlValues : public ::testing::Test {
 protected:
  // When the load fails, the fatal assertion makes the framework skip the test body, so no test
  // runs with an unset root.
  void SetUp() override {
    ASSERT_TRUE(doc.load_string(R"(<root i="42" bad="12x" f="2.5" fbad="2,5" t="1" tt="true" empty="" hex="0x1F" dollar="$10" sp=" 12">
                                     <child a="7"/><child a="8"/><other/></root>)"));
    root = doc.child("root");
  }
  // Raw format adds no indentation or line breaks, which lets expected text stand on one line.
  // pugixml still puts an XML declaration in front, so tests search for a part or compare two
  // saves.
  std::string Saved() const {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
  }
  // Owns the tree. root and the appended nodes are handles into it, valid only while it lives.
  pugi::xml_document doc;
  TXMLNode root;
};

TEST_F(XmlValues, ReadersFallBackToTheDefault) {
  const TXMLNode nil;
  EXPECT_EQ(GetXMLAttr(root, "i", "d"), "42");
  // An attribute that is present but empty counts as found here, while the integer reader below
  // gives the default for it.
  EXPECT_EQ(GetXMLAttr(root, "empty", "d"), "");
  EXPECT_EQ(GetXMLAttr(root, "missing", "d"), "d");
  EXPECT_EQ(GetXMLAttr(nil, "i", "d"), "d");
  EXPECT_EQ(GetXMLAttr(doc, "i", "d"), "d");  // the document is not an element

  struct IntCase {
    TXMLNode node;
    const char* name;
    int expected;
  };
  // The whole text has to be a number: "12x" is refused, not read as 12, and "2.5" is not cut to
  // 2. A leading blank is allowed.
  for (const IntCase& c : {IntCase{root, "i", 42}, IntCase{root, "bad", 5}, IntCase{root, "missing", 5},
                           IntCase{nil, "i", 5}, IntCase{root, "empty", 5}, IntCase{root, "f", 5},
                           // Stored integers are decimal: a hexadecimal text is no number.
                           IntCase{root, "hex", 5}, IntCase{root, "dollar", 5}, IntCase{root, "sp", 12}})
    EXPECT_EQ(GetXMLAttrInt(c.node, c.name, 5), c.expected) << c.name;

  EXPECT_EQ(GetXMLAttrFloat(root, "f", -1), 2.5);
  EXPECT_EQ(GetXMLAttrFloat(root, "fbad", -1), -1);
  EXPECT_EQ(GetXMLAttrFloat(root, "missing", -1), -1);
  EXPECT_EQ(GetXMLAttrFloat(nil, "f", -1), -1);

  EXPECT_TRUE(GetXMLAttrBool(root, "t", false));
  EXPECT_FALSE(GetXMLAttrBool(root, "tt", true));  // only "1" is true
  EXPECT_TRUE(GetXMLAttrBool(root, "missing", true));
  EXPECT_FALSE(GetXMLAttrBool(root, "missing", false));
  EXPECT_TRUE(GetXMLAttrBool(nil, "t", true));
}

TEST_F(XmlValues, WritersSetCreateAndDelete) {
  TXMLNode e = root.append_child("e");
  SetXMLAttr("x<\"y", e, "s");
  SetXMLAttrInt(-12, e, "i");
  // The double sum is 0.30000000000000004; the writer must not let that rounding noise into the
  // file.
  SetXMLAttrFloat(0.1 + 0.2, e, "f");
  SetXMLAttrBool(true, e, "b");
  // The attribute also keeps its place in front of the others, which the saved text at the end
  // depends on.
  SetXMLAttrBool(false, e, "s");  // an existing attribute changes in place
  EXPECT_EQ(GetXMLAttr(e, "s", ""), "0");
  EXPECT_EQ(GetXMLAttrInt(e, "i", 0), -12);
  EXPECT_EQ(GetXMLAttr(e, "f", ""), "0.3");
  DeleteXMLAttr(e, "i");
  DeleteXMLAttr(e, "never");
  DeleteXMLAttr(TXMLNode(), "i");
  EXPECT_NE(Saved().find(R"(<e s="0" f="0.3" b="1"/>)"), std::string::npos) << Saved();
}

TEST_F(XmlValues, WritersIgnoreWhatTheDocumentCannotHold) {
  const std::string before = Saved();
  // Each name breaks the XML name rules: empty, a wrong first character, a blank or a '<'. It is
  // tried as attribute, as child and as attribute of an existing child, and none may leave a trace
  // in the tree.
  for (const char* name : {"", "1a", "a b", "a<b", "-a"}) {
    SetXMLAttr("v", root, name);
    SetXMLChildAttr("v", root, name, "a");
    SetXMLChildAttr("v", root, "child", name);
  }
  SetXMLAttr("v", TXMLNode(), "a");
  SetXMLChildAttr("v", TXMLNode(), "c", "a");
  SetXMLAttr("v", root.first_child().first_child(), "a");  // null
  EXPECT_EQ(Saved(), before);
  // The explicit length keeps the NUL and the x in the name. A lookup that stopped at the NUL
  // would find "i" and return "42".
  EXPECT_EQ(GetXMLAttr(root, std::string_view("i\0x", 3), "d"), "d");
  EXPECT_TRUE(IsValidXMLName("ns:name_1.x-y"));
  EXPECT_TRUE(IsValidXMLName("\xC3\xA4rger"));
}

TEST_F(XmlValues, ChildAttributesUseTheFirstChildOfThatName) {
  EXPECT_EQ(GetXMLChildAttr(root, "child", "a", "d"), "7");
  EXPECT_EQ(GetXMLChildAttrInt(root, "child", "a", 0), 7);
  EXPECT_EQ(GetXMLChildAttr(root, "none", "a", "d"), "d");
  EXPECT_EQ(GetXMLChildAttrInt(root, "none", "a", 3), 3);
  EXPECT_EQ(GetXMLChildAttrInt(root, "other", "a", 3), 3);
  EXPECT_EQ(GetXMLChildAttrInt(TXMLNode(), "child", "a", 3), 3);

  SetXMLChildAttrInt(9, root, "child", "a");
  // No such child exists, so one is appended after the last; the write above changed the first
  // "child" and left the second at 8.
  SetXMLChildAttr("new", root, "added", "v");
  EXPECT_EQ(GetXMLChildAttrInt(root, "child", "a", 0), 9);
  EXPECT_EQ(Saved().substr(Saved().find("<child")), R"(<child a="9"/><child a="8"/><other/><added v="new"/></root>)");
  // Only an element is a child of that name: a processing instruction named like it is passed over, in reading
  // and in writing.
  pugi::xml_document withPi;
  // pugixml drops processing instructions by default; without parse_pi there would be nothing to
  // pass over.
  ASSERT_TRUE(withPi.load_string(R"(<r><?Child x?><Child a="7" n="0x10"/></r>)", pugi::parse_default | pugi::parse_pi));
  const TXMLNode r = withPi.child("r");
  EXPECT_EQ(GetXMLChildAttr(r, "Child", "a", "d"), "7");
  EXPECT_EQ(GetXMLChildAttrInt(r, "Child", "n", 3), 3);
  SetXMLChildAttr("8", r, "Child", "a");
  EXPECT_EQ(GetXMLChildAttrInt(r, "Child", "a", 0), 8);
  // pugixml matches this range by name alone, so it counts the instruction and the element. A
  // third entry would mean the writer had missed the element.
  EXPECT_EQ(std::distance(r.children("Child").begin(), r.children("Child").end()), 2);  // nothing appended
  // A document takes a root element the same way.
  pugi::xml_document fresh;
  SetXMLChildAttr("1", fresh, "Filters", "Version");
  EXPECT_EQ(GetXMLChildAttr(fresh, "Filters", "Version", ""), "1");
}

TEST_F(XmlValues, NumbersUseADotUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Under a dot locale the checks would pass without proving anything.
  if (!comma.Active()) GTEST_SKIP() << "no German locale available";
  TXMLNode e = root.append_child("e");
  SetXMLAttrFloat(2.5, e, "f");
  EXPECT_EQ(GetXMLAttr(e, "f", ""), "2.5");
  EXPECT_EQ(GetXMLAttrFloat(e, "f", 0), 2.5);
  EXPECT_EQ(GetXMLAttrFloat(root, "fbad", -1), -1);
}

}  // namespace
}  // namespace tidewell
