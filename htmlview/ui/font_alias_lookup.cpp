#include "htmlview/ui/font_alias_lookup.h"

#include "platform/ui/font_aliases.h"

namespace tidewell::htmlview {

// The one alias table of the program serves the viewer too; a face it does not know stays as written.
QString ResolveFontAlias(const QString& face) {
  const QByteArray name = face.toUtf8();
  const QString alias = FontAlias(std::string_view(name.constData(), static_cast<size_t>(name.size())));
  return alias.isEmpty() ? face : alias;
}

}  // namespace tidewell::htmlview
