#include "matrix/stat_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "matrix/matrix_errors.h"
#include "platform/ascii_case.h"

namespace tidewell {

namespace {

constexpr int kMaxIterations = 100;
constexpr double kEps = 3e-7;
constexpr double kFpMin = 1e-30;

// The window's values in row order.
std::vector<double> RowOrder(const TDoubleMatrix& m) {
  return m.SubMatrix();
}

// The window's values as a data set: a one-row window as it is, any other in column order.
std::vector<double> DataSet(const TDoubleMatrix& m) {
  if (m.GetHeight() <= 1) return m.SubMatrix();
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(m.GetVecLen()));
  for (int x = 0; x < m.GetWidth(); ++x)
    for (int y = 0; y < m.GetHeight(); ++y) v.push_back(m.GetItems(x, y));
  return v;
}

TMeanVarRec MeanVariance(const std::vector<double>& v) {
  TMeanVarRec r;
  if (v.empty()) return r;
  double sum = 0;
  for (double x : v) sum += x;
  r.aMean = sum / static_cast<double>(v.size());
  double sq = 0;
  for (double x : v) sq += (x - r.aMean) * (x - r.aMean);
  r.aVar = sq / static_cast<double>(v.size() > 1 ? v.size() - 1 : v.size());
  return r;
}

std::unique_ptr<TDoubleMatrix> RowVector(const std::vector<double>& v) {
  return std::make_unique<TDoubleMatrix>(std::span<const double>(v), static_cast<int>(v.size()), 1);
}

double TProbability(double df, double t) {
  return IncompleteBeta(0.5 * df, 0.5, df / (df + t * t));
}

void PooledT(const TMeanVarRec& a, double na, const TMeanVarRec& b, double nb, double& t, double& prob) {
  const double df = na + nb - 2;
  const double svar = ((na - 1) * a.aVar + (nb - 1) * b.aVar) / df;
  t = (a.aMean - b.aMean) / std::sqrt(svar * (1 / na + 1 / nb));
  prob = TProbability(df, t);
}

void UnequalT(const TMeanVarRec& a, double na, const TMeanVarRec& b, double nb, double& t, double& prob) {
  const double qa = a.aVar / na;
  const double qb = b.aVar / nb;
  t = (a.aMean - b.aMean) / std::sqrt(qa + qb);
  const double df = (qa + qb) * (qa + qb) / (qa * qa / (na - 1) + qb * qb / (nb - 1));
  prob = TProbability(df, t);
}

void PairedT(const std::vector<double>& x, const std::vector<double>& y, double& t, double& prob) {
  const TMeanVarRec a = MeanVariance(x);
  const TMeanVarRec b = MeanVariance(y);
  const double n = static_cast<double>(x.size());
  double cov = 0;
  for (std::size_t i = 0; i < x.size(); ++i) cov += (x[i] - a.aMean) * (y[i] - b.aMean);
  cov /= n - 1;
  const double sd = std::sqrt((a.aVar + b.aVar - 2 * cov) / n);
  t = (a.aMean - b.aMean) / sd;
  prob = TProbability(n - 1, t);
}

void FRatio(const TMeanVarRec& a, double na, const TMeanVarRec& b, double nb, double& f, double& prob) {
  double df1, df2;
  if (a.aVar > b.aVar) {
    f = a.aVar / b.aVar;
    df1 = na - 1;
    df2 = nb - 1;
  } else {
    f = b.aVar / a.aVar;
    df1 = nb - 1;
    df2 = na - 1;
  }
  prob = 2 * IncompleteBeta(0.5 * df2, 0.5 * df1, df2 / (df2 + df1 * f));
  if (prob > 1) prob = 2 - prob;
}

// nBins equal bins over [minVal, maxVal]; the largest value belongs to the last bin. A NaN is no value of any
// bin: it is left out, as it is of the range (NumberRange), rather than counted somewhere arbitrary.
std::vector<double> Bin(const std::vector<double>& values, int nBins, double minVal, double maxVal) {
  TW_MATRIX_ASSERT(nBins >= 1, "Dimension error");
  std::vector<double> bins(static_cast<std::size_t>(nBins), 0.0);
  const double width = (maxVal - minVal) / nBins;
  for (double v : values) {
    if (std::isnan(v)) continue;
    int i;
    if (v >= maxVal) {
      i = nBins - 1;
    } else if (v <= minVal || !(width > 0)) {
      i = 0;
    } else {
      // Compared as a double before the conversion: an infinite bound makes the position NaN or huge.
      const double pos = std::floor((v - minVal) / width);
      if (!(pos >= 0))
        i = 0;
      else if (pos >= nBins - 1)
        i = nBins - 1;
      else
        i = static_cast<int>(pos);
    }
    bins[static_cast<std::size_t>(i)] += 1;
  }
  return bins;
}

// The smallest and largest value that is a number (both NaN when there is none).
std::pair<double, double> NumberRange(const std::vector<double>& values) {
  double lo = std::numeric_limits<double>::quiet_NaN(), hi = lo;
  for (double v : values) {
    if (std::isnan(v)) continue;
    if (!(lo <= v)) lo = v;
    if (!(hi >= v)) hi = v;
  }
  return {lo, hi};
}

// The range of both data sets together (std::fmin and std::fmax pass over a NaN of a set with no numbers).
std::pair<double, double> NumberRange(const std::vector<double>& a, const std::vector<double>& b) {
  const auto [loA, hiA] = NumberRange(a);
  const auto [loB, hiB] = NumberRange(b);
  return {std::fmin(loA, loB), std::fmax(hiA, hiB)};
}

double Total(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

// Expected counts against observed ones; the expected histogram is scaled to the observed count first, so
// data sets of different sizes compare their shapes.
void ChiSquareFit(std::vector<double> expected, const std::vector<double>& observed, int numConstraints,
                  double& df, double& chsq, double& prob) {
  const double expectedTotal = Total(expected);
  const double observedTotal = Total(observed);
  if (expectedTotal > 0)
    for (double& e : expected) e *= observedTotal / expectedTotal;
  const double smallest = *std::min_element(expected.begin(), expected.end());
  if (smallest == 0) {
    const double largest = *std::max_element(expected.begin(), expected.end());
    for (double& e : expected) e = std::max(e, std::numeric_limits<double>::epsilon() * largest);
  }
  df = static_cast<double>(expected.size()) - numConstraints;
  chsq = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] <= 0) throw std::runtime_error("Expected bins may not be zero or lower");
    const double d = observed[i] - expected[i];
    chsq += d * d / expected[i];
  }
  prob = GammaQ(0.5 * df, 0.5 * chsq);
}

void ChiSquareTwo(const std::vector<double>& bins1, const std::vector<double>& bins2, int numConstraints, double& df,
                  double& chsq, double& prob) {
  df = static_cast<double>(bins1.size()) - numConstraints;
  chsq = 0;
  for (std::size_t i = 0; i < bins1.size(); ++i) {
    if (bins1[i] == 0 && bins2[i] == 0) {
      df -= 1;
      continue;
    }
    const double d = bins1[i] - bins2[i];
    chsq += d * d / (bins1[i] + bins2[i]);
  }
  prob = GammaQ(0.5 * df, 0.5 * chsq);
}

void KSTwo(std::vector<double> a, std::vector<double> b, double& d, double& prob) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double n1 = static_cast<double>(a.size());
  const double n2 = static_cast<double>(b.size());
  std::size_t j1 = 0, j2 = 0;
  double fn1 = 0, fn2 = 0;
  d = 0;
  while (j1 < a.size() && j2 < b.size()) {
    const double d1 = a[j1];
    const double d2 = b[j2];
    if (d1 <= d2) fn1 = static_cast<double>(++j1) / n1;
    if (d2 <= d1) fn2 = static_cast<double>(++j2) / n2;
    d = std::max(d, std::fabs(fn2 - fn1));
  }
  const double en = std::sqrt(n1 * n2 / (n1 + n2));
  prob = KSProbability((en + 0.12 + 0.11 / en) * d);
}

double BetaContinuedFraction(double a, double b, double x) {
  const double qab = a + b, qap = a + 1, qam = a - 1;
  double c = 1;
  double d = 1 - qab * x / qap;
  if (std::fabs(d) < kFpMin) d = kFpMin;
  d = 1 / d;
  double h = d;
  for (int m = 1; m <= kMaxIterations; ++m) {
    const int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = 1 + aa / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = 1 + aa / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < kEps) return h;
  }
  throw std::runtime_error("a or b too big or cMaxIt too small in betacf");
}

double GammaSeries(double a, double x) {
  TW_MATRIX_ASSERT(x >= 0, "error x less than 0 in gammaser");
  if (x == 0) return 0;
  double ap = a;
  double del = 1 / a;
  double sum = del;
  for (int n = 1; n <= kMaxIterations; ++n) {
    ap += 1;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kEps) return sum * std::exp(-x + a * std::log(x) - LnGamma(a));
  }
  RaiseMatrixAssertion("a too large, itmax too small for gammaser");
}

double GammaContinuedFraction(double a, double x) {
  double b = x + 1 - a;
  double c = 1 / kFpMin;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i <= kMaxIterations; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = b + an / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < kEps) return std::exp(-x + a * std::log(x) - LnGamma(a)) * h;
  }
  RaiseMatrixAssertion("A too large for maximum iteration");
}

// Applies f to every element of x (a data set: column order, a one-row window as it is) into a row vector of
// the same length.
std::unique_ptr<TDoubleMatrix> MapElements(const TDoubleMatrix& x, const std::function<double(double)>& f) {
  const std::vector<double> v = DataSet(x);
  std::vector<double> r(v.size());
  std::transform(v.begin(), v.end(), r.begin(), f);
  return RowVector(r);
}

// The whole number within 1e-6 of v, or -1.
double WholeNumber(double v) {
  if (v < 0) return -1;
  const double k = std::nearbyint(v);
  return std::fabs(v - k) <= 1e-6 ? k : -1;
}

}  // namespace

// Special functions

double LnGamma(double x) {
  static constexpr double kCoefficients[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                                              -1.231739572450155,    0.001208650973866179, -5.395239384953e-06};
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  double y = x;
  for (double c : kCoefficients) ser += c / ++y;
  return std::log(2.5066282746310005 * ser / x) - tmp;
}

double IncompleteBeta(double a, double b, double x) {
  if (x < 0 || x > 1) throw std::runtime_error("Bad x in beatI");
  const double bt = (x == 0 || x == 1)
                        ? 0
                        : std::exp(LnGamma(a + b) - LnGamma(a) - LnGamma(b) + a * std::log(x) + b * std::log(1 - x));
  if (x < (a + 1) / (a + b + 2)) return bt * BetaContinuedFraction(a, b, x) / a;
  return 1 - bt * BetaContinuedFraction(b, a, 1 - x) / b;
}

double GammaQ(double a, double x) {
  if (x < 0 || a <= 0) throw std::runtime_error("Invalid arguments for gammap");
  if (x < a + 1) return 1 - GammaSeries(a, x);
  return GammaContinuedFraction(a, x);
}

double KSProbability(double lambda) {
  const double a2 = -2 * lambda * lambda;
  double fac = 2, sum = 0, termbf = 0;
  for (int j = 1; j <= 100; ++j) {
    const double term = fac * std::exp(a2 * j * j);
    sum += term;
    if (std::fabs(term) <= 0.001 * termbf || std::fabs(term) <= 1e-8 * sum) return sum;
    fac = -fac;
    termbf = std::fabs(term);
  }
  return 1;
}

// Two-sample tests

void TStatTest::StudentTTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob) {
  const auto a = RowOrder(data1), b = RowOrder(data2);
  PooledT(MeanVariance(a), static_cast<double>(a.size()), MeanVariance(b), static_cast<double>(b.size()), t, prob);
}

void TStatTest::StudentTUTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob) {
  const auto a = RowOrder(data1), b = RowOrder(data2);
  UnequalT(MeanVariance(a), static_cast<double>(a.size()), MeanVariance(b), static_cast<double>(b.size()), t, prob);
}

void TStatTest::StudentTPTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob) {
  const auto a = RowOrder(data1), b = RowOrder(data2);
  TW_MATRIX_ASSERT(a.size() == b.size(), "Error studentTPTest need same vector lengths");
  PairedT(a, b, t, prob);
}

void TStatTest::FTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& f, double& prob) {
  const auto a = RowOrder(data1), b = RowOrder(data2);
  FRatio(MeanVariance(a), static_cast<double>(a.size()), MeanVariance(b), static_cast<double>(b.size()), f, prob);
}

void TStatTest::ChiSquare1(const TDoubleMatrix& data1, const TDoubleMatrix& data2, int nBins, int numConstraints,
                           double& df, double& chsq, double& prob) {
  const auto a = DataSet(data1), b = DataSet(data2);
  const auto [lo, hi] = NumberRange(a, b);
  ChiSquareFit(Bin(a, nBins, lo, hi), Bin(b, nBins, lo, hi), numConstraints, df, chsq, prob);
}

void TStatTest::ChiSquare2(const TDoubleMatrix& data1, const TDoubleMatrix& data2, int nBins, int numConstraints,
                           double& df, double& chsq, double& prob) {
  const auto a = DataSet(data1), b = DataSet(data2);
  const auto [lo, hi] = NumberRange(a, b);
  ChiSquareTwo(Bin(a, nBins, lo, hi), Bin(b, nBins, lo, hi), numConstraints, df, chsq, prob);
}

void TStatTest::KolmogorovSmirnov1(const TDoubleMatrix& data, const TKSTestFunc& func, double& d, double& prob) {
  std::vector<double> v = DataSet(data);
  std::sort(v.begin(), v.end());
  const double n = static_cast<double>(v.size());
  d = 0;
  for (std::size_t i = 1; i <= v.size(); ++i) {
    const double f = func(v[i - 1]);
    d = std::max({d, std::fabs(static_cast<double>(i) / n - f), std::fabs(static_cast<double>(i - 1) / n - f)});
  }
  const double en = std::sqrt(n);
  prob = KSProbability((en + 0.12 + 0.11 / en) * d);
}

void TStatTest::KolmogorovSmirnov2(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& d, double& prob) {
  KSTwo(DataSet(data1), DataSet(data2), d, prob);
}

// Reference-data tests

void TStatTest::InitStudentTTest(const TDoubleMatrix& data1) {
  fRefData.reset();
  const auto v = DataSet(data1);
  fN = static_cast<std::int32_t>(v.size());
  fMeanVar = MeanVariance(v);
}

void TStatTest::InitStudentFTest(const TDoubleMatrix& data1) {
  InitStudentTTest(data1);
}

void TStatTest::StudentTTest(const TDoubleMatrix& data2, double& t, double& prob) {
  TW_MATRIX_ASSERT(fN >= 1 && !fRefData, "Call InitStudentTTest first");
  const auto b = DataSet(data2);
  PooledT(fMeanVar, fN, MeanVariance(b), static_cast<double>(b.size()), t, prob);
}

void TStatTest::StudentTUTest(const TDoubleMatrix& data2, double& t, double& prob) {
  TW_MATRIX_ASSERT(fN >= 1 && !fRefData, "Call InitStudentTTest first");
  const auto b = DataSet(data2);
  UnequalT(fMeanVar, fN, MeanVariance(b), static_cast<double>(b.size()), t, prob);
}

void TStatTest::FTest(const TDoubleMatrix& data2, double& f, double& prob) {
  TW_MATRIX_ASSERT(fN >= 1 && !fRefData, "Call InitStudentTTest first");
  const auto b = DataSet(data2);
  FRatio(fMeanVar, fN, MeanVariance(b), static_cast<double>(b.size()), f, prob);
}

void TStatTest::InitStudentTPTest(const TDoubleMatrix& data1) {
  const auto v = DataSet(data1);
  fRefData = RowVector(v);
  fN = static_cast<std::int32_t>(v.size());
  fMeanVar = MeanVariance(v);
}

void TStatTest::StudentTPTest(const TDoubleMatrix& data2, double& t, double& prob) {
  TW_MATRIX_ASSERT(fRefData != nullptr, "Call InitStudentTPTest with the reference dataset first");
  TW_MATRIX_ASSERT(data2.GetVecLen() == fN, "Pairwise length is wrong");
  PairedT(fRefData->SubMatrix(), DataSet(data2), t, prob);
}

void TStatTest::InitChisquareTest(const TDoubleMatrix& data1, int nBins) {
  const auto v = DataSet(data1);
  std::tie(fMinVal, fMaxVal) = NumberRange(v);
  fNumBins = nBins;
  fRefData = RowVector(Bin(v, nBins, fMinVal, fMaxVal));
}

void TStatTest::ChiSquare1(const TDoubleMatrix& data2, int numConstraints, double& df, double& chsq, double& prob) {
  if (fNumBins == 0 || !fRefData) throw std::runtime_error("Error - call InitChiSquare1 first");
  ChiSquareFit(fRefData->SubMatrix(), Bin(DataSet(data2), fNumBins, fMinVal, fMaxVal), numConstraints, df, chsq,
               prob);
}

void TStatTest::ChiSquare2(const TDoubleMatrix& data2, int numConstraints, double& df, double& chsq, double& prob) {
  if (fNumBins == 0 || !fRefData) throw std::runtime_error("Error - call InitChiSquare1 first");
  ChiSquareTwo(fRefData->SubMatrix(), Bin(DataSet(data2), fNumBins, fMinVal, fMaxVal), numConstraints, df, chsq,
               prob);
}

void TStatTest::InitKolmogorv2Test(const TDoubleMatrix& data1) {
  auto v = DataSet(data1);
  std::sort(v.begin(), v.end());
  fRefData = RowVector(v);
  fN = static_cast<std::int32_t>(v.size());
}

void TStatTest::KolmogorovSmirnov2(const TDoubleMatrix& data2, double& d, double& prob) {
  if (fN == 0 || !fRefData || fRefData->GetVecLen() != fN) throw std::runtime_error("Call InitKolmogorv2Test first");
  KSTwo(fRefData->SubMatrix(), DataSet(data2), d, prob);
}

// Histograms

namespace {

// One histogram per row (RowWise) or column, over the fixed range when one is given, else over each line's own.
std::unique_ptr<TDoubleMatrix> LineHistograms(const TDoubleMatrix& data, int nBins, bool RowWise,
                                              const std::pair<double, double>* range) {
  TW_MATRIX_ASSERT(nBins >= 1 && data.GetWidth() > 0 && data.GetHeight() > 0, "Dimension error");
  auto h = RowWise ? std::make_unique<TDoubleMatrix>(nBins, data.GetHeight())
                   : std::make_unique<TDoubleMatrix>(data.GetWidth(), nBins);
  const int lines = RowWise ? data.GetHeight() : data.GetWidth();
  const int length = RowWise ? data.GetWidth() : data.GetHeight();
  std::vector<double> values(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i)
      values[static_cast<std::size_t>(i)] = RowWise ? data.GetItems(i, l) : data.GetItems(l, i);
    const auto [lo, hi] = range ? *range : NumberRange(values);
    const auto bins = Bin(values, nBins, lo, hi);
    for (int b = 0; b < nBins; ++b) {
      if (RowWise)
        h->SetItems(b, l, bins[static_cast<std::size_t>(b)]);
      else
        h->SetItems(l, b, bins[static_cast<std::size_t>(b)]);
    }
  }
  return h;
}

}  // namespace

std::unique_ptr<TDoubleMatrix> TStatTest::Histogram(const TDoubleMatrix& data, int nBins, bool RowWise) {
  return LineHistograms(data, nBins, RowWise, nullptr);
}

std::unique_ptr<TDoubleMatrix> TStatTest::Histogram(const TDoubleMatrix& data, int nBins, double minVal,
                                                    double maxVal, bool RowWise) {
  const std::pair<double, double> range{minVal, maxVal};
  return LineHistograms(data, nBins, RowWise, &range);
}

IMatrix TStatTest::HistogramIntf(const TDoubleMatrix& data, int nBins, bool RowWise) {
  return Histogram(data, nBins, RowWise);
}

IMatrix TStatTest::HistogramIntf(const TDoubleMatrix& data, int nBins, double minVal, double maxVal, bool RowWise) {
  return Histogram(data, nBins, minVal, maxVal, RowWise);
}

// Densities and mass functions

std::unique_ptr<TDoubleMatrix> TStatTest::UniformPDF(const TDoubleMatrix& x, double a, double b) {
  return MapElements(x, [=](double v) { return a <= v && v < b ? 1.0 : 0.0; });
}

std::unique_ptr<TDoubleMatrix> TStatTest::NormalPDF(const TDoubleMatrix& x, double mu, double sigma) {
  const double norm = 1 / (sigma * std::sqrt(2 * std::numbers::pi));
  return MapElements(x, [=](double v) {
    const double u = (v - mu) / sigma;
    return norm * std::exp(-0.5 * u * u);
  });
}

std::unique_ptr<TDoubleMatrix> TStatTest::LogNormalPDF(const TDoubleMatrix& X, double mu, double sigma) {
  const double norm = 1 / (sigma * std::sqrt(2 * std::numbers::pi));
  return MapElements(X, [=](double v) {
    if (!(v > 0)) return 0.0;
    const double u = (std::log(v) - mu) / sigma;
    return norm * std::exp(-0.5 * u * u) / v;
  });
}

std::unique_ptr<TDoubleMatrix> TStatTest::PoissonPDF(const TDoubleMatrix& x, double lambda) {
  return MapElements(x, [=](double v) {
    const double k = WholeNumber(v);
    if (k < 0) return 0.0;
    if (lambda == 0) return k == 0 ? 1.0 : 0.0;
    return std::exp(k * std::log(lambda) - lambda - LnGamma(k + 1));
  });
}

std::unique_ptr<TDoubleMatrix> TStatTest::RayleighPDF(const TDoubleMatrix& x, double sigma) {
  const double s2 = sigma * sigma;
  return MapElements(x, [=](double v) { return v >= 0 ? v / s2 * std::exp(-v * v / (2 * s2)) : 0.0; });
}

std::unique_ptr<TDoubleMatrix> TStatTest::WeibullPDF(const TDoubleMatrix& x, double lambda, double k) {
  TW_MATRIX_ASSERT(lambda > 0, "lambda needs to be > 0");
  TW_MATRIX_ASSERT(k > 0, "k needs to be > 0");
  return MapElements(x, [=](double v) {
    if (!(v > 0)) return 0.0;
    const double lx = lambda * v;
    return lambda * k * std::pow(lx, k - 1) * std::exp(-std::pow(lx, k));
  });
}

std::unique_ptr<TDoubleMatrix> TStatTest::ExpPDF(const TDoubleMatrix& x, double lambda) {
  TW_MATRIX_ASSERT(lambda > 0, "lambda needs to be > 0");
  return MapElements(x, [=](double v) { return v >= 0 ? std::exp(-v / lambda) / lambda : 0.0; });
}

std::unique_ptr<TDoubleMatrix> TStatTest::BinomPDF(const TDoubleMatrix& x, int n, double p) {
  TW_MATRIX_ASSERT(p >= 0 && p <= 1, "Error has to be in [0, 1]");
  TW_MATRIX_ASSERT(n >= 0, "Error n needs to be >= 0");
  return MapElements(x, [=](double v) {
    const double k = WholeNumber(v);
    if (k < 0 || k > n) return 0.0;
    // The logarithms of 0 and 1 - 1 are not defined: the certain outcomes are exact.
    if (p == 0) return k == 0 ? 1.0 : 0.0;
    if (p == 1) return k == n ? 1.0 : 0.0;
    return std::exp(LnGamma(n + 1.0) - LnGamma(k + 1) - LnGamma(n - k + 1) + k * std::log(p) +
                    (n - k) * std::log(1 - p));
  });
}

// Persistence

void TStatTest::WriteProperties() {
  StoreDouble("StatMean", fMeanVar.aMean);
  StoreDouble("StatVar", fMeanVar.aVar);
  StoreInt("StatN", fN);
  StoreInt("StatNBins", fNumBins);
  StoreDouble("StatMinVal", fMinVal);
  StoreDouble("StatMaxVal", fMaxVal);
  if (fRefData) StoreObject("StatData", *fRefData);
}

void TStatTest::LoadDoubleProperty(const std::string& Name, double Value) {
  if (SameTextAscii(Name, "StatMean"))
    fMeanVar.aMean = Value;
  else if (SameTextAscii(Name, "StatVar"))
    fMeanVar.aVar = Value;
  else if (SameTextAscii(Name, "StatMinVal"))
    fMinVal = Value;
  else if (SameTextAscii(Name, "StatMaxVal"))
    fMaxVal = Value;
  else
    TBaseMathPersistence::LoadDoubleProperty(Name, Value);
}

void TStatTest::LoadIntProperty(const std::string& Name, std::int32_t Value) {
  if (SameTextAscii(Name, "StatN"))
    fN = Value;
  else if (SameTextAscii(Name, "StatNBins"))
    fNumBins = Value;
  else
    TBaseMathPersistence::LoadIntProperty(Name, Value);
}

bool TStatTest::LoadObjectProperty(const std::string& Name, const IMathPersistence& Value) {
  if (!SameTextAscii(Name, "StatData")) return TBaseMathPersistence::LoadObjectProperty(Name, Value);
  auto matrix = std::dynamic_pointer_cast<TDoubleMatrix>(Value);
  TW_MATRIX_ASSERT(matrix != nullptr, "StatData is no matrix");
  fRefData = std::move(matrix);
  return true;
}

void RegisterMatrixPersistenceClasses() {
  RegisterMathPersistenceClass("Statistics", [] { return std::make_shared<TStatTest>(); });
  RegisterMathPersistenceClass("MTX", [] {
    auto m = std::make_shared<TDoubleMatrix>();
    m->Clear();
    return m;
  });
}

}  // namespace tidewell
