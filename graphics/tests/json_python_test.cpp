// Python's json module judges the reader and writer from outside: what the writer produces Python loads
// with the same values (doubles bit for bit), what Python's json.dumps produces the reader reads back with
// the same values, and both reject the same malformed documents. The few deliberate differences are listed
// and checked both ways, so an entry that stops differing fails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/json/json_reader.h"
#include "graphics/json/json_writer.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// --- the trace both sides build (see data/json_peer.py) ---

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

std::string DoubleTrace(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  char buf[24];
  std::snprintf(buf, sizeof buf, "F%016llX", static_cast<unsigned long long>(bits));
  return buf;
}

// A document as the test builds it. Members are a struct of our own rather than a pair: a pair holding the
// type being defined cannot be checked for construction before that type is complete.
struct JMember;
struct JV {
  enum Kind { Str, Int, Dbl, Bool, Null, Arr, Obj } kind = Null;
  std::string s;
  int64_t i = 0;
  double d = 0;
  bool b = false;
  std::vector<JMember> members;  // names are empty in arrays
};
struct JMember {
  std::string first;
  JV second;
};

JV S(std::string s) { JV v; v.kind = JV::Str; v.s = std::move(s); return v; }
JV I(int64_t i) { JV v; v.kind = JV::Int; v.i = i; return v; }
JV D(double d) { JV v; v.kind = JV::Dbl; v.d = d; return v; }
JV B(bool b) { JV v; v.kind = JV::Bool; v.b = b; return v; }
JV N() { return JV(); }
JV A(std::vector<JV> items) {
  JV v;
  v.kind = JV::Arr;
  for (JV& x : items) v.members.push_back({"", std::move(x)});
  return v;
}
JV O(std::vector<JMember> members) {
  JV v;
  v.kind = JV::Obj;
  v.members = std::move(members);
  return v;
}

void Write(const JV& v, TVgJSONWriter& w) {
  switch (v.kind) {
    case JV::Str: w.WriteString(v.s); break;
    case JV::Int: w.WriteInteger(v.i); break;
    case JV::Dbl: w.WriteDouble(v.d); break;
    case JV::Bool: w.WriteBoolean(v.b); break;
    case JV::Null: w.WriteNull(); break;
    case JV::Arr:
      w.WriteBeginArray();
      for (const auto& m : v.members) Write(m.second, w);
      w.WriteEndArray();
      break;
    case JV::Obj:
      w.WriteBeginObject();
      for (const auto& m : v.members) {
        w.WriteName(m.first);
        Write(m.second, w);
      }
      w.WriteEndObject();
      break;
  }
}

// What Python must see: a double that is a whole number below 10^15 is written without a point and loads
// as a Python int.
std::string Expected(const JV& v) {
  switch (v.kind) {
    case JV::Str: return "S" + Hex(v.s);
    case JV::Int: return "I" + std::to_string(v.i);
    case JV::Dbl:
      if (v.d == std::trunc(v.d) && std::fabs(v.d) < 1e15 && !(v.d == 0 && std::signbit(v.d)))
        return "I" + std::to_string(static_cast<int64_t>(v.d));
      return DoubleTrace(v.d);
    case JV::Bool: return v.b ? "true" : "false";
    case JV::Null: return "null";
    case JV::Arr:
    case JV::Obj: {
      std::string out = v.kind == JV::Arr ? "[" : "{";
      for (size_t k = 0; k < v.members.size(); ++k) {
        if (k) out += ",";
        if (v.kind == JV::Obj) out += "K" + Hex(v.members[k].first) + ":";
        out += Expected(v.members[k].second);
      }
      return out + (v.kind == JV::Arr ? "]" : "}");
    }
  }
  return {};
}

// Our reader's trace of a document; "ERR" when it rejects it.
void TraceValue(TVgJSONReader& r, std::string& out) {
  switch (r.Peek()) {
    case TVgJSONReader::jstoBeginArray: {
      r.ReadBeginArray();
      out += "[";
      bool first = true;
      while (r.HasNext()) {
        if (!first) out += ",";
        first = false;
        TraceValue(r, out);
      }
      r.ReadEndArray();
      out += "]";
      break;
    }
    case TVgJSONReader::jstoBeginObject: {
      r.ReadBeginObject();
      out += "{";
      bool first = true;
      while (r.HasNext()) {
        if (!first) out += ",";
        first = false;
        out += "K" + Hex(r.ReadName()) + ":";
        TraceValue(r, out);
      }
      r.ReadEndObject();
      out += "}";
      break;
    }
    case TVgJSONReader::jstoText: out += "S" + Hex(r.ReadString()); break;
    case TVgJSONReader::jstoNumber:
      if (r.PendingState() == TVgJSONReader::jstInt64) {
        out += "I" + std::to_string(r.ReadInt64());
      } else {
        out += DoubleTrace(r.ReadDouble());
      }
      break;
    case TVgJSONReader::jstoBoolean: out += r.ReadBoolean() ? "true" : "false"; break;
    case TVgJSONReader::jstoNull: r.ReadNull(); out += "null"; break;
    default: throw std::runtime_error("unexpected token");
  }
}

std::string OurTrace(const std::string& doc) {
  try {
    TVgJSONReader r(doc);
    std::string out;
    TraceValue(r, out);
    if (!r.Eof()) return "ERR";
    return out;
  } catch (const std::exception&) {
    return "ERR";
  }
}

// --- running the peer ---

class JsonPython : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = test::PythonWith("json");
    if (python_.empty()) TW_PEER_MISSING() << "no python3 that can import json";
  }

  // Runs the peer script with the records on stdin; its output lines.
  std::vector<std::string> Run(const std::string& args, const std::vector<std::string>& docs = {}) {
    std::string input;
    for (const std::string& d : docs) input += std::to_string(d.size()) + "\n" + d;
    const auto in = dir_.Write("in.bin", input);
    const std::string cmd = python_ + " '" + (test::TestDataDir() / "json_peer.py").string() + "' " + args +
                            " < '" + in.string() + "' > '" + (dir_ / "out.bin").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    raw_ = test::TempDir::Read(dir_ / "out.bin");
    std::vector<std::string> lines;
    std::istringstream s(raw_);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }

  std::string python_;
  std::string raw_;
  test::TempDir dir_;
};

std::vector<JV> WriterDocuments() {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string all = controls + "\"\\/\xC3\xA9\xF0\x9F\x98\x80\x7F" + "end";
  const int64_t lo = std::numeric_limits<int64_t>::min();
  const int64_t hi = std::numeric_limits<int64_t>::max();
  return {
      O({{"controls", S(controls)},
         {"quote", S("\"")},
         {"backslash", S("\\")},
         {"e-acute", S("\xC3\xA9")},
         {"grin", S("\xF0\x9F\x98\x80")},
         {"empty", S("")},
         {"all", S(all)},
         {"Z\xC3\xBCrich", S("name with an escape")},
         {"tab\there \"q\"", S("name with controls")},
         {controls, A({S(all), S("")})}}),
      A({I(lo), I(lo + 1), I(hi), I(hi - 1), I(0), I(-1), I(2147483647), I(-2147483648LL), I(4294967296LL)}),
      A({D(0.1), D(0.1 + 0.2), D(1e20), D(1.5e-10), D(5e-324), D(1.7976931348623157e308), D(-0.0), D(0.0),
         D(1.5), D(100.0), D(-2.5e-300), D(1.0 / 3), D(123456789012345.0), D(1e15), D(-9007199254740993.0)}),
      O({{"a", A({O({{"b", A({})}}), O({})})}, {"c", O({{"d", A({B(true), B(false), N()})}})}, {"e", A({A({A({})})})}}),
      A({}),
      O({}),
  };
}

TEST_F(JsonPython, PythonLoadsWhatTheWriterWritesWithTheSameValues) {
  std::vector<std::string> docs, expected;
  for (const JV& v : WriterDocuments()) {
    for (int indent : {0, 2, 4}) {
      std::ostringstream out;
      {
        TVgJSONWriter w(out);
        w.SetIndentLength(indent);
        Write(v, w);
        w.Close();
      }
      docs.push_back(out.str());
      expected.push_back(Expected(v));
    }
  }
  const std::vector<std::string> got = Run("load", docs);
  ASSERT_EQ(got.size(), docs.size()) << raw_;
  for (size_t k = 0; k < docs.size(); ++k) {
    EXPECT_EQ(got[k], expected[k]) << docs[k];
    EXPECT_EQ(OurTrace(docs[k]), expected[k]) << docs[k];
  }
}

TEST_F(JsonPython, TheReaderReadsPythonsDocumentsWithTheSameValues) {
  const std::vector<std::string> lines = Run("gen 2026 400");
  // Records: "<count>\n<document>\n<trace>\n"; the document itself may hold line breaks.
  size_t pos = 0, count = 0;
  while (pos < raw_.size()) {
    const size_t nl = raw_.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    const size_t n = std::stoul(raw_.substr(pos, nl - pos));
    const std::string doc = raw_.substr(nl + 1, n);
    const size_t traceStart = nl + 1 + n + 1;
    const size_t traceEnd = raw_.find('\n', traceStart);
    ASSERT_NE(traceEnd, std::string::npos);
    EXPECT_EQ(OurTrace(doc), raw_.substr(traceStart, traceEnd - traceStart)) << doc;
    pos = traceEnd + 1;
    ++count;
  }
  EXPECT_EQ(count, 400u);
}

TEST_F(JsonPython, BothRejectTheSameMalformedDocuments) {
  const std::vector<std::string> invalid = {
      "[1,]", "{\"a\":1,}", "[01]", "[1.]", "[-]", "[.5]", "[+1]", "{\"a\" 1}", "[1 2]", "{\"a\":}",
      "[\"abc", "{\"a\":\"x", "[\"a\\\"]", "[1", "[[]", "{\"a\":1", "{\"a\":[1,2}", "{}x", "[]]",
      "[NaN]", "[Infinity]", "[-Infinity]", "[1e]", "[0x10]", "['a']", "{a:1}", "", "[\"\\x\"]", "[\"\\u12\"]",
      "[1]/", "[tru]", "[nul]", "{\"a\":1 \"b\":2}", "[,]", "{,}", "[\"a\":1]", "{\"a\",1}",
  };
  const std::vector<std::string> got = Run("load", invalid);
  ASSERT_EQ(got.size(), invalid.size()) << raw_;
  for (size_t k = 0; k < invalid.size(); ++k) {
    EXPECT_EQ(got[k], "ERR") << "python accepts " << invalid[k];
    EXPECT_EQ(OurTrace(invalid[k]), "ERR") << "we accept " << invalid[k];
  }
}

// Where we deliberately differ from Python:
//   a top-level value that is not an object or array is refused (persisted objects are always objects);
//   true, false and null are accepted in any letter case;
//   raw control characters inside strings are taken as they stand;
//   a byte that is not valid UTF-8 is read as U+FFFD instead of refusing the document.
TEST_F(JsonPython, TheDeliberateDifferencesStillDiffer) {
  struct Differing {
    std::string doc;
    bool pythonAccepts;
  };
  const std::vector<Differing> cases = {
      {"\"abc\"", true},       {"12", true},          {"true", true},
      {"[True]", false},       {"[NULL, fAlSe]", false},
      {"[\"a\tb\"]", false},   {std::string("[\"a\x01", 4) + "\"]", false}, {"{\"k\nk\":1}", false},
      {"[\"a\xFF\"]", false},
  };
  std::vector<std::string> docs;
  for (const auto& c : cases) docs.push_back(c.doc);
  const std::vector<std::string> got = Run("load", docs);
  ASSERT_EQ(got.size(), docs.size()) << raw_;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(got[k] != "ERR", cases[k].pythonAccepts) << cases[k].doc;
    EXPECT_EQ(OurTrace(cases[k].doc) != "ERR", !cases[k].pythonAccepts) << cases[k].doc;
  }
}

}  // namespace
}  // namespace tidewell
