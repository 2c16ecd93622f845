#!/usr/bin/env python3
"""Writes, for each XML file given, FILE.outline: the element/attribute/text structure that Python's expat
parser sees, or the line ERROR when expat rejects the document.

Outline format (shared with the C++ side of the differential test):
  <name a=[v] b=[w]>children</>   an element with its attributes in document order
  T[text]                         adjacent character data and CDATA sections merged; white space only: dropped
  C[text]                         a comment
  P[target|data]                  a processing instruction (the XML declaration is not one)
Bytes below 0x20 and the backslash are written as \\xHH; everything else as UTF-8.
"""
import sys
import xml.parsers.expat


def esc(s):
    return b"".join(b"\\x%02X" % b if (b < 0x20 or b == 0x5C) else bytes([b]) for b in s.encode("utf-8"))


def outline(data):
    parts = []
    text = []

    def flush():
        if text:
            t = "".join(text)
            text.clear()
            if t.strip(" \t\r\n") != "":
                parts.append(b"T[" + esc(t) + b"]")

    def start(name, attrs):
        flush()
        s = b"<" + esc(name)
        for i in range(0, len(attrs), 2):
            s += b" " + esc(attrs[i]) + b"=[" + esc(attrs[i + 1]) + b"]"
        parts.append(s + b">")

    def end(name):
        flush()
        parts.append(b"</>")

    def comment(t):
        flush()
        parts.append(b"C[" + esc(t) + b"]")

    def pi(target, d):
        flush()
        parts.append(b"P[" + esc(target) + b"|" + esc(d) + b"]")

    p = xml.parsers.expat.ParserCreate()
    p.ordered_attributes = True
    p.StartElementHandler = start
    p.EndElementHandler = end
    p.CharacterDataHandler = lambda t: text.append(t)
    p.CommentHandler = comment
    p.ProcessingInstructionHandler = pi
    try:
        p.Parse(data, True)
    except xml.parsers.expat.ExpatError:
        return b"ERROR"
    flush()
    return b"".join(parts)


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        result = outline(f.read())
    with open(path + ".outline", "wb") as f:
        f.write(result)
