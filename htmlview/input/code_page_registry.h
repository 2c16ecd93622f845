#pragma once

// Look-ups in the code-page registry and the charset-alias table. Both are built by InitCodePageRegistry
// (part of the viewer's init function) and released by FinalizeCodePageRegistry; before and after that the
// look-ups find nothing.

#include <string_view>

#include "htmlview/input/buff_converter.h"
#include "htmlview/input/code_page_registry_data.h"

namespace tidewell::htmlview {

void InitCodePageRegistry();
void FinalizeCodePageRegistry();
bool CodePageRegistryReady();

// The registry row of a code page, or nullptr.
const TBuffConvInfo* FindBuffConvInfo(int codePage);
// The converter class of a code page: its row's, else that of the -1 ("Unknown") row. Null when the
// registry is not built.
TBuffConverterClass ConverterClassOf(int codePage);
TBuffConverterClass ConverterClassOf(TConverterKind kind);

// The alias row of a charset name: an exact match ignoring letter case; else the last row (in the table's
// case-insensitive order) whose whole name occurs inside the lower-cased name; else nullptr.
const TBuffCodePageName* FindCodePageName(std::string_view name);
const TBuffCodePageName* FindCodePageName(std::u16string_view name);
// -1 when the name is unknown.
int CharSetToCodePage(std::string_view name);
int CharSetToCodePage(std::u16string_view name);
// The font character set of a code page; 1 (DEFAULT_CHARSET) without a row, for -1 or without a registry.
int CodePageToCharSet(int codePage);

}  // namespace tidewell::htmlview
