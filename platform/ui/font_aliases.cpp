#include "platform/ui/font_aliases.h"

#include <QFontDatabase>
#include <QStringList>
#include <array>
#include <utility>

namespace tidewell {
namespace {

// Names are compared whole, so "Arial" does not catch "Arial Unicode MS" and row order does not
// matter. The array size must be raised with a new row, or the table no longer compiles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kAliases{{
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Arial Unicode MS", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Consolas", "DejaVu Sans Mono"},
    {"Tahoma", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Lucida Handwriting", "DejaVu Serif"},
}};

}  // namespace

QString FontAlias(std::string_view name) {
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
  for (const auto& [from, to] : kAliases) {
    if (n.compare(QLatin1String(from.data(), static_cast<qsizetype>(from.size())), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(to.data(), static_cast<qsizetype>(to.size()));
  }
  return {};
}

bool IsFontFamilyInstalled(const QString& family) {
  if (family.isEmpty()) return false;
  for (const QString& f : QFontDatabase::families()) {
    if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// "tahoma" gives "DejaVu Sans" without a look at the installed fonts; a name outside the table
// comes back as the caller spelled it, if installed.
QString ResolveFontFamily(std::string_view name) {
  const QString alias = FontAlias(name);
  if (!alias.isEmpty()) return alias;
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  return IsFontFamilyInstalled(n) ? n : QString();
}

}  // namespace tidewell
