#!/usr/bin/env python3
"""Writes the inputs of bench/merge/checks into a folder: what makes the output checks
and --sprite-frames work hardest.

    make_checks.py FOLDER

  flats200k.wad    3.4 MB: 200,000 one-byte flats in shuffled name order and an
                   ANIMATED of 200 flat animations, each from one of the first flats
                   to one of the last, so that sorting breaks every range
  flats100k.wad    the same with 100,000 flats and 200 animations (for the doubling)
  spritesA.wad,    31,200 one-byte sprite lumps each (150 sprites, 26 frames, 8
  spritesB.wad     rotations), B's bytes differing from A's: every frame is replaced
  textmap.wad      a map whose 4.4 MB TEXTMAP is 231,000 unquoted "texturetop=" values
  tiny-iwad.wad    an IWAD of empty flat markers, for --iwad
  small.wad        the small second input every merge needs
"""
import os
import random
import struct
import sys


def name8(name):
    return name.encode("ascii").ljust(8, b"\0")


def write_wad(path, lumps, kind=b"PWAD"):
    """`lumps`: (name, bytes) in directory order."""
    data = b"".join(d for _, d in lumps)
    directory = []
    at = 12
    for name, d in lumps:
        directory.append(struct.pack("<iI", at, len(d)) + name8(name))
        at += len(d)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sii", kind, len(lumps), 12 + len(data)))
        f.write(data)
        f.write(b"".join(directory))


def animated_record(last, first):
    return struct.pack("<B", 0) + name8(last) + b"\0" + name8(first) + b"\0" + struct.pack("<I", 8)


def flats(path, count, animations, seed):
    rng = random.Random(seed)
    names = ["FL%06X" % i for i in range(count)]
    rng.shuffle(names)
    records = []
    while len(records) < animations:
        first = names[rng.randrange(0, 1000)]
        last = names[count - 1 - rng.randrange(0, 1000)]
        if first < last:
            records.append(animated_record(last, first))
    table = b"".join(records) + struct.pack("<B", 255) + b"\0" * 22
    lumps = [("ANIMATED", table), ("FF_START", b"")]
    lumps += [(n, bytes([i % 251])) for i, n in enumerate(names)]
    lumps.append(("FF_END", b""))
    write_wad(path, lumps)


def sprites(path, fill):
    lumps = [("S_START", b"")]
    for s in range(150):
        sprite = "S%03d" % s
        for frame in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
            for rotation in range(1, 9):
                lumps.append((sprite + frame + str(rotation), bytes([fill])))
    lumps.append(("S_END", b""))
    write_wad(path, lumps)


def textmap(path):
    text = b'namespace="doom";\n' + b"texturetop=STONE1;\n" * 231000
    write_wad(path, [("MAP01", b""), ("TEXTMAP", text), ("ENDMAP", b"")])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_checks.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    flats(os.path.join(folder, "flats200k.wad"), 200000, 200, 1)
    flats(os.path.join(folder, "flats100k.wad"), 100000, 200, 2)
    sprites(os.path.join(folder, "spritesA.wad"), 1)
    sprites(os.path.join(folder, "spritesB.wad"), 2)
    textmap(os.path.join(folder, "textmap.wad"))
    write_wad(os.path.join(folder, "tiny-iwad.wad"), [("F_START", b""), ("F_END", b"")], b"IWAD")
    write_wad(os.path.join(folder, "small.wad"), [("SMALL", b"a small lump")])


if __name__ == "__main__":
    main()
