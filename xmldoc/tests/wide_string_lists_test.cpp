// Both byte-string list kinds against the framework's wide-string list (copies both ways, with the default
// 8-bit code page between them), and refused changes that leave a list as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework_strings.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/nv_string_list.h"
#include "xmldoc/strings/string_list.h"

namespace tidewell {
namespace wide_string_lists_test {
namespace {

using Lines = std::vector<std::string>;
using MakeList = std::function<std::unique_ptr<TXdCustomStringList>()>;

class WideStringLists : public ::testing::Test {
  TXdLibraryScope lib_;
};

// Each test runs over both list kinds.
const std::vector<std::pair<const char*, MakeList>>& ListKinds() {
  static const std::vector<std::pair<const char*, MakeList>> kinds = {
      {"TXdStringList", [] { return std::make_unique<TXdStringList>(); }},
      {"TXdNVStringList", [] { return std::make_unique<TXdNVStringList>(); }},
  };
  return kinds;
}

class Thing : public TXdObject {};
class ForeignThing : public TFrameworkObject {};

std::vector<std::u16string> WideLines(const TWideStringList& w) {
  std::vector<std::u16string> out;
  for (int i = 0; i < w.Count(); ++i) out.push_back(w.Strings(i));
  return out;
}

TEST_F(WideStringLists, AssignToCopiesSettingsFlagsLinesAndObjects) {
  for (const auto& [kind, make] : ListKinds()) {
    SCOPED_TRACE(kind);
    Thing t1, t2;
    auto list = make();
    list->SetDelimiter(';');
    list->SetQuoteChar('\'');
    list->SetNameValueSeparator(':');
    list->SetLineBreak("\n");
    list->SetStrictDelimiter(true);
    list->SetCaseSensitive(true);
    list->SetDuplicates(TDuplicates::dupError);
    list->AddObject("caf\xE9", &t1);  // 0xE9 is é in the default code page
    list->AddObject("B:\x80", &t2);   // 0x80 is the euro sign there
    list->SetSorted(true);

    TWideStringList wide;
    wide.Add(u"old");
    list->AssignTo(wide);
    EXPECT_EQ(WideLines(wide), (std::vector<std::u16string>{u"B:\u20AC", u"caf\u00E9"}));
    EXPECT_EQ(wide.Objects(0), &t2);
    EXPECT_EQ(wide.Objects(1), &t1);
    EXPECT_EQ(wide.Delimiter(), u';');
    EXPECT_EQ(wide.QuoteChar(), u'\'');
    EXPECT_EQ(wide.NameValueSeparator(), u':');
    EXPECT_EQ(wide.LineBreak(), u"\n");
    EXPECT_TRUE(wide.StrictDelimiter());
    EXPECT_TRUE(wide.Sorted());
    EXPECT_TRUE(wide.CaseSensitive());
    EXPECT_EQ(wide.Duplicates(), TDuplicates::dupError);
  }
}

TEST_F(WideStringLists, AssignTakesSettingsFlagsLinesAndObjects) {
  for (const auto& [kind, make] : ListKinds()) {
    SCOPED_TRACE(kind);
    Thing t1, t2;
    TWideStringList wide;
    wide.SetDelimiter(u'|');
    wide.SetQuoteChar(u'\'');
    wide.SetNameValueSeparator(u'#');
    wide.SetLineBreak(u";");
    wide.SetStrictDelimiter(true);
    wide.AddObject(u"Zo\u00EB", &t1);
    wide.AddObject(u"a#\u20AC", &t2);
    wide.Add(u"\u03B1");  // no place in the default code page
    wide.SetDuplicates(TDuplicates::dupAccept);

    auto list = make();
    list->SetSorted(true);
    list->SetCaseSensitive(true);
    list->Add("old");
    list->Assign(wide);
    EXPECT_EQ(list->ToStringArray(), (Lines{"Zo\xEB", "a#\x80", "?"}));
    EXPECT_EQ(list->Objects(0), &t1);
    EXPECT_EQ(list->Objects(1), &t2);
    EXPECT_EQ(list->Objects(2), nullptr);
    EXPECT_EQ(list->Delimiter(), '|');
    EXPECT_EQ(list->QuoteChar(), '\'');
    EXPECT_EQ(list->NameValueSeparator(), '#');
    EXPECT_EQ(list->LineBreak(), ";");
    EXPECT_TRUE(list->StrictDelimiter());
    EXPECT_FALSE(list->Sorted());
    EXPECT_FALSE(list->CaseSensitive());
    EXPECT_EQ(list->Duplicates(), TDuplicates::dupAccept);
    EXPECT_EQ(list->Values("a"), "\x80");
  }
}

TEST_F(WideStringLists, FlagsAreTakenThroughTheSetters) {
  for (const auto& [kind, make] : ListKinds()) {
    SCOPED_TRACE(kind);
    // The wide list orders by UTF-16 units: U+00FF before U+20AC. As bytes the euro sign (0x80) comes first.
    TWideStringList wide;
    wide.SetSorted(true);
    wide.Add(u"\u20AC");
    wide.Add(u"\u00FF");
    ASSERT_EQ(wide.Strings(0), u"\u00FF");
    auto list = make();
    list->Assign(wide);
    EXPECT_TRUE(list->Sorted());
    EXPECT_EQ(list->ToStringArray(), (Lines{"\x80", "\xFF"}));
    EXPECT_EQ(list->IndexOf("\xFF"), 1);
  }
}

TEST_F(WideStringLists, RefusedCopiesChangeNothing) {
  class Other : public TFrameworkPersistent {};
  for (const auto& [kind, make] : ListKinds()) {
    SCOPED_TRACE(kind);
    auto list = make();
    list->SetDelimiter(';');
    list->Add("x");
    list->Add("y");
    int notified = 0;
    list->OnChanging = [&](TXdStrings*) { ++notified; };
    auto unchanged = [&] {
      EXPECT_EQ(list->ToStringArray(), (Lines{"x", "y"}));
      EXPECT_EQ(list->Delimiter(), ';');
      EXPECT_FALSE(list->Sorted());
      EXPECT_EQ(list->Duplicates(), TDuplicates::dupIgnore);
      EXPECT_EQ(notified, 0);
    };

    // Two lines the default code page cannot hold both become "?": a list that refuses duplicates refuses them.
    TWideStringList greek;
    greek.SetCaseSensitive(true);
    greek.SetDuplicates(TDuplicates::dupError);
    greek.SetSorted(true);
    greek.Add(u"\u03B1");
    greek.Add(u"\u03B2");
    try {
      list->Assign(greek);
      ADD_FAILURE() << "no error";
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    unchanged();
    // Lines that differ in case only stay apart: the list takes the case sensitivity with them.
    {
      TWideStringList cases;
      cases.SetCaseSensitive(true);
      cases.SetDuplicates(TDuplicates::dupError);
      cases.SetSorted(true);
      cases.Add(u"a");
      cases.Add(u"A");
      auto taker = make();
      EXPECT_NO_THROW(taker->Assign(cases));
      EXPECT_EQ(taker->ToStringArray(), (Lines{"A", "a"}));
    }

    // An object that is not one of the byte lists' own.
    ForeignThing foreign;
    TWideStringList withForeign;
    withForeign.AddObject(u"f", &foreign);
    try {
      list->Assign(withForeign);
      ADD_FAILURE() << "no error";
    } catch (const EAssignError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot assign a TStringList to a ") + kind);
    }
    unchanged();

    // A class neither side knows.
    Other other;
    try {
      list->Assign(other);
      ADD_FAILURE() << "no error";
    } catch (const EAssignError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot assign a Other to a ") + kind);
    }
    try {
      list->AssignTo(other);
      ADD_FAILURE() << "no error";
    } catch (const EAssignError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot assign a ") + kind + " to a Other");
    }
    unchanged();

    // Into a wide list that refuses a line the copy brings: the wide list stays as it was too.
    {
      auto twins = make();
      twins->Add("x");
      twins->Add("x");
      twins->SetDuplicates(TDuplicates::dupError);
      bool sorted = true;
      try {
        twins->SetSorted(true);
      } catch (const EStringListError&) {
        sorted = false;  // this kind will not sort equal lines under that policy: nothing to copy
      }
      TWideStringList wide;
      wide.Add(u"old");
      if (sorted) {
        try {
          twins->AssignTo(wide);
          ADD_FAILURE() << "no error";
        } catch (const EWideStringListError& e) {
          EXPECT_STREQ(e.what(), "String list does not allow duplicates");
        }
      }
      EXPECT_EQ(WideLines(wide), (std::vector<std::u16string>{u"old"}));
      EXPECT_FALSE(wide.Sorted());
      EXPECT_EQ(wide.Duplicates(), TDuplicates::dupIgnore);
    }
  }
}

// Writing a line of a sorted list moves it to its place; where the duplicates policy refuses the new text, the
// write fails and the old line stays.
TEST_F(WideStringLists, RefusedWriteOnASortedListKeepsTheLine) {
  for (const auto& [kind, make] : ListKinds()) {
    SCOPED_TRACE(kind);
    auto list = make();
    list->SetSorted(true);
    list->SetDuplicates(TDuplicates::dupError);
    list->Add("b");
    list->Add("a");
    list->Add("c=1");
    int notified = 0;
    list->OnChanging = [&](TXdStrings*) { ++notified; };
    for (const char* text : {"c=1", "C=1", "b"}) {
      try {
        list->SetStrings(0, text);
        ADD_FAILURE() << "no error for " << text;
      } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
      }
      EXPECT_EQ(list->ToStringArray(), (Lines{"a", "b", "c=1"})) << text;
    }
    EXPECT_EQ(notified, 0);
    // Its own text again, and new texts, are taken.
    list->SetStrings(1, "b");
    EXPECT_EQ(list->ToStringArray(), (Lines{"a", "b", "c=1"}));
    list->SetStrings(0, "d");
    EXPECT_EQ(list->ToStringArray(), (Lines{"b", "c=1", "d"}));
    list->SetStrings(1, "c=2");
    EXPECT_EQ(list->ToStringArray(), (Lines{"b", "c=2", "d"}));
    EXPECT_THROW(list->SetStrings(3, "e"), EStringListError);
    EXPECT_EQ(list->ToStringArray(), (Lines{"b", "c=2", "d"}));
    // Ignoring duplicates, the line merges into the equal one.
    list->SetDuplicates(TDuplicates::dupIgnore);
    list->SetStrings(0, "d");
    EXPECT_EQ(list->ToStringArray(), (Lines{"c=2", "d"}));
  }
}

}  // namespace
}  // namespace wide_string_lists_test
}  // namespace tidewell
