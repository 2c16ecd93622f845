#pragma once

// Gateway command and response frames (an Actisense NGT-1 gateway): 0xA1 commands from the program and 0xA0
// responses and reports from the gateway, held behind the message interface so that the consoles can list them
// and the information window can show them as a page.
//
// Body, after the framing is removed: command byte, length L (the bytes that follow, the command code
// included), command code, L - 1 data bytes. A 0xA0 body starts its data with an 11-byte prefix (data index,
// two unknown bytes, the gateway's 24-bit serial number, padding); the command's own part follows at data
// byte 11. A 0xA1 body has its command part from data byte 0.
//
// The unit also keeps the gateway's index-to-PGN table: a shown "supported PGN list" response fills it, and
// the receive and transmit list responses refer to it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "messages/raw_message.h"

namespace tidewell {

class TActisenseMessage : public TRawMessage {
 public:
  // The first ADataLen bytes of AData (never more than it holds). Fields of a body too short for them read as
  // far as the body goes; CreateActisenseMessage refuses such bodies. The checksum byte is not used.
  TActisenseMessage(std::string ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData, int32_t ADataLen,
                    uint8_t crc = 0);

  uint8_t Protocol() const { return FProtocol; }
  int32_t RawDataStart() const { return 2; }
  // L, the length byte.
  int32_t RawDataLen() const { return FRawDataLen; }
  // The data bytes the body holds: L - 1 at most.
  int32_t DataLen() const { return FDataLen; }
  uint8_t Cmd() const { return FCmd; }
  int32_t HeaderLength() const { return 3; }

  // "Actisense NGT-1 data", "Actisense NGT-1 command" or "??".
  std::string GetTitle() const override;
  void WriteHtmlHead(std::string* Stream) const override;
  std::string GetMsgType() const override;
  std::string GetMsgID() const override;
  std::string GetSender() const override;
  std::string GetDestination() const override;
  std::string GetPriority() const override;
  // "$" and the command code in two upper-case hexadecimal digits.
  std::string GetMessage() const override;
  std::string GetDescription() const override;
  // The command code and the data in upper-case hexadecimal.
  std::string GetData() const override;
  // GetData without a log prefix.
  std::string GetRawString() const override;

  // The command's name as the page shows it ("Data type:" or "Command:").
  std::string GetCommandName() const;

 private:
  bool IsResponse() const { return FProtocol == 0xA0; }
  // The data bytes (from body byte 3).
  std::span<const uint8_t> DataBytes() const;
  // Data byte k, or Default when the body does not hold it.
  uint8_t DataByte(size_t k, uint8_t Default = 0) const;
  // The enable flag of commands 70 and 71 and the direction flag of command 76.
  uint8_t FlagByte() const;
  // The PGN of commands 70 and 71 (all ones when the body does not hold it).
  uint32_t CommandPGN() const;
  void WriteHtmlCommandData(std::string* Stream) const;
  void WriteResponseRows(std::string& Rows) const;
  void WriteSupportedPGNList(std::string& Rows, size_t p) const;
  void WriteReceiveList(std::string& Rows, size_t p) const;
  void WriteTransmitList(std::string& Rows, size_t p) const;

  uint8_t FProtocol = 0;
  int32_t FRawDataLen = 0;
  int32_t FDataLen = 0;
  uint8_t FCmd = 0;
};

// A gateway command or response body as a message, or null when the body is no such frame (fewer than three
// bytes, a length byte of 0, or a length byte that claims more bytes than the body holds); such a body is
// counted in RejectedGatewayBodies.
std::shared_ptr<TActisenseMessage> CreateActisenseMessage(std::string ASource, TDateTime ATimeStamp,
                                                          std::span<const uint8_t> AData, int32_t ADataLen);

// The gateway's index-to-PGN table (500 unknown entries at first). Safe from any thread.
// Grows the table to Size entries (new entries unknown); never shrinks it.
void EnsurePGNIndexTable(int32_t Size);
// The PGN at that index; -1 for an unknown entry or an index beyond the table.
int32_t GetIndexedPGN(int32_t Index);
// Stores Value at Index (the table grows to Index + 10 entries first).
void SetIndexedPGN(int32_t Index, uint32_t Value);
// The entries, for tests and the information window.
int32_t PGNIndexTableSize();

}  // namespace tidewell
