#!/usr/bin/env python3
"""Draws the small embellishment and mask pictures that ship in data/files:
the frame and particle pictures of the two frame scenes, the petals of the
particle presets and a few masks. Run it from the tree's root; it rewrites the
files in place (they are committed, so a build needs no Python)."""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files")


def bmp32(path, w, h, pixel):
    """A top-down-free (bottom-up) 32-bit BMP with an alpha mask (V4 header)."""
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    data = b"".join(rows)
    header_size = 108
    offset = 14 + header_size
    v4 = struct.pack("<IiiHHIIiiII", header_size, w, h, 1, 32, 3, len(data), 2835, 2835, 0, 0)
    v4 += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    v4 += b"BGRs" + bytes(36) + bytes(12)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(v4)
        f.write(data)


def bmp8grey(path, w, h, level):
    """An 8-bit grey BMP (palette 0..255), as masks are stored."""
    stride = (w + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytes(level(x, y) for x in range(w)) + bytes(stride - w)
        rows.append(row)
    data = b"".join(rows)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(info + palette + data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def frame(colour, inner):
    """A picture frame: a bevelled border, transparent inside."""
    def pixel(x, y, w=200, h=150, border=14):
        d = min(x, y, w - 1 - x, h - 1 - y)
        if d >= border:
            return (0, 0, 0, 0)
        shade = 0.6 + 0.4 * math.sin(math.pi * d / border)
        stripe = 1.0 if (x + y) // 6 % 2 else 0.85
        base = inner if d in (border - 2, border - 1) else colour
        return tuple(clamp(c * shade * stripe) for c in base) + (255,)
    return pixel


def bubble(x, y, size=32):
    c = (size - 1) / 2
    r = math.hypot(x - c, y - c) / (size / 2)
    if r > 1:
        return (0, 0, 0, 0)
    rim = r ** 6
    glint = max(0.0, 1 - math.hypot(x - size * 0.33, y - size * 0.3) / (size * 0.15))
    a = clamp(40 + 215 * max(rim, glint))
    return (clamp(170 + 85 * glint), clamp(220 + 35 * glint), 255, a)


def droplet(x, y, w=24, h=32):
    # a round bottom and a pointed top
    cx, cy, r = (w - 1) / 2, h * 0.64, w * 0.45
    inside = math.hypot(x - cx, y - cy) <= r or (y < cy and abs(x - cx) <= r * (y / cy) ** 1.5)
    if not inside:
        return (0, 0, 0, 0)
    light = max(0.0, 1 - math.hypot(x - cx * 0.7, y - cy * 0.9) / r)
    return (clamp(90 + 150 * light), clamp(160 + 90 * light), 255, 200)


def petal(w, h, colour):
    def pixel(x, y):
        u = (x - (w - 1) / 2) / (w / 2)
        v = (y - (h - 1) / 2) / (h / 2)
        # a leaf shape: an ellipse pinched at both ends
        if u * u + (v * v) * (1 + 0.8 * abs(u)) > 1:
            return (0, 0, 0, 0)
        vein = 1 - 0.25 * max(0.0, 1 - abs(v) * 8)
        shade = 0.75 + 0.25 * (1 - abs(u))
        return tuple(clamp(c * shade * vein) for c in colour) + (235,)
    return pixel


def main():
    emb = os.path.join(ROOT, "Embellishment")
    masks = os.path.join(ROOT, "Mask")
    os.makedirs(emb, exist_ok=True)
    os.makedirs(masks, exist_ok=True)
    bmp32(os.path.join(emb, "Frame008.bmp"), 200, 150, frame((200, 160, 60), (255, 240, 200)))
    bmp32(os.path.join(emb, "Frame011.bmp"), 200, 150, frame((70, 120, 190), (220, 235, 255)))
    bmp32(os.path.join(emb, "Bubble.bmp"), 32, 32, bubble)
    bmp32(os.path.join(emb, "Water droplets.bmp"), 24, 32, droplet)
    for name, w, h, colour in (("Petal01", 45, 46, (250, 150, 180)), ("Petal03", 43, 41, (255, 190, 200)),
                               ("Petal04", 35, 48, (240, 120, 160)), ("Petal06", 85, 44, (255, 170, 190))):
        bmp32(os.path.join(emb, name + ".bmp"), w, h, petal(w, h, colour))
    size = 64
    c = (size - 1) / 2
    bmp8grey(os.path.join(masks, "Round.bmp"), size, size,
             lambda x, y: clamp(255 * min(1.0, max(0.0, (c - math.hypot(x - c, y - c)) / 3))))
    bmp8grey(os.path.join(masks, "Antialiasing.bmp"), size, size,
             lambda x, y: clamp(255 * min(1.0, min(x, y, size - 1 - x, size - 1 - y) / 4)))
    bmp8grey(os.path.join(masks, "Diamond.bmp"), size, size,
             lambda x, y: 255 if abs(x - c) + abs(y - c) <= c else 0)


if __name__ == "__main__":
    main()
