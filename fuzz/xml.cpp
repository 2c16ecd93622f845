// XML text of any bytes into a document, then written out again and read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xmldoc/library.h"
#include "xmldoc/xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static tidewell::TXdLibraryScope library;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  tidewell::TXdXMLDocument doc(true);
  try {
    doc.LoadFromXML(text);
  } catch (const std::exception&) {
    return 0;  // refused with an error: what malformed text must do
  }
  std::string again = doc.XML();
  tidewell::TXdXMLDocument back(true);
  try {
    back.LoadFromXML(again);
  } catch (const std::exception&) {
  }
  return 0;
}
