#include "engine/core/parent_walk.h"

#include "engine/core/engine_state.h"

namespace kr {

void log_cut_walk(std::u16string_view where, walk_end end, std::u16string_view name) {
  if (end == walk_end::cycle)
    log_msg(u"%s: the parents of \"%s\" lead back to themselves; the chain ends there", where, name);
  else if (end == walk_end::too_deep)
    log_msg(u"%s: the parents of \"%s\" go deeper than %u levels; the chain ends there", where, name, kMaxFolderDepth);
}

}  // namespace kr
