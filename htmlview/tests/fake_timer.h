#pragma once

// The document's animation timer without a clock: it only remembers whether it is on and its interval, so a
// test sees what the document asked of it.

#include "htmlview/document/ht_document.h"

namespace tidewell::htmlview::test {

class FakeTimer : public ThtDocumentTimer {
 public:
  explicit FakeTimer(bool on = false) : On(on) {}
  void SetEnabled(bool v) override { On = v; }
  bool Enabled() const override { return On; }
  void SetInterval(int ms) override { Ms = ms; }
  int Interval() const override { return Ms; }
  bool On;
  int Ms = 0;
};

}  // namespace tidewell::htmlview::test
