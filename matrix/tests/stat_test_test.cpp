// Statistical tests, histograms, densities and the special functions; NumPy and SciPy judge them on seeded
// random data; persistence of matrices and tests through a writer that records the calls and replays them.

#include "matrix/stat_test.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/math_persistence.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "matrix/random_generator.h"
#include "matrix/tests/error_text.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

TDoubleMatrix Row(std::initializer_list<double> v) {
  return TDoubleMatrix(v, static_cast<int>(v.size()), 1);
}

using test::ErrorOf;

void ExpectRelative(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance,
                    const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_NEAR(ours[i], theirs[i], tolerance * std::max(1e-300, std::fabs(theirs[i])) + 1e-300)
        << what << " [" << i << "]";
}

class StatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMatrixLibrary(); }
};

TEST_F(StatTest, TwoSampleTests) {
  double t = -1, prob = -1;
  TStatTest::StudentTTest(Row({1, 2, 3}), Row({1, 2, 3}), t, prob);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(prob, 1);
  TStatTest::FTest(Row({1, 2, 3}), Row({5, 6, 7}), t, prob);
  EXPECT_EQ(t, 1);
  EXPECT_NEAR(prob, 1, 1e-12);
  TStatTest::StudentTUTest(Row({1, 2, 3, 4}), Row({2, 4, 6, 8}), t, prob);
  EXPECT_NEAR(t, -1.7320508, 1e-7);
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { TStatTest::StudentTPTest(Row({1, 2}), Row({1, 2, 3}), t, prob); }),
            "Error studentTPTest need same vector lengths");
}

TEST_F(StatTest, InstanceTestsNeedTheirInitialisation) {
  TStatTest s;
  double t, prob, df, chsq;
  s.InitStudentTPTest(Row({1, 2, 3}));
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { s.StudentTTest(Row({1, 2}), t, prob); }),
            "Call InitStudentTTest first");
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { s.StudentTPTest(Row({1, 2}), t, prob); }),
            "Pairwise length is wrong");
  TStatTest fresh;
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { fresh.StudentTPTest(Row({1}), t, prob); }),
            "Call InitStudentTPTest with the reference dataset first");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { fresh.ChiSquare1(Row({1}), 0, df, chsq, prob); }),
            "Error - call InitChiSquare1 first");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { fresh.KolmogorovSmirnov2(Row({1}), t, prob); }),
            "Call InitKolmogorv2Test first");

  // Kept reference data gives what the two-sample forms give.
  const TDoubleMatrix a = Row({2.1, 3.4, 1.9, 5.0, 4.2}), b = Row({3.3, 4.1, 6.0, 5.2, 4.8});
  double t1, p1, t2, p2;
  s.InitStudentTTest(a);
  s.StudentTTest(b, t1, p1);
  TStatTest::StudentTTest(a, b, t2, p2);
  EXPECT_DOUBLE_EQ(t1, t2);
  EXPECT_DOUBLE_EQ(p1, p2);
  s.InitStudentTPTest(a);
  s.StudentTPTest(b, t1, p1);
  TStatTest::StudentTPTest(a, b, t2, p2);
  EXPECT_DOUBLE_EQ(t1, t2);
  s.InitKolmogorv2Test(a);
  s.KolmogorovSmirnov2(b, t1, p1);
  TStatTest::KolmogorovSmirnov2(a, b, t2, p2);
  EXPECT_DOUBLE_EQ(t1, t2);
}

TEST_F(StatTest, HistogramsHaveEqualBins) {
  auto h = TStatTest::Histogram(Row({0, 1, 2, 3, 10}), 3, true);
  EXPECT_EQ(h->SubMatrix(), (std::vector<double>{4, 0, 1}));
  // 3.4 lies in the second of three bins over [0, 10]; with bins (max - min) / (n - 1) wide it fell in the first.
  EXPECT_EQ(TStatTest::Histogram(Row({0, 3.4, 10}), 3, true)->SubMatrix(), (std::vector<double>{1, 1, 1}));
  TDoubleMatrix two({1, 10, 2, 20, 3, 30}, 2, 3);
  auto cols = TStatTest::Histogram(two, 2, false);
  EXPECT_EQ(cols->GetWidth(), 2);
  EXPECT_EQ(cols->GetHeight(), 2);
  EXPECT_EQ(cols->SubMatrix(), (std::vector<double>{1, 1, 2, 2}));
  EXPECT_EQ(TStatTest::Histogram(Row({-5, 0.5, 99}), 2, 0, 1, true)->SubMatrix(), (std::vector<double>{1, 2}));
}

TEST_F(StatTest, DensitiesAreTrueDensities) {
  EXPECT_NEAR(TStatTest::PoissonPDF(Row({2, 2.5}), 1)->GetItems(0, 0), std::exp(-1.0) / 2, 1e-12);
  EXPECT_EQ(TStatTest::PoissonPDF(Row({2, 2.5}), 1)->GetItems(1, 0), 0);
  EXPECT_NEAR(TStatTest::NormalPDF(Row({0}), 0, 2)->GetItems(0, 0), 1 / (2 * std::sqrt(2 * M_PI)), 1e-15);
  auto binom = TStatTest::BinomPDF(Row({0, 1, 3, 4}), 3, 0.5);
  ExpectRelative(binom->SubMatrix(), {0.125, 0.375, 0.125, 0}, 1e-12, "binomial");
  EXPECT_EQ(TStatTest::BinomPDF(Row({0, 1}), 1, 0)->SubMatrix(), (std::vector<double>{1, 0}));
  EXPECT_EQ(TStatTest::BinomPDF(Row({0, 1}), 1, 1)->SubMatrix(), (std::vector<double>{0, 1}));
  // A window of several rows is read as a flat list in column order, as every data set is.
  const TDoubleMatrix square({1, 2, 3, 4}, 2, 2);  // rows (1 2) and (3 4)
  EXPECT_EQ(TStatTest::UniformPDF(square, 1.5, 2.5)->SubMatrix(), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(TStatTest::UniformPDF(square, 2.5, 3.5)->SubMatrix(), (std::vector<double>{0, 1, 0, 0}));
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([] { TStatTest::WeibullPDF(Row({1}), 1, 0); }), "k needs to be > 0");
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([] { TStatTest::BinomPDF(Row({1}), 1, 1.5); }),
            "Error has to be in [0, 1]");
  EXPECT_EQ(KSProbability(0), 1);
  EXPECT_EQ(ErrorOf<std::runtime_error>([] { IncompleteBeta(1, 1, 1.5); }), "Bad x in beatI");
  EXPECT_EQ(ErrorOf<std::runtime_error>([] { GammaQ(0, 1); }), "Invalid arguments for gammap");
}

TEST_F(StatTest, ChiSquareComparesShapesOfDifferentSizedSamples) {
  // The same shape, twice as many values: a perfect fit.
  double df, chsq, prob;
  TStatTest::ChiSquare1(Row({1, 2, 2, 3, 3, 3}), Row({1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}), 3, 0, df, chsq, prob);
  EXPECT_EQ(df, 3);
  EXPECT_NEAR(chsq, 0, 1e-12);
  EXPECT_NEAR(prob, 1, 1e-6);
}

// A value that is not a number falls in no bin and bounds no range; the numbers are binned as without it.
TEST_F(StatTest, NaNFallsInNoBin) {
  const double nan = std::nan("");
  const TDoubleMatrix withNaN = Row({1, nan, 3});
  struct Case {
    const char* what;
    std::vector<double> data;  // one row, or two columns where not rowWise
    bool rowWise, fixedRange;
    std::vector<double> bins;  // two bins, over [0, 4] when fixedRange
  };
  const Case cases[] = {
      {"own range", {1, nan, 3}, true, false, {1, 1}},
      {"fixed range", {1, nan, 3}, true, true, {1, 1}},
      // A NaN first: the range still comes from the numbers, [1, 3].
      {"NaN first", {nan, 1, 2, 3}, true, false, {1, 2}},
      {"columns", {nan, 5, 1, 6, 2, nan}, false, false, {1, 1, 1, 1}},
      {"only NaN", {nan, nan}, true, false, {0, 0}},
      // A value between an infinite bound and the top: its position is NaN, and the first bin takes it.
      {"infinite bound", {-INFINITY, 1, 2}, true, false, {2, 1}},
  };
  for (const Case& k : cases) {
    const int width = k.rowWise ? static_cast<int>(k.data.size()) : 2;
    const TDoubleMatrix data(std::span<const double>(k.data), width, static_cast<int>(k.data.size()) / width);
    const auto h =
        k.fixedRange ? TStatTest::Histogram(data, 2, 0, 4, k.rowWise) : TStatTest::Histogram(data, 2, k.rowWise);
    EXPECT_EQ(h->SubMatrix(), k.bins) << k.what;
  }

  // Expected {1, 2} against observed {1, 1} over [1, 3]: expected scaled to 2 values is {2/3, 4/3}, so
  // chi-square = (1/3)^2 / (2/3) + (1/3)^2 / (4/3) = 1/4 with 2 degrees of freedom, prob = exp(-chsq / 2).
  double df, chsq, prob;
  TStatTest::ChiSquare1(Row({1, 2, 3}), withNaN, 2, 0, df, chsq, prob);
  EXPECT_EQ(df, 2);
  EXPECT_NEAR(chsq, 0.25, 1e-15);
  EXPECT_NEAR(prob, std::exp(-0.125), 1e-6);
  // Two sets {1, 2} and {1, 1}: (2 - 1)^2 / 3.
  TStatTest::ChiSquare2(Row({1, 2, 3}), withNaN, 2, 0, df, chsq, prob);
  EXPECT_NEAR(chsq, 1.0 / 3, 1e-15);
  EXPECT_NEAR(prob, std::exp(-1.0 / 6), 1e-6);

  // The reference {1, NaN, 3}: range [1, 3], histogram {1, 1}; {1, 2, 3} gives {1, 2} against {1.5, 1.5}.
  TStatTest s;
  s.InitChisquareTest(withNaN, 2);
  s.ChiSquare1(Row({1, 2, 3}), 0, df, chsq, prob);
  EXPECT_NEAR(chsq, 1.0 / 3, 1e-15);
  s.ChiSquare2(Row({1, nan, 2, 3}), 0, df, chsq, prob);
  EXPECT_NEAR(chsq, 1.0 / 3, 1e-15);
}

// The two-sided F probability is 2 min(sf, cdf): when the larger variance has the more degrees of freedom,
// twice the upper tail exceeds 1 and the lower tail gives it.
TEST_F(StatTest, FTestIsTwoSidedBothWays) {
  std::vector<double> many(31);
  for (int i = 0; i < 31; ++i) many[static_cast<std::size_t>(i)] = i;
  const TDoubleMatrix a(std::span<const double>(many), 31, 1);
  struct Case {
    TDoubleMatrix b;
    double f, prob;  // scipy.stats.f: f = larger / smaller variance, prob = 2 min(f.sf, f.cdf)
  };
  const Case cases[] = {
      {Row({0, 6.5, 13, 19.5}), 1.17396449704142, 0.9533129644780398},
      {Row({0, 2, 4, 6}), 12.4, 0.05993884846576957},
  };
  for (const Case& k : cases) {
    double f, prob;
    TStatTest::FTest(a, k.b, f, prob);
    EXPECT_NEAR(f, k.f, 1e-12 * k.f);
    EXPECT_NEAR(prob, k.prob, 1e-6);
    TStatTest::FTest(k.b, a, f, prob);
    EXPECT_NEAR(prob, k.prob, 1e-6) << "data sets exchanged";
  }
}

// The Kolmogorov-Smirnov series stops at the first term at most a thousandth of the one before it (term j over
// term j - 1 is exp(-2 lambda^2 (2j - 1))), that term included: for these lambdas that is term `last`, and the
// terms after it are too large for the other rule (1e-8 of the sum) to stop the series earlier.
TEST_F(StatTest, KolmogorovSeriesStopsAtAThousandthOfTheLastTerm) {
  struct Case {
    double lambda;
    int last;
  };
  for (const Case& k : {Case{0.75, 4}, Case{0.9, 3}, Case{1.2, 2}}) {
    double want = 0;
    for (int j = 1; j <= k.last; ++j) want += 2 * (j % 2 == 1 ? 1 : -1) * std::exp(-2.0 * j * j * k.lambda * k.lambda);
    EXPECT_NEAR(KSProbability(k.lambda), want, 1e-15) << k.lambda;
  }
}

// Python's output: name -> values.
std::map<std::string, std::vector<double>> RunReference(const std::string& python, const std::string& input) {
  test::TempDir dir;
  const auto in = dir.Write("in.txt", input);
  const std::string script = (test::TestDataDir() / "scipy_reference.py").string();
  const std::string cmd = python + " '" + script + "' < '" + in.string() + "'";
  std::map<std::string, std::vector<double>> out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  if (pclose(pipe) != 0) return {};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream items(line);
    std::string name;
    items >> name;
    double v;
    while (items >> v) out[name].push_back(v);
  }
  return out;
}

TEST_F(StatTest, NumpyAndScipyAgree) {
  const std::string python = test::PythonWith("scipy");
  if (python.empty()) TW_PEER_MISSING() << "python3-scipy is not installed";

  TRandomGenerator g(TRandomAlgorithm::raMersenneTwister);
  g.Init(2024);
  std::vector<double> a(40), b(35);
  for (double& v : a) v = 10 + 3 * g.RandGauss();
  for (double& v : b) v = 11 + 5 * g.RandGauss();
  const int w = 6, h = 5;
  std::vector<double> mv(w * h);
  for (double& v : mv) v = std::round(100 * g.Random()) / 4;
  std::ostringstream input;
  input.precision(17);
  input << "a";
  for (double v : a) input << ' ' << v;
  input << "\nb";
  for (double v : b) input << ' ' << v;
  input << "\nm " << w;
  for (double v : mv) input << ' ' << v;
  input << '\n';
  auto ref = RunReference(python, input.str());
  ASSERT_FALSE(ref.empty()) << "the reference script failed";

  const TDoubleMatrix m(std::span<const double>(mv), w, h);
  for (bool rows : {true, false}) {
    const std::string tag = rows ? "_rows" : "_cols";
    ExpectRelative(m.Mean(rows)->SubMatrix(), ref["mean" + tag], 1e-12, "mean" + tag);
    ExpectRelative(m.Variance(rows, false)->SubMatrix(), ref["var0" + tag], 1e-12, "var0" + tag);
    ExpectRelative(m.Variance(rows, true)->SubMatrix(), ref["var1" + tag], 1e-12, "var1" + tag);
    ExpectRelative(m.Median(rows)->SubMatrix(), ref["median" + tag], 0, "median" + tag);
    ExpectRelative(m.CumulativeSum(rows)->SubMatrix(), ref["cumsum" + tag], 1e-12, "cumsum" + tag);
    ExpectRelative(m.Diff(rows)->SubMatrix(), ref["diff" + tag], 1e-12, "diff" + tag);
    ExpectRelative(m.Sort(rows)->SubMatrix(), ref["sort" + tag], 0, "sort" + tag);
  }

  const TDoubleMatrix ma(std::span<const double>(a), static_cast<int>(a.size()), 1);
  const TDoubleMatrix mb(std::span<const double>(b), static_cast<int>(b.size()), 1);
  double t, prob;
  TStatTest::StudentTTest(ma, mb, t, prob);
  ExpectRelative({t, prob}, ref["ttest_pooled"], 1e-6, "pooled t");
  TStatTest::StudentTUTest(ma, mb, t, prob);
  ExpectRelative({t, prob}, ref["ttest_unequal"], 1e-6, "unequal t");
  TStatTest::FTest(ma, mb, t, prob);
  ExpectRelative({t, prob}, ref["ftest"], 1e-6, "F");
  const TDoubleMatrix a35(std::span<const double>(a.data(), b.size()), static_cast<int>(b.size()), 1);
  TStatTest::StudentTPTest(a35, mb, t, prob);
  ExpectRelative({t, prob}, ref["ttest_rel"], 1e-6, "paired t");
  double d;
  TStatTest::KolmogorovSmirnov2(ma, mb, d, prob);
  ExpectRelative({d, prob}, ref["ks2"], 1e-6, "KS two samples");

  const double lo = std::min(ma.Min(), mb.Min()), hi = std::max(ma.Max(), mb.Max());
  ExpectRelative(TStatTest::Histogram(ma, 10, lo, hi, true)->SubMatrix(), ref["hist_a"], 0, "histogram a");
  ExpectRelative(TStatTest::Histogram(mb, 10, lo, hi, true)->SubMatrix(), ref["hist_b"], 0, "histogram b");

  std::vector<double> ln;
  for (double x : {0.5, 3.0, 7.5, 20.0, 100.0}) ln.push_back(LnGamma(x));
  ExpectRelative(ln, ref["gammaln"], 1e-9, "LnGamma");
  ExpectRelative({IncompleteBeta(2.5, 4, 0.3), IncompleteBeta(10, 3, 0.8), IncompleteBeta(0.5, 0.5, 0.1)},
                 ref["betainc"], 1e-6, "IncompleteBeta");
  ExpectRelative({GammaQ(2, 1), GammaQ(5, 9), GammaQ(0.5, 0.2)}, ref["gammaincc"], 1e-6, "GammaQ");
  ExpectRelative({KSProbability(0.3), KSProbability(0.8), KSProbability(1.2), KSProbability(2.0)}, ref["kolmogorov"],
                 1e-6, "KSProbability");

  const TDoubleMatrix x = Row({0, 0.5, 1, 2, 3, 7});
  ExpectRelative(TStatTest::NormalPDF(x, 1, 2)->SubMatrix(), ref["normal"], 1e-9, "normal");
  ExpectRelative(TStatTest::LogNormalPDF(x, 0.3, 0.5)->SubMatrix(), ref["lognormal"], 1e-9, "lognormal");
  ExpectRelative(TStatTest::PoissonPDF(x, 2.5)->SubMatrix(), ref["poisson"], 1e-9, "poisson");
  ExpectRelative(TStatTest::RayleighPDF(x, 1.5)->SubMatrix(), ref["rayleigh"], 1e-9, "rayleigh");
  ExpectRelative(TStatTest::WeibullPDF(x, 0.8, 1.7)->SubMatrix(), ref["weibull"], 1e-9, "weibull");
  ExpectRelative(TStatTest::ExpPDF(x, 2)->SubMatrix(), ref["expon"], 1e-9, "expon");
  ExpectRelative(TStatTest::BinomPDF(x, 7, 0.3)->SubMatrix(), ref["binom"], 1e-9, "binom");
}

// A writer that records every call, and a reader that replays them into objects from the class registry.
using TValue = std::variant<double, std::string, std::int32_t, std::vector<double>>;
struct TCall {
  std::string kind, name;
  TValue value;
};

class TRecordingIO : public TCustomMathPersistenceIO {
 public:
  std::vector<TCall>* calls;
  explicit TRecordingIO(std::vector<TCall>* c) : calls(c) {}
  void BeginWrite() override { calls->push_back({"begin", "", 0.0}); }
  void EndWrite() override { calls->push_back({"end", "", 0.0}); }
  void WriteHeader(const std::string& Name, const std::string& Identifier) override {
    calls->push_back({"header", Name, Identifier});
  }
  void WriteDouble(const std::string& Name, double Value) override { calls->push_back({"double", Name, Value}); }
  void WriteString(const std::string& Name, const std::string& Value) override {
    calls->push_back({"string", Name, Value});
  }
  void WriteInt(const std::string& Name, std::int32_t Value) override { calls->push_back({"int", Name, Value}); }
  void WriteDoubleArr(const std::string& Name, std::span<const double> Values) override {
    calls->push_back({"array", Name, std::vector<double>(Values.begin(), Values.end())});
  }
  void WriteObject(const std::string& Name, TBaseMathPersistence& Value) override {
    calls->push_back({"object", Name, 0.0});
    WriteObjectProperties(Value);
    calls->push_back({"endobject", Name, 0.0});
  }
  IMathPersistence LoadFromStream(std::istream&) override {
    std::size_t i = 0;
    return Replay(i);
  }

 private:
  IMathPersistence Replay(std::size_t& i) {
    IMathPersistence obj;
    for (; i < calls->size(); ++i) {
      const TCall& c = (*calls)[i];
      if (c.kind == "header") {
        obj = CreateMathPersistenceObject(std::get<std::string>(c.value));
      } else if (c.kind == "double") {
        obj->LoadDoubleProperty(c.name, std::get<double>(c.value));
      } else if (c.kind == "string") {
        obj->LoadStringProperty(c.name, std::get<std::string>(c.value));
      } else if (c.kind == "int") {
        obj->LoadIntProperty(c.name, std::get<std::int32_t>(c.value));
      } else if (c.kind == "array") {
        obj->LoadDoubleArrProperty(c.name, std::get<std::vector<double>>(c.value));
      } else if (c.kind == "object") {
        const std::string name = c.name;
        IMathPersistence inner = Replay(++i);
        EXPECT_TRUE(obj->LoadObjectProperty(name, inner));
      } else if (c.kind == "endobject") {
        return obj;
      }
    }
    return obj;
  }
};

TEST_F(StatTest, MatricesAndTestsSaveAndLoadThroughAWriter) {
  std::vector<TCall> calls;
  auto writer = [&] { return std::make_unique<TRecordingIO>(&calls); };
  TDoubleMatrix m({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
  m.SetName("M");
  m.SetSubMatrix(1, 0, 2, 2);
  std::ostringstream sink;
  m.SaveToStream(sink, writer);
  // The header is always "obj"; every storage element goes out, the window afterwards.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1].kind, "header");
  EXPECT_EQ(calls[1].name, "obj");
  EXPECT_EQ(std::get<std::string>(calls[1].value), "MTX");
  EXPECT_EQ(std::get<std::vector<double>>(calls[5].value).size(), 9u);
  EXPECT_EQ(m.GetWidth(), 2);  // the window is back
  EXPECT_EQ(m.GetItems(0, 0), 2);

  std::istringstream source;
  auto loaded = std::dynamic_pointer_cast<TDoubleMatrix>(TRecordingIO(&calls).LoadFromStream(source));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Name(), "M");
  EXPECT_EQ(loaded->SubMatrix(), m.SubMatrix());
  loaded->UseFullMatrix();
  EXPECT_EQ(loaded->GetVecLen(), 9);

  TStatTest s;
  s.InitChisquareTest(TDoubleMatrix({1, 2, 2, 3}, 4, 1), 3);
  calls.clear();
  s.SaveToStream(sink, writer);
  auto back = std::dynamic_pointer_cast<TStatTest>(TRecordingIO(&calls).LoadFromStream(source));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->NumBins(), 3);
  ASSERT_TRUE(back->RefData());
  EXPECT_EQ(back->RefData()->SubMatrix(), s.RefData()->SubMatrix());
}

// A writer that also marks the stream it was given, counts the writers alive, and may fail at the data.
class TCountedIO : public TRecordingIO {
 public:
  TCountedIO(std::vector<TCall>* c, int* alive, bool fail) : TRecordingIO(c), alive_(alive), fail_(fail) { ++*alive_; }
  ~TCountedIO() override { --*alive_; }
  void BeginWrite() override {
    TRecordingIO::BeginWrite();
    *Stream() << "begin\n";
  }
  void EndWrite() override {
    TRecordingIO::EndWrite();
    *Stream() << "end\n";
  }
  void WriteDoubleArr(const std::string& Name, std::span<const double> Values) override {
    if (fail_) throw std::runtime_error("disk full");
    TRecordingIO::WriteDoubleArr(Name, Values);
  }

 private:
  int* alive_;
  bool fail_;
};

TEST_F(StatTest, ClassLevelSavesMakeAndFreeTheirOwnWriter) {
  std::vector<TCall> calls;
  int made = 0, alive = 0;
  bool fail = false;
  const TMathPersistenceIOFactory writerClass = [&] {
    ++made;
    return std::make_unique<TCountedIO>(&calls, &alive, fail);
  };
  TDoubleMatrix m({1, 2, 3, 4}, 2, 2);
  m.SetName("M");
  test::TempDir dir;
  const std::string file = (dir / "m.txt").string();
  TCustomMathPersistenceIO::StaticSaveToFile(writerClass, m, file);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(test::TempDir::Read(file), "begin\nend\n");
  ASSERT_EQ(calls.size(), 11u);  // begin, header, Name, Width, Height, data, four window values, end
  EXPECT_EQ(std::get<std::string>(calls[1].value), "MTX");
  EXPECT_EQ(std::get<std::vector<double>>(calls[5].value), (std::vector<double>{1, 2, 3, 4}));

  calls.clear();
  std::ostringstream out;
  TCustomMathPersistenceIO::StaticSaveToStream(writerClass, m, out);
  EXPECT_EQ(out.str(), "begin\nend\n");
  EXPECT_EQ(calls.size(), 11u);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(alive, 0);

  // A failing save passes its error on; its writer is freed all the same.
  fail = true;
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { TCustomMathPersistenceIO::StaticSaveToFile(writerClass, m, file); }),
            "disk full");
  EXPECT_EQ(alive, 0);
  // A file that cannot be created.
  fail = false;
  EXPECT_THAT(ErrorOf<std::runtime_error>(
                  [&] { TCustomMathPersistenceIO::StaticSaveToFile(writerClass, m, (dir / "no/such/m.txt").string()); }),
              ::testing::HasSubstr("Cannot create file"));
  EXPECT_EQ(alive, 0);
}

// A writer failing halfway through.
class TFailingIO : public TRecordingIO {
 public:
  using TRecordingIO::TRecordingIO;
  void WriteDoubleArr(const std::string&, std::span<const double>) override { throw std::runtime_error("disk full"); }
};

// Exposes the protected writing operations.
class TProbe : public TDoubleMatrix {
 public:
  using TDoubleMatrix::TDoubleMatrix;
  void Store() { StoreInt("x", 1); }
};

TEST_F(StatTest, PersistenceFailures) {
  std::vector<TCall> calls;
  TProbe m(2, 2);
  std::ostringstream sink;
  // A writer that outlives the failed save: were it left attached, the object would go on writing through it.
  TFailingIO kept(&calls);
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { kept.SaveToStream(m, sink); }), "disk full");
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { m.Store(); }), "No writer assigned");
  // The same through the object's own save, whose writer is freed afterwards.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { m.SaveToStream(sink, [&] { return std::make_unique<TFailingIO>(&calls); }); }),
            "disk full");
  EXPECT_EQ(ErrorOf<EMatrixAssertionFailed>([&] { m.Store(); }), "No writer assigned");

  auto empty = std::dynamic_pointer_cast<TDoubleMatrix>(CreateMathPersistenceObject("mtx"));
  ASSERT_TRUE(empty);
  empty->LoadIntProperty("Width", 2);
  empty->LoadIntProperty("Height", 2);
  const std::vector<double> three{1, 2, 3};
  EXPECT_EQ(ErrorOf<EBaseMatrixException>([&] { empty->LoadDoubleArrProperty("data", three); }),
            "The loaded array does not fit the expected size.");
  const std::vector<double> four{1, 2, 3, 4};
  empty->LoadDoubleArrProperty("data", four);
  // A window beyond the storage in a damaged file is refused.
  EXPECT_EQ(ErrorOf<EBaseMatrixException>([&] { empty->LoadIntProperty("SubWidth", 3); }), "Dimension x error");
  EXPECT_EQ(ErrorOf<EBaseMatrixException>([&] { empty->LoadIntProperty("Width", 9); }), "Dimension error");
  EXPECT_EQ(empty->SubMatrix(), four);
  EXPECT_EQ(m.PropertyKindOf("DATA"), pkDoubleArr);
  EXPECT_EQ(m.PropertyKindOf("offsety"), pkInteger);
  EXPECT_EQ(m.PropertyKindOf("other"), pkNone);
}

}  // namespace
}  // namespace tidewell
