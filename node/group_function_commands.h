#pragma once

// The messages of the NMEA 2000 commands window, without the window: the (field, value) pairs of group
// function requests and commands (126208), the request and command themselves, the ISO request (59904), the
// commanded address (65240), and the key rule of the PGN selector. The window's controls feed these values in.

#include "definitions/pgn_database.h"
#include "messages/n2k_message.h"
#include "node/n2k_device.h"
#include "node/n2k_simulator_device.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

class TPGNHeader;
class TN2kPGNField;

// The largest field number a pair can carry (it goes out in one byte).
inline constexpr uint32_t kLargestGroupFunctionPairField = 255;

// The field a pair editor offers for a field number of the commanded PGN: a fixed field of the definition that
// is not reserved (the second field of a proprietary PGN excepted); null for any other number. The editor's field
// list holds exactly these, and a pair takes its width, sign and resolution from a definition only for them: a
// reserved field's number typed by hand is sent with the bytes, multiplier and sign the editor then shows.
const TN2kPGNField* GroupFunctionPairField(const TPGNHeader* Header, uint32_t Field);

// The byte counts a pair editor's "Bytes" offers: 0 (none), 1, 2, 3, 4 and 8. A hand-given number is written only
// in one of these widths.
bool IsGroupFunctionPairByteCount(int Bytes);

// One pair editor's settings. With a definition of the commanded PGN, "Raw" off and a field the editor offers,
// the chosen field's width, sign and resolution are used; otherwise the hand-given bytes, multiplier and sign.
struct TGroupFunctionPair {
  const TPGNHeader* Header = nullptr;  // the commanded PGN's definition, null when unknown
  uint32_t Field = 0;                  // field number (0: none)
  bool Raw = false;
  int Bytes = 0;                       // "Bytes": 0 (none), 1, 2, 3, 4 or 8
  double Multiplier = 1.0;             // the last valid multiplier
  bool MultiplierValid = true;         // the multiplier text reads as a number
  bool Signed = false;
  double Value = 0;
  bool ValueValid = true;              // the value frame's text is valid
  std::string Text;                    // the value of a text field
  // The value of a field written bit for bit as typed, read as an exact whole number (TryStrToUInt64) in place
  // of Value, which holds no more than 53 bits whole. The editor gives it for a wide binary field (a NAME).
  std::optional<std::string> ValueText;

  // The chosen field's definition: GroupFunctionPairField of the header and the field number.
  const TN2kPGNField* FieldDefinition() const;
  bool UsesDefinition() const { return !Raw && FieldDefinition() != nullptr; }
  bool IsTextField() const;
  bool IsEnumField() const;
  bool IsReservedField() const;
  // A field of bits (an address, a NAME) taken from the definition: its value is written as it is.
  bool IsBinaryField() const;
  // A binary field of more bits than a double holds whole (a NAME of 64): its value is taken as typed
  // (ValueText), since a number carried as a double would go out as another pattern.
  bool IsWideBinaryField() const;
  // The bits a binary field sends: ValueText read exactly when given, else Value. False when that is no whole
  // number the field's bits hold.
  bool BinaryCode(uint64_t& Code) const;
  // Why the pair cannot go out (empty: it can): a field number above one byte, a binary field's value that is
  // not a whole number of its bits, or a value a field narrower than its bytes cannot hold.
  std::string ValueProblem() const;
  std::string NarrowFieldProblem() const;

  // Bytes the pair's value takes (0: the pair is not counted and writes nothing). A hand-given number in a byte
  // count the editor does not offer takes none: no writer has that width, and counting it would announce a pair
  // the message does not hold.
  int GetBytes() const;
  double GetMultiplier() const;
  bool GetSigned() const;
  // False when there is no field definition and the multiplier is invalid, or the value is invalid or does not
  // fit the field (ValueProblem). The value frame's text counts only where its value is what goes out (not for
  // a text, nor for a value given as ValueText).
  bool GetCheckOK() const;
  // The pair adds bytes to a message, so the pairs' count counts it.
  bool IsWritten() const;
  // Appends the field number and the value.
  void AddPairData(TN2kMessage& Msg) const;
};

// The multiplier text: ',' reads as '.'; false when it is not a number.
bool ParseGroupFunctionMultiplier(const std::string& Text, double& Value);

// The most a group function message holds: one fast packet.
inline constexpr size_t kGroupFunctionMaxBytes = 223;
// What a request's and a command's bytes before the pairs take, the pairs' count included.
inline constexpr size_t kGroupFunctionRequestHeaderBytes = 11;
inline constexpr size_t kGroupFunctionCommandHeaderBytes = 6;
// Bytes a pair adds to a message (its field number and its value; 0 when it is not written).
size_t GroupFunctionPairBytes(const TGroupFunctionPair& Pair);
// How many of the pairs, from the first, one message has room for after `HeaderBytes`.
size_t GroupFunctionPairsThatFit(const std::vector<TGroupFunctionPair>& Pairs, size_t HeaderBytes);

// The pairs' count as one byte (pairs with 0 bytes not counted), then every pair in order, as many as the message
// has room for whole.
void AddGroupFunctionPairs(TN2kMessage& Msg, const std::vector<TGroupFunctionPair>& Pairs);

enum class TGFChoice { UseValue, RestoreDefault, NoChange };

struct TGroupFunctionRequest {
  uint8_t Source = 100, Destination = 255;
  uint32_t PGN = 126993;
  TGFChoice Interval = TGFChoice::NoChange;  // "Transm. interval (ms)"
  double IntervalMs = 60000;
  TGFChoice Offset = TGFChoice::NoChange;    // "Transm. offset (ms)": "Use value" or "No change"
  double OffsetMs = 500;
  bool SendAsTP = false;
};
TN2kMessagePtr BuildGroupFunctionRequest(const TGroupFunctionRequest& R, const std::vector<TGroupFunctionPair>& Pairs);

struct TGroupFunctionCommand {
  uint8_t Source = 100, Destination = 24;
  uint32_t PGN = 60928;
  TGFChoice Priority = TGFChoice::NoChange;
  int PriorityValue = 6;
  bool SendAsTP = false;
};
TN2kMessagePtr BuildGroupFunctionCommand(const TGroupFunctionCommand& C, const std::vector<TGroupFunctionPair>& Pairs);

// 65240 to 255, priority 6: the commanded device's NAME (arbitrary address capable) and the new address.
TN2kMessagePtr BuildCommandedAddress(uint8_t Source, const TN2kNameFields& Name, uint8_t NewAddress, bool SendAsTP);

// ISO request 59904, priority 6, for PGN.
TN2kMessagePtr BuildIsoRequest(uint8_t Source, uint8_t Destination, uint32_t PGN);

// The PGN selector's key: a proprietary PGN with its manufacturer code, any other PGN alone.
PGN64 PGNSelectorKey(uint32_t PGN, uint16_t MfgCode);

}  // namespace tidewell
