/*
 * Keeps a list of named values and expands texts through them until nothing changes. Change hands
 * the text to ChangeInto, which cuts it into pieces, has ExpandPiece substitute each one and calls
 * itself on whatever changed, while settled pieces collect in one result string. The round, piece
 * and length limits bound this recursion, and FCutOff records whether they dropped something. The
 * editing methods alter the list first and call Fire afterwards, so a handler sees the new state.
 */
#include "foundation/macro_vars.h"

#include "foundation/text_helpers.h"
#include "platform/ini_file.h"

namespace tidewell {

int TkMacroVarList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FVars.size(); ++i)
    if (FVars[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

void TkMacroVarList::Fire(int index) {
  // The test is needed because calling an empty std::function throws.
  if (FOnMacroChange) FOnMacroChange(*this, index);
}

void TkMacroVarList::Add(std::unique_ptr<TkBaseMacroVar> var) {
  if (!var) return;
  int i = IndexOf(var->GetName());
  // The old value is copied before the assignment below frees its variable. A new variable whose
  // value equals FDef does not fire here, while the string overload fires for every new name.
  std::string previous = i >= 0 ? FVars[static_cast<size_t>(i)]->GetValue() : FDef;
  const bool differs = var->GetValue() != previous;
  if (i >= 0) {
    FVars[static_cast<size_t>(i)] = std::move(var);
  } else {
    FVars.push_back(std::move(var));
    i = Count() - 1;
  }
  if (differs) Fire(i);
}

void TkMacroVarList::Add(const std::string& name, const std::string& value) {
  int i = IndexOf(name);
  if (i < 0) {
    FVars.push_back(std::make_unique<TkStringMacroVar>(name, value));
    Fire(Count() - 1);
    return;
  }
  TkBaseMacroVar& var = *FVars[static_cast<size_t>(i)];
  if (var.GetValue() == value) return;
  var.SetValue(value);
  Fire(i);
}

std::string TkMacroVarList::GetValue(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? FDef : FVars[static_cast<size_t>(i)]->GetValue();
}

std::string TkMacroVarList::GetValueI(int index) const {
  if (index < 0 || index >= Count()) return FDef;
  return FVars[static_cast<size_t>(index)]->GetValue();
}

void TkMacroVarList::SetValueI(int index, const std::string& value) {
  if (index < 0 || index >= Count()) return;
  TkBaseMacroVar& var = *FVars[static_cast<size_t>(index)];
  if (var.GetValue() == value) return;
  var.SetValue(value);
  Fire(index);
}

std::string TkMacroVarList::GetName(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FVars[static_cast<size_t>(index)]->GetName();
}

void TkMacroVarList::SetName(int index, const std::string& name) {
  if (index < 0 || index >= Count()) return;
  TkBaseMacroVar& var = *FVars[static_cast<size_t>(index)];
  if (var.GetName() == name) return;
  var.SetName(name);
  Fire(index);  // expansions that named it change
}

void TkMacroVarList::Delete(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) return;
  FVars.erase(FVars.begin() + i);
  Fire(-1);
}

std::string TkMacroVarList::ExpandPiece(const std::string& piece) const {
  std::string out;
  // With the limit at 6, "uimI" is looked up as u, i, m and I, and letters without a variable stay
  // as they are.
  if (static_cast<int>(piece.size()) < FShortChangeLimit) {
    for (char c : piece) {
      int i = IndexOf(std::string_view(&c, 1));
      if (i >= 0)
        out += FVars[static_cast<size_t>(i)]->GetValue();
      else
        out += c;
    }
    return out;
  }
  size_t pos = 0;
  while (pos < piece.size()) {
    const TkBaseMacroVar* hit = nullptr;
    for (const auto& var : FVars) {
      const std::string& name = var->GetName();
      // List order decides, not length: with "ab" listed before "abc", the text "abc" uses "ab"
      // and keeps the "c". Names must not be empty here, since pos would not advance; a limit of 0
      // or more ensures that.
      if (static_cast<int>(name.size()) > FShortVarLenLimit && piece.compare(pos, name.size(), name) == 0) {
        hit = var.get();
        break;
      }
    }
    if (hit) {
      out += hit->GetValue();
      pos += hit->GetName().size();
    } else {
      out += piece[pos++];
    }
  }
  return out;
}

void TkMacroVarList::ChangeInto(std::string_view text, std::string& result, int round, int& budget) {
  std::string rest(text);
  while (!rest.empty()) {
    std::string piece;
    CutAtDelimiter(rest, FSeparator, piece);
    if (piece.empty()) continue;
    // The budget is shared by reference across the whole recursion, so it counts pieces for one
    // Change call, not for each level. Results already appended stay.
    if (--budget < 0) {
      FCutOff = true;
      return;
    }
    std::string changed = ExpandPiece(piece);
    if (changed != piece) {
      // Only this piece is dropped and the loop goes on. With A = "A;B" and no variable B, "A"
      // grows by one B in each round until round 32 drops the last A, leaving 32 times B.
      if (round >= kMaxRounds || changed.size() > kMaxPieceLength) {
        FCutOff = true;
        continue;
      }
      ChangeInto(changed, result, round + 1, budget);
    } else {
      // Empty pieces never get here, so "x;;y" comes out as "x;y".
      if (!result.empty() && !FSeparator.empty()) result += FSeparator[0];
      result += piece;
    }
  }
}

std::string TkMacroVarList::Change(std::string_view text) {
  FCutOff = false;
  std::string result;
  int budget = kMaxPieces;
  ChangeInto(text, result, 0, budget);
  return result;
}

void TkMacroVarList::Change(std::vector<std::string>& lines) {
  bool cutOff = false;
  for (std::string& line : lines) {
    line = Change(line);
    // Each call above resets FCutOff, so the flag is gathered over all lines and stored at the
    // end.
    cutOff = cutOff || FCutOff;
  }
  FCutOff = cutOff;
}

std::string TkMacroVarList::ChangeAll(std::string_view text) {
  // In this order a variable's value may bring in environment macros, but text coming from the
  // environment is not expanded through the list again.
  return ExpandEnvironmentMacros(Change(text));
}

void TkMacroVarList::ReadMacros(const std::filesystem::path& ininame, std::string_view section) {
  for (const std::string& key : IniReadKeys(ininame, section)) {
    // The value is read under the key as written; the quote is stripped only afterwards, for the
    // variable's name.
    std::string value = IniReadString(ininame, section, key).value_or("");
    std::string name = key;
    if (!name.empty() && (name[0] == '"' || name[0] == '\'')) name.erase(0, 1);
    Add(name, value);
  }
}

}  // namespace tidewell
