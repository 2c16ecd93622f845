#pragma once

// Start-up and shut-down of the byte-string, list and XML library. Initialisation builds, in this order, the
// base state, the byte-string tables and default format settings, the HTML entity table, the content-type
// tables and the default XML indentation; finalisation releases them in reverse. Calls nest: only the first
// initialisation and the matching last finalisation do the work. Call from main (or a test fixture), never
// from a static initialiser.

namespace tidewell {

void XdLibraryInitialize();
void XdLibraryFinalize();

// Initialises the library for the lifetime of the object.
class TXdLibraryScope {
 public:
  TXdLibraryScope() { XdLibraryInitialize(); }
  ~TXdLibraryScope() { XdLibraryFinalize(); }
  TXdLibraryScope(const TXdLibraryScope&) = delete;
  TXdLibraryScope& operator=(const TXdLibraryScope&) = delete;
};

}  // namespace tidewell
