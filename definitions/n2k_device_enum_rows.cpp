// Network and device lists: manufacturer codes, industry groups, device classes and the device functions
// of each class.

#include "definitions/n2k_enum_rows.h"

#include "definitions/n2k_enum_tables.h"

namespace tidewell {
namespace {

// NMEA 2000 manufacturer codes (11 bits). Some companies hold several codes.
constexpr TEnumRow kManufacturerCodes[] = {
    {78, "Fw Murphy"},
    {80, "Twin Disc"},
    {85, "Kohler Power Systems"},
    {88, "Hemisphere"},
    {116, "BEP Marine"},
    {135, "Airmar"},
    {137, "Maretron"},
    {140, "Lowrance"},
    {144, "Mercury Marine"},
    {147, "Nautibus Electronic Gmbh"},
    {148, "Blue Water Data"},
    {154, "Westerbeke"},
    {161, "Offshore Systems UK"},
    {163, "Evinrude/Brp Bombardier"},
    {165, "CPAC Systems Ab"},
    {168, "Xantrex Technology"},
    {172, "Yanmar Marine"},
    {174, "Ab Volvo/Volvo Penta"},
    {176, "Carling Technologies"},
    {185, "Beede Electrical"},
    {192, "Floscan Instrument Co., Inc."},
    {193, "Nobeltec"},
    {198, "Mystic Valley Communications"},
    {199, "Actia Corporation"},
    {201, "Disenos Y Technologia"},
    {211, "Digital Switching Systems"},
    {215, "Xintex/Atena"},
    {224, "Emmi Network"},
    {228, "Zf Marine Electronics"},
    {229, "Garmin"},
    {233, "Yacht Monitoring Solutions"},
    {235, "Sailormade Marine Telemetry"},
    {243, "Eride"},
    {257, "Honda Motor Company"},
    {272, "Groco"},
    {273, "Actisense"},
    {274, "Amphenol Ltw Technology"},
    {275, "Navico"},
    {283, "Hamilton Jet"},
    {285, "Sea Recovery"},
    {286, "Coelmo Srl Italy"},
    {295, "BEP Marine"},
    {299, "Garmin"},
    {304, "Trigentic/EmpirBus"},
    {305, "Novatel"},
    {306, "Sleipner Motor As"},
    {307, "Mbw Technologies"},
    {315, "ICOM"},
    {328, "Qwerty"},
    {329, "Dief"},
    {341, "Böning Automationstechnologie GmbH"},
    {345, "Korea Maritime University"},
    {351, "Thrane And Thrane"},
    {355, "Mastervolt"},
    {356, "Fischer Panda Generators"},
    {358, "Victron Energy"},
    {370, "Rolls Royce Marine"},
    {373, "Electronic Design"},
    {374, "Northern Lights"},
    {378, "Glendinning"},
    {381, "B&G"},
    {384, "Rose Point Navigation Systems"},
    {385, "Johnson Outdoors Marine Electronics"},
    {394, "Capi 2"},
    {396, "Beyond Measure"},
    {400, "Livorsi Marine"},
    {404, "ComNav"},
    {419, "Fusion Electronics"},
    {421, "Standard Horizon"},
    {422, "True Heading"},
    {426, "Egersund Marine Electronics As"},
    {427, "Em-Trak Marine Electronics Ltd"},
    {431, "Tohatsu Co Jp"},
    {437, "Digital Yacht"},
    {438, "Comar Systems Limited"},
    {440, "Cummins"},
    {443, "VDO"},
    {451, "Parker Hannifin"},
    {459, "Alltek Marine Electronics Corp"},
    {460, "San Giorgio S.E.I.N."},
    {466, "Veethree Electronics"},
    {467, "Humminbird Marine Electronics"},
    {470, "SI-TEX Marine Electronics"},
    {471, "Sea Cross Marine Ab"},
    {475, "GME/Standard Communications"},
    {476, "Humminbird Marine Electronics"},
    {478, "Ocean Sat Bv"},
    {481, "Chetco Digitial Instruments"},
    {493, "Watcheye"},
    {499, "Lcj Capteurs"},
    {502, "Attwood Marine"},
    {503, "Naviop S.R.L."},
    {504, "Vesper Marine"},
    {510, "Marinesoft Co. LTD"},
    {517, "NoLand Engineering"},
    {518, "Transas USA"},
    {529, "National Instruments Korea"},
    {532, "Onwa Marine"},
    {540, "Webasto"},
    {571, "Marinecraft Co."},
    {573, "McMurdo Group"},
    {578, "Advansea"},
    {579, "KVH"},
    {580, "San Jose Technology"},
    {583, "Yacht Control"},
    {586, "Suzuki Motor Corporation"},
    {591, "USCG"},
    {595, "ShipModul"},
    {600, "Aquatic AV"},
    {605, "Aventics GmbH"},
    {606, "Intellian"},
    {612, "SamwonIT"},
    {614, "Arlt Tecnologies"},
    {637, "Bavaria Yacts"},
    {641, "Diverse Yacht Services"},
    {644, "KUS Manufacturer"},
    {645, "Garmin"},
    {658, "Shenzhen Jiuzhou Himunication"},
    {688, "Rockford Corporation"},
    {704, "JL Audio"},
    {715, "Autonnic"},
    {717, "Yacht Devices"},
    {734, "REAP Systems"},
    {735, "Au Electronics Group"},
    {739, "LxNav"},
    {740, "JL Audio"},
    {743, "DaeMyung Elevator"},
    {744, "Woosung"},
    {773, "Clarion US"},
    {776, "HMI Systems"},
    {777, "Ocean Signal"},
    {778, "Seekeeper"},
    {781, "Poly Planar"},
    {785, "Fischer Panda DE"},
    {795, "Broyda Industries"},
    {796, "Canadian Automotive"},
    {797, "Tides Marine"},
    {798, "Lumishore"},
    {799, "Still Water Designs and Audto"},
    {802, "SPBI SA Ets BJTechnologie"},
    {803, "Gill Sensors"},
    {811, "Blue Water Desalination"},
    {815, "Flir Systems"},
    {824, "Undheim Systems"},
    {838, "TeamSurv"},
    {844, "Fell Marine"},
    {847, "Oceanvolt"},
    {862, "Prospec"},
    {868, "Data Panel Corp"},
    {890, "L3 Technologies Maritime Systems"},
    {894, "Rhodan Marine Systems"},
    {896, "Nexfour Solutions"},
    {905, "ASA Electronics"},
    {909, "Marines Co (South Korea)"},
    {911, "Nautic-On, A Brunswick Company"},
    {930, "Ecotronix Corp"},
    {944, "Zonisa Marine"},
    {951, "Exor International S.p.A."},
    {962, "Timbolier Industries"},
    {968, "Cox Powertrain"},
    {969, "Blue Sea"},
    {981, "Kobelt"},
    {1008, "Lintest SmartBoat"},
    {1011, "Soundmax"},
    {1020, "Onyx Marine Automation s.r.l"},
    {1021, "Entratech"},
    {1022, "ITC Inc."},
    {1023, "PEAK-System Technik GmbH"},
    {1029, "The Marine Guardian LLC"},
    {1034, "Siren Marine"},
    {1047, "Sonic Corporation"},
    {1051, "ProNav"},
    {1053, "Stillwater Designs / Kicker"},
    {1059, "Boatrax"},
    {1062, "ComNav"},
    {1065, "CALYPSO Instruments"},
    {1066, "Spot Zero Water"},
    {1070, "Quick-teck Electronics Ltd"},
    {1075, "Uniden America"},
    {1083, "Nauticoncept"},
    {1084, "Shadow-Caster LED lighting LLC"},
    {1088, "E-T-A Circuit Breakers"},
    {1092, "Scheiber"},
    {1095, "Wetsounds"},
    {1140, "Quayline Ltd."},
    {1305, "Dragonfly Energy"},
    {1850, "Teleflex"},
    {1851, "Raymarine"},
    {1852, "Navionics"},
    {1853, "Japan Radio Co"},
    {1854, "Northstar Technologies"},
    {1855, "Furuno"},
    {1856, "Trimble"},
    {1857, "Simrad - Navico"},
    {1858, "Litton"},
    {1859, "Kvasar Ab"},
    {1860, "Mmp"},
    {1861, "Vector Cantech"},
    {1862, "Sanshin Industries/Yamaha Marine"},
    {1863, "Faria Instruments"},
    {2046, "Open source NMEA2000-library"},
};

// Seven rows cover the eight values 0 to 7. A two-argument row stores the same number in First and
// Last, while {6, 7, ...} stores a closed range, so 6 and 7 share one text and AddEnumRows passes
// the row on through AddRange. The rows do not overlap, which gives each value exactly one text.
constexpr TEnumRow kIndustryGroups[] = {
    {0, "global"}, {1, "on-highway"},           {2, "agricultural and forestry"}, {3, "construction"},
    {4, "marine"}, {5, "industrial - process"}, {6, 7, "reserved for SAE"},
};

// Each class here except 0 has a matching entry in kDeviceFunctionRows. A class added here alone
// would appear in the device class list but offer no functions, because DeviceFunctionsOfClass
// would return nullptr for it. The numbers are sparse: 60, 65 and 66 are classes, while 61 to 64
// have no row.
constexpr TEnumRow kDeviceClasses[] = {
    {0, "reserved"},
    {10, "system tools"},
    {20, "safety systems"},
    {25, "inter/intranetwork device"},
    {30, "electrical distribution"},
    {35, "electrical generation"},
    {40, "steering and control surfaces"},
    {50, "propulsion"},
    {60, "navigation"},
    {65, "AIS as defined in international standards"},
    {66, "AIS not fully defined by international standards"},
    {70, "communication"},
    {75, "sensor communication interface"},
    {80, "instrumentation/general systems (deprecated)"},
    {85, "external environment"},
    {90, "internal environment"},
    {100, "deck, cargo and fishing equipment"},
    {110, "human interface device"},
    {120, "display"},
    {125, "entertainment"},
    {126, "lighting"},
};

// A function code has a meaning only together with its device class, which is why each class with
// functions has its own array instead of a share in one list. Code 130 is diagnostic in class 10,
// a PC gateway in class 25 and temperature in class 75. The number in the array name is only a
// label; the link to the class is made in kDeviceFunctionRows.
constexpr TEnumRow kDeviceFunctions10[] = {
    {120, "NMEA 2000 certification tool"},
    {121, "NMEA OneNet certification tool"},
    {122, "NMEA network gateway cert. Tool2000 interface"},
    {123, "NMEA network gateway cert. ToolOneNet interface"},
    {130, "diagnostic"},
    {140, "bus traffic logger"},
};

// The alarm enunciator is code 110 here but code 140 in class 120, so a text cannot be turned back
// into a code without knowing the class.
constexpr TEnumRow kDeviceFunctions20[] = {
    {110, "alarm enunciator"}, {130, "emergency position indicating radio beacon (EPIRB)"},
    {135, "man overboard"},    {140, "voyage data recorder"},
    {150, "camera"},
};

// Codes 134 and 138 have no row, so the position in the array cannot stand in for the code: the
// fifth row is 135, not 134.
constexpr TEnumRow kDeviceFunctions25[] = {
    {130, "PC gateway"},
    {131, "NMEA 2000 to analog gateway"},
    {132, "analog to NMEA 2000 gateway"},
    {133, "NMEA 2000 to serial gateway"},
    {135, "NMEA 0183 gateway"},
    {136, "NMEA network gateway"},
    {137, "NMEA 2000 wireless gateway"},
    {139, "Modbus to NMEA 2000 gateway"},
    {140, "router"},
    {150, "bridge"},
    {160, "repeater"},
};

// Code 140 is a load controller in this class but an engine in classes 35 and 50. A lookup in the
// wrong class's table therefore gives a plausible wrong text rather than no result.
constexpr TEnumRow kDeviceFunctions30[] = {
    {130, "binary event monitor"},
    {140, "load controller"},
    {141, "AC/DC input"},
    {150, "function controller"},
};

// Codes 140, 141, 151 and 201 carry the same texts as in class 50, but the agreement does not
// extend to the rest: 160 is a battery charger here and an engine gateway there, while the engine
// gateway of this class is 180. The two arrays therefore cannot be merged.
constexpr TEnumRow kDeviceFunctions35[] = {
    {140, "engine"},
    {141, "DC generator/alternator"},
    {142, "solar panel (solar array)"},
    {143, "wind generator (DC)"},
    {144, "fuel cell"},
    {145, "network power supply"},
    {151, "AC generator"},
    {152, "AC bus"},
    {153, "AC mains (utility/shore)"},
    {154, "AC output"},
    {160, "power converter - battery charger"},
    {161, "power converter - battery charger+inverter"},
    {162, "power converter - inverter"},
    {163, "power converter - DC"},
    {170, "battery"},
    {180, "engine gateway"},
    {201, "filters"},
};

// A deprecated function keeps its row, so a device that still reports code 160 gets a text. The
// marker is part of that text; TEnumRow has no flag for it, so code that wants to leave such rows
// out has nothing but the wording to go by.
constexpr TEnumRow kDeviceFunctions40[] = {
    {130, "follow-up controller"},
    {140, "mode controller"},
    {150, "autopilot"},
    {155, "rudder"},
    {160, "heading sensors (DEPRCATED)"},
    {170, "trim (tabs)/interceptors"},
    {180, "attitude (pitch, roll, yaw) control"},
    {190, "transom lift sensor"},
    {195, "transom lift controller"},
};

// Six of the sixteen rows are marked as deprecated in their texts and sit among the current ones
// in code order, not in a group of their own.
constexpr TEnumRow kDeviceFunctions50[] = {
    {130, "engineroom monitoring (DEPRCATED)"},
    {140, "engine"},
    {141, "DC generator/alternator"},
    {145, "thruster engine"},
    {147, "thruster motor"},
    {150, "engine controller (DEPRCATED)"},
    {151, "AC generator"},
    {155, "motor"},
    {160, "engine gateway"},
    {165, "transmission"},
    {170, "throttle/shift control"},
    {180, "actuator (DEPRCATED)"},
    {190, "gauge interface (DEPRCATED)"},
    {200, "gauge large (DEPRCATED)"},
    {201, "filters"},
    {210, "gauge small (DEPRCATED)"},
};

// Combined sensors have codes of their own, not a set of bits: bottom depth is 130, speed is 155,
// depth with speed is 135, and depth with speed and temperature is 136. The deprecated 170 and the
// current 175 both describe integrated navigation and stay separate rows, so each number keeps its
// own text.
constexpr TEnumRow kDeviceFunctions60[] = {
    {130, "bottom depth"},
    {134, "speed/temp"},
    {135, "bottom depth/speed"},
    {136, "bottom depth/speed/temp"},
    {140, "ownship attitude"},
    {145, "ownship position (GNSS)"},
    {150, "ownship position (Loran C)"},
    {155, "speed"},
    {160, "turn rate indicator (DEPRCATED)"},
    {170, "integrated navigation (DEPRCATED)"},
    {175, "integrated navigation system"},
    {190, "navigation management"},
    {195, "automatic identification system (AIS) (DEPRCATED)"},
    {196, "AIS shore based systems (DEPRCATED)"},
    {197, "AIS airborne (DEPRCATED)"},
    {200, "radar"},
    {201, "infrared imaging"},
    {205, "ECDIS (DEPRCATED)"},
    {210, "ECS (DEPRCATED)"},
    {220, "direction finder (DEPRCATED)"},
    {230, "voyage status"},
};

// Each kind of AIS station has its own code, and the Aid to Navigation types 1, 2 and 3 are 150,
// 152 and 154, with 156 for the mobile one. AIS also appears as a single function in class 60
// (195, deprecated) and class 70 (140), so a search for AIS devices by this class alone does not
// cover those codes.
constexpr TEnumRow kDeviceFunctions65[] = {
    {130, "Class A mobile"},
    {132, "Class B self-organizing"},
    {134, "Class B carrier sense"},
    {136, "SAR airborne"},
    {140, "AIS man overboard (MOB)"},
    {142, "AIS personal locator beacon (PLB)"},
    {144, "AIS search and rescue transponder (SART)"},
    {146, "AIS EPIRB"},
    {150, "Aid to Navigation (AtoN) Type 1"},
    {152, "Aid to Navigation (AtoN) Type 2"},
    {154, "Aid to Navigation (AtoN) Type 3"},
    {156, "mobile Aid to Navigation (AtoN)"},
    {160, "AIS base station"},
    {162, "AIS repeater"},
    {164, "limited base station"},
    {170, "AIS VHF data exchange system (VDES)"},
};

// Both codes also exist in class 65 with other meanings: 130 is Class A mobile there and 140 is
// the man overboard device. Joining the two AIS classes in one array would make them collide.
constexpr TEnumRow kDeviceFunctions66[] = {
    {130, "AIS receive only"},
    {140, "transmits only specific information"},
};

// Code 130 means an EPIRB here as in class 20, but each class holds its own row, so a change to
// one text leaves the other as it is.
constexpr TEnumRow kDeviceFunctions70[] = {
    {130, "EPIRB"},
    {140, "AIS"},
    {150, "DSC"},
    {160, "data receiver/transceiver"},
    {170, "satellite"},
    {171, "cellular data network"},
    {180, "radiotelephone (MF/HF)"},
    {190, "radiotelephone"},
};

// The function names the measured quantity. The codes run from 130 to 170 in steps of ten, and a
// value between them, such as 135, has no row.
constexpr TEnumRow kDeviceFunctions75[] = {
    {130, "temperature"}, {140, "pressure"}, {150, "fluid level"}, {160, "flow"}, {170, "humidity"},
};

// The class itself is marked deprecated in kDeviceClasses, yet its functions stay available.
// Without this array and its entry below, class 80 would still be listed but with an empty
// function list.
constexpr TEnumRow kDeviceFunctions80[] = {
    {130, "time/date systems"},          {140, "VDR"},
    {150, "integrated instrumentation"}, {160, "general purpose displays"},
    {170, "general sensor box"},         {180, "weather instruments"},
    {190, "transducer/general"},         {200, "NMEA 0183 converter"},
};

// Only 130 and 160 are defined; 140 and 150, which many other classes use, have no text in this
// class.
constexpr TEnumRow kDeviceFunctions85[] = {
    {130, "atmospheric"},
    {160, "aquatic"},
};

// A single row is enough for the class to count as one with functions: DeviceFunctionsOfClass(90)
// returns a table with one entry, not nullptr.
constexpr TEnumRow kDeviceFunctions90[] = {
    {130, "HVAC"},
};

// This stays an array even for one row because TDeviceFunctionRows takes a span, and the
// conversion picks up the array length by itself. A second row needs no change anywhere else.
constexpr TEnumRow kDeviceFunctions100[] = {
    {130, "scale (catch)"},
};

// Code 135 is a switch interface here, man overboard in class 20 and an NMEA 0183 gateway in class
// 25.
constexpr TEnumRow kDeviceFunctions110[] = {
    {130, "button interface"},
    {135, "switch interface"},
    {140, "analog interface"},
};

// Function 130 has the same text as the class itself, so class and function can both read
// "display" for one device.
constexpr TEnumRow kDeviceFunctions120[] = {
    {130, "display"},
    {140, "alarm enunciator"},
};

// Player and controller have separate codes, so a device that plays media can be told from one
// that controls playback.
constexpr TEnumRow kDeviceFunctions125[] = {
    {130, "multimedia player"},
    {140, "multimedia controller"},
};

// Classes 125 and 126 are neighbours by number but share no rows: 130 is a multimedia player there
// and a lighting controller here.
constexpr TEnumRow kDeviceFunctions126[] = {
    {130, "lighting controller"},
};

// Each entry holds the address of the table variable, not its value, since the variable is still
// nullptr at this point and BuildEnumList stores the new table through that address. The addresses
// are constants, so the array is ready at compile time and does not depend on the order in which
// source files are initialised. The name is matched with case and has to equal the variable's
// name. Create stays nullptr, which marks a table of the plain type.
constexpr TEnumListSource kNetworkLists[] = {
    {"ManufacturerCodes", &ManufacturerCodes, kManufacturerCodes},
    {"IndustryGroups", &IndustryGroups, kIndustryGroups},
    {"DeviceClasses", &DeviceClasses, kDeviceClasses},
};

// Joins each class number to its rows; {25, kDeviceFunctions25} ends up as slot 25 of the table
// array in FillEnumDescriptions. Each class may appear only once, because a second entry would
// replace the pointer in that slot and leave the first table unreachable. The class is a uint8_t,
// and the braces reject a constant above 255 at compile time. These entries have neither a name
// nor a variable, so the tables built from them cannot be found by name.
constexpr TDeviceFunctionRows kDeviceFunctionRows[] = {
    {10, kDeviceFunctions10},   {20, kDeviceFunctions20},   {25, kDeviceFunctions25},   {30, kDeviceFunctions30},
    {35, kDeviceFunctions35},   {40, kDeviceFunctions40},   {50, kDeviceFunctions50},   {60, kDeviceFunctions60},
    {65, kDeviceFunctions65},   {66, kDeviceFunctions66},   {70, kDeviceFunctions70},   {75, kDeviceFunctions75},
    {80, kDeviceFunctions80},   {85, kDeviceFunctions85},   {90, kDeviceFunctions90},   {100, kDeviceFunctions100},
    {110, kDeviceFunctions110}, {120, kDeviceFunctions120}, {125, kDeviceFunctions125}, {126, kDeviceFunctions126},
};

}  // namespace

// The result is a view of a constant array with static lifetime, so callers may keep it and
// nothing is copied. Its order is the building order, and so also the order in which the names are
// registered.
std::span<const TEnumListSource> N2kNetworkEnumLists() {
  return kNetworkLists;
}

// Also a view of static data. The rows it leads to are spans themselves, and the arrays behind
// them live just as long.
std::span<const TDeviceFunctionRows> N2kDeviceFunctionRows() {
  return kDeviceFunctionRows;
}

}  // namespace tidewell
