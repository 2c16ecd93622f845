// Two rules that decide a result at one boundary each: a reference read back is assigned only when the object
// found is of the property's class (or nothing was found), and the suffixes a '*' tries reach back one
// character before the place the pattern had got to, no further and no less.

#include <gtest/gtest.h>

#include <sstream>

#include "graphics/json/oziverav.h"
#include "graphics/tests/persistence_classes.h"

namespace tidewell::test {
namespace reference_class_and_wildcard_reach_test {
namespace {

// Answers every reference by the object its table holds under the id (nothing for an unknown id).
class TLookup : public TObject, public IVgObjectReferenceResolver {
 public:
  std::map<std::string, TObject*> Objects;
  std::unique_ptr<TObject> CreateObject(const std::string&, const TVgClassInfo*) override { return nullptr; }
  bool NeedsReference(const TVgClassInfo* c) override { return c != nullptr && c->ClassName() == "TComponent"; }
  std::string GetReference(TObject*) override { return {}; }
  TObject* FindReference(const std::string& id) override {
    auto it = Objects.find(id);
    return it == Objects.end() ? nullptr : it->second;
  }
  void FixOwner(TObject*, TObject*) override {}
};

using ReferenceClass = PersistenceTest;

TEST_F(ReferenceClass, AnObjectOfAnotherClassLeavesThePropertyAsItWas) {
  TLookup lookup;
  TVgPersistence::SetIOReference(&lookup);
  TComponent before, other;
  TFont font;
  lookup.Objects = {{"font", &font}, {"other", &other}};
  struct Case {
    const char* id;
    TComponent* expected;
  } cases[] = {{"font", &before}, {"other", &other}, {"missing", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TAllKinds a;
    a.Buddy = &before;
    std::istringstream in(std::string(R"({"$type":"TAllKinds","Buddy":")") + c.id + "\"}");
    TVgReader reader(in);
    reader.Read(&a);
    ASSERT_EQ(reader.References().size(), 1u);
    reader.SolveReferences();
    EXPECT_EQ(a.Buddy, c.expected);
  }
  TVgPersistence::SetIOReference(nullptr);
}

TEST(WildcardReach, TheLongestSuffixStartsOneCharacterBeforeThePatternsPlace) {
  struct Case {
    const char* condition;
    const char* value;
    bool result;
  } cases[] = {
      // After "ab" the place in "ab" is its end: the one suffix tried is "b", which starts a character before.
      {"ab*b", "ab", true},
      {"ab*ab", "ab", false},
      {"abc*c", "abc", true},
      {"abc*bc", "abc", false},
      {"a*a", "a", true},
      {"ab*b", "abxb", true},
      {"ab*bx", "abbx", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ROziVerav::Matches(c.condition, c.value), c.result) << c.condition << " / " << c.value;
}

}  // namespace
}  // namespace reference_class_and_wildcard_reach_test
}  // namespace tidewell::test
