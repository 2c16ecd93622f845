#include "foundation/date_time_input.h"

#include "foundation/tests/built_locales.h"
#include "foundation/tests/date_formats.h"

#include "testsupport/leak_check_pause.h"  // the locales it builds (built_locales.h)
#include "testsupport/peer_skip.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

const TFormatSettings kDayFirst = test::DateFormat('.', "dd.mm.yyyy");
const TFormatSettings kYearFirst = test::DateFormat('-', "yyyy-mm-dd");
const TFormatSettings kMonthFirst = test::DateFormat('/', "mm/dd/yyyy");

TEST(TimeText, Normalisation) {
  struct Case {
    const char* typed;
    const char* normalized;
  };
  for (auto c : {
           Case{"12:34:", "12:34"},
           Case{"  7:05  ", "7:05"},
           Case{"10 pm", "10 PM"},
           Case{"103000   am", "10:30:00 AM"},
           Case{"1030 am", "1030 AM"},
           Case{"10 PMx", "10 PM"},
           Case{"10 p.m.", "10 p.m."},  // not the PM word: left as typed
           Case{"10 xy", "10 xy"},
           Case{"12ab", "12ab"},
           Case{"12ab pm", "12ab"},  // not digits: the suffix is not put back
           Case{"-12", "-12"},
       }) {
    EXPECT_EQ(NormalizeTimeText(c.typed), c.normalized) << c.typed;
  }
}

// Digits typed alone get separators from five digits on, before the 5th and then the 3rd: the first two digits
// are the hours. Fewer digits are left as typed and read as one number of hours.
TEST(TimeText, DigitsAloneGetSeparatorsFromFiveDigitsOn) {
  struct Case {
    const char* typed;
    const char* normalized;
    TInputCheck check;
    int h, m, s;
  };
  for (auto c : {
           Case{"123456", "12:34:56", TInputCheck::Valid, 12, 34, 56},
           Case{"12345", "12:34:5", TInputCheck::Valid, 12, 34, 5},
           Case{"093000", "09:30:00", TInputCheck::Valid, 9, 30, 0},
           Case{"1234567", "12:34:567", TInputCheck::Invalid, 0, 0, 0},
           Case{"1234", "1234", TInputCheck::Invalid, 0, 0, 0},  // 1234 hours
           Case{"0930", "0930", TInputCheck::Invalid, 0, 0, 0},
           Case{"123", "123", TInputCheck::Invalid, 0, 0, 0},
           Case{"12", "12", TInputCheck::Valid, 12, 0, 0},
           Case{"7", "7", TInputCheck::Valid, 7, 0, 0},
           Case{"1030 pm", "1030 PM", TInputCheck::Invalid, 0, 0, 0},
           Case{"103000 pm", "10:30:00 PM", TInputCheck::Valid, 22, 30, 0},
       }) {
    EXPECT_EQ(NormalizeTimeText(c.typed), c.normalized) << c.typed;
    TDateTime t = -1;
    EXPECT_EQ(CheckTimeText(c.typed, kDayFirst, t), c.check) << c.typed;
    if (c.check == TInputCheck::Valid) {
      EXPECT_NEAR(t, EncodeTime(c.h, c.m, c.s, 0), 1e-9) << c.typed;
    } else {
      EXPECT_EQ(t, -1) << c.typed;
    }
  }
}

// The settings' words for the halves of the day, typed in capitals or small letters of any script that has them.
TEST(TimeText, TheWordsForTheHalvesOfTheDayAreFoundInEitherCase) {
  struct Case {
    const char* am;
    const char* pm;
    const char* typed;
    const char* normalized;
  };
  for (auto c : {
           Case{"subaka", "kikiiɗe", "10 KIKIIƊE", "10 kikiiɗe"},
           Case{"subaka", "kikiiɗe", "103000 Subaka", "10:30:00 subaka"},
           Case{"sb", "aɛ", "10 AƐ", "10 aɛ"},
           Case{"ᏌᎾᎴ", "ᏒᎯᏱᎢᏗᏢ", "10 ꮢꭿᏹꭲꮧꮲ", "10 ᏒᎯᏱᎢᏗᏢ"},
           Case{"ᏌᎾᎴ", "ᏒᎯᏱᎢᏗᏢ", "103000 ꮜꮎꮄ", "10:30:00 ᏌᎾᎴ"},
           Case{"πμ", "μμ", "10 ΜΜ", "10 μμ"},
           Case{"ÖÖ", "ÖS", "10 ös", "10 ÖS"},
           Case{"téng-po͘", "ē-po͘", "10 Ē-PO͘", "10 ē-po͘"},
           Case{"subaka", "kikiiɗe", "10 KIKIIDE", "10 KIKIIDE"},  // another letter: left as typed
       }) {
    EXPECT_EQ(NormalizeTimeText(c.typed, c.am, c.pm), c.normalized) << c.typed;
  }
}

// A text of spaces of any kind is nothing typed, and spaces of any kind around a value are no part of it.
TEST(TimeText, SpacesOfAnyKindAreNoText) {
  for (const char* typed : {"\u00A0", "\u00A0\u00A0", " \t\u00A0 ", "\u202F", "\u2007\u3000"}) {
    TDateTime t = -1;
    EXPECT_EQ(CheckTimeText(typed, kDayFirst, t), TInputCheck::Empty) << "'" << typed << "'";
    EXPECT_EQ(CheckDateText(typed, kDayFirst, 0, 0, t), TInputCheck::Empty) << "'" << typed << "'";
  }
  TDateTime t = -1;
  EXPECT_EQ(CheckTimeText("\u00A010:30\u00A0", kDayFirst, t), TInputCheck::Valid);
  EXPECT_NEAR(t, EncodeTime(10, 30, 0, 0), 1e-9);
  EXPECT_EQ(CheckDateText("\u3000" "31.01.2024\u00A0", kDayFirst, 0, 0, t), TInputCheck::Valid);
  EXPECT_EQ(t, EncodeDate(2024, 1, 31));
}

TEST(TimeText, Check) {
  struct Case {
    const char* typed;
    TInputCheck check;
    int h, m, s;
  };
  for (auto c : {
           Case{"123456", TInputCheck::Valid, 12, 34, 56},
           Case{"12:34:", TInputCheck::Valid, 12, 34, 0},
           Case{"10 pm", TInputCheck::Valid, 22, 0, 0},
           Case{"930", TInputCheck::Invalid, 0, 0, 0},  // 930 hours
           Case{"25:00", TInputCheck::Invalid, 0, 0, 0},
           Case{"noon", TInputCheck::Invalid, 0, 0, 0},
           Case{"   ", TInputCheck::Empty, 0, 0, 0},
       }) {
    TDateTime t = -1;
    EXPECT_EQ(CheckTimeText(c.typed, kDayFirst, t), c.check) << c.typed;
    if (c.check == TInputCheck::Valid) {
      EXPECT_NEAR(t, EncodeTime(c.h, c.m, c.s, 0), 1e-9) << c.typed;
    } else {
      EXPECT_EQ(t, -1) << c.typed;
    }
  }
  // The locale's own separator does not change what the edit reads and writes.
  TFormatSettings dots = kDayFirst;
  dots.TimeSeparator = '.';
  dots.LongTimeFormat = "hh.nn.ss";
  TDateTime t;
  EXPECT_EQ(CheckTimeText("08:15", dots, t), TInputCheck::Valid);
  EXPECT_EQ(TimeToEditText(t, dots), "08:15:00");
}

TEST(DateText, Normalisation) {
  struct Case {
    const TFormatSettings* fs;
    const char* typed;
    bool ok;
    const char* normalized;
  };
  for (auto c : {
           Case{&kDayFirst, "3101", true, "31.01"},
           Case{&kDayFirst, "310124", true, "31.01.24"},
           Case{&kDayFirst, "31012024", true, "31.01.2024"},
           Case{&kYearFirst, "20240131", true, "2024-01-31"},
           Case{&kMonthFirst, "01312024", true, "01/31/2024"},
           Case{&kDayFirst, "123", false, ""},
           Case{&kDayFirst, "1", false, ""},
           Case{&kDayFirst, "12345", false, ""},
           Case{&kDayFirst, "1234567", false, ""},
           Case{&kDayFirst, "today", true, "today"},  // not digits: left for the parser to refuse
           Case{&kYearFirst, "2024-03-", true, "2024-03-01"},
           Case{&kYearFirst, "2024-03-0", true, "2024-03-01"},
           Case{&kYearFirst, "2024-03-5", true, "2024-03-5"},  // a day of one digit is complete
           Case{&kYearFirst, "2024-", false, ""},
           Case{&kYearFirst, "2024-03", false, ""},  // one separator: must parse (month and day) and does not
           Case{&kYearFirst, "03-15", true, "03-15"},
           Case{&kDayFirst, "31.01.", true, "31.01"},
           Case{&kDayFirst, "31.", false, ""},
           Case{&kDayFirst, "31.0", true, "31.01"},
           // Only a month begun with 0 is completed: one other digit is the month typed.
           Case{&kDayFirst, "31.1", true, "31.1"},
           Case{&kDayFirst, "5.3", true, "5.3"},
           Case{&kDayFirst, "31.01.2", true, "31.01.2"},
           Case{&kYearFirst, "1301", false, ""},  // year-first: 13-01 is no date
           Case{&kYearFirst, "0131", true, "01-31"},
           // Six digits year-first are a two-digit year, month and day only where that is a date.
           Case{&kYearFirst, "240131", true, "24-01-31"},
           Case{&kYearFirst, "241399", false, ""},
           Case{&kYearFirst, "999999", false, ""},
       }) {
    std::string out;
    bool ok = NormalizeDateText(c.typed, *c.fs, out);
    EXPECT_EQ(ok, c.ok) << c.typed;
    if (c.ok) {
      EXPECT_EQ(out, c.normalized) << c.typed;
    }
  }
}

TEST(DateText, Check) {
  TDateTime d = -1;
  EXPECT_EQ(CheckDateText("123", kDayFirst, 0, 0, d), TInputCheck::Rejected);
  EXPECT_EQ(CheckDateText("241399", kYearFirst, 0, 0, d), TInputCheck::Rejected);
  EXPECT_EQ(CheckDateText("", kDayFirst, 0, 0, d), TInputCheck::Empty);
  EXPECT_EQ(CheckDateText("32.01.2024", kDayFirst, 0, 0, d), TInputCheck::Invalid);
  EXPECT_EQ(d, -1);
  EXPECT_EQ(CheckDateText("2024-03-", kYearFirst, 0, 0, d), TInputCheck::Valid);
  EXPECT_EQ(d, EncodeDate(2024, 3, 1));
  EXPECT_EQ(CheckDateText("310124", kDayFirst, 0, 0, d), TInputCheck::Valid);
  EXPECT_EQ(d, EncodeDate(2024, 1, 31));

  TDateTime minDate = EncodeDate(2021, 1, 1), maxDate = EncodeDate(2021, 12, 31);
  EXPECT_EQ(CheckDateText("31.01.2020", kDayFirst, minDate, maxDate, d), TInputCheck::Invalid);
  EXPECT_EQ(CheckDateText("01.01.2022", kDayFirst, minDate, maxDate, d), TInputCheck::Invalid);
  EXPECT_EQ(CheckDateText("31.12.2021", kDayFirst, minDate, maxDate, d), TInputCheck::Valid);
  EXPECT_EQ(CheckDateText("01.01.2022", kDayFirst, minDate, 0, d), TInputCheck::Valid);
  // Day and month alone are not held to the limits.
  EXPECT_EQ(CheckDateText("31.01", kDayFirst, EncodeDate(9000, 1, 1), 0, d), TInputCheck::Valid);
  EXPECT_EQ(DateToEditText(EncodeDate(2024, 3, 1), kDayFirst), "01.03.2024");
  EXPECT_EQ(DateToEditText(EncodeDate(2024, 3, 1), kMonthFirst), "03/01/2024");
}

// Layouts with a two-digit year: what the edit writes reads back as the same day, also a day a hundred-year window
// around today would place in another century.
TEST(DateText, WhatTheEditWritesKeepsTheCenturyOfATwoDigitYearLayout) {
  const TFormatSettings layouts[] = {test::DateFormat('/', "dd/mm/yy"), test::DateFormat('-', "dd-mm-yy"),
                                     test::DateFormat('/', "mm/dd/yy"), test::DateFormat('/', "yy/mm/dd")};
  for (const TFormatSettings& fs : layouts) {
    for (auto [y, m, d] : {std::array{1950, 6, 15}, {2080, 1, 1}, {1901, 2, 28}, {2024, 1, 31}, {2199, 12, 31}}) {
      const TDateTime date = EncodeDate(y, m, d);
      const std::string written = DateToEditText(date, fs);
      TDateTime read = -1;
      EXPECT_EQ(CheckDateText(written, fs, 0, 0, read), TInputCheck::Valid) << fs.ShortDateFormat << ": " << written;
      EXPECT_EQ(read, date) << fs.ShortDateFormat << ": '" << written << "'";
    }
  }
  // Two digits typed still read as the locale's layout says.
  TDateTime read = -1;
  EXPECT_EQ(CheckDateText("310124", test::DateFormat('/', "dd/mm/yy"), 0, 0, read), TInputCheck::Valid);
  EXPECT_EQ(read, EncodeDate(2024, 1, 31));
}

// The edits in the user's own locale: what the locale's layouts say, read with its words.
class DateTimeTextInLocales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Locales = std::make_unique<test::BuiltLocales>(kLocaleNames); }
  static void TearDownTestSuite() { Locales.reset(); }
  void SetUp() override {
    if (!Locales->Missing().empty()) {
      TW_PEER_MISSING() << "localedef could not build: " << Locales->Missing();
    }
  }

  // ce_RU writes its dates year, day, month; nb_NO its times "kl. 10.15", without seconds; ta_IN and zh_HK
  // write the half of the day before the hours; el_GR and tr_TR have words for it beyond ASCII letters.
  static inline const std::vector<std::string> kLocaleNames{"en_US", "de_DE", "ja_JP", "zh_CN", "el_GR", "ce_RU",
                                                            "nb_NO", "sv_SE", "ta_IN", "zh_HK", "tr_TR"};
  static inline std::unique_ptr<test::BuiltLocales> Locales;
};

TEST_F(DateTimeTextInLocales, WhatTheEditsWriteReadsBackAsTheSameValue) {
  for (const std::string& name : kLocaleNames) {
    const TFormatSettings fs = Locales->Settings(name);
    for (auto [h, m, s] :
         {std::array{0, 0, 0}, {0, 5, 9}, {9, 5, 7}, {11, 59, 59}, {12, 0, 0}, {13, 30, 0}, {23, 59, 59}}) {
      const TDateTime time = EncodeTime(h, m, s, 0);
      const std::string written = TimeToEditText(time, fs);
      TDateTime read = -1;
      EXPECT_EQ(CheckTimeText(written, fs, read), TInputCheck::Valid) << name << ": '" << written << "'";
      EXPECT_NEAR(read, time, 1e-9) << name << ": '" << written << "'";
    }
    for (auto [y, m, d] : {std::array{2024, 1, 31}, {1999, 12, 1}, {2030, 7, 4}, {2000, 2, 29}, {2024, 3, 5}}) {
      const TDateTime date = EncodeDate(y, m, d);
      const std::string written = DateToEditText(date, fs);
      TDateTime read = -1;
      EXPECT_EQ(CheckDateText(written, fs, 0, 0, read), TInputCheck::Valid) << name << ": '" << written << "'";
      EXPECT_EQ(read, date) << name << ": '" << written << "'";
    }
  }
}

TEST_F(DateTimeTextInLocales, TypedTextReadsAndIsWrittenInTheLocalesOrderAndWords) {
  struct Case {
    const char* locale;
    bool time;  // else a date
    const char* typed;
    TDateTime value;
    const char* written;
  };
  for (const Case& c : {
           Case{"en_US", true, "22:15:30", EncodeTime(22, 15, 30, 0), "10:15:30 PM"},
           Case{"en_US", true, "103000", EncodeTime(10, 30, 0, 0), "10:30:00 AM"},
           Case{"en_US", true, "12:05 am", EncodeTime(0, 5, 0, 0), "12:05:00 AM"},
           Case{"en_US", false, "01/31/2024", EncodeDate(2024, 1, 31), "01/31/2024"},
           Case{"de_DE", true, "103000", EncodeTime(10, 30, 0, 0), "10:30:00"},
           Case{"de_DE", false, "31012024", EncodeDate(2024, 1, 31), "31.01.2024"},
           Case{"ja_JP", true, "22:15:30", EncodeTime(22, 15, 30, 0), "22:15:30"},
           Case{"ja_JP", false, "2024-01-31", EncodeDate(2024, 1, 31), "2024-01-31"},
           Case{"ja_JP", false, "2024-03-5", EncodeDate(2024, 3, 5), "2024-03-05"},
           Case{"sv_SE", false, "2024-03-0", EncodeDate(2024, 3, 1), "2024-03-01"},
           Case{"sv_SE", false, "2024-03-5", EncodeDate(2024, 3, 5), "2024-03-05"},
           Case{"ta_IN", true, "22:15:00", EncodeTime(22, 15, 0, 0), "மாலை 10:15:00"},
           Case{"ta_IN", true, "093000", EncodeTime(9, 30, 0, 0), "காலை 09:30:00"},
           Case{"zh_HK", true, "221500", EncodeTime(22, 15, 0, 0), "下午 10:15:00"},
           Case{"zh_CN", false, "20240131", EncodeDate(2024, 1, 31), "2024-01-31"},
           Case{"zh_CN", true, "123456", EncodeTime(12, 34, 56, 0), "12:34:56"},
           Case{"el_GR", true, "10 μμ", EncodeTime(22, 0, 0, 0), "10:00:00 μμ"},
           Case{"el_GR", true, "103000 πμ", EncodeTime(10, 30, 0, 0), "10:30:00 πμ"},
           Case{"el_GR", true, "22:00", EncodeTime(22, 0, 0, 0), "10:00:00 μμ"},
           Case{"el_GR", false, "31/01/2024", EncodeDate(2024, 1, 31), "31/01/2024"},
           Case{"ce_RU", false, "2024.05.03", EncodeDate(2024, 3, 5), "2024.05.03"},
           Case{"ce_RU", false, "20243101", EncodeDate(2024, 1, 31), "2024.31.01"},
           Case{"nb_NO", true, "10:15:30", EncodeTime(10, 15, 30, 0), "10:15:30"},
           Case{"nb_NO", true, "101500", EncodeTime(10, 15, 0, 0), "10:15:00"},
           Case{"nb_NO", false, "17.05.2024", EncodeDate(2024, 5, 17), "17.05.2024"},
       }) {
    const TFormatSettings fs = Locales->Settings(c.locale);
    TDateTime read = -1;
    const TInputCheck check = c.time ? CheckTimeText(c.typed, fs, read) : CheckDateText(c.typed, fs, 0, 0, read);
    EXPECT_EQ(check, TInputCheck::Valid) << c.locale << ": '" << c.typed << "'";
    EXPECT_NEAR(read, c.value, 1e-9) << c.locale << ": '" << c.typed << "'";
    EXPECT_EQ(c.time ? TimeToEditText(c.value, fs) : DateToEditText(c.value, fs), c.written)
        << c.locale << ": '" << c.typed << "'";
  }
  // Day and month alone, in the layout's order.
  TDateTime read = -1;
  ASSERT_EQ(CheckDateText("05.03", Locales->Settings("ce_RU"), 0, 0, read), TInputCheck::Valid);
  const TDateTimeFields parts = DecodeDateTime(read);
  EXPECT_EQ(parts.Month, 3);
  EXPECT_EQ(parts.Day, 5);
}

// The words for the halves of the day are read in any case, also where they are no ASCII letters.
TEST_F(DateTimeTextInLocales, TheHalfOfTheDayIsReadInEitherCase) {
  struct Case {
    const char* locale;
    const char* typed;
    TDateTime value;
  };
  for (const Case& c : {
           Case{"en_US", "10 pm", EncodeTime(22, 0, 0, 0)},
           Case{"en_US", "10 PM", EncodeTime(22, 0, 0, 0)},
           Case{"en_US", "103000 Am", EncodeTime(10, 30, 0, 0)},
           Case{"el_GR", "10 μμ", EncodeTime(22, 0, 0, 0)},
           Case{"el_GR", "10 ΜΜ", EncodeTime(22, 0, 0, 0)},
           Case{"el_GR", "10 Μμ", EncodeTime(22, 0, 0, 0)},
           Case{"el_GR", "10:30 πμ", EncodeTime(10, 30, 0, 0)},
           Case{"el_GR", "103000 ΠΜ", EncodeTime(10, 30, 0, 0)},
           Case{"tr_TR", "10 ÖS", EncodeTime(22, 0, 0, 0)},
           Case{"tr_TR", "10 ös", EncodeTime(22, 0, 0, 0)},
           Case{"tr_TR", "10:30 öö", EncodeTime(10, 30, 0, 0)},
       }) {
    const TFormatSettings fs = Locales->Settings(c.locale);
    TDateTime read = -1;
    EXPECT_EQ(CheckTimeText(c.typed, fs, read), TInputCheck::Valid) << c.locale << ": '" << c.typed << "'";
    EXPECT_NEAR(read, c.value, 1e-9) << c.locale << ": '" << c.typed << "'";
  }
}

// The separator of a locale's times is what stands between its numbers, not a word before them ("kl. %H.%M").
TEST_F(DateTimeTextInLocales, TheTimeSeparatorIsTheOneBetweenTheNumbers) {
  const TFormatSettings fs = Locales->Settings("nb_NO");
  EXPECT_EQ(fs.TimeSeparator, '.');
  EXPECT_EQ(FormatDateTime("hh:nn", EncodeTime(10, 15, 0, 0), fs), "10.15");
  EXPECT_EQ(Locales->Settings("ce_RU").DateSeparator, '.');
  EXPECT_EQ(Locales->Settings("de_DE").TimeSeparator, ':');
}

}  // namespace
}  // namespace tidewell
