#pragma once

// Conformance of a vector kernel level against the plain level: operands whose last element ends at an
// unreadable page (a read or write past a row faults), with padded rows whose padding must stay untouched and
// starts on or 8 bytes off a 16-byte boundary; the table of shapes every slot is run on; and the comparisons.
// The level tests (kernel_conformance_test.cpp) instantiate their suite once per level.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/kernel_table.h"
#include "matrix/matrix_const.h"
#include "matrix/tests/matrix_oracle.h"

namespace tidewell::test {

// A width x height operand in its own pages, followed by a page that may not be touched.
class TGuardedMatrix {
 public:
  // misalign8: the start lies 8 bytes past a 16-byte boundary (else on one, or wherever the end at the
  // guard page puts it when atGuard).
  TGuardedMatrix(int width, int height, int padding, bool atGuard, bool misalign8)
      : width_(width), height_(height), stride_(width + padding) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = Bytes();
    const std::size_t body = (bytes + 32 + page - 1) / page * page;
    mapSize_ = body + page;
    map_ = TakeMapping(mapSize_, page);
    char* end = map_ + body;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(end) - bytes;
    if (!atGuard) {
      start = start / 16 * 16;
      if (misalign8) start -= 8;
    }
    data_ = reinterpret_cast<double*>(start);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < stride_ && (y < height - 1 || x < width); ++x) Row(y)[x] = kSentinel;
  }
  TGuardedMatrix(const TGuardedMatrix& o) : TGuardedMatrix(o.width_, o.height_, o.stride_ - o.width_, false, false) {
    // Same layout relative to the guard page as the original.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(o.data_) - reinterpret_cast<std::uintptr_t>(o.map_);
    data_ = reinterpret_cast<double*>(map_ + offset);
    std::memcpy(data_, o.data_, Bytes());
  }
  TGuardedMatrix& operator=(const TGuardedMatrix&) = delete;
  ~TGuardedMatrix() { Spares().Put(map_, mapSize_); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  TLineWidth LineWidth() const { return 8 * TLineWidth{stride_}; }
  double* Start() { return data_; }
  const double* Start() const { return data_; }
  double* Row(int y) { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  const double* Row(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  double& operator()(int x, int y) { return Row(y)[x]; }
  double operator()(int x, int y) const { return Row(y)[x]; }
  // Bytes from the first element to the end of the last one.
  std::size_t Bytes() const {
    return 8 * (static_cast<std::size_t>(height_ - 1) * static_cast<std::size_t>(stride_) + width_);
  }
  void Fill(std::mt19937_64& rng, double lo = -1, double hi = 1) {
    std::uniform_real_distribution<double> dist(lo, hi);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) (*this)(x, y) = dist(rng);
  }
  void FillIntegers(std::mt19937_64& rng, int lo = -4, int hi = 4) {
    std::uniform_int_distribution<int> dist(lo, hi);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) (*this)(x, y) = dist(rng);
  }
  void Set(double v) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) (*this)(x, y) = v;
  }
  // Every element and the padding between rows, bit for bit.
  bool SameBits(const TGuardedMatrix& o) const {
    return width_ == o.width_ && height_ == o.height_ && stride_ == o.stride_ &&
           std::memcmp(data_, o.data_, Bytes()) == 0;
  }
  bool PaddingIntact() const {
    for (int y = 0; y + 1 < height_; ++y)
      for (int x = width_; x < stride_; ++x)
        if ((*this)(x, y) != kSentinel) return false;
    return true;
  }
  TTestMatrix Dense() const {
    TTestMatrix m(width_, height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) m(x, y) = (*this)(x, y);
    return m;
  }

 private:
  // Mappings given back by operands of this thread, kept for the next operand of the same size: a mapping, its
  // guard page and its first use of every page cost system calls and page faults, and the table makes tens of
  // thousands of operands. A reused body holds the last operand's bytes, which the constructor overwrites
  // where the new operand lies; the guard page stays unreadable. Unmapped when the thread ends.
  class TSpareMappings {
   public:
    TSpareMappings() = default;
    TSpareMappings(const TSpareMappings&) = delete;
    TSpareMappings& operator=(const TSpareMappings&) = delete;
    ~TSpareMappings() {
      for (const auto& [map, size] : spares_) munmap(map, size);
    }
    char* Take(std::size_t size) {
      for (std::size_t i = spares_.size(); i-- > 0;)
        if (spares_[i].second == size) {
          char* map = spares_[i].first;
          spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
          return map;
        }
      return nullptr;
    }
    void Put(char* map, std::size_t size) {
      // A few of each size are all a test holds at once; older spares beyond that are unmapped.
      if (spares_.size() >= 64) {
        munmap(spares_.front().first, spares_.front().second);
        spares_.erase(spares_.begin());
      }
      spares_.emplace_back(map, size);
    }

   private:
    std::vector<std::pair<char*, std::size_t>> spares_;
  };
  static TSpareMappings& Spares() {
    static thread_local TSpareMappings spares;
    return spares;
  }
  // A mapping of `size` bytes whose last page may not be touched.
  static char* TakeMapping(std::size_t size, std::size_t page) {
    if (char* map = Spares().Take(size)) return map;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* map = static_cast<char*>(p);
    if (mprotect(map + size - page, page, PROT_NONE) != 0) {
      munmap(map, size);
      throw std::bad_alloc();
    }
    return map;
  }

  int width_, height_, stride_;
  char* map_ = nullptr;
  std::size_t mapSize_ = 0;
  double* data_ = nullptr;
};

// One operand layout of the conformance table.
struct TLayout {
  int width, height, padding;
  bool atGuard, misalign8;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + " pad " + std::to_string(padding) +
           (atGuard ? " at guard" : misalign8 ? " start 8 off" : " aligned");
  }
};

// The shapes: 1x1, 1xN, Nx1, 2x2, 3x5, 16x16, 17x17, 33x65, rows of every length 1 to 17, odd and even widths,
// unpadded and padded rows, each ending at the guard page, aligned, and 8 bytes off.
inline std::vector<TLayout> ConformanceLayouts() {
  std::vector<std::pair<int, int>> shapes = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {16, 16}, {17, 17}, {33, 65},
                                             {65, 33}, {20, 3}, {24, 9}};
  for (int n = 1; n <= 17; ++n) shapes.push_back({n, 3});
  std::vector<TLayout> layouts;
  for (const auto& [w, h] : shapes)
    for (int padding : {0, 1, 3}) {
      layouts.push_back({w, h, padding, true, false});
      layouts.push_back({w, h, padding, false, false});
      layouts.push_back({w, h, padding, false, true});
    }
  return layouts;
}

// The level under test installed, with the plain table beside it.
struct TLevelTables {
  TKernelTable plain{};
  TKernelTable level{};
  bool available = false;
};

inline TLevelTables InstallLevel(TKernelLevel level) {
  TLevelTables t;
  SelectKernelSet(klPlain, false);
  t.plain = KernelTable();
  SelectKernelSet(level, false);
  t.available = CurrentKernelLevel() == level;
  t.level = KernelTable();
  return t;
}

// |got - want| <= k * n * eps * bound, element by element (bound from the same computation on |operands|).
inline void ExpectWithin(const TGuardedMatrix& got, const TGuardedMatrix& want, const TGuardedMatrix& bound, int n,
                         const std::string& what, double k = 2) {
  int bad = 0;
  for (int y = 0; y < want.Height() && bad < 3; ++y)
    for (int x = 0; x < want.Width() && bad < 3; ++x) {
      const double tol = k * (n + 1) * kEps * std::fabs(bound(x, y)) + 1e-300;
      if (!(std::fabs(got(x, y) - want(x, y)) <= tol)) {
        ADD_FAILURE() << what << " element (" << x << ", " << y << "): " << got(x, y) << " vs " << want(x, y);
        ++bad;
      }
    }
}

}  // namespace tidewell::test
