#include "matrix/blocked_matrix_mult.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "matrix/kernel_addressing.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/numeric_utils.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell {

namespace {

enum class TProduct { Normal, T1, T2 };

// One blocked product: the operands and the result's rows, columns and inner length.
struct TBlockedJob {
  TProduct product;
  double* dest;
  TLineWidth destLineWidth;
  const double* mt1;
  const double* mt2;
  TLineWidth LineWidth1;
  TLineWidth LineWidth2;
  int rows;
  int cols;
  int inner;
};

// The checks every variant makes before writing anything. Returns false when an operand is empty.
bool CheckBlocked(TBlockedJob& job, int width1, int height1, int width2, int height2) {
  if (width1 == 0 || height1 == 0 || width2 == 0 || height2 == 0) return false;
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width2 > 0 && height2 > 0, "Dimension error");
  switch (job.product) {
    case TProduct::Normal:
      TW_MATRIX_ASSERT(width1 == height2, "Dimension error");
      job.rows = height1;
      job.cols = width2;
      job.inner = width1;
      break;
    case TProduct::T1:
      TW_MATRIX_ASSERT(height1 == height2, "Dimension error");
      job.rows = width1;
      job.cols = width2;
      job.inner = height1;
      break;
    case TProduct::T2:
      TW_MATRIX_ASSERT(width1 == width2, "Dimension error");
      job.rows = height1;
      job.cols = height2;
      job.inner = width1;
      break;
  }
  TW_MATRIX_ASSERT(job.destLineWidth >= 8 * TLineWidth{job.cols} && job.LineWidth1 >= 8 * TLineWidth{width1} &&
                       job.LineWidth2 >= 8 * TLineWidth{width2},
                   "Line widths do not match");
  return true;
}

// A block larger than every dimension computes the same as one that just covers them, so a work area the
// operation allocates itself never needs to be larger than that.
int ClampOwnBlock(const TBlockedJob& job, int b) {
  return std::min(b, std::max({job.rows, job.cols, job.inner}));
}

struct TWorkArea {
  std::unique_ptr<void, TFreeDeleter> owned;
  double* blocks = nullptr;
};

TWorkArea PlainWorkArea(double* mem, int b) {
  TWorkArea area;
  if (mem != nullptr) {
    area.blocks = mem;
    return area;
  }
  area.owned.reset(std::malloc(static_cast<std::size_t>(BlockedMultMemSize(b))));
  if (!area.owned) throw std::bad_alloc();
  area.blocks = static_cast<double*>(area.owned.get());
  return area;
}

// A work area of four blocks of b x b, or of three and then extraDoubles (a strip of RunVectorInDest) when the
// operation allocates it itself.
TWorkArea AlignedWorkArea(double* mem, int b, std::int64_t extraDoubles = std::int64_t{-1}) {
  TWorkArea area;
  if (mem != nullptr) {
    area.blocks = mem;
    return area;
  }
  const std::int64_t bytes =
      extraDoubles < 0 ? BlockedMultMemSize(b) : BlockedMultMemSize(b) / 4 * 3 + 8 * extraDoubles;
  void* block = nullptr;
  area.blocks = KernelAllocAligned(bytes, block);
  area.owned.reset(block);
  if (area.blocks == nullptr) throw std::bad_alloc();
  return area;
}

// The largest strip of mt2 in row form that RunVectorInDest keeps (2 MiB): it is read from the outer caches
// once per row block of mt1, in the panels of the transposed product.
constexpr std::int64_t kStripDoubles = std::int64_t{1} << 18;

const double* Block(const double* m, TLineWidth lineWidth, int row, int col) {
  return RowOf(m, lineWidth, row) + col;
}

// The loops over result blocks and inner blocks. partial(by, bx, bk, h, w, k) leaves the partial product of
// one inner block in block 1 and returns whether it ran the vector kernels (then the vector addition follows).
template <typename Partial>
void RunBlocks(const TBlockedJob& job, double* blocks, int b, TMatrixMultDestOperation op, bool vectorLevel,
               Partial partial) {
  const std::ptrdiff_t blockElems = static_cast<std::ptrdiff_t>(b) * b;
  double* acc = blocks;
  double* part = blocks + blockElems;
  const TLineWidth bl = 8 * TLineWidth{b};
  for (int by = 0; by < job.rows; by += b) {
    const int h = std::min(b, job.rows - by);
    for (int bx = 0; bx < job.cols; bx += b) {
      const int w = std::min(b, job.cols - bx);
      if (vectorLevel) {
        KernelZeroMemory(acc, 8 * blockElems);
      } else {
        for (int y = 0; y < h; ++y) std::memset(RowOf(acc, bl, y), 0, 8 * static_cast<std::size_t>(w));
      }
      for (int bk = 0; bk < job.inner; bk += b) {
        const int k = std::min(b, job.inner - bk);
        if (partial(by, bx, bk, h, w, k))
          KernelAdd(acc, bl, acc, part, w, h, bl, bl);
        else
          plain::KernelAdd(acc, bl, acc, part, w, h, bl, bl);
      }
      double* d = RowOf(job.dest, job.destLineWidth, by) + bx;
      switch (op) {
        case TMatrixMultDestOperation::doNone:
          if (vectorLevel)
            KernelCopy(d, job.destLineWidth, acc, bl, w, h);
          else
            plain::KernelCopy(d, job.destLineWidth, acc, bl, w, h);
          break;
        case TMatrixMultDestOperation::doAdd:
          if (vectorLevel)
            KernelAdd(d, job.destLineWidth, d, acc, w, h, job.destLineWidth, bl);
          else
            plain::KernelAdd(d, job.destLineWidth, d, acc, w, h, job.destLineWidth, bl);
          break;
        case TMatrixMultDestOperation::doSub:
          if (vectorLevel)
            KernelSub(d, job.destLineWidth, d, acc, w, h, job.destLineWidth, bl);
          else
            plain::KernelSub(d, job.destLineWidth, d, acc, w, h, job.destLineWidth, bl);
          break;
      }
    }
  }
}

// Partial products of the plain variants and of the narrow blocks of the vector variants.
bool PlainPartial(const TBlockedJob& job, double* blocks, int b, int by, int bx, int bk, int h, int w, int k) {
  const std::ptrdiff_t blockElems = static_cast<std::ptrdiff_t>(b) * b;
  double* part = blocks + blockElems;
  // Block 2: in RunVectorInDest the row block of mt1 that this block's product no longer needs.
  double* tmp = blocks + 2 * blockElems;
  const TLineWidth bl = 8 * TLineWidth{b};
  switch (job.product) {
    case TProduct::Normal:
      plain::KernelMultDirect(part, bl, Block(job.mt1, job.LineWidth1, by, bk), Block(job.mt2, job.LineWidth2, bk, bx),
                              k, h, w, k, job.LineWidth1, job.LineWidth2);
      break;
    case TProduct::T1:
      plain::KernelTranspose(tmp, bl, Block(job.mt1, job.LineWidth1, bk, by), job.LineWidth1, h, k);
      plain::KernelMultDirect(part, bl, tmp, Block(job.mt2, job.LineWidth2, bk, bx), k, h, w, k, bl, job.LineWidth2);
      break;
    case TProduct::T2:
      plain::KernelMultT2(part, bl, Block(job.mt1, job.LineWidth1, by, bk), Block(job.mt2, job.LineWidth2, bx, bk), k,
                          h, k, w, job.LineWidth1, job.LineWidth2);
      break;
  }
  return false;
}

bool Misaligned(const void* p, std::uintptr_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment != 0;
}

// Partial products of the vector variants: the operand blocks are brought into the form mt1 * transpose(mt2)
// on contiguous rows, which the vector kernels run fastest.
bool VectorPartial(const TBlockedJob& job, double* blocks, int b, int by, int bx, int bk, int h, int w, int k) {
  if (w < 4 || h < 4) return PlainPartial(job, blocks, b, by, bx, bk, h, w, k);
  const std::ptrdiff_t blockElems = static_cast<std::ptrdiff_t>(b) * b;
  double* part = blocks + blockElems;
  double* blk2 = blocks + 2 * blockElems;
  double* blk3 = blocks + 3 * blockElems;
  const TLineWidth bl = 8 * TLineWidth{b};
  switch (job.product) {
    case TProduct::Normal: {
      KernelTranspose(blk2, bl, Block(job.mt2, job.LineWidth2, bk, bx), job.LineWidth2, w, k);
      const double* a = Block(job.mt1, job.LineWidth1, by, bk);
      TLineWidth la = job.LineWidth1;
      if (Misaligned(job.dest, 32) || job.LineWidth1 % 32 != 0) {
        KernelCopy(blk3, bl, a, la, k, h);
        a = blk3;
        la = bl;
      }
      KernelMultT2(part, bl, a, blk2, k, h, k, w, la, bl);
      break;
    }
    case TProduct::T1:
      KernelTranspose(blk2, bl, Block(job.mt1, job.LineWidth1, bk, by), job.LineWidth1, h, k);
      KernelTranspose(blk3, bl, Block(job.mt2, job.LineWidth2, bk, bx), job.LineWidth2, w, k);
      KernelMultT2(part, bl, blk2, blk3, k, h, k, w, bl, bl);
      break;
    case TProduct::T2: {
      const double* a = Block(job.mt1, job.LineWidth1, by, bk);
      TLineWidth la = job.LineWidth1;
      if (Misaligned(job.dest, 16) || job.LineWidth1 % 32 != 0) {
        KernelCopy(blk2, bl, a, la, k, h);
        a = blk2;
        la = bl;
      }
      KernelMultT2(part, bl, a, Block(job.mt2, job.LineWidth2, bx, bk), k, h, k, w, la, job.LineWidth2);
      break;
    }
  }
  return true;
}

// The vector variants when dest receives the product itself (doNone): dest is its own accumulator, adding up the
// partial products block by block as RunBlocks adds them in its work block (the first onto zeros, the others in
// inner-block order, so every element takes the same additions). That frees the loop order: a strip of columns,
// an inner block, a block of rows. The mt2 part of a strip and inner block is brought into row form once and
// serves every row block of mt1, and where the level's transposed product can add into dest itself
// (KernelMultT2AddBody) a row block of mt1 meets the whole strip in one call, so it is fetched from memory once
// per strip rather than once per column block. stripCols is a multiple of b; opB holds stripCols rows of b.
void RunVectorInDest(const TBlockedJob& job, double* blocks, int b, double* opB, int stripCols) {
  const std::ptrdiff_t blockElems = static_cast<std::ptrdiff_t>(b) * b;
  double* zero = blocks;
  double* part = blocks + blockElems;
  double* opA = blocks + 2 * blockElems;
  const TLineWidth bl = 8 * TLineWidth{b};
  KernelZeroMemory(zero, 8 * blockElems);
  const TMatrixMultT2AddFunc addBody = KernelMultT2AddBody();
  for (int bx0 = 0; bx0 < job.cols; bx0 += stripCols) {
    const int sw = std::min(stripCols, job.cols - bx0);
    // The strip's columns in column blocks of at least 4 (a narrower last block is a plain one, as in RunBlocks).
    const int vectorCols = b < 4 ? 0 : sw % b != 0 && sw % b < 4 ? sw - sw % b : sw;
    for (int bk = 0; bk < job.inner; bk += b) {
      const int k = std::min(b, job.inner - bk);
      // The rows of the strip's mt2 block in the form mt1 * transpose(mt2) wants them.
      const double* rowsB = nullptr;
      TLineWidth lb = bl;
      if (vectorCols > 0) {
        if (job.product == TProduct::T2) {
          rowsB = Block(job.mt2, job.LineWidth2, bx0, bk);
          lb = job.LineWidth2;
        } else {
          KernelTranspose(opB, bl, Block(job.mt2, job.LineWidth2, bk, bx0), job.LineWidth2, vectorCols, k);
          rowsB = opB;
        }
      }
      for (int by = 0; by < job.rows; by += b) {
        const int h = std::min(b, job.rows - by);
        double* dRow = RowOf(job.dest, job.destLineWidth, by);
        const bool vector = rowsB != nullptr && h >= 4;
        const double* a = nullptr;
        TLineWidth la = 0;
        if (vector) {
          if (job.product == TProduct::T1) {
            KernelTranspose(opA, bl, Block(job.mt1, job.LineWidth1, bk, by), job.LineWidth1, h, k);
            a = opA;
            la = bl;
          } else {
            a = Block(job.mt1, job.LineWidth1, by, bk);
            la = job.LineWidth1;
            if (Misaligned(a, 32) || la % 32 != 0) {
              KernelCopy(opA, bl, a, la, k, h);
              a = opA;
              la = bl;
            }
          }
        }
        int bx = bx0;
        if (vector && addBody != nullptr && k >= 3) {
          addBody(dRow + bx0, job.destLineWidth, a, rowsB, k, h, vectorCols, la, lb, bk == 0);
          bx += vectorCols;
        }
        // Otherwise each column block's product goes through part and is added.
        for (; bx < bx0 + sw; bx += b) {
          const int w = std::min(b, job.cols - bx);
          const bool vectorBlock = vector && w >= 4;
          if (vectorBlock)
            KernelMultT2(part, bl, a, RowOf(rowsB, lb, bx - bx0), k, h, k, w, la, lb);
          else
            PlainPartial(job, blocks, b, by, bx, bk, h, w, k);
          double* d = dRow + bx;
          const double* sum = bk == 0 ? zero : d;
          const TLineWidth ls = bk == 0 ? bl : job.destLineWidth;
          if (vectorBlock)
            KernelAdd(d, job.destLineWidth, sum, part, w, h, ls, bl);
          else
            plain::KernelAdd(d, job.destLineWidth, sum, part, w, h, ls, bl);
        }
      }
    }
  }
}

void RunPlain(TBlockedJob job, int width1, int height1, int width2, int height2, int BlockSize,
              TMatrixMultDestOperation op, double* mem) {
  if (!CheckBlocked(job, width1, height1, width2, height2)) return;
  int b = BlockSize;
  if (job.product == TProduct::Normal) {
    if (b <= 0) b = plain::PlainBlockedDefaultBlockSize(width1, width2);
  } else {
    TW_MATRIX_ASSERT(b >= 2, "Error blocksize must be at least 2");
  }
  if (mem == nullptr) b = ClampOwnBlock(job, b);
  TWorkArea area = PlainWorkArea(mem, b);
  RunBlocks(job, area.blocks, b, op, false, [&](int by, int bx, int bk, int h, int w, int k) {
    return PlainPartial(job, area.blocks, b, by, bx, bk, h, w, k);
  });
}

void RunVector(TBlockedJob job, int width1, int height1, int width2, int height2, int BlockSize,
               TMatrixMultDestOperation op, double* mem) {
  if (!CheckBlocked(job, width1, height1, width2, height2)) return;
  int b = BlockSize;
  TW_MATRIX_ASSERT(b >= 2, "Error blocksize must be at least 2");
  if (mem == nullptr) {
    if (b > width1) b = BlockSizePow2(job.product == TProduct::T1 ? height1 : width1, b);
    b = ClampOwnBlock(job, b);
  }
  if (op == TMatrixMultDestOperation::doNone) {
    // A work area of its own also holds a strip of up to kStripDoubles of mt2 in row form; a caller's holds
    // one block.
    int stripCols = b;
    if (mem == nullptr) {
      const int blocksPerStrip = std::max(1, static_cast<int>(kStripDoubles / (std::int64_t{b} * b)));
      stripCols = b * std::min(blocksPerStrip, (job.cols + b - 1) / b);
    }
    TWorkArea area = AlignedWorkArea(mem, b, std::int64_t{stripCols} * b);
    RunVectorInDest(job, area.blocks, b, area.blocks + 3 * std::int64_t{b} * b, stripCols);
    return;
  }
  TWorkArea area = AlignedWorkArea(mem, b);
  RunBlocks(job, area.blocks, b, op, true, [&](int by, int bx, int bk, int h, int w, int k) {
    return VectorPartial(job, area.blocks, b, by, bx, bk, h, w, k);
  });
}

TBlockedJob MakeJob(TProduct product, double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2,
                    TLineWidth LineWidth1, TLineWidth LineWidth2) {
  return TBlockedJob{product, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2, 0, 0, 0};
}

}  // namespace

namespace plain {

int PlainBlockedDefaultBlockSize(int width1, int width2) {
  const int largest = std::max(width1, width2);
  int b = largest;
  while (b > 256) b /= 2;
  if (b < 64) b = 64;
  return std::min(b, largest);
}

void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunPlain(MakeJob(TProduct::Normal, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
           height2, BlockSize, op, mem);
}

void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunPlain(MakeJob(TProduct::T1, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
           height2, BlockSize, op, mem);
}

void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunPlain(MakeJob(TProduct::T2, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
           height2, BlockSize, op, mem);
}

}  // namespace plain

namespace vectorized {

void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunVector(MakeJob(TProduct::Normal, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
            height2, BlockSize, op, mem);
}

void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunVector(MakeJob(TProduct::T1, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
            height2, BlockSize, op, mem);
}

void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  RunVector(MakeJob(TProduct::T2, dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2), width1, height1, width2,
            height2, BlockSize, op, mem);
}

}  // namespace vectorized

}  // namespace tidewell
