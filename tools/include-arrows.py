#!/usr/bin/env python3
"""Lists, for each folder of src/, the other folders of src/ its files include,
and marks the arrows that run up against the floors below.

Floors, lowest first: base; decode and store; browser, imageview, fileops, desktop,
prefs, update and help; app. An arrow to a higher floor is "up", one within
the same floor "side". Usage: tools/include-arrows.py [src-folder]"""
import collections
import os
import re
import sys

FLOOR = {"base": 0, "decode": 1, "store": 1,
         "browser": 2, "imageview": 2, "fileops": 2, "desktop": 2, "prefs": 2, "update": 2, "help": 2,
         "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([^"]+)"')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "src"
    arrows = collections.defaultdict(lambda: collections.defaultdict(set))
    for room in sorted(os.listdir(root)):
        folder = os.path.join(root, room)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) != room and m.group(1) in FLOOR:
                        arrows[room][m.group(1)].add(f"{name} -> {m.group(2)}")
    counts = collections.Counter()
    for room in sorted(arrows, key=lambda r: (FLOOR.get(r, 9), r)):
        for target in sorted(arrows[room], key=lambda r: (FLOOR[r], r)):
            kind = ("up" if FLOOR[target] > FLOOR[room]
                    else "side" if FLOOR[target] == FLOOR[room] else "down")
            counts[kind] += 1
            counts[kind + " includes"] += len(arrows[room][target])
            print(f"{kind:5s} {room:10s} -> {target:10s} " + "; ".join(sorted(arrows[room][target])))
    print(f"arrows: {counts['down'] + counts['side'] + counts['up']} "
          f"(down {counts['down']}, side {counts['side']}, up {counts['up']}); "
          f"include lines running up: {counts['up includes']}, sideways: {counts['side includes']}")


if __name__ == "__main__":
    main()
