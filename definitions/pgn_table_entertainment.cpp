// Compiled-in PGN table rows: entertainment systems.

#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

using enum TN2kFieldClass;
using enum TN2kCodec;
using namespace pgn_columns;

// clang-format off

// The fields take 26 bytes; the nominal length stays 24.
constexpr TPGNFieldRow Fields130569[] = {
    PGNField(1,  "zone number",             Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Id().Table("ZoneNumbers"),
    PGNField(2,  "audio/video source type", Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("AVSourceTypes"),
    PGNField(3,  "source number",           UInt,   8,  UInt8,        kNumber, DT_Number,     "V--"),
    PGNField(4,  "track ID",                UInt,   32, UInt32,       kNumber, DT_Number,     "V--"),
    PGNField(5,  "play status",             Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("PlayStatuses"),
    PGNField(6,  "elapsed track time",      Double, 16, DoubleUInt16, kScaled, DT_Time,       "V--"),
    PGNField(7,  "track time",              Double, 16, DoubleUInt16, kScaled, DT_Time,       "V--"),
    PGNField(8,  "repeat status",           Enum,   4,  Enum8,        kEnum,   DT_Number,     "VC-").Table("RepeatStatuses"),
    PGNField(9,  "shuffle status",          Enum,   4,  Enum8,        kEnum,   DT_Number,     "VC-").Table("ShuffleStatuses"),
    PGNField(10, "save favorite number",    UInt,   8,  UInt8,        kNumber, DT_Number,     "V--"),
    PGNField(11, "play favorite number",    UInt,   16, UInt16,       kNumber, DT_Number,     "V--"),
    PGNField(12, "thumbs up/thumbs down",   Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("ThumbsStates"),
    PGNField(13, "signal strength",         Double, 8,  DoubleUInt8,  kScaled, DT_Percentage, "V--"),
    PGNField(14, "radio frequency",         Double, 32, DoubleUInt32, kScaled, DT_Frequency,  "V--").Res(10.0),
    PGNField(15, "HD frequency multicast",  UInt,   8,  UInt8,        kNumber, DT_Number,     "V--"),
    PGNField(16, "delete favorite number",  UInt,   8,  UInt8,        kNumber, DT_Number,     "V--"),
    PGNField(17, "total number of tracks",  UInt,   16, UInt16,       kNumber, DT_Number,     "V--"),
};

// The offsets are fixed only as far as the name. The first four fields take 1 + 1 + 4 + 1 = 7
// bytes, which is the nominal length in the row below, and each string has width 0 because its
// size comes from the message. If the name takes 10 bytes, it fills bytes 7 to 16, the track
// number starts at byte 17 and the artist name at byte 29. A decoder therefore has to walk the
// fields in order and cannot jump to a later one by adding up the widths.
constexpr TPGNFieldRow Fields130570[] = {
    PGNField(1,  "audio/video source type",          Enum,   8,  Enum8,        kEnum,     DT_Number,    "VC-").Table("AVSourceTypes"),
    PGNField(2,  "source number",                    UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(3,  "file ID",                          UInt,   32, UInt32,       kNumber,   DT_Number,    "V--"),
    PGNField(4,  "library data type",                Enum,   8,  Enum8,        kEnum,     DT_Number,    "VC-").Table("LibraryDataTypes"),
    PGNField(5,  "name",                             Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
    PGNField(6,  "track number",                     UInt,   16, UInt16,       kNumber,   DT_Number,    "V--"),
    PGNField(7,  "station number",                   UInt,   16, UInt16,       kNumber,   DT_Number,    "V--"),
    PGNField(8,  "favorite number",                  UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(9,  "radio frequency",                  Double, 32, DoubleUInt32, kScaled,   DT_Frequency, "V--").Res(10.0),
    PGNField(10, "HD frequency",                     UInt,   8,  UInt8,        kNumber,   DT_Number,    "V--"),
    PGNField(11, "play queue zone number",           Enum,   8,  Enum8,        kEnum,     DT_Number,    "VC-").Table("ZoneNumbers"),
    PGNField(12, "in play queue",                    Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(13, "lock status of Sirius XM channel", Enum,   2,  Enum8,        kEnum,     DT_Number,    "VC-").Table("ChannelLockStatuses"),
    PGNField(14, "reserved",                         UInt,   4,  UInt8,        kReserved, DT_Undefined, "---"),
    PGNField(15, "artist name",                      Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
    PGNField(16, "album name",                       Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
    PGNField(17, "station name",                     Str,    0,  VarStr,       kVarText,  DT_Text,      "V--"),
};

// The first eight fields are a fixed header of 14 bytes, and the entries listed by the message
// start at field 9. The row below passes Group 7 and 9 first: field 7, the ID count, says how
// often the entries repeat, and field 9, the ID type, is where they begin. Both are field numbers
// counted from 1, so inserting or removing a field here means changing those arguments as well.
// The nominal length of 19 is the header plus one ID type and one ID, 14 + 1 + 4, and leaves the
// strings out.
constexpr TPGNFieldRow Fields130571[] = {
    PGNField(1,  "audio/video source type", Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("AVSourceTypes"),
    PGNField(2,  "source number",           UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(3,  "library group type",      Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("LibraryDataTypes"),
    PGNField(4,  "play queue zone number",  Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("ZoneNumbers"),
    PGNField(5,  "group ID",                UInt, 32, UInt32, kNumber,  DT_Number, "V--"),
    PGNField(6,  "ID offset",               UInt, 16, UInt16, kNumber,  DT_Number, "V--"),
    PGNField(7,  "ID count",                UInt, 16, UInt16, kNumber,  DT_Number, "V--"),
    PGNField(8,  "total ID count",          UInt, 16, UInt16, kNumber,  DT_Number, "V--"),
    PGNField(9,  "ID type",                 Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("LibraryIDTypes"),
    PGNField(10, "ID",                      UInt, 32, UInt32, kNumber,  DT_Number, "V--"),
    PGNField(11, "name",                    Str,  0,  VarStr, kVarText, DT_Text,   "V--"),
    PGNField(12, "artist",                  Str,  0,  VarStr, kVarText, DT_Text,   "V--"),
};

// The three pairs of group type and group name are written out as separate fields, not as a
// repeating group, since the message has no count field to drive one. Only the first pair starts
// at a fixed place: type 1 is byte 6 and name 1 starts at byte 7, the nominal length. If name 1
// takes 6 bytes, type 2 is byte 13 and name 2 starts at byte 14. The type fields share the value
// table LibraryDataTypes with 130570 and 130571, so a change to that table shows in all three
// messages.
constexpr TPGNFieldRow Fields130572[] = {
    PGNField(1, "audio/video source type", Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("AVSourceTypes"),
    PGNField(2, "source number",           UInt, 8,  UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(3, "group ID",                UInt, 32, UInt32, kNumber,  DT_Number, "V--"),
    PGNField(4, "library group type 1",    Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("LibraryDataTypes"),
    PGNField(5, "group name 1",            Str,  0,  VarStr, kVarText, DT_Text,   "V--"),
    PGNField(6, "library group type 2",    Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("LibraryDataTypes"),
    PGNField(7, "group name 2",            Str,  0,  VarStr, kVarText, DT_Text,   "V--"),
    PGNField(8, "library group type 3",    Enum, 8,  Enum8,  kEnum,    DT_Number, "VC-").Table("LibraryDataTypes"),
    PGNField(9, "group name 3",            Str,  0,  VarStr, kVarText, DT_Text,   "V--"),
};

// Bits 10 to 15 of the browsing methods are reserved and a field of their own.
constexpr TPGNFieldRow Fields130573[] = {
    PGNField(1,  "ID offset",                  UInt, 16, UInt16, kNumber,   DT_Number,    "V--"),
    PGNField(2,  "ID count",                   UInt, 16, UInt16, kNumber,   DT_Number,    "V--"),
    PGNField(3,  "total ID count",             UInt, 16, UInt16, kNumber,   DT_Number,    "V--"),
    PGNField(4,  "ID",                         UInt, 8,  UInt8,  kNumber,   DT_Number,    "V--"),
    PGNField(5,  "audio/video source type",    Enum, 8,  Enum8,  kEnum,     DT_Number,    "VC-").Table("AVSourceTypes"),
    PGNField(6,  "source number",              UInt, 8,  UInt8,  kNumber,   DT_Number,    "V--"),
    PGNField(7,  "name",                       Str,  0,  VarStr, kVarText,  DT_Text,      "V--"),
    PGNField(8,  "source capabilities",        UInt, 32, UInt32, kBits,     DT_OnOff,     "V--").Table("SourceCapabilities"),
    PGNField(9,  "supported browsing methods", UInt, 10, UInt16, kBits,     DT_OnOff,     "V--").Table("BrowsingMethods"),
    PGNField(10, "reserved",                   UInt, 6,  UInt8,  kReserved, DT_Undefined, "---"),
    PGNField(11, "thumbs supported",           Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(12, "source connected",           Enum, 2,  Enum8,  kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(13, "repeat supported",           UInt, 2,  UInt8,  kBits,     DT_OnOff,     "V--").Table("RepeatSupports"),
    PGNField(14, "shuffle supported",          UInt, 2,  UInt8,  kBits,     DT_OnOff,     "V--").Table("ShuffleSupports"),
};

// Three header bytes come first, then pairs of zone number and zone name. The row's Group(2, 4)
// takes the number of pairs from the zone count in field 2, not from the total in field 3, and
// starts the repetition at field 4. With a zone count of 2 and names that take 8 and 10 bytes, the
// first pair fills bytes 3 to 11 and the second bytes 12 to 22. The nominal length of 4 covers the
// header and one zone number, without a name.
constexpr TPGNFieldRow Fields130574[] = {
    PGNField(1, "first zone ID",    UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(2, "zone count",       UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(3, "total zone count", UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(4, "zone number",      Enum, 8, Enum8,  kEnum,    DT_Number, "VC-").Table("ZoneNumbers"),
    PGNField(5, "zone name",        Str,  0, VarStr, kVarText, DT_Text,   "V--"),
};

// Reserved bits over 32 are read as one NAME-sized field, as elsewhere in the table.
constexpr TPGNFieldRow Fields130579[] = {
    PGNField(1, "power",            Enum, 2,  Enum8, kEnum,     DT_Number,    "VC-").Table("YesNoValues"),
    PGNField(2, "default settings", Enum, 2,  Enum8, kEnum,     DT_Number,    "VC-").Table("DefaultSettingsCommands"),
    PGNField(3, "tuner regions",    Enum, 4,  Enum8, kEnum,     DT_Number,    "VC-").Table("TunerRegions"),
    PGNField(4, "max favorites",    UInt, 8,  UInt8, kNumber,   DT_Number,    "V--"),
    PGNField(5, "video format",     Enum, 4,  Enum8, kEnum,     DT_Number,    "VC-").Table("VideoFormats"),
    PGNField(6, "reserved",         NAME, 44, None,  kReserved, DT_Undefined, "---"),
};

// These four fields have the same widths, order and value tables as the first four of 130579, so a
// change to one of the two layouts should be checked against the other. The first three share one
// byte, filled from the low bits up: power in bits 0 and 1, default settings in bits 2 and 3,
// tuner regions in bits 4 to 7. A byte of 0x25 gives power 1, default settings 1 and tuner regions
// 2. Widening one of them would shift the others and push max favorites off its byte boundary.
constexpr TPGNFieldRow Fields130580[] = {
    PGNField(1, "power",            Enum, 2, Enum8, kEnum,   DT_Number, "VC-").Table("YesNoValues"),
    PGNField(2, "default settings", Enum, 2, Enum8, kEnum,   DT_Number, "VC-").Table("DefaultSettingsCommands"),
    PGNField(3, "tuner regions",    Enum, 4, Enum8, kEnum,   DT_Number, "VC-").Table("TunerRegions"),
    PGNField(4, "max favorites",    UInt, 8, UInt8, kNumber, DT_Number, "V--"),
};

// The deprecated zone configuration: the fields of 130586 without the channel.
constexpr TPGNFieldRow Fields130581[] = {
    PGNField(1,  "zone number",                Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Id().Table("ZoneNumbers"),
    PGNField(2,  "volume limit",               Double, 8,  DoubleUInt8,  kScaled, DT_Percentage, "V--"),
    PGNField(3,  "fade",                       Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(4,  "balance",                    Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(5,  "sub volume",                 Double, 8,  DoubleUInt8,  kScaled, DT_Percentage, "V--"),
    PGNField(6,  "EQ - treble",                Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(7,  "EQ - mid range",             Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(8,  "EQ - bass",                  Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(9,  "EQ preset type",             Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("EQPresetTypes"),
    PGNField(10, "audio filter setting",       Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("AudioFilterSettings"),
    PGNField(11, "high pass filter frequency", Double, 16, DoubleUInt16, kScaled, DT_Frequency,  "V--"),
    PGNField(12, "low pass filter frequency",  Double, 16, DoubleUInt16, kScaled, DT_Frequency,  "V--"),
};

// The zone volume in four bytes, channel last.
constexpr TPGNFieldRow Fields130582[] = {
    PGNField(1, "zone number",            Enum,   8, Enum8,       kEnum,     DT_Number,     "VC-").Id().Table("ZoneNumbers"),
    PGNField(2, "volume",                 Double, 8, DoubleUInt8, kScaled,   DT_Percentage, "V--"),
    PGNField(3, "zone volume - relative", Enum,   2, Enum8,       kEnum,     DT_Number,     "VC-").Table("VolumeChanges"),
    PGNField(4, "mute",                   Enum,   2, Enum8,       kEnum,     DT_Number,     "VC-").Table("YesNoValues"),
    PGNField(5, "reserved",               UInt,   4, UInt8,       kReserved, DT_Undefined,  "---"),
    PGNField(6, "zone channel",           Enum,   8, Enum8,       kEnum,     DT_Number,     "VC-").Table("ZoneChannels"),
};

// The layout has the same shape as 130574: three single-byte counters, then a repeated pair of one
// enumerated byte and one string. Here too Group(2, 4) repeats from field 4 as often as field 2
// says. The nominal length of 4 stops before the first name, so a message that carries a preset is
// longer than that. The type is looked up in EQPresetTypes, the same table as in 130581 and
// 130586, which keeps a preset's label alike in the list and in the zone configuration.
constexpr TPGNFieldRow Fields130583[] = {
    PGNField(1, "first preset",       UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(2, "preset count",       UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(3, "total preset count", UInt, 8, UInt8,  kNumber,  DT_Number, "V--"),
    PGNField(4, "EQ preset type",     Enum, 8, Enum8,  kEnum,    DT_Number, "VC-").Table("EQPresetTypes"),
    PGNField(5, "preset name",        Str,  0, VarStr, kVarText, DT_Text,   "V--"),
};

// A device record is fields 4 to 7, repeated by the address count in field 2. The string sits
// inside the record, so the place of the signal strength and of the following device depends on
// the length of the name. If the first name takes 12 bytes, the address is in bytes 3 to 8, the
// status in byte 9, the name in bytes 10 to 21, the signal strength in byte 22, and the next
// address starts at byte 23. The 48-bit address is too wide for UInt32, so it uses the NAME class
// with codec None, though it is a kNumber field and not a reserved one.
constexpr TPGNFieldRow Fields130584[] = {
    PGNField(1, "first address",           UInt,   8,  UInt8,       kNumber,  DT_Number,     "V--"),
    PGNField(2, "address count",           UInt,   8,  UInt8,       kNumber,  DT_Number,     "V--"),
    PGNField(3, "total address count",     UInt,   8,  UInt8,       kNumber,  DT_Number,     "V--"),
    PGNField(4, "bluetooth address",       NAME,   48, None,        kNumber,  DT_Number,     "V--"),
    PGNField(5, "bluetooth device status", Enum,   8,  Enum8,       kEnum,    DT_Number,     "VC-").Table("BluetoothDeviceStatuses"),
    PGNField(6, "device name",             Str,    0,  VarStr,      kVarText, DT_Text,       "V--"),
    PGNField(7, "signal strength",         Double, 8,  DoubleUInt8, kScaled,  DT_Percentage, "V--"),
};

// One source and one address per message, with no group: 8 + 4 + 2 + 2 + 48 bits make exactly 8
// bytes, the nominal length. The three enumerated fields have to add up to a full byte, or the
// address would no longer start at byte 2. The pairing status is the low four bits, the forget
// flag bits 4 and 5, and discovering bits 6 and 7, so 0x52 reads as pairing status 2, forget 1 and
// discovering 1. The address has the same class, codec and width as in 130584, so the two can be
// compared.
constexpr TPGNFieldRow Fields130585[] = {
    PGNField(1, "source number",            UInt, 8,  UInt8, kNumber, DT_Number, "V--"),
    PGNField(2, "bluetooth pairing status", Enum, 4,  Enum8, kEnum,   DT_Number, "VC-").Table("BluetoothPairingStatuses"),
    PGNField(3, "forget bluetooth device",  Enum, 2,  Enum8, kEnum,   DT_Number, "VC-").Table("YesNoValues"),
    PGNField(4, "discovering",              Enum, 2,  Enum8, kEnum,   DT_Number, "VC-").Table("YesNoValues"),
    PGNField(5, "bluetooth address",        NAME, 48, None,  kNumber, DT_Number, "V--"),
};

// The first twelve fields repeat 130581 one for one, so keep both in step; the channel is appended
// last, which leaves the earlier offsets alone. Ten single bytes, two 16-bit frequencies and the
// channel make 10 + 4 + 1 = 15 bytes, the nominal length. Fade, balance and the three EQ levels
// can be negative, so they pair a DoubleInt8 codec with Signed(); a raw 0xF6 is -10 counts there
// but 246 in an unsigned field. The sign matters for absent values too: NMEA 2000 marks them as
// 0x7F in a signed byte and 0xFF in an unsigned one.
constexpr TPGNFieldRow Fields130586[] = {
    PGNField(1,  "zone number",                Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Id().Table("ZoneNumbers"),
    PGNField(2,  "volume limit",               Double, 8,  DoubleUInt8,  kScaled, DT_Percentage, "V--"),
    PGNField(3,  "fade",                       Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(4,  "balance",                    Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(5,  "sub volume",                 Double, 8,  DoubleUInt8,  kScaled, DT_Percentage, "V--"),
    PGNField(6,  "EQ - treble",                Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(7,  "EQ - mid range",             Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(8,  "EQ - bass",                  Double, 8,  DoubleInt8,   kScaled, DT_Percentage, "V--").Signed(),
    PGNField(9,  "EQ preset type",             Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("EQPresetTypes"),
    PGNField(10, "audio filter setting",       Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("AudioFilterSettings"),
    PGNField(11, "high pass filter frequency", Double, 16, DoubleUInt16, kScaled, DT_Frequency,  "V--"),
    PGNField(12, "low pass filter frequency",  Double, 16, DoubleUInt16, kScaled, DT_Frequency,  "V--"),
    PGNField(13, "zone channel",               Enum,   8,  Enum8,        kEnum,   DT_Number,     "VC-").Table("ZoneChannels"),
};

// Each row ties a PGN to its name, period, nominal length and field array. The number and the
// array are matched by hand, and the arrays all have the same element type, so take care that both
// name the same PGN when copying a row. Rows stand in ascending PGN order; put a new one in its
// numeric place. Only 130569 has a period, 500, and the others pass kNoPeriod. Group is added just
// where a count field in the message drives a repetition, and its arguments are field numbers that
// must follow any renumbering of the array.
constexpr TPGNTableEntry kEntertainmentPGNTable[] = {
    Def(PGNRow(130569, "entertainment - current file and status", 6, 500, 24, Fields130569)),
    Def(PGNRow(130570, "entertainment - library data file", 6, kNoPeriod, 7, Fields130570)),
    Def(PGNRow(130571, "entertainment - library data group", 6, kNoPeriod, 19, Fields130571).Group(7, 9, 3)),
    Def(PGNRow(130572, "entertainment - library data search", 6, kNoPeriod, 7, Fields130572)),
    Def(PGNRow(130573, "entertainment - supported source data", 6, kNoPeriod, 6, Fields130573).Group(2, 4)),
    Def(PGNRow(130574, "entertainment - supported zone data", 6, kNoPeriod, 4, Fields130574).Group(2, 4)),
    Def(PGNRow(130579, "entertainment - system configuration", 6, kNoPeriod, 8, Fields130579)),
    Def(PGNRow(130580, "entertainment - system configuration status (DEPRECATED)", 6, kNoPeriod, 4, Fields130580)),
    Def(PGNRow(130581, "entertainment - zone configuration status (DEPRECATED)", 6, kNoPeriod, 4, Fields130581)),
    Def(PGNRow(130582, "entertainment - zone volume", 6, kNoPeriod, 4, Fields130582)),
    Def(PGNRow(130583, "entertainment - available audio EQ presets", 6, kNoPeriod, 4, Fields130583).Group(2, 4)),
    Def(PGNRow(130584, "entertainment - bluetooth devices", 6, kNoPeriod, 5, Fields130584).Group(2, 4)),
    Def(PGNRow(130585, "entertainment - bluetooth source status", 6, kNoPeriod, 8, Fields130585)),
    Def(PGNRow(130586, "entertainment - zone configuration status", 6, kNoPeriod, 15, Fields130586)),
};

// clang-format on

}  // namespace

// The arrays above have internal linkage, so other source files reach the rows through this
// function. The table is a constexpr object and therefore ready before any dynamic initialization,
// which makes it usable even from the constructors of other global objects.
std::span<const TPGNTableEntry> EntertainmentPGNTable() {
  // The array converts to a span that takes its size, 14 rows, from the array type, so a new row
  // needs no count to be updated. Nothing is copied, and the span stays valid for the whole run
  // because the array has static storage.
  return kEntertainmentPGNTable;
}

}  // namespace tidewell
