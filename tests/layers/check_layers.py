#!/usr/bin/env python3
"""Every #include runs downward through the floors of the program.

    check_layers.py SOURCE_ROOT

Reads the C++ files under SOURCE_ROOT/src and SOURCE_ROOT/bench. A file may
include the files of its own folder and those of any folder on a lower
floor; never a folder on its own floor or above. A folder that is on no
floor fails as well, so that a new folder gets its place here (and in
docs/DEVELOPING.md) when it is made. Prints each include that runs the wrong
way and exits 1; exits 0 when there is none.
"""

import os
import re
import sys

# Lowest first. The window-free core is the first three floors; the
# command-line program links those alone.
FLOORS = [
    ["common"],                                   # operator texts, output queue, number forms, paths as bytes
    ["fleet"],                                    # the fleet's record: the sender and the reader (libpq, SQLite)
    ["firmware", "ports", "desktop", "history"],  # the image file; ports and USB devices; desktop services; the history file
    ["transfer"],                                 # the engine, the USB driver layer, a machine's session, the recorder
    ["cli", "widgets"],                           # the command line; what every window is built with
    ["settings"],                                 # the serial settings window
    ["app"],                                      # the main window (it opens the settings window)
    ["bench", "programs"],                        # the benchmark; src/main.cpp
]

FLOOR_OF = {folder: number for number, floor in enumerate(FLOORS) for folder in floor}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(root, path):
    """The folder a source file belongs to: its first folder under src/, or bench."""
    relative = os.path.relpath(path, root).split(os.sep)
    if relative[0] == "bench":
        return "bench"
    return relative[1] if len(relative) > 2 else "programs"


def included_folder(include, own_folder):
    """The folder an include names; a plain file name is one of the own folder."""
    parts = include.split("/")
    return parts[0] if len(parts) > 1 else own_folder


def source_files(root):
    for top in ("src", "bench"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(folder, name)


def main():
    root = os.path.abspath(sys.argv[1])
    wrong = []
    for path in source_files(root):
        shown = os.path.relpath(path, root)
        folder = folder_of(root, path)
        if folder not in FLOOR_OF:
            wrong.append(f"{shown}: its folder {folder}/ is on no floor")
            continue
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = included_folder(match.group(1), folder)
                if target == folder:
                    continue
                if target not in FLOOR_OF:
                    wrong.append(f"{shown}:{number}: includes {match.group(1)}, of a folder on no floor")
                elif FLOOR_OF[target] >= FLOOR_OF[folder]:
                    way = "beside" if FLOOR_OF[target] == FLOOR_OF[folder] else "above"
                    wrong.append(f"{shown}:{number}: {folder}/ includes {match.group(1)}, "
                                 f"a folder {way} its own floor")
    for line in wrong:
        print(line)
    if wrong:
        print(f"{len(wrong)} out of place; the floors are in {os.path.relpath(__file__, root)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
