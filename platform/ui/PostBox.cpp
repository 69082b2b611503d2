/*
 * Carries a post from any thread to the handler by a queued call on the application object's
 * thread. The open flag is checked twice: Post refuses early, and Deliver checks again because the
 * box may close while a call is queued.
 */
#include "platform/ui/PostBox.h"

#include <utility>

#include <QCoreApplication>

namespace platform::ui {

std::shared_ptr<PostBox> PostBox::Create(Handler handler) {
  return std::shared_ptr<PostBox>(new PostBox(std::move(handler)));
}

PostBox::PostBox(Handler handler) : handler_(std::move(handler)) {}

bool PostBox::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!open_.load()) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  // The queued call holds this reference, so the box outlives its dialog until the call has run.
  std::shared_ptr<PostBox> self = shared_from_this();
  return QMetaObject::invokeMethod(
      app, [self, message, wParam, lParam] { self->Deliver(message, wParam, lParam); }, Qt::QueuedConnection);
}

void PostBox::Close() { open_.store(false); }

bool PostBox::IsOpen() const { return open_.load(); }

void PostBox::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Closing happens on this same thread, so an open box here means the dialog is alive.
  if (open_.load() && handler_) handler_(message, wParam, lParam);
}

} // namespace platform::ui
