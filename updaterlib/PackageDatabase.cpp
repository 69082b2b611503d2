// Opening, creating and upgrading the package database, its collation and
// its error report.
#include "updaterlib/PackageDatabase.h"

#include <sqlite3.h>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/localization/LocalizationConfig.h"
#include "ostrellib/sqlite/Command.h"
#include "updaterlib/CollationLocale.h"
#include "updaterlib/MergeStatements.h"
#include "updaterlib/PackageDatabaseSchema.h"
#include "updaterlib/PackageDbLog.h"

namespace updaterlib {

LMV_DEFINE_LOG_MODULE(g_logPackageDb, "PackageDb");

using ostrellib::debug::kError;
using ostrellib::sqlite::Command;

// The locale is read from the database at each comparison, so one set after the collation was
// registered still takes effect.
int WcsCollCompare(void* context, int length1, const void* text1, int length2, const void* text2) {
  const auto* database = static_cast<const PackageDatabase*>(context);
  return CompareUtf16Collated(database ? database->collationLocale_.get() : nullptr, length1, text1, length2,
                              text2);
}

PackageDatabase::PackageDatabase() = default;

// Closing here, under the lock, happens while the members still exist; the base class destructor
// runs only after they are gone.
PackageDatabase::~PackageDatabase() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Close();
}

bool PackageDatabase::OnError(int /*code*/, sqlite3* /*handle*/, const char* message, const char* sql) {
  LMV_LOG(g_logPackageDb, kError, "Sqlite error: %s on query %s", message, sql);
  return false;
}

// Tells "no row" from "failed" after a lookup returned false. Ask it before running another
// statement, which would replace the connection's last result.
bool PackageDatabase::NoSqliteError() const {
  if (!IsOpen()) return false;
  const int code = GetLastError().code;
  return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE;
}

void PackageDatabase::_RollbackIfOpen() {
  // Autocommit is 0 only inside a transaction. SQLite ends the transaction itself on some errors,
  // and a second rollback would then fail.
  if (IsOpen() && sqlite3_get_autocommit(Handle()) == 0) ExecuteNonQuery("rollback");
}

int32_t PackageDatabase::Init(const char* folder, const ostrellib::localization::LocalizationConfig* config) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // A repeated Init starts from a closed connection.
  if (Handle() != nullptr) Close();

  const char* base = (folder != nullptr && folder[0] != '\0') ? folder : GetDataDirectory();
  if (base == nullptr) {
    LMV_LOG(g_logPackageDb, kError, "Failed to open package database '%s'.", "");
    return kOpenFailed;
  }
  path_.Format("%s/%s", base, kFileName);
  if (!Open(path_)) {
    LMV_LOG(g_logPackageDb, kError, "Failed to open package database '%s'.", path_);
    return kOpenFailed;
  }
  // SQLite must know the collation before it prepares a statement that uses it. The registered
  // context is this object's address.
  if (!CreateCollation("WCSCOLL", &WcsCollCompare, this)) return kAppInfoMissing;

  if (config != nullptr) {
    const char* language = config->GetLanguageName();
    collationLocale_ = MakeCollationLocale(language ? language : "");
  }
  sqlite3_extended_result_codes(Handle(), 1);

  // False can mean a missing table or a failed check; only a clean miss may lead to creating the
  // schema.
  if (!TableExists("app_info")) {
    if (NoSqliteError()) return _CreateDb();
    LMV_LOG(g_logPackageDb, kError, "Failed to check sqlite_master.");
    return kSqliteFailed;
  }

  int version = 0;
  {
    // The block ends the query's life before the upgrade opens its transaction.
    Command query(*this);
    if (!query.Create("SELECT db_version FROM app_info") || !query.GetRow()) {
      if (NoSqliteError()) {
        LMV_LOG(g_logPackageDb, kError, "Wrong number of records in app_info table.");
        return kAppInfoMissing;
      }
      LMV_LOG(g_logPackageDb, kError, "Failed to check package database version.");
      return kSqliteFailed;
    }
    version = query.GetInt(0);
  }
  // A version above the current one comes here too. The steps only count upwards, so it can never
  // reach the current version and gives kUpgradeFailed.
  if (version != schema::kCurrentVersion && !_UpgradeDb(version)) return kUpgradeFailed;
  _EnsureLookupIndexes();
  return kOk;
}

// The merge and the uninstall look files and memberships up by package;
// without these an update description of thousands of packages takes
// quadratic time. Readers of the file are not affected by them.
void PackageDatabase::_EnsureLookupIndexes() {
  // Runs at every successful Init; existing indexes are left alone. A failure costs speed only, so
  // it is logged and Init still succeeds.
  if (!ExecuteNonQuery("CREATE INDEX IF NOT EXISTS lmv_package_files_by_package ON lmv_package_files (pkgid);"
                       "CREATE INDEX IF NOT EXISTS lmv_grouped_packages_by_package"
                       " ON lmv_grouped_packages (pkgid)")) {
    LMV_LOG(g_logPackageDb, ostrellib::debug::kWarning, "Failed to create the package lookup indexes.");
  }
}

// Works in two transactions: version 1 is committed first, then upgraded. If the upgrade fails, a
// complete version 1 file remains, which the next Init upgrades like any older database.
int32_t PackageDatabase::_CreateDb() {
  if (Handle() == nullptr) return kNotOpen;
  if (!ExecuteNonQuery("begin immediate transaction")) return kSqliteFailed;
  for (const char* statement : schema::CreateVersion1Statements()) {
    if (!ExecuteNonQuery(statement)) {
      _RollbackIfOpen();
      return kSqliteFailed;
    }
  }
  {
    Command insert(*this);
    // This row must exist: Init reads the version from it and returns kAppInfoMissing without it.
    if (!insert.Create("INSERT INTO app_info (db_version, updater_state) VALUES (:version, :state)") ||
        !insert.Bind(int32_t{1}, ":version") || !insert.Bind(int32_t{-1}, ":state") || !insert.Execute()) {
      // Finalized first, so that the insert is no longer active when the transaction is undone.
      insert.Finalize();
      Rollback();
      return kSqliteFailed;
    }
  }
  if (!ExecuteNonQuery("commit")) {
    Rollback();
    return kSqliteFailed;
  }
  if (!ExecuteNonQuery("begin immediate transaction")) return kSqliteFailed;
  if (!_ApplyUpgradeSteps(1)) return kSqliteFailed;
  _EnsureLookupIndexes();
  return kOk;
}

bool PackageDatabase::_UpgradeDb(int version) {
  if (!ExecuteNonQuery("begin immediate transaction")) return false;
  return _ApplyUpgradeSteps(version);
}

// Runs the steps from the version inside the open transaction and commits;
// any failure rolls the whole upgrade back.
bool PackageDatabase::_ApplyUpgradeSteps(int version) {
  int current = version;
  for (const schema::UpgradeStep& step : schema::UpgradeSteps()) {
    // Takes only the step one above the version reached, so the list must ascend. From version 2,
    // the step to 2 is skipped, then those to 3 and 4 run.
    if (step.targetVersion != current + 1) continue;
    if (!_UpgradeDbToCommands(step.statements, step.targetVersion)) {
      Rollback();
      return false;
    }
    current = step.targetVersion;
  }
  // Catches a gap in the steps as well as a version that is too new.
  if (current != schema::kCurrentVersion) {
    LMV_LOG(g_logPackageDb, kError, "Incompatible database version %d.", current);
    _RollbackIfOpen();
    return false;
  }
  if (!ExecuteNonQuery("commit")) {
    LMV_LOG(g_logPackageDb, kError, "Database upgrade failed.");
    _RollbackIfOpen();
    return false;
  }
  return true;
}

bool PackageDatabase::_UpgradeDbToCommands(const std::vector<const char*>& statements, int version) {
  for (const char* statement : statements) {
    if (!ExecuteNonQuery(statement)) {
      LMV_LOG(g_logPackageDb, kError, "Failed to upgrade package database to version %d on query %s", version,
              statement);
      return false;
    }
  }
  // The number is written in the same transaction as the statements, so schema and version change
  // together or not at all.
  return _SetDbVersion(version);
}

bool PackageDatabase::_SetDbVersion(int version) {
  Command update(*this);
  return update.Create("UPDATE app_info SET db_version=:NEW_VERSION") &&
         update.Bind(int32_t{version}, ":NEW_VERSION") && update.Execute();
}

} // namespace updaterlib
