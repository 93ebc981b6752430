#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz/<target>/.

Every seed is built here byte by byte, small and valid (or deliberately cut
short where that reaches a different path), so the corpora can be made again
from nothing: python3 fuzz/make_seeds.py. Stored findings (files named
crash-*, oom-*, timeout-* or case-*) are never touched.
"""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def archive(members, extra=b""):
    """count, records, then the members' data in order."""
    head = struct.pack("<H", len(members))
    records_len = sum(1 + len(n) + 8 for n, _ in members)
    offset = 2 + records_len
    body = b""
    for name, data in members:
        head += bytes([len(name)]) + name + struct.pack("<ii", offset, len(data))
        offset += len(data)
        body += data
    return head + body + extra


def scr(w, h, flag, seed=1):
    out = struct.pack("<HHB", w, h, flag)
    if flag:
        out += bytes((i * 5 + seed) % 64 for i in range(768))
    block = (w * h) & 0xFFFF
    for k in range(4):
        out += bytes((seed * 37 + k * 61 + i * 7) % 255 + 1 for i in range(block))
    return out


def palette_text(header, scale):
    lines = [header, "0100", "256"]
    for e in range(256):
        lines.append("%d %d %d" % ((e * scale) % (64 * scale), (e * 3 + 1) % (64 * scale), 255 % (64 * scale) - e % 64))
    return "\r\n".join(lines) + "\r\n"


def module(title, patterns, sample_words=32, orders=None, restart=0):
    """A four-channel M.K. module: one looping sample, the given patterns
    (lists of 64 rows of 4 cells (period, sample, effect, param))."""
    h = bytearray(1084)
    h[0:len(title)] = title
    # sample 1: length, finetune 0, volume 64, loop over all of it
    s = 20
    h[s:s + 22] = b"square".ljust(22, b"\0")
    struct.pack_into(">HBBHH", h, s + 22, sample_words, 0, 64, 0, sample_words)
    orders = orders if orders is not None else list(range(len(patterns)))
    h[950] = len(orders)
    h[951] = restart
    h[952:952 + len(orders)] = bytes(orders)
    h[1080:1084] = b"M.K."
    body = b""
    for rows in patterns:
        for row in rows:
            for period, sample, effect, param in row:
                body += bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                               ((sample & 0x0F) << 4) | effect, param])
    data = bytes(((i // 8) % 2) * 0x60 + 0x10 for i in range(2 * sample_words))
    return bytes(h) + body + data


def empty_pattern():
    return [[(0, 0, 0, 0)] * 4 for _ in range(64)]


def main():
    # The archive directory.
    pic = scr(8, 4, 1)
    write("archive", "seed-three-members", archive([(b"PULPIT.SCR", pic), (b"readme.txt", b"Vexil 97\r\n"),
                                                    (b"empty", b"")]))
    write("archive", "seed-no-members", archive([]))
    write("archive", "seed-duplicate-names", archive([(b"A", b"first"), (b"a", b"second!")]))
    write("archive", "seed-directory-cut-short", archive([(b"PULPIT.SCR", pic)])[:9])
    bad = bytearray(archive([(b"X.BIN", b"abc")]))
    struct.pack_into("<ii", bad, 2 + 1 + 5, -16, 0x7FFFFFFF)  # offset before the start, huge size
    write("archive", "seed-negative-offset", bytes(bad))

    # SCR pictures.
    write("scrpic", "seed-palette", scr(8, 4, 1))
    write("scrpic", "seed-no-palette", scr(6, 3, 0, seed=2))
    write("scrpic", "seed-empty-blocks", scr(0, 200, 0))
    write("scrpic", "seed-two-palettes-flag", scr(2, 2, 2)[:5 + 768] + bytes(768) + scr(2, 2, 0)[5:])
    write("scrpic", "seed-header-only", scr(8, 4, 1)[:4])
    write("scrpic", "seed-wrong-size", scr(8, 4, 0) + b"\0")

    # RAW pictures: W-1, H-1, x, y, then the pixels.
    def raw(w, h, x, y, pixels=None):
        head = bytes([w - 1, h - 1]) + struct.pack("<hh", x, y)
        if pixels is None:
            pixels = bytes((i * 7 + j * 13) % 255 + 1 for j in range(1, h + 1) for i in range(1, w + 1))
        return head + pixels
    write("rawpic", "seed-8x4", raw(8, 4, 10, 20))
    write("rawpic", "seed-short-file", raw(16, 16, 0, 0, b"\x0d\x0a\x1a\x00abc"))
    write("rawpic", "seed-edge-of-window", raw(32, 32, 32760, -5))

    # Palette files, both kinds.
    write("palette", "seed-jasc.pal", palette_text("JASC-PAL", 4))
    write("palette", "seed-plain.pal", palette_text("Vexil 97 palette", 1))
    write("palette", "seed-jasc-lf-only.pal", palette_text("JASC-PAL", 4).replace("\r\n", "\n"))
    write("palette", "seed-short.pal", "JASC-PAL\r\n0100\r\n256\r\n255 -1 +300\r\n1\x1a7 7 7\r\n")

    # Modules. Bit 0 of title bytes 0 and 1: ProTracker quirks, loop forever.
    notes = empty_pattern()
    for row in range(0, 64, 4):
        notes[row][row // 4 % 4] = (428 - row, 1, 0, 0)
    notes[8][1] = (214, 1, 0x0, 0x37)  # arpeggio
    notes[16][2] = (0, 0, 0xA, 0x0F)   # volume slide
    notes[20][3] = (0, 0, 0xF, 0x03)   # speed 3
    notes[32][0] = (856, 1, 0xE, 0x61)  # pattern loop
    jump = empty_pattern()
    jump[0][0] = (428, 1, 0xC, 0x20)
    jump[3][1] = (0, 0, 0xB, 0x00)     # back to order 0
    write("modplay", "seed-one-pattern.mod", module(b"fuzz", [notes]))
    write("modplay", "seed-jump-back.mod", module(b"se quirks", [notes, jump], orders=[0, 1]))
    write("modplay", "seed-play-once.mod", module(b"ab once", [jump], restart=0))
    write("modplay", "seed-header-only.mod", module(b"fuzz", [notes])[:1084])

    # Recorder scripts.
    write("script", "seed-every-event.txt",
          "# every kind of event\n0.5 key Esc\n1 key F10\n1.25 type dir c:\\\n2 move 100 50\n"
          "2.5 press left\n2.6 release left\n3 click right\n3.5 mickeys -3 4\n4 key Enter\n")
    write("script", "seed-unsorted.txt", "5 key a\n1 key b  # later in the file, earlier in time\n3 click middle\n")
    write("script", "seed-error.txt", "1 key Enter\n2 jump left\n")
    write("script", "seed-crlf.txt", "0.001 key Space\r\n1000000000.999999999 key Tab\r\n")


if __name__ == "__main__":
    sys.exit(main())
