// Merging a parsed update description into the package database, in one
// immediate transaction.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>

#include "ostrellib/sqlite/Command.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/GroupClosure.h"
#include "updaterlib/MergeStatements.h"
#include "updaterlib/PackageDbLog.h"
#include "updaterlib/PackageFileChecks.h"

namespace updaterlib {

using ostrellib::debug::kError;
using ostrellib::debug::kInfo;
using ostrellib::debug::kWarning;
using ostrellib::sqlite::Command;

namespace {

// Leaves out every package with a file that may not be installed.
std::vector<Package> AcceptedPackages(const std::vector<Package>& packages) {
  // A package left out here counts as not described: if the database has it with status 0 or 1,
  // the later steps mark it outdated and delete it.
  std::vector<Package> accepted;
  accepted.reserve(packages.size());
  for (const Package& package : packages) {
    // One rejected file excludes the whole package, so no package is stored with part of its
    // files.
    const FileRejection rejection = CheckPackageFiles(package);
    if (rejection != FileRejection::kNone) {
      LMV_LOG(g_logPackageDb, kWarning, "Package %s %s left out of the merge: %s.", package.name, package.version,
              FileRejectionText(rejection));
      continue;
    }
    accepted.push_back(package);
  }
  return accepted;
}

// The ids as a JSON array, "[1,2,3]".
std::string JsonArray(const std::vector<int32_t>& ids) {
  std::string json;
  // Eight characters per id is only an estimate to save reallocations; longer ids still fit
  // because the string grows.
  json.reserve(ids.size() * 8 + 2);
  json += '[';
  // The longest int32_t, "-2147483648", has 11 characters, so the conversion cannot run out of
  // room. It writes no terminator, hence the append by range.
  char digits[16];
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) json += ',';
    const auto end = std::to_chars(digits, digits + sizeof(digits), ids[i]).ptr;
    json.append(digits, end);
  }
  json += ']';
  return json;
}

} // namespace

// The order of the steps matters. Groups come first because memberships need their ids. Packages
// are marked outdated before the update, which clears the mark on the described ones. Outdated
// packages go before empty groups, because a group is judged by the memberships that remain. The
// first step that fails ends the chain, and everything is rolled back.
int32_t PackageDatabase::UpdateDatabase(const std::vector<Group>& groups, const std::vector<Package>& packages,
                                        MergeGate* gate) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  // Asked before the copies and the transaction, so a stop here leaves nothing to undo.
  if (gate != nullptr && !gate->MayContinue()) return kStopped;

  // The steps write database ids into the groups and packages, so they work on copies and the
  // caller's lists stay unchanged.
  std::vector<Group> groupCopies = groups;
  std::vector<Package> packageCopies = AcceptedPackages(packages);

  // An immediate transaction takes the write lock at once, so a database locked by another writer
  // fails here and not halfway through the merge.
  if (!ExecuteNonQuery("begin immediate transaction")) {
    LMV_LOG(g_logPackageDb, kError, "Failed to begin transaction.");
    return kSqliteFailed;
  }
  // The merge steps use statements_ without checking it, so they may run only between here and the
  // reset below.
  statements_ = std::make_unique<MergeStatements>(*this, gate);
  const bool merged = _InsertNewAndUpdateOldGroups(groupCopies) && _MarkPackagesOutdated(packageCopies) &&
                      _InsertOrUpdatePackages(packageCopies) && _DeleteOutdatedPackages() && _DeleteEmptyGroups();
  // MayCommit is asked only when all steps succeeded and no stop was seen. The flag has to be read
  // before the reset destroys it.
  const bool stopped = statements_->stopped || (merged && gate != nullptr && !gate->MayCommit());
  // Releases the merge's statements before the transaction ends either way.
  statements_.reset();
  if (!merged || stopped) {
    Rollback();
    // A step that was stopped returns false just like one that failed; only the flag tells
    // kStopped from kSqliteFailed.
    if (stopped) {
      LMV_LOG(g_logPackageDb, kInfo, "Merge stopped by its caller; nothing of it is stored.");
      return kStopped;
    }
    return kSqliteFailed;
  }
  if (!ExecuteNonQuery("commit")) {
    Rollback();
    LMV_LOG(g_logPackageDb, kError, "Failed to commit transaction.");
    return kSqliteFailed;
  }
  return kOk;
}

bool PackageDatabase::_MergeStopped() {
  // The first refusal is kept: afterwards the gate is not asked again, and every later call
  // returns true. Without a gate the merge is never stopped.
  if (!statements_->stopped && statements_->gate != nullptr && !statements_->gate->MayContinue()) {
    statements_->stopped = true;
  }
  return statements_->stopped;
}

// False means either no such group or a failed query, and id is then unchanged. Callers tell the
// two apart with NoSqliteError.
bool PackageDatabase::_FindGroupId(const char* name, int32_t& id) {
  Command* query = statements_->Get("SELECT id FROM lmv_groups WHERE name=?");
  if (query == nullptr || !query->Bind(name, 1)) return false;
  const bool found = query->GetRow();
  if (found) id = query->GetInt(0);
  // Ends the read, so that the statement does not stay active while later steps write to the same
  // table.
  query->Reset();
  return found;
}

bool PackageDatabase::_GetGroupParent(const std::string& name, int32_t& parent) {
  Command* query = statements_->Get("SELECT parent FROM lmv_groups WHERE name=:name");
  if (query == nullptr || !query->Bind(name, ":name")) return false;
  const bool found = query->GetRow();
  // A NULL parent is reported as -1, so true with -1 means that the group exists but has no
  // parent.
  if (found) parent = query->IsNull(0) ? -1 : query->GetInt(0);
  query->Reset();
  return found;
}

// Name, version and type together identify a package; the same name and version under another type
// is a different one. False has the same two meanings as in _FindGroupId.
bool PackageDatabase::_FindPackageId(const std::string& name, const std::string& version, int32_t type,
                                     int32_t& id) {
  Command* query = statements_->Get("SELECT id FROM lmv_packages WHERE name=? AND version=? AND type=?");
  if (query == nullptr || !query->Bind(name, 1) || !query->Bind(version, 2) || !query->Bind(type, 3)) return false;
  const bool found = query->GetRow();
  if (found) id = query->GetInt(0);
  query->Reset();
  return found;
}

// Works in two passes, because a group may be listed before its parent. With B (parent A) listed
// before A in an empty database, the first pass stores B without a parent and then A; the second
// sets B's parent to A's id. A name listed twice finds its own row the second time, and the later
// entry's values win.
bool PackageDatabase::_InsertNewAndUpdateOldGroups(std::vector<Group>& groups) {
  for (Group& group : groups) {
    if (_MergeStopped()) return false;
    int32_t id = -1;
    if (_FindGroupId(group.name.c_str(), id)) {
      group.id = id;
      if (!_UpdateGroup(group)) return false;
    } else if (NoSqliteError()) {
      if (!_InsertGroup(group)) return false;
    } else {
      LMV_LOG(g_logPackageDb, kError, "Failed to search existing record.");
      return false;
    }
  }

  // Parents named later in the description exist only now.
  for (const Group& group : groups) {
    if (_MergeStopped()) return false;
    if (group.parent_name.empty()) continue;
    int32_t parentId = -1;
    // A parent name that matches no group is not an error: the link stays as the first pass left
    // it. Only a failed query ends the merge.
    if (_FindGroupId(group.parent_name.c_str(), parentId)) {
      Command* update = statements_->Get("UPDATE lmv_groups SET parent=:parent WHERE id=:id");
      if (update == nullptr || !update->Bind(parentId, ":parent") || !update->Bind(group.id, ":id") ||
          !update->Execute()) {
        return false;
      }
    } else if (!NoSqliteError()) {
      return false;
    }
  }
  // The closure is derived from the parent links, so it can be rebuilt only once both passes have
  // settled them.
  return _RebuildGroupClosure(groups);
}

// Every described group g gets the rows (g, g) and (g, c) for each group c
// below it (described or not) and no other; every other group loses its rows
// of described groups, which leave the closure of their old ancestors. The
// parent links are read once into memory; each group's rows are compared
// with what is stored, so that only the rows that change are written.
bool PackageDatabase::_RebuildGroupClosure(const std::vector<Group>& groups) {
  // With groups 1, 2 (parent 1) and 3 (parent 2) all described, the rows become (1,1), (1,2),
  // (1,3), (2,2), (2,3) and (3,3).
  GroupClosure tree;
  // _UpdateGroup stores -1, not NULL, for a group without a parent, so such links are read as
  // well; they hang below -1 and not below a described group.
  Command* links = statements_->Get("SELECT id, parent FROM lmv_groups WHERE parent IS NOT NULL");
  if (links == nullptr) return false;
  while (links->GetRow()) tree.AddLink(links->GetInt(0), links->GetInt(1));
  // GetRow returns false at the end of the rows and on an error alike. Without this check a broken
  // read would pass for a smaller tree and wanted rows would be deleted.
  if (!NoSqliteError()) return false;

  std::unordered_set<int32_t> described;
  std::vector<int32_t> wanted;
  std::vector<int32_t> stored;
  for (const Group& group : groups) {
    if (!described.insert(group.id).second) continue;  // named twice
    if (_MergeStopped()) return false;
    // A cycle has no valid closure, so it fails the whole merge and the stored links and rows stay
    // as they were.
    if (!tree.Below(group.id, wanted)) {
      LMV_LOG(g_logPackageDb, kError, "Group %s lies on a cycle of parent groups.", group.name);
      return false;
    }
    if (!_ReadClosureRow(group.id, stored) || !_WriteClosureDifference(group.id, stored, wanted)) return false;
  }

  // Groups not described keep their rows but those of described groups.
  Command* next = statements_->Get("SELECT gid FROM lmv_recursive_groups WHERE gid > ?1 ORDER BY gid LIMIT 1");
  if (next == nullptr) return false;
  // Lies below every possible gid, so the first round finds the smallest one.
  int64_t after = INT64_MIN;
  // Fetches one gid per round, the next above the last, instead of keeping a cursor open, because
  // the loop deletes rows from the table it walks. Stored gids 2, 2, 5 give 2, then 5, then the
  // end.
  for (;;) {
    if (!next->Bind(after, 1)) return false;
    if (!next->GetRow()) break;
    const int32_t gid = next->GetInt(0);
    // Closes the read before the rows of this group are changed.
    next->Reset();
    after = gid;
    if (described.count(gid) != 0) continue;
    if (!_ReadClosureRow(gid, stored)) return false;
    wanted.clear();
    for (const int32_t contained : stored) {
      if (described.count(contained) == 0) wanted.push_back(contained);
    }
    // wanted is a part of stored, so equal sizes mean equal lists and nothing to write. With 4, 7,
    // 9 stored and 7 described, wanted is 4, 9 and only the row for 7 is deleted.
    if (wanted.size() != stored.size() && !_WriteClosureDifference(gid, stored, wanted)) return false;
  }
  // The loop also ends when the query fails; this tells that from the last group.
  return NoSqliteError();
}

// The groups stored as contained in the group, ascending.
bool PackageDatabase::_ReadClosureRow(int32_t gid, std::vector<int32_t>& contained) {
  // Callers reuse one vector for many groups, so the ids of the previous one must go first.
  contained.clear();
  // The order is required: the rows go into std::set_difference, which gives wrong results on
  // unsorted input.
  Command* read = statements_->Get("SELECT contains FROM lmv_recursive_groups WHERE gid = ?1 ORDER BY contains");
  if (read == nullptr || !read->Bind(gid, 1)) return false;
  while (read->GetRow()) contained.push_back(read->GetInt(0));
  return NoSqliteError();
}

// Deletes the group's stored rows that are not wanted and inserts the wanted
// ones that are missing; both lists ascending. Each side is one statement
// over a JSON array of the ids, not one statement per row: a deep tree has
// millions of rows.
bool PackageDatabase::_WriteClosureDifference(int32_t gid, const std::vector<int32_t>& stored,
                                              const std::vector<int32_t>& wanted) {
  // With 1, 2, 4 stored and 1, 3, 4 wanted, removed is 2 and added is 3; rows 1 and 4 are not
  // touched.
  std::vector<int32_t> removed;
  std::vector<int32_t> added;
  std::set_difference(stored.begin(), stored.end(), wanted.begin(), wanted.end(), std::back_inserter(removed));
  std::set_difference(wanted.begin(), wanted.end(), stored.begin(), stored.end(), std::back_inserter(added));
  const auto write = [&](const char* sql, const std::vector<int32_t>& ids) {
    // No ids counts as success, so an unchanged group costs no write at all.
    if (ids.empty()) return true;
    Command* command = statements_->Get(sql);
    return command != nullptr && command->Bind(gid, 1) && command->Bind(JsonArray(ids), 2) && command->Execute();
  };
  // json_each turns the bound array into one row per id, so the SQL text stays the same for any
  // number of ids and the statement can be reused.
  return write("DELETE FROM lmv_recursive_groups WHERE gid = ?1 AND contains IN (SELECT value FROM json_each(?2))",
               removed) &&
         write("INSERT INTO lmv_recursive_groups (gid, contains) SELECT ?1, value FROM json_each(?2)", added);
}

bool PackageDatabase::_InsertGroup(Group& group) {
  int32_t parentId = -1;
  bool hasParent = false;
  if (!group.parent_name.empty()) {
    hasParent = _FindGroupId(group.parent_name.c_str(), parentId);
    // A parent missing from the table is normal here, since it may be listed later: the row gets
    // NULL and the second pass of _InsertNewAndUpdateOldGroups sets the link. Only a query error
    // fails.
    if (!hasParent && !NoSqliteError()) return false;
  }
  Command* insert = statements_->Get(
      "INSERT INTO lmv_groups ( name, translation, type, parent, description, required)"
      " VALUES ( :name, :translation, :type, :parent, :description, :required)");
  if (insert == nullptr || !insert->Bind(group.name, ":name") || !insert->Bind(group.translation, ":translation") ||
      !insert->Bind(group.type, ":type") ||
      !(hasParent ? insert->Bind(parentId, ":parent") : insert->BindNull(":parent")) ||
      !insert->Bind(group.description, ":description") || !insert->Bind(group.required, ":required") ||
      !insert->Execute()) {
    return false;
  }
  // Must be read before the next insert on this connection, which would replace the value. The
  // parent pass, the closure and the memberships all rely on this id.
  group.id = static_cast<int32_t>(sqlite3_last_insert_rowid(Handle()));
  return true;
}

// When the description names a parent, the stored link is written back unchanged, and the second
// pass of the caller replaces it if that parent exists. Without a parent name the link is cleared
// to -1.
bool PackageDatabase::_UpdateGroup(Group& group) {
  int32_t parentId = -1;
  if (!_GetGroupParent(group.name, parentId)) return false;
  if (group.parent_name.empty()) parentId = -1;
  Command* update = statements_->Get(
      "UPDATE lmv_groups SET translation=:translation, type=:type, parent=:parent, required=:required,"
      " description=:description WHERE id=:id");
  if (update == nullptr || !update->Bind(group.translation, ":translation") || !update->Bind(group.type, ":type") ||
      !update->Bind(parentId, ":parent") || !update->Bind(group.required, ":required") ||
      !update->Bind(group.description, ":description") || !update->Bind(group.id, ":id") || !update->Execute()) {
    LMV_LOG(g_logPackageDb, kError,
            "Failed to update group record, id %i, display name=%s, type=%d, parent name=%s id=%d, required:%i, e:%d",
            group.id, group.translation, group.type, group.parent_name, parentId, group.required,
            GetLastError().code);
    return false;
  }
  return true;
}

bool PackageDatabase::_MarkPackagesOutdated(const std::vector<Package>& packages) {
  // Status below 2 covers packages that are unset or not installed. Those that are described again
  // lose the mark in _UpdatePackage; the rest are deleted later.
  bool ok = ExecuteNonQuery("UPDATE lmv_packages SET outdated=1 WHERE status<2");
  for (size_t i = 0; ok && i < packages.size(); ++i) {
    if (_MergeStopped()) return false;
    const Package& package = packages[i];
    // This reaches packages of any status: with 1.0 installed and 1.1 described, 1.0 becomes
    // outdated. If both are described, each marks the other, and _UpdatePackage then sets both
    // back to their described value.
    Command* mark =
        statements_->Get("UPDATE lmv_packages SET outdated=1 WHERE name=:name AND type=:type AND version!=:version");
    ok = mark != nullptr && mark->Bind(package.name, ":name") && mark->Bind(package.type, ":type") &&
         mark->Bind(package.version, ":version") && mark->Execute();
  }
  if (!ok) LMV_LOG(g_logPackageDb, kError, "Failed to mark all packages as outdated.");
  return ok;
}

bool PackageDatabase::_InsertOrUpdatePackages(std::vector<Package>& packages) {
  for (Package& package : packages) {
    if (_MergeStopped()) return false;
    int32_t id = -1;
    // A known package is updated in place and keeps its id. An entry repeated in the description
    // finds the row of the first one and updates it.
    if (_FindPackageId(package.name, package.version, package.type, id)) {
      package.id = id;
      if (!_UpdatePackage(package)) return false;
    } else if (NoSqliteError()) {
      if (!_InsertPackage(package)) return false;
    } else {
      return false;
    }
    // Comes after both branches because it needs package.id, which a new package gets only from
    // its insert.
    if (!_UpdatePackageMembershipInGroups(package)) return false;
  }
  return true;
}

// Status and operation are written only here, with the values the package object carries;
// _UpdatePackage leaves them alone.
bool PackageDatabase::_InsertPackage(Package& package) {
  Command* insert = statements_->Get(
      "INSERT INTO lmv_packages ( name, mandatory, translation, description, version, type, status, operation,"
      " size, skin_width, skin_height, skin_density, voice_speaker, voice_lang, country_code, map_format,"
      " recommended) VALUES ( :name, :mandatory, :translation, :description, :version, :type, :status,"
      " :operation, :size, :skin_width, :skin_height, :skin_density, :voice_speaker, :voice_lang, :country_code,"
      " :map_format, :recommended)");
  // The size is unsigned 32-bit and is bound as 64-bit: 3000000000 would turn negative as int32_t.
  // Flags are stored as 0 or 1.
  if (insert == nullptr || !insert->Bind(package.name, ":name") ||
      !insert->Bind(int32_t{package.mandatory ? 1 : 0}, ":mandatory") ||
      !insert->Bind(package.translation, ":translation") || !insert->Bind(package.description, ":description") ||
      !insert->Bind(package.version, ":version") || !insert->Bind(package.type, ":type") ||
      !insert->Bind(package.status, ":status") || !insert->Bind(package.operation, ":operation") ||
      !insert->Bind(int64_t{package.size}, ":size") || !insert->Bind(int32_t{package.skin_width}, ":skin_width") ||
      !insert->Bind(int32_t{package.skin_height}, ":skin_height") ||
      !insert->Bind(int32_t{package.skin_density}, ":skin_density") ||
      !insert->Bind(package.voice_speaker, ":voice_speaker") || !insert->Bind(package.voice_lang, ":voice_lang") ||
      !insert->Bind(package.country_code, ":country_code") || !insert->Bind(package.map_format, ":map_format") ||
      !insert->Bind(int32_t{package.recommended ? 1 : 0}, ":recommended") || !insert->Execute()) {
    LMV_LOG(g_logPackageDb, kError, "Failed to create new package record.");
    return false;
  }
  // The row just inserted is the one of this name, version and type (they are unique).
  package.id = static_cast<int32_t>(sqlite3_last_insert_rowid(Handle()));
  // The files refer to the package by its id, so they follow its insert. One failed file fails the
  // merge, and the rollback removes the package row too.
  for (const PackageFile& file : package.files) {
    if (!_InsertPackageFile(file, package.id)) return false;
  }
  return true;
}

bool PackageDatabase::_InsertPackageFile(const PackageFile& file, int32_t packageId) {
  Command* insert = statements_->Get(
      "INSERT INTO lmv_package_files ( pkgid, file_path, md5, target_dir, source_path, mode)"
      " VALUES (:package_id, :file_path, :md5, :target_dir, :source_path, :mode)");
  if (insert == nullptr || !insert->Bind(packageId, ":package_id") || !insert->Bind(file.file_path, ":file_path") ||
      !insert->Bind(file.GetMd5Hex(), ":md5") || !insert->Bind(file.target_dir, ":target_dir") ||
      !insert->Bind(file.source_path, ":source_path") || !insert->Bind(file.mode, ":mode") || !insert->Execute()) {
    LMV_LOG(g_logPackageDb, kError, "Failed to create new package file record.");
    return false;
  }
  return true;
}

// Refreshes what the description says about a known package but not its status, operation or size,
// so an installed package stays installed. Writing outdated here undoes the mark set by
// _MarkPackagesOutdated.
bool PackageDatabase::_UpdatePackage(const Package& package) {
  Command* update = statements_->Get(
      "UPDATE lmv_packages SET translation=:translation, outdated=:outdated, description=:description, type=:type,"
      " mandatory=:mandatory, skin_width=:skin_width, skin_height=:skin_height, skin_density=:skin_density,"
      " voice_lang=:voice_lang, voice_speaker=:voice_speaker, country_code=:country_code, map_format=:map_format,"
      " recommended=:recommended WHERE id=:id");
  if (update == nullptr || !update->Bind(package.translation, ":translation") ||
      !update->Bind(int32_t{package.outdated ? 1 : 0}, ":outdated") ||
      !update->Bind(package.description, ":description") || !update->Bind(package.type, ":type") ||
      !update->Bind(int32_t{package.mandatory ? 1 : 0}, ":mandatory") ||
      !update->Bind(int32_t{package.skin_width}, ":skin_width") ||
      !update->Bind(int32_t{package.skin_height}, ":skin_height") ||
      !update->Bind(int32_t{package.skin_density}, ":skin_density") ||
      !update->Bind(package.voice_lang, ":voice_lang") || !update->Bind(package.voice_speaker, ":voice_speaker") ||
      !update->Bind(package.country_code, ":country_code") || !update->Bind(package.map_format, ":map_format") ||
      !update->Bind(int32_t{package.recommended ? 1 : 0}, ":recommended") || !update->Bind(package.id, ":id") ||
      !update->Execute()) {
    LMV_LOG(g_logPackageDb, kError, "Failed to update package record %d.", package.id);
    return false;
  }
  // For files of a known package only the source path changes; checksum and mode keep their stored
  // values, and with them the progress of each file. A file is matched by path and target folder;
  // one without a row changes nothing and is not added.
  for (const PackageFile& file : package.files) {
    Command* url = statements_->Get(
        "UPDATE lmv_package_files SET source_path=:url WHERE pkgid=:pkgid AND file_path=:file_path"
        " AND target_dir=:target_dir");
    if (url == nullptr || !url->Bind(file.source_path, ":url") || !url->Bind(package.id, ":pkgid") ||
        !url->Bind(file.file_path, ":file_path") || !url->Bind(file.target_dir, ":target_dir") || !url->Execute()) {
      return false;
    }
  }
  return true;
}

// Replaces the memberships as a whole, so groups that the description no longer names for this
// package drop out without a comparison.
bool PackageDatabase::_UpdatePackageMembershipInGroups(const Package& package) {
  Command* clean = statements_->Get("DELETE FROM lmv_grouped_packages WHERE pkgid = :package_id");
  if (clean == nullptr || !clean->Bind(package.id, ":package_id") || !clean->Execute()) {
    LMV_LOG(g_logPackageDb, kError, "Failed to clean old membership of package #%i.", package.id);
    return false;
  }
  const char* insertSql = "INSERT INTO lmv_grouped_packages (pkgid, gid) VALUES(:package_id, :group_id)";
  if (statements_->Get(insertSql) == nullptr) {
    LMV_LOG(g_logPackageDb, kError, "Failed to update package member ship in groups.");
    return false;
  }
  for (const std::string& groupName : package.group_names) {
    int32_t groupId = -1;
    // Many packages share few groups, so each name is looked up once per merge. The remembered ids
    // stay valid because groups are deleted only after all packages are done.
    const auto known = statements_->membershipGroupIds.find(groupName);
    if (known != statements_->membershipGroupIds.end()) {
      groupId = known->second;
    } else if (_FindGroupId(groupName.c_str(), groupId)) {
      statements_->membershipGroupIds.emplace(groupName, groupId);
    } else {
      // Unlike an unknown parent group, an unknown group of a package fails the whole merge.
      LMV_LOG(g_logPackageDb, kError, "Failed to find group id, group '%s'", groupName);
      return false;
    }
    Command* insert = statements_->Get(insertSql);
    if (insert == nullptr || !insert->Bind(package.id, ":package_id") || !insert->Bind(groupId, ":group_id") ||
        !insert->Execute()) {
      LMV_LOG(g_logPackageDb, kError, "Failed to insert package member ship in group.");
      return false;
    }
  }
  return true;
}

// Deletes outdated packages that are neither being prepared, prepared nor
// installed, with their files and memberships, in three set statements (one
// per table) so that the cost stays linear in the number of packages.
bool PackageDatabase::_DeleteOutdatedPackages() {
  // The packages go last: the first two statements find their rows through lmv_packages, and with
  // the packages already gone the files and memberships would stay behind.
  static const char* const kDeletes[] = {
      "DELETE FROM lmv_grouped_packages WHERE pkgid IN"
      " (SELECT id FROM lmv_packages WHERE outdated = 1 AND status <= :status)",
      "DELETE FROM lmv_package_files WHERE pkgid IN"
      " (SELECT id FROM lmv_packages WHERE outdated = 1 AND status <= :status)",
      "DELETE FROM lmv_packages WHERE outdated = 1 AND status <= :status",
  };
  for (const char* sql : kDeletes) {
    Command* remove = statements_->Get(sql);
    // The limit is 1, so status 0 and 1 are deleted. An outdated package with status 4 keeps its
    // rows, and FinishUninstall needs them later.
    if (remove == nullptr || !remove->Bind(int32_t{kStatusNotInstalled}, ":status") || !remove->Execute()) {
      return false;
    }
  }
  return true;
}

bool PackageDatabase::_DeleteEmptyGroups() {
  // A group stays if it or any group below it has a package. With group 1 above group 2 and one
  // package in 2, the rows (1,2) and (2,2) keep both. The row of a group with itself is what
  // counts its own packages, so the closure must be up to date here.
  if (!ExecuteNonQuery("DELETE FROM lmv_groups WHERE NOT EXISTS ( SELECT 1 FROM lmv_grouped_packages AS gp"
                       " JOIN lmv_recursive_groups AS rg ON (gp.gid=rg.contains) WHERE rg.gid = lmv_groups.id)")) {
    LMV_LOG(g_logPackageDb, kError, "Failed to delete empty groups.");
    return false;
  }
  return true;
}

} // namespace updaterlib
