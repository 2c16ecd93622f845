// Compiled-in PGN table rows: network management, transport protocol, group functions, product information.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

// The shared field objects, in the order they are created; each is entered under its name. The manufacturer
// code, reserved and industry code objects are the header fields of most proprietary definitions.
constexpr TPGNFieldRow SharedFields[] = {
    PGNField(1, "connection function code", Enum,   8,  UInt8,        kEnum,     DT_Number,            "VCM").Table("ConnectionFunctionCodes").ShareAs("ConnectionFunctionCode"),
    PGNField(1, "manufacturer code",        Enum,   11, UInt16,       kEnum,     DT_Number,            "VCM").Table("ManufacturerCodes").ShareAs("ManufacturerCode"),
    PGNField(2, "reserved",                 UInt,   2,  UInt8,        kReserved, DT_Undefined,         "---").ShareAs("ProprietaryReserved"),
    PGNField(3, "industry code",            Enum,   3,  Enum8,        kEnum,     DT_Number,            "VCM").Table("IndustryGroups").ShareAs("IndustryCode"),
    PGNField(1, "PGN being requested",      Enum,   24, UInt24,       kEnum,     DT_Number,            "VCM").Table("PGNDescriptions").ShareAs("PGN"),
    PGNField(2, "voltage",                  Double, 16, DoubleInt16,  kScaled,   DT_ElectricPotential, "V-M").Res(0.01).Signed().ShareAs("Voltage_0.01"),
    PGNField(3, "current",                  Double, 16, DoubleInt16,  kScaled,   DT_ElectricCurrent,   "V--").Res(0.1).Signed().ShareAs("Current_0.1"),
    PGNField(4, "temperature",              Double, 16, DoubleUInt16, kScaled,   DT_Temperature,       "V--").Res(0.01).ShareAs("Temperature_0.01"),
    PGNField(2, "date",                     Date,   16, UInt16,       kNumber,   DT_Date,              "V-M").ShareAs("Date"),
    PGNField(3, "time",                     Double, 32, DoubleUInt32, kScaled,   DT_Time,              "V-M").Res(0.0001).ShareAs("Time"),
    PGNField(4, "latitude",                 Double, 64, DoubleInt64,  kScaled,   DT_Latitude,          "V-M").Res(1.7453292519943296e-18).Signed().ShareAs("LatitudeHighRes"),
    PGNField(5, "longitude",                Double, 64, DoubleInt64,  kScaled,   DT_Longitude,         "V-M").Res(1.7453292519943296e-18).Signed().ShareAs("LongitudeHighRes"),
    PGNField(1, "latitude",                 Double, 32, DoubleInt32,  kScaled,   DT_Latitude,          "V-M").Res(1.7453292519943295e-09).Signed().ShareAs("Latitude"),
    PGNField(2, "longitude",                Double, 32, DoubleInt32,  kScaled,   DT_Longitude,         "V-M").Res(1.7453292519943295e-09).Signed().ShareAs("Longitude"),
};

// The field-number field of the group-function parameter pairs; its ExtData is the generic proprietary
// definition, given when the table is built.
constexpr TPGNFieldRow RequestedField =
    PGNField(0, "requested field", UInt, 8, UInt8, kFieldRef, DT_Number, "VCM");

// 1000000 is larger than 262143, the largest value the 18-bit PGN of a CAN identifier can hold, so
// this number cannot clash with a PGN received from the bus. The fields add up to 24 + 4 * 8 = 56
// bits, which are the 7 bytes given in the table row. Two expected/received pairs follow the PGN:
// first the packet sequence, then the frame index.
constexpr TPGNFieldRow Fields1000000[] = {
    PGNField(1, "PGN",                      Enum, 24, UInt24, kEnum,   DT_Number, "VCM").Id().Table("PGNDescriptions"),
    PGNField(2, "expected packet sequence", UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(3, "received packet sequence", UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(4, "expected frame index",     UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(5, "received frame index",     UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
};

// The widths fill one CAN frame: 8 + 8 + 24 + 24 = 64 bits. The reserved field must keep its 24
// bits, because it is what places the PGN in bytes 5 to 7, counted from 0.
constexpr TPGNFieldRow Fields59392[] = {
    PGNField(1, "control byte",         Enum, 8,  UInt8,  kEnum,     DT_Number,    "VCM").Table("IsoAcknowledgmentControls"),
    PGNField(2, "group function value", UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(3, "reserved",             UInt, 24, UInt24, kReserved, DT_Undefined, "---"),
    PGNField(4, "PGN being requested",  Enum, 24, UInt24, kEnum,     DT_Number,    "VCM").Table("PGNDescriptions"),
};

// The name is the one given with ShareAs in SharedFields, not the description "PGN being
// requested". The shared object has field number 1, so it fits only as the first field. Its 24
// bits go out low byte first: a request for 60928 (0xEE00) is 00 EE 00.
constexpr TPGNFieldRow Fields59904[] = {
    SharedPGNField("PGN"),
};

// Only the sequence byte is a field. The seven bytes after it are a slice of another message and
// have no meaning until the slices are joined. A 134-byte message needs 20 of these frames, since
// 19 * 7 = 133 leaves one byte over.
constexpr TPGNFieldRow Fields60160[] = {
    PGNField(1, "sequence number of multi-packet frame", UInt, 8, UInt8, kNumber, DT_Number, "VCM"),
};

// The generic form stops after the control byte because the layout of the other seven bytes
// depends on it. Each of the longer forms below starts with this same shared field, so the control
// byte can be read before the form is known.
constexpr TPGNFieldRow Fields60416[] = {
    SharedPGNField("ConnectionFunctionCode"),
};

// Two table entries use these fields, TPRTS and TPBAM, so a change here alters both forms. The
// widths are 8 + 16 + 8 + 8 + 24 = 64 bits. The 8-bit frame count is the tighter limit on size:
// 255 frames of 7 bytes carry 1785 bytes, far below what the 16-bit size could state.
constexpr TPGNFieldRow Fields60416RTS[] = {
    SharedPGNField("ConnectionFunctionCode"),
    PGNField(2, "total message size, bytes",   UInt, 16, UInt16, kNumber,   DT_Number, "VCM"),
    PGNField(3, "total number of frames",      UInt, 8,  UInt8,  kNumber,   DT_Number, "VCM"),
    PGNField(4, "reserved",                    UInt, 8,  UInt8,  kReserved, DT_Number, "---"),
    PGNField(5, "PGN of multi-packet message", UInt, 24, UInt24, kNumber,   DT_Number, "VCM"),
};

// Here the reserved field is 16 bits wide because the two counts before it take one byte each.
// That keeps the PGN in bytes 5 to 7, as in the other connection forms. Frames count from 1: with
// 5 frames allowed and 6 as the next frame, the receiver asks for frames 6 to 10.
constexpr TPGNFieldRow Fields60416CTS[] = {
    SharedPGNField("ConnectionFunctionCode"),
    PGNField(2, "number of frames that can be sent",      UInt, 8,  UInt8,  kNumber,   DT_Number, "VCM"),
    PGNField(3, "number of next frame to be transmitted", UInt, 8,  UInt8,  kNumber,   DT_Number, "VCM"),
    PGNField(4, "reserved",                               UInt, 16, UInt16, kReserved, DT_Number, "---"),
    PGNField(5, "PGN of multi-packet message",            UInt, 24, UInt24, kNumber,   DT_Number, "VCM"),
};

// The widths and order are those of Fields60416RTS, but the descriptions differ, since these
// numbers report what has arrived and not what is about to be sent. A layout change in one of the
// two arrays does not reach the other.
constexpr TPGNFieldRow Fields60416EOM[] = {
    SharedPGNField("ConnectionFunctionCode"),
    PGNField(2, "Total message size, bytes",       UInt, 16, UInt16, kNumber,   DT_Number, "VCM"),
    PGNField(3, "Total number of frames received", UInt, 8,  UInt8,  kNumber,   DT_Number, "VCM"),
    PGNField(4, "reserved",                        UInt, 8,  UInt8,  kReserved, DT_Number, "---"),
    PGNField(5, "PGN of multi-packet message",     UInt, 24, UInt24, kNumber,   DT_Number, "VCM"),
};

// The 32 reserved bits fill bytes 1 to 4, so that the PGN ends the frame in bytes 5 to 7 (8 + 32 +
// 24 = 64 bits). A narrower reserved field would make the PGN be read from the wrong bytes.
constexpr TPGNFieldRow Fields60416Abort[] = {
    SharedPGNField("ConnectionFunctionCode"),
    PGNField(2, "reserved",                    UInt, 32, UInt32, kReserved, DT_Number, "---"),
    PGNField(3, "PGN of multi-packet message", UInt, 24, UInt24, kNumber,   DT_Number, "VCM"),
};

// These ten fields are the 64-bit NAME of a device, packed from the lowest bit up, so neither
// order nor width can change alone. The first two share four bytes: unique number 1 with
// manufacturer code 1140 gives 01 00 80 8E, where the top three bits of byte 2 hold the low bits
// of the code. The device function has a kind of its own because the meaning of its code depends
// on the device class, which comes two fields later.
constexpr TPGNFieldRow Fields60928[] = {
    PGNField(1,  "unique number",         UInt, 21, UInt24, kNumber,         DT_Number,    "VCM"),
    PGNField(2,  "manufacturer code",     Enum, 11, UInt16, kEnum,           DT_Number,    "VCM").Table("ManufacturerCodes"),
    PGNField(3,  "device instance lower", UInt, 3,  UInt8,  kNumber,         DT_Number,    "VCM"),
    PGNField(4,  "device instance upper", UInt, 5,  UInt8,  kNumber,         DT_Number,    "VCM"),
    PGNField(5,  "device function",       UInt, 8,  UInt8,  kDeviceFunction, DT_Number,    "VCM"),
    PGNField(6,  "reserved",              UInt, 1,  UInt8,  kReserved,       DT_Undefined, "---"),
    PGNField(7,  "device class",          Enum, 7,  UInt8,  kEnum,           DT_Number,    "VCM").Table("DeviceClasses"),
    PGNField(8,  "system instance",       UInt, 4,  UInt8,  kNumber,         DT_Number,    "VCM"),
    PGNField(9,  "industry group",        Enum, 3,  Enum8,  kEnum,           DT_Number,    "VCM").Table("IndustryGroups"),
    PGNField(10, "reserved",              UInt, 1,  UInt8,  kReserved,       DT_Undefined, "---"),
};

// The first ten fields repeat the bit layout of Fields60928, because the message names the device
// it addresses by its NAME; a change to the widths there must be made here too. Some codecs are
// wider and the device function is a plain number, but the bit positions are the same. The new
// address makes 64 + 8 = 72 bits, the 9 bytes of the table row. That is more than one CAN frame
// holds, so the transport protocol carries it in two data frames.
constexpr TPGNFieldRow Fields65240[] = {
    PGNField(1,  "unique number",         UInt, 21, UInt32, kNumber,   DT_Number,    "VCM"),
    PGNField(2,  "manufacturer code",     Enum, 11, UInt32, kEnum,     DT_Number,    "VCM").Table("ManufacturerCodes"),
    PGNField(3,  "device instance lower", UInt, 3,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(4,  "device instance upper", UInt, 5,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(5,  "device function",       UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(6,  "reserved",              UInt, 1,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(7,  "device class",          Enum, 7,  UInt8,  kEnum,     DT_Number,    "VCM").Table("DeviceClasses"),
    PGNField(8,  "system instance",       UInt, 4,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(9,  "industry group",        Enum, 3,  Enum8,  kEnum,     DT_Number,    "VCM").Table("IndustryGroups"),
    PGNField(10, "reserved",              UInt, 1,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(11, "new Source address",    UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
};

// The generic form holds just the part common to all forms: the function code in byte 0 and the
// PGN in bytes 1 to 3. Every other 126208 array starts with two fields of the same widths, also
// marked Id(), so the function code can be read before a form is chosen.
constexpr TPGNFieldRow Fields126208[] = {
    PGNField(1, "group function code",     Enum, 8,  UInt8,  kEnum, DT_Number, "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN requested/commanded", Enum, 24, UInt24, kEnum, DT_Number, "VCM").Id().Table("PGNDescriptions"),
};

// The fixed part is 8 + 24 + 32 + 16 + 8 = 88 bits, the 11 bytes of the table row. Field 5 says
// how many pairs of field number and value follow. The pairs are not listed here, because the
// width of each value depends on the field it refers to; RequestedField is the template for their
// first half.
constexpr TPGNFieldRow Fields126208Request[] = {
    PGNField(1, "group function code",          Enum, 8,  UInt8,  kEnum,   DT_Number, "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN requested",                Enum, 24, UInt24, kEnum,   DT_Number, "VCM").Id().Table("PGNDescriptions"),
    PGNField(3, "transmission interval",        UInt, 32, UInt32, kNumber, DT_Number, "VCM"),
    PGNField(4, "transmission interval offset", UInt, 16, UInt16, kNumber, DT_Number, "VCM"),
    PGNField(5, "number of request parameters", UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
};

// The priority and the reserved field share byte 4, with the priority in the low half: priority 3
// with the reserved bits set is 0xF3. Together with the count in byte 5 the fixed part is 48 bits,
// the 6 bytes of the table row, and the parameter pairs start right after it.
constexpr TPGNFieldRow Fields126208Command[] = {
    PGNField(1, "group function code",            Enum, 8,  UInt8,  kEnum,     DT_Number,    "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN commanded",                  Enum, 24, UInt24, kEnum,     DT_Number,    "VCM").Id().Table("PGNDescriptions"),
    PGNField(3, "priority Setting",               UInt, 4,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(4, "reserved",                       UInt, 4,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(5, "number of commanded parameters", UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
};

// The table row adds Group(5, 6): field 5 holds the count and field 6 repeats that many times. The
// error codes are four bits each and are packed two to a byte after the 6 fixed bytes. One
// parameter gives 52 bits, rounded up to the 7 bytes of the table row; three give 60 bits, so 8
// bytes.
constexpr TPGNFieldRow Fields126208Acknowledge[] = {
    PGNField(1, "group function code",                         Enum, 8,  UInt8,  kEnum,   DT_Number, "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN acknowledged",                            Enum, 24, UInt24, kEnum,   DT_Number, "VCM").Id().Table("PGNDescriptions"),
    PGNField(3, "PGN error code",                              Enum, 4,  UInt8,  kEnum,   DT_Number, "VCM").Table("PGNErrorCodes"),
    PGNField(4, "transmission interval / priority error code", Enum, 4,  UInt8,  kEnum,   DT_Number, "VCM").Table("TransmissionIntervalErrorCodes"),
    PGNField(5, "number of requested or commanded parameters", UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(6, "parameter error code",                        Enum, 4,  UInt8,  kEnum,   DT_Number, "VCM").Table("ParameterErrorCodes"),
};

// The fixed part is 8 + 24 + 3 * 8 = 56 bits, or 7 bytes. Four forms use this layout, as the read
// reply, write and write reply entries are copies of the read entry. A change to a width or a
// description here therefore shows in all four, the write forms included.
constexpr TPGNFieldRow Fields126208ReadFields[] = {
    PGNField(1, "group function code",                  Enum, 8,  UInt8,  kEnum,   DT_Number, "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN fields to be read",                Enum, 24, UInt24, kEnum,   DT_Number, "VCM").Id().Table("PGNDescriptions"),
    PGNField(3, "unique ID",                            UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(4, "number of selection pairs",            UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
    PGNField(5, "number of parameter pairs to be read", UInt, 8,  UInt8,  kNumber, DT_Number, "VCM"),
};

// This is Fields126208ReadFields with the proprietary header put in after the PGN. The header adds
// 11 + 2 + 3 = 16 bits, so the unique ID moves from byte 4 to byte 6, its field number goes from 3
// to 6, and the length grows from 7 to 9 bytes. Code 1140 with both reserved bits set and industry
// code 4 gives 40052 (0x9C74), sent as 74 9C. The shared header objects carry the numbers 1 to 3,
// whereas these fields are 3 to 5. Four forms use this array as well, through the copies after its
// entry.
constexpr TPGNFieldRow Fields126208ReadFieldsProprietary[] = {
    PGNField(1, "group function code",                  Enum, 8,  UInt8,  kEnum,     DT_Number,    "VCM").Id().Table("GroupFunctionCodes"),
    PGNField(2, "PGN fields to be read",                Enum, 24, UInt24, kEnum,     DT_Number,    "VCM").Id().Table("PGNDescriptions"),
    PGNField(3, "manufacturer code",                    Enum, 11, UInt16, kEnum,     DT_Number,    "VCM").Table("ManufacturerCodes"),
    PGNField(4, "reserved",                             UInt, 2,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(5, "industry code",                        Enum, 3,  Enum8,  kEnum,     DT_Number,    "VCM").Table("IndustryGroups"),
    PGNField(6, "unique ID",                            UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(7, "number of selection pairs",            UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
    PGNField(8, "number of parameter pairs to be read", UInt, 8,  UInt8,  kNumber,   DT_Number,    "VCM"),
};

// The table row repeats field 2 with NoField as the count, so the number of PGNs follows from the
// message length alone. Each PGN takes three bytes after the function code: a list of 10 is 1 + 10
// * 3 = 31 bytes.
constexpr TPGNFieldRow Fields126464[] = {
    PGNField(1, "PGN list function code", Enum, 8,  UInt8,  kEnum, DT_Number, "VCM").Id().Table("PGNListFunctionCodes"),
    PGNField(2, "PGN supported",          Enum, 24, UInt24, kEnum, DT_Number, "VCM").Table("PGNDescriptions"),
};

// The source and the reserved field share byte 1, which puts the date in bytes 2 and 3 and the
// time in bytes 4 to 7. The time counts steps of 0.0001 s, so noon (43200 s) is sent as 432000000.
// A whole day is 864000000 steps, which fits in 32 bits.
constexpr TPGNFieldRow Fields126992[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "source",   Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("TimeSources").Friendly("@"),
    PGNField(3, "reserved", UInt,   4,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(4, "date",     Date,   16, UInt16,       kNumber,   DT_Date,      "V-M"),
    PGNField(5, "time",     Double, 32, DoubleUInt32, kScaled,   DT_Time,      "V-M").Res(0.0001),
};

// The three 2-bit states take the low six bits of byte 3, and the reserved field takes the other
// two bits and bytes 4 to 7, which makes 34. That is too wide for a 32-bit integer codec, so the
// field has class NAME and no codec. It must still be laid out when a message is built, or the
// message would come out shorter than 8 bytes.
constexpr TPGNFieldRow Fields126993[] = {
    PGNField(1, "update rate",                         UInt, 16, UInt16, kNumber,   DT_Number,    "V-M"),
    PGNField(2, "sequence counter",                    UInt, 8,  UInt8,  kNumber,   DT_Number,    "VC-"),
    PGNField(3, "class 1 CAN controller state",        Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("CANControllerStates"),
    PGNField(4, "class 1 second CAN controller state", Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("CANControllerStates"),
    PGNField(5, "equipment etatus",                    Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("EquipmentStatuses"),
    PGNField(6, "reserved",                            NAME, 34, None,   kReserved, DT_Undefined, "---"),
};

// The text fields give 0 as their bit width and state their size with Bytes(32) instead. Each
// takes its 32 bytes even when the text is shorter, which keeps the two bytes after them in a
// fixed place. The message is 2 + 2 + 4 * 32 + 1 + 1 = 134 bytes long, and the tests check this
// length.
constexpr TPGNFieldRow Fields126996[] = {
    PGNField(1, "NMEA database version",                UInt, 16, UInt16,   kNumber,    DT_Number, "VCM"),
    PGNField(2, "manufacturer's product code",          UInt, 16, UInt16,   kNumber,    DT_Number, "VCM"),
    PGNField(3, "manufacturer's model ID",              Str,  0,  FixedStr, kFixedText, DT_Text,   "VCM").Bytes(32),
    PGNField(4, "manufacturer's software version code", Str,  0,  FixedStr, kFixedText, DT_Text,   "VCM").Bytes(32),
    PGNField(5, "manufacturer's model version",         Str,  0,  FixedStr, kFixedText, DT_Text,   "VCM").Bytes(32),
    PGNField(6, "manufacturer's model serial code",     Str,  0,  FixedStr, kFixedText, DT_Text,   "VCM").Bytes(32),
    PGNField(7, "NMEA 2000 certification level",        UInt, 8,  UInt8,    kNumber,    DT_Number, "VCM"),
    PGNField(8, "Load equivalency",                     UInt, 8,  UInt8,    kNumber,    DT_Number, "VCM"),
};

// Each text carries its own length, so the second and third have no fixed offset: the fields must
// be read in order, each one starting where the text before it ends. A text begins with a length
// byte and an encoding byte, so three empty texts take 3 * 2 = 6 bytes, the length in the table
// row.
constexpr TPGNFieldRow Fields126998[] = {
    PGNField(1, "Installation description 1", Str, 0, VarStr, kVarText, DT_Text, "VCM"),
    PGNField(2, "Installation description 2", Str, 0, VarStr, kVarText, DT_Text, "VCM"),
    PGNField(3, "Manufacturer information",   Str, 0, VarStr, kVarText, DT_Text, "VCM"),
};

// The order of these entries matters. A CopyOfPrevious entry takes its fields from the nearest Def
// above it, so a Def placed between a definition and its copies would change what they copy. The
// two sets of read and write forms have the same descriptions and are told apart only by their
// slots. PGNs 60416 and 126208 appear many times, but only the TPGeneric and GroupFunction entries
// go into the database; the other forms are kept for the selector. A filter of 0 in a copy keeps
// that of its source.
constexpr TPGNTableEntry kNetworkPGNTable[] = {
    Def(PGNRow(1000000, "Fastpacket frame error message", 7, kNoPeriod, 7, Fields1000000)),
    Def(PGNRow(59392, "ISO acknowledgment", 6, kNoPeriod, 8, Fields59392)),
    Def(PGNRow(59904, "ISO request", 6, kNoPeriod, 8, Fields59904)),
    Def(PGNRow(60160, "ISO transport protocol, data transfer", 6, kNoPeriod, 8, Fields60160)),
    Def(PGNRow(60416, "ISO transport protocol, connection management", 6, kNoPeriod, 8, Fields60416), TPGNTableSlot::TPGeneric),
    Def(PGNRow(60416, "ISO transport protocol, connection management - RTS", 6, kNoPeriod, 8, Fields60416RTS), TPGNTableSlot::TPRTS),
    Def(PGNRow(60416, "ISO transport protocol, connection management - CTS", 6, kNoPeriod, 8, Fields60416CTS), TPGNTableSlot::TPCTS),
    Def(PGNRow(60416, "ISO transport protocol, connection management - EOM", 6, kNoPeriod, 8, Fields60416EOM), TPGNTableSlot::TPEOM),
    Def(PGNRow(60416, "ISO transport protocol, connection management - BAM", 6, kNoPeriod, 8, Fields60416RTS), TPGNTableSlot::TPBAM),
    Def(PGNRow(60416, "ISO transport protocol, connection management - Abort", 6, kNoPeriod, 8, Fields60416Abort), TPGNTableSlot::TPAbort),
    Def(PGNRow(60928, "ISO address claim", 6, kNoPeriod, 8, Fields60928)),
    Def(PGNRow(65240, "ISO commanded address", 6, kNoPeriod, 9, Fields65240)),
    Def(PGNRow(126208, "NMEA group function", 3, kNoPeriod, 8, Fields126208), TPGNTableSlot::GroupFunction),
    Def(PGNRow(126208, "NMEA request group function", 3, kNoPeriod, 11, Fields126208Request), TPGNTableSlot::Request),
    Def(PGNRow(126208, "NMEA command group function", 3, kNoPeriod, 6, Fields126208Command), TPGNTableSlot::Command),
    Def(PGNRow(126208, "NMEA acknowledge group function", 3, kNoPeriod, 7, Fields126208Acknowledge).Group(5, 6), TPGNTableSlot::Acknowledge),
    Def(PGNRow(126208, "NMEA read fields group function", 3, kNoPeriod, 7, Fields126208ReadFields), TPGNTableSlot::ReadFields),
    CopyOfPrevious(126208, "NMEA read fields reply group function", "", 0, TPGNTableSlot::ReadFieldsReply),
    CopyOfPrevious(126208, "NMEA write fields group function", "", 0, TPGNTableSlot::WriteFields),
    CopyOfPrevious(126208, "NMEA write fields reply group function", "", 0, TPGNTableSlot::WriteFieldsReply),
    Def(PGNRow(126208, "NMEA read fields group function", 3, kNoPeriod, 9, Fields126208ReadFieldsProprietary), TPGNTableSlot::ReadFieldsProprietary),
    CopyOfPrevious(126208, "NMEA read fields reply group function", "", 0, TPGNTableSlot::ReadFieldsReplyProprietary),
    CopyOfPrevious(126208, "NMEA write fields group function", "", 0, TPGNTableSlot::WriteFieldsProprietary),
    CopyOfPrevious(126208, "NMEA write fields reply group function", "", 0, TPGNTableSlot::WriteFieldsReplyProprietary),
    Def(PGNRow(126464, "PGN list", 6, kNoPeriod, 8, Fields126464).Group(TPGNHeader::NoField, 2)),
    Def(PGNRow(126992, "system date/time", 3, 1000, 8, Fields126992).DefFieldFriendly("system %Name%")),
    Def(PGNRow(126993, "heartbeat", 7, 60000, 8, Fields126993)),
    Def(PGNRow(126996, "product Information", 6, kNoPeriod, 8, Fields126996)),
    Def(PGNRow(126998, "configuration Information", 6, kNoPeriod, 6, Fields126998)),
};

// clang-format on

}  // namespace

// These objects have to exist before any definition is built, because SharedPGNField looks them up
// by name. The description cannot serve as the key: "latitude" stands for both Latitude and
// LatitudeHighRes. Those two differ in step and width. The 32-bit form counts 1e-7 degree, so 60
// degrees is 600000000 and 180 degrees still fits in a signed value; the 64-bit form counts 1e-16
// degree.
std::span<const TPGNFieldRow> SharedPGNFieldRows() {
  return SharedFields;
}

// The row is a constant and the generic proprietary definition exists only once the table is being
// built, so the builder has to set ExtData on the field it makes from this row. The number 0 is
// not a position in a message; the pairs repeat after the fixed fields.
const TPGNFieldRow& RequestedFieldRow() {
  return RequestedField;
}

// The section begins with a Def, so none of its copies depends on the section built before it. The
// span refers to constant data with static storage and stays valid for the whole run.
std::span<const TPGNTableEntry> NetworkPGNTable() {
  return kNetworkPGNTable;
}

}  // namespace tidewell
