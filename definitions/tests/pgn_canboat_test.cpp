// Cross-check of the compiled-in PGN table against canboatjs, an independent NMEA 2000 decoder.
//
// For every definition that canboat also describes, payloads are written with our field writers (values at
// the low and high edge of each field's range as both sides know it, not-available values, values between,
// texts), decoded by canboatjs through definitions/tests/canboat_decode.js and by our definitions, and
// compared field by field after unit conversion. Reserved and spare fields are left out on both sides; the
// remaining fields are paired in order. Differences this program has on purpose are listed in
// KnownDifferences; anything else is a fault of ours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "definitions/pgn_database.h"
#include "definitions/pgn_table.h"
#include "definitions/tests/pgn_table_support.h"
#include "foundation/data_types.h"
#include "testsupport/peer_skip.h"
#include "testsupport/node_peers.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Differences between the two decoders that this program has on purpose: for the definitions of PGNs First to
// Last of the manufacturer (0 for standard ones), the field of that Description ("*" any field, nullptr the
// definition as a whole: canboat has none, or pairs more fields).
struct TKnownDifference {
  uint32_t First;
  uint32_t Last;
  uint16_t Mfg;
  const char* Field;
  const char* Why;
  // False for a difference that the sampled values cannot show: they stay inside both decoders' ranges (a
  // 32-bit field canboat reads as 8 bits gets values below 254, a signed angle canboat reads unsigned gets
  // positive ones). Listed so that the list says every deliberate difference.
  bool Sampled = true;
};

const TKnownDifference KnownDifferences[] = {
    // Definitions canboat does not describe.
    {0, 0, 0, nullptr, "the generic proprietary definition; canboat falls back to one per PGN range"},
    {1000000, 1000000, 0, nullptr, "our own message for a fast-packet sequence error"},
    {60416, 60416, 0, nullptr, "the generic connection management; canboat has only the forms by control byte"},
    {126208, 126208, 0, nullptr, "the generic group function; canboat has only the forms by function code"},
    {129813, 129813, 0, nullptr, "the long-range AIS broadcast"},
    {65384, 65384, 1851, nullptr, "the Raymarine heartbeat"},
    {65280, 130816, 295, nullptr, "the CZone definitions"},
    {65500, 131070, 981, nullptr, "the Kobelt definitions"},
    {65500, 131070, 1140, nullptr, "the Quayline definitions"},
    // Layouts of this program's table that differ from canboat's.
    {60416, 60416, 0, "PGN of multi-packet message",
     "the byte before the PGN of a request to send is reserved here; canboat reads it as packets per reply"},
    {60928, 60928, 0, nullptr, "the top bit of the address claim is reserved here; canboat names it"},
    {65006, 65028, 0, "power factor", "power factor counted from -1 (SAE J1939); canboat has no offset"},
    {65012, 65028, 0, "reactive power", "the reactive power copies share 65006's 16-bit layout"},
    {65012, 65028, 0, "power factor lagging", "the reactive power copies share 65006's 16-bit layout"},
    {65007, 65029, 0, "real power", "an unsigned count from -2,000,000,000 W (SAE J1939); canboat reads it signed"},
    {65007, 65029, 0, "apparent power", "an unsigned count from -2,000,000,000 VA; canboat reads it signed"},
    {126208, 126208, 0, "*",
     "group function forms: ours split the read and write forms by a standard or proprietary target and "
     "append the pairs per message; canboat lists manufacturer fields and pairs in every form"},
    {126986, 126986, 0, "temporary silence period", "32-bit periods here, 8-bit ones in canboat"},
    {126986, 126986, 0, "escalation silence period", "32-bit periods here, 8-bit ones in canboat"},
    {126986, 126986, 0, "reactivation period", "32-bit periods here, 8-bit ones in canboat", false},
    {126987, 126988, 0, "*", "fixed parameter fields here; canboat repeats them by the parameter count"},
    {127252, 127252, 0, "*", "delay and delay source here; canboat reserves those bits"},
    {127505, 127505, 0, "level", "an unsigned level here; canboat reads it signed"},
    {127513, 127513, 0, "peukert exponent", "1 plus 0.002 per count here; canboat adds its offset before scaling"},
    {128006, 128006, 0, "speed control", "0.5 % steps here, 1 % in canboat"},
    {128006, 128006, 0, "azimuth control",
     "a signed angle here (either way of the centre line); canboat reads it unsigned", false},
    {128777, 128777, 0, "motion status", "no direction control field here: the status sits two bits earlier", false},
    {128777, 128777, 0, "rode type", "no direction control field here: the rode type sits two bits earlier"},
    {130571, 130571, 0, "*",
     "ours repeats ID type, ID and name before a trailing artist; canboat repeats the last "
     "three fields"},
    {130573, 130573, 0, "supported browsing methods",
     "bits 10 to 15 are a reserved field here; canboat reads them with the browsing methods"},
    {130581, 130581, 0, "*", "the deprecated zone configuration here; canboat lists zone names"},
    // canboatjs itself.
    {129045, 129045, 0, "rotation in X", "canboatjs reads 32-bit floats as integers and drops those above its range"},
    {129045, 129045, 0, "rotation in Y", "canboatjs reads 32-bit floats as integers and drops those above its range"},
    {129045, 129045, 0, "rotation in Z", "canboatjs reads 32-bit floats as integers and drops those above its range"},
    {129797, 129797, 0, "source ID", "canboatjs takes no source ID above 999,999,999 (an MMSI)"},
};

// canboat's fields that our definition of the PGN does not have, left out of the pairing (as reserved fields
// are) so that the fields after them are paired with their own and checked; the fields the gap moves are listed
// in KnownDifferences.
struct TTheirExtraField {
  uint32_t PGN;
  const char* TheirId;
};

const TTheirExtraField TheirExtraFields[] = {
    {128777, "windlassDirectionControl"},
};

bool IsExtraTheirs(uint32_t pgn, const json& f) {
  for (const TTheirExtraField& e : TheirExtraFields)
    if (e.PGN == pgn && f.value("Id", "") == e.TheirId) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// The peers

using test::FindPeerModules;
using test::HaveNode;
using test::ShellQuoted;
using test::SourceDir;

// ---------------------------------------------------------------------------------------------------------
// Our side

using test::AllPGNDefinitions;
using test::HasSignedCodec;
using test::MfgOf;

// The code a form of PGN 60416 or 126208 is chosen by; nullopt for other definitions.
std::optional<int> FormCode(const TPGNHeader* h) {
  const TTPConnectionHeaders& tp = TPConnectionHeaders;
  const TGroupFunctionHeaders& gf = GroupFunctionHeaders;
  const std::pair<const TPGNHeader*, int> forms[] = {
      {tp.RTS, 16},
      {tp.CTS, 17},
      {tp.EOM, 19},
      {tp.BAM, 32},
      {tp.Abort, 255},
      {gf.Request, 0},
      {gf.Command, 1},
      {gf.Acknowledge, 2},
      {gf.ReadFields.Standard, 3},
      {gf.ReadFieldsReply.Standard, 4},
      {gf.WriteFields.Standard, 5},
      {gf.WriteFieldsReply.Standard, 6},
      {gf.ReadFields.Proprietary, 3},
      {gf.ReadFieldsReply.Proprietary, 4},
      {gf.WriteFields.Proprietary, 5},
      {gf.WriteFieldsReply.Proprietary, 6},
  };
  for (const auto& [form, code] : forms)
    if (form == h) return code;
  return std::nullopt;
}

bool IsReservedTheirs(const json& f) {
  const std::string type = f.value("FieldType", "");
  return type == "RESERVED" || type == "SPARE";
}

// canboat's field of a code list or bit list: its unit says nothing about ours.
bool IsCodeTheirs(const json& f) {
  const std::string type = f.value("FieldType", "");
  return type == "LOOKUP" || type == "BITLOOKUP" || type == "INDIRECT_LOOKUP" || type == "PGN" || type == "MMSI";
}

// Read without a not-available code (ReadBufEnum8): every pattern is a value.
bool ReadsRaw(const TN2kPGNField& f) {
  const auto* u = dynamic_cast<const TN2kPGNUIntField*>(&f);
  return u && u->Reader == ReadBufEnum8;
}

// Factor from a canboat unit to the SI unit our fields hold.
std::optional<double> UnitFactor(const json& f) {
  static const std::map<std::string, double> factors = {
      {"", 1},
      {"deg", std::numbers::pi / 180},
      {"rad", 1},
      {"rad/s", 1},
      {"m", 1},
      {"m/s", 1},
      {"K", 1},
      {"Pa", 1},
      {"s", 1},
      {"d", 1},
      {"V", 1},
      {"A", 1},
      {"W", 1},
      {"VA", 1},
      {"VAR", 1},
      {"Hz", 1},
      {"J", 1},
      {"C", 1},
      {"%", 1},
      {"rpm", 1.0 / 60},
      {"L", 0.001},
      {"L/h", 1 / 3.6e6},
      {"semi-circle", std::numbers::pi},
      {"semi-circle/s", std::numbers::pi},
      {"Cos Phi", 1},
      {"dB", 1},
      {"ppt", 1},
      {"ppm", 1},
      {"m/m", 1},
      {"sqrt(m)", 1},
      {"s/s", 1},
  };
  if (IsCodeTheirs(f)) return 1;
  const auto it = factors.find(f.value("Unit", ""));
  if (it == factors.end()) return std::nullopt;
  return it->second;
}

// A canboat value in our units: our integer fields hold the raw count, our scaled fields SI values. canboat
// adds its offset to the raw value before it scales.
double ToOurs(const TN2kPGNField& f, const json& cf, double value) {
  const double res = cf.value("Resolution", 1.0);
  if (f.IsInteger() || dynamic_cast<const TN2kPGNNAMEField*>(&f)) return value / res - cf.value("Offset", 0.0);
  return value * UnitFactor(cf).value_or(1);
}

// ---------------------------------------------------------------------------------------------------------
// Messages

enum class TCase { Low, High, NotAvailable, Between };

const char* CaseName(TCase c) {
  switch (c) {
    case TCase::Low:
      return "low";
    case TCase::High:
      return "high";
    case TCase::NotAvailable:
      return "not available";
    case TCase::Between:
      return "between";
  }
  return "";
}

struct TPlan {
  const TPGNHeader* Header;
  const json* Theirs;  // canboat's definition
  // canboat's field paired with each of our fields that is not reserved, by our field number in the
  // definition; the fields of a repeating group are paired with canboat's repeating fields.
  std::map<uint16_t, const json*> Pairs;
};

struct TBuilt {
  const TPGNHeader* Header;
  TCase Case;
  std::vector<uint8_t> Bytes;
};

std::map<uint16_t, const json*> PairFields(const TPGNHeader* h, const json& theirs) {
  const json& fields = theirs["Fields"];
  const size_t repeating = theirs.value("RepeatingFieldSet1Size", 0) + theirs.value("RepeatingFieldSet2Size", 0);
  const size_t group = theirs.value("RepeatingFieldSet1Size", 0);
  std::vector<const json*> fixed, grouped;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (IsReservedTheirs(fields[i]) || IsExtraTheirs(h->PGN, fields[i])) continue;
    if (i < fields.size() - repeating)
      fixed.push_back(&fields[i]);
    else if (i < fields.size() - repeating + group)
      grouped.push_back(&fields[i]);
  }
  std::map<uint16_t, const json*> pairs;
  uint16_t P = 0, C = 0, E = 0;
  h->GroupLayout(P, C, E);
  size_t j = 0, k = 0;
  for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n) {
    if (h->FieldEntry(n)->Field->IsReserved()) continue;
    const bool inGroup = P != TPGNHeader::NoField && n >= P && n < P + C;
    if (inGroup && k < grouped.size())
      pairs[n] = grouped[k++];
    else if (!inGroup && j < fixed.size())
      pairs[n] = fixed[j++];
  }
  return pairs;
}

// The values the field's codec writes as themselves (the signedness flag may say otherwise).
void CodecRange(const TN2kPGNField& f, double& lo, double& hi) {
  f.GetRange(lo, hi);
  const auto* d = dynamic_cast<const TN2kPGNDoubleField*>(&f);
  const int width = test::CodecWidth(f);
  if (!d || width < 8 || width > 32 || d->Reader == ReadBufFloat32) return;
  const double r = std::ldexp(1.0, width);
  lo = HasSignedCodec(f) ? -r / 2 : 0;
  hi = HasSignedCodec(f) ? r / 2 - 4 : r - 4;
  lo *= d->Resolution;
  hi *= d->Resolution;
  if (const auto* o = dynamic_cast<const TN2kPGNDoubleOffsetField*>(d)) {
    lo += o->FOffset;
    hi += o->FOffset;
  }
}

// A value for a numeric field in this case, within the range both sides know. The high edge keeps one step
// below the top: canboat compares its maximum after a division that may round below it.
// canboat's bit numbers of each bit list by name.
using TBitLists = std::map<std::string, std::set<uint64_t>>;

double ChooseValue(const TN2kPGNField& f, const json* cf, const TBitLists& bitLists, TCase c, int salt) {
  if (c == TCase::NotAvailable) return N2kDoubleNA;
  const bool integer = f.IsInteger();
  if (f.iResolution == N2kKindBitField && f.ExtData.Enum) {
    // Bits both sides name (canboat drops the bits it has no name for); never all of the field's bits.
    const std::set<uint64_t>* theirs = nullptr;
    if (cf && cf->contains("LookupBitEnumeration")) {
      const auto it = bitLists.find((*cf)["LookupBitEnumeration"].get<std::string>());
      if (it != bitLists.end()) theirs = &it->second;
    }
    uint64_t all = 0;
    for (const uint64_t bit : f.ExtData.Enum->SortedKeys())
      if (bit < f.BitLength && (!theirs || theirs->count(bit))) all |= uint64_t{1} << bit;
    if (all == (uint64_t{1} << f.BitLength) - 1) all &= all - 1;
    switch (c) {
      case TCase::Low:
        return 0;
      case TCase::High:
        return static_cast<double>(all);
      default:
        return static_cast<double>(all & 0x5555555555555555ull);
    }
  }
  double lo = 0, hi = 0;
  CodecRange(f, lo, hi);
  const double step = integer ? 1 : f.GetResolution();
  if (ReadsRaw(f)) hi = std::min(hi, std::ldexp(1.0, f.BitLength) - 2);  // all ones is "no value" to them
  if (cf) {
    // canboat checks its range in raw counts of its rounded resolution: stay a little inside it.
    if (cf->contains("RangeMin")) {
      const double m = ToOurs(f, *cf, (*cf)["RangeMin"].get<double>());
      lo = std::max(lo, m + 1e-5 * std::fabs(m));
    }
    if (cf->contains("RangeMax")) {
      const double m = ToOurs(f, *cf, (*cf)["RangeMax"].get<double>());
      hi = std::min(hi, m - 1e-5 * std::fabs(m));
    }
  }
  if (f.GetDataType() == DT_Date) hi = std::min(hi, 60000.0);
  const double low = std::ceil(lo / step - 1e-9) * step;
  const double high = std::max(low, std::floor(hi / step + 1e-9) * step - step);
  switch (c) {
    case TCase::Low:
      return low;
    case TCase::High:
      return high;
    default: {
      const double fraction = std::fmod(0.37 + 0.13 * salt, 1.0);
      return std::round((low + (high - low) * fraction) / step) * step;
    }
  }
}

std::string ChooseText(const TN2kPGNField& f, TCase c) {
  switch (c) {
    case TCase::Low:
      return "A";
    case TCase::High:
      return f.IsVariableLength() ? "Tidewell 0123456789" : std::string(f.ByteLen, 'Z');
    case TCase::NotAvailable:
      return "";
    default:
      return "Tide 7";
  }
}

uint64_t ChooseBits(const TN2kPGNField& f, TCase c) {
  const uint64_t mask = f.BitLength >= 64 ? ~uint64_t{0} : (uint64_t{1} << f.BitLength) - 1;
  switch (c) {
    case TCase::Low:
      return 0;
    case TCase::High:
      return 0x001FEDCBA9876543ull & mask;
    case TCase::NotAvailable:
      return mask;
    default:
      return 0x0012345678ABCDEFull & mask;
  }
}

// Writes one message of the definition with two repetitions of its group.
TBuilt BuildMessage(const TPlan& plan, const TBitLists& bitLists, TCase c) {
  const TPGNHeader* h = plan.Header;
  uint16_t P = 0, C = 0, E = 0;
  h->GroupLayout(P, C, E);
  const int repetitions = P == TPGNHeader::NoField ? 0 : 2;
  std::vector<uint16_t> entries;
  for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n) {
    if (P != TPGNHeader::NoField && n == P) {
      for (int r = 0; r < repetitions; ++r)
        for (uint16_t k = 0; k < C; ++k) entries.push_back(static_cast<uint16_t>(P + k));
      n = static_cast<uint16_t>(P + C - 1);
      continue;
    }
    entries.push_back(n);
  }
  std::vector<uint8_t> bytes(1024, 0xFF);
  uint32_t p = 0;
  int salt = 0;
  for (const uint16_t n : entries) {
    const TN2kPGNField& f = *h->FieldEntry(n)->Field;
    ++salt;
    const auto pair = plan.Pairs.find(n);
    const json* cf = pair == plan.Pairs.end() ? nullptr : pair->second;
    if (f.IsVariableLength()) {
      const std::string text = ChooseText(f, c);
      bytes[p / 8] = static_cast<uint8_t>(text.size() + 2);
      bytes[p / 8 + 1] = 1;
      std::copy(text.begin(), text.end(), bytes.begin() + p / 8 + 2);
      p += 8 * static_cast<uint32_t>(text.size() + 2);
      continue;
    }
    if (dynamic_cast<const TN2kPGNStrField*>(&f)) {
      const std::string text = ChooseText(f, c);
      std::fill_n(bytes.begin() + p / 8, f.ByteLen, c == TCase::NotAvailable ? 0xFF : 0x00);
      std::copy(text.begin(), text.end(), bytes.begin() + p / 8);
    } else if (dynamic_cast<const TN2kPGNNAMEField*>(&f)) {
      WriteBufUInt64(ChooseBits(f, c), static_cast<uint16_t>(p), bytes, f.BitLength);
    } else if (h->RepeatingCountField == n) {
      f.SetValue(repetitions, bytes, p);
    } else if (cf && cf->contains("Match")) {
      // The value canboat chooses its definition by, written as it is (a code such as 255 may lie above what
      // a value of the field may be).
      WriteBufUInt64((*cf)["Match"].get<uint64_t>(), static_cast<uint16_t>(p), bytes, f.BitLength);
    } else if (f.IsReserved()) {
      f.SetValue(N2kDoubleNA, bytes, p);
    } else {
      f.SetValue(ChooseValue(f, cf, bitLists, c, salt), bytes, p);
    }
    p += f.BitLength;
  }
  bytes.resize((p + 7) / 8);
  return TBuilt{h, c, bytes};
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (const uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '@')) s.pop_back();
  return s;
}

std::string Number(double v) {
  std::ostringstream s;
  s.precision(12);
  s << v;
  return s.str();
}

// ---------------------------------------------------------------------------------------------------------
// The check

class CanboatCrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes();
    BuildPGNDatabase();
  }
};

TEST_F(CanboatCrossCheck, OurFieldValuesEqualCanboatjs) {
  const std::optional<fs::path> modules = FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!HaveNode()) TW_PEER_MISSING() << "node is not installed";
  const fs::path script = SourceDir() / "definitions/tests/canboat_decode.js";
  ASSERT_TRUE(fs::exists(script)) << script;

  std::ifstream catalogueFile(*modules / "@canboat/pgns/canboat.json");
  const json catalogue = json::parse(catalogueFile);

  // Which known differences occurred, so that the list stays true.
  std::set<const TKnownDifference*> seen;
  auto known = [&](const TPGNHeader* h, const char* field, const std::string& what) {
    for (const TKnownDifference& k : KnownDifferences) {
      if (h->PGN < k.First || h->PGN > k.Last || k.Mfg != MfgOf(h)) continue;
      const bool any = k.Field && std::string(k.Field) == "*" && field;
      if ((k.Field == nullptr && field == nullptr) || any || (k.Field && field && std::string(k.Field) == field)) {
        seen.insert(&k);
        return;
      }
    }
    ADD_FAILURE() << test::DefinitionName(h) << (field ? std::string(" field \"") + field + "\"" : std::string())
                  << ": " << what;
  };

  std::vector<TPlan> plans;
  for (const TPGNHeader* h : AllPGNDefinitions()) {
    const json* chosen = nullptr;
    const std::optional<int> form = FormCode(h);
    for (const json& d : catalogue["PGNs"]) {
      if (d["PGN"].get<uint32_t>() != h->PGN || d.value("Fallback", false)) continue;
      bool fits = true, hasMfg = false;
      for (const json& f : d["Fields"]) {
        if (!f.contains("Match")) continue;
        const std::string id = f["Id"];
        const int match = f["Match"].get<int>();
        if (id == "manufacturerCode") {
          hasMfg = true;
          fits = fits && match == MfgOf(h);
        } else if (id == "industryCode") {
          fits = fits && match == 4;
        } else if (id == "functionCode" || id == "groupFunctionCode") {
          fits = fits && form && *form == match;
        } else {
          fits = false;
        }
      }
      if (MfgOf(h) != 0 && !hasMfg) fits = false;
      if (fits) {
        chosen = &d;
        break;
      }
    }
    if (!chosen) {
      known(h, nullptr, "canboat has no definition of it");
      continue;
    }
    plans.push_back(TPlan{h, chosen, PairFields(h, *chosen)});
  }

  TBitLists bitLists;
  for (const json& list : catalogue["LookupBitEnumerations"])
    for (const json& bit : list["EnumBitValues"]) bitLists[list["Name"]].insert(bit["Bit"].get<uint64_t>());

  std::vector<TBuilt> messages;
  json input = json::array();
  for (const TPlan& plan : plans) {
    for (const TCase c : {TCase::Low, TCase::High, TCase::NotAvailable, TCase::Between}) {
      messages.push_back(BuildMessage(plan, bitLists, c));
      input.push_back({{"pgn", plan.Header->PGN}, {"data", Hex(messages.back().Bytes)}});
    }
  }

  test::TempDir dir;
  const fs::path in = dir.Write("in.json", input.dump());
  const fs::path out = dir / "out.json";
  const std::string command =
      test::NodeCommand() + " " + ShellQuoted(script) + " " + ShellQuoted(*modules) + " " + ShellQuoted(in) + " " + ShellQuoted(out);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const json output = json::parse(test::TempDir::Read(out));
  ASSERT_EQ(output.size(), messages.size());

  std::map<std::string, const json*> theirDefinitions;
  for (const json& d : catalogue["PGNs"])
    theirDefinitions[std::to_string(d["PGN"].get<uint32_t>()) + "/" + d["Id"].get<std::string>()] = &d;

  for (size_t i = 0; i < messages.size(); ++i) {
    const TBuilt& m = messages[i];
    const TPGNHeader* h = m.Header;
    const json& result = output[i];
    const std::string where = std::string(" (") + CaseName(m.Case) + ", data " + Hex(m.Bytes) + ")";
    if (result.contains("error")) {
      known(h, nullptr, "canboatjs: " + result["error"].get<std::string>() + where);
      continue;
    }
    const auto def = theirDefinitions.find(std::to_string(h->PGN) + "/" + result["id"].get<std::string>());
    if (def == theirDefinitions.end()) {
      known(h, nullptr, "canboatjs chose " + result["id"].dump() + where);
      continue;
    }
    std::map<std::string, const json*> theirFields;
    for (const json& f : (*def->second)["Fields"]) theirFields[f["Id"]] = &f;

    std::vector<std::pair<const json*, const json*>> their;  // definition field, decoded value
    for (const json& v : result["fields"]) {
      const json* f = theirFields[v["id"]];
      if (f && !IsReservedTheirs(*f) && !IsExtraTheirs(h->PGN, *f)) their.emplace_back(f, &v["value"]);
    }

    TN2kMsgData data(m.Bytes, 0, static_cast<uint32_t>(m.Bytes.size()));
    const uint16_t count = h->GetFieldCount(&data);
    size_t j = 0;
    for (uint16_t n = 1; n <= count; ++n) {
      TResolvedField r;
      ASSERT_TRUE(h->ResolveField(&data, n, r)) << h->Description << " field " << n << where;
      const TN2kPGNField& f = r.Field();
      if (f.IsReserved()) continue;
      const char* name = f.Description.c_str();
      if (j >= their.size()) {
        known(h, name, "canboat has no field for it" + where);
        continue;
      }
      const json& cf = *their[j].first;
      const json& cv = *their[j].second;
      ++j;
      const std::string theirName = " (" + cf["Id"].get<std::string>() + ")";

      if (dynamic_cast<const TN2kPGNStrField*>(&f)) {
        const std::string text = Trimmed(h->GetAsStr(&data, n));
        const std::string theirs = cv.is_string() ? Trimmed(cv.get<std::string>()) : std::string();
        if (text != theirs) known(h, name, "ours \"" + text + "\", canboat " + cv.dump() + theirName + where);
        continue;
      }
      double v = 0;
      bool available = true;
      if (dynamic_cast<const TN2kPGNNAMEField*>(&f)) {
        // Sixteen hexadecimal digits of the value over the field's bits.
        const uint64_t raw = std::stoull(h->GetAsStr(&data, n), nullptr, 16);
        const uint64_t mask = f.BitLength >= 64 ? ~uint64_t{0} : (uint64_t{1} << f.BitLength) - 1;
        available = raw != mask && raw != ~uint64_t{0};
        v = static_cast<double>(raw);
      } else {
        v = h->GetValue(&data, n);
        available = !IsN2kDoubleNA(v) && !IsN2kDoubleOutOfRange(v);
      }
      const std::string ours = available ? Number(v) : "NA";
      if (f.iResolution == N2kKindBitField && cv.is_number() && cf.contains("LookupBitEnumeration")) {
        // All bits set (our not-available code, or the raw pattern of a bit list read raw): canboat gives the
        // bits it has names for.
        const bool allOnes = !available || v == std::ldexp(1.0, f.BitLength) - 1;
        uint64_t named = 0;
        for (const uint64_t bit : bitLists[cf["LookupBitEnumeration"].get<std::string>()])
          if (bit < f.BitLength) named |= uint64_t{1} << bit;
        if (allOnes && cv.get<double>() == static_cast<double>(named)) continue;
      }
      if (!cv.is_number()) {
        // Both without a value; or a code list read raw, whose all-ones pattern canboat takes for "no value".
        const bool rawAllOnes = ReadsRaw(f) && v == std::ldexp(1.0, f.BitLength) - 1;
        if (!cv.is_null() || !(!available || rawAllOnes))
          known(h, name, "ours " + ours + ", canboat " + cv.dump() + theirName + where);
        continue;
      }
      const std::optional<double> factor = UnitFactor(cf);
      if (!factor) {
        ADD_FAILURE() << "canboat unit " << cf.value("Unit", "") << " of " << cf["Id"] << " needs a factor";
        continue;
      }
      const double theirs = ToOurs(f, cf, cv.get<double>());
      if (!available) {
        // We read the all-ones code of every width as "not available"; canboat keeps it as a value in code
        // lists and in fields it takes as using their whole range.
        const double allOnes = HasSignedCodec(f) || (f.IsInteger() && f.Signed) ? std::ldexp(1.0, f.BitLength - 1) - 1
                                                                                : std::ldexp(1.0, f.BitLength) - 1;
        const double raw = f.IsInteger() ? theirs : theirs / f.GetResolution();
        if (std::fabs(raw - allOnes) < 0.5) continue;
        known(h, name, "ours NA, canboat " + Number(theirs) + theirName + where);
        continue;
      }
      // Half a step of the coarser side; canboat gives its resolutions to about six digits.
      const double step = f.IsInteger() || dynamic_cast<const TN2kPGNNAMEField*>(&f)
                              ? 1
                              : std::max(f.GetResolution(), cf.value("Resolution", 1.0) * *factor);
      if (std::fabs(v - theirs) > 0.51 * step + 1e-5 * std::fabs(theirs))
        known(h, name, "ours " + ours + ", canboat " + Number(theirs) + theirName + where);
    }
    for (; j < their.size(); ++j) {
      if (their[j].second->is_null()) continue;
      known(h, nullptr, "canboat reads more fields: " + (*their[j].first)["Id"].get<std::string>() + where);
    }
  }

  for (const TKnownDifference& k : KnownDifferences) {
    if (!k.Sampled) continue;
    EXPECT_TRUE(seen.count(&k)) << "a known difference no longer occurs: " << k.First << "-" << k.Last << "/" << k.Mfg
                                << " " << (k.Field ? k.Field : "(definition)") << ": " << k.Why;
  }
}

// Writing a plain integer field at and above the top of its range, judged by canboat's layout of the same field:
// every value canboat gives the field is written as given, and a value above them never becomes one of them.
TEST_F(CanboatCrossCheck, IntegerFieldsWriteTheValuesCanboatGivesThemAsGiven) {
  const std::optional<fs::path> modules = FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  std::ifstream catalogueFile(*modules / "@canboat/pgns/canboat.json");
  const json catalogue = json::parse(catalogueFile);

  struct Case {
    uint32_t PGN;
    uint32_t Field;
    const char* TheirId;
  };
  const Case cases[] = {
      {60928, 1, "uniqueNumber"},     {60928, 3, "deviceInstanceLower"}, {60928, 4, "deviceInstanceUpper"},
      {60928, 8, "systemInstance"},   {65240, 3, "deviceInstanceLower"}, {65240, 11, "newSourceAddress"},
      {127501, 2, "indicator1"},      {127501, 29, "indicator28"},       {127502, 2, "switch1"},
  };
  for (const Case& c : cases) {
    const TPGNHeader* h = FindPGNHeader(c.PGN, 0);
    ASSERT_NE(h, nullptr) << c.PGN;
    const TN2kPGNField* f = h->GetFieldObject(c.Field);
    ASSERT_NE(f, nullptr) << c.PGN << " field " << c.Field;
    ASSERT_TRUE(f->IsInteger()) << c.PGN << " " << f->Description;
    const json* theirs = nullptr;
    for (const json& def : catalogue["PGNs"]) {
      if (def["PGN"] != c.PGN) continue;
      for (const json& cf : def["Fields"])
        if (cf.value("Id", "") == c.TheirId) theirs = &cf;
      if (theirs) break;
    }
    ASSERT_NE(theirs, nullptr) << c.PGN << " " << c.TheirId;
    const uint32_t bits = f->BitLength;
    ASSERT_EQ((*theirs)["BitLength"].get<uint32_t>(), bits) << c.PGN << " " << c.TheirId;
    const uint64_t theirMax = (*theirs)["RangeMax"].get<uint64_t>();
    const uint64_t allOnes = (uint64_t{1} << bits) - 1;
    SCOPED_TRACE(std::to_string(c.PGN) + " " + f->Description + ", canboat carries 0.." + std::to_string(theirMax));
    const uint64_t from = theirMax > 8 ? theirMax - 8 : 0;
    for (uint64_t v = from; v <= allOnes + 1; ++v) {
      std::vector<uint8_t> data(8, 0);
      f->SetValue(static_cast<double>(v), TN2kBytes(data.data(), data.size()), 0);
      uint64_t code = 0;
      for (size_t i = 0; i < data.size(); ++i) code |= uint64_t{data[i]} << (8 * i);
      code &= allOnes;
      if (v <= theirMax) {
        EXPECT_EQ(code, v) << "a value the field carries is rewritten";
      } else if (theirMax < allOnes) {
        EXPECT_GT(code, theirMax) << v << " is written as a value the field carries";
      }
    }
  }
}

}  // namespace
}  // namespace tidewell
