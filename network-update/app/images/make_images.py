#!/usr/bin/env python3
"""Draws the window icon and the eight toolbar pictures (32 x 32) and writes
them as XPM files next to this script, and each again at twice the size
(NAME_2x.xpm, 64 x 64) for screens at 200 %: shapes given by smooth
outlines are drawn afresh at the finer grid, pictures of whole pixels
(lines, outlines) get each pixel doubled, so both stay sharp. Shaded pictures get exactly the
number of colours they are meant to have: the pixels are ranked by their
shade and split into that many equal groups, one colour each.

It also draws the program's icon for desktops at each size of the hicolor
theme (16 to 256 px) and writes it as PNG files under packaging/icons: the
same picture as the window icon, drawn afresh at each size with smooth edges,
never scaled from a smaller one."""
import math
import os
import struct
import zlib

SIZE = 32   # the picture's grid; the shapes below are given on it
SCALE = 1   # pixels per grid unit of the picture being drawn
HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, '..', '..', '..', 'packaging', 'icons', 'hicolor')
ICON_NAME = 'network-firmware-update'
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
CHARS = [chr(c) for c in range(35, 127) if chr(c) not in '"\\']


def rounded_square(x, y, margin=1, radius=6):
    lo, hi = margin, SIZE - 1 - margin
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def grid_points(smooth):
    """The picture's pixels with the grid point each is drawn from: the
    pixel's centre on the grid for smooth shapes, the grid pixel it lies in
    for pictures of whole pixels."""
    size = SIZE * SCALE
    for y in range(size):
        for x in range(size):
            if smooth:
                yield x, y, (x + 0.5) / SCALE - 0.5, (y + 0.5) / SCALE - 0.5
            else:
                yield x, y, x // SCALE, y // SCALE


def shaded(shape, key, colours, gradient):
    """shape(x, y) -> bool, key(x, y) -> shade; `colours` in all, one of them
    transparent when the shape leaves pixels out."""
    size = SIZE * SCALE
    points = [(x, y, u, v) for x, y, u, v in grid_points(True) if shape(u, v)]
    transparent = len(points) < size * size
    groups = colours - (1 if transparent else 0)
    points.sort(key=lambda p: (key(p[2], p[3]), p[1], p[0]))
    palette, used = [], set()
    for k in range(groups):
        r, g, b = (int(round(v)) for v in gradient(k / max(groups - 1, 1)))
        channel = 0
        while (r, g, b) in used:  # neighbouring shades may round alike
            r, g, b = [(v + (1 if i == channel else 0)) % 256 for i, v in enumerate((r, g, b))]
            channel = (channel + 1) % 3
        used.add((r, g, b))
        palette.append((r, g, b))
    image = [[None] * size for _ in range(size)]
    for index, (x, y, _, _) in enumerate(points):
        image[y][x] = palette[index * groups // len(points)]
    return image


def flat(painter, smooth=False):
    """painter(x, y) -> colour or None."""
    size = SIZE * SCALE
    image = [[None] * size for _ in range(size)]
    for x, y, u, v in grid_points(smooth):
        image[y][x] = painter(u, v)
    return image


def write_xpm(name, image):
    colours = sorted({c for row in image for c in row if c is not None})
    has_none = any(c is None for row in image for c in row)
    width = 1 if len(colours) + has_none <= len(CHARS) else 2
    codes = [CHARS[i // len(CHARS)] + CHARS[i % len(CHARS)] if width == 2 else CHARS[i]
             for i in range(len(colours) + 1)]
    code_of = {c: codes[i + 1] for i, c in enumerate(colours)}
    none_code = codes[0]
    size = len(image)
    lines = [f'"{size} {size} {len(colours) + has_none} {width}",']
    if has_none:
        lines.append(f'"{none_code} c None",')
    lines += [f'"{code_of[c]} c #{c[0]:02X}{c[1]:02X}{c[2]:02X}",' for c in colours]
    rows = ['"' + ''.join(none_code if c is None else code_of[c] for c in row) + '"' for row in image]
    lines += [r + ',' for r in rows[:-1]] + [rows[-1]]
    with open(os.path.join(HERE, name + '.xpm'), 'w') as out:
        out.write(f'/* XPM */\nstatic const char* const {name}_xpm[] = {{\n')
        out.write('\n'.join(lines) + '\n};\n')
    print(name, len(colours) + has_none, 'colours')


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def down_arrow(x, y):
    return (13 <= x <= 18 and 7 <= y <= 17) or (y >= 17 and y <= 25 and abs(x - 15.5) <= 25 - y)


def window_icon():
    return shaded(lambda x, y: rounded_square(x, y, 0, 7),
                  lambda x, y: (2.0 if down_arrow(x, y) else 0) + 1 - math.hypot(x - 11, y - 9) / 36,
                  218, lambda t: mix((90, 8, 16), (255, 150, 150), t))


def scan_picture():
    def key(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        ring = 0.6 if abs(d - 5) < 0.8 or abs(d - 10) < 0.8 else 0
        angle = math.atan2(y - 15.5, x - 15.5)
        sweep = 0.8 if -1.2 < angle < -0.5 and d < 14 else 0
        return 1 - d / 16 + ring + sweep
    return shaded(lambda x, y: math.hypot(x - 15.5, y - 15.5) <= 15.5, key, 338,
                  lambda t: mix((0, 70, 20), (170, 255, 150), t))


def update_picture():
    return shaded(lambda x, y: rounded_square(x, y, 2, 5),
                  lambda x, y: (-2.0 if down_arrow(x, y) else 0) + 1 - math.hypot(x - 10, y - 8) / 40,
                  101, lambda t: mix((150, 110, 0), (255, 245, 120), t))


def identify_picture():
    def key(x, y):
        lamp = math.hypot(x - 15.5, y - 13) <= 7 or (12 <= x <= 19 and 20 <= y <= 25)
        return (2.0 if lamp else 0) + 1 - math.hypot(x - 8, y - 6) / 40
    return shaded(lambda x, y: rounded_square(x, y, 1, 6), key, 428,
                  lambda t: mix((40, 55, 75), (215, 228, 240), t))


def exit_picture():
    red, dark = (220, 30, 30), (120, 0, 0)
    def paint(x, y):
        d = min(abs(x - y), abs(x + y - 31))
        inside = 3 <= x <= 28 and 3 <= y <= 28
        if inside and d <= 3:
            return red
        if 2 <= x <= 29 and 2 <= y <= 29 and d <= 5:
            return dark
        return None
    return flat(paint, smooth=True)


def set_ip_picture():
    gold, olive = (212, 175, 55), (128, 128, 0)
    def paint(x, y):
        if not 12 <= y <= 19:
            return None
        column = x % 8
        if x < 1 or x > 30 or column == 0:
            return None
        edge = y in (12, 19) or column in (1, 7)
        return olive if edge else gold
    return flat(paint)


def select_interface_picture():
    black = (0, 0, 0)
    screens = [(1, 2), (19, 2), (10, 18)]  # top-left corners of 12 x 9 screens
    def outline(x, y):
        for sx, sy in screens:
            if sx <= x <= sx + 11 and sy <= y <= sy + 8:
                if x in (sx, sx + 11) or y in (sy, sy + 8):
                    return True
            if x == sx + 5 and y == sy + 9:           # stand
                return True
            if sx + 3 <= x <= sx + 8 and y == sy + 10:  # foot
                return True
        if y == 14 and 7 <= x <= 24:                   # network line
            return True
        if x in (7, 24) and 13 <= y <= 14:             # drops to the upper screens
            return True
        if x == 15 and 14 <= y <= 17:                  # drop to the lower screen
            return True
        return False
    return flat(lambda x, y: black if outline(x, y) else None)


def stop_picture():
    """A dark red rounded square with a light square inside: the sign for
    stopping that media players use."""
    dark, red, light = (110, 0, 0), (200, 35, 35), (250, 235, 235)
    def paint(x, y):
        if not rounded_square(x, y, 3, 5):
            return None
        if 11 <= x <= 20 and 11 <= y <= 20:
            return light
        return red if rounded_square(x, y, 4, 4) else dark
    return flat(paint, smooth=True)


def scan_targets_picture():
    """A target: two dark blue rings and a red centre, and the cross of a
    sight over it; the addresses a scan aims at."""
    blue, red = (20, 60, 140), (210, 30, 30)
    def paint(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        if d <= 3.5:
            return red
        if abs(d - 8.5) <= 1.2 or abs(d - 14) <= 1.3:
            return blue
        if d <= 15.5 and d >= 5 and (abs(x - 15.5) <= 1 or abs(y - 15.5) <= 1):
            return blue
        return None
    return flat(paint, smooth=True)


# The program's icon at any size. Shapes are given on the window icon's
# 32-unit grid and sampled 4 x 4 times per pixel, so edges are smooth and
# each size is drawn from the shapes themselves.
def icon_rounded_square(u, v):
    radius = 7.5
    cx = min(max(u, radius), 32 - radius)
    cy = min(max(v, radius), 32 - radius)
    return 0 <= u <= 32 and 0 <= v <= 32 and (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2


def icon_arrow(u, v):
    shaft = 13 <= u <= 19 and 7 <= v <= 18
    head = 17 <= v <= 26 and abs(u - 16) <= 26 - v
    return shaft or head


def icon_colour(u, v):
    light = max(0.0, 1 - math.hypot(u - 11.5, v - 9.5) / 30)
    dark, bright = (90, 8, 16), (255, 150, 150)
    if icon_arrow(u, v):
        return mix(dark, bright, 0.8 + 0.2 * light)
    return mix(dark, bright, 0.75 * light)


def program_icon(size):
    """Rows of (r, g, b, a), size x size."""
    samples = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total, covered = [0.0, 0.0, 0.0], 0
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) * 32 / size
                    v = (y + (sy + 0.5) / samples) * 32 / size
                    if icon_rounded_square(u, v):
                        covered += 1
                        total = [t + c for t, c in zip(total, icon_colour(u, v))]
            if covered:
                row.append(tuple(int(round(t / covered)) for t in total) +
                           (int(round(255 * covered / samples ** 2)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
                  chunk(b'IEND', b''))


def write_program_icons():
    for size in ICON_SIZES:
        path = os.path.join(ICONS, f'{size}x{size}', 'apps', ICON_NAME + '.png')
        write_png(os.path.normpath(path), program_icon(size))
        print(ICON_NAME, f'{size}x{size}')


PICTURES = [('window_icon', window_icon), ('scan', scan_picture), ('update', update_picture),
            ('exit', exit_picture), ('set_ip', set_ip_picture), ('identify', identify_picture),
            ('select_interface', select_interface_picture), ('stop', stop_picture),
            ('scan_targets', scan_targets_picture)]


if __name__ == '__main__':
    for scale, suffix in ((1, ''), (2, '_2x')):
        SCALE = scale
        for name, draw in PICTURES:
            write_xpm(name + suffix, draw())
    write_program_icons()
