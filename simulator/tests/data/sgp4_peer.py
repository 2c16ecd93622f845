# Propagates every element set of the verification file with the python3-sgp4 library (WGS-72, "a" mode)
# over the span its line 2 lists, for the comparison in sgp4_peer_test.
#   SET <catnr> <irez> <line1> | <line2>
#   P <tsince> <x> <y> <z>      (km)
#   E <tsince> <error code>
import sys
from sgp4.earth_gravity import wgs72
from sgp4.io import twoline2rv
from sgp4.propagation import sgp4

import os
import sgp4 as _pkg
path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(_pkg.__file__), "SGP4-VER.TLE")
if not os.path.exists(path):
    print("NOFILE")
    sys.exit(0)
lines = [l.rstrip("\n") for l in open(path) if not l.startswith("#") and l.strip()]
i = 0
while i + 1 < len(lines):
    l1, l2 = lines[i], lines[i + 1]
    i += 2
    if not (l1.startswith("1 ") and l2.startswith("2 ")):
        continue
    span = l2[69:].split()
    start, stop, step = (float(v) for v in span[:3])
    try:
        sat = twoline2rv(l1[:69], l2[:69], wgs72, "a")
    except Exception as exc:
        print("SET %s -1 %s | %s" % (l1[2:7], l1[:69], l2[:69]))
        print("E 0 init")
        continue
    print("SET %s %d %s | %s" % (l1[2:7], sat.irez, l1[:69], l2[:69]))
    t = start
    while (step > 0 and t <= stop + 1e-9) or (step < 0 and t >= stop - 1e-9):
        try:
            r, v = sgp4(sat, t)
        except Exception:
            r = None
        if sat.error != 0 or not r or r[0] is None:
            print("E %.8f %d" % (t, sat.error))
            break
        print("P %.8f %.8f %.8f %.8f" % (t, r[0], r[1], r[2]))
        t += step
