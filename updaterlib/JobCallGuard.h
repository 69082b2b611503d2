// Lets a job thread call into an object only while the object is open for
// it, and lets the object's owner close it and wait for a call that runs.
// The package file tasks run their install and uninstall bodies through it,
// so that no body ever runs on a task that is being destroyed.
//
// Thread model: Wrap and CloseAndWait on the owner's thread; the wrapped
// call on any thread. The state is shared with every wrapped call, which
// may outlive the guard (a job still queued when its task went).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace updaterlib {

class JobCallGuard {
public:
  JobCallGuard() : state_(std::make_shared<State>()) {}
  JobCallGuard(const JobCallGuard&) = delete;
  JobCallGuard& operator=(const JobCallGuard&) = delete;

  // The call as a job thread runs it: once the guard is closed it does not
  // run and closedResult is returned; the guard is left however the call
  // ends, also by an exception.
  template <typename Result>
  std::function<Result()> Wrap(std::function<Result()> call, Result closedResult) {
    return [call = std::move(call), closedResult = std::move(closedResult), state = state_]() -> Result {
      if (!state->Enter()) {
        return closedResult;
      }
      const Leaving leaving{*state};
      return call();
    };
  }

  // No call starts after this; waits for the one that runs, if any.
  void CloseAndWait();

private:
  struct State {
    bool Enter();
    void Leave();

    std::mutex lock;
    std::condition_variable idle;
    bool running = false;
    bool closed = false;
  };
  struct Leaving {
    State& state;
    ~Leaving() { state.Leave(); }
  };

  std::shared_ptr<State> state_;
};

} // namespace updaterlib
