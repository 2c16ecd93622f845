"""Independent judge for the object persistence tests.

  persistence_peer.py trace FILE...           for each file: "== FILE", "ORDER OK" or "ORDER BAD <paths>",
                                              then one "<path>\t<value>" line per leaf, in member order
  persistence_peer.py rewrite SEED IN OUT     IN reloaded and written to OUT with the members of every object
                                              that names its class shuffled after "$type", unknown members
                                              added, indentation and raw (not escaped) UTF-8

Leaf values: S:<hex of the UTF-8 text>, I:<decimal>, F:<repr of the float>, B:true/false, N, {} and [] for
empty objects and arrays.
"""
import json
import random
import sys


class Obj(list):
    """An object as its member pairs, in text order."""


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=Obj)


def order_faults(v, path, bad):
    if isinstance(v, Obj):
        keys = [k for k, _ in v]
        rest = keys[1:] if keys and keys[0] == "$type" else keys
        if "IsFMX" in keys:
            i = keys.index("IsFMX")
            if i == 0 or keys[i - 1] != "Size":
                bad.append(path + ".IsFMX")
            rest = [k for k in rest if k != "IsFMX"]
        if rest != sorted(rest, key=str.lower):
            bad.append(path or "$")
        for k, x in v:
            order_faults(x, path + "." + k, bad)
    elif isinstance(v, list):
        for i, x in enumerate(v):
            order_faults(x, "%s[%d]" % (path, i), bad)


def leaves(v, path, out):
    if isinstance(v, Obj):
        if not v:
            out.append(path + "\t{}")
        for k, x in v:
            leaves(x, path + "." + k, out)
    elif isinstance(v, list):
        if not v:
            out.append(path + "\t[]")
        for i, x in enumerate(v):
            leaves(x, "%s[%d]" % (path, i), out)
    elif isinstance(v, bool):
        out.append(path + "\tB:" + ("true" if v else "false"))
    elif v is None:
        out.append(path + "\tN")
    elif isinstance(v, int):
        out.append(path + "\tI:%d" % v)
    elif isinstance(v, float):
        out.append(path + "\tF:" + repr(v))
    else:
        out.append(path + "\tS:" + v.encode("utf-8").hex().upper())


def rewrite(v, rnd):
    if isinstance(v, Obj):
        members = [(k, rewrite(x, rnd)) for k, x in v]
        if members and members[0][0] == "$type":
            head, rest = members[:1], members[1:]
            rest.insert(rnd.randint(0, len(rest)), ("zzUnknown", {"deep": [1, {"a": None}, "x"]}))
            rest.insert(rnd.randint(0, len(rest)), ("AUnknown", [[], {}]))
            rnd.shuffle(rest)
            members = head + rest
        return dict(members)
    if isinstance(v, list):
        return [rewrite(x, rnd) for x in v]
    return v


def main():
    if sys.argv[1] == "trace":
        out = []
        for path in sys.argv[2:]:
            doc = load(path)
            out.append("== " + path)
            bad = []
            order_faults(doc, "", bad)
            out.append("ORDER OK" if not bad else "ORDER BAD " + " ".join(bad))
            leaves(doc, "$", out)
        sys.stdout.write("\n".join(out) + "\n")
    elif sys.argv[1] == "rewrite":
        rnd = random.Random(int(sys.argv[2]))
        doc = rewrite(load(sys.argv[3]), rnd)
        with open(sys.argv[4], "w", encoding="utf-8") as f:
            json.dump(doc, f, indent=3, ensure_ascii=False)


main()
