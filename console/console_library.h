#pragma once

// The console library's one init function: registers the console's compiled-in pictures (the toolbar's image
// list) with the resource registry. main calls it at start-up with the other libraries' init functions; tests
// call it from a fixture. A second call does nothing more. Without it the consoles work and their toolbar
// buttons show their captions instead of images.

namespace tidewell {

void InitConsoleLibrary();

}  // namespace tidewell
