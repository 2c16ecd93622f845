#include "definitions/alert_enum_tables.h"

#include <mutex>

#include "definitions/compiled_enums.h"

namespace tidewell {

TN2kEnumDescriptions* AlertIDDescriptions = nullptr;

namespace {

constexpr TAlertIDGroup kAlertIDGroups[] = {
    {0, 0, 0, 0, 1},    // Man Overboard
    {0, 15, 0, 0, 5},   // Depth
    {0, 15, 1, 0, 11},  // Wind
    {0, 15, 2, 0, 2},   // Speed Through Water
    {0, 15, 3, 0, 1},   // Log
    {0, 15, 4, 0, 1},   // Trip
    {0, 15, 5, 0, 2},   // Heading
    {0, 15, 6, 0, 2},   // Rate of Turn
    {0, 15, 7, 0, 2},   // Pitch
    {0, 15, 8, 0, 2},   // Roll
    {0, 15, 9, 0, 0},   // Variation
    {0, 15, 10, 0, 1},  // Rudder Angle
    {0, 16, 0, 0, 3},   // Radar
    {0, 16, 1, 0, 12},  // GPS
    {0, 16, 2, 0, 13},  // Multi-Functional Equipment
    {0, 16, 3, 0, 0},   // AIS
    {0, 16, 3, 9, 16},  // AIS
    {0, 16, 4, 0, 2},   // Fish Finder
    {0, 17, 0, 0, 5},   // Clock
    {0, 18, 0, 0, 17},  // Atmospheric
    {1, 0, 1, 0, 2},    // Watertight Door Controller
    {1, 0, 2, 0, 1},    // Hull (shell) door controller
    {1, 0, 3, 0, 1},    // Fire door Controller
    {1, 0, 4, 0, 1},    // Fire Heat detection type
    {1, 0, 5, 0, 1},    // Fire Smoke detection type
    {1, 1, 0, 0, 18},   // Electric power generator plant
    {1, 1, 1, 0, 12},   // Electric power generator plant - Coolant
    {1, 1, 2, 0, 12},   // Electric power generator plant - Seawater Cooling
    {1, 1, 3, 0, 37},   // AC Power Source - Bus
    {1, 1, 4, 0, 101},  // AC Power Source - Generator
    {1, 1, 5, 0, 101},  // AC Power Source - Utility (Shore Power)
    {1, 1, 6, 0, 20},   // Battery Monitoring
    {1, 2, 0, 0, 3},    // Circuit Breaker
    {1, 2, 1, 0, 11},   // Load Controller
    {1, 2, 2, 0, 2},    // Command Source
    {1, 2, 3, 0, 2},    // Event Source
    {1, 2, 4, 0, 8},    // Chargers / inverter / converters
    {1, 3, 0, 0, 5},    // Power unit
    {1, 3, 1, 0, 0},    // Control system (actuator or drive unit for steering signal)
    {1, 3, 2, 0, 2},    // Trim tabs
    {1, 4, 0, 0, 8},    // Propulsion control
    {1, 4, 1, 0, 3},    // Remote control system
    {1, 4, 2, 0, 3},    // Monitoring system
    {1, 4, 3, 0, 3},    // Group alarm system
    {1, 4, 4, 0, 1},    // System power source
    {1, 5, 0, 0, 78},   // Engine
    {1, 5, 1, 0, 12},   // Engine Coolant
    {1, 5, 2, 0, 12},   // Engine Seawater cooling
    {1, 5, 3, 0, 9},    // Transmission
    {1, 5, 4, 0, 14},   // Fuel Management
    {1, 6, 0, 0, 3},    // Fuel oil
    {1, 6, 1, 0, 9},    // Lubricating oil
    {1, 6, 2, 0, 1},    // Turbo-charger
    {1, 6, 3, 0, 3},    // Piston cooling
    {1, 6, 4, 0, 2},    // Compressed air
    {1, 6, 5, 0, 1},    // Scavenge air
    {1, 6, 6, 2, 5},    // Exhaust gas
    {1, 6, 7, 0, 2},    // Fuel valve coolant
    {1, 6, 8, 0, 1},    // Engine
    {1, 7, 0, 0, 3},    // Lubrication oil
    {1, 7, 1, 0, 2},    // Lubricating oil cooling system
    {1, 7, 2, 0, 0},    // Seawater
    {1, 7, 3, 0, 2},    // Steam
    {1, 7, 4, 0, 3},    // Condensate
    {1, 7, 5, 0, 3},    // Rotor
    {1, 7, 6, 0, 0},    // Power
    {1, 8, 0, 0, 1},    // Fuel oil
    {1, 8, 1, 0, 4},    // Lubricating oil
    {1, 8, 2, 0, 1},    // Cooling medium
    {1, 8, 3, 0, 1},    // Starting
    {1, 8, 4, 0, 0},    // Combustion
    {1, 8, 5, 0, 0},    // Exhaust gas
    {1, 8, 6, 0, 3},    // Turbine
    {1, 9, 0, 0, 8},    // Propulsion generator
    {1, 9, 1, 0, 7},    // Propulsion motor – AC
    {1, 9, 2, 0, 6},    // Propulsion motor – DC
    {1, 9, 3, 0, 2},    // Propulsion SCR
    {1, 9, 4, 0, 0},    // Transformer
    {1, 10, 0, 0, 5},   // Feed water
    {1, 10, 1, 0, 1},   // Boiler drum
    {1, 10, 2, 0, 1},   // Steam
    {1, 10, 3, 0, 2},   // Air
    {1, 10, 4, 0, 1},   // Fuel oil
    {1, 10, 5, 0, 3},   // Burner
    {1, 10, 6, 0, 0},   // Power
    {1, 11, 0, 0, 0},   // Feed water
    {1, 11, 1, 0, 0},   // Boiler drum
    {1, 11, 2, 0, 1},   // Steam
    {1, 11, 3, 0, 1},   // Air
    {1, 11, 4, 0, 1},   // Fuel oil
    {1, 11, 5, 0, 2},   // Burner
    {1, 11, 6, 0, 0},   // Power
    {1, 12, 0, 0, 2},   // Fuel oil
    {1, 12, 1, 0, 2},   // Lubricating oil
    {1, 12, 2, 0, 2},   // Cooling medium
    {1, 12, 3, 0, 0},   // Starting medium
    {1, 12, 4, 0, 0},   // Exhaust gas
    {1, 12, 5, 0, 0},   // Engine
    {1, 13, 0, 0, 2},   // Lubrication oil
    {1, 13, 1, 0, 2},   // Lubricating oil cooling system
    {1, 13, 2, 0, 0},   // Seawater
    {1, 13, 3, 0, 0},   // Steam
    {1, 13, 4, 0, 1},   // Condensate
    {1, 13, 5, 0, 1},   // Rotor
    {1, 14, 0, 0, 1},   // Fuel oil
    {1, 14, 1, 0, 3},   // Lubricating oil
    {1, 14, 2, 0, 1},   // Cooling medium
    {1, 14, 3, 0, 1},   // Starting
    {1, 14, 4, 0, 0},   // Combustion
    {1, 14, 5, 0, 0},   // Exhaust gas
    {1, 14, 6, 0, 3},   // Rotor
    {1, 16, 3, 1, 8},   // AIS
    {1, 18, 1, 0, 2},   // Aquatic
    {1, 19, 0, 0, 20},  // HVAC
    {1, 19, 1, 0, 12},  // Refrigeration Seawater cooling
    {1, 19, 2, 0, 12},  // Air Conditioning Seawater cooling
    {1, 20, 0, 0, 0},   // High voltage rotating machine
    {1, 20, 1, 0, 1},   // Fuel oil system
    {1, 20, 2, 0, 0},   // Stern tube lub. Oil
    {1, 20, 3, 0, 0},   // Boiler
    {1, 20, 4, 0, 2},   // Propulsion machinery space
    {1, 20, 5, 0, 5},   // Chemical cargo system
    {1, 20, 6, 0, 10},  // LPG/LNG cargo system
    {1, 20, 7, 0, 9},   // Inert gas system
    {1, 20, 8, 0, 3},   // Bilge Maintenance System
    {1, 20, 9, 0, 1},   // Bathing Platform System
    {1, 20, 10, 0, 1},  // Shore Water Supply System
};

struct TAlertIDRow {
  uint8_t Category;
  uint8_t System;
  uint8_t Subsystem;
  uint16_t AlertID;
  const char* Text;
};

// The alerts whose texts are known; every other alert reads "unknown".
constexpr TAlertIDRow kAlertIDTexts[] = {
    // Navigational.
    {0, 0, 0, 0, "Man Overboard Active"},
    {0, 0, 0, 1, "Man Over Board System unavailable"},
    {0, 15, 0, 0, "Depth Alarm - Low"},
    {0, 15, 1, 0, "Apparent Wind Angle - High"},
    {0, 15, 1, 1, "Apparent Wind Angle - Low"},
    {0, 15, 1, 2, "Apparent Wind Angle Sensor - Unavailable"},
    {0, 15, 1, 3, "Apparent Wind Speed - Low"},
    {0, 15, 1, 4, "Apparent Wind Speed- High"},
    {0, 15, 1, 5, "Apparent Wind Speed Sensor - Unavailable"},
    {0, 15, 1, 6, "True Wind Angle - Low"},
    {0, 15, 1, 7, "True Wind Angle - High"},
    {0, 15, 1, 8, "True Wind Angle - Unavailable"},
    {0, 15, 1, 9, "True Wind Speed - Low"},
    {0, 15, 1, 10, "True Wind Speed - High"},
    {0, 15, 1, 11, "True Wind Speed Sensor / Calculation - Unavailable"},
    {0, 16, 3, 0, "CPA"},
    {0, 16, 3, 9, "General Equipment Failure"},
    {0, 16, 3, 16, "Rate of Turn (ROT) Invalid"},
    // Technical.
    {1, 1, 4, 0, "Average Current - Low"},
    {1, 1, 4, 101, "Total kWh Import - Unavailable"},
    {1, 1, 5, 0, "Average Current - Low"},
    {1, 1, 5, 101, "Total kWh Import - Unavailable"},
    {1, 14, 6, 0, "Vibration level – high"},
    {1, 14, 6, 1, "Rotor axial displacement – large"},
    {1, 14, 6, 2, "Overspeed"},
    {1, 14, 6, 3, "Vacuum at compressor inlet – high"},
    {1, 16, 3, 1, "CPA Function - Unavailable"},
    {1, 16, 3, 8, "Rx Channel 70 Malfunction"},
};

}  // namespace

std::span<const TAlertIDGroup> AlertIDGroups() {
  return kAlertIDGroups;
}

void InitAlertDescriptions() {
  static std::once_flag built;
  std::call_once(built, [] {
    auto* descriptions = new TN2kEnumDescriptions();
    for (const TAlertIDRow& row : kAlertIDTexts)
      descriptions->Add(AlertIDKey(row.Category, row.System, row.Subsystem, row.AlertID), row.Text);
    AlertIDDescriptions = descriptions;
    RegisterCompiledEnumDescriptions("AlertIDDescriptions", descriptions);
  });
}

}  // namespace tidewell
