#!/usr/bin/env python3
"""Fails when a folder of the viewer includes one that is not below it.

The viewer's folders in order, lowest first (docs/viewer.md says what each holds). A folder may include its own
headers and those of any lower rank; a feature reaches a later one only through the shell, by commands, hooks and
services that a lower folder declares.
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
    # The features, in the design's order: one may use what an earlier one offers, as the trigger options show the
    # capture feature's output choices and the measurement tools open the options' text and scale-bar dialogs.
    ["live"], ["capture"], ["panes"], ["options"], ["camera"], ["measure"], ["process"], ["count"], ["compose"],
    ["browse"], ["files"], ["db"], ["report"],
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
