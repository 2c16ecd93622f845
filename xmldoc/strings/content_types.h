#pragma once

// Two process-wide tables mapping file extensions to MIME content types (".png=image/x-png") and back
// ("image/x-png=.png"), sorted by name then value with duplicates kept. Null before library initialisation.

#include "xmldoc/strings/nv_string_list.h"

namespace tidewell {

const TXdNVStringList* ExtensionContentTypes();
const TXdNVStringList* ContentTypeExtensions();

namespace xd_detail {
void InitContentTypes();
void FinalizeContentTypes();
}  // namespace xd_detail

}  // namespace tidewell
