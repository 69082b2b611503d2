#include "updaterlib/JobEnds.h"

#include <map>
#include <mutex>
#include <utility>

#include "ostrellib/core/JobFinishedEvent.h"

namespace updaterlib {

struct JobEnds::Port {
  std::mutex lock;
  ostrellib::core::Notifier* delivery = nullptr;  // null once the owner is gone
};

namespace {

using ostrellib::core::IJob;

// An ended job on its way to its owner's thread; owns the job until the
// owner takes it, so that an end that is never delivered deletes it.
class JobEndEvent : public ostrellib::core::Event {
public:
  explicit JobEndEvent(IJob* job) : job(job) {}
  ~JobEndEvent() override { delete job; }

  IJob* job;
};

// The process-wide notifier every routed job reports to; its handler runs
// on the job thread that posts.
class Router : public ostrellib::core::ListenerBase {
public:
  Router() { notifier.AddListener(this, &Router::Route); }

  void Expect(IJob* job, std::shared_ptr<JobEnds::Port> port) {
    std::lock_guard<std::mutex> guard(lock_);
    owners_[job] = std::move(port);
  }
  void Forget(IJob* job) {
    std::lock_guard<std::mutex> guard(lock_);
    owners_.erase(job);
  }

  ostrellib::core::Notifier notifier;

private:
  void Route(ostrellib::core::JobFinishedEvent* event) {
    IJob* job = event->job;
    std::shared_ptr<JobEnds::Port> port;
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto found = owners_.find(job);
      if (found == owners_.end()) {
        return;
      }
      port = std::move(found->second);
      owners_.erase(found);
    }
    {
      std::lock_guard<std::mutex> guard(port->lock);
      if (port->delivery) {
        port->delivery->Post(std::make_unique<JobEndEvent>(job));
        return;
      }
    }
    delete job;  // its owner is gone
  }

  std::mutex lock_;
  std::map<IJob*, std::shared_ptr<JobEnds::Port>> owners_;
};

Router& TheRouter() {
  // Never destroyed: a job thread may report while the process ends.
  static Router* router = new Router;
  return *router;
}

} // namespace

JobEnds::JobEnds(Athr* target, std::function<void(IJob*)> receive)
    : port_(std::make_shared<Port>()), delivery_(target), receive_(std::move(receive)) {
  port_->delivery = &delivery_;
  delivery_.AddListener(this, [this](ostrellib::core::Event* event) {
    auto* end = static_cast<JobEndEvent*>(event);
    IJob* job = end->job;
    end->job = nullptr;
    receive_(job);
  });
}

JobEnds::~JobEnds() {
  std::lock_guard<std::mutex> guard(port_->lock);
  port_->delivery = nullptr;
}

void JobEnds::Expect(ostrellib::core::JobStartRequest& request) {
  TheRouter().Expect(request.job, port_);
  request.doneNotifier = &TheRouter().notifier;
}

void JobEnds::Forget(IJob* job) { TheRouter().Forget(job); }

} // namespace updaterlib
