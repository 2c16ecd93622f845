// The JSON pull reader: grammar, error texts and state ordinals, numbers at the 64-bit edges, typed reads,
// nesting depth, SkipValue, and UTF-8 text with escapes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "graphics/json/json_reader.h"

namespace tidewell {
namespace {

using R = TVgJSONReader;

// Reads a whole document through Peek and the typed reads; the trace shows what was read, and an error
// ends it with "!" and the message.
std::string WalkWith(R& r) {
  std::string out;
  try {
    for (;;) {
      switch (r.Peek()) {
        case R::jstoBeginObject: r.ReadBeginObject(); out += "{"; break;
        case R::jstoEndObject: r.ReadEndObject(); out += "}"; break;
        case R::jstoBeginArray: r.ReadBeginArray(); out += "["; break;
        case R::jstoEndArray: r.ReadEndArray(); out += "]"; break;
        case R::jstoName: out += " " + r.ReadName() + ":"; break;
        case R::jstoBoolean: out += r.ReadBoolean() ? " T" : " F"; break;
        case R::jstoNull: r.ReadNull(); out += " N"; break;
        case R::jstoText: out += " '" + r.ReadString() + "'"; break;
        case R::jstoNumber:
          out += r.PendingState() == R::jstInt64 ? " i" : " n";
          out += r.ReadString();
          break;
        case R::jstoEOF: return out;
      }
    }
  } catch (const EVgException& e) {
    return out + " !" + e.what();
  }
}

std::string Walk(const std::string& json) {
  R r(json);
  return WalkWith(r);
}

constexpr const char* kValueExpected = "Value expected but invalid character found";
constexpr const char* kTopLevel = "Object or array expected as top-level value";

struct Case {
  const char* json;
  std::string trace;
};

TEST(JsonReader, DocumentsReadAsTheirTokensOrFailWithTheFixedMessage) {
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {"{\"a\" : 1 , \"b\":[ 1 , 2 ]}", "{ a: i1 b:[ i1 i2]}"},
      {" \r\n\t\f{\"a\" : 1 , \"b\":[ 1 , 2 ]}  \n", "{ a: i1 b:[ i1 i2]}"},
      {"{\n  \"a\": 1,\n  \"b\": {}\n}", "{ a: i1 b:{}}"},
      {"{\"a\":1}x", "{ a: i1} !Multiple root values not allowed"},
      {"{\"a\":1}[]", "{ a: i1} !Multiple root values not allowed"},
      {"\"abc\"", std::string(" !") + kTopLevel},
      {"12", std::string(" !") + kTopLevel},
      {"true", std::string(" !") + kTopLevel},
      {"", std::string(" !") + kTopLevel},
      {"   ", std::string(" !") + kTopLevel},
      {"[TRUE, Null, False, fAlSe]", "[ T N F F]"},
      {"[truex]", std::string("[ !") + kValueExpected},
      {"[trux]", std::string("[ !") + kValueExpected},
      {"[true/]", "[ T !Unterminated array"},
      {"[1;]", "[ i1 !Unterminated array"},
      {"[01]", std::string("[ !") + kValueExpected},
      {"[-01]", std::string("[ !") + kValueExpected},
      {"[1.]", std::string("[ !") + kValueExpected},
      {"[1e]", std::string("[ !") + kValueExpected},
      {"[1e+]", std::string("[ !") + kValueExpected},
      {"[-]", std::string("[ !") + kValueExpected},
      {"[.5]", std::string("[ !") + kValueExpected},
      {"[+1]", std::string("[ !") + kValueExpected},
      {"[1\"a\"]", std::string("[ !") + kValueExpected},
      {"[-0]", "[ i0]"},
      {"[0, -1.5e-3, 2E+10, 0.25]", "[ i0 n-1.5e-3 n2E+10 n0.25]"},
      {"[\"a\\\"b\", \"C:\\\\\"]", "[ 'a\"b' 'C:\\']"},
      // Names are decoded as strings are, so that a name the writer escaped reads back as it was.
      {"{\"a\\u0041\":1}", "{ aA: i1}"},
      // Blanks inside the quotes are text, also at the start.
      {"{ \"  n \" : [ \" \t s \" ] }", "{   n :[ ' \t s ']}"},
      {"[1,]", std::string("[ i1 !") + kValueExpected},
      {"[,1]", std::string("[ !") + kValueExpected},
      {"{\"a\":1,}", "{ a: i1 !Name expected"},
      {"{,}", "{ !Name expected"},
      {"{1:2}", "{ !Name expected"},
      {"{\"a\" 1}", "{ a: !Colon expected"},
      {"{\"a\":}", std::string("{ a: !") + kValueExpected},
      {"{\"a\":1 \"b\":2}", "{ a: i1 !Unterminated object"},
      {"[1 2]", "[ i1 !Unterminated array"},
      {"[1", "[ !End of JSON input reached."},
      {"[tru", "[ !End of JSON input reached."},
      {"[", std::string("[ !") + kValueExpected},
      {"{", "{ !Name expected"},
      {"[\"abc", "[ 'abc' !Unterminated array"},
      {"{\"a\":[1]", "{ a:[ i1] !Unterminated object"},
      {"[9223372036854775807, -9223372036854775808]", "[ i9223372036854775807 i-9223372036854775808]"},
      {"[9223372036854775808, -9223372036854775809]", "[ n9223372036854775808 n-9223372036854775809]"},
      {"[12345678901234567890123]", "[ n12345678901234567890123]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.json), c.trace) << c.json;
}

TEST(JsonReader, ANumberOf255CharactersIsRefused) {
  EXPECT_EQ(Walk("[" + std::string(254, '1') + "]"), "[ n" + std::string(254, '1') + "]");
  EXPECT_EQ(Walk("[" + std::string(255, '1') + "]"), std::string("[ !") + kValueExpected);
}

TEST(JsonReader, At255OpenStructuresTheNextOneIsRefused) {
  const std::string ok = std::string(255, '[') + std::string(255, ']');
  EXPECT_EQ(Walk(ok), std::string(255, '[') + std::string(255, ']'));
  const std::string deep = std::string(256, '[') + std::string(256, ']');
  EXPECT_EQ(Walk(deep), std::string(255, '[') + " !Maximum level of nested structured reached.");
}

TEST(JsonReader, HasNextIsFalseBeforeAnEndAndTrueAtTheEnd) {
  R r("{ }");
  r.ReadBeginObject();
  EXPECT_FALSE(r.HasNext());
  r.ReadEndObject();
  EXPECT_TRUE(r.HasNext());
  EXPECT_TRUE(r.Eof());
  R a("[1]");
  a.ReadBeginArray();
  EXPECT_TRUE(a.HasNext());
  EXPECT_EQ(a.ReadInteger(), 1);
  EXPECT_FALSE(a.HasNext());
}

// A read call whose token is not pending reports the ordinal of the state it needed and leaves the token.
TEST(JsonReader, WrongReadCallsReportTheRequiredStateAndKeepTheToken) {
  struct StateCase {
    const char* json;
    void (*call)(R&);
    int ordinal;
  };
  const StateCase cases[] = {
      {"[1]", [](R& r) { r.ReadBeginObject(); }, 1},
      {"[1]", [](R& r) { r.ReadBeginArray(); r.ReadEndObject(); }, 2},
      {"{}", [](R& r) { r.ReadBeginArray(); }, 3},
      {"[1]", [](R& r) { r.ReadBeginArray(); r.ReadEndArray(); }, 4},
      {"[1]", [](R& r) { r.ReadBeginArray(); r.ReadBoolean(); }, 5},
      {"[1]", [](R& r) { r.ReadBeginArray(); r.ReadNull(); }, 7},
      {"[true]", [](R& r) { r.ReadBeginArray(); r.ReadString(); }, 8},
      {"{\"a\":1}", [](R& r) { r.ReadBeginObject(); r.ReadString(); }, 8},
      {"[\"a\"]", [](R& r) { r.ReadBeginArray(); r.ReadName(); }, 10},
      {"[true]", [](R& r) { r.ReadBeginArray(); r.ReadInt64(); }, 11},
      {"[null]", [](R& r) { r.ReadBeginArray(); r.ReadInteger(); }, 11},
      {"[2147483648]", [](R& r) { r.ReadBeginArray(); r.ReadInteger(); }, 11},
      {"[-2147483649]", [](R& r) { r.ReadBeginArray(); r.ReadInteger(); }, 11},
      {"[2.5]", [](R& r) { r.ReadBeginArray(); r.ReadInt64(); }, 11},
      {"[1e19]", [](R& r) { r.ReadBeginArray(); r.ReadInt64(); }, 11},
      {"[9223372036854775808]", [](R& r) { r.ReadBeginArray(); r.ReadInt64(); }, 11},
      {"[false]", [](R& r) { r.ReadBeginArray(); r.ReadDouble(); }, 12},
      {"[[]]", [](R& r) { r.ReadBeginArray(); r.ReadDouble(); }, 12},
  };
  for (const StateCase& c : cases) {
    R r(c.json);
    try {
      c.call(r);
      ADD_FAILURE() << c.json << ": no exception";
    } catch (const R::EInvalidStateException& e) {
      EXPECT_EQ(static_cast<int>(e.Expected()), c.ordinal) << c.json;
      EXPECT_EQ(std::string(e.what()), "Invalid Json parser state. Expected state: " + std::to_string(c.ordinal));
      EXPECT_NE(r.PendingState(), R::jstNone) << c.json << ": the token must stay pending";
    }
  }
}

TEST(JsonReader, TypedNumberReadsAcceptIntegersNumbersAndQuotedNumbers) {
  R r("[42, \"42\", 1e3, \"3.0\", -7, 2.5, 0.1, \"-1.5E-3\", 9223372036854775807, \"-9223372036854775808\"]");
  r.ReadBeginArray();
  EXPECT_EQ(r.ReadInteger(), 42);
  EXPECT_EQ(r.ReadInteger(), 42);
  EXPECT_EQ(r.ReadInt64(), 1000);
  EXPECT_EQ(r.ReadInt64(), 3);
  EXPECT_EQ(r.ReadDouble(), -7.0);
  EXPECT_EQ(r.ReadDouble(), 2.5);
  EXPECT_EQ(r.ReadDouble(), 0.1);
  EXPECT_EQ(r.ReadDouble(), -1.5e-3);
  EXPECT_EQ(r.ReadInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(r.ReadInt64(), std::numeric_limits<int64_t>::min());
  r.ReadEndArray();
  EXPECT_TRUE(r.Eof());
}

TEST(JsonReader, AFailedIntegerReadLeavesTheTextBufferedForReadString) {
  R r("[2.5, \"abc\", 4]");
  r.ReadBeginArray();
  EXPECT_THROW(r.ReadInt64(), R::EInvalidStateException);
  EXPECT_EQ(r.PendingState(), R::jstBuffered);
  EXPECT_EQ(r.Peek(), R::jstoText);
  EXPECT_EQ(r.ReadString(), "2.5");
  EXPECT_THROW(r.ReadDouble(), EVgConvertError);
  EXPECT_EQ(r.PendingState(), R::jstBuffered);
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadInteger(), 4);
}

TEST(JsonReader, TheNonFiniteStringsTheWriterUsesReadBackAsDoubles) {
  R r("[\"NaN\", \"INF\", \"-INF\", \"inf\", 1e-400]");
  r.ReadBeginArray();
  EXPECT_TRUE(std::isnan(r.ReadDouble()));
  EXPECT_EQ(r.ReadDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ReadDouble(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ReadDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ReadDouble(), 0.0);  // below the smallest double: as near as a double comes
  r.ReadEndArray();
}

// A number beyond the range of a double is no value the reader can hold: the conversion fails (it is not
// taken as an infinity) and the text stays pending, as for any other failed conversion.
TEST(JsonReader, NumbersBeyondTheRangeOfADoubleRaiseTheConversionError) {
  struct Case {
    const char* text;
    std::function<void(R&)> read;
  } cases[] = {
      {"[1e400]", [](R& r) { r.ReadDouble(); }},
      {"[-1e400]", [](R& r) { r.ReadDouble(); }},
      {"[\"1e400\"]", [](R& r) { r.ReadDouble(); }},
      {"[1.8e308]", [](R& r) { r.ReadDouble(); }},
      {"[1e400]", [](R& r) { r.ReadInt64(); }},
      {"[-1e400]", [](R& r) { r.ReadInteger(); }},
  };
  for (const Case& c : cases) {
    R r(c.text);
    r.ReadBeginArray();
    EXPECT_THROW(c.read(r), EVgConvertError) << c.text;
    EXPECT_EQ(r.PendingState(), R::jstBuffered) << c.text;
    EXPECT_NE(r.ReadString().find("e"), std::string::npos) << c.text;
    r.ReadEndArray();
  }
  R edge("[1.7976931348623157e308, -1.7976931348623157e308]");
  edge.ReadBeginArray();
  EXPECT_EQ(edge.ReadDouble(), std::numeric_limits<double>::max());
  EXPECT_EQ(edge.ReadDouble(), -std::numeric_limits<double>::max());
}

TEST(JsonReader, NamesAndStringsAreDecodedUtf8) {
  R r("{\"Z\\u00FCrich\":\"caf\xC3\xA9 \\ud83d\\ude00|\\ud800x|\\uDE00\", \"plain\":\"\xF0\x9F\x98\x80\"}");
  r.ReadBeginObject();
  EXPECT_EQ(r.PeekName(), "Z\xC3\xBCrich");
  EXPECT_EQ(r.PendingState(), R::jstDoubleQuotedName);
  EXPECT_EQ(r.ReadName(), "Z\xC3\xBCrich");
  EXPECT_EQ(r.ReadString(), "caf\xC3\xA9 \xF0\x9F\x98\x80|\xEF\xBF\xBDx|\xEF\xBF\xBD");
  EXPECT_EQ(r.ReadName(), "plain");
  EXPECT_EQ(r.ReadString(), "\xF0\x9F\x98\x80");
  r.ReadEndObject();
}

TEST(JsonReader, EscapeErrorsInStringsCarryTheUnescapeMessages) {
  R r("[\"ab\\x\"]");
  r.ReadBeginArray();
  try {
    r.ReadString();
    FAIL();
  } catch (const EVgException& e) {
    EXPECT_STREQ(e.what(), "Invalid code at position 3");
  }
}

TEST(JsonReader, SkipValueOnANameSkipsTheNameOnly) {
  R r("{\"x\":[1,{\"y\":2}],\"z\":3}");
  r.ReadBeginObject();
  EXPECT_EQ(r.Peek(), R::jstoName);
  r.SkipValue();
  EXPECT_EQ(r.Peek(), R::jstoBeginArray);
  r.SkipValue();
  EXPECT_EQ(r.ReadName(), "z");
  EXPECT_EQ(r.ReadInteger(), 3);
  r.ReadEndObject();
  EXPECT_TRUE(r.Eof());

  R whole("{\"x\":[1,{\"y\":2}]}");
  whole.SkipValue();
  EXPECT_TRUE(whole.Eof());
}

// The character source: a private copy of the stream, read one character at a time; the end of the input
// reads as -1 without moving, and only NextChar raises there.
TEST(JsonReader, TheCharacterSourceReadsItsCopyOneCharacterAtATime) {
  std::istringstream in("ab\xC3\xA9");
  TVgJSONStreamReader s(in);
  in.str("changed");  // the copy was taken at creation
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.PeekChar(), 'a');
  EXPECT_EQ(s.ReadChar(), 'a');
  EXPECT_EQ(s.NextChar(), 'b');
  s.Backup('b');
  EXPECT_EQ(s.ReadChar(), 'b');
  s.MoveNext(1);
  EXPECT_EQ(s.ReadChar(), 0xA9);
  EXPECT_TRUE(s.Eof());
  EXPECT_EQ(s.ReadChar(), -1);
  EXPECT_EQ(s.PeekChar(), -1);
  EXPECT_TRUE(s.Eof());
  try {
    s.NextChar();
    FAIL() << "no exception at the end";
  } catch (const TVgJSONStreamReader::EEndOfInputReached& e) {
    EXPECT_STREQ(e.what(), "End of JSON input reached.");
  }
  s.Backup();
  EXPECT_EQ(s.ReadChar(), 0xA9);
  TVgJSONStreamReader empty(std::string{});
  empty.Backup();  // stays at the start
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(empty.ReadChar(), -1);
}

TEST(JsonReader, ReadsFromAStreamAtItsPosition) {
  std::istringstream in("[\"s\", {\"k\":null}]");
  R r(in);
  EXPECT_EQ(Walk("[\"s\", {\"k\":null}]"), "[ 's'{ k: N}]");
  r.ReadBeginArray();
  EXPECT_EQ(r.ReadString(), "s");
  r.ReadBeginObject();
  EXPECT_EQ(r.ReadName(), "k");
  EXPECT_TRUE(r.IsNull());
  r.ReadNull();
  r.ReadEndObject();
  r.ReadEndArray();
  EXPECT_TRUE(r.Eof());
}

// Where reading stopped, as "line:column" after the error's text.
std::string FaultAt(R& r, const std::function<void()>& f) {
  try {
    f();
  } catch (const EVgException& e) {
    const TVgJSONTextPosition at = r.StopPosition();
    return std::string(e.what()) + " @" + std::to_string(at.Line) + ":" + std::to_string(at.Column);
  }
  return "(no error)";
}

TEST(JsonReader, AnErrorTellsTheLineAndColumnOfTheCharacterWhereReadingStopped) {
  const struct {
    std::string json;
    std::string fault;
  } cases[] = {
      {"[1,\n 2\n 3]", "Unterminated array @3:2"},
      {"{\r\n\"a\":1\r\n\"b\":2}", "Unterminated object @3:1"},  // CR LF is one line end
      {"[\r\r  x]", std::string(kValueExpected) + " @3:3"},      // so is CR alone
      {"\n\r[1 2]", "Unterminated array @3:4"},                  // LF then CR: two
      {"\r\n\r\n12", std::string(kTopLevel) + " @3:1"},
      {"", std::string(kTopLevel) + " @1:1"},
      // Columns count characters, not bytes: two- and four-byte UTF-8 sequences are one each.
      {"[\"\xC3\xA4\xC3\xA4\xC3\xB6\", x]", std::string(kValueExpected) + " @1:9"},
      {"[\"\xF0\x9F\x98\x80\" 1]", "Unterminated array @1:6"},
      // Inside a keyword or a number: the character that does not fit, or the end of the input.
      {"{\"a\":\ntru", "End of JSON input reached. @2:4"},
      {"[\n  01]", std::string(kValueExpected) + " @2:4"},
      {"[truex]", std::string(kValueExpected) + " @1:6"},
      {"[\n  1e]", std::string(kValueExpected) + " @2:5"},
      {"{}\n\n  x", "Multiple root values not allowed @3:3"},
      {"{\"a\"\n  1}", "Colon expected @2:3"},
      {"{\"a\":1,\n }", "Name expected @2:2"},
      {"[1,\n]", std::string(kValueExpected) + " @2:1"},
      {"\n" + std::string(256, '['), "Maximum level of nested structured reached. @2:256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    R r(c.json);
    const std::string trace = WalkWith(r);
    const size_t bang = trace.rfind(" !");
    ASSERT_NE(bang, std::string::npos) << trace;
    const TVgJSONTextPosition at = r.StopPosition();
    EXPECT_EQ(trace.substr(bang + 2) + " @" + std::to_string(at.Line) + ":" + std::to_string(at.Column), c.fault);
  }
}

TEST(JsonReader, AReadThatDoesNotFitItsValueTellsWhereTheValueBegins) {
  {
    R r("{\"a\":\n  \"wide\"}");
    r.ReadBeginObject();
    r.ReadName();
    EXPECT_EQ(FaultAt(r, [&] { r.ReadInteger(); }), "'wide' is not a valid floating point value @2:3");
  }
  {
    R r("{\"a\":\n  true}");
    r.ReadBeginObject();
    r.ReadName();
    EXPECT_EQ(FaultAt(r, [&] { r.ReadDouble(); }), "Invalid Json parser state. Expected state: 12 @2:3");
  }
  {
    R r("[\"ok\",\r\n \"ab\\x\"]");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadString(), "ok");
    EXPECT_EQ(FaultAt(r, [&] { r.ReadString(); }), "Invalid code at position 3 @2:2");
  }
  // With no error: where the reader stands.
  R r("[\n 1]");
  r.ReadBeginArray();
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_EQ(r.StopPosition().Line, 2u);
  EXPECT_EQ(r.StopPosition().Column, 3u);
}

}  // namespace
}  // namespace tidewell
