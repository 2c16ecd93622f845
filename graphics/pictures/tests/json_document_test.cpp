// The JSON document keeps what its text holds: every member of an object in order, a repeated name included,
// and every number as it was written. Checked against Python's json reader told to keep pairs and number texts.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "graphics/pictures/json_document.h"
#include "testsupport/comma_locale.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace json_document_test {
namespace {

TEST(JsonDocumentMembers, RepeatedNamesAreMembersOfTheirOwn) {
  auto doc = ParseJSON(R"({"a":1,"b":"x","a":2,"c":{"k":true,"k":null}})");
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  ASSERT_EQ(GetJSONObjectSize(d), 4);
  const char* names[] = {"a", "b", "a", "c"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetJSONObjectName(d, i), names[i]) << i;
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONObjectItem(d, 0)), 1);
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONObjectItem(d, 2)), 2);
  // A lookup by name gives the last of those that share it.
  EXPECT_EQ(GetJSONIntegerValue(d, "a"), 2);
  EXPECT_EQ(GetJSONProp(d, "a"), "2");
  EXPECT_EQ(GetJSONValue(d, "a"), GetJSONObjectItem(d, 2));
  EXPECT_EQ(FindJSONValue(d, "c.k"), GetJSONObjectItem(GetJSONValue(d, "c"), 1));
  EXPECT_EQ(GetJSONObjectSize(GetJSONValue(d, "c")), 2);
  EXPECT_EQ(GetJSONValueAsString(d), R"({"a":1,"b":"x","a":2,"c":{"k":true,"k":null}})");
}

TEST(JsonDocumentMembers, NumbersKeepTheTextTheyWereWrittenIn) {
  auto doc = ParseJSON(R"({"v":1.50,"w":1e3,"x":-0.0,"y":12345678901234567890,"z":2.5E-1,"m":-0,"n":[0.10,-7]})");
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  const struct {
    const char* name;
    const char* text;
    double value;
    int64_t integer;
  } cases[] = {
      {"v", "1.50", 1.5, 1},    {"w", "1e3", 1000, 1000},
      {"x", "-0.0", 0, 0},      {"y", "12345678901234567890", 12345678901234567890.0, 0},
      {"z", "2.5E-1", 0.25, 0}, {"m", "0", 0, 0},  // a whole number is an integer, and the integer 0 has no sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetJSONProp(d, c.name), c.text);
    EXPECT_EQ(GetJSONValueAsString(GetJSONValue(d, c.name)), c.text);
    EXPECT_DOUBLE_EQ(GetJSONDoubleValue(d, c.name), c.value);
    EXPECT_EQ(GetJSONIntegerValue(d, c.name), c.integer);
  }
  EXPECT_EQ(GetJSONProp(d, "n"), "[0.10,-7]");
}

TEST(JsonDocumentMembers, NumbersReadTheSameUnderADecimalCommaLocale) {
  // A desktop program runs in the user's locale; a German one writes "1,5" for one and a half.
  test::ScopedCommaLocale comma;
  if (!comma.Active()) TW_PEER_MISSING() << "no German locale available and none could be generated";
  const std::string text = R"({"scale":1.5,"list":[0.25,2.75e2,-3.5E-1],"n":7})";
  auto doc = ParseJSON(text);
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  EXPECT_EQ(GetJSONProp(d, "scale"), "1.5");
  EXPECT_DOUBLE_EQ(GetJSONDoubleValue(d, "scale"), 1.5);
  EXPECT_EQ(GetJSONIntegerValue(d, "scale"), 1);
  const TJSONDocValue* list = GetJSONValue(d, "list");
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(list, 0)), 0.25);
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(list, 1)), 275);
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONArrayItem(list, 1)), 275);
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(list, 2)), -0.35);
  // Written back it is the same document, which reads again.
  EXPECT_EQ(GetJSONValueAsString(d), text);
  auto again = ParseJSON(GetJSONValueAsString(d));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetJSONArraySize(GetJSONValue(again.get(), "list")), 3);
}

TEST(JsonDocumentMembers, NumbersReadTheSameUnderATwoByteDecimalPointLocale) {
  // Pashto's decimal point is U+066B, two bytes in UTF-8. A number whose whole part alone is beyond the double
  // is still a finite value with its exponent: Python reads this one as 1e9.
  test::ScopedCommaLocale pashto("ps_AF");
  if (!pashto.Active()) TW_PEER_MISSING() << "no ps_AF locale available and none could be generated";
  const std::string big = "1" + std::string(309, '0') + ".5e-300";
  const std::string text = "[" + big + ",-" + big + ",1.5,2.75e2]";
  auto doc = ParseJSON(text);
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(d, 0)), 1e9);
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(d, 1)), -1e9);
  EXPECT_DOUBLE_EQ(GetJSONValueAsDouble(GetJSONArrayItem(d, 2)), 1.5);
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONArrayItem(d, 3)), 275);
  EXPECT_EQ(GetJSONValueAsString(d), text);
  // The C library cannot even put this decimal point in for the ".": no number may reach it, whether valid or
  // not, and the document reads the same as under any other locale.
  const struct {
    const char* text;
    const char* written;  // nullptr: not JSON
  } cases[] = {
      {"[0.5,-2.25E-1,1e2,-0.0]", "[0.5,-2.25E-1,1e2,-0.0]"},
      {R"({"a":[1.5],"b":{"c":3.25}})", R"({"a":[1.5],"b":{"c":3.25}})"},
      {"[1.5.3]", nullptr},
      {"[1.]", nullptr},
      {"[1.5e]", nullptr},
      {"[.5]", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = ParseJSON(c.text);
    if (c.written == nullptr) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(GetJSONValueAsString(v.get()), c.written);
  }
}

TEST(JsonDocumentMembers, NumbersBeyondTheDoubleKeepTheirTextAndReadAsInfinity) {
  const std::string text = R"({"big":1e400,"neg":-2.5E+999,"tiny":1e-400,"long":1)" + std::string(400, '0') +
                           R"(,"list":[1e400,"1e400",0.5],"after":3})";
  auto doc = ParseJSON(text);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(IsJSON(text));
  const TJSONDocValue* d = doc.get();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(GetJSONDoubleValue(d, "big"), inf);
  EXPECT_EQ(GetJSONDoubleValue(d, "neg"), -inf);
  EXPECT_EQ(GetJSONDoubleValue(d, "long"), inf);
  EXPECT_EQ(GetJSONDoubleValue(d, "tiny"), 0);
  EXPECT_FALSE(std::signbit(GetJSONDoubleValue(d, "tiny")));
  EXPECT_EQ(GetJSONIntegerValue(d, "big"), 0);
  EXPECT_EQ(GetJSONProp(d, "big"), "1e400");
  EXPECT_EQ(GetJSONProp(d, "neg"), "-2.5E+999");
  EXPECT_EQ(GetJSONProp(d, "list"), R"([1e400,"1e400",0.5])");
  EXPECT_EQ(GetJSONIntegerValue(d, "after"), 3);
  EXPECT_EQ(GetJSONValueAsString(d), text);
  // Too small for a double keeps its sign, as Python's reader gives -0.0.
  auto negative = ParseJSON(R"([-1e-400,-1e-99999,-0.0,1e-400])");
  ASSERT_NE(negative, nullptr);
  const bool negativeZero[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    const double v = GetJSONValueAsDouble(GetJSONArrayItem(negative.get(), i));
    EXPECT_EQ(v, 0) << i;
    EXPECT_EQ(std::signbit(v), negativeZero[i]) << i;
  }
  // Still refused: what is not a JSON number at all.
  EXPECT_EQ(ParseJSON("[1e400e1]"), nullptr);
  EXPECT_EQ(ParseJSON("[01e400]"), nullptr);
  EXPECT_EQ(ParseJSON("[1e400"), nullptr);
  EXPECT_EQ(ParseJSON("[\"1e400]"), nullptr);
}

// Runs AWork on a thread whose stack is small (512 KiB), so that work recursing once per level of a deep
// document overflows it for certain instead of depending on how big the main thread's stack happens to be.
void RunOnSmallStack(const std::function<void()>& AWork) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
  pthread_t thread;
  auto run = [](void* AArg) -> void* {
    (*static_cast<const std::function<void()>*>(AArg))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&AWork));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0);
  pthread_join(thread, nullptr);
}

TEST(JsonDocumentMembers, PathsReachOnlyTheItemsThereAre) {
  auto doc = ParseJSON(R"({"a":[10,{"x":[5,6]}],"e":[],"o":{"k":7}})");
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  const struct {
    const char* path;
    const char* text;  // nullptr: no such value
  } cases[] = {
      {"a[0]", "10"},
      {"a[1].x[1]", "6"},
      {"a[1].x[0]", "5"},
      {"o.k", "7"},
      {"o..k", "7"},
      {"a[2]", nullptr},
      {"a[1].x[2]", nullptr},
      {"e[0]", nullptr},
      {"a[]", nullptr},
      {"a[-1]", nullptr},
      {"a[1", nullptr},
      {"o[0]", nullptr},
      {"a[99999999999999999999]", nullptr},
      {"a.x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TJSONDocValue* v = FindJSONValue(d, c.path);
    EXPECT_EQ(v != nullptr ? GetJSONValueAsString(v) : "(none)", c.text != nullptr ? c.text : "(none)");
  }
}

TEST(JsonDocumentMembers, DeepNestingParsesAndFrees) {
  // Far deeper than a stack of 512 KiB could hold with one frame a level.
  const int depth = 200000;
  const std::string text = std::string(depth, '[') + "1" + std::string(depth, ']');
  bool parsed = false, unclosedRefused = false;
  std::string written;
  RunOnSmallStack([&] {
    auto doc = ParseJSON(text);
    parsed = doc != nullptr;
    if (doc) written = GetJSONValueAsString(doc.get());
    doc.reset();
    unclosedRefused = ParseJSON(std::string(depth, '[')) == nullptr;
  });
  EXPECT_TRUE(parsed);
  EXPECT_EQ(written, text);
  EXPECT_TRUE(unclosedRefused);
}

TEST(JsonDocumentMembers, TextAgreesWithAReaderThatKeepsPairsAndNumberTexts) {
  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3";
  const std::vector<std::string> docs = {
      R"({"a":1,"a":2})",
      R"({"a":1.50,"b":[1e3,2E+2,-0.5e-3],"a":{"x":"y","x":"z"}})",
      R"([{"n":12345678901234567890},{"n":1.0},{},[]])",
      R"([1e400,-2.5E+999,1e-400,"1e400"])",
      R"( {"s":"tab\tquote\"slash\\","t":true,"f":false,"u":null,"s":"again"} )",
  };
  test::TempDir dir;
  const auto script = dir.Write("walk.py",
                                "import json,sys\n"
                                "def text(v):\n"
                                "    if isinstance(v, tuple) and v[0] == 'obj':\n"
                                "        return '{' + ','.join(json.dumps(k) + ':' + text(x) for k, x in v[1]) + '}'\n"
                                "    if isinstance(v, tuple): return v[1]\n"
                                "    if isinstance(v, list): return '[' + ','.join(text(x) for x in v) + ']'\n"
                                "    return json.dumps(v)\n"
                                "for a in sys.argv[1:]:\n"
                                "    print(text(json.loads(a, object_pairs_hook=lambda p: ('obj', p),\n"
                                "        parse_int=lambda s: ('num', s), parse_float=lambda s: ('num', s))))\n");
  std::string out;
  ASSERT_TRUE(test::RunPython(py, script, docs, out)) << out;
  std::string ours;
  for (const std::string& d : docs) {
    auto doc = ParseJSON(d);
    ASSERT_NE(doc, nullptr) << d;
    ours += GetJSONValueAsString(doc.get()) + "\n";
  }
  EXPECT_EQ(ours, out);
}

// What is JSON and what is not, as Python's reader (strict UTF-8, then json.loads) decides, for texts whose
// bytes after the first value or whose escapes are out of the ordinary.
TEST(JsonDocumentValidity, AgreesWithPythonOnWhatIsJSON) {
  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3";
  using namespace std::string_literals;
  const std::vector<std::string> docs = {
      "[1]\0xyz"s,
      "{\"a\":1}\0{{{{"s,
      "[1]\0"s,
      "[1\0]"s,
      "\"a\0b\""s,
      "\0"s,
      "[\"a\\u0000b\"]",
      R"("\ud800")",
      R"(["\udc00x"])",
      R"("\ud800\ud800\udc00")",
      R"("\ud83d\ude00")",
      R"("\udbff\udfff")",
      R"({"\udfff":"\ud800\u0041"})",
      R"(["\ud800\"])",
      R"("\ud80")",
      R"("\ud800\ud")",
      "[1.5.3]",
      "[-]",
      "[1e5e]",
      "[0.5,1e400,-0]",
  };
  test::TempDir dir;
  const auto script = dir.Write("valid.py",
                                "import json,sys\n"
                                "for a in sys.argv[1:]:\n"
                                "    try:\n"
                                "        json.loads(bytes.fromhex(a).decode('utf-8'))\n"
                                "        print(1)\n"
                                "    except ValueError:\n"
                                "        print(0)\n");
  std::vector<std::string> hex;
  for (const std::string& d : docs) hex.push_back(test::HexOf(d));
  std::string out;
  ASSERT_TRUE(test::RunPython(py, script, hex, out)) << out;
  std::string ours;
  for (const std::string& d : docs) ours += IsJSON(d) ? "1\n" : "0\n";
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(docs.size())) << out;
  for (size_t i = 0, at = 0; i < docs.size(); ++i, at += 2)
    EXPECT_EQ(ours.substr(at, 1), out.substr(at, 1)) << test::HexOf(docs[i]);
}

// An escaped surrogate with no partner is no character: the string keeps the replacement character U+FFFD in
// its place, so the document's text stays UTF-8 and writes back as JSON. A pair is the one character it encodes.
TEST(JsonDocumentValidity, LoneSurrogatesReadAsTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* text;
    std::string kept;
  } cases[] = {
      {R"("\ud800")", fffd},
      {R"("\udc00x")", fffd + "x"},
      {R"("a\ud800\ud800\udc00")", "a" + fffd + "\xF0\x90\x80\x80"},
      {R"("\ud83d\ude00\udfff")", "\xF0\x9F\x98\x80" + fffd},
      {R"("\uD800\u0041")", fffd + "A"},
      {R"("\\ud800")", "\\ud800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = ParseJSON(c.text);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind, TJSONDocValue::TKind::String);
    EXPECT_EQ(v->Text, c.kept);
    auto again = ParseJSON(GetJSONValueAsString(v.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text, c.kept);
  }
  // In names and inside containers alike.
  auto doc = ParseJSON(R"({"k\udc00":["\ud800",1.5]})");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(GetJSONObjectName(doc.get(), 0), "k" + fffd);
  EXPECT_EQ(GetJSONValueAsString(doc.get()), "{\"k" + fffd + "\":[\"" + fffd + "\",1.5]}");
}

}  // namespace
}  // namespace json_document_test
}  // namespace tidewell
