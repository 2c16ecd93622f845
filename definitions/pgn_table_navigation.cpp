// Compiled-in PGN table rows: alerts, heading, steering, speed, depth, position, GNSS, navigation, wind, trim.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

constexpr TPGNFieldRow Fields126983[] = {
    PGNField(1,  "alert type",                Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",            Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",              UInt, 8,  UInt8,  kEnum,           DT_Number,    "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",          UInt, 8,  UInt8,  kAlertSubsystem, DT_Number,    "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                  UInt, 16, UInt16, kAlertID,        DT_Number,    "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",          NAME, 64, None,   kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(7,  "data source instance",      UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(8,  "data source index/source",  UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",   UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(10, "temporary silence status",  Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("TemporarySilenceStatuses").Friendly("@"),
    PGNField(11, "acknowledge status",        Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AcknowledgeStatuses").Friendly("@"),
    PGNField(12, "escalation status",         Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("EscalationStatuses").Friendly("@"),
    PGNField(13, "temporary silence support", Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertSupportFlags").Friendly("@"),
    PGNField(14, "acknowledge support",       Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertSupportFlags").Friendly("@"),
    PGNField(15, "escalation support",        Enum, 1,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertSupportFlags").Friendly("@"),
    PGNField(16, "reserved",                  UInt, 2,  UInt8,  kReserved,       DT_Undefined, "---"),
    PGNField(17, "acknowledge source NAME",   NAME, 64, None,   kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(18, "trigger condition",         Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("TriggerConditions").Friendly("@"),
    PGNField(19, "threshold status",          Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("ThresholdStatuses").Friendly("@"),
    PGNField(20, "alert priority",            UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(21, "alert state",               Enum, 8,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertStates").Friendly("@"),
};

// The first nine rows repeat those of the alert, text, configuration, threshold and value arrays
// in this table, so a change to that shared header has to be made in all six. No row holds an
// offset: a field starts where the widths before it end, so dropping or resizing one moves
// everything after it. The header takes 4+4+8+8+16+64+8+8+8 = 128 bits, or 16 bytes. The
// acknowledging NAME adds 8 bytes, and the 2-bit command with its 6 reserved bits adds one, giving
// the 25 bytes stated in the table.
constexpr TPGNFieldRow Fields126984[] = {
    PGNField(1,  "alert type",               Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",           Enum, 4,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",             UInt, 8,  UInt8,  kEnum,           DT_Number,    "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",         UInt, 8,  UInt8,  kAlertSubsystem, DT_Number,    "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                 UInt, 16, UInt16, kAlertID,        DT_Number,    "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",         NAME, 64, None,   kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(7,  "data source instance",     UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(8,  "data source index/source", UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",  UInt, 8,  UInt8,  kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(10, "acknowledge source NAME",  NAME, 64, None,   kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(11, "response command",         Enum, 2,  Enum8,  kEnum,           DT_Number,    "VCM").Table("AlertResponseCommands").Friendly("@"),
    PGNField(12, "reserved",                 UInt, 6,  UInt8,  kReserved,       DT_Undefined, "---"),
};

// After the 16-byte alert header and the language byte come two strings declared with width 0,
// since VarStr fields have no fixed size. The length of 17 in the table therefore covers only the
// fixed part, and a real message is longer by whatever the two strings take. The position of the
// location text depends on the size of the description before it, so it cannot be worked out from
// the widths alone.
constexpr TPGNFieldRow Fields126985[] = {
    PGNField(1,  "alert type",               Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",           Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",             UInt, 8,  UInt8,  kEnum,           DT_Number, "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",         UInt, 8,  UInt8,  kAlertSubsystem, DT_Number, "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                 UInt, 16, UInt16, kAlertID,        DT_Number, "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",         NAME, 64, None,   kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(7,  "data source instance",     UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(8,  "data source index/source", UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",  UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(10, "language ID",              Enum, 8,  Enum8,  kEnum,           DT_Number, "VCM").Table("LanguageIDs").Friendly("@"),
    PGNField(11, "alert description",        Str,  0,  VarStr, kVarText,        DT_Text,   "VCM"),
    PGNField(12, "alert location",           Str,  0,  VarStr, kVarText,        DT_Text,   "VCM"),
};

// The two 2-bit settings and 4 reserved bits fill byte 17, so the three 32-bit periods start on a
// byte boundary at byte 18. That gives 16 + 1 + 12 = 29 bytes, the length in the table. The
// periods name their unit but call no Res(), so they use the default step of PGNField, unlike most
// scaled fields in this table.
constexpr TPGNFieldRow Fields126986[] = {
    PGNField(1,  "alert type",                    Enum,   4,  Enum8,        kEnum,           DT_Number,    "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",                Enum,   4,  Enum8,        kEnum,           DT_Number,    "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",                  UInt,   8,  UInt8,        kEnum,           DT_Number,    "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",              UInt,   8,  UInt8,        kAlertSubsystem, DT_Number,    "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                      UInt,   16, UInt16,       kAlertID,        DT_Number,    "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",              NAME,   64, None,         kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(7,  "data source instance",          UInt,   8,  UInt8,        kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(8,  "data source index/source",      UInt,   8,  UInt8,        kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",       UInt,   8,  UInt8,        kNumber,         DT_Number,    "VCM").Friendly("@"),
    PGNField(10, "alert control",                 Enum,   2,  Enum8,        kEnum,           DT_Number,    "VCM").Table("EnableStates").Friendly("@"),
    PGNField(11, "user defined alert assignment", Enum,   2,  Enum8,        kEnum,           DT_Number,    "VCM").Table("UserDefinedAlertAssignments").Friendly("@"),
    PGNField(12, "reserved",                      UInt,   4,  UInt8,        kReserved,       DT_Undefined, "---"),
    PGNField(13, "reactivation period",           Double, 32, DoubleUInt32, kScaled,         DT_Time,      "V--").Unit("s"),
    PGNField(14, "temporary silence period",      Double, 32, DoubleUInt32, kScaled,         DT_Time,      "V--").Unit("s"),
    PGNField(15, "escalation silence period",     Double, 32, DoubleUInt32, kScaled,         DT_Time,      "V--").Unit("s"),
};

// The parameter count and the parameter number are plain 8-bit fields here, and the table entry
// adds no Group(), so the count does not make any row repeat. The trigger method is looked up in a
// named table, while the data format has no Table() and stays a bare number. The alert ID is the
// only row marked Id(), as in the other alert arrays.
constexpr TPGNFieldRow Fields126987[] = {
    PGNField(1,  "alert type",                     Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",                 Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",                   UInt, 8,  UInt8,  kEnum,           DT_Number, "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",               UInt, 8,  UInt8,  kAlertSubsystem, DT_Number, "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                       UInt, 16, UInt16, kAlertID,        DT_Number, "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",               NAME, 64, None,   kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(7,  "data source instance",           UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(8,  "data source index/source",       UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",        UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(10, "number of threshold parameters", UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(11, "parameter number",               UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(12, "trigger method",                 Enum, 8,  Enum8,  kEnum,           DT_Number, "VCM").Table("TriggerMethods").Friendly("@"),
    PGNField(13, "threshold data format",          UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
};

// Three single-byte fields follow the 16-byte alert header, which gives the 19 bytes in the table.
// As in the threshold array, the parameter count does not drive a repeating group. The alert
// system row is classed UInt but uses kEnum and a lookup table, so its class alone does not tell
// whether a number has a text form.
constexpr TPGNFieldRow Fields126988[] = {
    PGNField(1,  "alert type",                 Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertTypes").Friendly("@"),
    PGNField(2,  "alert category",             Enum, 4,  Enum8,  kEnum,           DT_Number, "VCM").Table("AlertCategories").Friendly("@"),
    PGNField(3,  "alert system",               UInt, 8,  UInt8,  kEnum,           DT_Number, "VCM").Table("AlertSystems").Friendly("@"),
    PGNField(4,  "alert sub-system",           UInt, 8,  UInt8,  kAlertSubsystem, DT_Number, "VCM").Friendly("@"),
    PGNField(5,  "alert ID",                   UInt, 16, UInt16, kAlertID,        DT_Number, "VCM").Id().Friendly("@"),
    PGNField(6,  "data source NAME",           NAME, 64, None,   kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(7,  "data source instance",       UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(8,  "data source index/source",   UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(9,  "alert occurrence number",    UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(10, "number of value parameters", UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(11, "value parameter number",     UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
    PGNField(12, "value data format",          UInt, 8,  UInt8,  kNumber,         DT_Number, "VCM").Friendly("@"),
};

// The instance is the only Id() row, and the %ID1Num% texts in the table entry rely on it to tell
// one rudder from another. The 3-bit order and 5 reserved bits share byte 2, which keeps both
// 16-bit angles byte aligned. Angles are in radians with a step of 0.0001, and they are signed so
// that both sides of centre can be expressed: a raw value of -873 gives -0.0873 rad, about -5
// degrees.
constexpr TPGNFieldRow Fields127245[] = {
    PGNField(1, "Instance",        UInt,   8,  UInt8,       kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(2, "direction order", Enum,   3,  Enum8,       kEnum,     DT_Number,    "VCM").Table("DirectionOrders"),
    PGNField(3, "reserved",        UInt,   5,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(4, "angle order",     Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(5, "position",        Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(6, "reserved",        UInt,   16, UInt16,      kReserved, DT_Undefined, "---"),
};

// Heading is unsigned because it runs from 0 to a full circle: 65535 * 0.0001 = 6.5535 rad, just
// above 2 pi, and a raw 15708 is 1.5708 rad or 90 degrees. Deviation and variation are signed and
// reach about 3.2767 rad either way, enough for half a circle. The friendly names use %ID1%, and
// the only Id() row is the reference, which comes after the heading in the message, so the heading
// cannot be fully named until that later field is known.
constexpr TPGNFieldRow Fields127250[] = {
    PGNField(1, "SID",       UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "heading",   Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001).Friendly("%ID1% heading"),
    PGNField(3, "deviation", Double, 16, DoubleInt16,  kScaled,   DT_Angle,     "V-M").Res(0.0001).Signed().Friendly("@"),
    PGNField(4, "variation", Double, 16, DoubleInt16,  kScaled,   DT_Angle,     "V-M").Res(0.0001).Signed().Friendly("@"),
    PGNField(5, "reference", Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Id().Table("DirectionReferences").Friendly("heading sensor reference"),
    PGNField(6, "reserved",  UInt,   6,  UInt8,        kReserved, DT_Undefined, "---"),
};

// The step of 3.125e-08 is one 32nd of a millionth of a radian per second. With a signed 32-bit
// raw value this spans about 67 rad/s in either direction, and a raw 32000000 is 1 rad/s. The 24
// reserved bits bring 8 + 32 up to the full 64 bits, and they use a 24-bit codec so that all three
// bytes are covered.
constexpr TPGNFieldRow Fields127251[] = {
    PGNField(1, "SID",          UInt,   8,  UInt8,       kSID,      DT_Number,     "---").Friendly("@"),
    PGNField(2, "rate of turn", Double, 32, DoubleInt32, kScaled,   DT_RateOfTurn, "V-M").Res(3.125e-08).Signed(),
    PGNField(3, "reserved",     UInt,   24, UInt24,      kReserved, DT_Undefined,  "---"),
};

// Heave is signed because the vessel moves both above and below its mean level; at 0.01 per step
// it reaches 327.67 m either way. The delay is unsigned and uses the same step, so a raw 150 is
// 1.5 s. The delay source takes 4 bits, leaving 20 reserved bits that begin in the middle of a
// byte. UInt24 is the codec for them, because a 16-bit one would be too narrow for 20 bits.
constexpr TPGNFieldRow Fields127252[] = {
    PGNField(1, "SID",          UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "vessel heave", Double, 16, DoubleInt16,  kScaled,   DT_Depth,     "V-M").Res(0.01).Signed(),
    PGNField(3, "calc. delay",  Double, 16, DoubleUInt16, kScaled,   DT_Time,      "V-M").Res(0.01),
    PGNField(4, "delay source", Enum,   4,  Enum8,        kEnum,     DT_Number,    "VCM").Table("DelaySources"),
    PGNField(5, "reserved",     UInt,   20, UInt24,       kReserved, DT_Undefined, "---"),
};

// All three angles are signed with a step of 0.0001 rad, so each covers a little more than half a
// circle either way. A raw yaw of -1745 is -0.1745 rad, about -10 degrees. This differs from the
// heading message, where the angle is unsigned and runs through the full circle, so the two cannot
// share a conversion that ignores the sign.
constexpr TPGNFieldRow Fields127257[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "yaw",      Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(3, "pitch",    Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(4, "roll",     Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Signed(),
    PGNField(5, "reserved", UInt,   8,  UInt8,       kReserved, DT_Undefined, "---"),
};

// The variation source and its reserved bits each take half of byte 2, so the 16-bit date starts
// cleanly at byte 3. The date is a whole day number with no scaling, which is why it uses the
// plain UInt16 codec and not one of the Double codecs. Variation uses the same signed 0.0001 rad
// step as in the heading message, and its explicit Friendly() text replaces the pattern that the
// table entry gives as the field default.
constexpr TPGNFieldRow Fields127258[] = {
    PGNField(1, "SID",             UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "source",          Enum,   4,  Enum8,       kEnum,     DT_Number,    "VCM").Table("VariationSources"),
    PGNField(3, "reserved",        UInt,   4,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(4, "date of service", Date,   16, UInt16,      kNumber,   DT_Date,      "V-M"),
    PGNField(5, "variation",       Double, 16, DoubleInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001).Signed().Friendly("magnetic variation"),
};

// Both speeds are unsigned with a step of 0.01 m/s, so a raw 514 is 5.14 m/s, close to 10 knots.
// Unsigned values cannot say which way the vessel moves, and the 4-bit direction is a separate
// field with no lookup table, so it stays a bare number. The 12 reserved bits start in the upper
// half of a byte and need the 16-bit codec, since 8 bits would not hold them. The widths add up to
// 64 bits.
constexpr TPGNFieldRow Fields128259[] = {
    PGNField(1, "SID",                   UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2, "water referenced",      Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01).Friendly("@"),
    PGNField(3, "ground referenced",     Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V--").Res(0.01),
    PGNField(4, "water referenced type", Enum,   8,  Enum8,        kEnum,     DT_Number,      "-C-").Table("SpeedSensorTypes").Friendly("%Name%"),
    PGNField(5, "direction",             UInt,   4,  UInt8,        kNumber,   DT_Number,      "-C-").Friendly("vessel %Name%"),
    PGNField(6, "reserved",              UInt,   12, UInt16,       kReserved, DT_Undefined,   "---"),
};

// Each distance has its own step, so raw values must not be compared directly. A raw depth of 1250
// is 12.5 m, a raw offset of -500 is -0.5 m, and a raw range of 20 is 200 m. Only the offset is
// signed. The coarse step of 10 lets a single byte describe ranges of over 2 km. The depth is
// measured from the transducer, as its friendly name says, so the offset has to be applied
// separately.
constexpr TPGNFieldRow Fields128267[] = {
    PGNField(1, "SID",    UInt,   8,  UInt8,        kSID,    DT_Number, "---").Friendly("@"),
    PGNField(2, "depth",  Double, 32, DoubleUInt32, kScaled, DT_Depth,  "V-M").Res(0.01).Friendly("depth below transducer"),
    PGNField(3, "offset", Double, 16, DoubleInt16,  kScaled, DT_Depth,  "VC-").Res(0.001).Signed().Friendly("transducer offset"),
    PGNField(4, "range",  Double, 8,  DoubleUInt8,  kScaled, DT_Depth,  "VC-").Res(10.0).Friendly("maximum measure range"),
};

// The step is one ten-millionth of a degree expressed in radians: 1e-7 * pi / 180 = 1.7453e-09. A
// raw 450000000 is 45 degrees and decodes to about 0.7854 rad. A signed 32-bit value reaches about
// 214 degrees either way, so the full longitude range of 180 degrees fits. The two fields fill all
// 8 bytes, which leaves no room for a SID, so this message carries none to match it with others.
constexpr TPGNFieldRow Fields129025[] = {
    PGNField(1, "latitude",  Double, 32, DoubleInt32, kScaled, DT_Latitude,  "V-M").Res(1.7453292519943295e-09).Signed(),
    PGNField(2, "longitude", Double, 32, DoubleInt32, kScaled, DT_Longitude, "V-M").Res(1.7453292519943295e-09).Signed(),
};

// The direction reference is the only Id() row, and both the COG name and the message name in the
// table use %ID1%, so true and magnetic courses can be told apart in text. COG is unsigned and
// spans a full circle like heading, while SOG uses 0.01 m/s steps: a raw 257 is 2.57 m/s, about 5
// knots. The set and drift array has the same widths in the same order.
constexpr TPGNFieldRow Fields129026[] = {
    PGNField(1, "SID",       UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2, "reference", Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Id().Table("DirectionReferences").Friendly("COG reference"),
    PGNField(3, "reserved",  UInt,   6,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(4, "COG",       Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V-M").Res(0.0001).Friendly("%ID1% COG"),
    PGNField(5, "SOG",       Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V-M").Res(0.01),
    // 16 bits need a 16-bit codec: an 8-bit one leaves the second byte 0x00 in messages we build.
    PGNField(6, "reserved",  UInt,   16, UInt16,       kReserved, DT_Undefined,   "---"),
};

// The position steps are one hundred-thousandth of an arc second in radians: 1e-5 * pi / 648000 =
// 4.8481e-11. A signed 24-bit value reaches 8388607 steps, so a delta can cover about 83.9 arc
// seconds either way. The time delta has only one byte at 0.005 s per step, so a raw 200 is 1 s
// and the largest raw value, 255, would be 1.275 s. These are differences, so they mean nothing
// without a base position.
constexpr TPGNFieldRow Fields129027[] = {
    PGNField(1, "SID",             UInt,   8,  UInt8,       kSID,    DT_Number, "---").Friendly("@"),
    PGNField(2, "time delta",      Double, 8,  DoubleUInt8, kScaled, DT_Time,   "V-M").Res(0.005).Unit("s").Friendly("@"),
    PGNField(3, "latitude delta",  Double, 24, DoubleInt24, kScaled, DT_Angle,  "V-M").Res(4.84813681109536e-11).Signed().Unit("\"").Friendly("@"),
    PGNField(4, "longitude delta", Double, 24, DoubleInt24, kScaled, DT_Angle,  "V-M").Res(4.84813681109536e-11).Signed().Unit("\"").Friendly("@"),
};

// Latitude and longitude use 64 bits and a step of 1e-16 degrees in radians, far finer than the
// rapid update message, so raw values from the two cannot be mixed: 45 degrees is 4.5e17 here and
// 4.5e8 there. Fields 1 to 15 take 43 bytes. The table entry adds Group(15, 16), so field 15 holds
// the number of reference stations and fields 16 to 18 repeat for each. One station is 4 + 12 + 16
// = 32 bits, so two stations add 8 bytes.
constexpr TPGNFieldRow Fields129029[] = {
    PGNField(1,  "SID",                      UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2,  "date",                     Date,   16, UInt16,       kNumber,   DT_Date,      "V-M").Friendly("vessel %Name%"),
    PGNField(3,  "time",                     Double, 32, DoubleUInt32, kScaled,   DT_Time,      "V-M").Res(0.0001).Friendly("vessel %Name%"),
    PGNField(4,  "latitude",                 Double, 64, DoubleInt64,  kScaled,   DT_Latitude,  "V-M").Res(1.7453292519943296e-18).Signed().Friendly("vessel %Name%"),
    PGNField(5,  "longitude",                Double, 64, DoubleInt64,  kScaled,   DT_Longitude, "V-M").Res(1.7453292519943296e-18).Signed().Friendly("vessel %Name%"),
    PGNField(6,  "altitude",                 Double, 64, DoubleInt64,  kScaled,   DT_Distance,  "V-M").Res(1e-06).Signed().Friendly("vessel %Name%"),
    PGNField(7,  "GNSS type",                Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("GNSSTypes"),
    PGNField(8,  "GNSS method",              Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("GNSSMethods"),
    PGNField(9,  "integrity",                Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("GNSSIntegrities"),
    PGNField(10, "reserved",                 UInt,   6,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(11, "satellite count",          UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(12, "HDOP",                     Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V-M").Res(0.01).Signed(),
    PGNField(13, "PDOP",                     Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V-M").Res(0.01).Signed(),
    PGNField(14, "geoidal separation",       Double, 32, DoubleInt32,  kScaled,   DT_Distance,  "V-M").Res(0.01).Signed(),
    PGNField(15, "reference stations",       UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(16, "reference station type",   Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("GNSSTypes"),
    PGNField(17, "reference station ID",     UInt,   12, UInt16,       kNumber,   DT_Number,    "V--"),
    PGNField(18, "age of DGNSS corrections", Double, 16, DoubleUInt16, kScaled,   DT_Time,      "V-M").Res(0.01).Unit("s"),
};

// The time counts 0.0001 s steps, so noon is 43200 s or raw 432000000, and a whole day of
// 864000000 steps fits easily in 32 unsigned bits. The offset is a plain signed integer with no
// Res(), because local time can be ahead of or behind the reference. Without Signed(), an offset
// behind it could not be described as negative.
constexpr TPGNFieldRow Fields129033[] = {
    PGNField(1, "date",        Date,   16, UInt16,       kNumber, DT_Date, "V-M"),
    PGNField(2, "time",        Double, 32, DoubleUInt32, kScaled, DT_Time, "V-M").Res(0.0001),
    PGNField(3, "time offset", Int,    16, Int16,        kNumber, DT_Time, "V-M").Signed(),
};

// Four 2-bit enums fill byte 6 exactly, which is why this array needs no reserved row. Removing
// one of them would put the ETA and everything after it out of byte alignment. All four are marked
// Id(), so the first Id() row is the course reference. The closing velocity is signed because the
// vessel may be moving away from the waypoint, while both bearings are unsigned full-circle
// angles. The widths total 272 bits, the 34 bytes given in the table.
constexpr TPGNFieldRow Fields129284[] = {
    PGNField(1,  "SID",                                       UInt,   8,  UInt8,        kSID,    DT_Number,      "---").Friendly("@"),
    PGNField(2,  "distance to destination waypoint",          Double, 32, DoubleUInt32, kScaled, DT_Distance,    "V-M").Res(0.01),
    PGNField(3,  "course/bearing Ref.",                       Enum,   2,  Enum8,        kEnum,   DT_Number,      "VC-").Id().Table("DirectionReferences"),
    PGNField(4,  "perpendicular crossed",                     Enum,   2,  Enum8,        kEnum,   DT_Number,      "VC-").Id().Table("YesNoValues"),
    PGNField(5,  "arrival circle entered",                    Enum,   2,  Enum8,        kEnum,   DT_Number,      "VC-").Id().Table("YesNoValues"),
    PGNField(6,  "calculation type",                          Enum,   2,  Enum8,        kEnum,   DT_Number,      "VC-").Id().Table("CalculationTypes"),
    PGNField(7,  "ETA time",                                  Double, 32, DoubleUInt32, kScaled, DT_Time,        "V-M").Res(0.0001),
    PGNField(8,  "ETA date",                                  Date,   16, UInt16,       kNumber, DT_Date,        "V-M"),
    PGNField(9,  "bearing, origin to destination waypoint",   Double, 16, DoubleUInt16, kScaled, DT_Angle,       "V-M").Res(0.0001),
    PGNField(10, "bearing, position to destination waypoint", Double, 16, DoubleUInt16, kScaled, DT_Angle,       "V-M").Res(0.0001),
    PGNField(11, "origin waypoint number",                    UInt,   32, UInt32,       kNumber, DT_Number,      "V--"),
    PGNField(12, "destination waypoint number",               UInt,   32, UInt32,       kNumber, DT_Number,      "V--"),
    PGNField(13, "destination WPT latitude",                  Double, 32, DoubleInt32,  kScaled, DT_Latitude,    "V-M").Res(1.7453292519943295e-09).Signed(),
    PGNField(14, "destination WPT longitude",                 Double, 32, DoubleInt32,  kScaled, DT_Longitude,   "V-M").Res(1.7453292519943295e-09).Signed(),
    PGNField(15, "waypoint closing velocity",                 Double, 16, DoubleInt16,  kScaled, DT_VesselSpeed, "V-M").Res(0.01).Signed(),
};

// Drift is an unsigned speed because the direction of the current is carried by the set angle: a
// raw set of 31416 with a raw drift of 50 means 0.5 m/s towards 180 degrees. The reference decides
// how the set is to be read, so the two belong together. As in the COG and SOG message, the last
// 16 reserved bits need a 16-bit codec to fill both bytes.
constexpr TPGNFieldRow Fields129291[] = {
    PGNField(1, "SID",           UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2, "set reference", Enum,   2,  Enum8,        kEnum,     DT_Number,      "VC-").Id().Table("DirectionReferences"),
    PGNField(3, "reserved",      UInt,   6,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(4, "set",           Double, 16, DoubleUInt16, kScaled,   DT_Angle,       "V-M").Res(0.0001),
    PGNField(5, "drift",         Double, 16, DoubleUInt16, kScaled,   DT_VesselSpeed, "V-M").Res(0.01),
    PGNField(6, "reserved",      UInt,   16, UInt16,       kReserved, DT_Undefined,   "---"),
};

// The set mode and operating mode share one lookup table and, with 2 reserved bits, fill byte 2.
// Both are marked Id(), so their order decides which is the first identifier. The three dilution
// values are ratios without a unit, scaled by 0.01, so a raw 125 is 1.25. They call
// Raw(DT_Undefined), which the dilution fields of the position message do not, so the two sets of
// rows are not interchangeable.
constexpr TPGNFieldRow Fields129539[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "set mode", Enum,   3,  Enum8,       kEnum,     DT_Number,    "VC-").Id().Table("GNSSModes").Friendly("@"),
    PGNField(3, "op mode",  Enum,   3,  Enum8,       kEnum,     DT_Number,    "VC-").Id().Table("GNSSModes").Friendly("@"),
    PGNField(4, "reserved", UInt,   2,  UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(5, "HDOP",     Double, 16, DoubleInt16, kScaled,   DT_Number,    "V--").Res(0.01).Signed().Raw(DT_Undefined).Friendly("@"),
    PGNField(6, "VDOP",     Double, 16, DoubleInt16, kScaled,   DT_Number,    "V--").Res(0.01).Signed().Raw(DT_Undefined).Friendly("@"),
    PGNField(7, "TDOP",     Double, 16, DoubleInt16, kScaled,   DT_Number,    "V--").Res(0.01).Signed().Raw(DT_Undefined).Friendly("@"),
};

// Fields 5 to 11 describe one satellite and repeat as often as field 4 says, which is what
// Group(4, 5) in the table entry states. The fixed part is 3 bytes and one satellite is
// 8+16+16+16+32+4+4 = 96 bits, or 12 bytes. The listed length of 15 therefore holds one satellite,
// and four satellites need 3 + 4 * 12 = 51 bytes. Elevation is signed since it can be below the
// horizon, while azimuth covers the full circle unsigned.
constexpr TPGNFieldRow Fields129540[] = {
    PGNField(1,  "SID",             UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2,  "mode",            Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RangeResidualModes").Friendly("@"),
    PGNField(3,  "reserved",        UInt,   6,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(4,  "number of SVs",   UInt,   8,  UInt8,        kNumber,   DT_Number,    "VCM").Friendly("@"),
    PGNField(5,  "PRN",             Enum,   8,  Enum8,        kEnum,     DT_Number,    "VCM").Table("N2kSatellitePRNs").Friendly("@"),
    PGNField(6,  "elevation",       Double, 16, DoubleInt16,  kScaled,   DT_Angle,     "V--").Res(0.0001).Signed().Friendly("elevation"),
    PGNField(7,  "azimuth",         Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V--").Res(0.0001).Friendly("azimuth"),
    PGNField(8,  "SNR",             Double, 16, DoubleInt16,  kScaled,   DT_Number,    "V--").Res(0.01).Signed().Friendly("SNR"),
    PGNField(9,  "range residuals", Double, 32, DoubleInt32,  kScaled,   DT_Depth,     "V--").Res(1e-05).Signed().Friendly("range residuals"),
    PGNField(10, "PRN Status",      Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("SatelliteStatuses").Friendly("PRN Status"),
    PGNField(11, "reserved",        UInt,   4,  UInt8,        kReserved, DT_Undefined, "---"),
};

// The wind angle is unsigned, so wind from port appears as a large angle and not a negative one:
// 30 degrees to port is 330 degrees, 5.7596 rad, raw 57596. The reference is the only Id() row,
// and the table entry puts %ID1% into both the message and field names, which keeps readings with
// different references apart. The 3-bit reference leaves 21 reserved bits, which need the 24-bit
// codec.
constexpr TPGNFieldRow Fields130306[] = {
    PGNField(1, "SID",            UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "wind speed",     Double, 16, DoubleUInt16, kScaled,   DT_WindSpeed, "V-M").Res(0.01),
    PGNField(3, "wind angle",     Double, 16, DoubleUInt16, kScaled,   DT_Angle,     "V-M").Res(0.0001),
    PGNField(4, "wind reference", Enum,   3,  Enum8,        kEnum,     DT_Number,    "-CM").Id().Table("WindReferences"),
    PGNField(5, "reserved",       UInt,   21, UInt24,       kReserved, DT_Undefined, "---"),
};

// Each tab takes one signed byte, so a tab can be reported on either side of its zero point.
// Neither row calls Res(), so the step is the PGNField default. The remaining 48 bits complete the
// 8 bytes and use class NAME with codec None, unlike the integer reserved rows elsewhere in this
// table.
constexpr TPGNFieldRow Fields130576[] = {
    PGNField(1, "port trim tab",      Double, 8,  DoubleInt8, kScaled,   DT_Percentage, "V--").Signed(),
    PGNField(2, "starboard trim tab", Double, 8,  DoubleInt8, kScaled,   DT_Percentage, "V--").Signed(),
    PGNField(3, "reserved",           NAME,   48, None,       kReserved, DT_Undefined,  "---"),
};

// Each row gives the PGN, name, default priority, interval in milliseconds, length in bytes and
// field array. The array is passed by name, so its number must match the PGN by hand; a wrong
// pairing of two arrays would still look valid. kNoPeriod stands where there is no regular
// interval. For messages with strings or repeating groups the length cannot be an upper limit.
// Rows are in ascending PGN order. DefFieldFriendly() supplies a name pattern for the fields as a
// whole, while Friendly() on a field sets its own.
constexpr TPGNTableEntry kNavigationPGNTable[] = {
    Def(PGNRow(126983, "alert", 2, 1000, 28, Fields126983)),
    Def(PGNRow(126984, "alert response", 2, kNoPeriod, 25, Fields126984)),
    Def(PGNRow(126985, "alert text", 2, 10000, 17, Fields126985)),
    Def(PGNRow(126986, "alert configuration", 2, kNoPeriod, 29, Fields126986)),
    Def(PGNRow(126987, "alert treshold", 2, kNoPeriod, 19, Fields126987)),
    Def(PGNRow(126988, "alert value", 2, 10000, 19, Fields126988)),
    Def(PGNRow(127245, "rudder", 2, 100, 8, Fields127245).Friendly("rudder %ID1Num% information").DefFieldFriendly("rudder %ID1Num% %Name%")),
    Def(PGNRow(127250, "heading", 2, 100, 8, Fields127250).Friendly("%ID1% heading").DefFieldFriendly("vessel %Name%")),
    Def(PGNRow(127251, "vessel rate of turn", 2, 100, 8, Fields127251).DefFieldFriendly("vessel %Name%")),
    Def(PGNRow(127252, "vessel heave", 2, 100, 8, Fields127252)),
    Def(PGNRow(127257, "attitude", 3, 1000, 8, Fields127257).Friendly("vessel attitude").DefFieldFriendly("vessel %Name%")),
    Def(PGNRow(127258, "magnetic variation", 6, 1000, 8, Fields127258).DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(128259, "speed", 2, 1000, 8, Fields128259).Friendly("vessel speed").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(128267, "water depth", 3, 1000, 8, Fields128267)),
    Def(PGNRow(129025, "vessel position, rapid update", 2, 100, 8, Fields129025)),
    Def(PGNRow(129026, "COG, SOG", 2, 250, 8, Fields129026).Friendly("%ID1% COG, SOG").DefFieldFriendly("vessel %Name%")),
    Def(PGNRow(129027, "Position delta, high precision rapid update ", 2, 100, 8, Fields129027)),
    Def(PGNRow(129029, "position data", 3, 1000, 48, Fields129029).DefFieldFriendly("position, %Name%").Group(15, 16)),
    Def(PGNRow(129033, "date/time/offset", 3, 5000, 8, Fields129033).DefFieldFriendly("system %Name%")),
    Def(PGNRow(129284, "navigation data", 3, 1000, 34, Fields129284)),
    Def(PGNRow(129291, "set & drift, rapid update", 3, 1000, 8, Fields129291)),
    Def(PGNRow(129539, "GNSS DOPs", 6, 1000, 8, Fields129539)),
    Def(PGNRow(129540, "GNSS sats in view", 6, 1000, 15, Fields129540).Group(4, 5)),
    Def(PGNRow(130306, "wind data", 2, 100, 8, Fields130306).Friendly("%ID1% wind data").DefFieldFriendly("%ID1% %Name%")),
    Def(PGNRow(130576, "trim tab", 2, 200, 8, Fields130576)),
};

// clang-format on

}  // namespace

// This is the only way into the table from outside, because the arrays and the table itself sit in
// an unnamed namespace and have internal linkage. Callers get a read-only view and cannot change
// an entry.
std::span<const TPGNTableEntry> NavigationPGNTable() {
  // The span takes its size from the array type, so a new row is included without a count to
  // update. Nothing is copied, and the view stays valid for the whole run because the table has
  // static storage duration.
  return kNavigationPGNTable;
}

}  // namespace tidewell
