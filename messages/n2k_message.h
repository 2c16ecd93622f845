#pragma once

// One NMEA 2000 message as the program holds, records and sends it: a gateway body in the Actisense binary
// layout (command byte, length byte, header, data), received from a gateway, built for sending, or rebuilt
// from a log line.
//
// Bodies, little endian throughout:
//   0x93  cmd, len (body - 2), priority byte, PGN (3), destination, source, device time stamp (4, ms),
//         data length (body - 13), data
//   0x94  cmd, len, priority byte, PGN (3), destination, data length (body - 8), data
//   0xA1  cmd, len, command bytes (a command to the gateway; no header)
// The priority byte holds the priority in bits 0-2 and the flags raw CAN frame (0x20), transport protocol
// (0x40) and single frame (0x80). A raw CAN frame carries its 29-bit CAN id in bytes 3-6 instead of PGN and
// destination. Data indexes count from the first byte after the header.
//
// A message is filled by one thread and then shared by reference: after EndMsg (or once received) it is not
// written again. Its PGN definition is found on first need, once, under the message's own lock, and read
// without a lock afterwards, so any thread may read a shared message's fields.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "messages/data_source.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_msg_definition.h"
#include "messages/raw_message.h"

namespace tidewell {

inline constexpr uint8_t ActisenseN2kMsgReceived = 0x93;
inline constexpr uint8_t ActisenseN2kMsgSend = 0x94;
inline constexpr uint8_t ActisenseNGTDataCmd = 0xA0;
inline constexpr uint8_t ActisenseNGTCommandCmd = 0xA1;

// The command byte StartMsg writes: 0x93 from start-up; the simulator copies the gateway option (0x93 or 0x94)
// into it when it starts running.
extern std::atomic<uint8_t> N2kMsgCommandByte;

enum class TN2kMsgOptions : uint8_t { tN2kmo_RawCAN, tN2kmo_ForceSingleFrame, tN2kmo_useTP };

// A set of TN2kMsgOptions.
class TN2kMsgOptionsSet {
 public:
  constexpr TN2kMsgOptionsSet() = default;
  constexpr TN2kMsgOptionsSet(TN2kMsgOptions Option) : FBits(Bit(Option)) {}
  constexpr bool Has(TN2kMsgOptions Option) const { return (FBits & Bit(Option)) != 0; }
  constexpr TN2kMsgOptionsSet operator|(TN2kMsgOptionsSet Other) const {
    TN2kMsgOptionsSet s;
    s.FBits = static_cast<uint8_t>(FBits | Other.FBits);
    return s;
  }

 private:
  static constexpr uint8_t Bit(TN2kMsgOptions o) { return static_cast<uint8_t>(1u << static_cast<unsigned>(o)); }
  uint8_t FBits = 0;
};

// Per gateway port: turns the device time stamps of received 0x93 bodies into smoothed UTC message times. The
// port's receive handler owns it, guards it with its own lock and records every send on the port in it.
struct TSourceTimeOffset {
  // Arrival time minus device time, smoothed; 0 while not known.
  TDateTime Offset = 0;
  // UTC time of the last message sent on the port; 0 before the first.
  TDateTime LastSentTime = 0;
  // The last message time worked out.
  TDateTime LastReceiveTime = 0;
  // The offset is held and not smoothed.
  bool FixedOffset = false;
};

// Arrival delays stay well below this; a device time further off than that means the device clock jumped.
inline constexpr double SourceTimeJumpMs = 1000;

// The time of a message that arrived at Arrival with the device time stamp DeviceMs. Never later than the
// arrival, never more than about a second before it (a device
// clock that restarted or wrapped starts the offset again), and (when a message was sent on the port)
// later than that send by at least 2 ms as far as the arrival allows; never before the last time worked out
// in the record, as far as the arrival allows.
TDateTime SmoothSourceTime(TSourceTimeOffset& T, TDateTime Arrival, int64_t DeviceMs);

// Priority, PGN, destination and source of a 29-bit CAN id. PDU1 ids (PF below 240) carry a destination and
// a PGN with a zero low byte; PDU2 ids are broadcast (destination 255). The data-page bit is part of the PGN.
void DecodeCANId(uint32_t CANId, uint8_t& Priority, uint32_t& PGN, uint8_t& Destination, uint8_t& Source);

class TN2kMessage;
using TN2kMessagePtr = std::shared_ptr<TN2kMessage>;

class TN2kMessage : public TRawMessage {
 public:
  // The capacity every builder of the program uses.
  static constexpr int32_t DefaultCapacity = 300;
  // The longest body whose length fits its one-byte length field.
  static constexpr int32_t MaxBodyLen = 257;

  // A received body: the first ADataLen bytes of AData (never more than it holds), arrived at ATimeStamp
  // (UTC). A 0x93 body takes its time from its device time stamp through SourceTimeOffset, which it updates;
  // any other body takes its arrival time. A body shorter than its header is kept as bytes without a header
  // (not Ready); CreateReceivedN2kMessage refuses such bodies. The checksum byte is not used.
  TN2kMessage(std::string_view ASource, TSourceTimeOffset& SourceTimeOffset, TDateTime ATimeStamp,
              std::span<const uint8_t> AData, int32_t ADataLen, uint8_t crc = 0);
  // An empty message to build, with room for ADataLen body bytes and the message clock's time.
  explicit TN2kMessage(std::string ASource = "N2k out", int32_t ADataLen = DefaultCapacity);
  ~TN2kMessage() override;

  // ---- Building

  // Writes the header in the layout of N2kMsgCommandByte. The priority is written as given: its bits above
  // bit 2 are flags and pass through. With tN2kmo_RawCAN, APGN is a CAN id.
  void StartMsg(int32_t ASource, int32_t ADest, int32_t APriority, int32_t APGN, TN2kMsgOptionsSet AOptions = {});
  void StartMsg(int32_t ASource, int32_t ADest, int32_t APriority, int32_t APGN, bool UseTP);
  // A raw CAN frame.
  void StartMsg(int32_t ACANID);
  // A command to the gateway (0xA1).
  void StartNGTMsg();
  // Fills in the lengths; the message is Ready and marked as built by the program.
  void EndMsg();
  // The source address of a 0x93 body.
  void SetSender(uint8_t ASender);

  // Typed writers: each appends its bytes (little endian) at the end of the body. A value that does not fit
  // in the body's room (its capacity, at most MaxBodyLen bytes) is not written at all.
  void AddByte(uint8_t val, bool Available = true);
  // Overwrites data byte Index when it is already part of the data.
  void SetByte(int32_t Index, uint8_t val, bool Available = true);
  void Add1ByteInt(int16_t val, bool Available = true);
  void Add2ByteInt(int16_t val, bool Available = true);
  void Add2ByteUInt(uint16_t val, bool Available = true);
  void Add3ByteInt(int32_t val, bool Available = true);
  void Add3ByteUInt(uint32_t val, bool Available = true);
  void Add4ByteInt(int32_t val, bool Available = true);
  void Add4ByteUInt(uint32_t val, bool Available = true);
  void Add8ByteUInt(uint64_t val, bool Available = true);
  // Scaled writers: val / scale rounded half to even; outside the field's range the out-of-range code.
  void Add1ByteDouble(double val, double scale, bool Available = true);
  void Add1ByteUDouble(double val, double scale, bool Available = true);
  void Add2ByteDouble(double val, double scale, bool Available = true);
  void Add2ByteUDouble(double val, double scale, bool Available = true);
  void Add3ByteDouble(double val, double scale, bool Available = true);
  void Add3ByteUDouble(double val, double scale, bool Available = true);
  void Add4ByteDouble(double val, double scale, bool Available = true);
  void Add4ByteUDouble(double val, double scale, bool Available = true);
  void Add8ByteDouble(double val, double scale, bool Available = true);
  // A fixed text of MaxLen bytes: the first MaxLen characters of val (UTF-8), each as its ISO-8859-1 byte
  // ('?' for a character outside it), then 0xFF up to MaxLen.
  void AddStr(const std::string& val, int32_t MaxLen);
  // A variable text: length byte, encoding byte, text bytes. Text that ISO-8859-1 holds goes as single bytes
  // (encoding 1, at most MaxLen bytes), any other as UTF-16 little endian (encoding 0, at most MaxLen / 2
  // bytes). Only whole characters are written.
  void AddVarStr(const std::string& val, int32_t MaxLen);
  // One scaled field written by Writer at bit position MsgBitLen with the source's value (not available when
  // the source is missing or disabled); MsgBitLen moves on by Len bits, also without a writer, and the data
  // grows to hold what was written.
  void AddFieldData(TBufDoubleRawWriter Writer, double Scale, uint8_t Len, const IDataSource* DS);

  // Rewrites the data from the header on: Writer(Body, BitPosition) gets the writable body (its room) and a bit
  // position at the data start, writes fields and moves the position on; the data then ends at the position
  // rounded up to whole bytes. Used by the definition layer to build a message from its data sources. A
  // definition the message had resolved is forgotten once the writer is done (the writer may use it): the new
  // data is read through the definition it calls for.
  template <typename F>
  void RewriteData(F&& Writer) {
    uint16_t position = static_cast<uint16_t>(FHeaderLen * 8);
    MsgLen = FHeaderLen;
    Writer(WritableRoom(), position);
    SetDataEnd(position);
    ForgetDefinition();
  }
  // Writes one field of Bits bits with Writer(Body, BitPosition) at MsgBitLen and moves MsgBitLen past it; the
  // data grows to hold it.
  template <typename F>
  void AddFieldBits(uint16_t Bits, F&& Writer) {
    Writer(WritableRoom(), FMsgBitLen);
    AdvanceFieldBits(Bits);
  }

  // ---- Reading (data indexes; beyond the data the all-ones results)

  uint8_t GetByte(int32_t Index) const;
  uint16_t Get2ByteUInt(int32_t Index) const;
  uint32_t Get3ByteUInt(int32_t Index) const;
  uint32_t Get4ByteUInt(int32_t Index) const;
  uint64_t GetUInt64(int32_t Index) const;
  // A variable text at Index; Index moves past it (unchanged when fewer than three data bytes remain).
  std::string GetVarStrInc(int32_t& Index) const;
  // A fixed text of len bytes at Index; Index moves on by len.
  std::string GetFixedStrInc(int32_t& Index, uint16_t len) const;
  int32_t MsgDataLen() const;
  // The MsgLen bytes of the body and the data after the header.
  std::span<const uint8_t> Body() const;
  std::span<const uint8_t> Data() const;

  // Header fields. A raw CAN frame answers from its CAN id; a gateway command has no addresses (255),
  // priority 0 and PGN 0.
  uint8_t Source() const;
  uint8_t Destination() const;
  uint8_t Priority() const;
  uint32_t PGN() const;
  uint32_t CANId() const;
  bool IsRawCAN() const;
  bool IsTPMsg() const;
  bool IsProprietaryMessage() const;
  // Data bytes 0 and 1 of a proprietary message (the manufacturer code with the industry and reserved bits),
  // else 0.
  uint16_t GetProprietaryID() const;
  // MakePGNKey of the PGN and, for a proprietary message, the manufacturer code of GetProprietaryID.
  uint64_t GetPGNKey() const;

  bool Ready() const { return FReady; }
  uint8_t Protocol() const { return FProtocol; }
  bool SimulatorMessage() const { return FSimulatorMessage; }
  // The device time stamp in milliseconds: of a 0x93 body its bytes 8-11; 0 for other bodies.
  int64_t SourceTimeStamp() const { return FSourceTimeStamp; }
  int32_t MaxDataLen() const { return FMaxDataLen; }
  int32_t NMEA2000LenOffset() const { return FLenOffset; }
  int32_t NMEA2000DataLenOffset() const { return FDataLenOffset; }
  int32_t NMEA2000HeaderLen() const { return FHeaderLen; }
  uint16_t MsgBitLen() const { return FMsgBitLen; }
  bool ForceAsSingleFrame() const { return FForceAsSingleFrame; }
  void SetForceAsSingleFrame(bool val) { FForceAsSingleFrame = val; }

  // The frame for a gateway port: DLE STX, the body with every 0x10 doubled, the checksum (body and checksum
  // add up to 0 modulo 256; doubled when it is 0x10), DLE ETX.
  std::vector<uint8_t> GetAsActisense() const;

  // ---- The PGN definition and the fields through it

  // The message's definition, found once the message is complete; null when the database has none. (Read
  // several times for every message shown: once found, answered here without a call.)
  const IN2kMsgDefinition* ResolvePGNHeader() const {
    if (FResolveState.load(std::memory_order_acquire) == DefinitionResolved) return FDefinition.Get();
    return ResolveDefinition(nullptr);
  }
  // 0 without a definition.
  uint8_t GetSourceIdentifierField1() const;
  uint32_t GetFieldCount() const;
  // N2kDoubleNA without a definition.
  double GetFieldValue(uint32_t iField) const;
  uint32_t GetFieldAsUint(uint32_t iField) const;
  // An all-ones result is cut to DefSize bits when DefSize is not 0.
  uint32_t GetFieldAsMaskedUint(uint32_t iField, uint16_t DefSize) const;
  uint64_t GetFieldAsUint64(uint32_t iField) const;
  uint8_t GetFieldByteLen(uint32_t iField) const;
  std::vector<uint8_t> GetFieldRawData(uint32_t iField) const;
  std::string GetFieldAsStr(uint32_t iField) const;
  // The raw bytes of the field are equal in both messages; else, with AcceptNA, Other's value is not available.
  bool CompareField(const TN2kMessage& Other, uint32_t iField, bool AcceptNA) const;
  // The Len data bytes from Start lie within both messages' data and are equal.
  bool RawCompareData(const TN2kMessage& Other, int32_t Start, int32_t Len) const;

  // ---- The message contract

  void CopyTo(std::shared_ptr<TRawMessage>& Target) const override;
  std::string GetTitle() const override;
  void WriteHtmlHead(std::string* Stream) const override;
  std::string GetMsgType() const override;
  std::string GetMsgID() const override;
  std::string GetSender() const override;
  std::string GetDestination() const override;
  std::string GetPriority() const override;
  std::string GetMessage() const override;
  std::string GetDescription() const override;
  std::string GetData() const override;
  std::string GetRawString() const override;
  void GetParsedData(std::vector<std::string>* ParsedData) const override;
  void AppendParsedLines(TParsedLines& Out) const override;
  void GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const override;
  using TRawMessage::IsSameTypeFromSameSender;
  bool IsSameTypeFromSameSender(const IRawMessage& msg) const override;
  using TRawMessage::Match;
  bool Match(const IRawMessageFind& FindData) const override;

  virtual void AddParsedDescription(std::vector<std::string>& Strings) const;
  virtual void WriteHtmlDescription(std::string* Stream) const;
  virtual void AddFieldLine(const std::string& Text, uint32_t FieldNo, std::vector<std::string>& Strings,
                            bool Continuation) const;
  virtual void AddParsedFields(std::vector<std::string>& Strings) const;
  void AppendParsedDescription(TParsedLines& Out) const;
  void AppendParsedFields(TParsedLines& Out) const;
  virtual void WriteHtmlFields(std::string* Stream) const;

 private:
  friend TN2kMessagePtr BuildN2kMessageFromHex(const std::string& Source, uint32_t PGN, int32_t Priority, size_t Start,
                                               const std::string& HexText, int32_t Dest, int32_t Src,
                                               TDateTime TimeStamp);

  // True for a subclass, whose AddParsedDescription and AddParsedFields the parsed lines must go through.
  bool HasOwnParsedParts() const;
  // The parsed lines up to the description, and those between the description and the field lines.
  void AppendParsedHeadLines(TParsedLines& Out) const;
  void AppendParsedDataLines(TParsedLines& Out) const;
  // GetProprietaryID for a PGN the caller has already read.
  uint16_t ProprietaryIDOf(uint32_t pgn) const;
  // ResolvePGNHeader; KnownPGN, when given, is the message's PGN already read by the caller.
  const IN2kMsgDefinition* ResolveDefinition(const uint32_t* KnownPGN) const;
  // Body bytes the writers may use: the capacity, at most MaxBodyLen.
  int32_t Room() const;
  TN2kBytes WritableRoom();
  // Appends the bytes when they all fit; false (and nothing written) otherwise.
  bool Append(std::span<const uint8_t> Bytes);
  void AppendLE(uint64_t Value, int Bytes);
  void SetDataEnd(uint32_t BitPosition);
  void AdvanceFieldBits(uint16_t Bits);
  // Body byte i, or Default past the bytes in use.
  uint8_t HeaderByte(int32_t i, uint8_t Default) const;
  uint32_t HeaderUInt(int32_t i, int Bytes) const;
  // Data bytes Index .. Index + Bytes - 1 as one little-endian number; false when they are not all data.
  bool ReadDataLE(int32_t Index, int Bytes, uint64_t& Value) const;
  // Forgets the definition (a message being built anew).
  void ForgetDefinition();
  void WriteHtmlFieldTable(std::string* Stream, const IN2kMsgDefinition& Definition) const;

  int64_t FSourceTimeStamp = 0;
  int32_t FMaxDataLen = 0;
  int32_t FLenOffset = 1;
  int32_t FDataLenOffset = 0;
  int32_t FHeaderLen = 0;
  bool FReady = false;
  uint8_t FProtocol = 0;
  bool FSimulatorMessage = false;
  uint16_t FMsgBitLen = 0;
  bool FForceAsSingleFrame = false;

  // The definition: written by the one thread that moved FResolveState to DefinitionBusy, published by
  // DefinitionResolved. (A state word rather than a mutex: every message read is resolved once, nearly always
  // by a single thread, and an uncontended mutex cost more than the rest of the lookup.)
  enum : uint8_t { DefinitionUnknown, DefinitionBusy, DefinitionResolved };
  mutable std::atomic<uint8_t> FResolveState{DefinitionUnknown};
  mutable TN2kDefinitionSlot FDefinition;
  // Waits while another thread holds the definition, takes it (DefinitionBusy) and returns the state it had;
  // GiveDefinition hands it back in the state given.
  uint8_t TakeDefinition() const;
  void GiveDefinition(uint8_t State) const { FResolveState.store(State, std::memory_order_release); }
};

// A received gateway body as a message, or null when the body is too short for its layout (an empty body, a
// 0x93 body under 13 bytes, a 0x94 body under 8) or holds more data than a log line can give back (a 0x94 body
// with over 244 data bytes); such a body is counted in RejectedGatewayBodies.
TN2kMessagePtr CreateReceivedN2kMessage(std::string_view ASource, TSourceTimeOffset& SourceTimeOffset, TDateTime ATimeStamp,
                                        std::span<const uint8_t> AData, int32_t ADataLen);
// Gateway bodies refused so far because they were too short for their own layout (NMEA 2000 and gateway
// command bodies alike).
uint64_t RejectedGatewayBodies();
void CountRejectedGatewayBody();

// The log-line creators: "N2kMsg" (a CAN id of eight hexadecimal digits and the data bytes as hexadecimal
// pairs) and "N2k" (the payload GetRawString writes after the prefix, from "Pri" on). Null for text that is
// not theirs.
// A header this program writes (in a log line, or in a gateway frame it passes on): any priority byte except
// one with the raw CAN flag (0x20) together with the transport-protocol (0x40) or single-frame (0x80) flag; a
// PGN of the bus (18 bits) or one of the program's own, or for a raw CAN frame the low three bytes of its
// identifier.
bool IsWrittenN2kHeader(int64_t PriorityByte, int64_t PGN);

IRawMessagePtr ParseN2kMsgLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData);
IRawMessagePtr ParseN2kLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData);
// A built message ("N2k out" layout of N2kMsgCommandByte) with the data of HexText from character Start on
// (pairs that do not read give 0), the time stamp and the source text given.
TN2kMessagePtr BuildN2kMessageFromHex(const std::string& Source, uint32_t PGN, int32_t Priority, size_t Start,
                                      const std::string& HexText, int32_t Dest, int32_t Src, TDateTime TimeStamp);

// Builds an ISO request (PGN 59904, priority 6) for PGN and hands it to SendN2kMessage.
void SendISORequest(uint8_t ASource, uint8_t ADest, uint32_t PGN);

// Registers the "N2kMsg" and "N2k" log-line creators and the NMEA 2000 find-rule creators. Called once while
// the program starts, after the registries exist; later calls do nothing.
void InitN2kMessages();

// A list of PGNs (a device's transmitted or received PGNs).
class TPGNList {
 public:
  // Refuse values already in the list.
  bool Unique = false;

  // The new value's index; -1 (nothing added) for a value already there when Unique is set.
  int32_t Add(uint32_t Value);
  int32_t IndexOf(uint32_t Value) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  uint32_t operator[](int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Clear() { FItems.clear(); }
  std::vector<uint32_t>::const_iterator begin() const { return FItems.begin(); }
  std::vector<uint32_t>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<uint32_t> FItems;
};

}  // namespace tidewell
