#pragma once

// The HTML viewer's one init function: builds the process-wide tables of the viewer (the code-page registry
// and charset aliases, the vocabulary look-ups, the CSS colour and property names). main calls it at start-up, after
// the lower layers; tests call it from a fixture. A second call does nothing; FinalizeHtmlView releases the tables
// (after that the buffers find no converters, as at the end of the program).

namespace tidewell::htmlview {

void InitHtmlView();
void FinalizeHtmlView();

}  // namespace tidewell::htmlview
