// Saving and loading 10,000 objects through their published properties (12 properties each: every scalar
// kind, a nested font, a string list and a collection of 3 items) through memory streams, next to the bare
// JSON writer producing the same text by hand and the bare reader walking it with SkipValue. The property
// machinery should cost no more than the JSON work itself: save at least half the bare writer's speed,
// load at least half the bare reader's.
//
//   build/release/bench/bench_persistence

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"

namespace {

using namespace tidewell;

// The element type of TBenchObject's Items. Register publishes both fields under their own names,
// and the fixture puts three of these into each object.
class TBenchItem : public TCollectionItem {
  TW_VG_CLASS()
 public:
  std::string Label;
  int Value = 0;
};

// One saved object, with twelve published properties. Register binds each field to a property,
// TheFixture fills it and WriteByHand spells it out, so a field added, renamed or removed has to
// change in all three, or the text check in BM_BareWriter fails.
class TBenchObject : public TPersistent {
  TW_VG_CLASS()
 public:
  int32_t Count = 0;
  TVgColor32 Color = 0;
  bool Enabled = false;
  uint8_t Kind = 0;
  uint8_t Styles = 0;
  double Ratio = 0;
  int64_t Stamp = 0;
  std::string Caption;
  std::string Letter = "a";
  TFont Font;
  TStringList Lines;
  // The class info tells the collection what to create, and the cast of Items.Add() in TheFixture
  // relies on it being TBenchItem.
  TCollection Items{TBenchItem::StaticClassInfo};
};

using TBenchList = TGenericObjectList<TBenchObject>;

// Has to run before the first save or load of these classes. TheFixture calls it while building,
// and the flag turns repeated calls into no-ops.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  InitGraphicsLibrary();
  using B = TBenchObject;
  RegisterVgClass<TBenchItem>("TBenchItem", "TCollectionItem")
      .String(
          "Label", [](const TBenchItem& i) { return i.Label; },
          [](TBenchItem& i, const std::string& v) { i.Label = v; })
      .Ordinal(
          "Value", tkInteger, "Integer", [](const TBenchItem& i) { return i.Value; },
          [](TBenchItem& i, int64_t v) { i.Value = static_cast<int>(v); });
  // Ordinal setters receive an int64_t and narrow it to the field's width. Font, Lines and Items
  // hand out pointers to members the object itself owns and have no setter, so a load cannot swap
  // in another instance. The registration order here is not the order in the text, which
  // WriteByHand has to follow.
  RegisterVgClass<TBenchObject>("TBenchObject", "TPersistent")
      .Ordinal(
          "Count", tkInteger, "Integer", [](const B& b) { return b.Count; },
          [](B& b, int64_t v) { b.Count = static_cast<int32_t>(v); })
      .Color(
          "Color", "TColor", [](const B& b) { return b.Color; }, [](B& b, TVgColor32 v) { b.Color = v; })
      .Boolean(
          "Enabled", [](const B& b) { return b.Enabled; }, [](B& b, int64_t v) { b.Enabled = v != 0; })
      .Enumeration(
          "Kind", "TBenchKind", {"bkA", "bkB", "bkC"}, [](const B& b) { return b.Kind; },
          [](B& b, int64_t v) { b.Kind = static_cast<uint8_t>(v); })
      .Set(
          "Styles", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
          [](const B& b) { return b.Styles; }, [](B& b, int64_t v) { b.Styles = static_cast<uint8_t>(v); })
      .Float(
          "Ratio", "Double", [](const B& b) { return b.Ratio; }, [](B& b, double v) { b.Ratio = v; })
      .Int64(
          "Stamp", [](const B& b) { return b.Stamp; }, [](B& b, int64_t v) { b.Stamp = v; })
      .String(
          "Caption", [](const B& b) { return b.Caption; }, [](B& b, const std::string& v) { b.Caption = v; })
      .String(
          "Letter", [](const B& b) { return b.Letter; }, [](B& b, const std::string& v) { b.Letter = v; }, tkWChar)
      .Object(
          "Font", "TFont", [](const B& b) { return const_cast<TFont*>(&b.Font); }, nullptr)
      .Object(
          "Lines", "TStrings", [](const B& b) { return const_cast<TStringList*>(&b.Lines); }, nullptr)
      .Object(
          "Items", "TCollection", [](const B& b) { return const_cast<TCollection*>(&b.Items); }, nullptr);
  RegisterVgClass<TBenchList>("TObjectList<TBenchObject>", "TObject");
}

// The objects and their saved text, shared by all the benchmarks. The text is the input of the
// loads, the reference for the hand-written copy and the byte count behind every throughput
// figure.
struct Fixture {
  TBenchList list;
  std::string text;
};

// Builds on the first call and returns the same data afterwards. A non-empty text marks it as
// built, which works because even an empty list is saved with its array brackets. Benchmarks call
// it before their timing loop, so the building is not measured.
const Fixture& TheFixture() {
  static Fixture f;
  if (!f.text.empty()) return f;
  Register();
  for (int i = 0; i < 10000; ++i) {
    auto o = std::make_unique<TBenchObject>();
    o->Count = i * 7;
    // The unsigned product wraps modulo 2^32 and the mask keeps the low three bytes, which is all
    // ColorText prints. For i = 1 the product is 0x9E3779B1 and the colour 0x3779B1.
    o->Color = static_cast<TVgColor32>(i * 2654435761u) & 0xFFFFFF;
    o->Enabled = i % 2 == 0;
    // Stays within 0 to 2, matching the three names registered for Kind; Styles below runs through
    // all 16 combinations of its four flags.
    o->Kind = static_cast<uint8_t>(i % 3);
    o->Styles = static_cast<uint8_t>(i % 16);
    o->Ratio = i / 7.0;
    // Too large for 32 bits, so the property needs its full 64-bit path.
    o->Stamp = 1700000000000LL + i;
    o->Caption = "Object number " + std::to_string(i);
    o->Font.SetSize(8 + i % 5);
    // WriteByHand writes the font colour as a literal 0, so this value and that one must stay
    // equal.
    o->Font.SetColor(0);
    o->Lines.Add("first line");
    o->Lines.Add("second " + std::to_string(i));
    for (int k = 0; k < 3; ++k) {
      auto* item = static_cast<TBenchItem*>(o->Items.Add());
      item->Label = "item" + std::to_string(k);
      item->Value = i + k;
    }
    f.list.Add(std::move(o));
  }
  std::ostringstream out;
  TVgPersistence::SaveSettingsToStream(&f.list, out);
  f.text = out.str();
  return f;
}

// Writes the lowest byte first, each byte with its high digit before its low one: 0x3779B1 becomes
// "#B17937".
void ColorText(TVgJSONWriter& w, TVgColor32 c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char t[7] = {'#'};
  for (int i = 0; i < 3; ++i) {
    t[1 + 2 * i] = kHex[(c >> (8 * i + 4)) & 15];
    t[2 + 2 * i] = kHex[(c >> (8 * i)) & 15];
  }
  // The length is passed explicitly because the seven characters fill the array and leave no
  // terminator.
  w.WriteString(std::string_view(t, 7));
}

// The same text, written field by field with the bare writer.
void WriteByHand(const TBenchList& list, std::ostream& out) {
  TVgJSONWriter w(out);
  w.WriteBeginArray();
  for (int i = 0; i < list.Count(); ++i) {
    const TBenchObject& o = *list.Item(i);
    // The object's names follow "$type" in alphabetical order, whereas the font's do not (IsFMX
    // comes after Size). Both orders must match the saved text exactly.
    w.WriteBeginObject().WriteName("$type").WriteString("TBenchObject");
    w.WriteName("Caption").WriteString(o.Caption);
    w.WriteName("Color");
    ColorText(w, o.Color);
    w.WriteName("Count").WriteInteger(o.Count).WriteName("Enabled").WriteBoolean(o.Enabled);
    w.WriteName("Font").WriteBeginObject().WriteName("$type").WriteString("TFont").WriteName("Color");
    ColorText(w, 0);
    w.WriteName("Height").WriteInteger(o.Font.Height()).WriteName("Name").WriteString(o.Font.Name());
    w.WriteName("Size").WriteInteger(o.Font.Size()).WriteName("IsFMX").WriteBoolean(false);
    w.WriteName("Style").WriteInteger(o.Font.Style()).WriteEndObject();
    w.WriteName("Items").WriteBeginArray();
    for (int k = 0; k < o.Items.Count(); ++k) {
      const auto* item = static_cast<const TBenchItem*>(o.Items.Items(k));
      w.WriteBeginObject().WriteName("$type").WriteString("TBenchItem").WriteName("Label").WriteString(item->Label);
      w.WriteName("Value").WriteInteger(item->Value).WriteEndObject();
    }
    w.WriteEndArray().WriteName("Kind").WriteInteger(o.Kind).WriteName("Letter").WriteString(o.Letter);
    w.WriteName("Lines").WriteBeginArray();
    for (int k = 0; k < o.Lines.Count(); ++k) w.WriteString(o.Lines[k]);
    w.WriteEndArray().WriteName("Ratio").WriteDouble(o.Ratio).WriteName("Stamp").WriteInteger(o.Stamp);
    w.WriteName("Styles").WriteInteger(o.Styles).WriteEndObject();
  }
  w.WriteEndArray();
  w.Close();
}

void BM_SaveObjects(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    std::ostringstream out;
    // The cast is needed because the fixture is const. Later benchmarks read the same list, so a
    // save must leave it unchanged.
    TVgPersistence::SaveSettingsToStream(const_cast<TBenchList*>(&f.list), out);
    benchmark::DoNotOptimize(out.tellp());
  }
  // All five benchmarks count the same text size per iteration, which makes their bytes per second
  // directly comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_SaveObjects)->Unit(benchmark::kMillisecond);

void BM_BareWriter(benchmark::State& state) {
  const Fixture& f = TheFixture();
  {
    std::ostringstream check;
    WriteByHand(f.list, check);
    // Compared once, outside the timing. On a mismatch the loop below runs no iterations, so no
    // speed is reported for a writer doing different work.
    if (check.str() != f.text) state.SkipWithError("the hand-written text differs from the saved one");
  }
  for (auto _ : state) {
    std::ostringstream out;
    WriteByHand(f.list, out);
    benchmark::DoNotOptimize(out.tellp());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_BareWriter)->Unit(benchmark::kMillisecond);

void BM_LoadObjects(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    std::istringstream in(f.text);
    // A fresh list each round, so the timing covers creating the objects and destroying them
    // again, as well as copying the text into the stream.
    TBenchList list;
    TVgPersistence::LoadSettingsFromStream(&list, in);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_LoadObjects)->Unit(benchmark::kMillisecond);

void BM_BareReaderSkip(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    std::istringstream in(f.text);
    TVgJSONReader r(in);
    // The root is one array, so a single call walks the whole text.
    r.SkipValue();
    benchmark::DoNotOptimize(r.Eof());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_BareReaderSkip)->Unit(benchmark::kMillisecond);

// Every value of the same text read with the typed calls (names, texts, numbers, Booleans) but nothing
// built: the JSON work a load cannot avoid, between the skip above and a real load.
void ReadTyped(TVgJSONReader& r) {
  // Consumes exactly one value and calls itself for nested ones. The depth stays small: list,
  // object, Items, item, value.
  switch (r.Peek()) {
    case TVgJSONReader::jstoBeginObject:
      r.ReadBeginObject();
      while (r.HasNext()) {
        benchmark::DoNotOptimize(r.ReadName());
        ReadTyped(r);
      }
      r.ReadEndObject();
      break;
    case TVgJSONReader::jstoBeginArray:
      r.ReadBeginArray();
      while (r.HasNext()) ReadTyped(r);
      r.ReadEndArray();
      break;
    case TVgJSONReader::jstoText:
      benchmark::DoNotOptimize(r.ReadString());
      break;
    case TVgJSONReader::jstoNumber:
      // Whole numbers such as Count take the integer call, and other numbers the floating-point
      // one.
      if (r.PendingState() == TVgJSONReader::jstInt64)
        benchmark::DoNotOptimize(r.ReadInt64());
      else
        benchmark::DoNotOptimize(r.ReadDouble());
      break;
    case TVgJSONReader::jstoBoolean:
      benchmark::DoNotOptimize(r.ReadBoolean());
      break;
    default:
      // Other kinds must still be consumed, or the HasNext loops above would never get past them.
      r.SkipValue();
      break;
  }
}

void BM_BareReaderTyped(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    std::istringstream in(f.text);
    TVgJSONReader r(in);
    ReadTyped(r);
    benchmark::DoNotOptimize(r.Eof());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_BareReaderTyped)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
