#!/usr/bin/env python3
"""Counts the records of a converted file, so the benchmark only times tools that did the whole job.

check_output.py json|csv FILE   prints the number of objects of a JSON array, or of CSV records.
"""
import csv
import json
import sys

kind, path = sys.argv[1], sys.argv[2]
if kind == "json":
    with open(path, encoding="utf-8") as source:
        print(len(json.load(source)))
else:
    csv.field_size_limit(1 << 30)
    with open(path, encoding="utf-8", newline="") as source:
        print(sum(1 for _ in csv.reader(source, delimiter=";")))
