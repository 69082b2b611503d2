/*
 * Compares the installed packages recorded in a PC copy of the target's database with the files
 * really on the target, and corrects the records that no longer hold. The database must first
 * prove to be a sound SQLite file. The installed packages are then read into memory, the file rows
 * of each are checked against the target, and a package that is not whole has its status and its
 * files' mode rewritten in the copy. Writing that copy back to the target is not done here.
 */
#include "tools/lumavika_wizard/targets/InstalledPackageCheck.h"

#include <cstring>
#include <string>
#include <vector>

#include "ostrellib/files/Afile.h"
#include "ostrellib/sqlite/Command.h"
#include "ostrellib/sqlite/Connection.h"
#include "updaterlib/Package.h"
#include "updaterlib/PackageFileChecks.h"

using ostrellib::debug::kError;
using ostrellib::debug::kWarning;

namespace {

// The first bytes of every SQLite database file; an empty file has none.
constexpr char kSqliteHeader[] = "SQLite format 3";

// Compares 16 bytes: the 15 characters of the text and its terminating zero, which is part of the
// SQLite header too. A shorter file fails because fewer than 16 bytes are read.
bool HasSqliteHeader(const Astring& path) {
  Afile file;
  file.SetLogErrors(false);
  if (!file.OpenRead(path.c_str())) {
    return false;
  }
  char header[sizeof(kSqliteHeader)] = {};
  int read = 0;
  return file.Read(header, static_cast<int>(sizeof(header)), &read) && read == static_cast<int>(sizeof(header)) &&
         std::memcmp(header, kSqliteHeader, sizeof(header)) == 0;
}

struct InstalledPackage {
  int32_t id = 0;
  std::string name;
  uint32_t size = 0;
};

struct FileRow {
  std::string path;
  std::string dir;
};

// Whether every file of the package is on the target and their sizes add
// up to the package's.
bool IsWhole(const InstalledPackage& package, const std::vector<FileRow>& rows, TargetFiles& files,
             const Astring& targetFolder, ostrellib::debug::LogModule& log) {
  // Summed in 64 bits, so files totalling more than 4 GiB cannot wrap round to a matching size.
  uint64_t bytes = 0;
  for (const FileRow& row : rows) {
    // Checked before the path is built, because file and folder names come from the database. One
    // such row makes the whole package count as not installed.
    if (!updaterlib::IsContainedRelativePath(row.path, false) || !updaterlib::IsContainedRelativePath(row.dir, true)) {
      LMV_LOG(log, kError, "Package %s lists the file %s in %s, which leaves the product folder; it is not looked for.",
              package.name.c_str(), row.path.c_str(), row.dir.c_str());
      return false;
    }
    const TargetFiles::Info info = files.Inspect(InstalledTargetPath(targetFolder, row.dir, row.path));
    if (info.presence == TargetFiles::Presence::kMissing) {
      LMV_LOG(log, kWarning, "Package %s is recorded as installed, but its file %s is not on the target.",
              package.name.c_str(), row.path.c_str());
      return false;
    }
    // Ends the check at once, without looking at the remaining rows or the sum. Otherwise a
    // dropped connection would mark every package as not installed.
    if (info.presence != TargetFiles::Presence::kPresent) {
      return true;  // the target cannot be asked: the record stands
    }
    bytes += info.size;
  }
  // A recorded size of 0 skips the comparison. With 1000 recorded, files of 700 and 300 bytes
  // pass, while 700 and 299 fail; a package without file rows sums to 0 and fails as well.
  if (package.size != 0 && bytes != package.size) {
    LMV_LOG(log, kWarning, "Package %s is recorded as installed with %u bytes, but its files on the target hold %llu.",
            package.name.c_str(), package.size, static_cast<unsigned long long>(bytes));
    return false;
  }
  return true;
}

} // namespace

bool CheckInstalledPackages(const Astring& database, TargetFiles& files, const Astring& targetFolder,
                            ostrellib::debug::LogModule& log) {
  // Needed before opening, because SQLite accepts an empty file as a valid empty database and the
  // check below would pass it.
  if (!HasSqliteHeader(database)) {
    return false;
  }
  ostrellib::sqlite::Connection connection;
  if (!connection.Open(database)) {
    return false;
  }
  {
    ostrellib::sqlite::Command check(connection);
    // SQLite answers a sound database with the single row "ok"; otherwise the first row describes
    // a problem.
    if (!check.Create("PRAGMA quick_check") || !check.GetRow() || std::strcmp(check.GetText(0), "ok") != 0) {
      return false;
    }
  }
  if (!connection.TableExists("lmv_packages") || !connection.TableExists("lmv_package_files")) {
    return true;
  }
  // The list is complete before any status changes, so the updates below cannot disturb a query
  // that selects by status.
  std::vector<InstalledPackage> installed;
  {
    ostrellib::sqlite::Command query(connection);
    if (!query.Create("SELECT id, name, size FROM lmv_packages WHERE status = :status") ||
        !query.Bind(int32_t{updaterlib::kStatusInstalled}, ":status")) {
      return false;
    }
    while (query.GetRow()) {
      InstalledPackage package;
      package.id = query.GetInt(0);
      // A NULL column gives a null pointer, which std::string must not be built from.
      const char* name = query.GetText(1);
      package.name = name ? name : "";
      package.size = static_cast<uint32_t>(query.GetInt(2));
      installed.push_back(package);
    }
  }
  ostrellib::sqlite::Command rows(connection);
  ostrellib::sqlite::Command notInstalled(connection);
  ostrellib::sqlite::Command filesGone(connection);
  if (!rows.Create("SELECT file_path, target_dir FROM lmv_package_files WHERE pkgid = :id") ||
      !notInstalled.Create("UPDATE lmv_packages SET status = :status WHERE id = :id") ||
      !filesGone.Create("UPDATE lmv_package_files SET mode = :mode WHERE pkgid = :id")) {
    return false;
  }
  for (const InstalledPackage& package : installed) {
    // The rows are collected first, so the slower questions to the target are asked after the
    // query has run to its end.
    std::vector<FileRow> listed;
    if (!rows.Bind(package.id, ":id")) {
      return false;
    }
    while (rows.GetRow()) {
      const char* path = rows.GetText(0);
      const char* dir = rows.GetText(1);
      listed.push_back({path ? path : "", dir ? dir : ""});
    }
    if (IsWhole(package, listed, files, targetFolder, log)) {
      continue;
    }
    LMV_LOG(log, kWarning, "Package %s is shown as not installed.", package.name.c_str());
    // Both tables are changed together, so that a package marked not installed does not keep files
    // marked as present.
    if (!notInstalled.Bind(int32_t{updaterlib::kStatusNotInstalled}, ":status") ||
        !notInstalled.Bind(package.id, ":id") || !notInstalled.Execute() ||
        !filesGone.Bind(int32_t{updaterlib::kFileNotPresent}, ":mode") || !filesGone.Bind(package.id, ":id") ||
        !filesGone.Execute()) {
      return false;
    }
  }
  return true;
}
