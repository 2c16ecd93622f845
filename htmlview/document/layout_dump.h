#pragma once

// A readable account of the last layout: one line per section (kind, tag, StartCurs, Len, YDraw, ContentTop,
// ContentBot, DrawRect), a block's children indented below it and, for text sections, one indented line per
// line record (first character, count, text width, height, baseline from the line's top). Tests compare it with layouts worked out by hand.

#include <string>

namespace tidewell::htmlview {

class TCellBasic;

std::string DumpLayout(const TCellBasic& cell);

}  // namespace tidewell::htmlview
