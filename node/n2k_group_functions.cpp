/*
 * Answers NMEA 2000 group function requests and commands for the simulated devices.
 * HandleN2kGroupFunction takes the device set's lock, finds the devices addressed and hands each
 * one a TRequest or TCommand. The network-management PGNs with a handler of their own are parsed
 * byte by byte with TPairReader, while other PGNs go through the message's decoded fields to the
 * device's active rows. Each pair leaves one code in a TGroupFunctionAck, and those codes decide
 * whether data, an acknowledgement or nothing is sent. A broadcast request is never acknowledged,
 * and nothing goes out for a device that is not ready to send.
 */
#include "node/n2k_group_functions.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "definitions/n2k_message_out.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_field.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_simulator_devices.h"

namespace tidewell {

namespace {

// Parameter error codes.
constexpr uint8_t kParamOk = 0;
// Given when a pair cannot be read or names an unknown field, which ends parsing. kParamOutOfRange
// and kParamNotSupported belong to pairs that were read in full, so parsing goes on after them.
constexpr uint8_t kParamInvalid = 1;
constexpr uint8_t kParamUnable = 2;
constexpr uint8_t kParamOutOfRange = 3;
constexpr uint8_t kParamNotSupported = 5;

// These values are instructions, not times: keep leaves the row's setting alone, default goes back
// to the row's DefSendDelay. They must be tested before any range check or conversion to seconds.
constexpr uint32_t kIntervalKeep = 0xFFFFFFFF;
constexpr uint32_t kIntervalDefault = 0xFFFFFFFE;
constexpr uint16_t kOffsetKeep = 0xFFFF;

// Where the pairs of a request and of a command start.
constexpr int32_t kRequestPairsStart = 11;
// Function code 1 byte, PGN 3, priority setting 1 and pair count 1 make 6. A request has a 4-byte
// interval and a 2-byte offset in place of the priority byte, hence 11.
constexpr int32_t kCommandPairsStart = 6;
// Decoded field numbers: the pairs follow the fixed fields 1-5 of both forms.
constexpr uint32_t kFirstPairField = 6;

void Send(const IRawMessagePtr& Msg) {
  SendN2kMessage(Msg);
}

void SendAck(const TGroupFunctionAck& Ack) {
  Send(BuildGroupFunctionAck(Ack));
}

// Reads pairs of a network-management PGN byte by byte: field numbers and values of the sizes the PGN's table
// gives. Running out of data counts as an invalid pair.
class TPairReader {
 public:
  // Keeps a reference to the message, so a reader must not outlive it. Each successful read moves
  // FIndex on, so the pairs can only be read once and in order.
  TPairReader(const TN2kMessage& Msg, int32_t Start) : FMsg(Msg), FIndex(Start) {}
  bool Has(int32_t Bytes) const { return FIndex + Bytes <= FMsg.MsgDataLen(); }
  std::optional<uint8_t> FieldNumber() {
    if (!Has(1)) return std::nullopt;
    return FMsg.GetByte(FIndex++);
  }
  // Little-endian: the bytes 34 12 (hex) give 0x1234. Bytes must not exceed 4, the width of the
  // result. When too little data is left, FIndex stays where it was.
  std::optional<uint32_t> UInt(int32_t Bytes) {
    if (!Has(Bytes)) return std::nullopt;
    uint32_t v = 0;
    for (int32_t i = 0; i < Bytes; ++i) v |= static_cast<uint32_t>(FMsg.GetByte(FIndex + i)) << (8 * i);
    FIndex += Bytes;
    return v;
  }
  std::optional<std::string> FixedText(uint16_t Len) {
    if (!Has(Len)) return std::nullopt;
    return FMsg.GetFixedStrInc(FIndex, Len);
  }
  std::optional<std::string> VarText() {
    if (!Has(2)) return std::nullopt;
    const int32_t before = FIndex;
    std::string s = FMsg.GetVarStrInc(FIndex);
    // A text read that did not move the index took nothing from the message. Going on from there
    // would read the same bytes as the next field number.
    if (FIndex == before) return std::nullopt;
    return s;
  }

 private:
  const TN2kMessage& FMsg;
  int32_t FIndex;
};

// The outcome of matching one pair: its code, and whether parsing goes on.
struct TPairResult {
  uint8_t Code = kParamOk;
  bool Matched = true;
  bool Stop = false;
};

// A mismatch does not stop parsing: the value was read in full, so the reader already stands at
// the next pair.
TPairResult Compare(bool Equal) {
  return Equal ? TPairResult{} : TPairResult{kParamOutOfRange, false, false};
}

// Stops parsing because the size of an unreadable or unknown value is not known, and so neither is
// the start of the next pair.
TPairResult Invalid() {
  return {kParamInvalid, false, true};
}

// One pair of a request for 60928: the value against the NAME field after masking to its width.
TPairResult MatchClaimPair(TPairReader& r, const TN2kSimulatorDevice& d) {
  const auto field = r.FieldNumber();
  if (!field) return Invalid();
  const auto nameFields = d.NameFields();
  // Both sides are masked, so spare bits sent along with a narrow field do not count. For field 2
  // a received 0xF923 becomes 0x123 and matches a manufacturer code of 291.
  const auto compare = [&](int32_t bytes, uint32_t mask, uint32_t current) {
    const auto v = r.UInt(bytes);
    return v ? Compare((*v & mask) == (current & mask)) : Invalid();
  };
  switch (*field) {
    case 1: return compare(3, 0x1FFFFF, nameFields.UniqueNumber);
    case 2: return compare(2, 0x7FF, nameFields.ManufacturerCode);
    case 3: return compare(1, 0x07, nameFields.DeviceInstanceLower);
    case 4: return compare(1, 0x1F, nameFields.DeviceInstanceUpper);
    case 5: return compare(1, 0xFF, nameFields.DeviceFunction);
    // Fields 6 and 10 match whatever their value. Their byte must still be read, or the next pair
    // would start one byte early.
    case 6:
    case 10: return r.UInt(1) ? TPairResult{} : Invalid();
    case 7: return compare(1, 0x7F, nameFields.DeviceClass);
    case 8: return compare(1, 0x0F, nameFields.SystemInstance);
    case 9: return compare(1, 0x07, nameFields.IndustryGroup);
    default: return Invalid();
  }
}

TPairResult MatchProductPair(TPairReader& r, const TN2kSimulatorDevice& d) {
  const auto field = r.FieldNumber();
  if (!field) return Invalid();
  // Callers cut the device's value to the field's width first, because the requester can only send
  // that many bytes: a ProductCode of 0x12345 is compared as 0x2345.
  const auto compareInt = [&](int32_t bytes, uint32_t current) {
    const auto v = r.UInt(bytes);
    return v ? Compare(*v == current) : Invalid();
  };
  // The text always takes 32 bytes of the message, however short it is, and must equal the
  // device's text exactly.
  const auto compareText = [&](const std::string& current) {
    const auto v = r.FixedText(32);
    return v ? Compare(*v == current) : Invalid();
  };
  switch (*field) {
    case 1: return compareInt(2, static_cast<uint16_t>(d.N2kVersion));
    case 2: return compareInt(2, static_cast<uint16_t>(d.ProductCode));
    case 3: return compareText(d.ModelID);
    case 4: return compareText(d.SWCode);
    case 5: return compareText(d.ModelVersion);
    case 6: return compareText(d.ModelSerialCode);
    case 7: return compareInt(1, static_cast<uint8_t>(d.CertificationLevel));
    case 8: return compareInt(1, static_cast<uint8_t>(d.LoadEquivalency));
    default: return Invalid();
  }
}

// Configuration information is matched on its own fields: the two installation descriptions and the
// manufacturer information, as variable texts.
TPairResult MatchConfigurationPair(TPairReader& r, const TN2kSimulatorDevice& d) {
  const auto field = r.FieldNumber();
  if (!field) return Invalid();
  const std::string* current = nullptr;
  switch (*field) {
    case 1: current = &d.InstallationDescription1; break;
    case 2: current = &d.InstallationDescription2; break;
    case 3: current = &d.ManufacturerInformation; break;
    default: return Invalid();
  }
  const auto v = r.VarText();
  return v ? Compare(*v == *current) : Invalid();
}

// The PGN-list selector: 0 transmit, 1 receive.
TPairResult MatchPGNListPair(TPairReader& r, uint8_t& ListSelect) {
  const auto field = r.FieldNumber();
  // An empty optional also differs from 1, so a missing field number ends up here as well.
  if (field != 1) return Invalid();
  const auto v = r.UInt(1);
  if (!v) return Invalid();
  // The selector was read but names no list. ListSelect keeps its old value, and Matched false
  // keeps the caller from sending a list.
  if (*v > 1) return {kParamOutOfRange, false, false};
  ListSelect = static_cast<uint8_t>(*v);
  return {};
}

// Runs Count pairs through Match, filling the acknowledgement's codes: after a pair that ends parsing every
// later pair gets "temporarily unable"; a broadcast stops at the first pair that does not match.
bool MatchPairs(TGroupFunctionAck& Ack, uint8_t Count, bool Broadcast, const std::function<TPairResult()>& Match) {
  // With three pairs of which the second names an unknown field, the codes become 0, 1, 2. Count 0
  // calls Match not at all and returns true, so a request without pairs matches.
  bool allMatched = true;
  bool stopped = false;
  for (uint8_t i = 0; i < Count; ++i) {
    if (stopped) {
      SetGroupFunctionParamError(Ack, i, kParamUnable);
      continue;
    }
    const TPairResult r = Match();
    SetGroupFunctionParamError(Ack, i, r.Code);
    if (!r.Matched) {
      allMatched = false;
      // The remaining codes are left at 0. That does no harm, since a broadcast's acknowledgement
      // is never sent.
      if (Broadcast) return false;
    }
    if (r.Stop) stopped = true;
  }
  return allMatched;
}

bool AnyError(const TGroupFunctionAck& Ack) {
  if (Ack.IntervalErrorCode != 0 || Ack.PGNErrorCode != 0) return true;
  for (uint8_t c : Ack.ParamErrorCodes)
    if (c != 0) return true;
  return false;
}

// For requests these four PGNs are matched against the device itself rather than its rows.
// Commands do not use this test: only the address claim and the configuration information have a
// command handler of their own.
bool IsNetworkManagementPGN(uint32_t PGN) {
  return PGN == N2kPGNIsoAddressClaim || PGN == N2kPGNPGNList || PGN == N2kPGNProductInformation ||
         PGN == N2kPGNConfigurationInformation;
}

// Holds the message by reference and lives only for one call of HandleN2kGroupFunction. Interval
// is in milliseconds, Offset in units of 10 ms, both raw and possibly one of the keep or default
// values.
struct TRequest {
  const TN2kMessage& Msg;
  uint8_t Requester;
  bool Broadcast;
  uint32_t PGN;
  uint32_t Interval;
  uint16_t Offset;
  uint8_t Count;
};

void RequestNetworkManagement(TN2kSimulatorDevice& d, const TRequest& q) {
  // These PGNs have no send interval to change, so anything but keep in both values is an error,
  // the default interval included.
  const uint8_t intervalError = q.Interval == kIntervalKeep && q.Offset == kOffsetKeep ? 0 : 1;
  TGroupFunctionAck ack = StartGroupFunctionAck(d.Source(), q.Requester, q.Count, intervalError, 0, q.PGN);
  TPairReader reader(q.Msg, kRequestPairsStart);
  // Stays 255 when a PGN list request has no pair, and is then handed to SendPGNList as it is.
  uint8_t listSelect = 255;
  const bool allMatched = MatchPairs(ack, q.Count, q.Broadcast, [&] {
    switch (q.PGN) {
      case N2kPGNIsoAddressClaim: return MatchClaimPair(reader, d);
      case N2kPGNProductInformation: return MatchProductPair(reader, d);
      case N2kPGNConfigurationInformation: return MatchConfigurationPair(reader, d);
      default: return MatchPGNListPair(reader, listSelect);
    }
  });
  // An addressed request gets either the acknowledgement or the data, never both. A broadcast
  // skips this step, so an interval error alone does not hold back its answer.
  if (!q.Broadcast && (AnyError(ack) || !allMatched)) {
    if (d.ReadyToSend()) SendAck(ack);
    return;
  }
  if (!allMatched) return;
  const uint8_t to = q.Broadcast ? 255 : q.Requester;
  const bool tp = q.Msg.IsTPMsg();
  switch (q.PGN) {
    case N2kPGNIsoAddressClaim: d.SendIsoAddressClaim(false); break;
    case N2kPGNProductInformation: d.SendProductInformation(to, tp); break;
    case N2kPGNConfigurationInformation: d.SendConfigurationInformation(to, tp); break;
    default: d.SendPGNList(to, listSelect, tp); break;
  }
}

// A row's current value of field iField and the requested one compared at the field's resolution: the current
// value is written with the field's codec and read back, as the requester's value was.
bool SameAtResolution(const TN2kMessageOut& Out, uint8_t iField, double Current, double Requested) {
  // Example: with a resolution of 0.01, a current 1.234 is coded and read back as 1.23, which
  // equals a requested 1.23 although the plain values differ. Fields that are not numeric or have
  // a variable length match only by the plain comparison.
  if (Current == Requested) return true;
  const TN2kPGNField* field = Out.GetField(iField);
  if (!field || field->IsVariableLength() || !field->IsNumeric()) return false;
  const uint32_t bits = field->BuiltBitLength();
  // The buffer below holds 8 bytes, so a wider field must not be written into it.
  if (bits == 0 || bits > 64) return false;
  uint8_t buffer[8] = {};
  field->SetValue(Current, TN2kBytes(buffer, sizeof buffer), 0);
  const double coded = field->GetValue(TN2kConstBytes(buffer, sizeof buffer), 0);
  // NaN is never equal to itself, so two values that both read as NaN need this test of their own
  // to match.
  return coded == Requested || (std::isnan(coded) && std::isnan(Requested));
}

// A pair of a request or command for an ordinary PGN, decoded through the target definition: field number and
// value. Nothing when the message holds no such pair.
struct TDecodedPair {
  bool Valid = false;
  uint8_t Field = 0;
  double Value = 0;
};

TDecodedPair DecodedPair(const TN2kMessage& Msg, uint8_t i) {
  TDecodedPair p;
  // Each pair takes two decoded fields: pair 0 is in fields 6 and 7, pair 3 in fields 12 and 13.
  // Both must exist, hence the check of numberField + 1.
  const uint32_t numberField = kFirstPairField + 2u * i;
  if (numberField + 1 > Msg.GetFieldCount()) return p;
  const double number = Msg.GetFieldValue(numberField);
  // The range check comes before the cast to uint8_t, which would be undefined for NaN or a number
  // that does not fit.
  if (std::isnan(number) || number == N2kDoubleNA || number < 1 || number > 254) return p;
  p.Valid = true;
  p.Field = static_cast<uint8_t>(number);
  p.Value = Msg.GetFieldValue(numberField + 1);
  return p;
}

// The rows of the device that send P, are ticked and have a message description.
std::vector<TFramePGNOptions*> ActiveRows(const TN2kSimulatorDevice& d, uint32_t P) {
  std::vector<TFramePGNOptions*> rows;
  size_t index = 0;
  // The loop never changes index itself: it relies on GetPGNHandler to move it on and to return
  // null after the last row.
  while (TFramePGNOptions* row = d.GetPGNHandler(P, index))
    if (row->PGNEnabled() && row->GetMessageOut()) rows.push_back(row);
  return rows;
}

void RequestPGN(TN2kSimulatorDevice& d, const TRequest& q) {
  const std::vector<TFramePGNOptions*> rows = ActiveRows(d, q.PGN);
  if (rows.empty()) {
    if (q.Broadcast || !d.ReadyToSend()) return;
    // PGN code 1 means the device does not transmit the PGN. Code 2 means it does, but no active
    // row can answer now. The interval is checked only for a transmitted PGN, so at most one of
    // the two codes is set.
    uint8_t pgnError = 0, intervalError = 0;
    if (!d.IsTxPGN(q.PGN))
      pgnError = 1;
    else if (CheckTransmissionIntervalAndOffset(q.Interval, q.Offset, true, 50, 60000, true, 6000))
      intervalError = 1;
    else
      pgnError = 2;
    SendGroupFunctionAck(d.Source(), q.Requester, q.PGN, pgnError, intervalError, q.Count, kParamOk);
    return;
  }
  // Every row of the device that sends P takes the request (two engines each have a row of their own).
  std::optional<TGroupFunctionAck> last;
  bool handled = false;
  for (TFramePGNOptions* row : rows) {
    const TN2kMessageOut& out = *row->GetMessageOut();
    const uint8_t intervalError =
        CheckTransmissionIntervalAndOffset(q.Interval, q.Offset, true, 50, 60000, true, 6000) ? 1 : 0;
    TGroupFunctionAck ack = StartGroupFunctionAck(d.Source(), q.Requester, q.Count, intervalError, 0, q.PGN);
    uint8_t pair = 0;
    const bool allMatched = MatchPairs(ack, q.Count, q.Broadcast, [&] {
      // Match is called once per pair, in order, and pair++ keeps step with that. Once parsing has
      // stopped it is not called again, and pair is not needed any more.
      const TDecodedPair p = DecodedPair(q.Msg, pair++);
      double current = 0;
      if (!p.Valid || !out.GetFieldValue(p.Field, current)) return Invalid();
      return Compare(SameAtResolution(out, p.Field, current, p.Value));
    });
    if (!allMatched) {
      // Kept back, because another row may still match. With several mismatching rows the last
      // one's codes are reported.
      last = std::move(ack);
      continue;
    }
    if (intervalError == 0) {
      // The row keeps seconds: an Interval of 2500 gives a delay of 2.5.
      if (q.Interval != kIntervalKeep)
        row->SetSendDelay(q.Interval == kIntervalDefault ? row->DefSendDelay() : q.Interval / 1000.0);
      // Offset counts units of 10 ms, so 150 is 1500 ms, set as 1.5 seconds.
      if (q.Offset != kOffsetKeep) row->SetSendOffset(q.Offset * 10 / 1000.0);
      if (d.ReadyToSend()) Send(out.GetMessage(d.Source(), q.Requester, row->Priority()));
    } else if (!q.Broadcast && d.ReadyToSend()) {
      SendAck(ack);
    }
    // Also set when the interval was refused: the pairs did match this row, so the mismatch of
    // another row must not be reported after the loop.
    handled = true;
  }
  if (!handled && !q.Broadcast && last && d.ReadyToSend()) SendAck(*last);
}

struct TCommand {
  const TN2kMessage& Msg;
  uint8_t Requester;
  uint32_t PGN;
  uint8_t PrioritySetting;
  uint8_t Count;
};

// Settings 0 to 9 and 15 pass, 10 to 14 give 1. The acknowledgement carries this code in the same
// four bits as the interval error of a request.
uint8_t PriorityError(uint8_t Setting) {
  return Setting <= 9 || Setting == 15 ? 0 : 1;
}

// Pairs take effect as they are read, so those before an invalid one stay set. Unlike in
// MatchPairs, every pair after it is also marked invalid: fields 3, 42, 4 give the codes 0, 1, 1,
// and only the first is stored.
void CommandClaim(TN2kSimulatorDevice& d, const TCommand& c) {
  TGroupFunctionAck ack = StartGroupFunctionAck(d.Source(), c.Requester, c.Count, 0, 0, c.PGN);
  TPairReader reader(c.Msg, kCommandPairsStart);
  bool invalid = false;
  for (uint8_t i = 0; i < c.Count; ++i) {
    if (invalid) {
      SetGroupFunctionParamError(ack, i, kParamInvalid);
      continue;
    }
    const auto field = reader.FieldNumber();
    uint8_t code = kParamOk;
    const auto set = [&](void (TN2kDevice::*setter)(uint8_t)) {
      const auto v = reader.UInt(1);
      if (!v) return kParamInvalid;
      (d.*setter)(static_cast<uint8_t>(*v));
      return kParamOk;
    };
    // A known field that cannot be set is still read at its full size, so that the pair after it
    // is found.
    const auto skip = [&](int32_t bytes) { return reader.UInt(bytes) ? kParamNotSupported : kParamInvalid; };
    // A missing field number becomes 0, which no case lists, and so ends as invalid.
    switch (field.value_or(0)) {
      case 3: code = set(&TN2kDevice::SetDeviceInstanceLower); break;
      case 4: code = set(&TN2kDevice::SetDeviceInstanceUpper); break;
      case 8: code = set(&TN2kDevice::SetSystemInstance); break;
      case 1: code = skip(3); break;
      case 2: code = skip(2); break;
      case 5:
      case 6:
      case 7:
      case 9:
      case 10: code = skip(1); break;
      default: code = kParamInvalid; break;
    }
    SetGroupFunctionParamError(ack, i, code);
    if (code == kParamInvalid) invalid = true;
  }
  if (!d.ReadyToSend()) return;
  SendAck(ack);
  // The claim carries the new instances; it follows the acknowledgement after a short pause, as devices on
  // the bus expect.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  d.SendIsoAddressClaim(false);
}

// The text is read before its field is judged. Field 3 is therefore refused as not supported
// without losing the place of the next pair, while an unknown field or unreadable text ends
// parsing.
void CommandConfiguration(TN2kSimulatorDevice& d, const TCommand& c) {
  TGroupFunctionAck ack = StartGroupFunctionAck(d.Source(), c.Requester, c.Count, 0, 0, c.PGN);
  TPairReader reader(c.Msg, kCommandPairsStart);
  bool invalid = false;
  for (uint8_t i = 0; i < c.Count; ++i) {
    if (invalid) {
      SetGroupFunctionParamError(ack, i, kParamInvalid);
      continue;
    }
    const auto field = reader.FieldNumber();
    uint8_t code = kParamInvalid;
    if (field == 1 || field == 2 || field == 3) {
      if (const auto text = reader.VarText()) {
        code = kParamOk;
        // The texts are read by the windows and the sender under the device set's lock.
        std::lock_guard g(SimulatorDevicesLock());
        if (field == 1)
          d.InstallationDescription1 = *text;
        else if (field == 2)
          d.InstallationDescription2 = *text;
        else
          code = kParamNotSupported;
      }
    }
    SetGroupFunctionParamError(ack, i, code);
    if (code == kParamInvalid) invalid = true;
  }
  if (d.ReadyToSend()) SendAck(ack);
}

void SendCommandNotSupported(TN2kSimulatorDevice& d, const TCommand& c) {
  if (!d.ReadyToSend()) return;
  SendGroupFunctionAck(d.Source(), c.Requester, c.PGN, d.IsTxPGN(c.PGN) ? 0 : 1, PriorityError(c.PrioritySetting),
                       c.Count, kParamOk);
}

void CommandPGN(TN2kSimulatorDevice& d, const TCommand& c) {
  if (IsProprietaryPGN(c.PGN)) {
    SendCommandNotSupported(d, c);
    return;
  }
  const std::vector<TFramePGNOptions*> rows = ActiveRows(d, c.PGN);
  if (rows.empty()) {
    SendCommandNotSupported(d, c);
    return;
  }
  // 0xFFFF means the PGN has no instance field. Every row then takes the command; otherwise only a
  // row whose instance equals the one in the command does.
  const uint16_t instanceField = GetPGNInstanceField(c.PGN, 0);
  std::optional<TGroupFunctionAck> last;
  bool handled = false;
  for (TFramePGNOptions* row : rows) {
    TN2kMessageOut& out = *row->GetMessageOut();
    TGroupFunctionAck ack =
        StartGroupFunctionAck(d.Source(), c.Requester, c.Count, PriorityError(c.PrioritySetting), 0, c.PGN);
    bool instanceMatched = instanceField == 0xFFFF;
    struct TWrite {
      uint8_t Pair;
      uint8_t Field;
      double Value;
    };
    // Writes wait until all pairs are read, because the instance pair may come after the values.
    // Writing at once would change rows the command was not meant for.
    std::vector<TWrite> writes;
    bool stopped = false;
    for (uint8_t i = 0; i < c.Count; ++i) {
      if (stopped) {
        SetGroupFunctionParamError(ack, i, kParamUnable);
        continue;
      }
      const TDecodedPair p = DecodedPair(c.Msg, i);
      double current = 0;
      if (!p.Valid || !out.GetFieldValue(p.Field, current)) {
        SetGroupFunctionParamError(ack, i, kParamInvalid);
        stopped = true;
        continue;
      }
      uint8_t code = kParamOk;
      const bool same = SameAtResolution(out, p.Field, current, p.Value);
      // A different instance is no error in the pair itself: its code stays 0 and the row is
      // merely passed over. A value the row already has is accepted even when its field cannot be
      // written.
      if (p.Field == instanceField) {
        if (same) instanceMatched = true;
      } else if (!same) {
        if (!out.IsWritableField(p.Field))
          code = kParamNotSupported;
        else if (out.IsWithinSetRange(p.Field, p.Value))
          writes.push_back({i, p.Field, p.Value});
        else
          code = kParamOutOfRange;
      }
      SetGroupFunctionParamError(ack, i, code);
    }
    if (instanceMatched) {
      // The acknowledgement tells what was taken: a value its source refuses after all (one it cannot hold,
      // or a field that stopped being writable meanwhile) is not reported as done.
      for (const TWrite& w : writes)
        if (!out.SetFieldValue(w.Field, w.Value))
          SetGroupFunctionParamError(ack, w.Pair, out.IsWritableField(w.Field) ? kParamOutOfRange : kParamNotSupported);
      if (d.ReadyToSend()) SendAck(ack);
      handled = true;
    } else {
      last = std::move(ack);
    }
    // Due at once: the row sends its (new) values at the sender's next pass and then re-aligns.
    row->SetNextSend(true, 1);
  }
  // No row had the instance asked for, or the command did not name one. The last row's pair codes
  // go out with PGN code 5, so the sender does not take the command as done.
  if (!handled && last && d.ReadyToSend()) {
    last->PGNErrorCode = 5;
    SendAck(*last);
  }
}

}  // namespace

TGroupFunctionAck StartGroupFunctionAck(uint8_t ASource, uint8_t ADest, uint8_t Count, uint8_t IntervalErrorCode,
                                        uint8_t PGNErrorCode, uint32_t PGN) {
  TGroupFunctionAck ack;
  ack.Source = ASource;
  ack.Destination = ADest;
  ack.PGN = PGN;
  ack.PGNErrorCode = PGNErrorCode;
  ack.IntervalErrorCode = IntervalErrorCode;
  ack.ParamErrorCodes.assign(Count, kParamOk);
  return ack;
}

// Codes are cut to four bits because two of them share a byte in the message. An index past the
// end is ignored.
void SetGroupFunctionParamError(TGroupFunctionAck& Ack, size_t i, uint8_t Code) {
  if (i < Ack.ParamErrorCodes.size()) Ack.ParamErrorCodes[i] = Code & 0x0F;
}

IRawMessagePtr BuildGroupFunctionAck(const TGroupFunctionAck& Ack) {
  auto msg = std::make_shared<TN2kMessage>("N2k out", 300);
  msg->StartMsg(Ack.Source, Ack.Destination, 3, N2kPGNGroupFunction);
  msg->AddByte(N2kGroupFunctionAcknowledge);
  msg->Add3ByteUInt(Ack.PGN);
  msg->AddByte(static_cast<uint8_t>((Ack.PGNErrorCode & 0x0F) | ((Ack.IntervalErrorCode & 0x0F) << 4)));
  const size_t count = Ack.ParamErrorCodes.size();
  msg->AddByte(static_cast<uint8_t>(count));
  // The codes 0, 3, 1 become the bytes 0x30 and 0xF1: the first of two sits in the low half, and
  // an odd last one is filled up with 0xF. The codes are not masked here, so they must be stored
  // through SetGroupFunctionParamError.
  for (size_t i = 0; i < count; i += 2) {
    const uint8_t low = Ack.ParamErrorCodes[i];
    const uint8_t high = i + 1 < count ? Ack.ParamErrorCodes[i + 1] : 0x0F;
    msg->AddByte(static_cast<uint8_t>(low | (high << 4)));
  }
  msg->EndMsg();
  return msg;
}

void SendGroupFunctionAck(uint8_t ASource, uint8_t ADest, uint32_t PGN, uint8_t PGNErrorCode,
                          uint8_t IntervalErrorCode, uint8_t Count, uint8_t ParamErrorCode) {
  // The two error codes swap places: this function takes the PGN code first, StartGroupFunctionAck
  // the interval code. Both are uint8_t, so the compiler would not notice a mix-up.
  TGroupFunctionAck ack = StartGroupFunctionAck(ASource, ADest, Count, IntervalErrorCode, PGNErrorCode, PGN);
  for (size_t i = 0; i < Count; ++i) SetGroupFunctionParamError(ack, i, ParamErrorCode);
  SendAck(ack);
}

bool CheckTransmissionIntervalAndOffset(uint32_t Interval, uint16_t Offset, bool IntervalChangeAllowed,
                                        uint32_t MinInterval, uint32_t MaxInterval, bool OffsetChangeAllowed,
                                        uint16_t MaxOffset) {
  // Returns true for an error. Zero, keep and default pass whatever the limits are. With the
  // limits used in RequestPGN, 50 to 60000 and 6000, an interval of 20 or an offset of 7000 fails.
  bool error = false;
  if (Interval != 0 && Interval != kIntervalDefault && Interval != kIntervalKeep)
    error = !IntervalChangeAllowed || Interval < MinInterval || Interval > MaxInterval;
  if (Offset != 0 && Offset != kOffsetKeep) error = error || !OffsetChangeAllowed || Offset > MaxOffset;
  return error;
}

void HandleN2kGroupFunction(TN2kSimulatorDevices& Devices, const TN2kMessage& Msg) {
  if (Msg.MsgDataLen() < 5) return;
  const uint8_t destination = Msg.Destination();
  // Held until everything is sent, so the devices and the row pointers taken from them are used
  // under the lock throughout. CommandConfiguration takes it again on the same thread, so it must
  // stay a recursive lock.
  std::lock_guard g(SimulatorDevicesLock());
  const TN2kSimulatorDevicePtr target = destination < 254 ? Devices.DeviceBySource(destination) : nullptr;
  // Address 254 and addresses without a simulated device end here. Only the broadcast address goes
  // on without a target.
  if (!target && destination != 255) return;
  const uint8_t function = Msg.GetByte(0);
  if (function == N2kGroupFunctionRequest) {
    if (Msg.MsgDataLen() < kRequestPairsStart) return;
    const TRequest q{Msg,
                     Msg.Source(),
                     destination == 255,
                     Msg.Get3ByteUInt(1),
                     Msg.Get4ByteUInt(4),
                     Msg.Get2ByteUInt(8),
                     Msg.GetByte(10)};
    std::vector<TN2kSimulatorDevicePtr> devices;
    if (q.Broadcast)
      for (size_t i = 0; i < Devices.DeviceCount(); ++i) devices.push_back(Devices.Device(i));
    else
      devices.push_back(target);
    for (const auto& d : devices) {
      if (!d || !d->Enabled() || !d->RespondToRequests()) continue;
      if (IsNetworkManagementPGN(q.PGN))
        RequestNetworkManagement(*d, q);
      else
        RequestPGN(*d, q);
    }
  } else if (function == N2kGroupFunctionCommand) {
    // A broadcast has no target, so a command sent to all devices is ignored without an answer.
    if (!target || target->Source() != destination || !target->Enabled() || !target->RespondToRequests()) return;
    const TCommand c{Msg, Msg.Source(), Msg.Get3ByteUInt(1), static_cast<uint8_t>(Msg.GetByte(4) & 0x0F),
                     Msg.GetByte(5)};
    if (c.PGN == N2kPGNIsoAddressClaim)
      CommandClaim(*target, c);
    else if (c.PGN == N2kPGNConfigurationInformation)
      CommandConfiguration(*target, c);
    else
      CommandPGN(*target, c);
  }
}

}  // namespace tidewell
