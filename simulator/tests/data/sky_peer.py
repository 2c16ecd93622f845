# The independent sky for sky_peer_test.
#   sky <element-set file> <lat> <lon> <Y> <M> <D> <h> <m> <s>
#       prints "<PRN> <azimuth deg> <elevation deg>" per set, the elevation raised by the refraction
#       1.02 / tan(h + 10.3 / (h + 5.11)) arc minutes above -1 degree, from skyfield's offline time scale
#   dops   reads "ox oy oz lat theta" and then "x y z" rows (km, radians) on stdin and prints
#       "HDOP VDOP TDOP PDOP GDOP" from the east-north-up geometry with numpy
import math
import re
import sys

import numpy as np

if sys.argv[1] == "sky":
    from skyfield.api import EarthSatellite, load, wgs84

    ts = load.timescale(builtin=True)
    path, lat, lon = sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    Y, M, D, h, m, s = (int(v) for v in sys.argv[5:11])
    t = ts.utc(Y, M, D, h, m, s)
    here = wgs84.latlon(lat, lon, elevation_m=0)
    lines = [l.rstrip() for l in open(path) if l.strip()]
    for i in range(0, len(lines) - 2, 3):
        sat = EarthSatellite(lines[i + 1], lines[i + 2], lines[i], ts)
        alt, az, _ = (sat - here).at(t).altaz()
        e = alt.degrees
        if e > -1:
            e += 1.02 / math.tan(math.radians(e + 10.3 / (e + 5.11))) / 60
        prn = int(re.search(r"PRN\D*(\d+)", lines[i]).group(1))
        print("%d %.9f %.9f" % (prn, az.degrees, e))
else:
    rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
    ox, oy, oz, lat, theta = rows[0]
    sl, cl, st, ct = math.sin(lat), math.cos(lat), math.sin(theta), math.cos(theta)
    rot = np.array([[-st, ct, 0.0], [-sl * ct, -sl * st, cl], [cl * ct, cl * st, sl]])
    g = []
    for x, y, z in rows[1:]:
        d = np.array([x - ox, y - oy, z - oz])
        enu = rot @ (d / np.linalg.norm(d))
        g.append([enu[0], enu[1], enu[2], -1.0])
    g = np.array(g)
    q = np.linalg.inv(g.T @ g)
    hdop = math.sqrt(q[0, 0] + q[1, 1])
    vdop = math.sqrt(q[2, 2])
    tdop = math.sqrt(q[3, 3])
    pdop = math.sqrt(q[0, 0] + q[1, 1] + q[2, 2])
    print("%.12f %.12f %.12f %.12f %.12f" % (hdop, vdop, tdop, pdop, math.hypot(pdop, tdop)))
