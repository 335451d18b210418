#!/usr/bin/env python3
"""Lists the includes between the folders of src/ and fails on any that looks upward.

The folders are layers, bottom to top, in the order of LAYERS: a file includes only headers of its own
folder and of the folders below it. Each line of the output counts the includes from one folder into
another; those against the order are marked and listed file by file. A call that must go upward goes
through a delegate that the higher layer registers (playback/LowerLayerDelegates).
"""

import collections
import pathlib
import re
import sys

LAYERS = ["platform", "core", "model", "settings", "server", "sensing", "playback", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^/"]+)/[^"]+)"')
SUFFIXES = {".h", ".cpp"}


def folder_includes(source_root):
    """Yields (file, line number, including folder, included folder, header) for each include between folders."""
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        own = path.relative_to(source_root).parts[0]
        if own not in LAYERS:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(2) in LAYERS and match.group(2) != own:
                yield path, number, own, match.group(2), match.group(1)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    rank = {folder: index for index, folder in enumerate(LAYERS)}
    counts = collections.Counter()
    upward = []
    for path, number, own, included, header in folder_includes(root / "src"):
        counts[(own, included)] += 1
        if rank[included] > rank[own]:
            upward.append(f"  {path.relative_to(root)}:{number}: includes {header}")
    print("Includes between the folders of src/ (bottom to top: " + " < ".join(LAYERS) + "):")
    for (own, included), count in sorted(counts.items(), key=lambda item: (rank[item[0][0]], rank[item[0][1]])):
        mark = "  UPWARD" if rank[included] > rank[own] else ""
        print(f"  {own} -> {included}: {count}{mark}")
    if upward:
        print(f"{len(upward)} includes look upward:")
        print("\n".join(upward))
        return 1
    print("None looks upward.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
