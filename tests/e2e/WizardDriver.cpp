/*
 * Runs one package installation against a live updater service and records how far it got. The
 * calling thread issues the commands and blocks on RunEnds, while listeners called from the
 * service's threads store result codes there and may cancel through Canceller. Synchronisation,
 * preparation and processing are strictly chained: a step starts only when the one before it ended
 * with code 0, so later fields of the result keep their defaults after a failure. Package names
 * are turned into ids from the working folder's database, which is read only after synchronisation
 * has ended.
 */
#include "tests/e2e/WizardDriver.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "platform/system/ThreadMessageQueue.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "updaterlib/UpdaterService.h"

namespace {

// Applies to each wait separately, so a whole run can take several times this long.
constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr uint32_t kShortRetryDelayMs = 20;

// Keeps the end of every run of the service; listeners run on several threads.
class RunEnds : public ostrellib::core::ListenerBase {
public:
  void Attach(updaterlib::UpdaterService& service) {
    service.taskDoneNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* done = static_cast<updaterlib::TaskDoneEvent*>(event);
      std::lock_guard hold(lock_);
      // A later run of the same kind overwrites the code of the earlier one.
      codes_[done->kind] = done->code;
      changed_.notify_all();
    });
  }
  // The code of the run of that kind, -1 when it did not end in time.
  int32_t WaitFor(int32_t kind) {
    std::unique_lock hold(lock_);
    // The predicate is tested before sleeping, so an end reported before this call is not missed.
    if (!changed_.wait_for(hold, kRunLimit, [&] { return codes_.count(kind) > 0; })) {
      return -1;
    }
    return codes_[kind];
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<int32_t, int32_t> codes_;
};

} // namespace

namespace {

// Expects a query whose first column is text and whose second is an integer. A database that does
// not open or a query that does not compile gives an empty list.
std::vector<std::pair<std::string, int32_t>> ReadIds(const std::string& database, const char* sql) {
  std::vector<std::pair<std::string, int32_t>> ids;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                         sqlite3_column_int(statement, 1));
      }
    }
    sqlite3_finalize(statement);
  }
  // Also reached when opening failed, because SQLite usually hands out a handle even then and it
  // must be closed.
  sqlite3_close(db);
  return ids;
}

// Keeps the progress reports of a run and cancels it when told to.
class Canceller : public ostrellib::core::ListenerBase {
public:
  Canceller(updaterlib::UpdaterService& service, std::function<bool(int32_t, uint64_t)> when)
      : service_(service), when_(std::move(when)) {
    if (when_) {
      service.progressNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
        const auto* progress = static_cast<updaterlib::ProgressEvent*>(event);
        const int32_t stage = progress->stage;
        // The load keeps the callback from being asked again after a cancel, and the exchange lets
        // just one of several reporting threads call Cancel.
        if (!cancelled_.load() && stage != updaterlib::kStageCancelRequested && when_(stage, progress->done) &&
            !cancelled_.exchange(true)) {
          service_.Cancel();
        }
      });
    }
  }

private:
  updaterlib::UpdaterService& service_;
  std::function<bool(int32_t, uint64_t)> when_;
  std::atomic<bool> cancelled_{false};
};

// Stops the service thread at once (HardStop polls in 50 ms steps).
void StopService(updaterlib::UpdaterService& service) {
  // Waiting here in 1 ms steps lets HardStop find a thread that has already finished. If the limit
  // passes first, HardStop is called all the same.
  service.PostMsg(platform::kMessageQuit, 0, 0);
  const auto limit = std::chrono::steady_clock::now() + kRunLimit;
  while (!service.IsFinished() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  service.HardStop();
}

} // namespace

std::vector<std::pair<std::string, int32_t>> PackageIds(const std::string& database) {
  return ReadIds(database, "SELECT name, id FROM lmv_packages");
}

std::vector<std::pair<std::string, int32_t>> PackageIdsByVersion(const std::string& database) {
  return ReadIds(database, "SELECT name || '@' || version, id FROM lmv_packages");
}

WizardDriver::WizardDriver(std::string descriptionUrl) : descriptionUrl_(std::move(descriptionUrl)) {}

InstallRun WizardDriver::Run(const PackageOperations& operations, const RunFaults& faults) {
  InstallRun run;
  const Astring workingFolder(GetTempDataFolder());
  // The factory is stored in the member at once, so Factory() returns this run's factory even when
  // the run ends early.
  if (TargetIsDevice) {
    factory_ = std::make_shared<RapiPackageTransactionFactory>(workingFolder);
  } else {
    factory_ = std::make_shared<SDPackageTransactionFactory>(workingFolder);
  }
  run.targetPrepared = factory_->PrepareTarget();
  // A failure here is only recorded; the service is still started and the run goes on.
  if (run.targetPrepared) {
    run.databaseCopied = factory_->CopyDBtoTmp();
  }

  GetConfigIni()->SetString("Updater", "PackagesUrl", descriptionUrl_.c_str());
  auto manager = ostrellib::network::http::HttpDownloadManager::Create();
  manager->SetFactory(std::make_unique<HttpFactoryWizard>());
  auto service = std::make_unique<updaterlib::UpdaterService>(workingFolder, "wince", "1", manager, &language_);
  service->SetTransactionFactory(factory_);
  service->SetRetryDelayMs(kShortRetryDelayMs);
  // Both listeners are attached before the thread is created, so no early event is lost. Being
  // declared after the service, they are destroyed before it on a normal return.
  RunEnds ends;
  ends.Attach(*service);
  Canceller canceller(*service, faults.cancelWhen);
  if (!service->CreateThread()) {
    return run;
  }
  // The service accepts commands once it has opened the database.
  const auto openBy = std::chrono::steady_clock::now() + kRunLimit;
  while (service->GetState() == updaterlib::UpdaterService::kStateInitial &&
         std::chrono::steady_clock::now() < openBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  service->StartSynchronization();
  run.synchronisation = ends.WaitFor(1);
  if (run.synchronisation == 0) {
    std::vector<std::pair<int32_t, int32_t>> chosen;
    const std::string database = std::string(workingFolder.c_str()) + "packages";
    for (const auto& [name, operation] : operations) {
      // A name with '@' is compared with "name@version", a plain one with the name alone. A plain
      // name held in two versions therefore selects both ids, and an unknown name selects nothing.
      const bool versioned = name.find('@') != std::string::npos;
      for (const auto& [known, id] : versioned ? PackageIdsByVersion(database) : PackageIds(database)) {
        if (known == name) {
          chosen.emplace_back(id, operation);
        }
      }
    }
    service->PreparePackages(chosen);
    run.preparation = ends.WaitFor(2);
    if (run.preparation == 0) {
      if (faults.beforeProcessing) {
        faults.beforeProcessing();
      }
      service->StartProcessPackages();
      if (faults.destroyServiceWhen) {
        const auto limit = std::chrono::steady_clock::now() + kRunLimit;
        // When the limit passes without a true answer, the service is destroyed just the same.
        while (!faults.destroyServiceWhen() && std::chrono::steady_clock::now() < limit) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The wizard goes away mid-run: nothing more is written.
        StopService(*service);
        service.reset();
        run.serviceDestroyed = true;
        return run;
      }
      // The database is copied back next even if this code is an error or -1.
      run.processing = ends.WaitFor(3);
      // The copy dialog has ended, whatever its outcome.
      run.databaseWritten = factory_->CopyDBtoTarget();
    }
  }
  StopService(*service);
  return run;
}
