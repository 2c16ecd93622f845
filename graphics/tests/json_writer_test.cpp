// The JSON writer: compact and indented layout, string escapes, number text, the misuse table, and when the
// text reaches the stream.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "graphics/json/json_reader.h"
#include "graphics/json/json_writer.h"
#include "graphics/json/oziverav.h"
#include "testsupport/comma_locale.h"

namespace tidewell {
namespace {

using W = TVgJSONWriter;

// Runs body on a fresh writer and returns the finished text; an indent of 0 gives the compact
// layout. The body has to leave one complete root value, because Close throws on an open array or
// object and on an empty document.
std::string Written(const std::function<void(W&)>& body, int indent = 0) {
  std::ostringstream out;
  {
    // The writer gets a scope of its own because its text reaches out on destruction. Close moves
    // nothing, so reading out.str() inside the block would give an empty string.
    W w(out);
    w.SetIndentLength(indent);
    body(w);
    w.Close();
  }
  return out.str();
}

TEST(JsonWriter, CompactOutputHasNoWhitespace) {
  EXPECT_EQ(Written([](W& w) {
              w.WriteBeginObject().WriteName("a").WriteInteger(1).WriteName("b").WriteString("x\"y");
              w.WriteName("c").WriteBeginArray().WriteEndArray().WriteEndObject();
            }),
            "{\"a\":1,\"b\":\"x\\u0022y\",\"c\":[]}");
  EXPECT_EQ(Written([](W& w) {
              w.WriteBeginArray().WriteBoolean(true).WriteBoolean(false).WriteNull().WriteRawString("r\\n");
              w.WriteBeginObject().WriteEndObject().WriteEndArray();
            }),
            "[true,false,null,\"r\\n\",{}]");
}

TEST(JsonWriter, IndentedOutputUsesCrLfAndNoBreakAfterTheLastBrace) {
  const std::string text = Written(
      [](W& w) {
        // Two spaces per level: the root's members stand at 2, the array's elements at 4. An empty
        // object stays {} on its line, and the space after the colon belongs to the indented
        // layout alone.
        w.WriteBeginObject().WriteName("a").WriteInteger(1).WriteName("b").WriteBeginArray();
        w.WriteInteger(1).WriteInteger(2).WriteEndArray().WriteName("c").WriteBeginObject().WriteEndObject();
        w.WriteEndObject();
      },
      2);
  EXPECT_EQ(text, "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"c\": {}\r\n}");
  std::ostringstream out;
  W w(out);
  w.SetIndentLength(3);
  EXPECT_EQ(w.IndentLength(), 3);
  // A negative length is taken as 0, the compact layout, and not refused.
  w.SetIndentLength(-1);
  EXPECT_EQ(w.IndentLength(), 0);
}

TEST(JsonWriter, StringsAreAsciiWithEveryControlCharacterEscaped) {
  EXPECT_EQ(Written([](W& w) {
              w.WriteBeginObject().WriteName("a b").WriteString("\xC3\xA9").WriteName("\xC3\xBC");
              w.WriteString(std::string("\x01\x1F\b\f\n\r\t\\/\x7F", 10)).WriteName("e").WriteString("\xF0\x9F\x98\x80");
              // Built by count, because a literal that starts with a zero byte would end there and
              // arrive as an empty string.
              w.WriteName("z").WriteString(std::string(1, '\0')).WriteEndObject();
            }),
            "{\"a b\":\"\\u00E9\",\"\\u00FC\":\"\\u0001\\u001F\\u0008\\u000C\\u000A\\u000D\\u0009\\u005C/\x7F\","
            "\"e\":\"\\uD83D\\uDE00\",\"z\":\"\\u0000\"}");
}

TEST(JsonWriter, NumbersUseThePlainTextThatReadsBack) {
  struct NumCase {
    double v;
    const char* text;
  };
  // The rows pin where exponents begin: 123456789012345 stays plain but 1E15 does not, 0.00001
  // stays plain but 1E-6 does not. The sum 0.1 + 0.2 needs 17 digits, since 15 would give 0.3, a
  // different double. Negative zero keeps its sign.
  const NumCase cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.5, "1.5"},
      {100, "100"},
      {-2.25, "-2.25"},
      {1e20, "1E20"},
      {1.5e-10, "1.5E-10"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {0.00001, "0.00001"},
      {1e-6, "1E-6"},
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {0.0, "0"},
      {-0.0, "-0.0"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const NumCase& c : cases) {
    EXPECT_EQ(Written([&](W& w) { w.WriteBeginArray().WriteDouble(c.v).WriteEndArray(); }),
              std::string("[") + c.text + "]")
        << c.text;
  }
  EXPECT_EQ(Written([](W& w) {
              w.WriteBeginArray().WriteInteger(std::numeric_limits<int64_t>::min());
              // JSON has no number for NaN or the infinities, so they are written as quoted text.
              w.WriteInteger(std::numeric_limits<int64_t>::max()).WriteDouble(std::nan(""));
              w.WriteDouble(HUGE_VAL).WriteDouble(-HUGE_VAL).WriteEndArray();
            }),
            "[-9223372036854775808,9223372036854775807,\"NaN\",\"INF\",\"-INF\"]");
}

TEST(JsonWriter, EveryDoubleReadsBackBitForBit) {
  std::mt19937_64 rng(26);
  // Edges of the format: the smallest subnormal, negative zero, the smallest normal double, and
  // 2^53 + 1, which the literal itself already rounds to 9007199254740992.
  std::vector<double> values = {5e-324, -0.0, 2.2250738585072014e-308, 9007199254740993.0, 1e23, 0.1 + 0.7};
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Random bits can also form NaN or an infinity; those are written as text and are kept out of
    // the list of numbers.
    if (std::isfinite(d)) values.push_back(d);
    values.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
  }
  std::ostringstream out;
  {
    W w(out);
    w.WriteBeginArray();
    for (double v : values) w.WriteDouble(v);
    w.WriteEndArray();
  }
  TVgJSONReader r(out.str());
  r.ReadBeginArray();
  for (double v : values) {
    const double back = r.ReadDouble();
    // Compared as bytes because == takes 0.0 and -0.0 for equal and would hide a lost sign.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
  }
  r.ReadEndArray();
}

// Values that 15 significant digits hold exactly keep their 15-digit text.
TEST(JsonWriter, FifteenDigitTextIsKeptWheneverItReadsBack) {
  std::mt19937_64 rng(15);
  int kept = 0;
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = rng();
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormals too
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Each even round takes a value with three decimals, such as 123456.789, whose few digits fit
    // into 15. These rounds alone bring kept close to 50000.
    if (i % 2 == 0) d = std::round(std::uniform_real_distribution<double>(-1e6, 1e6)(rng) * 1000) / 1000;
    if (!std::isfinite(d) || d == 0) continue;
    const std::string fifteen = vg_detail::FormatGeneralDot(d, 15);
    double back;
    ASSERT_TRUE(vg_detail::ParseDouble(fifteen, back));
    if (back == d) {
      ++kept;
      ASSERT_EQ(vg_detail::FormatRoundTripDot(d), fifteen) << d;
    }
  }
  // Keeps the loop from passing idly: if few values read back from 15 digits, the comparison
  // inside would hardly run.
  EXPECT_GT(kept, 40000);
}

// Numbers are written and read with '.' whatever the process's locale, and nothing global is switched.
TEST(JsonWriter, NumbersUseADotUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no German locale available";
  std::ostringstream out;
  {
    W w(out);
    // With a decimal comma 2.5 would come out as 2,5, which JSON takes for two array elements.
    w.WriteBeginArray().WriteDouble(2.5).WriteDouble(1.5e-10).WriteEndArray();
  }
  EXPECT_EQ(out.str(), "[2.5,1.5E-10]");
  TVgJSONReader r(out.str() + " ");
  r.ReadBeginArray();
  EXPECT_EQ(r.ReadDouble(), 2.5);
  EXPECT_EQ(r.ReadDouble(), 1.5e-10);
  EXPECT_EQ(ROziVerav::FloatToStrDot(0.75), "0.75");
  EXPECT_EQ(ROziVerav::StrToFloatDot("0.75"), 0.75);
}

TEST(JsonWriter, MisuseRaisesTheFixedMessages) {
  struct Misuse {
    std::function<void(W&)> body;
    const char* message;
  };
  const Misuse cases[] = {
      {[](W& w) { w.WriteString("x"); }, "Object or array expected as top-level value"},
      {[](W& w) { w.WriteInteger(1); }, "Object or array expected as top-level value"},
      {[](W& w) { w.WriteBeginObject().WriteEndObject().WriteBeginArray(); }, "Multiple root values not allowed"},
      {[](W& w) { w.WriteBeginObject().WriteString("x"); },
       "Invalid nesting. Not all arrays/objects were properly closed."},
      {[](W& w) { w.WriteBeginObject().WriteEndArray(); },
       "Invalid nesting. Not all arrays/objects were properly closed."},
      {[](W& w) { w.WriteBeginArray().WriteEndObject(); },
       "Invalid nesting. Not all arrays/objects were properly closed."},
      {[](W& w) { w.WriteBeginObject().WriteName("a").WriteName("b"); }, "Json value missing"},
      {[](W& w) { w.WriteBeginObject().WriteName("a").WriteEndObject(); }, "Json value missing"},
      {[](W& w) { w.WriteBeginObject().WriteName(""); }, "Cannot write empty name"},
      {[](W& w) { w.WriteBeginArray().WriteName("a"); w.WriteInteger(1); }, "Cannot write name in current Json scope"},
      {[](W& w) { w.WriteName("a").WriteBeginObject(); }, "Cannot write name in current Json scope"},
      {[](W& w) { w.Close(); }, "Invalid nesting. Not all arrays/objects were properly closed."},
      {[](W& w) { w.WriteBeginArray().Close(); }, "Invalid nesting. Not all arrays/objects were properly closed."},
      {[](W& w) {
         // Nothing is closed, so the depth grows by one per call, and the exception has to come at
         // the 256th call at the latest.
         for (int i = 0; i < 256; ++i) w.WriteBeginArray();
       },
       "Maximum level of nested structured reached."},
  };
  for (const Misuse& c : cases) {
    std::ostringstream out;
    // Declared outside the try block, so the writer is destroyed after its misuse was caught, with
    // the document still unfinished. A destructor that threw here would end the whole test run.
    W w(out);
    try {
      c.body(w);
      ADD_FAILURE() << c.message << ": no exception";
    } catch (const EVgException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The name in an array is refused at the value call, not at WriteName.
  std::ostringstream out;
  W w(out);
  w.WriteBeginArray();
  EXPECT_NO_THROW(w.WriteName("a"));
  EXPECT_THROW(w.WriteNull(), W::ECannotWriteName);
}

TEST(JsonWriter, TextReachesTheStreamOnlyOnFlushOrDestruction) {
  std::ostringstream out;
  {
    W w(out);
    w.WriteBeginArray().WriteInteger(1);
    EXPECT_EQ(out.str(), "");
    w.Flush();
    EXPECT_EQ(out.str(), "[1");
    // This goes into the buffer again, and ",2" arrives when the scope ends. The destructor does
    // not complete the document, hence [1,2 without a closing bracket.
    w.WriteInteger(2);
    EXPECT_EQ(out.str(), "[1");
  }
  // Destroyed after a misuse or without closing: whatever was written still arrives.
  EXPECT_EQ(out.str(), "[1,2");
  // Close only checks that the document is whole.
  std::ostringstream closed;
  {
    W w(closed);
    w.WriteBeginObject().WriteName("a").WriteNull().WriteEndObject().Close();
    EXPECT_EQ(closed.str(), "");
  }
  EXPECT_EQ(closed.str(), "{\"a\":null}");
}

TEST(JsonWriter, AFailingStreamIsReportedByFlushAndNeverByTheDestructor) {
  std::ostream broken(nullptr);  // every write fails
  {
    W w(broken);
    w.WriteBeginArray().WriteEndArray();
    // Close looks at the nesting and not at the stream, so the broken stream first shows at Flush.
    EXPECT_NO_THROW(w.Close());
    EXPECT_THROW(w.Flush(), TVgJSONStreamWriter::EWriteFailed);
  }
  // The destructor has to swallow the failed write. An exception leaving it would call
  // std::terminate before this macro could catch anything.
  EXPECT_NO_THROW({
    W w(broken);
    w.WriteBeginArray();
  });
}

}  // namespace
}  // namespace tidewell
