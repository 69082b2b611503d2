// Shared pieces of the package database's tests: the temporary folder, the
// capture sink of the database's log lines, direct SQL on the database file,
// and builders of package and group records.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrellib/localization/LocalizationConfig.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TempFolder.h"
#include "updaterlib/Group.h"
#include "updaterlib/Package.h"

namespace updaterlib::testing {

using lmv::testing::TempFolder;

// The shared capture sink, attached to the named modules at every level.
class CaptureSink : public lmv::testing::CaptureSink {
public:
  explicit CaptureSink(const char* modules = "PackageDb;PackageParser") : lmv::testing::CaptureSink(modules) {}
  // Whether a line's "<module>: <message>" holds `text`.
  bool Contains(const std::string& text) const {
    for (const lmv::testing::LoggedLine& line : lines) {
      if ((line.module + ": " + line.message).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

class FixedLanguage : public ostrellib::localization::LocalizationConfig {
public:
  FixedLanguage(const char* id, const char* name) : id_(id), name_(name) {}
  const char* GetLanguageId() const override { return id_; }
  const char* GetLanguageName() const override { return name_; }

private:
  const char* id_;
  const char* name_;
};

// A raw connection to a database file, for writing fixtures and checking rows.
class RawDb {
public:
  explicit RawDb(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    // Old files declare display names with the program's collation.
    sqlite3_create_collation(db_, "WCSCOLL", SQLITE_UTF16_ALIGNED, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                               const int common = n1 < n2 ? n1 : n2;
                               const int result = std::memcmp(a, b, static_cast<size_t>(common));
                               return result != 0 ? result : n1 - n2;
                             });
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Every row of the query, its columns joined by '|'; NULL reads as "NULL".
  std::vector<std::string> Rows(const std::string& sql) const { return QueryRows(db_, sql); }
  std::string Text(const std::string& sql) const { return QueryText(db_, sql); }

  // The first row of the query, "<none>" when it has none.
  static std::string QueryText(sqlite3* db, const std::string& sql) {
    const auto rows = QueryRows(db, sql);
    return rows.empty() ? "<none>" : rows.front();
  }
  // Every table's content, "table: row" each, to show what a merge changed.
  static std::vector<std::string> Snapshot(sqlite3* db) {
    std::vector<std::string> all;
    for (const char* table : {"lmv_packages", "lmv_package_files", "lmv_groups", "lmv_grouped_packages",
                              "lmv_recursive_groups", "app_info"}) {
      for (const std::string& row : QueryRows(db, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2")) {
        all.push_back(std::string(table) + ": " + row);
      }
    }
    return all;
  }

  static std::vector<std::string> QueryRows(sqlite3* db, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return {"<error>"};
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += "|";
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

private:
  sqlite3* db_ = nullptr;
};

inline const char* kMd5A = "0123456789abcdef0123456789abcdef";

inline PackageFile MakeFile(const std::string& path, const std::string& dir = "Maps", const char* md5 = kMd5A,
                            const std::string& url = "http://127.0.0.1/f") {
  PackageFile file;
  file.file_path = path;
  file.target_dir = dir;
  file.SetMd5FromHex(md5);
  file.source_path = url;
  return file;
}

// A package as the parser makes it: status 1, operation 1, one file.
inline Package MakePackage(const std::string& name, const std::string& version, int32_t type,
                           std::vector<std::string> groups, int files = 1) {
  Package package(name, version, type, false);
  package.status = kStatusNotInstalled;
  package.operation = kOperationNone;
  package.translation = name + " " + version;
  package.group_names = std::move(groups);
  for (int i = 0; i < files; ++i) package.files.push_back(MakeFile(name + "/" + version + "/" + std::to_string(i) + ".bin"));
  return package;
}

inline Group MakeGroup(const std::string& name, const std::string& parent = "") {
  Group group(name);
  group.parent_name = parent;
  group.translation = name;
  return group;
}

} // namespace updaterlib::testing
