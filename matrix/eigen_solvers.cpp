/*
 * Computes eigenvalues and eigenvectors of square matrices of doubles, with one path for symmetric
 * input and one for general input. The symmetric path copies the lower triangle into the vector
 * matrix, reduces it to tridiagonal form and iterates with QL. The general path works on a private
 * copy, reduces it to Hessenberg form and iterates with double-shift QR, giving real and imaginary
 * parts separately. Both reject non-finite input, bring extreme magnitudes into a workable range
 * first and scale the values back at the end. Vectors end up in columns, and normalising those of
 * the general path is a separate call made afterwards.
 */
#include "matrix/eigen_solvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"

namespace tidewell {

namespace {

// The spacing of doubles at 1, which is 2^-52; back-substitution uses it to judge when a vector
// has grown too large.
constexpr double cEps = 2.220446049250313e-16;

// max * sqrt(1 + (min / max)^2); 0 when both are 0.
double Hypot(double a, double b) {
  const double x = std::fabs(a), y = std::fabs(b);
  const double mx = std::max(x, y), mn = std::min(x, y);
  if (mx == 0) return 0;
  // The ratio is at most 1, so its square cannot overflow as a * a could. For 3 and 4 it is 0.75,
  // and 4 * sqrt(1.5625) = 5.
  const double q = mn / mx;
  return mx * std::sqrt(1 + q * q);
}

// Row-major square matrix view.
struct TView {
  // The view does not own the storage, and lw counts bytes, not elements, hence the char pointer
  // arithmetic for the row.
  double* p;
  TLineWidth lw;
  double& operator()(int row, int col) const {
    return *(reinterpret_cast<double*>(reinterpret_cast<char*>(p) + row * lw) + col);
  }
};

// False when an entry (of the lower triangle only, for the symmetric solver) is a NaN or an infinity: such a
// matrix has no eigenvalues to give, and the iterations would still stop (a NaN compares as negligible) and
// hand back finite numbers as if solved.
bool AllFinite(const TView& a, int n, bool lowerOnly) {
  for (int y = 0; y < n; ++y)
    for (int x = 0; x <= (lowerOnly ? y : n - 1); ++x)
      if (!std::isfinite(a(y, x))) return false;
  return true;
}

// Entries beyond 2^500 let a product of two of them, or the sum of two near the top of the range, overflow
// inside the iterations (an infinite sum made every off-diagonal element look negligible, and the diagonal came
// back as the eigenvalues). Such a matrix is solved scaled by an exact power of two that brings its largest
// entry just below 2^500, no further: that changes no eigenvector and scales every eigenvalue by the same
// power, which the caller takes back off, and it keeps the small entries (scaled into [0.5, 1), an entry 2^1074
// times smaller than the largest became zero, and so did its eigenvalue). Entries all below 2^-500 fail the
// other way (their products underflow to zero, and a complex pair came back as a real double zero): they are
// scaled up into [0.5, 1), which loses nothing. The exponent to scale back by, 0 when the matrix is left as it
// is.
int ScaleIntoSafeRange(const TView& a, int n, bool lowerOnly) {
  double largest = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x <= (lowerOnly ? y : n - 1); ++x) largest = std::max(largest, std::fabs(a(y, x)));
  if (!std::isfinite(largest) || largest == 0 || (largest <= 0x1p500 && largest >= 0x1p-500)) return 0;
  int exponent;
  // frexp gives the exponent that puts the largest entry into [0.5, 1). For 2^600 that is 601,
  // reduced to 101, so the entry becomes 2^499; for 2^-600 it is -599, and the entry becomes 0.5.
  std::frexp(largest, &exponent);
  if (largest > 0x1p500) exponent -= 500;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x <= (lowerOnly ? y : n - 1); ++x) a(y, x) = std::ldexp(a(y, x), -exponent);
  return exponent;
}

void ScaleBack(double* values, int n, int exponent) {
  if (exponent == 0 || values == nullptr) return;
  for (int i = 0; i < n; ++i) values[i] = std::ldexp(values[i], exponent);
}

// Complex division x / y that divides by the larger part of y first, so y is not squared. For (1 +
// 2i) / (3 + 4i), r = 0.75 and d = 6.25, giving 0.44 + 0.08i. The operands are passed by value,
// which lets callers store the result over an element used as an operand.
void CDiv(double xr, double xi, double yr, double yi, double& cr, double& ci) {
  if (std::fabs(yr) > std::fabs(yi)) {
    const double r = yi / yr, d = yr + r * yi;
    cr = (xr + r * xi) / d;
    ci = (xi - r * xr) / d;
  } else {
    const double r = yr / yi, d = yi + r * yr;
    cr = (r * xr + xi) / d;
    ci = (r * xi - xr) / d;
  }
}

// Householder reduction from the last row upwards, reading the lower triangle. On return d holds
// the diagonal, e[1] to e[n - 1] the subdiagonal, and a the accumulated orthogonal transformation
// that TridiagonalQL continues from.
void Tridiagonalise(const TView& a, int n, double* d, double* e) {
  for (int i = n - 1; i > 0; --i) {
    const int l = i - 1;
    double h = 0, scale = 0;
    if (l > 0) {
      for (int k = 0; k <= l; ++k) scale += std::fabs(a(i, k));
      // The row is already zero left of the diagonal, so no reflection is made; h stays 0, and
      // that tells the accumulation below to skip this row.
      if (scale == 0) {
        e[i] = a(i, l);
      } else {
        for (int k = 0; k <= l; ++k) {
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        // g takes the sign opposite to f so that f - g cannot cancel. For a row 3, 4 the scale is
        // 7, f = 4/7 and g = -5/7, so e[i] = -5, the length of the row with its sign turned.
        double g = f >= 0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0;
        for (int j = 0; j <= l; ++j) {
          a(j, i) = a(i, j) / h;
          g = 0;
          // Only the lower triangle holds the current matrix, so the product with column j
          // switches to the mirrored element beyond the diagonal. The part above it keeps the
          // scaled reflection vectors stored a few lines up.
          for (int k = 0; k <= j; ++k) g += a(j, k) * a(i, k);
          for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
          e[j] = g / h;
          f += e[j] * a(i, j);
        }
        const double hh = f / (h + h);
        for (int j = 0; j <= l; ++j) {
          f = a(i, j);
          // e[j] has to be corrected before the inner loop, which reads e[0] to e[j] in their
          // final form.
          e[j] = g = e[j] - hh * f;
          for (int k = 0; k <= j; ++k) a(j, k) -= (f * e[k] + g * a(i, k));
        }
      }
    } else {
      e[i] = a(i, l);
    }
    // Until the accumulation reaches row i, d[i] holds h, not a diagonal element; a nonzero value
    // marks that a reflection was made.
    d[i] = h;
  }
  d[0] = 0;
  e[0] = 0;
  for (int i = 0; i < n; ++i) {
    const int l = i - 1;
    if (d[i] != 0 && l >= 0) {
      // g(j) = sum over k of a(i, k) a(k, j), then a(k, j) -= g(j) a(k, i): row by row over contiguous memory
      // (column i and row i are not changed by the update, so the order of the j does not matter).
      std::vector<double> g(static_cast<std::size_t>(l) + 1, 0.0);
      for (int k = 0; k <= l; ++k) {
        const double f = a(i, k);
        const double* ak = &a(k, 0);
        for (int j = 0; j <= l; ++j) g[j] += f * ak[j];
      }
      for (int k = 0; k <= l; ++k) {
        const double f = a(k, i);
        double* ak = &a(k, 0);
        for (int j = 0; j <= l; ++j) ak[j] -= g[j] * f;
      }
    }
    // The diagonal element is saved before row and column i are reset to the identity, which
    // extends the accumulated transformation by one row for the next pass.
    d[i] = a(i, i);
    a(i, i) = 1;
    for (int j = 0; j <= l; ++j) a(j, i) = a(i, j) = 0;
  }
}

TEigenvalueConvergence TridiagonalQL(double* d, double* e, int n, const TView& z) {
  // Shifted down by one so that e[i] couples d[i] and d[i + 1]; the last element has no partner
  // and is cleared.
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0;
  for (int l = 0; l < n; ++l) {
    int iter = 0;
    int m;
    do {
      for (m = l; m < n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // The coupling is negligible when adding it leaves the sum of its neighbours unchanged in
        // double precision. The block l to m is then handled on its own, and m == l means that
        // d[l] is finished.
        if (e[m] + dd == dd) break;
      }
      if (m != l) {
        // The count restarts for each l. The 30th pass is not run: the function gives up with d
        // and the vectors partly transformed.
        if (++iter == 30) return TEigenvalueConvergence::qlNoConverge;
        double g = (d[l + 1] - d[l]) / (2 * e[l]);
        double r = Hypot(g, 1);
        // Implicit shift taken from the leading 2 by 2 block. The root is given the sign of g so
        // that the denominator cannot cancel.
        g = d[m] - d[l] + e[l] / (g + (g >= 0 ? std::fabs(r) : -std::fabs(r)));
        double s = 1, c = 1, p = 0;
        int i;
        for (i = m - 1; i >= l; --i) {
          double f = s * e[i];
          const double b = c * e[i];
          e[i + 1] = (r = Hypot(f, g));
          // The rotation has vanished, so the matrix splits here: the pending shift is taken off,
          // the coupling is cleared and the search for a block starts again.
          if (r == 0) {
            d[i + 1] -= p;
            e[m] = 0;
            break;
          }
          s = f / r;
          c = g / r;
          g = d[i + 1] - p;
          r = (d[i] - g) * s + 2 * c * b;
          d[i + 1] = g + (p = s * r);
          g = c * r - b;
          // z holds the vectors in rows here (the transpose): each rotation runs over contiguous memory.
          double* zi = &z(i, 0);
          double* zi1 = &z(i + 1, 0);
          for (int k = 0; k < n; ++k) {
            f = zi1[k];
            zi1[k] = s * zi[k] + c * f;
            zi[k] = c * zi[k] - s * f;
          }
        }
        // i >= l tells the early break from a loop that ran to its end with r equal to 0. The
        // continue goes to the loop condition, where m != l still holds, so another pass follows.
        if (r == 0 && i >= l) continue;
        d[l] -= p;
        e[l] = g;
        e[m] = 0;
      }
    } while (m != l);
  }
  return TEigenvalueConvergence::qlOk;
}

// Reduction to upper Hessenberg form; the multipliers stay below the subdiagonal, perm the interchanges.
void ReduceToHessenberg(const TView& a, int n, std::vector<int>& perm) {
  perm.assign(static_cast<std::size_t>(n), 0);
  for (int m = 1; m < n - 1; ++m) {
    double x = 0;
    int i = m;
    // The largest element of the column becomes the pivot, which keeps the multipliers at
    // magnitude 1 or below.
    for (int j = m; j < n; ++j)
      if (std::fabs(a(j, m - 1)) > std::fabs(x)) {
        x = a(j, m - 1);
        i = j;
      }
    perm[m] = i;
    if (i != m) {
      // The row swap starts at column m - 1 because the columns before it hold multipliers from
      // earlier steps. The matching column swap keeps the transformation a similarity, so the
      // eigenvalues stay the same.
      for (int j = m - 1; j < n; ++j) std::swap(a(i, j), a(m, j));
      for (int j = 0; j < n; ++j) std::swap(a(j, i), a(j, m));
    }
    if (x != 0) {
      for (i = m + 1; i < n; ++i) {
        double y = a(i, m - 1);
        if (y != 0) {
          y /= x;
          a(i, m - 1) = y;
          for (int j = m; j < n; ++j) a(i, j) -= y * a(m, j);
          // Taking y times row m from row i is matched by adding y times column i to column m, the
          // inverse operation on the other side; without it the eigenvalues would change.
          for (int j = 0; j < n; ++j) a(j, m) += y * a(j, i);
        }
      }
    }
  }
}

// The accumulated transformations of the reduction into v (starting as the identity).
void AccumulateHessenberg(const TView& a, int n, const std::vector<int>& perm, const TView& v) {
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v(y, x) = x == y ? 1.0 : 0.0;
  // The steps are undone from last to first: the multipliers of column mp - 1 go into column mp,
  // then the recorded interchange moves row i to row mp and leaves a unit row behind.
  for (int mp = n - 2; mp >= 1; --mp) {
    for (int i = mp + 1; i < n; ++i) v(i, mp) = a(i, mp - 1);
    const int i = perm[mp];
    if (i != mp) {
      for (int j = mp; j < n; ++j) {
        v(mp, j) = v(i, j);
        v(i, j) = 0;
      }
      v(i, mp) = 1;
    }
  }
}

// Francis double-shift QR on the Hessenberg matrix h; with vectors the transformations go into v and the
// eigenvectors are back-substituted and back-transformed into v.
TEigenvalueConvergence HessenbergQR(const TView& h, int nn, double* d, double* e, const TView* v) {
  const bool vectors = v != nullptr;
  double norm = 0;
  for (int i = 0; i < nn; ++i)
    for (int j = std::max(i - 1, 0); j < nn; ++j) norm += std::fabs(h(i, j));
  // A zero matrix is reported as an error here, which is why EigInPlace answers that case before
  // the reduction.
  if (norm == 0) return TEigenvalueConvergence::qlMatrixError;
  int n = nn - 1;
  const int low = 0, high = nn - 1;
  // exshift sums the shifts taken off the diagonal during the iteration; it is added back when a
  // value is split off.
  double exshift = 0, p = 0, q = 0, r = 0, s = 0, z = 0, t, w, x, y;
  int iter = 0;
  while (n >= low) {
    int l = n;
    while (l > low) {
      s = std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l));
      // With both neighbours zero there is no local scale to compare with, so the norm of the
      // whole matrix serves instead.
      if (s == 0) s = norm;
      if (std::fabs(h(l, l - 1)) + s == s) break;
      --l;
    }
    if (l == n) {
      h(n, n) = h(n, n) + exshift;
      d[n] = h(n, n);
      e[n] = 0;
      --n;
      iter = 0;
    } else if (l == n - 1) {
      // The trailing 2 by 2 block gives two values at once, and the sign of q decides between real
      // and complex. For rows 2, 1 and 1, 2: w = 1, p = 0, q = 1, so z = 1 and the values are 2 +
      // 1 = 3 and 2 - 1 / 1 = 1.
      w = h(n, n - 1) * h(n - 1, n);
      p = (h(n - 1, n - 1) - h(n, n)) / 2.0;
      q = p * p + w;
      z = std::sqrt(std::fabs(q));
      h(n, n) = h(n, n) + exshift;
      h(n - 1, n - 1) = h(n - 1, n - 1) + exshift;
      x = h(n, n);
      if (q >= 0) {
        // z takes the sign of p to avoid cancellation, and the second value follows from the
        // product w instead of a difference of near-equal numbers.
        z = p >= 0 ? p + z : p - z;
        d[n - 1] = x + z;
        d[n] = d[n - 1];
        if (z != 0) d[n] = x - w / z;
        e[n - 1] = 0;
        e[n] = 0;
        // A rotation makes the block triangular. It runs over the full rows and columns of h as
        // well as v, because back-substitution later needs the complete triangular form.
        if (vectors) {
          x = h(n, n - 1);
          s = std::fabs(x) + std::fabs(z);
          p = x / s;
          q = z / s;
          r = std::sqrt(p * p + q * q);
          p = p / r;
          q = q / r;
          for (int j = n - 1; j < nn; ++j) {
            z = h(n - 1, j);
            h(n - 1, j) = q * z + p * h(n, j);
            h(n, j) = q * h(n, j) - p * z;
          }
          for (int i = 0; i <= n; ++i) {
            z = h(i, n - 1);
            h(i, n - 1) = q * z + p * h(i, n);
            h(i, n) = q * h(i, n) - p * z;
          }
          for (int i = low; i <= high; ++i) {
            z = (*v)(i, n - 1);
            (*v)(i, n - 1) = q * z + p * (*v)(i, n);
            (*v)(i, n) = q * (*v)(i, n) - p * z;
          }
        }
      } else {
        // The member with the positive imaginary part comes first. The back-substitution and
        // NormalizeEigVectors depend on this order to find the two columns of a pair.
        d[n - 1] = x + p;
        d[n] = x + p;
        e[n - 1] = z;
        e[n] = -z;
      }
      n = n - 2;
      iter = 0;
    } else {
      x = h(n, n);
      y = 0;
      w = 0;
      if (l < n) {
        y = h(n - 1, n - 1);
        w = h(n, n - 1) * h(n - 1, n);
      }
      if (iter == 30) return TEigenvalueConvergence::qlNoConverge;
      // After 10 and 20 steps without a split the usual shift is replaced by an exceptional one to
      // break a possible cycle; x is recorded in exshift because it leaves the diagonal for good.
      if (iter == 10 || iter == 20) {
        exshift += x;
        for (int i = low; i <= n; ++i) h(i, i) -= x;
        s = std::fabs(h(n, n - 1)) + std::fabs(h(n - 1, n - 2));
        x = y = 0.75 * s;
        w = -0.4375 * s * s;
      }
      ++iter;
      int m = n - 2;
      // Looks upwards for a row m where the double step can start because the coupling above it is
      // negligible in effect. p, q and r, scaled by their sum against overflow, are the first
      // column of the shifted product.
      while (m >= l) {
        z = h(m, m);
        r = x - z;
        s = y - z;
        p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
        q = h(m + 1, m + 1) - z - r - s;
        r = h(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p = p / s;
        q = q / s;
        r = r / s;
        if (m == l) break;
        const double u = std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r));
        const double vv = std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(z) + std::fabs(h(m + 1, m + 1)));
        if (u + vv == vv) break;
        --m;
      }
      for (int i = m + 2; i <= n; ++i) {
        h(i, i - 2) = 0;
        if (i > m + 2) h(i, i - 3) = 0;
      }
      for (int k = m; k <= n - 1; ++k) {
        // The reflection spans three rows except in the last step, where only two are left and r
        // is 0.
        const bool notlast = k != n - 1;
        if (k != m) {
          p = h(k, k - 1);
          q = h(k + 1, k - 1);
          r = notlast ? h(k + 2, k - 1) : 0.0;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          if (x == 0) continue;
          p = p / x;
          q = q / x;
          r = r / x;
        }
        s = std::sqrt(p * p + q * q + r * r);
        if (p < 0) s = -s;
        if (s != 0) {
          // Inside the sweep the element left of the block becomes the reflected length, with the
          // scale x put back. At the first row of a sweep that starts below l, that element merely
          // changes sign.
          if (k != m)
            h(k, k - 1) = -s * x;
          else if (l != m)
            h(k, k - 1) = -h(k, k - 1);
          p = p + s;
          x = p / s;
          y = q / s;
          z = r / s;
          q = q / p;
          r = r / p;
          for (int j = k; j < nn; ++j) {
            p = h(k, j) + q * h(k + 1, j);
            if (notlast) {
              p = p + r * h(k + 2, j);
              h(k + 2, j) = h(k + 2, j) - p * z;
            }
            h(k, j) = h(k, j) - p * x;
            h(k + 1, j) = h(k + 1, j) - p * y;
          }
          // Below row k + 3 these columns hold nothing yet, so the update stops there or at the
          // end of the active block.
          for (int i = 0; i <= std::min(n, k + 3); ++i) {
            p = x * h(i, k) + y * h(i, k + 1);
            if (notlast) {
              p = p + z * h(i, k + 2);
              h(i, k + 2) = h(i, k + 2) - p * r;
            }
            h(i, k) = h(i, k) - p;
            h(i, k + 1) = h(i, k + 1) - p * q;
          }
          if (vectors)
            for (int i = low; i <= high; ++i) {
              p = x * (*v)(i, k) + y * (*v)(i, k + 1);
              if (notlast) {
                p = p + z * (*v)(i, k + 2);
                (*v)(i, k + 2) = (*v)(i, k + 2) - p * r;
              }
              (*v)(i, k) = (*v)(i, k) - p;
              (*v)(i, k + 1) = (*v)(i, k + 1) - p * q;
            }
        }
      }
    }
  }
  if (!vectors) return TEigenvalueConvergence::qlOk;

  // Back-substitution to the vectors of the triangular form.
  const double small = 2.22e-16 * norm;
  for (n = nn - 1; n >= 0; --n) {
    p = d[n];
    q = e[n];
    if (q == 0) {
      int l = n;
      h(n, n) = 1.0;
      for (int i = n - 1; i >= 0; --i) {
        w = h(i, i) - p;
        r = 0.0;
        for (int j = l; j <= n; ++j) r = r + h(i, j) * h(j, n);
        // A negative imaginary part marks the lower row of a 2 by 2 block. Its terms are kept in z
        // and s, and both rows are solved together when the loop reaches the row above.
        if (e[i] < 0.0) {
          z = w;
          s = r;
        } else {
          l = i;
          if (e[i] == 0.0) {
            h(i, n) = w != 0.0 ? -r / w : -r / small;
          } else {
            x = h(i, i + 1);
            y = h(i + 1, i);
            q = (d[i] - p) * (d[i] - p) + e[i] * e[i];
            t = (x * s - z * r) / q;
            h(i, n) = t;
            h(i + 1, n) = std::fabs(x) > std::fabs(z) ? (-r - w * t) / x : (-s - y * t) / z;
          }
          t = std::fabs(h(i, n));
          // Once a component passes about 6.7e7 (2^26), the part of the column solved so far is
          // divided by it, so that growth over further rows does not overflow.
          if ((cEps * t) * t > 1)
            for (int j = i; j <= n; ++j) h(j, n) = h(j, n) / t;
        }
      }
    } else if (q < 0) {
      int l = n - 1;
      if (std::fabs(h(n, n - 1)) > std::fabs(h(n - 1, n))) {
        h(n - 1, n - 1) = q / h(n, n - 1);
        h(n - 1, n) = -(h(n, n) - p) / h(n, n - 1);
      } else {
        CDiv(0.0, -h(n - 1, n), h(n - 1, n - 1) - p, q, h(n - 1, n - 1), h(n - 1, n));
      }
      h(n, n - 1) = 0.0;
      h(n, n) = 1.0;
      for (int i = n - 2; i >= 0; --i) {
        double ra = 0, sa = 0;
        for (int j = l; j <= n; ++j) {
          ra = ra + h(i, j) * h(j, n - 1);
          sa = sa + h(i, j) * h(j, n);
        }
        w = h(i, i) - p;
        if (e[i] < 0.0) {
          z = w;
          r = ra;
          s = sa;
        } else {
          l = i;
          if (e[i] == 0) {
            CDiv(-ra, -sa, w, q, h(i, n - 1), h(i, n));
          } else {
            x = h(i, i + 1);
            y = h(i + 1, i);
            double vr = (d[i] - p) * (d[i] - p) + e[i] * e[i] - q * q;
            const double vi = (d[i] - p) * 2.0 * q;
            // Both parts of the divisor vanish when the pair coincides with an earlier one, so a
            // tiny value relative to the matrix replaces it.
            if (vr == 0.0 && vi == 0.0)
              vr = small * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(z));
            CDiv(x * r - z * ra + q * sa, x * s - z * sa - q * ra, vr, vi, h(i, n - 1), h(i, n));
            if (std::fabs(x) > (std::fabs(z) + std::fabs(q))) {
              h(i + 1, n - 1) = (-ra - w * h(i, n - 1) + q * h(i, n)) / x;
              h(i + 1, n) = (-sa - w * h(i, n) - q * h(i, n - 1)) / x;
            } else {
              CDiv(-r - y * h(i, n - 1), -s - y * h(i, n), z, q, h(i + 1, n - 1), h(i + 1, n));
            }
          }
          t = std::max(std::fabs(h(i, n - 1)), std::fabs(h(i, n)));
          // Both columns are divided by the same number, since scaling them separately would
          // change the complex vector.
          if ((cEps * t) * t > 1)
            for (int j = i; j <= n; ++j) {
              h(j, n - 1) = h(j, n - 1) / t;
              h(j, n) = h(j, n) / t;
            }
        }
      }
    }
  }
  // Back-transformation.
  for (int j = nn - 1; j >= low; --j)
    for (int i = low; i <= high; ++i) {
      z = 0.0;
      for (int k = low; k <= std::min(j, high); ++k) z = z + (*v)(i, k) * h(k, j);
      (*v)(i, j) = z;
    }
  return TEigenvalueConvergence::qlOk;
}

}  // namespace

// Reads just the lower triangle of A and uses Z as working storage, so Z is overwritten even when
// the result is an error. D is left untouched for non-finite input, and the eigenvalues are not
// sorted.
TEigenvalueConvergence SymEigInPlace(const double* A, TLineWidth LineWidthA, int n, double* D, double* Z,
                                     TLineWidth LineWidthZ) {
  TW_MATRIX_ASSERT(n > 0, "Dimension Error");
  TW_MATRIX_ASSERT(LineWidthA >= 8 * TLineWidth{n} && LineWidthZ >= 8 * TLineWidth{n}, "Dimension error");
  const TView z{Z, LineWidthZ};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x <= y; ++x)
      z(y, x) = *(reinterpret_cast<const double*>(reinterpret_cast<const char*>(A) + y * LineWidthA) + x);
  if (!AllFinite(z, n, true)) return TEigenvalueConvergence::qlMatrixError;
  const int exponent = ScaleIntoSafeRange(z, n, true);
  std::vector<double> e(static_cast<std::size_t>(n));
  Tridiagonalise(z, n, D, e.data());
  // TridiagonalQL rotates vectors stored in rows, so the transformation is transposed before it
  // and back after it, which leaves the vectors in columns.
  KernelTransposeInPlace(Z, LineWidthZ, n);
  const TEigenvalueConvergence result = TridiagonalQL(D, e.data(), n, z);
  KernelTransposeInPlace(Z, LineWidthZ, n);
  ScaleBack(D, n, exponent);
  return result;
}

// A is not modified, as the work is done on a copy. Z may be null, which skips the vectors; WR[i]
// and WI[i] together form one eigenvalue.
TEigenvalueConvergence EigInPlace(const double* A, TLineWidth LineWidthA, int n, double* WR, double* WI, double* Z,
                                  TLineWidth LineWidthZ) {
  TW_MATRIX_ASSERT(n > 0 && LineWidthA >= 8 * TLineWidth{n}, "Dimension Error");
  const TLineWidth lw = 8 * TLineWidth{n};
  std::vector<double> copy(static_cast<std::size_t>(n) * n);
  const TView a{copy.data(), lw};
  bool zero = true;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      a(y, x) = *(reinterpret_cast<const double*>(reinterpret_cast<const char*>(A) + y * LineWidthA) + x);
      zero = zero && a(y, x) == 0;
    }
  // A vector matrix too narrow is refused before anything is written into it.
  if (Z != nullptr) TW_MATRIX_ASSERT(LineWidthZ >= lw, "Dimension error");
  if (!AllFinite(a, n, false)) return TEigenvalueConvergence::qlMatrixError;
  if (zero) {
    // Every vector is an eigenvector of the zero matrix: values 0, vectors the identity.
    for (int i = 0; i < n; ++i) WR[i] = WI[i] = 0;
    if (Z != nullptr) {
      const TView z{Z, LineWidthZ};
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) z(y, x) = x == y ? 1.0 : 0.0;
    }
    return TEigenvalueConvergence::qlOk;
  }
  const int exponent = ScaleIntoSafeRange(a, n, false);
  std::vector<int> perm;
  ReduceToHessenberg(a, n, perm);
  TEigenvalueConvergence result;
  if (Z != nullptr) {
    TW_MATRIX_ASSERT(LineWidthZ >= lw, "Dimension error");
    const TView z{Z, LineWidthZ};
    AccumulateHessenberg(a, n, perm, z);
    // The multipliers below the subdiagonal are not part of the Hessenberg matrix and are cleared,
    // but only after AccumulateHessenberg has read them.
    for (int y = 2; y < n; ++y)
      for (int x = 0; x < y - 1; ++x) a(y, x) = 0;
    result = HessenbergQR(a, n, WR, WI, &z);
  } else {
    for (int y = 2; y < n; ++y)
      for (int x = 0; x < y - 1; ++x) a(y, x) = 0;
    result = HessenbergQR(a, n, WR, WI, nullptr);
  }
  // Only the values are scaled back, since multiplying a matrix by a number leaves its
  // eigenvectors as they are.
  ScaleBack(WR, n, exponent);
  ScaleBack(WI, n, exponent);
  return result;
}

// Divides each vector by its component of largest magnitude, which becomes exactly 1: (2, -4)
// turns into (-0.5, 1). WI must come from the same EigInPlace call, as it tells which columns form
// a complex pair.
void NormalizeEigVectors(double* Z, TLineWidth LineWidthZ, int n, const double* WI) {
  const TView z{Z, LineWidthZ};
  for (int j = 0; j < n; ++j) {
    if (WI[j] == 0) {
      int best = 0;
      for (int i = 1; i < n; ++i)
        if (std::fabs(z(i, j)) > std::fabs(z(best, j))) best = i;
      // Held in a local because the loop overwrites that component while later rows still need it;
      // a zero column is left as it is.
      const double f = z(best, j);
      if (f != 0)
        for (int i = 0; i < n; ++i) z(i, j) = i == best ? 1.0 : z(i, j) / f;
    } else if (WI[j] > 0 && j + 1 < n) {
      int best = 0;
      double bestMod = -1;
      for (int i = 0; i < n; ++i) {
        const double m = Hypot(z(i, j), z(i, j + 1));
        if (m > bestMod) {
          bestMod = m;
          best = i;
        }
      }
      // The largest component is chosen by complex modulus, and both parts are saved before the
      // loop overwrites them. Dividing by it as a complex number also turns the phase, so that
      // component becomes 1 + 0i.
      const double br = z(best, j), bi = z(best, j + 1);
      if (bestMod > 0)
        for (int i = 0; i < n; ++i) {
          double cr, ci;
          if (i == best) {
            cr = 1;
            ci = 0;
          } else {
            CDiv(z(i, j), z(i, j + 1), br, bi, cr, ci);
          }
          z(i, j) = cr;
          z(i, j + 1) = ci;
        }
      // Steps over the imaginary column, which was normalised together with the real one.
      ++j;
    }
  }
}

}  // namespace tidewell
