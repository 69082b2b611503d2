// Category files for the favourites' tests, written with SQLite directly (as
// another program would write them), and readers of what a file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrellib::favorites::testing {

struct FixtureFavorite {
  std::string name;
  int32_t lat = 0;  // column units (1/112,500 degree)
  int32_t lon = 0;
  std::optional<std::string> sname;  // NULL when absent
};

struct FixtureImage {
  std::string name;
  int64_t storedIdent = 0;
  std::string bytes;
};

struct FixtureCategory {
  std::string catName = "Shops";
  int32_t priority = 0;
  std::string iconName = "ICON:FAV1";
  int64_t iconIdent = 0x35598525;
  int32_t version = 4;
  bool withSettingsRow = true;
  std::vector<FixtureFavorite> favorites;
  std::vector<FixtureImage> images;
};

// Writes a category file at path (replacing one there) with the product's schema.
void WriteCategory(const std::string& path, const FixtureCategory& category);
// Runs SQL on the file at path; false on an error.
bool RunSql(const std::string& path, const std::string& sql);
// The first column of the first row of a query as text ("NULL" for NULL, "" without a row).
std::string QueryText(const std::string& path, const std::string& sql);
int64_t QueryInt(const std::string& path, const std::string& sql);
// Steps through every row of a query: how many rows it read, and whether it
// ended on an error rather than at its end.
struct ScanResult {
  int rows = 0;
  bool failed = false;
};
ScanResult ScanRows(const std::string& path, const std::string& sql);

} // namespace ostrellib::favorites::testing

namespace ostrellib::favorites::testing {

// How many of this process's open descriptors name a file below folder
// (read through /proc/self/fd).
int OpenFilesUnder(const std::string& folder);

} // namespace ostrellib::favorites::testing
