/*
 * Builds and frees the viewer's process-wide tables. Teardown mirrors the set-up in reverse, after
 * first releasing the built-in images and the font cache, which have no matching call in
 * InitHtmlView.
 */
#include "htmlview/htmlview_library.h"

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_properties.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/input/code_page_registry.h"
#include "htmlview/parser/vocabulary.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

void InitHtmlView() {
  InitCodePageRegistry();
  InitVocabulary();
  InitCssColorNames();
  InitPropertyNames();
}

void FinalizeHtmlView() {
  FreeBuiltInImages();
  FinalizeFontCache();
  FinalizePropertyNames();
  FinalizeCssColorNames();
  FinalizeVocabulary();
  FinalizeCodePageRegistry();
}

}  // namespace tidewell::htmlview
