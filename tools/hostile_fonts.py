#!/usr/bin/env python3
"""Writes fonts whose glyph 'A' costs the generator the most that the font
checks let through, into the folder given (default: hostile-fonts/).

Each stays within what the checks accept: a box of at most 8 line heights
(the line height is 1000 font units), coordinates within 16 bits, at most
131,072 outline vertices, CFF charstrings of at most 65,536 operators and
operands. tools/glyph_cost times them. The sfnt, glyf and CFF builders are
tests/fixtures/make_fixtures.py's; needs only Python 3.

  flood.ttf    two references to a 65,534-point contour of off-curve points
               only: 131,068 quadratics, box 8 line heights
  dots.ttf     32,767 one-point contours over a box of 8 line heights
  zigzag.ttf   one contour of 16,000 lines across a box of 8 line heights
  square.ttf   a plain square of 8 line heights: texels and nothing else
  cubics.otf   as many coincident cubics as one charstring holds, box 8
               line heights
  rings.otf    400 concentric rings of 4 cubics, box of one line height
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests',
                                'fixtures'))
import make_fixtures as mf  # noqa: E402

BOX = 8 * 1000 - 1  # just within 8 line heights
RRCURVETO = b'\x08'


def truetype(folder, name, glyphs):
    """glyphs: glyph data from index 1 on; 'A' is the last."""
    glyphs = [b''] + glyphs
    font = mf.truetype(glyphs, mapping={0x41: len(glyphs) - 1}, loca_long=1)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(font)


def opentype(folder, name, charstring):
    font = mf.opentype(mf.cff([mf.CS_EMPTY, charstring]), 2)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(font)


def flood(folder):
    n = 65534
    points = [(BOX * i // n, BOX if i % 2 else 0, 0) for i in range(n)]
    base = mf.simple([points])
    a = mf.composite([(1, 0, 0), (1, 0, 0)], box=(0, 0, BOX, BOX))
    truetype(folder, 'flood.ttf', [base, a])


def dots(folder):
    n = 32767
    side = int(math.ceil(math.sqrt(n)))
    contours = [[(BOX * (i % side) // (side - 1), BOX * (i // side) // (side - 1), 1)]
                for i in range(n)]
    truetype(folder, 'dots.ttf', [mf.simple(contours)])


def zigzag(folder):
    half = 8000
    top = [(BOX * i // half, BOX if i % 2 else BOX - 40, 1) for i in range(half)]
    bottom = [(BOX * i // half, 40 if i % 2 else 0, 1) for i in reversed(range(half))]
    truetype(folder, 'zigzag.ttf', [mf.simple([top + bottom])])


def square(folder):
    contour = [(0, 0, 1), (0, BOX, 1), (BOX, BOX, 1), (BOX, 0, 1)]
    truetype(folder, 'square.ttf', [mf.simple([contour])])


def cubics(folder):
    # Out along one cubic and back along its mirror, over and over: every
    # curve lies on the first two, so none can be left out anywhere. Eight
    # curves (48 operands) per rrcurveto, within 65,536 tokens.
    third = BOX // 3
    out = [third, BOX, third, -BOX, third, BOX]
    back = [-v for v in out]
    items = [0, 0, mf.RMOVETO]
    tokens = 3
    while tokens + 49 + 1 <= 65536:
        items += (out + back) * 4 + [RRCURVETO]
        tokens += 49
    items.append(mf.ENDCHAR)
    opentype(folder, 'cubics.otf', mf.cs(*items))


def rings(folder, count=400):
    # Circles of radius 20 to 419 around (500, 500), each of four cubics.
    items = []
    x = y = 0
    for i in range(count):
        r = 20 + i
        d = round(0.5523 * r)
        sx, sy = 500 + r, 500
        items += [sx - x, sy - y, mf.RMOVETO]
        items += [0, d, d - r, r - d, -d, 0, RRCURVETO]
        items += [-d, 0, d - r, d - r, 0, -d, RRCURVETO]
        items += [0, -d, r - d, d - r, d, 0, RRCURVETO]
        items += [d, 0, r - d, r - d, 0, d, RRCURVETO]
        x, y = sx, sy
    items.append(mf.ENDCHAR)
    opentype(folder, 'rings.otf', mf.cs(*items))


def main():
    args = sys.argv[1:]
    # An option is never taken for a folder: "--help" once became one.
    if len(args) > 1 or (args and args[0].startswith('-')):
        help_asked = args in (['-h'], ['--help'])
        print('usage: hostile_fonts.py [FOLDER]   (default: hostile-fonts/)',
              file=sys.stdout if help_asked else sys.stderr)
        sys.exit(0 if help_asked else 2)
    folder = args[0] if args else 'hostile-fonts'
    os.makedirs(folder, exist_ok=True)
    for make in (flood, dots, zigzag, square, cubics, rings):
        make(folder)


if __name__ == '__main__':
    main()
