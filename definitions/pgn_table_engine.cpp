// Compiled-in PGN table rows: engine, switch banks, tanks, batteries, AC phases, thrusters, windlass, environment.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

constexpr TPGNFieldRow Fields127488[] = {
    PGNField(1, "Instance",       UInt,   8,  UInt8,        kInstance, DT_Number,   "-CM").Id().Friendly("@"),
    PGNField(2, "speed",          Double, 16, DoubleUInt16, kScaled,   DT_RPM,      "V--").Res(0.004166666666666667),
    PGNField(3, "boost Pressure", Double, 16, DoubleUInt16, kScaled,   DT_Pressure, "V--").Res(100.0),
    PGNField(4, "tilt/trim",      Int,    8,  Int8,         kNumber,   DT_Number,   "V--").Signed(),
};

constexpr TPGNFieldRow Fields127489[] = {
    PGNField(1,  "Instance",            UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(2,  "oil pressure",        Double, 16, DoubleUInt16, kScaled,   DT_Pressure,          "V--").Res(100.0),
    PGNField(3,  "oil temperature",     Double, 16, DoubleUInt16, kScaled,   DT_Temperature,       "V--").Res(0.1),
    PGNField(4,  "temperature",         Double, 16, DoubleUInt16, kScaled,   DT_Temperature,       "V--").Res(0.01),
    PGNField(5,  "altenator potential", Double, 16, DoubleInt16,  kScaled,   DT_ElectricPotential, "V--").Res(0.01).Signed(),
    PGNField(6,  "fuel rate",           Double, 16, DoubleInt16,  kScaled,   DT_FlowRate,          "V--").Res(2.7777777777777777e-08).Signed(),
    PGNField(7,  "total hours",         Double, 32, DoubleUInt32, kScaled,   DT_Time,              "V--"),
    PGNField(8,  "coolant pressure",    Double, 16, DoubleUInt16, kScaled,   DT_Pressure,          "V--").Res(100.0),
    PGNField(9,  "fuel pressure",       Double, 16, DoubleUInt16, kScaled,   DT_Pressure,          "V--").Res(1000.0),
    PGNField(10, "reserved",            UInt,   8,  UInt8,        kReserved, DT_Undefined,         "---"),
    PGNField(11, "status 1",            UInt,   16, UInt16,       kBits,     DT_OnOff,             "V--").Table("EngineStatus1Bits"),
    PGNField(12, "status 2",            UInt,   16, UInt16,       kBits,     DT_OnOff,             "V--").Table("EngineStatus2Bits"),
    PGNField(13, "load",                Double, 8,  DoubleInt8,   kScaled,   DT_Percentage,        "V--").Signed(),
    PGNField(14, "torque",              Double, 8,  DoubleInt8,   kScaled,   DT_Percentage,        "V--").Signed(),
};

constexpr TPGNFieldRow Fields127493[] = {
    PGNField(1, "Instance",        UInt,   8,  UInt8,        kInstance, DT_Number,      "-CM").Id().Friendly("@"),
    PGNField(2, "gear position",   Enum,   2,  Enum8,        kEnum,     DT_Number,      "V--").Table("GearPositions"),
    PGNField(3, "reserved",        UInt,   6,  UInt8,        kReserved, DT_Undefined,   "---"),
    PGNField(4, "oil pressure",    Double, 16, DoubleUInt16, kScaled,   DT_Pressure,    "V--").Res(100.0),
    PGNField(5, "oil temperature", Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "V--").Res(0.1),
    PGNField(6, "status",          UInt,   8,  UInt8,        kBits,     DT_OnOff,       "V--").Table("TransmissionStatusBits"),
    PGNField(7, "reserved",        UInt,   8,  UInt8,        kReserved, DT_Undefined,   "---"),
};

constexpr TPGNFieldRow Fields127501[] = {
    PGNField(1,  "Instance",  UInt, 8, UInt8, kInstance, DT_Number, "-CM").Id().Friendly("@"),
    PGNField(2,  "switch  1", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(3,  "switch  2", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(4,  "switch  3", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(5,  "switch  4", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(6,  "switch  5", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(7,  "switch  6", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(8,  "switch  7", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(9,  "switch  8", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(10, "switch  9", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(11, "switch 10", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(12, "switch 11", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(13, "switch 12", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(14, "switch 13", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(15, "switch 14", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(16, "switch 15", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(17, "switch 16", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(18, "switch 17", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(19, "switch 18", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(20, "switch 19", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(21, "switch 20", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(22, "switch 21", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(23, "switch 22", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(24, "switch 23", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(25, "switch 24", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(26, "switch 25", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(27, "switch 26", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(28, "switch 27", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
    PGNField(29, "switch 28", UInt, 2, UInt8, kNumber,   DT_OnOff,  "V--"),
};

constexpr TPGNFieldRow Fields127503[] = {
    PGNField(1,  "Instance",        UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(2,  "number of lines", UInt,   8,  UInt8,        kNumber,   DT_Number,            "VCM").Friendly("AC input %ID1Num% number of lines"),
    PGNField(3,  "line",            Enum,   2,  Enum8,        kEnum,     DT_Number,            "VCM").Table("ACLines").Friendly("AC input %ID1Num% %Field:3%"),
    PGNField(4,  " acceptability",  Enum,   2,  Enum8,        kEnum,     DT_Number,            "VCM").Table("ACAcceptabilities"),
    PGNField(5,  "reserved",        UInt,   4,  UInt8,        kReserved, DT_Undefined,         "V--"),
    PGNField(6,  " voltage",        Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.01),
    PGNField(7,  " current",        Double, 16, DoubleUInt16, kScaled,   DT_ElectricCurrent,   "V--").Res(0.1),
    PGNField(8,  " frequency",      Double, 16, DoubleUInt16, kScaled,   DT_Frequency,         "V--").Res(0.01),
    PGNField(9,  " braker size",    Double, 16, DoubleUInt16, kScaled,   DT_ElectricCurrent,   "V--").Res(0.1),
    PGNField(10, " real power",     Double, 32, DoubleUInt32, kScaled,   DT_ElectricPower,     "V--"),
    PGNField(11, " reactive power", Double, 32, DoubleUInt32, kScaled,   DT_EReactivePower,    "V--"),
    PGNField(12, " power factor",   Double, 8,  DoubleInt8,   kScaled,   DT_Number,            "V--").Res(0.01).Signed(),
};

constexpr TPGNFieldRow Fields127505[] = {
    PGNField(1, "Instance",       UInt,   4,  UInt8,        kInstance, DT_Number,       "-CM").Id().Friendly("@"),
    PGNField(2, "fluid type",     Enum,   4,  Enum8,        kEnum,     DT_Number,       "-CM").Id().Table("FluidTypes"),
    PGNField(3, "level",          Double, 16, DoubleUInt16, kScaled,   DT_TankCapacity, "V-M").Res(0.004).Raw(DT_Percentage).Friendly("%ID2% level on tank %ID1%"),
    PGNField(4, "total capacity", Double, 32, DoubleUInt32, kScaled,   DT_TankCapacity, "VC-").Res(0.0001).Friendly("%ID2% tank %ID1% capacity"),
    PGNField(5, "reserved",       UInt,   8,  UInt8,        kReserved, DT_Undefined,    "V--"),
};

constexpr TPGNFieldRow Fields127506[] = {
    PGNField(1, "SID",             UInt,   8,  UInt8,        kSID,      DT_Number,            "---").Friendly("@"),
    PGNField(2, "Instance",        UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(3, "DC source",       Enum,   8,  Enum8,        kEnum,     DT_Number,            "-CM").Id().Table("DCSourceTypes"),
    PGNField(4, "state of charge", Double, 8,  DoubleUInt8,  kScaled,   DT_Percentage,        "V--"),
    PGNField(5, "state of health", Double, 8,  DoubleUInt8,  kScaled,   DT_Percentage,        "V--"),
    PGNField(6, "time remaining",  Double, 16, DoubleUInt16, kScaled,   DT_Time,              "V--").Res(60.0),
    PGNField(7, "ripple voltage",  Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.001),
    PGNField(8, "capacity",        Double, 16, DoubleUInt16, kScaled,   DT_ElectricCapacity,  "V--").Res(3600.0),
};

constexpr TPGNFieldRow Fields127507[] = {
    PGNField(1, "Instance",                    UInt,   8,  UInt8,        kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(2, "battery instance",            UInt,   8,  UInt8,        kNumber,   DT_Number,    "-CM").Id(),
    PGNField(3, "operating state",             Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("ChargerOperatingStates"),
    PGNField(4, "charge mode",                 Enum,   4,  Enum8,        kEnum,     DT_Number,    "VC-").Table("ChargeModes"),
    PGNField(5, "enabled",                     UInt,   2,  UInt8,        kNumber,   DT_OnOff,     "V--"),
    PGNField(6, "equalization pending",        UInt,   2,  UInt8,        kNumber,   DT_OnOff,     "V--"),
    PGNField(7, "reserved",                    UInt,   4,  UInt8,        kReserved, DT_Undefined, "V--"),
    PGNField(8, "equalization time remaining", Double, 16, DoubleUInt16, kScaled,   DT_Time,      "V--").Res(60.0),
};

constexpr TPGNFieldRow Fields127508[] = {
    PGNField(1, "Instance",    UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(2, "voltage",     Double, 16, DoubleInt16,  kScaled,   DT_ElectricPotential, "V-M").Res(0.01).Signed(),
    PGNField(3, "current",     Double, 16, DoubleInt16,  kScaled,   DT_ElectricCurrent,   "V--").Res(0.1).Signed(),
    PGNField(4, "temperature", Double, 16, DoubleUInt16, kScaled,   DT_Temperature,       "V--").Res(0.01),
    PGNField(5, "SID",         UInt,   8,  UInt8,        kSID,      DT_Number,            "---"),
};

constexpr TPGNFieldRow Fields127744[] = {
    PGNField(1, "SID",         UInt,   8,  UInt8,        kSID,      DT_Number,          "---").Friendly("@"),
    PGNField(2, "Instance",    UInt,   8,  UInt8,        kInstance, DT_Number,          "-CM").Id().Friendly("@"),
    PGNField(3, "RMS current", Double, 16, DoubleUInt16, kScaled,   DT_ElectricCurrent, "V--").Res(0.1),
    PGNField(4, "power",       Double, 32, DoubleInt32,  kScaled,   DT_ElectricPower,   "V--").Signed(),
};

constexpr TPGNFieldRow Fields127747[] = {
    PGNField(1, "SID",                     UInt,   8,  UInt8,        kSID,      DT_Number,            "---").Friendly("@"),
    PGNField(2, "Instance",                UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(3, "voltage line to neutral", Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.1),
    PGNField(4, "voltage line to line",    Double, 16, DoubleUInt16, kScaled,   DT_ElectricPotential, "V--").Res(0.1),
    PGNField(5, "frequency",               Double, 16, DoubleUInt16, kScaled,   DT_Frequency,         "V--").Res(0.1),
};

constexpr TPGNFieldRow Fields128006[] = {
    PGNField(1, "SID",               UInt,   8,  UInt8,       kSID,      DT_Number,     "---").Friendly("@"),
    PGNField(2, "Instance",          UInt,   8,  UInt8,       kInstance, DT_Number,     "-CM").Id().Friendly("@"),
    PGNField(3, "direction control", Enum,   4,  Enum8,       kEnum,     DT_Number,     "-C-").Table("ThrusterDirectionControls"),
    PGNField(4, "power enable",      Enum,   2,  Enum8,       kEnum,     DT_Number,     "-C-").Table("YesNoValues"),
    PGNField(5, "retract control",   Enum,   2,  Enum8,       kEnum,     DT_Number,     "-C-").Table("ThrusterRetractControls"),
    PGNField(6, "speed control",     Double, 8,  DoubleUInt8, kScaled,   DT_Percentage, "V--").Res(0.5),
    PGNField(7, "control events",    UInt,   8,  UInt8,       kBits,     DT_OnOff,      "V--").Table("ThrusterControlEvents"),
    PGNField(8, "command timeout",   Double, 8,  DoubleUInt8, kScaled,   DT_Time,       "V--").Res(0.005),
    PGNField(9, "azimuth control",   Double, 16, DoubleInt16, kScaled,   DT_Angle,      "VC-").Res(0.0001).Signed(),
};

constexpr TPGNFieldRow Fields128007[] = {
    PGNField(1, "Instance",                UInt,   8,  UInt8,        kInstance, DT_Number,        "-CM").Id().Friendly("@"),
    PGNField(2, "motor power type",        Enum,   4,  Enum8,        kEnum,     DT_Number,        "-C-").Table("MotorPowerTypes"),
    PGNField(3, "reserved",                UInt,   4,  UInt8,        kReserved, DT_Undefined,     "---"),
    PGNField(4, "motor power rating",      Double, 16, DoubleUInt16, kScaled,   DT_ElectricPower, "V--"),
    PGNField(5, "max. motor temp. rating", Double, 16, DoubleUInt16, kScaled,   DT_Temperature,   "V--").Res(0.01),
    PGNField(6, "max. RPM",                Double, 16, DoubleUInt16, kScaled,   DT_RPM,           "V--").Res(0.004166666666666667),
};

constexpr TPGNFieldRow Fields128008[] = {
    PGNField(1, "SID",                  UInt,   8,  UInt8,        kSID,      DT_Number,          "---").Friendly("@"),
    PGNField(2, "Instance",             UInt,   8,  UInt8,        kInstance, DT_Number,          "-CM").Id().Friendly("@"),
    PGNField(3, "power events",         UInt,   8,  UInt8,        kBits,     DT_OnOff,           "V--").Table("ThrusterMotorEvents"),
    PGNField(4, "motor current",        Double, 8,  DoubleUInt8,  kScaled,   DT_ElectricCurrent, "V--"),
    PGNField(5, "motor temperature",    Double, 16, DoubleUInt16, kScaled,   DT_Temperature,     "V--").Res(0.01),
    PGNField(6, "total motor run time", Double, 16, DoubleUInt16, kScaled,   DT_Time,            "V--").Res(60.0),
};

constexpr TPGNFieldRow Fields128776[] = {
    PGNField(1,  "SID",                    UInt,   8, UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2,  "Instance",               UInt,   8, UInt8,       kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(3,  "direction control",      Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("WindlassDirectionControls"),
    PGNField(4,  "anchor docking control", Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(5,  "speed control type",     Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("SpeedControlTypes"),
    PGNField(6,  "reserved",               UInt,   2, UInt8,       kReserved, DT_Undefined, "---"),
    PGNField(7,  "speed control",          UInt,   8, UInt8,       kNumber,   DT_Number,    "V--"),
    PGNField(8,  "power enable",           Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(9,  "mechanical lock",        Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(10, "deck and anchor wash",   Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(11, "anchor light",           Enum,   2, Enum8,       kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(12, "command timeout",        Double, 8, DoubleUInt8, kScaled,   DT_Time,      "VC-").Res(0.005),
    PGNField(13, "control events",         UInt,   4, Enum8,       kBits,     DT_OnOff,     "VC-").Table("WindlassControlEvents"),
    PGNField(14, "reserved",               UInt,   4, UInt8,       kReserved, DT_Undefined, "---"),
};

constexpr TPGNFieldRow Fields128777[] = {
    PGNField(1, "SID",            UInt,   8,  UInt8,        kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "Instance",       UInt,   8,  UInt8,        kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(3, "motion status",  Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("WindlassMotionStatuses"),
    PGNField(4, "rode type",      Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("RodeTypes"),
    PGNField(5, "reserved",       UInt,   4,  UInt8,        kReserved, DT_Undefined, "---"),
    // Rode paid out and line speed are unsigned counts, as windlasses and other decoders read them: all ones
    // is "no reading" (not -0.1 m), and the range the flag gives (up to 6553.2 m) is one the codec carries.
    PGNField(6, "count",          Double, 16, DoubleUInt16, kScaled,   DT_Depth,     "VC-").Res(0.1),
    PGNField(7, "speed",          Double, 16, DoubleUInt16, kScaled,   DT_WindSpeed, "VC-").Res(0.01),
    PGNField(8, "docking status", Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("DockingStatuses"),
    PGNField(9, "events",         UInt,   6,  Enum8,        kBits,     DT_OnOff,     "V--").Table("WindlassOperatingEvents"),
};

constexpr TPGNFieldRow Fields128778[] = {
    PGNField(1, "SID",               UInt,   8,  UInt8,        kSID,      DT_Number,            "---").Friendly("@"),
    PGNField(2, "Instance",          UInt,   8,  UInt8,        kInstance, DT_Number,            "-CM").Id().Friendly("@"),
    PGNField(3, "monitoring events", UInt,   8,  Enum8,        kBits,     DT_OnOff,             "VC-").Table("WindlassMonitoringEvents"),
    PGNField(4, "control voltage",   Double, 8,  DoubleUInt8,  kScaled,   DT_ElectricPotential, "VC-").Res(0.2),
    PGNField(5, "motor current",     Double, 8,  DoubleUInt8,  kScaled,   DT_ElectricCurrent,   "VC-"),
    PGNField(6, "total motor time",  Double, 16, DoubleUInt16, kScaled,   DT_Time,              "V-M").Res(60.0),
    PGNField(7, "reserved",          UInt,   8,  UInt8,        kReserved, DT_Undefined,         "---"),
};

constexpr TPGNFieldRow Fields130310[] = {
    PGNField(1, "SID",                       UInt,   8,  UInt8,        kSID,      DT_Number,              "---").Friendly("@"),
    PGNField(2, "water temperature",         Double, 16, DoubleUInt16, kScaled,   DT_Temperature,         "V--").Res(0.01),
    PGNField(3, "outside ambient air temp,", Double, 16, DoubleUInt16, kScaled,   DT_Temperature,         "V--").Res(0.01),
    PGNField(4, "atmospheric pressure",      Double, 16, DoubleUInt16, kScaled,   DT_AtmosphericPressure, "V--").Res(100.0),
    PGNField(5, "reserved",                  UInt,   8,  UInt8,        kReserved, DT_Undefined,           "---"),
};

constexpr TPGNFieldRow Fields130311[] = {
    PGNField(1, "SID",                  UInt,   8,  UInt8,        kSID,    DT_Number,              "---").Friendly("@"),
    PGNField(2, "temperature source",   Enum,   6,  Enum8,        kEnum,   DT_Number,              "-C-").Id().Table("EnvironmentalTemperatureSources"),
    PGNField(3, "humidity source",      Enum,   2,  Enum8,        kEnum,   DT_Number,              "-C-").Table("HumiditySources"),
    PGNField(4, "temperature",          Double, 16, DoubleUInt16, kScaled, DT_Temperature,         "V--").Res(0.01).Friendly("%ID1% %Name%"),
    PGNField(5, "humidity",             Double, 16, DoubleInt16,  kScaled, DT_Humidity,            "V--").Res(0.004).Signed(),
    PGNField(6, "atmospheric pressure", Double, 16, DoubleUInt16, kScaled, DT_AtmosphericPressure, "V--").Res(100.0),
};

constexpr TPGNFieldRow Fields130312[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2, "Instance", UInt,   8,  UInt8,        kInstance, DT_Number,      "-CM").Id().Friendly("@"),
    PGNField(3, "source",   Enum,   8,  Enum8,        kEnum,     DT_Number,      "-CM").Id().Table("TemperatureSources").Friendly("%PGNFriendlyName% %Name%"),
    PGNField(4, "actual",   Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "V-M").Res(0.01),
    PGNField(5, "target",   Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "VC-").Res(0.01).Friendly("%PGNFriendlyName% %Name%"),
    PGNField(6, "reserved", UInt,   8,  UInt8,        kReserved, DT_Undefined,   "---"),
};

constexpr TPGNFieldRow Fields130313[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "Instance", UInt,   8,  UInt8,       kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(3, "source",   UInt,   8,  Enum8,       kEnum,     DT_Number,    "-CM").Id().Table("HumiditySources").Friendly("%PGNFriendlyName% %Name%"),
    PGNField(4, "actual",   Double, 16, DoubleInt16, kScaled,   DT_Humidity,  "V-M").Res(0.004).Signed(),
    PGNField(5, "target",   Double, 16, DoubleInt16, kScaled,   DT_Humidity,  "VC-").Res(0.004).Signed().Friendly("%PGNFriendlyName% %Name%"),
    PGNField(6, "reserved", UInt,   8,  UInt8,       kReserved, DT_Undefined, "---"),
};

constexpr TPGNFieldRow Fields130314[] = {
    PGNField(1, "SID",             UInt,   8,  UInt8,       kSID,      DT_Number,    "---").Friendly("@"),
    PGNField(2, "Instance",        UInt,   8,  UInt8,       kInstance, DT_Number,    "-CM").Id().Friendly("@"),
    PGNField(3, "pressure source", Enum,   8,  Enum8,       kEnum,     DT_Undefined, "-CM").Id().Table("PressureSources"),
    PGNField(4, "actual",          Double, 32, DoubleInt32, kScaled,   DT_Pressure,  "V-M").Res(0.1).Signed(),
};

constexpr TPGNFieldRow Fields130316[] = {
    PGNField(1, "SID",      UInt,   8,  UInt8,        kSID,      DT_Number,      "---").Friendly("@"),
    PGNField(2, "Instance", UInt,   8,  UInt8,        kInstance, DT_Number,      "-CM").Id().Friendly("@"),
    PGNField(3, "source",   Enum,   8,  Enum8,        kEnum,     DT_Number,      "-CM").Id().Table("TemperatureSources"),
    PGNField(4, "actual",   Double, 24, DoubleUInt24, kScaled,   DT_Temperature, "V-M").Res(0.001),
    PGNField(5, "target",   Double, 16, DoubleUInt16, kScaled,   DT_Temperature, "VC-").Res(0.1).Friendly("%PGNFriendlyName% %Name%"),
};

constexpr TPGNTableEntry kEnginePGNTable[] = {
    Def(PGNRow(127488, "engine rapid parameters (RPM etc.)", 2, 100, 8, Fields127488).Friendly("engine %ID1Num% RPM/Boost/Trip/Tilt").DefFieldFriendly("engine %ID1Num% %Name%")),
    Def(PGNRow(127489, "engine dynamic parameters", 2, 500, 26, Fields127489).Friendly("engine %ID1Num% dynamic parameters").DefFieldFriendly("engine %ID1Num% %Name%")),
    Def(PGNRow(127493, "transmission parameters", 2, 100, 8, Fields127493).Friendly("transmission %ID1Num% parameters").DefFieldFriendly("transmission %ID1Num% %Name%")),
    Def(PGNRow(127501, "binary status report", 3, 2500, 8, Fields127501).Friendly("binary bank %ID1% status").DefFieldFriendly("binary bank %ID1% %Name% status")),
    Def(PGNRow(127502, "switch bank control", 3, kNoPeriod, 8, Fields127501).Friendly("switch bank %ID1% control").DefFieldFriendly("switch bank %ID1% %Name% control")),
    Def(PGNRow(127503, "AC input status (DEPRECATED)", 6, 1500, 8, Fields127503).Friendly("AC input %ID1Num% status (DEPRECATED)").DefFieldFriendly("AC input %ID1Num% %Field:3% %Name%").Group(2, 3)),
    Def(PGNRow(127505, "fluid Level", 6, 2500, 8, Fields127505).Friendly("%ID2% tank %ID1%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(127506, "DC detailed status", 6, 1500, 11, Fields127506).Friendly("%ID2% %ID1% DC detailed status").DefFieldFriendly("%ID2% %ID1% %Name%")),
    Def(PGNRow(127507, "charger status (DEPRECATED)", 6, 1500, 6, Fields127507).Friendly("battery %ID2% charger %ID1% status (DEPRECATED)").DefFieldFriendly("battery %ID2% charger %ID1% %Name%")),
    Def(PGNRow(127508, "battery status", 6, 1500, 8, Fields127508).Friendly("battery %ID1%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(127744, "AC phase A power/current", 6, 1500, 8, Fields127744).Friendly("AC %ID1% phase A power/current").DefFieldFriendly("AC %ID1% phase A %Name%")),
    Def(PGNRow(127745, "AC phase B power/current", 6, 1500, 8, Fields127744).Friendly("AC %ID1% phase B power/current").DefFieldFriendly("AC %ID1% phase B %Name%")),
    Def(PGNRow(127746, "AC phase C power/current", 6, 1500, 8, Fields127744).Friendly("AC %ID1% phase C power/current").DefFieldFriendly("AC %ID1% phase C %Name%")),
    Def(PGNRow(127747, "AC phase A voltage/frequency", 6, 1500, 8, Fields127747).Friendly("AC %ID1% phase A voltage/frequency").DefFieldFriendly("AC %ID1% phase A %Name%")),
    Def(PGNRow(127748, "AC phase B voltage/frequency", 6, 1500, 8, Fields127747).Friendly("AC %ID1% phase B voltage/frequency").DefFieldFriendly("AC %ID1% phase B %Name%")),
    Def(PGNRow(127749, "AC phase C voltage/frequency", 6, 1500, 8, Fields127747).Friendly("AC %ID1% phase C voltage/frequency").DefFieldFriendly("AC %ID1% phase C %Name%")),
    Def(PGNRow(128006, "thruster control status", 2, 5000, 8, Fields128006).Friendly("thruster %ID1Num% control status").DefFieldFriendly("thruster %ID1Num% %Name%")),
    Def(PGNRow(128007, "thruster information", 7, kNoPeriod, 8, Fields128007).Friendly("thruster %ID1Num% information").DefFieldFriendly("thruster %ID1Num% %Name%")),
    Def(PGNRow(128008, "thruster power status", 2, 5000, 8, Fields128008).Friendly("thruster %ID1Num% power status").DefFieldFriendly("thruster %ID1Num% %Name%")),
    Def(PGNRow(128776, "windlass control status", 4, 5000, 8, Fields128776).Friendly("windlass %ID1Num%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(128777, "windlass operating status", 4, 5000, 8, Fields128777).Friendly("windlass %ID1Num%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(128778, "windlass monitoring status", 4, 5000, 8, Fields128778).Friendly("windlass %ID1Num%").DefFieldFriendly("%PGNFriendlyName% %Name%")),
    Def(PGNRow(130310, "environmental parameters (DEPRECATED)", 5, 500, 8, Fields130310).Friendly("environmental parameters (DEPRECATED)").DefFieldFriendly("%Name%")),
    Def(PGNRow(130311, "environmental parameters (DEPRECATED)", 5, 500, 8, Fields130311).Friendly("environmental parameters (DEPRECATED)").DefFieldFriendly("%Name%")),
    Def(PGNRow(130312, "temperature (DEPRECATED)", 5, 2000, 8, Fields130312).Friendly("%ID2% (%ID1Num%) temperature (DEPRECATED)").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(130313, "humidity", 5, 2000, 8, Fields130313).Friendly("%ID2% (%ID1Num%) humidity").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(130314, "actual pressure", 5, 2000, 8, Fields130314).Friendly("%ID2% (%ID1Num%) actual pressure").DefFieldFriendly("%Name% %PGNFriendlyName%")),
    Def(PGNRow(130316, "temperature", 5, 2000, 8, Fields130316).Friendly("%ID2% (%ID1Num%) temperature").DefFieldFriendly("%Name% %PGNFriendlyName%")),
};

// clang-format on

}  // namespace

std::span<const TPGNTableEntry> EnginePGNTable() {
  return kEnginePGNTable;
}

}  // namespace tidewell
