#pragma once

// The simulated devices' answers to NMEA 2000 group functions (PGN 126208): requests for a PGN now or at
// another rate, and commands that change fields of a PGN or of the device. Requests and commands are matched
// against the device's identity or its sendable rows; the answer is the requested data or an acknowledgement
// carrying error codes. Runs on a receive handler's thread inside the receive-dispatch lock.

#include <cstdint>
#include <vector>

#include "messages/raw_message.h"

namespace tidewell {

class TN2kMessage;
class TN2kSimulatorDevices;

// Group function codes (byte 0 of a 126208 message).
inline constexpr uint8_t N2kGroupFunctionRequest = 0;
inline constexpr uint8_t N2kGroupFunctionCommand = 1;
inline constexpr uint8_t N2kGroupFunctionAcknowledge = 2;

// An acknowledgement being put together: one parameter error code per pair.
struct TGroupFunctionAck {
  uint8_t Source = 0;
  uint8_t Destination = 0;
  uint32_t PGN = 0;
  uint8_t PGNErrorCode = 0;
  uint8_t IntervalErrorCode = 0;
  std::vector<uint8_t> ParamErrorCodes;
};

TGroupFunctionAck StartGroupFunctionAck(uint8_t ASource, uint8_t ADest, uint8_t Count, uint8_t IntervalErrorCode,
                                        uint8_t PGNErrorCode, uint32_t PGN);
void SetGroupFunctionParamError(TGroupFunctionAck& Ack, size_t i, uint8_t Code);
// The acknowledgement as sent: priority 3; codes two to a byte, the first pair in the low half, an unpaired
// last high half 0xF.
IRawMessagePtr BuildGroupFunctionAck(const TGroupFunctionAck& Ack);
void SendGroupFunctionAck(uint8_t ASource, uint8_t ADest, uint32_t PGN, uint8_t PGNErrorCode,
                          uint8_t IntervalErrorCode, uint8_t Count, uint8_t ParamErrorCode);

// True when the interval or offset cannot be taken: 0, 0xFFFFFFFE and 0xFFFFFFFF always pass, other intervals
// only when changes are allowed and within [MinInterval, MaxInterval]; offsets 0 and 0xFFFF pass, others only
// when changes are allowed and at most MaxOffset.
bool CheckTransmissionIntervalAndOffset(uint32_t Interval, uint16_t Offset, bool IntervalChangeAllowed,
                                        uint32_t MinInterval, uint32_t MaxInterval, bool OffsetChangeAllowed,
                                        uint16_t MaxOffset);

// The dispatcher's entry: which devices react, and how.
void HandleN2kGroupFunction(TN2kSimulatorDevices& Devices, const TN2kMessage& Msg);

}  // namespace tidewell
