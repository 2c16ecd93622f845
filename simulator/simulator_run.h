#pragma once

// Run: the switch between editing and simulating. Opening the two serial ports, publishing the running state,
// the gateway set-up, address claiming and unpausing the sender; stopping closes both ports. The window shows
// what this reports through the hooks (message boxes, port status rows) and keeps the check box in step with
// the state ActionRunExecute returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>


namespace tidewell {

class TComSendThread;
class TOptionSet;

// One line of a port error box: which port ("NMEA 0183", "NMEA 2000"), its name and the system's reason.
std::string PortFailureText(const std::string& Kind, const std::string& Port, const std::string& Error);

struct TRunHooks {
  // A message box (caption, text).
  std::function<void(const std::string& Caption, const std::string& Text)> MessageBox;
  // A port status row: the NMEA 0183 row when Nmea0183, else the NMEA 2000 row.
  std::function<void(bool Nmea0183, bool Open, const std::string& Error)> ShowPortStatus;
  // What the UDP listener does for the protocol of a status row (UdpStatusText), told when it changes.
  std::function<void(bool Nmea0183, const std::string& Text)> ShowUdpStatus;
  std::function<void(bool Paused)> SetSendPaused;
  std::function<void()> StartAddressClaim;
  // Run started (true) or stopped (false): the window's own steps (send timer, watches, binary banks).
  std::function<void(bool Running)> RunChanged;
  // Run cannot go on, nothing being open any more (the options turned off the UDP listener it ran on): Run
  // stops and the box (caption, text) says why. The window unticks its Run switch, which stops Run.
  std::function<void(const std::string& Caption, const std::string& Text)> StopRun;
  // The simulator box: Run started on the open NMEA 2000 port (its schedule restarts; a present box gets the
  // time reference and the CAN settings), and the NMEA 2000 port's name changed (no box is known there).
  std::function<void()> BoxRunStart;
  std::function<void()> BoxPortChanged;
  // The options window's port list: read again at Run start, and whether a port belongs to a simulator box.
  std::function<void()> EnumCommPorts;
  std::function<bool(const std::string& Port)> IsSimulatorPort;
};

class TSimulatorRun {
 public:
  TSimulatorRun(const TOptionSet& Options, TRunHooks Hooks) : FOptions(Options), FHooks(std::move(Hooks)) {}

  // Starts (Checked) or stops Run. Returns the state the Run switch must show: false when starting failed, so a
  // Run whose ports failed never stays checked while nothing runs.
  bool ActionRunExecute(bool Checked);
  bool Running() const { return FRunning; }

  // Hands the option port names and baud rates to the port threads; NMEA0183SendThread follows the names.
  void ApplyPortSettings();
  // At creation: both port threads take the options' names and baud rates without opening; nothing is reported
  // (errors show when Run opens the ports). The status rows then name the ports.
  void SetPortSettingsQuietly();
  // Opens (true) or releases the ports. Opening succeeds when a serial port or the UDP listener opens (a user
  // without serial equipment listens on UDP alone), and when the options choose no port at all (a first start:
  // nothing failed, the vessel runs without output); when nothing opens of what was chosen, one box names each
  // part that failed and why. Serial ports chosen that all fail while the listener opens are told in the same box
  // ("... Run goes on listening on UDP port N."). A listener the options ask for that does not start beside an
  // open port is told in a box of its own ("UDP listen port N: <reason>"): Run goes on without it. Releasing
  // closes the serial ports; the listener follows ApplyHandlerSwitches.
  bool OpenPorts(bool Open);
  // The options were applied (at the first show and after the options window's OK): the handler switches
  // follow them. While running, a listener the options ask for that cannot start is told as at Run start
  // (once for each reason); a Run left with nothing open (the listener it ran on turned off or failing) is
  // stopped through StopRun with a box that names each part and why (a Run with no port chosen at all runs on).
  void OptionsApplied();
  // The handler sets' switches for the running state: the NMEA 2000 port's entries on; the UDP entries as the
  // "NetworkPorts" option says, the UDP set (its listener) on only while running with an entry on. The listener
  // takes the option's port, and what it receives carries that port in its source text ("UDP in (25000)").
  void ApplyHandlerSwitches(bool Running) const;
  // Run start on a box's NMEA 0183 output port: the box is told the port's baud rate.
  void SendBoxPortSettings() const;
  // Queues the gateway set-up command (0xA1 with 0x11, 0x02, 0x00) when the NMEA 2000 port is open.
  static void SendGatewaySetup();

  // "<port>, <baud>, 8, N, 1" or "Null COM port selected (no data output)."
  std::string PortInfo(bool Nmea0183) const;
  // "Msg buffer: %d, tx/rx: %4.0f/%4.0f B/s, %3.0f/%3.0f msg/s" of a port thread.
  static std::string CommStatusText(const TComSendThread& Thread);
  // What a port's status row says while running: open or not, and what is wrong ("" when nothing): the
  // thread's error after a hang-up or a failed read or write (until it reopens the port), or a queue that is
  // full because the far end does not read.
  static void PortHealth(const TComSendThread& Thread, bool& Open, std::string& Error);
  // Shows on each port's status row a change of its health since the row was last written (called once a
  // second while running): a line that failed says so, and says so no more once it is open again. The UDP
  // listener's part of the rows follows too.
  void ReportPortHealth();
  // What the status row of a protocol says of the UDP listener: "UDP port N: listening for NMEA 0183" (or
  // NMEA 2000) while Run listens for that protocol, the reason ("UDP listen port N: ...") while it should and
  // cannot, "UDP port N: listening stopped" once it stopped after listening for it; "" before it ever did.
  std::string UdpStatusText(bool Nmea0183) const;
  // Tells each row its UDP text when it changed (Run started or stopped, the options applied, the listener
  // failed).
  void ShowUdpStatus();

 private:
  struct TShownStatus {
    bool Known = false;
    bool Open = false;
    std::string Error;
  };
  void ShowPortStatus(bool Nmea0183, bool Open, const std::string& Error);
  // Starts the UDP listener when the options listen on UDP; false with the reason in Error otherwise.
  bool StartUdpListener(std::string& Error) const;
  // Whether the listener listens; when not, why ("UDP: listening is off in the options", or its port and the
  // system's reason).
  bool Listening(std::string& Error) const;
  bool ListenWanted() const;
  // Neither port is chosen in the options.
  bool NoPortChosen() const;
  // A listener failure beside an open port, told once for each reason until the listener listens again.
  void TellListenerFailure(bool Listening, const std::string& Error);
  // Each part that did not open, one per line: the serial ports with their errors, then the listener's reason
  // (no line when UdpError is empty).
  std::string NothingOpenText(const std::string& Error0183, const std::string& ErrorN2k,
                              const std::string& UdpError) const;

  const TOptionSet& FOptions;
  TRunHooks FHooks;
  std::atomic<bool> FRunning{false};
  // What each status row shows now: [0] the NMEA 2000 row, [1] the NMEA 0183 row.
  TShownStatus FShown[2];
  // The listener failure last told while running ("" when none).
  std::string FToldListenerFailure;
  // Per protocol ([0] NMEA 2000, [1] NMEA 0183): the UDP port last listened on for it (0: never) and the UDP
  // text its row shows.
  uint16_t FUdpListenedPort[2] = {0, 0};
  std::string FUdpShown[2];
};

}  // namespace tidewell
