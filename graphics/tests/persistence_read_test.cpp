// Reading objects back from JSON: into existing objects and as new objects of the class the text names,
// every kind and container rule, the error messages, the hooks in their order, and write -> read -> write
// round trips.

#include <gtest/gtest.h>

#include <exception>
#include <thread>

#include "graphics/tests/persistence_classes.h"
#include "testsupport/comma_locale.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {
namespace {

using Reading = PersistenceTest;

// Returns the message of what f throws. The fixed text for no exception makes a missing error show
// up as a failed comparison.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

TEST_F(Reading, TheTypeMemberIsRequiredButNotChecked) {
  TMyShape s;
  // No class X is registered, yet the load succeeds: the object already exists, so its class does
  // not have to be found.
  Load(&s, R"({"$type":"X","Caption":"abc"})");
  EXPECT_EQ(s.Caption(), "abc");

  // The error comes before a property is set, which the unchanged caption confirms further down.
  EXPECT_EQ(ErrorOf([&] { Load(&s, R"({"caption":"def"})"); }), "\"$type\" property not found in Object descriptor.");
  EXPECT_EQ(ErrorOf([&] { Load(&s, "{}"); }), "\"$type\" property not found in Object descriptor.");
  EXPECT_EQ(s.Caption(), "abc");

  TVgPersistence::SetTypeNameMember("");
  Load(&s, R"({"caption":"def"})");
  EXPECT_EQ(s.Caption(), "def");
}

TEST_F(Reading, UnknownMembersAreSkippedWhole) {
  TMyShape s;
  // Skipping has to run to the matching end of a nested value. Stopping at the first closing brace
  // would leave the reader inside Zzz, and Caption would never be seen.
  Load(&s, R"({"$type":"TMyShape","Zzz":{"a":[1,{"b":2}],"c":null},"Caption":"x","More":[[],{}],"Last":"y"})");
  EXPECT_EQ(s.Caption(), "x");
}

TEST_F(Reading, ColoursFromRgbTextInEitherCase) {
  struct Row {
    const char* text;
    TVgColor32 value;
  };
  // The text is red, green, blue, while the value has red in its low byte: #563412 becomes
  // 0x123456. In #00FF the blue pair is missing, which gives green alone, 0x00FF00.
  const Row rows[] = {
      {"gcNull", 0xFFFFFFFF}, {"#FF0000", 0x0000FF}, {"#ff0000", 0x0000FF},
      {"#563412", 0x123456},  {"#aBcDeF", 0xEFCDAB}, {"#00FF", 0x00FF00},  // a missing pair counts 0
      {"red", 0x777777},      {"#GG0000", 0x777777},                       // no colour: the property keeps its value
  };
  for (const Row& r : rows) {
    TMyShape s;
    // A start value found in no valid row tells a property left alone from one set to 0.
    s.SetColor(0x777777);
    Load(&s, std::string(R"({"$type":"TMyShape","Color":")") + r.text + "\"}");
    EXPECT_EQ(s.Color(), r.value) << r.text;
  }
}

TEST_F(Reading, ScalarsOfEveryKind) {
  TAllKinds a;
  // Enumerations and sets are read as numbers: Kind 1 is tkSecond, and Styles 9 is bits 0 and 3.
  // Big is 2^53 + 1, which a reader going through double would turn into 9007199254740992.
  Load(&a, R"({"$type":"TAllKinds","IntValue":-5,"Flag":true,"Kind":1,"Styles":9,"Ratio":0.1,"Single":0.1,)"
           R"("Big":9007199254740993,"Text":"h\u00e9","Letter":"Q","When":1.5,"Extra":null,)"
           R"("ReadOnlyValue":99,"WriteOnlyValue":null,"Alpha":"gcNull"})");
  EXPECT_EQ(a.IntValue, -5);
  EXPECT_TRUE(a.Flag);
  EXPECT_EQ(a.Kind, tkSecond);
  EXPECT_EQ(a.Styles, 9);
  EXPECT_EQ(a.Ratio, 0.1);
  EXPECT_EQ(a.Single, 0.1f) << "the property's own precision";
  EXPECT_EQ(a.Big, 9007199254740993LL) << "the whole 64 bits";
  EXPECT_EQ(a.Text, "h\xC3\xA9");
  EXPECT_EQ(a.Letter, "Q");
  EXPECT_EQ(a.ReadOnlyValue, 7) << "a read-only property is read and dropped";
  EXPECT_EQ(a.Alpha, 0xFFFFFFFF);

  // Null leaves a scalar as it was; a getter-less property takes nothing but null.
  Load(&a, R"({"$type":"TAllKinds","IntValue":null,"Flag":null})");
  EXPECT_EQ(a.IntValue, -5);
  EXPECT_TRUE(a.Flag);
  // Written out instead of using EXPECT_THROW because the exception is examined: it has to say
  // that null was the token wanted.
  try {
    Load(&a, R"({"$type":"TAllKinds","WriteOnlyValue":3})");
    ADD_FAILURE() << "no exception";
  } catch (const TVgJSONReader::EInvalidStateException& e) {
    EXPECT_EQ(e.Expected(), TVgJSONReader::jstNull);
  }
}

TEST_F(Reading, EventsBindTheRootObjectsMethodByName) {
  TTestRoot root;
  TMyShape s;
  TVgPersistence::SetRootObject(&root);
  Load(&s, R"({"$type":"TMyShape","OnClick":"ButtonClick"})");
  ASSERT_TRUE(s.OnClick.Assigned());
  // Firing the event shows that it is bound to this very root object and to the right method,
  // beyond being merely assigned.
  s.OnClick(&s);
  EXPECT_EQ(root.Calls, std::vector<std::string>{"ButtonClick"});

  // An unknown name raises no error; it clears the binding made by the load before.
  Load(&s, R"({"$type":"TMyShape","OnClick":"NoSuchMethod"})");
  EXPECT_FALSE(s.OnClick.Assigned());
  // Method names are matched without regard to case.
  Load(&s, R"({"$type":"TMyShape","OnClick":"otherclick"})");
  EXPECT_TRUE(s.OnClick.Assigned());
  Load(&s, R"({"$type":"TMyShape","OnClick":null})");
  EXPECT_FALSE(s.OnClick.Assigned());

  // Without a root object only null is accepted.
  TVgPersistence::SetRootObject(nullptr);
  EXPECT_THROW(Load(&s, R"({"$type":"TMyShape","OnClick":"ButtonClick"})"), TVgJSONReader::EInvalidStateException);
}

TEST_F(Reading, AFontSizeInPixelsIsTurnedIntoPoints) {
  struct Row {
    const char* text;
    int size;
  };
  // Pixels become points by the factor 72 / 96: 12 gives 9 and 14 gives 10.5. In the last row
  // Style stands between the size and the flag, so the 12 is taken as points already.
  const Row rows[] = {
      {R"({"$type":"TFont","Size":12,"IsFMX":true})", 9},
      {R"({"$type":"TFont","Size":12,"IsFMX":false})", 12},
      {R"({"$type":"TFont","Size":12})", 12},
      {R"({"$type":"TFont","Size":14,"IsFMX":true,"Style":1})", 10},  // 10.5 rounds to even
      {R"({"$type":"TFont","Size":12,"Style":1,"IsFMX":true})", 12},  // only right after the size
  };
  for (const Row& r : rows) {
    TFont f;
    Load(&f, r.text);
    EXPECT_EQ(f.Size(), r.size) << r.text;
  }
}

TEST_F(Reading, StringListsSkipNullsAndEmpty) {
  TMyShape s;
  s.Lines()->Add("old");
  // The list is emptied first, so "old" is gone, and the null adds no line, not even an empty one.
  Load(&s, R"({"$type":"TMyShape","Lines":["a",null,"b"]})");
  ASSERT_EQ(s.Lines()->Count(), 2);
  EXPECT_EQ((*s.Lines())[0], "a");
  EXPECT_EQ((*s.Lines())[1], "b");
  Load(&s, R"({"$type":"TMyShape","Lines":[]})");
  EXPECT_EQ(s.Lines()->Count(), 0);
}

TEST_F(Reading, ObjectListsKeepTheirItemsForNullsAndEmptyForAnEmptyArray) {
  TAllKinds a;
  a.Shapes->Add(std::make_unique<TTestItem>());
  a.Pointers->Add(std::make_unique<TFont>());
  // Nulls alone do not clear an object list; the items present before the load stay.
  Load(&a, R"({"$type":"TAllKinds","Shapes":[null],"Pointers":[null,null]})");
  EXPECT_EQ(a.Shapes->Count(), 1);
  EXPECT_EQ(a.Pointers->Count(), 1);
  // The first real element is what drops the old items. The null in the middle leaves no gap, so
  // Shapes ends with two items.
  Load(&a, R"({"$type":"TAllKinds","Shapes":[{"$type":"TTestItem","Label":"n","Value":3},null,{"$type":"TTestItem"}],)"
           R"("Pointers":[{"$type":"TFont","Size":20},{"$type":"TCaseNames"}]})");
  ASSERT_EQ(a.Shapes->Count(), 2);
  EXPECT_EQ(a.Shapes->Item(0)->Label, "n");
  EXPECT_EQ(a.Shapes->Item(0)->Value, 3);
  ASSERT_EQ(a.Pointers->Count(), 2);
  EXPECT_EQ(dynamic_cast<TFont*>(a.Pointers->Items(0))->Size(), 20);
  EXPECT_NE(dynamic_cast<TCaseNames*>(a.Pointers->Items(1)), nullptr);
  Load(&a, R"({"$type":"TAllKinds","Shapes":[],"Pointers":[]})");
  EXPECT_EQ(a.Shapes->Count(), 0);
  EXPECT_EQ(a.Pointers->Count(), 0);
}

TEST_F(Reading, ScalarListsAndDictionaries) {
  TAllKinds a;
  a.Map->AddOrSetValue("old", std::make_unique<TTestItem>());
  // Each dictionary entry is an object whose one member name is the key. The null elements in the
  // three scalar lists add nothing, and 3 without a fraction is accepted as a double.
  Load(&a, R"({"$type":"TAllKinds","Numbers":[1,null,-2],"Values":[2.5,1E20,3],"Names":["x",null,""],)"
           R"("Map":[{"k":{"$type":"TTestItem","Value":4}},{"z":null}]})");
  EXPECT_EQ(a.Numbers->Items, (std::vector<int32_t>{1, -2}));
  EXPECT_EQ(a.Values->Items, (std::vector<double>{2.5, 1e20, 3}));
  EXPECT_EQ(a.Names->Items, (std::vector<std::string>{"x", ""}));
  ASSERT_EQ(a.Map->Count(), 1) << "emptied first; a null value is skipped";
  EXPECT_EQ(a.Map->Key(0), "k");
  EXPECT_EQ(static_cast<TTestItem*>(a.Map->Value(0))->Value, 4);
  EXPECT_EQ(ErrorOf([&] { Load(&a, R"({"$type":"TAllKinds","Map":[{"j":{"Value":5}}]})"); }),
            "\"$type\" property not found in Object descriptor.");
}

TEST_F(Reading, ComponentReferencesByTheRootObjectsComponentNames) {
  TTestRoot root;
  // Owned by root, which deletes it; a delete here would free it twice.
  auto* button = new TComponent(&root);
  button->SetName("Button1");
  TVgPersistence::SetRootObject(&root);
  TAllKinds a;
  Load(&a, R"({"$type":"TAllKinds","Buddy":"Button1"})");
  EXPECT_EQ(a.Buddy, button);
  // A name the root object does not know sets the reference to null instead of keeping the old
  // one.
  Load(&a, R"({"$type":"TAllKinds","Buddy":"Missing"})");
  EXPECT_EQ(a.Buddy, nullptr);
  a.Buddy = button;
  Load(&a, R"({"$type":"TAllKinds","Buddy":""})");
  EXPECT_EQ(a.Buddy, nullptr);
  // With a root object that is no component the name is dropped.
  TCaseNames notAComponent;
  // No component names can be looked up in this object, so the property is not written at all,
  // unlike the case above where a failed lookup writes null.
  TVgPersistence::SetRootObject(&notAComponent);
  a.Buddy = button;
  Load(&a, R"({"$type":"TAllKinds","Buddy":""})");
  EXPECT_EQ(a.Buddy, button);
}

TEST_F(Reading, ACollectionIsBuiltThroughTemporaryObjects) {
  TAllKinds a;
  a.Items->Add();
  a.Items->Add();
  a.Items->Add();
  // Reset after the three Add calls, which have raised the counter themselves.
  TTestItem::Constructed = 0;
  // The second element gives its class with the unit in front; both spellings have to lead to the
  // same class.
  Load(&a, R"({"$type":"TAllKinds","Items":[{"$type":"TTestItem","Label":"a","Value":1},)"
           R"({"$type":"Test.Units.TTestItem","Label":"b","Value":2}]})");
  ASSERT_EQ(a.Items->Count(), 2);
  auto* first = static_cast<TTestItem*>(a.Items->Items(0));
  EXPECT_EQ(first->Label, "a");
  EXPECT_EQ(static_cast<TTestItem*>(a.Items->Items(1))->Value, 2);
  // The items in the collection are its own, made by it, and not the temporary objects that were
  // read.
  EXPECT_EQ(first->Collection(), a.Items.get());
  EXPECT_EQ(TTestItem::Constructed, 4) << "two temporary objects and two items";
  // As with object lists, a null element leaves the collection alone; the empty array below clears
  // it.
  Load(&a, R"({"$type":"TAllKinds","Items":[null]})");
  EXPECT_EQ(a.Items->Count(), 2);
  Load(&a, R"({"$type":"TAllKinds","Items":[]})");
  EXPECT_EQ(a.Items->Count(), 0);
}

TEST_F(Reading, ClassNameErrors) {
  struct Row {
    const char* text;
    const char* message;
  };
  // Four different faults: a name not registered, a registered class that the list cannot hold, a
  // class that is refused even though Pointers takes mixed objects, and no class name at all.
  const Row rows[] = {
      {R"({"$type":"TAllKinds","Shapes":[{"$type":"TNoSuch"}]})", "Type \"TNoSuch\" not found"},
      {R"({"$type":"TAllKinds","Shapes":[{"$type":"TFont"}]})", "Type \"TFont\" does not inherit from TTestItem"},
      {R"({"$type":"TAllKinds","Pointers":[{"$type":"TList"}]})", "Type \"TList\" not supported"},
      {R"({"$type":"TAllKinds","Shapes":[{"Label":"x"}]})", "\"$type\" property not found in Object descriptor."},
  };
  for (const Row& r : rows) {
    // A new object per row, so a load broken off halfway cannot influence the next one.
    TAllKinds a;
    EXPECT_EQ(ErrorOf([&] { Load(&a, r.text); }), r.message) << r.text;
  }
}

TEST_F(Reading, IgnoredUnknownClassesDropTheirElements) {
  TVgPersistence::SetIgnoreUnknownClasses(true);
  TAllKinds a;
  // The TFont element is known but does not fit the list, and it is dropped just like the unknown
  // class. IntValue comes last to show that the reader is back in step after skipping nested
  // values.
  Load(&a, R"({"$type":"TAllKinds","Shapes":[{"$type":"TNoSuch","Label":{"deep":[1]}},)"
           R"({"$type":"TTestItem","Label":"kept"},{"$type":"TFont","Size":3}],"IntValue":8})");
  ASSERT_EQ(a.Shapes->Count(), 1);
  EXPECT_EQ(a.Shapes->Item(0)->Label, "kept");
  EXPECT_EQ(a.IntValue, 8);
}

TEST_F(Reading, PicturesFromHexText) {
  TAllKinds a;
  // Two hex digits make a byte, in either case: 01, ab, 00. The comparison needs a length of 3
  // because the last byte is zero.
  Load(&a, R"({"$type":"TAllKinds","Picture":"01ab00"})");
  EXPECT_EQ(a.Picture->Bytes, std::string("\x01\xAB\x00", 3));
  Load(&a, R"({"$type":"TAllKinds","Picture":"","IntValue":1})");
  EXPECT_EQ(a.Picture->Bytes.size(), 3u) << "an empty text leaves the picture";
  Load(&a, R"({"$type":"TAllKinds","Picture":null,"IntValue":2})");
  EXPECT_EQ(a.Picture->Bytes.size(), 3u);
  EXPECT_EQ(a.IntValue, 2);
}

TEST_F(Reading, ANilContainerPropertySkipsItsValue) {
  TAllKinds a;
  // The getter now returns null and the property has no setter, so the reader has no object to
  // fill. It has to pass over the array, or IntValue after it would be lost.
  a.Items.reset();
  a.Lines.reset();
  Load(&a, R"({"$type":"TAllKinds","Items":[{"$type":"TTestItem"}],"Lines":["x"],"IntValue":3})");
  EXPECT_EQ(a.IntValue, 3);
}

// Implements every hook and records what it is asked, in order.
class THooks : public TObject, public IVgObjectFactory, public IVgObjectReferenceResolver {
 public:
  std::vector<std::string> Log;
  TComponent Target;
  std::unique_ptr<TObject> CreateObject(const std::string& n, const TVgClassInfo* base) override {
    Log.push_back("factory " + n + " " + (base ? base->ClassName() : "-"));
    // Null means that the hook did not make the object, and the reader then creates it from the
    // registered class.
    return nullptr;
  }
  bool NeedsReference(const TVgClassInfo* c) override {
    Log.push_back("needs " + (c ? c->ClassName() : "-"));
    // Claims references for TComponent alone; for other classes the reader goes on in its normal
    // way.
    return c != nullptr && c->ClassName() == "TComponent";
  }
  std::string GetReference(TObject*) override { return "ref"; }
  TObject* FindReference(const std::string& id) override {
    Log.push_back("find " + id);
    // Answers whatever id is asked for, so the test checks the time of the lookup and not the
    // name.
    return &Target;
  }
  void FixOwner(TObject* item, TObject*) override { Log.push_back("fix " + item->ClassName()); }
};

// The resolver's own CreateObject is asked after the factory's (one class implements both here, so both
// calls reach the one method; a resolver-only object is checked below).
class TResolverOnly : public TObject, public IVgObjectReferenceResolver {
 public:
  std::vector<std::string> Log;
  std::unique_ptr<TObject> CreateObject(const std::string& n, const TVgClassInfo*) override {
    Log.push_back("resolver create " + n);
    if (n == "TTestItem") {
      auto item = std::make_unique<TTestItem>();
      // A mark that the text does not set, by which the test recognises an object made here.
      item->Label = "made";
      return item;
    }
    return nullptr;
  }
  bool NeedsReference(const TVgClassInfo*) override { return false; }
  std::string GetReference(TObject*) override { return {}; }
  TObject* FindReference(const std::string&) override { return nullptr; }
  void FixOwner(TObject*, TObject*) override { Log.push_back("fix"); }
};

TEST_F(Reading, HooksAreAskedInOrder) {
  THooks hooks;
  TVgPersistence::SetIOReference(&hooks);
  TAllKinds a;
  std::istringstream in(
      R"({"$type":"TAllKinds","Buddy":"B1","Shapes":[{"$type":"TTestItem"}],"Font":{"$type":"TFont"}})");
  // The reader is used directly because the entry point drops its references before a test could
  // look at them.
  TVgReader reader(in);
  reader.Read(&a);
  // Buddy asks for a reference and is put aside. The shape is offered to CreateObject twice, as
  // factory and as resolver, and both decline; then its owner is fixed. Font asks for a reference,
  // gets no, and is read in place.
  EXPECT_EQ(hooks.Log, (std::vector<std::string>{"needs TComponent", "factory TTestItem TTestItem",
                                                 "factory TTestItem TTestItem", "fix TTestItem", "needs TFont"}));
  EXPECT_EQ(a.Buddy, nullptr) << "references wait for SolveReferences";
  ASSERT_EQ(reader.References().size(), 1u);
  // The second step: the ids put aside while reading are looked up and written to their
  // properties. It comes after Read, when the objects of the text exist.
  reader.SolveReferences();
  EXPECT_EQ(a.Buddy, &hooks.Target);

  // The entry point drops its references.
  hooks.Log.clear();
  a.Buddy = nullptr;
  Load(&a, R"({"$type":"TAllKinds","Buddy":"B1"})");
  EXPECT_EQ(a.Buddy, nullptr);
  EXPECT_EQ(hooks.Log, std::vector<std::string>{"needs TComponent"});

  TResolverOnly resolver;
  // This object is no factory, so CreateObject is asked once here, in its role as resolver.
  TVgPersistence::SetIOReference(&resolver);
  Load(&a, R"({"$type":"TAllKinds","Shapes":[{"$type":"TTestItem","Value":6}]})");
  ASSERT_EQ(a.Shapes->Count(), 1);
  EXPECT_EQ(a.Shapes->Item(0)->Label, "made");
  // An object supplied by the hook is still filled from the text: Value comes from the JSON, while
  // Label keeps what the hook gave it.
  EXPECT_EQ(a.Shapes->Item(0)->Value, 6);
  EXPECT_EQ(resolver.Log, (std::vector<std::string>{"resolver create TTestItem", "fix"}));
}

TEST_F(Reading, FilterReadHookAndExclusion) {
  TFiltered f;
  Load(&f, R"({"$type":"TFiltered","Caption":"C2","Hidden":"H2"})");
  EXPECT_EQ(f.Caption, "C2");
  EXPECT_EQ(f.Hidden, "h");
  // The filter is asked about the refused property too; its value is then skipped.
  EXPECT_EQ(f.Asked, (std::vector<std::string>{"load Caption", "load Hidden"}));

  TMyShape s;
  // Excluded names are matched without regard to case: CAPTION shuts out Caption.
  TVgPersistence::SetExcludeProperties({"CAPTION"});
  Load(&s, R"({"$type":"TMyShape","Caption":"no","Color":"#010203"})");
  EXPECT_EQ(s.Caption(), "");
  EXPECT_EQ(s.Color(), 0x030201u);

  TVgPersistence::SetExcludeProperties({});
  std::vector<std::string> seen;
  TVgPersistence::SetOnCustomReadProperty(
      [&](TObject*, const std::string& name, TTypeKind, TVgJSONReader& r, bool& canRead) {
        seen.push_back(name);
        if (name == "Caption") {
          // Setting canRead to false tells the reader that the hook deals with the value. The hook
          // then has to take exactly that one value from r, or the reader would lose its place.
          // Color leaves the flag alone and is read as usual.
          canRead = false;
          s.SetCaption("hook:" + r.ReadString());
        }
      });
  Load(&s, R"({"$type":"TMyShape","Caption":"x","Color":"#000001"})");
  EXPECT_EQ(s.Caption(), "hook:x");
  EXPECT_EQ(s.Color(), 0x010000u);
  EXPECT_EQ(seen, (std::vector<std::string>{"Caption", "Color"}));
}

TEST_F(Reading, ReadNewObjectsAndArrays) {
  std::istringstream in(R"({"$type":"TMyShape","Caption":"made"})");
  TVgReader r(in);
  // The argument is the class the result has to descend from; the class actually created is the
  // one the text names.
  std::unique_ptr<TObject> o = r.Read(FindVgClass("TPersistent"));
  ASSERT_NE(dynamic_cast<TMyShape*>(o.get()), nullptr);
  EXPECT_EQ(static_cast<TMyShape*>(o.get())->Caption(), "made");

  std::istringstream arr(R"({"x":1,"items":[{"$type":"TCaseNames"},null,{"$type":"TFont","Size":12}],"y":[2]})");
  TVgReader r2(arr);
  // Passes over the member x to find the array. The null leaves no empty slot, so the font is at
  // index 1.
  TVgObjectArray items = r2.ReadArray("items");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->ClassName(), "TFont");
  EXPECT_EQ(static_cast<TFont*>(items[1].get())->Size(), 12);
  EXPECT_NO_THROW(r2.JSONReader().ReadEndObject()) << "the closing brace is left for the caller";
}

TEST_F(Reading, EntryPointsReadFromTheStartAndFiles) {
  TMyShape s;
  std::istringstream in(R"({"$type":"TMyShape","Caption":"from start"})");
  // Leaves the stream at its end, where a load that did not go back to the start would find no
  // text.
  in.seekg(0, std::ios::end);
  TVgPersistence::LoadSettingsFromStream(&s, in);
  EXPECT_EQ(s.Caption(), "from start");

  TempDir dir;
  const auto file = dir.Write("s.json", R"({"$type":"TMyShape","Caption":"file"})");
  TVgPersistence::LoadSettingsFromFile(&s, file);
  EXPECT_EQ(s.Caption(), "file");
  EXPECT_THROW(TVgPersistence::LoadSettingsFromFile(&s, dir / "missing.json"), EVgFileError);
}

// A long file with a fault in it: the error names the file and the line and column (in characters) where
// reading stopped, beside the reader's own text, which stays reachable as the nested error.
TEST_F(Reading, AFileThatDoesNotReadNamesTheFileLineAndColumn) {
  // In the first row the second text stands without its comma at column 22, counting the two-byte
  // letter before it as one; counted in bytes it would be 23. CR LF, a lone CR and a lone LF each
  // end one line.
  const struct {
    const char* name;
    std::string text;
    std::string reason;
    size_t line, column;
  } rows[] = {
      // A missing comma in a string list, after a two-byte character on the same line.
      {"lines.json",
       "{\n  \"$type\": \"TMyShape\",\n  \"Caption\": \"K\xC3\xA4se\",\n  \"Lines\": [\"\xC3\xA4\", \"b\" \"c\"]\n}\n",
       "Unterminated array", 4, 22},
      // CR LF line ends; a missing comma between members.
      {"crlf.json", "{\r\n\"$type\":\"TMyShape\",\r\n\"Caption\":\"\xC3\xA4\xC3\xB6\xC3\xBC\" \"Lines\":[]}",
       "Unterminated object", 3, 17},
      // CR line ends; the file ends inside a keyword.
      {"cr.json", "{\r\"$type\":\"TMyShape\",\r\"OnClick\":nul", "End of JSON input reached.", 3, 14},
      // A text where a number belongs: where that value begins.
      {"font.json", "{\"$type\":\"TMyShape\",\n \"Font\": {\"$type\":\"TFont\",\n  \"Size\": \"big\"}}",
       "'big' is not a valid floating point value", 3, 11},
      {"empty.json", "", "Object or array expected as top-level value", 1, 1},
  };
  TempDir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir.Write(r.name, r.text);
    TMyShape s;
    try {
      TVgPersistence::LoadSettingsFromFile(&s, file);
      ADD_FAILURE() << "loaded";
    } catch (const EVgFileReadError& e) {
      EXPECT_EQ(std::string(e.what()), "JSON file \"" + file.string() + "\", line " + std::to_string(r.line) +
                                           ", column " + std::to_string(r.column) + ": " + r.reason);
      EXPECT_EQ(e.FileName(), file);
      EXPECT_EQ(e.Line(), r.line);
      EXPECT_EQ(e.Column(), r.column);
      EXPECT_EQ(e.Reason(), r.reason);
      // The outer exception carries the place, the nested one the bare reason.
      EXPECT_EQ(ErrorOf([&] { std::rethrow_if_nested(e); }), r.reason);
    }
  }
  // The nested error keeps its class for a caller that tells them apart.
  TMyShape s;
  EXPECT_THROW(
      {
        try {
          TVgPersistence::LoadSettingsFromFile(&s, dir / "lines.json");
        } catch (const EVgFileReadError& e) {
          // Throws the reader's own exception again. If none were nested, nothing would be thrown
          // and the expectation would fail.
          std::rethrow_if_nested(e);
        }
      },
      TVgJSONReader::EUnterminatedArray);
  // What read before the fault stays read; a stream has no file to name and keeps the reader's text alone.
  EXPECT_EQ(s.Caption(), "K\xC3\xA4se");
  EXPECT_EQ(ErrorOf([&] { Load(&s, "{\"$type\":\"TMyShape\" \"Caption\":\"x\"}"); }), "Unterminated object");
}

TEST_F(Reading, LoadsOnTwoThreadsWithTheirOwnSettings) {
  // One thread loads text without class names with its own settings, the other with the process-wide
  // ones; neither sees the other's settings.
  TVgPersistenceSettings bare = TVgPersistence::Settings();
  bare.TypeNameMember.clear();
  // Atomic because both threads may count a failure.
  std::atomic<int> failures{0};
  std::thread other([&] {
    for (int i = 0; i < 300; ++i) {
      TMyShape s;
      std::istringstream in(R"({"Caption":"bare"})");
      try {
        TVgPersistence::LoadSettingsFromStream(&s, in, bare);
        if (s.Caption() != "bare") ++failures;
      } catch (...) {
        ++failures;
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    TMyShape s;
    Load(&s, R"({"$type":"TMyShape","Caption":"typed"})");
    if (s.Caption() != "typed") ++failures;
  }
  // The count is final only after the other thread has ended.
  other.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(TVgPersistence::TypeNameMember(), "$type");
}

TEST_F(Reading, NumbersUnderACommaLocale) {
  ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no German locale on this machine";
  TAllKinds a;
  // A number parser that follows the locale would stop at the dot and give 2 instead of 2.5.
  Load(&a, R"({"$type":"TAllKinds","Ratio":2.5,"Values":[0.25]})");
  EXPECT_EQ(a.Ratio, 2.5);
  EXPECT_EQ(a.Values->Items, std::vector<double>{0.25});
}

// --- round trips ---

void Fill(TAllKinds& a, TTestRoot& root) {
  a.IntValue = -42;
  a.Color = 0x00FF00;
  a.Alpha = 0xFFFFFFFF;
  a.Flag = true;
  a.Kind = tkThird;
  a.Styles = 5;
  a.Ratio = 0.1;
  a.Single = 1.25f;
  a.When = 46000.25;
  a.Big = -9007199254740993LL;
  a.Text = "tab\t \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\"";
  a.Letter = "Z";
  // The event keeps a pointer to root, so root has to live at least as long as the event is used.
  a.OnClick = TNotifyEvent{FindVgClass("TTestRoot")->FindMethod("OtherClick"), &root, {}};
  a.Buddy = root.FindComponent("Buddy1");
  a.Font->SetStyle(3);
  a.Font->SetName("DejaVu Sans");
  a.Font->SetColor(0xABCDEF);
  a.Font->SetSize(11);
  a.Lines->Add("one");
  a.Lines->Add("");
  for (int i = 0; i < 3; ++i) {
    auto* item = static_cast<TTestItem*>(a.Items->Add());
    item->Label = "i" + std::to_string(i);
    item->Value = i * 10;
  }
  a.Numbers->Items = {1, -2, 2147483647};
  a.Values->Items = {2.5, 1e20, -0.0, 1.5e-10};
  a.Names->Items = {"x", "", "y"};
  auto shape = std::make_unique<TTestItem>();
  shape->Label = "s";
  a.Shapes->Add(std::move(shape));
  auto m = std::make_unique<TTestItem>();
  m->Value = 9;
  a.Map->AddOrSetValue("k", std::move(m));
  // Added after k though it sorts before it, so a load that upset the order of the entries could
  // show in the text.
  a.Map->AddOrSetValue("a", std::make_unique<TTestItem>());
  a.Pointers->Add(std::make_unique<TCaseNames>());
  a.Picture->Bytes = std::string("\x89PNG\x00\xFF", 6);
  a.Shape->SetCaption("inner");
  a.Shape->Lines()->Add("l");
}

TEST_F(Reading, RoundTripsGiveIdenticalText) {
  TTestRoot root;
  (new TComponent(&root))->SetName("Buddy1");
  TVgPersistence::SetRootObject(&root);

  TAllKinds a;
  Fill(a, root);
  const std::string first = Save(&a);
  TAllKinds b;
  Load(&b, first);
  // Comparing texts checks the saved properties at once, without naming them one by one.
  EXPECT_EQ(Save(&b), first);
  // The text holds just a name, so this checks separately that it led back to the same component.
  EXPECT_EQ(b.Buddy, root.FindComponent("Buddy1"));
  EXPECT_EQ(b.Map->Count(), 2);

  TAllKinds fresh;
  // A new object brings the other extreme: null events and references, and empty lists, which have
  // to survive the trip as well.
  const std::string defaults = Save(&fresh);
  TAllKinds c;
  Load(&c, defaults);
  EXPECT_EQ(Save(&c), defaults);

  TMyShape s;
  s.SetCaption("Box");
  // No ordinary colour: it is saved as gcNull and has to come back as the same 32 bits.
  s.SetColor(0xFFFFFFFF);
  const std::string shapeText = Save(&s);
  TMyShape t;
  Load(&t, shapeText);
  EXPECT_EQ(Save(&t), shapeText);

  // Without class names too, where every item's class is known without its name (a list of TObject is not).
  TVgPersistence::SetTypeNameMember("");
  a.Pointers->Clear();
  const std::string bare = Save(&a);
  TAllKinds d;
  Load(&d, bare);
  EXPECT_EQ(Save(&d), bare);
}

}  // namespace
}  // namespace tidewell::test
