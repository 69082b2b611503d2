/*
 * Loads one group's packages from the database into memory and serves them cell by cell. The
 * constructor picks one of two SQL statements, binds its parameters and copies each result row
 * into rows_. The getters then work on that copy alone, addressed by row index and Column number,
 * and never go back to the connection. A position out of range yields nullptr, -1 or
 * kColumnInvalid, so a model whose query could not be created reads as a table without rows.
 */
#include "updaterlib/PackageModel.h"

#include <algorithm>
#include <limits>

#include "ostrellib/sqlite/Command.h"
#include "updaterlib/Package.h"

namespace updaterlib {
namespace {

using ostrellib::graphic::AbstractDataAdapter;

struct ColumnInfo {
  const char* name;
  int32_t type;
};

// Indexed directly by Column, so the entries must stand in the order of that enum: kSize is 2 and
// finds {"size", integer}. An entry too many fails to compile, but a forgotten one leaves a null
// name at the end.
constexpr ColumnInfo kColumns[PackageModel::kColumnCount] = {
    {"id", AbstractDataAdapter::kColumnInteger},          {"name", AbstractDataAdapter::kColumnText},
    {"size", AbstractDataAdapter::kColumnInteger},        {"mandatory", AbstractDataAdapter::kColumnInteger},
    {"outdated", AbstractDataAdapter::kColumnInteger},    {"description", AbstractDataAdapter::kColumnText},
    {"version", AbstractDataAdapter::kColumnText},        {"status", AbstractDataAdapter::kColumnInteger},
    {"operation", AbstractDataAdapter::kColumnInteger},   {"type", AbstractDataAdapter::kColumnInteger},
    {"old_id", AbstractDataAdapter::kColumnInteger},      {"old_version", AbstractDataAdapter::kColumnText},
    {"old_size", AbstractDataAdapter::kColumnInteger},    {"country_code", AbstractDataAdapter::kColumnText},
    {"map_format", AbstractDataAdapter::kColumnInteger},  {"recommended", AbstractDataAdapter::kColumnInteger},
};

// The columns both lists share; the display name is the translation, or the
// name when there is none.
#define LMV_PACKAGE_COLUMNS                                                                        \
  "SELECT p.id AS id,"                                                                             \
  " CASE WHEN p.translation IS NULL OR p.translation = '' THEN p.name ELSE p.translation END"      \
  " AS name,"                                                                                      \
  " p.description AS description, p.version AS version, p.mandatory AS mandatory,"                 \
  " p.outdated AS outdated, p.type AS type, p.status AS status, p.operation AS operation,"         \
  " p.size AS size, p.country_code AS country_code, p.map_format AS map_format,"                   \
  " p.recommended AS recommended,"

// The p. prefix sorts by the stored translation, not by the display name computed in the select
// list. SQLite puts NULL first, so packages with a NULL translation lead the list, ordered by
// name.
#define LMV_PACKAGE_ORDER " ORDER BY p.translation COLLATE WCSCOLL, p.name"

// The <= relies on the numeric order of the status constants: every status up to kStatusPreparing
// is listed. The join to o is a LEFT JOIN so that a package with no installed namesake still
// appears, with NULL in its three old_ columns; a plain join would drop it.
constexpr const char* kInstallListSql =
    LMV_PACKAGE_COLUMNS
    " o.version AS old_version, o.size AS old_size, o.id AS old_id"
    " FROM lmv_packages AS p"
    " JOIN lmv_grouped_packages AS gp ON gp.pkgid = p.id AND gp.gid = :groupId"
    " LEFT JOIN lmv_packages AS o ON o.name = p.name AND o.status = :installedStatus"
    " WHERE p.status <= :preparingStatus AND p.outdated = 0"
    LMV_PACKAGE_ORDER;

// The old_ columns are constants here, so that the constructor can read both lists with the same
// code. The group condition sits in the join, where the OR of the WHERE clause cannot widen it to
// other groups.
constexpr const char* kUninstallListSql =
    LMV_PACKAGE_COLUMNS
    " NULL AS old_version, NULL AS old_size, -1 AS old_id"
    " FROM lmv_packages AS p"
    " JOIN lmv_grouped_packages AS gp ON gp.pkgid = p.id AND gp.gid = :groupId"
    " WHERE p.status = :installedStatus OR p.status = :preparedStatus"
    LMV_PACKAGE_ORDER;

#undef LMV_PACKAGE_COLUMNS
#undef LMV_PACKAGE_ORDER

} // namespace

PackageModel::PackageModel(ostrellib::sqlite::Connection& connection, int32_t flavour, int32_t groupId) {
  if (flavour != kInstall && flavour != kUninstall) {
    return;
  }
  ostrellib::sqlite::Command command(connection);
  // A failed Create leaves rows_ empty; the caller gets no other sign of it than a row count of 0.
  if (!command.Create(flavour == kInstall ? kInstallListSql : kUninstallListSql)) {
    return;
  }
  command.Bind(groupId, ":groupId");
  command.Bind(int32_t{kStatusInstalled}, ":installedStatus");
  // Each statement names only one of these two parameters, so the binding has to follow the same
  // flavour test as the choice of SQL.
  if (flavour == kInstall) {
    command.Bind(int32_t{kStatusPreparing}, ":preparingStatus");
  } else {
    command.Bind(int32_t{kStatusPrepared}, ":preparedStatus");
  }
  while (command.GetRow()) {
    // The reference is used only within this pass; the next emplace_back may move the rows.
    Row& row = rows_.emplace_back();
    row.id = command.GetInt("id");
    row.name = command.GetText("name");
    row.description = command.GetText("description");
    row.version = command.GetText("version");
    row.mandatory = command.GetInt("mandatory") != 0;
    row.outdated = command.GetInt("outdated") != 0;
    row.type = command.GetInt("type");
    row.status = command.GetInt("status");
    row.operation = command.GetInt("operation");
    row.size = command.GetInt64("size");
    row.country_code = command.GetText("country_code");
    row.map_format = command.GetInt("map_format");
    row.recommended = command.GetInt("recommended") != 0;
    row.old_version = command.GetText("old_version");
    row.old_size = command.GetInt64("old_size");
    row.old_id = command.GetInt("old_id");
  }
  command.Finalize();
}

// The pointer refers to the string inside rows_, so it must not outlive the model. An empty text
// gives "", while nullptr means a bad row or a column that holds no text.
const char* PackageModel::GetText(uint32_t row, uint32_t column) const {
  if (row >= rows_.size()) {
    return nullptr;
  }
  const Row& r = rows_[row];
  switch (column) {
    case kName:
      return r.name.c_str();
    case kDescription:
      return r.description.c_str();
    case kVersion:
      return r.version.c_str();
    case kOldVersion:
      return r.old_version.c_str();
    case kCountryCode:
      return r.country_code.c_str();
    default:
      return nullptr;
  }
}

// Clamps instead of cutting off the high bits: a size of 3221225472 gives 2147483647, where a
// plain cast would give a negative number.
int32_t PackageModel::GetInteger(uint32_t row, uint32_t column) const {
  const int64_t value = GetInteger64(row, column);
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Text columns also give -1. The value alone does not prove an error, since old_id is -1
// throughout the uninstall list.
int64_t PackageModel::GetInteger64(uint32_t row, uint32_t column) const {
  if (row >= rows_.size()) {
    return -1;
  }
  const Row& r = rows_[row];
  switch (column) {
    case kId:
      return r.id;
    case kSize:
      return r.size;
    case kMandatory:
      return r.mandatory ? 1 : 0;
    case kOutdated:
      return r.outdated ? 1 : 0;
    case kStatus:
      return r.status;
    case kOperation:
      return r.operation;
    case kType:
      return r.type;
    case kOldId:
      return r.old_id;
    case kOldSize:
      return r.old_size;
    case kMapFormat:
      return r.map_format;
    case kRecommended:
      return r.recommended ? 1 : 0;
    default:
      return -1;
  }
}

int32_t PackageModel::GetColumnType(uint32_t column) const {
  return column < kColumnCount ? kColumns[column].type : kColumnInvalid;
}

const char* PackageModel::GetColumnName(uint32_t column) const {
  return column < kColumnCount ? kColumns[column].name : nullptr;
}

} // namespace updaterlib
