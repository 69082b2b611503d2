// The wizard's transaction factories: besides the tasks of a transaction
// they prepare the chosen target and carry the package database between the
// target's product folder and the wizard's working folder, where the updater
// service works on its copy.
//
// The database copy keeps what it found on the target. A database that could
// not be read whole is never replaced: the factory then builds no
// transaction and writes nothing back, so a broken connection cannot cost
// the target its records of installed packages. Files written to the target
// go there under a temporary name first and are renamed into place, so the
// target never holds half a database.
#pragma once

#include <cstdint>
#include <memory>

#include "updaterlib/PackageTransactionFactory.h"

// The names of the database and of the file copied beside it.
inline constexpr const char* kPackageDatabaseName = "packages";
inline constexpr const char* kPackageDatName = "package.dat";
// The suffixes of a file on its way to the target: written whole under the
// first, renamed to the second once complete, then to its own name.
inline constexpr const char* kWritingSuffix = ".tmp";
inline constexpr const char* kCompleteSuffix = ".new";

class WizardPackageTransactionFactory : public updaterlib::PackageTransactionFactory {
public:
  // What the last copy of the target's database into the working folder found.
  enum class DatabaseCopy : int32_t {
    kNotCopied = 0,  // no copy was made yet
    kCopied = 1,     // read whole
    kNotFound = 2,   // the target has none: the service starts a new one
    kFailed = 3,     // it could not be read whole: nothing may be written back
  };

  // A plain package task counting the package's bytes; none after a failed
  // database copy (the transaction is then not built).
  std::unique_ptr<updaterlib::PackageTask> _CreatePackageTask(updaterlib::PackageTransaction* transaction,
                                                              const updaterlib::Package& package) override;

  // Makes the target usable; true here.
  virtual bool PrepareTarget() { return true; }
  // Copies the target's database into the working folder. True only when it
  // was read whole; DatabaseCopyResult tells a missing database from a failure.
  virtual bool CopyDBtoTmp() { return true; }
  // Copies "package.dat" (when beside the program) and the working database
  // into the target's product folder.
  virtual bool CopyDBtoTarget() { return true; }

  DatabaseCopy DatabaseCopyResult() const { return databaseCopy_; }
  // Whether the working database may replace the target's.
  bool MayWriteDatabaseBack() const {
    return databaseCopy_ == DatabaseCopy::kCopied || databaseCopy_ == DatabaseCopy::kNotFound;
  }

protected:
  void SetDatabaseCopy(DatabaseCopy result) { databaseCopy_ = result; }

private:
  DatabaseCopy databaseCopy_ = DatabaseCopy::kNotCopied;
};
