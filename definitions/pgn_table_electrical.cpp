// Compiled-in PGN table rows: AC quantities (SAE J1939), fuel, AC output, inverters, chargers, batteries, DC.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

// SAE J1939 AC quantities of a bus; 65002 to 65004 are copies.
constexpr TPGNFieldRow Fields65001[] = {
    PGNField(1, "line-line AC RMS voltage",    Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--"),
    PGNField(2, "line-neutral AC RMS voltage", Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--"),
    PGNField(3, "AC frequency",                Double, 16, DoubleUInt16, kScaled,   DT_Frequency,         "V--").Res(0.0078125),
    PGNField(4, "reserved",                    UInt,   16, UInt16,       kReserved, DT_Undefined,         "---"),
};

constexpr TPGNFieldRow Fields65005[] = {
    PGNField(1, "total energy export", Double, 32, DoubleUInt32, kScaled, DT_Energy, "V--").Res(3600000.0),
    PGNField(2, "total energy import", Double, 32, DoubleUInt32, kScaled, DT_Energy, "V--").Res(3600000.0),
};

// Reactive power, power factor (1/16384 per bit from -1) and its lagging flag; the 30 bits after the
// flag are reserved, as two fields: up to the byte boundary, then three bytes.
constexpr TPGNFieldRow Fields65006[] = {
    PGNField(1, "reactive power",       Double,       16, DoubleUInt16, kScaled,   DT_EReactivePower, "V--"),
    PGNField(2, "power factor",         DoubleOffset, 16, DoubleUInt16, kScaled,   DT_Number,         "V--").Res(6.103515625e-05).Offset(-1.0),
    PGNField(3, "power factor lagging", Enum,         2,  Enum8,        kEnum,     DT_Number,         "VC-").Table("PowerFactorStates"),
    PGNField(4, "reserved",             UInt,         6,  UInt8,        kReserved, DT_Undefined,      "---"),
    PGNField(5, "reserved",             UInt,         24, UInt24,       kReserved, DT_Undefined,      "---"),
};

// Real and apparent power count watts from -2,000,000,000 in an unsigned 32-bit value.
constexpr TPGNFieldRow Fields65007[] = {
    PGNField(1, "real power",     DoubleOffset, 32, DoubleUInt32, kScaled, DT_ElectricPower,  "V--").Offset(-2000000000.0),
    PGNField(2, "apparent power", DoubleOffset, 32, DoubleUInt32, kScaled, DT_EApparentPower, "V--").Offset(-2000000000.0),
};

constexpr TPGNFieldRow Fields65008[] = {
    PGNField(1, "line-line AC RMS voltage",    Double, 16, DoubleUInt16, kScaled, DT_ElectricPotential, "V--"),
    PGNField(2, "line-neutral AC RMS voltage", Double, 16, DoubleUInt16, kScaled, DT_ElectricPotential, "V--"),
    PGNField(3, "AC frequency",                Double, 16, DoubleUInt16, kScaled, DT_Frequency,         "V--").Res(0.0078125),
    PGNField(4, "AC RMS current",              Double, 16, DoubleUInt16, kScaled, DT_ElectricCurrent,   "V--"),
};

constexpr TPGNFieldRow Fields127496[] = {
    PGNField(1, "time to empty",            Double, 32, DoubleUInt32, kScaled, DT_Time,         "V--").Res(0.001).Unit("s"),
    PGNField(2, "distance to empty",        Double, 32, DoubleUInt32, kScaled, DT_Distance,     "V--").Res(0.01),
    PGNField(3, "estimated fuel remaining", Double, 16, DoubleUInt16, kScaled, DT_TankCapacity, "V--").Res(0.001),
    PGNField(4, "trip run time",            Double, 32, DoubleUInt32, kScaled, DT_Time,         "V--").Res(0.001).Unit("s"),
};

constexpr TPGNFieldRow Fields127497[] = {
    PGNField(1, "Instance",                   UInt,   8,  UInt8,        kInstance, DT_Number,       "-CM").Id().Friendly("@"),
    PGNField(2, "trip fuel used",             Double, 16, DoubleUInt16, kScaled,   DT_TankCapacity, "V--").Res(0.001),
    PGNField(3, "fuel rate, average",         Double, 16, DoubleInt16,  kScaled,   DT_FlowRate,     "V--").Res(2.7777777777777777e-08).Signed(),
    PGNField(4, "fuel rate, economy",         Double, 16, DoubleInt16,  kScaled,   DT_FlowRate,     "V--").Res(2.7777777777777777e-08).Signed(),
    PGNField(5, "instantaneous fuel economy", Double, 16, DoubleInt16,  kScaled,   DT_FlowRate,     "V--").Res(2.7777777777777777e-08).Signed(),
};

constexpr TPGNFieldRow Fields127498[] = {
    PGNField(1, "Instance",           UInt,   8,  UInt8,        kInstance, DT_Number, "-CM").Id().Friendly("@"),
    PGNField(2, "rated engine speed", Double, 16, DoubleUInt16, kScaled,   DT_RPM,    "V--").Res(0.004166666666666667),
    PGNField(3, "VIN",                Str,    0,  VarStr,       kVarText,  DT_Text,   "VCM"),
    PGNField(4, "software ID",        Str,    0,  VarStr,       kVarText,  DT_Text,   "VCM"),
};

// Laid out as 127503, with the waveform in place of the acceptability.
constexpr TPGNFieldRow Fields127504[] = {
    PGNField(1,  "Instance",        UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(2,  "number of lines", UInt,   8,  UInt8,        kNumber,   DT_Number,            "VCM"),
    PGNField(3,  "line",            Enum,   2,  Enum8,        kEnum,     DT_Number,            "VCM").Table("ACLines"),
    PGNField(4,  " waveform",       Enum,   3,  Enum8,        kEnum,     DT_Number,            "VCM").Table("Waveforms"),
    PGNField(5,  "reserved",        UInt,   3,  UInt8,        kReserved, DT_Undefined,         "V--"),
    PGNField(6,  " voltage",        Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.01),
    PGNField(7,  " current",        Double, 16, DoubleUInt16, kScaled,   DT_ElectricCurrent,   "V--").Res(0.1),
    PGNField(8,  " frequency",      Double, 16, DoubleUInt16, kScaled,   DT_Frequency,         "V--").Res(0.01),
    PGNField(9,  " braker size",    Double, 16, DoubleUInt16, kScaled,   DT_ElectricCurrent,   "V--").Res(0.1),
    PGNField(10, " real power",     Double, 32, DoubleUInt32, kScaled,   DT_ElectricPower,     "V--"),
    PGNField(11, " reactive power", Double, 32, DoubleUInt32, kScaled,   DT_EReactivePower,    "V--"),
    PGNField(12, " power factor",   Double, 8,  DoubleInt8,   kScaled,   DT_Number,            "V--").Res(0.01).Signed(),
};

constexpr TPGNFieldRow Fields127509[] = {
    PGNField(1, "Instance",        UInt, 8, UInt8, kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(2, "AC instance",     UInt, 8, UInt8, kNumber,   DT_Number,    "-CM"),
    PGNField(3, "DC instance",     UInt, 8, UInt8, kNumber,   DT_Number,    "-CM").Id(),
    PGNField(4, "operating state", Enum, 4, Enum8, kEnum,     DT_Number,    "VC-").Table("InverterOperatingStates"),
    PGNField(5, "enable/disable",  Enum, 2, Enum8, kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(6, "reserved",        UInt, 2, UInt8, kReserved, DT_Undefined, "---"),
};

constexpr TPGNFieldRow Fields127510[] = {
    PGNField(1,  "Instance",                         UInt,   8,  UInt8,        kInstance, DT_Number,     "-CM").Id().Friendly("@"),
    PGNField(2,  "battery instance",                 UInt,   8,  UInt8,        kNumber,   DT_Number,     "-CM").Id(),
    PGNField(3,  "charger enable/disable",           UInt,   2,  UInt8,        kNumber,   DT_OnOff,      "V--"),
    PGNField(4,  "reserved",                         UInt,   6,  UInt8,        kReserved, DT_Undefined,  "---"),
    PGNField(5,  "charge current limit",             Double, 8,  DoubleUInt8,  kScaled,   DT_Percentage, "V--"),
    PGNField(6,  "charging algorithm",               Enum,   4,  Enum8,        kEnum,     DT_Number,     "VC-").Table("ChargingAlgorithms"),
    PGNField(7,  "charge mode",                      Enum,   4,  Enum8,        kEnum,     DT_Number,     "VC-").Table("ChargeModes"),
    PGNField(8,  "estimated battery temperature",    Enum,   4,  Enum8,        kEnum,     DT_Number,     "VC-").Table("BatteryTemperatures"),
    PGNField(9,  "equalize one time enable/disable", UInt,   2,  UInt8,        kNumber,   DT_OnOff,      "V--"),
    PGNField(10, "over charge enable/disable",       UInt,   2,  UInt8,        kNumber,   DT_OnOff,      "V--"),
    PGNField(11, "equalize time",                    Double, 16, DoubleUInt16, kScaled,   DT_Time,       "V--").Res(60.0),
};

constexpr TPGNFieldRow Fields127513[] = {
    PGNField(1,  "Instance",                 UInt,         8,  UInt8,        kInstance, DT_Number,           "-CM").Id().Friendly("@"),
    PGNField(2,  "type",                     Enum,         4,  Enum8,        kEnum,     DT_Number,           "VC-").Table("BatteryTypes"),
    PGNField(3,  "supports equalization",    Enum,         2,  Enum8,        kEnum,     DT_Number,           "VC-").Table("YesNoValues"),
    PGNField(4,  "reserved",                 UInt,         2,  UInt8,        kReserved, DT_Undefined,        "---"),
    PGNField(5,  "nominal voltage",          Enum,         4,  Enum8,        kEnum,     DT_Number,           "VC-").Table("NominalVoltages"),
    PGNField(6,  "chemistry",                Enum,         4,  Enum8,        kEnum,     DT_Number,           "VC-").Table("BatteryChemistries"),
    PGNField(7,  "capacity",                 Double,       16, DoubleUInt16, kScaled,   DT_ElectricCapacity, "V--").Res(3600.0),
    PGNField(8,  "temperature coefficient",  Double,       8,  DoubleInt8,   kScaled,   DT_Percentage,       "V--").Signed(),
    PGNField(9,  "peukert exponent",         DoubleOffset, 8,  DoubleUInt8,  kScaled,   DT_Number,           "V--").Res(0.002).Offset(1.0),
    PGNField(10, "charge efficiency factor", Double,       8,  DoubleInt8,   kScaled,   DT_Percentage,       "V--").Signed(),
};

constexpr TPGNFieldRow Fields127750[] = {
    PGNField(1, "SID",                  UInt, 8,  UInt8,  kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "Instance",             UInt, 8,  UInt8,  kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(3, "operating state",      Enum, 8,  Enum8,  kEnum,     DT_Number,    "VC-").Table("ChargerOperatingStates"),
    PGNField(4, "temperature state",    Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("ConverterTemperatureStates"),
    PGNField(5, "overload state",       Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("OverloadStates"),
    PGNField(6, "low DC voltage state", Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("LowDCVoltageStates"),
    PGNField(7, "ripple state",         Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("RippleStates"),
    PGNField(8, "reserved",             UInt, 32, UInt32, kReserved, DT_Undefined, "---"),
};

constexpr TPGNFieldRow Fields127751[] = {
    PGNField(1, "SID",        UInt,   8,  UInt8,        kSID,      DT_Number,            "---").Friendly("@"),
    PGNField(2, "Instance",   UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(3, "DC voltage", Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.1),
    PGNField(4, "DC current", Double, 24, DoubleInt24,  kScaled,   DT_ElectricCurrent,   "V--").Res(0.01).Signed(),
    PGNField(5, "reserved",   UInt,   8,  UInt8,        kReserved, DT_Undefined,         "---"),
};

constexpr TPGNTableEntry kElectricalPGNTable[] = {
    Def(PGNRow(65001, "bus phase C basic AC quantities", 3, 100, 8, Fields65001)),
    CopyOfPrevious(65002, "bus phase B basic AC quantities"),
    CopyOfPrevious(65003, "bus phase A basic AC quantities"),
    CopyOfPrevious(65004, "average basic AC quantities"),
    Def(PGNRow(65005, "utility total AC energy", 3, 100, 8, Fields65005)),
    CopyOfPrevious(65018, "generator total AC energy"),
    Def(PGNRow(65006, "utility phase C AC reactive power", 3, 100, 8, Fields65006)),
    CopyOfPrevious(65009, "utility phase B AC reactive power"),
    CopyOfPrevious(65012, "utility phase A AC reactive power"),
    CopyOfPrevious(65015, "utility total AC reactive power"),
    CopyOfPrevious(65019, "generator phase C AC reactive power"),
    CopyOfPrevious(65022, "generator phase B AC reactive power"),
    CopyOfPrevious(65025, "generator phase A AC reactive power"),
    CopyOfPrevious(65028, "generator total AC reactive power"),
    Def(PGNRow(65007, "utility phase C AC power", 3, 100, 8, Fields65007)),
    CopyOfPrevious(65010, "utility phase B AC power"),
    CopyOfPrevious(65013, "utility phase A AC power"),
    CopyOfPrevious(65016, "utility total AC power"),
    CopyOfPrevious(65020, "generator phase C AC power"),
    CopyOfPrevious(65023, "generator phase B AC power"),
    CopyOfPrevious(65026, "generator phase A AC power"),
    CopyOfPrevious(65029, "generator total AC power"),
    Def(PGNRow(65008, "utility phase C basic AC quantities", 3, 100, 8, Fields65008)),
    CopyOfPrevious(65011, "utility phase B basic AC quantities"),
    CopyOfPrevious(65014, "utility phase A basic AC quantities"),
    CopyOfPrevious(65017, "utility avarage basic AC quantities"),
    CopyOfPrevious(65021, "generator phase C basic AC quantities"),
    CopyOfPrevious(65024, "generator phase B basic AC quantities"),
    CopyOfPrevious(65027, "generator phase A basic AC quantities"),
    CopyOfPrevious(65030, "generator avarage basic AC quantities"),
    Def(PGNRow(127496, "trip fuel consumption, vessel", 5, 1000, 14, Fields127496)),
    Def(PGNRow(127497, "engine trip fuel consumption", 5, 1000, 9, Fields127497).Friendly("engine %ID1Num% trip fuel consumption").DefFieldFriendly("engine %ID1Num% %Name%")),
    Def(PGNRow(127498, "engine parameters, static", 5, kNoPeriod, 14, Fields127498)),
    Def(PGNRow(127504, "AC output status (DEPRECATED)", 6, 1500, 11, Fields127504).Friendly("%ID1% AC output status (DEPRECATED)").DefFieldFriendly("%ID1% %Name%").Group(2, 3)),
    Def(PGNRow(127509, "inverter status (DEPRECATED)", 6, 1500, 6, Fields127509).Friendly("inverter %ID1% status (DEPRECATED)").DefFieldFriendly("battery %ID2% charger %ID1% %Name%")),
    Def(PGNRow(127510, "charger configuration status ", 6, kNoPeriod, 8, Fields127510).Friendly("battery %ID2% charger %ID1% status").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(127513, "battery configuration status", 6, kNoPeriod, 8, Fields127513).Friendly("battery %ID1%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(127750, "converter status", 5, 1500, 8, Fields127750).Friendly("converter %ID1% status").DefFieldFriendly("converter %ID1% %Name%")),
    Def(PGNRow(127751, "DC voltage/current", 6, 1500, 8, Fields127751).Friendly("DC %ID1% voltage/current").DefFieldFriendly("DC %ID1%, %Name%")),
};

// clang-format on

}  // namespace

std::span<const TPGNTableEntry> ElectricalPGNTable() {
  return kElectricalPGNTable;
}

}  // namespace tidewell
