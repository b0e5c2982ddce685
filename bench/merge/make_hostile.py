#!/usr/bin/env python3
"""Writes the inputs of bench/merge/hostile into a folder.

    make_hostile.py FOLDER

  alias.wad     18 MB: 75000 entries of one name alternating between two 8 MiB blocks
                that differ only in their last byte
  sparse.wad    256 MiB, sparse: a directory of 16 M entries of zeros
  textures.wad  17 MB: PNAMES and a TEXTURE1 of 4 M offsets at one record of 4 patches
                (as many placements as the lump has bytes, no more)
  decorate.wad  1 MB: 1900 DECORATE entries over one 1 MiB block
  many/         5000 small PWADs, each with a lump of its own and one shared name
  small.wad     the small second input every merge needs
"""
import os
import struct
import sys

MIB = 1 << 20


def name8(name):
    return name.encode("ascii").ljust(8, b"\0")


def write_wad(path, data, directory):
    """`data` is the bytes after the header; `directory` (offset, size, name) entries,
    offsets counted from the start of the file."""
    with open(path, "wb") as f:
        f.write(struct.pack("<4sii", b"PWAD", len(directory), 12 + len(data)))
        f.write(data)
        f.write(b"".join(struct.pack("<iI", o, s) + name8(n) for o, s, n in directory))


def alias(path):
    block = bytes(range(256)) * (8 * MIB // 256)
    other = block[:-1] + b"\xff"
    entries = [(12 + (i % 2) * len(block), len(block), "DATA") for i in range(75000)]
    write_wad(path, block + other, entries)


def sparse(path):
    count = 16 * MIB
    with open(path, "wb") as f:
        f.write(struct.pack("<4sii", b"PWAD", count, 12))
        f.truncate(12 + 16 * count)


def textures(path):
    pnames = struct.pack("<i", 1) + name8("P1")
    count = 4 * MIB
    at = 4 + 4 * count
    record = name8("SHARED") + struct.pack("<IhhIH", 0, 64, 128, 0, 4)
    record += b"".join(struct.pack("<hhhhh", 16 * k, 0, 0, 1, 0) for k in range(4))
    texture1 = struct.pack("<i", count) + struct.pack("<I", at) * count + record
    write_wad(path, pnames + texture1,
              [(12, len(pnames), "PNAMES"), (12 + len(pnames), len(texture1), "TEXTURE1")])


def decorate(path):
    line = b"actor Imp2 : DoomImp { Health 80 }\n"
    block = (line * (MIB // len(line) + 1))[:MIB]
    write_wad(path, block, [(12, len(block), "DECORATE")] * 1900)


def many(folder):
    os.makedirs(folder, exist_ok=True)
    for i in range(5000):
        own, shared = b"own %05d" % i, b"shared by all, from %05d" % i
        write_wad(os.path.join(folder, "in%04d.wad" % i), own + shared,
                  [(12, len(own), "L%05d" % i), (12 + len(own), len(shared), "COMMON")])


def small(path):
    write_wad(path, b"a small lump", [(12, 12, "SMALL")])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_hostile.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    alias(os.path.join(folder, "alias.wad"))
    sparse(os.path.join(folder, "sparse.wad"))
    textures(os.path.join(folder, "textures.wad"))
    decorate(os.path.join(folder, "decorate.wad"))
    many(os.path.join(folder, "many"))
    small(os.path.join(folder, "small.wad"))


if __name__ == "__main__":
    main()
