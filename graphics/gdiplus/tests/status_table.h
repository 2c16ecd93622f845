#pragma once

// A table of operations on one wrapper: each row's returned status and what GetLastStatus reads right after it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/gdiplus/gdiplus_types.h"

namespace tidewell::gdiplus {

template <class Object>
struct StatusRow {
  const char* name;
  std::function<Status(Object&)> op;
  Status returned;
  Status recorded;
};

template <class Object>
void RunStatusTable(Object& object, const std::vector<StatusRow<Object>>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    object.GetLastStatus();
    EXPECT_EQ(row.op(object), row.returned);
    EXPECT_EQ(object.GetLastStatus(), row.recorded);
  }
}

}  // namespace tidewell::gdiplus
