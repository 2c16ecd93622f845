// Header readers, image-type probing and format detection against the picture files Pillow writes, and the
// edge cases of the readers on hand-made bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "graphics/pictures/image_headers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Checks the image header readers, the type probe and the format and class detection, first on
// picture files made by a Python script and then on byte strings written in the tests. The script
// runs once for the suite, and its JSON output becomes a map from file name to size and format,
// which the fixture tests compare with the results. Before each of those tests SetUp confirms that
// Python was found and enough files were listed. The remaining tests need neither Python nor the
// temporary directory.
struct PillowFile {
  int Width = 0, Height = 0;
  std::string Format;
};

// Returns what the command writes to standard output, or an empty string if the pipe can't be
// opened. The exit status is not passed on, so a failed script shows up only through its output.
std::string RunCapture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class PillowFixtures : public ::testing::Test {
 protected:
  // The early returns leave files_ empty, which SetUp then reports for each test.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    python_ = test::PythonWith("PIL");
    if (python_.empty()) return;
    const std::string script = (test::TestDataDir() / "make_fixtures.py").string();
    const std::string out = RunCapture(python_ + " '" + script + "' '" + dir_->Path().string() + "'");
    // With exceptions turned off, output that is not JSON gives a discarded value instead of a
    // throw.
    auto j = nlohmann::json::parse(out, nullptr, false);
    if (j.is_discarded()) return;
    for (auto& [name, v] : j.items()) files_[name] = {v[0].get<int>(), v[1].get<int>(), v[2].get<std::string>()};
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // Tested before the file count, since without Python the map is empty too and the script would
    // be blamed.
    if (python_.empty()) TW_PEER_MISSING() << "no python3 with PIL (python3-pil)";
    // Also keeps the loops over files_ from passing on an empty map.
    ASSERT_GE(files_.size(), 15u) << "the fixture script failed";
  }
  static std::string Bytes(const std::string& name) { return test::TempDir::Read(dir_->Path() / name); }

  static test::TempDir* dir_;
  static std::string python_;
  static std::map<std::string, PillowFile> files_;
};
test::TempDir* PillowFixtures::dir_ = nullptr;
std::string PillowFixtures::python_;
std::map<std::string, PillowFile> PillowFixtures::files_;

struct Expect {
  const char* ext;
  TPictureFormat format;
  const char* graphicClass;
};
// Keyed by the format name the script reports. For an icon the type probe answers ".unknown",
// although format and class detection do recognise it.
const std::map<std::string, Expect> kByFormat = {
    {"JPEG", {".jpg", pfJPG, "TJPEGImage"}},  {"PNG", {".png", pfPNG, "TPngImage"}},
    {"GIF", {".gif", pfGIF, "TGIFImage"}},    {"BMP", {".bmp", pfBMP, "TBitmap"}},
    {"TIFF", {".tiff", pfTiff, "TWICImage"}}, {"ICO", {".unknown", pfICO, "TIcon"}},
};

TEST_F(PillowFixtures, HeaderSizesEqualPillowsForEveryFile) {
  for (const auto& [name, f] : files_) {
    SCOPED_TRACE(name);
    if (f.Format == "ICO") continue;  // no header reader for icons
    // Starting at -1 means a reader that leaves its outputs untouched can't match a real size.
    int32_t w = -1, h = -1;
    EXPECT_TRUE(GetImageSizeFromFileName(dir_->Path() / name, w, h));
    EXPECT_EQ(w, f.Width);
    EXPECT_EQ(h, f.Height);
  }
}

TEST_F(PillowFixtures, TypeProbeFormatAndGraphicClassAgreeWithPillow) {
  for (const auto& [name, f] : files_) {
    SCOPED_TRACE(name);
    const auto it = kByFormat.find(f.Format);
    ASSERT_NE(it, kByFormat.end()) << f.Format;
    const std::string bytes = Bytes(name);
    std::istringstream s(bytes);
    // Starts away from the beginning, so the probe has to go back for the signature and then
    // return to 5.
    s.seekg(5);
    EXPECT_EQ(GetImageType(s, true), it->second.ext);
    EXPECT_EQ(s.tellg(), 5) << "the position is restored";
    EXPECT_EQ(PictureFormatOf(bytes), it->second.format);
    std::string cls;
    EXPECT_TRUE(FindGraphicClass(bytes.data(), static_cast<int64_t>(bytes.size()), cls));
    EXPECT_EQ(cls, it->second.graphicClass);
  }
}

TEST_F(PillowFixtures, SizesAreFullWidthAndAbsoluteHeight) {
  // The cases the 16-bit readers got wrong, each against Pillow's own figure.
  int32_t w, h;
  ASSERT_TRUE(GetImageSizeFromFileName(dir_->Path() / "wide.png", w, h));
  // Cut to 16 bits, 70000 would come out as 4464.
  EXPECT_EQ(w, 70000);
  ASSERT_TRUE(GetImageSizeFromFileName(dir_->Path() / "wide.bmp", w, h));
  EXPECT_EQ(w, 70000);
  ASSERT_TRUE(GetImageSizeFromFileName(dir_->Path() / "top_down.bmp", w, h));
  EXPECT_EQ(h, 13);
  ASSERT_TRUE(GetImageSizeFromFileName(dir_->Path() / "be.tif", w, h));
  // The bytes 02 01 give 513; read in the wrong order they would give 258.
  EXPECT_EQ(w, 513);  // a SHORT in a big-endian directory
  EXPECT_EQ(h, 3);
}

TEST(ImageHeaders, JpegReaderWalksSegmentsAndStopsAtLosslessFrames) {
  auto jpeg = [](uint8_t sof) {
    std::string s = "\xFF\xD8";
    s += std::string("\xFF\xE0\x00\x04\x01\x02", 6);  // a segment to skip
    s += std::string("\xFF\xFF\xD0", 3);              // fill bytes, then a marker without length
    s += std::string("\xFF", 1) + static_cast<char>(sof);
    // The length 0x000B counts its own two bytes. Height comes before width: 0x012C is 300 and
    // 0x0258 is 600.
    s += std::string("\x00\x0B\x08\x01\x2C\x02\x58\x03\x01\x11\x00", 11);  // 300 high, 600 wide
    s += std::string("\xFF\xDA\x00\x02\x11\x22", 6);                       // entropy data: the walk ends there
    return s;
  };
  for (uint8_t sof : {0xC0, 0xC1, 0xC2}) {
    std::istringstream s(jpeg(sof));
    int32_t w, h;
    EXPECT_TRUE(GetJPEGSize(s, w, h));
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 300);
  }
  // The frame holds the same valid size, so only the marker 0xC3 can cause the refusal. The
  // outputs start at 7 to show that they are zeroed.
  std::istringstream lossless(jpeg(0xC3));
  int32_t w = 7, h = 7;
  EXPECT_FALSE(GetJPEGSize(lossless, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(ImageHeaders, ReadersLeaveZeroForOtherBytes) {
  const std::string junk = "not a picture at all, not at all";
  using Reader = bool (*)(std::istream&, int32_t&, int32_t&);
  for (Reader r : {&GetJPEGSize, &GetPNGSize, &GetGIFSize, &GetBMPSize, &GetTIFFSize}) {
    std::istringstream s(junk);
    int32_t w = 5, h = 5;
    EXPECT_FALSE(r(s, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  std::istringstream be("\x12\x34");
  EXPECT_EQ(ReadBigEndianWord(be), 0x1234);
  // Both bytes are used up, and a read at the end of the stream gives 0.
  EXPECT_EQ(ReadBigEndianWord(be), 0);
}

TEST(ImageType, SignatureTableAndShortStreams) {
  struct Case {
    std::string bytes;
    std::string ext;
  };
  const Case cases[] = {
      {"BM", ""},  // fewer than four bytes
      {"BMxx", ".bmp"},
      {std::string("\x00\x00\x01\x00", 4), ".unknown"},
      {std::string("\x00\x00\x00\x00", 4), ".empty"},
      {"8BPS", ".psd"},
      {"RIFF", ".webp"},
      {std::string("\xFF\xD8\xFF\xE2", 4), ".jpg"},
      {std::string("\xFF\xD8\xFF\xED", 4), ".jpg"},
      {std::string("\xFF\xD8\xFF\xDB", 4), ".jpg"},
      {std::string("\xFF\xD8\xFF\x00", 4), ""},
      {"<svg xmlns", ""},
      {std::string("II*\0", 4), ".tiff"},
      {std::string("MM\0*", 4), ".tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::istringstream s(c.bytes);
    s.seekg(1);
    EXPECT_EQ(GetImageType(s, true), c.ext);
    EXPECT_EQ(s.tellg(), 1);
  }
  // With false the probe reads from the current position; from the start it would see "xBMx".
  std::istringstream from("xBMxx");
  from.seekg(1);
  EXPECT_EQ(GetImageType(from, false), ".bmp");
}

TEST(GraphicClass, DetectionEdgeCases) {
  struct Case {
    std::string bytes;
    bool found;
    std::string cls;
  };
  // 44 bytes is the shortest buffer that holds the " EMF" mark at offsets 40 to 43.
  std::string emf(44, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  const Case cases[] = {
      {std::string("II\x2B\x00", 4), false, ""},  // 43 is no TIFF
      {std::string("II\x2A\x00", 4), true, "TWICImage"},
      {std::string("MM\x00\x2A", 4), true, "TWICImage"},
      {std::string("MM\x2A\x00", 4), false, ""},
      {std::string("\xD7\xCD\xC6\x9A", 4), true, "TMetafile"},
      {emf, true, "TMetafile"},
      {std::string("\x00\x00\x01\x00", 4), true, "TIcon"},
      {"<svg/>", false, ""},
  };
  for (const Case& c : cases) {
    std::string cls;
    EXPECT_EQ(FindGraphicClass(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), cls), c.found) << c.cls;
    EXPECT_EQ(cls, c.cls);
  }
  std::string cls;
  // The length passed decides, not the bytes behind the pointer.
  EXPECT_FALSE(FindGraphicClass("BM", 0, cls));
}

TEST(PictureFormat, NeedsFortyFourBytes) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  // One byte short of the minimum, so even a full PNG signature gives pfNone until the 44th byte
  // is added.
  png.resize(43, 'x');
  EXPECT_EQ(PictureFormatOf(png), pfNone);
  png.push_back('x');
  EXPECT_EQ(PictureFormatOf(png), pfPNG);
  std::string tiff43("II\x2B\x00", 4);
  // Long enough at 60 bytes, so the refusal comes from the version number 43 and not from the
  // size.
  tiff43.resize(60, 0);
  EXPECT_EQ(PictureFormatOf(tiff43), pfNone);
}

}  // namespace
}  // namespace tidewell
