#pragma once

// Types shared by every part of the matrix library: line widths, result codes, callbacks.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tidewell {

// Distance in bytes between the starts of two rows, or between two vector elements. It is 64-bit so that
// row addresses of matrices beyond 2 GiB are computed without overflow.
using TLineWidth = std::ptrdiff_t;

enum class TLinEquResult { leOk, leSingular };
enum class TQRResult { qrOK, qrSingular };
enum class TSVDResult { srOk, srNoConvergence };
enum class TEigenvalueConvergence { qlOk, qlNoConverge, qlMatrixError };
enum class TCholeskyResult { crOk, crNoPositiveDefinite };

// What a blocked product does with its destination: overwrite it, add to it or subtract from it.
enum class TMatrixMultDestOperation { doNone, doAdd, doSub };

// Progress of a long decomposition in percent (0 to 100), called on the calling thread.
using TLinEquProgress = std::function<void(int Progress)>;

// Element callbacks. A plain function, a bound method and a closure all fit the same std::function, so the
// method (Obj) and closure (Ref) forms are names of the same two types and every operation taking one takes all.
using TMatrixFunc = std::function<void(double& Value)>;
using TMatrixObjFunc = TMatrixFunc;
using TMatrixFuncRef = TMatrixFunc;
using TMatrixMtxRefFunc = std::function<void(double& Value, const double* data, TLineWidth LineWidth, int x, int y)>;
using TMatrixMtxRefObjFunc = TMatrixMtxRefFunc;
using TMatrixMtxRefFuncRef = TMatrixMtxRefFunc;

}  // namespace tidewell
