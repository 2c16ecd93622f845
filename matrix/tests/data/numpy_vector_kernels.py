# Independent reference for the vector kernel tests: reads named operands from stdin, one per line
# ("name width height values..." for a matrix, "name values..." for a vector), and prints the results, one per
# line as "name values...", with 17 significant digits.
import math
import sys

import numpy as np

ops = {}
for line in sys.stdin:
    items = line.split()
    if not items:
        continue
    ops[items[0]] = items[1:]


def matrix(name):
    w, h = int(ops[name][0]), int(ops[name][1])
    return np.array([float(v) for v in ops[name][2:]], dtype=np.float64).reshape(h, w)


def vector(name):
    return np.array([float(v) for v in ops[name]], dtype=np.float64)


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in np.ravel(values)))


a, b = matrix("a"), matrix("b")
emit("product", a @ b)
emit("abs_product", np.abs(a) @ np.abs(b))
# Exactly rounded row sums of a: the reference for the eight-way partial sums.
emit("row_sums", [math.fsum(row) for row in a])
c, s = vector("cs")
x, y = vector("x"), vector("y")
emit("rot_x", c * x + s * y)
emit("rot_y", c * y - s * x)
