// Python's json module judges the persistence from outside: it loads every text the writer produces with
// the member order kept and finds the objects' values there, and texts it rewrites (members shuffled, unknown
// members added, other whitespace, raw UTF-8) load back to the same objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "graphics/tests/persistence_classes.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    // The cast matters because char may be signed: 0x89 would turn negative and index outside the
    // table. As unsigned it gives 8 and 9.
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  return out;
}
// The form in which the trace reports a text: S("x") is S:78. Hex keeps tabs, quotes and non-ASCII
// characters out of the tab-separated lines.
std::string S(std::string_view text) {
  return "S:" + Hex(text);
}

class PersistencePython : public PersistenceTest {
 protected:
  void SetUp() override {
    PersistenceTest::SetUp();
    python_ = PythonWith("json");
    if (python_.empty()) TW_PEER_MISSING() << "no python3 that can import json";
    script_ = (TestDataDir() / "persistence_peer.py").string();
    (new TComponent(&root_))->SetName("Buddy1");
    // Needed before the first Save or Load: Buddy1 and OtherClick stand in the text as names and
    // are looked up in this object. It comes after the base SetUp, which replaces the settings.
    TVgPersistence::SetRootObject(&root_);
  }

  // The same lines are kept twice: leaves in the order of the text, for comparing a whole
  // document, and byPath for looking up single values.
  struct Trace {
    std::string order;
    std::vector<std::pair<std::string, std::string>> leaves;
    std::map<std::string, std::string> byPath;
  };

  // Passes the text to the script through a file and parses what it prints: one line per leaf, the
  // path, a tab, then a tagged value such as I:9, B:false or N for null.
  Trace PythonTrace(const std::string& text) {
    const auto in = dir_.Write("in.json", text);
    const auto out = dir_ / "trace.txt";
    const std::string cmd = python_ + " " + script_ + " trace " + in.string() + " > " + out.string();
    // A failing script marks the test as failed but does not stop it; the trace is then built from
    // whatever the output file holds.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Trace t;
    std::istringstream lines(TempDir::Read(out));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with("== ")) continue;
      if (line.starts_with("ORDER")) {
        t.order = line;
        continue;
      }
      // The first tab is the separator, and texts cannot bring in further ones because they arrive
      // as hex.
      const size_t tab = line.find('\t');
      t.leaves.emplace_back(line.substr(0, tab), line.substr(tab + 1));
      t.byPath[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return t;
  }

  std::string PythonRewrite(const std::string& text, int seed) {
    const auto in = dir_.Write("orig.json", text);
    const auto out = dir_ / "rewritten.json";
    const std::string cmd =
        python_ + " " + script_ + " rewrite " + std::to_string(seed) + " " + in.string() + " " + out.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return TempDir::Read(out);
  }

  // Sets values that are easily damaged on the way.
  static void Fill(TAllKinds& a, TTestRoot& root) {
    a.IntValue = -42;
    a.Color = 0x00FF00;
    a.Alpha = 0xFFFFFFFF;
    a.Flag = true;
    a.Kind = tkThird;
    a.Styles = 5;
    a.Ratio = 0.1;
    a.Single = 1.25f;
    a.When = 46000.25;
    // This is -(2^53 + 1). A detour through double would round it to -9007199254740992.
    a.Big = -9007199254740993LL;
    a.Text = "tab\t \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\"";
    a.OnClick = TNotifyEvent{FindVgClass("TTestRoot")->FindMethod("OtherClick"), &root, {}};
    a.Buddy = root.FindComponent("Buddy1");
    // The low byte is red: EF, CD, AB in that order, so the text reads #EFCDAB.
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
    a.Names->Items = {"x", ""};
    auto shape = std::make_unique<TTestItem>();
    shape->Label = "s";
    a.Shapes->Add(std::move(shape));
    auto m = std::make_unique<TTestItem>();
    m->Value = 9;
    a.Map->AddOrSetValue("k", std::move(m));
    a.Pointers->Add(std::make_unique<TCaseNames>());
    // The length is given because the bytes contain a zero, where a plain literal would end after
    // four bytes.
    a.Picture->Bytes = std::string("\x89PNG\x00\xFF", 6);
    a.Shape->SetCaption("inner");
    a.Shape->Lines()->Add("l");
  }

  std::string python_, script_;
  TempDir dir_;
  TTestRoot root_;
};

TEST_F(PersistencePython, PythonFindsTheShapeExampleInOrder) {
  TMyShape s;
  s.SetCaption("Box");
  s.SetColor(0x0000FF);
  s.Lines()->Add("a");
  s.Lines()->Add("b");
  // Compared below as a list, so a missing, extra or misplaced member fails as well as a wrong
  // value.
  const Trace t = PythonTrace(Save(&s));
  EXPECT_EQ(t.order, "ORDER OK");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"$.$type", S("TMyShape")},
      {"$.Caption", S("Box")},
      {"$.Color", S("#FF0000")},
      {"$.Font.$type", S("TFont")},
      {"$.Font.Color", S("#000000")},
      {"$.Font.Height", "I:-12"},
      {"$.Font.Name", S("Segoe UI")},
      {"$.Font.Size", "I:9"},
      {"$.Font.IsFMX", "B:false"},
      {"$.Font.Style", "I:0"},
      {"$.Lines[0]", S("a")},
      {"$.Lines[1]", S("b")},
      {"$.OnClick", "N"},
  };
  EXPECT_EQ(t.leaves, expected);
}

TEST_F(PersistencePython, PythonFindsEveryKindsValue) {
  TAllKinds a;
  Fill(a, root_);
  const Trace t = PythonTrace(Save(&a));
  EXPECT_EQ(t.order, "ORDER OK");
  // A selection of paths, not the whole text. A dictionary is saved as an array of one-member
  // objects, which is why the key k follows an index in $.Map[0].k.Value. The property without a
  // getter and the variant come out as null.
  const std::map<std::string, std::string> expected = {
      {"$.$type", S("TAllKinds")},
      {"$.Alpha", S("gcNull")},
      {"$.Big", "I:-9007199254740993"},
      {"$.Buddy", S("Buddy1")},
      {"$.Color", S("#00FF00")},
      {"$.Extra", "N"},
      {"$.Flag", "B:true"},
      {"$.Font.Color", S("#EFCDAB")},
      {"$.Font.Size", "I:11"},
      {"$.Font.IsFMX", "B:false"},
      {"$.IntValue", "I:-42"},
      {"$.Items[2].$type", S("TTestItem")},
      {"$.Items[2].Label", S("i2")},
      {"$.Items[2].Value", "I:20"},
      {"$.Kind", "I:2"},
      {"$.Lines[1]", S("")},
      {"$.Map[0].k.Value", "I:9"},
      {"$.Names[0]", S("x")},
      {"$.Numbers[2]", "I:2147483647"},
      {"$.OnClick", S("OtherClick")},
      {"$.Picture", S("89504E4700FF")},
      {"$.Pointers[0].Beta", "I:2"},
      {"$.Ratio", "F:0.1"},
      {"$.ReadOnlyValue", "I:7"},
      {"$.Shape.Caption", S("inner")},
      {"$.Shape.Lines[0]", S("l")},
      {"$.Shapes[0].Label", S("s")},
      {"$.Single", "F:1.25"},
      {"$.Styles", "I:5"},
      {"$.Text", S(a.Text)},
      {"$.Values[0]", "F:2.5"},
      {"$.Values[1]", "F:1e+20"},
      {"$.Values[2]", "F:-0.0"},
      {"$.Values[3]", "F:1.5e-10"},
      {"$.When", "F:46000.25"},
      {"$.WriteOnlyValue", "N"},
  };
  for (const auto& [path, value] : expected)
    EXPECT_EQ(t.byPath.count(path) ? t.byPath.at(path) : "(missing)", value) << path;
}

TEST_F(PersistencePython, TextsPythonRewritesLoadToTheSameObjects) {
  TAllKinds a;
  Fill(a, root_);
  TMyShape s;
  s.SetCaption("Box \xC3\xA9");
  s.Font()->SetStyle(1);
  s.Lines()->Add("a");
  std::vector<TObject*> originals{&a, &s};
  for (int seed = 1; seed <= 3; ++seed) {
    for (TObject* o : originals) {
      const std::string text = Save(o);
      const std::string rewritten = PythonRewrite(text, seed);
      ASSERT_FALSE(rewritten.empty());
      // Had the script changed nothing, the load below would prove nothing about foreign texts.
      EXPECT_NE(rewritten, text);
      std::unique_ptr<TObject> fresh = o->ClassType()->Create();
      Load(fresh.get(), rewritten);
      // The writer puts members in its own order and knows nothing of the added ones, so equal
      // text means that the values came through.
      EXPECT_EQ(Save(fresh.get()), text) << "seed " << seed << "\n" << rewritten;
    }
  }
}

}  // namespace
}  // namespace tidewell::test
