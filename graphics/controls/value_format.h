#pragma once

// The value text of a progress bar: a caller's format string applied to one number. The format is never
// handed to printf; only these conversions are understood, each with an optional '-' flag, width and
// precision: %f (fixed, 2 decimals by default), %e (scientific, 15 significant digits by default), %g
// (general, 15 significant digits), %d (the value rounded to a whole number), %s (the value as general
// text) and %% (a per-cent sign). Anything else is shown as written. Roundings take halves away from zero
// (42.5 with "%.0f" gives "43"); the decimal separator is always '.'.

#include <string>
#include <string_view>

namespace tidewell {

std::string FormatValueText(std::string_view Format, double Value);

}  // namespace tidewell
