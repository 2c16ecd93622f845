/*
 * Turns outside settings into the plain structures the simulator works with. Two functions copy
 * named items of the option set into a fresh structure, so later option changes show only after
 * another call. The others read the command line and test a settings file name, without touching
 * the option set.
 */
#include "simulator/program_options.h"

#include <cmath>
#include <cstring>

#include "foundation/number_text.h"
#include "node/option_set.h"

namespace tidewell {

TNMEA0183OutputOptions NMEA0183OutputOptionsFrom(const TOptionSet& Options) {
  TNMEA0183OutputOptions o;
  o.RapidDelayMs = Options.Int("NMEA0183RapidDelay");
  // Pairs each item name with the member it fills, so one loop copies all switches. A new sentence
  // needs a row here; without it the flag keeps the structure's default whatever the option says.
  struct {
    const char* item;
    bool TNMEA0183OutputOptions::*flag;
  } flags[] = {{"SendHDG", &TNMEA0183OutputOptions::SendHDG}, {"SendHDT", &TNMEA0183OutputOptions::SendHDT},
               {"SendBWR", &TNMEA0183OutputOptions::SendBWR}, {"SendGLL", &TNMEA0183OutputOptions::SendGLL},
               {"SendRMC", &TNMEA0183OutputOptions::SendRMC}, {"SendGGA", &TNMEA0183OutputOptions::SendGGA},
               {"SendVTG", &TNMEA0183OutputOptions::SendVTG}, {"SendZDA", &TNMEA0183OutputOptions::SendZDA},
               {"SendVHW", &TNMEA0183OutputOptions::SendVHW}, {"SendRPM", &TNMEA0183OutputOptions::SendRPM},
               {"SendRSA", &TNMEA0183OutputOptions::SendRSA}, {"SendMTW", &TNMEA0183OutputOptions::SendMTW},
               {"SendDPT", &TNMEA0183OutputOptions::SendDPT}, {"SendMWD", &TNMEA0183OutputOptions::SendMWD},
               {"SendMWV", &TNMEA0183OutputOptions::SendMWV}, {"SendMWVR", &TNMEA0183OutputOptions::SendMWVR},
               {"SendVWR", &TNMEA0183OutputOptions::SendVWR}, {"SendROT", &TNMEA0183OutputOptions::SendROT}};
  for (const auto& f : flags) o.*f.flag = Options.Bool(f.item);
  return o;
}

TSimulatorOptions SimulatorOptionsFrom(const TOptionSet& Options) {
  TSimulatorOptions s;
  // A value that is not finite keeps the default: the model must never run on NaN limits.
  const auto num = [&](const char* item, double& into) {
    const double v = Options.Double(item);
    if (std::isfinite(v)) into = v;
  };
  s.DualEngineSimulation = Options.Bool("DualEngineSimulation");
  num("VesselMaxSpeed", s.VesselMaxSpeed);
  num("DriftCoefficient", s.DriftCoefficient);
  num("EngineMaxSpeed", s.EngineMaxSpeed);
  num("GeneratorMaxSpeed", s.GeneratorMaxSpeed);
  num("RudderMaxAngle", s.RudderMaxAngle);
  num("MaxAltitude", s.MaxAltitude);
  num("ElevatorMaxAngle", s.ElevatorMaxAngle);
  num("AltitudeChangeRate", s.AltitudeChangeRate);
  return s;
}

bool SettingsFileNameFits(const std::string& FileName) {
  // The whole text is searched, folders included; an empty name fits.
  return FileName.find_first_of(";|") == std::string::npos;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine c;
  // Starts past the program name. Unknown arguments are skipped, and a repeated switch overwrites
  // the earlier value.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-options") == 0 && i + 1 < argc) {
      c.OptionsFileName = argv[i + 1];
      ++i;
    }
    if (i < argc && std::strcmp(argv[i], "-RunStartDelay") == 0 && i + 1 < argc) {
      int v = StrToIntDef(argv[i + 1], 0);
      if (v > 0 && v < 100) v = 100;
      // A negative delay means none: -250 gives 0, while 40 was raised to 100 above and 250 stays
      // 250.
      if (v < 0) v = 0;
      c.RunStartDelay = v;
      ++i;
    }
  }
  return c;
}

}  // namespace tidewell
