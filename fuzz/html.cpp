// Any bytes as an HTML page through the tokenizer (the code page found from the bytes), every symbol read
// to the end of the page.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "htmlview/htmlview_library.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell::htmlview;
  static const bool initialised = [] {
    InitHtmlView();
    return true;
  }();
  (void)initialised;
  try {
    auto buffer = TBuffer::CreateFromStream(std::span(Data, Size), u"");
    TSimpleParserContext context(65001);
    THtmlTokenizer t(*buffer, context);
    t.GetCh();
    // A page yields at most a few symbols per byte; the bound keeps a tokenizer that stops advancing from
    // passing as a time-out.
    for (size_t n = 0; n <= 4 * Size + 16; ++n) {
      t.Next();
      if (t.Sy == EofSy) return 0;
    }
    __builtin_trap();  // no end of the page
  } catch (const std::exception&) {
  }
  return 0;
}
