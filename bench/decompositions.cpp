// QR, Cholesky, SVD with vectors and the symmetric eigen solver with vectors, single-threaded, in GFLOP/s with
// the canonical operation counts, next to the reference LAPACK (linked) and OpenBLAS's LAPACK (loaded apart,
// for context) on the same machine:
//   build/release/bench/bench_decompositions [--benchmark_filter=...]
// The second argument of the ours_ benchmarks is the kernel level (0 plain .. 3 FMA; the processor's best
// supported level is used when a higher one is asked for).
// Counts: QR 2 m n^2 - 2 n^3 / 3, Cholesky n^3 / 3, SVD with U and V 14 m n^2 + 8 n^3, symmetric eigen solver
// with vectors 9 n^3.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <random>
#include <vector>

#include "matrix/cholesky.h"
#include "matrix/double_matrix.h"
#include "matrix/eigen_solvers.h"
#include "matrix/householder_qr.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"
#include "matrix/svd.h"

extern "C" {
// Fortran calling convention: every argument goes by pointer and matrices are column-major. The
// unnamed std::size_t arguments at the end of the other declarations are the hidden lengths of
// their character arguments, one for each, passed by value; this routine has no character
// arguments and so no lengths.
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work, const int* lwork,
             int* info);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t, std::size_t);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t, std::size_t);
}

namespace {

using namespace tidewell;

// The routines of one LAPACK: the reference one linked into this program, or OpenBLAS's, loaded with its own
// symbol scope so that the two do not mix.
struct TLapack {
  // The types are taken from the declarations above, so a call through TLapack is checked against
  // the same signature as a direct one.
  decltype(&dgeqrf_) geqrf = nullptr;
  decltype(&dpotrf_) potrf = nullptr;
  decltype(&dgesvd_) gesvd = nullptr;
  decltype(&dsyev_) syev = nullptr;
};

const TLapack& Reference() {
  static const TLapack lapack{dgeqrf_, dpotrf_, dgesvd_, dsyev_};
  return lapack;
}

// Loads the library on the first call and keeps the result, a failure included. Null means that it
// could not be loaded, and the *Lapack functions then skip their benchmark with an error.
const TLapack* OpenBLAS() {
  static const TLapack* lapack = [] {
    // RTLD_DEEPBIND makes the library look up symbols in itself first. Without it, its inner calls
    // to LAPACK and BLAS routines could land on the reference versions linked into this program,
    // and the figures would be a mixture of both.
    void* h = dlopen(TW_OPENBLAS_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (h == nullptr) return static_cast<const TLapack*>(nullptr);
    auto threads = reinterpret_cast<void (*)(int)>(dlsym(h, "openblas_set_num_threads"));
    // Held to one thread, because the other contenders are measured single-threaded.
    if (threads != nullptr) threads(1);
    // Neither this table nor the library handle is ever released, so the function pointers stay
    // valid until the process ends.
    auto* l = new TLapack;
    l->geqrf = reinterpret_cast<decltype(&dgeqrf_)>(dlsym(h, "dgeqrf_"));
    l->potrf = reinterpret_cast<decltype(&dpotrf_)>(dlsym(h, "dpotrf_"));
    l->gesvd = reinterpret_cast<decltype(&dgesvd_)>(dlsym(h, "dgesvd_"));
    l->syev = reinterpret_cast<decltype(&dsyev_)>(dlsym(h, "dsyev_"));
    return static_cast<const TLapack*>(l);
  }();
  return lapack;
}

// The seed is fixed by the caller, so each run, and each contender at the same size, starts from
// the same numbers. The size is multiplied as std::size_t.
std::vector<double> Random(int w, int h, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> a(static_cast<std::size_t>(w) * h);
  for (double& v : a) v = dist(rng);
  return a;
}

// Symmetric, and positive definite through a strong diagonal.
std::vector<double> Spd(int n) {
  std::vector<double> a = Random(n, n, 5);
  // Copies the triangle below the diagonal to the one above it. For n = 3, y = 1, x = 0 this sets
  // a[1] from a[3].
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < y; ++x) a[static_cast<std::size_t>(x) * n + y] = a[static_cast<std::size_t>(y) * n + x];
  // The n - 1 other entries of a row add up to at most n - 1 in size, while the diagonal is now at
  // least n - 1, so the diagonal dominates and Cholesky can run through.
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] += n;
  return a;
}

// Takes the operations of one iteration; the counter flag makes the library multiply by the
// iterations and divide by the time. Cholesky at n = 1024 counts 1024^3 / 3, about 0.358e9, so 10
// ms per iteration shows as about 35.8 GFLOP/s.
void SetFlops(benchmark::State& state, double perIteration) {
  state.counters["GFLOP/s"] = benchmark::Counter(perIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Call this before the timing loop of a benchmark registered with two arguments, since it reads
// range(1). The label shows the level in force after the selection, which can be lower than the
// one asked for.
void UseLevel(benchmark::State& state) {
  InitMatrixLibrary();
  SelectKernelSet(static_cast<TKernelLevel>(state.range(1)), false);
  state.SetLabel("level " + std::to_string(static_cast<int>(CurrentKernelLevel())));
}

// The parameters are double because 2 * 1024^3 is 2^31, one more than an int can hold. For a
// square matrix the count comes to 4 n^3 / 3, about 2.8 million at n = 128.
double QRFlops(double m, double n) {
  return 2 * m * n * n - 2 * n * n * n / 3;
}
// For the tall case, 10,000 x 8, this gives 8,960,000 + 4,096 = 8,964,096 operations.
double SVDFlops(double m, double n) {
  return 14 * m * n * n + 8 * n * n * n;
}

// Sizes: n x n for n = range(0), except the tall 10,000 x 8 SVD (range(0) = 8).
int Height(int n) {
  // The size 8 is a marker for the tall case, so an 8 x 8 matrix cannot be measured here.
  return n == 8 ? 10000 : n;
}

void BM_QR_ours(benchmark::State& state) {
  UseLevel(state);
  const int n = static_cast<int>(state.range(0)), m = Height(n);
  const std::vector<double> a = Random(n, m, 1);
  std::vector<double> w(a.size()), tau(n);
  for (auto _ : state) {
    // The factorization overwrites its input, so every iteration needs a fresh copy. The copy is
    // timed, here and in QRLapack alike.
    w = a;
    // The row width is given in bytes, 8 for each double; TLineWidth{n} makes the product in that
    // type instead of int.
    QRDecompInPlace(w.data(), 8 * TLineWidth{n}, n, nullptr, tau.data(), m);
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, QRFlops(m, n));
  // The selection outlasts this benchmark, so a level 0 run must not leave the plain kernels
  // selected.
  SelectKernelSet(klFMA, false);
}

// Shared by the reference and OpenBLAS benchmarks. The numbers are those of BM_QR_ours, but LAPACK
// reads them column by column, with m as the leading dimension.
void QRLapack(benchmark::State& state, const TLapack* l) {
  if (l == nullptr) return state.SkipWithError("OpenBLAS not loaded");
  const int n = static_cast<int>(state.range(0)), m = Height(n);
  const std::vector<double> a = Random(n, m, 1);
  std::vector<double> w(a.size()), tau(n), work(64 * static_cast<std::size_t>(n));
  // dgeqrf needs at least n; 64 * n leaves room for blocks of up to 64 columns, so the blocked
  // code is not held back by its workspace.
  const int lwork = 64 * n;
  for (auto _ : state) {
    w = a;
    int info = 0;
    l->geqrf(&m, &n, w.data(), &m, tau.data(), work.data(), &lwork, &info);
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, QRFlops(m, n));
}
void BM_QR_reference(benchmark::State& state) {
  QRLapack(state, &Reference());
}
void BM_QR_openblas(benchmark::State& state) {
  QRLapack(state, OpenBLAS());
}

void BM_Cholesky_ours(benchmark::State& state) {
  UseLevel(state);
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = Spd(n);
  std::vector<double> w(a.size());
  for (auto _ : state) {
    w = a;
    // Checked on every pass, since a factorization that gives up early would otherwise count as a
    // fast one.
    if (CholeskyInPlace(w.data(), 8 * TLineWidth{n}, n, nullptr, 0) != TCholeskyResult::crOk)
      state.SkipWithError("not positive definite");
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, double(n) * n * n / 3);
  SelectKernelSet(klFMA, false);
}

void CholeskyLapack(benchmark::State& state, const TLapack* l) {
  if (l == nullptr) return state.SkipWithError("OpenBLAS not loaded");
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = Spd(n);
  std::vector<double> w(a.size());
  for (auto _ : state) {
    w = a;
    int info = 0;
    // Only the upper triangle is read and overwritten. The matrix is symmetric, so row or column
    // order makes no difference to the input. The last 1 is the hidden length of "U".
    l->potrf("U", &n, w.data(), &n, &info, 1);
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, double(n) * n * n / 3);
}
void BM_Cholesky_reference(benchmark::State& state) {
  CholeskyLapack(state, &Reference());
}
void BM_Cholesky_openblas(benchmark::State& state) {
  CholeskyLapack(state, OpenBLAS());
}

void BM_SVD_ours(benchmark::State& state) {
  UseLevel(state);
  const int n = static_cast<int>(state.range(0)), m = Height(n);
  const std::vector<double> a = Random(n, m, 2);
  std::vector<double> w(a.size()), v(static_cast<std::size_t>(n) * n), s(n);
  for (auto _ : state) {
    w = a;
    if (SVDDecomposeWithCopy(w.data(), 8 * TLineWidth{n}, a.data(), 8 * TLineWidth{n}, n, nullptr, SVDPanelSize,
                             8 * TLineWidth{n}, v.data(), s.data(), m) != TSVDResult::srOk)
      state.SkipWithError("no convergence");
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, SVDFlops(m, n));
  SelectKernelSet(klFMA, false);
}

void SVDLapack(benchmark::State& state, const TLapack* l) {
  if (l == nullptr) return state.SkipWithError("OpenBLAS not loaded");
  const int n = static_cast<int>(state.range(0)), m = Height(n);
  // Column-major m x n.
  const std::vector<double> a = Random(n, m, 2);
  // u holds only the first n left vectors, as "S" asks for below. In the tall case that is 80,000
  // doubles instead of the 100 million of a full U.
  std::vector<double> w(a.size()), u(static_cast<std::size_t>(m) * n), vt(static_cast<std::size_t>(n) * n), s(n);
  int lwork = -1, info = 0;
  double q = 0;
  // With lwork = -1 LAPACK computes nothing and only writes the best workspace size to q. Asking
  // and allocating before the loop keeps both out of the timing.
  l->gesvd("S", "S", &m, &n, w.data(), &m, s.data(), u.data(), &m, vt.data(), &n, &q, &lwork, &info, 1, 1);
  lwork = static_cast<int>(q);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    w = a;
    l->gesvd("S", "S", &m, &n, w.data(), &m, s.data(), u.data(), &m, vt.data(), &n, work.data(), &lwork, &info, 1, 1);
    benchmark::DoNotOptimize(u.data());
  }
  SetFlops(state, SVDFlops(m, n));
}
void BM_SVD_reference(benchmark::State& state) {
  SVDLapack(state, &Reference());
}
void BM_SVD_openblas(benchmark::State& state) {
  SVDLapack(state, OpenBLAS());
}

void BM_SymEig_ours(benchmark::State& state) {
  UseLevel(state);
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = Spd(n);
  std::vector<double> z(a.size()), d(n);
  for (auto _ : state) {
    // The input is const and the vectors go to z, so no fresh copy is made per iteration. In
    // SymEigLapack dsyev writes the vectors over its input, which makes a timed copy necessary
    // there.
    if (SymEigInPlace(a.data(), 8 * TLineWidth{n}, n, d.data(), z.data(), 8 * TLineWidth{n}) !=
        TEigenvalueConvergence::qlOk)
      state.SkipWithError("no convergence");
    benchmark::DoNotOptimize(z.data());
  }
  // Starting with 9.0 keeps the whole product in double; 1024^3 times 9 would not fit an int.
  SetFlops(state, 9.0 * n * n * n);
  SelectKernelSet(klFMA, false);
}

void SymEigLapack(benchmark::State& state, const TLapack* l) {
  if (l == nullptr) return state.SkipWithError("OpenBLAS not loaded");
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = Spd(n);
  std::vector<double> w(a.size()), d(n);
  int lwork = -1, info = 0;
  double q = 0;
  // Workspace query, as in SVDLapack. "V" asks for the vectors as well, and "U" names the triangle
  // that is read.
  l->syev("V", "U", &n, w.data(), &n, d.data(), &q, &lwork, &info, 1, 1);
  lwork = static_cast<int>(q);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    w = a;
    l->syev("V", "U", &n, w.data(), &n, d.data(), work.data(), &lwork, &info, 1, 1);
    benchmark::DoNotOptimize(w.data());
  }
  SetFlops(state, 9.0 * n * n * n);
}
void BM_SymEig_reference(benchmark::State& state) {
  SymEigLapack(state, &Reference());
}
void BM_SymEig_openblas(benchmark::State& state) {
  SymEigLapack(state, OpenBLAS());
}

// The argument order is fixed by the readers: range(0) is the size, range(1) the kernel level.
// This gives six runs, or eight with the tall case.
void OursSizes(benchmark::internal::Benchmark* b, bool tall) {
  for (int level : {0, 3})
    for (int n : {128, 512, 1024}) b->Args({n, level});
  if (tall)
    for (int level : {0, 3}) b->Args({8, level});
  b->Unit(benchmark::kMillisecond);
}
// LAPACK has no kernel level to choose, so there is one argument only; the functions registered
// with it must not call UseLevel.
void Sizes(benchmark::internal::Benchmark* b, bool tall) {
  for (int n : {128, 512, 1024}) b->Args({n});
  if (tall) b->Args({8});
  b->Unit(benchmark::kMillisecond);
}

// Apply takes a function of the benchmark alone, so the lambda supplies the tall flag.
BENCHMARK(BM_QR_ours)->Apply([](auto* b) { OursSizes(b, false); });
BENCHMARK(BM_QR_reference)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_QR_openblas)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_Cholesky_ours)->Apply([](auto* b) { OursSizes(b, false); });
BENCHMARK(BM_Cholesky_reference)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_Cholesky_openblas)->Apply([](auto* b) { Sizes(b, false); });
// Only the SVD benchmarks ask for the tall case, and all three must do so for their rows to match.
BENCHMARK(BM_SVD_ours)->Apply([](auto* b) { OursSizes(b, true); });
BENCHMARK(BM_SVD_reference)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_SVD_openblas)->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(BM_SymEig_ours)->Apply([](auto* b) { OursSizes(b, false); });
BENCHMARK(BM_SymEig_reference)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_SymEig_openblas)->Apply([](auto* b) { Sizes(b, false); });

}  // namespace

BENCHMARK_MAIN();
