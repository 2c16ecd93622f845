/*
 * Holds the state of a two-part gradient fill with a foreground and a background picture, and
 * moves that state between objects, INI sections and component streams. Changes funnel into
 * Changed(), which is silent while the update count is raised; Assign and LoadFromFile raise it so
 * that a bulk copy ends in a single report. Pictures come from a replaceable factory and report
 * back to their fill through a handler, so the fill has to detach them before it goes. In an INI
 * section numbers are decimal and pictures are hex text with a length beside them. Component
 * streams instead go through the properties registered at the end.
 */
#include "graphics/fill/gdip_fill.h"

#include <charconv>
#include <mutex>
#include <sstream>
#include <utility>

#include "graphics/json/vg_persistence.h"
#include "platform/ini_file.h"

namespace tidewell {

namespace {

// The picture a fill owns until the picture classes install theirs: it keeps the bytes it is given and
// draws nothing.
class TGDIPFillPictureData : public TPersistent, public IGDIPFillPicture {
  TW_VG_CLASS()
 public:
  TPersistent* Object() override { return this; }
  // Emptiness goes by the stored bytes alone. The two zero pixel sizes that follow say nothing
  // about it: a holder can be full and still measure 0 by 0, for which FitPictureSize returns an
  // empty size.
  bool Empty() const override { return FBytes.empty(); }
  int PixelWidth() const override { return 0; }
  int PixelHeight() const override { return 0; }
  // Copies through the stream form, so the source may be another implementation of the interface.
  // The self check comes first because a self copy would reload the same bytes and report a
  // change. Loading is the last step and fires the handler.
  void AssignPicture(const IGDIPFillPicture& Source) override {
    if (&Source == this) return;
    std::stringstream s;
    Source.SavePictureToStream(s);
    s.seekg(0);
    LoadPictureFromStream(s);
  }
  void Assign(const TPersistent& Source) override {
    // A source that is no picture is passed over silently, with no error and no report.
    if (auto* p = dynamic_cast<const IGDIPFillPicture*>(&Source)) AssignPicture(*p);
  }
  void SetOnPictureChange(std::function<void()> AHandler) override { FOnChange = std::move(AHandler); }
  void GDIPDraw(static_gdiplus::TGPGraphics*, const TGPRectF&) override {}
  void GDIPFillTiled(static_gdiplus::TGPGraphics*, static_gdiplus::TGPGraphicsPath*, const TGPRectF&) override {}
  void SavePictureToStream(std::ostream& AStream) const override {
    AStream.write(FBytes.data(), static_cast<std::streamsize>(FBytes.size()));
  }
  // Replaces the bytes with what is left in the stream from its current position; nothing is
  // appended. With nothing left, the insertion only sets the fail state of the local stream, and
  // the result is an empty picture. The handler fires after the bytes are in place, even when they
  // equal the old ones.
  void LoadPictureFromStream(std::istream& AStream) override {
    std::ostringstream all;
    all << AStream.rdbuf();
    FBytes = all.str();
    if (FOnChange) FOnChange();
  }

 private:
  std::string FBytes;
  std::function<void()> FOnChange;
};

// Guards gFactory, which is read and replaced only while this is held.
std::mutex gFactoryLock;
TGDIPFillPictureFactory gFactory;
std::string gClipboardFormat;

}  // namespace

// Widens through the unsigned type, so a colour with its top bit set stays positive: the bits
// 0x80000001 give 2147483649. That leaves -1 free to mean clNone.
std::int64_t ToVgColor(TColor c) {
  return c == clNone ? -1 : static_cast<std::int64_t>(static_cast<std::uint32_t>(c));
}
// The way back: -1 cut to 32 bits is 0xFFFFFFFF, so clNone survives the round trip through
// ToVgColor.
TColor FromVgColor(std::uint32_t c) {
  return c == 0xFFFFFFFFu ? clNone : static_cast<TColor>(c);
}

// Both gradient type properties are registered with this one list. It is built on the first call
// and lives until the program ends, so the reference may be kept.
const std::vector<std::string>& GradientTypeNames() {
  static const std::vector<std::string> names = {
      "gtSolid", "gtRadial", "gtVertical", "gtHorizontal", "gtForwardDiagonal", "gtBackwardDiagonal",
      "gtAngle", "gtHatch",  "gtPath",     "gtTexture",    "gtNone"};
  return names;
}

// Affects only fills constructed afterwards; existing ones keep the pictures they own. An empty
// function brings back the byte-keeping holder.
void SetGDIPFillPictureFactory(TGDIPFillPictureFactory AFactory) {
  std::lock_guard lock(gFactoryLock);
  gFactory = std::move(AFactory);
}

// Never returns null: without a factory, or when the factory gives null, the byte-keeping holder
// is made. Both the constructor and the picture setters depend on this, as they dereference the
// result unchecked.
std::unique_ptr<IGDIPFillPicture> NewGDIPFillPicture() {
  TGDIPFillPictureFactory factory;
  {
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that itself creates a fill or installs another factory would
    // otherwise block on it.
    std::lock_guard lock(gFactoryLock);
    factory = gFactory;
  }
  if (factory)
    if (auto p = factory()) return p;
  return std::make_unique<TGDIPFillPictureData>();
}

// --- TGDIPFill ---

TGDIPFill::TGDIPFill() : FPicture(NewGDIPFillPicture()), FBackGroundPicture(NewGDIPFillPicture()) {
  // The handlers capture this fill's address, which ties them to its lifetime; the destructor
  // takes them away again.
  FPicture->SetOnPictureChange([this] { Changed(); });
  FBackGroundPicture->SetOnPictureChange([this] { Changed(); });
}

TGDIPFill::~TGDIPFill() {
  // Both handlers go before either picture does. A picture that reported a change while being
  // destroyed would otherwise call Changed() on a fill already being torn down.
  FPicture->SetOnPictureChange(nullptr);
  FBackGroundPicture->SetOnPictureChange(nullptr);
  FPicture.reset();
  FBackGroundPicture.reset();
}

// The code callback runs before the published event. A call that arrives while the count is raised
// is dropped, not remembered, so whoever lowers the count has to call Changed() afterwards, as
// Assign and LoadFromFile do.
void TGDIPFill::Changed() {
  if (FUpdateCount != 0) return;
  if (OnChange) OnChange(this);
  if (OnChangeEvent) OnChangeEvent(this);
}

// Copies the content into the picture the fill already owns, so its handler stays attached. There
// is no Changed() here because the report comes from the picture through that handler. Passing the
// fill's own picture does nothing.
void TGDIPFill::SetPicture(const IGDIPFillPicture& V) {
  if (&V != FPicture.get()) FPicture->AssignPicture(V);
}

void TGDIPFill::SetBackGroundPicture(const IGDIPFillPicture& V) {
  if (&V != FBackGroundPicture.get()) FBackGroundPicture->AssignPicture(V);
}

// A source of another class, or the fill itself, is ignored without a report. The two change
// handlers are not copied: they belong to whoever listens to this fill.
void TGDIPFill::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TGDIPFill*>(&Source);
  if (s == nullptr || s == this) return;
  // The copy reports once, at its end.
  ++FUpdateCount;
  // The fields are written directly, so the setters play no part in the copy.
  FColor = s->FColor;
  FColorTo = s->FColorTo;
  FColorMirror = s->FColorMirror;
  FColorMirrorTo = s->FColorMirrorTo;
  FGradientType = s->FGradientType;
  FGradientMirrorType = s->FGradientMirrorType;
  FHatchStyle = s->FHatchStyle;
  FHatchStyleMirror = s->FHatchStyleMirror;
  FOpacity = s->FOpacity;
  FOpacityTo = s->FOpacityTo;
  FOpacityMirror = s->FOpacityMirror;
  FOpacityMirrorTo = s->FOpacityMirrorTo;
  FBorderColor = s->FBorderColor;
  FBorderOpacity = s->FBorderOpacity;
  FBorderWidth = s->FBorderWidth;
  FRounding = s->FRounding;
  FRoundingType = s->FRoundingType;
  FShadowColor = s->FShadowColor;
  FShadowOffset = s->FShadowOffset;
  FShadowType = s->FShadowType;
  FAngle = s->FAngle;
  FGlow = s->FGlow;
  FGlowGradientColor = s->FGlowGradientColor;
  FGlowRadialColor = s->FGlowRadialColor;
  // Content is copied, not the pointer, so each fill goes on owning its pictures. The picture's
  // handler may call Changed() here, which the raised count swallows.
  FPicture->AssignPicture(*s->FPicture);
  FPicturePosition = s->FPicturePosition;
  FPictureLeft = s->FPictureLeft;
  FPictureTop = s->FPictureTop;
  FPictureSize = s->FPictureSize;
  FPictureWidth = s->FPictureWidth;
  FPictureHeight = s->FPictureHeight;
  FPictureAspectRatio = s->FPictureAspectRatio;
  FPictureAspectMode = s->FPictureAspectMode;
  FBackGroundPicture->AssignPicture(*s->FBackGroundPicture);
  FBackGroundPicturePosition = s->FBackGroundPicturePosition;
  FBackGroundPictureLeft = s->FBackGroundPictureLeft;
  FBackGroundPictureTop = s->FBackGroundPictureTop;
  FBackGroundPictureMode = s->FBackGroundPictureMode;
  FBackGroundPictureAspectRatio = s->FBackGroundPictureAspectRatio;
  FBackGroundPictureAspectMode = s->FBackGroundPictureAspectMode;
  // The count must drop before Changed(), or the final report would be swallowed too. If the
  // caller had already raised it, it is still above zero here and nothing is reported yet.
  --FUpdateCount;
  Changed();
}

// Fits a pw by ph picture into a tw by th area and keeps its proportions, also for pmStretch. A 50
// by 50 picture in a 200 by 100 area compares 2 with 1, so the height limits it and the result is
// 100 by 100; in a 100 by 200 area the width limits it, again giving 100 by 100. pmNormal differs
// only in not enlarging a picture smaller than the area both ways.
TFitSize FitPictureSize(double tw, double th, double pw, double ph, TPictureMode Mode) {
  // Written as negated comparisons so that NaN is caught along with zero and negative sizes; past
  // this line the divisions have positive divisors.
  if (!(tw > 0) || !(th > 0) || !(pw > 0) || !(ph > 0)) return {0, 0};
  if (pw < tw && ph < th && Mode == pmNormal) return {pw, ph};
  if (tw / th > pw / ph) return {pw * th / ph, th};
  return {tw, ph * tw / pw};
}

// --- hex text ---

std::string StreamToHexText(const std::string& Bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Bytes.size() * 2);
  // The loop variable must be unsigned: as a signed char, a byte from 0x80 up would shift to a
  // negative index. The high digit comes first, so 0x4A becomes "4A".
  for (unsigned char b : Bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Accepts either case: 'F' and 'a' give 15 * 16 + 10 = 250. Any other character throws, which ends
// the decoding of the whole text.
std::uint8_t HexPairToByte(char High, char Low) {
  auto digit = [](char c) -> int {
    // Raises every lower-case letter, not just a to f; a 'g' becomes 'G' and still fails the range
    // test below.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw EGDIPFillConvertError("No Hex-Number");
  };
  return static_cast<std::uint8_t>(digit(High) * 16 + digit(Low));
}

std::string HexTextToStream(const std::string& Text) {
  std::string out;
  out.reserve(Text.size() / 2);
  // Testing i + 1 against the size avoids subtracting from an unsigned zero for empty text. A lone
  // last character is dropped unchecked: "4A5" yields the single byte 0x4A.
  for (size_t i = 0; i + 1 < Text.size(); i += 2) out.push_back(static_cast<char>(HexPairToByte(Text[i], Text[i + 1])));
  return out;
}

// --- INI sections ---

std::int64_t ReadProfileInteger(const std::filesystem::path& File, const std::string& Section, const char* Key,
                                std::int64_t Default) {
  // A missing key and an unusable text both give Default, so the caller cannot tell them apart.
  const std::optional<std::string> text = IniReadString(File, Section, Key);
  if (!text) return Default;
  std::int64_t v = 0;
  const char* b = text->data();
  const char* e = b + text->size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be a number within 64 bits. "12px", text with blanks around the digits,
  // empty text and a lone plus all give Default.
  if (ec != std::errc() || p != e || b == e) return Default;
  // Larger values wrap to 32 bits: 4294967295 reads as -1. A colour therefore comes back with the
  // same bits whether it was written signed or unsigned.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));  // 32-bit like the profile functions
}

namespace {
void WriteValue(const std::filesystem::path& File, const std::string& Section, const char* Key,
                const std::string& Value) {
  // A failed write becomes an exception, so SaveToFile stops at the first key that cannot be
  // written and the keys before it stay in the file.
  std::string error;
  if (!IniWriteString(File, Section, Key, Value, error)) throw EVgFileError(error);
}
}  // namespace

void WriteProfileInteger(const std::filesystem::path& File, const std::string& Section, const char* Key,
                         std::int64_t V) {
  WriteValue(File, Section, Key, std::to_string(V));
}

// The key names are the contract with LoadFromFile; a renamed key would simply read as missing
// there and leave the field unchanged.
void TGDIPFill::SaveToFile(const std::filesystem::path& FileName, const std::string& Section) {
  const auto& f = FileName;
  const auto& s = Section;
  WriteProfileInteger(f, s, "Color", FColor);
  WriteProfileInteger(f, s, "ColorTo", FColorTo);
  WriteProfileInteger(f, s, "ColorMirror", FColorMirror);
  WriteProfileInteger(f, s, "ColorMirrorTo", FColorMirrorTo);
  // Enumerations are stored by number, not by name, so reordering an enum would change the meaning
  // of sections already saved.
  WriteProfileInteger(f, s, "GradientType", FGradientType);
  WriteProfileInteger(f, s, "GradientMirrorType", FGradientMirrorType);
  WriteProfileInteger(f, s, "HatchStyle", FHatchStyle);
  WriteProfileInteger(f, s, "HatchStyleMirror", FHatchStyleMirror);
  WriteProfileInteger(f, s, "BackGroundPictureMode", FBackGroundPictureMode);
  WriteProfileInteger(f, s, "BackGroundPicturePosition", FBackGroundPicturePosition);
  WriteProfileInteger(f, s, "BackGroundPictureLeft", FBackGroundPictureLeft);
  WriteProfileInteger(f, s, "BackGroundPictureTop", FBackGroundPictureTop);
  WriteProfileInteger(f, s, "PicturePosition", FPicturePosition);
  WriteProfileInteger(f, s, "PictureLeft", FPictureLeft);
  WriteProfileInteger(f, s, "PictureTop", FPictureTop);
  WriteProfileInteger(f, s, "PictureSize", FPictureSize);
  WriteProfileInteger(f, s, "PictureWidth", FPictureWidth);
  WriteProfileInteger(f, s, "PictureHeight", FPictureHeight);
  WriteProfileInteger(f, s, "Opacity", FOpacity);
  WriteProfileInteger(f, s, "OpacityTo", FOpacityTo);
  WriteProfileInteger(f, s, "OpacityMirror", FOpacityMirror);
  WriteProfileInteger(f, s, "OpacityMirrorTo", FOpacityMirrorTo);
  WriteProfileInteger(f, s, "BorderColor", FBorderColor);
  WriteProfileInteger(f, s, "BorderOpacity", FBorderOpacity);
  WriteProfileInteger(f, s, "BorderWidth", FBorderWidth);
  WriteProfileInteger(f, s, "Rounding", FRounding);
  WriteProfileInteger(f, s, "RoundingType", FRoundingType);
  WriteProfileInteger(f, s, "ShadowOffset", FShadowOffset);
  WriteProfileInteger(f, s, "ShadowColor", FShadowColor);
  WriteProfileInteger(f, s, "Angle", FAngle);
  WriteProfileInteger(f, s, "Glow", FGlow);
  WriteProfileInteger(f, s, "GlowGradientColor", FGlowGradientColor);
  WriteProfileInteger(f, s, "GlowRadialColor", FGlowRadialColor);
  // An empty picture is not asked to save itself; it gives empty text and a length of 0.
  auto hexOf = [](const IGDIPFillPicture& p) {
    std::ostringstream bytes;
    if (!p.Empty()) p.SavePictureToStream(bytes);
    return StreamToHexText(bytes.str());
  };
  // The foreground length has a key of its own: "PictureSize" already holds the size mode.
  const std::string fore = hexOf(*FPicture);
  WriteValue(f, s, "Picture", fore);
  // The length counts hex digits, not bytes: a 3-byte picture is recorded as 6. The loader uses it
  // as a cap on the text.
  WriteProfileInteger(f, s, "PictureLength", static_cast<std::int64_t>(fore.size()));
  const std::string back = hexOf(*FBackGroundPicture);
  WriteValue(f, s, "BackgroundPicture", back);
  WriteProfileInteger(f, s, "BackgroundPictureSize", static_cast<std::int64_t>(back.size()));
}

// Every setting falls back to the fill's current value, so a partial section changes only what it
// names, and a section without any known key changes nothing. Changed() still runs at the end.
void TGDIPFill::LoadFromFile(const std::filesystem::path& FileName, const std::string& Section) {
  const auto& f = FileName;
  const auto& s = Section;
  auto rd = [&](const char* key, std::int64_t current) { return ReadProfileInteger(f, s, key, current); };
  // Keeps the low 8 bits: 300 arrives as 44 and -1 as 255.
  auto byte = [&](const char* key, std::uint8_t current) { return static_cast<std::uint8_t>(rd(key, current) & 0xFF); };
  // Nothing is reported while the settings arrive, also when a bad picture text ends the load.
  ++FUpdateCount;
  // Lowers the count on every way out of the block, including the exception a bad hex digit
  // throws. Without it a failed load would leave the fill silent for good. In that case Changed()
  // is not reached, while the settings read so far remain.
  struct Resume {
    int& count;
    ~Resume() { --count; }
  };
  {
    Resume resume{FUpdateCount};
    FColor = static_cast<TColor>(rd("Color", FColor));
    FColorTo = static_cast<TColor>(rd("ColorTo", FColorTo));
    FColorMirror = static_cast<TColor>(rd("ColorMirror", FColorMirror));
    FColorMirrorTo = static_cast<TColor>(rd("ColorMirrorTo", FColorMirrorTo));
    FGradientType = static_cast<TVgGradientType>(byte("GradientType", FGradientType));
    FGradientMirrorType = static_cast<TVgGradientType>(byte("GradientMirrorType", FGradientMirrorType));
    FHatchStyle = static_cast<HatchStyle>(rd("HatchStyle", FHatchStyle));
    FHatchStyleMirror = static_cast<HatchStyle>(rd("HatchStyleMirror", FHatchStyleMirror));
    FBackGroundPictureMode = static_cast<TFillPictureMode>(byte("BackGroundPictureMode", FBackGroundPictureMode));
    FBackGroundPicturePosition =
        static_cast<TFillPicturePosition>(byte("BackGroundPicturePosition", FBackGroundPicturePosition));
    FBackGroundPictureLeft = static_cast<std::int32_t>(rd("BackGroundPictureLeft", FBackGroundPictureLeft));
    FBackGroundPictureTop = static_cast<std::int32_t>(rd("BackGroundPictureTop", FBackGroundPictureTop));
    FPicturePosition = static_cast<TFillPicturePosition>(byte("PicturePosition", FPicturePosition));
    FPictureLeft = static_cast<std::int32_t>(rd("PictureLeft", FPictureLeft));
    FPictureTop = static_cast<std::int32_t>(rd("PictureTop", FPictureTop));
    // A section written with the picture's length under "PictureSize" (where it replaced the size mode) still
    // gives that length; its size mode is then unknown and stays as it is.
    const std::int64_t sizeValue = rd("PictureSize", FPictureSize);
    // -1 stands for a missing key, as a saved length is never negative. With "PictureSize" at 2048
    // and no "PictureLength", the length becomes 2048 and the size mode is left alone; with
    // "PictureSize" at 1 the length becomes 0 and no foreground picture is loaded.
    std::int64_t foreLength = rd("PictureLength", -1);
    if (foreLength < 0) {
      foreLength = 0;
      if (sizeValue > psCustom) foreLength = sizeValue;
    }
    // Only the two real modes are taken over, which is what keeps a length out of the field.
    if (sizeValue == psOriginal || sizeValue == psCustom) FPictureSize = static_cast<TFillPictureSize>(sizeValue);
    FPictureWidth = static_cast<std::int32_t>(rd("PictureWidth", FPictureWidth));
    FPictureHeight = static_cast<std::int32_t>(rd("PictureHeight", FPictureHeight));
    FOpacity = byte("Opacity", FOpacity);
    FOpacityTo = byte("OpacityTo", FOpacityTo);
    FOpacityMirror = byte("OpacityMirror", FOpacityMirror);
    FOpacityMirrorTo = byte("OpacityMirrorTo", FOpacityMirrorTo);
    FBorderColor = static_cast<TColor>(rd("BorderColor", FBorderColor));
    FBorderOpacity = byte("BorderOpacity", FBorderOpacity);
    FBorderWidth = static_cast<std::int32_t>(rd("BorderWidth", FBorderWidth));
    FRounding = static_cast<std::int32_t>(rd("Rounding", FRounding));
    FRoundingType = static_cast<TFillRoundingType>(byte("RoundingType", FRoundingType));
    FShadowOffset = static_cast<std::int32_t>(rd("ShadowOffset", FShadowOffset));
    FShadowColor = static_cast<TColor>(rd("ShadowColor", FShadowColor));
    FAngle = static_cast<std::int32_t>(rd("Angle", FAngle));
    FGlow = static_cast<TGlowMode>(byte("Glow", FGlow));
    FGlowGradientColor = static_cast<TColor>(rd("GlowGradientColor", FGlowGradientColor));
    FGlowRadialColor = static_cast<TColor>(rd("GlowRadialColor", FGlowRadialColor));

    // A picture is decoded whole before it is loaded, so a bad digit leaves it as it was.
    auto loadPicture = [&](const char* key, std::int64_t length, IGDIPFillPicture& picture) {
      // A zero or negative length leaves the picture as it is instead of clearing it. It also
      // makes the unsigned cast below valid.
      if (length <= 0) return;
      std::string hex = IniReadString(f, s, key).value_or(std::string());
      // The length can only shorten the text. One that exceeds the text has no effect, and a
      // missing text with a positive length loads as an empty picture.
      if (static_cast<std::uint64_t>(length) < hex.size()) hex.resize(static_cast<size_t>(length));
      std::stringstream bytes(HexTextToStream(hex));
      bytes.seekg(0);
      picture.LoadPictureFromStream(bytes);
    };
    // The foreground comes first, so a bad digit in it also keeps the background from being
    // loaded.
    loadPicture("Picture", foreLength, *FPicture);
    loadPicture("BackgroundPicture", rd("BackgroundPictureSize", 0), *FBackGroundPicture);
  }
  // Has to stand outside the block above: the count is lowered only when that block ends.
  Changed();
}

// --- component streams ---

void SaveFillToStream(std::ostream& AStream, TPersistent* AObject) {
  // The object is not written directly but hung on a TSaver, whose SaveObject property, registered
  // in RegisterFillClasses, leads the persistence to it. Loading uses the same wrapper, so both
  // sides agree on the outer level.
  if (AObject == nullptr) throw EVgException("SaveFillToStream: no object");
  TSaver saver;
  saver.SetSaveObject(AObject);
  TVgPersistence::SaveSettingsToStream(&saver, AStream);
}

void LoadPersistentFromStream(std::istream& AStream, TPersistent* AObject) {
  if (AObject == nullptr) throw EVgException("LoadPersistentFromStream: no object");
  TSaver saver;
  // The object is attached before reading because the function returns nothing: the settings have
  // to end up in the caller's object.
  saver.SetSaveObject(AObject);
  TVgPersistence::LoadSettingsFromStream(&saver, AStream);
}

// --- clipboard format ---

void RegisterGDIPFillClipboardFormat() {
  // The name is empty until this runs and again after the unregister call; the MIME type is built
  // from whatever it holds at the time.
  gClipboardFormat = "GDI+ Fill";
}
void UnregisterGDIPFillClipboardFormat() {
  gClipboardFormat.clear();
}
// Returns the variable itself, so a kept reference follows later registering and unregistering;
// copy it to hold on to a name.
const std::string& GDIPFillClipboardFormat() {
  return gClipboardFormat;
}
std::string GDIPFillClipboardMimeType() {
  // A named private format, written the way the toolkit names such formats on every platform.
  return "application/x-qt-windows-mime;value=\"" + gClipboardFormat + "\"";
}

// --- classes ---

void RegisterFillClasses() {
  // The holder is registered as well because a fill's picture properties can lead the persistence
  // to an instance of it.
  RegisterVgClass<TGDIPFillPictureData>("TGDIPFillPictureData", "TPersistent");
  using F = TGDIPFill;
  const std::vector<std::string>& gradientTypes = GradientTypeNames();
  // Shared by the foreground and background position properties.
  const std::vector<std::string> positions = {"ppTopLeft",      "ppTopCenter",    "ppTopRight",    "ppBottomLeft",
                                              "ppBottomCenter", "ppBottomRight",  "ppTiled",       "ppStretched",
                                              "ppCenterLeft",   "ppCenterCenter", "ppCenterRight", "ppCustom"};
  auto b = RegisterVgClass<F>("TGDIPFill", "TPersistent");
  b.Color("Color", "TColor", VgColorGetter(&F::Color), VgColorSetter(&F::SetColor));
  b.Color("ColorTo", "TColor", VgColorGetter(&F::ColorTo), VgColorSetter(&F::SetColorTo));
  b.Color("ColorMirror", "TColor", VgColorGetter(&F::ColorMirror), VgColorSetter(&F::SetColorMirror));
  b.Color("ColorMirrorTo", "TColor", VgColorGetter(&F::ColorMirrorTo), VgColorSetter(&F::SetColorMirrorTo));
  b.Enumeration("GradientType", "TVgGradientType", gradientTypes, &F::GradientType, &F::SetGradientType);
  b.Enumeration("GradientMirrorType", "TVgGradientType", gradientTypes, &F::GradientMirrorType,
                &F::SetGradientMirrorType);
  // The hatch styles are registered as plain ordinals, without a list of names, unlike the
  // enumerations around them.
  b.Ordinal("HatchStyle", tkEnumeration, "HatchStyle", &F::GetHatchStyle, &F::SetHatchStyle);
  b.Ordinal("HatchStyleMirror", tkEnumeration, "HatchStyle", &F::HatchStyleMirror, &F::SetHatchStyleMirror);
  b.Ordinal("Opacity", tkInteger, "Byte", &F::Opacity, &F::SetOpacity);
  b.Ordinal("OpacityTo", tkInteger, "Byte", &F::OpacityTo, &F::SetOpacityTo);
  b.Ordinal("OpacityMirror", tkInteger, "Byte", &F::OpacityMirror, &F::SetOpacityMirror);
  b.Ordinal("OpacityMirrorTo", tkInteger, "Byte", &F::OpacityMirrorTo, &F::SetOpacityMirrorTo);
  b.Color("BorderColor", "TColor", VgColorGetter(&F::BorderColor), VgColorSetter(&F::SetBorderColor));
  b.Ordinal("BorderOpacity", tkInteger, "Byte", &F::BorderOpacity, &F::SetBorderOpacity);
  b.Ordinal("BorderWidth", tkInteger, "Integer", &F::BorderWidth, &F::SetBorderWidth);
  b.Ordinal("Rounding", tkInteger, "Integer", &F::Rounding, &F::SetRounding);
  b.Enumeration("RoundingType", "TFillRoundingType", {"rtNone", "rtTop", "rtBottom", "rtBoth", "rtLeft", "rtRight"},
                &F::RoundingType, &F::SetRoundingType);
  b.Color("ShadowColor", "TColor", VgColorGetter(&F::ShadowColor), VgColorSetter(&F::SetShadowColor));
  b.Ordinal("ShadowOffset", tkInteger, "Integer", &F::ShadowOffset, &F::SetShadowOffset);
  b.Enumeration("ShadowType", "TShadowType", {"stRightBottom", "stBottom", "stSurround"}, &F::ShadowType,
                &F::SetShadowType);
  b.Ordinal("Angle", tkInteger, "Integer", &F::Angle, &F::SetAngle);
  b.Enumeration("Glow", "TGlowMode", {"gmNone", "gmGradient", "gmRadial", "gmRadialGradient"}, &F::Glow, &F::SetGlow);
  b.Color("GlowGradientColor", "TColor", VgColorGetter(&F::GlowGradientColor), VgColorSetter(&F::SetGlowGradientColor));
  b.Color("GlowRadialColor", "TColor", VgColorGetter(&F::GlowRadialColor), VgColorSetter(&F::SetGlowRadialColor));
  // There is no setter, so the persistence can only work on the picture the fill owns and cannot
  // replace it, which keeps the change handler attached. Object() bridges from the picture
  // interface to the TObject the property needs.
  b.Object(
      "Picture", "TPersistent", [](const F& f) -> TObject* { return f.Picture().Object(); }, nullptr);
  b.Enumeration("PicturePosition", "TFillPicturePosition", positions, &F::PicturePosition, &F::SetPicturePosition);
  b.Ordinal("PictureLeft", tkInteger, "Integer", &F::PictureLeft, &F::SetPictureLeft);
  b.Ordinal("PictureTop", tkInteger, "Integer", &F::PictureTop, &F::SetPictureTop);
  b.Enumeration("PictureSize", "TFillPictureSize", {"psOriginal", "psCustom"}, &F::PictureSize, &F::SetPictureSize);
  b.Ordinal("PictureWidth", tkInteger, "Integer", &F::PictureWidth, &F::SetPictureWidth);
  b.Ordinal("PictureHeight", tkInteger, "Integer", &F::PictureHeight, &F::SetPictureHeight);
  b.Boolean("PictureAspectRatio", &F::PictureAspectRatio, &F::SetPictureAspectRatio);
  b.Enumeration("PictureAspectMode", "TPictureMode", {"pmStretch", "pmNormal"}, &F::PictureAspectMode,
                &F::SetPictureAspectMode);
  b.Object(
      "BackGroundPicture", "TPersistent", [](const F& f) -> TObject* { return f.BackGroundPicture().Object(); },
      nullptr);
  b.Enumeration("BackGroundPicturePosition", "TFillPicturePosition", positions, &F::BackGroundPicturePosition,
                &F::SetBackGroundPicturePosition);
  b.Ordinal("BackGroundPictureLeft", tkInteger, "Integer", &F::BackGroundPictureLeft, &F::SetBackGroundPictureLeft);
  b.Ordinal("BackGroundPictureTop", tkInteger, "Integer", &F::BackGroundPictureTop, &F::SetBackGroundPictureTop);
  b.Enumeration("BackGroundPictureMode", "TFillPictureMode", {"pmInsideFill", "pmOutsideFill"},
                &F::BackGroundPictureMode, &F::SetBackGroundPictureMode);
  b.Boolean("BackGroundPictureAspectRatio", &F::BackGroundPictureAspectRatio, &F::SetBackGroundPictureAspectRatio);
  b.Enumeration("BackGroundPictureAspectMode", "TPictureMode", {"pmStretch", "pmNormal"},
                &F::BackGroundPictureAspectMode, &F::SetBackGroundPictureAspectMode);
  // The published name "OnChange" is bound to OnChangeEvent; the C++ callback member called
  // OnChange is not published.
  b.Event("OnChange", "TNotifyEvent", &F::OnChangeEvent);

  // The setter casts dynamically, so an object that is not a TPersistent is passed on as null.
  RegisterVgClass<TSaver>("TSaver", "TComponent")
      .Object("SaveObject", "TPersistent", &TSaver::SaveObject,
              [](TSaver& s, TObject* v) { s.SetSaveObject(dynamic_cast<TPersistent*>(v)); });
}

}  // namespace tidewell
