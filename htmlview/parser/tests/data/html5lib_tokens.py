# Prints html5lib's token stream of each file named on the command line, normalised for comparison with the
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


for path in sys.argv[1:]:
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
