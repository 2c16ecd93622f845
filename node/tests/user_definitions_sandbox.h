#pragma once

// The user definitions of a test, put back when the test ends. The file the program loads
// (SetUserDefinitionsFile) and the name of its log, fixed at the first line a run logs, are the process's; the
// manufacturer names a load adds go to a copy of the compiled-in table that stands in for it while the sandbox
// lives (a table never gives a row back); and what a load added to the PGN database and the enumerations is
// unloaded. Make it before the program (or the loader) starts and let it end after the program has gone.

#include <cstdint>
#include <string>

#include "definitions/n2k_enum_tables.h"
#include "definitions/user_definitions.h"
#include "node/io_wiring.h"

namespace tidewell::test {

class UserDefinitionsSandbox {
 public:
  UserDefinitionsSandbox() : file_(UserDefinitionsFile()), compiled_(ManufacturerCodes) {
    if (compiled_) {
      for (const uint64_t key : compiled_->SortedKeys()) codes_.Add(key, compiled_->Description(key));
      ManufacturerCodes = &codes_;
    }
    ResetUserDefinitionsLog();
  }
  ~UserDefinitionsSandbox() {
    UnloadUserDefinitions();
    if (compiled_) ManufacturerCodes = compiled_;
    SetUserDefinitionsFile(file_);
    ResetUserDefinitionsLog();
  }
  UserDefinitionsSandbox(const UserDefinitionsSandbox&) = delete;
  UserDefinitionsSandbox& operator=(const UserDefinitionsSandbox&) = delete;

 private:
  std::string file_;
  TN2kEnumDescriptions* compiled_;
  TN2kEnumDescriptions codes_;
};

}  // namespace tidewell::test
