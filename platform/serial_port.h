#pragma once

// A serial line opened by its device path (/dev/ttyUSB0, /dev/pts/3, /dev/serial/by-id/...): raw 8N1 at a
// given baud rate, non-blocking, opened by one program at a time.
//
// Exclusive use is what the rest of the program expects from a port: a second open must fail. TIOCEXCL
// refuses other openers of the terminal, but not root, so an exclusive flock on the device backs it up.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tidewell {

enum class TSerialOpenResult {
  Ok,
  // The device could not be opened (missing, no permission, in use).
  OpenFailed,
  // The device opened but refused the line settings (not a terminal, baud rate not supported).
  SettingsFailed,
};

class TSerialPort {
 public:
  TSerialPort() = default;
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Opens the device raw (no echo, no line editing, no CR/LF translation, no flow control), 8 data bits, no
  // parity, one stop bit, at BaudRate, and empties both directions. An open port is closed first. On failure
  // the port stays closed and Error holds the system's text.
  TSerialOpenResult Open(const std::string& Path, int32_t BaudRate, std::string& Error);
  void Close();
  bool IsOpen() const { return FFd >= 0; }
  // For poll: readable, writable, hung up.
  int Fd() const { return FFd; }

  // Reads what is there without waiting: the number of bytes read, 0 when nothing is waiting, -1 when the
  // line failed or was hung up (Error says how).
  ssize_t Read(std::span<uint8_t> Buffer, std::string& Error);
  // Writes what the line takes without waiting: the number of bytes written (0 when the line is full), -1
  // when the line failed (Error says how).
  ssize_t Write(std::span<const uint8_t> Bytes, std::string& Error);

  // Whether another program could open the device exclusively right now: it opens and takes the exclusive
  // lock, then lets both go at once. The line settings are left alone.
  static bool CanOpenExclusive(const std::string& Path);

  // Whether the rate is one of BaudRateTexts.
  static bool IsSupportedBaudRate(int32_t BaudRate);
  // The standard rates the port sets a line to, slowest first, written as decimal numbers: "1200", "2400",
  // "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800". The options take their rates from
  // this table, so that a rate they take is one the port runs at.
  static std::span<const std::string_view> BaudRateTexts();

 private:
  int FFd = -1;
};

}  // namespace tidewell
