# Prints html5lib's token stream of each file named on the command line, or listed one a line in the file that
# follows "--list" (thousands of paths do not fit in one command line), normalised for comparison with the
# viewer's tokenizer: one line per token ("S name k=v ...", "E name", "T text"), tag and attribute names in
# lower case, adjacent text joined and white-space runs made one space; comments, DOCTYPEs and parse errors
# are left out. A line "=====" ends each file.
import re
import sys

from html5lib._tokenizer import HTMLTokenizer
from html5lib.constants import tokenTypes

WS = re.compile(r"[ \t\n\r\f]+")


def norm(s):
    return WS.sub(" ", s)


def paths(args):
    i = 0
    while i < len(args):
        if args[i] == "--list" and i + 1 < len(args):
            with open(args[i + 1], encoding="utf-8") as f:
                yield from (line.rstrip("\n") for line in f if line.strip())
            i += 2
        else:
            yield args[i]
            i += 1


for path in paths(sys.argv[1:]):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    pending = None
    for t in HTMLTokenizer(text):
        kind = t["type"]
        if kind in (tokenTypes["Characters"], tokenTypes["SpaceCharacters"]):
            pending = (pending or "") + t["data"]
            continue
        if kind in (tokenTypes["StartTag"], tokenTypes["EmptyTag"], tokenTypes["EndTag"]):
            if pending is not None:
                out.append("T " + norm(pending))
                pending = None
            if kind == tokenTypes["EndTag"]:
                out.append("E " + t["name"].lower())
            else:
                attrs = "".join(" %s=%s" % (k.lower(), norm(v)) for k, v in t["data"].items())
                out.append("S " + t["name"].lower() + attrs)
    if pending is not None:
        out.append("T " + norm(pending))
    sys.stdout.write("\n".join(out) + "\n=====\n")
