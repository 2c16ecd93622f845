#pragma once

// The PGN database: definitions by PGN and, for proprietary PGNs, by the manufacturer that sends them; the
// definitions chosen by message content for the ISO transport protocol (60416) and the group functions
// (126208); the proprietary and fast-packet tests; the PGN list of the selection windows; the PGN description
// table; the device-function lookup.
//
// Filled at start-up on one thread (the compiled-in table, then the user definitions file) and only read
// afterwards, from every thread, without locks.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/pgn_header.h"
#include "messages/n2k_pgn_kinds.h"
#include "messages/pgn_key.h"

namespace tidewell {

void SplitPGNKey(PGN64 Key, uint32_t& PGN, uint16_t& MfgCode);
// "127250", or "130816/295" for a manufacturer's definition.
std::string PGNKeyToStr(PGN64 Key);

// Raised when a key is registered twice.
class EPGNDuplicateKey : public std::runtime_error {
 public:
  EPGNDuplicateKey() : std::runtime_error("Duplicates not allowed") {}
};

using TPGNDatabase = std::unordered_map<PGN64, std::unique_ptr<TPGNHeader>>;

// The registered definitions; they live until the process ends.
const TPGNDatabase& PGNDatabase();
// Adds the definition under PGN + ProprietaryFilter x 2^32 and returns it (it may still receive its fields
// while the program starts). A key already present raises EPGNDuplicateKey and the definition is dropped.
const TPGNHeader* RegisterPGNHeader(std::unique_ptr<TPGNHeader> Header);
// Keeps a definition that is not registered (the sub-definitions of the selectors, the generic proprietary
// definition) alive until the process ends.
const TPGNHeader* KeepPGNHeader(std::unique_ptr<TPGNHeader> Header);
// Removes and destroys the registered definition of the key (nothing when absent). Only for a process that
// loads definitions in turn on one thread while no message points to them.
void UnregisterPGNHeader(PGN64 Key);

// The registered definition of the key, without fallback.
const TPGNHeader* FindRegisteredPGNHeader(PGN64 Key);
// The registered definition; for a missing key of a proprietary PGN the generic proprietary definition; else
// nullptr.
const TPGNHeader* FindPGNHeaderByKey(PGN64 Key);
const TPGNHeader* FindPGNHeader(uint32_t PGN, uint16_t MfgCode);
// InstanceField of the registered definition (no proprietary fallback); 0xFFFF without one.
uint16_t GetPGNInstanceField(uint32_t PGN, uint16_t MfgCode);

// A message's definition is either a database definition it only points to or a per-message copy it owns.
// ReleasePGNHeader frees the latter; AcquirePGNHeader gives a copied message a definition of its own (the
// database definition itself, or a clone).
void ReleasePGNHeader(const TPGNHeader* Header);
const TPGNHeader* AcquirePGNHeader(const TPGNHeader* Header);
struct TPGNHeaderReleaser {
  void operator()(const TPGNHeader* Header) const { ReleasePGNHeader(Header); }
};
using TPGNHeaderPtr = std::unique_ptr<const TPGNHeader, TPGNHeaderReleaser>;

// The function's text in the device-function table of a device class that has one (DeviceFunctionsOfClass, the
// table the device editor offers; "unknown" for a function the table lacks); Default for any other class.
std::string GetDeviceFunctionDescription(uint8_t DeviceClass, uint8_t DeviceFunction, const std::string& Default);

// Keys ordered by PGN (unsigned), then manufacturer code.
struct TPGN64Comparer {
  // 0 when equal, negative when Left comes first.
  static int Compare(PGN64 Left, PGN64 Right);
  bool operator()(PGN64 Left, PGN64 Right) const { return Compare(Left, Right) < 0; }
};

// Appends one line per listed definition in key order ("%6d, " and the Description; a proprietary variant or
// an internal PGN of 200000 and above as "%6d, %4d, " with its manufacturer code, left out when hidden) and
// sets Keys to the listed keys in line order.
void ListPGNDefinitions(std::vector<std::string>& Strings, std::vector<PGN64>& Keys);
// Binary search in keys sorted with TPGN64Comparer: true and the first equal element, or false and the place
// where Key would go.
bool FindPGNKeyIndex(const std::vector<PGN64>& Keys, int& Index, PGN64 Key);

// The description table of PGN numbers: a missing proprietary PGN reads "proprietary".
class TN2kPGNEnumDescriptions : public TN2kEnumDescriptions {
 public:
  using TN2kEnumDescriptions::TN2kEnumDescriptions;
  std::string_view DescriptionView(uint64_t AEnumKey) const override;
};

// Every key of the database with its definition's Description (filled by the compiled-in table); the
// enumeration table of every field whose value is a PGN number. Exists from its first use.
TN2kPGNEnumDescriptions& PGNDescriptions();

// Set by the compiled-in table while the program starts; nullptr until then.
// The generic proprietary definition (PGN 0: manufacturer code, reserved, industry code); not registered.
extern const TPGNHeader* ProprietaryPGNHeader;
// The shared "requested field" (8 bits, kind 106, ExtData the generic proprietary definition).
extern std::shared_ptr<const TN2kPGNField> RequestedFieldRef;

// The forms of PGN 60416 chosen by the control byte.
struct TTPConnectionHeaders {
  const TPGNHeader* Generic = nullptr;
  const TPGNHeader* RTS = nullptr;    // 16
  const TPGNHeader* CTS = nullptr;    // 17
  const TPGNHeader* EOM = nullptr;    // 19
  const TPGNHeader* BAM = nullptr;    // 32
  const TPGNHeader* Abort = nullptr;  // 255
};
extern TTPConnectionHeaders TPConnectionHeaders;

// The forms of PGN 126208 chosen by the function code. The four read/write forms exist as a standard form
// (function code, PGN, unique ID, number of selection pairs, number of parameter pairs) and a proprietary form
// (manufacturer code, reserved and industry code after the PGN).
struct TGroupFunctionHeaders {
  struct TReadWriteForms {
    const TPGNHeader* Standard = nullptr;
    const TPGNHeader* Proprietary = nullptr;
  };
  const TPGNHeader* Generic = nullptr;
  const TPGNHeader* Request = nullptr;
  const TPGNHeader* Command = nullptr;
  const TPGNHeader* Acknowledge = nullptr;
  TReadWriteForms ReadFields;
  TReadWriteForms ReadFieldsReply;
  TReadWriteForms WriteFields;
  TReadWriteForms WriteFieldsReply;
};
extern TGroupFunctionHeaders GroupFunctionHeaders;

// The definition of a PGN 60416 message by its control byte (the first data byte); the generic one for any
// other byte. Always a shared definition.
TPGNHeaderPtr SelectTPConnectionHeader(TN2kMsgData* N2kMsgData);
// The definition of a PGN 126208 message by its function code. For requests, commands and the read/write
// functions with pairs it is a copy for this one message, with the pair fields appended as this message's data
// lays them out, and the message's field count is reset. The generic definition for any other code.
TPGNHeaderPtr SelectGroupFunctionHeader(TN2kMsgData* N2kMsgData);

}  // namespace tidewell
