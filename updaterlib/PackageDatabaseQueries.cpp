// Reading packages for the updater, recording install and uninstall progress,
// and the application information row.
#include <sqlite3.h>

#include "ostrellib/sqlite/Command.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageDbLog.h"

namespace updaterlib {

using ostrellib::debug::kWarning;
using ostrellib::sqlite::Command;

namespace {

bool ToBool(Command& row, int column) { return row.GetInt(column) != 0; }

} // namespace

// Runs a query that must select every column of lmv_packages and loads the files of each row
// through a second statement. It does not take lock_ itself; its callers hold it. The list is
// cleared first, even when the database is not open. After a failure part-way it still holds the
// packages completed so far, so the result code must be looked at before the list is used.
int32_t PackageDatabase::_ReadPackages(const Astring& sql, std::vector<Package>& packages) {
  packages.clear();
  if (Handle() == nullptr) return kNotOpen;

  Command rows(*this);
  Command files(*this);
  Command groups(*this);
  if (!rows.Create(sql.c_str()) ||
      !files.Create("SELECT * FROM lmv_package_files WHERE pkgid = :package_id") ||
      !groups.Create("SELECT gid FROM lmv_grouped_packages WHERE pkgid = :package_id")) {
    return kSqliteFailed;
  }

  while (rows.GetRow()) {
    // Columns are read by position, so these numbers depend on the column order in the schema: 0
    // to 15 come from the version 1 table, and 16 to 18 are the ones the step to version 4
    // appends. A column inserted anywhere but at the end would shift them.
    Package package;
    package.id = rows.GetInt(0);
    package.name = rows.GetText(1);
    package.mandatory = ToBool(rows, 2);
    package.translation = rows.GetText(3);
    package.description = rows.GetText(4);
    package.version = rows.GetText(5);
    package.type = rows.GetInt(6);
    package.status = rows.GetInt(7);
    package.operation = rows.GetInt(8);
    package.size = static_cast<uint32_t>(rows.GetInt(9));
    package.skin_width = static_cast<int16_t>(rows.GetInt(10));
    package.skin_height = static_cast<int16_t>(rows.GetInt(11));
    package.skin_density = static_cast<int16_t>(rows.GetInt(12));
    package.voice_speaker = rows.GetText(13);
    package.voice_lang = rows.GetText(14);
    package.outdated = ToBool(rows, 15);
    package.country_code = rows.GetText(16);
    package.map_format = rows.GetInt(17);
    package.recommended = ToBool(rows, 18);

    // The statement is prepared once and run again for each package. SQLite refuses new bindings
    // on a statement that has been stepped and not reset, so the reset must come before the bind.
    files.Reset();
    if (!files.Bind(package.id, ":package_id")) return kSqliteFailed;
    while (files.GetRow()) {
      PackageFile file;
      file.id = files.GetInt(0);
      // Column 1 is pkgid, which is already known from the bound id, so the reads go from 0
      // straight to 2.
      file.file_path = files.GetText(2);
      // The stored text is not judged here. An empty text gives an empty digest, which HasFullMd5
      // later reports as not full.
      file.SetMd5FromHex(files.GetText(3));
      file.target_dir = files.GetText(4);
      file.source_path = files.GetText(5);
      file.mode = files.GetInt(6);
      file.pkgid = package.id;
      package.files.push_back(std::move(file));
    }
    // GetRow returns false both after the last row and on an error. This test tells a package
    // without files from a read that failed.
    if (!NoSqliteError()) return kSqliteFailed;

    groups.Reset();
    if (!groups.Bind(package.id, ":package_id")) return kSqliteFailed;
    while (groups.GetRow()) {
    }
    if (!NoSqliteError()) return kSqliteFailed;

    // The package is added only after its files have been read, so the list does not receive a
    // half-loaded entry.
    packages.push_back(std::move(package));
  }
  if (!NoSqliteError()) return kSqliteFailed;
  return kOk;
}

// Builds the id list into the SQL text: ids 4 and 9 end in "IN (4, 9)". A repeated id still yields
// one package, and the result need not follow the order of ids. An empty list returns before
// _ReadPackages runs, so packages keeps its old content.
int32_t PackageDatabase::_ReadPackagesById(const std::vector<int32_t>& ids, std::vector<Package>& packages) {
  if (ids.empty()) return kEmptyIdList;
  Astring sql("SELECT * FROM lmv_packages WHERE id IN (");
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) sql.Append(", ");
    sql.AppendInt(ids[i]);
  }
  sql.Append(")");
  return _ReadPackages(sql, packages);
}

int32_t PackageDatabase::GetPackagesToInstall(std::vector<Package>& packages) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Astring sql;
  sql.Format("SELECT * FROM lmv_packages WHERE operation=%i AND status=%i", kOperationInstall, kStatusPrepared);
  return _ReadPackages(sql, packages);
}

// Unlike the install query, which wants exactly kStatusPrepared, this one takes each status from
// kStatusPreparing upwards, so the numeric order of the status values matters here.
int32_t PackageDatabase::GetPackagesToUninstall(std::vector<Package>& packages) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Astring sql;
  sql.Format("SELECT * FROM lmv_packages WHERE operation=%i AND status>=%i", kOperationUninstall,
             kStatusPreparing);
  return _ReadPackages(sql, packages);
}

// Selects on status alone, so packages are returned whatever their operation is.
int32_t PackageDatabase::GetPreparingPackages(std::vector<Package>& packages) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Astring sql;
  sql.Format("SELECT * FROM lmv_packages WHERE status=%i", kStatusPreparing);
  return _ReadPackages(sql, packages);
}

// Reads the packages marked for install and the outdated ones under one lock, then pairs them in
// memory by type and name. Matches are appended to packages, which is not cleared here, and it
// stays untouched if either read fails.
int32_t PackageDatabase::GetOutdatedVersionsOfInstalls(std::vector<Package>& packages) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<Package> installs;
  std::vector<Package> outdated;
  Astring sql;
  sql.Format("SELECT * FROM lmv_packages WHERE operation=%i", kOperationInstall);
  int32_t result = _ReadPackages(sql, installs);
  if (result != kOk) return result;
  result = _ReadPackages(Astring("SELECT * FROM lmv_packages WHERE outdated=1"), outdated);
  if (result != kOk) return result;
  for (const Package& install : installs) {
    for (const Package& old : outdated) {
      if (old.type == install.type && old.name == install.name) {
        packages.push_back(old);
        // At most one outdated package is added for each install. Two installs that share a name
        // and type but differ in version would each add the same one, so the list can hold
        // duplicates.
        break;
      }
    }
  }
  return kOk;
}

// Finds another package with the same name that is installed. Finding none is not an error: the
// result is kOk with oldId 0, so callers must test oldId as well as the result. With several
// matches the first row SQLite delivers is taken, as the query sets no order.
int32_t PackageDatabase::_FindInstalledOldVersion(int32_t newId, int32_t& oldId) {
  if (Handle() == nullptr) return kNotOpen;
  Command query(*this);
  // The table is joined to itself. The id comparison keeps a package that is already installed
  // from being found as its own old version.
  if (!query.Create("SELECT old_package.id FROM lmv_packages new_package INNER JOIN lmv_packages old_package"
                    " ON new_package.name = old_package.name AND new_package.id != old_package.id"
                    " AND old_package.status = :status WHERE new_package.id = :id") ||
      !query.Bind(int32_t{kStatusInstalled}, ":status") || !query.Bind(newId, ":id")) {
    return kSqliteFailed;
  }
  if (query.GetRow()) {
    oldId = query.GetInt(0);
    return kOk;
  }
  oldId = 0;
  return NoSqliteError() ? kOk : kSqliteFailed;
}

// An id that matches no row changes nothing, and SQLite does not count that as an error.
int32_t PackageDatabase::SetPackageStatus(int32_t packageId, int32_t status) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  Command update(*this);
  return update.Create("UPDATE lmv_packages SET status= :status WHERE id= :id") && update.Bind(status, ":status") &&
                 update.Bind(packageId, ":id") && update.Execute()
             ? kOk
             : kSqliteFailed;
}

int32_t PackageDatabase::SetPackageOperation(int32_t packageId, int32_t operation) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _SetPackageOperation(packageId, operation);
}

// Does the work of SetPackageOperation without taking lock_, for callers such as ApplyOperations
// that already hold it.
int32_t PackageDatabase::_SetPackageOperation(int32_t packageId, int32_t operation) {
  if (Handle() == nullptr) return kNotOpen;
  Command update(*this);
  return update.Create("UPDATE lmv_packages SET operation= :order WHERE id= :id") &&
                 update.Bind(operation, ":order") && update.Bind(packageId, ":id") && update.Execute()
             ? kOk
             : kSqliteFailed;
}

int32_t PackageDatabase::SetFileMode(int32_t fileId, int32_t mode) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  Command update(*this);
  return update.Create("UPDATE lmv_package_files SET mode= :mode WHERE id= :id") && update.Bind(mode, ":mode") &&
                 update.Bind(fileId, ":id") && update.Execute()
             ? kOk
             : kSqliteFailed;
}

// SetFileMode takes lock_ again on the same thread, which works only because the mutex is
// recursive.
int32_t PackageDatabase::MarkFileInstalled(int32_t fileId) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return SetFileMode(fileId, kFileInstalled);
}

int32_t PackageDatabase::MarkFileRemoved(int32_t fileId) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return SetFileMode(fileId, kFileNotPresent);
}

// Records the requested operations in one transaction and returns the affected packages as they
// then stand. Any failure rolls everything back and is reported as kSqliteFailed. That includes an
// empty pairs list, because _ReadPackagesById answers it with kEmptyIdList.
int32_t PackageDatabase::ApplyOperations(const std::vector<OperationPair>& pairs, std::vector<Package>& packages) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!ExecuteNonQuery("begin transaction")) return kSqliteFailed;
  std::vector<int32_t> ids;
  ids.reserve(pairs.size() * 2);
  for (const auto& [id, operation] : pairs) {
    if (operation == kOperationInstall) {
      int32_t oldId = 0;
      if (_FindInstalledOldVersion(id, oldId) != kOk) {
        _RollbackIfOpen();
        return kSqliteFailed;
      }
      // Installing a package also schedules the removal of its installed predecessor. If id 12 is
      // to be installed while id 7 has the same name and is installed, 7 gets kOperationUninstall
      // and ids becomes 7, 12. A later pair that names 7 itself would overwrite that operation.
      if (oldId > 0) {
        if (_SetPackageOperation(oldId, kOperationUninstall) != kOk) {
          _RollbackIfOpen();
          return kSqliteFailed;
        }
        ids.push_back(oldId);
      }
    }
    ids.push_back(id);
    if (_SetPackageOperation(id, operation) != kOk) {
      _RollbackIfOpen();
      return kSqliteFailed;
    }
  }
  // Read before the commit but on the same connection, so the packages already show their new
  // operations. If the commit then fails, packages stays filled although the changes are undone.
  if (_ReadPackagesById(ids, packages) != kOk) {
    _RollbackIfOpen();
    return kSqliteFailed;
  }
  // A commit that fails, for example because another connection holds a lock, can leave the
  // transaction open, so it has to be rolled back as well.
  if (!ExecuteNonQuery("commit")) {
    _RollbackIfOpen();
    return kSqliteFailed;
  }
  return kOk;
}

// Sets the status and clears the operation in one statement. If the operation stayed at install,
// GetOutdatedVersionsOfInstalls would go on counting this package as an install.
int32_t PackageDatabase::FinishInstall(int32_t packageId) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  if (!ExecuteNonQuery("begin transaction")) return kSqliteFailed;
  Command statement(*this);
  const bool ok = statement.Create("UPDATE lmv_packages SET status= :status, operation= :order WHERE id= :id") &&
                  statement.Bind(int32_t{kStatusInstalled}, ":status") &&
                  statement.Bind(int32_t{kOperationNone}, ":order") && statement.Bind(packageId, ":id") &&
                  statement.Execute();
  // The statement is closed before the commit or rollback, so that it is no longer in use when the
  // transaction ends.
  statement.Finalize();
  if (!ok || !ExecuteNonQuery("commit")) {
    Rollback();
    return kSqliteFailed;
  }
  return kOk;
}

// Marks the given files as verified and the package as prepared, all or nothing. A package whose
// operation is install is then found by GetPackagesToInstall. Files are updated by their id alone,
// so the caller must pass ids that belong to this package. With an empty list only the package
// status changes.
int32_t PackageDatabase::FinishCheck(int32_t packageId, const std::vector<int32_t>& verifiedFileIds) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  if (!ExecuteNonQuery("begin transaction")) return kSqliteFailed;
  Command statement(*this);
  bool ok = statement.Create("UPDATE lmv_package_files SET mode= :mode WHERE id= :id");
  for (int32_t fileId : verifiedFileIds) {
    // One prepared statement serves all the files, hence the reset before each pair of bindings.
    // Once a step fails, ok stays false and the remaining steps are skipped.
    ok = ok && statement.Reset() && statement.Bind(int32_t{kFileVerified}, ":mode") && statement.Bind(fileId, ":id") &&
         statement.Execute();
  }
  ok = ok && statement.Create("UPDATE lmv_packages SET status= :status WHERE id= :id") &&
       statement.Bind(int32_t{kStatusPrepared}, ":status") && statement.Bind(packageId, ":id") && statement.Execute();
  statement.Finalize();
  if (!ok || !ExecuteNonQuery("commit")) {
    Rollback();
    return kSqliteFailed;
  }
  return kOk;
}

// Trades durability for speed on a working copy: with the journal in memory and no syncing, a
// crash or power loss during a write can corrupt the file. Passing false restores the on-disk
// journal and full syncing. Call it outside a transaction, since SQLite does not change these
// settings within one.
int32_t PackageDatabase::SetWorkingCopy(bool workingCopy) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  const char* journal = workingCopy ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=DELETE";
  const char* synchronous = workingCopy ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL";
  return ExecuteNonQuery(journal) && ExecuteNonQuery(synchronous) ? kOk : kSqliteFailed;
}

// An outdated package is deleted with its rows in the other tables, while a current one stays
// listed as not installed so that it can be chosen again. The choice rests on the outdated flag of
// the object passed in, not on a fresh read of the database.
int32_t PackageDatabase::FinishUninstall(const Package& package) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  if (!ExecuteNonQuery("begin transaction")) return kSqliteFailed;

  bool ok = true;
  Command statement(*this);
  if (package.outdated) {
    // Rows that refer to the package go first and the package row last, because the foreign keys
    // on pkgid point at it.
    for (const char* sql : {"DELETE FROM lmv_grouped_packages WHERE pkgid= :id",
                            "DELETE FROM lmv_package_files WHERE pkgid= :id", "DELETE FROM lmv_packages WHERE id= :id"}) {
      ok = ok && statement.Create(sql) && statement.Bind(package.id, ":id") && statement.Execute();
    }
  } else {
    ok = statement.Create("UPDATE lmv_packages SET status= :status WHERE id= :id") &&
         statement.Bind(int32_t{kStatusNotInstalled}, ":status") && statement.Bind(package.id, ":id") &&
         statement.Execute() && statement.Create("UPDATE lmv_packages SET operation= :order WHERE id= :id") &&
         statement.Bind(int32_t{kOperationNone}, ":order") && statement.Bind(package.id, ":id") &&
         statement.Execute();
  }
  statement.Finalize();
  if (!ok || !ExecuteNonQuery("commit")) {
    Rollback();
    return kSqliteFailed;
  }
  return kOk;
}

// Tells through listed whether another installed package has a file with the same target folder
// and path. With sameContent, that file must also be marked installed and have the same MD5. The
// return value only says whether the query worked, so listed false means "no" only together with
// kOk.
int32_t PackageDatabase::IsFileOfOtherInstalledPackage(int32_t packageId, const PackageFile& file, bool sameContent,
                                                      bool& listed) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  listed = false;
  if (Handle() == nullptr) return kNotOpen;
  Command query(*this);
  const char* sql = sameContent
                        ? "SELECT 1 FROM lmv_package_files f JOIN lmv_packages p ON p.id = f.pkgid"
                          " WHERE p.status = :status AND p.id != :id AND f.target_dir = :dir AND f.file_path = :path"
                          " AND f.mode = :mode AND lower(f.md5) = lower(:md5) LIMIT 1"
                        : "SELECT 1 FROM lmv_package_files f JOIN lmv_packages p ON p.id = f.pkgid"
                          " WHERE p.status = :status AND p.id != :id AND f.target_dir = :dir AND f.file_path = :path"
                          " LIMIT 1";
  if (!query.Create(sql) || !query.Bind(int32_t{kStatusInstalled}, ":status") || !query.Bind(packageId, ":id") ||
      !query.Bind(file.target_dir, ":dir") || !query.Bind(file.file_path, ":path")) {
    return kSqliteFailed;
  }
  // Only the longer statement has these two parameters. GetMd5Hex gives lower-case digits, and the
  // SQL lowers both sides, so a checksum stored in upper case still matches.
  if (sameContent &&
      (!query.Bind(int32_t{kFileInstalled}, ":mode") || !query.Bind(file.GetMd5Hex(), ":md5"))) {
    return kSqliteFailed;
  }
  if (query.GetRow()) {
    listed = true;
    return kOk;
  }
  return NoSqliteError() ? kOk : kSqliteFailed;
}

// Reads the first column of the first row. The text is left unchanged unless a row is found, and a
// missing row is reported apart from an SQLite error.
int32_t PackageDatabase::_ReadAppInfoText(const char* sql, std::string& text) {
  if (Handle() == nullptr) return kNotOpen;
  Command query(*this);
  if (!query.Create(sql)) return kSqliteFailed;
  if (!query.GetRow()) {
    return NoSqliteError() ? kNoAppInfoRow : kSqliteFailed;
  }
  text = query.GetText(0);
  return kOk;
}

int32_t PackageDatabase::GetPlatform(std::string& platform) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _ReadAppInfoText("SELECT platform FROM app_info", platform);
}

int32_t PackageDatabase::GetBrand(std::string& brand) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _ReadAppInfoText("SELECT brand FROM app_info", brand);
}

// Checks that the app_info row exists, then updates one of its columns with
// either the text or the number.
int32_t PackageDatabase::_SetAppInfo(const char* checkSql, const char* updateSql, const char* placeholder,
                                     const std::string* text, int32_t number) {
  if (Handle() == nullptr) return kNotOpen;
  {
    // The inner scope destroys this statement before the update is prepared.
    Command check(*this);
    if (!check.Create(checkSql)) return kSqliteFailed;
    // On an empty table the update would succeed without storing anything, so the missing row is
    // reported here instead.
    if (!check.GetRow()) {
      return NoSqliteError() ? kAppInfoMissing : kSqliteFailed;
    }
  }
  Command update(*this);
  if (!update.Create(updateSql)) return kSqliteFailed;
  // A non-null text decides the kind of value and number is then ignored; SetUpdaterState passes
  // nullptr to store its number.
  const bool bound = text != nullptr ? update.Bind(*text, placeholder) : update.Bind(number, placeholder);
  return bound && update.Execute() ? kOk : kSqliteFailed;
}

int32_t PackageDatabase::SetAppVersion(const std::string& version) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _SetAppInfo("SELECT version FROM app_info", "UPDATE app_info SET version= :version", ":version", &version,
                     0);
}

int32_t PackageDatabase::SetPlatform(const std::string& platform) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _SetAppInfo("SELECT platform FROM app_info", "UPDATE app_info SET platform= :platform", ":platform",
                     &platform, 0);
}

int32_t PackageDatabase::SetBrand(const std::string& brand) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _SetAppInfo("SELECT brand FROM app_info", "UPDATE app_info SET brand= :brand", ":brand", &brand, 0);
}

int32_t PackageDatabase::SetUpdaterState(int32_t state) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return _SetAppInfo("SELECT updater_state FROM app_info", "UPDATE app_info SET updater_state= :state", ":state",
                     nullptr, state);
}

// Copies the version of an application package that is not outdated into app_info. Without such a
// package, app_info is left as it is.
int32_t PackageDatabase::SetApplicationFromInstalled() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Handle() == nullptr) return kNotOpen;
  Command query(*this);
  if (!query.Create("SELECT version FROM lmv_packages WHERE type=? AND NOT outdated=1 LIMIT 1") ||
      !query.Bind(int32_t{kTypeApplication}, 1)) {
    return kSqliteFailed;
  }
  if (!query.GetRow()) {
    LMV_LOG(g_logPackageDb, kWarning, "No current application version found.");
    return kNotOpen;
  }
  // The version is kept in a string of its own, so it outlives the query that is finalized before
  // the update.
  const std::string version = query.GetText(0);
  query.Finalize();
  Command update(*this);
  return update.Create("UPDATE app_info SET version=? WHERE 1") && update.Bind(version, 1) && update.Execute()
             ? kOk
             : kSqliteFailed;
}

} // namespace updaterlib
