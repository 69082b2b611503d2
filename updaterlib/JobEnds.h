// Where the jobs of one owner (a package file task) report their end. The
// thread manager posts a job's end on a notifier that the job's requester
// names; an owner that may be destroyed while its job still runs cannot
// name one of its own, since the job thread posts on it after the job's
// last step. Jobs started through JobEnds report to one notifier that lives
// as long as the process; from there an end reaches its owner on the
// owner's thread, or, once the owner is gone, the job is deleted on its own
// thread. No job outlives its end, and no job thread touches a part of an
// owner that is being destroyed.
//
// Thread model: Expect, Forget and destruction on the owner's thread; the
// routing on job threads; the receiver on the owner's thread. The lock rule:
// a port's lock is held while an end is posted to its owner, and taken by
// the owner's destruction before its notifier goes.
#pragma once

#include <functional>
#include <memory>

#include "ostrellib/core/IJob.h"
#include "ostrellib/core/Notifier.h"

class Athr;

namespace updaterlib {

class JobEnds : public ostrellib::core::ListenerBase {
public:
  // target: the owner's thread; receive: takes every ended job (and owns it).
  JobEnds(Athr* target, std::function<void(ostrellib::core::IJob*)> receive);
  // Ends that arrive from now on delete their jobs instead.
  ~JobEnds() override;
  JobEnds(const JobEnds&) = delete;
  JobEnds& operator=(const JobEnds&) = delete;

  // Before the job is started: names the notifier its end goes to.
  void Expect(ostrellib::core::JobStartRequest& request);
  // The job was not started after all (it stays the caller's).
  void Forget(ostrellib::core::IJob* job);

  struct Port;

private:
  std::shared_ptr<Port> port_;
  ostrellib::core::Notifier delivery_;
  std::function<void(ostrellib::core::IJob*)> receive_;
};

} // namespace updaterlib
