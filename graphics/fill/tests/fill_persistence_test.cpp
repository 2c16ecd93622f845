// The fill's settings: change reports, copying, INI sections and the self-describing stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "graphics/fill/gdip_fill.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_errors.h"
#include "platform/ini_file.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Each test gets its own fixture object. Members are built in declaration order and destroyed in
// reverse, so the library scope is up before the temporary directory exists and goes down after
// it.
class FillSettings : public ::testing::Test {
 protected:
  TGraphicsLibraryScope library_;
  test::TempDir dir_;
};

// A fill with every stored setting away from its start value.
void SetAll(TGDIPFill& f) {
  // ShadowType, Focus and FocusColor are left out because the INI section has no key for them;
  // tests that need ShadowType set it themselves. Neighbouring values differ, such as the
  // opacities 10, 20, 30 and 40, so two settings swapped by a save or a load show up as a
  // mismatch.
  f.SetColor(0x112233);
  // clNone here and clHighlight below are not plain RGB values, so they exercise the special
  // colour handling of each storage form.
  f.SetColorTo(clNone);
  f.SetColorMirror(0x445566);
  f.SetColorMirrorTo(clHighlight);
  f.SetGradientType(gtHorizontal);
  f.SetGradientMirrorType(gtRadial);
  f.SetHatchStyle(gdiplus::HatchStyleCross);
  f.SetHatchStyleMirror(gdiplus::HatchStyleSolidDiamond);
  f.SetBackGroundPictureMode(pmInsideFill);
  f.SetBackGroundPicturePosition(ppTiled);
  f.SetBackGroundPictureLeft(-3);
  f.SetBackGroundPictureTop(4);
  f.SetPicturePosition(ppCustom);
  f.SetPictureLeft(5);
  f.SetPictureTop(-6);
  f.SetPictureSize(psCustom);
  f.SetPictureWidth(17);
  f.SetPictureHeight(19);
  f.SetOpacity(10);
  f.SetOpacityTo(20);
  f.SetOpacityMirror(30);
  f.SetOpacityMirrorTo(40);
  f.SetBorderColor(0x0000FF);
  f.SetBorderOpacity(50);
  f.SetBorderWidth(3);
  f.SetRounding(7);
  f.SetRoundingType(rtLeft);
  f.SetShadowOffset(2);
  f.SetShadowColor(0x010203);
  f.SetAngle(33);
  f.SetGlow(gmRadialGradient);
  f.SetGlowGradientColor(0x0A0B0C);
  f.SetGlowRadialColor(0x0D0E0F);
}

// Compares just what SetAll changes; ShadowType, the pictures and the focus settings need checks
// of their own. EXPECT_EQ does not stop at the first mismatch, so one run lists each setting that
// was lost. A newly stored setting has to be added here, in SetAll and in the key list of the INI
// test.
void ExpectSameSettings(const TGDIPFill& a, const TGDIPFill& b) {
  EXPECT_EQ(a.Color(), b.Color());
  EXPECT_EQ(a.ColorTo(), b.ColorTo());
  EXPECT_EQ(a.ColorMirror(), b.ColorMirror());
  EXPECT_EQ(a.ColorMirrorTo(), b.ColorMirrorTo());
  EXPECT_EQ(a.GradientType(), b.GradientType());
  EXPECT_EQ(a.GradientMirrorType(), b.GradientMirrorType());
  EXPECT_EQ(a.GetHatchStyle(), b.GetHatchStyle());
  EXPECT_EQ(a.HatchStyleMirror(), b.HatchStyleMirror());
  EXPECT_EQ(a.BackGroundPictureMode(), b.BackGroundPictureMode());
  EXPECT_EQ(a.BackGroundPicturePosition(), b.BackGroundPicturePosition());
  EXPECT_EQ(a.BackGroundPictureLeft(), b.BackGroundPictureLeft());
  EXPECT_EQ(a.BackGroundPictureTop(), b.BackGroundPictureTop());
  EXPECT_EQ(a.PicturePosition(), b.PicturePosition());
  EXPECT_EQ(a.PictureLeft(), b.PictureLeft());
  EXPECT_EQ(a.PictureTop(), b.PictureTop());
  EXPECT_EQ(a.PictureSize(), b.PictureSize());
  EXPECT_EQ(a.PictureWidth(), b.PictureWidth());
  EXPECT_EQ(a.PictureHeight(), b.PictureHeight());
  EXPECT_EQ(a.Opacity(), b.Opacity());
  EXPECT_EQ(a.OpacityTo(), b.OpacityTo());
  EXPECT_EQ(a.OpacityMirror(), b.OpacityMirror());
  EXPECT_EQ(a.OpacityMirrorTo(), b.OpacityMirrorTo());
  EXPECT_EQ(a.BorderColor(), b.BorderColor());
  EXPECT_EQ(a.BorderOpacity(), b.BorderOpacity());
  EXPECT_EQ(a.BorderWidth(), b.BorderWidth());
  EXPECT_EQ(a.Rounding(), b.Rounding());
  EXPECT_EQ(a.RoundingType(), b.RoundingType());
  EXPECT_EQ(a.ShadowOffset(), b.ShadowOffset());
  EXPECT_EQ(a.ShadowColor(), b.ShadowColor());
  EXPECT_EQ(a.Angle(), b.Angle());
  EXPECT_EQ(a.Glow(), b.Glow());
  EXPECT_EQ(a.GlowGradientColor(), b.GlowGradientColor());
  EXPECT_EQ(a.GlowRadialColor(), b.GlowRadialColor());
}

// The result is a std::string with its own length, so zero bytes inside a picture survive the
// comparison.
std::string Bytes(const IGDIPFillPicture& p) {
  std::ostringstream s;
  p.SavePictureToStream(s);
  return s.str();
}

// Loading into a picture owned by a fill also reports a change of that fill. Tests that count
// reports therefore load first and install their handler afterwards, unless the report is the
// point.
void LoadBytes(IGDIPFillPicture& p, const std::string& bytes) {
  std::istringstream s(bytes);
  p.LoadPictureFromStream(s);
}

TEST_F(FillSettings, StartUpRegistersTheClipboardFormatAndClasses) {
  EXPECT_EQ(GDIPFillClipboardFormat(), "GDI+ Fill");
  EXPECT_NE(FindVgClass("TGDIPFill"), nullptr);
  EXPECT_NE(FindVgClass("TSaver"), nullptr);
}

TEST_F(FillSettings, StartValues) {
  TGDIPFill f;
  EXPECT_EQ(f.Color(), 0xC0C0C0);
  EXPECT_EQ(f.ColorTo(), 0x808080);
  EXPECT_EQ(f.ColorMirror(), clNone);
  EXPECT_EQ(f.GradientType(), gtVertical);
  EXPECT_EQ(f.GradientMirrorType(), gtSolid);
  EXPECT_EQ(f.BorderColor(), clNone);
  EXPECT_EQ(f.BorderWidth(), 1);
  EXPECT_EQ(f.RoundingType(), rtBoth);
  EXPECT_EQ(f.ShadowColor(), 0x808080);
  EXPECT_EQ(f.PictureWidth(), 50);
  EXPECT_EQ(f.BackGroundPictureMode(), pmOutsideFill);
  // Picture() dereferences an owned pointer without a check, so the constructor must already have
  // created both pictures, even though they are empty.
  EXPECT_TRUE(f.Picture().Empty());
  EXPECT_TRUE(f.BackGroundPicture().Empty());
}

TEST_F(FillSettings, ChangesReportedOnlyForNewValuesAndOutsideUpdates) {
  TGDIPFill f;
  int reports = 0;
  f.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &f);
    ++reports;
  };
  // The setter compares before it stores and returns early on an equal value, so nothing reaches
  // Changed().
  f.SetColor(0xC0C0C0);  // the current value
  EXPECT_EQ(reports, 0);
  f.SetColor(1);
  EXPECT_EQ(reports, 1);
  f.BeginUpdate();
  // The value is stored at once; just the report is suppressed. No pending change is remembered,
  // so code that wants a report after a batch has to call Changed() itself.
  f.SetRounding(4);
  f.EndUpdate();  // reports nothing itself
  EXPECT_EQ(reports, 1);
  // An unmatched call must not push the count to -1, or the next BeginUpdate would only bring it
  // back to 0 and fail to suspend anything.
  f.EndUpdate();  // already 0: stays 0
  EXPECT_EQ(f.UpdateCount(), 0);
  // Compared with the 4 stored during the suspended update, so 5 counts as new and is reported.
  f.SetRounding(5);
  EXPECT_EQ(reports, 2);
  LoadBytes(f.Picture(), "abc");  // a picture change is the fill's change
  EXPECT_EQ(reports, 3);
}

TEST_F(FillSettings, AssignCopiesSettingsAndPicturesButNotFocusOrHandler) {
  TGDIPFill a, b;
  SetAll(a);
  a.SetShadowType(stSurround);
  a.SetFocus(true);
  a.SetFocusColor(0x123456);
  LoadBytes(a.Picture(), "fore");
  LoadBytes(a.BackGroundPicture(), "back");
  int reports = 0;
  b.OnChange = [&](TObject*) { ++reports; };
  b.Assign(a);
  ExpectSameSettings(a, b);
  EXPECT_EQ(b.ShadowType(), stSurround);
  EXPECT_EQ(Bytes(b.Picture()), "fore");
  EXPECT_EQ(Bytes(b.BackGroundPicture()), "back");
  EXPECT_FALSE(b.Focus());
  EXPECT_EQ(b.FocusColor(), 0);
  // Over thirty settings and two pictures were copied, yet the owner hears of it once, so it
  // repaints once per Assign and not once per property.
  EXPECT_EQ(reports, 1);
  TFont notAFill;
  b.Assign(notAFill);  // ignored
  EXPECT_EQ(reports, 1);
}

TEST_F(FillSettings, FitPictureSizeTable) {
  struct Case {
    double tw, th, pw, ph;
    TPictureMode mode;
    double w, h;
  };
  // The scale is the smaller of the width and height ratios. For 200x50 in 100x50 that is min(0.5,
  // 1) = 0.5, giving 100x25. With pmNormal a picture keeps its size only if both sides fit: 20x60
  // is narrow enough but too tall, so it is scaled by 50/60 to 16.67x50. A zero or negative size
  // on either side yields 0x0.
  const Case cases[] = {
      {100, 50, 20, 10, pmNormal, 20, 10},    // smaller keeps its size
      {100, 50, 20, 10, pmStretch, 100, 50},  // stretched keeps its shape
      {100, 50, 40, 40, pmStretch, 50, 50},   // target wider than the picture
      {50, 100, 40, 40, pmStretch, 50, 50},   // target taller
      {100, 50, 200, 50, pmNormal, 100, 25},  // larger shrinks even with pmNormal
      {100, 50, 20, 60, pmNormal, 50.0 / 3, 50}, {0, 50, 20, 10, pmNormal, 0, 0}, {100, 50, 20, -1, pmStretch, 0, 0},
  };
  for (const Case& c : cases) {
    const TFitSize s = FitPictureSize(c.tw, c.th, c.pw, c.ph, c.mode);
    // 50.0 / 3 has no exact binary form, so the comparison allows a few units of rounding. The
    // message carries the target and picture sizes to identify the failing row.
    EXPECT_DOUBLE_EQ(s.Width, c.w) << c.tw << "x" << c.th << " " << c.pw << "x" << c.ph;
    EXPECT_DOUBLE_EQ(s.Height, c.h) << c.tw << "x" << c.th << " " << c.pw << "x" << c.ph;
  }
}

TEST_F(FillSettings, HexText) {
  EXPECT_EQ(HexTextToStream("0a1B"), std::string("\x0A\x1B", 2));
  EXPECT_EQ(HexTextToStream("0a1B7"), std::string("\x0A\x1B", 2));  // odd tail ignored
  EXPECT_EQ(HexTextToStream(""), "");
  // "1 " and "-1" would pass a lenient number parser; here both characters of a pair must be
  // hexadecimal digits.
  for (const char* bad : {"0G", "1 ", "-1", "zz"}) {
    try {
      HexTextToStream(bad);
      ADD_FAILURE() << bad;
    } catch (const EGDIPFillConvertError& e) {
      EXPECT_STREQ(e.what(), "No Hex-Number");
    }
  }
  // The explicit length is needed because the text starts with a zero byte, which would otherwise
  // end the string at once. The result also shows that small values keep their leading zero.
  EXPECT_EQ(StreamToHexText(std::string("\x00\xAB\x0f", 3)), "00AB0F");
  EXPECT_EQ(HexPairToByte('f', 'F'), 0xFF);
}

TEST_F(FillSettings, IniRoundTripWritesEveryKeyInOrder) {
  const auto ini = dir_ / "fill.ini";
  TGDIPFill a;
  SetAll(a);
  a.SetShadowType(stBottom);
  // Six bytes with a zero in the middle, so any step that treats the picture as C text would cut
  // it short.
  LoadBytes(a.Picture(), std::string("\x89PNG\x00\xff", 6));
  a.SaveToFile(ini, "Panel");
  // The vector comparison checks order as well as presence. The two pictures name their lengths
  // differently: PictureLength for the foreground, since PictureSize already holds the size mode,
  // but BackgroundPictureSize for the background.
  const std::vector<std::string> keys = {"Color",
                                         "ColorTo",
                                         "ColorMirror",
                                         "ColorMirrorTo",
                                         "GradientType",
                                         "GradientMirrorType",
                                         "HatchStyle",
                                         "HatchStyleMirror",
                                         "BackGroundPictureMode",
                                         "BackGroundPicturePosition",
                                         "BackGroundPictureLeft",
                                         "BackGroundPictureTop",
                                         "PicturePosition",
                                         "PictureLeft",
                                         "PictureTop",
                                         "PictureSize",
                                         "PictureWidth",
                                         "PictureHeight",
                                         "Opacity",
                                         "OpacityTo",
                                         "OpacityMirror",
                                         "OpacityMirrorTo",
                                         "BorderColor",
                                         "BorderOpacity",
                                         "BorderWidth",
                                         "Rounding",
                                         "RoundingType",
                                         "ShadowOffset",
                                         "ShadowColor",
                                         "Angle",
                                         "Glow",
                                         "GlowGradientColor",
                                         "GlowRadialColor",
                                         "Picture",
                                         "PictureLength",
                                         "BackgroundPicture",
                                         "BackgroundPictureSize"};
  EXPECT_EQ(IniReadKeys(ini, "Panel"), keys);
  EXPECT_EQ(IniReadString(ini, "Panel", "Picture").value_or(""), "89504E4700FF");
  // The length counts hexadecimal digits, not bytes: 6 bytes make 12.
  EXPECT_EQ(IniReadString(ini, "Panel", "PictureLength").value_or(""), "12");
  EXPECT_EQ(IniReadString(ini, "Panel", "PictureSize").value_or(""), "1");
  EXPECT_EQ(IniReadString(ini, "Panel", "BackgroundPictureSize").value_or(""), "0");
  // Colours are stored as the decimal number of their raw value, so clNone and system colours come
  // back unchanged, unlike in the stream.
  EXPECT_EQ(IniReadString(ini, "Panel", "ColorTo").value_or(""), std::to_string(clNone));
  EXPECT_EQ(IniReadString(ini, "Panel", "ColorMirrorTo").value_or(""), std::to_string(clHighlight));

  TGDIPFill b;
  // Differs from the stBottom in the saved fill, so a load that touched ShadowType would be
  // noticed.
  b.SetShadowType(stSurround);
  LoadBytes(b.BackGroundPicture(), "kept");
  int reports = 0;
  b.OnChange = [&](TObject*) { ++reports; };
  b.LoadFromFile(ini, "Panel");
  ExpectSameSettings(a, b);
  EXPECT_EQ(b.ShadowType(), stSurround);  // not stored
  EXPECT_EQ(Bytes(b.Picture()), std::string("\x89PNG\x00\xff", 6));
  EXPECT_EQ(Bytes(b.BackGroundPicture()), "kept");  // length 0 loads nothing
  // The handler was installed after the preparations above, so this one report covers the whole
  // load.
  EXPECT_EQ(reports, 1);
}

TEST_F(FillSettings, IniMissingKeysKeepValuesAndBytesTakeTheLowByte) {
  const auto ini = dir_ / "fill.ini";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(ini) << "[S]\nOpacity=300\nBorderOpacity=-1\nRounding=abc\nBorderWidth=-2\n";
  TGDIPFill f;
  f.SetRounding(9);
  f.SetColor(0x123456);
  f.LoadFromFile(ini, "S");
  // Byte settings keep the low 8 bits: 300 - 256 = 44, and -1 becomes 255. BorderWidth is a signed
  // 32-bit setting, so its -2 is kept.
  EXPECT_EQ(f.Opacity(), 44);
  EXPECT_EQ(f.BorderOpacity(), 255);
  EXPECT_EQ(f.Rounding(), 9);  // no number: the current value
  EXPECT_EQ(f.BorderWidth(), -2);
  EXPECT_EQ(f.Color(), 0x123456);
}

TEST_F(FillSettings, OldSectionWithThePictureLengthUnderPictureSize) {
  // Written by the earlier layout: the length replaced the size mode under "PictureSize".
  const auto ini = dir_ / "old.ini";
  std::ofstream(ini) << "[S]\nPictureSize=6\nPicture=414243\nBackgroundPicture=4A4B\nBackgroundPictureSize=4\n";
  TGDIPFill f;
  // Set away from the psOriginal start value, so that a reset to the default can be told from a
  // value that was kept.
  f.SetPictureSize(psCustom);
  f.LoadFromFile(ini, "S");
  // With no PictureLength key, the 6 under PictureSize is taken as the digit count of 414243,
  // which makes three bytes.
  EXPECT_EQ(Bytes(f.Picture()), "ABC");
  EXPECT_EQ(f.PictureSize(), psCustom);  // unknown in such a section: kept
  EXPECT_EQ(Bytes(f.BackGroundPicture()), "JK");
}

TEST_F(FillSettings, BadHexLeavesThePictureAsItWas) {
  const auto ini = dir_ / "bad.ini";
  std::ofstream(ini) << "[S]\nPicture=41X2\nPictureLength=4\nColor=5\n";
  TGDIPFill f;
  LoadBytes(f.Picture(), "old");
  try {
    f.LoadFromFile(ini, "S");
    ADD_FAILURE() << "no error";
  } catch (const EGDIPFillConvertError& e) {
    EXPECT_STREQ(e.what(), "No Hex-Number");
  }
  // The first pair, 41, is valid and the error comes at X2, so the bytes must be decoded
  // completely before the picture is replaced.
  EXPECT_EQ(Bytes(f.Picture()), "old");
  // Settings read before the picture stay applied; a failed load is not rolled back.
  EXPECT_EQ(f.Color(), 5);
  // The suspension of updates has to be undone on the exception path too, or the fill would never
  // report a change again.
  EXPECT_EQ(f.UpdateCount(), 0);
}

TEST_F(FillSettings, StreamRoundTripUnderTheSaverHolder) {
  TGDIPFill a;
  SetAll(a);
  std::stringstream s;
  SaveFillToStream(s, &a);
  TGDIPFill b;
  s.seekg(0);
  LoadPersistentFromStream(s, &b);
  // The persistence writes a system colour as its RGB.
  a.SetColorMirrorTo(ColorToRGB(clHighlight));
  // The pictures and ShadowType are not part of this comparison.
  ExpectSameSettings(a, b);
  EXPECT_THROW(SaveFillToStream(s, nullptr), EVgException);
}

TEST_F(FillSettings, StreamIsJsonWithTheFillUnderSaveObject) {
  // Parsing with Python's json module checks the format independently of the library's own reader,
  // which could share a mistake with the writer.
  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3";
  TGDIPFill a;
  SetAll(a);
  std::ostringstream s;
  SaveFillToStream(s, &a);
  const auto file = dir_.Write("fill.json", s.str());
  const std::string script =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "f=d['SaveObject']\n"
      "print(d['$type'], f['$type'], f['Rounding'], f['RoundingType'], f['ColorTo'], f['Color'], f['Opacity'])\n";
  const auto scriptFile = dir_.Write("check.py", script);
  const std::string cmd = py + " " + scriptFile.string() + " " + file.string();
  FILE* pipe = popen(cmd.c_str(), "r");
  // Fatal, because the reads below need a valid pipe.
  ASSERT_NE(pipe, nullptr);
  char buf[512] = {};
  std::string out;
  while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  // Closing the pipe waits for the script and yields its exit status; a missing JSON key raises in
  // Python and makes it nonzero.
  EXPECT_EQ(pclose(pipe), 0) << out;
  // RoundingType is written as its ordinal, 4 for rtLeft. A TColor holds red in its lowest byte,
  // so 0x112233 becomes #332211, and clNone is written as gcNull.
  EXPECT_EQ(out, "TSaver TGDIPFill 7 4 gcNull #332211 10\n");
}

}  // namespace
}  // namespace tidewell
