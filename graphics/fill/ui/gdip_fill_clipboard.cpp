// A fill on the clipboard, under its private format "GDI+ Fill": the payload is the component stream of a
// holder whose SaveObject is the fill.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <sstream>

#include "graphics/fill/gdip_fill.h"

namespace tidewell {

void TGDIPFill::SaveToClipBoard() {
  if (GDIPFillClipboardFormat().empty()) return;  // the format is registered at start-up
  std::ostringstream stream;
  SaveFillToStream(stream, this);
  const std::string bytes = stream.str();
  auto* data = new QMimeData;
  data->setData(QString::fromStdString(GDIPFillClipboardMimeType()),
                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns the data
}

void TGDIPFill::LoadFromClipBoard() {
  if (GDIPFillClipboardFormat().empty()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString mime = QString::fromStdString(GDIPFillClipboardMimeType());
  if (data == nullptr || !data->hasFormat(mime)) return;
  const QByteArray bytes = data->data(mime);
  std::istringstream stream(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  LoadPersistentFromStream(stream, this);
  Changed();
}

}  // namespace tidewell
