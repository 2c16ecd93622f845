#pragma once

// Rows of the code-page registry and of the charset-alias table (code_page_registry_data.cpp).

namespace tidewell::htmlview {

// Which converter class decodes a code page.
enum class TConverterKind {
  BuffConverter,
  BuffConvUTF7,
  BuffConvUTF8,
  BuffConvSingleByteMap,
  BuffConvHighMap,
  BuffConvIsoMap,
  BuffConvShiftJis932,
  BuffConvBig5CP950,
  BuffConvSingleByte,
  BuffConvDoubleByte,
  BuffConvIBM936,
  BuffConvHangeul949,
  BuffConvGB18030,
  BuffConvEUC_JP,
  BuffConvISO2022CN,
  BuffConvISO2022JP,
  BuffConvISO2022KR,
};

struct TBuffConvInfo {
  int CodePage;
  const char* Name;  // description, informative only
  int CharSet;       // Windows font character set, -1 for none
  TConverterKind Converter;
};

struct TBuffCodePageName {
  const char* Name;  // lower case
  int CodePage;
};

inline constexpr int kBuffConvInfoCount = 162;
inline constexpr int kBuffCodePageNameCount = 407;
extern const TBuffConvInfo kBuffConvInfoRows[kBuffConvInfoCount];
extern const TBuffCodePageName kBuffCodePageNameRows[kBuffCodePageNameCount];

}  // namespace tidewell::htmlview
