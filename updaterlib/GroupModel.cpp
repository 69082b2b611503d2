/*
 * Reads the child groups of one parent with a single query at construction, then answers the table
 * adapter's calls from the rows kept in memory. The flavour picks one of two statements that
 * differ only in the view they consult. Changes made to the database later do not show in an
 * existing model.
 */
#include "updaterlib/GroupModel.h"

#include "ostrellib/sqlite/Command.h"

namespace updaterlib {
namespace {

using ostrellib::graphic::AbstractDataAdapter;

struct GroupColumnInfo {
  const char* name;
  int32_t type;
};

// Indexed by the Column enum, so the entries must keep its order: kChildrenCount is 3 and finds
// "children_count". A new column needs an entry here and a case in GetText or GetInteger.
constexpr GroupColumnInfo kGroupColumns[GroupModel::kColumnCount] = {
    {"group_id", AbstractDataAdapter::kColumnInteger},      {"group_name", AbstractDataAdapter::kColumnText},
    {"group_type", AbstractDataAdapter::kColumnInteger},    {"children_count", AbstractDataAdapter::kColumnInteger},
    {"required", AbstractDataAdapter::kColumnInteger},      {"description", AbstractDataAdapter::kColumnText},
};

// A group is shown when the view of its flavour lists it (the view holds
// every group with a package of that flavour in it or below it).
#define LMV_GROUPS_BELOW(view)                                                                     \
  "SELECT g.id AS id,"                                                                             \
  " CASE WHEN g.translation IS NULL OR g.translation = '' THEN g.name ELSE g.translation END"      \
  " AS name,"                                                                                      \
  " g.type AS type,"                                                                               \
  " (SELECT COUNT(*) FROM lmv_groups AS c WHERE c.parent = g.id AND c.id IN (SELECT id FROM " view \
  ")) AS children_count,"                                                                          \
  " g.description AS description, g.required AS required"                                          \
  " FROM lmv_groups AS g"                                                                          \
  " WHERE COALESCE(g.parent, -1) = :PARENT_ID AND g.id IN (SELECT id FROM " view ")"

// The view name goes into the text twice, to filter the groups and to filter the children counted
// for each. A group with five children of which the view lists two therefore reports a
// children_count of 2.
constexpr const char* kInstallGroupsSql = LMV_GROUPS_BELOW("lmv_group_contain_package_to_install");
constexpr const char* kUninstallGroupsSql = LMV_GROUPS_BELOW("lmv_group_contain_package_to_uninstall");

#undef LMV_GROUPS_BELOW

} // namespace

GroupModel::GroupModel(ostrellib::sqlite::Connection& connection, int32_t flavour, int32_t parentGroupId)
    : parentGroupId_(parentGroupId) {
  if (flavour != kInstall && flavour != kUninstall) {
    return;
  }
  ostrellib::sqlite::Command command(connection);
  if (!command.Create(flavour == kInstall ? kInstallGroupsSql : kUninstallGroupsSql)) {
    return;
  }
  // The query turns a null parent into -1, so binding kTopLevel finds the groups stored without a
  // parent.
  command.Bind(parentGroupId, ":PARENT_ID");
  while (command.GetRow()) {
    // The reference holds for this pass only, since the next emplace_back may move the rows.
    Row& row = rows_.emplace_back();
    row.id = command.GetInt("id");
    row.name = command.GetText("name");
    row.type = command.GetInt("type");
    row.children_count = command.GetInt("children_count");
    row.description = command.GetText("description");
    row.required = command.GetInt("required");
  }
  command.Finalize();
}

// The pointer refers to the string inside the row and must not be used after the model is gone. A
// row out of range or a column that is not text gives null.
const char* GroupModel::GetText(uint32_t row, uint32_t column) const {
  if (row >= rows_.size()) {
    return nullptr;
  }
  switch (column) {
    case kGroupName:
      return rows_[row].name.c_str();
    case kDescription:
      return rows_[row].description.c_str();
    default:
      return nullptr;
  }
}

// A row out of range or a text column gives -1, which a caller cannot tell from a stored -1.
int32_t GroupModel::GetInteger(uint32_t row, uint32_t column) const {
  if (row >= rows_.size()) {
    return -1;
  }
  const Row& r = rows_[row];
  switch (column) {
    case kGroupId:
      return r.id;
    case kGroupType:
      return r.type;
    case kChildrenCount:
      return r.children_count;
    case kRequired:
      return r.required;
    default:
      return -1;
  }
}

int32_t GroupModel::GetColumnType(uint32_t column) const {
  return column < kColumnCount ? kGroupColumns[column].type : kColumnInvalid;
}

const char* GroupModel::GetColumnName(uint32_t column) const {
  return column < kColumnCount ? kGroupColumns[column].name : nullptr;
}

} // namespace updaterlib
