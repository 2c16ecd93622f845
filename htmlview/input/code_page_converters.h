#pragma once

// The converters behind the code-page registry: UTF-7, UTF-8, the single-byte table and rule converters, the
// East Asian double-byte converters and the three ISO-2022 converters. Each returns exactly one UTF-16 unit
// per call (no surrogate pairs) and 0 only at the end of the text; malformed input gives U+FFFD.

#include <cstdint>

#include "htmlview/input/buff_converter.h"

namespace tidewell::htmlview {

class TBuffConvUTF7 : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvUTF7)
  using TBuffConverter::TBuffConverter;
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;

 private:
  char16_t Direct(char16_t unit);
  char16_t InRun();
  bool FInRun = false;
  uint32_t FBits = 0;  // pending bits of the base64 run
  int FBitCount = 0;
};

class TBuffConvUTF8 : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvUTF8)
  using TBuffConverter::TBuffConverter;
  char16_t NextChar() override;
  bool DecodesByPositionOnly() const override { return true; }
};

// Maps bytes 0x00..0xFF through a 256-entry table (none is built in: the platform conversion stands in).
class TBuffConvSingleByteMap : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvSingleByteMap)
  using TBuffConverter::TBuffConverter;
  char16_t NextChar() override;
  bool DecodesByPositionOnly() const override { return true; }
};

// Maps bytes 0x80..0xFF through a 128-entry table.
class TBuffConvHighMap : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvHighMap)
  TBuffConvHighMap(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage);
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;
  bool DecodesByPositionOnly() const override { return true; }

 private:
  void SelectTable();
  const uint16_t* FMap = nullptr;
};

// Maps bytes 0xA0..0xFF through a 96-entry table.
class TBuffConvIsoMap : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvIsoMap)
  TBuffConvIsoMap(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage);
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;
  bool DecodesByPositionOnly() const override { return true; }

 private:
  void SelectTable();
  const uint16_t* FMap = nullptr;
};

class TBuffConvShiftJis932 : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvShiftJis932)
  using TBuffConverter::TBuffConverter;
  char16_t NextChar() override;
};

class TBuffConvBig5CP950 : public TBuffConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvBig5CP950)
  using TBuffConverter::TBuffConverter;
  char16_t NextChar() override;
};

class TBuffBaseConverter : public TBuffConverter {
 public:
  using TBuffConverter::TBuffConverter;
};

// Rule decoders for a few ISO pages, built-in tables for the ANSI/OEM/Mac defaults, and the platform
// conversion (iconv, one byte at a time) for every other single-byte page.
class TBuffConvSingleByte : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvSingleByte)
  TBuffConvSingleByte(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage);
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;

 private:
  void SelectDecoder();
  char16_t (*FDecoder)(int codePage, uint8_t byte) = nullptr;
};

// EUC-CN (51936) and EUC-KR (51949).
class TBuffConvDoubleByte : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvDoubleByte)
  TBuffConvDoubleByte(const uint8_t* curr, const uint8_t* end, int codePage, int initialCodePage);
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;

 private:
  void SelectTable();
  const uint16_t* FTable = nullptr;
};

class TBuffConvIBM936 : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvIBM936)
  using TBuffBaseConverter::TBuffBaseConverter;
  char16_t NextChar() override;
};

class TBuffConvHangeul949 : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvHangeul949)
  using TBuffBaseConverter::TBuffBaseConverter;
  char16_t NextChar() override;
};

class TBuffConvGB18030 : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvGB18030)
  using TBuffBaseConverter::TBuffBaseConverter;
  char16_t NextChar() override;
};

class TBuffConvEUC_JP : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvEUC_JP)
  using TBuffBaseConverter::TBuffBaseConverter;
  char16_t NextChar() override;
};

enum TJPState {
  JPS_ASCII,
  JPS_JISX0201ROMAN,
  JPS_JISX0208,
  JPS_JISX0212,
  JPS_GB2312,
  JPS_KSC5601,
  JPS_8859_1,
  JPS_8859_7
};

class TBuffConvISO2022JP : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvISO2022JP)
  using TBuffBaseConverter::TBuffBaseConverter;
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;
  TJPState JPState = JPS_ASCII;
};

enum TKRState1 { KRSTATE_ASCII, KRSTATE_TWOBYTE };
enum TKRState2 { KRSTATE2_NONE, STATE2_DESIGNATED_KSC5601 };

class TBuffConvISO2022KR : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvISO2022KR)
  using TBuffBaseConverter::TBuffBaseConverter;
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;
  TKRState1 KRState1 = KRSTATE_ASCII;
  TKRState2 KRState2 = KRSTATE2_NONE;
};

enum TCNState1 { CNSTATE_ASCII, CNSTATE_TWOBYTE };
enum TCNState2 { CNSTATE2_NONE, STATE2_DESIGNATED_GB2312, STATE2_DESIGNATED_CNS11643_1 };
enum TCNState3 { CNSTATE3_NONE, STATE3_DESIGNATED_CNS11643_2 };

class TBuffConvISO2022CN : public TBuffBaseConverter {
  TW_BUFF_CONVERTER_CLASS(TBuffConvISO2022CN)
  using TBuffBaseConverter::TBuffBaseConverter;
  void CopyFrom(const TBuffConverter& source) override;
  char16_t NextChar() override;
  TCNState1 CNState1 = CNSTATE_ASCII;
  TCNState2 CNState2 = CNSTATE2_NONE;
  TCNState3 CNState3 = CNSTATE3_NONE;
};

// One byte of a code page through the platform conversion (iconv); U+FFFD when it fails. Descriptors are
// opened once per code page and kept. Thread-safe.
char16_t PlatformByteToWideChar(int codePage, uint8_t byte);
// The decoder of ISO 8859-7 (2003 edition) used by the 28597 page and ISO-2022-JP.
char16_t DecodeIso8859_7(uint8_t byte);

}  // namespace tidewell::htmlview
