// The packages of one group as a table for the package grid: the install
// list (what can be installed, with the installed older version of the same
// name) or the uninstall list (what is installed or prepared). Filled once
// by its constructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/graphic/interfaces/AbstractDataAdapter.h"

namespace ostrellib::sqlite {
class Connection;
}

namespace updaterlib {

class PackageModel : public ostrellib::graphic::AbstractDataAdapter {
public:
  enum Flavour : int32_t { kInstall = 0, kUninstall = 1 };
  enum Column : uint32_t {
    kId, kName, kSize, kMandatory, kOutdated, kDescription, kVersion, kStatus, kOperation, kType,
    kOldId, kOldVersion, kOldSize, kCountryCode, kMapFormat, kRecommended, kColumnCount
  };

  struct Row {
    int32_t id = 0;
    int32_t old_id = 0;
    std::string name;
    std::string description;
    std::string version;
    std::string old_version;
    std::string country_code;
    bool mandatory = false;
    bool outdated = false;
    bool recommended = false;
    int32_t status = 0;
    int32_t operation = 0;
    int32_t type = 0;
    int64_t size = 0;      // bytes
    int64_t old_size = 0;  // bytes of the installed older version, 0 when none
    int32_t map_format = 0;
  };

  // An empty model.
  PackageModel() = default;
  // Flavour 0 install list, 1 uninstall list; any other flavour stays empty.
  PackageModel(ostrellib::sqlite::Connection& connection, int32_t flavour, int32_t groupId);

  uint32_t GetRowCount() const override { return static_cast<uint32_t>(rows_.size()); }
  uint32_t GetColumnCount() const override { return kColumnCount; }
  const char* GetText(uint32_t row, uint32_t column) const override;
  // The sizes do not fit 32 bits for packages of 2 GiB and more: through
  // this interface they read as the largest i32; GetInteger64 reads them whole.
  int32_t GetInteger(uint32_t row, uint32_t column) const override;
  // Any integer column at full width; -1 out of range.
  int64_t GetInteger64(uint32_t row, uint32_t column) const;
  int32_t GetColumnType(uint32_t column) const override;
  const char* GetColumnName(uint32_t column) const override;

  const std::vector<Row>& Rows() const { return rows_; }

private:
  std::vector<Row> rows_;
};

} // namespace updaterlib
