// Writing objects as JSON through their published properties: the exact layout, the value of each kind,
// the container rules, exclusion and hooks, and the entry points' settings, streams and files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphics/tests/persistence_classes.h"
#include "testsupport/comma_locale.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {
namespace {

using Writing = PersistenceTest;

// A class named like a string list that is no string list holder.
class TFake : public TObject {
  TW_VG_CLASS()
};

// Members follow the case-insensitive property order, except that IsFMX stands directly after
// Size, with which it comes and goes. The file test compares against this same text, so both tests
// must give the shape the same values.
const char kShapeText[] =
    R"({"$type":"TMyShape","Caption":"Box","Color":"#FF0000","Font":{"$type":"TFont","Color":"#000000",)"
    R"("Height":-12,"Name":"Segoe UI","Size":9,"IsFMX":false,"Style":0},"Lines":["a","b"],"OnClick":null})";

TEST_F(Writing, TheShapeExampleByteForByte) {
  TMyShape s;
  s.SetCaption("Box");
  // Red is the lowest byte of a colour value, so 0x0000FF is written "#FF0000".
  s.SetColor(0x0000FF);
  s.Lines()->Add("a");
  s.Lines()->Add("b");
  EXPECT_EQ(Save(&s), kShapeText);
}

TEST_F(Writing, WithoutTypeMemberNoClassNamesAreWritten) {
  // An empty member name switches class names off altogether. The setting is process-wide, so the
  // later call with "$type" brings them back for the same object.
  TVgPersistence::SetTypeNameMember("");
  TPersistent bare;
  EXPECT_EQ(Save(&bare), "{}");
  TCaseNames c;
  EXPECT_EQ(Save(&c), R"({"alpha":1,"Beta":2,"gamma":3})");
  TVgPersistence::SetTypeNameMember("$type");
  EXPECT_EQ(Save(&c), R"({"$type":"TCaseNames","alpha":1,"Beta":2,"gamma":3})");
}

TEST_F(Writing, ColoursAreRgbTextWithRedFirstOrGcNull) {
  struct Row {
    TVgColor32 value;
    const char* text;
  };
  // The three low bytes are written in reverse: 0x123456 has red 56, green 34 and blue 12 and
  // becomes "#563412". The value with all bits set must be recognised before the high byte is
  // dropped, or it would come out as white.
  const Row rows[] = {
      {0xFFFFFFFF, "gcNull"},  {0x0000FF, "#FF0000"},   {0x123456, "#563412"},
      {0, "#000000"},          {0xFF000005, "#FFFFFF"},  // the system window colour, resolved
      {0xFF000008, "#000000"},                           // the system window text colour
      {0x7F00FF00, "#00FF00"},                           // higher bits dropped
  };
  TVgPersistence::SetTypeNameMember("");
  // Excluding the other four properties of the shape leaves the colour as the single member to
  // compare.
  TVgPersistence::SetExcludeProperties({"Font", "Lines", "OnClick", "Caption"});
  for (const Row& r : rows) {
    TMyShape s;
    s.SetColor(r.value);
    EXPECT_EQ(Save(&s), std::string(R"({"Color":")") + r.text + "\"}") << std::hex << r.value;
  }
}

TEST_F(Writing, ExcludedNamesGoForEveryClassWithoutRegardToCase) {
  TMyShape s;
  TVgPersistence::SetExcludeProperties({"caption", "name", "Lines", "OnClick", "Color"});
  // The list also reaches nested objects: "name" removes the font's Name, and "Color" removes both
  // the shape's colour and the font's.
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","Font":{"$type":"TFont","Height":-12,"Size":9,"IsFMX":false,"Style":0}})");
}

TEST_F(Writing, APropertyFilterAloneDecides) {
  TFiltered f;
  TVgPersistence::SetExcludeProperties({"Caption"});
  EXPECT_EQ(Save(&f), R"({"$type":"TFiltered","Caption":"c"})");
  // The class's own filter replaces the exclusion list instead of adding to it. Caption is written
  // although excluded, and Hidden is asked about and refused.
  EXPECT_EQ(f.Asked, (std::vector<std::string>{"save Caption", "save Hidden"}));
}

TEST_F(Writing, AWriteHookCanDropAPropertyOrWriteItsOwnMember) {
  TMyShape s;
  s.SetCaption("Box");
  std::vector<std::string> seen;
  // The hook runs before a property is written and can write to the same JSON writer. Having
  // written a member of its own, it must clear canWrite, or the property would follow as well.
  TVgPersistence::SetOnCustomWriteProperty(
      [&](TObject* o, const std::string& name, TTypeKind kind, TVgJSONWriter& w, bool& canWrite) {
        seen.push_back(o->ClassName() + "." + name + ":" + std::to_string(kind));
        if (name == "Font" || name == "Lines" || name == "OnClick" || name == "Color") canWrite = false;
        if (name == "Caption") {
          w.WriteName("Title");
          w.WriteString("mine");
          canWrite = false;
        }
      });
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","Title":"mine"})");
  // The number after the colon is the ordinal of the kind: 18 for a string, 1 for an integer, 7
  // for a class and 8 for a method.
  EXPECT_EQ(seen, (std::vector<std::string>{"TMyShape.Caption:18", "TMyShape.Color:1", "TMyShape.Font:7",
                                            "TMyShape.Lines:7", "TMyShape.OnClick:8"}));
  // The process-wide hooks can be read back, so that a second one can wrap the first.
  const TVgWriterCustomWritePropertyEvent first = TVgPersistence::OnCustomWriteProperty();
  ASSERT_TRUE(first);
  int wrapped = 0;
  TVgPersistence::SetOnCustomWriteProperty(
      [&](TObject* o, const std::string& name, TTypeKind kind, TVgJSONWriter& w, bool& canWrite) {
        ++wrapped;
        first(o, name, kind, w, canWrite);
      });
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","Title":"mine"})");
  // The shape has five properties and the hook is called once for each, including those it drops.
  EXPECT_EQ(wrapped, 5);
  EXPECT_FALSE(TVgPersistence::OnCustomReadProperty());
  TVgPersistence::SetOnCustomReadProperty([](TObject*, const std::string&, TTypeKind, TVgJSONReader&, bool&) {});
  EXPECT_TRUE(TVgPersistence::OnCustomReadProperty());
}

TEST_F(Writing, EventsAreTheNameOfTheRootObjectsPublishedMethod) {
  TTestRoot root;
  TTestRoot other;
  TMyShape s;
  TVgPersistence::SetExcludeProperties({"Caption", "Color", "Font", "Lines"});
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","OnClick":null})");
  // The method is bound to another object than the later root. It is still written by name, since
  // the name is looked up among the root's published methods and the target is not compared.
  s.OnClick = TNotifyEvent{FindVgClass("TTestRoot")->FindMethod("OtherClick"), &other, {}};
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","OnClick":null})") << "no root object";
  TVgPersistence::SetRootObject(&root);
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","OnClick":"OtherClick"})");
  // This event is assigned but has no method descriptor, so there is no name to write. The empty
  // string keeps it apart from an unassigned event, which is null.
  s.OnClick = TNotifyEvent{nullptr, nullptr, [](TObject*) {}};
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","OnClick":""})") << "a handler that is no published method";
  s.OnClick = TNotifyEvent{};
  EXPECT_EQ(Save(&s), R"({"$type":"TMyShape","OnClick":null})");
}

TEST_F(Writing, ComponentReferencesAreNamesAndNilIsTheEmptyString) {
  TTestRoot root;
  auto* button = new TComponent(&root);
  button->SetName("Button1");
  TAllKinds a;
  std::vector<std::string> keep;
  for (const TVgPropInfo* p : FindVgClass("TAllKinds")->Properties())
    if (p->Name != "Buddy" && p->Name != "Font") keep.push_back(p->Name);
  TVgPersistence::SetExcludeProperties(keep);
  TVgPersistence::SetTypeNameMember("");
  a.Buddy = button;
  // "Color" is on the list, so the font leaves it out as well.
  EXPECT_EQ(Save(&a),
            R"({"Buddy":"Button1","Font":{"Height":-12,"Name":"Segoe UI","Size":9,"IsFMX":false,"Style":0}})");
  a.Buddy = nullptr;
  // The writer's hook may call an object assignable: a non-component is then written as "".
  std::ostringstream out;
  {
    // The writer lives in a scope of its own, so that it is finished and its text has reached the
    // stream before the result is read.
    TVgWriter w(out);
    // This hook belongs to the one writer, not to the process-wide settings. Calling Font
    // assignable makes the writer treat it as a reference, and having no component name it becomes
    // an empty string, just like the nil Buddy.
    w.OnCustomIsAssignableProperty = [](TObject*, const std::string& name, bool& assignable) {
      if (name == "Font") assignable = true;
    };
    w.Write(&a);
  }
  EXPECT_EQ(out.str(), R"({"Buddy":"","Font":""})");
}

TEST_F(Writing, EveryKindAndContainer) {
  TTestRoot root;
  TVgPersistence::SetRootObject(&root);
  auto* buddy = new TComponent(&root);
  buddy->SetName("Buddy1");
  TAllKinds a;
  a.IntValue = -42;
  a.Color = 0x00FF00;
  a.Alpha = 0xFFFFFFFF;
  a.Flag = true;
  a.Kind = tkThird;
  // Each style is one bit in the order bold, italic, underline, strikeout. Bold and underline give
  // 1 + 4 = 5 in the output, and the font's italic alone gives 2.
  a.Styles = fsBold | fsUnderline;
  a.Ratio = 0.1;
  a.Single = 1.5f;
  a.When = 46000.25;
  // This is 2^53 + 1, the first whole number a double cannot hold. Going through floating point
  // would change its last digit from 3 to 2.
  a.Big = 9007199254740993LL;
  a.Text = "h\xC3\xA9\"llo";
  a.Letter = "Z";
  a.OnClick = TNotifyEvent{FindVgClass("TTestRoot")->FindMethod("ButtonClick"), &root, {}};
  a.Buddy = buddy;
  a.Font->SetStyle(fsItalic);
  a.Lines->Add("one");
  // Add creates the item inside the collection, which keeps it, so the pointer is only borrowed to
  // fill in the fields.
  auto* item = static_cast<TTestItem*>(a.Items->Add());
  item->Label = "i1";
  item->Value = 5;
  a.Numbers->Items = {1, -2};
  a.Values->Items = {2.5, 1e20};
  a.Names->Items = {"x", ""};
  auto shape = std::make_unique<TTestItem>();
  shape->Label = "s";
  a.Shapes->Add(std::move(shape));
  a.Shapes->Add(nullptr);  // a nil item is written null
  auto m = std::make_unique<TTestItem>();
  m->Value = 9;
  // A dictionary is saved as an array with one single-member object per entry, the key being the
  // member name: [{"k":{...}}].
  a.Map->AddOrSetValue("k", std::move(m));
  a.Pointers->Add(std::make_unique<TFont>());
  // The length is given explicitly because the last byte is zero and would otherwise end the
  // string early. The picture appears as hexadecimal digits, "01AB00".
  a.Picture->Bytes = std::string("\x01\xAB\x00", 3);
  EXPECT_EQ(
      Save(&a),
      R"({"$type":"TAllKinds","Alpha":"gcNull","Big":9007199254740993,"Buddy":"Buddy1","Color":"#00FF00",)"
      R"("Extra":null,"Flag":true,"Font":{"$type":"TFont","Color":"#000000","Height":-12,"Name":"Segoe UI",)"
      R"("Size":9,"IsFMX":false,"Style":2},"IntValue":-42,"Items":[{"$type":"TTestItem","Label":"i1","Value":5}],)"
      R"("Kind":2,"Letter":"Z","Lines":["one"],"Map":[{"k":{"$type":"TTestItem","Label":"","Value":9}}],)"
      R"("Names":["x",""],"Numbers":[1,-2],"OnClick":"ButtonClick","Picture":"01AB00",)"
      R"("Pointers":[{"$type":"TFont","Color":"#000000","Height":-12,"Name":"Segoe UI","Size":9,"IsFMX":false,"Style":0}],)"
      R"("Ratio":0.1,"ReadOnlyValue":7,"Shape":{"$type":"TMyShape","Caption":"","Color":"#000000","Font":)"
      R"({"$type":"TFont","Color":"#000000","Height":-12,"Name":"Segoe UI","Size":9,"IsFMX":false,"Style":0},)"
      R"("Lines":[],"OnClick":null},"Shapes":[{"$type":"TTestItem","Label":"s","Value":0},null],"Single":1.5,)"
      R"("Styles":5,"Text":"h\u00E9\u0022llo","Values":[2.5,1E20],"When":46000.25,"WriteOnlyValue":null})");
}

TEST_F(Writing, EmptyContainersAndPictures) {
  TAllKinds a;
  std::ostringstream out;
  {
    TVgWriter w(out);
    // A string list passed as the top-level object gives a bare array, with no surrounding object
    // and no type name.
    w.Write(a.Lines.get());
    w.Flush();
  }
  EXPECT_EQ(out.str(), "[]");
  TVgPersistenceSettings s = TVgPersistence::Settings();
  // Working on a copy of the settings leaves the process-wide ones alone, so nothing has to be put
  // back after this save.
  s.TypeNameMember.clear();
  for (const TVgPropInfo* p : FindVgClass("TAllKinds")->Properties())
    if (p->Name != "Picture" && p->Name != "Names" && p->Name != "Map") s.ExcludeProperties.push_back(p->Name);
  std::ostringstream all;
  TVgPersistence::SaveSettingsToStream(&a, all, s);
  EXPECT_EQ(all.str(), R"({"Map":[],"Names":[],"Picture":""})");
}

TEST_F(Writing, WriteArrayWrapsObjectValuesInANamedMember) {
  TCaseNames a;
  TFont f;
  std::ostringstream out;
  TVgPersistenceSettings s = TVgPersistence::Settings();
  // IsFMX is not on the list, yet the font shrinks to its type name, because IsFMX is written only
  // along with Size.
  s.ExcludeProperties = {"Color", "Height", "Name", "Size", "Style"};
  {
    TVgWriter w(out, s);
    // WriteArray opens and closes the enclosing object itself. A null entry keeps its place in the
    // array as null, so the positions of the others hold.
    w.WriteArray("items", {&a, &f, nullptr});
  }
  EXPECT_EQ(out.str(), R"({"items":[{"$type":"TCaseNames","alpha":1,"Beta":2,"gamma":3},{"$type":"TFont"},null]})");
}

TEST_F(Writing, EachSaveWorksOnItsOwnCopyOfTheSettings) {
  TCaseNames c;
  TVgPersistenceSettings mine = TVgPersistence::Settings();
  mine.TypeNameMember = "";
  mine.ExcludeProperties = {"beta"};
  std::ostringstream out;
  TVgPersistence::SaveSettingsToStream(&c, out, mine);
  EXPECT_EQ(out.str(), R"({"alpha":1,"gamma":3})");
  EXPECT_EQ(TVgPersistence::TypeNameMember(), "$type") << "the process-wide settings are untouched";
  EXPECT_TRUE(TVgPersistence::ExcludeProperties().empty());

  // A writer keeps the settings it started with.
  std::ostringstream out2;
  {
    TVgWriter w(out2);
    // The type member name is fixed when the writer is made, so this change comes too late for it.
    // The exclusion list behaves differently and is looked up during the save.
    TVgPersistence::SetTypeNameMember("@class");
    w.Write(&c);
  }
  EXPECT_EQ(out2.str(), R"({"$type":"TCaseNames","alpha":1,"Beta":2,"gamma":3})");
}

// Setting a writer's or a reader's exclusion list, root object or hook object sets the process-wide one too, and
// so every later save and load uses it.
TEST_F(Writing, AWritersAndAReadersSettersSetTheProcessWideSettingsToo) {
  // The settings changed below are process-wide and point at the local root objects. The
  // destructor puts the saved ones back even if the test is left by an exception.
  struct Restore {
    TVgPersistenceSettings Saved = TVgPersistence::Settings();
    ~Restore() { TVgPersistence::SetSettings(Saved); }
  } restore;
  TCaseNames c;
  TTestRoot root, other;
  std::ostringstream out;
  {
    TVgWriter w(out);
    w.SetExcludeProperties({"beta"});
    w.SetRootObject(&root);
    w.SetIOReference(&root);
    EXPECT_EQ(TVgPersistence::ExcludeProperties(), TVgExcludePropertyListArray{"beta"});
    EXPECT_EQ(TVgPersistence::RootObject(), &root);
    EXPECT_EQ(TVgPersistence::IOReference(), &root);
    w.Write(&c);
  }
  EXPECT_EQ(out.str(), R"({"$type":"TCaseNames","alpha":1,"gamma":3})");
  std::ostringstream next;
  // No settings are passed here, so the save picks up the "beta" exclusion that the finished
  // writer left in the process-wide ones.
  TVgPersistence::SaveSettingsToStream(&c, next);
  EXPECT_EQ(next.str(), R"({"$type":"TCaseNames","alpha":1,"gamma":3})");

  std::istringstream in(R"({"$type":"TCaseNames","alpha":1})");
  TVgReader r(in);
  // Nothing is read from this reader; its setters alone matter. They replace the list instead of
  // extending it, so in the last save Beta is back and alpha is gone.
  r.SetExcludeProperties({"alpha"});
  r.SetRootObject(&other);
  r.SetIOReference(&other);
  EXPECT_EQ(TVgPersistence::ExcludeProperties(), TVgExcludePropertyListArray{"alpha"});
  EXPECT_EQ(TVgPersistence::RootObject(), &other);
  EXPECT_EQ(TVgPersistence::IOReference(), &other);
  std::ostringstream last;
  TVgPersistence::SaveSettingsToStream(&c, last);
  EXPECT_EQ(last.str(), R"({"$type":"TCaseNames","Beta":2,"gamma":3})");
}

// The exclusion list is the process-wide one as it is when each property is written: a list set after a writer
// was made, or by a write hook in the middle of a save, counts from there on.
TEST_F(Writing, ExclusionsSetWhileAWriterExistsCountFromTheNextProperty) {
  TCaseNames c;
  std::ostringstream out;
  {
    TVgWriter w(out);
    TVgPersistence::SetExcludeProperties({"beta"});
    w.Write(&c);
  }
  EXPECT_EQ(out.str(), R"({"$type":"TCaseNames","alpha":1,"gamma":3})");

  TVgPersistence::SetExcludeProperties({});
  TVgPersistence::SetOnCustomWriteProperty([](TObject*, const std::string& n, TTypeKind, TVgJSONWriter&, bool&) {
    // The exclusion check for alpha is already past when its hook runs. Alpha and Beta are
    // therefore still written, and gamma is the first property the new list removes.
    if (n == "alpha") TVgPersistence::SetExcludeProperties({"gamma"});
  });
  std::ostringstream hooked;
  TVgPersistence::SaveSettingsToStream(&c, hooked);
  EXPECT_EQ(hooked.str(), R"({"$type":"TCaseNames","alpha":1,"Beta":2})");
  EXPECT_EQ(TVgPersistence::ExcludeProperties(), TVgExcludePropertyListArray{"gamma"});

  // A hook replaced during a save takes over for the properties that follow.
  TVgPersistence::SetExcludeProperties({});
  TVgPersistence::SetOnCustomWriteProperty([](TObject*, const std::string& n, TTypeKind, TVgJSONWriter&, bool&) {
    if (n == "alpha")
      TVgPersistence::SetOnCustomWriteProperty(
          [](TObject*, const std::string&, TTypeKind, TVgJSONWriter&, bool& can) { can = false; });
  });
  std::ostringstream replaced;
  TVgPersistence::SaveSettingsToStream(&c, replaced);
  EXPECT_EQ(replaced.str(), R"({"$type":"TCaseNames","alpha":1})");

  // Settings of a save's own put their list in place for that save only, and a hook's change made inside it
  // holds until the save ends.
  TVgPersistence::SetOnCustomWriteProperty({});
  TVgPersistence::SetExcludeProperties({"alpha"});
  TVgPersistenceSettings mine = TVgPersistence::Settings();
  mine.ExcludeProperties = {"gamma"};
  // At the start only gamma is excluded, so alpha is written despite the process-wide list. The
  // hook then adds beta, which leaves alpha as the only member, and after the save the outer list
  // {"alpha"} is in force again.
  mine.OnCustomWriteProperty = [](TObject*, const std::string& n, TTypeKind, TVgJSONWriter&, bool&) {
    if (n == "alpha") TVgPersistence::SetExcludeProperties({"beta", "gamma"});
  };
  std::ostringstream own;
  TVgPersistence::SaveSettingsToStream(&c, own, mine);
  EXPECT_EQ(own.str(), R"({"$type":"TCaseNames","alpha":1})");
  EXPECT_EQ(TVgPersistence::ExcludeProperties(), TVgExcludePropertyListArray{"alpha"});
}

TEST_F(Writing, NumbersKeepTheirPointUnderACommaLocale) {
  ScopedCommaLocale comma;
  // The locale has to be installed on the machine; without it the check would pass without testing
  // anything, so the test is skipped.
  if (!comma.Active()) GTEST_SKIP() << "no German locale on this machine";
  TAllKinds a;
  a.Ratio = 2.5;
  TVgPersistenceSettings s = TVgPersistence::Settings();
  s.TypeNameMember.clear();
  for (const TVgPropInfo* p : FindVgClass("TAllKinds")->Properties())
    if (p->Name != "Ratio") s.ExcludeProperties.push_back(p->Name);
  std::ostringstream out;
  TVgPersistence::SaveSettingsToStream(&a, out, s);
  EXPECT_EQ(out.str(), R"({"Ratio":2.5})");
}

// A misuse of the JSON writer inside a save passes on, and the text written before it still reaches the stream.
TEST_F(Writing, AWriterErrorPassesOnWithThePartialText) {
  TMyShape s;
  s.SetCaption("Box");
  TVgPersistence::SetOnCustomWriteProperty([](TObject*, const std::string& n, TTypeKind, TVgJSONWriter& w, bool&) {
    // The second name arrives while the first still waits for its value, and that raises the
    // error. The hook runs at Color, after Caption is complete.
    if (n == "Color") w.WriteName("Twice").WriteName("Twice");
  });
  std::ostringstream out;
  try {
    TVgPersistence::SaveSettingsToStream(&s, out);
    ADD_FAILURE() << "no exception";
  } catch (const TVgJSONWriter::EMissingValue& e) {
    EXPECT_STREQ(e.what(), "Json value missing");
  }
  // The text stops after the caption, with no closing brace. The pending name and its comma are
  // missing too, since a name is not put out before its value.
  EXPECT_EQ(out.str(), R"({"$type":"TMyShape","Caption":"Box")");
}

TEST_F(Writing, AStreamThatRefusesTheTextIsReported) {
  TCaseNames c;
  std::ostringstream out;
  // The stream is broken before the save begins, so the failure has to surface as an exception and
  // not as a silently empty result.
  out.setstate(std::ios::badbit);
  EXPECT_THROW(TVgPersistence::SaveSettingsToStream(&c, out), TVgJSONStreamWriter::EWriteFailed);
}

TEST_F(Writing, SavingToAFileReplacesItWholeOrNotAtAll) {
  TempDir dir;
  const auto file = dir.Write("shape.json", "old");
  TMyShape s;
  s.SetCaption("Box");
  s.SetColor(0x0000FF);
  s.Lines()->Add("a");
  s.Lines()->Add("b");

  // A save that fails half-way leaves the old file.
  TVgPersistence::SetOnCustomWriteProperty([](TObject*, const std::string& n, TTypeKind, TVgJSONWriter&, bool&) {
    // Lines comes after Caption, Color and Font, so part of the text has been produced when the
    // hook throws. The old contents survive only if that text does not go straight into the target
    // file.
    if (n == "Lines") throw EVgException("disk full");
  });
  EXPECT_THROW(TVgPersistence::SaveSettingsToFile(&s, file), EVgException);
  EXPECT_EQ(TempDir::Read(file), "old");

  TVgPersistence::SetOnCustomWriteProperty(nullptr);
  TVgPersistence::SaveSettingsToFile(&s, file);
  EXPECT_EQ(TempDir::Read(file), kShapeText);
  // The directory must hold exactly one entry, shape.json, after one failed and one successful
  // save, so both have to clean up after themselves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left";

  // A missing directory is an error; the save does not create it.
  EXPECT_THROW(TVgPersistence::SaveSettingsToFile(&s, dir / "missing" / "x.json"), EVgFileError);
}

TEST_F(Writing, AContainerOfAForeignClassIsNotSupportedRatherThanMisread) {
  // The name has the prefix of a generic list and "string" in its element type, so going by the
  // name alone it passes for a string list. The object is of another C++ class, and the writer
  // must check that before using it as a list.
  RegisterVgClass<TFake>("TList<TFakeString>", "TObject");
  TFake f;
  try {
    Save(&f);
    ADD_FAILURE() << "no exception";
  } catch (const EVgReaderException& e) {
    EXPECT_STREQ(e.what(), "Type \"TList<TFakeString>\" not supported");
  }
}

}  // namespace
}  // namespace tidewell::test
