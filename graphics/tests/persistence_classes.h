/*
 * Gives the persistence tests objects to save and load, and a fixture that prepares the library
 * around each test. RegisterTestClasses binds the C++ state of the classes to property names
 * through getters and setters, and saving and loading reach the objects through those names. The
 * fixture registers once per process, then installs fresh process-wide settings before a test and
 * again after it, so a test may change them freely. Save and Load turn an object into text and
 * back through TVgPersistence. Library set-up has to come before registration, and registration
 * before the first Save or Load.
 */
#pragma once

// Test classes of the persistence tests: one with the published properties of the usual shape example, one
// with every kind and every container, collection items, a picture, a root component with published
// methods, and objects implementing the hooks.

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"

namespace tidewell::test {

// Settings of the test machine's system colours: window white, window text black.
inline TVgColor32 TestSystemColors(TVgColor32 c) {
  // The low byte alone picks the colour, so 0xFF000008 and 8 both give black. An index other than
  // 5 or 8 gives the grey 0x808080, which no test can mistake for white or black.
  switch (c & 0xFF) {
    case 5:
      return 0xFFFFFF;
    case 8:
      return 0x000000;
    default:
      return 0x808080;
  }
}

// The shape owns its font and its lines for its whole life. The getters lend plain pointers that
// stay valid as long as the shape does, and the object setters copy into the owned objects instead
// of replacing them.
class TMyShape : public TPersistent {
  TW_VG_CLASS()
 public:
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }
  TVgColor32 Color() const { return FColor; }
  void SetColor(TVgColor32 v) { FColor = v; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TObject* v) {
    // Copies the values and leaves ownership of v with the caller. A null pointer or an object of
    // another class fails the cast, and the font stays as it was.
    if (auto* f = dynamic_cast<TFont*>(v)) FFont->Assign(*f);
  }
  TStringList* Lines() const { return FLines.get(); }
  void SetLines(TObject* v) {
    // Accepts any TStrings, wider than the TStringList held here, because the property is
    // registered with the type TStrings.
    if (auto* s = dynamic_cast<TStrings*>(v)) FLines->Assign(*s);
  }
  TNotifyEvent OnClick;

 private:
  std::string FCaption;
  TVgColor32 FColor = 0;
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

class TTestItem : public TCollectionItem {
  TW_VG_CLASS()
 public:
  std::string Label;
  int Value = 0;
  // Counts runs of the default constructor across the whole process and is not lowered on
  // destruction. A test that checks it has to set it to 0 right before the step it measures.
  static inline int Constructed = 0;
  TTestItem() { ++Constructed; }
};

// Takes the name TPicture in the registry when nothing else holds it, so that TTestPicture has a
// registered parent. The C++ base of TTestPicture is TPersistent all the same; the link between
// the two is by name.
class TTestPictureBase : public TPersistent {
  TW_VG_CLASS()
};

// A "picture" whose stream is its bytes.
class TTestPicture : public TPersistent, public IVgStreamablePicture {
  TW_VG_CLASS()
 public:
  std::string Bytes;
  bool IsEmptyPicture() const override { return Bytes.empty(); }
  // Writes by length, so zero bytes inside the picture go out too.
  void SavePictureToStream(std::ostream& s) const override { s << Bytes; }
  void LoadPictureFromStream(std::istream& s) override {
    // Replaces the old bytes with the rest of the stream. Stream-buffer iterators skip no white
    // space, so bytes such as 0x20 or 0x0A inside a picture survive.
    Bytes.assign(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
  }
};

// The JSON text carries the ordinal and not the name: tkThird is saved as 2.
enum TTestKind : uint8_t { tkFirst, tkSecond, tkThird };

using TTestItemList = TGenericObjectList<TTestItem>;
using TTestItemMap = TGenericDictionary<TTestItem>;

// Every kind and every container rule.
class TAllKinds : public TPersistent {
  TW_VG_CLASS()
 public:
  int32_t IntValue = 0;
  TVgColor32 Color = 0;
  TVgColor32 Alpha = 0;
  bool Flag = false;
  TTestKind Kind = tkFirst;
  // A bit mask, saved as the plain number: 5, which is bits 0 and 2, comes out as 5.
  uint8_t Styles = 0;
  double Ratio = 0;
  float Single = 0;
  int64_t Big = 0;
  std::string Text;
  std::string Letter = "x";
  double When = 0;
  // Registered without a setter. The value 7 shows whether a load wrongly wrote to it.
  int32_t ReadOnlyValue = 7;
  // Registered without a getter, so there is nothing to save and the text holds null.
  int32_t WriteOnlyValue = 0;
  TNotifyEvent OnClick;
  // Not owned. It points at a component that belongs to the root object, which therefore has to
  // outlive this reference.
  TComponent* Buddy = nullptr;
  std::unique_ptr<TFont> Font = std::make_unique<TFont>();
  std::unique_ptr<TStringList> Lines = std::make_unique<TStringList>();
  // Filled in the constructor, because the collection needs the class of its items to create them
  // in Add. Like the other owned members it may be reset by a test, and its getter then yields
  // null.
  std::unique_ptr<TCollection> Items;
  std::unique_ptr<TGenericList<int32_t>> Numbers = std::make_unique<TGenericList<int32_t>>();
  std::unique_ptr<TGenericList<double>> Values = std::make_unique<TGenericList<double>>();
  std::unique_ptr<TGenericList<std::string>> Names = std::make_unique<TGenericList<std::string>>();
  std::unique_ptr<TTestItemList> Shapes = std::make_unique<TTestItemList>();
  std::unique_ptr<TTestItemMap> Map = std::make_unique<TTestItemMap>();
  // Holds objects of mixed classes, so its elements can be read back only with a class name in the
  // text.
  std::unique_ptr<TList> Pointers = std::make_unique<TList>();
  std::unique_ptr<TTestPicture> Picture = std::make_unique<TTestPicture>();
  std::unique_ptr<TMyShape> Shape = std::make_unique<TMyShape>();

  TAllKinds() : Items(std::make_unique<TCollection>(TTestItem::StaticClassInfo)) {}
};

// The component that publishes the event handlers and owns the referred components.
class TTestRoot : public TComponent {
  TW_VG_CLASS()
 public:
  using TComponent::TComponent;
  // Each handler appends its own name, so firing an event shows which method it was bound to.
  std::vector<std::string> Calls;
  void ButtonClick(TObject*) { Calls.push_back("ButtonClick"); }
  void OtherClick(TObject*) { Calls.push_back("OtherClick"); }
};

// Properties alpha, Beta, gamma registered out of order.
class TCaseNames : public TPersistent {
  TW_VG_CLASS()
 public:
  // Three orders can be told apart: as registered gamma, Beta, alpha; by character code Beta,
  // alpha, gamma; ignoring case alpha, Beta, gamma.
  int gamma = 3, Beta = 2, alpha = 1;
};

// A property filter that records what it is asked and lets through only the names it holds.
class TFiltered : public TPersistent, public IVgPropertyFilter {
  TW_VG_CLASS()
 public:
  std::string Caption = "c";
  std::string Hidden = "h";
  // Compared exactly, case included.
  std::vector<std::string> Allowed{"Caption"};
  std::vector<std::string> Asked;
  bool CanSaveProperty(TObject*, const std::string& n, TTypeKind) override {
    // Logged before the answer is worked out, so refused names appear in Asked as well.
    Asked.push_back("save " + n);
    return std::find(Allowed.begin(), Allowed.end(), n) != Allowed.end();
  }
  bool CanLoadProperty(TObject*, const std::string& n, TTypeKind) override {
    Asked.push_back("load " + n);
    return std::find(Allowed.begin(), Allowed.end(), n) != Allowed.end();
  }
};

// Has to run once, after the library's own classes are registered: parents are given by name, and
// the TPicture test below depends on what is already there.
inline void RegisterTestClasses() {
  RegisterVgClass<TMyShape>("TMyShape", "TPersistent")
      .String("Caption", &TMyShape::Caption, &TMyShape::SetCaption)
      .Color("Color", "TColor", &TMyShape::Color, &TMyShape::SetColor)
      .Object(
          "Font", "TFont", [](const TMyShape& s) { return s.Font(); }, &TMyShape::SetFont)
      .Object(
          "Lines", "TStrings", [](const TMyShape& s) { return s.Lines(); }, &TMyShape::SetLines)
      .Event(
          "OnClick", "TNotifyEvent", [](const TMyShape& s) { return s.OnClick; },
          [](TMyShape& s, const TVgMethod& m) { s.OnClick = m; });
  // The third argument is the unit. It lets the text name the class either as TTestItem or as
  // Test.Units.TTestItem.
  RegisterVgClass<TTestItem>("TTestItem", "TCollectionItem", "Test.Units")
      .String(
          "Label", [](const TTestItem& i) { return i.Label; }, [](TTestItem& i, const std::string& v) { i.Label = v; })
      .Ordinal(
          "Value", tkInteger, "Integer", [](const TTestItem& i) { return i.Value; },
          [](TTestItem& i, int64_t v) { i.Value = static_cast<int>(v); });
  if (FindVgClass("TPicture") == nullptr) RegisterVgClass<TTestPictureBase>("TPicture", "TPersistent");
  RegisterVgClass<TTestPicture>("TTestPicture", "TPicture");
  // Container classes go in under their full generic name, the same text that TAllKinds gives as
  // the type of its Shapes and Map properties. The two have to be kept alike.
  RegisterVgClass<TTestItemList>("TObjectList<Test.Units.TTestItem>", "TObject");
  RegisterVgClass<TTestItemMap>("TObjectDictionary<System.string,TTestItem>", "TObject");
  using A = TAllKinds;
  // A nullptr setter makes a scalar read-only. For the owned objects it means that the object
  // itself is never exchanged; a load fills the one the getter returns.
  RegisterVgClass<TAllKinds>("TAllKinds", "TPersistent")
      .Ordinal(
          "IntValue", tkInteger, "Integer", [](const A& a) { return a.IntValue; },
          [](A& a, int64_t v) { a.IntValue = static_cast<int32_t>(v); })
      .Color(
          "Color", "TColor", [](const A& a) { return a.Color; }, [](A& a, TVgColor32 v) { a.Color = v; })
      .Color(
          "Alpha", "TAlphaColor", [](const A& a) { return a.Alpha; }, [](A& a, TVgColor32 v) { a.Alpha = v; })
      .Boolean(
          "Flag", [](const A& a) { return a.Flag; }, [](A& a, int64_t v) { a.Flag = v != 0; })
      .Enumeration(
          "Kind", "TTestKind", {"tkFirst", "tkSecond", "tkThird"}, [](const A& a) { return a.Kind; },
          [](A& a, int64_t v) { a.Kind = static_cast<TTestKind>(v); })
      .Set(
          "Styles", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
          [](const A& a) { return a.Styles; }, [](A& a, int64_t v) { a.Styles = static_cast<uint8_t>(v); })
      .Float(
          "Ratio", "Double", [](const A& a) { return a.Ratio; }, [](A& a, double v) { a.Ratio = v; })
      .Float(
          "Single", "Single", [](const A& a) { return a.Single; },
          [](A& a, double v) { a.Single = static_cast<float>(v); })
      .Float(
          "When", "TDateTime", [](const A& a) { return a.When; }, [](A& a, double v) { a.When = v; })
      .Int64(
          "Big", [](const A& a) { return a.Big; }, [](A& a, int64_t v) { a.Big = v; })
      .String(
          "Text", [](const A& a) { return a.Text; }, [](A& a, const std::string& v) { a.Text = v; })
      .String(
          "Letter", [](const A& a) { return a.Letter; }, [](A& a, const std::string& v) { a.Letter = v; }, tkWChar)
      .Ordinal(
          "ReadOnlyValue", tkInteger, "Integer", [](const A& a) { return a.ReadOnlyValue; }, nullptr)
      .Ordinal("WriteOnlyValue", tkInteger, "Integer", nullptr,
               [](A& a, int64_t v) { a.WriteOnlyValue = static_cast<int32_t>(v); })
      .Other("Extra", tkVariant, "Variant")
      .Event(
          "OnClick", "TNotifyEvent", [](const A& a) { return a.OnClick; },
          [](A& a, const TVgMethod& m) { a.OnClick = m; })
      .Object(
          "Buddy", "TComponent", [](const A& a) -> TObject* { return a.Buddy; },
          [](A& a, TObject* v) { a.Buddy = dynamic_cast<TComponent*>(v); })
      .Object(
          "Font", "TFont", [](const A& a) { return a.Font.get(); }, nullptr)
      .Object(
          "Lines", "TStrings", [](const A& a) { return a.Lines.get(); }, nullptr)
      .Object(
          "Items", "TCollection", [](const A& a) { return a.Items.get(); }, nullptr)
      .Object(
          "Numbers", "TList<System.Integer>", [](const A& a) { return a.Numbers.get(); }, nullptr)
      .Object(
          "Values", "TList<System.Double>", [](const A& a) { return a.Values.get(); }, nullptr)
      .Object(
          "Names", "TList<System.string>", [](const A& a) { return a.Names.get(); }, nullptr)
      .Object(
          "Shapes", "TObjectList<Test.Units.TTestItem>", [](const A& a) { return a.Shapes.get(); }, nullptr)
      .Object(
          "Map", "TObjectDictionary<System.string,TTestItem>", [](const A& a) { return a.Map.get(); }, nullptr)
      .Object(
          "Pointers", "TList", [](const A& a) { return a.Pointers.get(); }, nullptr)
      .Object(
          "Picture", "TTestPicture", [](const A& a) { return a.Picture.get(); }, nullptr)
      .Object(
          "Shape", "TMyShape", [](const A& a) { return a.Shape.get(); }, nullptr);
  // Published methods are what an event in the text is looked up in, by name, when a TTestRoot is
  // the root object.
  RegisterVgClass<TTestRoot>("TTestRoot", "TComponent")
      .Method("ButtonClick", &TTestRoot::ButtonClick)
      .Method("OtherClick", &TTestRoot::OtherClick);
  RegisterVgClass<TCaseNames>("TCaseNames", "TPersistent")
      .Ordinal(
          "gamma", tkInteger, "Integer", [](const TCaseNames& c) { return c.gamma; }, nullptr)
      .Ordinal(
          "Beta", tkInteger, "Integer", [](const TCaseNames& c) { return c.Beta; }, nullptr)
      .Ordinal(
          "alpha", tkInteger, "Integer", [](const TCaseNames& c) { return c.alpha; }, nullptr);
  // Both properties are registered alike; what keeps Hidden out is the object's own filter.
  RegisterVgClass<TFiltered>("TFiltered", "TPersistent")
      .String(
          "Caption", [](const TFiltered& f) { return f.Caption; },
          [](TFiltered& f, const std::string& v) { f.Caption = v; })
      .String(
          "Hidden", [](const TFiltered& f) { return f.Hidden; },
          [](TFiltered& f, const std::string& v) { f.Hidden = v; });
}

// The library, the test classes and the default settings, for each test.
class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::once_flag once;
    // SetUp runs before each test but the class registry lives as long as the process, hence the
    // single run. The library comes first because the test classes name its classes as parents.
    std::call_once(once, [] {
      InitGraphicsLibrary();
      RegisterTestClasses();
    });
    // Starts from default settings, so nothing an earlier test in the same process changed can
    // leak in.
    TVgPersistenceSettings s;
    s.TypeNameMember = "$type";
    TVgPersistence::SetSettings(s);
    // Fixes the system colours, so texts and expected values do not depend on the machine.
    TVgPersistence::SetSystemColorResolver(&TestSystemColors);
  }
  // Undoes what the test changed, such as the name of the type member, for tests that follow
  // without this fixture.
  void TearDown() override {
    TVgPersistenceSettings s;
    s.TypeNameMember = "$type";
    TVgPersistence::SetSettings(s);
  }

  static std::string Save(TObject* o) {
    std::ostringstream out;
    TVgPersistence::SaveSettingsToStream(o, out);
    return out.str();
  }
  // Fills an existing object. A reading error passes through as an exception, and properties set
  // before it keep their new values.
  static void Load(TObject* o, const std::string& text) {
    std::istringstream in(text);
    TVgPersistence::LoadSettingsFromStream(o, in);
  }
};

}  // namespace tidewell::test
