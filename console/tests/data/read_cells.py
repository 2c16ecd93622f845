# Reads rectangles of a grabbed console from a PNG, one "left top right bottom" per line on stdin, and
# prints for each: the most common colour (the cell's background) as "r g b", then the darkest and the
# lightest luminance found in it (the text).
import sys
from collections import Counter
from PIL import Image

img = Image.open(sys.argv[1]).convert("RGB")
for line in sys.stdin:
    parts = line.split()
    if len(parts) != 4:
        continue
    left, top, right, bottom = (int(p) for p in parts)
    pixels = [img.getpixel((x, y)) for y in range(top, bottom) for x in range(left, right)]
    (r, g, b), _ = Counter(pixels).most_common(1)[0]
    lum = [0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] for p in pixels]
    print(r, g, b, int(min(lum)), int(max(lum)))
