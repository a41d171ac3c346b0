#!/usr/bin/env python3
"""Fastest and median time of every benchmark over the repetitions in Google Benchmark
JSON files (--benchmark_out=FILE --benchmark_out_format=json), one or more rounds."""
import collections
import json
import statistics
import sys

times = collections.defaultdict(list)
unit = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            times[b["run_name"]].append(b["real_time"])
            unit[b["run_name"]] = b["time_unit"]
for name, t in times.items():
    print(f"{name:40s} fastest {min(t):9.2f}  median {statistics.median(t):9.2f} "
          f"{unit[name]}  ({len(t)} runs)")
