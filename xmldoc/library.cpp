/*
 * Starts and stops the library's parts behind one counter, releasing them in the reverse of the
 * order they were built.
 */
#include "xmldoc/library.h"

#include "xmldoc/strings/byte_strings.h"
#include "xmldoc/strings/content_types.h"
#include "xmldoc/strings/format_settings.h"
#include "xmldoc/strings/xd_base.h"
#include "xmldoc/strings/xml_entities.h"
#include "xmldoc/xml/xml_document.h"

namespace tidewell {

namespace {
// A plain int without a lock, so calls must not overlap between threads.
int gInitCount = 0;
}

void XdLibraryInitialize() {
  if (gInitCount++ > 0) return;
  xd_detail::InitBaseState();
  xd_detail::InitByteStringTables();
  xd_detail::InitFormatSettings();
  xd_detail::InitEntityTable();
  xd_detail::InitContentTypes();
  xd_detail::InitXmlDefaults();
}

void XdLibraryFinalize() {
  // A call without a matching initialisation returns at once and leaves the count at 0.
  if (gInitCount == 0 || --gInitCount > 0) return;
  xd_detail::FinalizeXmlDefaults();
  xd_detail::FinalizeContentTypes();
  xd_detail::FinalizeEntityTable();
  xd_detail::FinalizeFormatSettings();
  xd_detail::FinalizeByteStringTables();
  xd_detail::FinalizeBaseState();
}

}  // namespace tidewell
