#!/usr/bin/env python3
"""Draws a terminal screen captured with `tmux capture-pane -e -p` as a PNG.

Each cell is drawn as the VGA text mode drew it: 9 x 16 pixels, the glyph from
an 8 x 16 console font, the ninth column blank except for the line-drawing and
block characters, which the VGA widened into it. The block and shade
characters are drawn from the VGA's own patterns, so the art lines up exactly.

Only the standard library is used. The glyphs come from the Linux console
fonts of the Debian package console-setup-linux (/usr/share/consolefonts).

usage: ansi2png.py CAPTURE PNG [--cursor COLUMN,ROW] [--columns 80] [--rows 25]
  COLUMN and ROW count from 0, as tmux's #{cursor_x} and #{cursor_y} do; the
  cursor is drawn as the underline of insert mode.
"""

import argparse
import gzip
import re
import struct
import sys
import zlib

FONT_DIR = "/usr/share/consolefonts/"
# Tried in order for each character; none of them has all of CP437.
FONTS = ["FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz"]
CELL_W, CELL_H = 9, 16

# The VGA's 16 text colours in the order of the SGR colour numbers (black,
# red, green, brown, blue, magenta, cyan, light grey, then the bright ones).
ANSI_16 = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170),
       (0, 170, 170), (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85),
       (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255)]
DEFAULT_FG, DEFAULT_BG = ANSI_16[7], ANSI_16[0]


def load_psf1(path):
    """Returns (height, {code point: rows of 8 bits}) of a PSF1 font."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        raise ValueError(path + ": not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + g * height:4 + (g + 1) * height] for g in range(count)]
    table, glyph, i, mapping = data[4 + count * height:], 0, 0, {}
    while i + 1 < len(table) and glyph < count:
        (u,) = struct.unpack_from("<H", table, i)
        i += 2
        if u == 0xFFFF:
            glyph += 1
        elif u == 0xFFFE:  # a combining sequence: not used here
            while struct.unpack_from("<H", table, i)[0] != 0xFFFF:
                i += 2
        else:
            mapping.setdefault(u, glyphs[glyph])
    return height, mapping


def block_glyphs():
    """The VGA's block and shade characters as rows of 8 bits."""
    def rows(f):
        return bytes(f(y) for y in range(16))
    return {
        0x2588: rows(lambda y: 0xFF),                         # █
        0x2580: rows(lambda y: 0xFF if y < 8 else 0),         # ▀
        0x2584: rows(lambda y: 0xFF if y >= 8 else 0),        # ▄
        0x258C: rows(lambda y: 0xF0),                         # ▌
        0x2590: rows(lambda y: 0x0F),                         # ▐
        0x2591: rows(lambda y: (0x22, 0x88)[y % 2]),          # ░
        0x2592: rows(lambda y: (0x55, 0xAA)[y % 2]),          # ▒
        0x2593: rows(lambda y: (0xDD, 0x77)[y % 2]),          # ▓
        0x25A0: rows(lambda y: 0x7E if 4 <= y <= 11 else 0),  # ■
    }


def glyph_table():
    glyphs = {}
    for name in reversed(FONTS):
        try:
            height, mapping = load_psf1(FONT_DIR + name)
        except OSError:
            continue
        if height == CELL_H:
            glyphs.update(mapping)
    if not glyphs:
        sys.exit("ansi2png: no console font in %s (apt-get install console-setup-linux)" % FONT_DIR)
    glyphs.update(block_glyphs())
    return glyphs


def widens(code_point):
    """Characters whose eighth pixel column the VGA repeats in the ninth."""
    return 0x2500 <= code_point <= 0x259F


SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|[()][0-9A-Za-z]|[=>])")


def colour_256(n):
    if n < 16:
        return ANSI_16[n]
    if n < 232:
        n -= 16
        levels = (0, 95, 135, 175, 215, 255)
        return levels[n // 36], levels[(n // 6) % 6], levels[n % 6]
    v = 8 + 10 * (n - 232)
    return v, v, v


def apply_sgr(params, state):
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=DEFAULT_FG, bg=DEFAULT_BG, reverse=False)
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = ANSI_16[c - 30]
        elif 90 <= c <= 97:
            state["fg"] = ANSI_16[c - 90 + 8]
        elif 40 <= c <= 47:
            state["bg"] = ANSI_16[c - 40]
        elif 100 <= c <= 107:
            state["bg"] = ANSI_16[c - 100 + 8]
        elif c == 39:
            state["fg"] = DEFAULT_FG
        elif c == 49:
            state["bg"] = DEFAULT_BG
        elif c in (38, 48) and i + 1 < len(codes):
            key = "fg" if c == 38 else "bg"
            if codes[i + 1] == 2 and i + 4 < len(codes):
                state[key] = tuple(codes[i + 2:i + 5])
                i += 3
            elif codes[i + 1] == 5 and i + 2 < len(codes):
                state[key] = colour_256(codes[i + 2])
                i += 1
            i += 1
        i += 1


def parse(text, columns, rows):
    """The cells of the capture: rows of (character, foreground, background)."""
    blank = (" ", DEFAULT_FG, DEFAULT_BG)
    grid = [[blank] * columns for _ in range(rows)]
    state = {"fg": DEFAULT_FG, "bg": DEFAULT_BG, "reverse": False}
    for y, line in enumerate(text.split("\n")[:rows]):
        x, pos = 0, 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                apply_sgr(m.group(1), state)
                pos = m.end()
                continue
            m = OTHER_ESCAPE.match(line, pos)
            if m:
                pos = m.end()
                continue
            ch = line[pos]
            pos += 1
            if x < columns:
                fg, bg = state["fg"], state["bg"]
                if state["reverse"]:
                    fg, bg = bg, fg
                grid[y][x] = (ch, fg, bg)
            x += 1
        # The rest of the line keeps the background in force (tmux trims it).
        for rest in range(x, columns):
            grid[y][rest] = (" ", state["fg"], state["bg"] if not state["reverse"] else state["fg"])
    return grid


def render(grid, glyphs, cursor):
    rows, columns = len(grid), len(grid[0])
    palette, index = [], {}

    def colour(rgb):
        if rgb not in index:
            index[rgb] = len(palette)
            palette.append(rgb)
        return index[rgb]

    width, height = columns * CELL_W, rows * CELL_H
    pixels = [bytearray(width) for _ in range(height)]
    missing = set()
    for y, row in enumerate(grid):
        for x, (ch, fg, bg) in enumerate(row):
            f, b = colour(fg), colour(bg)
            cp = ord(ch)
            bitmap = glyphs.get(cp)
            if bitmap is None:
                missing.add(ch)
                bitmap = glyphs.get(ord("?"), bytes(CELL_H))
            for line in range(CELL_H):
                bits = bitmap[line]
                if cursor == (x, y) and line >= CELL_H - 2:
                    bits = 0xFF  # the underline cursor, drawn in the cell's colour
                ninth = bits & 1 if widens(cp) or cursor == (x, y) and line >= CELL_H - 2 else 0
                out = pixels[y * CELL_H + line]
                base = x * CELL_W
                for px in range(8):
                    out[base + px] = f if bits & (0x80 >> px) else b
                out[base + 8] = f if ninth else b
    if missing:
        print("ansi2png: no glyph for " + "".join(sorted(missing)), file=sys.stderr)
    return width, height, palette, pixels


def png(width, height, palette, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(rgb) for rgb in palette))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Draw a tmux capture as a PNG.")
    parser.add_argument("capture")
    parser.add_argument("png")
    parser.add_argument("--cursor", help="COLUMN,ROW from 0")
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    args = parser.parse_args()
    with open(args.capture, encoding="utf-8") as f:
        grid = parse(f.read(), args.columns, args.rows)
    cursor = tuple(int(v) for v in args.cursor.split(",")) if args.cursor else None
    width, height, palette, pixels = render(grid, glyph_table(), cursor)
    if len(palette) > 256:
        sys.exit("ansi2png: more than 256 colours")
    with open(args.png, "wb") as f:
        f.write(png(width, height, palette, pixels))


if __name__ == "__main__":
    main()
