// The byte-string list: text forms, sorting and duplicates, name/value access, notifications, ownership
// and files.

#include "xmldoc/strings/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/streams.h"

namespace tidewell {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const TXdStrings& s) {
  return s.ToStringArray();
}

class StringList : public ::testing::Test {
  TXdLibraryScope lib_;
};

TEST_F(StringList, TextRoundTrip) {
  TXdStringList l;
  l.Add("a");
  l.Add("b");
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
  TXdStringList back;
  back.SetText(l.Text());
  EXPECT_EQ(LinesOf(back), (Lines{"a", "b"}));
  EXPECT_TRUE(back.Equals(l));

  struct Case {
    // The break in force decides how SetText splits. With the default "\r\n", a lone "\n" or "\r"
    // ends a line as well, so "\n\r" counts as two breaks and leaves an empty line between.
    // Another break is matched literally, and an empty one keeps the whole text as one line.
    const char* lineBreak;
    std::string text;
    Lines lines;
  } cases[] = {
      {"\r\n", "a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n", std::string("a\n\rb"), {"a", "", "b"}},
      {"\r\n", "a\r\n\r\n", {"a", ""}},
      {"\r\n", "", {}},
      {"||", "a||b||", {"a", "b"}},
      {"||", "||a", {"", "a"}},
      {"", "a\r\nb", {"a\r\nb"}},
  };
  for (const Case& c : cases) {
    TXdStringList t;
    t.SetLineBreak(c.lineBreak);
    t.SetText(c.text);
    EXPECT_EQ(LinesOf(t), c.lines) << c.text;
  }
  TXdStringList z;
  z.SetText(static_cast<const char*>(nullptr));
  EXPECT_EQ(z.Count(), 0);
  z.SetText("x\ny");
  EXPECT_STREQ(z.GetText().get(), "x\r\ny\r\n");
}

TEST_F(StringList, DelimitedTextRoundTrip) {
  TXdStringList l;
  l.AddStrings(Lines{"a b", "c", ""});
  // "a b" is quoted because a space also separates fields when reading is not strict. The trailing
  // comma stands for the empty third line and must be read back as one.
  EXPECT_EQ(l.DelimitedText(), "\"a b\",c,");
  EXPECT_EQ(l.CommaText(), "\"a b\",c,");
  TXdStringList back;
  back.SetDelimitedText(l.DelimitedText());
  EXPECT_EQ(LinesOf(back), (Lines{"a b", "c", ""}));

  l.SetStrictDelimiter(true);
  EXPECT_EQ(l.DelimitedText(), "a b,c,");

  TXdStringList one;
  one.Add("");
  // A single empty line is written as a quoted pair, since an empty text could not be told from a
  // list with no lines.
  EXPECT_EQ(one.CommaText(), "\"\"");

  struct Case {
    // A std::string built with an explicit length keeps the zero bytes; from the literal alone it
    // would end at the first: "a,b\0,c" is 6 bytes, of which 3 would survive.
    std::string text;
    // Not strict, spaces around fields are dropped and a space within one splits it, so "a b,c"
    // gives three lines; strict, just the delimiter splits and it gives two. An unclosed quote
    // runs to the end of the text.
    bool strict;
    Lines lines;
  } cases[] = {
      {" a , b ,c", false, {"a", "b", "c"}},
      {"a b,c", false, {"a", "b", "c"}},
      {"a b,c", true, {"a b", "c"}},
      {"\"x \"\"q\"\" y\",z", false, {"x \"q\" y", "z"}},
      {"a,,b", false, {"a", "", "b"}},
      {"\"open", false, {"open"}},
      // A zero byte ends the text where fields stop at control bytes; strict fields hold it as any other byte.
      {std::string("a,b\0,c", 6), false, {"a", "b"}},
      {std::string("a\0b,c", 5), true, {std::string("a\0b", 3), "c"}},
      {std::string("\"x\0y\",z,\0", 9), true, {std::string("x\0y", 3), "z", std::string(1, '\0')}},
  };
  for (const Case& c : cases) {
    TXdStringList t;
    t.SetStrictDelimiter(c.strict);
    t.SetDelimitedText(c.text);
    EXPECT_EQ(LinesOf(t), c.lines) << c.text;
  }
}

TEST_F(StringList, CommaTextUsesCommaAndDoubleQuoteAndRestoresTheList) {
  TXdStringList l;
  l.SetDelimiter(';');
  l.SetQuoteChar('\'');
  l.AddStrings(Lines{"a;b", "c,d", "it's"});
  // The list's own delimiter and quote play no part here: "c,d" needs quotes under the comma,
  // "a;b" does not. In DelimitedText it is the other way round, and the quote inside "it's" is
  // doubled.
  EXPECT_EQ(l.CommaText(), "a;b,\"c,d\",it's");
  EXPECT_EQ(l.DelimitedText(), "'a;b';c,d;'it''s'");
  l.SetCommaText("x,\"y z\"");
  EXPECT_EQ(LinesOf(l), (Lines{"x", "y z"}));
  EXPECT_EQ(l.Delimiter(), ';');
  EXPECT_EQ(l.QuoteChar(), '\'');
}

TEST_F(StringList, SortedListsAndDuplicates) {
  TXdStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.Add("x"), 0);
  EXPECT_EQ(l.Add("x"), 0);  // ignored, same index
  EXPECT_EQ(l.Count(), 1);
  l.SetDuplicates(TDuplicates::dupError);
  try {
    l.Add("x");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
  EXPECT_EQ(l.Count(), 1);
  l.SetDuplicates(TDuplicates::dupAccept);
  l.Add("b");
  l.Add("x");
  l.Add("a");
  EXPECT_EQ(LinesOf(l), (Lines{"a", "b", "x", "x"}));
  int index = -1;
  EXPECT_TRUE(l.Find("x", index));
  EXPECT_EQ(index, 2);  // the first of the equal lines with dupAccept
  // "c" would stand between "b" at 1 and "x" at 2, so a miss still sets the index, to the place
  // where the line belongs.
  EXPECT_FALSE(l.Find("c", index));
  EXPECT_EQ(index, 2);  // insertion position

  EXPECT_THROW(l.Insert(0, "z"), EStringListError);
  EXPECT_THROW(l.Move(0, 1), EStringListError);
  try {
    l.Move(0, 1);
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "Operation not allowed on sorted list");
  }
}

TEST_F(StringList, CaseSensitivityAndResorting) {
  TXdStringList l;
  l.AddStrings(Lines{"b", "ABC", "a"});
  l.SetSorted(true);
  EXPECT_EQ(LinesOf(l), (Lines{"a", "ABC", "b"}));
  EXPECT_EQ(l.IndexOf("abc"), 1);
  // Changing the case rule under a sorted list must reorder it, because look-up by halving relies
  // on lines standing in the order of the current comparison.
  l.SetCaseSensitive(true);
  EXPECT_EQ(LinesOf(l), (Lines{"ABC", "a", "b"}));  // sorted again, capitals first
  EXPECT_EQ(l.IndexOf("abc"), -1);
  EXPECT_EQ(l.IndexOf("ABC"), 0);

  TXdStringList u;  // unsorted: linear search
  u.AddStrings(Lines{"q", "ABC"});
  EXPECT_EQ(u.IndexOf("abc"), 1);
  u.SetSorted(false);
  u.Sort();
  EXPECT_EQ(LinesOf(u), (Lines{"ABC", "q"}));
}

TEST_F(StringList, NameValueOptimisationOrdersNameValueLinesAfterTheBareName) {
  TXdStringList l;
  l.AddStrings(Lines{"a0=1", "a=2", "a", "b=0"});
  l.SetSorted(true);
  // In plain byte order "a0=1" would come between "a" and "a=2" and split the lines named "a".
  // Letting the separator decide first keeps lines of one name adjacent, which the name look-up
  // relies on.
  EXPECT_EQ(LinesOf(l), (Lines{"a", "a=2", "a0=1", "b=0"}));
  EXPECT_EQ(l.Values("a"), "2");  // the last line named "a"
  int index = -1;
  EXPECT_TRUE(l.FindName("a", index));
  EXPECT_EQ(index, 1);
  // The separator decides before the bytes do; otherwise the differences themselves come back.
  EXPECT_EQ(l.CompareItems("a=9", "a0"), -1);
  EXPECT_EQ(l.CompareItems("b", "a=1"), 1);
  // The shared two letters match when case is ignored, so the result is the difference in length,
  // 2 - 4 = -2. Callers should go by the sign.
  EXPECT_EQ(l.CompareItems("ab", "ABCD"), -2);
  EXPECT_EQ(l.CompareItems("ac", "ab"), 1);

  TXdStringList plain;
  plain.SetNameValueOptimization(false);
  plain.AddStrings(Lines{"a0=1", "a=2"});
  plain.SetSorted(true);
  EXPECT_EQ(LinesOf(plain), (Lines{"a0=1", "a=2"}));  // '0' (0x30) < '=' (0x3D)
}

// On a sorted list a name is looked up by halving; of several lines with that name the last one answers, wherever
// in the run the halving first meets the name.
TEST_F(StringList, SortedNameLookUpGivesTheLastLineOfTheName) {
  struct Case {
    Lines lines;
    const char* name;
    bool found;
    // On a miss this is the position where the name would go: "b" belongs between "a=2" at 1 and
    // "c=1", so 2.
    int index;
    const char* value;
  } cases[] = {
      {{"a=1", "a=2", "a=3", "a=4", "b=1"}, "a", true, 3, "4"},
      {{"a", "a=1", "a=2", "b"}, "a", true, 2, "2"},
      {{"x=1", "y=1", "y=2", "y=3"}, "Y", true, 3, "3"},
      {{"A=1", "a=2", "A=3"}, "a", true, 2, "3"},
      {{"a=1", "a=2", "c=1"}, "b", false, 2, ""},
  };
  for (const Case& c : cases) {
    TXdStringList l;
    l.AddStrings(c.lines);
    l.SetSorted(true);
    int index = -1;
    // In the first case, halving 0 and 4 lands on 2, which is already an "a" line, "a=3"; the
    // search has to go on to the right to reach 3.
    EXPECT_EQ(l.FindName(c.name, index), c.found) << c.name << " in " << ::testing::PrintToString(c.lines);
    EXPECT_EQ(index, c.index) << c.name << " in " << ::testing::PrintToString(c.lines);
    EXPECT_EQ(l.Values(c.name), c.value) << c.name << " in " << ::testing::PrintToString(c.lines);
  }
}

TEST_F(StringList, NamesAndValues) {
  TXdStringList l;
  l.AddStrings(Lines{"key=1", "key2=2", "bare"});
  EXPECT_EQ(l.Values("key"), "1");
  EXPECT_EQ(l.Values("KEY2"), "2");
  EXPECT_EQ(l.Names(2), "bare");
  EXPECT_EQ(l.StrictNames(2), "");
  EXPECT_EQ(l.StrictNames(0), "key");
  EXPECT_EQ(l.ValueFromIndex(1), "2");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  // Index -1 gives an empty string instead of an exception, so the -1 of a failed search can be
  // passed straight in.
  EXPECT_EQ(l.ValueFromIndex(-1), "");
  EXPECT_EQ(l.IndexOfName("bare"), 2);

  // An empty value deletes the line, "key" alone and not "key2", as names are compared whole.
  l.SetValues("key", "");
  EXPECT_EQ(LinesOf(l), (Lines{"key2=2", "bare"}));
  l.SetValues("new", "v");
  l.SetValues("key2", "3");
  EXPECT_EQ(LinesOf(l), (Lines{"key2=3", "bare", "new=v"}));
  l.SetPersistentValues("new", "");
  EXPECT_EQ(l.Strings(2), "new=");
  l.SetValueFromIndex(0, "9");
  l.SetValueFromIndex(-1, "orphan");
  EXPECT_EQ(LinesOf(l), (Lines{"key2=9", "bare", "new=", "=orphan"}));
  l.SetValueFromIndex(3, "");
  l.SetPersistentValueFromIndex(1, "");
  EXPECT_EQ(LinesOf(l), (Lines{"key2=9", "bare=", "new="}));
  l.AddNameValue("n", "v");
  l.InsertNameValue(0, "first", "1");
  EXPECT_EQ(l.Strings(0), "first=1");
  EXPECT_EQ(l.Strings(4), "n=v");
}

TEST_F(StringList, BoundsAndCapacity) {
  TXdStringList l;
  EXPECT_EQ(l.Capacity(), 0);
  for (int i = 0; i < 5; ++i) l.Add("x");
  // Storage grows in steps: 0, 4, 8 for five lines, 12 when the ninth arrives, and 12 + 16 = 28
  // when the thirteenth does.
  EXPECT_EQ(l.Capacity(), 8);  // +4, +4
  for (int i = 0; i < 5; ++i) l.Add("x");
  EXPECT_EQ(l.Capacity(), 12);  // +4 while below 9
  for (int i = 0; i < 3; ++i) l.Add("x");
  EXPECT_EQ(l.Capacity(), 28);  // then +16
  for (int i = 0; i < 3; ++i) l.Delete(l.Count() - 1);
  for (const int bad : {-1, 10}) {
    try {
      l.Get(bad);
      FAIL();
    } catch (const EStringListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  EXPECT_THROW(l.Insert(11, "y"), EStringListError);
  l.Insert(10, "end");
  EXPECT_EQ(l.Strings(10), "end");
  try {
    // The list holds eleven lines by now; a capacity below the count would have to drop some, so
    // it is refused.
    l.SetCapacity(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List capacity out of bounds (3)");
  }
  try {
    l.Exchange(0, 99);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (99)");
  }
  const Lines before = LinesOf(l);
  // Both positions have to be checked before the line is taken out, or a bad target would lose it.
  EXPECT_THROW(l.Move(0, 99), EStringListError);
  EXPECT_EQ(LinesOf(l), before);  // a failed move changes nothing
}

TEST_F(StringList, ExchangeMoveAndObjects) {
  TXdObject a;
  TXdObject b;
  TXdStringList l;
  l.AddObject("a", &a);
  l.AddObject("b", &b);
  l.Add("c");
  l.Exchange(0, 1);
  EXPECT_EQ(LinesOf(l), (Lines{"b", "a", "c"}));
  EXPECT_EQ(l.Objects(0), &b);
  l.Move(0, 2);
  EXPECT_EQ(LinesOf(l), (Lines{"a", "c", "b"}));
  EXPECT_EQ(l.Objects(2), &b);
  EXPECT_EQ(l.IndexOfObject(&a), 0);
  EXPECT_EQ(l.ExtractObject(0), &a);
  EXPECT_EQ(l.Objects(0), nullptr);
  l.SetSorted(true);
  l.SetStrings(1, "0");  // "b" moves to its sorted place and loses its object
  EXPECT_EQ(LinesOf(l), (Lines{"0", "a", "c"}));
  EXPECT_EQ(l.IndexOfObject(&b), -1);
  EXPECT_THROW(l.AddStrings(Lines{"x"}, std::vector<TXdObject*>{}), EArgumentOutOfRangeException);
}

struct Tracked : TXdObject {
  explicit Tracked(std::vector<int>& d, int i) : dead(d), id(i) {}
  ~Tracked() override { dead.push_back(id); }
  // The vector is held by reference and written in the destructor, so it has to outlive the list
  // that owns the objects. The test declares it outside the list's block for that reason.
  std::vector<int>& dead;
  int id;
};

TEST_F(StringList, OwnedObjectsAreFreedOnceAndMovesKeepThem) {
  std::vector<int> dead;
  {
    TXdStringList l(true);
    l.AddObject("one", new Tracked(dead, 1));
    l.AddObject("two", new Tracked(dead, 2));
    l.AddObject("three", new Tracked(dead, 3));
    l.Move(0, 2);  // moving keeps the object alive
    EXPECT_TRUE(dead.empty());
    l.Delete(0);
    EXPECT_EQ(dead, (std::vector<int>{2}));
    auto* same = static_cast<Tracked*>(l.Objects(0));
    l.SetObjects(0, same);  // storing the same object again must not free it
    EXPECT_EQ(dead, (std::vector<int>{2}));
    l.SetObjects(0, new Tracked(dead, 4));
    EXPECT_EQ(dead, (std::vector<int>{2, 3}));
    // Extracting hands ownership to the caller: the test deletes object 1 itself, and the list's
    // destructor then frees just object 4.
    TXdObject* kept = l.ExtractObject(1);
    delete kept;
    EXPECT_EQ(dead, (std::vector<int>{2, 3, 1}));
  }
  EXPECT_EQ(dead, (std::vector<int>{2, 3, 1, 4}));
}

TEST_F(StringList, NotificationsBracketChanges) {
  TXdStringList l;
  std::vector<std::string> events;
  l.OnChanging = [&](TXdStrings*) { events.push_back("changing"); };
  l.OnChange = [&](TXdStrings*) { events.push_back("change"); };
  l.Add("a");
  EXPECT_EQ(events, (Lines{"changing", "change"}));
  events.clear();
  l.SetText("x\ny\nz");  // one bracket around the whole replacement
  EXPECT_EQ(events, (Lines{"changing", "change"}));
  events.clear();
  // Updates nest. The inner EndUpdate lowers the depth from 2 to 1 and fires nothing; the change
  // notice waits for the outer one, however many edits came between.
  l.BeginUpdate();
  l.Add("1");
  l.BeginUpdate();
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(events, (Lines{"changing"}));
  l.EndUpdate();
  EXPECT_EQ(events, (Lines{"changing", "change"}));
  // The lines of another list come in one bracket, those of an array one at a time.
  events.clear();
  TXdStringList other;
  other.AddStrings(Lines{"p", "q"});
  l.AddStrings(other);
  EXPECT_EQ(events, (Lines{"changing", "change"}));
  events.clear();
  l.AddStrings(Lines{"r", "s"});
  EXPECT_EQ(events, (Lines{"changing", "change", "changing", "change"}));
}

TEST_F(StringList, CustomSortAndAssign) {
  TXdStringList l;
  l.AddStrings(Lines{"ccc", "a", "bb", "dddd", "e"});
  // The comparison gets positions and returns a signed result. The sizes are cast first because an
  // unsigned difference cannot be negative; 1 - 3 has to give -2.
  l.CustomSort([](TXdStringList& list, int i, int j) {
    return static_cast<int>(list.Strings(i).size()) - static_cast<int>(list.Strings(j).size());
  });
  // "a" and "e" tie in length, and a quicksort need not keep their order, so the length is checked
  // and not the text.
  EXPECT_EQ(l.Strings(0).size(), 1u);
  EXPECT_EQ(l.Strings(4), "dddd");

  TXdStringList src;
  src.SetDelimiter(';');
  src.SetCaseSensitive(true);
  src.SetDuplicates(TDuplicates::dupAccept);
  // Both "b" lines survive the copy because dupAccept is carried over with them; a list that
  // ignored duplicates would end with two lines.
  src.AddStrings(Lines{"b", "a", "b"});
  src.SetSorted(true);
  TXdStringList dst;
  dst.Add("old");
  dst.Assign(src);
  EXPECT_EQ(LinesOf(dst), (Lines{"a", "b", "b"}));
  EXPECT_TRUE(dst.Sorted());
  EXPECT_TRUE(dst.CaseSensitive());
  EXPECT_EQ(dst.Duplicates(), TDuplicates::dupAccept);
  EXPECT_EQ(dst.Delimiter(), ';');

  TXdStringsEnumerator it = dst.GetEnumerator();
  std::string joined;
  while (it.MoveNext()) joined += it.Current();
  EXPECT_EQ(joined, "abb");
}

TEST_F(StringList, QuicksortOrdersLargeListsLikeAReferenceSort) {
  TXdStringList l;
  std::vector<std::string> ref;
  // The fixed seed makes a failure repeatable, and unsigned overflow wraps by definition. With at
  // most 500 different keys among 2000 lines, equal keys are certain, so the sort also has to cope
  // with ties.
  uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string s = "k";
    s += std::to_string((seed >> 8) % 500);
    l.Add(s);
    ref.push_back(s);
  }
  // std::sort compares bytes, so the list has to as well. No key holds a separator, so the name
  // rule does not disturb the match.
  l.SetCaseSensitive(true);
  l.Sort();
  std::sort(ref.begin(), ref.end());
  EXPECT_EQ(LinesOf(l), ref);
}

TEST_F(StringList, FilesAndStreams) {
  test::TempDir dir;
  const std::string file = (dir / "list.txt").string();
  TXdStringList l;
  l.AddStrings(Lines{"alpha", "beta"});
  l.SaveToFile(file);
  EXPECT_EQ(test::TempDir::Read(file), "alpha\r\nbeta\r\n");
  TXdStringList back;
  back.LoadFromFile(file);
  EXPECT_EQ(LinesOf(back), (Lines{"alpha", "beta"}));

  TXdStringStream s("skip|one\ntwo");
  // Five bytes, "skip|", are passed over; loading starts at the stream's current position and not
  // at its beginning.
  s.Seek(5, soBeginning);
  back.LoadFromStream(s);
  EXPECT_EQ(LinesOf(back), (Lines{"one", "two"}));
  TXdStringStream out;
  back.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "one\r\ntwo\r\n");

  EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), EXdFileError);

  // A name given in UTF-16 names the file by its UTF-8 form.
  const std::u16string wide = dir.Path().u16string() + u"/\u00C5rhus \u65E5\u672C.txt";
  l.SaveToFile(wide);
  EXPECT_EQ(test::TempDir::Read((dir / "\xC3\x85rhus \xE6\x97\xA5\xE6\x9C\xAC.txt").string()), "alpha\r\nbeta\r\n");
  TXdStringList fromWide;
  fromWide.LoadFromFile(wide);
  EXPECT_EQ(LinesOf(fromWide), (Lines{"alpha", "beta"}));
}

TEST_F(StringList, ProtectedSaveReplacesTheFileAtomically) {
  test::TempDir dir;
  const std::filesystem::path target = dir / "settings.txt";
  dir.Write("settings.txt", "old\r\n");
  TXdStringList l;
  l.SetProtectedSave(true);
  l.AddStrings(Lines{"new", "content"});

  // A reader that keeps opening the file must never find it missing while saves go on.
  std::atomic<bool> stop{false};
  std::atomic<int> missing{0};
  std::thread reader([&] {
    while (!stop) {
      // The error_code overload reports trouble without throwing; an exception leaving the thread
      // function would end the program. A failed query counts as missing too.
      std::error_code ec;
      if (!std::filesystem::exists(target, ec)) ++missing;
    }
  });
  for (int i = 0; i < 100; ++i) l.SaveToFile(target.string());
  // The reader loops until this is set, so it has to come before the join, and the count is final
  // only after it.
  stop = true;
  reader.join();
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(test::TempDir::Read(target), "new\r\ncontent\r\n");
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".~tmp"));

  // When the new content cannot be written, the old file stays as it was and no temporary is left.
  const std::filesystem::path blocked = dir / "blocked.txt";
  dir.Write("blocked.txt", "keep\r\n");
  std::filesystem::create_directory(blocked.string() + ".~tmp");  // the temporary cannot be created
  EXPECT_THROW(l.SaveToFile(blocked.string()), EXdFileError);
  EXPECT_EQ(test::TempDir::Read(blocked), "keep\r\n");
}

}  // namespace
}  // namespace tidewell
