/*
 * Binds an object to one thread and aborts the process when a checked call comes from another. The
 * owner id is one atomic that the constructor, the first check or a detach sets, with the default
 * id meaning no owner yet. A check reads it without a lock, and a mismatch goes through Fail to
 * Abort, which prints both threads and ends the process.
 */
#include "ostrellib/core/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ostrellib::core {
namespace {

std::string Describe(std::thread::id thread) {
  if (thread == std::thread::id()) {
    return "none";
  }
  std::ostringstream text;
  text << thread;
  return text.str();
}

[[noreturn]] void Abort(const char* objectName, const char* function, const char* file, int line,
                        const std::string& owner) {
  // Straight to the terminal: the log may itself be what the wrong thread broke.
  std::fprintf(stderr, "Thread check failed: %s called on %s from thread %s, which is not its thread%s (%s:%d)\n",
               function, objectName, Describe(std::this_thread::get_id()).c_str(), owner.c_str(), file, line);
  std::fflush(stderr);
  std::abort();
}

} // namespace

ThreadChecker::ThreadChecker(const char* objectName)
    : objectName_(objectName), owner_(std::this_thread::get_id()) {}

ThreadChecker::ThreadChecker(const char* objectName, DetachedTag) : objectName_(objectName), owner_() {}

bool ThreadChecker::CalledOnValidThread() const {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id owner = owner_.load(std::memory_order_acquire);
  if (owner == std::thread::id()) {
    // Detached: the first caller binds it (a race of two first callers has one winner).
    if (owner_.compare_exchange_strong(owner, self, std::memory_order_acq_rel)) {
      return true;
    }
  }
  // When the exchange above loses the race it stores the winner's id in owner, so this line
  // compares the caller with the thread that did bind the checker.
  return owner == self;
}

void ThreadChecker::DetachFromThread() {
  owner_.store(std::thread::id(), std::memory_order_release);
}

void ThreadChecker::Fail(const char* function, const char* file, int line) const {
  Abort(objectName_, function, file, line, " " + Describe(owner_.load(std::memory_order_acquire)));
}

bool ThreadChecksEnabled() {
  // Reads the macro as this source was compiled, so a caller built with other flags still learns
  // the library's setting.
  return LMV_THREAD_CHECKS_ON != 0;
}

void ThreadCheckFailed(const char* objectName, const char* function, const char* file, int line) {
  Abort(objectName, function, file, line, "");
}

} // namespace ostrellib::core
