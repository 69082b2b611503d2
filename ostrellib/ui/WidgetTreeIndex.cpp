/*
 * Builds a map from widget id to parent id by loading records from a named root downwards, and
 * finds the leaves by taking away the ids that occur as a parent.
 */
#include "ostrellib/ui/WidgetTreeIndex.h"

#include <set>
#include <utility>

#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetRecordReader.h"

namespace ostrellib::ui {

WidgetTreeIndex::WidgetTreeIndex(const char* name, uint32_t container, uint32_t variant, const char* rootName)
    : container_(container), variant_(variant), name_(name) {
  Collect(WidgetNameId(rootName), 0);
}

void WidgetTreeIndex::Collect(uint32_t id, uint32_t parentId) {
  // Depth first in child order, with a stack of its own: a record may name a
  // chain of any length.
  std::vector<std::pair<uint32_t, uint32_t>> pending = {{id, parentId}};
  WidgetBase widget;
  while (!pending.empty()) {
    const auto [next, parent] = pending.back();
    pending.pop_back();
    // Tested when popped, since an id can be pending twice; the first visit decides its parent. An
    // id that fails to load is not recorded.
    if (parents_.count(next) != 0 || !LoadWidgetFromResource(widget, container_, next, variant_)) continue;
    parents_[next] = parent;
    const std::vector<uint32_t> children = widget.WalkChildren();
    size_t count = 0;
    while (count < children.size() && children[count] != 0) ++count;
    // Pushed in reverse so the first child is popped first: children 5, 6 go on as 6, 5.
    for (size_t i = count; i-- > 0;) pending.emplace_back(children[i], next);
  }
}

std::vector<uint32_t>& WidgetTreeIndex::GetLeaves(std::vector<uint32_t>& out) const {
  std::set<uint32_t> parents;
  for (const auto& entry : parents_) parents.insert(entry.second);
  for (const auto& entry : parents_) {
    if (parents.count(entry.first) == 0) out.push_back(entry.first);
  }
  return out;
}

} // namespace ostrellib::ui
