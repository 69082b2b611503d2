// The updater's SQLite database of packages, their files, groups, group
// membership and the application information, kept at schema version 4.
// Every public operation takes the object's lock for its whole run, so that
// status updates from other threads never fall inside a merge.
#pragma once

#include <cstdint>
#include <locale>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/sqlite/Connection.h"
#include "updaterlib/Group.h"
#include "updaterlib/Package.h"

namespace ostrellib::localization {
class LocalizationConfig;
}

namespace updaterlib {

class PackageDatabase : public ostrellib::sqlite::Connection {
public:
  // Result codes of the operations.
  enum Result : int32_t {
    kOk = 0,
    kUpgradeFailed = 1,      // Init: another version that could not be raised to 4
    kOpenFailed = 2,         // Init: the file did not open
    kNotOpen = 3,            // no connection (also: no current application, SetApplicationFromInstalled)
    kSqliteFailed = 4,       // an SQLite statement failed (logged)
    kNoAppInfoRow = 5,       // getters of app_info: the table has no row
    kEmptyIdList = 6,        // no package ids given
    kAppInfoMissing = 7,     // Init and setters of app_info: the table has no row; Init: collation failed
    kStopped = 8,            // UpdateDatabase: its gate stopped the merge; nothing of it is stored
  };

  // {package id, operation} pairs for ApplyOperations.
  using OperationPair = std::pair<int32_t, int32_t>;

  static constexpr const char* kFileName = "packages";

  PackageDatabase();
  ~PackageDatabase() override;

  // Opens "packages" in the folder (the data folder when null or empty),
  // creating it at version 1 and raising it to version 4 as needed. The
  // configuration's language picks the collation of display names.
  int32_t Init(const char* folder, const ostrellib::localization::LocalizationConfig* config);

  bool OnError(int code, sqlite3* handle, const char* message, const char* sql) override;

  const Astring& Path() const { return path_; }

  // --- Reading packages -----------------------------------------------------
  int32_t GetPackagesToInstall(std::vector<Package>& packages);
  int32_t GetPackagesToUninstall(std::vector<Package>& packages);
  int32_t GetPreparingPackages(std::vector<Package>& packages);
  int32_t GetOutdatedVersionsOfInstalls(std::vector<Package>& packages);

  // --- Recording progress ---------------------------------------------------
  int32_t SetPackageStatus(int32_t packageId, int32_t status);
  int32_t SetPackageOperation(int32_t packageId, int32_t operation);
  int32_t SetFileMode(int32_t fileId, int32_t mode);
  int32_t MarkFileInstalled(int32_t fileId);
  int32_t MarkFileRemoved(int32_t fileId);
  // Stores the requested operations (an install also marks the installed
  // other version of that name for uninstalling) and returns every package
  // concerned. All or nothing.
  int32_t ApplyOperations(const std::vector<OperationPair>& pairs, std::vector<Package>& packages);
  // After an uninstall: deletes an outdated package, returns any other to
  // "not installed" with no operation. All or nothing.
  int32_t FinishUninstall(const Package& package);
  // After an install: status "installed" and no operation, both or neither.
  int32_t FinishInstall(int32_t packageId);
  // After a package's check: its files verified (mode 4) and the package
  // prepared (status 3), all or nothing.
  int32_t FinishCheck(int32_t packageId, const std::vector<int32_t>& verifiedFileIds);
  // Whether an installed package (status 4) other than the given one lists
  // a file at the same place (target folder and path). With sameContent,
  // only a file with the same checksum that is itself installed (mode 5)
  // counts. Files shared between packages stay on the target while one of
  // them needs them, and are installed only once.
  int32_t IsFileOfOtherInstalledPackage(int32_t packageId, const PackageFile& file, bool sameContent, bool& listed);

  // --- Application information ----------------------------------------------
  int32_t GetPlatform(std::string& platform);
  int32_t GetBrand(std::string& brand);
  int32_t SetAppVersion(const std::string& version);
  int32_t SetPlatform(const std::string& platform);
  int32_t SetBrand(const std::string& brand);
  int32_t SetApplicationFromInstalled();
  int32_t SetUpdaterState(int32_t state);

  // --- Durability -------------------------------------------------------------
  // A working copy of another database (copied back whole, never used after
  // a crash) keeps its rollback journal in memory and is not synced; any
  // other database keeps a journal file and syncs every commit. Outside a
  // transaction; 0 or 4.
  int32_t SetWorkingCopy(bool workingCopy);

  // --- Merging a parsed update description ----------------------------------
  // Lets the caller of a merge stop it from another thread without waiting
  // for it: MayContinue is asked before the merge and often while it runs
  // (it must be quick and take no lock the merge's caller may hold), MayCommit
  // once before the commit, after which the merge can no longer be stopped.
  // A false answer ends the merge with nothing of it stored.
  class MergeGate {
  public:
    virtual ~MergeGate() = default;
    virtual bool MayContinue() = 0;
    virtual bool MayCommit() = 0;
  };

  // Brings the database in line with the description in one immediate
  // transaction: 0, 3 (not open), 4 (nothing of the merge is stored) or 8
  // (the gate stopped it; nothing is stored). Packages with a file that the
  // description may not install (a path that leaves its folder, a checksum
  // that is not a full MD5) are left out and logged.
  int32_t UpdateDatabase(const std::vector<Group>& groups, const std::vector<Package>& packages,
                         MergeGate* gate = nullptr);

private:
  friend int WcsCollCompare(void* context, int length1, const void* text1, int length2, const void* text2);

  // Schema and versions.
  int32_t _CreateDb();
  bool _UpgradeDb(int version);
  bool _ApplyUpgradeSteps(int version);
  bool _UpgradeDbToCommands(const std::vector<const char*>& statements, int version);
  bool _SetDbVersion(int version);
  void _RollbackIfOpen();
  // True when the connection's last result is no error (a lookup found no row).
  bool NoSqliteError() const;

  // Queries.
  int32_t _ReadPackages(const Astring& sql, std::vector<Package>& packages);
  int32_t _ReadPackagesById(const std::vector<int32_t>& ids, std::vector<Package>& packages);
  int32_t _FindInstalledOldVersion(int32_t newId, int32_t& oldId);
  int32_t _SetPackageOperation(int32_t packageId, int32_t operation);
  int32_t _ReadAppInfoText(const char* sql, std::string& text);
  int32_t _SetAppInfo(const char* checkSql, const char* updateSql, const char* placeholder,
                      const std::string* text, int32_t number);

  // Merge steps.
  bool _InsertNewAndUpdateOldGroups(std::vector<Group>& groups);
  bool _InsertGroup(Group& group);
  bool _UpdateGroup(Group& group);
  bool _MarkPackagesOutdated(const std::vector<Package>& packages);
  bool _InsertOrUpdatePackages(std::vector<Package>& packages);
  bool _InsertPackage(Package& package);
  bool _InsertPackageFile(const PackageFile& file, int32_t packageId);
  bool _UpdatePackage(const Package& package);
  bool _UpdatePackageMembershipInGroups(const Package& package);
  bool _DeleteOutdatedPackages();
  bool _DeleteEmptyGroups();
  bool _RebuildGroupClosure(const std::vector<Group>& groups);
  bool _ReadClosureRow(int32_t gid, std::vector<int32_t>& contained);
  bool _WriteClosureDifference(int32_t gid, const std::vector<int32_t>& stored, const std::vector<int32_t>& wanted);
  // True once the caller's gate has stopped the merge.
  bool _MergeStopped();
  bool _FindGroupId(const char* name, int32_t& id);
  bool _GetGroupParent(const std::string& name, int32_t& parent);
  bool _FindPackageId(const std::string& name, const std::string& version, int32_t type, int32_t& id);

  // Lookup indexes that keep the merge linear in the number of packages.
  void _EnsureLookupIndexes();

  class MergeStatements;

  Astring path_;
  std::recursive_mutex lock_;
  std::unique_ptr<MergeStatements> statements_;  // only while a merge runs
  std::unique_ptr<std::locale> collationLocale_;
};

// The comparison registered as the collation "WCSCOLL"; the context is the database.
int WcsCollCompare(void* context, int length1, const void* text1, int length2, const void* text2);

} // namespace updaterlib
