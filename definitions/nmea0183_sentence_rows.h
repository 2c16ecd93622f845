#pragma once

// Rows of the compiled-in NMEA 0183 sentence table (nmea0183_sentence_rows.cpp): the letter-code tables,
// then the sentences in building order, each with its fields in the order they are added.

#include <cstdint>
#include <span>
#include <string_view>

#include "definitions/nmea0183_fields.h"

namespace tidewell {

struct TNMEA0183EnumRow {
  const char* Code;
  const char* Text;
};

// A code table: its name, the process-wide variable that holds it and its rows.
struct TNMEA0183EnumSource {
  std::string_view Name;
  TNMEA0183EnumDescriptions** Variable;
  std::span<const TNMEA0183EnumRow> Rows;
};

enum class TNMEA0183FieldKind : uint8_t { Text, Enum, Unit, Latitude, Longitude, Time, Date, Value };

// One field: comma position, description, kind; the code table of an enumeration or unit field, or the unit
// text of a value field; whether it tells sentences of one formatter apart.
struct TNMEA0183FieldRow {
  uint16_t Index;
  const char* Description;
  TNMEA0183FieldKind Kind;
  TNMEA0183EnumDescriptions* const* Enum = nullptr;
  const char* Unit = nullptr;
  bool IsId = false;
};

struct TNMEA0183SentenceRow {
  const char* Msg;
  const char* Description;
  std::span<const TNMEA0183FieldRow> Fields;
};

// The twenty code tables in building order (the satellite names are not among them).
std::span<const TNMEA0183EnumSource> NMEA0183EnumSources();
// The 99 sentences in building order.
std::span<const TNMEA0183SentenceRow> NMEA0183SentenceRows();

}  // namespace tidewell
