#!/usr/bin/env python3
"""Frame figures with the machine's noise taken out: each frame's least processor time over several
runs of the same seeded bench (a frame that is slow in every run is slow in the game, one that is
slow in one run met the machine).

usage: KESTRUNE_BENCH_FRAMES=run1.txt build/bench/tunnel/bench_tunnel 10   (and run2.txt, run3.txt)
       bench/tunnel/frame_minimums.py run1.txt run2.txt run3.txt
"""
import collections
import statistics
import sys


def parts(path):
    """A run's frames, one dict per part of the bench (the frame index starts again at each)."""
    out, last = [], None
    with open(path) as f:
        for line in f:
            fields = line.split(" ", 5)
            index, cpu = int(fields[0]), float(fields[3])
            events = fields[5].strip() if len(fields) > 5 else ""
            if last is None or index <= last:
                out.append({})
            out[-1][index] = (cpu, events)
            last = index
    return out


def main(paths):
    runs = [parts(p) for p in paths]
    for part in range(min(len(r) for r in runs)):
        least, events = [], []
        for index in sorted(runs[0][part]):
            least.append(min(r[part][index][0] for r in runs if index in r[part]) * 1e6)
            events.append(runs[0][part][index][1])
        median = statistics.median(least)
        ordered = sorted(least)
        over = [e for t, e in zip(least, events) if t > 3 * median]
        kinds = collections.Counter(k for e in over for k in e.split(", ") if k)
        print(f"part {part + 1}: {len(least)} frames, each its least of {len(runs)} runs: median {median:.2f} us, "
              f"p99 {ordered[int(0.99 * len(ordered))]:.2f} us, max {ordered[-1]:.1f} us, over 3 x the median: {len(over)}")
        print("  what those frames did:", ", ".join(f"{k} {n}" for k, n in kinds.most_common(10)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
