#pragma once

// Macro variables and their expansion: the settings store's read orders ("U" -> "uimI" -> a list of registry
// keys and ini files) are expanded through them.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

class TkBaseMacroVar {
 public:
  explicit TkBaseMacroVar(std::string name) : FName(std::move(name)) {}
  virtual ~TkBaseMacroVar() = default;
  const std::string& GetName() const { return FName; }
  virtual void SetName(const std::string& name) { FName = name; }
  virtual std::string GetValue() const { return {}; }
  virtual void SetValue(const std::string&) {}

 protected:
  std::string FName;
};

class TkStringMacroVar : public TkBaseMacroVar {
 public:
  TkStringMacroVar(std::string name, std::string value) : TkBaseMacroVar(std::move(name)), FValue(std::move(value)) {}
  std::string GetValue() const override { return FValue; }
  void SetValue(const std::string& value) override { FValue = value; }

 private:
  std::string FValue;
};

class TkMacroVarList;
// Fired when a variable is added or changes its value (index of the variable, -1 when it was deleted).
using TkMacroValueChange = std::function<void(TkMacroVarList& list, int index)>;

// The variables, in the order in which they were first added; names are compared exactly (case matters).
class TkMacroVarList {
 public:
  // Expansion stops after this many rounds of re-expansion, this many expanded pieces, or a piece of this
  // length: a variable whose value holds its own name never settles.
  static constexpr int kMaxRounds = 32;
  static constexpr int kMaxPieces = 20000;
  static constexpr size_t kMaxPieceLength = 100000;

  // The value of a name that is not in the list; empty unless set.
  std::string FDef;
  // Only variables whose names are longer than this take part in the substitution inside long pieces.
  int FShortVarLenLimit = 1;
  // Pieces shorter than this are expanded letter by letter.
  int FShortChangeLimit = 6;
  // The separator characters between pieces; the first is also put between joined results.
  std::string FSeparator = ";";
  TkMacroValueChange FOnMacroChange;

  int Count() const { return static_cast<int>(FVars.size()); }
  int IndexOf(std::string_view name) const;

  // Replaces (and frees) a variable of the same name, or appends; fires when the value differs from the previous
  // value (from FDef for a new name).
  void Add(std::unique_ptr<TkBaseMacroVar> var);
  // Appends a new string variable and fires, or sets the existing one's value and fires only when it differs.
  void Add(const std::string& name, const std::string& value);
  void SetValue(const std::string& name, const std::string& value) { Add(name, value); }
  std::string GetValue(std::string_view name) const;
  std::string GetValueI(int index) const;
  void SetValueI(int index, const std::string& value);
  std::string GetName(int index) const;
  void SetName(int index, const std::string& name);
  void Delete(std::string_view name);

  // Expands a text: it is cut into pieces at the separators; a piece shorter than FShortChangeLimit has each
  // character replaced by the variable of that one-letter name, a longer one has every variable name longer than
  // FShortVarLenLimit replaced (first variable in list order at each position); a changed piece is expanded again
  // and its pieces appended, an unchanged one is appended with the first separator between results.
  // A piece that does not settle within the limits above is left out, and ChangeCutOff() tells so.
  std::string Change(std::string_view text);
  void Change(std::vector<std::string>& lines);
  // Change, then ExpandEnvironmentMacros.
  std::string ChangeAll(std::string_view text);
  // Whether the last Change left out a piece that did not settle.
  bool ChangeCutOff() const { return FCutOff; }

  // Every key=value line of the ini file's section becomes Add(name, value); a leading double quote or apostrophe
  // of the name is dropped.
  void ReadMacros(const std::filesystem::path& ininame, std::string_view section);

 private:
  void Fire(int index);
  std::string ExpandPiece(const std::string& piece) const;
  void ChangeInto(std::string_view text, std::string& result, int round, int& budget);

  std::vector<std::unique_ptr<TkBaseMacroVar>> FVars;
  bool FCutOff = false;
};

}  // namespace tidewell
