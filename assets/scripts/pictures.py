# Turns the rendered PNGs of art/ into the game's BMP pictures, the icon file and the packaging icons.
"""Usage: pictures.py RENDER_DIR ASSETS_DIR PACKAGING_ICONS_DIR

RENDER_DIR holds what rsvg-convert made of each SVG (see ../generate). The BMP and ICO headers are
written here by hand, so no converter's defaults reach the game.
"""
import struct
import sys
import zlib
from pathlib import Path

GREEN = (0, 255, 0)
WHITE = (255, 255, 255)
OLIVE = (128, 128, 0)
# Coverage at or above this makes an edge pixel part of the figure; below it, key colour.
COVERAGE_THRESHOLD = 128


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what rsvg-convert writes) into rows of RGBA."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, bpp = 8, b"", 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError(f"{path}: expected 8-bit RGB or RGBA without interlace")
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if bpp == 4:
            rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        else:
            rows.append([tuple(line[x * 3:x * 3 + 3]) + (255,) for x in range(width)])
        prev = line
    return width, height, rows


def write_png(path, width, height, rows, alpha=False):
    """Writes rows of RGB (or RGBA) tuples as a PNG: for previews and the packaging icons."""
    channels = 4 if alpha else 3
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px[:channels]) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp24(width, height, rows):
    """A complete 24-bit BI_RGB BMP file: bottom row first, rows padded to 4 bytes, pixels at 54."""
    row_bytes = (width * 3 + 3) & ~3
    pad = b"\x00" * (row_bytes - width * 3)
    pixels = b"".join(bytes(v for r, g, b in row for v in (b, g, r)) + pad for row in reversed(rows))
    assert len(pixels) == row_bytes * height
    file_header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return file_header + info_header + pixels


def over(px, ground):
    """Straight-alpha RGBA composited over an opaque ground colour."""
    a = px[3]
    return tuple((px[i] * a + ground[i] * (255 - a) + 127) // 255 for i in range(3))


def opaque(rows):
    return [[px[:3] if px[3] == 255 else over(px, (0, 0, 0)) for px in row] for row in rows]


def keyed(rows, mask, ground, key, avoid):
    """Figure pixels (mask true) take the render over a dark ground; the rest is the key colour.

    Edge pixels are thus never blended towards the key colour, which would show as a fringe.
    A figure pixel that came out equal to `avoid` (the key, or near it) is nudged off it.
    """
    out = []
    for y, row in enumerate(rows):
        line = []
        for x, px in enumerate(row):
            if not mask[y][x]:
                line.append(key)
                continue
            rgb = over(px, ground)
            if avoid(rgb):
                rgb = (max(rgb[0], 24), min(rgb[1], 200), max(rgb[2], 24))
            line.append(rgb)
        out.append(line)
    return out


def threshold(rows):
    return [[px[3] >= COVERAGE_THRESHOLD for px in row] for row in rows]


def near_green(rgb):
    return rgb[0] < 40 and rgb[1] > 200 and rgb[2] < 40


def cells(render):
    """Slot 0 the black sheep facing left, slot 1 the white sheep facing right, slot 2 empty.

    The white sheep's outline is taken as the exact mirror of the black one's mask, so that the two
    silhouettes match pixel for pixel whatever the rasteriser does with mirrored geometry.
    """
    w, h, rows = read_png(render / "sheep.png")
    assert (w, h) == (318, 120), (w, h)
    slot = 106
    mask0 = [[px[3] >= COVERAGE_THRESHOLD for px in row[:slot]] for row in rows]
    mask1 = [list(reversed(m)) for m in mask0]
    black = keyed([row[:slot] for row in rows], mask0, (22, 22, 26), GREEN, near_green)
    white = keyed([row[slot:2 * slot] for row in rows], mask1, (92, 58, 34), GREEN, near_green)
    empty = [[GREEN] * slot for _ in range(h)]
    return w, h, [black[y] + white[y] + empty[y] for y in range(h)]


def shepherd(render):
    w, h, rows = read_png(render / "shepherd.png")
    mask = threshold(rows)
    return w, h, keyed(rows, mask, (40, 30, 26), WHITE, lambda rgb: min(rgb) >= 250)


def glyph(render, name):
    """The 18 x 18 glyph and beside it its greyed twin: a grey shape over a white emboss, on olive."""
    w, h, rows = read_png(render / f"{name}.png")
    assert (w, h) == (18, 18), (w, h)
    mask = threshold(rows)
    normal = keyed(rows, mask, (0, 64, 0), OLIVE, lambda rgb: rgb == OLIVE)
    grey = []
    for y in range(h):
        line = []
        for x in range(w):
            if mask[y][x]:
                line.append((128, 128, 128))
            elif x > 0 and y > 0 and mask[y - 1][x - 1]:
                line.append((255, 255, 255))
            else:
                line.append(OLIVE)
        grey.append(line)
    return 2 * w, h, [normal[y] + grey[y] for y in range(h)]


def ico(images):
    """A Windows icon file of 32-bit BGRA DIB entries with their AND masks (1 = transparent)."""
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, rows in images:
        mask_row = ((size + 31) // 32) * 4
        pixels = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
        mask = b""
        for row in reversed(rows):
            bits = bytearray(mask_row)
            for x, px in enumerate(row):
                if px[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        blob = header + pixels + mask
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return struct.pack("<HHH", 0, 1, len(images)) + entries + blobs


def main():
    render, assets, packaging = (Path(a) for a in sys.argv[1:4])
    pictures = assets / "pictures"
    pictures.mkdir(parents=True, exist_ok=True)

    outputs = {}
    for name, size in (("landscape", (765, 466)), ("panel", (176, 466))):
        w, h, rows = read_png(render / f"{name}.png")
        assert (w, h) == size, (name, w, h)
        outputs[name] = (w, h, opaque(rows))
    outputs["shepherd"] = shepherd(render)
    outputs["cells"] = cells(render)
    outputs["bbignore"] = glyph(render, "bbignore")
    outputs["bbretry"] = glyph(render, "bbretry")
    for name, (w, h, rows) in outputs.items():
        (pictures / f"{name}.bmp").write_bytes(bmp24(w, h, rows))

    icons = {}
    for size in (16, 32, 48, 64, 128, 256):
        w, h, rows = read_png(render / f"icon{size}.png")
        assert (w, h) == (size, size)
        icons[size] = rows
        out = packaging / "hicolor" / f"{size}x{size}" / "apps"
        out.mkdir(parents=True, exist_ok=True)
        write_png(out / "vusk.png", size, size, rows, alpha=True)
    (assets / "icon").mkdir(exist_ok=True)
    (assets / "icon" / "vusk.ico").write_bytes(ico(sorted(icons.items())))


if __name__ == "__main__":
    main()
