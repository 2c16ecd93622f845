#!/usr/bin/python3
"""A screen reader's view of one program, read over the accessibility bus (AT-SPI).

Started before the program, as a screen reader already running: it says on the session bus that a screen reader
is on (a program reads that as it starts, and only then speaks to the accessibility bus), registers for the events
a screen reader speaks from (focus moves, windows activated), and then says {"ok": true, "listening": true} on a
line of its own. Then it reads one command a line (JSON) on standard input and answers each with one line of JSON on
standard output; a command's "id", when it has one, comes back in its answer.

Commands:
  {"cmd": "ready", "pid": PID}                     the program of that process is on the bus: {"ok": true,
                                                   "windows": [...]}; every later command reads that program
  {"cmd": "tree", "window": NAME, "all": False, "text": False}
                                                   every showing part (with "all" also the hidden ones) of the
                                                   showing window whose name starts with NAME; with "text" the
                                                   text of its text fields
  {"cmd": "table", "window": NAME, "name": TABLE, "rows": N}
                                                   a table: its column headings, its row count, its (first N)
                                                   rows' cell texts ("rows") and their roles, descriptions,
                                                   checked and showing states ("cells"), the selected rows, the cell that has
                                                   the focus, and the part each cell is on the bus ("row_parts"
                                                   for the first cells, "cell_parts" for all)
  {"cmd": "children", "window": NAME, "name": TABLE, "first": N, "last": M}
                                                   a table's children read one by one as a reader walks its tree:
                                                   the count and the first N and last M children
  {"cmd": "do", "window": NAME, "role": ROLE, "name": PART, "action": ACTION}
                                                   runs an action of a showing part of that role and name (the
                                                   one nearest the window, the first of those)
  {"cmd": "focus", "window": NAME, "role": ROLE, "name": PART}
                                                   gives that part the keyboard focus
  {"cmd": "choose", "window": NAME, "name": COMBO, "item": ITEM, "how": "select"|"toggle"}
                                                   chooses an item of a drop-down (named, or labelled by a caption
                                                   so named) through the bus, without opening it: by its list's
                                                   selection, or by the item's own action
  {"cmd": "select_row", "window": NAME, "name": TABLE, "row": N}
  {"cmd": "keys", "keysym": KEYSYM, "count": N, "shift": False, "ctrl": False}
                                                   a key pressed and released N times on the keyboard (X keysym,
                                                   with Shift or Ctrl held when asked);
                                                   after each press it waits for the focus to move and answers
                                                   the parts that took it, with their place on the screen
  {"cmd": "activate", "window": NAME}              makes the window the active one, as a window manager does
                                                   when the user switches to it (there is none on the display):
                                                   raised and given the keyboard
  {"cmd": "menu", "item": NAME, "action": ACTION}  runs an action ("Press" by default) of an item of the menu that
                                                   has the focus (opened from the keys), or of a menu under it
  {"cmd": "menu_items"}                            the items of the menu that has the focus, with their states
  {"cmd": "act", "part": PART, "action": ACTION}   runs an action of a part named by its place on the bus
  {"cmd": "walk", "count": N, "until": {FIELD: VALUE, ...}}
                                                   Tab pressed until the focus comes back to a part it reached,
                                                   or reaches one whose fields have those values (at most N
                                                   times): the parts the focus reached before, in order (null
                                                   where a press moved it nowhere), each with its role, name,
                                                   description, states, relations and what it holds as its
                                                   value ("value": an edit's text, "number": a value control's
                                                   number, "items": a drop-down's items)
  {"cmd": "events", "wait": SECONDS, "match": {FIELD: VALUE, ...}}
                                                   the events heard since the last call; with "match", waiting up
                                                   to "wait" seconds for one whose fields have those values (a
                                                   "type" matches by its start); each event says the "part" it
                                                   came from
A window is found by the start of its name ("exact": true for the whole name); "hidden": true lets "do" find an
item of a closed menu.

The parts are read straight from the bus, many calls in flight at once: one call at a time, as the AT-SPI library
makes them, a window of a few hundred parts takes seconds to read.
"""

import ctypes
import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
SHOWING = int(Atspi.StateType.SHOWING)
SHOWING_NICK = Atspi.StateType.SHOWING.value_nick
FOCUSED = int(Atspi.StateType.FOCUSED)
CONTEXT = GLib.MainContext.default()

EVENTS = []
PID = None
APP = None  # the program's name on the accessibility bus
BUS = None


def safe(f, default=None):
    try:
        return f()
    except Exception:  # a part gone meanwhile, an interface it lacks
        return default


def pump(seconds=0.0):
    end = time.monotonic() + seconds
    while True:
        while CONTEXT.iteration(False):
            pass
        if time.monotonic() >= end:
            break
        time.sleep(0.01)


def calls(batch):
    """Makes every call of the batch at once: [(path, interface, method, args-variant or None)] -> the answers in
    order (each a tuple, or None when the call failed)."""
    answers = [None] * len(batch)
    left = [len(batch)]

    def done(source, result, index):
        try:
            answers[index] = source.call_finish(result).unpack()
        except GLib.Error:
            answers[index] = None
        left[0] -= 1

    for index, (path, interface, method, args) in enumerate(batch):
        BUS.call(APP, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 10000, None, done, index)
    while left[0]:
        CONTEXT.iteration(True)
    return answers


def call(path, interface, method, args=None):
    return calls([(path, interface, method, args)])[0]


def prop(name, interface=ACCESSIBLE):
    return GLib.Variant("(ss)", (interface, name))


def first(answer, default=None):
    return answer[0] if answer else default


def state_names(words):
    if not words:
        return []
    bits = words[0] | (words[1] << 32 if len(words) > 1 else 0)
    return sorted(Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED) if bits >> v & 1)


def has_state(words, state):
    return bool(words) and bool(words[state // 32] >> (state % 32) & 1)


def describe(paths, extra=()):
    """Role, name, description and states of each part; `extra` adds "relations", "text", "children"."""
    n = len(paths)
    batch = []
    for p in paths:
        batch += [(p, ACCESSIBLE, "GetRole", None), (p, PROPERTIES, "Get", prop("Name")),
                  (p, PROPERTIES, "Get", prop("Description")), (p, ACCESSIBLE, "GetState", None)]
        if "relations" in extra:
            batch.append((p, ACCESSIBLE, "GetRelationSet", None))
        if "children" in extra:
            batch.append((p, ACCESSIBLE, "GetChildren", None))
    answers = calls(batch)
    width = len(batch) // n if n else 0
    out = []
    for i, p in enumerate(paths):
        a = answers[i * width:(i + 1) * width]
        d = {"role": Atspi.role_get_name(first(a[0], 0)) if a[0] else "", "name": first(a[1], "") or "", "description": first(a[2], "") or "",
             "states": state_names(first(a[3])), "_path": p, "_words": first(a[3])}
        k = 4
        if "relations" in extra:
            d["_relations"] = first(a[k], [])
            k += 1
        if "children" in extra:
            d["_children"] = [c[1] for c in first(a[k], [])]
        out.append(d)
    if "relations" in extra:
        targets = sorted({t[1] for d in out for _, ts in d["_relations"] for t in ts})
        names = dict(zip(targets, (first(x, "") for x in calls([(t, PROPERTIES, "Get", prop("Name")) for t in targets]))))
        for d in out:
            rel = {}
            for kind, ts in d.pop("_relations"):
                rel[Atspi.RelationType(kind).value_nick] = [names.get(t[1], "") for t in ts]
            d["relations"] = rel
    if "text" in extra:
        texts = [p["_path"] for p in out if p["role"] in ("text", "password text", "paragraph", "entry", "document frame")]
        got = calls([(t, "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1))) for t in texts])
        for d in out:
            if d["_path"] in texts:
                d["text"] = first(got[texts.index(d["_path"])], "")
    return out


MENUS = ("menu bar", "menu", "menu item", "popup menu")


def walk(root, everything=False, text=False, menus=False, until=None):
    """The parts under root, level by level, each level's calls at once; a part that does not show is left out
    with what it holds (unless everything, or with menus a closed menu). A table's cells are read through
    "table" (a big one has thousands). With `until`, the walk ends with the level that holds a part for which it
    holds."""
    extra = ("relations", "children") + (("text",) if text else ())
    out = []
    level = [(root, [])]
    depth = 0
    while level and depth <= 40:
        parts = describe([p for p, _ in level], extra)
        following = []
        for (path, index), d in zip(level, parts):
            if depth > 0 and not everything and not has_state(d["_words"], SHOWING) and \
                    not (menus and d["role"] in MENUS):
                continue
            d["path"] = index
            out.append(d)
            if until and until(d):
                following = []
                break
            if d["role"] != "table":
                following += [(c, index + [i]) for i, c in enumerate(d["_children"])]
        level = following
        depth += 1
    out.sort(key=lambda d: d["path"])
    return out


def public(parts):
    return [{k: v for k, v in d.items() if not k.startswith("_")} if d is not None else None for d in parts]


def on_event(event):
    # Only noted here: what the part is, is read with the next command, many parts at once.
    source = event.source
    EVENTS.append({"type": event.type, "detail1": event.detail1, "_path": safe(lambda: source.path),
                   "_bus": safe(lambda: source.app.bus_name)})


LISTENER = Atspi.EventListener.new(on_event)
for kind in ("focus:", "window:activate", "object:state-changed:focused", "object:selection-changed",
             "object:active-descendant-changed"):
    LISTENER.register(kind)


def heard():
    """The events so far, each with the role, name and description of the part it came from."""
    pump()
    # Reading the parts runs the main loop, which may hear more events meanwhile: those are read in turn, so
    # that none is handed out half known (a busy program keeps telling).
    for _ in range(20):
        fresh = [e for e in EVENTS if "role" not in e]
        if not fresh:
            break
        ours = [e for e in fresh if e["_bus"] == APP and e["_path"]]
        for e, d in zip(ours, describe([e["_path"] for e in ours])):
            e.update({k: d[k] for k in ("role", "name", "description")}, part=e["_path"])
        for e in fresh:
            e.setdefault("role", None)
    for e in EVENTS:
        e.setdefault("role", None)
    return [e for e in EVENTS if e["_bus"] == APP]


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(safe(desktop.get_child_count, 0)):
        app = safe(lambda: desktop.get_child_at_index(i))
        if app is not None and safe(app.get_process_id) == pid:
            return app
    return None


def windows():
    app = application(PID)
    if app is None:
        return []
    return describe([c[1] for c in first(call(app.path, ACCESSIBLE, "GetChildren"), [])])


def window_named(name, exact):
    for w in windows():
        if SHOWING_NICK in w["states"] and (w["name"] == name if exact else w["name"].startswith(name)):
            return w["_path"]
    return None



def find(root, role, name, menus=False, match=None):
    """The first part of that role and name; the window itself is found by the start of its name."""
    def wanted(d):
        return d["role"] == role and (match(d) if match else d["name"] == name or
                                      (not d["path"] and d["name"].startswith(name)))

    return next((d for d in walk(root, menus=menus, until=wanted) if wanted(d)), None)


def do_action(path, wanted):
    names = [a[0] for a in first(call(path, "org.a11y.atspi.Action", "GetActions"), [])]
    for want in wanted:
        if want in names:
            return {"ok": bool(first(call(path, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (names.index(want),))))),
                    "action": want}
    return {"ok": False, "error": "no action among %s in %s" % (wanted, names)}


def table(path, limit=None):
    iface = "org.a11y.atspi.Table"
    rows, cols = (first(x, 0) for x in calls([(path, PROPERTIES, "Get", prop("NRows", iface)),
                                               (path, PROPERTIES, "Get", prop("NColumns", iface))]))
    heads = calls([(path, iface, "GetColumnHeader", GLib.Variant("(i)", (c,))) for c in range(cols)])
    heads = [d["name"] for d in describe([h[0][1] for h in heads])] if all(heads) else []
    shown = rows if limit is None else min(rows, limit)
    cells = calls([(path, iface, "GetAccessibleAt", GLib.Variant("(ii)", (r, c))) for r in range(shown) for c in range(cols)])
    read = describe([c[0][1] for c in cells if c])
    selected = calls([(path, iface, "IsRowSelected", GLib.Variant("(i)", (r,))) for r in range(shown)])
    lines, kinds, focused, k, parts, cell_parts = [], [], None, 0, [], []
    for r in range(shown):
        line, kind, where = [], [], []
        for c in range(cols):
            if cells[r * cols + c]:
                cell = read[k]
                k += 1
                line.append(cell["name"])
                kind.append({"role": cell["role"], "description": cell["description"],
                             "checked": "checked" in cell["states"], "showing": SHOWING_NICK in cell["states"]})
                where.append(cell["_path"])
                if has_state(cell["_words"], FOCUSED):
                    focused = [r, c]
            else:
                line.append(None)
                kind.append(None)
                where.append(None)
        parts.append(where[0] if where else None)
        lines.append(line)
        kinds.append(kind)
        cell_parts.append(where)
    own = public(describe([path]))[0]
    return {"headings": heads, "row_count": rows, "rows": lines, "cells": kinds,
            "selected": [r for r in range(shown) if first(selected[r], False)], "focused": focused,
            "row_parts": parts, "cell_parts": cell_parts, **own}


def children(path, first_count, last_count):
    """The table's children as a reader walks them one by one: the count, and the first and the last ones (the
    part each is on the bus, null where there is none, with its role and name)."""
    count = first(call(path, PROPERTIES, "Get", prop("ChildCount")), 0)
    wanted = sorted(set(range(min(count, first_count))) | set(range(max(0, count - last_count), count)))
    got = calls([(path, ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (i,))) for i in wanted])
    paths = [g[0][1] if g and g[0][1] != "/org/a11y/atspi/null" else None for g in got]
    read = dict(zip([p for p in paths if p], describe([p for p in paths if p])))
    out = []
    for i, p in zip(wanted, paths):
        d = read.get(p)
        out.append({"index": i, "part": p, "role": d["role"] if d else None, "name": d["name"] if d else None})
    return {"count": count, "children": out}


def values(parts):
    """What each part holds as its value: the text of a text part, the number of a value part, the items of a
    drop-down's list."""
    text_roles = ("text", "password text", "entry", "spin button", "paragraph")
    texts = [d for d in parts if d["role"] in text_roles]
    got = calls([(d["_path"], "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1))) for d in texts])
    for d, g in zip(texts, got):
        if g is not None:
            d["value"] = g[0]
    numbers = [d for d in parts if d["role"] in ("spin button", "slider", "progress bar", "dial")]
    got = calls([(d["_path"], PROPERTIES, "Get", prop("CurrentValue", "org.a11y.atspi.Value")) for d in numbers])
    for d, g in zip(numbers, got):
        if g is not None:
            d["number"] = g[0]
    for d in parts:
        if d["role"] == "combo box":
            lists = [x for x in describe(d["_children"], ("children",)) if x["role"] in ("list", "table", "tree", "menu")]
            d["items"] = [x["name"] for x in describe(lists[-1]["_children"])] if lists else []


def focus_after(before, settle=0.02, wait=1.5):
    """The part the last focus event since `before` came from, waiting up to `wait` seconds for one and then
    `settle` seconds for the ones that follow it."""
    end = time.monotonic() + wait
    found = None
    while time.monotonic() < end:
        time.sleep(0.005)
        # An event whose part could not be read (gone before it was asked, on a busy machine) names no part: the
        # focus is on the next one that does.
        focus = [e for e in heard()[before:] if e["type"].startswith("focus:") and e["_path"]]
        if focus:
            found = focus[-1]
            end = min(end, time.monotonic() + settle)
    return found


def read_stop(path):
    d = walk(path, until=lambda x: True)[0]
    d["path"] = path
    values([d])
    return d


def tab_walk(count, until=None):
    focused = [e for e in heard() if e["type"].startswith("focus:")]
    start = focused[-1]["_path"] if focused else None
    reached, seen = [], set()
    misses = 0
    for _ in range(count):
        before = len(heard())
        if not Atspi.generate_keyboard_event(0xff09, None, Atspi.KeySynthType.SYM):  # Tab
            break
        focus = focus_after(before)
        if focus is None:
            if not reached and start is not None:
                # The focus stays: the part that has it is the only stop.
                reached.append(read_stop(start))
                break
            reached.append(None)
            misses += 1
            if misses == 2:
                break
            continue
        misses = 0
        if focus["_path"] in seen:
            break
        if until and all(focus.get(k) == v for k, v in until.items()):
            break
        seen.add(focus["_path"])
        reached.append(read_stop(focus["_path"]))
    return public(reached)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def x_activate(name):
    """Raises the display's shown top-level window of that name and gives it the keyboard."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    x.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(None)
    if not dpy:
        return False
    try:
        root, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(dpy, x.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(n)):
            return False
        windows = [children[i] for i in range(n.value)]
        x.XFree(children)
        attributes = XWindowAttributes()
        for window in reversed(windows):  # the topmost first
            title = ctypes.c_char_p()
            if not x.XFetchName(dpy, window, ctypes.byref(title)) or not title.value:
                continue
            text = title.value.decode("latin-1")
            x.XFree(title)
            x.XGetWindowAttributes(dpy, window, ctypes.byref(attributes))
            if text == name and attributes.map_state == 2:  # IsViewable
                x.XRaiseWindow(dpy, window)
                x.XSetInputFocus(dpy, window, 2, 0)  # RevertToParent, CurrentTime
                x.XFlush(dpy)
                return True
        return False
    finally:
        x.XCloseDisplay(dpy)


def matches(event, want):
    for field, value in want.items():
        have = event.get(field)
        if field == "type" and isinstance(have, str):
            if not have.startswith(value):
                return False
        elif have != value:
            return False
    return True


def handle(cmd):
    global PID, APP
    kind = cmd["cmd"]
    if kind == "ready":
        PID = int(cmd["pid"])
        app = application(PID)
        if app is None:
            return {"ok": False, "error": "the program is not on the bus"}
        APP = app.app.bus_name
        ws = windows()
        return {"ok": bool(ws), "windows": public(ws)}
    if kind == "events":
        want = cmd.get("match")
        end = time.monotonic() + cmd.get("wait", 0)
        got = heard()
        while want and not any(matches(e, want) for e in got) and time.monotonic() < end:
            time.sleep(0.01)
            got = heard()
        EVENTS.clear()
        return {"ok": True, "events": public(got)}
    if kind == "keys":
        moved = []
        for _ in range(cmd.get("count", 1)):
            before = len(heard())
            held = (1 if cmd.get("shift", False) else 0) | (4 if cmd.get("ctrl", False) else 0)  # Shift, Control
            if held:
                Atspi.generate_keyboard_event(held, None, Atspi.KeySynthType.LOCKMODIFIERS)
            pressed = Atspi.generate_keyboard_event(cmd["keysym"], None, Atspi.KeySynthType.SYM)
            if held:
                Atspi.generate_keyboard_event(held, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
            if not pressed:
                return {"ok": False, "error": "the key was not pressed", "focus": moved}
            end = time.monotonic() + 5
            focus = None
            while focus is None and time.monotonic() < end:
                time.sleep(0.005)
                focus = next((e for e in heard()[before:] if e["type"].startswith("focus:") and e["_path"]), None)
            if focus is None:
                moved.append(None)
                continue
            box = first(call(focus["_path"], "org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,))))
            moved.append({"role": focus.get("role"), "name": focus.get("name"), "extents": list(box) if box else None})
        return {"ok": True, "focus": moved}
    if kind == "walk":
        return {"ok": True, "reached": tab_walk(cmd.get("count", 200), cmd.get("until"))}
    if kind == "act":
        return do_action(cmd["part"], [cmd["action"]])
    if kind in ("menu", "menu_items"):
        focused = [e for e in heard() if e["type"].startswith("focus:") and e["role"] == "menu item"]
        if not focused:
            return {"ok": False, "error": "no menu has the focus"}
        menu = first(call(focused[-1]["_path"], PROPERTIES, "Get", prop("Parent")))
        if kind == "menu_items":
            items = describe(first(describe([menu[1]], ("children",)))["_children"]) if menu else []
            return {"ok": bool(menu), "items": public(items)}
        # A command that is on or off reads as a check box.
        item = (find(menu[1], "menu item", cmd["item"], menus=True) or
                find(menu[1], "check box", cmd["item"], menus=True)) if menu else None
        if item is None:
            return {"ok": False, "error": "no menu item " + cmd["item"]}
        return do_action(item["_path"], [cmd.get("action", "Press")])
    w = window_named(cmd["window"], cmd.get("exact", False))
    if w is None:
        return {"ok": False, "error": "no showing window named " + cmd["window"], "windows": public(windows())}
    if kind == "activate":
        name = first(call(w, PROPERTIES, "Get", prop("Name")), "")
        before = len(heard())
        if not x_activate(name):
            return {"ok": False, "error": "no window of the display is named " + name}
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if any(e["type"].startswith("window:activate") and e["_path"] == w for e in heard()[before:]) or \
                    "active" in describe([w])[0]["states"]:
                return {"ok": True}
            time.sleep(0.01)
        return {"ok": False, "error": "the window did not become active"}
    if kind == "tree":
        return {"ok": True, "parts": public(walk(w, cmd.get("all", False), cmd.get("text", False)))}
    if kind in ("table", "select_row", "children"):
        t = find(w, "table", cmd["name"])
        if t is None:
            return {"ok": False, "error": "no table " + cmd["name"]}
        if kind == "table":
            return {"ok": True, **table(t["_path"], cmd.get("rows"))}
        if kind == "children":
            return {"ok": True, **children(t["_path"], cmd.get("first", 40), cmd.get("last", 10))}
        return {"ok": bool(first(call(t["_path"], "org.a11y.atspi.Table", "AddRowSelection",
                                      GLib.Variant("(i)", (cmd["row"],)))))}
    if kind in ("do", "focus"):
        part = find(w, cmd["role"], cmd["name"], cmd.get("hidden", False))
        if part is None:
            return {"ok": False, "error": "no %s %s" % (cmd["role"], cmd["name"])}
        if kind == "focus":
            return {"ok": bool(first(call(part["_path"], "org.a11y.atspi.Component", "GrabFocus")))}
        return do_action(part["_path"], [cmd["action"]])
    if kind == "choose":
        combo = find(w, "combo box", cmd["name"],
                     match=lambda d: d["name"] == cmd["name"] or cmd["name"] in d["relations"].get("labelled-by", []))
        if combo is None:
            return {"ok": False, "error": "no drop-down " + cmd["name"]}
        lists = [d for d in describe(combo["_children"], ("children",)) if d["role"] in ("list", "table", "tree", "menu")]
        if not lists:
            return {"ok": False, "error": "the drop-down has no list"}
        items = describe(lists[-1]["_children"])
        names = [d["name"] for d in items]
        if cmd["item"] not in names:
            return {"ok": False, "error": "no item %s among %s" % (cmd["item"], names)}
        i = names.index(cmd["item"])
        if cmd.get("how", "select") == "select":
            return {"ok": bool(first(call(lists[-1]["_path"], "org.a11y.atspi.Selection", "SelectChild",
                                          GLib.Variant("(i)", (i,)))))}
        return do_action(items[i]["_path"], ["Toggle", "toggle", "Press", "press", "click"])
    return {"ok": False, "error": "unknown command " + kind}


def main():
    global BUS
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    # As a screen reader does when it starts: a program that starts now finds a reader on and speaks to the bus.
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 10000, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    BUS = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    pump()
    print(json.dumps({"ok": True, "listening": True}), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        pump()
        ident = None
        try:
            cmd = json.loads(line)
            ident = cmd.get("id") if isinstance(cmd, dict) else None
            answer = handle(cmd)
        except Exception as e:  # the answer says what failed; the reader goes on
            answer = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        # The answer names the command it answers: an asker that gave up waiting must not take it for the next.
        if ident is not None:
            answer["id"] = ident
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
