#include "updaterlib/GroupClosure.h"

#include <algorithm>

namespace updaterlib {

void GroupClosure::AddLink(int32_t id, int32_t parent) {
  children_[parent].push_back(id);
}

bool GroupClosure::Below(int32_t id, std::vector<int32_t>& out) const {
  out.clear();
  out.push_back(id);
  // Every group has one parent, so a walk down the links meets a group a
  // second time only by coming back to the start: then the start lies on a
  // cycle. No visited set is needed.
  std::vector<int32_t> pending{id};
  while (!pending.empty()) {
    const int32_t group = pending.back();
    pending.pop_back();
    const auto found = children_.find(group);
    if (found == children_.end()) continue;
    for (const int32_t child : found->second) {
      if (child == id) return false;
      out.push_back(child);
      pending.push_back(child);
    }
  }
  std::sort(out.begin(), out.end());
  return true;
}

} // namespace updaterlib
