// The wizard's transaction factories: besides the tasks of a transaction
// they prepare the chosen target and carry the package database between the
// target's product folder and the wizard's working folder, where the updater
// service works on its copy. One algorithm serves the handheld and the card
// over TargetFiles; the two factories supply the target's files, its product
// folder and their file tasks.
//
// The database copy keeps what it found on the target. A database that could
// not be read whole is never replaced: the factory then builds no
// transaction and writes nothing back, so a broken connection cannot cost
// the target its records of installed packages. Files written to the target
// go there under a temporary name first and are renamed into place, so the
// target never holds half a database. A processing run writes the database
// back before a package's files change (the package marked as being
// changed), after each package and at its end (RecordOnTarget).
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/Astring.h"
#include "ostrellib/debug/Log.h"
#include "tools/lumavika_wizard/targets/TargetFiles.h"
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
    kFailed = 3,     // it could not be read whole, or is no package database: nothing may be written back
  };

  // tempFolder: the working folder, ending in a separator; log: the module
  // the target's messages go to.
  WizardPackageTransactionFactory(const Astring& tempFolder, ostrellib::debug::LogModule& log);

  // A plain package task counting the package's bytes; none after a failed
  // database copy (the transaction is then not built).
  std::unique_ptr<updaterlib::PackageTask> _CreatePackageTask(updaterlib::PackageTransaction* transaction,
                                                              const updaterlib::Package& package) override;

  // Makes the target usable; true here.
  virtual bool PrepareTarget() { return true; }
  // Copies the target's database into the working folder. True only when it
  // was read whole; DatabaseCopyResult tells a missing database from a
  // failure. An installed package whose files are not all on the target is
  // then shown as not installed (CheckInstalledPackages).
  virtual bool CopyDBtoTmp();
  // Copies "package.dat" (when beside the program) and the working database
  // into the target's product folder, each replaced in one step. False,
  // writing nothing, unless CopyDBtoTmp read the target's database or found
  // it missing.
  virtual bool CopyDBtoTarget();
  // The bytes a processing run writes to the target besides the packages'
  // own files: the database, twice (a new copy goes there whole before it
  // replaces the one the run wrote earlier), and "package.dat" when it lies
  // beside the program. The space check adds them to what the selection
  // takes.
  uint64_t BytesWrittenBesidePackages() const;
  // The working database back to the target (only it), under the same rule.
  bool RecordOnTarget() override;
  // The working database is the copy CopyDBtoTmp makes again on every run.
  bool WorksOnRecordCopy() const override { return true; }

  DatabaseCopy DatabaseCopyResult() const { return databaseCopy_; }
  // Whether the working database may replace the target's.
  bool MayWriteDatabaseBack() const {
    return databaseCopy_ == DatabaseCopy::kCopied || databaseCopy_ == DatabaseCopy::kNotFound;
  }

protected:
  // The target's files as they can be reached now.
  virtual std::unique_ptr<TargetFiles> MakeTargetFiles() const = 0;
  // The product path on the target.
  virtual Astring TargetFolder() const = 0;
  // Whether a "package.dat" that cannot be written ends the copy back. The
  // one place where the handheld and the card differ on purpose: on the
  // handheld the running product may hold "package.dat" open, which must not
  // keep the database from the handheld; on a card a refused write means a
  // full or locked card, where the database would fail the same way, so the
  // copy stops and the record written by the processing run stays.
  virtual bool StopsWithoutPackageDat() const = 0;

  const Astring& TempFolder() const { return tempFolder_; }
  void SetDatabaseCopy(DatabaseCopy result) { databaseCopy_ = result; }

private:
  Astring TargetFile(const char* name) const;

  const Astring tempFolder_;
  ostrellib::debug::LogModule& log_;
  DatabaseCopy databaseCopy_ = DatabaseCopy::kNotCopied;
};
