#pragma once

// The abstract list of byte strings with an optional object per line, name/value access, delimited and
// line-broken text forms, and file and stream I/O. TXdStringList (string_list.h) and TXdNVStringList
// (nv_string_list.h) store the lines.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmldoc/strings/xd_base.h"

namespace tidewell {

class TXdStream;
class TXdStrings;

// Walks the lines of a list: MoveNext advances (true while a line is there), Current is that line.
class TXdStringsEnumerator {
 public:
  explicit TXdStringsEnumerator(const TXdStrings& strings) : FStrings(strings) {}
  bool MoveNext();
  std::string Current() const;

 private:
  const TXdStrings& FStrings;
  int FIndex = -1;
};

class TXdStrings : public TXdObject, public TFrameworkPersistent {
 public:
  TXdStrings() = default;
  TXdStrings(const TXdStrings&) = delete;
  TXdStrings& operator=(const TXdStrings&) = delete;
  ~TXdStrings() override = default;

  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char value) { FDelimiter = value; }
  const std::string& LineBreak() const { return FLineBreak; }
  void SetLineBreak(std::string_view value) { FLineBreak = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char value) { FNameValueSeparator = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
  // Saving to a file goes through a temporary file that replaces the target only once it is complete.
  bool ProtectedSave() const { return FProtectedSave; }
  void SetProtectedSave(bool value) { FProtectedSave = value; }

  int Count() const { return GetCount(); }
  int Capacity() const { return GetCapacity(); }

  // Every line followed by LineBreak (the last one included).
  std::string Text() const { return ComposeText(); }
  // Replaces the lines; with LineBreak CR LF any of CR LF, LF or CR ends a line.
  void SetText(std::string_view text) { ParseText(text); }
  // Text from a zero-terminated buffer (null gives no lines).
  virtual void SetText(const char* buffer);
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view value);
  // DelimitedText with "," and '"' in force for the call.
  std::string CommaText() const;
  void SetCommaText(std::string_view value);

  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, std::string_view s) { Put(index, s); }
  TXdObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TXdObject* obj) { PutObject(index, obj); }
  std::string Names(int index) const { return GetName(index); }
  std::string StrictNames(int index) const { return GetStrictName(index); }
  std::string Values(std::string_view name) const { return GetValue(name); }
  void SetValues(std::string_view name, std::string_view value) { SetValue(name, value); }
  std::string ValueFromIndex(int index) const { return GetValueFromIndex(index); }
  std::string PersistentValues(std::string_view name) const { return GetValue(name); }
  void SetPersistentValues(std::string_view name, std::string_view value) { SetPersistentValue(name, value); }
  std::string PersistentValueFromIndex(int index) const { return GetValueFromIndex(index); }

  // The text before the line's first separator (the whole line without one) / empty without one.
  virtual std::string GetName(int index) const;
  virtual std::string GetStrictName(int index) const;
  virtual std::string GetValue(std::string_view name) const;
  // A non-empty value replaces the named line or appends one; an empty value deletes the line.
  virtual void SetValue(std::string_view name, std::string_view value);
  virtual std::string GetValueFromIndex(int index) const;
  virtual void SetValueFromIndex(int index, std::string_view value);
  // As SetValue / SetValueFromIndex, but an empty value is stored, never deleted.
  virtual void SetPersistentValue(std::string_view name, std::string_view value);
  virtual void SetPersistentValueFromIndex(int index, std::string_view value);

  virtual std::string Get(int index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TXdObject* GetObject(int /*index*/) const { return nullptr; }
  virtual std::string ComposeText() const;
  virtual void Put(int /*index*/, std::string_view /*s*/) {}
  virtual void PutObject(int /*index*/, TXdObject* /*obj*/) {}
  virtual void SetCapacity(int /*newCapacity*/) {}
  virtual void ParseText(std::string_view text);
  virtual void UpdateStateChanged(bool /*updating*/) {}
  // Byte comparison with a-z folded.
  virtual int CompareItems(std::string_view a, std::string_view b) const;

  virtual int Add(std::string_view s);
  int Append(std::string_view s) { return Add(s); }
  virtual int AddObject(std::string_view s, TXdObject* obj);
  virtual int AddNameValue(std::string_view name, std::string_view value);
  virtual int AddNameValueObject(std::string_view name, std::string_view value, TXdObject* obj);
  // The lines of a list are added inside one update bracket; those of arrays one by one, each notified.
  virtual void AddStrings(const TXdStrings& strings);
  void AddStrings(const std::vector<std::string>& strings);
  void AddStrings(const std::vector<std::string>& strings, const std::vector<TXdObject*>& objects);
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Exchange(int index1, int index2);
  // A zero-terminated copy of Text, released by the caller (through the unique_ptr).
  virtual std::unique_ptr<char[]> GetText() const;
  virtual int IndexOf(std::string_view s) const;
  virtual int IndexOfName(std::string_view name) const;
  virtual int IndexOfObject(const TXdObject* obj) const;
  virtual void Insert(int index, std::string_view s) = 0;
  virtual void InsertObject(int index, std::string_view s, TXdObject* obj);
  virtual void InsertNameValue(int index, std::string_view name, std::string_view value);
  virtual void InsertNameValueObject(int index, std::string_view name, std::string_view value, TXdObject* obj);
  virtual void LoadFromFile(const std::string& fileName);
  // A file named in UTF-16 (its name on disk is the UTF-8 form).
  virtual void LoadFromFile(const std::u16string& fileName);
  virtual void LoadFromStream(TXdStream& stream);
  virtual void Move(int curIndex, int newIndex);
  virtual void SaveToFile(const std::string& fileName) const;
  virtual void SaveToFile(const std::u16string& fileName) const;
  virtual void SaveToStream(TXdStream& stream) const;

  // From a byte-string list or the framework's wide-string list: clears, takes the separators, quote,
  // delimiter, line break and strictness of `source`, then its lines and objects (wide lines in the default
  // 8-bit code page). Any other source fails with EAssignError. A source that cannot be taken whole (an object
  // that is not one of this library's) fails before anything changes.
  void Assign(const TFrameworkPersistent& source) override;
  // Into the framework's wide-string list: clears it, sets the five text settings and adds every line, read in
  // the default 8-bit code page, with its object.
  void AssignTo(TFrameworkPersistent& dest) const override;

  void BeginUpdate();
  void EndUpdate();
  // Same count and every line equal byte for byte.
  bool Equals(const TXdStrings& strings) const;
  std::vector<std::string> ToStringArray() const;
  std::vector<TXdObject*> ToObjectArray() const;
  TXdStringsEnumerator GetEnumerator() const { return TXdStringsEnumerator(*this); }

 protected:
  int UpdateCount() const { return FUpdateCount; }
  // The lines of a wide-string list in the default 8-bit code page, and its objects; fails with EAssignError
  // when one of the objects is not one of this library's.
  std::vector<std::string> TakeWideLines(const TWideStringList& source, std::vector<TXdObject*>& objects) const;
  // Updates the lines inside BeginUpdate/EndUpdate, also when the body throws.
  template <typename F>
  void InUpdate(F&& body) {
    BeginUpdate();
    try {
      body();
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }

 private:
  std::string ComposeDelimited(char delimiter, char quoteChar) const;
  void ParseDelimited(std::string_view value, char delimiter, char quoteChar);

  char FDelimiter = ',';
  std::string FLineBreak = "\r\n";
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  int FUpdateCount = 0;
  bool FProtectedSave = false;
};

}  // namespace tidewell
