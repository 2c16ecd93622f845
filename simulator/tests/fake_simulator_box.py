#!/usr/bin/python3
"""A stand-in for the simulator box at the far end of a serial line (one side of a socat pty pair).

    fake_simulator_box.py <port> <log> [--type 24] [--sno 123] [--batch 45] [--fw 1.6.2] [--fw-file PATH]
                          [--teensy-sno 1234567] [--garbage]

Reads the JSON commands the program sends (objects back to back, no separator needed) and answers as the box
does: "GetInfo" with its identity, "SetMsgRefTime" with "SetMsgRefTimeOK" carrying the time back; other commands
get no answer. Every command received is appended to the log file as it came, one per line. With --fw-file the
firmware version is read from that file at each "GetInfo" (a firmware upload may change it); --garbage puts a
reply that is no JSON object before each answer, which the program must skip. Prints "ready" once the
port is open.
"""

import argparse
import json
import sys

import serial


def objects(buffer):
    """Complete top-level JSON objects at the start of buffer, and the rest."""
    found, depth, start, in_string, escape = [], 0, None, False, False
    for i, c in enumerate(buffer):
        if in_string:
            if escape:
                escape = False
            elif c == '\\':
                escape = True
            elif c == '"':
                in_string = False
            continue
        if c == '"' and depth > 0:
            in_string = True
        elif c == '{':
            if depth == 0:
                start = i
            depth += 1
        elif c == '}' and depth > 0:
            depth -= 1
            if depth == 0:
                found.append(buffer[start:i + 1])
                start = None
    rest = buffer[start:] if start is not None else ''
    return found, rest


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
    pending = ''
    with open(args.log, 'a', encoding='utf-8') as log:
        while True:
            data = port.read(512)
            if not data:
                continue
            pending += data.decode('utf-8', 'replace')
            found, pending = objects(pending)
            for text in found:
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
