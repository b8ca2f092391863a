#!/usr/bin/python3
"""Prints, as JSON, the accessibility tree that a process shows over AT-SPI:
what a screen reader reads. Each node: role, name, description, states and
children. Argument: the process id (0 lists nothing, which only starts the
registry). Needs python3-gi and gir1.2-atspi-2.0 (scripts/setup.sh)."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 40
MAX_CHILDREN = 5000


def node(accessible, depth):
    states = accessible.get_state_set()
    entry = {
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "description": accessible.get_description() or "",
        "states": [Atspi.StateType(s).value_nick for s in states.get_states()] if states else [],
        "children": [],
    }
    if depth < MAX_DEPTH:
        for i in range(min(accessible.get_child_count(), MAX_CHILDREN)):
            child = accessible.get_child_at_index(i)
            if child is not None:
                entry["children"].append(node(child, depth + 1))
    return entry


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    apps = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and pid != 0 and app.get_process_id() == pid:
            apps.append(node(app, 0))
    json.dump(apps, sys.stdout)


main()
