// Compiled-in PGN table rows: man overboard, track control, log, datum, route, label, stations, direction.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

// The fields take 35 bytes; the nominal length stays 34.
constexpr TPGNFieldRow Fields127233[] = {
    PGNField(1,  "SID",                        UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2,  "MOB emitter ID",             UInt,   32, UInt32,       kNumber,   DT_Number,      "V--").Id(),
    PGNField(3,  "man overboard status",       UInt,   3,  UInt8,        kNumber,   DT_Number,      "VC-"),
    PGNField(4,  "reserved",                   UInt,   5,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(5,  "activation time",            Double, 32, DoubleUInt32, kScaled,   DT_Time,        "V--").Res(0.0001),
    PGNField(6,  "position source",            Enum,   3,  Enum8,        kEnum,     DT_Number,      "VC-").Table("MOBPositionSources"),
    PGNField(7,  "reserved",                   UInt,   5,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(8,  "position date",              Date,   16, UInt16,       kNumber,   DT_Date,        "V--"),
    PGNField(9,  "position time",              Double, 32, DoubleUInt32, kScaled,   DT_Time,        "V--").Res(0.0001),
    PGNField(10, "latitude",                   Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(11, "longitude",                  Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(12, "COG reference",              Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DirectionReferences"),
    PGNField(13, "reserved",                   UInt,   6,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(14, "COG",                        Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(15, "SOG",                        Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(16, "MMSI of vessel of origin",   UInt,   32, UInt32,       kNumber,   DT_Number,      "V--"),
    PGNField(17, "MOB emitter battery status", Enum,   3,  Enum8,        kEnum,     DT_Number,      "VC-").Table("MOBBatteryStatuses"),
    PGNField(18, "reserved",                   UInt,   5,  UInt8,        kReserved, DT_Undefined,   "---"),
};

constexpr TPGNFieldRow Fields127237[] = {
    PGNField(1,  "rudder limit exceeded",      Enum,   2,  Enum8,        kEnum,     DT_Number,     "VC-").Table("YesNoValues"),
    PGNField(2,  "off-heading limit exceeded", Enum,   2,  Enum8,        kEnum,     DT_Number,     "VC-").Table("YesNoValues"),
    PGNField(3,  "off-track limit exceeded",   Enum,   2,  Enum8,        kEnum,     DT_Number,     "VC-").Table("YesNoValues"),
    PGNField(4,  "override",                   Enum,   2,  Enum8,        kEnum,     DT_Number,     "VC-").Table("YesNoValues"),
    PGNField(5,  "steering mode",              Enum,   3,  Enum8,        kEnum,     DT_Number,     "VC-").Table("SteeringModes"),
    PGNField(6,  "turn mode",                  Enum,   3,  Enum8,        kEnum,     DT_Number,     "VC-").Table("TurnModes"),
    PGNField(7,  "heading reference",          Enum,   2,  Enum8,        kEnum,     DT_Number,     "VC-").Table("DirectionReferences"),
    PGNField(8,  "reserved",                   UInt,   5,  UInt8,        kReserved, DT_Undefined,  "---"),
    PGNField(9,  "commanded rudder direction", Enum,   3,  Enum8,        kEnum,     DT_Number,     "VC-").Table("DirectionOrders"),
    PGNField(10, "commanded rudder angle",     Double, 16, DoubleInt16,  kScaled,   DT_Angle,      "V--").Res(0.0001).Signed(),
    PGNField(11, "heading-to-steer (course)",  Double, 16, DoubleUInt16, kScaled,   DT_Angle,      "V--").Res(0.0001),
    PGNField(12, "track",                      Double, 16, DoubleUInt16, kScaled,   DT_Angle,      "V--").Res(0.0001),
    PGNField(13, "rudder limit",               Double, 16, DoubleUInt16, kScaled,   DT_Angle,      "V--").Res(0.0001),
    PGNField(14, "off-heading limit",          Double, 16, DoubleUInt16, kScaled,   DT_Angle,      "V--").Res(0.0001),
    PGNField(15, "radius of turn order",       Double, 16, DoubleInt16,  kScaled,   DT_Distance,   "V--").Signed(),
    PGNField(16, "rate of turn order",         Double, 16, DoubleInt16,  kScaled,   DT_RateOfTurn, "V--").Res(3.125e-05).Signed(),
    PGNField(17, "off-track limit",            Double, 16, DoubleInt16,  kScaled,   DT_Distance,   "V--").Signed(),
    PGNField(18, "vessel heading",             Double, 16, DoubleUInt16, kScaled,   DT_Angle,      "V--").Res(0.0001),
};

// Time of day counts steps of 0.0001 second, so noon is 43200 seconds or a raw 432000000. A full
// day needs 864000000 steps, which fits in 32 unsigned bits but not in 16. The date is a separate
// 16-bit day count, so a complete timestamp needs both fields. The two distances are unsigned and
// use 32 bits each, which brings the message to 2 + 4 + 4 + 4 = 14 bytes.
constexpr TPGNFieldRow Fields128275[] = {
    PGNField(1, "date",     Date,   16, UInt16,       kNumber, DT_Date,     "V-M"),
    PGNField(2, "time",     Double, 32, DoubleUInt32, kScaled, DT_Time,     "V-M").Res(0.0001),
    PGNField(3, "log",      Double, 32, DoubleUInt32, kScaled, DT_Distance, "V--"),
    PGNField(4, "trip log", Double, 32, DoubleUInt32, kScaled, DT_Distance, "V--"),
};

constexpr TPGNFieldRow Fields129044[] = {
    PGNField(1, "local datum",     Str,    0,  FixedStr,    kFixedText, DT_Text,      "VCM").Bytes(4),
    PGNField(2, "delta latitude",  Double, 32, DoubleInt32, kScaled,    DT_Latitude,  "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(3, "delta longitude", Double, 32, DoubleInt32, kScaled,    DT_Longitude, "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(4, "delta altitude",  Double, 32, DoubleInt32, kScaled,    DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(5, "reference datum", Str,    0,  FixedStr,    kFixedText, DT_Text,      "VCM").Bytes(4),
};

// Two encodings are mixed. Lengths are scaled 32-bit integers in steps of 0.01 metre, while
// rotations, scale and inverse flattening are 32-bit floats that carry their own scale and so have
// no resolution. Both are 32 bits wide, so exchanging the codecs would keep the layout but give
// wrong values. The step suits the largest length: a semi-major axis of 6378137 metres is a raw
// 637813700, well below the signed limit of 2147483647. Nine values and four characters take 40
// bytes.
constexpr TPGNFieldRow Fields129045[] = {
    PGNField(1,  "delta X",                      Double, 32, DoubleInt32, kScaled,    DT_Distance, "V--").Res(0.01).Signed(),
    PGNField(2,  "delta Y",                      Double, 32, DoubleInt32, kScaled,    DT_Distance, "V--").Res(0.01).Signed(),
    PGNField(3,  "delta Z",                      Double, 32, DoubleInt32, kScaled,    DT_Distance, "V--").Res(0.01).Signed(),
    PGNField(4,  "rotation in X",                Double, 32, Float32,     kScaled,    DT_Angle,    "V--").Signed(),
    PGNField(5,  "rotation in Y",                Double, 32, Float32,     kScaled,    DT_Angle,    "V--").Signed(),
    PGNField(6,  "rotation in Z",                Double, 32, Float32,     kScaled,    DT_Angle,    "V--").Signed(),
    PGNField(7,  "scale",                        Double, 32, Float32,     kScaled,    DT_Number,   "V--").Signed(),
    PGNField(8,  "ellipsoid semi-major axis",    Double, 32, DoubleInt32, kScaled,    DT_Distance, "V--").Res(0.01).Signed(),
    PGNField(9,  "ellipsoid flattening inverse", Double, 32, Float32,     kScaled,    DT_Number,   "V--").Signed(),
    PGNField(10, "datum name",                   Str,    0,  FixedStr,    kFixedText, DT_Text,     "VCM").Bytes(4),
};

// The error is signed to tell the two sides of the track apart, so a raw -1250 is -12.5 metres. It
// needs 32 bits: at a step of 0.01 a signed 16-bit value would end at 327.67 metres. Mode,
// reserved bits and the terminated flag share one byte as 4 + 2 + 2 bits. The trailing reserved
// field fills the message up to 8 bytes, the size of one CAN frame.
constexpr TPGNFieldRow Fields129283[] = {
    PGNField(1, "SID",                   UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "XTE mode",              Enum,   4,  Enum8,       kEnum,     DT_Number,    "VC-").Table("DataModes"),
    PGNField(3, "reserved",              UInt,   2,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(4, "navigation terminated", Enum,   2,  Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(5, "XTE",                   Double, 32, DoubleInt32, kScaled,   DT_Distance,  "V-M").Res(0.01).Signed(),
    PGNField(6, "reserved",              UInt,   16, UInt16,      kReserved, DT_Undefined, "---"),
};

// Fields 10 to 13 describe one waypoint and repeat. The row declares this with Group(2, 10): field
// 2 holds the number of items and field 10 is where the repeated part starts, so inserting or
// removing a field in front of either means changing those numbers too. With three waypoints the
// message carries 9 + 3 * 4 = 21 fields. The names vary in length, so the position of what follows
// the route name is known only after that text has been read. The nominal 9 bytes cover just
// fields 1 to 7.
constexpr TPGNFieldRow Fields129285[] = {
    PGNField(1,  "start RPS#",                    UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(2,  "number of items",               UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(3,  "database ID",                   UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(4,  "route ID",                      UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(5,  "navigation direction in route", Enum,   3,  Enum8,       kEnum,     DT_Number,    "VC-").Table("RouteDirections"),
    PGNField(6,  "supplementary data available",  Enum,   2,  Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(7,  "reserved",                      UInt,   3,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(8,  "route name",                    Str,    0,  VarStr,      kVarText,  DT_Text,      "V--"),
    PGNField(9,  "reserved",                      UInt,   8,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(10, "WP ID",                         UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(11, "WP name",                       Str,    0,  VarStr,      kVarText,  DT_Text,      "V--"),
    PGNField(12, "WP latitude",                   Double, 32, DoubleInt32, kScaled,   DT_Latitude,  "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(13, "WP longitude",                  Double, 32, DoubleInt32, kScaled,   DT_Longitude, "V--").Res(1.7453292519943295e-09).Signed(),
};

// This message attaches a text to one value of another PGN by giving field numbers and the values
// they must have. To label the target pressure of 130315 for instance 1, the instance field number
// is 2 with value 1, the secondary enumeration field number is 3 with the pressure source as its
// value, and the parameter field number is 4. Renumbering a field list would therefore change what
// such a label points to. The PGN takes 24 bits because numbers such as 130315 don't fit in 16.
constexpr TPGNFieldRow Fields130060[] = {
    PGNField(1, "hardware channel ID",                UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(2, "PGN",                                Enum, 24, UInt24, kEnum,    DT_Number, "VC-").Table("PGNDescriptions"),
    PGNField(3, "data source instance field number",  UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(4, "data source instance value",         UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(5, "secondary enumeration field number", UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(6, "secondary enumeration field value",  UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(7, "parameter field number",             UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(8, "label",                              Str,  0,  VarStr, kVarText, DT_Text,   "VCM"),
};

// Laid out as 130314, with the target pressure.
constexpr TPGNFieldRow Fields130315[] = {
    PGNField(1, "SID",             UInt,   8,  UInt8,       kSID,      DT_Number,   "---").Friendly("@"),
    PGNField(2, "Instance",        UInt,   8,  UInt8,       kInstance, DT_Number,   "-CM").Id().Friendly("@"),
    PGNField(3, "pressure source", Enum,   8,  Enum8,       kEnum,     DT_Number,   "-CM").Id().Table("PressureSources"),
    PGNField(4, "target",          Double, 32, DoubleInt32, kScaled,   DT_Pressure, "V-M").Res(0.1).Signed(),
};

// Tide level and its deviation use different scales. The level is signed with a step of 0.001, so
// a raw -450 is -0.45 metre and the range ends near 32.767 metres either way. The deviation can't
// be negative, so it is unsigned, with a step of 0.01: a raw 15 is 0.15 metre. Fields 1 to 9 take
// the 19 bytes given in the row. The two texts have variable length and come last, so the numeric
// fields keep fixed positions.
constexpr TPGNFieldRow Fields130320[] = {
    PGNField(1,  "mode",                          Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("DataModes"),
    PGNField(2,  "direction",                     Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("TideDirections"),
    PGNField(3,  "reserved",                      UInt,   2,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(4,  "measurement date",              Date,   16, UInt16,       kNumber,   DT_Date,      "V-M"),
    PGNField(5,  "measurement time",              Double, 32, DoubleUInt32, kScaled,   DT_Time,      "V-M").Res(0.0001),
    PGNField(6,  "station latitude",              Double, 32, DoubleInt32,  kScaled,   DT_Latitude,  "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(7,  "station longitude",             Double, 32, DoubleInt32,  kScaled,   DT_Longitude, "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(8,  "tide level",                    Double, 16, DoubleInt16,  kScaled,   DT_Distance,  "V--").Res(0.001).Signed(),
    PGNField(9,  "tide level standard deviation", Double, 16, DoubleUInt16, kScaled,   DT_Distance,  "V--").Res(0.01),
    PGNField(10, "station ID",                    Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
    PGNField(11, "station name",                  Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
};

// The mode is followed by four reserved bits so that the date starts on a byte boundary. Salinity
// is a 32-bit float and needs no resolution, unlike the scaled integers around it. Water
// temperature is an unsigned count of 0.01 kelvin: a raw 28815 is 288.15 kelvin, or 15 degrees
// Celsius, and temperatures below freezing need no sign. The fields before the station texts add
// up to 1 + 2 + 4 + 4 + 4 + 4 + 2 = 21 bytes.
constexpr TPGNFieldRow Fields130321[] = {
    PGNField(1,  "mode",              Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DataModes"),
    PGNField(2,  "reserved",          UInt,   4,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(3,  "measurement date",  Date,   16, UInt16,       kNumber,   DT_Date,        "V-M"),
    PGNField(4,  "measurement time",  Double, 32, DoubleUInt32, kScaled,   DT_Time,        "V-M").Res(0.0001),
    PGNField(5,  "station latitude",  Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "station longitude", Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(7,  "salinity",          Double, 32, Float32,      kScaled,   DT_Number,      "V--").Signed(),
    PGNField(8,  "water temperature", Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "V--").Res(0.01),
    PGNField(9,  "station ID",        Str,    0,  VarStr,       kVarText,  DT_Text,        "V--"),
    PGNField(10, "station name",      Str,    0,  VarStr,       kVarText,  DT_Text,        "V--"),
};

// The state takes three bits, which leaves a single reserved bit to complete the first byte after
// the four-bit mode. Speed is unsigned because the direction is sent as an angle of its own: a raw
// 150 is 1.5 metres per second, and a raw 31416 is 3.1416 radians, about half a turn. Depth has
// the same 0.01 step as speed but 32 bits, so it isn't limited to 655.35 metres. The fields before
// the two texts fill the 25 bytes given in the row.
constexpr TPGNFieldRow Fields130322[] = {
    PGNField(1,  "mode",                   Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DataModes"),
    PGNField(2,  "state",                  Enum,   3,  Enum8,        kEnum,     DT_Number,      "VC-").Table("TidalCurrentStates"),
    PGNField(3,  "reserved",               UInt,   1,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(4,  "measurement date",       Date,   16, UInt16,       kNumber,   DT_Date,        "V-M"),
    PGNField(5,  "measurement time",       Double, 32, DoubleUInt32, kScaled,   DT_Time,        "V-M").Res(0.0001),
    PGNField(6,  "station latitude",       Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(7,  "station longitude",      Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(8,  "measurement depth",      Double, 32, DoubleUInt32, kScaled,   DT_Depth,       "V--").Res(0.01),
    PGNField(9,  "current speed",          Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(10, "current flow direction", Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(11, "water temperature",      Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "V--").Res(0.01),
    PGNField(12, "station ID",             Str,    0,  VarStr,       kVarText,  DT_Text,        "V--"),
    PGNField(13, "station name",           Str,    0,  VarStr,       kVarText,  DT_Text,        "V--"),
};

// Pressure is the one value here whose resolution is above 1. A step of 100 pascals turns a raw
// 1013 into 101300 pascals, while an unsigned 16-bit count of single pascals would end at 65535,
// below normal air pressure. The price is that nothing finer than one hectopascal can be sent. The
// wind reference takes three bits and is padded with five so that the gusts start on a byte
// boundary. The fields before the station texts add up to 26 bytes.
constexpr TPGNFieldRow Fields130323[] = {
    PGNField(1,  "mode",                 Enum,   4,  Enum8,        kEnum,     DT_Number,              "VC-").Table("DataModes"),
    PGNField(2,  "reserved",             UInt,   4,  UInt8,        kReserved, DT_Undefined,           "---"),
    PGNField(3,  "measurement date",     Date,   16, UInt16,       kNumber,   DT_Date,                "V-M"),
    PGNField(4,  "measurement time",     Double, 32, DoubleUInt32, kScaled,   DT_Time,                "V-M").Res(0.0001),
    PGNField(5,  "station latitude",     Double, 32, DoubleInt32,  kScaled,   DT_Latitude,            "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "station longitude",    Double, 32, DoubleInt32,  kScaled,   DT_Longitude,           "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(7,  "wind speed",           Double, 16, DoubleUInt16, kScaled,   DT_WindSpeed,           "V--").Res(0.01),
    PGNField(8,  "wind direction",       Double, 16, DoubleUInt16, kScaled,   DT_Angle,               "V--").Res(0.0001),
    PGNField(9,  "wind reference",       Enum,   3,  Enum8,        kEnum,     DT_Number,              "VC-").Table("WindReferences"),
    PGNField(10, "reserved",             UInt,   5,  UInt8,        kReserved, DT_Undefined,           "---"),
    PGNField(11, "wind gusts",           Double, 16, DoubleUInt16, kScaled,   DT_WindSpeed,           "V--").Res(0.01),
    PGNField(12, "atmospheric pressure", Double, 16, DoubleUInt16, kScaled,   DT_AtmosphericPressure, "V--").Res(100.0),
    PGNField(13, "ambient temperature",  Double, 16, DoubleUInt16, kScaled,   DT_Temperature,         "V--").Res(0.01),
    PGNField(14, "station ID",           Str,    0,  VarStr,       kVarText,  DT_Text,                "V--"),
    PGNField(15, "station name",         Str,    0,  VarStr,       kVarText,  DT_Text,                "V--"),
};

// The fields take 14 bytes; the nominal length stays 10.
constexpr TPGNFieldRow Fields130577[] = {
    PGNField(1,  "data mode",            Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DataModes"),
    PGNField(2,  "set/COG/heading ref.", Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DirectionReferences"),
    PGNField(3,  "reserved",             UInt,   2,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(4,  "SID",                  UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(5,  "COG",                  Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(6,  "SOG",                  Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(7,  "heading",              Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(8,  "speed through water",  Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(9,  "set",                  Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(10, "drift",                Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
};

// These speeds are components along and across the vessel, so they are signed, unlike the speeds
// in 130577: a raw -250 is -0.25 metre per second in the opposite direction. The step of 0.001 is
// ten times finer than there, and in 16 signed bits it limits the range to about 32.767 metres per
// second. Water and ground values share width, scale and type, so only the field order tells them
// apart. Six values of two bytes make 12.
constexpr TPGNFieldRow Fields130578[] = {
    PGNField(1, "longitudinal speed, water-referenced",  Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
    PGNField(2, "transverse speed, water-referenced",    Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
    PGNField(3, "longitudinal speed, ground-referenced", Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
    PGNField(4, "transverse speed, ground-referenced",   Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
    PGNField(5, "stern speed, water-referenced",         Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
    PGNField(6, "stern speed, ground-referenced",        Double, 16, DoubleInt16, kScaled, DT_VesselSpeed, "V--").Res(0.001).Signed(),
};

// Each PGN has one row here, in ascending order, and no manufacturer code is needed to choose
// between them. For the four station messages, 130320 to 130323, the nominal length counts only
// the fields before the texts, so a real message is longer. Rows marked kNoPeriod state no repeat
// interval. The friendly name of 130315 depends on the order of its Id fields: Instance is ID1 and
// the pressure source is ID2.
constexpr TPGNTableEntry kMarinePGNTable[] = {
    Def(PGNRow(127233, "Man Overboard Notification(MOB)", 3, kNoPeriod, 34, Fields127233)),
    Def(PGNRow(127237, "heading/track control", 2, 250, 21, Fields127237)),
    Def(PGNRow(128275, "distance log", 6, 1000, 14, Fields128275)),
    Def(PGNRow(129044, "datum", 6, 10000, 40, Fields129044)),
    Def(PGNRow(129045, "user datum settings", 6, kNoPeriod, 40, Fields129045)),
    Def(PGNRow(129283, "cross track error", 3, 1000, 8, Fields129283)),
    Def(PGNRow(129285, "navigation - route/WP information", 6, kNoPeriod, 9, Fields129285).Group(2, 10)),
    Def(PGNRow(130060, "Label", 7, kNoPeriod, 19, Fields130060)),
    Def(PGNRow(130315, "target pressure", 5, 1000, 8, Fields130315).Friendly("%ID2% (%ID1Num%) target pressure").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(130320, "tide station data", 6, 1000, 19, Fields130320)),
    Def(PGNRow(130321, "salinity station data", 6, 1000, 21, Fields130321)),
    Def(PGNRow(130322, "current station data", 6, 1000, 25, Fields130322)),
    Def(PGNRow(130323, "meteorological station data", 6, 1000, 26, Fields130323)),
    Def(PGNRow(130577, "direction data", 3, 1000, 10, Fields130577)),
    Def(PGNRow(130578, "vessel speed components", 2, 250, 12, Fields130578)),
};

// clang-format on

}  // namespace

// Other source files get at the marine rows through this function, since the array itself is local
// to this one. The rows are constant-initialized, so a call made while other static objects are
// still being set up already finds them complete. The caller receives a read-only view of static
// storage and has nothing to free.
std::span<const TPGNTableEntry> MarinePGNTable() {
  // The array converts to a span that points at the rows without copying them, and its length
  // follows from the number of entries above.
  return kMarinePGNTable;
}

}  // namespace tidewell
