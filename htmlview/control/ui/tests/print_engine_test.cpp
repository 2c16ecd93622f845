// The printers' rules (errors, abort, two jobs at once), the engine's errors and events, previews into
// pictures, headers and footers, and the pictures made without a printer.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "htmlview/control/ui/tests/print_test_support.h"
#include "htmlview/ui/tests/painted_document.h"

namespace tidewell::htmlview::test {
namespace {

std::u16string Num(int i) { return U16(std::to_string(i)); }

// Five sections, each starting a page of its own; sections 1 and 3 hold a link.
std::u16string FiveSections() {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 1; i <= 5; ++i) {
    s += i == 1 ? u"<div>" : u"<div style=\"page-break-before: always\">";
    s += u"Section " + Num(i) + u" begins";
    if (i == 1 || i == 3) s += u" <a href=\"link" + Num(i) + u".htm\">link " + Num(i) + u"</a>";
    s += u"</div>";
  }
  return s + u"</body></html>";
}

template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(PrintTest, SpoolerPrinterStateErrors) {
  SetSystemPrinterSource([] { return static_cast<QPrinter*>(nullptr); });
  TvwPrinter none;
  EXPECT_EQ(ErrorOf([&] { none.BeginDoc(); }), "Printer not available");
  EXPECT_FALSE(none.Printing());

  auto target = PdfPrinter(Path("state.pdf"));
  TvwPrinter prn(target.get());
  // Every drawing operation of the canvas needs an open document.
  const CanvasPoint points[3] = {{0, 0}, {10, 0}, {0, 10}};
  const int counts[1] = {3};
  const std::function<void(ICanvas*)> drawings[] = {
      [](ICanvas* c) { c->FillRect({0, 0, 10, 10}); },
      [&](ICanvas* c) { c->PolyPolygon(points, counts, 1, false); },
      [](ICanvas* c) { c->DrawFocusRect({0, 0, 10, 10}); },
  };
  for (const auto& draw : drawings)
    EXPECT_EQ(ErrorOf([&] { draw(prn.Canvas()); }), "Printer is not currently printing");
  EXPECT_EQ(ErrorOf([&] { prn.NewPage(); }), "Printer is not currently printing");
  EXPECT_EQ(ErrorOf([&] { prn.EndDoc(); }), "Printer is not currently printing");
  EXPECT_EQ(ErrorOf([&] { prn.Abort(); }), "Printer is not currently printing");
  prn.BeginDoc();
  EXPECT_EQ(prn.PageNumber(), 1);
  EXPECT_EQ(prn.State(), psHandleDC);
  EXPECT_EQ(prn.PixelsPerInchX(), 600);
  // Handle is the device the open document is drawn on.
  EXPECT_EQ(CanvasPainter(prn.Canvas())->device(), prn.Handle());
  EXPECT_EQ(ErrorOf([&] { prn.BeginDoc(); }), "Printing in progress");
  prn.NewPage();
  EXPECT_EQ(prn.PageNumber(), 2);
  EXPECT_EQ(CanvasPainter(prn.Canvas())->device(), prn.Handle());
  prn.EndDoc();
  EXPECT_EQ(prn.PageNumber(), 0);
  // The device stays for the next document.
  EXPECT_EQ(prn.State(), psHandleDC);
  EXPECT_EQ(prn.Handle(), target.get());
  EXPECT_EQ(prn.State(), psHandleDC);
  if (HavePoppler()) {
    EXPECT_EQ(Pages(Path("state.pdf")), 2);
  }
  // The next document on it is a document of its own.
  prn.SetTitle(u"second");
  prn.BeginDoc();
  EXPECT_EQ(prn.Handle()->docName(), "second");
  prn.Canvas()->TextOut(100, 100, "second document");
  prn.EndDoc();
  EXPECT_EQ(prn.State(), psHandleDC);
  if (HavePoppler()) {
    EXPECT_EQ(Pages(Path("state.pdf")), 1);
    EXPECT_TRUE(Text(Path("state.pdf"), 1).contains("second document"));
  }

  // A printer that cannot take a document.
  auto bad = PdfPrinter(Path("no/such/folder/x.pdf"));
  TvwPrinter invalid(bad.get());
  EXPECT_EQ(ErrorOf([&] { invalid.BeginDoc(); }), "Printer selected is not valid");
  EXPECT_FALSE(invalid.Printing());
}

// Every drawing call of the spooler printer's canvas, made while no document is open (before the first one, with
// the canvas a host kept from a document that ended, and from one that was aborted), is refused with the
// printer's error, and nothing of it reaches the output: the printed file keeps its bytes, no other file appears
// beside it, and the next document holds only what was drawn on it.
TEST_F(PrintTest, EveryDrawingCallIsRefusedWhileNoDocumentIsOpen) {
  const CanvasPoint points[3] = {{100, 100}, {900, 100}, {100, 900}};
  const int counts[1] = {3};
  const uint32_t pixels[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  const CanvasBitmap bitmap{pixels, 2, 2, 2};
  const CanvasRect box{100, 100, 900, 900};
  const struct Call {
    const char* name;
    std::function<void(ICanvas*)> draw;
  } calls[] = {
      {"TextOut", [](ICanvas* c) { c->TextOut(100, 100, "refused"); }},
      {"FillRect", [&](ICanvas* c) { c->FillRect(box); }},
      {"FrameRect", [&](ICanvas* c) { c->FrameRect(box); }},
      {"Rectangle", [&](ICanvas* c) { c->Rectangle(box); }},
      {"Ellipse", [&](ICanvas* c) { c->Ellipse(box); }},
      {"LineTo", [](ICanvas* c) { c->LineTo(900, 900); }},
      {"ExtTextOut", [&](ICanvas* c) { c->ExtTextOut(100, 300, &box, u"refused", nullptr); }},
      {"DrawFocusRect", [&](ICanvas* c) { c->DrawFocusRect(box); }},
      {"Polygon", [&](ICanvas* c) { c->Polygon(points, 3); }},
      {"PolyPolygon", [&](ICanvas* c) { c->PolyPolygon(points, counts, 1, true); }},
      {"Polyline", [&](ICanvas* c) { c->Polyline(points, 3, false); }},
      {"DrawBitmap", [&](ICanvas* c) { c->DrawBitmap(box, bitmap, {0, 0, 2, 2}); }},
  };
  const auto refusal = [](ICanvas* canvas, const Call& call) -> std::string {
    try {
      call.draw(canvas);
    } catch (const EPrinter& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("another error: ") + e.what();
    }
    return "drawn";
  };
  const auto refuseAll = [&](ICanvas* canvas, const char* when) {
    SCOPED_TRACE(when);
    for (const Call& call : calls) EXPECT_EQ(refusal(canvas, call), "Printer is not currently printing") << call.name;
  };
  const auto folder = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
  const QString output = Path("drawn.pdf");
  const auto bytes = [&] {
    QFile f(output);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto target = PdfPrinter(output);
  TvwPrinter prn(target.get());

  refuseAll(prn.Canvas(), "before the first document");
  EXPECT_TRUE(folder().isEmpty()) << folder().join(", ").toStdString();

  prn.BeginDoc();
  ICanvas* kept = prn.Canvas();
  kept->TextOut(100, 100, "first document");
  prn.EndDoc();
  const QByteArray printed = bytes();
  ASSERT_FALSE(printed.isEmpty());
  refuseAll(kept, "after a document ended");
  EXPECT_EQ(bytes(), printed);
  EXPECT_EQ(folder(), QStringList{"drawn.pdf"});

  prn.BeginDoc();
  kept->TextOut(100, 100, "aborted document");
  prn.Abort();
  refuseAll(kept, "after a document was aborted");
  EXPECT_EQ(bytes(), printed);
  EXPECT_EQ(folder(), QStringList{"drawn.pdf"});

  prn.BeginDoc();
  kept->TextOut(100, 100, "second document");
  prn.EndDoc();
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  EXPECT_EQ(Pages(output), 1);
  EXPECT_EQ(Text(output, 1).simplified().toStdString(), "second document");
}

TEST_F(PrintTest, AbortLeavesNoDocumentAndEndsTheJobOnce) {
  auto target = PdfPrinter(Path("aborted.pdf"));
  TvwPrinter prn(target.get());
  prn.BeginDoc();
  prn.Canvas()->FillRect({0, 0, 100, 100});
  const void* key = &prn;
  EXPECT_EQ(PrinterMap().Get(key), &prn);
  prn.Abort();
  EXPECT_FALSE(prn.Printing());
  EXPECT_FALSE(prn.Aborted());  // read false again once the document has ended
  EXPECT_EQ(PrinterMap().Get(key), nullptr);
  EXPECT_FALSE(QFile::exists(Path("aborted.pdf")));
  EXPECT_EQ(ErrorOf([&] { prn.EndDoc(); }), "Printer is not currently printing");
  // The printer takes the next document as usual.
  prn.BeginDoc();
  prn.EndDoc();
  EXPECT_TRUE(QFile::exists(Path("aborted.pdf")));
}

TEST_F(PrintTest, TwoJobsAtOnceAreToldApart) {
  auto ta = PdfPrinter(Path("a.pdf")), tb = PdfPrinter(Path("b.pdf"));
  TvwPrinter a(ta.get()), b(tb.get());
  a.BeginDoc();
  b.BeginDoc();
  EXPECT_EQ(PrinterMap().Get(&a), &a);
  EXPECT_EQ(PrinterMap().Get(&b), &b);
  EXPECT_TRUE(TvwPrinter::AbortProc(&a));
  EXPECT_TRUE(TvwPrinter::AbortProc(&b));
  int other = 0;
  EXPECT_FALSE(TvwPrinter::AbortProc(&other));  // a key without a job: cancel
  a.Abort();
  EXPECT_FALSE(TvwPrinter::AbortProc(&a));
  EXPECT_TRUE(TvwPrinter::AbortProc(&b));
  b.NewPage();
  b.EndDoc();
  EXPECT_FALSE(QFile::exists(Path("a.pdf")));
  if (HavePoppler()) {
    EXPECT_EQ(Pages(Path("b.pdf")), 2);
  }
}

// A job to a file writes its pages as they come, into a file of its own beside the output; the output keeps what
// it held until the job ends, and a cancelled job leaves it as it was and nothing beside it.
TEST_F(PrintTest, AFileJobWritesBesideTheOutputAndTakesItsNameAtTheEnd) {
  const struct {
    const char* name;
    bool cancel;
  } cases[] = {{"ended", false}, {"cancelled", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString("job-") + c.name);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = folder + "/out.pdf";
    {
      QFile earlier(out);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
    }
    // A picture that does not pack small, so that the written pages outgrow any buffer.
    QImage noise(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, static_cast<QRgb>((x * 7919u + y * 104729u) * 2654435761u));
    auto target = PdfPrinter(out);
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    for (int page = 1; page <= 4; ++page) {
      if (page > 1) prn.NewPage();
      prn.Canvas()->TextOut(100, 100, "page " + std::to_string(page));
      CanvasPainter(prn.Canvas())->drawImage(QPoint(100, 300), noise);
    }
    // Three pages are written out already, into one other file in the same folder.
    const QStringList during = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(during.size(), 2) << during.join(", ").toStdString();
    const QString other = during[0] == "out.pdf" ? during[1] : during[0];
    EXPECT_GT(QFileInfo(folder + "/" + other).size(), 0);
    {
      QFile earlier(out);
      ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
      EXPECT_EQ(earlier.readAll(), "earlier");
    }
    if (c.cancel) {
      prn.Abort();
    } else {
      prn.EndDoc();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    if (c.cancel) {
      EXPECT_EQ(result.readAll(), "earlier");
    } else {
      EXPECT_TRUE(result.readAll().startsWith("%PDF"));
      if (HavePoppler()) {
        EXPECT_EQ(Pages(out), 4);
        EXPECT_TRUE(Text(out, 4).contains("page 4"));
      }
    }
  }
}

namespace {
unsigned ModeOf(const QString& file) {
  struct stat st {};
  return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
QByteArray ContentOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

namespace {
// A file system of its own in memory (one mebibyte unless `options` say otherwise) on `folder` for as long as it
// lives: unmounted again however the test ends. Only a user with the right to mount gets one (the superuser, outside a container that forbids it).
class PrintEngineSmallDisk {
 public:
  explicit PrintEngineSmallDisk(const QString& folder, const char* options = "size=1m,mode=0755")
      : folder_(QFile::encodeName(folder)) {
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~PrintEngineSmallDisk() {
    if (mounted_ && ::umount(folder_.constData()) != 0) ::umount2(folder_.constData(), MNT_DETACH);
  }
  PrintEngineSmallDisk(const PrintEngineSmallDisk&) = delete;
  PrintEngineSmallDisk& operator=(const PrintEngineSmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  qint64 FreeBytes() const {
    struct statvfs v {};
    return ::statvfs(folder_.constData(), &v) == 0 ? static_cast<qint64>(v.f_bavail) * v.f_frsize : -1;
  }

 private:
  QByteArray folder_;
  bool mounted_ = false;
  std::string error_;
};
}  // namespace

// The file a job to a file leaves is the one the user named, as a user expects it: a new one with the bits of
// any new file of theirs, an existing one with its own bits, the file a link points to written through the link,
// and an output that can be written printed even where no other file can be made beside it. A cancel still
// leaves the output as it was.
TEST_F(PrintTest, AFileJobLeavesTheOutputsModeLinkAndFolderAsTheyWere) {
  const mode_t umaskBefore = ::umask(027);
  struct RestoreUmask {
    mode_t mask;
    ~RestoreUmask() { ::umask(mask); }
  } restore{umaskBefore};
  const auto makeFile = [](const QString& file, unsigned mode) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("earlier");
    f.close();
    return ::chmod(QFile::encodeName(file).constData(), mode) == 0;
  };
  struct Case {
    const char* name;
    bool cancel;
    // Makes the folder's files; returns the name printed to and the file that takes the pages.
    std::function<std::pair<QString, QString>(const QString& folder)> setUp;
    unsigned mode;  // the bits the written file has afterwards
    bool link;      // the printed name is a link afterwards
    const char* otherName = nullptr;  // another (hard) name of the written file, which shows what it shows
    const char* begins = "no error";  // what BeginDoc raises
  };
  std::vector<Case> cases = {
      {"a new file", false, [](const QString& d) { return std::pair{d + "/new.pdf", d + "/new.pdf"}; }, 0640, false},
      {"an existing file shared with the group", false,
       [&](const QString& d) {
         makeFile(d + "/shared.pdf", 0664);
         return std::pair{d + "/shared.pdf", d + "/shared.pdf"};
       },
       0664, false},
      {"a link", false,
       [&](const QString& d) {
         makeFile(d + "/real.pdf", 0604);
         ::symlink("real.pdf", QFile::encodeName(d + "/link.pdf").constData());
         return std::pair{d + "/link.pdf", d + "/real.pdf"};
       },
       0604, true},
      {"a link, cancelled", true,
       [&](const QString& d) {
         makeFile(d + "/real.pdf", 0604);
         ::symlink("real.pdf", QFile::encodeName(d + "/link.pdf").constData());
         return std::pair{d + "/link.pdf", d + "/real.pdf"};
       },
       0604, true},
  };
  // A file with two names: the document is written into it, so that the other name shows it as well.
  for (const bool cancel : {false, true})
    cases.push_back({cancel ? "a file with a second name, cancelled" : "a file with a second name", cancel,
                     [&](const QString& d) {
                       makeFile(d + "/log.pdf", 0640);
                       ::link(QFile::encodeName(d + "/log.pdf").constData(),
                              QFile::encodeName(d + "/crew-copy.pdf").constData());
                       return std::pair{d + "/log.pdf", d + "/log.pdf"};
                     },
                     0640, false, "crew-copy.pdf"});
  // Only the superuser can give a file to another user: an output of another user and group stays theirs.
  if (::geteuid() == 0)
    cases.push_back({"a file of another user and group", false,
                     [&](const QString& d) {
                       makeFile(d + "/theirs.pdf", 0664);
                       ::chown(QFile::encodeName(d + "/theirs.pdf").constData(), 4321, 4322);
                       return std::pair{d + "/theirs.pdf", d + "/theirs.pdf"};
                     },
                     0664, false});
  // Names as long as a file name may be (255 bytes), or a few bytes short of it: the hidden file the job writes
  // first, beside the output, gets a name that fits.
  QString wideName;
  for (int i = 0; i < 82; ++i) wideName += QChar(0x822A);  // three bytes each in UTF-8
  wideName += ".pdf";
  cases.push_back({"a new output named 250 bytes", false,
                   [&](const QString& d) { return std::pair{d + "/" + wideName, d + "/" + wideName}; }, 0640,
                   false});
  const QString longName = QString(251, 'n') + ".pdf";
  for (const bool cancel : {false, true})
    cases.push_back({cancel ? "an output named 255 bytes, cancelled" : "an output named 255 bytes", cancel,
                     [&](const QString& d) {
                       makeFile(d + "/" + longName, 0660);
                       return std::pair{d + "/" + longName, d + "/" + longName};
                     },
                     0660, false});
  // A name longer than a file name may be cannot be printed to: the job says so as it begins, before any page is
  // drawn, and leaves nothing behind.
  QString tooWideName;
  for (int i = 0; i < 84; ++i) tooWideName += QChar(0x822A);
  tooWideName += ".pdf";
  cases.push_back({"a new output named 256 bytes", false,
                   [&](const QString& d) { return std::pair{d + "/" + tooWideName, d + "/" + tooWideName}; }, 0,
                   false, nullptr, "Printer selected is not valid"});
  // A file system where no file is left to be made (every one it can hold is there): the output, which can be
  // written, is still printed, from a file made in the temporary folder.
  std::optional<PrintEngineSmallDisk> noFileLeft;
  cases.push_back({"no file can be made beside it", false,
                   [&](const QString& d) {
                     noFileLeft.emplace(d, "size=1m,nr_inodes=8,mode=0755");
                     if (!noFileLeft->Mounted()) {
                       std::printf("[  SKIPPED ] a row: no file system can be mounted here (%s)\n",
                                   noFileLeft->Error().c_str());
                       return std::pair{QString(), QString()};
                     }
                     makeFile(d + "/log.pdf", 0640);
                     for (int i = 1;; ++i) {
                       QFile filler(d + QString("/filler-%1").arg(i));
                       if (!filler.open(QIODevice::WriteOnly)) break;
                     }
                     return std::pair{d + "/log.pdf", d + "/log.pdf"};
                   },
                   0640, false});
  // The folder's rights bind every user but the superuser.
  if (::geteuid() != 0)
    cases.push_back({"a folder without create rights", false,
                     [&](const QString& d) {
                       makeFile(d + "/locked.pdf", 0644);
                       ::chmod(QFile::encodeName(d).constData(), 0555);
                       return std::pair{d + "/locked.pdf", d + "/locked.pdf"};
                     },
                     0644, false});
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString("mode-%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto [out, written] = c.setUp(folder);
    if (out.isEmpty()) continue;
    const QByteArray before = ContentOf(written);
    struct stat statBefore {};
    const bool existed = ::stat(QFile::encodeName(written).constData(), &statBefore) == 0;
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    auto target = PdfPrinter(out);
    {
      TvwPrinter prn(target.get());
      EXPECT_EQ(ErrorOf([&] { prn.BeginDoc(); }), c.begins);
      if (std::strcmp(c.begins, "no error") != 0) {
        if (prn.Printing()) prn.Abort();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
        continue;
      }
      if (!prn.Printing()) continue;
      prn.Canvas()->TextOut(100, 100, "printed page");
      if (c.cancel) {
        prn.Abort();
      } else {
        EXPECT_EQ(ErrorOf([&] { prn.EndDoc(); }), "no error");
      }
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(QFileInfo(out).isSymLink(), c.link);
    if (c.cancel) {
      EXPECT_EQ(ContentOf(written), before);
    } else {
      EXPECT_TRUE(ContentOf(written).startsWith("%PDF"));
      if (HavePoppler()) {
        EXPECT_TRUE(Text(out, 1).contains("printed page"));
      }
    }
    EXPECT_EQ(ModeOf(written), c.mode) << std::oct << ModeOf(written);
    struct stat statAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &statAfter), 0);
    if (existed) {
      EXPECT_EQ(statAfter.st_uid, statBefore.st_uid);
      EXPECT_EQ(statAfter.st_gid, statBefore.st_gid);
    }
    if (c.otherName) {
      EXPECT_EQ(ContentOf(folder + "/" + QString(c.otherName)), ContentOf(written));
      struct stat other {};
      ASSERT_EQ(::stat(QFile::encodeName(folder + "/" + QString(c.otherName)).constData(), &other), 0);
      EXPECT_EQ(other.st_ino, statAfter.st_ino);
      EXPECT_EQ(statAfter.st_nlink, 2u);
    }
    // Nothing is left beside the output, nor in the temporary folder.
    QStringList expected = filesBefore;
    if (!expected.contains(QFileInfo(out).fileName())) expected << QFileInfo(out).fileName();
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
  }
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({".print-*"}, QDir::Files | QDir::Hidden).isEmpty());
}


// A job whose file cannot be written whole fails, and the output keeps what it held: whether the finished file
// would be renamed over it or written into it (an output with a second name). The file-size limit is met as the
// job ends, by the file the job writes first; the full disk is met only as the finished file is written into the
// output, whose room is taken before its old content is touched. Nothing is left beside it.
TEST_F(PrintTest, AFileJobThatCannotBeWrittenWholeFailsAndLeavesTheOutputAsItWas) {
  const auto drawPages = [](TvwPrinter& prn) {
    for (int page = 1; page <= 12; ++page) {
      if (page > 1) prn.NewPage();
      for (int line = 0; line < 60; ++line)
        prn.Canvas()->TextOut(100, 100 + line * 80,
                              "line " + std::to_string(line) + " of page " + std::to_string(page));
    }
  };
  const struct {
    const char* name;
    bool secondName;
    bool fullDisk;  // else a file-size limit
  } rows[] = {
      {"renamed over", false, false},
      {"written into (a second name)", true, false},
      {"full disk, written into", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = Path(QString("full-%1").arg(&row - rows));
    ASSERT_TRUE(QDir().mkpath(folder));
    std::optional<PrintEngineSmallDisk> disk;
    qint64 jobSize = 0;
    if (row.fullDisk) {
      // The size the job's file takes, from the same document printed where there is room.
      auto measure = PdfPrinter(Path("measure.pdf"));
      TvwPrinter prn(measure.get());
      prn.BeginDoc();
      drawPages(prn);
      prn.EndDoc();
      jobSize = QFileInfo(Path("measure.pdf")).size();
      disk.emplace(folder);
      if (!disk->Mounted()) {
        std::printf("[  SKIPPED ] the full disk row: no file system can be mounted here (%s)\n",
                    disk->Error().c_str());
        continue;
      }
    }
    const QString out = folder + "/log.pdf", other = folder + "/crew-copy.pdf", filler = folder + "/filler";
    {
      QFile earlier(out);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier good content");
    }
    if (row.secondName)
      ASSERT_EQ(::link(QFile::encodeName(out).constData(), QFile::encodeName(other).constData()), 0);
    if (row.fullDisk) {
      // Room for the job's file and two pages more: the output, which holds one page, needs far more than those two.
      constexpr qint64 kPage = 4096;
      const qint64 jobPages = (jobSize + kPage - 1) / kPage;
      ASSERT_GT(jobPages, 5) << jobSize;
      const qint64 fill = (disk->FreeBytes() / kPage - jobPages - 2) * kPage;
      ASSERT_GT(fill, 0);
      QFile f(filler);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(QByteArray(fill, 'x')), fill);
      f.close();
      ASSERT_EQ(disk->FreeBytes(), (jobPages + 2) * kPage);
    }
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    auto target = PdfPrinter(out);
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    drawPages(prn);
    std::string error;
    if (row.fullDisk) {
      error = ErrorOf([&] { prn.EndDoc(); });
    } else {
      // Writes past 3000 bytes fail (EFBIG) instead of killing the process; both are put back at once.
      rlimit limitBefore {};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limitBefore), 0);
      const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = limitBefore;
      small.rlim_cur = 3000;
      ::setrlimit(RLIMIT_FSIZE, &small);
      error = ErrorOf([&] { prn.EndDoc(); });
      ::setrlimit(RLIMIT_FSIZE, &limitBefore);
      std::signal(SIGXFSZ, signalBefore);
    }
    EXPECT_EQ(error, "Printer selected is not valid");
    EXPECT_FALSE(prn.Printing());
    EXPECT_EQ(ContentOf(out), "earlier good content");
    if (row.secondName) {
      EXPECT_EQ(ContentOf(other), "earlier good content");
      struct stat a {}, b {};
      ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &a), 0);
      ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &b), 0);
      EXPECT_EQ(a.st_ino, b.st_ino);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), filesBefore);
    // With room again, the printer takes the next document, which reaches the output whole.
    if (row.fullDisk) ASSERT_TRUE(QFile::remove(filler));
    prn.BeginDoc();
    prn.Canvas()->TextOut(100, 100, "next document");
    EXPECT_EQ(ErrorOf([&] { prn.EndDoc(); }), "no error");
    EXPECT_TRUE(ContentOf(out).startsWith("%PDF"));
    if (row.secondName) EXPECT_EQ(ContentOf(other), ContentOf(out));
    if (HavePoppler()) {
      EXPECT_TRUE(Text(out, 1).contains("next document"));
    }
  }
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({".print-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Two printers given one device run two jobs: the cancel of neither reaches the other.
TEST_F(PrintTest, TwoJobsOnOneGivenPrinterStayApart) {
  auto shared = PdfPrinter(Path("shared.pdf"));
  TvwPrinter a(shared.get()), b(shared.get());
  a.BeginDoc();
  b.BeginDoc();
  a.Canvas()->TextOut(100, 100, "first job");
  b.Canvas()->TextOut(100, 100, "second job");
  a.NewPage();
  EXPECT_TRUE(a.Printing());
  a.EndDoc();
  b.NewPage();
  ASSERT_TRUE(b.Printing());
  EXPECT_EQ(b.PageNumber(), 2);
  b.NewPage();
  b.EndDoc();
  if (HavePoppler()) {
    // Each job replaced the file whole as it ended; the later one is there.
    EXPECT_EQ(Pages(Path("shared.pdf")), 3);
    EXPECT_TRUE(Text(Path("shared.pdf"), 1).contains("second job"));
  }
}

namespace {
std::vector<std::string>* capturedQtMessages = nullptr;
void CaptureQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (capturedQtMessages && type != QtDebugMsg && type != QtInfoMsg) capturedQtMessages->push_back(text.toStdString());
}
}  // namespace

TEST_F(PrintTest, PrintingRaisesNoQtWarnings) {
  Load(FiveSections());
  std::vector<std::string> messages;
  capturedQtMessages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(CaptureQtMessage);
  printing->Print();
  {
    TvwPrinter prn;
    prn.BeginDoc();
    prn.Canvas()->FillRect({0, 0, 10, 10});
    prn.NewPage();
    prn.Abort();
  }
  qInstallMessageHandler(previous);
  capturedQtMessages = nullptr;
  EXPECT_TRUE(messages.empty()) << messages.size() << " messages, the first: " << messages.front();
}

// A printer for a print queue: a PDF printer without a file while the job runs, so that the pages are recorded
// and sent at the end; naming the file just before EndDoc lands the sent job where poppler reads it.
std::unique_ptr<QPrinter> QueuePrinter() {
  auto p = PdfPrinter(QString());
  p->setOutputFormat(QPrinter::PdfFormat);
  return p;
}

// A host that draws with a mapping, a font and a clip of its own keeps them across a page turn: both pages come
// out alike, on a job to a file and on one to a print queue.
TEST_F(PrintTest, AHostsMappingAndFontHoldAcrossAPageTurn) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  for (const bool queue : {false, true}) {
    SCOPED_TRACE(queue ? "queue" : "file");
    const QString pdf = Path(queue ? "carry-queue.pdf" : "carry.pdf");
    auto target = queue ? QueuePrinter() : PdfPrinter(pdf);
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    QPainter* p = CanvasPainter(prn.Canvas());
    ASSERT_NE(p, nullptr);
    // One logical unit is a tenth of an inch.
    p->setWindow(0, 0, 100, 100);
    p->setViewport(0, 0, 6000, 6000);
    QFont font("DejaVu Sans");
    font.setPixelSize(5);
    p->setFont(font);
    // The clip cuts the box's right part off, three inches from the left.
    p->setClipRect(QRect(0, 0, 30, 100));
    const auto draw = [&] {
      p = CanvasPainter(prn.Canvas());
      p->fillRect(QRect(10, 20, 30, 10), Qt::black);
      p->drawText(QPoint(10, 50), "MAPPED");
    };
    draw();
    prn.NewPage();
    draw();
    if (queue) target->setOutputFileName(pdf);
    prn.EndDoc();
    const QImage first = Raster(pdf, 1), second = Raster(pdf, 2);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // The box is an inch from the left, two from the top, at 96 pixels per inch.
    EXPECT_EQ(QColor(first.pixel(96 + 140, 192 + 48)), QColor(Qt::black));
    EXPECT_EQ(QColor(first.pixel(96 - 20, 192 + 48)), QColor(Qt::white));
    EXPECT_EQ(QColor(first.pixel(288 + 20, 192 + 48)), QColor(Qt::white));
    EXPECT_EQ(second.convertToFormat(QImage::Format_RGB32), first.convertToFormat(QImage::Format_RGB32));
  }
}

// An output that is no plain file, a pipe or a device, named or through a link, cannot take the finished file's
// place: the job is refused as it begins, nothing is written into it and it stays what it was.
TEST_F(PrintTest, AnOutputThatIsNoPlainFileIsRefusedAndLeftAsItWas) {
  const QString folder = Path("devices");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString pipe = folder + "/pipe.pdf";
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  ASSERT_EQ(::symlink("pipe.pdf", QFile::encodeName(folder + "/to-pipe.pdf").constData()), 0);
  // A device of its own in the test's folder (the system's would be lost if a job ever replaced it): only the
  // superuser can make one.
  const QString device = folder + "/null.pdf";
  const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (haveDevice) ASSERT_EQ(::symlink("null.pdf", QFile::encodeName(folder + "/to-null.pdf").constData()), 0);
  // A reader on the pipe that does not wait: whatever a job wrote would be there to read.
  const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  struct Case {
    QString output;
    const char* stays;  // what the output's file still is
  };
  std::vector<Case> cases = {{pipe, "pipe"}, {folder + "/to-pipe.pdf", "pipe"}};
  if (haveDevice) {
    cases.push_back({device, "device"});
    cases.push_back({folder + "/to-null.pdf", "device"});
  } else {
    std::printf("[  SKIPPED ] the device rows: only the superuser makes a device\n");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output.toStdString());
    auto target = PdfPrinter(c.output);
    TvwPrinter prn(target.get());
    EXPECT_EQ(ErrorOf([&] { prn.BeginDoc(); }), "Printer selected is not valid");
    EXPECT_FALSE(prn.Printing());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.output).constData(), &st), 0);
    EXPECT_TRUE(std::strcmp(c.stays, "pipe") == 0 ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
  }
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
  ::close(reader);
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), filesBefore);
}

// A host's saved states and its opacity hold across a page turn: a box drawn half see-through inside a clip
// saved on the first page comes out alike on the second, and restoring the save there lifts the clip and keeps
// the opacity it had, on a job to a file and on one to a print queue.
TEST_F(PrintTest, AHostsSavesAndOpacityHoldAcrossAPageTurn) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  for (const bool queue : {false, true}) {
    SCOPED_TRACE(queue ? "queue" : "file");
    const QString pdf = Path(queue ? "saves-queue.pdf" : "saves.pdf");
    auto target = queue ? QueuePrinter() : PdfPrinter(pdf);
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    QPainter* p = CanvasPainter(prn.Canvas());
    ASSERT_NE(p, nullptr);
    // One logical unit is a tenth of an inch.
    p->setWindow(0, 0, 100, 100);
    p->setViewport(0, 0, 6000, 6000);
    p->setOpacity(0.5);
    const int token = prn.Canvas()->Save();
    p->setClipRect(QRect(0, 0, 30, 100));
    const auto box = [&] {
      p = CanvasPainter(prn.Canvas());
      p->fillRect(QRect(10, 20, 30, 10), Qt::black);
    };
    box();
    prn.NewPage();
    box();
    prn.Canvas()->Restore(token);
    // Beyond the clip that the restore lifted.
    p = CanvasPainter(prn.Canvas());
    p->fillRect(QRect(50, 20, 10, 10), Qt::black);
    if (queue) target->setOutputFileName(pdf);
    prn.EndDoc();
    const QImage first = Raster(pdf, 1), second = Raster(pdf, 2);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // 96 pixels per inch: the box from an inch to four from the left, cut at three; the second box at five.
    const auto grey = [](const QImage& page, int x, int y) { return qGray(page.pixel(x, y)); };
    for (const QImage* page : {&first, &second}) {
      EXPECT_NEAR(grey(*page, 96 + 140, 192 + 48), 128, 8);
      EXPECT_EQ(grey(*page, 288 + 20, 192 + 48), 255);
    }
    EXPECT_EQ(grey(first, 480 + 48, 192 + 48), 255);
    EXPECT_NEAR(grey(second, 480 + 48, 192 + 48), 128, 8);
  }
}

// What a host set on the painter it draws with is what it finds there after a page turn, at each level it saved
// through the canvas, on a job to a file and on one to a print queue.
TEST_F(PrintTest, ThePaintersSettingsHoldAcrossAPageTurnAtEverySavedLevel) {
  struct Settings {
    QPainter::CompositionMode composition;
    qreal opacity;
    QPoint brushOrigin;
    Qt::LayoutDirection direction;
    bool operator==(const Settings&) const = default;
  };
  const auto read = [](QPainter* p) {
    return Settings{p->compositionMode(), p->opacity(), p->brushOrigin(), p->layoutDirection()};
  };
  const auto apply = [](QPainter* p, const Settings& s) {
    p->setCompositionMode(s.composition);
    p->setOpacity(s.opacity);
    p->setBrushOrigin(s.brushOrigin);
    p->setLayoutDirection(s.direction);
  };
  const Settings outer{QPainter::CompositionMode_Multiply, 0.75, QPoint(3, 4), Qt::RightToLeft};
  const Settings inner{QPainter::CompositionMode_Darken, 0.25, QPoint(7, 9), Qt::LeftToRight};
  for (const bool queue : {false, true}) {
    SCOPED_TRACE(queue ? "queue" : "file");
    auto target = queue ? QueuePrinter() : PdfPrinter(Path(queue ? "settings-queue.pdf" : "settings.pdf"));
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    apply(CanvasPainter(prn.Canvas()), outer);
    const int token = prn.Canvas()->Save();
    apply(CanvasPainter(prn.Canvas()), inner);
    prn.NewPage();
    EXPECT_TRUE(read(CanvasPainter(prn.Canvas())) == inner);
    prn.Canvas()->Restore(token);
    EXPECT_TRUE(read(CanvasPainter(prn.Canvas())) == outer);
    if (queue) target->setOutputFileName(Path("settings-queue.pdf"));
    prn.EndDoc();
  }
}

// A printer used for a second document starts it with a canvas as new: the origin the first one moved and a save
// it left open are not carried to a painter that starts afresh (the second document's drawing would be shifted by
// the old origin, and its restore would find no save), on a job to a file and on one to a print queue.
TEST_F(PrintTest, ASecondDocumentOnOnePrinterStartsWithTheCanvasAsNew) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  for (const bool queue : {false, true}) {
    SCOPED_TRACE(queue ? "queue" : "file");
    const QString first = Path(queue ? "first-queue.pdf" : "first.pdf");
    const QString second = Path(queue ? "second-queue.pdf" : "second.pdf");
    auto target = queue ? QueuePrinter() : PdfPrinter(first);
    TvwPrinter prn(target.get());
    // The font the host gives the canvas, before the first document, is the canvas's own: it lasts into both.
    CanvasFont font = prn.Canvas()->Font();
    font.Name = "Courier New";
    font.Size = 40;
    prn.Canvas()->SetFont(font);
    prn.BeginDoc();
    EXPECT_EQ(prn.Canvas()->Font().Size, 40);
    prn.Canvas()->SetWindowOrg(300, 300);
    (void)prn.Canvas()->Save();
    prn.Canvas()->SetBrush(0);
    prn.Canvas()->FillRect({300, 300, 400, 400});
    if (queue) target->setOutputFileName(first);
    prn.EndDoc();
    target->setOutputFileName(queue ? QString() : second);
    prn.BeginDoc();
    EXPECT_EQ(prn.Canvas()->WindowOrg().X, 0);
    EXPECT_EQ(prn.Canvas()->WindowOrg().Y, 0);
    EXPECT_EQ(static_cast<QPainterCanvas*>(prn.Canvas())->SaveDepth(), 0);
    EXPECT_EQ(prn.Canvas()->Font().Size, 40);
    EXPECT_EQ(prn.Canvas()->Font().Name, "Courier New");
    // A box drawn with the origin set again to where it is lands where a printer's first document puts it.
    const auto drawBox = [](ThtPrinter& printer) {
      printer.Canvas()->SetWindowOrg(0, 0);
      printer.Canvas()->SetBrush(0);
      printer.Canvas()->FillRect({1200, 1200, 2400, 2400});
    };
    drawBox(prn);
    if (queue) target->setOutputFileName(second);
    prn.EndDoc();
    const QString fresh = Path(queue ? "fresh-queue.pdf" : "fresh.pdf");
    auto freshTarget = queue ? QueuePrinter() : PdfPrinter(fresh);
    {
      TvwPrinter freshPrinter(freshTarget.get());
      freshPrinter.BeginDoc();
      drawBox(freshPrinter);
      if (queue) freshTarget->setOutputFileName(fresh);
      freshPrinter.EndDoc();
    }
    const QImage page = Raster(second, 1), expected = Raster(fresh, 1);
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(expected.isNull());
    ASSERT_GE(FirstDarkColumn(expected), 0);
    EXPECT_EQ(FirstDarkColumn(page), FirstDarkColumn(expected));
    EXPECT_EQ(FirstDarkRow(page), FirstDarkRow(expected));
  }
}

// A page of the page printer starts white under a clear brush: text written on it and then framed by a rectangle
// stays readable inside the frame.
TEST_F(PrintTest, APagePrintersRectangleFramesTheTextOnItsPage) {
  TMetaFilePrinter prn;
  prn.BeginDoc();
  ICanvas* c = prn.Canvas();
  CanvasFont f = c->Font();
  f.Size = 40;
  c->SetFont(f);
  c->TextOut(20, 20, "WORD");
  c->SetPen(0);
  c->Rectangle({10, 10, 400, 120});
  prn.EndDoc();
  const QPicture* pic = prn.GetMetaFile(0);
  ASSERT_NE(pic, nullptr);
  QImage img(500, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.drawPicture(0, 0, *pic);
  p.end();
  int dark = 0;
  for (int y = 15; y < 115; ++y)
    for (int x = 15; x < 395; ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100) << "the text inside the frame was painted over";
}

// A printer destroyed with its document open ends the document: the output is written whole and no hidden file is
// left beside it.
TEST_F(PrintTest, APrinterDestroyedWithItsDocumentOpenWritesTheOutputWhole) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  auto target = PdfPrinter(Path("destroyed.pdf"));
  {
    TvwPrinter prn(target.get());
    prn.BeginDoc();
    prn.Canvas()->TextOut(100, 100, "left open");
  }
  EXPECT_TRUE(QFile::exists(Path("destroyed.pdf")));
  EXPECT_TRUE(Text(Path("destroyed.pdf"), 1).contains("left open"));
  for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(f.startsWith(".")) << f.toStdString();
}

// On paper whose printable area starts inside the sheet (a printer's own margins), the print margins are still
// measured from the sheet's edge: a box at the page's top left corner lands 2 cm from the paper's edges.
TEST_F(PrintTest, PrintMarginsCountFromTheSheetsEdgeOnAPrinterWithMarginsOfItsOwn) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full page" : "printer margins");
    system = PdfPrinter(Path(full ? "full.pdf" : "margins.pdf"));
    system->setFullPage(full);
    if (!full) system->setPageMargins(QMarginsF(10, 15, 10, 15), QPageLayout::Millimeter);
    Load(u"<body style=\"margin:0\"><div style=\"border:20px solid black;width:100px;height:100px\">x</div></body>");
    printing->Print();
    const QImage page = Raster(Path(full ? "full.pdf" : "margins.pdf"), 1);
    ASSERT_FALSE(page.isNull());
    // 2 cm at 96 pixels an inch.
    EXPECT_NEAR(FirstDarkColumn(page), 75.6, 1.5);
    EXPECT_NEAR(FirstDarkRow(page), 75.6, 1.5);
  }
}

// A job to a print queue puts on paper what the same job to a file puts there, page for page; a cancelled one
// sends nothing.
TEST_F(PrintTest, AQueueJobPrintsWhatAFileJobPrintsAndACancelSendsNothing) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  std::u16string html = u"<!DOCTYPE HTML><html><body style=\"margin:0\">"
                        u"<div style=\"height:300px; border-left:100px solid black\">Box one</div>";
  for (int i = 0; i < 60; ++i) html += u"<div>Line number " + Num(i) + u" of the text</div>";
  html += u"<div style=\"page-break-before: always; border-top: 40px solid black\">Last page</div></body></html>";
  Load(html);
  const auto printInto = [&](QPrinter* target, const QString& pdf, bool cancel) {
    TvwPrinter prn(target);
    prn.BeginDoc();
    printing->Print(1, INT_MAX, &prn);
    ASSERT_TRUE(prn.Printing());
    if (target->outputFileName().isEmpty()) target->setOutputFileName(pdf);
    if (cancel) {
      prn.Abort();
    } else {
      prn.EndDoc();
    }
  };
  auto file = PdfPrinter(Path("file.pdf"));
  printInto(file.get(), Path("file.pdf"), false);
  auto queue = QueuePrinter();
  printInto(queue.get(), Path("queue.pdf"), false);
  const int pages = Pages(Path("file.pdf"));
  ASSERT_GE(pages, 3);
  ASSERT_EQ(Pages(Path("queue.pdf")), pages);
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const QImage a = Raster(Path("file.pdf"), page).convertToFormat(QImage::Format_RGB32);
    const QImage b = Raster(Path("queue.pdf"), page).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64) ++differ;
    EXPECT_LT(differ, 50);
    EXPECT_EQ(FirstDarkColumn(b), FirstDarkColumn(a));
    EXPECT_EQ(FirstDarkRow(b), FirstDarkRow(a));
    EXPECT_EQ(Text(Path("queue.pdf"), page), Text(Path("file.pdf"), page));
  }
  auto cancelled = QueuePrinter();
  printInto(cancelled.get(), Path("cancelled.pdf"), true);
  EXPECT_FALSE(QFile::exists(Path("cancelled.pdf")));
}

// Two pages, each two sheets wide.
std::u16string TwoWidePages() {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 1; i <= 2; ++i)
    s += std::u16string(i == 1 ? u"<div>" : u"<div style=\"page-break-before: always\">") +
         u"<table width=1280><tr><td>Left " + Num(i) + u"</td><td align=right>Right " + Num(i) +
         u"</td></tr></table></div>";
  return s + u"</body></html>";
}

// The user's cancel, handled while events run: at the page event before the first page is drawn, at one between
// pages, or (arriving a moment later) at the turn to the second sheet of a wide page. The run ends there quietly
// and nothing reaches the printer.
TEST_F(PrintTest, AHostCancelBetweenPagesEndsTheRunQuietly) {
  const struct {
    const char* name;
    bool wide;
    size_t event;  // the page event (counted from 1) during which the cancel comes
    bool queued;   // handled by the next event loop pass instead of at once
    std::vector<int> pages;
  } cases[] = {
      {"the first page's event, before drawing", false, 2, false, {0, 1}},
      {"between pages", false, 4, false, {0, 1, 1, 2}},
      {"between the sheets of a wide page", true, 2, true, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.wide ? TwoWidePages() : FiveSections());
    QFile::remove(Path("system.pdf"));
    TvwPrinter prn;
    std::vector<int> pages;
    printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
      pages.push_back(page);
      if (pages.size() != c.event) return;
      if (c.queued)
        QMetaObject::invokeMethod(qApp, [&] { prn.Abort(); }, Qt::QueuedConnection);
      else
        prn.Abort();
    };
    EXPECT_EQ(ErrorOf([&] { printing->Print(&prn, 1, INT_MAX, ppSinglePrint); }), "no error");
    printing->OnPageEvent = nullptr;
    EXPECT_EQ(pages, c.pages);
    EXPECT_FALSE(prn.Printing());
    EXPECT_FALSE(QFile::exists(Path("system.pdf")));
  }
}

// The user's cancel arriving while the last (or only) page is drawn is handled as the job ends, before anything is
// sent: a queue gets nothing, and a file that was there keeps what it held, with nothing left beside it.
TEST_F(PrintTest, ACancelDuringTheLastPageSendsNothing) {
  for (const bool queue : {false, true})
    for (const int pages : {1, 3}) {
      SCOPED_TRACE(std::string(queue ? "queue, " : "file, ") + std::to_string(pages) + " page(s)");
      const QString folder = Path(QString("last-%1-%2").arg(queue ? "queue" : "file").arg(pages));
      ASSERT_TRUE(QDir().mkpath(folder));
      const QString pdf = folder + "/out.pdf";
      if (!queue) {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
      }
      auto target = queue ? QueuePrinter() : PdfPrinter(pdf);
      TvwPrinter prn(target.get());
      prn.BeginDoc();
      bool cancelled = false;
      for (int page = 1; page <= pages; ++page) {
        if (page > 1) prn.NewPage();
        ASSERT_TRUE(prn.Printing());
        // As a click on a progress window's Cancel button: handled when events next run.
        if (page == pages)
          QMetaObject::invokeMethod(
              qApp,
              [&] {
                cancelled = true;
                if (prn.Printing()) prn.Abort();
              },
              Qt::QueuedConnection);
        prn.Canvas()->TextOut(100, 100, "page " + std::to_string(page));
      }
      if (queue) target->setOutputFileName(pdf);
      EXPECT_EQ(ErrorOf([&] {
                  if (prn.Printing()) prn.EndDoc();
                }),
                "no error");
      EXPECT_TRUE(cancelled);
      EXPECT_FALSE(prn.Printing());
      if (queue) {
        EXPECT_FALSE(QFile::exists(pdf));
      } else {
        EXPECT_EQ(ContentOf(pdf), "earlier");
      }
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                queue ? QStringList() : QStringList{"out.pdf"});
      // A cancel still waiting runs while the printer is there.
      QCoreApplication::processEvents();
    }
}

// A job that is cancelled, by the host or because nothing of the range exists or because the run failed half
// way, never reaches the printer: a print queue sends whatever its printer was opened for, so the printer must
// not be opened at all. The test printer prints to a file that is already there: opening the printer would
// overwrite it.
TEST_F(PrintTest, ACancelledJobNeverOpensThePrinter) {
  Load(FiveSections());
  const struct {
    const char* name;
    std::function<void()> print;
  } cases[] = {
      {"AbortPrint after a document",
       [&] {
         printing->OpenPrint();
         printing->Print();
         printing->AbortPrint();
       }},
      {"a range past the end", [&] { printing->Print(7, INT_MAX); }},
      {"a page event cancels",
       [&] {
         TvwPrinter prn;
         printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
           if (page == 2) prn.Abort();
         };
         printing->Print(&prn, 1, INT_MAX, ppSinglePrint);
       }},
      {"the run fails on page 2",
       [&] {
         printing->OnPrintHeader = [](TViewerPrinting*, ICanvas*, int page, int, int, bool&) {
           if (page == 2) throw std::runtime_error("header failed");
         };
         EXPECT_THROW(printing->Print(), std::runtime_error);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      QFile earlier(Path("system.pdf"));
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
    }
    c.print();
    printing->OnPageEvent = nullptr;
    printing->OnPrintHeader = nullptr;
    QFile earlier(Path("system.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
  }
  // A job that ends is sent as usual.
  printing->Print();
  if (HavePoppler()) {
    EXPECT_EQ(Pages(Path("system.pdf")), 5);
  }
}

// A document that puts nothing on paper, because the margins leave no room or the host stops it at its first
// page events, adds no sheet to an open job.
TEST_F(PrintTest, APrintIntoAnOpenJobThatPrintsNothingAddsNoSheet) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const struct {
    const char* name;
    bool noRoom;
    int stopAt;  // the page event that stops the run, -1: none
    const char* error;
    int from = 1, to = INT_MAX;
  } cases[] = {{"no room between the margins", true, -1, "The print margins leave no room on the page."},
               {"stopped at page event 0", false, 0, "no error"},
               {"stopped at page event 1", false, 1, "no error"},
               {"a range past the end", false, -1, "no error", 7, INT_MAX},
               {"page 3 of one", false, -1, "no error", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(u"<!DOCTYPE HTML><html><body><p>The first document</p></body></html>");
    QFile::remove(Path("system.pdf"));
    printing->OpenPrint();
    printing->Print();
    Load(u"<!DOCTYPE HTML><html><body><p>The second document</p></body></html>");
    if (c.noRoom) {
      viewer->SetPrintMarginTop(15.0);
      viewer->SetPrintMarginBottom(15.0);
    }
    printing->OnPageEvent = [&](TViewerPrinting*, int page, bool& stop) {
      if (page == c.stopAt) stop = true;
    };
    EXPECT_EQ(ErrorOf([&] { printing->Print(c.from, c.to); }), c.error);
    printing->OnPageEvent = nullptr;
    viewer->SetPrintMarginTop(2.0);
    viewer->SetPrintMarginBottom(2.0);
    printing->ClosePrint();
    EXPECT_EQ(Pages(Path("system.pdf")), 1);
    EXPECT_TRUE(Text(Path("system.pdf"), 1).contains("The first document"));
  }
}

// A range that starts on a later page of a document printed into an open job: the pages before it are laid out
// on the job's last sheet without leaving a mark there, and the range starts a sheet of its own.
TEST_F(PrintTest, APrintFromALaterPageIntoAnOpenJobLeavesTheLastSheetAlone) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"height:600px; border-left:100px solid black\">"
       u"A</div></body></html>");
  QFile::remove(Path("system.pdf"));
  printing->OpenPrint();
  printing->Print();
  // A first page that ends just below its top.
  Load(u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div>x</div>"
       u"<div style=\"page-break-before: always\">The second page</div></body></html>");
  printing->Print(2, 2);
  printing->ClosePrint();
  ASSERT_EQ(Pages(Path("system.pdf")), 2);
  EXPECT_TRUE(Text(Path("system.pdf"), 2).contains("The second page"));
  // The black border of the first document is whole: 2 cm margins, 600 px tall, at 96 pixels per inch.
  const QImage first = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(first.isNull());
  for (const int y : {100, 300, 500, 650})
    EXPECT_LT(qGray(first.pixel(120, y)), 64) << "row " << y;
}

// Takes back the heap blocks of `size` bytes freed last and scribbles on them: a run that went on reading a
// printer freed under it then goes wrong at once instead of by chance. The blocks are given back at the end.
class TScribbledBlocks {
 public:
  explicit TScribbledBlocks(size_t size) {
    for (int i = 0; i < 16; ++i) {
      blocks.push_back(std::make_unique<char[]>(size));
      std::memset(blocks.back().get(), 0xFF, size);
    }
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks;
};

// A host's cancel or close button pressed while an OpenPrint job is being printed: the job is cancelled or
// sent as far as it got, the run ends after the page, and the printer goes away only once the run is over.
TEST_F(PrintTest, AbortOrClosePrintDuringARunEndsTheJobAndTheRun) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const struct {
    bool abort;
    int pagesLeft;  // -1: no document at all
  } cases[] = {{true, -1}, {false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abort ? "AbortPrint" : "ClosePrint");
    Load(FiveSections());
    QFile::remove(Path("system.pdf"));
    printing->OpenPrint();
    std::vector<int> pages;
    std::unique_ptr<TScribbledBlocks> scribbled;
    printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
      pages.push_back(page);
      if (page != 2) return;
      if (c.abort)
        printing->AbortPrint();
      else
        printing->ClosePrint();
      EXPECT_EQ(printing->OpenPrinter(), nullptr);
      scribbled = std::make_unique<TScribbledBlocks>(sizeof(TvwPrinter));
    };
    EXPECT_NO_THROW(printing->Print());
    printing->OnPageEvent = nullptr;
    scribbled.reset();
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(printing->OpenPrinter(), nullptr);
    if (c.pagesLeft < 0)
      EXPECT_FALSE(QFile::exists(Path("system.pdf")));
    else
      EXPECT_EQ(Pages(Path("system.pdf")), c.pagesLeft);
    // The viewer prints on as usual afterwards.
    QFile::remove(Path("system.pdf"));
    printing->Print();
    EXPECT_EQ(Pages(Path("system.pdf")), 5);
  }
}

// The cancel can also arrive while the printer moves to the next page (it runs the application's events
// there): the run ends quietly at that page.
TEST_F(PrintTest, ACancelArrivingWhileThePrinterTurnsThePageEndsTheRunQuietly) {
  Load(FiveSections());
  QFile::remove(Path("system.pdf"));
  printing->OpenPrint();
  std::vector<int> pages;
  std::unique_ptr<TScribbledBlocks> scribbled;
  printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
    pages.push_back(page);
    // Queued now, handled by the next event loop pass: the one of the page turn that follows this event.
    if (page == 2)
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            printing->AbortPrint();
            scribbled = std::make_unique<TScribbledBlocks>(sizeof(TvwPrinter));
          },
          Qt::QueuedConnection);
  };
  EXPECT_NO_THROW(printing->Print());
  printing->OnPageEvent = nullptr;
  scribbled.reset();
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(printing->OpenPrinter(), nullptr);
  EXPECT_FALSE(QFile::exists(Path("system.pdf")));
}

// A host may ask for the page count or a preview from a page event while the document prints: that run has
// page numbers of its own, and the print goes on from where it was, every page of the range on paper.
TEST_F(PrintTest, ACountOrPreviewFromAPageEventLeavesThePrintsPagesAlone) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const struct {
    const char* name;
    bool preview;  // else a count
    int toPage;
    std::vector<int> events;
    int pages;
  } cases[] = {{"count", false, INT_MAX, {0, 1, 1, 2, 3, 4, 5}, 5},
               {"preview", true, INT_MAX, {0, 1, 1, 2, 3, 4, 5}, 5},
               {"count, pages 1 to 3", false, 3, {0, 1, 1, 2, 3}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FiveSections());
    QFile::remove(Path("system.pdf"));
    std::vector<int> events;
    int nested = -1;
    bool inside = false;
    printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
      if (inside) return;  // the preview's own page events
      events.push_back(page);
      if (page != 2 || nested >= 0) return;
      inside = true;
      TMetaFilePrinter mf;
      nested = c.preview ? printing->PrintPreview(&mf, false) : printing->NumPrinterPages();
      inside = false;
    };
    EXPECT_NO_THROW(printing->Print(1, c.toPage));
    printing->OnPageEvent = nullptr;
    EXPECT_EQ(nested, 5);
    EXPECT_EQ(events, c.events);
    ASSERT_EQ(Pages(Path("system.pdf")), c.pages);
    for (int p = 1; p <= c.pages; ++p)
      EXPECT_TRUE(Text(Path("system.pdf"), p).contains(QString("Section %1 begins").arg(p))) << p;
  }
}

// A cancel or close pressed during a page's header event: the job ends there, the run stops at once (no
// footer drawn on a printer that has stopped, no turn to the next sheet) and the print ends as usual.
TEST_F(PrintTest, ACancelOrCloseFromAHeaderEventEndsTheRunAtThatPage) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const struct {
    const char* name;
    bool wide;
    bool abort;
    int page;       // whose header cancels or closes
    int footers;    // footer events (canvas and HTML) seen
    int pagesLeft;  // -1: no document at all
  } cases[] = {{"abort", false, true, 2, 1, -1},
               {"close", false, false, 2, 1, 2},
               {"abort, wide", true, true, 1, 0, -1},
               {"close, wide", true, false, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.wide ? TwoWidePages() : FiveSections());
    QFile::remove(Path("system.pdf"));
    printing->OpenPrint();
    int footers = 0, htmlFooters = 0;
    bool printed = false;
    printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas*, int page, int, int, bool&) {
      if (page != c.page) return;
      if (c.abort)
        printing->AbortPrint();
      else
        printing->ClosePrint();
    };
    if (!c.wide) {
      printing->OnPrintFooter = [&](TViewerPrinting*, ICanvas* canvas, int page, int, int, bool&) {
        ++footers;
        canvas->TextOut(10, 10, "Footer " + std::to_string(page));
      };
      printing->OnPrintHTMLFooter = [&](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
        ++htmlFooters;
        hf->LoadFromString(u"<p>Band</p>");
      };
    }
    printing->OnPrinted = [&](TViewerPrinting*) { printed = true; };
    EXPECT_EQ(ErrorOf([&] { printing->Print(); }), "no error");
    printing->OnPrintHeader = nullptr;
    printing->OnPrintFooter = nullptr;
    printing->OnPrintHTMLFooter = nullptr;
    printing->OnPrinted = nullptr;
    EXPECT_TRUE(printed);
    EXPECT_EQ(footers, c.footers);
    EXPECT_EQ(htmlFooters, c.footers);
    EXPECT_EQ(printing->OpenPrinter(), nullptr);
    if (c.pagesLeft < 0)
      EXPECT_FALSE(QFile::exists(Path("system.pdf")));
    else
      EXPECT_EQ(Pages(Path("system.pdf")), c.pagesLeft);
  }
}

// The cancel can arrive while the printer turns to the second sheet of a wide page: the run ends there.
TEST_F(PrintTest, ACancelArrivingBetweenTheSheetsOfAWidePageEndsTheRunQuietly) {
  Load(TwoWidePages());
  QFile::remove(Path("system.pdf"));
  printing->OpenPrint();
  std::vector<int> pages;
  printing->OnPageEvent = [&](TViewerPrinting*, int page, bool&) {
    pages.push_back(page);
    // Handled by the next event loop pass: the one of the turn to the page's second sheet.
    if (page == 1) QMetaObject::invokeMethod(qApp, [&] { printing->AbortPrint(); }, Qt::QueuedConnection);
  };
  EXPECT_EQ(ErrorOf([&] { printing->Print(); }), "no error");
  printing->OnPageEvent = nullptr;
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(printing->OpenPrinter(), nullptr);
  EXPECT_FALSE(QFile::exists(Path("system.pdf")));
}

// Two spooler printers on the system printer each get a device of their own, made like the system printer, so
// that both can print at once and the cancel of one leaves the other going.
TEST_F(PrintTest, TwoSpoolerPrintersOnTheSystemPrinterPrintAtOnce) {
  TvwPrinter a, b;
  a.BeginDoc();
  EXPECT_EQ(ErrorOf([&] { b.BeginDoc(); }), "no error");
  ASSERT_TRUE(b.Printing());
  const void* ka = a.Handle();
  const void* kb = b.Handle();
  EXPECT_NE(ka, kb);
  EXPECT_NE(ka, static_cast<const void*>(system.get()));
  EXPECT_EQ(PrinterMap().Get(&a), &a);
  EXPECT_EQ(PrinterMap().Get(&b), &b);
  // Both measure the system printer's paper.
  const TPrinterCaps caps = PrinterCapsOf(*system);
  for (const ThtPrinter* p : {static_cast<ThtPrinter*>(&a), static_cast<ThtPrinter*>(&b)}) {
    EXPECT_EQ(p->PixelsPerInchX(), caps.PixelsPerInchX);
    EXPECT_EQ(p->PaperWidth(), caps.PaperWidth);
    EXPECT_EQ(p->PageHeight(), caps.PageHeight);
  }
  // The system printer prints to a file: the second job writes beside the first one's, not over it.
  // (Each is drawn on a hidden file beside its output.)
  const QString fileA = QFileInfo(a.Handle()->outputFileName()).fileName();
  const QString fileB = QFileInfo(b.Handle()->outputFileName()).fileName();
  EXPECT_TRUE(fileA.startsWith(".system-") && !fileA.startsWith(".system-2-")) << fileA.toStdString();
  EXPECT_TRUE(fileB.startsWith(".system-2-")) << fileB.toStdString();
  a.Canvas()->FillRect({0, 0, 10, 10});
  b.Canvas()->FillRect({0, 0, 10, 10});
  a.Abort();
  EXPECT_FALSE(TvwPrinter::AbortProc(&a));
  EXPECT_TRUE(TvwPrinter::AbortProc(&b));
  b.NewPage();
  EXPECT_EQ(b.PageNumber(), 2);
  b.EndDoc();
  EXPECT_FALSE(QFile::exists(Path("system.pdf")));
  if (HavePoppler()) {
    EXPECT_EQ(Pages(Path("system-2.pdf")), 2);
  }
  // With the other job over, the next one writes the system printer's own file again.
  TvwPrinter c;
  c.BeginDoc();
  c.EndDoc();
  EXPECT_EQ(c.Handle()->outputFileName().toStdString(), Path("system.pdf").toStdString());
}

// A viewer holding an OpenPrint job does not keep another viewer from printing to the system printer; on a
// system printer that prints to a file, each job keeps a file of its own (a file already there is left alone).
TEST_F(PrintTest, AnotherViewerPrintsWhileAJobIsOpen) {
  Load(FiveSections());
  {
    QFile earlier(Path("system-2.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
  }
  printing->OpenPrint();
  printing->Print(1, 2);
  TDocViewer other;
  other.resize(526, 344);
  other.LoadFromString(u"<!DOCTYPE HTML><html><body><p>The other viewer's page</p></body></html>");
  TViewerPrinting otherPrinting(other);
  bool printed = false;
  otherPrinting.OnPrinted = [&](TViewerPrinting*) { printed = true; };
  EXPECT_EQ(ErrorOf([&] { otherPrinting.Print(); }), "no error");
  EXPECT_TRUE(printed);
  ASSERT_NE(printing->OpenPrinter(), nullptr);
  EXPECT_TRUE(printing->OpenPrinter()->Printing());
  printing->Print(3, 3);
  EXPECT_EQ(printing->OpenPrinter()->PageNumber(), 3);
  printing->ClosePrint();
  QFile earlier(Path("system-2.pdf"));
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), "earlier");
  if (HavePoppler()) {
    ASSERT_EQ(Pages(Path("system.pdf")), 3);
    for (int p = 1; p <= 3; ++p)
      EXPECT_TRUE(Text(Path("system.pdf"), p).contains(QString("Section %1 begins").arg(p))) << p;
    ASSERT_EQ(Pages(Path("system-3.pdf")), 1);
    EXPECT_TRUE(Text(Path("system-3.pdf"), 1).contains("The other viewer's page"));
  }
}

// A preview or a count that fails once the page printer's document is open (no room between the margins, a
// header event that raises) still ends that document: the next preview into the printer starts afresh.
TEST_F(PrintTest, APreviewThatFailsStillEndsThePagePrintersDocument) {
  const std::u16string onePage = u"<!DOCTYPE HTML><html><body><p>Only line</p></body></html>";
  const struct {
    const char* name;
    bool noOutput;
    bool margins;  // else a header event raises
  } cases[] = {{"preview, margins", false, true}, {"count, margins", true, true}, {"preview, header", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(onePage);
    TMetaFilePrinter mf;
    if (c.margins) {
      viewer->SetPrintMarginTop(15.0);
      viewer->SetPrintMarginBottom(15.0);
    } else {
      printing->OnPrintHeader = [](TViewerPrinting*, ICanvas*, int, int, int, bool&) {
        throw std::runtime_error("header failed");
      };
    }
    EXPECT_NE(ErrorOf([&] { printing->PrintPreview(&mf, c.noOutput); }), "no error");
    EXPECT_FALSE(mf.Printing());
    viewer->SetPrintMarginTop(2.0);
    viewer->SetPrintMarginBottom(2.0);
    printing->OnPrintHeader = nullptr;
    EXPECT_EQ(printing->PrintPreview(&mf, c.noOutput), 1);
    EXPECT_FALSE(mf.Printing());
    EXPECT_EQ(mf.LastAvailablePage(), 1);
  }
}

TEST_F(PrintTest, EngineArgumentErrors) {
  Load(FiveSections());
  EXPECT_EQ(ErrorOf([&] { printing->Print(nullptr, 1, INT_MAX, ppAuto); }), "No printer to print or preview to.");
  TvwPrinter prn;
  EXPECT_EQ(ErrorOf([&] { printing->PrintPreview(&prn, true); }),
            "Getting the total number of pages to print requires a printer based on TMetaFilePrinter but not a "
            "TvwPrinter");
  EXPECT_EQ(ErrorOf([&] { printing->PrintPreview(&prn, false); }),
            "Previewing a print requires a printer based on TMetaFilePrinter but not a TvwPrinter");
  EXPECT_FALSE(prn.Printing());
  // Auto on a spooler printer adds pages to the caller's job.
  auto target = PdfPrinter(Path("auto.pdf"));
  TvwPrinter given(target.get());
  EXPECT_EQ(printing->Print(&given, 1, INT_MAX, ppAuto), 5);
  EXPECT_TRUE(given.Printing());
  given.EndDoc();
}

// A page element ends the printed page where it stands; one at the very top of a page starts no empty page.
TEST_F(PrintTest, APageElementStartsANewPage) {
  Load(
      u"<!DOCTYPE HTML><html><body><page><p>one</p><page><p>two</p><p>still two</p><page><p>three</p>"
      u"</body></html>");
  auto target = PdfPrinter(Path("pages.pdf"));
  TvwPrinter given(target.get());
  EXPECT_EQ(printing->Print(&given, 1, INT_MAX, ppAuto), 3);
  given.EndDoc();
}

TEST_F(PrintTest, CountingLeavesThePageEventAsItWas) {
  Load(FiveSections());
  int calls = 0;
  printing->OnPageEvent = [&](TViewerPrinting*, int, bool&) { ++calls; };
  double ratio = 0;
  EXPECT_EQ(viewer->Printing().NumPrinterPages(), 5);  // the viewer's own
  EXPECT_EQ(printing->NumPrinterPages(ratio), 5);
  EXPECT_GT(ratio, 0.0);
  EXPECT_LE(ratio, 1.0);
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(printing->OnPageEvent);
  TMetaFilePrinter mf;
  int w = 0, h = 0;
  printing->NumPrinterPages(mf, w, h);
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(printing->OnPageEvent);
  EXPECT_EQ(mf.LastAvailablePage(), 5);
  EXPECT_EQ(QPoint(w, h), printing->PrintedSize());
  EXPECT_GT(h, 0);
  bool stop = false;
  printing->OnPageEvent(printing.get(), 1, stop);
  EXPECT_EQ(calls, 1);
}

TEST_F(PrintTest, PageCountsGoThroughAPreviewTheHostPutInPlace) {
  Load(FiveSections());
  struct TLoggedPreview : TViewerPrinting {
    using TViewerPrinting::TViewerPrinting;
    std::vector<bool> noOutputs;  // one entry a preview run
    int PrintPreview(ThtPrinter* prn, bool noOutput, int fromPage, int toPage) override {
      noOutputs.push_back(noOutput);
      return TViewerPrinting::PrintPreview(prn, noOutput, fromPage, toPage);
    }
  } logged(*viewer);
  double ratio = 0;
  EXPECT_EQ(logged.NumPrinterPages(), 5);
  EXPECT_EQ(logged.NumPrinterPages(ratio), 5);
  TMetaFilePrinter mf;
  int w = 0, h = 0;
  logged.NumPrinterPages(mf, w, h);
  EXPECT_EQ(mf.LastAvailablePage(), 5);
  EXPECT_EQ(logged.noOutputs, (std::vector<bool>{true, true, false}));
}

TEST_F(PrintTest, APreviewRecordsEveryPageAtThePrintersResolution) {
  Load(FiveSections());
  TMetaFilePrinter mf;
  EXPECT_EQ(printing->PrintPreview(&mf, false), 5);
  EXPECT_FALSE(mf.Printing());
  ASSERT_EQ(mf.PageNumber(), 5);
  // Page 3 replayed at 96 pixels per inch: its text starts at the margins (2 cm plus the body's margins).
  QImage img(794, 1123, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.scale(96.0 / 600, 96.0 / 600);
    p.drawPicture(0, 0, *mf.GetMetaFile(2));
  }
  EXPECT_NEAR(FirstDarkColumn(img), 75.6 + 10, 2.5);
  EXPECT_NEAR(FirstDarkRow(img), 75.6 + 5, 8);
  EXPECT_EQ(mf.GetMetaFile(5), nullptr);
}

TEST_F(PrintTest, HeadersAndFootersOnEveryPrintedPage) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(FiveSections());
  std::vector<std::pair<int, int>> bands;  // header and footer heights seen
  printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas*, int, int w, int h, bool&) { bands.emplace_back(w, h); };
  printing->OnPrintFooter = [&](TViewerPrinting*, ICanvas*, int, int w, int h, bool&) { bands.emplace_back(w, h); };
  std::vector<bool> lastPages;
  // The band's viewer takes the viewer's settings, its style elements among them.
  viewer->SetStyleElements(seFont | seBorder);
  std::vector<TStyleElements> bandStyles;
  printing->OnPrintHTMLHeader = [&](TViewerPrinting*, TDocViewer* hf, int page, bool, int&, int&, bool&) {
    bandStyles.push_back(hf->StyleElements());
    hf->LoadFromString(u"<p>Running head " + Num(page) + u"</p>");
  };
  printing->OnPrintHTMLFooter = [&](TViewerPrinting*, TDocViewer* hf, int page, bool last, int& xl, int&, bool&) {
    lastPages.push_back(last);
    xl += 200;
    hf->LoadFromString(u"<p>Page " + Num(page) + u" of five</p>");
  };
  printing->Print(2, 4);
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 3);
  for (int p = 1; p <= 3; ++p) {
    QStringList lines;
    for (const QString& line : Text(pdf, p).split('\n'))
      if (!line.trimmed().isEmpty()) lines << line;
    ASSERT_GE(lines.size(), 3) << p;
    EXPECT_TRUE(lines.first().contains(QString("Running head %1").arg(p + 1))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[1].contains(QString("Section %1 begins").arg(p + 1))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.last().contains(QString("Page %1 of five").arg(p + 1))) << lines.join('|').toStdString();
  }
  // W is the page width, H the band: the top margin above, the bottom margin below (logical units).
  ASSERT_EQ(bands.size(), 6u);
  EXPECT_EQ(bands[0], std::make_pair(793, 75));
  EXPECT_EQ(bands[1].first, 793);
  EXPECT_NEAR(bands[1].second, 75, 1);
  EXPECT_EQ(lastPages, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(bandStyles, (std::vector<TStyleElements>(3, seFont | seBorder)));
  // The footer was moved right by 200 units: on the page raster its text starts further in than the body's.
  const QImage page = Raster(pdf, 1);
  const QImage bottom = page.copy(0, 1123 - 75, 794, 75);
  EXPECT_NEAR(FirstDarkColumn(bottom), 75.6 + 200 + 10, 3);
}

TEST_F(PrintTest, PicturesRefuseHeightsAbove4000) {
  Load(FiveSections());
  EXPECT_EQ(ErrorOf([&] { printing->MakeBitmap(0, 600, 600, 4001); }), "Vertical Height exceeds 4000");
  EXPECT_EQ(ErrorOf([&] { printing->MakeMetaFile(0, 600, 600, 4001); }), "Vertical Height exceeds 4000");
  EXPECT_THROW(printing->MakeBitmap(0, 600, 600, 4001), EExcessiveSizeError);
  const auto bitmap = printing->MakeBitmap(0, 600, 600, 4000);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->height(), 4000);
  EXPECT_EQ(bitmap->depth(), 24);
  EXPECT_GE(FirstDarkRow(*bitmap), 0);  // the text is there
  const auto picture = printing->MakeMetaFile(0, 600, 600, 4000);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->boundingRect(), QRect(0, 0, 600, 4000));
  QImage replay(600, 400, QImage::Format_RGB32);
  replay.fill(Qt::white);
  {
    QPainter p(&replay);
    p.drawPicture(0, 0, *picture);
  }
  EXPECT_EQ(FirstDarkRow(replay), FirstDarkRow(bitmap->copy(0, 0, 600, 400)));
  Load(u"");
  EXPECT_EQ(printing->MakeBitmap(0, 600, 600, 400), nullptr);
  EXPECT_EQ(printing->MakeMetaFile(0, 600, 600, 400), nullptr);
  EXPECT_TRUE(printing->MakePagedMetaFiles(600, 400).empty());
}

TEST_F(PrintTest, PagedPicturesReportTheirLinksPages) {
  Load(FiveSections());
  std::vector<std::pair<int, std::u16string>> links;
  printing->OnLinkDrawn = [&](TViewerPrinting*, int page, const std::u16string& url, const std::u16string&,
                              const ThtRect& r) {
    links.emplace_back(page, url);
    EXPECT_GT(r.Right, r.Left);
    EXPECT_GE(r.Top, 0);
    EXPECT_LE(r.Bottom, 400);
  };
  const auto pages = printing->MakePagedMetaFiles(600, 400);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(links, (std::vector<std::pair<int, std::u16string>>{{0, u"link1.htm"}, {2, u"link3.htm"}}));
  for (const auto& p : pages) EXPECT_EQ(p->boundingRect(), QRect(0, 0, 600, 400));
}

// Printing asks the viewer's cache again for the pictures of the page's block backgrounds and list markers.
// Once the pages are made the cache holds only the shown page's uses, and after another page is loaded it can
// let every picture go.
TEST_F(PrintTest, PrintingLeavesNoUseOfAPictureInTheCache) {
  ThtImageCache cache;
  viewer->SetImageCache(&cache);
  const std::string back = SolidPngDataUri(4, 4, qRgb(0, 160, 0)), marker = SolidPngDataUri(6, 6, qRgb(160, 0, 0));
  Load(U16("<!DOCTYPE HTML><html><body><div style='height:30px;background:url(" + back +
           ")'>x</div><ul style='list-style-image:url(" + marker + ")'><li>one</li><li>two</li></ul></body></html>"));
  const std::u16string names[2] = {U16(back), U16(marker)};
  int uses[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(cache.IndexOf(names[i]), 0) << i;
    uses[i] = cache.Object(cache.IndexOf(names[i]))->UsageCount;
  }
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(printing->MakePagedMetaFiles(600, 400).size(), 1u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(cache.Object(cache.IndexOf(names[i]))->UsageCount, uses[i]) << i;
  }
  Load(u"<!DOCTYPE HTML><html><body><p>Next</p></body></html>");
  cache.PurgeCache();
  EXPECT_EQ(cache.Count(), 0);
  viewer->SetImageCache(nullptr);
}

// A box fixed to the bottom right is on every paged picture, whole, where the page's view puts it, with the
// floating picture in it.
TEST_F(PrintTest, EveryPagedPictureShowsTheFixedBox) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < 60; ++i) s += u"<div>Row " + U16(std::to_string(i)) + u"</div>";
  Load(s + u"<div style=\"position:fixed;right:10px;bottom:10px;width:30px;height:20px;border:5px solid #ff0000\">"
           u"<img style='float:left' src='" + U16(SolidPngDataUri(10, 10, qRgb(0, 160, 0))) +
           u"'></div></body></html>");
  const auto pages = printing->MakePagedMetaFiles(600, 400);
  ASSERT_GE(pages.size(), 2u);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    QImage replay(600, 400, QImage::Format_RGB32);
    replay.fill(Qt::white);
    {
      QPainter p(&replay);
      p.drawPicture(0, 0, *pages[i]);
    }
    EXPECT_EQ(ColourBounds(replay, qRgb(255, 0, 0)), QRect(600 - 10 - 40, 400 - 10 - 30, 40, 30));
    // Its floating picture, at its content's top left.
    EXPECT_EQ(ColourBounds(replay, qRgb(0, 160, 0)), QRect(600 - 10 - 35, 400 - 10 - 25, 10, 10));
  }
}

// Page `page` (from 0) of a preview as the printer's device draws it, columns x0 .. x0 + width of the sheet.
QImage PreviewColumns(const TMetaFilePrinter& mf, int page, int x0, int width) {
  QImage img(width, 7017, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.translate(-x0, 0);
  p.drawPicture(0, 0, *mf.GetMetaFile(page));
  return img;
}

// With backgrounds printed, the page's own background continues from where the page is cut down to the foot of
// the page area: nothing of what comes next, and no white, at the cut (at the printer's 600 dpi).
TEST_F(PrintTest, BelowThePageCutThePageBackgroundGoesOnWithoutAGap) {
  std::u16string s = u"<!DOCTYPE HTML><html><body bgcolor=#ffe0a0>";
  for (int i = 0; i < 80; ++i) s += u"<div style=\"background:#a0c0ff\">Row " + Num(i) + u"</div>";
  Load(s + u"</body></html>");
  viewer->SetHtOptions(OptionBit(htPrintBackground));
  TMetaFilePrinter mf;
  ASSERT_GE(printing->PrintPreview(&mf, false), 2);
  // A column right of the rows' text, over the page area (2 cm = 472 dots in from every edge).
  const QImage column = PreviewColumns(mf, 0, 4000, 1);
  const QRgb page = qRgb(0xff, 0xe0, 0xa0), rows = qRgb(0xa0, 0xc0, 0xff);
  int lastRow = -1;
  for (int y = 472; y < 7017 - 472; ++y)
    if (column.pixel(0, y) == rows) lastRow = y;
  ASSERT_GT(lastRow, 6000);
  for (int y = lastRow + 1; y < 7017 - 479; ++y) ASSERT_EQ(column.pixel(0, y), page) << "device row " << y;
}

// A table's head rows start every following page whole: a cell of the head keeps its full height there (its
// left border runs as long as on the first page), nothing of the rows before the page's cut covers its bottom,
// and nothing of them shows above the page area either.
TEST_F(PrintTest, RepeatedHeadRowsAreWholeOnEveryPage) {
  for (const bool head : {true, false}) {
    SCOPED_TRACE(head ? "head rows" : "foot rows only");
    std::u16string s =
        u"<!DOCTYPE HTML><html><head><style>th {border: 6px solid #ff0000} td {border: 6px solid "
        u"#0000ff}</style></head><body><table cellspacing=0 cellpadding=2>";
    s += head ? u"<thead><tr><th>Head Alpha</th><th>Head Beta</th></tr></thead>"
              : u"<tfoot><tr><th>Foot Alpha</th><th>Foot Beta</th></tr></tfoot>";
    s += u"<tbody>";
    for (int i = 0; i < 90; ++i) s += u"<tr><td>Row cell</td><td>value</td></tr>";
    Load(s + u"</tbody></table></body></html>");
    TMetaFilePrinter mf;
    const int pages = printing->PrintPreview(&mf, false);
    ASSERT_GE(pages, 3);
    // The middle of the cells' left border: the page area's edge, the body's margin of 10, 3 of the 6 units.
    const int x = 472 + 13 * 600 / 96;
    std::vector<int> heads;
    for (int p = 0; p < pages; ++p) {
      SCOPED_TRACE(p + 1);
      const QImage column = PreviewColumns(mf, p, x, 1);
      // Above the page area (its top is at 75 units, device row 468.75).
      for (int y = 0; y < 469; ++y) ASSERT_EQ(column.pixel(0, y), qRgb(255, 255, 255)) << "device row " << y;
      if (!head) continue;
      int y = 469;
      while (y < 1000 && column.pixel(0, y) != qRgb(255, 0, 0)) ++y;
      const int top = y;
      while (y < 1000 && column.pixel(0, y) == qRgb(255, 0, 0)) ++y;
      ASSERT_EQ(column.pixel(0, y), qRgb(0, 0, 255));
      heads.push_back(y - top);
    }
    for (size_t p = 1; p < heads.size(); ++p) EXPECT_NEAR(heads[p], heads[0], 1) << "page " << p + 1;
  }
}

// A printed page records what lies on it. Blocks whose border is drawn by the page walk itself (bordered
// blocks holding a rule, a float or a table, or sitting in a table cell) far below the first page add nothing
// to it: the first page of a long document is the first page of a short one.
TEST_F(PrintTest, APrintedPageRecordsOnlyTheBordersOnIt) {
  const auto page = [](int groups) {
    std::u16string s = u"<!DOCTYPE HTML><html><body>";
    for (int i = 0; i < groups; ++i)
      s += u"<div style='border:2px solid #ff0000'><hr></div>"
           u"<div style='border:2px solid #00ff00'><div style='float:left;width:10px;height:10px'></div>float</div>"
           u"<div style='border:2px solid #ff00ff'><table><tr><td>table</td></tr></table></div>"
           u"<table><tr><td><div style='border:2px solid #0000ff'>cell</div></td></tr></table>";
    return s + u"</body></html>";
  };
  std::vector<uint> sizes;
  for (const int groups : {40, 400}) {
    Load(page(groups));
    TMetaFilePrinter mf;
    ASSERT_GE(printing->PrintPreview(&mf, false, 1, 1), 1);
    ASSERT_NE(mf.GetMetaFile(0), nullptr);
    sizes.push_back(mf.GetMetaFile(0)->size());
    EXPECT_GT(printing->NumPrinterPages(), 1) << groups;
  }
  EXPECT_EQ(sizes[1], sizes[0]);
}


// A float is printed where it stands, on every page it reaches: in a table cell moved with the table, and one
// standing below its line (no room beside it), taller than a page, whole over the pages it reaches, though its line
// is on the first.
TEST_F(PrintTest, FloatsPrintWhereTheyStandOnEveryPageTheyReach) {
  const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 200);
  std::u16string s = u"<!DOCTYPE HTML><html><body><div><img src='" + U16(SolidPngDataUri(5, 5, blue)) +
                     u"'></div><div style='margin-left:30px'><table cellspacing=5 cellpadding=7><tr><td><img "
                     u"style='float:left' src='" +
                     U16(SolidPngDataUri(40, 30, green)) + u"'>ab</td></tr></table></div>";
  for (int i = 0; i < 20; ++i) s += u"<div>Row " + U16(std::to_string(i)) + u"</div>";
  s += u"<div style='width:200px'><img src='" + U16(SolidPngDataUri(190, 10, qRgb(200, 200, 0))) +
       u"'> <img style='float:left' src='" + U16(SolidPngDataUri(40, 500, green)) + u"'>ab</div></body></html>";
  Load(s);
  const auto pages = printing->MakePagedMetaFiles(600, 400);
  ASSERT_GE(pages.size(), 2u);
  int left = -1, tallRows = 0, pagesWithIt = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    QImage replay(600, 400, QImage::Format_RGB32);
    replay.fill(Qt::white);
    {
      QPainter p(&replay);
      p.drawPicture(0, 0, *pages[i]);
    }
    if (i == 0) {
      // The cell's picture: 30 px in, past the table's spacing and the cell's padding.
      const QRect mark = ColourBounds(replay, blue);
      ASSERT_FALSE(mark.isEmpty());
      left = mark.left();
      const QRect cell = ColourBounds(replay.copy(0, 0, 600, mark.bottom() + 60), green);
      EXPECT_EQ(cell, QRect(left + 30 + 5 + 7, cell.top(), 40, 30));
    }
    // The tall float at the body's left, where the cell's picture is not.
    int rows = 0;
    for (int y = 0; y < replay.height(); ++y) rows += replay.pixel(left + 20, y) == green;
    tallRows += rows;
    pagesWithIt += rows > 0;
  }
  EXPECT_EQ(tallRows, 500) << "all of it, once";
  EXPECT_GE(pagesWithIt, 2);
}

// A linked float whose line does not fit above the page's cut starts the next page with that line: it is
// printed there, whole and once, and its link is reported for that page alone (the page before shows nothing
// of it, and a link there would lead from blank paper).
TEST_F(PrintTest, AFloatWhoseLineStartsTheNextPageIsPrintedAndLinkedThereAlone) {
  const QRgb green = qRgb(0, 160, 0);
  for (const int above : {345, 390}) {
    SCOPED_TRACE(above);
    Load(u"<!DOCTYPE HTML><html><body style='margin:0'><div style='height:" + U16(std::to_string(above)) +
         u"px'></div><div>ab<a href='pic.htm'><img style='float:left;border:0' src='" +
         U16(SolidPngDataUri(40, 60, green)) + u"'></a>cd</div><div style='height:400px'></div></body></html>");
    std::vector<std::pair<int, ThtRect>> links;
    printing->OnLinkDrawn = [&](TViewerPrinting*, int page, const std::u16string& url, const std::u16string&,
                                const ThtRect& r) {
      if (url == u"pic.htm") links.emplace_back(page, r);
    };
    const auto pages = printing->MakePagedMetaFiles(600, 400);
    ASSERT_GE(pages.size(), 2u);
    std::vector<int> rows;
    for (const auto& page : pages) {
      QImage replay(600, 400, QImage::Format_RGB32);
      replay.fill(Qt::white);
      {
        QPainter p(&replay);
        p.drawPicture(0, 0, *page);
      }
      rows.push_back(ColourBounds(replay, green).height());
    }
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 60);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].first, 1);
    EXPECT_EQ(links[0].second.Bottom - links[0].second.Top, 60);
    EXPECT_LT(links[0].second.Top, 40) << "at the top of its page";
  }
}

}  // namespace
}  // namespace tidewell::htmlview::test
