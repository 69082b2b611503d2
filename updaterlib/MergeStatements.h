// The prepared statements of one merge of the package database, each
// prepared once and reused for every row.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "ostrellib/sqlite/Command.h"
#include "updaterlib/PackageDatabase.h"

namespace updaterlib {

class PackageDatabase::MergeStatements {
public:
  explicit MergeStatements(PackageDatabase& database) : database_(database) {}

  // The prepared, reset statement for the SQL text; null when it does not prepare.
  ostrellib::sqlite::Command* Get(const char* sql) {
    std::unique_ptr<ostrellib::sqlite::Command>& command = commands_[sql];
    if (!command) {
      auto created = std::make_unique<ostrellib::sqlite::Command>(database_);
      if (!created->Create(sql)) return nullptr;
      command = std::move(created);
    } else {
      command->Reset();
    }
    return command.get();
  }

private:
  PackageDatabase& database_;
  std::unordered_map<std::string, std::unique_ptr<ostrellib::sqlite::Command>> commands_;
};

} // namespace updaterlib
