#!/usr/bin/env python3
"""Fails when a folder of the viewer includes one that is not below it.

The viewer's folders in order, lowest first (docs/viewer.md says what each holds). A folder may include its own
headers and those of any lower rank; the features share one rank, but for capture, options and files below them, and reach each other
only through the shell, by commands and services that a lower folder declares.
"""
import pathlib
import re
import sys

RANKS = [
    ["base"],
    ["libs"],
    ["formats"],
    ["calibration"],
    ["document"],
    ["widgets"],
    ["view"],
    # Where captures go and how they are named, which the camera pane's trigger options show too; the options'
    # dialogs, among them those of texts and scale bars, which the measurement tools open; the file dialogs and the
    # properties of a file, which the browser shows.
    ["capture", "options", "files"],
    ["live", "panes", "camera", "measure", "process", "count", "compose", "browse", "db", "report"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(RANKS) for folder in folders}
INCLUDE = re.compile(r'\s*#\s*include\s+"viewer/([^/"]+)/')


def main(viewer: pathlib.Path) -> int:
    faults = []
    for path in sorted(viewer.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        own = path.relative_to(viewer).parts[0]
        if own not in RANK:
            faults.append(f"{path}: the folder {own} has no place among the layers")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match[1] == own:
                continue
            if RANK.get(match[1], len(RANKS)) >= RANK[own]:
                faults.append(f"{path}:{number}: {own} includes {match[1]}, which is not below it")
    print("\n".join(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
