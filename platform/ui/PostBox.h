// Posting to a dialog from any thread: each post becomes a queued call of
// the dialog's message handler on the user-interface thread. Once the dialog
// is gone (the box closed), later deliveries are dropped. Posting never waits
// for the handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {

class PostBox : public std::enable_shared_from_this<PostBox> {
public:
  using Handler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  static std::shared_ptr<PostBox> Create(Handler handler);

  // Any thread. False when there is no application to deliver to, or the box is closed.
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // User-interface thread: no handler runs after this.
  void Close();
  bool IsOpen() const;

private:
  explicit PostBox(Handler handler);
  void Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam);

  Handler handler_;
  std::atomic<bool> open_{true};
};

} // namespace platform::ui
