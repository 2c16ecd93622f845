// Compiled-in PGN table rows: proprietary definitions of five manufacturers and the generic one.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

constexpr TPGNFieldRow Fields65359[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "SID",              UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(5, "true heading",     Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001),
    PGNField(6, "magnetic heading", Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001),
    PGNField(7, "reserved",         UInt,   8,  UInt8,        kReserved, DT_Undefined, "---"),
};

// The three shared head fields are listed by name alone and take numbers 1 to 3, so the numbered
// fields start at 4. An unsigned 16-bit angle at 0.0001 radian reaches 6.5535, just past a full
// turn of 6.2832; a raw 15708 is 1.5708, or 90 degrees.
constexpr TPGNFieldRow Fields65360[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "SID",                     UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(5, "true target heading",     Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001),
    PGNField(6, "magnetic target heading", Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001),
    PGNField(7, "reserved",                UInt,   8,  UInt8,        kReserved, DT_Undefined, "---"),
};

// The mode codes are 16 bits wide, so this enum needs the Enum16 codec where the narrower enums in
// this table use Enum8. Fields 4 to 7 add up to 48 bits and, with the two-byte head, fill the 8
// bytes given in the row.
constexpr TPGNFieldRow Fields65379[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "mode",     Enum, 16, Enum16, kEnum,     DT_Number,    "VCM").Table("PilotModes").Friendly("@"),
    PGNField(5, "data1",    UInt, 16, UInt16, kNumber,   DT_Number,    "VCM").Friendly("@"),
    PGNField(6, "data2",    UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM").Friendly("@"),
    PGNField(7, "reserved", UInt, 8,  UInt8,  kReserved, DT_Undefined, "---"),
};

// Apart from the head, the list holds just one reserved 32-bit field, so the message yields no
// measured value.
constexpr TPGNFieldRow Fields65384[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "reserved", UInt, 32, UInt32, kReserved, DT_Undefined, "---"),
};

// The order of the two Id fields matters: Instance comes first and answers to ID1, temperature
// source answers to ID2, and the row's friendly name "%ID2% (%ID1Num%) temperature (Maretron)"
// relies on that. Swapping them would swap the two parts of the name. At a resolution of 0.1 a raw
// 2931 is 293.1 kelvin. The target field puts the PGN's friendly name before its own, the reverse
// of the row's default.
constexpr TPGNFieldRow Fields130823[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "SID",                UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(5, "Instance",           UInt,   8,  UInt8,        kInstance, DT_Number,      "-CM").Id().Friendly("@"),
    PGNField(6, "temperature source", Enum,   8,  Enum8,        kEnum,     DT_Number,      "-CM").Id().Table("TemperatureSources"),
    PGNField(7, "actual",             Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "V-M").Res(0.1),
    PGNField(8, "target",             Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "VC-").Res(0.1).Friendly("%PGNFriendlyName% %Name%"),
};

// Here the head is written out: 11 + 2 + 3 bits make two bytes, and three 16-bit readings bring
// the message to 8. The manufacturer code needs a 16-bit codec because 11 bits don't fit in one
// byte. Each reading is signed with a resolution of 0.001, so a raw 12500 is 12.5 and the range
// ends near 32.767 on either side of zero.
constexpr TPGNFieldRow Fields65500Kobelt[] = {
    PGNField(1, "manufacturer code", Enum,   11, UInt16,      kEnum,     DT_Number,    "VCM").Table("ManufacturerCodes"),
    PGNField(2, "reserved",          UInt,   2,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(3, "industry code",     Enum,   3,  Enum8,       kEnum,     DT_Number,    "VCM").Table("IndustryGroups"),
    PGNField(4, "1",                 Double, 16, DoubleInt16, kScaled,   DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
    PGNField(5, "2",                 Double, 16, DoubleInt16, kScaled,   DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
    PGNField(6, "3",                 Double, 16, DoubleInt16, kScaled,   DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
};

// The names carry on from "1" to "3" in 65500, so one set of six readings is split over two
// messages. Names and field numbers agree here, while in 65500 the reading named "1" is field 4.
constexpr TPGNFieldRow Fields65501Kobelt[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "4", Double, 16, DoubleInt16, kScaled, DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
    PGNField(5, "5", Double, 16, DoubleInt16, kScaled, DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
    PGNField(6, "6", Double, 16, DoubleInt16, kScaled, DT_Undefined, "V-M").Res(0.001).Signed().Raw(DT_ElectricPotential).Friendly("@"),
};

// The value is a 64-bit float, which carries its own scale, so no resolution is given. Head, input
// number and value take 2 + 2 + 8 = 12 bytes, as the row says. The input number is the first Id
// field and fills %ID1Num%, so input 3 is shown as "input (3) value (Kobelt)".
constexpr TPGNFieldRow Fields131050Kobelt[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "input number", UInt,   16, UInt16,  kInstance, DT_Number,    "VCM").Id().Friendly("@"),
    PGNField(5, "value",        Double, 64, Float64, kScaled,   DT_Undefined, "V-M").Signed().Friendly("@"),
};

// The byte layout is that of 131050; a separate list is needed because field 4 has another name.
constexpr TPGNFieldRow Fields131051Kobelt[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "counter number", UInt,   16, UInt16,  kInstance, DT_Number,    "VCM").Id().Friendly("@"),
    PGNField(5, "value",          Double, 64, Float64, kScaled,   DT_Undefined, "V-M").Signed().Friendly("@"),
};

// The low half of the identifier comes first in the message and is therefore ID1; the high half is
// ID2. The row's friendly name joins them as "%ID2Hex%%ID1Hex%" to put the high half in front, so
// the field order and that template must change together. The total is 2 + 4 + 4 + 8 = 18 bytes.
constexpr TPGNFieldRow Fields131052Kobelt[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "id low",  Hex,    32, UInt32,  kInstance, DT_Number,      "VCM").Id().Friendly("@").ReversePrint(),
    PGNField(5, "id high", Hex,    32, UInt32,  kInstance, DT_Number,      "VCM").Id().Friendly("@").ReversePrint(),
    PGNField(6, "value",   Double, 64, Float64, kScaled,   DT_Temperature, "V-M").Signed().Friendly("@"),
};

// Both fields use the kInstance column, but only the command is marked as an Id, which makes it
// ID1 although it is field 5. With the head the message takes 4 bytes.
constexpr TPGNFieldRow Fields131070Kobelt[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("ProprietaryReserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "protocol version", UInt, 8, UInt8, kInstance, DT_Number, "VCM").Friendly("@"),
    PGNField(5, "command",          UInt, 8, UInt8, kInstance, DT_Number, "VCM").Id().Friendly("@"),
};

// Eleven CZone rows and the generic proprietary row share this list, so a field added here shows
// up in all twelve. It describes the first two bytes only. For example, manufacturer code 295 with
// both reserved bits set and industry code 4 packs to 295 + 3 * 2048 + 4 * 8192 = 39207, sent low
// byte first as hex 27 99.
constexpr TPGNFieldRow Fields65280[] = {
    PGNField(1, "manufacturer code", Enum, 11, UInt16, kEnum,     DT_Number,    "VCM").Table("ManufacturerCodes"),
    PGNField(2, "reserved",          UInt, 2,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(3, "industry code",     Enum, 3,  Enum8,  kEnum,     DT_Number,    "VCM").Table("IndustryGroups"),
};

// Order matters here: CopyOfPrevious names no field list and depends on the Def right before it,
// so don't put a row between the two. A PGN can appear twice because the manufacturer code tells
// the rows apart, as with 65500 for 981 and 1140. The last entry has PGN 0 and no manufacturer
// code, and goes into the Proprietary slot instead of standing for one PGN.
constexpr TPGNTableEntry kManufacturerPGNTable[] = {
    Def(PGNRow(65359, "pilot heading (Raymarine)", 7, 100, 8, Fields65359).Proprietary(1851)),
    Def(PGNRow(65360, "pilot locked heading (Raymarine)", 7, 100, 8, Fields65360).Proprietary(1851)),
    Def(PGNRow(65379, "pilot mode (Raymarine)", 7, 1000, 8, Fields65379).Proprietary(1851)),
    Def(PGNRow(65384, "heartbeat (Raymarine)", 7, 1000, 8, Fields65384).Proprietary(1851)),
    Def(PGNRow(130823, "temperature (Maretron)", 5, 2000, 9, Fields130823).Proprietary(137).Friendly("%ID2% (%ID1Num%) temperature (Maretron)").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(65500, "analog input value (Kobelt)", 3, 200, 8, Fields65500Kobelt).Proprietary(981).Friendly("%PGNDesc% 1-3,").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(65500, "analog input value (Quayline)", "%PGNDesc% 1-3,", ManufacturerFilter(1140)),
    Def(PGNRow(65501, "analog input value (Kobelt)", 3, 200, 8, Fields65501Kobelt).Proprietary(981).Friendly("%PGNDesc% 1-3,").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(65501, "analog input value (Quayline)", "%PGNDesc% 1-3,", ManufacturerFilter(1140)),
    Def(PGNRow(131050, "input value (Kobelt)", 3, 200, 12, Fields131050Kobelt).Proprietary(981).Friendly("input (%ID1Num%) value (Kobelt)").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(131050, "input value (Quayline)", "input (%ID1Num%) value (Quayline)", ManufacturerFilter(1140)),
    Def(PGNRow(131051, "counter value (Kobelt)", 7, 1000, 12, Fields131051Kobelt).Proprietary(981).Friendly("counter (%ID1Num%) value (Kobelt)").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(131051, "counter value (Quayline)", "counter (%ID1Num%) value (Quayline)", ManufacturerFilter(1140)),
    Def(PGNRow(131052, "smartbus sensor value (Kobelt)", 7, 2500, 18, Fields131052Kobelt).Proprietary(981).Friendly("smartbus sensor (%ID2Hex%%ID1Hex%) value (Kobelt)").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(131052, "smartbus sensor value (Quayline)", "smartbus sensor (%ID2Hex%%ID1Hex%) value (Quayline)", ManufacturerFilter(1140)),
    Def(PGNRow(131070, "VM communication (Kobelt)", 7, kNoPeriod, 4, Fields131070Kobelt).Proprietary(981).Friendly("VM communication (Kobelt)").DefFieldFriendly("%Name% %PGNFriendlyName%").Hidden()),
    CopyOfPrevious(131070, "VM communication (Quayline)", "VM communication (Quayline)", ManufacturerFilter(1140)),
    Def(PGNRow(65280, "CZone circuits command", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65281, "CZone circuits feedback", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65283, "CZone display sync(?)", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65284, "CZone connection and device info", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65288, "CZone command", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65290, "CZone config file request", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65291, "CZone config file data block feedback", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65293, "CZone raw data request", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65295, "CZone alarm", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(65297, "CZone config tool engineering", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(130816, "CZone config data block", 7, kNoPeriod, 8, Fields65280).Proprietary(295).Hidden()),
    Def(PGNRow(0, "proprietary message", 7, kNoPeriod, 8, Fields65280).Friendly("proprietary message").DefFieldFriendly("%Name% %PGNFriendlyName%"), TPGNTableSlot::Proprietary),
};

// clang-format on

}  // namespace

// The table has internal linkage, so other source files reach these rows through this function.
// The array is a compile-time constant with static storage, so the span stays valid for the whole
// run.
std::span<const TPGNTableEntry> ManufacturerPGNTable() {
  // The span takes its length from the array type, so adding a row needs no count to be updated.
  return kManufacturerPGNTable;
}

}  // namespace tidewell
