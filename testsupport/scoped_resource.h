#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/resources.h"

namespace tidewell::test {

// Registers bytes under a resource name (and type) for the life of the object, then puts back what the name
// found before: the earlier bytes, or nothing. The bytes must outlive the object.
class ScopedResource {
 public:
  ScopedResource(std::string_view name, std::span<const uint8_t> bytes) : ScopedResource(name, {}, bytes) {}
  ScopedResource(std::string_view name, std::string_view type, std::span<const uint8_t> bytes)
      : name_(name), type_(type), old_(FindResource(name, type)) {
    RegisterResource(name_, type_, bytes);
  }
  ~ScopedResource() {
    if (old_)
      RegisterResource(name_, type_, *old_);
    else
      UnregisterResource(name_, type_);
  }
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;

 private:
  std::string name_, type_;
  std::optional<std::span<const uint8_t>> old_;
};

}  // namespace tidewell::test
