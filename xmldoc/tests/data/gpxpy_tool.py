#!/usr/bin/env python3
"""Writes and reads GPX files with gpxpy, an independent GPX library, for the track-file tests.

  gpxpy_tool.py write FILE   a track of five points (and a route and a waypoint) as GPX 1.1
  gpxpy_tool.py dump FILE    one line per track point: lat lon ele time, floats as repr, time to the second
"""
import datetime
import sys

import gpxpy
import gpxpy.gpx


def write(path):
    gpx = gpxpy.gpx.GPX()
    gpx.name = "Harbour run & <test>"
    gpx.waypoints.append(gpxpy.gpx.GPXWaypoint(59.0, 10.0, name="Start buoy"))
    trk = gpxpy.gpx.GPXTrack(name="Track \u00e9\u00f8")
    gpx.tracks.append(trk)
    seg = gpxpy.gpx.GPXTrackSegment()
    trk.segments.append(seg)
    t0 = datetime.datetime(2024, 5, 1, 12, 0, 0, tzinfo=datetime.timezone.utc)
    for i in range(5):
        seg.points.append(gpxpy.gpx.GPXTrackPoint(59.1 + i * 0.001, 10.2 - i * 0.002, elevation=i * 1.5,
                                                  time=t0 + datetime.timedelta(seconds=10 * i)))
    with open(path, "w", encoding="utf-8") as f:
        f.write(gpx.to_xml(version="1.1"))


def dump(path):
    with open(path, encoding="utf-8") as f:
        gpx = gpxpy.parse(f)
    for trk in gpx.tracks:
        for seg in trk.segments:
            for p in seg.points:
                print(repr(p.latitude), repr(p.longitude), repr(p.elevation), p.time.strftime("%Y-%m-%dT%H:%M:%S"))


if __name__ == "__main__":
    {"write": write, "dump": dump}[sys.argv[1]](sys.argv[2])
