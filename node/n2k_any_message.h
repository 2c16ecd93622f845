// Messages typed as text in the NMEA 2000 commands window ("Any message"). Plain engine code: the window hands
// over its text, the caret line and its defaults, and sends what comes back.
//
// A message starts at a header line (one holding "pgn:" or "id:", which includes "canid:"); the non-empty,
// non-header lines after it are its data. "//" starts a comment. Keys count only at the start of the line or
// after ';', ',', ':' or a blank. Data pieces are hexadecimal bytes cut at ';', ',', ':' or blanks; a piece
// that is not a number, and an empty piece between two cut characters, is 0.
//
// Note: an "id:" or "canid:" value made only of decimal digits is read as a decimal number; write hexadecimal
// identifiers with "0x" or "$" (or with any letter among the digits) to be sure.

#pragma once

#include "messages/n2k_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Priority, destination, PGN and source of a 29-bit identifier written after "id:". PF (bits 16-23) of 240 or
// more is broadcast (destination 255, PGN bits 8-25); below that the destination is bits 8-15 and the PGN
// bits 16-25 shifted left by 8.
struct TAnyMessageId {
  uint8_t Priority = 0;
  uint8_t Destination = 0;
  uint8_t Source = 0;
  uint32_t PGN = 0;
};
TAnyMessageId SplitAnyMessageId(uint32_t Id);

struct TAnyMessageDefaults {
  int Source = 100;
  int Destination = 22;
  int Priority = 6;
  bool SendAsTP = false;
};

// One message read from the text.
struct TAnyMessage {
  bool RawCAN = false;  // "canid:": CANId holds the identifier
  uint32_t CANId = 0;
  int Source = 0;
  int Destination = 0;
  int Priority = 0;
  uint32_t PGN = 0;
  bool SingleFrame = false;  // "frame:1"
  std::vector<uint8_t> Data;
};

// A text line without its comment, trimmed and in lower case.
std::string AnyMessageCleanLine(std::string_view Line);
// The line holds "pgn:" or "id:" (so also "canid:") anywhere.
bool IsAnyMessageHeaderLine(std::string_view CleanLine);
// The value of key Key ("pgn:", ...) in CleanLine when it counts there; removes key and value from the line.
std::optional<std::string> TakeAnyMessageKey(std::string& CleanLine, std::string_view Key);
// Data pieces of a line, in order.
void AppendAnyMessageData(std::string_view CleanLine, std::vector<uint8_t>& Data);

// The message whose header is Header (a cleaned header line) with its data lines; nothing when the header
// gives no message.
std::optional<TAnyMessage> ParseAnyMessage(std::string_view Header, const std::vector<std::string>& DataLines,
                                           const TAnyMessageDefaults& Defaults);

// Splits text into lines ('\n', a trailing '\r' dropped).
std::vector<std::string> SplitAnyMessageLines(std::string_view Text);
// The line of the header of the block at CaretLine: from it upwards through non-empty lines to a header line;
// -1 when an empty line or the top comes first.
int FindAnyMessageHeaderLine(const std::vector<std::string>& Lines, int CaretLine);
// The first and last line of the message at CaretLine (its header line through the following non-empty lines);
// nothing when there is none. The window shows these lines red.
std::optional<std::pair<int, int>> AnyMessageBlockLines(const std::vector<std::string>& Lines, int CaretLine);
// Every message of the block at CaretLine, in order, up to an empty line or the end of the text; a header that
// gives no message ends the block.
std::vector<TAnyMessage> ParseAnyMessageBlock(const std::vector<std::string>& Lines, int CaretLine,
                                              const TAnyMessageDefaults& Defaults);

// The message to send ("N2k out", room for 300 bytes), built and ended.
TN2kMessagePtr BuildAnyMessage(const TAnyMessage& Msg, bool SendAsTP);

// "Send as single frame" on a header line as typed (comment and case kept): the line's "frame:" value is "1".
bool AnyMessageLineSingleFrame(std::string_view Line);
// The line with "frame:" set to "1" (Single) or "0": an existing value is replaced, the blanks after the key
// kept; a line without the key gets "frame:1, " or "frame:0, " at its start (after its indentation).
std::string SetAnyMessageLineSingleFrame(std::string_view Line, bool Single);

// The timer interval for a period in milliseconds: whole milliseconds, at least 50. 0 means send once.
int AnyMessageTimerInterval(double PeriodMs);

}  // namespace tidewell
