#pragma once

// A small stand-in for the Windows registry: keys holding string values, found by a root and a key path whose
// elements are separated by '\'. Key and value names are compared without regard to case.
//
// Storage: HKEY_CURRENT_USER lives under $XDG_CONFIG_HOME (default ~/.config), HKEY_LOCAL_MACHINE under the first
// folder of $XDG_CONFIG_DIRS (default /etc/xdg) and is read-only here. In a key path a leading "software" element
// is dropped and the next two elements (company and program) name folders; everything below them is kept in that
// folder's file "registry.json" (an object of key paths, each an object of value names and texts). So
// HKEY_CURRENT_USER\software\Morrow\Tidewell\Pos is key "Pos" in ~/.config/Morrow/Tidewell/registry.json.
// A value that is UTF-8 text is a JSON string, as it always was; any other value (a file name in another
// encoding, binary bytes) is an object {"hex": "<its bytes in upper-case hexadecimal>"}, so that every value
// reads back byte for byte (earlier versions of the program read such a value as absent). Key and value names
// must be UTF-8 text: a write under any other name is refused with the reason.
// Writes are read-modify-write under a lock of the folder and replace the file atomically (a crash leaves the old
// file or the new one); a damaged file is never overwritten. Files are read once and kept until they change on
// disk. The other roots have no storage: their keys do not exist and cannot be created.
//
// Batches: a save pass writes hundreds of values, and rewriting the whole file for each of them made closing the
// program take seconds. While a batch is open (RegistryBeginBatch ... RegistryEndBatch, nested as deep as the
// callers like) a write is checked at once, with the same refusals and reasons as a write on its own, and kept in
// memory; reads and RegistryKeyExists see it. When the outermost batch ends (or at RegistryCommitBatch) each file
// is written once, by the same locked read-modify-write: the file is read again under the lock and the batch's
// keys and values are set on what it holds then, so that values another process wrote meanwhile stay. A write
// made while a batch is open, from any thread, joins it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

enum class TRegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

// The root's Windows name ("HKEY_CURRENT_USER").
const char* RegistryRootName(TRegistryRoot root);

// Whether keys of this root can be created and written at all.
bool RegistryRootWritable(TRegistryRoot root);

// The file that holds the key's values (which need not exist yet); nothing for a root without storage or a key
// path that cannot be stored.
std::optional<std::filesystem::path> RegistryStoreFile(TRegistryRoot root, std::string_view keyPath);

// Whether the key exists (was created, or has a sub-key).
bool RegistryKeyExists(TRegistryRoot root, std::string_view keyPath);

// Creates the key and the keys above it. False with the reason in `error` when it cannot.
bool RegistryCreateKey(TRegistryRoot root, std::string_view keyPath, std::string& error);

// The string value `name` of the key; nothing when the key or the value does not exist.
std::optional<std::string> RegistryReadString(TRegistryRoot root, std::string_view keyPath, std::string_view name);

// Creates the key when needed and sets its string value `name`. False with the reason in `error` (naming the
// file and the system's reason) when it cannot; never raises.
bool RegistryWriteString(TRegistryRoot root, std::string_view keyPath, std::string_view name, std::string_view value,
                         std::string& error);

// Opens a batch (see above).
void RegistryBeginBatch();
// Ends a batch; ending the outermost one writes what the batch holds. The failures of that write, one text per
// file that could not be written (naming the file and the system's reason); the values of such a file are
// dropped, as a failed write on its own drops its value.
std::vector<std::string> RegistryEndBatch();
// Writes what the open batch holds now; the batch stays open. The failures as RegistryEndBatch gives them.
std::vector<std::string> RegistryCommitBatch();

}  // namespace tidewell
