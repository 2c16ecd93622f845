#pragma once

// The modal results of dialogs and buttons, one set for every window of the program.

namespace tidewell {

// The button pressed, as a modal result: mrOk 1, mrCancel 2, mrAbort 3, mrRetry 4, mrIgnore 5, mrYes 6,
// mrNo 7, mrClose 8, mrHelp 9, mrAll 12, mrNoToAll 13, mrYesToAll 14.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrHelp = 9,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14
};

}  // namespace tidewell
