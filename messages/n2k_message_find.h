#pragma once

// The NMEA 2000 find rule: which NMEA 2000 messages a search, highlight or filter wants (by PGN with its
// manufacturer code and instance, by source, by destination), read from and written to the "NMEA2000" rule of
// the filter files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/message_find.h"

namespace tidewell {

class TN2kMessageFind : public TRawMessageFind {
 public:
  // The manufacturer code is kept only for a proprietary PGN (else 0).
  TN2kMessageFind(std::vector<uint8_t> AFindData, int32_t APGN, int32_t AMfgCode, bool AUsePGN, int32_t AInstance,
                  bool AUseInstance, uint8_t ASource, bool AUseSource, uint8_t ADestination, bool AUseDestination);
  // From the attributes "PGN", "MfgCode", "UsePGN", "ID", "UseID", "Source", "UseSource", "Destination" and
  // "UseDestination" after the base ones. A source or destination outside 0 to 255 (or none) leaves that
  // criterion off.
  explicit TN2kMessageFind(TXMLNode Node);
  // The same from the members of a JSON object.
  explicit TN2kMessageFind(const TJSONValue& Json);

  void CopyTo(std::shared_ptr<TRawMessageFind>& Target) const override;
  // "NMEA2000".
  std::string GetFilterType() const override;
  std::string GetDescription() const override;
  void GetXml(TXMLNode Node) const override;
  // MakePGNKey of FPGN and FMfgCode: the key of the messages the rule can match.
  uint64_t GetPGNKey() const;

  int32_t GetPGN() const { return FPGN; }
  int32_t GetMfgCode() const { return FMfgCode; }
  bool GetUsePGN() const { return FUsePGN; }
  int32_t GetInstance() const { return FInstance; }
  bool GetUseInstance() const { return FUseInstance; }
  uint8_t GetSource() const { return FSource; }
  bool GetUseSource() const { return FUseSource; }
  uint8_t GetDestination() const { return FDestination; }
  bool GetUseDestination() const { return FUseDestination; }

 private:
  // Reads the own keys through Int(name, default) and Bool(name, default).
  template <typename IntReader, typename BoolReader>
  void ReadKeys(IntReader Int, BoolReader Bool);

  int32_t FPGN = 0;
  int32_t FMfgCode = 0;
  bool FUsePGN = false;
  int32_t FInstance = 0;
  bool FUseInstance = false;
  uint8_t FSource = 0;
  bool FUseSource = false;
  uint8_t FDestination = 0;
  bool FUseDestination = false;
};

// The rule of a filter element or object whose "Type" is "NMEA2000"; null for any other.
std::shared_ptr<TRawMessageFind> CreateN2kFindFromXml(TXMLNode Node);
std::shared_ptr<TRawMessageFind> CreateN2kFindFromJSON(const TJSONValue& Json);

}  // namespace tidewell
