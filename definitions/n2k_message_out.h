#pragma once

// The recipe of one outgoing NMEA 2000 message: the definition of one PGN, one slot per field of it (repeating
// groups counted out), each slot bound to a data source, and the message built from the sources' values whenever
// it is asked. Reserved fields are bound at once to a constant not-available source; the other slots stay unbound
// until their owner binds them. The binding also answers what group-function requests and commands ask about a
// field: its value, whether it may be written, whether a value lies within its range, and the writing itself.
//
// Threads: slots are changed on the GUI thread while the sender and receive threads build messages and read and
// write fields. Each change publishes a new copy of the slot tables; readers take the copy in force under a short
// lock and work on it without one, so a reader never sees a half-changed table.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "definitions/pgn_database.h"
#include "definitions/pgn_header.h"
#include "foundation/json_values.h"
#include "messages/data_source.h"
#include "messages/raw_message.h"

namespace tidewell {

class TN2kMessageOut {
 public:
  // The definition FindPGNHeader gives for the PGN and manufacturer code, not its generic proprietary fallback
  // (a proprietary PGN is built only in its manufacturer's layout); without one there are no slots.
  TN2kMessageOut(uint32_t PGN, uint16_t MfgCode);
  // From a 64-bit PGN key.
  static std::unique_ptr<TN2kMessageOut> Create2(PGN64 Key);
  // From the integer members "PGN" and "MfgCode" (0 when missing or not integers); other members are not read.
  static std::unique_ptr<TN2kMessageOut> CreateByJson(const TJSONValue& AJSon);

  // The definition a binding of the key is built on: the registered one, never the generic proprietary
  // definition a proprietary PGN without its manufacturer's layout falls back to; nullptr without one.
  static const TPGNHeader* FindLayout(PGN64 Key);

  TN2kMessageOut(const TN2kMessageOut&) = delete;
  TN2kMessageOut& operator=(const TN2kMessageOut&) = delete;

  const TPGNHeader* PGNHeader() const { return FPGNHeader; }
  // Copies of the repeating group added beyond the one the definition holds.
  int32_t RepeatingCount() const;
  int32_t FieldCount() const;
  // The field object of slot iField (1-based); nullptr for 0 and past FieldCount.
  const TN2kPGNField* GetField(uint8_t iField) const;
  IDataSourcePtr GetDataSource(uint16_t iField) const;
  // Binds a slot (nothing for 0 or past FieldCount). Binding the repeating count field sets the number of group
  // copies to the source's integer value (at least one copy, at most what a message can hold): slots of new copies
  // come unbound (reserved fields bound to not available), slots of copies that are gone are dropped.
  void SetDataSource(uint16_t iField, IDataSourcePtr DS);
  // Every slot unbound again except the reserved ones, with the current number of group copies.
  void ClearFields();

  // The bound source's value and true; N2kDoubleNA and false for an unbound slot.
  bool GetFieldValue(uint8_t iField, double& val) const;
  // The bound source's CheckSetValue; false for an unbound slot.
  bool SetFieldValue(uint8_t iField, double val);
  bool IsWritableField(uint8_t iField) const;
  // PGN 127501 (switch bank status) accepts exactly 0 to 1 in every field. Otherwise an unbound slot accepts
  // everything; a bound one checks the source's range, or the field's when the source has none. NaN passes.
  bool IsWithinSetRange(uint8_t iField, double val) const;
  // The definition's priority; 7 without one.
  uint8_t GetDefPriority() const;
  // The definition's default period in seconds; 1 without one.
  double GetDefPeriod() const;
  // A new message ("N2k out") with the header in the layout of N2kMsgCommandByte and every field written from
  // its source: an unbound slot, or one whose source is disabled, gets the field's not-available pattern.
  // Without a definition: nullptr, nothing to send.
  IRawMessagePtr GetMessage(int32_t Source, int32_t Destination, int32_t Priority) const;

 private:
  struct TSlots {
    std::vector<IDataSourcePtr> DataSources;
    std::vector<TN2kPGNFieldInfo> Fields;
    int32_t RepeatingCount = 0;
  };

  std::shared_ptr<const TSlots> Slots() const;
  void Publish(std::shared_ptr<const TSlots> Slots);
  // Resizes the slot tables to the count RepeatingCount gives; new slots come unbound, reserved ones bound to
  // not available.
  void BindFields(TSlots& Slots) const;
  // The source bound to a slot, nullptr when unbound or out of range.
  static IDataSourcePtr BoundSource(const TSlots& Slots, uint32_t iField);
  // The most copies of the repeating group one message can hold.
  int32_t MaxRepeatingCount() const;

  const TPGNHeader* const FPGNHeader;
  mutable std::mutex FLock;  // guards FSlots (the pointer, not what it points to)
  std::shared_ptr<const TSlots> FSlots;
};

}  // namespace tidewell
