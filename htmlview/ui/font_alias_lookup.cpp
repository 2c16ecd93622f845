#include "htmlview/ui/font_alias_lookup.h"

namespace tidewell::htmlview {

namespace {

struct TAlias {
  const char* Face;  // lower case
  const char* Family;
};

constexpr TAlias kAliases[] = {
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"lucida console", "DejaVu Sans Mono"},
    {"consolas", "DejaVu Sans Mono"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"arial unicode ms", "DejaVu Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"tahoma", "DejaVu Sans"},
    {"segoe ui", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
    {"ms sans serif", "DejaVu Sans"},
    {"lucida handwriting", "DejaVu Serif"},
};

}  // namespace

QString ResolveFontAlias(const QString& face) {
  const QString lower = face.trimmed().toLower();
  for (const auto& a : kAliases)
    if (lower == QLatin1String(a.Face)) return QString::fromLatin1(a.Family);
  return face;
}

}  // namespace tidewell::htmlview
