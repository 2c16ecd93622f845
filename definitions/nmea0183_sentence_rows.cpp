// The compiled-in NMEA 0183 sentence table: the letter-code tables, the sentences in building order with
// their descriptions, and the fields of the sentences the program can show field by field.

#include "definitions/nmea0183_sentence_rows.h"

#include "definitions/nmea0183_definitions.h"

namespace tidewell {

namespace {

using K = TNMEA0183FieldKind;

// Marks a field that tells sentences of one formatter from one sender apart.
constexpr bool kId = true;

// Fills the row by member position, so the arguments must follow the order in which
// TNMEA0183FieldRow declares its members. Both pointers stay null because a text field needs
// neither a code table nor a unit. Positions count from 1, the first value after the sentence
// formatter. Numbers such as HDOP or RPM also use this kind when no unit is to go with them.
constexpr TNMEA0183FieldRow Text(uint16_t index, const char* description, bool isId = false) {
  return {index, description, K::Text, nullptr, nullptr, isId};
}
// For a letter or digit that is a field in its own right. The row keeps the address of the table
// variable, not the table, so it can be a compile-time constant although the table itself is built
// at run time. Whoever dereferences codes must do so after that variable has been set.
constexpr TNMEA0183FieldRow Code(uint16_t index, const char* description, TNMEA0183EnumDescriptions* const* codes,
                                 bool isId = false) {
  return {index, description, K::Enum, codes, nullptr, isId};
}
// Describes two neighbouring positions with one row: the value at index and its unit letter at
// index + 1. In kDBT the depths therefore sit at 1, 3 and 5, with their letters at 2, 4 and 6.
// There is no isId parameter; if the letter has to tell sentences apart, it needs a Code row of
// its own, as in kMWV.
constexpr TNMEA0183FieldRow WithUnit(uint16_t index, const char* description, TNMEA0183EnumDescriptions* const* units) {
  // The units table goes into the Enum member. The Unit member holds only the fixed text of a
  // Value row and stays null here, so code that reads a row has to look at Kind first.
  return {index, description, K::Unit, units, nullptr, false};
}
// For a quantity whose unit is fixed by the sentence definition and not transmitted. It takes a
// single position, so the next field can follow directly: in kRMC the speed is at 7 and the track
// at 8. Using WithUnit there would take the track for a unit letter.
constexpr TNMEA0183FieldRow Value(uint16_t index, const char* description, const char* unit) {
  return {index, description, K::Value, nullptr, unit, false};
}
// Covers two positions, the angle at index and the N or S letter at index + 1. With the latitude
// at 2, as in kGGA, the longitude starts at 4.
constexpr TNMEA0183FieldRow Latitude(uint16_t index, const char* description) {
  // The members left out take the defaults from the struct: no code table, no unit text, not an
  // identifying field.
  return {index, description, K::Latitude};
}
// Covers two positions like Latitude, here with E or W as the second. In kGGA the longitude at 4
// also uses 5, so the quality indicator comes at 6.
constexpr TNMEA0183FieldRow Longitude(uint16_t index, const char* description) {
  return {index, description, K::Longitude};
}
constexpr TNMEA0183FieldRow Time(uint16_t index, const char* description) {
  return {index, description, K::Time};
}
// Used by kRMC alone, where the whole date is one field. kZDA sends day, month and year separately
// and lists them as text.
constexpr TNMEA0183FieldRow Date(uint16_t index, const char* description) {
  return {index, description, K::Date};
}

// ---------------------------------------------------------------------------------------------------------------
// Letter codes

constexpr TNMEA0183EnumRow kStatuses[] = {
    {"A", "valid"},
    {"V", "invalid"},
    {"W", "warning"},
};
constexpr TNMEA0183EnumRow kRpmSources[] = {
    {"E", "engine"},
    {"S", "shaft"},
};
// Names for a reference letter shown as a field of its own. The table below has the same three
// letters with a degree sign in front, to be put after an angle. Choose by use: Code rows take
// this one, WithUnit rows the other.
constexpr TNMEA0183EnumRow kReferences[] = {
    {"R", "relative"},
    {"T", "true"},
    {"M", "magnetic"},
};
// Texts that follow a number, hence the degree sign: a bearing of 99.3 with the letter T reads as
// 99.3 ° true. A new reference letter belongs in both this table and kReferences.
constexpr TNMEA0183EnumRow kAngleReferences[] = {
    {"R", "° relative"},
    {"T", "° true"},
    {"M", "° magnetic"},
};
// A letter has a meaning only within its table. N is knots here but nautical miles in
// kDistanceUnits, and M is m/s here but meters in kDepthUnits and magnetic in the reference
// tables. Pointing a field at the wrong table still compiles and gives a plausible but false unit.
constexpr TNMEA0183EnumRow kSpeedUnits[] = {
    {"N", "kn"},
    {"M", "m/s"},
    {"K", "km/h"},
};
constexpr TNMEA0183EnumRow kDistanceUnits[] = {
    {"N", "nm"},
};
// Case matters: f is feet and F is fathoms, a factor of six apart. Codes must not be folded to one
// case before they are looked up. The meters entry also serves the antenna altitude and geoidal
// separation in kGGA.
constexpr TNMEA0183EnumRow kDepthUnits[] = {
    {"f", "feet"},
    {"M", "meters"},
    {"F", "fathoms"},
};
// The codes are digits but are kept as strings, because all code tables share one row type. Only
// position 6 of kGGA uses this table.
constexpr TNMEA0183EnumRow kGPSQualities[] = {
    {"0", "fix not available"},
    {"1", "GPS fix"},
    {"2", "differential GPS fix"},
    {"3", "PPS fix"},
    {"4", "real time kinematic"},
    {"5", "float RTK"},
    {"6", "estimated"},
    {"7", "manual mode"},
    {"8", "simulation mode"},
};
// Used only for the mode field of kGNS. The FAA mode indicators in the other sentences are listed
// as plain text and show the bare letter, so a change here does not affect them.
constexpr TNMEA0183EnumRow kModeIndicators[] = {
    {"A", "autonomous (non-differential)"},
    {"D", "differential"},
    {"E", "estimated (dead reckoning)"},
    {"F", "RTK float"},
    {"M", "manual input"},
    {"N", "constellation not in use, or no valid fix"},
    {"P", "precise (no degradation)"},
    {"R", "RTK integer"},
    {"S", "simulation"},
};
// Two of these texts end in a blank; they are shown as they stand.
constexpr TNMEA0183EnumRow kNMEA0183NavigationalStatuses[] = {
    {"S", "safe"},
    {"C", "caution"},
    {"U", "unsafe "},
    {"V", "not valid for navigation "},
};
constexpr TNMEA0183EnumRow kTemperatureUnits[] = {
    {"C", "°C"},
};
// Gives the side of a magnetic deviation or variation, as the unit of the number before it.
// Longitudes do not use this table; their E or W belongs to the Longitude kind.
constexpr TNMEA0183EnumRow kEastWest[] = {
    {"E", "east"},
    {"W", "west"},
};
constexpr TNMEA0183EnumRow kSelectionModes[] = {
    {"M", "manual, forced to operate in 2D or 3D"},
    {"A", "automatic, 2D/3D"},
};
constexpr TNMEA0183EnumRow kFixModes[] = {
    {"1", "no fix"},
    {"2", "2D fix"},
    {"3", "3D fix"},
};
// Tells whether the residuals in a GRS sentence were already used to compute the GGA position or
// were worked out again afterwards.
constexpr TNMEA0183EnumRow kResidualModes[] = {
    {"0", "used in GGA"},
    {"1", "calculated after GGA"},
};
// The apostrophe is the sign for minutes of arc: the datum offsets in kDTM are given in minutes,
// so 0.08 with the letter N reads as 0.08 ' N.
constexpr TNMEA0183EnumRow kOffsetNorthSouth[] = {
    {"N", "' N"},
    {"S", "' S"},
};
constexpr TNMEA0183EnumRow kOffsetEastWest[] = {
    {"E", "' E"},
    {"W", "' W"},
};
// Plain direction words for the steering side in kRMB. The next table has the same letters with a
// degree sign, for the wind angle in kVWR.
constexpr TNMEA0183EnumRow kLeftRight[] = {
    {"L", "left"},
    {"R", "right"},
};
constexpr TNMEA0183EnumRow kAngleLeftRight[] = {
    {"L", "° left"},
    {"R", "° right"},
};
// Uses the same letters as kStatuses with another meaning: V says that the arrival circle has not
// been entered, not that the data is invalid. kRMB needs both tables, kStatuses at position 1 and
// this one at 13.
constexpr TNMEA0183EnumRow kArrivalStatuses[] = {
    {"A", "arrival circle entered"},
    {"V", "not entered/passed"},
};

// Ties each table name to the variable that will hold the table and to the rows it is built from.
// Field rows refer only to the variable, so this list is their one link to the texts above. The
// three parts of an entry must match: all variables have the same type, and the compiler cannot
// notice a swapped pair. A new code table needs its rows above and an entry here.
constexpr TNMEA0183EnumSource kEnumSources[] = {
    {"NMEA0183Statuses", &NMEA0183Statuses, kStatuses},
    {"NMEA0183RpmSources", &NMEA0183RpmSources, kRpmSources},
    {"NMEA0183References", &NMEA0183References, kReferences},
    {"NMEA0183AngleReferences", &NMEA0183AngleReferences, kAngleReferences},
    {"NMEA0183SpeedUnits", &NMEA0183SpeedUnits, kSpeedUnits},
    {"NMEA0183DistanceUnits", &NMEA0183DistanceUnits, kDistanceUnits},
    {"NMEA0183DepthUnits", &NMEA0183DepthUnits, kDepthUnits},
    {"NMEA0183GPSQualities", &NMEA0183GPSQualities, kGPSQualities},
    {"NMEA0183ModeIndicators", &NMEA0183ModeIndicators, kModeIndicators},
    {"NMEA0183NavigationalStatuses", &NMEA0183NavigationalStatuses, kNMEA0183NavigationalStatuses},
    {"NMEA0183TemperatureUnits", &NMEA0183TemperatureUnits, kTemperatureUnits},
    {"NMEA0183EastWest", &NMEA0183EastWest, kEastWest},
    {"NMEA0183SelectionModes", &NMEA0183SelectionModes, kSelectionModes},
    {"NMEA0183FixModes", &NMEA0183FixModes, kFixModes},
    {"NMEA0183ResidualModes", &NMEA0183ResidualModes, kResidualModes},
    {"NMEA0183OffsetNorthSouth", &NMEA0183OffsetNorthSouth, kOffsetNorthSouth},
    {"NMEA0183OffsetEastWest", &NMEA0183OffsetEastWest, kOffsetEastWest},
    {"NMEA0183LeftRight", &NMEA0183LeftRight, kLeftRight},
    {"NMEA0183AngleLeftRight", &NMEA0183AngleLeftRight, kAngleLeftRight},
    {"NMEA0183ArrivalStatuses", &NMEA0183ArrivalStatuses, kArrivalStatuses},
};

// ---------------------------------------------------------------------------------------------------------------
// Fields

constexpr TNMEA0183FieldRow kBOD[] = {
    WithUnit(1, "bearing", &NMEA0183AngleReferences),
    WithUnit(3, "bearing", &NMEA0183AngleReferences),
    Text(5, "destination waypoint"),
    Text(6, "origin waypoint"),
};
// Positions 7 and 9 appear twice on purpose: as the unit letter of the bearing before them and as
// a reference field of their own. Position 11, the letter of the distance, has no row of its own,
// which is why the list goes from 10 to 12.
constexpr TNMEA0183FieldRow kBWC[] = {
    Time(1, "time of observation"),
    Latitude(2, "waypoint latitude"),
    Longitude(4, "waypoint longitude"),
    WithUnit(6, "bearing", &NMEA0183AngleReferences),
    Code(7, "reference", &NMEA0183References),
    WithUnit(8, "bearing", &NMEA0183AngleReferences),
    Code(9, "reference", &NMEA0183References),
    WithUnit(10, "distance", &NMEA0183DistanceUnits),
    Text(12, "waypoint ID"),
    Text(13, "FAA mode indicator"),
};
// Has the same layout as kBWC. What differs is the path meant, rhumb line instead of great circle,
// and that is told only by the descriptions in kSentences. A change of layout in one usually
// belongs in the other.
constexpr TNMEA0183FieldRow kBWR[] = {
    Time(1, "time of observation"),
    Latitude(2, "waypoint latitude"),
    Longitude(4, "waypoint longitude"),
    WithUnit(6, "bearing", &NMEA0183AngleReferences),
    Code(7, "reference", &NMEA0183References),
    WithUnit(8, "bearing", &NMEA0183AngleReferences),
    Code(9, "reference", &NMEA0183References),
    WithUnit(10, "distance", &NMEA0183DistanceUnits),
    Text(12, "waypoint ID"),
    Text(13, "FAA mode indicator"),
};
// The same positions as kBOD with other waypoint descriptions: the destination comes first at 5,
// the origin at 6.
constexpr TNMEA0183FieldRow kBWW[] = {
    WithUnit(1, "bearing", &NMEA0183AngleReferences),
    WithUnit(3, "bearing", &NMEA0183AngleReferences),
    Text(5, "to waypoint ID"),
    Text(6, "from waypoint ID"),
};
// One depth in three units. The rows share a description and differ only in position and
// transmitted unit letter, so a description is no unique key within a sentence; the index is.
constexpr TNMEA0183FieldRow kDBK[] = {
    WithUnit(1, "depth", &NMEA0183DepthUnits),
    WithUnit(3, "depth", &NMEA0183DepthUnits),
    WithUnit(5, "depth", &NMEA0183DepthUnits),
};
constexpr TNMEA0183FieldRow kDBS[] = {
    WithUnit(1, "depth", &NMEA0183DepthUnits),
    WithUnit(3, "depth", &NMEA0183DepthUnits),
    WithUnit(5, "depth", &NMEA0183DepthUnits),
};
constexpr TNMEA0183FieldRow kDBT[] = {
    WithUnit(1, "depth", &NMEA0183DepthUnits),
    WithUnit(3, "depth", &NMEA0183DepthUnits),
    WithUnit(5, "depth", &NMEA0183DepthUnits),
};
// Unlike DBT, this sentence sends no unit letters, so the three values lie side by side at 1, 2
// and 3 and their meters are fixed here.
constexpr TNMEA0183FieldRow kDPT[] = {
    Value(1, "depth rel. to trans.", "m"),
    Value(2, "offset", "m"),
    Value(3, "maximum range", "m"),
};
// The latitude and longitude offsets each bring a direction letter, at 4 and 6. The altitude
// offset has none, so it is a Value with fixed meters and the datum name follows directly at 8.
constexpr TNMEA0183FieldRow kDTM[] = {
    Text(1, "local datum code"),
    Text(2, "local datum subcode"),
    WithUnit(3, "latitude offset", &NMEA0183OffsetNorthSouth),
    WithUnit(5, "longitude offset", &NMEA0183OffsetEastWest),
    Value(7, "altitude offset", "m"),
    Text(8, "datum name"),
};
constexpr TNMEA0183FieldRow kGBS[] = {
    Time(1, "UTC time of the GGA or GNS fix"),
    Value(2, "expected 1-sigma error in latitude", "m"),
    Value(3, "expected 1-sigma error in longitude", "m"),
    Value(4, "expected 1-sigma error in altitude", "m"),
    Text(5, "ID of most likely failed satellite"),
    Text(6, "probability of missed detection for most likely failed satellite"),
    Text(7, "estimate of bias in meters on most likely failed satellite"),
    Text(8, "standard deviation of bias estimate"),
};
// The altitude and the geoidal separation each carry a unit letter, at 10 and 12, so they are
// WithUnit rows. The age of the differential data has no letter and gets its seconds from here.
constexpr TNMEA0183FieldRow kGGA[] = {
    Time(1, "time"),
    Latitude(2, "latitude"),
    Longitude(4, "longitude"),
    Code(6, "GPS quality indicator", &NMEA0183GPSQualities),
    Text(7, "number of satellites in use"),
    Text(8, "HDOP"),
    WithUnit(9, "antenna altitude", &NMEA0183DepthUnits),
    WithUnit(11, "geoidal separation", &NMEA0183DepthUnits),
    Value(13, "age of differential GPS data", "s"),
    Text(14, "differential reference station ID"),
};
// The rows are packed two to a line but still run in order of position. Latitude takes 1 and 2 and
// longitude 3 and 4, which puts the time at 5.
constexpr TNMEA0183FieldRow kGLL[] = {
    Latitude(1, "latitude"),       Longitude(3, "longitude"),
    Time(5, "position time"),      Code(6, "status", &NMEA0183Statuses),
    Text(7, "FAA mode indicator"),
};
// Altitude and geoidal separation look like those of kGGA, but GNS sends no unit letters for them.
// They take one position each, at 9 and 10, and need fixed meters; copying the WithUnit rows from
// kGGA would shift everything after them.
constexpr TNMEA0183FieldRow kGNS[] = {
    Time(1, "UTC of position"),
    Latitude(2, "latitude"),
    Longitude(4, "longitude"),
    Code(6, "mode", &NMEA0183ModeIndicators),
    Text(7, "total number of satellites in use"),
    Text(8, "HDOP"),
    Value(9, "antenna altitude", "m"),
    Value(10, "geoidal separation", "m"),
    Value(11, "age of differential GPS data", "s"),
    Text(12, "differential reference station ID"),
    Code(13, "navigational status", &NMEA0183NavigationalStatuses),
};
constexpr TNMEA0183FieldRow kGRS[] = {
    Time(1, "UTC time of associated GGA fix"),
    Code(2, "residuals", &NMEA0183ResidualModes),
    Value(3, "satellite 1 residual", "m"),
    Value(4, "satellite 1 residual", "m"),
    Value(5, "satellite 1 residual", "m"),
    Value(6, "satellite 1 residual", "m"),
    Value(7, "satellite 1 residual", "m"),
    Value(8, "satellite 1 residual", "m"),
    Value(9, "satellite 1 residual", "m"),
    Value(10, "satellite 1 residual", "m"),
    Value(11, "satellite 1 residual", "m"),
    Value(12, "satellite 1 residual", "m"),
    Value(13, "satellite 1 residual", "m"),
    Value(14, "satellite 1 residual", "m"),
    Text(15, "system ID"),
    Text(16, "signal ID"),
};
// The only angle here is the orientation at 5, with degrees; the other Value rows are in meters.
// The RMS at position 2 is plain text and shows no unit.
constexpr TNMEA0183FieldRow kGST[] = {
    Time(1, "UTC time of associated GGA fix"),
    Text(2, "total RMS std dev of ranges inputs to the nav. solution"),
    Value(3, "std dev of semi-major axis of error ellipse", "m"),
    Value(4, "std dev of semi-minor axis of error ellipse", "m"),
    Value(5, "orientation of semi-major axis of error ellipse to true north", "°"),
    Value(6, "std dev of latitude error", "m"),
    Value(7, "std dev of longitude error", "m"),
    Value(8, "std dev of altitude error", "m"),
};
// Twelve satellite slots fill positions 3 to 14, slot n at n + 2, so the 12th is at 14. The slots
// keep their places even when fewer satellites are used, so the three DOP values stay at 15 to 17.
constexpr TNMEA0183FieldRow kGSA[] = {
    Code(1, "selection mode", &NMEA0183SelectionModes),
    Code(2, "mode", &NMEA0183FixModes),
    Text(3, "ID of 1st satellite used for fix"),
    Text(4, "ID of 2nd satellite used for fix"),
    Text(5, "ID of 3rd satellite used for fix"),
    Text(6, "ID of 4th satellite used for fix"),
    Text(7, "ID of 5th satellite used for fix"),
    Text(8, "ID of 6th satellite used for fix"),
    Text(9, "ID of 7th satellite used for fix"),
    Text(10, "ID of 8th satellite used for fix"),
    Text(11, "ID of 9th satellite used for fix"),
    Text(12, "ID of 10th satellite used for fix"),
    Text(13, "ID of 11th satellite used for fix"),
    Text(14, "ID of 12th satellite used for fix"),
    Text(15, "PDOP"),
    Text(16, "HDOP"),
    Text(17, "VDOP"),
    Text(18, "system ID"),
};
// The sentence number identifies the sentence: a group of three arrives as numbers 1, 2 and 3 with
// different satellites in each, and without the mark they would count as the same sentence. Four
// blocks of four positions follow, block n starting at 4 * n: 4, 8, 12 and 16. Each holds the
// satellite ID, elevation, azimuth and SNR, so the last one ends at 19.
constexpr TNMEA0183FieldRow kGSV[] = {
    Text(1, "total number of GSV sentences in this group"),
    Text(2, "sentence number within current group", kId),
    Text(3, "total number of satellites in view"),
    Text(4, "satellite ID or PRN number"),
    Value(5, "elevation", "°"),
    Value(6, "azimuth to true north", "°"),
    Value(7, "SNR", "dB"),
    Text(8, "satellite ID or PRN number"),
    Value(9, "elevation", "°"),
    Value(10, "azimuth to true north", "°"),
    Value(11, "SNR", "dB"),
    Text(12, "satellite ID or PRN number"),
    Value(13, "elevation", "°"),
    Value(14, "azimuth to true north", "°"),
    Value(15, "SNR", "dB"),
    Text(16, "satellite ID or PRN number"),
    Value(17, "elevation", "°"),
    Value(18, "azimuth to true north", "°"),
    Value(19, "SNR", "dB"),
};
// The heading has no unit letter and takes one position, so the deviation starts at 2 with its E
// or W at 3, and the variation at 4 with its letter at 5.
constexpr TNMEA0183FieldRow kHDG[] = {
    Text(1, "heading"),
    WithUnit(2, "deviation", &NMEA0183EastWest),
    WithUnit(4, "variation", &NMEA0183EastWest),
};
// The unit letter at position 2 says which north the heading refers to. This sentence and HDT have
// the same layout and share the table of reference letters.
constexpr TNMEA0183FieldRow kHDM[] = {
    WithUnit(1, "heading", &NMEA0183AngleReferences),
};
constexpr TNMEA0183FieldRow kHDT[] = {
    WithUnit(1, "heading", &NMEA0183AngleReferences),
};
constexpr TNMEA0183FieldRow kMTW[] = {
    WithUnit(1, "temperature", &NMEA0183TemperatureUnits),
};
// Position 2 serves twice: as the unit letter of the wind angle and as a field that identifies the
// sentence. A sender can report relative wind (R) and true wind (T) in alternating MWV sentences;
// the mark keeps the two apart, so that one does not replace the other.
constexpr TNMEA0183FieldRow kMWV[] = {
    WithUnit(1, "wind angle", &NMEA0183AngleReferences),
    Code(2, "reference", &NMEA0183References, kId),
    WithUnit(3, "wind speed", &NMEA0183SpeedUnits),
    Code(5, "status", &NMEA0183Statuses),
};
// Only the variation has a transmitted letter, E or W at 11. The time differences, speed and track
// are single positions from 6 to 9 with their units fixed here.
constexpr TNMEA0183FieldRow kRMA[] = {
    Code(1, "status", &NMEA0183Statuses),
    Latitude(2, "latitude"),
    Longitude(4, "longitude"),
    Value(6, "Time Difference A", "us"),
    Value(7, "Time Difference B", "us"),
    Value(8, "speed over ground", "kn"),
    Value(9, "track made good", "° true"),
    WithUnit(10, "variation", &NMEA0183EastWest),
};
// The cross track error at 2 carries no sign; the side to steer to is the separate field at 3.
// After the longitude at 8 and 9, range, bearing and closing velocity follow one position apart,
// with units fixed by the sentence.
constexpr TNMEA0183FieldRow kRMB[] = {
    Code(1, "status", &NMEA0183Statuses),
    Value(2, "cross track error", "nm"),
    Code(3, "direction to Steer", &NMEA0183LeftRight),
    Text(4, "origin Waypoint ID"),
    Text(5, "destination Waypoint ID"),
    Latitude(6, "destination Waypoint latitude"),
    Longitude(8, "destination Waypoint longitude"),
    Value(10, "range to destination", "nm"),
    Value(11, "bearing to destination", "° true"),
    Value(12, "destination closing velocity", "kn"),
    Code(13, "arrival Status", &NMEA0183ArrivalStatuses),
    Text(14, "FAA mode indicator"),
};
// Packed three to a line, in order of position. Latitude, longitude and variation take two
// positions each (3 and 4, 5 and 6, 10 and 11), which explains the gaps in the numbers and puts
// the mode indicator at 12.
constexpr TNMEA0183FieldRow kRMC[] = {
    Time(1, "position time"),  Code(2, "status", &NMEA0183Statuses),         Latitude(3, "latitude"),
    Longitude(5, "longitude"), Value(7, "speed over ground", "kn"),          Value(8, "track made good", "° true"),
    Date(9, "date"),           WithUnit(10, "variation", &NMEA0183EastWest), Text(12, "FAA mode indicator"),
};
constexpr TNMEA0183FieldRow kROT[] = {
    Text(1, "rate of turn"),
    Code(2, "status", &NMEA0183Statuses),
};
// Two fields together identify the sentence, since neither is enough alone: engine 1 and shaft 1
// share the number, engine 1 and engine 2 share the source letter.
constexpr TNMEA0183FieldRow kRPM[] = {
    Code(1, "source", &NMEA0183RpmSources, kId),
    Text(2, "engine/shaft number", kId),
    Text(3, "RPM"),
    Text(4, "propeller pitch %"),
    Code(5, "status", &NMEA0183Statuses),
};
// Two pairs of sensor value and status. Each status applies to the value just before it, though
// both rows have the same description.
constexpr TNMEA0183FieldRow kRSA[] = {
    Text(1, "stbd (or single) rudder sensor"),
    Code(2, "status", &NMEA0183Statuses),
    Text(3, "port rudder sensor"),
    Code(4, "status", &NMEA0183Statuses),
};
constexpr TNMEA0183FieldRow kVDR[] = {
    WithUnit(1, "direction", &NMEA0183AngleReferences),
    WithUnit(3, "direction", &NMEA0183AngleReferences),
    WithUnit(5, "current speed", &NMEA0183SpeedUnits),
};
// Heading and speed are each sent twice, told apart by their letters: T and M for the heading, N
// and K for the speed.
constexpr TNMEA0183FieldRow kVHW[] = {
    WithUnit(1, "heading", &NMEA0183AngleReferences),
    WithUnit(3, "heading", &NMEA0183AngleReferences),
    WithUnit(5, "speed over water", &NMEA0183SpeedUnits),
    WithUnit(7, "speed over water", &NMEA0183SpeedUnits),
};
// Four distances, each followed by a unit letter: two through the water, then two over the ground.
// In each pair the running total comes before the distance since the last reset.
constexpr TNMEA0183FieldRow kVLW[] = {
    WithUnit(1, "total cumulative water distance", &NMEA0183DistanceUnits),
    WithUnit(3, "water distance since Reset", &NMEA0183DistanceUnits),
    WithUnit(5, "total cumulative ground distance", &NMEA0183DistanceUnits),
    WithUnit(7, "ground distance since reset", &NMEA0183DistanceUnits),
};
constexpr TNMEA0183FieldRow kVTG[] = {
    WithUnit(1, "course over ground", &NMEA0183AngleReferences),
    WithUnit(3, "course over ground", &NMEA0183AngleReferences),
    WithUnit(5, "speed over ground", &NMEA0183SpeedUnits),
    WithUnit(7, "speed over ground", &NMEA0183SpeedUnits),
    Text(9, "FAA mode indicator"),
};
// The angle is a magnitude with L or R at position 2, counted from the bow to either side, so 30
// with the letter L reads as 30 ° left. The same wind speed then follows in up to three units.
constexpr TNMEA0183FieldRow kVWR[] = {
    WithUnit(1, "wind direction magnitude", &NMEA0183AngleLeftRight),
    WithUnit(3, "wind speed", &NMEA0183SpeedUnits),
    WithUnit(5, "wind speed", &NMEA0183SpeedUnits),
    WithUnit(7, "wind speed", &NMEA0183SpeedUnits),
};
// The zone offset is split over two fields, hours at 5 and minutes at 6. The "m" of the last row
// therefore means minutes, while in the other Value rows of the table it means meters.
constexpr TNMEA0183FieldRow kZDA[] = {
    Time(1, "time"),           Text(2, "day"), Text(3, "month"), Text(4, "year"), Value(5, "timezone", "h"),
    Value(6, "timezone", "m"),
};
// Placed last because the field arrays follow the order of kSentences, where MWD comes long after
// ZDA. The angle is sent as true and magnetic, the speed in two units.
constexpr TNMEA0183FieldRow kMWD[] = {
    WithUnit(1, "wind angle", &NMEA0183AngleReferences),
    WithUnit(3, "wind angle", &NMEA0183AngleReferences),
    WithUnit(5, "wind speed", &NMEA0183SpeedUnits),
    WithUnit(7, "wind speed", &NMEA0183SpeedUnits),
};

// ---------------------------------------------------------------------------------------------------------------
// Sentences

constexpr TNMEA0183SentenceRow kSentences[] = {
    {"AAM", "Waypoint arrival alarm", {}},
    {"ALM", "GPS almanac data", {}},
    {"APA", "Autopilot sentence \"A\"", {}},
    {"APB", "Autopilot sentence \"B\"", {}},
    {"BOD", "Bearing - waypoint to waypoint", kBOD},
    {"BWC", "Bearing & distance to waypoint - great circle", kBWC},
    {"BWR", "Bearing and distance to waypoint - rhumb line", kBWR},
    {"BWW", "Bearing - waypoint to waypoint", kBWW},
    {"DBK", "Depth below keel", kDBK},
    {"DBS", "Depth below surface", kDBS},
    {"DBT", "Depth below transducer", kDBT},
    {"DCN", "Decca position", {}},
    {"DPT", "Depth of water", kDPT},
    {"DTM", "Datum reference", kDTM},
    {"FSI", "Frequency set information", {}},
    {"GBS", "GPS satellite fault detection", kGBS},
    {"GGA", "Global positioning system fix data", kGGA},
    {"GLC", "Geographic position, Loran-C", {}},
    {"GLL", "Geographic position - latitude/longitude", kGLL},
    {"GNS", "Fix data", kGNS},
    {"GRS", "GPS range residuals", kGRS},
    {"GST", "GPS pseudorange noise statistics", kGST},
    {"GSA", "GPS DOP and active satellites", kGSA},
    {"GSV", "Satellites in view", kGSV},
    {"GTD", "Geographic location in time differences", {}},
    {"GXA", "Transit position - latitude/longitude", {}},
    {"HDG", "Heading - deviation & variation", kHDG},
    {"HDM", "Heading - magnetic", kHDM},
    {"HDT", "Heading - true", kHDT},
    {"HFB", "Trawl headrope to footrope and bottom", {}},
    {"HSC", "Heading steering command", {}},
    {"ITS", "Trawl door spread 2 distance", {}},
    {"LCD", "Loran-C signal data", {}},
    {"MDA", "Meteorological composite", {}},
    {"MSK", "Control for a beacon receiver", {}},
    {"MSS", "Beacon receiver status", {}},
    {"MTW", "Mean temperature of water", kMTW},
    {"MWV", "Wind speed and angle", kMWV},
    {"OLN", "Omega lane numbers", {}},
    {"OSD", "Own ship data", {}},
    {"R00", "Waypoints in active route", {}},
    {"RMA", "Recommended minimum navigation information", kRMA},
    {"RMB", "Recommended minimum navigation information", kRMB},
    {"RMC", "Recommended minimum navigation information", kRMC},
    {"ROT", "Rate of turn", kROT},
    {"RPM", "Revolutions", kRPM},
    {"RSA", "Rudder sensor angle", kRSA},
    {"RSD", "Radar system data", {}},
    {"RTE", "Routes", {}},
    {"SFI", "Scanning frequency information", {}},
    {"STN", "Multiple data ID", {}},
    {"TDS", "Trawl door spread distance", {}},
    {"TFI", "Trawl filling indicator", {}},
    {"TLB", "Target label", {}},
    {"TLL", "Target latitude and longitude", {}},
    {"TPC", "Trawl position cartesian coordinates", {}},
    {"TPR", "Trawl position relative vessel", {}},
    {"TPT", "Trawl position true", {}},
    {"TRF", "Transit fix data", {}},
    {"TTM", "Tracked target message", {}},
    {"VBW", "Dual ground/water speed", {}},
    {"VDR", "Set and drift", kVDR},
    {"VHW", "Water speed and heading", kVHW},
    {"VLW", "Distance traveled through water", kVLW},
    {"VPW", "Speed - measured parallel to wind", {}},
    {"VTG", "Track made good and ground speed", kVTG},
    {"VWR", "Relative wind speed and angle", kVWR},
    {"WCV", "Waypoint closure velocity", {}},
    {"WNC", "Distance - waypoint to waypoint", {}},
    {"WPL", "Waypoint location", {}},
    {"XDR", "Transducer measurement", {}},
    {"XTE", "Cross track error, measured", {}},
    {"XTR", "Cross track error - dead reckoning", {}},
    {"ZDA", "Time & date - UTC, day, month, year and local time zone", kZDA},
    {"ZFO", "UTC & time from origin waypoint", {}},
    {"ZTG", "UTC & time to destination waypoint", {}},
    {"ACK", "Alarm acknowledgement", {}},
    {"ADS", "Automatic device status", {}},
    {"AKD", "Acknowledge detail alarm condition", {}},
    {"ALA", "Set Detail alarm condition", {}},
    {"ASD", "Autopilot system data", {}},
    {"BEC", "Bearing & distance to waypoint - dead reckoning", {}},
    {"CEK", "Configure encryption key command", {}},
    {"COP", "Configure the operational period, command", {}},
    {"CUR", "Water current layer", {}},
    {"DCR", "Device capability report", {}},
    {"DDC", "Display dimming control", {}},
    {"DOR", "Door status detection", {}},
    {"DSC", "Digital selective calling information", {}},
    {"DSE", "Extended DSC", {}},
    {"DSI", "DSC transponder initiate", {}},
    {"DSR", "DSC transponder response", {}},
    {"ETL", "Engine telegraph operation status", {}},
    {"EVE", "General event message", {}},
    {"FIR", "Fire detection", {}},
    {"MWD", "Wind direction & speed", kMWD},
    {"WDR", "Distance to waypoint - rhumb line", {}},
    {"WDC", "Distance to waypoint - great circle", {}},
    {"ZDL", "Time and distance to variable point", {}},
};

}  // namespace

// Returns a view, not a copy. The rows are compile-time constants with static storage, so the span
// stays valid for the whole run and can be asked for at any time, even during static
// initialization. The variables the rows point to are another matter: they hold a table only once
// one has been built.
std::span<const TNMEA0183EnumSource> NMEA0183EnumSources() {
  // The span takes its length from the array type, so a new entry in kEnumSources is included
  // without a count to update here.
  return kEnumSources;
}

// Also a view of constant data that lives as long as the program. A row written with {} has an
// empty Fields span: its name and description are known, but there is nothing to show field by
// field, so callers must expect zero fields. To give such a sentence fields, define an array above
// and name it in the row. The order of rows is the building order, so adding one in the middle
// shifts the positions of those after it.
std::span<const TNMEA0183SentenceRow> NMEA0183SentenceRows() {
  return kSentences;
}

}  // namespace tidewell
