#pragma once

// Classical significance tests on data held in matrices (Student's t, F, chi-square, Kolmogorov-Smirnov),
// histograms, densities and the special functions behind the probabilities. Two-sample tests exist as static
// functions on both data sets, and as instance methods that first keep a reference data set ("Init...") and
// then test further sets against it; the kept state can be saved.

#include <cstdint>
#include <functional>
#include <string>

#include "matrix/double_matrix.h"
#include "matrix/math_persistence.h"

namespace tidewell {

struct TMeanVarRec {
  double aMean = 0;
  double aVar = 0;
};

using TKSTestFunc = std::function<double(double x)>;

// Special functions. IncompleteBeta and GammaQ raise std::runtime_error on bad arguments or no convergence.
double LnGamma(double x);
double IncompleteBeta(double a, double b, double x);
double GammaQ(double a, double x);
double KSProbability(double lambda);

class TStatTest : public TBaseMathPersistence {
 public:
  // Two-sample tests.
  static void StudentTTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob);
  static void StudentTUTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob);
  static void StudentTPTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& t, double& prob);
  static void FTest(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& f, double& prob);
  static void ChiSquare1(const TDoubleMatrix& data1, const TDoubleMatrix& data2, int nBins, int numConstraints,
                         double& df, double& chsq, double& prob);
  static void ChiSquare2(const TDoubleMatrix& data1, const TDoubleMatrix& data2, int nBins, int numConstraints,
                         double& df, double& chsq, double& prob);
  static void KolmogorovSmirnov1(const TDoubleMatrix& data, const TKSTestFunc& func, double& d, double& prob);
  static void KolmogorovSmirnov2(const TDoubleMatrix& data1, const TDoubleMatrix& data2, double& d, double& prob);

  // Tests against kept reference data.
  void InitStudentTTest(const TDoubleMatrix& data1);
  void InitStudentFTest(const TDoubleMatrix& data1);
  void StudentTTest(const TDoubleMatrix& data2, double& t, double& prob);
  void StudentTUTest(const TDoubleMatrix& data2, double& t, double& prob);
  void FTest(const TDoubleMatrix& data2, double& f, double& prob);
  void InitStudentTPTest(const TDoubleMatrix& data1);
  void StudentTPTest(const TDoubleMatrix& data2, double& t, double& prob);
  void InitChisquareTest(const TDoubleMatrix& data1, int nBins);
  void ChiSquare1(const TDoubleMatrix& data2, int numConstraints, double& df, double& chsq, double& prob);
  void ChiSquare2(const TDoubleMatrix& data2, int numConstraints, double& df, double& chsq, double& prob);
  void InitKolmogorv2Test(const TDoubleMatrix& data1);
  void KolmogorovSmirnov2(const TDoubleMatrix& data2, double& d, double& prob);

  // Histograms: RowWise, one row of nBins counts per data row over that row's range; otherwise one column per
  // data column. nBins equal bins over [min, max], max in the last.
  static std::unique_ptr<TDoubleMatrix> Histogram(const TDoubleMatrix& data, int nBins, bool RowWise);
  static std::unique_ptr<TDoubleMatrix> Histogram(const TDoubleMatrix& data, int nBins, double minVal, double maxVal,
                                                  bool RowWise);
  static IMatrix HistogramIntf(const TDoubleMatrix& data, int nBins, bool RowWise);
  static IMatrix HistogramIntf(const TDoubleMatrix& data, int nBins, double minVal, double maxVal, bool RowWise);

  // Densities and mass functions of every element of x; a row vector of the same length.
  static std::unique_ptr<TDoubleMatrix> UniformPDF(const TDoubleMatrix& x, double a, double b);
  static std::unique_ptr<TDoubleMatrix> NormalPDF(const TDoubleMatrix& x, double mu, double sigma);
  static std::unique_ptr<TDoubleMatrix> LogNormalPDF(const TDoubleMatrix& X, double mu, double sigma);
  static std::unique_ptr<TDoubleMatrix> PoissonPDF(const TDoubleMatrix& x, double lambda);
  static std::unique_ptr<TDoubleMatrix> RayleighPDF(const TDoubleMatrix& x, double sigma);
  static std::unique_ptr<TDoubleMatrix> WeibullPDF(const TDoubleMatrix& x, double lambda, double k);
  static std::unique_ptr<TDoubleMatrix> ExpPDF(const TDoubleMatrix& x, double lambda);
  static std::unique_ptr<TDoubleMatrix> BinomPDF(const TDoubleMatrix& x, int n, double p);

  // Persistence as "Statistics".
  std::string PersistenceId() const override { return "Statistics"; }
  void LoadDoubleProperty(const std::string& Name, double Value) override;
  void LoadIntProperty(const std::string& Name, std::int32_t Value) override;
  bool LoadObjectProperty(const std::string& Name, const IMathPersistence& Value) override;

  // The kept state, for callers that look at it.
  std::int32_t N() const { return fN; }
  const TMeanVarRec& MeanVar() const { return fMeanVar; }
  const IMatrix& RefData() const { return fRefData; }
  int NumBins() const { return fNumBins; }

 protected:
  void WriteProperties() override;

 private:
  std::int32_t fN = 0;
  TMeanVarRec fMeanVar;
  IMatrix fRefData;
  double fMinVal = 0;
  double fMaxVal = 0;
  int fNumBins = 0;
};

// Registers the library's persistent classes with the class registry (part of the library's start-up).
void RegisterMatrixPersistenceClasses();

}  // namespace tidewell
