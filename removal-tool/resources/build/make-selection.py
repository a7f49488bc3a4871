#!/usr/bin/env python3
"""Writes the icon font's glyph list (the "selection" JSON of icon font tools) from the
icon list that comes with the font: one entry per glyph with its name and code point."""
import json
import re
import sys

source, target = sys.argv[1], sys.argv[2]
icons = []
current = None
with open(source, encoding="utf-8") as lines:
    for line in lines:
        match = re.match(r"\s*-\s*name:\s*(.+?)\s*$", line)
        if match:
            current = {"name": match.group(1)}
            icons.append(current)
            continue
        match = re.match(r"\s*(id|unicode):\s*(\S+)\s*$", line)
        if match and current is not None and match.group(1) not in current:
            current[match.group(1)] = match.group(2)

selection = {
    "IcoMoonType": "selection",
    "icons": [],
    "height": 1024,
    "metadata": {"name": "icomoon"},
    "preferences": {"fontPref": {"prefix": "icon-", "metadata": {"fontFamily": "icomoon"}}},
}
for index, icon in enumerate(i for i in icons if "id" in i and "unicode" in i):
    code = int(icon["unicode"], 16)
    selection["icons"].append({
        "icon": {"tags": [icon["id"]], "grid": 0},
        "attrs": [],
        "properties": {"order": index + 1, "id": index, "name": icon["id"], "prevSize": 14, "code": code},
        "setIdx": 0,
        "setId": 0,
        "iconIdx": index,
    })
if not selection["icons"]:
    sys.exit("make-selection: no glyphs in " + source)
with open(target, "w", encoding="utf-8", newline="\r\n") as out:
    json.dump(selection, out, indent=1)
    out.write("\n")
