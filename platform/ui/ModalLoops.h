// The stack of running modal loops on the user-interface thread.
#pragma once

class QEventLoop;

namespace platform::ui {

// Used by the dialog base only: a running loop registers for its lifetime.
class ModalLoopScope {
public:
  explicit ModalLoopScope(QEventLoop& loop);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// Ends every registered loop; runs on the user-interface thread.
void QuitModalLoops();

} // namespace platform::ui
