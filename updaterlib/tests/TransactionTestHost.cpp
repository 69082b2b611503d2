/*
 * Plays the service's part for package preparation and processing runs, and scripts the package
 * files they download. A caller queues answers on the server and starts a run, which is posted to
 * the service thread. The run reports back through the Finish calls, and its code waits in a queue
 * under lock_ until WaitForEnd takes it. Both kinds of run share that queue, so codes come out in
 * the order the runs ended.
 */
#include "updaterlib/tests/TransactionTestHost.h"

#include <chrono>

#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "updaterlib/PackageTransaction.h"

namespace updaterlib::testing {

namespace {

std::string FilePath(const std::string& name) { return "/files/" + name; }

} // namespace

void ScriptedServer::SetBody(const std::string& name, const std::string& body) {
  server_.Serve(FilePath(name), {.body = body});
}

void ScriptedServer::Script(const std::string& name, Answer answer) {
  lmv::testing::HttpAnswer scripted{.status = answer.status, .body = std::move(answer.body)};
  scripted.sendOnly = answer.sendOnly;
  if (answer.slow) {
    // A body of 5000 bytes goes out in 5 pieces, roughly half a second in all, which leaves time
    // to act in mid-transfer.
    scripted.pieceSize = 1000;
    scripted.pieceDelay = std::chrono::milliseconds(100);
  }
  server_.Queue(FilePath(name), std::move(scripted));
}

std::string ScriptedServer::Url(const std::string& name) const { return server_.Url(FilePath(name)); }

int ScriptedServer::Requests(const std::string& name) const { return server_.RequestCount(FilePath(name)); }

namespace {

class EnglishConfig : public ostrellib::localization::LocalizationConfig {
public:
  const char* GetLanguageId() const override { return "en"; }
  const char* GetLanguageName() const override { return "English"; }
};

const EnglishConfig& English() {
  static const EnglishConfig config;
  return config;
}

} // namespace

TestHost::TestHost(const std::string& folder)
    : folder_(folder.c_str()), manager_(ostrellib::network::http::HttpDownloadManager::Create()), runs_(this),
      cancelCommand_(&thread_) {
  database_.Init(folder.c_str(), &English());
  manager_->SetFactory(std::make_unique<HttpFactoryWizard>());
  // The thread starts last, with the database and the transport factory already in place for the
  // first posted run.
  thread_.CreateThread();
}

TestHost::~TestHost() {
  // Members are destroyed after this body, so the stop comes while the objects that posted runs
  // use still exist.
  thread_.HardStop();
}

void TestHost::PostProgress(const ProgressEvent& event) {
  // After a cancel, reports no longer count until ClearCancelRequested resets the flag.
  if (cancelRequested_) {
    return;
  }
  if (event.stage == kStageDownload) {
    ++downloadReports_;
  }
}

void TestHost::ReportProgress(PackageTransaction* transaction) {
  // Read on the service thread, as the service does.
  (void)transaction->GetInstalledBytes();
  (void)transaction->GetUninstalledBytes();
}

void TestHost::FinishPreparation(int32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  codes_.push_back(code);
  // Unlike codes_, this count never shrinks, so a run that ends twice shows even after its first
  // code was taken.
  ++ends_;
  ended_.notify_all();
}

void TestHost::FinishProcessing(int32_t code) { FinishPreparation(code); }

void TestHost::ConnectCancel(PackageTransaction* transaction) {
  cancelCommand_.AddListener(transaction, [transaction](ostrellib::core::Event* event) {
    transaction->OnCommand(static_cast<TransactionCommandEvent*>(event)->command);
  });
}

void TestHost::StartPrepare(const std::vector<std::pair<int32_t, int32_t>>& operations) {
  // The operations are captured by copy because the caller's vector may be gone when the service
  // thread gets to them.
  thread_.PostAsyncCall([this, operations] { runs_.OnPreparePackages(operations); });
}

int32_t TestHost::WaitForEnd() {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate also covers a run that ended before the wait began; -100 means that no code came
  // within 20 s.
  if (!ended_.wait_for(guard, std::chrono::seconds(20), [this] { return !codes_.empty(); })) {
    return -100;
  }
  const int32_t code = codes_.front();
  codes_.pop_front();
  return code;
}

int32_t TestHost::Prepare(const std::vector<std::pair<int32_t, int32_t>>& operations) {
  StartPrepare(operations);
  return WaitForEnd();
}

void TestHost::StartProcess() {
  thread_.PostAsyncCall([this] { runs_.OnStartProcessPackages(); });
}

int32_t TestHost::Process() {
  StartProcess();
  return WaitForEnd();
}

void TestHost::Cancel() {
  // The exchange lets repeated calls post a single abort until the flag is cleared.
  if (!cancelRequested_.exchange(true)) {
    cancelCommand_.Post(std::make_unique<TransactionCommandEvent>(TransactionCommandEvent::kAbort));
  }
}

int TestHost::Ends() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ends_;
}

} // namespace updaterlib::testing
