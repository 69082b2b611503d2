// The prepared statements of one merge of the package database, each
// prepared once and reused for every row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "ostrellib/sqlite/Command.h"
#include "updaterlib/PackageDatabase.h"

namespace updaterlib {

class PackageDatabase::MergeStatements {
public:
  MergeStatements(PackageDatabase& database, MergeGate* mergeGate) : gate(mergeGate), database_(database) {}

  // The prepared, reset statement for the SQL text; null when it does not
  // prepare. Statements are known by the address of their text: callers pass
  // literals, so that a lookup costs no copy and no hashing of the SQL.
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

  // Group ids by name, filled while memberships are written: the groups do
  // not change between their own step and the deletion of empty groups.
  std::unordered_map<std::string, int32_t> membershipGroupIds;

  // The caller's gate (may be null) and whether it has stopped the merge.
  MergeGate* const gate;
  bool stopped = false;

private:
  PackageDatabase& database_;
  std::unordered_map<const char*, std::unique_ptr<ostrellib::sqlite::Command>> commands_;
};

} // namespace updaterlib
