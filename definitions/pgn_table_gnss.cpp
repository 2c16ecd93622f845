// Compiled-in PGN table rows: GNSS control, almanac, error statistics, RAIM and differential corrections.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

constexpr TPGNFieldRow Fields129538[] = {
    PGNField(1,  "SV elevation mask",                Double, 16, DoubleInt16,  kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(2,  "PDOP mask",                        Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V--").Res(0.01).Signed(),
    PGNField(3,  "PDOP switch",                      Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V--").Res(0.01).Signed(),
    PGNField(4,  "SNR mask",                         Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V--").Res(0.01).Signed(),
    PGNField(5,  "GNSS mode",                        Enum,   3,  Enum8,        kEnum,     DT_Number,    "VC-").Table("GNSSModes"),
    PGNField(6,  "DGNSS mode",                       Enum,   3,  Enum8,        kEnum,     DT_Number,    "VC-").Table("DGNSSModes"),
    PGNField(7,  "position/velocity filter",         Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(8,  "max correction age",               Double, 16, DoubleUInt16, kScaled,   DT_Time,      "V--").Res(0.01).Unit("s"),
    PGNField(9,  "antenna altitude for 2D mode",     Double, 32, DoubleInt32,  kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(10, "use antenna altitude for 2D mode", UInt,   2,  UInt8,        kNumber,   DT_OnOff,     "V--"),
    PGNField(11, "reserved",                         UInt,   6,  UInt8,        kReserved, DT_Undefined, "---"),
};

// Angles of the almanac count semicircles, scaled here to radians; the 11-bit clock parameters are raw
// counts (2^-20 s and 2^-38 s/s), beyond what a scaled field can read.
constexpr TPGNFieldRow Fields129541[] = {
    PGNField(1,  "PRN",                         UInt,   8,  UInt8,        kNumber,   DT_Number,     "V--"),
    PGNField(2,  "GPS week number",             UInt,   16, UInt16,       kNumber,   DT_Number,     "V--"),
    PGNField(3,  "SV health bits",              UInt,   8,  UInt8,        kNumber,   DT_Number,     "V--"),
    PGNField(4,  "eccentricity",                Double, 16, DoubleUInt16, kScaled,   DT_Number,     "V--").Res(4.76837158203125e-07),
    PGNField(5,  "almanac reference time",      Double, 8,  DoubleUInt8,  kScaled,   DT_Time,       "V--").Res(4096.0),
    PGNField(6,  "inclination angle",           Double, 16, DoubleInt16,  kScaled,   DT_Angle,      "V--").Res(5.992112452678286e-06).Signed(),
    PGNField(7,  "rate of right ascension",     Double, 16, DoubleInt16,  kScaled,   DT_RateOfTurn, "V--").Res(1.1429047494274685e-11).Signed(),
    PGNField(8,  "root of semi-major axis",     Double, 24, DoubleUInt24, kScaled,   DT_Number,     "V--").Res(0.00048828125),
    PGNField(9,  "argument of perigee",         Double, 24, DoubleInt24,  kScaled,   DT_Angle,      "V--").Res(3.7450702829239286e-07).Signed(),
    PGNField(10, "longitude of ascension node", Double, 24, DoubleInt24,  kScaled,   DT_Angle,      "V--").Res(3.7450702829239286e-07).Signed(),
    PGNField(11, "mean anomaly",                Double, 24, DoubleInt24,  kScaled,   DT_Angle,      "V--").Res(3.7450702829239286e-07).Signed(),
    PGNField(12, "clock parameter 1",           Int,    11, Int16,        kNumber,   DT_Number,     "V--").Signed(),
    PGNField(13, "clock parameter 2",           Int,    11, Int16,        kNumber,   DT_Number,     "V--").Signed(),
    PGNField(14, "reserved",                    UInt,   2,  UInt8,        kReserved, DT_Undefined,  "---"),
};

// One SID byte and seven 16-bit values make 1 + 7 * 2 = 15 bytes, the nominal length. The values
// are unsigned, since deviations have no sign: a raw 250 at 0.01 is 2.5. The orientation uses
// 0.0001 instead, so a raw 15708 is 1.5708 radians, a quarter turn, and the 16-bit range reaches
// past a full turn of about 6.2832. As in the other tables of this group that start with a SID,
// that field uses kSID and the flags "---" rather than those of an ordinary number.
constexpr TPGNFieldRow Fields129542[] = {
    PGNField(1, "SID",                         UInt,   8,  UInt8,        kSID,    DT_Number,   "---").Friendly("@"),
    PGNField(2, "RMS of position uncertainty", Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(3, "STD of major axis",           Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(4, "STD of minor axis",           Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(5, "orientation of major axis",   Double, 16, DoubleUInt16, kScaled, DT_Angle,    "V--").Res(0.0001),
    PGNField(6, "STD of lat error",            Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(7, "STD of lon error",            Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(8, "STD of alt error",            Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
};

// The 2-bit integrity needs the 6 reserved bits after it to fill its byte; without that field all
// later values would be read six bits too early. The errors and the bias may point either way, so
// they are signed: a raw 0xFF9C is -100 counts, or -1.0 at a resolution of 0.01. The probability
// of missed detection is a 16-bit plain number here, where a raw 25 means 0.25, while 130546's
// counterpart in 129546 is an 8-bit percentage, so the two definitions cannot be shared.
constexpr TPGNFieldRow Fields129545[] = {
    PGNField(1,  "SID",                             UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2,  "integrity",                       Enum,   2,  Enum8,       kEnum,     DT_Number,    "VC-").Table("GNSSIntegrities"),
    PGNField(3,  "reserved",                        UInt,   6,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(4,  "latitude expected error",         Double, 16, DoubleInt16, kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(5,  "longitude expected error",        Double, 16, DoubleInt16, kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(6,  "altitude expected error",         Double, 16, DoubleInt16, kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(7,  "SV ID of most likely failed sat", UInt,   8,  UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(8,  "probability of missed detection", Double, 16, DoubleInt16, kScaled,   DT_Number,    "V--").Res(0.01).Signed(),
    PGNField(9,  "estimate of pseudorange bias",    Double, 16, DoubleInt16, kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
    PGNField(10, "std deviation of bias",           Double, 16, DoubleInt16, kScaled,   DT_Distance,  "V--").Res(0.01).Signed(),
};

// The settings carry no SID, unlike the RAIM output in 129545. The fields take 2 + 1 + 1 + 2
// bytes, and the 16 reserved bits fill the message up to 8, the nominal length and the size of one
// CAN frame. A raw threshold of 1500 at 0.01 is 15.0. The two probabilities are signed bytes, so
// codec and Signed() have to change together if the type is ever altered. The time constant sets
// no Res and so relies on the default resolution of its row type.
constexpr TPGNFieldRow Fields129546[] = {
    PGNField(1, "radial position error maximum threshold",      Double, 16, DoubleUInt16, kScaled,   DT_Distance,   "V--").Res(0.01),
    PGNField(2, "probability of false alarm",                   Double, 8,  DoubleInt8,   kScaled,   DT_Percentage, "V--").Signed(),
    PGNField(3, "probability of missed detection",              Double, 8,  DoubleInt8,   kScaled,   DT_Percentage, "V--").Signed(),
    PGNField(4, "pseudorange residual filtering time constant", Double, 16, DoubleUInt16, kScaled,   DT_Time,       "V--"),
    PGNField(5, "reserved",                                     UInt,   16, UInt16,       kReserved, DT_Undefined,  "---"),
};

constexpr TPGNFieldRow Fields129547[] = {
    PGNField(1, "SID",                            UInt,   8,  UInt8,        kSID,    DT_Number,   "---").Friendly("@"),
    PGNField(2, "RMS std dev of range inputs",    Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(3, "std dev of major error ellipse", Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(4, "std dev of minor error ellipse", Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(5, "orientation of error ellipse",   Double, 16, DoubleUInt16, kScaled, DT_Angle,    "V--").Res(0.0001),
    PGNField(6, "std dev lat error",              Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(7, "std dev lon error",              Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
    PGNField(8, "std dev alt error",              Double, 16, DoubleUInt16, kScaled, DT_Distance, "V--").Res(0.01),
};

// The fields take 16 bytes; the nominal length stays 15.
constexpr TPGNFieldRow Fields129549[] = {
    PGNField(1,  "SID",                    UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2,  "reference station ID",   UInt,   12, UInt16,       kNumber,   DT_Number,      "V--"),
    PGNField(3,  "reference station type", Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("GNSSTypes"),
    PGNField(4,  "time of corrections",    Double, 16, DoubleUInt16, kScaled,   DT_Time,        "V--").Res(0.1),
    PGNField(5,  "station health",         Enum,   4,  Enum8,        kEnum,     DT_Number,      "VC-").Table("StationHealths"),
    PGNField(6,  "reserved",               UInt,   4,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(7,  "satellite ID",           UInt,   8,  UInt8,        kNumber,   DT_Number,      "V--"),
    PGNField(8,  "PRC",                    Double, 32, DoubleInt32,  kScaled,   DT_Distance,    "V--").Res(0.0001).Signed(),
    PGNField(9,  "RRC",                    Double, 16, DoubleInt16,  kScaled,   DT_VesselSpeed, "V--").Res(0.0001).Signed(),
    PGNField(10, "UDRE",                   Double, 16, DoubleUInt16, kScaled,   DT_Distance,    "V--").Res(0.01),
    PGNField(11, "IOD",                    UInt,   8,  UInt8,        kNumber,   DT_Number,      "V--"),
};

// No row here has a string or a group, so each layout has a fixed size; 129549 thus describes a
// single satellite per message. Apart from 129549, the nominal length equals the sum of the field
// widths: for 129541, 23 bytes up to the mean anomaly plus 11 + 11 + 2 bits make 26. When a field
// is added or resized, work the sum out again and adjust the length with it. Only 129542 has a
// period, 1000. Rows are in ascending PGN order.
constexpr TPGNTableEntry kGNSSPGNTable[] = {
    Def(PGNRow(129538, "GNSS control status", 6, kNoPeriod, 16, Fields129538)),
    Def(PGNRow(129541, "GPS almanac data", 6, kNoPeriod, 26, Fields129541)),
    Def(PGNRow(129542, "GNSS pseudorange noise statistics", 6, 1000, 15, Fields129542)),
    Def(PGNRow(129545, "GNSS RAIM output", 6, kNoPeriod, 15, Fields129545)),
    Def(PGNRow(129546, "GNSS RAIM settings", 6, kNoPeriod, 8, Fields129546)),
    Def(PGNRow(129547, "GNSS pseudorange error statistics", 6, kNoPeriod, 15, Fields129547)),
    Def(PGNRow(129549, "DGNSS corrections", 6, kNoPeriod, 15, Fields129549)),
};

// clang-format on

}  // namespace

// This is the way out of the unnamed namespace for the GNSS rows, in the same form as the
// entertainment table, so code that gathers the tables can treat both alike.
std::span<const TPGNTableEntry> GNSSPGNTable() {
  // The span views the constexpr array itself and picks up its 7 rows from the array type. Callers
  // get read-only elements and must not free them.
  return kGNSSPGNTable;
}

}  // namespace tidewell
