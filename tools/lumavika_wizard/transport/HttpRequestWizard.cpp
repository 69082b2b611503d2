#include "tools/lumavika_wizard/transport/HttpRequestWizard.h"

#include "tools/lumavika_wizard/transport/RequestThr.h"

HttpRequestWizard::HttpRequestWizard(uint64_t taskId, const lumavika::transport::HttpTransportSettings& settings)
    : HttpRequest(taskId), thread_(std::make_unique<RequestThr>(this, settings)) {}

HttpRequestWizard::~HttpRequestWizard() {
  thread_->RequestCancel();
  thread_.reset();
}

bool HttpRequestWizard::Start() {
  if (thread_->CreateThread(0)) {
    return true;
  }
  // A thread that is merely slow to start still runs its transfer and
  // reports its end; only a thread that never ran leaves it to the caller.
  return thread_->ThreadId() != 0;
}

bool HttpRequestWizard::Cancel() {
  return thread_->RequestCancel();
}
