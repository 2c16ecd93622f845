// The picture model without a window system: SVG pictures over a fake importer, the streamed "Data", scaled
// bitmaps, pictures through the persistence (JSON checked by Python's json), the JSON document accessors,
// rectangle helpers and the toolbox's small routines.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/json_document.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/scoped_resource.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// An SVG document of exactly n bytes, with a comment and odd spacing that a re-serialiser would lose.
std::string SvgOfSize(size_t n, const char* box = "0 0 24 16") {
  // The root is left open here so that padding and the closing tag can follow. With the default
  // box this head is 137 bytes and the tail 7, so the shortest document is 144 bytes and a smaller
  // n gives that same length.
  std::string s = std::string("<?xml version=\"1.0\"?>\n<!-- kept as is -->\n<svg   viewBox=\"") + box +
                  "\" xmlns=\"http://www.w3.org/2000/svg\">\n  <rect width=\"3\"  height=\"4\"/>\n";
  const std::string tail = "</svg>\n";
  // The sizes are unsigned, so the comparison has to come first: without it a small n would make
  // the subtraction wrap to a huge count of spaces. The spaces go before the closing tag, inside
  // the root element.
  if (s.size() + tail.size() < n) s += std::string(n - s.size() - tail.size(), ' ');
  return s + tail;
}

// Gives each test a library scope and the fake importer. The importer is declared second, so it is
// destroyed first, while the library scope still exists.
class PictureModel : public ::testing::Test {
 protected:
  TGraphicsLibraryScope lib_;
  test::UseFakeSVGImport fake_;
  // The scale provider is global and outlives the fixture. Left in place, the 1.5 set by the
  // screen scale test would enlarge the pictures measured by later tests.
  void TearDown() override { SetDPIScaleProvider(nullptr); }
};

// Loads through the stream path, which swallows a bad document and leaves the graphic empty. A
// caller therefore sees a failed load only through its own checks of size or bytes.
std::unique_ptr<TVgSVGGraphic> LoadedSvg(const std::string& text) {
  auto g = std::make_unique<TVgSVGGraphic>();
  std::istringstream in(text);
  g->LoadFromStream(in);
  return g;
}

TEST_F(PictureModel, SvgSizeFollowsTheScreenScale) {
  auto g = LoadedSvg(SvgOfSize(200));
  EXPECT_EQ(g->Width(), 24);
  EXPECT_EQ(g->Height(), 16);
  // The same graphic is measured again without a reload, so the scale has to be applied when the
  // size is asked for: 24 x 1.5 = 36 and 16 x 1.5 = 24. The provider answers 0 for a resolution
  // other than 96, which shows that the graphic asks with 96.
  SetDPIScaleProvider([](int dpi) { return dpi == 96 ? 1.5f : 0.f; });
  EXPECT_EQ(g->Width(), 36);
  EXPECT_EQ(g->Height(), 24);
  EXPECT_FALSE(g->Empty());
  EXPECT_TRUE(g->HasSVG());
}

TEST_F(PictureModel, SavingWritesTheLoadedBytesUnchanged) {
  const std::string text = SvgOfSize(250);
  auto g = LoadedSvg(text);
  std::ostringstream out;
  g->SaveToStream(out);
  EXPECT_EQ(out.str(), text);
  // Assign has to carry both the source bytes and the parsed picture. The saved text checks the
  // first, the width the second.
  TVgSVGGraphic copy;
  copy.Assign(*g);
  std::ostringstream out2;
  copy.SaveToStream(out2);
  EXPECT_EQ(out2.str(), text);
  EXPECT_EQ(copy.Width(), 24);
}

TEST_F(PictureModel, DataPropertyIsCountThenBytes) {
  const std::string text = SvgOfSize(300);
  ASSERT_EQ(text.size(), 300u);
  auto g = LoadedSvg(text);
  std::stringstream data;
  g->WriteData(data);
  const std::string bytes = data.str();
  ASSERT_EQ(bytes.size(), 304u);
  // The count is four bytes, lowest first: 300 is 0x012C, written as 2C 01 00 00. The explicit
  // length 4 is needed because the literal contains zero bytes and would otherwise end at the
  // first one.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x2C\x01\x00\x00", 4));
  TVgSVGGraphic back;
  data.seekg(0);
  back.ReadData(data);
  EXPECT_EQ(back.Bytes(), text);
  EXPECT_EQ(back.Height(), 16);
}

TEST_F(PictureModel, DataWithACountBeyondTheStreamRaisesWithoutAllocating) {
  // A count of almost 4 GiB before three bytes: the reader must refuse it, not try to make room for it.
  std::istringstream corrupt(std::string("\xF0\xFF\xFF\xFF<sv", 7));
  TVgSVGGraphic g;
  try {
    g.ReadData(corrupt);
    FAIL() << "no error";
  } catch (const EVgException& e) {
    // The bytes F0 FF FF FF are 0xFFFFFFF0, or 4294967280 read as unsigned. A signed reading would
    // give -16, and the message would not contain this number.
    EXPECT_NE(std::string(e.what()).find("4294967280"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(g.Bytes().empty());
  // Two bytes cannot hold the four-byte count, so this raises as well. A complete count of zero,
  // as in the next stream, is valid and gives an empty picture.
  std::istringstream noCount(std::string("\x01\x00", 2));
  EXPECT_THROW(g.ReadData(noCount), EVgException);
  std::istringstream empty(std::string("\x00\x00\x00\x00", 4));
  g.ReadData(empty);
  EXPECT_TRUE(g.Empty());
}

TEST_F(PictureModel, LoadErrorsAreSwallowedByStreamsButNotByFiles) {
  TVgSVGGraphic g;
  int changes = 0;
  g.OnChange = [&](TObject*) { ++changes; };
  std::istringstream notSvg("plain words");
  // The stream load hides the parse error but still reports one change, so a listener learns that
  // the picture is now empty. The same words loaded from a file raise.
  g.LoadFromStream(notSvg);
  EXPECT_TRUE(g.Empty());
  EXPECT_EQ(changes, 1);
  test::TempDir dir;
  EXPECT_THROW(g.LoadFromFile(dir.Write("x.svg", "plain words")), std::exception);
}

TEST_F(PictureModel, PictureFindsSvgByProbingAndByExtension) {
  const TGraphicFormat* f = FindFormatByExtension(".svg");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Description, "Scalable Vector Graphics");
  EXPECT_EQ(f->ClassName, "TVgSVGGraphic");
  TVgBitmap pic;
  std::istringstream in(SvgOfSize(120));
  pic.LoadFromStream(in);
  EXPECT_TRUE(pic.HasSVG());
  ASSERT_NE(pic.SVG(), nullptr);
  // The root and its single rect make two elements, so the root is counted too.
  EXPECT_EQ(pic.SVG()->ElementCount(), 2);
  test::TempDir dir;
  TVgBitmap fromFile;
  // The upper-case extension finds the class registered for "svg", so the lookup ignores case.
  fromFile.LoadFromFile(dir.Write("pic.SVG", SvgOfSize(150)));
  EXPECT_TRUE(fromFile.HasSVG());
  EXPECT_THROW(fromFile.LoadFromFile(dir.Write("pic.xyz", "x")), EInvalidGraphic);
  EXPECT_EQ(GetImageType(fromFile), "");
}

TEST_F(PictureModel, ScaledBitmapsPickTheExactOrTheLargestScale) {
  TVgScaledBitmaps list;
  EXPECT_EQ(list.GetItemByScale(1), nullptr);
  TVgScaledBitmap* one = list.Add(1);
  TVgScaledBitmap* two = list.Add(2);
  // An item of scale 0 comes last in the list, so a search that fell back to the last item instead
  // of the largest scale would return it and fail below.
  list.Add(0);
  EXPECT_EQ(list.GetItemByScale(1.5f), two);
  // No item has scale 3 and none is larger, so the largest, 2, is returned. The request for 1.5
  // also falls back to 2, while 1 is matched exactly.
  EXPECT_EQ(list.GetItemByScale(3), two);
  EXPECT_EQ(list.GetItemByScale(1), one);
  EXPECT_EQ(list.GetBitmap(1), one->Bitmap());

  TVgScaledBitmaps empty;
  int changes = 0;
  empty.OnChangeEvent = [&](TObject*) { ++changes; };
  EXPECT_EQ(empty.GetBitmap(2), nullptr);
  TVgBitmap x;
  std::istringstream in(SvgOfSize(100));
  x.LoadFromStream(in);
  // No item has this scale yet, so setting a bitmap adds one: the count goes from 0 to 1. The
  // GetBitmap call above returned null and added nothing.
  empty.SetBitmap(1.5f, &x);
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_EQ(empty.Item(0)->Scale(), 1.5f);
  EXPECT_TRUE(empty.Item(0)->Bitmap()->HasSVG());
  EXPECT_GT(changes, 0);
}

TEST_F(PictureModel, ScaledBitmapsInsertAtAPosition) {
  TVgScaledBitmaps list;
  int changes = 0;
  list.OnChangeEvent = [&](TObject*) { ++changes; };
  TVgScaledBitmap* two = list.Add(2);
  TVgScaledBitmap* first = list.Insert(0, 1.5f);
  // The list holds two items by now, so position 2 equals the count and appends.
  TVgScaledBitmap* last = list.Insert(2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0), first);
  EXPECT_EQ(list.Item(1), two);
  EXPECT_EQ(list.Item(2), last);
  EXPECT_EQ(first->Scale(), 1.5f);
  EXPECT_EQ(last->Scale(), 1.0f) << "an item inserted without a scale has scale 1";
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(two->Index(), 1);
  EXPECT_EQ(list.GetItemByScale(1.5f), first);
  EXPECT_GE(changes, 3);
  // With three items the valid positions are 0 to 3, the last one appending, so -1 and 4 are the
  // nearest bad ones on either side. The try block is used because the message must name the
  // index, and ADD_FAILURE lets the loop go on to the second value.
  for (int bad : {-1, 4}) {
    try {
      list.Insert(bad, 3);
      ADD_FAILURE() << bad;
    } catch (const EVgException& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  EXPECT_EQ(list.Count(), 3) << "nothing inserted for a bad index";
}

TEST_F(PictureModel, PicturesGoThroughThePersistenceAsUpperCaseHex) {
  const std::string python = test::PythonWith("json");
  if (python.empty()) TW_PEER_MISSING() << "no python3";
  const std::string text = SvgOfSize(90);
  TVgScaledBitmap item;
  item.SetBitmapName("logo");
  item.SetScale(2);
  std::istringstream in(text);
  item.Bitmap()->LoadFromStream(in);
  const std::string json = ObjectToJSON(&item);

  test::TempDir dir;
  const auto file = dir.Write("item.json", json);
  // The script stands in double quotes for the shell, so the dollar sign of "$type" is escaped, or
  // the shell would expand it as a variable. Python decodes the hex and compares it with the
  // original text, then compares the hex with its own upper-case form.
  const std::string cmd = python + " -c \"import json,sys; d=json.load(open(sys.argv[1])); " +
                          "print(d['\\$type'], d['BitmapName'], d['Scale'], bytes.fromhex(d['Bitmap']).decode() == "
                          "open(sys.argv[2]).read(), d['Bitmap'] == d['Bitmap'].upper())\" '" +
                          file.string() + "' '" + dir.Write("svg.txt", text).string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  // Python prints 2 only if the scale was written as a whole number; 2.0 in the JSON would print
  // as "2.0".
  EXPECT_EQ(std::string(buf, n), "TVgScaledBitmap logo 2 True True\n") << json;

  EXPECT_EQ(item.ToJSON(), json) << "the JSON family of the class";
  TVgScaledBitmap back;
  back.FromJSON(json);
  EXPECT_EQ(back.BitmapName(), "logo");
  EXPECT_EQ(back.Scale(), 2);
  ASSERT_TRUE(back.Bitmap()->HasSVG());
  std::ostringstream out;
  back.Bitmap()->SaveToStream(out);
  EXPECT_EQ(out.str(), text);
}

TEST_F(PictureModel, TextFormsOfPictures) {
  TVgBitmap empty;
  EXPECT_EQ(SaveBitmapToBase64(empty, true), "");
  EXPECT_EQ(SaveBitmapToHexStr(empty), "");
  // Bytes chosen so that the standard alphabet needs '+', '/' and padding.
  std::string text = SvgOfSize(80);
  // The last 7 bytes are the closing tag and its line feed, so the comment lands inside the root.
  // FB FF BE starts at offset 141, a multiple of 3, and so encodes as exactly "+/++" in the
  // standard alphabet.
  text.insert(text.size() - 7, "<!--\xFB\xFF\xBE\xFA-->");
  text += "x";
  TVgBitmap pic;
  std::istringstream in(text);
  pic.LoadFromStream(in);
  const std::string url = SaveBitmapToBase64(pic, true);
  EXPECT_EQ(url.find_first_of("+/="), std::string::npos) << url;
  EXPECT_NE(SaveBitmapToBase64(pic, false).find_first_of("+/="), std::string::npos);

  TVgBitmap back;
  // The loader has to skip the "data:...;base64," prefix before it decodes.
  LoadBitmapFromBase64("data:image/svg+xml;base64," + SaveBitmapToBase64(pic), back);
  EXPECT_TRUE(back.HasSVG());
  // The flag must match the one used for encoding, since the two alphabets differ in the
  // characters for 62 and 63.
  auto viaUrl = CreateBitmapFromBase64(url, true);
  std::ostringstream out;
  viaUrl->SaveToStream(out);
  EXPECT_EQ(out.str(), text);

  // Hex of Base64 text, and of bytes no picture class knows, change nothing.
  TVgBitmap untouched;
  LoadBitmapFromHexStr(SaveBitmapToHexStr(pic), untouched);
  EXPECT_EQ(untouched.Graphic(), nullptr) << "SVG is no graphic class the hex loader knows";
  std::string b64hex;
  // Each byte becomes two digits, high half first: 'x' is 0x78 and gives "78". The unsigned type
  // keeps the index within 0 to 15; a signed char above 0x7F would index below the string.
  for (unsigned char c : std::string("x;base64,BM"))
    b64hex += "0123456789ABCDEF"[c >> 4], b64hex += "0123456789ABCDEF"[c & 15];
  LoadBitmapFromHexStr(b64hex, untouched);
  EXPECT_EQ(untouched.Graphic(), nullptr);
}

TEST(JsonDocument, AccessorsNeverRaise) {
  auto doc = ParseJSON(R"({"a":null,"b":"text","n":12.75,"i":-3,"t":true,"f":false,"s":"true",
                          "arr":[1,{"x":[5,6]}],"o":{"z":1,"y":2}})");
  ASSERT_NE(doc, nullptr);
  const TJSONDocValue* d = doc.get();
  // A null member reads as the empty string, just like a missing one; GetJSONProp does not tell
  // them apart.
  EXPECT_EQ(GetJSONProp(d, "a"), "");
  EXPECT_EQ(GetJSONProp(d, "b"), "text");
  EXPECT_EQ(GetJSONProp(d, "n"), "12.75");
  EXPECT_EQ(GetJSONProp(d, "missing"), "");
  // This accessor returns the JSON form, so a string keeps its quotes, whereas GetJSONProp returns
  // the bare text.
  EXPECT_EQ(GetJSONValueAsString(GetJSONValue(d, "b")), "\"text\"");
  EXPECT_EQ(GetJSONValueAsString(nullptr), "");
  EXPECT_EQ(GetJSONIntegerValue(d, "i"), -3);
  // The fraction is cut off: 12.75 reads as 12, where rounding would give 13.
  EXPECT_EQ(GetJSONIntegerValue(d, "n"), 12);
  EXPECT_EQ(GetJSONIntegerValue(d, "b"), 0);
  EXPECT_DOUBLE_EQ(GetJSONDoubleValue(d, "n"), 12.75);
  EXPECT_TRUE(GetJSONValueAsBoolean(GetJSONValue(d, "t")));
  // The string "true" is not a boolean to this accessor, but IsJSONTrue below accepts it.
  EXPECT_FALSE(GetJSONValueAsBoolean(GetJSONValue(d, "s")));
  EXPECT_TRUE(IsJSONTrue(GetJSONValue(d, "s")));
  EXPECT_TRUE(IsJSONFalse(GetJSONValue(d, "f")));
  EXPECT_FALSE(IsJSONTrue(nullptr));
  const TJSONDocValue* arr = GetJSONValue(d, "arr");
  EXPECT_EQ(GetJSONArraySize(arr), 2);
  EXPECT_EQ(GetJSONArrayItem(arr, -1), nullptr);
  EXPECT_EQ(GetJSONArrayItem(arr, 2), nullptr);
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONArrayItem(arr, 0)), 1);
  // Path indexes count from 0: arr[1] is the object {"x":[5,6]}, and its x[1] is 6.
  EXPECT_EQ(GetJSONValueAsInteger(FindJSONValue(d, "arr[1].x[1]")), 6);
  EXPECT_EQ(FindJSONValue(d, "arr[9].x"), nullptr);
  EXPECT_EQ(FindJSONValue(nullptr, "a"), nullptr);
  const TJSONDocValue* o = GetJSONValue(d, "o");
  EXPECT_EQ(GetJSONObjectSize(o), 2);
  EXPECT_EQ(GetJSONObjectName(o, 0), "z");  // members keep their order
  EXPECT_EQ(GetJSONValueAsInteger(GetJSONObjectItem(o, 1)), 2);
  EXPECT_EQ(GetJSONObjectName(o, 5), "");
  // Asking an array for object members, by position or by name, gives null and does not raise.
  EXPECT_EQ(GetJSONObjectItem(arr, 0), nullptr);
  EXPECT_EQ(GetJSONValue(arr, "x"), nullptr);
  EXPECT_EQ(ParseJSON("{bad"), nullptr);
  EXPECT_FALSE(IsJSON("[1,"));
  EXPECT_TRUE(IsJSON("[1]"));
}

TEST(RectHelpers, FitCentreSnapAndClip) {
  float ratio = 0;
  // The ratio is source size over target size, the larger of 100/50 and 50/50, so 2. The result is
  // 50 x 25, centred with a top of 12.5 that rounds to 12, and the bottom is 12 + 25 = 37.
  EXPECT_EQ(FitRectF({0, 0, 100, 50}, {0, 0, 50, 50}, ratio), (TRectF{0, 12, 50, 37}));
  EXPECT_EQ(ratio, 2);
  // A target without width cannot give a ratio, so the source comes back unchanged with ratio 1.
  EXPECT_EQ(FitRectF({0, 0, 10, 20}, {0, 0, 0, 50}, ratio), (TRectF{0, 0, 10, 20}));
  EXPECT_EQ(ratio, 1);
  EXPECT_EQ(FitRectF({0, 0, 10, 10}, {0, 0, 40, 20}, ratio), (TRectF{10, 0, 30, 20}));  // enlarged
  EXPECT_EQ(CenterRectF({5, 5, 8, 8}, {0, 0, 10, 10}), (TRectF{4, 4, 7, 7}));           // 3.5 rounds to 4
  EXPECT_EQ(ClipRectF({0, 0, 10, 10}, {20, 20, 30, 30}), TRectF{});
  EXPECT_EQ(ClipRectF({0, 0, 10, 10}, {5, -5, 30, 8}), (TRectF{5, 0, 10, 8}));
  // The numbers fit a truncated origin plus a rounded size: the width 2.3 becomes 2, so the right
  // edge is 1 + 2 = 3, not 4. With the flag set and scale 2 the same is done in doubled units and
  // half a unit is added: (3 + 0.5) / 2 = 1.75.
  EXPECT_EQ(SnapRectF({1.7f, 2.2f, 4.0f, 5.1f}, false, 1), (TRectF{1, 2, 3, 5}));
  EXPECT_EQ(SnapRectF({1.7f, 2.2f, 4.0f, 5.1f}, true, 2), (TRectF{1.75f, 2.25f, 4.25f, 5.25f}));
  EXPECT_TRUE(PointInRectF({0, 0, 2, 2}, {0, 1.9f}));
  // The left and top edges belong to a rectangle, the right and bottom ones do not. For the same
  // reason rectangles that only share an edge do not intersect.
  EXPECT_FALSE(PointInRectF({0, 0, 2, 2}, {2, 1}));
  EXPECT_TRUE(RectsIntersect({0, 0, 2, 2}, {1, 1, 3, 3}));
  EXPECT_FALSE(RectsIntersect({0, 0, 2, 2}, {2, 0, 3, 3}));
  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2 and 3.5 to 4.
  EXPECT_EQ(RectFToRect({0.5f, 1.5f, 2.5f, 3.5f}), (TRect{0, 2, 2, 4}));
  EXPECT_FLOAT_EQ(VectorLength({3, 4}), 5);
}

// A component with a few properties, for cloning and the JSON routines.
class TCloneMe : public TComponent {
  TW_VG_CLASS()
 public:
  int Size() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }

 private:
  int FSize = 0;
  std::string FCaption;
};

// Makes the two properties known to the persistence by name. Both tests that use it call it after
// opening a library scope and before streaming the class.
void RegisterCloneMe() {
  RegisterVgClass<TCloneMe>("TCloneMe", "TComponent")
      .Ordinal("Size", tkInteger, "Integer", &TCloneMe::Size, &TCloneMe::SetSize)
      .String("Caption", &TCloneMe::Caption, &TCloneMe::SetCaption);
}

TEST(Toolbox, CloneStreamsTheComponentThroughThePersistence) {
  TGraphicsLibraryScope lib;
  RegisterCloneMe();
  TComponent owner;
  auto* c = new TCloneMe;
  // The original gets an owner and a name so that the checks below can show that the clone takes
  // over neither.
  owner.InsertComponent(c);
  c->SetName("First");
  c->SetSize(7);
  c->SetCaption("héllo");
  std::unique_ptr<TComponent> copy = Clone(*c);
  auto* cc = dynamic_cast<TCloneMe*>(copy.get());
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->Size(), 7);
  EXPECT_EQ(cc->Caption(), "héllo");
  EXPECT_EQ(cc->Owner(), nullptr);
  EXPECT_EQ(cc->Name(), "");
  EXPECT_EQ(c->Name(), "First");
}

TEST(Toolbox, ObjectFromJsonChangesTheSettingsForItsOwnLoadOnly) {
  TGraphicsLibraryScope lib;
  RegisterCloneMe();
  TCloneMe c;
  ObjectFromJSON(&c, R"({"Size":3,"Caption":"no class name"})");
  EXPECT_EQ(c.Size(), 3);
  EXPECT_EQ(c.Caption(), "no class name");
  // This load fails halfway, and the settings checked next must be back at their defaults even so.
  EXPECT_THROW(ObjectFromJSON(&c, R"({"Size":"x",)"), std::exception);
  EXPECT_EQ(TVgPersistence::TypeNameMember(), "$type");
  EXPECT_EQ(TVgPersistence::IOReference(), nullptr);
  // The excluded name is in lower case and still drops "Caption", so the match ignores case. The
  // list applies to this call only, as the last check shows.
  const std::string json = ObjectToJSON(&c, {"caption"});
  EXPECT_EQ(json.find("Caption"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Size\":3"), std::string::npos) << json;
  EXPECT_TRUE(TVgPersistence::ExcludeProperties().empty());
}

// The program is the one module carrying resources: its handle, or none, finds them; another module's none.
TEST(Toolbox, ResourceStreamsOfTheProgramsModule) {
  static constexpr uint8_t kBytes[] = {'R', 'A', 'W', 0, 1};
  test::ScopedResource resource("TW_TOOLBOX_RAW_DATA", kBytes);
  void* self = GetHInstance();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetHInstance(), self);
  // A missing resource gives a null stream, shown as "(nil)" to keep it apart from an empty one.
  const auto read = [](std::unique_ptr<std::istream> s) {
    return s ? std::string(std::istreambuf_iterator<char>(*s), {}) : std::string("(nil)");
  };
  // The data contains a zero byte, so the expected string is built with an explicit length.
  const std::string expected(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
  EXPECT_EQ(read(GetResourceStream("TW_TOOLBOX_RAW_DATA")), expected);
  EXPECT_EQ(read(GetResourceStream("tw_toolbox_raw_data", self)), expected);
  EXPECT_EQ(read(GetResourceStream("TW_TOOLBOX_RAW_DATA", nullptr)), expected);
  EXPECT_EQ(read(GetResourceStream("TW_TOOLBOX_NO_SUCH", self)), "(nil)");
  // RTLD_NOLOAD returns a handle only for a library that is already loaded. It still takes a
  // reference, which dlclose gives back.
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(libc, self);
  EXPECT_EQ(read(GetResourceStream("TW_TOOLBOX_RAW_DATA", libc)), "(nil)");
  dlclose(libc);
}

TEST(Toolbox, DpiFontsAndClipboardNumbers) {
  EXPECT_EQ(GetDPIScale(nullptr, 96), 1.0f);
  EXPECT_FALSE(IsHighDPIScale(nullptr, 96));
  // Pixels at 96 per inch to whole points (x 0.75, to the nearest, halves to even), then to pixels at the
  // scaled resolution (points x 96 x scale / 72, to the nearest).
  const struct {
    int size;
    float scale;
    int height;
  } sizes[] = {
      {16, 1, -16},      // 12 pt
      {16, 1.5f, -24},   // 12 pt at 144 per inch
      {17, 1, -17},      // 12.75: 13 pt, 17.33 pixels
      {18, 1, -19},      // 13.5: 14 pt, 18.67 pixels
      {14, 1, -13},      // 10.5: 10 pt, 13.33 pixels
      {10, 1.25f, -13},  // 7.5: 8 pt at 120 per inch, 13.33 pixels
      {1, 1, -1},        // 0.75: 1 pt, 1.33 pixels
      {96, 1.3f, -125},  // 72 pt at 124.8 per inch, taken as 125
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.size);
    TFont f;
    SetFontSize(f, c.size, c.scale);
    EXPECT_EQ(f.Height(), c.height);
  }

  // This has to run before the scope below opens: the format numbers are 0 until the library is
  // initialised.
  EXPECT_EQ(VgClipboardFormats().HTMLFormat, 0);
  TGraphicsLibraryScope lib;
  const TVgClipboardFormats& c = VgClipboardFormats();
  // Windows gives registered formats numbers from 0xC000 up. The checks that follow expect four
  // consecutive numbers, so the order of registration matters.
  EXPECT_GE(c.RichEditorText, 0xC000);
  EXPECT_EQ(c.StreamFormat, c.RichEditorText + 1);
  EXPECT_EQ(c.RichTextFormat, c.RichEditorText + 2);
  EXPECT_EQ(c.HTMLFormat, c.RichEditorText + 3);
  EXPECT_EQ(c.Bitmap, 2);
  // Registering a name a second time returns the number it already has.
  EXPECT_EQ(RegisterClipboardFormat("HTML Format"), c.HTMLFormat);
  EXPECT_EQ(ClipboardFormatMimeType("HTML Format"), "application/x-qt-windows-mime;value=\"HTML Format\"");
}

}  // namespace
}  // namespace tidewell
