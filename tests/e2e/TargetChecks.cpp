/*
 * Reads a target back through SQLite and the file system, so that tests can hold what its database
 * claims against the files on disk. ReadTargetDatabase collects the package statuses,
 * AllFilesInPlace and NoFileInPlace look for one package's files, and UnaccountedFiles takes what
 * the database explains away from what FilesBelow finds. Each database reader opens its own
 * read-only connection and closes it before it returns, so calls share no state. A database that
 * does not open shows up in the result, not as an exception.
 */
#include "tests/e2e/TargetChecks.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/TempFolder.h"

namespace {

// Compares bytes over the common length, then lets the shorter text come first: "beta" against
// "beta2" gives 4 - 5 = -1. The lengths are needed because SQLite does not promise a terminating
// zero here.
int CompareTexts(void*, int leftLength, const void* left, int rightLength, const void* right) {
  const int common = leftLength < rightLength ? leftLength : rightLength;
  const int order = std::char_traits<char>::compare(static_cast<const char*>(left), static_cast<const char*>(right),
                                                    static_cast<size_t>(common));
  return order != 0 ? order : leftLength - rightLength;
}

std::string ReadAll(const std::string& path) { return lmv::testing::ReadWholeFile(path); }

// The database read-only with the program's collation; null when it does not open.
sqlite3* OpenReadOnly(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    return nullptr;
  }
  // The database file stores only a collation's name, so every connection must register the
  // function before it runs a statement that needs it.
  sqlite3_create_collation(db, "WCSCOLL", SQLITE_UTF8, nullptr, &CompareTexts);
  return db;
}

// Copies the text, since SQLite's pointer lasts only until the next step or finalize; NULL becomes
// an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

TargetDatabase ReadTargetDatabase(const std::string& path) {
  TargetDatabase result;
  result.exists = std::filesystem::exists(path);
  if (!result.exists) {
    return result;
  }
  sqlite3* db = OpenReadOnly(path);
  if (db == nullptr) {
    // The file is there but does not open: exists is true, whole stays false and both maps are
    // empty.
    return result;
  }
  sqlite3_stmt* statement = nullptr;
  bool whole = false;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    // A sound database gives the single row "ok"; otherwise the first row already describes a
    // problem.
    whole = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
  }
  sqlite3_finalize(statement);
  // Finalizing null does nothing, so the finalize below is also right when the second query is
  // skipped.
  statement = nullptr;
  if (whole && sqlite3_prepare_v2(db, "SELECT name, status, version FROM lmv_packages", -1, &statement, nullptr) ==
                   SQLITE_OK) {
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      const unsigned char* version = sqlite3_column_text(statement, 2);
      // Two versions of one package share this key and the row read last wins; the other map keeps
      // them apart as "beta/1" and "beta/2".
      result.statusByName[name] = sqlite3_column_int(statement, 1);
      result.statusByNameAndVersion[name + "/" + (version ? reinterpret_cast<const char*>(version) : "")] =
          sqlite3_column_int(statement, 1);
    }
    // Only a query that ran to its end counts as whole; an error between rows leaves false, with
    // the rows read so far in the maps.
    result.whole = step == SQLITE_DONE;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

std::string InstalledPath(const std::string& productFolder, const CatalogueFile& file) {
  return productFolder + "/" + (file.targetDir.empty() ? "" : file.targetDir + "/") + file.path;
}

bool AllFilesInPlace(const std::string& productFolder, const CataloguePackage& package) {
  for (const CatalogueFile& file : package.files) {
    const std::string path = InstalledPath(productFolder, file);
    if (!std::filesystem::exists(path) || Md5Hex(ReadAll(path)) != file.md5) {
      return false;
    }
  }
  return true;
}

// Not the opposite of AllFilesInPlace: with one of two files present both return false, and for a
// package without files both return true.
bool NoFileInPlace(const std::string& productFolder, const CataloguePackage& package) {
  for (const CatalogueFile& file : package.files) {
    if (std::filesystem::exists(InstalledPath(productFolder, file))) {
      return false;
    }
  }
  return true;
}

bool IsReadOnly(const std::string& path) {
  return (std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write) ==
         std::filesystem::perms::none;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // With the error code a missing folder gives an end iterator, and so an empty list, instead of
  // an exception.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) {
      files.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    }
  }
  // Directory order is unspecified; sorting lets callers compare two lists directly.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> UnaccountedFiles(const std::string& productFolder) {
  std::set<std::string> accounted;
  for (const std::string name : {"packages", "package.dat"}) {
    for (const char* suffix : {"", ".tmp", ".new"}) {
      accounted.insert(name + suffix);
    }
  }
  const std::string database = productFolder + "/packages";
  // Without a readable database only the fixed names above are accounted for, so every other file
  // is reported.
  sqlite3* db = std::filesystem::exists(database) ? OpenReadOnly(database) : nullptr;
  if (db != nullptr) {
    sqlite3_stmt* statement = nullptr;
    // Status 4 installed; status 2 being changed, mode 1 not on the target.
    if (sqlite3_prepare_v2(db,
                           "SELECT f.target_dir, f.file_path FROM lmv_package_files f "
                           "JOIN lmv_packages p ON p.id = f.pkgid WHERE p.status = 4 OR (p.status = 2 AND f.mode > 1)",
                           -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string dir = ColumnText(statement, 0);
        std::string path = (dir.empty() ? "" : dir + "/") + ColumnText(statement, 1);
        // FilesBelow returns forward slashes, so a recorded "Voices\Beta" must become
        // "Voices/Beta" before the names can match.
        std::replace(path.begin(), path.end(), '\\', '/');
        accounted.insert(path);
      }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  std::vector<std::string> unaccounted;
  for (const std::string& file : FilesBelow(productFolder)) {
    if (accounted.count(file) == 0) {
      unaccounted.push_back(file);
    }
  }
  return unaccounted;
}
