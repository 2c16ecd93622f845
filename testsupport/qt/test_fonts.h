#pragma once

namespace tidewell::test {

// Points fontconfig at testsupport/fonts.conf (DejaVu and Liberation only). Call before the test binary's
// application object exists (before QtTestApp()); later calls do nothing.
void UseTestFonts();

}  // namespace tidewell::test
