#!/usr/bin/env python3
"""Peak memory of a long headless run against a 2,000-frame one.

usage: peak_memory.py WISPS FRAMES SCRATCH
"""
import resource
import subprocess
import sys


def peak_kb(wisps, frames, scratch):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run([wisps, "--headless", "--size", "64x64", "--frames", str(frames),
                    "--clock", "1700000000.000", "--pid", "7", "--png", f"{scratch}/soak.png"],
                   check=True, stdout=subprocess.DEVNULL)
    # ru_maxrss of children is the largest of any child so far.
    return max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


def main():
    wisps, frames, scratch = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    short = peak_kb(wisps, 2000, scratch)
    long_run = peak_kb(wisps, max(frames, 2000), scratch)
    print(f"peak {long_run} KB after {frames} frames, {short} KB after 2000")
    if long_run > short * 1.04:
        sys.exit("memory grew by more than 4% over the long run")


main()
