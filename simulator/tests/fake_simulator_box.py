#!/usr/bin/python3
"""A stand-in for the simulator box at the far end of a serial line (one side of a socat pty pair).

    fake_simulator_box.py <port> <log> [--type 24] [--sno 123] [--batch 45] [--fw 1.6.2] [--fw-file PATH]
                          [--teensy-sno 1234567] [--garbage]

Reads the JSON commands the program sends (objects back to back, no separator needed; the Actisense frames
of the NMEA 2000 messages on the same line are passed over) and answers as the box does: "GetInfo" with its
identity, "SetMsgRefTime" with "SetMsgRefTimeOK" carrying the time back; other commands get no answer. Every
command received is appended to the log file as it came, one per line. With --fw-file the firmware version is
read from that file at each "GetInfo" (a firmware upload may change it); --garbage puts a reply that is no
JSON object before each answer, which the program must skip. Prints "ready" once the port is open.
"""

import argparse
import json
import sys

import serial


DLE, STX, ETX = 0x10, 0x02, 0x03


class CommandReader:
    """Splits what the program sends into JSON commands.

    The line carries the NMEA 2000 messages the box puts on the bus as well: Actisense frames (DLE STX ...
    DLE ETX, a DLE in the frame doubled) of binary data, in which any byte may look like '{' or '"'. Frames
    are passed over whole; only bytes between them can start a command. State is kept across reads, since a
    read may end in the middle of a frame or a command.
    """

    def __init__(self):
        self.in_frame = False
        self.after_dle = False
        self.command = None  # bytearray while a command is being collected
        self.depth = 0
        self.in_string = False
        self.escape = False

    def feed(self, data):
        found = []
        for b in data:
            if self.in_frame:
                if self.after_dle:
                    self.after_dle = False
                    # DLE DLE is a data byte; DLE ETX ends the frame.
                    if b == ETX:
                        self.in_frame = False
                elif b == DLE:
                    self.after_dle = True
                continue
            if self.command is not None:
                self.command.append(b)
                self._track(b)
                if self.depth == 0:
                    found.append(self.command.decode('utf-8', 'replace'))
                    self.command = None
                continue
            if self.after_dle:
                self.after_dle = False
                if b == STX:
                    self.in_frame = True
                    continue
            if b == DLE:
                self.after_dle = True
            elif b == ord('{'):
                self.command = bytearray([b])
                self.depth, self.in_string, self.escape = 1, False, False
            # Anything else between messages (line ends, noise) is no command.
        return found

    def _track(self, b):
        if self.in_string:
            if self.escape:
                self.escape = False
            elif b == ord('\\'):
                self.escape = True
            elif b == ord('"'):
                self.in_string = False
        elif b == ord('"'):
            self.in_string = True
        elif b == ord('{'):
            self.depth += 1
        elif b == ord('}'):
            self.depth -= 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('port')
    ap.add_argument('log')
    ap.add_argument('--type', type=int, default=24)
    ap.add_argument('--sno', type=int, default=123)
    ap.add_argument('--batch', type=int, default=45)
    ap.add_argument('--fw', default='1.6.2')
    ap.add_argument('--fw-file')
    ap.add_argument('--teensy-sno', type=int, default=1234567)
    ap.add_argument('--garbage', action='store_true')
    args = ap.parse_args()

    port = serial.Serial(args.port, 230400, timeout=0.05)
    print('ready', flush=True)
    reader = CommandReader()
    with open(args.log, 'a', encoding='utf-8') as log:
        while True:
            data = port.read(512)
            if not data:
                continue
            for text in reader.feed(data):
                try:
                    command = json.loads(text)
                except ValueError:
                    continue
                log.write(text + '\n')
                log.flush()
                cmd = command.get('cmd')
                if cmd == 'GetInfo':
                    fw = args.fw
                    if args.fw_file:
                        try:
                            with open(args.fw_file, encoding='utf-8') as f:
                                fw = f.read().strip() or fw
                        except OSError:
                            pass
                    reply = {'cmdr': 'GetInfo',
                             'Serial': {'Type': args.type, 'Sno': args.sno, 'Batch': args.batch,
                                        'TeensySno': args.teensy_sno, 'ChipSno': 'FAKE', 'FwVersion': fw}}
                elif cmd == 'SetMsgRefTime':
                    reply = {'cmdr': 'SetMsgRefTimeOK', 'Time': command.get('Time', ''), 'TimeInc': 1}
                else:
                    continue
                if args.garbage:
                    port.write(b'{boot message, not JSON}\r\n')
                port.write((json.dumps(reply) + '\r\n').encode('utf-8'))
                port.flush()


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
