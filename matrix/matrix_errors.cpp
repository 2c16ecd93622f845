#include "matrix/matrix_errors.h"

namespace tidewell {

void RaiseMatrixAssertion(const char* message) {
  throw EMatrixAssertionFailed(message);
}

}  // namespace tidewell
