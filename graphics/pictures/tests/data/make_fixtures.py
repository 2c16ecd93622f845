# Writes the picture fixtures into the folder given as the first argument and prints, as JSON, what Pillow
# itself reads from each file: {"name": [width, height, "FORMAT"], ...}.
import io
import json
import os
import struct
import sys

from PIL import Image

out = sys.argv[1]


def path(name):
    return os.path.join(out, name)


def gradient(w, h, mode="RGB"):
    im = Image.new("RGB", (w, h))
    im.putdata([((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256) for y in range(h) for x in range(w)])
    return im.convert(mode)


def gif_blocks(data):
    """Offset of the first image descriptor and the end of the header with its global table."""
    flags = data[10]
    pos = 13 + (3 * (1 << ((flags & 7) + 1)) if flags & 0x80 else 0)
    header_end = pos
    while data[pos] == 0x21:
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    return header_end, pos


def gif_without_global_table(src):
    """The same picture with its global colour table moved into the image descriptor as a local one."""
    flags = src[10]
    assert flags & 0x80
    size_bits = flags & 7
    table = src[13:13 + 3 * (1 << (size_bits + 1))]
    header_end, desc = gif_blocks(src)
    head = bytearray(src[:13])
    head[10] = flags & 0x70  # no global table
    descriptor = bytearray(src[desc:desc + 10])
    descriptor[9] = (descriptor[9] & 0x40) | 0x80 | size_bits
    return bytes(head) + src[header_end:desc] + bytes(descriptor) + table + src[desc + 10:]


def tiff(order, w, h):
    """A grey, uncompressed TIFF: ImageWidth as SHORT, ImageLength as LONG, in the given byte order."""
    e = "<" if order == b"II" else ">"
    entries = [(256, 3, 1, w), (257, 4, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1), (273, 4, 1, 0),
               (277, 3, 1, 1), (278, 4, 1, h), (279, 4, 1, w * h)]
    ifd_off = 8
    data_off = ifd_off + 2 + 12 * len(entries) + 4
    b = order + struct.pack(e + "HI", 42, ifd_off) + struct.pack(e + "H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_off
        field = struct.pack(e + "H", value) + b"\0\0" if typ == 3 else struct.pack(e + "I", value)
        b += struct.pack(e + "HHI", tag, typ, count) + field
    b += struct.pack(e + "I", 0)
    return b + bytes((x * 3 + y * 5) % 256 for y in range(h) for x in range(w))


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def save(im, name, **kw):
    buf = io.BytesIO()
    im.save(buf, **kw)
    write(name, buf.getvalue())
    return buf.getvalue()


save(gradient(37, 23), "baseline.jpg", format="JPEG", quality=90)
save(gradient(41, 19), "progressive.jpg", format="JPEG", progressive=True)
jpg = open(path("baseline.jpg"), "rb").read()
# An APP2 (colour profile) and an APP14 (Adobe) segment first: JPEG files start with any marker.
write("app2.jpg", jpg[:2] + b"\xff\xe2\x00\x06ABCD" + jpg[2:])
write("app14.jpg", jpg[:2] + b"\xff\xee\x00\x06ABCD" + jpg[2:])
save(gradient(33, 17), "small.png", format="PNG")
save(Image.new("L", (70000, 2), 128), "wide.png", format="PNG")
save(Image.new("L", (3, 70001), 64), "tall.png", format="PNG")
gif = save(gradient(27, 15).convert("P"), "global.gif", format="GIF")
write("local.gif", gif_without_global_table(gif))
frames = [gradient(21, 13).convert("P"), gradient(21, 13).transpose(Image.FLIP_LEFT_RIGHT).convert("P")]
save(frames[0], "two_frames.gif", format="GIF", save_all=True, append_images=frames[1:], duration=[100, 200], loop=0)
# A first frame delay of 44 hundredths puts the byte 2C inside the graphic control extension.
save(frames[0], "delay44.gif", format="GIF", save_all=True, append_images=frames[1:], duration=[440, 200], loop=0)
bmp = save(gradient(29, 13), "bottom_up.bmp", format="BMP")
top = bytearray(bmp)
height = struct.unpack_from("<i", top, 22)[0]
struct.pack_into("<i", top, 22, -height)
row = ((29 * 3 + 3) // 4) * 4
start = struct.unpack_from("<I", top, 10)[0]
rows = [bytes(top[start + i * row:start + (i + 1) * row]) for i in range(height)]
top[start:start + row * height] = b"".join(reversed(rows))
write("top_down.bmp", bytes(top))
save(Image.new("RGB", (70000, 1), (9, 8, 7)), "wide.bmp", format="BMP")
write("le.tif", tiff(b"II", 300, 7))
write("be.tif", tiff(b"MM", 513, 3))
save(gradient(16, 16), "icon.ico", format="ICO", sizes=[(16, 16)])

result = {}
for name in sorted(os.listdir(out)):
    try:
        with Image.open(path(name)) as im:
            result[name] = [im.size[0], im.size[1], im.format]
    except Exception as e:  # noqa: BLE001
        result[name] = [0, 0, "error: %s" % e]
print(json.dumps(result))
