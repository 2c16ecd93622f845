# Reads data sets from standard input and prints what NumPy and SciPy compute from them, one result a line:
# "<name> <values...>". Lines in: "a <values>", "b <values>", "m <width> <values in row order>".
import sys

import numpy as np
from scipy import special, stats

data = {}
for line in sys.stdin:
    parts = line.split()
    if parts:
        data[parts[0]] = [float(v) for v in parts[1:]]

a = np.array(data["a"])
b = np.array(data["b"])
w = int(data["m"][0])
m = np.array(data["m"][1:]).reshape(-1, w)


def out(name, values):
    print(name, *[repr(float(v)) for v in np.ravel(values)])


for axis, tag in ((1, "rows"), (0, "cols")):
    out("mean_" + tag, m.mean(axis=axis))
    out("var0_" + tag, m.var(axis=axis, ddof=0))
    out("var1_" + tag, m.var(axis=axis, ddof=1))
    out("median_" + tag, np.median(m, axis=axis))
    out("cumsum_" + tag, np.cumsum(m, axis=axis))
    out("diff_" + tag, np.diff(m, axis=axis))
    out("sort_" + tag, np.sort(m, axis=axis))

out("ttest_pooled", stats.ttest_ind(a, b, equal_var=True))
out("ttest_unequal", stats.ttest_ind(a, b, equal_var=False))
out("ttest_rel", stats.ttest_rel(a[: len(b)], b))
va, vb = a.var(ddof=1), b.var(ddof=1)
if va > vb:
    f, d1, d2 = va / vb, len(a) - 1, len(b) - 1
else:
    f, d1, d2 = vb / va, len(b) - 1, len(a) - 1
out("ftest", [f, min(1.0, 2 * stats.f.sf(f, d1, d2))])
lo, hi = min(a.min(), b.min()), max(a.max(), b.max())
out("hist_a", np.histogram(a, bins=10, range=(lo, hi))[0])
out("hist_b", np.histogram(b, bins=10, range=(lo, hi))[0])
d = stats.ks_2samp(a, b).statistic
en = np.sqrt(len(a) * len(b) / (len(a) + len(b)))
out("ks2", [d, special.kolmogorov((en + 0.12 + 0.11 / en) * d)])

xs = [0.5, 3.0, 7.5, 20.0, 100.0]
out("gammaln", special.gammaln(xs))
out("betainc", [special.betainc(2.5, 4.0, 0.3), special.betainc(10.0, 3.0, 0.8), special.betainc(0.5, 0.5, 0.1)])
out("gammaincc", [special.gammaincc(2.0, 1.0), special.gammaincc(5.0, 9.0), special.gammaincc(0.5, 0.2)])
out("kolmogorov", special.kolmogorov([0.3, 0.8, 1.2, 2.0]))

x = np.array([0.0, 0.5, 1.0, 2.0, 3.0, 7.0])
out("normal", stats.norm.pdf(x, loc=1.0, scale=2.0))
out("lognormal", stats.lognorm.pdf(x, s=0.5, scale=np.exp(0.3)))
out("poisson", stats.poisson.pmf(x, 2.5))
out("rayleigh", stats.rayleigh.pdf(x, scale=1.5))
out("weibull", stats.weibull_min.pdf(x, 1.7, scale=1 / 0.8))
out("expon", stats.expon.pdf(x, scale=2.0))
out("binom", stats.binom.pmf(x, 7, 0.3))
