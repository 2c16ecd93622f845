// The JSON family of the static wrapper set: a wrapper saved (to a file, a stream or text) and loaded into a new
// one compares equal property by property, Python's json module reads the files as the wrappers' values, and a
// file that is missing or no JSON gives the persistence's error and leaves the wrapper as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell::static_gdiplus {
namespace static_json_test {
namespace {

class StaticJson : public ::testing::Test {
 protected:
  StaticJson() {
    tidewell::test::UseTestFonts();
    tidewell::test::QtTestApp();
    InitGraphicsLibrary();
    StartStaticGdiplus();
  }
  ~StaticJson() override {
    ShutdownStaticGdiplus();
    FinalizeGraphicsLibrary();
  }
};

// The published properties whose values differ between two objects of one class ("" when none does).
std::string Differences(TObject& a, TObject& b) {
  std::string out;
  if (a.ClassType() == nullptr || a.ClassType() != b.ClassType()) return "not of one registered class";
  for (const TVgPropInfo* p : a.ClassType()->Properties()) {
    bool same = true;
    if (p->GetOrd)
      same = p->GetOrd(a) == p->GetOrd(b);
    else if (p->GetFloat)
      same = p->GetFloat(a) == p->GetFloat(b);
    else if (p->GetStr)
      same = p->GetStr(a) == p->GetStr(b);
    if (!same) out += p->Name + " ";
  }
  return out;
}

// A wrapper set up away from its defaults, a new one of the same class as it is made, and what the changed
// properties are (the names Differences gives, in the sorted order).
struct Case {
  const char* name;
  std::function<std::unique_ptr<TGdiplusBase>()> configured, fresh;
  std::string changed;
  // name=value lines as Python reads the saved file (numbers as floats), in its sorted key order.
  std::string python;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"pen",
                   [] {
                     auto p = std::make_unique<TGPPen>(0x80FF4020u, 2.5f);
                     p->SetDashStyle(DashStyleDashDot);
                     p->SetEndCap(LineCap::Round);
                     return p;
                   },
                   [] { return std::make_unique<TGPPen>(0xFF000000u); }, "Color DashStyle EndCap Width ",
                   "$type='TGPPen'\nColor=2164211744.0\nDashStyle=3.0\nEndCap=2.0\nPenType=0.0\nWidth=2.5\n"});
  // Alpha 1: a colour that a premultiplied store would lose.
  cases.push_back({"solid brush", [] { return std::make_unique<TGPSolidBrush>(0x01C08040u); },
                   [] { return std::make_unique<TGPSolidBrush>(0xFF000000u); }, "Color ",
                   "$type='TGPSolidBrush'\nColor=29392960.0\n"});
  cases.push_back({"matrix", [] { return std::make_unique<TGPMatrix>(1.5f, -0.25f, 0.125f, 2.0f, 10.5f, -7.0f); },
                   [] { return std::make_unique<TGPMatrix>(); }, "dx dy m11 m12 m21 m22 ",
                   "$type='TGPMatrix'\ndx=10.5\ndy=-7.0\nm11=1.5\nm12=-0.25\nm21=0.125\nm22=2.0\n"});
  cases.push_back({"string format",
                   [] {
                     auto f = std::make_unique<TGPStringFormat>(0x1000);
                     f->SetAlignment(StringAlignmentCenter);
                     f->SetLineAlignment(StringAlignmentFar);
                     f->SetTrimming(StringTrimmingEllipsisWord);
                     f->SetHotkeyPrefix(HotkeyPrefixShow);
                     return f;
                   },
                   [] { return std::make_unique<TGPStringFormat>(); },
                   "Alignment FormatFlags HotkeyPrefix LineAlignment Trimming ",
                   "$type='TGPStringFormat'\nAlignment=1.0\nFormatFlags=4096.0\nHotkeyPrefix=1.0\nLineAlignment=2.0\n"
                   "Trimming=4.0\n"});
  return cases;
}

TEST_F(StaticJson, WrappersSavedToAFileLoadBackPropertyByProperty) {
  tidewell::test::TempDir dir;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto source = c.configured();
    auto target = c.fresh();
    ASSERT_EQ(Differences(*source, *target), c.changed);
    const auto file = dir.Path() / (std::string(c.name) + ".json");
    source->SaveToJSONFile(file);
    target->LoadFromJSONFile(file);
    EXPECT_EQ(Differences(*source, *target), "") << tidewell::test::TempDir::Read(file);
  }
  // Read as themselves: each class under its own name, the pen's values in its own getters.
  TGPPen pen(0xFF000000u);
  pen.FromJSON(R"({"Color":2164211744,"Width":2.5,"DashStyle":3})");
  ARGB colour = 0;
  EXPECT_EQ(pen.GetColor(colour), Ok);
  EXPECT_EQ(colour, 0x80FF4020u);
  EXPECT_EQ(pen.GetWidth(), 2.5f);
  EXPECT_EQ(pen.GetDashStyle(), DashStyleDashDot);
  EXPECT_EQ(pen.GetLastStatus(), Ok);
}

TEST_F(StaticJson, TextStreamsAndExclusionsGoThroughThePersistence) {
  TGPMatrix m(2, 0, 0, 3, 4, 5);
  const std::string text = m.ToJSON();
  EXPECT_EQ(text, R"({"$type":"TGPMatrix","dx":4,"dy":5,"m11":2,"m12":0,"m21":0,"m22":3})");
  EXPECT_EQ(m.JSON(), text);
  EXPECT_EQ(m.ToJSON({"DX", "m12", "m21"}), R"({"$type":"TGPMatrix","dy":5,"m11":2,"m22":3})");
  // Text without class names loads too; members of no property are skipped.
  TGPMatrix n;
  n.FromJSON(R"({"m11":2,"m22":3,"dx":4,"dy":5,"Unknown":[1,{"a":2}]})");
  EXPECT_EQ(Differences(m, n), "");
  TGPMatrix viaSet;
  viaSet.SetJSON(text);
  EXPECT_EQ(Differences(m, viaSet), "");
  // A stream.
  std::stringstream stream;
  m.SaveToJSONStream(stream);
  EXPECT_EQ(stream.str(), text);
  TGPMatrix fromStream;
  fromStream.LoadFromJSONStream(stream);
  EXPECT_TRUE(fromStream.IsInvertible());
  EXPECT_EQ(Differences(m, fromStream), "");
  // Each class writes its own name.
  TGPHatchBrush hatch(HatchStyleCross, 0xFF102030u, 0x80405060u);
  EXPECT_EQ(hatch.ToJSON(),
            R"({"$type":"TGPHatchBrush","BackgroundColor":2151698528,"ForegroundColor":4279246896,"HatchStyle":4})");
  TGPBitmap bitmap(3, 2, PixelFormats::PARGB32);
  EXPECT_EQ(bitmap.ToJSON(), R"({"$type":"TGPBitmap","Height":2,"PixelFormat":925707,"Width":3})");
  bitmap.Log();  // to the debug output, without harm
}

// Loading sets a property only where its value differs: a pen filled with a brush (which has no colour to save)
// keeps its brush when its own text is loaded back; a colour given makes it a solid pen.
TEST_F(StaticJson, APenFilledWithABrushKeepsItWhenLoadedBack) {
  TGPHatchBrush hatch(HatchStyleCross, 0xFF102030u, 0xFFFFFFFFu);
  TGPPen pen(&hatch, 3.0f);
  ASSERT_EQ(pen.GetPenType(), PenType::HatchFill);
  const std::string text = pen.ToJSON();
  EXPECT_NE(text.find(R"("PenType":1)"), std::string::npos) << text;
  pen.FromJSON(text);
  EXPECT_EQ(pen.GetPenType(), PenType::HatchFill);
  EXPECT_EQ(pen.GetWidth(), 3.0f);
  pen.FromJSON(R"({"Color":4278190335})");
  EXPECT_EQ(pen.GetPenType(), PenType::SolidColor);
  ARGB c = 0;
  EXPECT_EQ(pen.GetColor(c), Ok);
  EXPECT_EQ(c, 0xFF0000FFu);
  // A number that is no 32-bit colour leaves it.
  pen.FromJSON(R"({"Color":-1})");
  pen.FromJSON(R"({"Color":4294967296})");
  EXPECT_EQ(pen.GetColor(c), Ok);
  EXPECT_EQ(c, 0xFF0000FFu);
}

// Python's json module reading a saved file: its members as name=value lines in sorted order, numbers as floats.
class PythonJsonReader {
 public:
  explicit PythonJsonReader(const tidewell::test::TempDir& dir)
      : python_(tidewell::test::PythonWith("json")),
        script_(dir.Write("read.py",
                          "import json, sys\n"
                          "for name in sys.argv[1:]:\n"
                          "    for k, v in sorted(json.load(open(name, encoding='utf-8')).items()):\n"
                          "        if isinstance(v, (int, float)) and not isinstance(v, bool):\n"
                          "            v = float(v)\n"
                          "        print('%s=%r' % (k, v))\n"
                          "    print('--')\n")) {}
  bool Available() const { return !python_.empty(); }
  // What each file reads as, in one run of Python.
  std::vector<std::string> Read(const std::vector<std::filesystem::path>& files) const {
    std::vector<std::string> args;
    for (const auto& f : files) args.push_back(f.string());
    std::string out;
    EXPECT_TRUE(tidewell::test::RunPython(python_, script_, args, out)) << out;
    std::vector<std::string> each;
    for (size_t at = 0, end; (end = out.find("--\n", at)) != std::string::npos; at = end + 3)
      each.push_back(out.substr(at, end - at));
    EXPECT_EQ(each.size(), files.size()) << out;
    each.resize(files.size());
    return each;
  }

 private:
  std::string python_;
  std::filesystem::path script_;
};

TEST_F(StaticJson, PythonReadsTheSavedFilesAsTheWrappersValues) {
  tidewell::test::TempDir dir;
  const PythonJsonReader python(dir);
  if (!python.Available()) TW_PEER_MISSING() << "no Python with its json module";
  const std::vector<Case> cases = Cases();
  std::vector<std::filesystem::path> files;
  for (const Case& c : cases) {
    files.push_back(dir.Path() / (std::string(c.name) + ".json"));
    c.configured()->SaveToJSONFile(files.back());
  }
  const std::vector<std::string> read = python.Read(files);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(read[i], cases[i].python) << cases[i].name;
}

// A wrapper of a class without any call that fails on a sound object: records a failure as such a call would.
template <class W>
class FailedOnce : public W {
 public:
  using W::W;
  Status Fail() { return this->RecordStatus(GenericError); }
};

// A wrapper keeps the failure of a refused call until its status is read; what is saved is still each
// property's own value. Every wrapper with published properties, each after a failed call, saved to a file
// that Python's json module reads.
TEST_F(StaticJson, AFailedCallBeforeSavingLeavesEveryPublishedValueAsItIs) {
  tidewell::test::TempDir dir;
  const PythonJsonReader python(dir);
  if (!python.Available()) TW_PEER_MISSING() << "no Python with its json module";
  TGPBitmap image(3, 2, PixelFormats::ARGB32);
  TGPPointF corners[] = {{0, 0}, {8, 0}, {8, 6}, {0, 6}};
  TGPGraphicsPath outline;
  outline.AddPolygon(corners, 4);
  TGPFontFamily liberation("Liberation Sans");
  ASSERT_EQ(liberation.GetLastStatus(), Ok);

  struct FailedCase {
    const char* name;
    // The wrapper set up, then a call on it that fails (its status is returned).
    std::function<std::pair<std::unique_ptr<TGdiplusBase>, Status>()> make;
    std::string python;
  };
  const auto failed = [](auto wrapper, auto fail) {
    const Status s = fail(*wrapper);
    return std::pair<std::unique_ptr<TGdiplusBase>, Status>(std::move(wrapper), s);
  };
  const FailedCase cases[] = {
      {"pen, after a dash style out of range",
       [&] {
         auto p = std::make_unique<TGPPen>(0x80FF4020u, 2.5f);
         p->SetDashStyle(DashStyleDashDot);
         p->SetEndCap(LineCap::Round);
         return failed(std::move(p), [](TGPPen& p) { return p.SetDashStyle(static_cast<DashStyle>(99)); });
       },
       "$type='TGPPen'\nColor=2164211744.0\nDashStyle=3.0\nEndCap=2.0\nPenType=0.0\nWidth=2.5\n"},
      {"solid brush",
       [&] { return failed(std::make_unique<FailedOnce<TGPSolidBrush>>(0x01C08040u), [](auto& b) { return b.Fail(); }); },
       "$type='TGPSolidBrush'\nColor=29392960.0\n"},
      {"hatch brush",
       [&] {
         return failed(std::make_unique<FailedOnce<TGPHatchBrush>>(HatchStyleCross, 0xFF102030u, 0x80405060u),
                       [](auto& b) { return b.Fail(); });
       },
       "$type='TGPHatchBrush'\nBackgroundColor=2151698528.0\nForegroundColor=4279246896.0\nHatchStyle=4.0\n"},
      {"texture brush",
       [&] {
         return failed(std::make_unique<FailedOnce<TGPTextureBrush>>(&image, WrapModeTileFlipXY),
                       [](auto& b) { return b.Fail(); });
       },
       "$type='TGPTextureBrush'\nWrapMode=3.0\n"},
      {"path gradient brush, after surround colours without a buffer",
       [&] {
         auto b = std::make_unique<TGPPathGradientBrush>(&outline);
         b->SetCenterColor(0x80112233u);
         return failed(std::move(b), [](TGPPathGradientBrush& b) {
           std::int32_t count = 2;
           return b.SetSurroundColors(nullptr, count);
         });
       },
       "$type='TGPPathGradientBrush'\nCenterColor=2148606515.0\nPointCount=4.0\n"},
      {"matrix, after multiplying by none",
       [&] {
         return failed(std::make_unique<TGPMatrix>(1.5f, -0.25f, 0.125f, 2.0f, 10.5f, -7.0f),
                       [](TGPMatrix& m) { return m.Multiply(nullptr); });
       },
       "$type='TGPMatrix'\ndx=10.5\ndy=-7.0\nm11=1.5\nm12=-0.25\nm21=0.125\nm22=2.0\n"},
      {"path, after lines without points",
       [&] {
         auto p = std::make_unique<TGPGraphicsPath>();
         p->AddRectangle(TGPRectF{1, 2, 3, 4});
         return failed(std::move(p),
                       [](TGPGraphicsPath& p) { return p.AddLines(static_cast<const TGPPointF*>(nullptr), 0); });
       },
       "$type='TGPGraphicsPath'\nPointCount=4.0\n"},
      {"font family",
       [&] { return failed(std::make_unique<FailedOnce<TGPFontFamily>>("Liberation Mono"), [](auto& f) { return f.Fail(); }); },
       "$type='TGPFontFamily'\nFamilyName='Liberation Mono'\n"},
      {"font, after asking for its family into none",
       [&] {
         return failed(std::make_unique<TGPFont>(&liberation, 13.5f, FontStyle::Bold | FontStyle::Italic),
                       [](TGPFont& f) { return f.GetFamily(nullptr); });
       },
       "$type='TGPFont'\nSize=13.5\nStyle=3.0\n"},
      {"string format",
       [&] {
         auto f = std::make_unique<FailedOnce<TGPStringFormat>>(0x1000);
         f->SetAlignment(StringAlignmentFar);
         f->SetTrimming(StringTrimmingEllipsisWord);
         return failed(std::move(f), [](auto& f) { return f.Fail(); });
       },
       "$type='TGPStringFormat'\nAlignment=2.0\nFormatFlags=4096.0\nHotkeyPrefix=0.0\nLineAlignment=0.0\n"
       "Trimming=4.0\n"},
      {"bitmap, after a pixel outside it",
       [&] {
         return failed(std::make_unique<TGPBitmap>(5, 4, PixelFormats::PARGB32), [](TGPBitmap& b) {
           ARGB c = 0;
           return b.GetPixel(5, 0, c);
         });
       },
       "$type='TGPBitmap'\nHeight=4.0\nPixelFormat=925707.0\nWidth=5.0\n"},
      {"graphics, after a line without a pen",
       [&] {
         auto g = std::make_unique<TGPGraphics>(&image);
         g->SetSmoothingMode(SmoothingMode::AntiAlias);
         g->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
         g->SetCompositingQuality(CompositingQuality::HighQuality);
         return failed(std::move(g), [](TGPGraphics& g) { return g.DrawLine(nullptr, 0.0f, 0.0f, 2.0f, 1.0f); });
       },
       "$type='TGPGraphics'\nCompositingQuality=2.0\nSmoothingMode=4.0\nTextRenderingHint=5.0\n"},
  };
  std::vector<std::filesystem::path> files;
  for (const FailedCase& c : cases) {
    auto [wrapper, status] = c.make();
    EXPECT_NE(status, Ok) << c.name << ": the call did not fail";
    files.push_back(dir.Path() / (std::to_string(files.size()) + ".json"));
    wrapper->SaveToJSONFile(files.back());
  }
  const std::vector<std::string> read = python.Read(files);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read[i], cases[i].python) << cases[i].name;
  // The pen loaded from what it saved after its failure draws in its colour, not transparent.
  TGPPen pen(0xFF0000FFu, 2.0f);
  ASSERT_NE(pen.SetDashStyle(static_cast<DashStyle>(99)), Ok);
  const auto file = dir.Path() / "pen.json";
  pen.SaveToJSONFile(file);
  TGPPen loaded(0xFF000000u);
  loaded.LoadFromJSONFile(file);
  ARGB colour = 0;
  EXPECT_EQ(loaded.GetColor(colour), Ok);
  EXPECT_EQ(colour, 0xFF0000FFu);
}

// A file that is missing, unreadable or no JSON of a wrapper: the persistence's error, saying which file and
// why (or what the reader found), never a crash; the wrapper keeps what it had.
TEST_F(StaticJson, FilesThatAreMissingOrNoJsonGiveTheErrorAndLeaveTheWrapper) {
  tidewell::test::TempDir dir;
  TGPPen pen(0xFF112233u, 4.0f);
  const std::string before = pen.ToJSON();

  const auto missing = dir.Path() / "no such file.json";
  try {
    pen.LoadFromJSONFile(missing);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EVgFileError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  try {
    pen.LoadFromJSONFile(dir.Path());
    ADD_FAILURE() << "a folder loaded";
  } catch (const EVgFileError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.Path().string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(pen.ToJSON(), before);

  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"empty", ""},
      {"plain text", "a pen of width 4"},
      {"cut short", R"({"$type":"TGPPen","Width":)"},
      {"an array", "[1,2,3]"},
      {"no class member", R"({"Width":2})"},
      {"a text for a number", R"({"$type":"TGPPen","Width":"wide"})"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    const auto file = dir.Write(std::string(b.name) + ".json", b.text);
    try {
      pen.LoadFromJSONFile(file);
      ADD_FAILURE() << "loaded";
    } catch (const EVgException& e) {
      EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(pen.ToJSON(), before);
  }
  // Saving where no file can be made: the error names the file; nothing is left behind.
  const auto nowhere = dir.Path() / "no folder" / "pen.json";
  try {
    pen.SaveToJSONFile(nowhere);
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const EVgFileError& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace static_json_test
}  // namespace tidewell::static_gdiplus
