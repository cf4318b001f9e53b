#!/usr/bin/env python3
"""Peer for the benchmark: the script an office user would write for CSV to JSON."""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as source:
    rows = list(csv.DictReader(source, delimiter=";"))
with open(sys.argv[2], "w", encoding="utf-8") as target:
    json.dump(rows, target, ensure_ascii=False, indent=2)
