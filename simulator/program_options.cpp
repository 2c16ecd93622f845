#include "simulator/program_options.h"

#include <cstring>

#include "foundation/number_text.h"
#include "platform/ini_file.h"

namespace tidewell {

namespace {
constexpr const char* kSection = "FormOptions-Params";
}

std::string TIniProgramOptions::Str(const char* item, const char* def) const {
  auto v = IniReadString(FFile, kSection, item);
  return v ? *v : std::string(def);
}

bool TIniProgramOptions::Bool(const char* item, bool def) const {
  auto v = IniReadString(FFile, kSection, item);
  if (!v) return def;
  if (*v == "1" || *v == "True" || *v == "true") return true;
  if (*v == "0" || *v == "False" || *v == "false") return false;
  return def;
}

int TIniProgramOptions::Int(const char* item, int def) const {
  auto v = IniReadString(FFile, kSection, item);
  return v ? StrToIntDef(*v, def) : def;
}

bool TIniProgramOptions::RowEnabled(const std::string& RowName) const {
  auto v = IniReadString(FFile, "PGNs", RowName);
  return v && (*v == "1" || *v == "True" || *v == "true");
}

double TIniProgramOptions::Num(const char* item, double def) const {
  auto v = IniReadString(FFile, kSection, item);
  // The options window writes numbers as the user's locale shows them: a comma is a decimal point too.
  if (!v) return def;
  std::string t = *v;
  for (char& c : t)
    if (c == ',') c = '.';
  return StrToFloatDef(t, def);
}

uint8_t TIniProgramOptions::ActisenseStartByte() const {
  const int v = Int("ActisenseStartByte", 0x93);
  return static_cast<uint8_t>(v >= 0 && v <= 255 ? v : 0x93);
}

TNMEA0183OutputOptions TIniProgramOptions::NMEA0183Output() const {
  TNMEA0183OutputOptions o;
  o.RapidDelayMs = Int("NMEA0183RapidDelay", 1000);
  if (o.RapidDelayMs < 50) o.RapidDelayMs = 50;
  if (o.RapidDelayMs > 2000) o.RapidDelayMs = 2000;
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
  for (const auto& f : flags) o.*f.flag = Bool(f.item, o.*f.flag);
  return o;
}

std::string NMEA0183TerminationChars(const std::string& Option) {
  if (Option == "CR-LF") return "\r\n";
  if (Option == "CR") return "\r";
  if (Option == "LF") return "\n";
  return {};
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine c;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-options") == 0 && i + 1 < argc) {
      c.OptionsFileName = argv[i + 1];
      ++i;
    }
    if (i < argc && std::strcmp(argv[i], "-RunStartDelay") == 0 && i + 1 < argc) {
      int v = StrToIntDef(argv[i + 1], 0);
      if (v > 0 && v < 100) v = 100;
      if (v < 0) v = 0;
      c.RunStartDelay = v;
      ++i;
    }
  }
  return c;
}

}  // namespace tidewell
