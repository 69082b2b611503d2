// The stack of running modal loops on the user-interface thread: the
// dialogs' own loops and the message boxes, each ended by the quit message.
#pragma once

#include <functional>

class QEventLoop;

namespace platform::ui {

// A running modal loop registers for its lifetime with what ends it.
class ModalLoopScope {
public:
  explicit ModalLoopScope(QEventLoop& loop);
  explicit ModalLoopScope(std::function<void()> end);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// Ends every registered loop; runs on the user-interface thread.
void QuitModalLoops();

} // namespace platform::ui
