// The class registry and the published-property facility: classes found by name, properties and methods
// with their kinds and type names, class tests by registered name, and the framework classes.

#include <gtest/gtest.h>

#include "graphics/json/vg_errors.h"
#include "graphics/tests/persistence_classes.h"

namespace tidewell::test {
namespace {

using Registry = PersistenceTest;

// Each class has a single descriptor, so the test compares pointers: the plain name, the qualified
// name and a live object's ClassType must all lead to the same address. A failed lookup gives null
// instead of throwing.
TEST_F(Registry, ClassesAreFoundByPlainOrQualifiedNameAndKnowTheirParents) {
  const TVgClassInfo* font = FindVgClass("TFont");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FindVgClass("Vcl.Graphics.TFont"), font);
  EXPECT_EQ(font->QualifiedClassName(), "Vcl.Graphics.TFont");
  EXPECT_EQ(font->ClassParent()->ClassName(), "TPersistent");
  // The dot here is inside the angle brackets and belongs to the element type, so it must not be
  // taken for the end of a unit prefix.
  EXPECT_EQ(FindVgClass("TList<System.string>"), TGenericList<std::string>::StaticClassInfo);
  EXPECT_EQ(FindVgClass("TNoSuchClass"), nullptr);
  EXPECT_EQ(FindVgClass("tfont"), nullptr) << "class names are exact";

  TFont f;
  EXPECT_EQ(f.ClassType(), font);
  EXPECT_EQ(f.ClassName(), "TFont");
  EXPECT_TRUE(f.InheritsFrom(FindVgClass("TPersistent")));
  EXPECT_FALSE(f.InheritsFrom(FindVgClass("TComponent")));
}

TEST_F(Registry, RegisteringANameTwiceIsHarmlessButNotForAnotherClass) {
  // The count taken beforehand shows that the chained String("Extra") call on the second
  // registration adds nothing to a class already known.
  const size_t before = FindVgClass("TMyShape")->Properties().size();
  RegisterVgClass<TMyShape>("TMyShape", "TPersistent").String("Extra", nullptr, nullptr);
  EXPECT_EQ(FindVgClass("TMyShape")->Properties().size(), before);
  // The name is bound to its C++ type: TMyShape is accepted again, but another type under that
  // name throws. An unknown parent name throws as well, so a parent has to be registered before
  // its descendants.
  EXPECT_THROW(RegisterVgClass<TCaseNames>("TMyShape", "TPersistent"), EVgException);
  EXPECT_THROW(RegisterVgClass<TCaseNames>("TOrphan", "TNoParent"), EVgException);
}

TEST_F(Registry, PropertiesAreSortedWithoutRegardToCaseAndFoundThatWay) {
  std::vector<std::string> names;
  for (const TVgPropInfo* p : FindVgClass("TCaseNames")->Properties()) names.push_back(p->Name);
  // A plain byte comparison would put "Beta" first, since capital letters sort before small ones.
  // The order matters beyond lookup because saved members come out in it.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "gamma"}));

  const TVgClassInfo* shape = FindVgClass("TMyShape");
  EXPECT_EQ(shape->FindProperty("caption"), shape->FindProperty("Caption"));
  EXPECT_NE(shape->FindProperty("CAPTION"), nullptr);
  // A name one letter short finds nothing, so only the case is relaxed, not the length.
  EXPECT_EQ(shape->FindProperty("Captio"), nullptr);

  // Inherited properties join the descendant's sorted list.
  names.clear();
  for (const TVgPropInfo* p : FindVgClass("TTestRoot")->Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag"}));
}

TEST_F(Registry, PropertiesCarryKindTypeNameEnumerationsAndAccessors) {
  const TVgClassInfo* all = FindVgClass("TAllKinds");
  // One expected property per row. The two flags tell whether the property can be read and
  // written, and the loop compares them negated with IsWriteOnly and IsReadOnly.
  struct Row {
    const char* name;
    TTypeKind kind;
    const char* type;
    bool getter, setter;
  };
  const Row rows[] = {
      {"IntValue", tkInteger, "Integer", true, true},
      {"Color", tkInteger, "TColor", true, true},
      {"Alpha", tkInteger, "TAlphaColor", true, true},
      {"Flag", tkEnumeration, "Boolean", true, true},
      {"Kind", tkEnumeration, "TTestKind", true, true},
      {"Styles", tkSet, "TFontStyles", true, true},
      {"Ratio", tkFloat, "Double", true, true},
      {"When", tkFloat, "TDateTime", true, true},
      {"Big", tkInt64, "Int64", true, true},
      {"Text", tkUString, "string", true, true},
      {"Letter", tkWChar, "Char", true, true},
      {"OnClick", tkMethod, "TNotifyEvent", true, true},
      {"Font", tkClass, "TFont", true, false},
      {"ReadOnlyValue", tkInteger, "Integer", true, false},
      {"WriteOnlyValue", tkInteger, "Integer", false, true},
      {"Extra", tkVariant, "Variant", true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TVgPropInfo* p = all->FindProperty(r.name);
    // The assertion ends the whole test when a property is missing, because the calls below need a
    // real descriptor.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TVgPersistence::GetPropInfoType(p), r.kind);
    EXPECT_EQ(TVgPersistence::GetPropInfoTypeName(p), r.type);
    EXPECT_EQ(TVgPersistence::IsWriteOnly(p), !r.getter);
    EXPECT_EQ(TVgPersistence::IsReadOnly(p), !r.setter);
  }
  EXPECT_EQ(TVgPersistence::GetPropInfoDataTypeInfo(all->FindProperty("Flag")), "Boolean");
  EXPECT_EQ(TVgPersistence::GetPropInfoDataTypeInfo(all->FindProperty("Kind")), "TTestKind");
  EXPECT_EQ(TVgPersistence::GetPropInfoDataTypeInfoClassType(all->FindProperty("Font")), FindVgClass("TFont"));
  EXPECT_EQ(TVgPersistence::GetEnumName(all->FindProperty("Kind"), 2), "tkThird");
  // The last member, tkThird, has ordinal 2, so 3 is just past the end and yields an empty name
  // instead of an error.
  EXPECT_EQ(TVgPersistence::GetEnumName(all->FindProperty("Kind"), 3), "");

  // Both calls fill the same list. The count of 4 therefore shows that the second call neither
  // added names nor cleared those of the first.
  TStringList values;
  TVgPersistence::GetEnumValues(values, all->FindProperty("Styles"));
  TVgPersistence::GetEnumValues(values, all->FindProperty("IntValue"));  // no enumeration: nothing
  ASSERT_EQ(values.Count(), 4);
  EXPECT_EQ(values[0], "fsBold");
  EXPECT_EQ(values[3], "fsStrikeOut");

  // Accessors go through the object's own setters: the font's size moves its height.
  const TVgPropInfo* size = FindVgClass("TFont")->FindProperty("Size");
  TFont f;
  // Height is minus four thirds of the size, so 12 gives -16, just as the default 9 gives -12.
  // Storing the ordinal straight into a field would leave the old height behind.
  size->SetOrd(f, 12);
  EXPECT_EQ(f.Size(), 12);
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(size->GetOrd(f), 12);
  // A colour is the 32-bit pattern, no colour -1.
  TAllKinds a;
  // All 32 bits set read as a signed number are -1. Widening the value without its sign would give
  // 4294967295 instead.
  a.Color = 0xFFFFFFFF;
  EXPECT_EQ(all->FindProperty("Color")->GetOrd(a), -1);
}

TEST_F(Registry, PublishedMethodsAreFoundByNameAndBoundEventsCallThem) {
  const TVgClassInfo* root = FindVgClass("TTestRoot");
  // The lookup ignores case, but the descriptor keeps the registered spelling, which is the one a
  // saved event shows.
  const TVgMethodInfo* click = root->FindMethod("buttonclick");
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->Name, "ButtonClick");
  EXPECT_EQ(root->FindMethodByCode(click), click);
  EXPECT_EQ(root->FindMethod("Missing"), nullptr);
  // The search covers a class and what it inherits, not its descendants: ButtonClick is published
  // by TTestRoot and stays unknown to TComponent.
  EXPECT_EQ(FindVgClass("TComponent")->FindMethod("ButtonClick"), nullptr);

  TTestRoot r;
  // An event holds a published method with its target object, or else a free callable in the third
  // place. Here the first two are set, so the call reaches ButtonClick on r, with a null sender.
  TNotifyEvent e{click, &r, {}};
  EXPECT_TRUE(e.Assigned());
  e(nullptr);
  EXPECT_EQ(r.Calls, std::vector<std::string>{"ButtonClick"});
  EXPECT_FALSE(TNotifyEvent{}.Assigned());
}

TEST_F(Registry, ClassTestsGoByRegisteredNameThroughTheAncestors) {
  auto c = [](const char* n) { return FindVgClass(n); };
  EXPECT_TRUE(TVgPersistence::IsComponent(c("TTestRoot")));
  EXPECT_FALSE(TVgPersistence::IsComponent(c("TMyShape")));
  EXPECT_TRUE(TVgPersistence::IsCollection(c("TCollection")));
  EXPECT_TRUE(TVgPersistence::IsStrings(c("TStringList")));
  EXPECT_TRUE(TVgPersistence::IsList(c("TList")));
  EXPECT_FALSE(TVgPersistence::IsList(c("TList<System.string>"))) << "a generic list is no TList";
  EXPECT_TRUE(TVgPersistence::IsBitmap(c("TTestPicture")));
  EXPECT_FALSE(TVgPersistence::IsBitmap(c("TFont")));
  EXPECT_FALSE(TVgPersistence::IsControl(c("TTestRoot")));
  // One match among the given names is enough, so the unknown "TNothing" does no harm. Unlike
  // property names, these class names are compared with their case.
  EXPECT_TRUE(TVgPersistence::IsDescendingClass(c("TTestItem"), {"TNothing", "TCollectionItem"}));
  EXPECT_FALSE(TVgPersistence::IsDescendingClass(c("TTestItem"), {"tcollectionitem"}));

  // Generic lists by name prefix, the element type anywhere in the name in lower case.
  EXPECT_TRUE(TVgPersistence::IsGenericList(c("TList<System.string>"), "String"));
  EXPECT_FALSE(TVgPersistence::IsGenericList(c("TList<System.Integer>"), "String"));
  EXPECT_TRUE(TVgPersistence::IsGenericList(c("TObjectList<Test.Units.TTestItem>")));
  // A dictionary is no generic list although both hold elements; the part of the name before the
  // bracket decides.
  EXPECT_FALSE(TVgPersistence::IsGenericList(c("TObjectDictionary<System.string,TTestItem>")));
  EXPECT_TRUE(TVgPersistence::IsGenericDictionary(c("TObjectDictionary<System.string,TTestItem>")));
  EXPECT_EQ(TVgPersistence::GetGenericListType(c("TObjectList<Test.Units.TTestItem>")), c("TTestItem"));
  // A string is not a registered class, so the element type falls back to TObject. For TTestItem
  // the qualified name inside the brackets is resolved to its own descriptor.
  EXPECT_EQ(TVgPersistence::GetGenericListType(c("TList<System.string>")), c("TObject"));
  // The value type is the second parameter, the one after the comma; the key type is passed over.
  EXPECT_EQ(TVgPersistence::GetGenericDictionaryValueType(c("TObjectDictionary<System.string,TTestItem>")),
            c("TTestItem"));

  // Type-name tests compare whole names exactly.
  EXPECT_TRUE(TVgPersistence::IsColor("TColor"));
  EXPECT_TRUE(TVgPersistence::IsColor("TAlphaColor"));
  EXPECT_TRUE(TVgPersistence::IsColor("TGraphicsColor"));
  EXPECT_FALSE(TVgPersistence::IsColor("TColorRef"));
  EXPECT_FALSE(TVgPersistence::IsColor("tcolor"));
  EXPECT_TRUE(TVgPersistence::IsStrokeKind("TVgGraphicsStrokeKind"));
  EXPECT_TRUE(TVgPersistence::IsFillKind("TVgGraphicsFillKind"));
  EXPECT_TRUE(TVgPersistence::IsDate("TDate"));
  EXPECT_FALSE(TVgPersistence::IsDate("TDateTime"));
  EXPECT_TRUE(TVgPersistence::IsDateTime("TDateTime"));
  EXPECT_TRUE(TVgPersistence::IsTime("TTime"));
}

TEST_F(Registry, ObjectsAreCreatedThroughTheirOwnConstructor) {
  // The counter is static and shared by all items in the process, so it is set to zero first. The
  // later value of 1 then shows that the constructor ran exactly once.
  TTestItem::Constructed = 0;
  // The second argument is the class the result must descend from; null, as for the item below,
  // skips that check.
  auto shape = TVgPersistence::CreateObject("TMyShape", FindVgClass("TPersistent"));
  auto* s = dynamic_cast<TMyShape*>(shape.get());
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->Font(), nullptr) << "owned sub-objects exist";
  EXPECT_EQ(s->Font()->Size(), 9);
  auto item = TVgPersistence::CreateObject("Test.Units.TTestItem", nullptr);
  EXPECT_EQ(TTestItem::Constructed, 1);
  EXPECT_EQ(dynamic_cast<TTestItem*>(item.get())->Collection(), nullptr);
  auto root = TVgPersistence::CreateObject("TTestRoot", FindVgClass("TComponent"));
  EXPECT_EQ(dynamic_cast<TComponent*>(root.get())->Owner(), nullptr);

  struct Case {
    const char* name;
    const char* base;
    const char* message;
  };
  // The cases are an unknown name, a known class outside the required base, and known classes that
  // cannot be created. The last kind is told apart by "not supported" instead of "not found".
  const Case errors[] = {
      {"TNoSuch", nullptr, "Type \"TNoSuch\" not found"},
      {"TMyShape", "TComponent", "Type \"TMyShape\" does not inherit from TComponent"},
      {"TList", nullptr, "Type \"TList\" not supported"},
      {"TStrings", nullptr, "Type \"TStrings\" not supported"},  // abstract: no constructor
  };
  for (const Case& e : errors) {
    SCOPED_TRACE(e.name);
    try {
      // The final false asks for an exception on failure. With true, the same unknown name and the
      // same wrong base give null, as the last two checks show.
      TVgPersistence::CreateObject(e.name, e.base ? FindVgClass(e.base) : nullptr, false);
      ADD_FAILURE() << "no exception";
    } catch (const EVgReaderException& x) {
      EXPECT_STREQ(x.what(), e.message);
    }
  }
  EXPECT_EQ(TVgPersistence::CreateObject("TNoSuch", nullptr, true), nullptr);
  EXPECT_EQ(TVgPersistence::CreateObject("TMyShape", FindVgClass("TComponent"), true), nullptr);
}

TEST_F(Registry, ComponentsOwnFindAndNotify) {
  auto root = std::make_unique<TTestRoot>();
  // The constructor enters the new component in its owner's list, which is why plain pointers are
  // used here and the count is 2 without a separate insert.
  auto* a = new TComponent(root.get());
  a->SetName("Button1");
  auto* b = new TTestRoot(root.get());
  b->SetName("Panel");
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->FindComponent("button1"), a);
  // Unnamed components are ordinary, so an empty name must not match one of them.
  EXPECT_EQ(root->FindComponent(""), nullptr);
  EXPECT_EQ(a->Owner(), root.get());

  // A component that asked hears of the other's destruction.
  struct Watcher : TComponent {
    TComponent* Seen = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      if (op == opRemove) Seen = c;
    }
  } watcher;
  // The watcher neither owns the component nor is owned by it, so it has to ask for the notice
  // explicitly.
  watcher.FreeNotification(a);
  delete a;
  // Only the address is compared, as the object is already gone. Its destructor has also taken it
  // out of the owner's list, which drops from 2 to 1.
  EXPECT_EQ(watcher.Seen, a);
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->FindComponent("Button1"), nullptr);
}

TEST_F(Registry, AssignCopiesFromTheSameClassOnly) {
  TMyShape a, b;
  a.SetCaption("Box");
  a.Font()->SetSize(14);
  a.Lines()->Add("x");
  b.Assign(a);
  EXPECT_EQ(b.Caption(), "Box");
  EXPECT_EQ(b.Font()->Size(), 14);
  ASSERT_EQ(b.Lines()->Count(), 1);
  EXPECT_NE(b.Font(), a.Font()) << "owned objects are copied into, not shared";

  // Another class: the framework's assignment error, and nothing changes.
  TCaseNames other;
  // A caption set before the failing call makes a partial assignment visible: it must still read
  // "kept" afterwards.
  b.SetCaption("kept");
  try {
    b.Assign(other);
    ADD_FAILURE() << "no error";
  } catch (const EVgConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TCaseNames to a TMyShape");
  }
  EXPECT_EQ(b.Caption(), "kept");

  int changes = 0;
  TFont f;
  f.OnChange = [&](TObject*) { ++changes; };
  // A new font already has size 9, so the setter sees no difference and stays quiet. Only the step
  // to 10 raises the count to 1.
  f.SetSize(9);  // unchanged: no notification
  f.SetSize(10);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace tidewell::test
