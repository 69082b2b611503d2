/*
 * Combines a lasting flag, which code can check before starting a loop, with a list of callbacks
 * that end the loops already running.
 */
#include "platform/ui/QuitMessage.h"

#include <atomic>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/ui/ModalLoops.h"

namespace platform::ui {

namespace {

std::atomic<bool> g_quitPosted{false};

// Touched on the user-interface thread only.
std::vector<std::function<void()>>& RunningLoops() {
  static std::vector<std::function<void()>> loops;
  return loops;
}

} // namespace

ModalLoopScope::ModalLoopScope(QEventLoop& loop) : ModalLoopScope([&loop] { loop.quit(); }) {}

ModalLoopScope::ModalLoopScope(std::function<void()> end) { RunningLoops().push_back(std::move(end)); }

// Removes the last entry, whichever it is, so scopes must end in the reverse order of their
// creation, as nested locals do.
ModalLoopScope::~ModalLoopScope() { RunningLoops().pop_back(); }

void QuitModalLoops() {
  // Ending a loop may register or unregister others: work on a copy.
  const std::vector<std::function<void()>> loops = RunningLoops();
  for (const std::function<void()>& end : loops) end();
}

void PostQuitMessage() {
  g_quitPosted.store(true);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Queued, because the list belongs to the user-interface thread. The flag is already set by
    // then, and without an application it is all that remains.
    QMetaObject::invokeMethod(app, [] { QuitModalLoops(); }, Qt::QueuedConnection);
  }
}

bool IsQuitPosted() { return g_quitPosted.load(); }

void ClearQuitMessage() { g_quitPosted.store(false); }

} // namespace platform::ui
