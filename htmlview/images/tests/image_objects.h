#pragma once

// The pictures of a document's tree, in document order: those of its text sections and of the blocks inside it.

#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"
#include "htmlview/images/image_obj.h"

namespace tidewell::htmlview::test {

inline void CollectImageObjects(const TCellBasic& cell, std::vector<TImageObj*>& out) {
  for (TSectionBase* s : cell) {
    if (auto* b = dynamic_cast<TBlock*>(s); b && b->MyCell) CollectImageObjects(*b->MyCell, out);
    if (auto* t = dynamic_cast<TSection*>(s))
      for (const auto& o : t->Images)
        if (auto* i = dynamic_cast<TImageObj*>(o.get())) out.push_back(i);
  }
}

}  // namespace tidewell::htmlview::test
