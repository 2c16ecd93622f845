#pragma once

// Named byte blobs carried inside the program (archives, templates, help, documents and pictures of the HTML
// viewer), registered at start-up. One registry serves every folder; no Qt resource files.
//
// A build adds files with tw_embed_resources() (cmake/TwResources.cmake), which generates a registration
// function; start-up calls that function, and code anywhere finds the bytes by name (and, for resources
// that have one, by type, such as "HTML" or "PNG").

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tidewell {

// Makes bytes findable under a name (names and types compare without regard to ASCII case). The bytes are
// not copied: they must live as long as the process (compiled-in data does). A second registration of a
// name replaces the first.
void RegisterResource(std::string_view name, std::span<const uint8_t> bytes);
// The same under a name and a type; a typed resource is found only with its type.
void RegisterResource(std::string_view name, std::string_view type, std::span<const uint8_t> bytes);

// The bytes registered under the name (and type); none when nothing is. An empty type finds the untyped
// resources only.
std::optional<std::span<const uint8_t>> FindResource(std::string_view name);
std::optional<std::span<const uint8_t>> FindResource(std::string_view name, std::string_view type);

// Takes a registration back: the name (and type) finds nothing afterwards. For tests, which register bytes of
// their own and leave the registry of the process as they found it.
void UnregisterResource(std::string_view name, std::string_view type = {});

}  // namespace tidewell
