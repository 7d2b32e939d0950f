# Composes the game window from the generated BMPs as the game shows it, and enlarged copies of each picture.
"""Usage: preview.py ASSETS_DIR OUT_DIR

Writes OUT_DIR/window-start.png and window-victory.png (client area 940 x 465: landscape, rules
panel or shepherd, the seven sheep) and OUT_DIR/<picture>-x<k>.png enlarged views.
"""
import struct
import sys
from pathlib import Path

from pictures import write_png

CLIENT_W, CLIENT_H = 940, 465
WINDOW_GREEN = (0, 128, 0)


def read_bmp(path):
    data = Path(path).read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * row_bytes
        rows.append([(data[base + x * 3 + 2], data[base + x * 3 + 1], data[base + x * 3]) for x in range(width)])
    return width, height, rows


def blit(canvas, picture, left, top, width=None, keyed=False):
    """Draws a picture; with keyed, pixels equal to its bottom-left pixel are skipped, as the game does."""
    w, h, rows = picture
    key = rows[h - 1][0] if keyed else None
    for y in range(h):
        cy = top + y
        if not 0 <= cy < CLIENT_H:
            continue
        for x in range(width or w):
            cx = left + x
            if 0 <= cx < CLIENT_W and rows[y][x] != key:
                canvas[cy][cx] = rows[y][x]


def enlarged(picture, k):
    w, h, rows = picture
    return w * k, h * k, [[px for px in row for _ in range(k)] for row in rows for _ in range(k)]


def main():
    assets, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    pics = {p.stem: read_bmp(p) for p in sorted((assets / "pictures").glob("*.bmp"))}

    w, h, rows = pics["cells"]
    slots = [(106, h, [row[106 * i:106 * i + 106] for row in rows]) for i in range(3)]
    # Before the first press: panel shown, white sheep left; after solving: swapped, shepherd shown.
    for name, kinds, panel in (("start", (1, 1, 1, 2, 0, 0, 0), True), ("victory", (0, 0, 0, 2, 1, 1, 1), False)):
        canvas = [[WINDOW_GREEN] * CLIENT_W for _ in range(CLIENT_H)]
        blit(canvas, pics["landscape"], 2, 2)
        if panel:
            blit(canvas, pics["panel"], 767, 2, width=170)
        for i, kind in enumerate(kinds):
            blit(canvas, slots[kind], 2 + 106 * i, 152, keyed=True)
        if not panel:
            blit(canvas, pics["shepherd"], 282, 74, keyed=True)
        write_png(out / f"window-{name}.png", CLIENT_W, CLIENT_H, canvas)

    for name, k in (("cells", 4), ("shepherd", 4), ("bbignore", 12), ("bbretry", 12), ("panel", 2)):
        write_png(out / f"{name}-x{k}.png", *enlarged(pics[name], k))


if __name__ == "__main__":
    main()
