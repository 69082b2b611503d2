/*
 * Tests that a FolderLock has one holder at a time, within a process and between two processes.
 * The second test forks a child that takes the lock and reports through a pipe, then kills it and
 * takes the lock over.
 */
#include "platform/system/FolderLock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

using platform::FolderLock;
using lmv::testing::TempFolder;

TEST(FolderLock, OneHolderAtATime) {
  TempFolder folder;
  FolderLock first;
  FolderLock second;
  ASSERT_EQ(first.TryLock(folder.Path(), "app.lock"), FolderLock::Result::kLocked);
  EXPECT_TRUE(first.Held());
  // The trailing '/' must not turn the same folder into a different lock.
  EXPECT_EQ(second.TryLock(folder.Path() + "/", "app.lock"), FolderLock::Result::kHeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.Unlock();
  EXPECT_EQ(second.TryLock(folder.Path(), "app.lock"), FolderLock::Result::kLocked);
  EXPECT_EQ(first.TryLock(folder.Path(), "other.lock"), FolderLock::Result::kLocked);  // another file, another lock
  EXPECT_EQ(FolderLock().TryLock(folder.Path() + "/missing", "app.lock"), FolderLock::Result::kFailed);
}

// A holder that is killed leaves no lock behind.
TEST(FolderLock, AKilledHolderReleasesIt) {
  TempFolder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FolderLock lock;
    const char answer = lock.TryLock(folder.Path(), "app.lock") == FolderLock::Result::kLocked ? 'y' : 'n';
    // The child leaves by _exit so that it does not run the exit handlers inherited from the test
    // process.
    if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
    ::pause();  // until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  // Blocks until the child has tried the lock, so the attempt below cannot come first.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  FolderLock lock;
  EXPECT_EQ(lock.TryLock(folder.Path(), "app.lock"), FolderLock::Result::kHeldElsewhere);
  ::kill(child, SIGKILL);
  int status = 0;
  // Waiting for the child makes sure its descriptors are closed before the lock is tried again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(lock.TryLock(folder.Path(), "app.lock"), FolderLock::Result::kLocked);
}

} // namespace
