#pragma once

// What the simulator's main road reads from the options. The option set (node/option_set.h) is the one source;
// TSimulatorOptions is the snapshot of it that the motion pass (every 10 ms) reads, taken when the options apply:
// at the first show and whenever the options window closes (what its Cancel keeps is in force as well). The
// sentence switches are read when a sentence set is due, so a box ticked in the open window counts at once. The
// command line's switches are read here too.

#include <string>

#include "simulator/nmea0183_output.h"

namespace tidewell {

class TOptionSet;

struct TSimulatorOptions {
  bool DualEngineSimulation = true;
  double VesselMaxSpeed = 10.2888888888889;     // m/s
  double DriftCoefficient = 0;                  // percent of the wind speed
  double EngineMaxSpeed = 50;                   // Hz (3000 RPM)
  double GeneratorMaxSpeed = 50;                // Hz
  double RudderMaxAngle = 0.698131700797732;    // rad
  double MaxAltitude = 30000;                   // m
  double ElevatorMaxAngle = 0.349065850398866;  // rad
  double AltitudeChangeRate = 0.005;
};

// The snapshot of the option set's values.
TSimulatorOptions SimulatorOptionsFrom(const TOptionSet& Options);
// The NMEA 0183 sentence switches and the rapid set's period as the option set holds them now.
TNMEA0183OutputOptions NMEA0183OutputOptionsFrom(const TOptionSet& Options);

// The command line's switches: "-options FILE" and "-RunStartDelay MS" (case-sensitive; a switch in the last
// position is ignored; a delay that is not a number is 0, one from 1 to 99 becomes 100).
struct TCommandLine {
  std::string OptionsFileName;
  int RunStartDelay = 0;
};
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The settings read order parts its places at ';' and '|': a settings file whose name holds either cannot be one
// of them (its values would be read from and written to a file of another name). True when the name fits.
bool SettingsFileNameFits(const std::string& FileName);

}  // namespace tidewell
