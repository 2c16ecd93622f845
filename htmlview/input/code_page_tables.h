#pragma once

// The built-in code-page data of the input converters (cp_*_tables.cpp). The double-byte grids are indexed
// by row and cell from 0; 0xFFFD marks an unassigned position.

#include <cstdint>

namespace tidewell::htmlview::cptables {

struct TSingleByteTable {
  int CodePage;
  const uint16_t* Map;
};

inline constexpr int kHighMapTableCount = 38;  // bytes 0x80..0xFF
inline constexpr int kIsoMapTableCount = 7;    // bytes 0xA0..0xFF
extern const TSingleByteTable kHighMapTables[kHighMapTableCount];
extern const TSingleByteTable kIsoMapTables[kIsoMapTableCount];

// 94 x 94 grids (row - 1) * 94 + (cell - 1).
extern const uint16_t kJisX0208[8836];
extern const uint16_t kJisX0212[8836];
extern const uint16_t kGb2312[8836];
extern const uint16_t kKsX1001[8836];
extern const uint16_t kCns11643p1[8836];
extern const uint16_t kCns11643p2[8836];

// GBK codes with lead and trail A1..FE whose character differs from GB 2312: pairs (code, character).
extern const uint16_t kGbkUpper[];
extern const int kGbkUpperCount;
// Windows Shift_JIS extension rows 87, ED, EE, FA, FB, FC: 188 cells each.
extern const uint16_t kCp932Ext[6 * 188];
// GBK/3: leads 81..A0, trails 40..7E and 80..FE (190 cells a row).
extern const uint16_t kGbk3[32 * 190];
// GBK/4 and GBK/5: leads A8..FE, trails 40..7E and 80..A0 (96 cells a row).
extern const uint16_t kGbk45[87 * 96];
// GB 18030 four-byte ranges: pairs (first linear index, first code point), ascending.
extern const uint16_t kGb18030Ranges[];
extern const int kGb18030RangeCount;
// GB 18030 two-byte codes with a character of their own: pairs (code, character), ascending by code.
extern const uint16_t kGb18030TwoByte[];
extern const int kGb18030TwoByteCount;
// Unified Hangul Code extension: leads 81..A0 with 178 cells, leads A1..C6 with 84 cells.
extern const uint16_t kUhcExt[32 * 178 + 38 * 84];
// Big5 of page 950: leads A1..F9, trails 40..7E and A1..FE (157 cells a row).
extern const uint16_t kBig5[89 * 157];

}  // namespace tidewell::htmlview::cptables
