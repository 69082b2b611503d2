// The widgets below a named root of one container: each widget id with the id
// of its parent, collected by loading the records (the favourites enumerate an
// icon set with it). Each widget is visited once, so child lists that form a
// cycle end.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ostrellib/core/Astring.h"

namespace ostrellib::ui {

class WidgetTreeIndex {
public:
  WidgetTreeIndex(const char* name, uint32_t container, uint32_t variant, const char* rootName);

  // Records id under parentId and everything below it that loads.
  void Collect(uint32_t id, uint32_t parentId);
  // Appends every id that is no widget's parent, in increasing order.
  std::vector<uint32_t>& GetLeaves(std::vector<uint32_t>& out) const;

  const std::map<uint32_t, uint32_t>& Parents() const { return parents_; }
  const Astring& Name() const { return name_; }

private:
  std::map<uint32_t, uint32_t> parents_;
  uint32_t container_;
  uint32_t variant_;
  Astring name_;
};

} // namespace ostrellib::ui
