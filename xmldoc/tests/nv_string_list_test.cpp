// The name/value list and the content-type tables built on it.

#include "xmldoc/strings/nv_string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "xmldoc/library.h"
#include "xmldoc/strings/content_types.h"
#include "xmldoc/strings/string_list.h"

namespace tidewell {
namespace {

using Lines = std::vector<std::string>;

// googletest builds a fresh fixture for each test, so the library scope opens before a test body
// runs and closes after it. The lists are locals of the body and are gone by the time the scope
// ends.
class NVStringList : public ::testing::Test {
  TXdLibraryScope lib_;
};

TEST_F(NVStringList, LinesKeepTheirSeparator) {
  TXdNVStringList l;
  l.Add("a=1");
  l.Add("a");
  l.Add("a=");
  EXPECT_EQ(l.ToStringArray(), (Lines{"a=1", "a", "a="}));
  // Names falls back to the whole line when there is no separator, so the bare "a" is named "a"
  // too. StrictNames tells the two apart by giving an empty string for it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.Names(i), "a");
  EXPECT_EQ(l.StrictNames(0), "a");
  EXPECT_EQ(l.StrictNames(1), "");
  EXPECT_EQ(l.StrictNames(2), "a");
  EXPECT_EQ(l.Values("a"), "1");
  EXPECT_EQ(l.Text(), "a=1\r\na\r\na=\r\n");
  EXPECT_EQ(l.IndexOf("a"), 1);
  EXPECT_EQ(l.IndexOf("a="), 2);
  EXPECT_EQ(l.IndexOf("A=1"), 0);
  EXPECT_EQ(l.IndexOf("a=2"), -1);
}

TEST_F(NVStringList, ThreeLevelSortOrder) {
  TXdNVStringList l;
  l.AddStrings(Lines{"b=2", "a=1", "a", "a=0", "B"});
  l.Sort();
  // Names are compared first, ignoring case; under one name the bare line comes before lines with
  // a separator, and those are ordered by value. So "a", "a=0" and "a=1" stand together ahead of
  // "B".
  EXPECT_EQ(l.ToStringArray(), (Lines{"a", "a=0", "a=1", "B", "b=2"}));
  l.SetSorted(true);
  int index = -1;
  EXPECT_TRUE(l.Find("a=1", index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(l.Find("A", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(l.FindName("a", index));
  EXPECT_EQ(index, 2);  // the last line of the name
  EXPECT_EQ(l.Values("a"), "1");
}

TEST_F(NVStringList, SortedDuplicatesAreJudgedOnTheWholeLine) {
  TXdNVStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.AddNameValue("k", "v"), 0);
  EXPECT_EQ(l.AddNameValue("k", "v"), 0);  // ignored
  EXPECT_EQ(l.Add("k"), 0);                // a different line: goes before "k=v"
  EXPECT_EQ(l.ToStringArray(), (Lines{"k", "k=v"}));
  EXPECT_EQ(l.Add("k="), 1);  // with a separator, but its empty value sorts before "v"
  EXPECT_EQ(l.ToStringArray(), (Lines{"k", "k=", "k=v"}));
  l.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(l.Add("k=v"), EStringListError);
  // "z=1" is no duplicate here; the call fails because a sorted list does not let the caller
  // choose a line's position.
  EXPECT_THROW(l.InsertNameValue(0, "z", "1"), EStringListError);
}

TEST_F(NVStringList, ValueWritesAndMoves) {
  TXdNVStringList l;
  l.AddStrings(Lines{"x", "y=1", "z=2"});
  l.Exchange(0, 1);
  EXPECT_EQ(l.ToStringArray(), (Lines{"y=1", "x", "z=2"}));
  l.Move(2, 0);
  EXPECT_EQ(l.ToStringArray(), (Lines{"z=2", "y=1", "x"}));
  // The bare line "x" counts as named "x", so it gains a separator and a value in place instead of
  // a second line being added.
  l.SetValues("x", "now");
  EXPECT_EQ(l.Strings(2), "x=now");
  l.SetValues("y", "");
  EXPECT_EQ(l.ToStringArray(), (Lines{"z=2", "x=now"}));
  l.SetPersistentValues("z", "");
  EXPECT_EQ(l.Strings(0), "z=");
  // Index -1 appends a line with an empty name rather than failing, whereas 7, past the end, is
  // refused further down.
  l.SetValueFromIndex(-1, "lone");
  EXPECT_EQ(l.Strings(2), "=lone");
  l.SetStrings(1, "plain");
  EXPECT_EQ(l.Strings(1), "plain");
  EXPECT_EQ(l.ValueFromIndex(1), "");
  l.SetPersistentValueFromIndex(1, "");
  EXPECT_EQ(l.Strings(1), "plain=");
  EXPECT_THROW(l.Strings(3), EStringListError);
  EXPECT_THROW(l.SetValueFromIndex(7, "v"), EStringListError);
}

// A descendant that records the list's overridable steps: the list's own operations reach its versions.
class TTracedNVList : public TXdNVStringList {
 public:
  using TXdNVStringList::TXdNVStringList;
  std::vector<std::string> Steps;

  bool Find(std::string_view s, int& index) const override {
    // Find is const in the base class, so recording needs the cast; the traced list in the test is
    // not a const object, which makes the write valid.
    const_cast<TTracedNVList*>(this)->Steps.push_back("Find " + std::string(s));
    return TXdNVStringList::Find(s, index);
  }
  void CustomSort(const TXdNVStringListSortCompare& compare) override {
    Steps.push_back("CustomSort");
    TXdNVStringList::CustomSort(compare);
  }
  TXdObject* ExtractObject(int index) override {
    Steps.push_back("ExtractObject " + std::to_string(index));
    return TXdNVStringList::ExtractObject(index);
  }

 protected:
  void PlaceItem(int index, std::string_view s, TXdObject* obj) override {
    Steps.push_back("PlaceItem " + std::to_string(index) + " " + std::string(s));
    TXdNVStringList::PlaceItem(index, s, obj);
  }
  void PlaceName(int index, std::string_view name, TXdObject* obj, bool hasSeparator) override {
    Steps.push_back("PlaceName " + std::to_string(index) + " " + std::string(name) + (hasSeparator ? " =" : ""));
    TXdNVStringList::PlaceName(index, name, obj, hasSeparator);
  }
  void PlaceNameValue(int index, std::string_view name, TXdObject* obj, std::string_view value) override {
    Steps.push_back("PlaceNameValue " + std::to_string(index) + " " + std::string(name) + "=" + std::string(value));
    TXdNVStringList::PlaceNameValue(index, name, obj, value);
  }
  void FireChanging() override {
    Steps.push_back("FireChanging");
    TXdNVStringList::FireChanging();
  }
  void FireChange() override {
    Steps.push_back("FireChange");
    TXdNVStringList::FireChange();
  }
  void InitList() override {
    Steps.push_back("InitList");
    TXdNVStringList::InitList();
  }
};

TEST_F(NVStringList, ADescendantsStepsAreReachedByTheListsOwnOperations) {
  TTracedNVList l;
  TXdNVStringList& list = l;
  // Hands over the record and leaves it empty, so an expectation sees just the steps since the
  // previous call. A bare steps() throws away those of a preparing call.
  auto steps = [&l] { return std::exchange(l.Steps, {}); };

  list.Insert(0, "a=1");
  // The overrides log on entry, before calling the base, so the entries follow the order of entry:
  // PlaceItem gets the raw line, and the split parts then reach PlaceNameValue, or PlaceName when
  // no separator is present.
  EXPECT_EQ(steps(), (Lines{"PlaceItem 0 a=1", "PlaceNameValue 0 a=1", "FireChanging", "FireChange"}));
  list.InsertObject(1, "b", nullptr);
  EXPECT_EQ(steps(), (Lines{"PlaceItem 1 b", "PlaceName 1 b", "FireChanging", "FireChange"}));
  list.Add("c=3");
  EXPECT_EQ(steps(), (Lines{"PlaceItem 2 c=3", "PlaceNameValue 2 c=3", "FireChanging", "FireChange"}));
  list.AddObject("d", nullptr);
  EXPECT_EQ(steps(), (Lines{"PlaceItem 3 d", "PlaceName 3 d", "FireChanging", "FireChange"}));
  // Name and value arrive already split, so PlaceItem is bypassed. An empty value still makes "e="
  // and not the bare "e".
  list.AddNameValue("e", "");
  EXPECT_EQ(steps(), (Lines{"PlaceNameValue 4 e=", "FireChanging", "FireChange"}));
  list.InsertNameValue(0, "z", "9");
  EXPECT_EQ(steps(), (Lines{"PlaceNameValue 0 z=9", "FireChanging", "FireChange"}));
  EXPECT_EQ(list.ToStringArray(), (Lines{"z=9", "a=1", "b", "c=3", "d", "e="}));

  // Move takes the object out of its slot first; the notifications of its steps stay inside its bracket.
  list.Move(2, 0);
  const Lines moved = steps();
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.front(), "ExtractObject 2");
  EXPECT_NE(std::find(moved.begin(), moved.end(), "PlaceItem 0 b"), moved.end());
  EXPECT_EQ(list.ToStringArray(), (Lines{"b", "z=9", "a=1", "c=3", "d", "e="}));

  list.Delete(0);
  EXPECT_EQ(steps(), (Lines{"FireChanging", "FireChange"}));

  int index = -1;
  list.SetSorted(true);
  steps();
  EXPECT_TRUE(list.Find("c=3", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(steps(), (Lines{"Find c=3"}));
  list.SetSorted(false);
  steps();
  // The comparison gets two positions, not two lines; passing j before i reverses the order, so
  // "z=9" comes first and "a=1" last.
  list.CustomSort([](TXdNVStringList& x, int i, int j) { return x.CompareItems(x.Get(j), x.Get(i)); });
  EXPECT_EQ(steps(), (Lines{"CustomSort", "FireChanging", "FireChange"}));
  EXPECT_EQ(list.ToStringArray(), (Lines{"z=9", "e=", "d", "c=3", "a=1"}));

  // A sorted list places an added line at its sorted position through the same step; an ignored
  // duplicate places nothing.
  list.SetSorted(true);
  steps();
  EXPECT_EQ(list.Add("b"), 1);
  // No "Find" entry appears, so a sorted Add looks up its position without going through the
  // overridable Find.
  EXPECT_EQ(steps(), (Lines{"PlaceItem 1 b", "PlaceName 1 b", "FireChanging", "FireChange"}));
  // "B" equals "b" when case is ignored, so the index of the line already there comes back and no
  // change is announced.
  EXPECT_EQ(list.Add("B"), 1);
  EXPECT_EQ(steps(), Lines{});
  EXPECT_EQ(list.ToStringArray(), (Lines{"a=1", "b", "c=3", "d", "e=", "z=9"}));

  list.Clear();
  EXPECT_EQ(steps(), (Lines{"FireChanging", "InitList", "FireChange"}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(NVStringList, AssignBetweenTheTwoListKinds) {
  TXdStringList plain;
  plain.AddStrings(Lines{"n=v", "bare", "e="});
  plain.SetCaseSensitive(true);
  TXdNVStringList nv;
  nv.Assign(plain);
  EXPECT_EQ(nv.ToStringArray(), (Lines{"n=v", "bare", "e="}));
  EXPECT_TRUE(nv.CaseSensitive());
  EXPECT_EQ(nv.StrictNames(2), "e");
  TXdStringList again;
  again.Assign(nv);
  EXPECT_TRUE(again.Equals(plain));
}

// A sorted list that refuses duplicates may still hold equal lines (they came in before it was sorted). Copying
// it adds them one by one under its flags, which refuses the second: the copy fails and the destination keeps
// its lines, its objects, its flags and settings, and hears of no change.
TEST_F(NVStringList, RefusedAssignLeavesTheDestinationAsItWas) {
  auto plain = [] { return std::make_unique<TXdStringList>(); };
  auto nv = [] { return std::make_unique<TXdNVStringList>(); };
  using Make = std::function<std::unique_ptr<TXdCustomStringList>()>;
  struct Case {
    const char* what;
    Make source;
    Make dest;
    // The last line of each case equals an earlier one, ignoring case, and the lines before it are
    // distinct. The second half of the loop depends on this when it drops the last line.
    Lines lines;
  } cases[] = {
      {"plain to plain", plain, plain, {"a", "b", "a"}},
      {"plain to plain, equal but for case", plain, plain, {"k=1", "K=1"}},
      {"name/value to name/value, equal but for case", nv, nv, {"a=1", "A=1"}},
      {"name/value to name/value, bare names", nv, nv, {"a", "b", "a"}},
      {"plain to name/value", plain, nv, {"x=1", "X=1"}},
      {"name/value to plain", nv, plain, {"x", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TXdCustomStringList> src = c.source();
    // The lines go in while the list is unsorted, because a sorted list with dupError would throw
    // on the second equal line here, before Assign is tried.
    src->AddStrings(c.lines);
    src->SetDelimiter(';');
    src->SetDuplicates(TDuplicates::dupError);
    src->SetSorted(true);

    std::unique_ptr<TXdCustomStringList> dst = c.dest();
    TXdStringList marker;  // any object of the library will do as a line's object
    dst->AddObject("y", &marker);
    dst->Add("x=2");
    int events = 0;
    dst->OnChanging = [&](TXdStrings*) { ++events; };
    dst->OnChange = [&](TXdStrings*) { ++events; };
    try {
      dst->Assign(*src);
      // Records a failure without leaving the test, unlike FAIL, so the state checks below still
      // run.
      ADD_FAILURE() << "equal lines were taken";
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    EXPECT_EQ(dst->ToStringArray(), (Lines{"y", "x=2"}));
    EXPECT_EQ(dst->Objects(0), &marker);
    // The source is sorted, with dupError and ';', so any of these settings carried over before
    // the refusal would show here.
    EXPECT_FALSE(dst->Sorted());
    EXPECT_EQ(dst->Duplicates(), TDuplicates::dupIgnore);
    EXPECT_FALSE(dst->CaseSensitive());
    EXPECT_EQ(dst->Delimiter(), ',');
    EXPECT_EQ(events, 0);

    // Without the equal lines the same copy goes through whole.
    src->SetSorted(false);
    src->Clear();
    src->AddStrings(Lines(c.lines.begin(), c.lines.end() - 1));
    src->SetSorted(true);
    dst->Assign(*src);
    EXPECT_EQ(dst->Count(), static_cast<int>(c.lines.size()) - 1);
    EXPECT_TRUE(dst->Sorted());
    EXPECT_EQ(dst->Duplicates(), TDuplicates::dupError);
    EXPECT_EQ(dst->Delimiter(), ';');
  }
}

TEST_F(NVStringList, ContentTypeTables) {
  const TXdNVStringList* byExt = ExtensionContentTypes();
  const TXdNVStringList* byType = ContentTypeExtensions();
  ASSERT_NE(byExt, nullptr);
  ASSERT_NE(byType, nullptr);
  EXPECT_EQ(byExt->Count(), 384);
  EXPECT_EQ(byType->Count(), 384);
  EXPECT_EQ(byExt->Values(".png"), "image/x-png");
  EXPECT_EQ(byExt->Values(".PNG"), "image/x-png");
  EXPECT_EQ(byExt->Values(".mp3"), "video/mpeg");  // the greater of its two types
  EXPECT_EQ(byExt->Values(".gpx"), "");
  // On a sorted list the last line of a name answers, so the line with the greatest extension
  // gives the value, here ".svgz".
  EXPECT_EQ(byType->Values("image/svg+xml"), ".svgz");
  int xmlLines = 0;
  for (int i = 0; i < byType->Count(); ++i)
    if (byType->Strings(i) == "text/xml=.xml") ++xmlLines;
  // Equal lines may stand in this table: the same pair occurs twice, and both count toward the
  // 384.
  EXPECT_EQ(xmlLines, 2);
  // Sorted by name, then value.
  for (int i = 1; i < byExt->Count(); ++i) {
    const int c = byExt->CompareItems(byExt->Names(i - 1), byExt->Names(i));
    // Values are compared just where the names tie, and <= rather than < lets equal lines pass.
    EXPECT_TRUE(c < 0 || (c == 0 && byExt->CompareItems(byExt->ValueFromIndex(i - 1), byExt->ValueFromIndex(i)) <= 0))
        << byExt->Strings(i - 1) << " / " << byExt->Strings(i);
  }
}

}  // namespace
}  // namespace tidewell
