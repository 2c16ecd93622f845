// The markup vocabulary: tables, look-ups, symbol names and attribute lists; the entity table against
// Python's html.entities.

#include "htmlview/parser/vocabulary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "htmlview/tests/htmlview_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"

namespace tidewell::htmlview {
namespace {

using test::Utf8;

// The look-ups return nullptr until InitVocabulary has run, so the tests below need the tables
// built before their bodies start; many of them dereference a result directly.
class VocabularyTest : public test::HtmlViewTest {};

TEST_F(VocabularyTest, TablesHaveTheirRowsOnce) {
  std::set<std::string> words, attrs, entities;
  // insert().second is false for a name already in the set, so a repeated row is reported by its
  // own name. A binary search would return just one of two equal rows.
  for (const auto& w : kResWords) EXPECT_TRUE(words.insert(w.Name).second) << w.Name;
  for (const auto& a : kAttrNames) EXPECT_TRUE(attrs.insert(a.Name).second) << a.Name;
  for (const auto& e : kEntities) EXPECT_TRUE(entities.insert(e.Name).second) << e.Name;
  // The sizes are written out as numbers, so adding or dropping a row means changing these lines
  // as well as the constants in the header.
  EXPECT_EQ(words.size(), 104u);
  EXPECT_EQ(attrs.size(), 95u);
  EXPECT_EQ(entities.size(), 253u);
  // One attribute row per symbol after OtherAttribute, in symbol order.
  for (int i = 0; i < kAttrNameCount; ++i) EXPECT_EQ(kAttrNames[i].Value, i + 1) << kAttrNames[i].Name;
}

TEST_F(VocabularyTest, LookupsAreExactAndCaseSensitive) {
  ASSERT_NE(FindReservedWord(u"TD"), nullptr);
  EXPECT_EQ(FindReservedWord(u"TD")->Symbol, TDSy);
  EXPECT_EQ(FindReservedWord(u"TD")->EndSym, TDEndSy);
  // Nothing folds case during a look-up, so a caller has to upper-case a tag word or attribute
  // name first.
  EXPECT_EQ(FindReservedWord(u"td"), nullptr);
  EXPECT_EQ(FindReservedWord(u"!DOCTYPE")->Symbol, DocTypeSy);
  // TITLE and STYLE are both tags and attributes, with a separate symbol for each role:
  // TitleElemSy here, StyleAttrSy for the attribute below.
  EXPECT_EQ(FindReservedWord(u"TITLE")->Symbol, TitleElemSy);
  EXPECT_EQ(FindAttributeName(u"HTTP-EQUIV")->Value, HttpEqSy);
  EXPECT_EQ(FindAttributeName(u"STYLE")->Value, StyleAttrSy);
  EXPECT_EQ(FindAttributeName(u"LANG"), nullptr);
  ASSERT_NE(FindEntity(u"AElig"), nullptr);
  ASSERT_NE(FindEntity(u"aelig"), nullptr);
  // Entity names that differ only in case stand for different characters, so folding their case
  // would merge them.
  EXPECT_NE(FindEntity(u"AElig")->Value, FindEntity(u"aelig")->Value);
  EXPECT_EQ(FindEntity(u"nbsp")->Value, 160);
  // "apos" is the apostrophe, as HTML and XML define it.
  EXPECT_EQ(FindEntity(u"apos")->Value, 39);
}

TEST_F(VocabularyTest, SymbolNamesAndPairs) {
  EXPECT_EQ(StartSymbolOf(TDEndSy), TDSy);
  EXPECT_EQ(EndSymbolOf(TDSy), TDEndSy);
  // BR has no end tag, so its row holds CommandSy; CommandSy itself belongs to no word and falls
  // back to itself.
  EXPECT_EQ(EndSymbolOf(BRSy), CommandSy);
  EXPECT_EQ(StartSymbolOf(CommandSy), CommandSy);
  EXPECT_EQ(ElemSymbNames(TitleElemSy), u"title");
  EXPECT_EQ(ElemSymbNames(TitleEndSy), u"title");
  EXPECT_EQ(ElemSymbNames(TDEndSy), u"td");
  EXPECT_EQ(ElemSymbNames(XmlSy), u"?xml");
  EXPECT_EQ(ElemSymbNames(DocTypeSy), u"!doctype");
  EXPECT_EQ(ElemSymbNames(StringSy), u"");
  EXPECT_EQ(ElemSymbNames(liAloneSy), u"");
  EXPECT_EQ(AttrSymbNames(HttpEqSy), u"http-equiv");
  EXPECT_EQ(AttrSymbNames(OtherAttribute), u"");
  // Every word's symbols point back at it.
  for (const auto& w : kResWords) {
    EXPECT_EQ(StartSymbolOf(w.Symbol), w.Symbol) << w.Name;
    EXPECT_EQ(EndSymbolOf(w.Symbol), w.EndSym) << w.Name;
    // CommandSy is shared by all words without an end tag, so it can't lead back to one of them.
    if (w.EndSym != CommandSy) {
      EXPECT_EQ(StartSymbolOf(w.EndSym), w.Symbol) << w.Name;
    }
  }
}

// The name goes to WhichName and the value text to the member called Name, which is why later
// checks read the value through Name.
std::unique_ptr<TAttribute> Attr(TAttrSymb sym, std::u16string name, std::u16string value, double number = 0) {
  return std::make_unique<TAttribute>(sym, number, std::move(name), std::move(value), 0);
}

TEST_F(VocabularyTest, AttributeListClassIdTitleAndLines) {
  TAttributeList list;
  list.Add(Attr(ClassSy, u"CLASS", u"b topic"));
  list.Add(Attr(ColSpanSy, u"COLSPAN", u"2", 2));
  EXPECT_EQ(list.TheClass(), u"b.topic");
  const std::vector<std::u16string> lines = list.CreateStringList();
  ASSERT_EQ(lines.size(), 2u);
  // The lines keep the value as stored: "b topic" is neither sorted nor joined with a dot, unlike
  // in TheClass.
  EXPECT_EQ(lines[0], u"CLASS=b topic");
  EXPECT_EQ(lines[1], u"COLSPAN=2");

  // Order, extra spaces and letter case must not matter: "  b   topic " trims to "b   topic" and
  // splits into "b" and "topic".
  for (const char16_t* value : {u"topic b", u"  b   topic ", u"B TOPIC"}) {
    TAttributeList other;
    other.Add(Attr(ClassSy, u"CLASS", value));
    EXPECT_EQ(other.TheClass(), u"b.topic") << Utf8(value);
  }
  TAttributeList single;
  single.Add(Attr(ClassSy, u"CLASS", u" b "));
  single.Add(Attr(IDSy, u"ID", u"MixedCase"));
  single.Add(Attr(TitleSy, u"TITLE", u"Tip Text"));
  EXPECT_EQ(single.TheClass(), u"b");
  // This first call fills the cache that the check after the rename depends on.
  EXPECT_EQ(single.TheID(), u"mixedcase");
  EXPECT_EQ(single.TheTitle(), u"Tip Text");
  single[1].Name = u"Other";  // the id is served from the cache until Clear
  EXPECT_EQ(single.TheID(), u"mixedcase");

  const TAttribute* found = nullptr;
  EXPECT_TRUE(single.Find(u"TITLE", found));
  EXPECT_EQ(found->Name, u"Tip Text");
  EXPECT_FALSE(single.Find(u"title", found));
  // A failed Find leaves the pointer as it was, so the return value has to be tested before the
  // pointer is used.
  EXPECT_FALSE(single.Find(ColSpanSy, found));

  // The clone owns its own attribute objects, so clearing the source must leave its three items
  // intact.
  auto copy = single.Clone();
  single.Clear();
  EXPECT_EQ(single.Count(), 0);
  // Clear has to drop the cached id too, or an empty list would still answer "mixedcase".
  EXPECT_EQ(single.TheID(), u"");
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ((*copy)[2].Name, u"Tip Text");
  EXPECT_EQ(TAttributeList().TheClass(), u"");
}

TEST_F(VocabularyTest, AttributeValueIsTruncatedTowardZero) {
  TAttribute a(WidthSy, -2.7, u"WIDTH", u"-2.7", 1252);
  // Rounding or flooring would give -3; the cast drops the fraction and DblValue keeps it.
  EXPECT_EQ(a.Value, -2);
  EXPECT_DOUBLE_EQ(a.DblValue, -2.7);
  EXPECT_EQ(a.CodePage, 1252);
}

// Python's html.entities.name2codepoint holds the HTML 4.01 entities: our table without "apos".
TEST_F(VocabularyTest, EntitiesEqualPythonsTable) {
  const std::string py = tidewell::test::PythonWith("html.entities");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with html.entities";
  // The line break is part of the script: Python allows no for statement after an import on the
  // same line. The single quotes carry it through the shell unchanged.
  const std::string cmd =
      py + " -c 'import html.entities as h\nfor k, v in sorted(h.name2codepoint.items()): print(k, v)'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::map<std::string, int> python;
  // %63s reads at most 63 characters, leaving one byte for the terminator; both numbers must
  // change together.
  char name[64];
  int value;
  while (std::fscanf(p, "%63s %d", name, &value) == 2) python[name] = value;
  pclose(p);
  // A script that fails or prints something unexpected leaves the map short, and this count shows
  // it.
  EXPECT_EQ(python.size(), 252u);
  std::map<std::string, int> ours;
  for (const auto& e : kEntities) {
    // Leaving out "apos" turns our 253 rows into the 252 that Python lists.
    if (std::string(e.Name) != "apos") ours[e.Name] = e.Value;
  }
  EXPECT_EQ(ours, python);
}

}  // namespace
}  // namespace tidewell::htmlview
