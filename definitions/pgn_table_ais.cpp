// Compiled-in PGN table rows: AIS reports.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

constexpr TPGNFieldRow Fields129038[] = {
    PGNField(1,  "message ID",                 UInt,   6,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(2,  "repeat indicator",           Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                    UInt,   32, UInt32,       kNumber,   DT_Number,      "V--").Id(),
    PGNField(4,  "longitude",                  Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                   Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",          Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                  Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RAIMFlags"),
    PGNField(8,  "time stamp",                 Enum,   6,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTimeStamps"),
    PGNField(9,  "COG",                        Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(10, "SOG",                        Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(11, "communication state",        UInt,   19, UInt24,       kNumber,   DT_Number,      "V--"),
    PGNField(12, "transceiver information",    Enum,   5,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTransceiverInfos"),
    PGNField(13, "heading",                    Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(14, "rate of turn",               Double, 16, DoubleInt16,  kScaled,   DT_RateOfTurn,  "V--").Res(3.125e-05).Signed(),
    PGNField(15, "navigational status",        Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("NavigationalStatuses"),
    PGNField(16, "special maneuver indicator", UInt,   2,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(17, "reserved",                   UInt,   2,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(18, "spare",                      UInt,   3,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(19, "reserved",                   UInt,   5,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(20, "sequence ID",                UInt,   8,  UInt8,        kNumber,   DT_Number,      "V--"),
};

// The 15 reserved bits at the end are two fields: up to the byte boundary, then a byte.
constexpr TPGNFieldRow Fields129039[] = {
    PGNField(1,  "message ID",                        UInt,   6,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(2,  "repeat indicator",                  Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                           UInt,   32, UInt32,       kNumber,   DT_Number,      "V--").Id(),
    PGNField(4,  "longitude",                         Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                          Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",                 Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                         Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RAIMFlags"),
    PGNField(8,  "time stamp",                        Enum,   6,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTimeStamps"),
    PGNField(9,  "COG",                               Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(10, "SOG",                               Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(11, "communication state",               UInt,   19, UInt24,       kNumber,   DT_Number,      "V--"),
    PGNField(12, "transceiver information",           Enum,   5,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTransceiverInfos"),
    PGNField(13, "heading",                           Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(14, "regional application",              UInt,   8,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(15, "regional application B",            UInt,   2,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(16, "class B unit flag",                 Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("ClassBUnitFlags"),
    PGNField(17, "class B display flag",              Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("ClassBDisplayFlags"),
    PGNField(18, "class B DSC flag",                  Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("ClassBDSCFlags"),
    PGNField(19, "class B band flag",                 Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("ClassBBandFlags"),
    PGNField(20, "class B msg 22 flag",               Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("ClassBMsg22Flags"),
    PGNField(21, "mode flag",                         Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISModeFlags"),
    PGNField(22, "communication state selector flag", Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("CommunicationStateFlags"),
    PGNField(23, "reserved",                          UInt,   7,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(24, "reserved",                          UInt,   8,  UInt8,        kReserved, DT_Undefined,   "---"),
};

// A reserved byte closes the record (55 bytes).
constexpr TPGNFieldRow Fields129040[] = {
    PGNField(1,  "message ID",                        UInt,   6,  UInt8,        kNumber,    DT_Number,      "V--"),
    PGNField(2,  "repeat indicator",                  Enum,   2,  Enum8,        kEnum,      DT_Number,      "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                           UInt,   32, UInt32,       kNumber,    DT_Number,      "V--").Id(),
    PGNField(4,  "longitude",                         Double, 32, DoubleInt32,  kScaled,    DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                          Double, 32, DoubleInt32,  kScaled,    DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",                 Enum,   1,  Enum8,        kEnum,      DT_Number,      "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                         Enum,   1,  Enum8,        kEnum,      DT_Number,      "VC-").Table("RAIMFlags"),
    PGNField(8,  "time stamp",                        Enum,   6,  Enum8,        kEnum,      DT_Number,      "VC-").Table("AISTimeStamps"),
    PGNField(9,  "COG",                               Double, 16, DoubleUInt16, kScaled,    DT_Angle,       "V--").Res(0.0001),
    PGNField(10, "SOG",                               Double, 16, DoubleUInt16, kScaled,    DT_VesselSpeed, "V--").Res(0.01),
    PGNField(11, "regional application",              UInt,   8,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(12, "regional application B",            UInt,   4,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(13, "reserved",                          UInt,   4,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(14, "ship/cargo type",                   Enum,   8,  Enum8,        kEnum,      DT_Number,      "VC-").Table("ShipCargoTypes"),
    PGNField(15, "true heading",                      Double, 16, DoubleUInt16, kScaled,    DT_Angle,       "V--").Res(0.0001),
    PGNField(16, "reserved",                          UInt,   4,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(17, "type of positioning device",        Enum,   4,  Enum8,        kEnum,      DT_Number,      "VC-").Table("PositioningDeviceTypes"),
    PGNField(18, "length",                            Double, 16, DoubleUInt16, kScaled,    DT_Distance,    "V--").Res(0.1),
    PGNField(19, "beam",                              Double, 16, DoubleUInt16, kScaled,    DT_Distance,    "V--").Res(0.1),
    PGNField(20, "position reference from starboard", Double, 16, DoubleUInt16, kScaled,    DT_Distance,    "V--").Res(0.1),
    PGNField(21, "position reference from bow",       Double, 16, DoubleUInt16, kScaled,    DT_Distance,    "V--").Res(0.1),
    PGNField(22, "name",                              Str,    0,  FixedStr,     kFixedText, DT_Text,        "V--").Bytes(20),
    PGNField(23, "data terminal equipment (DTE)",     Enum,   1,  Enum8,        kEnum,      DT_Number,      "VC-").Table("DTEFlags"),
    PGNField(24, "mode flag",                         Enum,   1,  Enum8,        kEnum,      DT_Number,      "VC-").Table("AISModeFlags"),
    PGNField(25, "spare",                             UInt,   4,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(26, "transceiver information",           Enum,   5,  Enum8,        kEnum,      DT_Number,      "VC-").Table("AISTransceiverInfos"),
    PGNField(27, "reserved",                          UInt,   5,  UInt8,        kReserved,  DT_Undefined,   "---"),
    PGNField(28, "reserved",                          UInt,   8,  UInt8,        kReserved,  DT_Undefined,   "---"),
};

// Rows carry widths but no offsets, so a field's position follows from the widths before it, and
// the reserved and spare rows must stay even though they hold no value. Fields 13 to 16 fill one
// byte (5+1+1+1 bits) and fields 17 to 19 the next (1+4+3); dropping the 1-bit spare would shift
// everything behind it. The 22 rows before the name add up to 208 bits, the 26 bytes given for
// this PGN in kAISPGNTable. The name has variable length, so it has no width here, is not counted
// in those 26 bytes, and comes last to keep every other offset fixed.
constexpr TPGNFieldRow Fields129041[] = {
    PGNField(1,  "message ID",                                     UInt,   6,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(2,  "repeat indicator",                               Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                                        UInt,   32, UInt32,       kNumber,   DT_Number,    "V--").Id(),
    PGNField(4,  "longitude",                                      Double, 32, DoubleInt32,  kScaled,   DT_Longitude, "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                                       Double, 32, DoubleInt32,  kScaled,   DT_Latitude,  "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",                              Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                                      Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RAIMFlags"),
    PGNField(8,  "time stamp",                                     Enum,   6,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AISTimeStamps"),
    PGNField(9,  "length/diameter",                                Double, 16, DoubleUInt16, kScaled,   DT_Distance,  "V--").Res(0.1),
    PGNField(10, "beam/diameter",                                  Double, 16, DoubleUInt16, kScaled,   DT_Distance,  "V--").Res(0.1),
    PGNField(11, "position reference from starboard edge",         Double, 16, DoubleUInt16, kScaled,   DT_Distance,  "V--").Res(0.1),
    PGNField(12, "position reference from true north facing edge", Double, 16, DoubleUInt16, kScaled,   DT_Distance,  "V--").Res(0.1),
    PGNField(13, "aid to navigation (AtoN) type",                  Enum,   5,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AtoNTypes"),
    PGNField(14, "Off Position Indicator",                         Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("OffPositionIndicators"),
    PGNField(15, "virtual AtoN flag",                              Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("VirtualAtoNFlags"),
    PGNField(16, "assigned mode flag",                             Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AssignedModeFlags"),
    PGNField(17, "spare",                                          UInt,   1,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(18, "type of positioning device",                     Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("PositioningDeviceTypes"),
    PGNField(19, "reserved",                                       UInt,   3,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(20, "AtoN status",                                    UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(21, "transceiver information",                        Enum,   5,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(22, "reserved",                                       UInt,   3,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(23, "AtoN name",                                      Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
};

// Three reserved bytes close the record (27 bytes).
constexpr TPGNFieldRow Fields129793[] = {
    PGNField(1,  "message ID",                 UInt,   6,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(2,  "repeat indicator",           Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                    UInt,   32, UInt32,       kNumber,   DT_Number,    "V--").Id(),
    PGNField(4,  "longitude",                  Double, 32, DoubleInt32,  kScaled,   DT_Longitude, "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                   Double, 32, DoubleInt32,  kScaled,   DT_Latitude,  "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",          Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                  Enum,   1,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RAIMFlags"),
    PGNField(8,  "reserved",                   UInt,   6,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(9,  "position time",              Double, 32, DoubleUInt32, kScaled,   DT_Time,      "V--").Res(0.0001),
    PGNField(10, "communication state",        UInt,   19, UInt24,       kNumber,   DT_Number,    "V--"),
    PGNField(11, "transceiver information",    Enum,   5,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(12, "position date",              Date,   16, UInt16,       kNumber,   DT_Date,      "V--"),
    PGNField(13, "reserved",                   UInt,   4,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(14, "type of positioning device", Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("PositioningDeviceTypes"),
    PGNField(15, "reserved",                   UInt,   8,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(16, "reserved",                   UInt,   8,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(17, "reserved",                   UInt,   8,  UInt8,        kReserved, DT_Undefined, "---"),
};

// A reserved byte closes the record (76 bytes).
constexpr TPGNFieldRow Fields129794[] = {
    PGNField(1,  "message ID",                        UInt,   6,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(2,  "repeat indicator",                  Enum,   2,  Enum8,        kEnum,      DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                           UInt,   32, UInt32,       kNumber,    DT_Number,    "V--").Id(),
    PGNField(4,  "IMO number",                        UInt,   32, UInt32,       kNumber,    DT_Number,    "V--"),
    PGNField(5,  "callsign",                          Str,    0,  FixedStr,     kFixedText, DT_Text,      "V--").Bytes(7),
    PGNField(6,  "name",                              Str,    0,  FixedStr,     kFixedText, DT_Text,      "V--").Bytes(20),
    PGNField(7,  "type of ship",                      UInt,   8,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(8,  "length",                            Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(9,  "beam",                              Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(10, "position reference from starboard", Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(11, "position reference from bow",       Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(12, "ETA date",                          Date,   16, UInt16,       kNumber,    DT_Date,      "V--"),
    PGNField(13, "ETA time",                          Double, 32, DoubleUInt32, kScaled,    DT_Time,      "V--").Res(0.0001),
    PGNField(14, "draft",                             Double, 16, DoubleUInt16, kScaled,    DT_Depth,     "V--").Res(0.01),
    PGNField(15, "destination",                       Str,    0,  FixedStr,     kFixedText, DT_Text,      "V--").Bytes(20),
    PGNField(16, "AIS version indicator",             UInt,   2,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(17, "type of positioning device",        Enum,   4,  Enum8,        kEnum,      DT_Number,    "VC-").Table("PositioningDeviceTypes"),
    PGNField(18, "data terminal equipment (DTE)",     Enum,   1,  Enum8,        kEnum,      DT_Number,    "VC-").Table("DTEFlags"),
    PGNField(19, "reserved",                          UInt,   1,  UInt8,        kReserved,  DT_Undefined, "---"),
    PGNField(20, "transceiver information",           Enum,   5,  Enum8,        kEnum,      DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(21, "reserved",                          UInt,   3,  UInt8,        kReserved,  DT_Undefined, "---"),
    PGNField(22, "reserved",                          UInt,   8,  UInt8,        kReserved,  DT_Undefined, "---"),
};

// The binary data after the bit count is not a field of its own: its length is that count.
constexpr TPGNFieldRow Fields129797[] = {
    PGNField(1, "message ID",                          UInt, 6,  UInt8,  kNumber,   DT_Number,    "V--"),
    PGNField(2, "repeat indicator",                    Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3, "source ID",                           UInt, 32, UInt32, kNumber,   DT_Number,    "V--").Id(),
    PGNField(4, "reserved",                            UInt, 1,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(5, "transceiver information",             Enum, 5,  Enum8,  kEnum,     DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(6, "spare",                               UInt, 2,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(7, "number of bits in binary data field", UInt, 16, UInt16, kNumber,   DT_Number,    "V--"),
};

// A reserved byte closes the record (28 bytes).
constexpr TPGNFieldRow Fields129798[] = {
    PGNField(1,  "message ID",                    UInt,   6,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(2,  "repeat indicator",              Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                       UInt,   32, UInt32,       kNumber,   DT_Number,      "V--").Id(),
    PGNField(4,  "longitude",                     Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                      Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",             Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                     Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RAIMFlags"),
    PGNField(8,  "time stamp",                    Enum,   6,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTimeStamps"),
    PGNField(9,  "COG",                           Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(10, "SOG",                           Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.1),
    PGNField(11, "communication state",           UInt,   19, UInt24,       kNumber,   DT_Number,      "V--"),
    PGNField(12, "transceiver information",       Enum,   5,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISTransceiverInfos"),
    PGNField(13, "altitude",                      Double, 32, DoubleInt32,  kScaled,   DT_Distance,    "V--").Res(0.01).Signed(),
    PGNField(14, "regional applications",         UInt,   8,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(15, "data terminal equipment (DTE)", Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("DTEFlags"),
    PGNField(16, "spare",                         UInt,   5,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(17, "reserved",                      UInt,   2,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(18, "reserved",                      UInt,   8,  UInt8,        kReserved, DT_Undefined,   "---"),
};

// The four data link reservations of the message are numbered fields; reserved fields close the
// 32-byte record.
constexpr TPGNFieldRow Fields129805[] = {
    PGNField(1,  "message ID",              UInt,   6,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(2,  "repeat indicator",        Enum,   2,  Enum8,       kEnum,     DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3,  "source ID",               UInt,   32, UInt32,      kNumber,   DT_Number,    "V--").Id(),
    PGNField(4,  "reserved",                UInt,   1,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(5,  "transceiver information", Enum,   5,  Enum8,       kEnum,     DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(6,  "spare",                   UInt,   2,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(7,  "offset 1",                UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(8,  "number of slots 1",       UInt,   8,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(9,  "timeout 1",               Double, 8,  DoubleUInt8, kScaled,   DT_Time,      "V--").Res(60.0),
    PGNField(10, "increment 1",             UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(11, "offset 2",                UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(12, "number of slots 2",       UInt,   8,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(13, "timeout 2",               Double, 8,  DoubleUInt8, kScaled,   DT_Time,      "V--").Res(60.0),
    PGNField(14, "increment 2",             UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(15, "offset 3",                UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(16, "number of slots 3",       UInt,   8,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(17, "timeout 3",               Double, 8,  DoubleUInt8, kScaled,   DT_Time,      "V--").Res(60.0),
    PGNField(18, "increment 3",             UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(19, "offset 4",                UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(20, "number of slots 4",       UInt,   8,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(21, "timeout 4",               Double, 8,  DoubleUInt8, kScaled,   DT_Time,      "V--").Res(60.0),
    PGNField(22, "increment 4",             UInt,   16, UInt16,      kNumber,   DT_Number,    "V--"),
    PGNField(23, "reserved",                UInt,   8,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(24, "reserved",                UInt,   4,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(25, "reserved",                UInt,   4,  UInt8,       kReserved, DT_Undefined, "---"),
};

// A fixed text has 0 in the bit column and takes its size from Bytes instead, so the name counts
// as 20 bytes when the length is checked by hand: 5 bytes for the first three fields, 20 for the
// name, 1 for the transceiver information with its 3 reserved bits, and 1 for the sequence ID give
// the 27 bytes stated in kAISPGNTable. The first three rows are the same as in Fields129810, the
// part B report, so the user ID sits in bytes 1 to 4 of both parts, counted from 0.
constexpr TPGNFieldRow Fields129809[] = {
    PGNField(1, "message ID",              UInt, 6,  UInt8,    kNumber,    DT_Number,    "V--"),
    PGNField(2, "repeat indicator",        Enum, 2,  Enum8,    kEnum,      DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3, "user ID",                 UInt, 32, UInt32,   kNumber,    DT_Number,    "V--").Id(),
    PGNField(4, "name",                    Str,  0,  FixedStr, kFixedText, DT_Text,      "V--").Bytes(20),
    PGNField(5, "transceiver information", Enum, 5,  Enum8,    kEnum,      DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(6, "reserved",                UInt, 3,  UInt8,    kReserved,  DT_Undefined, "---"),
    PGNField(7, "sequence ID",             UInt, 8,  UInt8,    kNumber,    DT_Number,    "V--"),
};

// The reserved and spare bits after the mothership ID form one 4-bit field.
constexpr TPGNFieldRow Fields129810[] = {
    PGNField(1,  "message ID",                        UInt,   6,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(2,  "repeat indicator",                  Enum,   2,  Enum8,        kEnum,      DT_Number,    "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                           UInt,   32, UInt32,       kNumber,    DT_Number,    "V--").Id(),
    PGNField(4,  "type of ship",                      UInt,   8,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(5,  "vendor ID",                         Str,    0,  FixedStr,     kFixedText, DT_Text,      "V--").Bytes(7),
    PGNField(6,  "callsign",                          Str,    0,  FixedStr,     kFixedText, DT_Text,      "V--").Bytes(7),
    PGNField(7,  "length",                            Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(8,  "beam",                              Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(9,  "position reference from starboard", Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(10, "position reference from bow",       Double, 16, DoubleUInt16, kScaled,    DT_Distance,  "V--").Res(0.1),
    PGNField(11, "mothership user ID",                UInt,   32, UInt32,       kNumber,    DT_Number,    "V--"),
    PGNField(12, "reserved",                          UInt,   4,  UInt8,        kReserved,  DT_Undefined, "---"),
    PGNField(13, "type of positioning device",        UInt,   4,  UInt8,        kNumber,    DT_Number,    "V--"),
    PGNField(14, "transceiver information",           Enum,   5,  Enum8,        kEnum,      DT_Number,    "VC-").Table("AISTransceiverInfos"),
    PGNField(15, "reserved",                          UInt,   3,  UInt8,        kReserved,  DT_Undefined, "---"),
    PGNField(16, "sequence ID",                       UInt,   8,  UInt8,        kNumber,    DT_Number,    "V--"),
};

// The long-range broadcast (AIS message 27) in the layout of the other AIS position reports.
constexpr TPGNFieldRow Fields129813[] = {
    PGNField(1,  "message ID",                UInt,   6,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(2,  "repeat indicator",          Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RepeatIndicators"),
    PGNField(3,  "user ID",                   UInt,   32, UInt32,       kNumber,   DT_Number,      "V--").Id(),
    PGNField(4,  "longitude",                 Double, 32, DoubleInt32,  kScaled,   DT_Longitude,   "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(5,  "latitude",                  Double, 32, DoubleInt32,  kScaled,   DT_Latitude,    "V--").Res(1.7453292519943295e-09).Signed(),
    PGNField(6,  "position accuracy",         Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("PositionAccuracies"),
    PGNField(7,  "RAIM-flag",                 Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("RAIMFlags"),
    PGNField(8,  "navigational status",       Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("NavigationalStatuses"),
    PGNField(9,  "reserved",                  UInt,   2,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(10, "SOG",                       Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(11, "COG",                       Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V--").Res(0.0001),
    PGNField(12, "AIS position latency flag", Enum,   1,  Enum8,        kEnum,     DT_Number,      "VC-").Table("AISPositionLatencyFlags"),
    PGNField(13, "reserved",                  UInt,   7,  UInt8,        kReserved, DT_Undefined,   "---"),
};

// Each entry ties a PGN and its description to one of the field arrays above. The number before
// the array is the record length in bytes and is written by hand, so it has to be changed together
// with the rows: for 129813 the widths add up to 152 bits, hence 19. Parts without a fixed size
// are left out of it: 129041 gives 26 without its variable name, and 129797 gives 8, which ends at
// the bit count and excludes the binary data. The array is constexpr, so its rows are evaluated at
// compile time and exist before any start-up code runs.
constexpr TPGNTableEntry kAISPGNTable[] = {
    Def(PGNRow(129038, "AIS class A position report", 4, kNoPeriod, 28, Fields129038)),
    Def(PGNRow(129039, "AIS class B position report", 4, kNoPeriod, 27, Fields129039)),
    Def(PGNRow(129040, "AIS class B extended position report", 4, kNoPeriod, 55, Fields129040)),
    Def(PGNRow(129041, "AIS aids to navigation (AtoN) report", 4, kNoPeriod, 26, Fields129041)),
    Def(PGNRow(129793, "AIS UTC and Date Report", 7, kNoPeriod, 27, Fields129793)),
    Def(PGNRow(129794, "AIS Class A Static and Voyage Related Data", 6, kNoPeriod, 76, Fields129794)),
    Def(PGNRow(129797, "AIS binary broadcast message", 5, kNoPeriod, 8, Fields129797)),
    Def(PGNRow(129798, "AIS SAR aircraft position report", 4, kNoPeriod, 28, Fields129798)),
    Def(PGNRow(129805, "AIS data link management message", 5, kNoPeriod, 32, Fields129805)),
    Def(PGNRow(129809, "AIS class B \"CS\" static data report, part A", 6, kNoPeriod, 27, Fields129809)),
    Def(PGNRow(129810, "AIS class B \"CS\" static data report, part b", 6, kNoPeriod, 35, Fields129810)),
    Def(PGNRow(129813, "AIS long-range broadcast message", 5, kNoPeriod, 19, Fields129813)),
};

// clang-format on

}  // namespace

// The one way into this file's tables from outside, since the field arrays and kAISPGNTable sit in
// an unnamed namespace and cannot be named elsewhere. The caller gets a read-only view and not a
// copy; it stays valid until the process ends because the array behind it has static storage
// duration. Calling it has no side effects and needs no earlier initialization, so it can be used
// at any point of the program's start.
std::span<const TPGNTableEntry> AISPGNTable() {
  // The array converts to a span that takes its element count from the array type, currently 12,
  // so a new Def row above is included without a count to update here. A field array that gets no
  // Def row is not reachable through this view.
  return kAISPGNTable;
}

}  // namespace tidewell
