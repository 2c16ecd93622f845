#include "htmlview/control/ui/vw_printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidewell::htmlview {

namespace {

TSystemPrinterSource& Source() {
  static TSystemPrinterSource source;
  return source;
}

int Px(double v) { return static_cast<int>(std::lround(v)); }

// The files open documents are being written to (absolute paths).
std::vector<QString>& FilesInUse() {
  static std::vector<QString> files;
  return files;
}

bool InUse(const QString& file) {
  const auto& files = FilesInUse();
  return std::find(files.begin(), files.end(), file) != files.end();
}

// A name beside `file` that no open document writes and no file has: "name-2.pdf", "name-3.pdf", ...
QString FreeNameBeside(const QString& file) {
  const QFileInfo info(file);
  const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  for (int n = 2;; ++n) {
    const QString name = info.absolutePath() + "/" + info.completeBaseName() + "-" + QString::number(n) + suffix;
    if (!InUse(name) && !QFile::exists(name)) return name;
  }
}

// Whether `printer` can take a document, found without opening it (which would start the job).
bool CanTakeDocument(const QPrinter& printer) {
  if (!printer.isValid()) return false;
  const QString file = printer.outputFileName();
  if (file.isEmpty()) return true;
  const QFileInfo info(file);
  // The finished file takes the output's place: a device or a pipe (through a link too) has no place a file can
  // take, and a rename over it would put a file where the device was, so such an output is refused.
  if (info.exists()) return info.isFile() && info.isWritable();
  const QFileInfo folder(info.absolutePath());
  return folder.isDir() && folder.isWritable();
}

// Whether a finished PDF is whole: its last lines point at its cross-reference table, where that table starts. A
// write that failed part way (a full disk, a file-size limit) leaves the end or the table's place wrong, and the
// PDF writer reports no failure of its own.
bool IsWholePdf(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const qint64 size = f.size();
  if (size < 32 || f.read(5) != "%PDF-") return false;
  const qint64 tailSize = std::min<qint64>(size, 1024);
  if (!f.seek(size - tailSize)) return false;
  const QByteArray tail = f.read(tailSize).trimmed();
  if (!tail.endsWith("%%EOF")) return false;
  const qsizetype at = tail.lastIndexOf("startxref");
  if (at < 0) return false;
  bool number = false;
  const qint64 xref = tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&number);
  if (!number || xref <= 0 || xref >= size || !f.seek(xref)) return false;
  return f.read(4) == "xref";
}

// The pattern of a hidden file's name beside an output named `stem` + `suffix`: "." + stem + "-XXXXXX" + suffix,
// with the stem cut (at a whole character) so that the name stays within the longest a file name may be, however
// long the output's own name is.
QString HiddenNameBeside(const QString& stem, QString suffix) {
  const qsizetype fixed = QByteArrayView(".-XXXXXX").size();
  if (fixed + QFile::encodeName(suffix).size() + 1 > NAME_MAX) suffix.clear();
  const qsizetype room = NAME_MAX - fixed - QFile::encodeName(suffix).size();
  QString kept = stem;
  while (!kept.isEmpty() && QFile::encodeName(kept).size() > room) {
    kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() && kept[kept.size() - 2].isHighSurrogate() ? 2 : 1);
  }
  return "." + kept + "-XXXXXX" + suffix;
}

bool WriteAll(int fd, const char* data, qint64 size, qint64 offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
    offset += n;
  }
  return true;
}

// Puts the content of `from` into the file `to` (which keeps its bits, owner and names), or leaves `to` as it
// was: the room for the new content is taken first, and the old content goes back should a write still fail.
bool WriteInto(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) return false;
  const QByteArray content = source.readAll();
  if (content.size() != source.size()) return false;
  const int fd = ::open(QFile::encodeName(to).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    const qint64 oldSize = st.st_size;
    QByteArray old(oldSize, Qt::Uninitialized);
    qint64 got = 0;
    while (got < oldSize) {
      const ssize_t n = ::pread(fd, old.data() + got, static_cast<size_t>(oldSize - got), got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    if (got == oldSize) {
      if (content.isEmpty() || ::posix_fallocate(fd, 0, content.size()) == 0) {
        ok = WriteAll(fd, content.constData(), content.size(), 0) && ::ftruncate(fd, content.size()) == 0 &&
             ::fdatasync(fd) == 0;
        if (!ok && WriteAll(fd, old.constData(), oldSize, 0)) (void)::ftruncate(fd, oldSize);
      } else {
        // The room could not be had; whatever was added to the file goes again.
        (void)::ftruncate(fd, oldSize);
      }
    }
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

void SetSystemPrinterSource(TSystemPrinterSource source) { Source() = std::move(source); }

QPrinter* SystemPrinter() {
  if (Source()) return Source()();
  // The default printer, made once at high resolution; none while the system has no printer.
  static std::unique_ptr<QPrinter> printer;
  if (!printer) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  return printer.get();
}

TPrinterCaps PrinterCapsOf(QPrinter& printer) {
  TPrinterCaps c;
  c.PixelsPerInchX = printer.logicalDpiX();
  c.PixelsPerInchY = printer.logicalDpiY();
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  c.PaperWidth = Px(paper.width());
  c.PaperHeight = Px(paper.height());
  c.PageWidth = Px(page.width());
  c.PageHeight = Px(page.height());
  c.OffsetX = Px(page.left() - paper.left());
  c.OffsetY = Px(page.top() - paper.top());
  return c;
}

std::unique_ptr<QPrinter> PrinterLike(const QPrinter& model) {
  std::unique_ptr<QPrinter> p;
  if (model.outputFormat() == QPrinter::NativeFormat) {
    p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(model.printerName()), QPrinter::HighResolution);
  } else {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(model.outputFormat());
    p->setPdfVersion(model.pdfVersion());
  }
  // An empty name would turn the printer back to the native format.
  if (!model.outputFileName().isEmpty()) p->setOutputFileName(model.outputFileName());
  p->setResolution(model.resolution());
  p->setFullPage(model.fullPage());
  p->setPageLayout(model.pageLayout());
  p->setColorMode(model.colorMode());
  p->setDuplex(model.duplex());
  p->setCopyCount(model.copyCount());
  p->setCollateCopies(model.collateCopies());
  p->setPageOrder(model.pageOrder());
  p->setPaperSource(model.paperSource());
  p->setFontEmbeddingEnabled(model.fontEmbeddingEnabled());
  p->setCreator(model.creator());
  return p;
}

QPainter* CanvasPainter(ICanvas* canvas) {
  auto* qc = dynamic_cast<QPainterCanvas*>(canvas);
  return qc ? qc->Painter() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Pages as pictures

namespace {

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? Px(screen->logicalDotsPerInch()) : 96;
}

}  // namespace

TMetaFilePrinter::TMetaFilePrinter() : ThtPagePrinter(ScreenPixelsPerInch()) {}

const QPicture* TMetaFilePrinter::GetMetaFile(int i) const {
  auto* page = dynamic_cast<TMetaFilePage*>(GetPage(i));
  return page ? &page->Picture : nullptr;
}

std::optional<TPrinterCaps> TMetaFilePrinter::MeasurePrinter() {
  QPrinter* printer = SystemPrinter();
  if (!printer) return std::nullopt;
  return PrinterCapsOf(*printer);
}

std::pair<std::unique_ptr<ThtPrintPage>, std::unique_ptr<ICanvas>> TMetaFilePrinter::CreatePage() {
  auto page = std::make_unique<TMetaFilePage>();
  // The canvas owns its painter: freeing it ends the recording.
  auto canvas = std::make_unique<QPainterCanvas>(&page->Picture);
  return {std::move(page), std::move(canvas)};
}

// ---------------------------------------------------------------------------------------------------------
// The spooler printer

void TPrinterCanvas::Changing() { vwPrinter->CheckPrinting(true); }
void TPrinterCanvas::TextOut(int x, int y, const std::string& utf8) {
  Changing();
  QPainterCanvas::TextOut(x, y, utf8);
}
void TPrinterCanvas::FillRect(const CanvasRect& r) {
  Changing();
  QPainterCanvas::FillRect(r);
}
void TPrinterCanvas::FrameRect(const CanvasRect& r) {
  Changing();
  QPainterCanvas::FrameRect(r);
}
void TPrinterCanvas::Rectangle(const CanvasRect& r) {
  Changing();
  QPainterCanvas::Rectangle(r);
}
void TPrinterCanvas::Ellipse(const CanvasRect& r) {
  Changing();
  QPainterCanvas::Ellipse(r);
}
void TPrinterCanvas::LineTo(int x, int y) {
  Changing();
  QPainterCanvas::LineTo(x, y);
}
int TPrinterCanvas::ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) {
  Changing();
  return QPainterCanvas::ExtTextOut(x, y, clip, text, advances);
}
void TPrinterCanvas::Polygon(const CanvasPoint* points, int count) {
  Changing();
  QPainterCanvas::Polygon(points, count);
}
void TPrinterCanvas::DrawFocusRect(const CanvasRect& r) {
  Changing();
  QPainterCanvas::DrawFocusRect(r);
}
void TPrinterCanvas::PolyPolygon(const CanvasPoint* points, const int* counts, int figures, bool winding) {
  Changing();
  QPainterCanvas::PolyPolygon(points, counts, figures, winding);
}
void TPrinterCanvas::Polyline(const CanvasPoint* points, int count, bool closed) {
  Changing();
  QPainterCanvas::Polyline(points, count, closed);
}
void TPrinterCanvas::DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect& src) {
  Changing();
  QPainterCanvas::DrawBitmap(dest, bitmap, src);
}

TvwPrinter::TvwPrinter() = default;

TvwPrinter::TvwPrinter(QPrinter* printer) : FGiven(printer) {}

TvwPrinter::~TvwPrinter() {
  try {
    if (Printing()) EndDoc();
    SetState(psNoHandle);
  } catch (...) {
  }
  FCanvas.reset();
}

QPrinter* TvwPrinter::MakeDevice() {
  if (FGiven) return FGiven;
  const QPrinter* system = SystemPrinter();
  FOwn = system ? PrinterLike(*system) : nullptr;
  return FOwn.get();
}

QPrinter* TvwPrinter::Handle() {
  SetState(psHandleIC);
  // A document to a file is drawn on its own job; one to a queue is recorded and goes to the device at the end.
  return FFileJob ? FFileJob.get() : FDevice;
}

std::optional<TPrinterCaps> TvwPrinter::MeasurePrinter() {
  QPrinter* p = FDevice ? FDevice : FGiven ? FGiven : SystemPrinter();
  if (!p) return std::nullopt;
  return PrinterCapsOf(*p);
}

void TvwPrinter::SetState(TvwPrinterState value) {
  if (value == FState) return;
  switch (value) {
    case psNoHandle:
      CheckPrinting(false);
      if (FPainter.isActive()) FPainter.end();
      FDevice = nullptr;
      FOwn.reset();
      break;
    case psHandleIC:
      // A painter on the printer serves as well as the printer itself.
      if (FState == psHandleDC) return;
      FDevice = MakeDevice();
      if (!FDevice) throw EPrinter(SPrinterNotAvailable);
      break;
    case psHandleDC:
      // A device made afresh, so that the document follows the system printer as it is now.
      if (FPainter.isActive()) FPainter.end();
      FDevice = MakeDevice();
      if (!FDevice) {
        FState = psNoHandle;
        throw EPrinter(SPrinterNotAvailable);
      }
      // A second job at once on a system printer that prints to a file writes beside the first one's file, not
      // over it (which would lose one of them and damage the other).
      if (FOwn && !FOwn->outputFileName().isEmpty() && InUse(QFileInfo(FOwn->outputFileName()).absoluteFilePath()))
        FOwn->setOutputFileName(FreeNameBeside(FOwn->outputFileName()));
      FDevice->setDocName(QString::fromStdU16String(Title()));
      if (!CanTakeDocument(*FDevice)) {
        FDevice = nullptr;
        FState = psNoHandle;
        throw EPrinter(SPrinterNotValid);
      }
      break;
  }
  FState = value;
}

ICanvas* TvwPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this, &FPainter);
  return FCanvas.get();
}

void TvwPrinter::StartPage() {
  // A file job turns the page of its own file; its painter keeps its state across the turn.
  if (FFileJob) {
    if (FPainter.isActive() && !FFileJob->newPage()) throw EPrinter(SPrinterNotValid);
    return;
  }
  const auto begin = [this] {
    auto page = std::make_unique<QPicture>();
    page->setBoundingRect(QRect(0, 0, PageWidth(), PageHeight()));
    FPainter.begin(page.get());
    FPages.push_back(std::move(page));
  };
  if (!FPainter.isActive()) {
    begin();
    return;
  }
  // What a page turn keeps of the painter: its state at every level the canvas saved, from the outermost, so
  // that the new page's painter holds the same saves and a restore on it brings back what it brought back on the
  // page before. The clip is in the coordinates of the mapping beside it: set again once that mapping holds.
  struct Level {
    QFont font;
    QPen pen;
    QBrush brush, background;
    Qt::BGMode mode;
    QPainter::RenderHints hints;
    QRect window, viewport;
    bool view;
    QTransform world;
    bool clipping;
    QPainterPath clip;
    qreal opacity;
    QPainter::CompositionMode composition;
    QPoint brushOrigin;
    Qt::LayoutDirection direction;
  };
  const auto take = [this] {
    const bool clipping = FPainter.hasClipping();
    return Level{FPainter.font(),           FPainter.pen(),         FPainter.brush(),
                 FPainter.background(),     FPainter.backgroundMode(), FPainter.renderHints(),
                 FPainter.window(),         FPainter.viewport(),    FPainter.viewTransformEnabled(),
                 FPainter.worldTransform(), clipping,               clipping ? FPainter.clipPath() : QPainterPath(),
                 FPainter.opacity(),        FPainter.compositionMode(), FPainter.brushOrigin(),
                 FPainter.layoutDirection()};
  };
  const int saves = FCanvas ? FCanvas->SaveDepth() : 0;
  std::vector<Level> levels(static_cast<size_t>(saves) + 1);
  for (int i = saves; i >= 0; --i) {
    levels[static_cast<size_t>(i)] = take();
    if (i > 0) FPainter.restore();
  }
  FPainter.end();
  begin();
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) FPainter.save();
    const Level& l = levels[i];
    FPainter.setFont(l.font);
    FPainter.setPen(l.pen);
    FPainter.setBrush(l.brush);
    FPainter.setBackground(l.background);
    FPainter.setBackgroundMode(l.mode);
    FPainter.setRenderHints(l.hints);
    FPainter.setRenderHints(~l.hints, false);
    FPainter.setWindow(l.window);
    FPainter.setViewport(l.viewport);
    FPainter.setViewTransformEnabled(l.view);
    FPainter.setWorldTransform(l.world);
    FPainter.setClipping(false);
    if (l.clipping) FPainter.setClipPath(l.clip);
    FPainter.setOpacity(l.opacity);
    FPainter.setCompositionMode(l.composition);
    FPainter.setBrushOrigin(l.brushOrigin);
    FPainter.setLayoutDirection(l.direction);
  }
}

void TvwPrinter::OpenFileJob() {
  // An output name that is a link stands for the file it points to: that file is the one written.
  const QFileInfo output(FFileInUse);
  FTarget = output.isSymLink() ? (output.exists() ? output.canonicalFilePath() : output.symLinkTarget()) : FFileInUse;
  // The printed file gets the bits the output has, or those of any new file of the user's.
  struct stat st {};
  if (::stat(QFile::encodeName(FTarget).constData(), &st) == 0) {
    FMode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    FMode = 0666 & ~mask;
  }
  // A name the folder cannot hold fails now, before any page is drawn, not once every page has been.
  const QFileInfo info(FTarget);
  const long nameMax = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
  if (QFile::encodeName(info.fileName()).size() > (nameMax > 0 ? nameMax : NAME_MAX)) throw EPrinter(SPrinterNotValid);
  // A hidden name beside the output, in the same folder, so that the rename at the end stays on one file system.
  // Where no file can be made there (a folder without create rights), an output that can be written is filled at
  // the end from a hidden file in the temporary folder.
  const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  const auto reserve = [](const QString& pattern) {
    QTemporaryFile file(pattern);
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
  };
  FCopyIn = false;
  FTempFile = reserve(info.absolutePath() + "/" + HiddenNameBeside(info.completeBaseName(), suffix));
  if (FTempFile.isEmpty()) {
    if (!info.isFile() || !info.isWritable()) throw EPrinter(SPrinterNotValid);
    FTempFile = reserve(QDir::tempPath() + "/.print-XXXXXX" + suffix);
    if (FTempFile.isEmpty()) throw EPrinter(SPrinterNotValid);
    FCopyIn = true;
  }
  FFileJob = PrinterLike(*FDevice);
  FFileJob->setOutputFileName(FTempFile);
  FFileJob->setDocName(FDevice->docName());
  if (!FPainter.begin(FFileJob.get())) {
    FFileJob.reset();
    QFile::remove(FTempFile);
    FTempFile.clear();
    throw EPrinter(SPrinterNotValid);
  }
}

void TvwPrinter::FinishFileJob(const QString& temp, const QString& target, bool copyIn, unsigned mode) {
  const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(target);
  struct stat st {};
  if (!copyIn && ::stat(to.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    // A renamed file would leave the output's other names on the old content and belong to the printing user:
    // the output keeps its owner and group where they can be given, and is written into where not (or where it
    // has more than one name). An output that cannot be written into is still replaced.
    const bool ownerKept = ::chown(from.constData(), st.st_uid, st.st_gid) == 0;
    if ((st.st_nlink > 1 || !ownerKept) && ::access(to.constData(), W_OK) == 0) copyIn = true;
  }
  if (copyIn) {
    // Written into the output itself: it keeps its bits, its owner and every name it has.
    const bool ok = WriteInto(temp, target);
    QFile::remove(temp);
    if (!ok) throw EPrinter(SPrinterNotValid);
    return;
  }
  // The finished file takes the output's name in one step, with the output's bits (set after its owner, whose
  // change clears the set-id bits).
  if (::chmod(from.constData(), mode) != 0 || std::rename(from.constData(), to.constData()) != 0) {
    QFile::remove(temp);
    throw EPrinter(SPrinterNotValid);
  }
}

void TvwPrinter::Deliver(std::vector<std::unique_ptr<QPicture>> pages) {
  // The painter starts the job and its end sends it.
  QPainter out;
  if (!FDevice || !FDevice->isValid() || !out.begin(FDevice)) throw EPrinter(SPrinterNotValid);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) FDevice->newPage();
    // A picture replays scaled by the device's resolution over its own; the pages are in device pixels already.
    out.resetTransform();
    out.scale(static_cast<double>(pages[i]->logicalDpiX()) / FDevice->logicalDpiX(),
              static_cast<double>(pages[i]->logicalDpiY()) / FDevice->logicalDpiY());
    out.drawPicture(0, 0, *pages[i]);
  }
  out.end();
}

void TvwPrinter::BeginDoc() {
  CheckPrinting(false);
  // The device kept from the last document is made again, so that a document on the system printer follows what
  // the user chose there since (on a given printer it is the same device).
  if (FState == psHandleDC) FState = psHandleIC;
  SetState(psHandleDC);
  GetPrinterCaps();
  FAborted = false;
  FPageNumber = 1;
  FPages.clear();
  if (!FDevice->outputFileName().isEmpty()) {
    FFileInUse = QFileInfo(FDevice->outputFileName()).absoluteFilePath();
    try {
      OpenFileJob();
    } catch (...) {
      FFileInUse.clear();
      throw;
    }
    FilesInUse().push_back(FFileInUse);
  } else {
    StartPage();
  }
  // The painter starts the document afresh: so does the canvas a host may hold from the last one.
  if (FCanvas) FCanvas->StartAfresh();
  // Keyed by the printer, which holds one document at a time: two jobs on one device stay apart.
  PrinterMap().Put(this, this);
  FPrinting = true;
}

void TvwPrinter::NewPage() {
  CheckPrinting(true);
  if (!AbortProc(this)) {
    // The job was cancelled while the events ran.
    if (Printing()) Abort();
    return;
  }
  StartPage();
  ++FPageNumber;
}

void TvwPrinter::EndDoc() {
  CheckPrinting(true);
  // A cancel that came while the last page was drawn is handled before anything is sent.
  if (!Aborted() && !AbortProc(this)) {
    if (Printing()) Abort();
    return;
  }
  PrinterMap().Remove(this);
  if (!FFileInUse.isEmpty()) {
    auto& files = FilesInUse();
    if (const auto it = std::find(files.begin(), files.end(), FFileInUse); it != files.end()) files.erase(it);
    FFileInUse.clear();
  }
  const bool ended = !FPainter.isActive() || FPainter.end();
  std::vector<std::unique_ptr<QPicture>> pages = std::move(FPages);
  FPages.clear();
  std::unique_ptr<QPrinter> fileJob = std::move(FFileJob);
  const QString temp = FTempFile;
  FTempFile.clear();
  // The device stays for reuse: Handle answers it until the next document.
  const bool send = !Aborted();
  FPrinting = false;
  FAborted = false;
  FPageNumber = 0;
  if (fileJob) {
    // A cancelled file goes, leaving the output as it was.
    if (!send) {
      QFile::remove(temp);
      return;
    }
    // A file that could not be written whole (a full disk, a file-size limit) never takes the output's place.
    fileJob.reset();
    if (!ended || !IsWholePdf(temp)) {
      QFile::remove(temp);
      throw EPrinter(SPrinterNotValid);
    }
    FinishFileJob(temp, FTarget, FCopyIn, FMode);
    return;
  }
  // After an abort the pages are dropped: nothing has reached the printer.
  if (send) Deliver(std::move(pages));
}

void TvwPrinter::Abort() {
  CheckPrinting(true);
  FAborted = true;
  EndDoc();
}

bool TvwPrinter::AbortProc(const void* key) {
  QCoreApplication::processEvents();
  ThtPrinter* printer = PrinterMap().Get(key);
  return printer && !printer->Aborted();
}

}  // namespace tidewell::htmlview
