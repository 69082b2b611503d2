// The containment closure of the group tree, worked out in memory from the
// groups' parent links: for a group, the group itself and every group below
// it at any depth. The links are read once, so that the merge never asks
// the database for a group's children row by row.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace updaterlib {

class GroupClosure {
public:
  // One group and its parent's id; a parent that is no group links nothing.
  void AddLink(int32_t id, int32_t parent);

  // The group and every group below it, in ascending order. False when the
  // group lies on a cycle of parent links: such a group has no closure.
  bool Below(int32_t id, std::vector<int32_t>& out) const;

private:
  std::unordered_map<int32_t, std::vector<int32_t>> children_;
};

} // namespace updaterlib
