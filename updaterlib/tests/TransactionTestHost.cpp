#include "updaterlib/tests/TransactionTestHost.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "updaterlib/PackageTransaction.h"

namespace updaterlib::testing {

struct ScriptedServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex lock;
  std::map<std::string, std::string> bodies;
  std::map<std::string, std::deque<Answer>> scripts;
  std::map<std::string, int> requests;
  std::atomic<bool> stopping{false};
};

ScriptedServer::ScriptedServer() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  impl->server.Get(R"(/files/(.+))", [impl](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    Answer answer;
    {
      std::lock_guard<std::mutex> guard(impl->lock);
      ++impl->requests[name];
      auto& script = impl->scripts[name];
      if (!script.empty()) {
        answer = script.front();
        script.pop_front();
      } else if (impl->bodies.count(name)) {
        answer.body = impl->bodies[name];
      } else {
        answer.status = 404;
      }
    }
    response.status = answer.status;
    if (!answer.slow) {
      response.set_content(answer.body, "application/octet-stream");
      return;
    }
    auto body = std::make_shared<std::string>(answer.body);
    response.set_content_provider(
        body->size(), "application/octet-stream", [impl, body](size_t offset, size_t length, httplib::DataSink& sink) {
          if (impl->stopping) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          const size_t chunk = std::min<size_t>(length, 1000);
          return sink.write(body->data() + offset, chunk);
        });
  });
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedServer::~ScriptedServer() {
  impl_->stopping = true;
  impl_->server.stop();
  impl_->thread.join();
}

void ScriptedServer::SetBody(const std::string& name, const std::string& body) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->bodies[name] = body;
}

void ScriptedServer::Script(const std::string& name, Answer answer) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->scripts[name].push_back(std::move(answer));
}

std::string ScriptedServer::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/files/" + name;
}

int ScriptedServer::Requests(const std::string& name) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  auto it = impl_->requests.find(name);
  return it == impl_->requests.end() ? 0 : it->second;
}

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
  thread_.CreateThread();
}

TestHost::~TestHost() {
  thread_.HardStop();
}

void TestHost::PostProgress(const ProgressEvent& event) {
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
  thread_.PostAsyncCall([this, operations] { runs_.OnPreparePackages(operations); });
}

int32_t TestHost::WaitForEnd() {
  std::unique_lock<std::mutex> guard(lock_);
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
  if (!cancelRequested_.exchange(true)) {
    cancelCommand_.Post(new TransactionCommandEvent(TransactionCommandEvent::kAbort));
  }
}

int TestHost::Ends() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ends_;
}

} // namespace updaterlib::testing
