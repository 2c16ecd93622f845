#pragma once

// What a sentence message asks of its sentence definition, and how it finds one.
//
// The definitions live in the sentence table (definitions/nmea0183_definitions.h), a layer above the
// messages; the table installs its lookup here when it is built, so a message finds its definition without
// this layer depending on that one.

#include <string>
#include <string_view>

#include "foundation/number_text.h"

namespace tidewell {

class TParsedLines;

class INMEA0183MsgHeader {
 public:
  virtual ~INMEA0183MsgHeader() = default;

  // The three-letter formatter ("GGA").
  virtual const std::string& GetMsgFormatter() const = 0;
  virtual const std::string& GetDescription() const = 0;
  // The number of defined fields (the sentence is not looked at).
  virtual int GetFieldCount(std::string_view AMsg) const = 0;
  // The comma position of the field at list position FieldIndex; -1 past the list.
  virtual int GetFieldIndex(int FieldIndex) const = 0;
  // "description: text" (codes "description: (code) text"); empty past the list.
  virtual std::string GetFieldParsedData(std::string_view AMsg, int FieldIndex, std::string_view NewLine) const = 0;
  // The same appended to Out: the text views write every field into one buffer.
  virtual void AppendFieldParsedData(std::string_view AMsg, int FieldIndex, std::string& Out,
                                     std::string_view NewLine) const {
    Out += GetFieldParsedData(AMsg, FieldIndex, NewLine);
  }
  // The field's whole first line in the parsed views: the caption of its comma position (AppendFieldCaption)
  // and the text of AppendFieldParsedData, without the line end.
  virtual void AppendFieldLine(std::string_view AMsg, int FieldIndex, std::string& Out, std::string_view NewLine) const;
  // The lines of every field appended to Out: AppendFieldLine and a line end each. A field that cannot be
  // read raises, with the lines of the fields before it complete.
  virtual void AppendFieldLines(std::string_view AMsg, TParsedLines& Out, std::string_view NewLine) const;
  // "<td>description</td><td>&nbsp;=&nbsp;</td>" and the field's cells; empty past the list.
  virtual std::string GetFieldParsedAsHtml(std::string_view AMsg, int FieldIndex) const = 0;
  // The field as a plain number written with Fmt; empty when it is not a number or past the list.
  virtual std::string GetAsValueStr(std::string_view AMsg, int FieldIndex, const TFormatSettings& Fmt) const = 0;
  // The raw texts of the identity fields joined by ";"; empty without identity fields.
  virtual std::string GetIdentifierStr(std::string_view AMsg) const = 0;
};

// Finds the definition of a formatter; nullptr when there is none.
using TNMEA0183HeaderFinder = const INMEA0183MsgHeader* (*)(std::string_view AMsg);

// Installed once while the program starts (by the sentence table); nullptr removes it. The lookup's answers
// must not change while it is installed (the table is complete when it installs its lookup).
void SetNMEA0183HeaderFinder(TNMEA0183HeaderFinder Finder);
// The definition of a formatter through the installed lookup; nullptr without lookup or definition. Each
// thread remembers the answers for the formatters it met last, until another lookup is installed.
const INMEA0183MsgHeader* LookupNMEA0183Header(std::string_view AMsg);

}  // namespace tidewell
