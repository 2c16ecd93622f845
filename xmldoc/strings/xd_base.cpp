#include "xmldoc/strings/xd_base.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tidewell {

namespace {

std::string XdFormatV(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

std::string XdFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = XdFormatV(fmt, args);
  va_end(args);
  return out;
}

EXdException EXdException::CreateFmt(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  EXdException e(XdFormatV(fmt, args));
  va_end(args);
  return e;
}

namespace {

struct TXdBaseState {
  TXdReleaseHook DelayedRelease;
  std::vector<TXdLogQueueItem> LogQueue;
  std::vector<TXdCallStackCustomLog> CallStackLog;
};

std::unique_ptr<TXdBaseState> gBase;

}  // namespace

void XdReleaseObject(TXdObject* obj, bool delayed) {
  if (obj == nullptr) return;
  if (delayed && gBase && gBase->DelayedRelease) {
    gBase->DelayedRelease(obj);
    return;
  }
  delete obj;
}

void SetDelayedReleaseHook(TXdReleaseHook hook) {
  if (gBase) gBase->DelayedRelease = std::move(hook);
}

std::vector<TXdLogQueueItem>* XdLogQueue() {
  return gBase ? &gBase->LogQueue : nullptr;
}
std::vector<TXdCallStackCustomLog>* XdCallStackLog() {
  return gBase ? &gBase->CallStackLog : nullptr;
}

namespace xd_detail {

void InitBaseState() {
  gBase = std::make_unique<TXdBaseState>();
}

void FinalizeBaseState() {
  if (!gBase) return;
  gBase->CallStackLog.clear();
  gBase->LogQueue.clear();
  gBase.reset();
}

}  // namespace xd_detail

}  // namespace tidewell
