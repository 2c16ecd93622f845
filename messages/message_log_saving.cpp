#include "messages/message_logs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

// Saving a store to a file in a chosen format. Kept apart from the savers (message_logs.cpp) and compiled on its
// own: the spreadsheet format's conversion links the workbook library (and what that library loads at start), which
// a program that only writes logs through the savers does without.

namespace tidewell {

namespace {

using namespace std::chrono_literals;

// References to the messages to save are taken this many at a time under the store's lock.
constexpr int64_t kHeldChunk = 65536;

// Removes the file an earlier save left. A folder of that name is not removed: it is an error like any other
// file that cannot be replaced.
void RemoveOldLog(const std::string& FileName) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(FileName, ec);
  if (ec || !std::filesystem::exists(status)) return;
  if (std::filesystem::is_directory(status))
    throw EMessageLogError("Cannot replace \"" + FileName + "\": it is a folder");
  if (!std::filesystem::remove(FileName, ec) || ec)
    throw EMessageLogError("Cannot replace \"" + FileName + "\": " + ec.message());
}

std::unique_ptr<TMessageSaver> CreateSaver(TSaveMessagesFormat Format, const std::string& FileName) {
  switch (Format) {
    case tmsf_Simulator:
      return std::make_unique<TMessageStreamSaver>(FileName);
    case tmsf_CSVLocale:
      return std::make_unique<TMessageStreamCSVSaver>(FileName);
    case tmsf_CSV:
    case tmsf_Excel:
      return std::make_unique<TMessageStreamFieldSaver>(FileName);
  }
  throw EMessageLogError("Unknown log format " + std::to_string(static_cast<int>(Format)));
}

}  // namespace

// ---- Saving

void TRawMessages::SaveMessages(const std::string& FileName, TSaveMessagesFormat SaveMessagesFormat,
                                const std::shared_ptr<IProgress>& Progress, bool SaveOnlyFiltered) {
  RemoveOldLog(FileName);
  std::string target = FileName;
  if (SaveMessagesFormat == tmsf_Excel) target = std::filesystem::path(FileName).replace_extension(".txt").string();
  std::unique_ptr<TMessageSaver> saver = CreateSaver(SaveMessagesFormat, target);

  // The file is the store as it stands when the save starts: messages added meanwhile are not written, so a
  // file never holds more than the store does (a busy store dropping its oldest while the newest come in would
  // otherwise give a file of its capacity plus what arrived during the save). First the references, a batch at
  // a time under the lock (adding threads wait only for pointers to be copied), the end fixed with the first
  // batch; then the lines are formatted and written without the lock, so adding threads never wait for the disk.
  std::vector<IRawMessagePtr> held;
  {
    std::unique_lock lock(DataLock);
    const bool filtered = SaveOnlyFiltered && FFilteredMessages != nullptr;
    const int64_t end = ViewTotalLocked(filtered);
    held.reserve(ViewListLocked(filtered).size());
    for (int64_t position = 0;;) {
      const TMessageList& list = ViewListLocked(filtered);
      int64_t p = ViewIndexToListIndexLocked(filtered, position);
      if (p < 0) {
        position -= p;
        p = 0;
      }
      const int64_t n = std::min({kHeldChunk, static_cast<int64_t>(list.size()) - p, end - position});
      if (n <= 0) break;
      held.insert(held.end(), list.begin() + p, list.begin() + p + n);
      position += n;
      lock.unlock();
      lock.lock();
    }
  }
  const auto count = static_cast<int64_t>(held.size());
  const int64_t total = count + (SaveMessagesFormat == tmsf_Excel ? count / 10 : 0);
  if (Progress) {
    Progress->Start(total);
    Progress->SetMsg("Saving messages", false);
  }
  try {
    for (size_t written = 0; written < held.size();) {
      const size_t n = std::min(held.size() - written, static_cast<size_t>(MessageSaveChunk));
      for (size_t i = written; i < written + n; ++i) saver->AddMessage(held[i]);
      saver->Flush();
      written += n;
      if (Progress && !Progress->Progress(static_cast<int64_t>(written))) break;
    }
    saver->Save();
    saver.reset();
  } catch (...) {
    saver.reset();
    if (Progress) Progress->EndProgress("Saving failed", 0ms, false);
    throw;
  }

  if (SaveMessagesFormat == tmsf_Excel) {
    if (!Progress) {
      ExportTextToExcel(target);
    } else if (!Progress->IsCancelled()) {
      const double estimate = static_cast<double>(count) * 40 / 480000 + 4;
      Progress->SetMsg("Converting data to Excel.\r\nEstimated time: " + FormatFixed(estimate, 0, 1) + " s. Wait...",
                       true);
      Progress->ShowCancel(false);
      try {
        ExportTextToExcel(target);
      } catch (...) {
        Progress->EndProgress("Saving failed", 0ms, false);
        throw;
      }
    }
  }
  if (Progress) {
    if (Progress->IsCancelled())
      Progress->EndProgress("Saving cancelled", 500ms, false);
    else
      Progress->EndProgress("", 0ms, false);
  }
}

}  // namespace tidewell
