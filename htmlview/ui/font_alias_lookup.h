#pragma once

// The family a page's face name is drawn with on this system: Windows faces that Linux rarely has map to
// metric-compatible or similar families (Courier New -> Liberation Mono, ...). One small table for the viewer;
// the program-wide font-alias table of the platform layer answers the same question for the other windows.

#include <QString>

namespace tidewell::htmlview {

// The family to ask Qt for; the name itself when it has no alias.
QString ResolveFontAlias(const QString& face);

}  // namespace tidewell::htmlview
