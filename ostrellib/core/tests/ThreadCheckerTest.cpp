// The checks are forced on in this file, whatever the build: the checker's
// own behaviour is tested everywhere. Checks inside the library's classes
// are tested only where the library was built with them.
#ifndef LMV_THREAD_CHECKS
#define LMV_THREAD_CHECKS 1
#endif
#include "ostrellib/core/ThreadChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/system/Athr.h"

namespace {

using ostrellib::core::ThreadChecker;

// An object that lives on one thread.
class Widget {
public:
  Widget() = default;
  explicit Widget(ThreadChecker::DetachedTag) : threadChecker_("Widget", ThreadChecker::kDetached) {}
  void Touch() { LMV_DCHECK_CALLED_ON_VALID_THREAD(threadChecker_); }
  void MoveToAnotherThread() { LMV_DETACH_FROM_THREAD(threadChecker_); }
  const ThreadChecker& Checker() const { return threadChecker_; }

private:
  ThreadChecker threadChecker_{"Widget"};
};

bool OnOtherThread(const ThreadChecker& checker) {
  bool valid = true;
  std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
  return valid;
}

TEST(ThreadChecker, BindsToItsMakerOrToItsFirstCallerOnceDetached) {
  Widget made;
  EXPECT_TRUE(made.Checker().CalledOnValidThread());
  EXPECT_FALSE(OnOtherThread(made.Checker()));

  Widget detached(ThreadChecker::kDetached);
  EXPECT_TRUE(OnOtherThread(detached.Checker()));  // bound there
  EXPECT_FALSE(detached.Checker().CalledOnValidThread());

  detached.MoveToAnotherThread();
  detached.Touch();  // binds to this thread
  EXPECT_TRUE(detached.Checker().CalledOnValidThread());
  EXPECT_FALSE(OnOtherThread(detached.Checker()));
}

TEST(ThreadCheckerDeathTest, ACallFromAnotherThreadAbortsNamingTheObjectAndFunction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Widget widget;
  widget.Touch();
  EXPECT_DEATH(std::thread([&] { widget.Touch(); }).join(),
               "Thread check failed: .*Widget::Touch.* called on Widget from thread .*, which is not its thread");
}

TEST(ThreadCheckerDeathTest, ANotifierWithATargetThreadIsNotifiedOnlyThere) {
  if (!ostrellib::core::ThreadChecksEnabled()) {
    GTEST_SKIP() << "the library was built without thread checks (NDEBUG without LMV_THREAD_CHECKS)";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  ostrellib::core::Notifier notifier(&target);
  EXPECT_DEATH(notifier.Notify(nullptr), "Thread check failed: .*Notifier::RunHandlers.* called on Notifier with a "
                                         "target thread");
  EXPECT_TRUE(target.HardStop());
}

} // namespace
