#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tidewell::test {

// A pseudo-terminal pair standing in for a serial line: the slave end is the "port" the code under test or
// a peer (gpsd) opens by its path, the master end is the device on the other side of the wire. The slave
// is put in raw mode (no echo, no CR/LF translation, 8 bits) and this object keeps it open, so the mode
// stays while other openers come and go. Both descriptors are non-blocking; reads and writes wait with
// poll up to a deadline, never with fixed sleeps.
class PtyPair {
 public:
  using Clock = std::chrono::steady_clock;

  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // False when the pair could not be made; Error() says why.
  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& Error() const { return error_; }

  // The slave's device path ("/dev/pts/3").
  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  int SlaveFd() const { return slave_; }

  // Writes every byte into the master end (what arrives at the port), waiting while the line is full;
  // false when the deadline passed first or the write failed.
  bool WriteMaster(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Writes into the slave end (what the port sends).
  bool WriteSlave(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Reads what the port sent until done(all bytes read so far) is true or the deadline passes; returns
  // everything read.
  std::string ReadMasterUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);
  // Reads what arrived at the port, the same way.
  std::string ReadSlaveUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);

  // Closes this object's slave descriptor (a test of a port that must see the line alone).
  void CloseSlave();
  // Closes the master end: the device on the other side of the wire goes away (the port sees a hang-up).
  void CloseMaster();

 private:
  static bool WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);
  static std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds timeout);

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string error_;
};

}  // namespace tidewell::test
