#!/usr/bin/env python3
"""Peer for the benchmark: the script an office user would write for JSON to CSV."""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig") as source:
    records = json.load(source)
columns = list(dict.fromkeys(name for record in records for name in record))
with open(sys.argv[2], "w", encoding="utf-8", newline="") as target:
    writer = csv.writer(target, delimiter=";")
    writer.writerow(columns)
    for record in records:
        writer.writerow([json.dumps(v, ensure_ascii=False) if isinstance(v, (dict, list)) else v
                         for v in (record.get(name) for name in columns)])
