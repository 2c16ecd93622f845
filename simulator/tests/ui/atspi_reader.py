#!/usr/bin/python3
"""A screen reader's view of one program, read over the accessibility bus (AT-SPI).

Started with the program's process id; reads one command a line (JSON) on standard input and answers each with
one line of JSON on standard output. It listens to the events a screen reader speaks from (focus moves, windows
activated) from its start on.

Commands:
  {"cmd": "ready"}                                 the program is on the bus: {"ok": true, "windows": [...]}
  {"cmd": "tree", "window": NAME, "all": False}    every showing part (with "all" also the hidden ones) of the
                                                   showing window whose name starts with NAME
  {"cmd": "table", "window": NAME, "name": TABLE}  a table: its column headings, its rows' cell texts, the
                                                   selected rows and the cell that has the focus
  {"cmd": "do", "window": NAME, "role": ROLE, "name": PART, "action": ACTION}
                                                   runs an action of the first showing part of that role and name
  {"cmd": "choose", "window": NAME, "name": COMBO, "item": ITEM, "how": "select"|"toggle"}
                                                   chooses an item of a drop-down through the bus, without opening
                                                   it: by its list's selection, or by the item's own action
  {"cmd": "select_row", "window": NAME, "name": TABLE, "row": N}
  {"cmd": "key", "keysym": KEYSYM}                 a key pressed and released on the keyboard (X keysym)
  {"cmd": "events"}                                the events heard since the last call
A window is found by the start of its name ("exact": true for the whole name); "hidden": true lets "do" find a
part that does not show (an item of a closed menu).
"""

import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

warnings.simplefilter("ignore", DeprecationWarning)

PID = int(sys.argv[1])
EVENTS = []


def safe(f, default=None):
    try:
        return f()
    except Exception:  # a part gone meanwhile, an interface it lacks
        return default


def pump(seconds=0.0):
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while ctx.iteration(False):
            pass
        if time.monotonic() >= end:
            break
        time.sleep(0.02)


def states_of(acc):
    s = safe(acc.get_state_set)
    if not s:
        return []
    return sorted(Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED) if s.contains(v))


def role_of(acc):
    return safe(acc.get_role_name, "") or ""


def describe(acc):
    return {
        "role": role_of(acc),
        "name": safe(acc.get_name, "") or "",
        "description": safe(acc.get_description, "") or "",
        "states": states_of(acc),
    }


def on_event(event):
    src = event.source
    entry = {"type": event.type, "detail1": event.detail1}
    entry.update(describe(src) if src else {})
    EVENTS.append(entry)


LISTENER = Atspi.EventListener.new(on_event)
for kind in ("focus:", "object:state-changed:focused", "window:activate", "object:state-changed:selected",
             "object:selection-changed", "object:active-descendant-changed"):
    LISTENER.register(kind)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(safe(desktop.get_child_count, 0)):
        app = safe(lambda: desktop.get_child_at_index(i))
        if app is not None and safe(app.get_process_id) == PID:
            return app
    return None


def windows():
    app = application()
    if app is None:
        return []
    found = []
    for i in range(safe(app.get_child_count, 0)):
        w = safe(lambda: app.get_child_at_index(i))
        if w is not None:
            found.append(w)
    return found


def showing(acc):
    return "showing" in states_of(acc)


def window_named(name, exact):
    for w in windows():
        title = safe(w.get_name, "") or ""
        if showing(w) and (title == name if exact else title.startswith(name)):
            return w
    return None


def relations(acc):
    out = {}
    for rel in safe(acc.get_relation_set, []) or []:
        kind = Atspi.RelationType(rel.get_relation_type()).value_nick
        out[kind] = [safe(rel.get_target(i).get_name, "") for i in range(rel.get_n_targets())]
    return out


def walk(acc, depth, out, path, everything):
    if acc is None or depth > 40:
        return
    d = describe(acc)
    if "showing" not in d["states"] and depth > 0 and not everything:
        return
    d["path"] = path
    d["relations"] = relations(acc)
    actions = safe(acc.get_action_iface)
    d["actions"] = [actions.get_action_name(i) for i in range(actions.get_n_actions())] if actions else []
    text = safe(acc.get_text_iface)
    if text is not None:
        d["text"] = safe(lambda: text.get_text(0, text.get_character_count()), "")
    out.append(d)
    # A table's cells are read through "table" (a big one has thousands).
    if d["role"] == "table":
        return
    for i in range(safe(acc.get_child_count, 0)):
        walk(safe(lambda: acc.get_child_at_index(i)), depth + 1, out, path + [i], everything)


def find(acc, role, name, depth=0, hidden=False):
    """The first part of that role and name; a window is found by the start of its name."""
    if acc is None or depth > 40:
        return None
    own = safe(acc.get_name, "") or ""
    if role_of(acc) == role and (own == name or (depth == 0 and own.startswith(name))) and \
            (depth == 0 or hidden or showing(acc)):
        return acc
    if depth > 0 and not hidden and not showing(acc):
        return None
    for i in range(safe(acc.get_child_count, 0)):
        hit = find(safe(lambda: acc.get_child_at_index(i)), role, name, depth + 1, hidden)
        if hit is not None:
            return hit
    return None


def find_combo(acc, name, depth=0):
    """A drop-down named NAME, or labelled by a caption NAME."""
    if acc is None or depth > 40:
        return None
    if role_of(acc) == "combo box" and showing(acc):
        if safe(acc.get_name, "") == name or name in relations(acc).get("labelled-by", []):
            return acc
    for i in range(safe(acc.get_child_count, 0)):
        hit = find_combo(safe(lambda: acc.get_child_at_index(i)), name, depth + 1)
        if hit is not None:
            return hit
    return None


def table(acc):
    t = acc.get_table_iface()
    rows, cols = t.get_n_rows(), t.get_n_columns()
    heads = []
    for c in range(cols):
        h = safe(lambda: t.get_column_header(c))
        heads.append(safe(h.get_name, "") if h is not None else safe(lambda: t.get_column_description(c), ""))
    cells, selected, focused = [], [], None
    for r in range(rows):
        line = []
        for c in range(cols):
            cell = safe(lambda: t.get_accessible_at(r, c))
            line.append(safe(cell.get_name, "") if cell is not None else None)
            if cell is not None and "focused" in states_of(cell):
                focused = [r, c]
        cells.append(line)
        if safe(lambda: t.is_row_selected(r), False):
            selected.append(r)
    return {"headings": heads, "rows": cells, "selected": selected, "focused": focused, **describe(acc)}


def handle(cmd):
    kind = cmd["cmd"]
    if kind == "ready":
        ws = windows()
        return {"ok": bool(ws), "windows": [describe(w) for w in ws]}
    if kind == "events":
        pump(cmd.get("wait", 0.3))
        got = list(EVENTS)
        EVENTS.clear()
        return {"ok": True, "events": got}
    if kind == "key":
        pump()
        ok = Atspi.generate_keyboard_event(cmd["keysym"], None, Atspi.KeySynthType.SYM)
        pump(0.2)
        return {"ok": bool(ok)}
    w = window_named(cmd["window"], cmd.get("exact", False))
    if w is None:
        return {"ok": False, "error": "no showing window named " + cmd["window"],
                "windows": [describe(x) for x in windows()]}
    if kind == "tree":
        out = []
        walk(w, 0, out, [], cmd.get("all", False))
        return {"ok": True, "parts": out}
    if kind == "table":
        t = find(w, "table", cmd["name"])
        return {"ok": True, **table(t)} if t is not None else {"ok": False, "error": "no table " + cmd["name"]}
    if kind == "select_row":
        t = find(w, "table", cmd["name"])
        if t is None:
            return {"ok": False, "error": "no table " + cmd["name"]}
        return {"ok": bool(t.get_table_iface().add_row_selection(cmd["row"]))}
    if kind == "do":
        part = find(w, cmd["role"], cmd["name"], 0, cmd.get("hidden", False))
        if part is None:
            return {"ok": False, "error": "no %s %s" % (cmd["role"], cmd["name"])}
        actions = part.get_action_iface()
        names = [actions.get_action_name(i) for i in range(actions.get_n_actions())] if actions else []
        if cmd["action"] not in names:
            return {"ok": False, "error": "no action %s among %s" % (cmd["action"], names)}
        return {"ok": bool(actions.do_action(names.index(cmd["action"])))}
    if kind == "choose":
        combo = find_combo(w, cmd["name"])
        if combo is None:
            return {"ok": False, "error": "no drop-down " + cmd["name"]}
        lst = None
        for i in range(safe(combo.get_child_count, 0)):
            c = combo.get_child_at_index(i)
            if role_of(c) in ("list", "table", "tree", "menu"):
                lst = c
        if lst is None:
            return {"ok": False, "error": "the drop-down has no list"}
        for i in range(safe(lst.get_child_count, 0)):
            item = lst.get_child_at_index(i)
            if safe(item.get_name, "") != cmd["item"]:
                continue
            if cmd.get("how", "select") == "select":
                sel = safe(lst.get_selection_iface)
                if sel is None:
                    return {"ok": False, "error": "the list has no selection"}
                return {"ok": bool(sel.select_child(i))}
            actions = item.get_action_iface()
            names = [actions.get_action_name(k) for k in range(actions.get_n_actions())] if actions else []
            for want in ("Toggle", "toggle", "Press", "press", "click"):
                if want in names:
                    return {"ok": bool(actions.do_action(names.index(want))), "action": want}
            return {"ok": False, "error": "the item has no action among %s" % names}
        return {"ok": False, "error": "no item " + cmd["item"]}
    return {"ok": False, "error": "unknown command " + kind}


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        pump()
        try:
            answer = handle(json.loads(line))
        except Exception as e:  # the answer says what failed; the reader goes on
            answer = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
