#!/usr/bin/env python3
"""Fails when two folders of the source tree include each other, directly or
through other folders. A folder's files may include each other freely; between
folders, dependencies must run one way so that each folder can be read, built
and tested on top of the ones below it."""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
skipped = {"build", ".git"}

edges = {}  # folder -> {included folder: an example "file -> header"}
for path in root.rglob("*"):
    if path.suffix not in {".h", ".cpp"} or skipped & set(path.relative_to(root).parts):
        continue
    source = path.relative_to(root)
    for header in include.findall(path.read_text(errors="replace")):
        target = root / header
        if not target.exists():
            continue  # framework or system header, or a path relative to the file's own folder
        src, dst = str(source.parent), str(pathlib.Path(header).parent)
        if src != dst:
            edges.setdefault(src, {}).setdefault(dst, f"{source} -> {header}")


def circle_from(start):
    """A path of folders from start back to start, or None."""
    stack, seen = [(start, [start])], set()
    while stack:
        folder, path = stack.pop()
        for nxt in edges.get(folder, {}):
            if nxt == start:
                return path + [start]
            if nxt not in seen:
                seen.add(nxt)
                stack.append((nxt, path + [nxt]))
    return None


found = set()
for folder in sorted(edges):
    circle = circle_from(folder)
    if circle and frozenset(circle) not in found:
        found.add(frozenset(circle))
        print("include circle: " + " -> ".join(circle))
        for a, b in zip(circle, circle[1:]):
            print(f"    {edges[a][b]}")

sys.exit(1 if found else 0)
