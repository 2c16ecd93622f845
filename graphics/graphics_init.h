#pragma once

// Start-up and shut-down of the graphics library. Every process-wide table of the library is built here, in
// the library's start-up order, and released in reverse by the finaliser; nothing is built by a static
// initialiser. Calls nest: only the first initialisation and the matching last finalisation do the work.
// Call from main's start-up list (or a test fixture).

namespace tidewell {

void InitGraphicsLibrary();
void FinalizeGraphicsLibrary();

// Initialises the library for the lifetime of the object.
class TGraphicsLibraryScope {
 public:
  TGraphicsLibraryScope() { InitGraphicsLibrary(); }
  ~TGraphicsLibraryScope() { FinalizeGraphicsLibrary(); }
  TGraphicsLibraryScope(const TGraphicsLibraryScope&) = delete;
  TGraphicsLibraryScope& operator=(const TGraphicsLibraryScope&) = delete;
};

}  // namespace tidewell
