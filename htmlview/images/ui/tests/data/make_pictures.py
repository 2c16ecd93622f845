"""Makes the loader's test pictures with Pillow and writes what Pillow decodes from each.

For every picture NAME.EXT the folder gets NAME.EXT.rgba: width and height (4 bytes each, little-endian)
and the pixels as RGBA rows, as Pillow reads the file back. GIF animations get NAME.gif.frames: a line per
frame "duration" then "loop" (or -1), and NAME.gif.N.rgba per frame (RGBA after disposal).
"""
import struct
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageSequence

out = Path(sys.argv[1])


def dump(img, path):
    rgba = img.convert("RGBA")
    path.write_bytes(struct.pack("<II", rgba.width, rgba.height) + rgba.tobytes())


def grad(mode, w=23, h=17):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 11) % 256, (y * 15) % 256, ((x + y) * 7) % 256)
    return img.convert(mode) if mode != "RGB" else img


def save(img, name, **kw):
    path = out / name
    img.save(path, **kw)
    back = Image.open(path)
    if back.mode in ("I;16", "I;16B", "I"):
        # Pillow keeps 16-bit grey as integers; the high byte is what an 8-bit decoder shows.
        back = back.point(lambda v: v / 256).convert("L")
    dump(back, Path(str(path) + ".rgba"))


# PNG: every colour type and depth, interlaced, one-bit transparency and alpha.
save(grad("RGB"), "rgb.png")
save(grad("L"), "grey.png")
save(grad("LA"), "grey_alpha.png")
save(grad("RGBA"), "rgba.png")
pal = grad("RGB").quantize(16)
save(pal, "palette.png")
pal_t = pal.copy()
pal_t.info["transparency"] = 3
save(pal_t, "palette_trns.png", transparency=3)
pal_partial = pal.copy()
save(pal_partial, "palette_partial.png", transparency=bytes([0, 128] + [255] * 14))
rgb_t = grad("RGB")
save(rgb_t, "rgb_trns.png", transparency=(0, 0, 0))
grey16 = Image.new("I;16", (19, 7))
for y in range(7):
    for x in range(19):
        grey16.putpixel((x, y), x * 3000 + y * 700)
save(grey16, "grey16.png")
# 16-bit colour, interlaced: written by hand (Pillow writes neither).
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png16(path, w, h, pixels, interlace):
    raw = b""
    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            xs = list(range(x0, w, dx))
            ys = list(range(y0, h, dy))
            if not xs or not ys:
                continue
            for y in ys:
                raw += b"\0" + b"".join(struct.pack(">HHH", *pixels[y][x]) for x in xs)
    else:
        for y in range(h):
            raw += b"\0" + b"".join(struct.pack(">HHH", *pixels[y][x]) for x in range(w))
    ihdr = struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 1 if interlace else 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw)) +
                     png_chunk(b"IEND", b""))


w16, h16 = 21, 13
px16 = [[(x * 3100, y * 5000, (x * y * 300) % 65536) for x in range(w16)] for y in range(h16)]
for name, inter in (("rgb16.png", False), ("rgb16_interlaced.png", True)):
    p = out / name
    write_png16(p, w16, h16, px16, inter)
    expect = Image.new("RGB", (w16, h16))
    for y in range(h16):
        for x in range(w16):
            expect.putpixel((x, y), tuple(c >> 8 for c in px16[y][x]))
    dump(expect, Path(str(p) + ".rgba"))

# BMP, JPEG (baseline and progressive, colour and grey), ICO.
save(grad("RGB"), "rgb.bmp")
save(grad("RGB", 40, 30), "baseline.jpg", quality=90)
save(grad("RGB", 40, 30), "progressive.jpg", quality=90, progressive=True)
save(grad("L", 40, 30), "grey.jpg", quality=90)
save(grad("CMYK", 40, 30), "cmyk.jpg", quality=95)
icon = grad("RGBA", 32, 32)
d = ImageDraw.Draw(icon)
d.rectangle([0, 0, 9, 9], fill=(0, 0, 0, 0))
icon.save(out / "icon.ico", sizes=[(32, 32)])
dump(Image.open(out / "icon.ico"), out / "icon.ico.rgba")

# GIF animations: disposal, transparency, loops, delays.
frames = []
for i in range(4):
    f = Image.new("P", (20, 12), 0)
    f.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] + [0] * 3 * 251)
    dr = ImageDraw.Draw(f)
    dr.rectangle([i * 4, i * 2, i * 4 + 7, i * 2 + 5], fill=1 + i % 4)
    frames.append(f)
frames[0].save(out / "anim.gif", save_all=True, append_images=frames[1:], duration=[100, 20, 0, 50], loop=2,
               disposal=[1, 2, 1, 1], transparency=0, optimize=False)
frames[0].save(out / "anim_once.gif", save_all=True, append_images=frames[1:3], duration=70, disposal=1,
               optimize=False)
for name in ("anim.gif", "anim_once.gif"):
    im = Image.open(out / name)
    lines = [str(im.info.get("loop", -1))]
    for n, fr in enumerate(ImageSequence.Iterator(im)):
        lines.append(str(fr.info.get("duration", 0)))
        dump(fr, out / f"{name}.{n}.rgba")
    (out / f"{name}.frames").write_text("\n".join(lines) + "\n")
