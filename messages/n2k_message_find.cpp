/*
 * Holds the criteria of an NMEA 2000 find rule and carries them between memory, XML attributes and
 * JSON members. Both loading constructors let the base class read its part first, then pass a pair
 * of small reader functions to one shared routine, so the two formats follow the same defaults.
 * Writing, copying and describing likewise start with the base part and add the fields of this
 * class. The two creators at the end check the rule's type before they build anything.
 */
#include "messages/n2k_message_find.h"

#include "messages/message_filters.h"
#include "messages/n2k_pgn_kinds.h"
#include "messages/pgn_key.h"

namespace tidewell {

namespace {

const char* const FilterType = "NMEA2000";

// An address read from a rule: its value and whether the rule may use it. A value outside 0 to 255 is no
// address (it would otherwise turn into a rule on address 0), so that criterion stays off.
void ReadAddress(int Value, bool Use, uint8_t& Address, bool& UseAddress) {
  // 255 passes the check, so a rule can ask for broadcast messages by destination.
  const bool valid = Value >= 0 && Value <= 255;
  Address = valid ? static_cast<uint8_t>(Value) : 0;
  UseAddress = valid && Use;
}

}  // namespace

// The use flags are taken as given here, while ReadKeys works out defaults for them.
TN2kMessageFind::TN2kMessageFind(std::vector<uint8_t> AFindData, int32_t APGN, int32_t AMfgCode, bool AUsePGN,
                                 int32_t AInstance, bool AUseInstance, uint8_t ASource, bool AUseSource,
                                 uint8_t ADestination, bool AUseDestination)
    : TRawMessageFind(std::move(AFindData)),
      FPGN(APGN),
      FMfgCode(IsProprietaryPGN(static_cast<uint32_t>(APGN)) ? AMfgCode : 0),
      FUsePGN(AUsePGN),
      FInstance(AInstance),
      FUseInstance(AUseInstance),
      FSource(ASource),
      FUseSource(AUseSource),
      FDestination(ADestination),
      FUseDestination(AUseDestination) {}

template <typename IntReader, typename BoolReader>
void TN2kMessageFind::ReadKeys(IntReader Int, BoolReader Bool) {
  // The PGN has to be read first: it decides whether a manufacturer code is read and whether the
  // PGN criterion is on by default. A rule with just PGN 127250 matches by PGN; one without a PGN
  // gets 0 and the criterion off.
  FPGN = Int("PGN", 0);
  FMfgCode = IsProprietaryPGN(static_cast<uint32_t>(FPGN)) ? Int("MfgCode", 0) : 0;
  FUsePGN = Bool("UsePGN", FPGN != 0);
  // 0 is a usable instance, so -1 stands for a missing ID. An explicit UseID still wins: with no
  // ID it turns on the criterion for instance 0.
  const int id = Int("ID", -1);
  FInstance = id >= 0 ? id : 0;
  FUseInstance = Bool("UseID", id >= 0);
  const int source = Int("Source", -1);
  ReadAddress(source, Bool("UseSource", source >= 0), FSource, FUseSource);
  const int destination = Int("Destination", -1);
  ReadAddress(destination, Bool("UseDestination", destination >= 0), FDestination, FUseDestination);
}

TN2kMessageFind::TN2kMessageFind(TXMLNode Node) : TRawMessageFind(Node) {
  ReadKeys([&](const char* name, int def) { return GetXMLAttrInt(Node, name, def); },
           [&](const char* name, bool def) { return GetXMLAttrBool(Node, name, def); });
}

TN2kMessageFind::TN2kMessageFind(const TJSONValue& Json) : TRawMessageFind(Json) {
  ReadKeys([&](const char* name, int def) { return GetJSONInt(&Json, name, def); },
           [&](const char* name, bool def) { return GetJSONBool(&Json, name, def); });
}

void TN2kMessageFind::CopyTo(std::shared_ptr<TRawMessageFind>& Target) const {
  // A null target gets a rule of this class before the base copy, so there is an object with room
  // for the fields below.
  if (!Target)
    Target = std::make_shared<TN2kMessageFind>(std::vector<uint8_t>{}, 0, 0, false, 0, false, 0, false, 0, false);
  TRawMessageFind::CopyTo(Target);
  auto* copy = dynamic_cast<TN2kMessageFind*>(Target.get());
  // A target of another rule type keeps just the base part.
  if (!copy) return;
  copy->FPGN = FPGN;
  copy->FMfgCode = FMfgCode;
  copy->FUsePGN = FUsePGN;
  copy->FInstance = FInstance;
  copy->FUseInstance = FUseInstance;
  copy->FSource = FSource;
  copy->FUseSource = FUseSource;
  copy->FDestination = FDestination;
  copy->FUseDestination = FUseDestination;
}

std::string TN2kMessageFind::GetFilterType() const {
  return FilterType;
}

std::string TN2kMessageFind::GetDescription() const {
  std::string s = TRawMessageFind::GetDescription();
  if (FUsePGN) {
    s += ", PGN:" + std::to_string(FPGN);
    if (IsProprietaryPGN(static_cast<uint32_t>(FPGN))) s += ", mfg code:" + std::to_string(FMfgCode);
    // The instance is shown only together with a PGN, whereas the addresses below stand alone: PGN
    // 127250, instance 2 and source 35 add ", PGN:127250, instance/ID:2, source:35".
    if (FUseInstance) s += ", instance/ID:" + std::to_string(FInstance);
  }
  if (FUseSource) s += ", source:" + std::to_string(FSource);
  if (FUseDestination) s += ", dest:" + std::to_string(FDestination);
  return s;
}

void TN2kMessageFind::GetXml(TXMLNode Node) const {
  if (!Node) return;
  TRawMessageFind::GetXml(Node);
  SetXMLAttrInt(FPGN, Node, "PGN");
  if (IsProprietaryPGN(static_cast<uint32_t>(FPGN))) SetXMLAttrInt(FMfgCode, Node, "MfgCode");
  // The flags are written even when off, because a missing one defaults to on when its value is
  // present: Source 0 without UseSource would load as a rule on address 0.
  SetXMLAttrBool(FUsePGN, Node, "UsePGN");
  SetXMLAttrInt(FInstance, Node, "ID");
  SetXMLAttrBool(FUseInstance, Node, "UseID");
  SetXMLAttrInt(FSource, Node, "Source");
  SetXMLAttrBool(FUseSource, Node, "UseSource");
  SetXMLAttrInt(FDestination, Node, "Destination");
  SetXMLAttrBool(FUseDestination, Node, "UseDestination");
}

uint64_t TN2kMessageFind::GetPGNKey() const {
  // The key ignores FUsePGN, and the manufacturer code enters it with its low 16 bits.
  return MakePGNKey(static_cast<uint32_t>(FPGN), static_cast<uint16_t>(FMfgCode));
}

std::shared_ptr<TRawMessageFind> CreateN2kFindFromXml(TXMLNode Node) {
  if (GetFilterNodeType(Node) != FilterType) return nullptr;
  return std::make_shared<TN2kMessageFind>(Node);
}

std::shared_ptr<TRawMessageFind> CreateN2kFindFromJSON(const TJSONValue& Json) {
  if (GetFilterJSONType(Json) != FilterType) return nullptr;
  return std::make_shared<TN2kMessageFind>(Json);
}

}  // namespace tidewell
