/*
 * Keeps the throws out of line, so TW_MATRIX_ASSERT expands to a plain call.
 */
#include "matrix/matrix_errors.h"

namespace tidewell {

void RaiseMatrixAssertion(const char* message) {
  throw EMatrixAssertionFailed(message);
}

void RaiseMatrixError(const char* message) {
  throw EBaseMatrixException(message);
}

}  // namespace tidewell
