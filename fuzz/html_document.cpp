// Any bytes as a whole page in the viewer's engine: parsed into a document (the bytes after the marker
// "\0PIC" are served as every picture the page asks for), laid out at several widths, painted at a few scroll
// positions, searched, hit-tested, its selection read, and a print copy laid out and drawn page by page.
//
// The engine measures text through the font provider and paints through the canvas interface; here both are
// deterministic stand-ins (the program's are Qt's; the canvas is the engine tests' one that draws nothing), so
// every input lays out the same way on every machine, and the canvas checks what it is handed: every bitmap's
// pixels readable, every point and advance list as long as said, a restore only of a state that was saved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlview/document/ht_document.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/form_document_builder.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/text/font_cache.h"
#include "platform/canvas.h"

namespace {

using namespace tidewell;
using namespace tidewell::htmlview;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Every face has ascent 4/5 and descent 1/5 of its pixel size and an advance of half the size per character;
// a handful of faces count as installed.
class TFixedFonts : public IFontProvider {
 public:
  bool GetTextMetrics(const ThtFontRequest& font, ThtTextMetrics& tm) override {
    const int px = Px(font);
    tm.Ascent = px * 4 / 5;
    tm.Descent = px - tm.Ascent;
    tm.Height = px;
    tm.InternalLeading = 0;
    tm.ExternalLeading = 0;
    tm.AveCharWidth = px / 2;
    tm.MaxCharWidth = px;
    tm.CharSet = DEFAULT_CHARSET;
    return true;
  }
  bool IsFontInstalled(std::u16string_view name) override {
    for (std::u16string_view f : {u"arial", u"courier new", u"times new roman", u"dejavu sans"})
      if (EqualNoCase(name, f)) return true;
    return false;
  }
  int TextWidth(const ThtFontRequest& font, std::u16string_view text) override {
    return static_cast<int>(std::min<size_t>(text.size(), 1 << 20)) * (Px(font) / 2);
  }

 private:
  static int Px(const ThtFontRequest& font) {
    const long long h = font.Height;
    return static_cast<int>(std::min<long long>(h < 0 ? -h : h, 1 << 16));
  }
  static bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char16_t c = a[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != b[i]) return false;
    }
    return true;
  }
};

// A canvas that draws nothing and checks what it is given.
class TCheckingCanvas : public test::NullCanvas {
 public:
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) override {
    // An advance for every character: the sanitizer sees a list that is too short.
    if (advances)
      for (size_t i = 0; i < text.size(); ++i) FSink += static_cast<uint32_t>(advances[i]);
    return NullCanvas::ExtTextOut(x, y, clip, text, advances);
  }
  void Polygon(const CanvasPoint* points, int count) override { Touch(points, count); }
  void Polyline(const CanvasPoint* points, int count, bool) override { Touch(points, count); }
  void DrawBitmap(const CanvasRect&, const CanvasBitmap& b, const CanvasRect&) override {
    if (b.Width <= 0 || b.Height <= 0) return;
    if (!b.Pixels || b.Stride < b.Width) Fail("a bitmap drawn without its pixels");
    // Every row of the picture must be there.
    for (int y = 0; y < b.Height; ++y) FSink += b.Pixels[static_cast<size_t>(y) * b.Stride + b.Width - 1];
  }
  int Save() override {
    FSaved.push_back({F, Org});
    return static_cast<int>(FSaved.size());
  }
  void Restore(int token) override {
    if (token <= 0 || token > static_cast<int>(FSaved.size())) Fail("canvas restored to a state never saved");
    F = FSaved[static_cast<size_t>(token) - 1].first;
    Org = FSaved[static_cast<size_t>(token) - 1].second;
    FSaved.resize(static_cast<size_t>(token) - 1);
  }
  uint32_t FSink = 0;

 private:
  void Touch(const CanvasPoint* points, int count) {
    if (count <= 0) return;
    if (!points) Fail("points drawn without a list");
    for (int i = 0; i < count; ++i) FSink += static_cast<uint32_t>(points[i].X) + static_cast<uint32_t>(points[i].Y);
  }
  std::vector<std::pair<CanvasFont, CanvasPoint>> FSaved;
};

constexpr std::string_view kPictureMarker("\0PIC", 4);

std::u16string SelectionText(ThtDocument& doc) {
  std::vector<char16_t> buffer(4096);
  const int n = doc.GetSelTextBuf(buffer.data(), static_cast<int>(buffer.size()));
  if (n < 0 || n > static_cast<int>(buffer.size())) Fail("selection text longer than its buffer");
  return std::u16string(buffer.data(), n > 0 ? static_cast<size_t>(n - 1) : 0);
}

void Paint(ThtDocument& doc, TCheckingCanvas& canvas, int width, int height, int maxY) {
  for (int y : {0, maxY / 2, std::max(maxY - height, 0)}) {
    doc.SetYOffset(y);
    const int token = canvas.Save();
    doc.Draw(&canvas, ThtRect{0, 0, width, height}, 100000, 0, 0, 0, 0);
    canvas.Restore(token);
  }
}

void Explore(ThtDocument& doc, TCheckingCanvas& canvas, int width, int maxY) {
  // Hit tests down the page and back from positions to points.
  for (int y = 0; y <= maxY && y < 4000; y += std::max(maxY / 8, 7)) {
    int xr = 0, yr = 0, ht = 0;
    bool inText = false;
    const int pos = doc.FindCursor(&canvas, width / 3, y, xr, yr, ht, inText);
    int x = 0, cy = 0;
    if (pos >= 0) (void)doc.CursorToXY(&canvas, pos, x, cy);
    (void)doc.FindSourcePos(std::max(pos, 0));
    (void)doc.FindDocPos(y, (y & 1) != 0);
  }
  // Find: a piece of the page's own text, forwards and backwards, then the text of the found selection.
  doc.SelB = 0;
  doc.SelE = doc.Len;
  const std::u16string all = SelectionText(doc);
  const std::u16string piece = all.substr(all.size() / 2, 3);
  if (!piece.empty()) {
    for (bool matchCase : {false, true}) {
      const int p = doc.FindString(0, piece, matchCase);
      const int r = doc.FindStringR(doc.Len, piece, matchCase);
      if (p >= 0) {
        doc.SelB = p;
        doc.SelE = p + static_cast<int>(piece.size());
        (void)SelectionText(doc);
      }
      (void)r;
    }
  }
  doc.SelB = doc.Len / 3;
  doc.SelE = doc.Len - doc.Len / 3;
  (void)SelectionText(doc);
  doc.SelB = doc.SelE = 0;
}

// A print copy: laid out for the page width, drawn page by page while the page cut moves on.
void Print(const ThtDocument& doc, TCheckingCanvas& canvas) {
  std::unique_ptr<ThtDocument> copy = doc.CreateCopy();
  copy->PrintBackground = true;
  copy->PrintTableBackground = true;
  copy->TablePartRec = nullptr;
  copy->PrintingTable = nullptr;
  copy->Printing = true;
  copy->SetBackground(clWhite);
  const int pageW = 500, pageH = 700;
  copy->SetYOffset(0);
  copy->FPageArea = ThtRect{0, 0, pageW, pageH};
  int scrollWidth = 0, curs = 0;
  const int total = copy->DoLogic(&canvas, 0, pageW, pageH, 0, scrollWidth, curs);
  int pageBottom = 0;
  for (int page = 0; page < 30; ++page) {
    copy->SetYOffset(pageBottom);
    copy->FPageArea = ThtRect{0, 0, pageW, pageH};
    const int token = canvas.Save();
    copy->Draw(&canvas, ThtRect{0, 0, pageW, pageH}, pageW, 0, 0, 0, 0);
    canvas.Restore(token);
    const int previous = pageBottom;
    pageBottom = copy->PageBottom;
    if (pageBottom >= total || pageBottom <= previous) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixedFonts* fonts = [] {
    InitHtmlView();
    // The program's start-up loads the error picture and the placeholder (the viewer's init): a picture that
    // fails then shows the error picture and is not asked for again at every layout.
    LoadBuiltInImages();
    auto* f = new TFixedFonts;
    SetFontProvider(f);
    return f;
  }();
  (void)fonts;
  // What the last page taught the measuring and the font cache must not shape this one.
  ResetTextMeasureCache();
  GlobalFontCache().Clear();

  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  const size_t marker = input.find(kPictureMarker);
  const std::string_view page = input.substr(0, marker);
  const std::vector<uint8_t> picture =
      marker == std::string_view::npos
          ? std::vector<uint8_t>()
          : std::vector<uint8_t>(Data + marker + kPictureMarker.size(), Data + Size);

  TCheckingCanvas canvas;
  try {
    auto buffer = TBuffer::CreateFromStream(
        std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()), u"page.htm");
    ThtDocument doc;
    doc.SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
    doc.GetImage = [&picture](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*& stream) {
      stream = &picture;
    };
    {
      THtmlParser parser(*buffer);
      TDocumentFormBuilder forms(doc);
      parser.FormBuilder = &forms;
      parser.ParseHtml(doc);
    }
    int maxY = 0;
    for (int width : {1, 97, 640, 2000}) {
      int scrollWidth = 0, curs = 0;
      doc.SetYOffset(0);
      maxY = doc.DoLogic(&canvas, 0, width, 480, 0, scrollWidth, curs);
      Paint(doc, canvas, width, 480, maxY);
    }
    Explore(doc, canvas, 2000, maxY);
    Print(doc, canvas);
  } catch (const std::exception&) {
    // A page the viewer refuses with an error is a sound outcome.
  }
  return 0;
}
