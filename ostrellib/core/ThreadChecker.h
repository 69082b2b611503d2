// Thread ownership, checked: an object that lives on one thread holds a
// ThreadChecker, and each method that must run on that thread begins with
//
//   LMV_DCHECK_CALLED_ON_VALID_THREAD(threadChecker_);
//
// In the debug and sanitizer builds a call from any other thread aborts with
// a message that names the object, the function and both threads. Where
// checks are off (NDEBUG without LMV_THREAD_CHECKS) the macros compile to
// nothing; the checker itself stays, so objects have the same layout in every
// build.
//
// A checker binds to the thread that constructs it, or, when made detached
// (or detached later), to the thread of its next check: an object made on
// one thread that then lives on another (a library thread's own objects)
// starts detached, and its first checked call binds it.
//
// An object that knows its thread in another way (a notifier's target
// thread) checks with LMV_DCHECK_ON_THREAD(condition, name).
#pragma once

#include <atomic>
#include <thread>

#if !defined(NDEBUG) || defined(LMV_THREAD_CHECKS)
#define LMV_THREAD_CHECKS_ON 1
#else
#define LMV_THREAD_CHECKS_ON 0
#endif

namespace ostrellib::core {

class ThreadChecker {
public:
  enum DetachedTag { kDetached };

  // Bound to the calling thread. `objectName` names the owner in a failure
  // message (a literal: it is kept, not copied).
  explicit ThreadChecker(const char* objectName);
  // Bound by its first check.
  ThreadChecker(const char* objectName, DetachedTag);
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // Whether the caller runs on the bound thread; a detached checker binds to
  // the caller and says yes.
  bool CalledOnValidThread() const;
  // The next check binds the checker anew (the object moves to another thread).
  void DetachFromThread();

  // Reports the call from the wrong thread and aborts.
  [[noreturn]] void Fail(const char* function, const char* file, int line) const;

private:
  const char* const objectName_;
  // The bound thread; a default id while detached.
  mutable std::atomic<std::thread::id> owner_;
};

// Whether the library was built with the checks on (tests of the checks in
// the library's own classes skip themselves when it was not).
bool ThreadChecksEnabled();

// Reports a call of `function` on `objectName` from a thread it does not
// belong to, and aborts.
[[noreturn]] void ThreadCheckFailed(const char* objectName, const char* function, const char* file, int line);

} // namespace ostrellib::core

#if LMV_THREAD_CHECKS_ON
#define LMV_DCHECK_CALLED_ON_VALID_THREAD(checker)                     \
  do {                                                                 \
    if (!(checker).CalledOnValidThread()) {                            \
      (checker).Fail(__PRETTY_FUNCTION__, __FILE__, __LINE__);         \
    }                                                                  \
  } while (0)
#define LMV_DETACH_FROM_THREAD(checker) (checker).DetachFromThread()
#define LMV_DCHECK_ON_THREAD(onValidThread, objectName)                                              \
  do {                                                                                               \
    if (!(onValidThread)) {                                                                          \
      ::ostrellib::core::ThreadCheckFailed((objectName), __PRETTY_FUNCTION__, __FILE__, __LINE__);   \
    }                                                                                                \
  } while (0)
#else
#define LMV_DCHECK_CALLED_ON_VALID_THREAD(checker) \
  do {                                             \
    (void)sizeof(checker);                         \
  } while (0)
#define LMV_DETACH_FROM_THREAD(checker) \
  do {                                  \
    (void)sizeof(checker);              \
  } while (0)
#define LMV_DCHECK_ON_THREAD(onValidThread, objectName) \
  do {                                                  \
    (void)sizeof(onValidThread);                        \
  } while (0)
#endif
