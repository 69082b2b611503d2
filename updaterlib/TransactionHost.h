// What a package transaction and its tasks use of the updater service that
// runs them: the service thread (its event loop runs every step), the
// package database, the data folder, the download manager and the progress
// reports. The updater service implements it; tests may supply their own.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Event.h"
#include "updaterlib/UpdaterEvents.h"

class Athr;

namespace ostrellib::network::http {
class HttpDownloadManager;
}

namespace updaterlib {

class PackageDatabase;
class PackageTransaction;

// The command the service sends to its running transaction (0 = abort).
class TransactionCommandEvent : public ostrellib::core::Event {
public:
  static constexpr int32_t kAbort = 0;
  explicit TransactionCommandEvent(int32_t command) : command(command) {}
  int32_t command;
};

class TransactionHost {
public:
  // The default wait before a failed download or check is tried again.
  static constexpr uint32_t kDefaultRetryDelayMs = 20000;

  virtual ~TransactionHost() = default;

  // The thread whose event loop runs the transaction.
  virtual Athr* GetServiceThread() = 0;
  virtual PackageDatabase* GetDatabase() = 0;
  // The working folder below which the package files are downloaded.
  virtual const Astring& GetDataFolder() const = 0;
  virtual ostrellib::network::http::HttpDownloadManager* GetDownloadManager() = 0;
  // A download or checksum progress report (dropped after a cancel request).
  virtual void PostProgress(const ProgressEvent& event) = 0;
  // The install and uninstall progress of the transaction; any thread.
  virtual void ReportProgress(PackageTransaction* transaction) = 0;
  // The unit of the retry delay of a failed download (n * n * unit ms).
  virtual uint32_t GetRetryDelayMs() const { return kDefaultRetryDelayMs; }
};

} // namespace updaterlib
