"""Independent judge for the JSON reader and writer tests.

Documents travel on stdin as "<byte count>\n<bytes>" records. Each value is described by the same trace the
C++ side builds: {K<hex name>:<value>,...} [<value>,...] S<hex UTF-8> I<decimal> F<16 hex digits of the
IEEE bits> true false null; a rejected document is "ERR".

  json_peer.py load          one trace line per document on stdin
  json_peer.py gen SEED N    N random documents from json.dumps, each record followed by its trace line
"""
import json
import random
import struct
import sys


def refuse_constant(name):
    raise ValueError("no JSON token: " + name)


def trace(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "null"
    if isinstance(v, int):
        return "I%d" % v
    if isinstance(v, float):
        return "F%016X" % struct.unpack("<Q", struct.pack("<d", v))[0]
    if isinstance(v, str):
        return "S" + v.encode("utf-8").hex().upper()
    if isinstance(v, list):
        return "[" + ",".join(trace(x) for x in v) + "]"
    return "{" + ",".join("K" + k.encode("utf-8").hex().upper() + ":" + trace(x) for k, x in v.items()) + "}"


def records(data):
    pos = 0
    while pos < len(data):
        nl = data.index(b"\n", pos)
        n = int(data[pos:nl])
        yield data[nl + 1:nl + 1 + n]
        pos = nl + 1 + n


def load():
    out = []
    for doc in records(sys.stdin.buffer.read()):
        try:
            out.append(trace(json.loads(doc.decode("utf-8"), parse_constant=refuse_constant)))
        except (ValueError, UnicodeDecodeError):
            out.append("ERR")
    sys.stdout.write("\n".join(out) + "\n")


CHARS = ["a", "Z", "0", " ", "\"", "\\", "/", "\x00", "\x01", "\x1f", "\t", "\n", "\r", "\x7f", "\u00e9",
         "\u00fc", "\u20ac", "\u4e2d", "\uffff", "\U0001F600", "\U0010FFFF"]
EDGES = [0, 1, -1, 2**31 - 1, -2**31, 2**31, 2**53 + 1, 2**63 - 1, -2**63]


def rand_string(rng):
    return "".join(rng.choice(CHARS) for _ in range(rng.randint(0, 8)))


def rand_float(rng):
    pick = rng.randint(0, 4)
    if pick == 0:
        return rng.uniform(-1e6, 1e6)
    if pick == 1:
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(63)))[0] * rng.choice([1, -1])
    if pick == 2:
        return rng.choice([0.1, 0.1 + 0.2, 1e20, 1.5e-10, 5e-324, 1.7976931348623157e308, -0.0, 100.0])
    return rng.random()


def rand_value(rng, depth):
    pick = rng.randint(0, 9 if depth < 4 else 6)
    if pick == 0:
        return rng.choice([True, False, None])
    if pick == 1:
        return rng.choice(EDGES)
    if pick == 2:
        return rng.randint(-10**6, 10**6)
    if pick in (3, 4):
        f = rand_float(rng)
        return f if f == f and abs(f) != float("inf") else 0.5
    if pick in (5, 6):
        return rand_string(rng)
    if pick in (7, 8):
        return [rand_value(rng, depth + 1) for _ in range(rng.randint(0, 5))]
    return {rand_string(rng): rand_value(rng, depth + 1) for _ in range(rng.randint(0, 5))}


def gen(seed, n):
    rng = random.Random(seed)
    out = sys.stdout.buffer
    for i in range(n):
        top = rand_value(rng, 0)
        while not isinstance(top, (list, dict)):
            top = rand_value(rng, 0)
        text = json.dumps(top, ensure_ascii=(i % 2 == 0), indent=(2 if i % 4 >= 2 else None))
        data = text.encode("utf-8")
        out.write(b"%d\n" % len(data) + data + b"\n" + trace(top).encode("ascii") + b"\n")


if __name__ == "__main__":
    if sys.argv[1] == "load":
        load()
    else:
        gen(int(sys.argv[2]), int(sys.argv[3]))
