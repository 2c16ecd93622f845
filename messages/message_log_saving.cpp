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

  // The file holds the messages from the oldest one held when the save starts, in order, up to as many as the
  // store can hold (or as it held, when more):
  // - a store that is full then: the store as it stands at that moment. A full store drops its oldest as the
  //   newest come in; following them would give a file of its capacity plus what arrived during the save.
  // - a store that is not full: what it holds, then what arrives during the save, as long as the messages
  //   written are still held where they were (the store did not drop past them, was not cleared, its view not
  //   rebuilt nor re-sorted): no gaps, no repeats.
  // The references are taken a batch at a time under the lock (adding threads wait only for pointers to be
  // copied); the lines are formatted and written without it, so adding threads never wait for the disk.
  // The first references are taken under the lock that fixes the end: released between the two, a busy full
  // store would drop its oldest meanwhile, and the file would hold fewer than the store did.
  std::unique_lock firstLock(DataLock);
  const bool filtered = SaveOnlyFiltered && FFilteredMessages != nullptr;
  int64_t end = ViewTotalLocked(filtered);  // absolute indexes of the view
  const auto heldCount = static_cast<int64_t>(ViewListLocked(filtered).size());
  int64_t position = end - heldCount;
  const int64_t limit = position + std::max<int64_t>(heldCount, FMaxMessages);
  IRawMessagePtr last;  // the last message taken
  // Takes the references of the messages from position up to end, from under `lock` (held on entry, released
  // between batches and on return). The first time, messages dropped meanwhile are skipped; when following, the
  // messages taken must still be held where they were: false (and nothing more taken) when they are not.
  const auto take = [&](std::vector<IRawMessagePtr>& out, bool following, std::unique_lock<std::mutex> lock) {
    for (;;) {
      const TMessageList& list = ViewListLocked(filtered);
      const auto size = static_cast<int64_t>(list.size());
      if (following) {
        const int64_t q = ViewIndexToListIndexLocked(filtered, position - 1);
        if (q < 0 || q >= size || list[static_cast<size_t>(q)] != last) return false;
      }
      int64_t p = ViewIndexToListIndexLocked(filtered, position);
      if (p < 0) {
        position -= p;
        p = 0;
      }
      const int64_t n = std::min({kHeldChunk, size - p, end - position});
      if (n <= 0) return true;
      out.insert(out.end(), list.begin() + p, list.begin() + p + n);
      position += n;
      last = out.back();
      lock.unlock();
      lock.lock();
    }
  };

  std::vector<IRawMessagePtr> held;
  held.reserve(static_cast<size_t>(heldCount));
  take(held, false, std::move(firstLock));
  const auto count = static_cast<int64_t>(held.size());
  const int64_t total = count + (SaveMessagesFormat == tmsf_Excel ? count / 10 : 0);
  if (Progress) {
    Progress->Start(total);
    Progress->SetMsg("Saving messages", false);
  }
  int64_t written = 0;
  try {
    for (bool go = true; go;) {
      for (size_t at = 0; at < held.size() && go;) {
        const size_t n = std::min(held.size() - at, static_cast<size_t>(MessageSaveChunk));
        for (size_t i = at; i < at + n; ++i) saver->AddMessage(held[i]);
        saver->Flush();
        at += n;
        written += static_cast<int64_t>(n);
        if (Progress && !Progress->Progress(written)) go = false;
      }
      held.clear();
      if (!go) break;
      {
        std::lock_guard lock(DataLock);
        end = std::min(ViewTotalLocked(filtered), limit);
      }
      if (end <= position) break;
      // What was taken before a change is written; then the save ends.
      go = take(held, true, std::unique_lock(DataLock));
      if (held.empty()) break;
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
      const double estimate = static_cast<double>(written) * 40 / 480000 + 4;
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
