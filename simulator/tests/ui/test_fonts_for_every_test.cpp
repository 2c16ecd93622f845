// Every test of this program measures and draws text in the test fonts (testsupport/fonts.conf, the face a desktop
// gives), whichever of them happens to create the application first: fontconfig reads its configuration once, when
// the first window asks for a font, so a test that set the fonts only before its own start got the machine's
// configuration whenever another test (or a pseudo-terminal wait) had made the application before it.
#include "testsupport/qt/test_fonts.h"

namespace {

const bool kSimulatorUiTestFontsChosen = (tidewell::test::UseTestFonts(), true);

}  // namespace
