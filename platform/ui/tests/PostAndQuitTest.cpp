#include <atomic>
#include <thread>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/QuitMessage.h"

namespace platform::ui {
namespace {

DialogTemplate EmptyTemplate() {
  DialogTemplate t;
  t.width = 100;
  t.height = 50;
  return t;
}

// Records posted messages and the thread they arrive on; ends on message 3.
class PostedDialog : public DialogBase {
public:
  PostedDialog() : DialogBase(EmptyTemplate()) {}
  std::vector<uint32_t> messages;
  bool allOnUiThread = true;

protected:
  void OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    allOnUiThread = allOnUiThread && QThread::currentThread() == QApplication::instance()->thread();
    messages.push_back(message + static_cast<uint32_t>(wParam) + static_cast<uint32_t>(lParam));
    if (message == 3) EndDialog(kResultDone);
  }
};

TEST(PostBoxTest, PostsFromAnotherThreadRunOnTheUiThreadInOrder) {
  PostedDialog dialog;
  std::shared_ptr<PostBox> box = dialog.PostTarget();
  std::atomic<bool> posted{false};
  std::thread poster([box, &posted] {
    EXPECT_TRUE(box->Post(1));
    EXPECT_TRUE(box->Post(2, 10, 20));
    EXPECT_TRUE(box->Post(3));
    posted = true;  // reached without any handler having run: posting does not wait
  });
  poster.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(dialog.RunModal(), kResultDone);
  EXPECT_EQ(dialog.messages, (std::vector<uint32_t>{1, 32, 3}));
  EXPECT_TRUE(dialog.allOnUiThread);
}

TEST(PostBoxTest, PostsToADialogThatIsGoneAreDropped) {
  std::shared_ptr<PostBox> box;
  {
    auto dialog = std::make_unique<PostedDialog>();
    box = dialog->PostTarget();
    EXPECT_TRUE(box->Post(1));  // queued while the dialog lives, delivered after it is gone
  }
  EXPECT_FALSE(box->IsOpen());
  EXPECT_FALSE(box->Post(2));
  PumpEvents();  // the queued call runs and finds the box closed
  SUCCEED();
}

TEST(QuitMessageTest, EndsNestedModalLoopsWithMinusOne) {
  ClearQuitMessage();
  PostedDialog outer;
  PostedDialog inner;
  int innerResult = 0;
  QTimer::singleShot(0, &outer, [&] {
    QTimer::singleShot(0, &inner, [] { std::thread([] { PostQuitMessage(); }).join(); });
    innerResult = inner.RunModal();
  });
  EXPECT_EQ(outer.RunModal(), kResultQuit);
  EXPECT_EQ(innerResult, kResultQuit);
  EXPECT_TRUE(IsQuitPosted());

  // A dialog run while the flag stays set ends at once.
  PostedDialog later;
  EXPECT_EQ(later.RunModal(), kResultQuit);
  ClearQuitMessage();
  EXPECT_FALSE(IsQuitPosted());
}

} // namespace
} // namespace platform::ui
