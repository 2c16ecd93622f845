/*
 * Maps file names to document kinds and holds the graphics state, both in function-local statics
 * that are built on first use. InitFileTypeList has to run before GetFileType can recognise
 * anything, since the lookup is a binary search in the table it fills. InitGraphicsState replaces
 * the whole state and then sets the shared palette to match.
 */
#include "htmlview/control/viewer_types.h"

#include <algorithm>

#include "htmlview/images/dither.h"

namespace tidewell::htmlview {
namespace {

std::vector<TFileTypeRec>& Table() {
  static std::vector<TFileTypeRec> table;
  return table;
}

ThtGraphicsState& State() {
  static ThtGraphicsState state;
  return state;
}

}  // namespace

void InitFileTypeList() {
  auto& t = Table();
  if (!t.empty()) return;
  const struct {
    ThtDocType type;
    std::initializer_list<const char16_t*> exts;
  } rows[] = {
      {HTMLType, {u".htm", u".html", u".css", u".php", u".asp", u".shtml"}},
      {XHtmlType, {u".xhtml", u".xht"}},
      {TextType, {u".txt"}},
      {ImgType,
       {u".gif", u".jpg", u".jpeg", u".jpe", u".jfif", u".png", u".bmp", u".rle", u".dib", u".ico", u".emf", u".wmf",
        u".tiff", u".tif"}},
      {AudioType, {u".mp3", u".ogg"}},
      {VideoType, {u".mp4", u".webm", u".mkv", u".mpg", u".mpeg", u".wmv", u".flv", u".avi"}},
      {PdfType, {u".pdf"}},
  };
  for (const auto& row : rows)
    for (const char16_t* e : row.exts) t.push_back({e, row.type});
  // GetFileType searches with this same ordering of FileExt, so the two comparisons must change
  // together.
  std::sort(t.begin(), t.end(), [](const TFileTypeRec& a, const TFileTypeRec& b) { return a.FileExt < b.FileExt; });
}

const std::vector<TFileTypeRec>& FileTypeList() {
  return Table();
}

ThtDocType GetFileType(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return OtherType;
  const size_t slash = name.find_last_of(u"/\\");
  // A dot in a folder name is no extension: "v1.2/readme" has its last slash after its last dot.
  if (slash != std::u16string_view::npos && slash > dot) return OtherType;
  // The dot stays in the key, as in the table: "a.b.JPG" becomes ".jpg" and gives ImgType.
  std::u16string ext(name.substr(dot));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
  const auto& t = Table();
  const auto it = std::lower_bound(t.begin(), t.end(), ext,
                                   [](const TFileTypeRec& r, const std::u16string& e) { return r.FileExt < e; });
  return it != t.end() && it->FileExt == ext ? it->FileType : OtherType;
}

const ThtGraphicsState& GraphicsState() {
  return State();
}

uint8_t ScreenColorBitsFor(int bitsPerPixel) {
  return bitsPerPixel <= 4 ? 4 : bitsPerPixel <= 8 ? 8 : 24;
}

void InitGraphicsState(int screenBitsPerPixel) {
  State() = ThtGraphicsState{};
  State().ScreenColorBits = ScreenColorBitsFor(screenBitsPerPixel);
  // Depths of 5 to 8 bits get the fixed palette; others get an empty one, which also drops a
  // palette set earlier.
  SetSharedPalette(State().ScreenColorBits == 8 ? MakeSharedPalette() : TPalette{});
}

std::u16string UpperAscii(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
  return r;
}

}  // namespace tidewell::htmlview
