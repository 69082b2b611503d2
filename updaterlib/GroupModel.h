// The child groups of one group as a table for the package grid: those that
// hold, directly or below, a package to install (flavour 0) or to remove
// (flavour 1). Filled once by its constructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/graphic/interfaces/AbstractDataAdapter.h"

namespace ostrellib::sqlite {
class Connection;
}

namespace updaterlib {

class GroupModel : public ostrellib::graphic::AbstractDataAdapter {
public:
  enum Flavour : int32_t { kInstall = 0, kUninstall = 1 };
  enum Column : uint32_t { kGroupId, kGroupName, kGroupType, kChildrenCount, kRequired, kDescription, kColumnCount };
  static constexpr int32_t kTopLevel = -1;

  struct Row {
    int32_t id = 0;
    std::string name;
    int32_t type = 0;
    int32_t children_count = 0;
    int32_t required = 0;
    std::string description;
  };

  // An empty model.
  GroupModel() = default;
  // The groups below the parent (-1: the top level); any other flavour than
  // 0 and 1 stays empty.
  GroupModel(ostrellib::sqlite::Connection& connection, int32_t flavour, int32_t parentGroupId);

  uint32_t GetRowCount() const override { return static_cast<uint32_t>(rows_.size()); }
  uint32_t GetColumnCount() const override { return kColumnCount; }
  const char* GetText(uint32_t row, uint32_t column) const override;
  int32_t GetInteger(uint32_t row, uint32_t column) const override;
  int32_t GetColumnType(uint32_t column) const override;
  const char* GetColumnName(uint32_t column) const override;

  int32_t ParentGroupId() const { return parentGroupId_; }
  const std::vector<Row>& Rows() const { return rows_; }

private:
  int32_t parentGroupId_ = kTopLevel;
  std::vector<Row> rows_;
};

} // namespace updaterlib
