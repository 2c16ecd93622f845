#pragma once

// One table that maps the font names of the design (Windows families) to the families we ship with the
// program (fonts-liberation2, fonts-dejavu-core). fontconfig would substitute any name silently; whoever needs
// to know whether a family really exists asks here.

#include <QString>
#include <string_view>

namespace tidewell {

// The installed family that stands in for `name` (Arial -> Liberation Sans, Tahoma -> DejaVu Sans, ...), or an
// empty string when the table has no entry for it. Case-insensitive.
QString FontAlias(std::string_view name);

// Whether fontconfig knows a family of exactly this name (case-insensitive), without substitution.
bool IsFontFamilyInstalled(const QString& family);

// The family to draw with for `name`: its alias, else the name itself when installed, else an empty string.
QString ResolveFontFamily(std::string_view name);

}  // namespace tidewell
