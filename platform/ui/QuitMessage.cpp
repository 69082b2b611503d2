#include "platform/ui/QuitMessage.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/ui/ModalLoops.h"

namespace platform::ui {

namespace {

std::atomic<bool> g_quitPosted{false};

// Touched on the user-interface thread only.
std::vector<QEventLoop*>& RunningLoops() {
  static std::vector<QEventLoop*> loops;
  return loops;
}

} // namespace

ModalLoopScope::ModalLoopScope(QEventLoop& loop) { RunningLoops().push_back(&loop); }

ModalLoopScope::~ModalLoopScope() { RunningLoops().pop_back(); }

void QuitModalLoops() {
  for (QEventLoop* loop : RunningLoops()) loop->quit();
}

void PostQuitMessage() {
  g_quitPosted.store(true);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [] { QuitModalLoops(); }, Qt::QueuedConnection);
  }
}

bool IsQuitPosted() { return g_quitPosted.load(); }

void ClearQuitMessage() { g_quitPosted.store(false); }

} // namespace platform::ui
