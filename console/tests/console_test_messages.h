/*
 * Gives the console tests a raw message whose kind, sender, text, time and period come from the
 * caller, so no bus traffic has to be parsed. The factory function at the end wraps it in a shared
 * pointer, and the column getters answer from three stored strings or from constants.
 */
#pragma once

// A small message class for the console tests: its column texts and kind are given by the test.

#include "foundation/date_time.h"
#include "messages/raw_message.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell::test {

class TConsoleTestMessage : public TRawMessage {
 public:
  TConsoleTestMessage(std::string msgID, std::string sender, TDateTime utc, std::string text, double period = 0)
      : TRawMessage("N2k in", utc, std::vector<uint8_t>{1, 2, 3}, 3),
        FMsgID(std::move(msgID)),
        FSender(std::move(sender)),
        FText(std::move(text)) {
    SetPeriod(period);
  }
  std::string GetTitle() const override { return "Test " + FMsgID; }
  std::string GetMsgType() const override { return "Test"; }
  // The sender is part of the ID: "130306" from sender "7" gives "130306/7", and the same number
  // from another sender is another kind.
  std::string GetMsgID() const override { return FMsgID + "/" + FSender; }
  std::string GetSender() const override { return FSender; }
  std::string GetDestination() const override { return "255"; }
  std::string GetPriority() const override { return "2"; }
  std::string GetMessage() const override { return FMsgID; }
  std::string GetDescription() const override { return FText; }
  std::string GetData() const override { return "01 02 03"; }
  std::string GetRawString() const override { return "raw " + FText; }
  void GetAsHtml(std::string* page) const override {
    if (page) *page += "<html><body><p>" + FText + "</p></body></html>";
  }

 private:
  std::string FMsgID;
  std::string FSender;
  std::string FText;
};

inline IRawMessagePtr TestMsg(const std::string& text, const std::string& msgID = "130306", const std::string& sender = "1",
                              double period = 0, TDateTime utc = 0) {
  // A time of 0 means now, so a caller cannot ask for time zero itself.
  return std::make_shared<TConsoleTestMessage>(msgID, sender, utc == 0 ? UtcNow() : utc, text, period);
}

}  // namespace tidewell::test
