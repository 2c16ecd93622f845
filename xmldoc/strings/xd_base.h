#pragma once

// The base of the byte-string, list and XML library: the root object class whose instances lists can own,
// the library's general exception, message formatting and the object-release routine.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framework_strings.h"

namespace tidewell {

// Root of every object a string list can carry (and own) in its object slots; XML nodes are objects too. They
// can travel in the framework's lists as well.
class TXdObject : public TFrameworkObject {
 public:
  ~TXdObject() override = default;
};

// printf-style formatting of a library message ("%d", "%s" and the like).
std::string XdFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The library's general error.
class EXdException : public std::runtime_error {
 public:
  explicit EXdException(const std::string& msg) : std::runtime_error(msg) {}
  // The message formatted printf-style ("%d", "%s" and the like).
  static EXdException CreateFmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

// The error of the byte-string lists ("List index out of bounds (%d)" and the like).
class EStringListError : public std::runtime_error {
 public:
  explicit EStringListError(const std::string& msg) : std::runtime_error(msg) {}
};

// An argument outside the accepted range ("Length of Strings and Objects arrays must be equal").
class EArgumentOutOfRangeException : public std::out_of_range {
 public:
  explicit EArgumentOutOfRangeException(const std::string& msg) : std::out_of_range(msg) {}
};

// One queued log entry and one call-stack log entry; the library keeps a process-wide list of each.
struct TXdLogQueueItem {
  TXdLogQueueItem(std::string aTag, std::string aMsg, uint8_t aType)
      : Tag(std::move(aTag)), msg(std::move(aMsg)), _type(aType) {}
  std::string Tag;
  std::string msg;
  uint8_t _type;
};

struct TXdCallStackCustomLog {
  uint32_t ThreadID = 0;
  std::chrono::system_clock::time_point TimeStamp;
  std::string log;
};

// A routine that takes over releasing an object later (none is installed by the program).
using TXdReleaseHook = std::function<void(TXdObject*)>;

// Clears the reference, then releases the object: through the delayed-release hook when `delayed` is set
// and a hook is installed, otherwise at once. Nothing happens for a null reference.
void XdReleaseObject(TXdObject* obj, bool delayed);
template <typename T>
void FreeAndClear(T*& obj, bool delayed = false) {
  if (obj == nullptr) return;
  T* o = obj;
  obj = nullptr;
  XdReleaseObject(o, delayed);
}

// Process-wide base state, present between XdLibraryInitialize and XdLibraryFinalize (library.h).
void SetDelayedReleaseHook(TXdReleaseHook hook);
std::vector<TXdLogQueueItem>* XdLogQueue();
std::vector<TXdCallStackCustomLog>* XdCallStackLog();

namespace xd_detail {
void InitBaseState();
void FinalizeBaseState();
}  // namespace xd_detail

}  // namespace tidewell
