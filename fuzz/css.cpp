// Any bytes as a linked style sheet (the code page found from the bytes) read into a style list, and as a style
// attribute's text read into element properties.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "htmlview/css/css_parser.h"
#include "htmlview/css/css_properties.h"
#include "htmlview/css/style_list.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/input/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell::htmlview;
  static const bool initialised = [] {
    InitHtmlView();
    return true;
  }();
  (void)initialised;
  try {
    auto buffer = TBuffer::CreateFromStream(std::span(Data, Size), u"sheet.css");
    TStyleList styles;
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"/srv/site/", u"", true);

    std::u16string text;
    for (size_t i = 0; i + 1 < Size; i += 2) text.push_back(static_cast<char16_t>(Data[i] | Data[i + 1] << 8));
    TProperties properties(false, 96);
    ParseStyleAttribute(text, properties);
  } catch (const std::exception&) {
  }
  return 0;
}
