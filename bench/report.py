#!/usr/bin/env python3
"""Prints the comparison table from hyperfine's JSON exports and the peak-memory file.

report.py PEAKS.tsv RESULT.json...   each result holds one task's commands; the first is the floor.
"""
import json
import sys

peaks = {}
with open(sys.argv[1], encoding="utf-8") as source:
    for line in source:
        name, kilobytes = line.rstrip("\n").split("\t")
        peaks[name] = int(kilobytes) / 1024

print("| task | tool | median | ÷ floor | Ordola faster by | peak memory |")
print("|---|---|---|---|---|---|")
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as source:
        results = json.load(source)["results"]
    medians = {r["command"]: r["median"] for r in results}
    task = results[0]["command"].split(": ")[0]
    floor = next(m for c, m in medians.items() if c.endswith("floor"))
    ours = next(m for c, m in medians.items() if c.endswith("Ordola"))
    for command, median in medians.items():
        tool = command.split(": ", 1)[1]
        faster = "" if tool in ("floor", "Ordola", "wc -l") else f"{median / ours:.1f}×"
        peak = f"{peaks[command]:.0f} MB" if command in peaks else ""
        print(f"| {task} | {tool} | {median:.3f} s | {median / floor:.2f} | {faster} | {peak} |")
