// The test side of the transactions: a service thread with its event loop,
// a real package database in a temporary folder, the download manager over
// the libcurl transport, the runs, and the package files on the loopback
// server of the test support.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/localization/LocalizationConfig.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/system/Athr.h"
#include "tests/support/LoopbackServer.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageRuns.h"
#include "updaterlib/PackageTransactionFactory.h"

namespace updaterlib::testing {

// The package files at "/files/<name>" on the loopback server: the scripted
// answers of a file first, once each, then its body (404 without one).
class ScriptedServer {
public:
  struct Answer {
    int status = 200;
    std::string body;
    bool slow = false;  // the body in pieces of 1000 bytes, 100 ms apart
    // Only this many bytes of the body are sent before the connection drops.
    uint64_t sendOnly = lmv::testing::HttpAnswer::kWhole;
  };

  void SetBody(const std::string& name, const std::string& body);
  void Script(const std::string& name, Answer answer);
  std::string Url(const std::string& name) const;
  int Requests(const std::string& name) const;

private:
  lmv::testing::LoopbackServer server_;
};

class TestHost : public RunHost {
public:
  explicit TestHost(const std::string& folder);
  ~TestHost() override;

  Athr* GetServiceThread() override { return &thread_; }
  PackageDatabase* GetDatabase() override { return &database_; }
  const Astring& GetDataFolder() const override { return folder_; }
  ostrellib::network::http::HttpDownloadManager* GetDownloadManager() override { return manager_.get(); }
  void PostProgress(const ProgressEvent& event) override;
  void ReportProgress(PackageTransaction* transaction) override;
  uint32_t GetRetryDelayMs() const override { return 50; }
  PackageTransactionFactory* GetTransactionFactory() override { return factoryOverride_ ? factoryOverride_ : &factory_; }
  // The factory of the next runs (not owned; null: the local tasks' own).
  void SetFactory(PackageTransactionFactory* factory) { factoryOverride_ = factory; }
  void FinishPreparation(int32_t code) override;
  void FinishProcessing(int32_t code) override;
  void ConnectCancel(PackageTransaction* transaction) override;
  void ClearCancelRequested() override { cancelRequested_ = false; }

  // Runs a preparation / processing run on the service thread and waits for its end code.
  int32_t Prepare(const std::vector<std::pair<int32_t, int32_t>>& operations);
  int32_t Process();
  void StartPrepare(const std::vector<std::pair<int32_t, int32_t>>& operations);
  void StartProcess();
  int32_t WaitForEnd();
  void Cancel();
  // Download progress reports seen so far.
  int DownloadReports() const { return downloadReports_.load(); }
  int Ends() const;
  PackageRuns& Runs() { return runs_; }

private:
  Athr thread_;
  Astring folder_;
  PackageDatabase database_;
  std::shared_ptr<ostrellib::network::http::HttpDownloadManager> manager_;
  PackageTransactionFactory factory_;
  PackageTransactionFactory* factoryOverride_ = nullptr;
  PackageRuns runs_;
  ostrellib::core::Notifier cancelCommand_;
  std::atomic<bool> cancelRequested_{false};
  std::atomic<int> downloadReports_{0};
  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::deque<int32_t> codes_;
  int ends_ = 0;
};

} // namespace updaterlib::testing
