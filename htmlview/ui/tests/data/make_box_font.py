#!/usr/bin/python3
"""Writes the box test font: every glyph a 1 em square with an advance of 1 em, ascent 0.8 em, descent 0.2 em,
no line gap, the same values in hhea, OS/2 typo and win metrics. Both engines then measure text the same way,
so a comparison of line breaking is not disturbed by hinting or rounding.

With "bold" it writes the bold face of the family, with the same metrics, so that neither engine makes a bold
face of its own (a synthesized bold is wider in one of them).

Usage: make_box_font.py OUTPUT.ttf [bold]
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000
FAMILY = "TwBox"

def square():
    pen = TTGlyphPen(None)
    pen.moveTo((0, -200))
    pen.lineTo((0, 800))
    pen.lineTo((UPM, 800))
    pen.lineTo((UPM, -200))
    pen.closePath()
    return pen.glyph()

def main(path, bold):
    # No glyph for the soft hyphen: it stays invisible unless a line breaks there (then a hyphen is drawn). The
    # circles are the bit flags of the message pages.
    chars = (list(range(0x20, 0x7F)) + [c for c in range(0xA0, 0x100) if c != 0xAD] +
             [0x2010, 0x2011, 0x2013, 0x2014, 0x26AA, 0x26AB])
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder([".notdef", "box"])
    fb.setupCharacterMap({c: "box" for c in chars})
    fb.setupGlyf({".notdef": square(), "box": square()})
    fb.setupHorizontalMetrics({".notdef": (UPM, 0), "box": (UPM, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Bold" if bold else "Regular"})
    fb.setupOS2(version=4, sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
                fsSelection=(0x20 if bold else 0x40) | 0x80, usWeightClass=700 if bold else 400, achVendID="TWLL")
    fb.setupPost()
    if bold:
        fb.font["head"].macStyle = 1
    fb.save(path)

if __name__ == "__main__":
    main(sys.argv[1], len(sys.argv) > 2 and sys.argv[2] == "bold")
