#pragma once

// Names under which self-saving controls persist their values.

#include <string>
#include <string_view>

namespace tidewell {

// Applies a save-name rewrite rule "<pattern><replacement>" to an item name: every match of the regular
// expression (case-sensitive, empty matches not allowed) is replaced, "\1" to "\9" standing for its groups.
// An empty pattern means "(.*)". A rule that is not of that form, an empty replacement or a pattern the
// regular-expression engine refuses leave the name unchanged.
// Example: rule "<(.*[0-9])(.*)><\1.\2>" turns "Thruster1Speed" into "Thruster1.Speed".
std::string ApplySaveNameRule(std::string_view rule, std::string_view name);

// The control's name without its generic prefix: everything up to and including the first occurrence of genName
// is removed (case matters); when what remains is empty or starts with a character below '@' (digits, most
// punctuation) the whole name is kept. "EditMaxSavedMessages" with "Edit" gives "MaxSavedMessages", "Edit1" stays.
std::string StripGenName(std::string_view name, std::string_view genName);

// The default generic prefix of a class: its name without namespace and first letter, at most 30 characters.
std::string DefaultGenName(std::string_view className);

// The caption of a check box or combo box renamed from oldName to newName (prefixes compared without regard to
// case; classPrefix is the class name without its first letter):
// 1. old name and caption empty: the new name without the class prefix when it starts with it, else empty;
// 2. caption the tail of the old name (old = prefix + caption) and the new name starting with that prefix: the new
//    name without the prefix;
// 3. otherwise the caption without the class prefix when it starts with it, else the caption as it is.
std::string SyncCaptionWithName(std::string_view oldName, std::string_view newName, std::string_view caption,
                                std::string_view classPrefix);

}  // namespace tidewell
