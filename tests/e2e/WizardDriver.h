// Drives one installation as the wizard's install page does: the target's
// transaction factory prepares the target and copies its database into the
// working folder, an updater service synchronises, prepares and processes
// the chosen packages, and the factory copies the database back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/localization/LocalizationConfig.h"

class WizardPackageTransactionFactory;

struct InstallRun {
  bool targetPrepared = false;
  bool databaseCopied = false;
  int32_t synchronisation = -1;  // the runs' result codes; -1 not run
  int32_t preparation = -1;
  int32_t processing = -1;
  bool databaseWritten = false;
  bool serviceDestroyed = false;  // the wizard went away during the processing run

  bool Completed() const { return synchronisation == 0 && preparation == 0 && processing == 0 && databaseWritten; }
};

// Package operations by name: 4 install, 2 uninstall. "name@version" names
// one version of a package that the database holds in several.
using PackageOperations = std::vector<std::pair<std::string, int32_t>>;

// What an unlucky user does to a run besides the plain road.
struct RunFaults {
  // Sees every progress report of the service (on the reporting thread):
  // its stage and the bytes it counts done; the first true cancels the run
  // that reports, as closing its dialog does.
  std::function<bool(int32_t stage, uint64_t done)> cancelWhen;
  // Runs once the preparation has succeeded, before the processing starts.
  std::function<void()> beforeProcessing;
  // Asked while the processing runs; true ends the wizard there: the
  // service is stopped and destroyed and nothing more is written.
  std::function<bool()> destroyServiceWhen;
};

class WizardDriver {
public:
  // descriptionUrl: the update server's description. The retry delay of
  // failed downloads is shortened so that retries do not slow the tests.
  explicit WizardDriver(std::string descriptionUrl);

  // One run on the chosen target (TargetIsDevice decides the factory).
  InstallRun Run(const PackageOperations& operations, const RunFaults& faults = {});

  // The factory of the last run.
  const std::shared_ptr<WizardPackageTransactionFactory>& Factory() const { return factory_; }

private:
  class Language : public ostrellib::localization::LocalizationConfig {
  public:
    const char* GetLanguageId() const override { return "1033"; }
    const char* GetLanguageName() const override { return "english"; }
  };

  std::string descriptionUrl_;
  Language language_;
  std::shared_ptr<WizardPackageTransactionFactory> factory_;
};

// The ids of the packages by name in a package database file.
std::vector<std::pair<std::string, int32_t>> PackageIds(const std::string& database);
// The same with "name@version" as the name.
std::vector<std::pair<std::string, int32_t>> PackageIdsByVersion(const std::string& database);
