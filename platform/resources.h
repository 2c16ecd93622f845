#pragma once

// Named byte blobs carried inside the program (archives, templates, help), registered at start-up.
//
// A build adds files with tw_embed_resources() (cmake/TwResources.cmake), which generates a registration
// function; start-up calls that function, and code anywhere finds the bytes by name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tidewell {

// Makes bytes findable under a name (names compare without regard to ASCII case). The bytes are not copied:
// they must live as long as the process (compiled-in data does). A second registration of a name replaces
// the first.
void RegisterResource(std::string_view name, std::span<const uint8_t> bytes);

// The bytes registered under the name; none when nothing is.
std::optional<std::span<const uint8_t>> FindResource(std::string_view name);

}  // namespace tidewell
