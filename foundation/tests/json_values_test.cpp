/*
 * Checks the tolerant readers and writers for JSON members and the file loader. A reader takes an
 * object pointer, a member name and a default, and hands back the default when the pointer is
 * null, the member is missing or its value does not fit. The setters change an object in place, so
 * member order is part of what is tested. The loader signals failure with an empty optional
 * instead of an exception. A last test repeats the number paths under a locale whose decimal sign
 * is a comma.
 */
#include "foundation/json_values.h"

#include <nlohmann/json.hpp>

#include "testsupport/comma_locale.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell {
namespace {

TJSONValue Parse(const char* text) {
  return TJSONValue::parse(text);
}

// The members sit at the limits of the readers. The value of huge is the largest unsigned 64-bit
// number and does not fit a signed one. The values of lat and tenth need 17 significant digits: a
// writer that kept 15 would turn 0.30000000000000004 into 0.3.
const char* kSample = R"({"s":"text","i":7,"si":"7","f":1.25,"fs":"1.25","half":7.5,"big":1e20,"neg":-3,
  "t":true,"n":null,"na":"NA","arr":[1,2],"obj":{"x":"in","k":12,"kna":"NA","kf":1.5,"kx":"0x20"},"huge":18446744073709551615,
  "lat":59.123456789012344,"max":1.7976931348623157e308,"tenth":0.30000000000000004,"hexs":"0x10","dollar":"$10","sp":" 12"})";

TEST(JsonValues, GetJSONStrWritesEveryScalarAsText) {
  const TJSONValue o = Parse(kSample);
  struct Case {
    const char* name;
    const char* text;
  };
  // Null has a text of its own, but arrays and objects have none and give the default. Names are
  // matched with case, so S does not find s. An exponent is written with a capital E and no plus
  // sign.
  for (const Case& c : {Case{"s", "text"}, Case{"i", "7"}, Case{"f", "1.25"}, Case{"big", "1E20"}, Case{"neg", "-3"},
                        Case{"t", "true"}, Case{"n", "null"}, Case{"huge", "18446744073709551615"}, Case{"arr", "def"},
                        Case{"lat", "59.123456789012344"}, Case{"tenth", "0.30000000000000004"},
                        Case{"obj", "def"}, Case{"missing", "def"}, Case{"S", "def"}})
    EXPECT_EQ(GetJSONStr(&o, c.name, "def"), c.text) << c.name;
  EXPECT_EQ(GetJSONStr(nullptr, "s", "def"), "def");
  // A value that is not an object has no named members, so it must be treated like a missing one.
  const TJSONValue array = Parse("[1]");
  EXPECT_EQ(GetJSONStr(&array, "s", "def"), "def");
}

TEST(JsonValues, NumberReadersFallBackToTheDefault) {
  const TJSONValue o = Parse(kSample);
  struct IntCase {
    const char* name;
    int expected;
  };
  // Nothing is rounded or cut to fit: 7.5 and 1e20 both give the default, and so does true. A
  // number stored as text is accepted, even with a blank in front.
  for (const IntCase& c : {IntCase{"i", 7}, IntCase{"si", 7}, IntCase{"half", -1}, IntCase{"s", -1}, IntCase{"t", -1},
                           IntCase{"n", -1}, IntCase{"big", -1}, IntCase{"missing", -1},
                           // Stored integers are decimal: a hexadecimal text is no number.
                           IntCase{"hexs", -1}, IntCase{"dollar", -1}, IntCase{"sp", 12}})
    EXPECT_EQ(GetJSONInt(&o, c.name, -1), c.expected) << c.name;
  EXPECT_EQ(GetJSONInt(nullptr, "i", -1), -1);

  struct FloatCase {
    const char* name;
    double expected;
  };
  // The default -9 occurs nowhere in the sample, so a fallback cannot be mistaken for a value that
  // was read.
  for (const FloatCase& c :
       {FloatCase{"f", 1.25}, FloatCase{"fs", 1.25}, FloatCase{"i", 7}, FloatCase{"big", 1e20}, FloatCase{"na", -9},
        FloatCase{"missing", -9}, FloatCase{"s", -9}, FloatCase{"n", -9}, FloatCase{"arr", -9},
        // Every digit the file holds comes back: the double read is the double stored.
        FloatCase{"lat", 59.123456789012344}, FloatCase{"tenth", 0.30000000000000004},
        FloatCase{"max", 1.7976931348623157e308}})
    EXPECT_EQ(GetJSONFloat(&o, c.name, -9), c.expected) << c.name;
}

TEST(JsonValues, BooleansFromBooleansAndTheirPlainSpellings) {
  const TJSONValue o =
      Parse(R"({"t":true,"f":false,"st":"TRUE","sf":"false","s1":"1","s0":"0","n1":1,"n0":0,"n2":2,"x":"yes","a":[]})");
  struct Case {
    const char* name;
    bool def;
    bool expected;
  };
  // A recognised spelling is paired with the opposite default, so the expected result can only
  // come from the member itself. The number 2 runs with both defaults to show that it counts as
  // neither true nor false.
  for (const Case& c :
       {Case{"t", false, true}, Case{"f", true, false}, Case{"st", false, true}, Case{"sf", true, false},
        Case{"s1", false, true}, Case{"s0", true, false}, Case{"n1", false, true}, Case{"n0", true, false},
        Case{"n2", true, true}, Case{"n2", false, false}, Case{"x", true, true}, Case{"a", false, false},
        Case{"missing", true, true}})
    EXPECT_EQ(GetJSONBool(&o, c.name, c.def), c.expected) << c.name;
  EXPECT_TRUE(GetJSONBool(nullptr, "t", true));
}

TEST(JsonValues, SetJSONStrKeepsAStringMembersPlace) {
  TJSONValue o = Parse(R"({"a":"1","b":2,"c":"3"})");
  SetJSONStr(&o, "a", "one");   // in place
  SetJSONStr(&o, "b", "two");   // a number: removed, appended as a string
  SetJSONStr(&o, "d", "four");  // appended
  EXPECT_EQ(o.dump(), R"({"a":"one","c":"3","b":"two","d":"four"})");
  SetJSONNumber(&o, "a", 2.5);  // numbers always move to the end
  SetJSONNumber(&o, "e", -1);
  // The integer -1 prints as -1.0 because SetJSONNumber stores a floating-point value.
  EXPECT_EQ(o.dump(), R"({"c":"3","b":"two","d":"four","a":2.5,"e":-1.0})");

  TJSONValue fresh;  // null becomes an object
  SetJSONStr(&fresh, "k", "v");
  EXPECT_EQ(fresh.dump(), R"({"k":"v"})");
  TJSONValue array = Parse("[1]");
  // Only null is turned into an object; an array must keep its content, since replacing it would
  // lose data.
  SetJSONStr(&array, "k", "v");
  SetJSONNumber(&array, "k", 1);
  EXPECT_EQ(array.dump(), "[1]");
  // These two calls have no result to compare; the test passes when they return without touching
  // the null pointer.
  SetJSONStr(nullptr, "k", "v");
  SetJSONNumber(nullptr, "k", 1);
}

TEST(JsonValues, ArraysAndNestedObjects) {
  TJSONValue o = Parse(kSample);
  // This must be an ASSERT, because the next check dereferences the pointer.
  ASSERT_NE(GetJSONArray(&o, "arr"), nullptr);
  EXPECT_EQ(GetJSONArray(&o, "arr")->size(), 2u);
  EXPECT_EQ(GetJSONArray(&o, "obj"), nullptr);
  EXPECT_EQ(GetJSONArray(&o, "missing"), nullptr);
  EXPECT_EQ(GetJSONArray(static_cast<TJSONValue*>(nullptr), "arr"), nullptr);

  EXPECT_EQ(GetJSONObjectStr(&o, "obj", "x", "d"), "in");
  EXPECT_EQ(GetJSONObjectStr(&o, "obj", "k", "d"), "12");
  EXPECT_EQ(GetJSONObjectStr(&o, "obj", "none", "d"), "d");
  EXPECT_EQ(GetJSONObjectStr(&o, "arr", "x", "d"), "d");
  EXPECT_EQ(GetJSONObjectStr(&o, "missing", "x", "d"), "d");
  EXPECT_EQ(GetJSONObjectStr(nullptr, "obj", "x", "d"), "d");
  EXPECT_EQ(GetJSONObjectStr(&o, "x", "x", "d"), "d");  // "x" is only inside "obj"

  struct Case {
    const char* name;
    int expected;
  };
  // The nested reader is as strict as GetJSONInt: 1.5 is not cut to 1, and the text 0x20 is not
  // read as 32.
  for (const Case& c : {Case{"k", 12}, Case{"kna", -1}, Case{"kf", -1}, Case{"x", -1}, Case{"none", -1}, Case{"kx", -1}})
    EXPECT_EQ(GetJSONObjectInt(&o, "obj", c.name, -1), c.expected) << c.name;
}

TEST(JsonValues, LoadJSONFileGivesNothingForEveryFailure) {
  test::TempDir dir;
  // The file starts with a UTF-8 byte order mark, which must be skipped, and holds a two-byte
  // letter that must come back unchanged.
  const auto good = LoadJSONFile(dir.Write("good.json", "\xEF\xBB\xBF{\"b\":1,\"a\":\"\xC3\xA4\"}"));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->dump(), "{\"b\":1,\"a\":\"\xC3\xA4\"}");  // members in file order

  EXPECT_FALSE(LoadJSONFile(dir / "missing.json").has_value());
  EXPECT_FALSE(LoadJSONFile(dir.Path()).has_value());  // a folder
  // Among these are a trailing comma, the byte FF, which cannot occur in UTF-8, and extra text
  // after a complete value. The same file is overwritten for each text.
  for (const char* bad : {"", "{", "{\"a\":1,}", "not json", "{\"a\":\"\xFF\"}", "{} trailing"})
    EXPECT_FALSE(LoadJSONFile(dir.Write("bad.json", bad)).has_value()) << bad;
  // Deep nesting must neither crash the parser nor the value's destruction.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The brackets balance, so this is valid JSON and a value is expected; refusing it for its depth
  // would fail the test.
  const auto nested = LoadJSONFile(dir.Write("deep.json", deep));
  EXPECT_TRUE(nested.has_value());
}

TEST(JsonValues, NumbersUseADotUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Under a dot locale the checks below would pass without proving anything, so the test is
  // skipped instead.
  if (!comma.Active()) GTEST_SKIP() << "no German locale available";
  TJSONValue o = Parse(R"({"f":1.25})");
  EXPECT_EQ(GetJSONFloat(&o, "f", 0), 1.25);
  EXPECT_EQ(GetJSONStr(&o, "f", ""), "1.25");
  SetJSONNumber(&o, "g", 2.5);
  EXPECT_EQ(o.dump(), R"({"f":1.25,"g":2.5})");
  test::TempDir dir;
  const auto loaded = LoadJSONFile(dir.Write("n.json", R"({"v":0.5})"));
  ASSERT_TRUE(loaded.has_value());
  // A reader that followed the locale would stop at the dot and give 0 here.
  EXPECT_EQ(GetJSONFloat(&*loaded, "v", 0), 0.5);
}

}  // namespace
}  // namespace tidewell
