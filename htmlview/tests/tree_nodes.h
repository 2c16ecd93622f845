#pragma once

// The nodes of a document tree of one kind, depth first in document order: the blocks' cells and, when asked,
// the cells of tables.

#include <functional>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/table.h"

namespace tidewell::htmlview::test {

template <class T>
std::vector<T*> AllNodes(const TCellBasic& root, bool intoTables = false) {
  std::vector<T*> out;
  std::function<void(const TCellBasic&)> walk = [&](const TCellBasic& cell) {
    for (TSectionBase* s : cell) {
      if (auto* t = dynamic_cast<T*>(s)) out.push_back(t);
      if (auto* b = dynamic_cast<TBlock*>(s)) walk(*b->MyCell);
      if (auto* tb = dynamic_cast<TTableBlock*>(s); tb && intoTables)
        for (const auto& row : tb->Table->Rows)
          for (const auto& c : row->Items)
            if (c && c->Cell()) walk(*c->Cell());
    }
  };
  walk(root);
  return out;
}

}  // namespace tidewell::htmlview::test
