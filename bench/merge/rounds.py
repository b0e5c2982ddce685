#!/usr/bin/env python3
"""Times commands side by side in rounds: each round runs every command once, each after
a sync, so that a machine that speeds up or slows down during the bench weighs on all of
them alike (a run of one command's times after another's does not). The order within a
round is shuffled, the same on every run of the bench, so that no command always follows
the one whose writing out slows the next.

    rounds.py WARMUP RUNS JSON -n NAME 'COMMAND' [-n NAME 'COMMAND' ...]

A command is split as a shell would split words; one ending in '> FILE' has its output
sent to FILE, made empty in the timed part as a shell's '>' does. No shell runs, so no
shell's start-up is timed. Writes JSON as hyperfine's --export-json does (results, each
with command, median and times, in seconds); prints nothing."""
import json
import os
import random
import shlex
import statistics
import subprocess
import sys
import time


def parse(argv):
    warmup, runs, out = int(argv[0]), int(argv[1]), argv[2]
    commands, rest = [], argv[3:]
    while rest:
        if rest[0] != "-n" or len(rest) < 3:
            sys.exit("usage: rounds.py WARMUP RUNS JSON -n NAME 'COMMAND' ...")
        words = shlex.split(rest[2])
        target = None
        if len(words) >= 2 and words[-2] == ">":
            target, words = words[-1], words[:-2]
        commands.append((rest[1], words, target))
        rest = rest[3:]
    return warmup, runs, out, commands


def run(words, target):
    os.sync()
    start = time.perf_counter()
    if target is None:
        subprocess.run(words, stdout=subprocess.DEVNULL, check=True)
    else:
        with open(target, "wb") as sink:
            subprocess.run(words, stdout=sink, check=True)
    return time.perf_counter() - start


def main():
    warmup, runs, out, commands = parse(sys.argv[1:])
    times = {name: [] for name, _, _ in commands}
    order = random.Random(0)
    for round_ in range(warmup + runs):
        for name, words, target in order.sample(commands, len(commands)):
            took = run(words, target)
            if round_ >= warmup:
                times[name].append(took)
    results = [{"command": name, "median": statistics.median(times[name]), "times": times[name]}
               for name, _, _ in commands]
    with open(out, "w") as f:
        json.dump({"results": results}, f)


main()
