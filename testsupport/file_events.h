#pragma once

// What the file system saw happen in a folder, as another program watching it would see it (inotify): how often a
// file was put in place by a rename, and which files were created. The kernel queues the events while the
// writes happen, so a test reads them afterwards without waiting.
//   test::FolderEvents events(folder);  ... the code under test writes ...
//   EXPECT_EQ(events.RenamedOnto("registry.json"), 1);

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tidewell::test {

class FolderEvents {
 public:
  explicit FolderEvents(const std::filesystem::path& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE);
  }
  ~FolderEvents() {
    if (fd_ >= 0) close(fd_);
  }
  FolderEvents(const FolderEvents&) = delete;
  FolderEvents& operator=(const FolderEvents&) = delete;

  // False when the folder could not be watched (it does not exist).
  bool Watching() const { return fd_ >= 0 && watch_ >= 0; }

  // How often a file was renamed onto `name` since the watch began.
  int RenamedOnto(const std::string& name) {
    Drain();
    int n = 0;
    for (const auto& [mask, file] : events_)
      if ((mask & IN_MOVED_TO) && file == name) ++n;
    return n;
  }
  // The names of the files created since the watch began, in order.
  std::vector<std::string> Created() {
    Drain();
    std::vector<std::string> names;
    for (const auto& [mask, file] : events_)
      if (mask & IN_CREATE) names.push_back(file);
    return names;
  }
  // Whether the kernel dropped events (its queue overflowed): the counts are then too low.
  bool Overflowed() {
    Drain();
    return overflowed_;
  }

 private:
  void Drain() {
    alignas(inotify_event) char buf[64 * 1024];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->mask & IN_Q_OVERFLOW) overflowed_ = true;
        events_.emplace_back(e->mask, e->len ? std::string(e->name) : std::string());
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

  int fd_ = -1;
  int watch_ = -1;
  bool overflowed_ = false;
  std::vector<std::pair<uint32_t, std::string>> events_;
};

}  // namespace tidewell::test
