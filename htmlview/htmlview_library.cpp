#include "htmlview/htmlview_library.h"

#include "htmlview/input/code_page_registry.h"
#include "htmlview/parser/vocabulary.h"

namespace tidewell::htmlview {

void InitHtmlView() {
  InitCodePageRegistry();
  InitVocabulary();
}

void FinalizeHtmlView() {
  FinalizeVocabulary();
  FinalizeCodePageRegistry();
}

}  // namespace tidewell::htmlview
