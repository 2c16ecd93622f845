#pragma once

// Find rules (which messages a search, highlight or filter wants) and matches (one kind of message from one
// source). Protocol rules derive from TRawMessageFind and add their own criteria and attributes.

#include "foundation/date_time.h"
#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/raw_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

class IRawMessageFind {
 public:
  virtual ~IRawMessageFind() = default;

  virtual bool GetEnabled() const = 0;
  virtual void SetEnabled(bool val) = 0;
  virtual TDateTime GetStartTime() const = 0;
  virtual void SetStartTime(TDateTime val) = 0;
  virtual bool GetUseStartTime() const = 0;
  virtual void SetUseStartTime(bool val) = 0;
  virtual TDateTime GetEndTime() const = 0;
  virtual void SetEndTime(TDateTime val) = 0;
  virtual bool GetUseEndTime() const = 0;
  virtual void SetUseEndTime(bool val) = 0;
  // The byte pattern looked for in a message's payload; empty for none.
  virtual const std::vector<uint8_t>& FindData() const = 0;
  // A copy of the rule; null for a class that makes no copies.
  virtual IRawMessageFindPtr Clone() const = 0;
  virtual std::string GetDescription() const = 0;
  // Writes the rule's attributes into an element.
  virtual void GetXml(TXMLNode Node) const = 0;
};

// The criteria every rule has: enabled flag, an optional UTC time window (both bounds inclusive) and a byte
// pattern. Rules are built and edited on one thread; a store reads its own rules under its lock.
class TRawMessageFind : public IRawMessageFind {
 public:
  // Enabled, no time window, the given pattern.
  explicit TRawMessageFind(std::vector<uint8_t> AFindData = {});
  // Read from the XML form; a missing "Enabled" means enabled, a bad time leaves 0, bad hex no pattern.
  explicit TRawMessageFind(TXMLNode Node);
  // Read from the JSON form, with the same rules.
  explicit TRawMessageFind(const TJSONValue& Json);

  // Copies pattern, flag, times and raw time flags into Target when it is set; a subclass makes Target of
  // its own class when it is null, calls this, then copies its own fields.
  virtual void CopyTo(std::shared_ptr<TRawMessageFind>& Target) const;
  // The rule's type name, written as "Type".
  virtual std::string GetFilterType() const = 0;

  bool GetEnabled() const override { return FEnabled; }
  void SetEnabled(bool val) override { FEnabled = val; }
  TDateTime GetStartTime() const override { return FStartTime; }
  void SetStartTime(TDateTime val) override { FStartTime = val; }
  // A set flag with no start time (0 or less) reads false.
  bool GetUseStartTime() const override { return FUseStartTime && FStartTime > 0; }
  void SetUseStartTime(bool val) override { FUseStartTime = val; }
  TDateTime GetEndTime() const override { return FEndTime; }
  void SetEndTime(TDateTime val) override { FEndTime = val; }
  bool GetUseEndTime() const override { return FUseEndTime && FEndTime > 0; }
  void SetUseEndTime(bool val) override { FUseEndTime = val; }
  const std::vector<uint8_t>& FindData() const override { return FFindData; }
  IRawMessageFindPtr Clone() const override;
  std::string GetDescription() const override;
  void GetXml(TXMLNode Node) const override;

 protected:
  TDateTime FStartTime = 0;
  TDateTime FEndTime = 0;
  std::vector<uint8_t> FFindData;
  bool FEnabled = true;
  bool FUseStartTime = false;
  bool FUseEndTime = false;
};

class IRawMessageMatch {
 public:
  virtual ~IRawMessageMatch() = default;
  virtual std::string GetMsgID() const = 0;
  virtual std::string GetSource() const = 0;
  virtual void GetXml(TXMLNode MatchNode) const = 0;
};

// One kind of message from one source. A message is of that kind when the MsgID texts are equal.
class TRawMessageMatch : public IRawMessageMatch {
 public:
  TRawMessageMatch(std::string ASource, std::string AMsgID);
  // Reads "Source" and "MsgID"; missing attributes read as empty text.
  explicit TRawMessageMatch(TXMLNode MatchNode);

  std::string GetMsgID() const override { return FMsgID; }
  std::string GetSource() const override { return FSource; }
  void GetXml(TXMLNode MatchNode) const override;

 private:
  std::string FSource;
  std::string FMsgID;
};

}  // namespace tidewell
