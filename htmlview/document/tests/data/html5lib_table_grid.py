"""Prints, for each HTML file named on the command line (UTF-8), the text of the body outside tables and the
grid of cell texts of every table in document order, as html5lib builds them; one block per file, ended by
a line of five equals signs. A nested table shows as "[table]" in its cell's text."""
import re
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def tag(e):
    return e.tag.replace(NS, "") if isinstance(e.tag, str) else ""


def text_of(e):
    parts = [e.text or ""]
    for c in e:
        if tag(c) == "table":
            parts.append(" [table] ")
        elif tag(c) in ("script", "style"):
            pass
        else:
            parts.append(" " + text_of(c) + " ")
        parts.append(c.tail or "")
    return re.sub(r"\s+", " ", "".join(parts)).strip()


def rows_of(table):
    for c in table:
        if tag(c) == "tr":
            yield c
        elif tag(c) in ("thead", "tbody", "tfoot"):
            for r in c:
                if tag(r) == "tr":
                    yield r


def tables(e, out):
    for c in e:
        if tag(c) == "table":
            out.append(c)
            for r in rows_of(c):
                for cell in r:
                    if tag(cell) in ("td", "th"):
                        tables(cell, out)
        else:
            tables(c, out)


for name in sys.argv[1:]:
    with open(name, encoding="utf-8") as f:
        doc = html5lib.parse(f.read())
    body = doc.find(NS + "body")
    print("body: " + text_of(body))
    found = []
    tables(body, found)
    for t in found:
        print("table")
        for r in rows_of(t):
            print("|".join(text_of(c) for c in r if tag(c) in ("td", "th")))
    print("=====")
